/*
 * Keeps a mask of granted permissions and at most one pending request for more. A request for bits
 * not yet granted stores its mask and an operation; a reply merges the mask if granted, clears it
 * and resumes the waiting coroutine. The GUI gets the dialog through a query installed here, and a
 * nonzero requested mask decides whether that dialog exists.
 */
#include "Runtime/Player/UserAuthorizationManager.h"

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"

UserAuthorizationManager::UserAuthorizationManager()
    : m_Authorized(kWebCam | kMicrophone), m_Requested(0), m_PendingOperation(nullptr), m_Dialog(0)
{
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    Reset();
}

void UserAuthorizationManager::Reset()
{
    DebugAssertMainThread();
    m_Authorized = kWebCam | kMicrophone;
    m_Requested = 0;
    if (m_PendingOperation != nullptr)
    {
        AsyncOperation* pending = m_PendingOperation;
        // Clearing the pointer is what makes the operation report done. Unlike a reply, a reset
        // does not resume its coroutine.
        m_PendingOperation = nullptr;
        pending->Release();
    }
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    DebugAssertMainThread();
    if (m_PendingOperation != nullptr)
    {
        DebugStringToFile("A RequestUserAuthorization is already pending.", 0, __FILE__, __LINE__, 1);
        return new UserAuthorizationManagerErrorOperation();
    }
    // Every requested bit must be granted to skip the wait; mode 0 asks for none and so counts as
    // granted.
    if (!HasUserAuthorization(mode))
    {
        m_Requested = mode;
        m_PendingOperation = new UserAuthorizationManagerOperation(*this);
        // The second reference is the manager's own, so the caller may release its reference
        // before the reply arrives.
        m_PendingOperation->Retain();
        return m_PendingOperation;
    }
    return new UserAuthorizationManagerErrorOperation();
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool)
{
    DebugAssertMainThread();
    if (granted)
        m_Authorized |= m_Requested;
    m_Requested = 0;
    if (m_PendingOperation != nullptr)
    {
        AsyncOperation* pending = m_PendingOperation;
        // Cleared before the coroutine resumes, so that resumed code finds the operation done and
        // can make a new request. The local pointer keeps the manager's reference until the
        // Release below.
        m_PendingOperation = nullptr;
        pending->InvokeCoroutine();
        pending->Release();
    }
}

DizoDadurized* UserAuthorizationManager::GetAuthorizationDialog()
{
    PPtr<Object> stored;
    stored.SetInstanceID(m_Dialog);
    Orvel::GameObject* dialog = dynamic_pptr_cast<Orvel::GameObject*>(stored);

    // A reply leaves the dialog standing; the next call after it destroys the object here.
    if (m_Requested == 0)
    {
        if (dialog != nullptr)
            DestroyObjectHighLevel(dialog, true);
        m_Dialog = 0;
        return nullptr;
    }

    if (dialog == nullptr)
    {
        // The dialog's script asks the user and answers through ReplyToUserAuthorizationRequest.
        dialog = &CreateGameObject("", "Transform", "UserAuthorizationDialog", nullptr);
        m_Dialog = dialog->GetInstanceID();
        dialog->SetHideFlags(1);
    }
    return static_cast<DizoDadurized*>(dialog->QueryComponentExactTypeImplementation(ClassTraits_DizoDadurized::kClassID));
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

namespace
{
// The pending dialog takes part in the GUI's events.
DizoDadurized* PendingAuthorizationDialog()
{
    return GetUserAuthorizationManager().GetAuthorizationDialog();
}

// The comma expression runs the installation as part of this constant's static initialization.
[[maybe_unused]] const bool gAuthorizationDialogQueryInstalled =
    (GUIManager::SetAuthorizationDialogQuery(&PendingAuthorizationDialog), true);
}

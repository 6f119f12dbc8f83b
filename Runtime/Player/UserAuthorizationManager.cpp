#include "Runtime/Player/UserAuthorizationManager.h"

#include "Runtime/Core/Logging/LogAssert.h"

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
    m_Authorized = kWebCam | kMicrophone;
    m_Requested = 0;
    if (m_PendingOperation != nullptr)
    {
        AsyncOperation* pending = m_PendingOperation;
        m_PendingOperation = nullptr;
        pending->Release();
    }
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int mode)
{
    if (m_PendingOperation != nullptr)
    {
        DebugStringToFile("A RequestUserAuthorization is already pending.", 0, __FILE__, __LINE__, 1);
        return new UserAuthorizationManagerErrorOperation();
    }
    if (!HasUserAuthorization(mode))
    {
        m_Requested = mode;
        m_PendingOperation = new UserAuthorizationManagerOperation(*this);
        m_PendingOperation->Retain();
        return m_PendingOperation;
    }
    return new UserAuthorizationManagerErrorOperation();
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool)
{
    if (granted)
        m_Authorized |= m_Requested;
    m_Requested = 0;
    if (m_PendingOperation != nullptr)
    {
        AsyncOperation* pending = m_PendingOperation;
        m_PendingOperation = nullptr;
        pending->InvokeCoroutine();
        pending->Release();
    }
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}

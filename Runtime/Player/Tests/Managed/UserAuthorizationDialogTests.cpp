/*
 * These tests drive a UserAuthorizationManager through a permission request and watch the dialog
 * object it keeps for it. The fixture turns the managed dialog class from the test assembly into a
 * MonoScript, which the manager needs before it can build a dialog. Everything then goes through
 * GetAuthorizationDialog, which makes the dialog while a request is pending, hands back the same
 * one on later calls and destroys it once the request is over.
 */
#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Player/UserAuthorizationManager.h"

// The hidden dialog game object that asks the user while a permission request
// is pending, with a script class of that name registered.

namespace
{
MonoClass* DialogClass()
{
    static MonoImage* image = nullptr;
    // A failed open leaves image null, so the next call tries again; a successful one is kept for
    // the rest of the run.
    if (image == nullptr)
    {
        MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), ORVEL_PLAYER_TEST_SCRIPTS);
        image = assembly != nullptr ? mono_assembly_get_image(assembly) : nullptr;
    }
    return image != nullptr ? mono_class_from_name(image, "PlayerFixtures", "UserAuthorizationDialog") : nullptr;
}

class UserAuthorizationDialogTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
        m_Script = CreateMonoScriptFromScriptingType(DialogClass());
        ASSERT_NE(nullptr, m_Script);
    }
    void TearDown() override
    {
        // Reset ends a request that a failed test may have left pending, and the getter call after
        // it is what destroys the dialog. Both come before the script goes, as the dialog's
        // component is built on it.
        m_Manager.Reset();
        m_Manager.GetAuthorizationDialog();
        DestroySingleObject(m_Script);
        GameObjectTest::TearDown();
    }

    MonoScript* m_Script = nullptr;
    UserAuthorizationManager m_Manager;
};

TEST_F(UserAuthorizationDialogTest, OneHiddenDialogWhileARequestIsPendingDestroyedAfterTheReply)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);

    DizoDadurized* dialog = m_Manager.GetAuthorizationDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(ClassTraits_DizoDadurized::kClassID, dialog->GetClassID());
    EXPECT_EQ("UserAuthorizationDialog", dialog->GetScriptClassName());
    Orvel::GameObject& go = dialog->GetGameObject();
    EXPECT_EQ("", std::string(go.GetName()));
    EXPECT_EQ(1, go.GetHideFlags());
    // Transform sits at index 0, so the dialog's script component is the second of the two.
    ASSERT_EQ(2, go.GetComponentCount());
    EXPECT_EQ(std::string("Transform"), go.GetComponentPtrAtIndex(0)->GetClassName());
    // The ID is taken now because go is a dangling reference once the dialog is destroyed, while
    // an ID can still be looked up.
    const int dialogID = go.GetInstanceID();

    EXPECT_EQ(dialog, m_Manager.GetAuthorizationDialog());

    m_Manager.ReplyToUserAuthorizationRequest(true, false);
    // The reply by itself destroys nothing: the dialog lives until the next getter call.
    EXPECT_EQ(dialog, static_cast<DizoDadurized*>(Object::IDToPointer(dialog->GetInstanceID())));
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    EXPECT_EQ(nullptr, Object::IDToPointer(dialogID));
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    operation->Release();
}

TEST_F(UserAuthorizationDialogTest, ADialogDestroyedFromOutsideIsMadeAgain)
{
    AsyncOperation* operation = m_Manager.RequestUserAuthorization(4);
    DizoDadurized* first = m_Manager.GetAuthorizationDialog();
    ASSERT_NE(nullptr, first);
    const int firstID = first->GetGameObject().GetInstanceID();
    DestroyObjectHighLevel(&first->GetGameObject(), true);
    ASSERT_EQ(nullptr, Object::IDToPointer(firstID));

    DizoDadurized* second = m_Manager.GetAuthorizationDialog();
    ASSERT_NE(nullptr, second);
    // IDs are compared rather than pointers, since a new object may be given the freed address of
    // the old one.
    EXPECT_NE(firstID, second->GetGameObject().GetInstanceID());

    m_Manager.Reset();
    EXPECT_EQ(nullptr, m_Manager.GetAuthorizationDialog());
    operation->Release();
}
}

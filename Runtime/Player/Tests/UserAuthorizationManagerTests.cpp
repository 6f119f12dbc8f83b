/*
 * The tests take the manager through requests, replies and resets, and check each operation's done
 * state and reference count along the way. A count of 1 means that only the test still holds the
 * operation; 2 means that the manager also keeps it as its pending one. An operation is therefore
 * read only before the test's own Release. The fixture gives every test a new manager, so each
 * starts with mask 3 granted and nothing requested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/UserAuthorizationManager.h"

// Permission requests without a dialog: the masks, the one pending request,
// its operation's completion and every reference the manager hands out.

namespace
{
// The callback is a plain function without access to the fixture, so it records into a global that
// SetUp empties.
std::vector<std::string> gResumed;
void RecordResume(Object*, void* userData)
{
    gResumed.push_back(static_cast<const char*>(userData));
}

class UserAuthorizationManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override { gResumed.clear(); }
    UserAuthorizationManager manager;
};

TEST_F(UserAuthorizationManagerTest, GrantedPermissionsCompleteAtOnceWithoutALog)
{
    LogCapture log;
    // All three masks lie within the starting mask 3, for example 3 & 2 == 2, so none of them
    // becomes pending.
    for (int mode : {1, 2, 3})
    {
        AsyncOperation* operation = manager.RequestUserAuthorization(mode);
        ASSERT_NE(nullptr, operation);
        EXPECT_TRUE(operation->IsDone()) << mode;
        EXPECT_EQ(0.0f, operation->GetProgress());
        EXPECT_EQ(1, operation->GetRefCount());
        operation->Release();
    }
    EXPECT_EQ(0, manager.GetAuthorizationRequest());
    EXPECT_EQ(0, log.Count(""));
}

TEST_F(UserAuthorizationManagerTest, APendingRequestCompletesOnTheReplyAndRefusesASecondOne)
{
    // Bit 4 is outside the starting mask: 3 & 4 is 0, not 4, so the request has to wait for a
    // reply.
    AsyncOperation* first = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(first->IsDone());
    EXPECT_EQ(0.0f, first->GetProgress());
    EXPECT_EQ(2, first->GetRefCount());
    EXPECT_EQ(4, manager.GetAuthorizationRequest());
    Object* waiter = Produce(BuildSettings::GetClassIDStatic());
    first->SetCoroutineCallback(&RecordResume, waiter, const_cast<char*>("first"), nullptr);

    {
        LogCapture log;
        // Mode 1 is already granted, yet it is refused, because the pending check comes before the
        // mask check.
        AsyncOperation* second = manager.RequestUserAuthorization(1);
        EXPECT_EQ(1, log.Count("A RequestUserAuthorization is already pending."));
        EXPECT_TRUE(log.AllModesAre(1));
        EXPECT_TRUE(second->IsDone());
        EXPECT_EQ(1, second->GetRefCount());
        second->Release();
    }
    EXPECT_FALSE(first->IsDone());

    manager.ReplyToUserAuthorizationRequest(true, false);
    EXPECT_TRUE(first->IsDone());
    EXPECT_EQ(1, first->GetRefCount());
    EXPECT_EQ(std::vector<std::string>{"first"}, gResumed);
    // The grant is added to the mask, not put in its place: 3 | 4 is 7, which covers all the bits
    // asked for here.
    EXPECT_TRUE(manager.HasUserAuthorization(4 | 3));
    EXPECT_EQ(0, manager.GetAuthorizationRequest());
    first->Release();

    AsyncOperation* again = manager.RequestUserAuthorization(4);
    EXPECT_TRUE(again->IsDone());
    EXPECT_EQ(1, again->GetRefCount());
    again->Release();
}

TEST_F(UserAuthorizationManagerTest, ARefusalCompletesTheRequestAndGrantsNothing)
{
    // Mode 5 is 4 | 1. Bit 1 is granted, but 3 & 5 is 1 and not 5, so the whole request waits.
    AsyncOperation* operation = manager.RequestUserAuthorization(5);
    EXPECT_FALSE(operation->IsDone());
    manager.ReplyToUserAuthorizationRequest(false, true);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1, operation->GetRefCount());
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    operation->Release();

    // Nothing pending: a reply leaves the masks as they are.
    manager.ReplyToUserAuthorizationRequest(true, false);
    // The first reply cleared the requested mask, so this grant adds 0.
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_FALSE(manager.HasUserAuthorization(4));
    EXPECT_EQ(0, manager.GetAuthorizationRequest());
}

TEST_F(UserAuthorizationManagerTest, ResetReleasesThePendingRequestAndRestoresBothPermissions)
{
    AsyncOperation* granted = manager.RequestUserAuthorization(8);
    manager.ReplyToUserAuthorizationRequest(true, false);
    granted->Release();
    EXPECT_TRUE(manager.HasUserAuthorization(8));

    AsyncOperation* pending = manager.RequestUserAuthorization(4);
    EXPECT_EQ(2, pending->GetRefCount());
    manager.Reset();
    EXPECT_EQ(1, pending->GetRefCount());
    // Reset completes the operation merely by clearing the manager's pointer, which IsDone
    // compares with null.
    EXPECT_TRUE(pending->IsDone());
    EXPECT_EQ(0, manager.GetAuthorizationRequest());
    EXPECT_TRUE(manager.HasUserAuthorization(3));
    EXPECT_FALSE(manager.HasUserAuthorization(8));
    pending->Release();

    // Nothing pending any more: a new request is accepted.
    AsyncOperation* next = manager.RequestUserAuthorization(4);
    EXPECT_FALSE(next->IsDone());
    manager.Reset();
    next->Release();
}

TEST_F(UserAuthorizationManagerTest, NoDialogWithoutAPendingRequest)
{
    EXPECT_EQ(nullptr, manager.GetAuthorizationDialog());
}
}

// The local user, the callback queue and the managed calls, with the scripting
// runtime started: without the kit (as on this system) and over the scripted kit.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/Tests/FakeGameKit.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace
{
const char* const kGameCenterNamespace = "OrvelEngine.SocialPlatforms.GameCenter";

/// The lines the managed callbacks received since the last call.
std::string TakeReceived()
{
    // Reading also empties the managed record, so a line is seen by one call only.
    return InvokeStaticString(kGameCenterNamespace, "GameCenterPlatform", "TakeReceived");
}

/// Runs queued callbacks as the player loop does, one per frame, until none is left.
std::string DrainQueueOneFramePerCallback(int frames)
{
    std::string frameLines;
    // Runs exactly the given number of passes, even once the queue is empty: two callbacks over
    // three passes give "[a][b][]".
    for (int i = 0; i < frames; ++i)
    {
        GameCenter::ExecuteGameCenterCallbacks();
        frameLines += "[" + TakeReceived() + "]";
    }
    return frameLines;
}

// The local user is a singleton that outlives each test, so the fixture puts it back to the state
// without a kit on both sides.
class GameCenterLocalUserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        GameKit::SetGameKit(nullptr);
        // Support is worked out from the kit installed at this moment, so this call has to follow
        // each SetGameKit.
        GameCenter::GcLocalUser::GetInstance()->SetGameCenterSupported();
        // Up to 16 callbacks left from an earlier test are run and their lines thrown away.
        DrainQueueOneFramePerCallback(16);
        TakeReceived();
    }

    void TearDown() override
    {
        DrainQueueOneFramePerCallback(16);
        GameKit::SetGameKit(nullptr);
        GameCenter::GcLocalUser::GetInstance()->SetGameCenterSupported();
    }

    // Installs a kit in the middle of a test. The order matters: the local user looks for support
    // after the kit is in place.
    void UseKit(GameKit::FakeGameKit& kit)
    {
        GameKit::SetGameKit(&kit);
        GameCenter::GcLocalUser::GetInstance()->SetGameCenterSupported();
    }

    static int ImageWidth(MonoObject* image)
    {
        MonoObject* width = InvokeInstance(image, "get_width");
        // The getter returns its int boxed; -1 stands for no result and cannot be mistaken for a
        // real width.
        return width != nullptr ? *static_cast<int*>(mono_object_unbox(width)) : -1;
    }
};

TEST_F(GameCenterLocalUserTest, WithoutTheKitEveryRequestAnswersAtOnceWithItsFailure)
{
    EXPECT_EQ(nullptr, QueryGKLocalPlayerClass());
    EXPECT_EQ(nullptr, QueryGKDialogControllerClass());
    ConsoleCapture console;
    GameCenter::GcLocalUser& user = *GameCenter::GcLocalUser::GetInstance();
    EXPECT_FALSE(user.IsSupported());

    user.Authenticate();
    // Read without running a frame: a refused sign-in answers during the call, whereas one that
    // goes to a kit answers through the queue.
    EXPECT_EQ("AuthenticateCallbackWrapper 0", TakeReceived());
    EXPECT_FALSE(user.GetAuthenticated());
    EXPECT_FALSE(user.GetIsUnderage());
    EXPECT_EQ("", user.GetUserName());
    EXPECT_EQ("", user.GetUserID());
    user.LoadFriends();
    EXPECT_EQ("FriendsCallbackWrapper 0", TakeReceived());

    // Without an authenticated image, each call makes a new empty one.
    MonoObject* first = user.GetUserImage();
    ASSERT_NE(nullptr, first);
    // The empty image is 76 pixels wide, the same size that friends and users have until their
    // photos arrive.
    EXPECT_EQ(76, ImageWidth(first));
    EXPECT_NE(first, user.GetUserImage());

    // Users: empty and null arrays queue the final callback without clearing.
    user.LoadUsers(scripting_array_new(mono_get_string_class(), sizeof(void*), 0));
    user.LoadUsers(nullptr);
    EXPECT_EQ("", TakeReceived());
    // One final callback for each of the two requests, then an empty frame. No ClearUsers line
    // appears, so the list scripts already hold is left alone.
    EXPECT_EQ("[TriggerUsersCallbackWrapper][TriggerUsersCallbackWrapper][]", DrainQueueOneFramePerCallback(3));
    EXPECT_TRUE(console.Lines().empty()) << console.Text();
}

TEST_F(GameCenterLocalUserTest, QueuedCallbacksReachScriptsOnePerFrameInOrder)
{
    // The argument is optional. The 0 passed with ClearFriends below is still delivered as an
    // argument, unlike the call that has none.
    GameCenter::TriggerCallbackOnMainThread("ClearUsers", 3);
    GameCenter::TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
    GameCenter::TriggerCallbackOnMainThread("ClearFriends", 0);
    EXPECT_EQ("[ClearUsers 3][TriggerUsersCallbackWrapper][ClearFriends 0][]", DrainQueueOneFramePerCallback(4));
}

TEST_F(GameCenterLocalUserTest, ACallbackThatQueuesAnotherRunsItAFrameLater)
{
    // The managed handler asks for users again while its own callback is running. The new callback
    // waits for the next pass, so a handler that keeps asking cannot hold up a frame.
    InvokeStatic(kGameCenterNamespace, "GameCenterRequests", "LoadUsersThatLoadAgain");
    EXPECT_EQ("[TriggerUsersCallbackWrapper][TriggerUsersCallbackWrapper][]", DrainQueueOneFramePerCallback(3));
}

TEST_F(GameCenterLocalUserTest, ThreeFriendsArriveWithTheirPhotosOnAWorkerThread)
{
    GameKit::FakeGameKit kit;
    kit.authenticated = true;
    kit.completeOnWorker = true;
    kit.friends = {{"G:1", "Ann", false}, {"G:2", "Bob", false}, {"G:3", "Cid", false}};
    // The photos come in a different order from the friends, to show that each is matched by its
    // friend's index: G:3, G:1, G:2 become images 2, 0, 1.
    kit.photoArrivalOrder = {"G:3", "G:1", "G:2"};
    UseKit(kit);
    GameCenter::GcLocalUser::GetInstance()->LoadFriends();
    kit.RunPendingOnWorker();
    EXPECT_EQ("ClearFriends 3\n"
              "SetFriends 0 Ann|G:1|1|76x76\n"
              "SetFriends 1 Bob|G:2|1|76x76\n"
              "SetFriends 2 Cid|G:3|1|76x76\n"
              "SetFriendImage 2 2x2\n"
              "SetFriendImage 0 2x2\n"
              "SetFriendImage 1 2x2",
              TakeReceived());
    // The final callback comes once, after the last photo, and not once per friend.
    EXPECT_EQ("[TriggerFriendsCallbackWrapper 1][]", DrainQueueOneFramePerCallback(2));
}

TEST_F(GameCenterLocalUserTest, UsersAreMarkedAsFriendsByEitherFriendTest)
{
    // The two rounds cover a kit that offers friends as players and one that does not; both must
    // mark G:1 as a friend and G:9 as none.
    for (bool offersFriendPlayers : {true, false})
    {
        GameKit::FakeGameKit kit;
        kit.authenticated = true;
        kit.completeOnWorker = true;
        kit.offersFriendPlayers = offersFriendPlayers;
        // The friend is entered in both friends and players, because the friend test uses the
        // first and the user lookup the second.
        kit.friends = {{"G:1", "Ann", true}};
        kit.players["G:1"] = {"G:1", "Ann", true};
        kit.players["G:9"] = {"G:9", "Zed", false};
        UseKit(kit);
        MonoArray* ids = scripting_array_new(mono_get_string_class(), sizeof(void*), 2);
        *static_cast<MonoString**>(scripting_array_element_ptr(ids, 0, sizeof(void*))) = MonoStringNew("G:1");
        *static_cast<MonoString**>(scripting_array_element_ptr(ids, 1, sizeof(void*))) = MonoStringNew("G:9");
        GameCenter::GcLocalUser::GetInstance()->LoadUsers(ids);
        kit.RunPendingOnWorker();
        EXPECT_EQ("ClearUsers 2\n"
                  "SetUser 0 Ann|G:1|1|76x76\n"
                  "SetUser 1 Zed|G:9|0|76x76\n"
                  "SetUserImage 0 2x2\n"
                  "SetUserImage 1 2x2",
                  TakeReceived())
            << offersFriendPlayers;
        EXPECT_EQ("[TriggerUsersCallbackWrapper][]", DrainQueueOneFramePerCallback(2));
    }
}

TEST_F(GameCenterLocalUserTest, UserIDsOfScriptsAndNamesOfTheKitAreCarriedSafely)
{
    GameKit::FakeGameKit kit;
    kit.authenticated = true;
    // \xC3 opens a two-byte UTF-8 sequence that is cut short, and \xFF is not valid in UTF-8 at
    // all. Each becomes U+FFFD, the bytes EF BF BD. A hex escape takes in every hex digit after
    // it, so mind the letter that follows.
    kit.localPlayer = {"id\xC3", "Bad\xFFName", false};
    kit.players[""] = {"", "Nobody", false};
    UseKit(kit);
    EXPECT_EQ("Bad\xEF\xBF\xBDName", GameCenter::GcLocalUser::GetInstance()->GetUserName());
    EXPECT_EQ("id\xEF\xBF\xBD", GameCenter::GcLocalUser::GetInstance()->GetUserID());
    // A null element is an empty identifier.
    MonoArray* ids = scripting_array_new(mono_get_string_class(), sizeof(void*), 1);
    // The array's single element was not filled in and is null; it is looked up as "", which the
    // kit knows as Nobody.
    GameCenter::GcLocalUser::GetInstance()->LoadUsers(ids);
    ASSERT_EQ(1u, kit.playerLoads.size());
    EXPECT_EQ(std::vector<std::string>{""}, kit.playerLoads[0]);
    // Without completeOnWorker the kit completes during the call, so no worker run is needed
    // first.
    EXPECT_EQ("ClearUsers 1\nSetUser 0 Nobody||0|76x76\nSetUserImage 0 2x2", TakeReceived());
}

TEST_F(GameCenterLocalUserTest, AuthenticationStoresThePhotoAndAnswersThroughTheQueue)
{
    GameKit::FakeGameKit kit;
    kit.localPlayer = {"G:7", "Me", false};
    UseKit(kit);
    GameCenter::GcLocalUser& user = *GameCenter::GcLocalUser::GetInstance();
    user.Authenticate();
    EXPECT_EQ(1, kit.authenticationStarts);
    EXPECT_EQ(std::vector<std::string>{"G:7"}, kit.photoRequests);
    // The answer is queued even though the kit completed during the call.
    EXPECT_EQ("[AuthenticateCallbackWrapper 1][]", DrainQueueOneFramePerCallback(2));
    MonoObject* image = user.GetUserImage();
    // The stored photo gives the same object each time, unlike the empty image made anew for each
    // call.
    EXPECT_EQ(image, user.GetUserImage());

    // Already authenticated: at once, without loading the photo again.
    user.Authenticate();
    EXPECT_EQ("AuthenticateCallbackWrapper 1", TakeReceived());
    EXPECT_EQ(1u, kit.photoRequests.size());
}

TEST_F(GameCenterLocalUserTest, AFailedOrPresentedSignInQueuesOnlyItsOutcome)
{
    GameKit::FakeGameKit kit;
    kit.authenticationSucceeds = false;
    UseKit(kit);
    GameCenter::GcLocalUser::GetInstance()->Authenticate();
    EXPECT_EQ("[AuthenticateCallbackWrapper 0][]", DrainQueueOneFramePerCallback(2));

    GameKit::FakeGameKit viewKit;
    // The kit hands over a sign-in view and reports no outcome yet, so no callback may be queued,
    // not even a failure.
    viewKit.authenticationHandsViewController = true;
    viewKit.authenticationSucceeds = false;
    viewKit.offersAuthenticateHandler = true;
    UseKit(viewKit);
    GameCenter::GcLocalUser::GetInstance()->Authenticate();
    EXPECT_EQ("[]", DrainQueueOneFramePerCallback(1));

    GameKit::FakeGameKit olderKit;
    // A kit without the handler takes the older way of signing in, which ends with the same
    // callback.
    olderKit.offersAuthenticateHandler = false;
    UseKit(olderKit);
    GameCenter::GcLocalUser::GetInstance()->Authenticate();
    EXPECT_EQ("[AuthenticateCallbackWrapper 1][]", DrainQueueOneFramePerCallback(2));
}

TEST_F(GameCenterLocalUserTest, FriendsOfAnOlderKitLoadByIdentifiers)
{
    GameKit::FakeGameKit kit;
    kit.authenticated = true;
    // Friends then come as identifiers that are looked up as players, so G:1 has to be in
    // kit.players as well.
    kit.offersFriendPlayers = false;
    kit.friends = {{"G:1", "Ann", true}};
    kit.players["G:1"] = {"G:1", "Ann", true};
    kit.failingPhotos = {"G:1"};
    UseKit(kit);
    GameCenter::GcLocalUser::GetInstance()->LoadFriends();
    EXPECT_EQ("ClearFriends 1\nSetFriends 0 Ann|G:1|1|76x76\nSetFriendImage 0 76x76", TakeReceived());
    EXPECT_EQ("[TriggerFriendsCallbackWrapper 1][]", DrainQueueOneFramePerCallback(2));
}
}

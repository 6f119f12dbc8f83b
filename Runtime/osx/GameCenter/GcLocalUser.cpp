// The local user: authentication, name, identifier, photo, and the loads of
// friends and other users with their photos.

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

#include "Platform/GameKit/GameKit.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace GameCenter
{
namespace
{
/// User photos loaded so far, shared by every friend and user load.
std::atomic<int> friendCount(0);

/// GameKit's small photo size.
const int kSmallPhotoSize = 0;

// Selects which managed methods a load reports to, so that friends and other users can share the
// code below.
enum UserListKind
{
    kFriendsList,
    kUsersList
};

// The end of a list goes through the queue and so reaches scripts on the main thread, unlike the
// records and images, which are passed directly on the thread that completes the load. The friends
// method takes an int, the users method takes nothing.
void QueueFinalCallback(UserListKind kind)
{
    if (kind == kFriendsList)
        TriggerCallbackOnMainThread("TriggerFriendsCallbackWrapper", 1);
    else
        TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper");
}

GameKit::GameKitInterface* LocalPlayer()
{
    // Null stands for "no local player class" as well as "no kit", so callers need just one test.
    return QueryGKLocalPlayerClass() != nullptr ? GameKit::GetGameKit() : nullptr;
}

/// The platform side of a list of players that reaches scripts user by user.
struct PlayerWrapper
{
    // Reports a list in a fixed order: first the clear call with the count, then for each player a
    // record followed by a request for the photo. Records and photos are matched by the index i
    // alone. The photo handlers capture plain values, so players needs to last only for this call.
    static void processUsers(const std::vector<GameKit::GKPlayer>& players, UserListKind kind,
                             const std::function<bool(const GameKit::GKPlayer&)>& friendTest)
    {
        GameKit::GameKitInterface* kit = GameKit::GetGameKit();
        const int n = int(players.size());
        {
            // The attachment has its own scope so that a foreign thread is detached again before
            // the kit is called or the final callback is queued.
            ScopedGameCenterThreadAttach attach;
            TriggerCallback(kind == kFriendsList ? "ClearFriends" : "ClearUsers", n);
        }
        // An empty list requests no photo, so no photo handler would ever queue the final
        // callback; it has to happen here.
        if (n == 0)
        {
            QueueFinalCallback(kind);
            return;
        }
        for (int i = 0; i < n; ++i)
        {
            const GameKit::GKPlayer& player = players[size_t(i)];
            {
                ScopedGameCenterThreadAttach attach;
                GcUserProfileData record;
                record.userName = KitStringToScripting(player.alias);
                record.userID = KitStringToScripting(player.playerID);
                record.isFriend = friendTest(player) ? 1 : 0;
                // The user starts with a placeholder image, which the photo handler replaces later
                // through the same index.
                record.image = CreateEmptyUserImage();
                TriggerCallback(kind == kFriendsList ? "SetFriends" : "SetUser", &record, i);
            }
            if (kit == nullptr)
                continue;
            kit->loadPhotoForSize(player.playerID, kSmallPhotoSize,
                                  [i, n, kind](const GameKit::GKImage* photo, const GameKit::GKError* error) {
                                      {
                                          ScopedGameCenterThreadAttach attach;
                                          MonoObject* image = CreateUserImage(photo, error);
                                          TriggerCallback(kind == kFriendsList ? "SetFriendImage" : "SetUserImage",
                                                          image, i);
                                      }
                                      if (++friendCount >= n)
                                      {
                                          friendCount = 0;
                                          QueueFinalCallback(kind);
                                      }
                                  });
        }
    }
};

/// Loads the players of the identifiers and passes them on as a friends or
/// a users list.
void LoadUsersByIdentifiers(const std::vector<std::string>* identifiers, UserListKind kind)
{
    GameKit::GameKitInterface* kit = GameKit::GetGameKit();
    // The null test must come before empty(). In these cases the list ends without a clear call,
    // whereas a load that succeeds with no players goes through processUsers and does clear.
    if (identifiers == nullptr || identifiers->empty() || kit == nullptr)
    {
        QueueFinalCallback(kind);
        return;
    }
    // The handler captures only kind. The identifiers can be a local of LoadUsers, which may be
    // gone when the kit completes.
    kit->loadPlayersForIdentifiers(*identifiers, [kind](const std::vector<GameKit::GKPlayer>* players,
                                                        const GameKit::GKError* error) {
        if (players == nullptr || error != nullptr)
        {
            QueueFinalCallback(kind);
            return;
        }
        // These identifiers came from the friends load, so each player counts as a friend without
        // a lookup.
        if (kind == kFriendsList)
        {
            PlayerWrapper::processUsers(*players, kind, [](const GameKit::GKPlayer&) { return true; });
            return;
        }
        GameKit::GameKitInterface* kitNow = GameKit::GetGameKit();
        if (kitNow != nullptr && kitNow->respondsToLoadFriendPlayers())
        {
            // The friends load may complete after this handler has returned, so the players are
            // copied and the copy is kept alive by the inner handler.
            std::shared_ptr<std::vector<GameKit::GKPlayer>> loaded(new std::vector<GameKit::GKPlayer>(*players));
            kitNow->loadFriendPlayersWithCompletionHandler(
                [loaded](const std::vector<GameKit::GKPlayer>* friends, const GameKit::GKError*) {
                    // Friendship is decided by player ID. If the friends load delivers null, the
                    // set stays empty and the users are still reported, with isFriend at 0.
                    std::shared_ptr<std::set<std::string>> friendIDs(new std::set<std::string>());
                    if (friends != nullptr)
                        for (const GameKit::GKPlayer& player : *friends)
                            friendIDs->insert(player.playerID);
                    PlayerWrapper::processUsers(*loaded, kUsersList, [friendIDs](const GameKit::GKPlayer& player) {
                        return friendIDs->count(player.playerID) != 0;
                    });
                });
            return;
        }
        // Without a friends load to compare against, the flag that the kit set on each player
        // decides.
        PlayerWrapper::processUsers(*players, kind, [](const GameKit::GKPlayer& player) { return player.isFriend; });
    });
}
}

GcLocalUser::GcLocalUser() : m_Supported(false), m_UserImage(0)
{
    // This takes the domain only on the main thread, and foreign threads are not attached while it
    // is null. The first GetInstance call therefore belongs on the main thread unless the domain
    // was taken before.
    TakeScriptingDomain();
    SetGameCenterSupported();
}

GcLocalUser* GcLocalUser::GetInstance()
{
    // The instance is never deleted, which keeps the raw this pointers captured by the kit
    // handlers valid for the life of the process.
    static GcLocalUser* instance = new GcLocalUser();
    return instance;
}

void GcLocalUser::SetGameCenterSupported()
{
    m_Supported = QueryGKLocalPlayerClass() != nullptr;
}

// Outcomes known at once are reported by a direct call before this returns; those that depend on
// the kit arrive later through the queue. Scripts must cope with both.
void GcLocalUser::Authenticate()
{
    GameKit::GameKitInterface* kit = m_Supported ? LocalPlayer() : nullptr;
    if (kit == nullptr)
    {
        TriggerCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (kit->isAuthenticated())
    {
        TriggerCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    if (kit->respondsToSetAuthenticateHandler())
    {
        kit->setAuthenticateHandler([this](bool hasViewController, const GameKit::GKError* error) {
            HandleAuthentication(hasViewController, error);
        });
        return;
    }
    // This form of sign-in has no view to present, so it passes false and shares the rest of the
    // handling.
    kit->authenticateWithCompletionHandler(
        [this](const GameKit::GKError* error) { HandleAuthentication(false, error); });
}

void GcLocalUser::HandleAuthentication(bool hasViewController, const GameKit::GKError*)
{
    GameKit::GameKitInterface* kit = LocalPlayer();
    if (kit == nullptr)
        return;
    if (hasViewController)
    {
        // The sign-in view goes to the dialog controller, which this player
        // does not have: nothing is presented and nothing is queued.
        QueryGKDialogControllerClass();
        return;
    }
    // The outcome is taken from the player's state, not from the error argument.
    if (!kit->isAuthenticated())
    {
        TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 0);
        return;
    }
    // Success is queued only once the photo load has completed and the image is stored, so
    // GetUserImage can deliver it by the time scripts hear of the sign-in. A missing photo does
    // not turn success into failure: a placeholder is stored and 1 is still queued.
    kit->loadPhotoForSize(kit->playerID(), kSmallPhotoSize,
                          [this](const GameKit::GKImage* photo, const GameKit::GKError* error) {
                              {
                                  ScopedGameCenterThreadAttach attach;
                                  SetUserImage(CreateUserImage(photo, error));
                              }
                              TriggerCallbackOnMainThread("AuthenticateCallbackWrapper", 1);
                          });
}

void GcLocalUser::SetUserImage(MonoObject* image)
{
    // Only the instance ID is kept, with 0 for none, so this object holds no reference to the
    // managed image and has to look it up again on use.
    m_UserImage = image != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(image) : 0;
}

bool GcLocalUser::GetAuthenticated() const
{
    GameKit::GameKitInterface* kit = m_Supported ? LocalPlayer() : nullptr;
    return kit != nullptr && kit->isAuthenticated();
}

std::string GcLocalUser::GetUserName() const
{
    GameKit::GameKitInterface* kit = m_Supported ? LocalPlayer() : nullptr;
    return kit != nullptr ? SanitizeKitUTF8(kit->alias()) : std::string();
}

std::string GcLocalUser::GetUserID() const
{
    GameKit::GameKitInterface* kit = m_Supported ? LocalPlayer() : nullptr;
    return kit != nullptr ? SanitizeKitUTF8(kit->playerID()) : std::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    GameKit::GameKitInterface* kit = m_Supported ? LocalPlayer() : nullptr;
    return kit != nullptr && kit->isUnderage();
}

MonoObject* GcLocalUser::GetUserImage()
{
    // The stored ID may no longer lead to an object or a wrapper. Both lookups are tested, and a
    // failure falls through to a new placeholder that replaces the stored ID.
    if (m_Supported && GetAuthenticated() && m_UserImage != 0)
    {
        if (Object* stored = Object::IDToPointer(m_UserImage))
            if (MonoObject* image = Scripting::ScriptingWrapperFor(stored))
                return image;
    }
    MonoObject* image = CreateEmptyUserImage();
    SetUserImage(image);
    return image;
}

void GcLocalUser::LoadFriends()
{
    // GetAuthenticated already includes the m_Supported test, so it is not repeated here.
    GameKit::GameKitInterface* kit = GetAuthenticated() ? LocalPlayer() : nullptr;
    if (kit == nullptr)
    {
        TriggerCallback("FriendsCallbackWrapper", 0);
        return;
    }
    if (kit->respondsToLoadFriendPlayers())
    {
        kit->loadFriendPlayersWithCompletionHandler(
            [](const std::vector<GameKit::GKPlayer>* friends, const GameKit::GKError*) {
                // A null list is handled as an empty one: the managed friends are cleared and the
                // final callback is queued. As a named const vector, it also lets the conditional
                // below yield a reference, so the kit's list is not copied.
                const std::vector<GameKit::GKPlayer> none;
                PlayerWrapper::processUsers(friends != nullptr ? *friends : none, kFriendsList,
                                            [](const GameKit::GKPlayer&) { return true; });
            });
        return;
    }
    // Here the kit delivers only identifiers, so a second load is needed to turn them into
    // players.
    kit->loadFriendsWithCompletionHandler([](const std::vector<std::string>* identifiers, const GameKit::GKError*) {
        LoadUsersByIdentifiers(identifiers, kFriendsList);
    });
}

void GcLocalUser::LoadUsers(MonoArray* userIDs)
{
    // The managed array is converted before the load starts, so no kit handler touches it. A null
    // array becomes an empty list, which just queues the final callback.
    const std::vector<std::string> identifiers = ScriptingArrayToNSArray(userIDs);
    LoadUsersByIdentifiers(&identifiers, kUsersList);
}
}

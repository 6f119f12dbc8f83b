// The game-service platform's calls: the local user's ask the local-user
// singleton of the bridge, the others forward to its achievements, scores and
// leaderboards. A managed GcLeaderboard owns its native leaderboard through
// its first field.

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/osx/GameCenter/GameCenter.h"
#include "Runtime/osx/GameCenter/GameCenterAchievements.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ICallString.h"

namespace
{
// The local-user calls share this accessor and so act on one object; it relies on GetInstance
// returning one.
GameCenter::GcLocalUser& LocalUser()
{
    return *GameCenter::GcLocalUser::GetInstance();
}

// The functions here have internal linkage, so scripts reach them through the table registered at
// the end of the file.
void GameCenterPlatform_CUSTOM_Internal_Authenticate()
{
    LocalUser().Authenticate();
}

bool GameCenterPlatform_CUSTOM_Internal_Authenticated()
{
    return LocalUser().GetAuthenticated();
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserName()
{
    return MonoStringNew(LocalUser().GetUserName());
}

MonoString* GameCenterPlatform_CUSTOM_Internal_UserID()
{
    return MonoStringNew(LocalUser().GetUserID());
}

bool GameCenterPlatform_CUSTOM_Internal_Underage()
{
    return LocalUser().GetIsUnderage();
}

MonoObject* GameCenterPlatform_CUSTOM_Internal_UserImage()
{
    return LocalUser().GetUserImage();
}

void GameCenterPlatform_CUSTOM_Internal_LoadFriends()
{
    LocalUser().LoadFriends();
}

// A null or empty array is passed on as it is; the local user then just queues the final users
// callback.
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(MonoArray* userIds)
{
    LocalUser().LoadUsers(userIds);
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions()
{
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
}

void GameCenterPlatform_CUSTOM_Internal_LoadAchievements()
{
    GameCenter::GcAchievement::LoadAchievements();
}

// Nothing is returned: the outcome reaches scripts later as a queued progress callback carrying 1
// or 0.
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ICallString id, double progress)
{
    GameCenter::GcAchievement::ReportProgress(id.AsUTF8(), progress);
}

void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements()
{
    GameCenter::GcAchievement::ResetAllAchievements();
}

void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool value)
{
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(value);
}

// The score is 64 bits wide, so a value such as 2^33 + 7 arrives whole.
void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ICallString category)
{
    GameCenter::GcScore::ReportScore(score, category.AsUTF8());
}

// The quick load: it takes no range, and the request asks for one score starting at rank 1.
void GameCenterPlatform_CUSTOM_Internal_LoadScores(ICallString category)
{
    GameCenter::GcScore::LoadScores(category.AsUTF8());
}

void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI()
{
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI()
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI();
}

void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ICallString leaderboardID, int timeScope)
{
    GameCenter::GcLeaderboard::ShowLeaderboardUI(leaderboardID.AsUTF8(), timeScope);
}

// Wraps the managed object's pointer field. GetPtr serves for a look at the native leaderboard,
// TakePtr where the caller goes on to delete it.
typedef ScriptingObjectWithIntPtrField<GameCenter::GcLeaderboard> ManagedLeaderboard;

/// A new native leaderboard owned by the managed one; one it held already is
/// disposed of first, so that a second load does not leak the first.
GameCenter::GcLeaderboard& NewNativeLeaderboard(MonoObject* self)
{
    ManagedLeaderboard managed(self);
    // The exception for a null object is raised before the field is taken or a new leaderboard is
    // allocated.
    if (self == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    // On a first load the field is null and the delete does nothing. A load still pending on a
    // deleted leaderboard completes without calling the managed object's setters.
    delete managed.TakePtr();
    GameCenter::GcLeaderboard* leaderboard = new GameCenter::GcLeaderboard();
    managed.SetPtr(leaderboard);
    return *leaderboard;
}

void GcLeaderboard_CUSTOM_Internal_LoadScores(MonoObject* self, ICallString category, int from, int count, int playerScope,
                                              int timeScope)
{
    GameCenter::GcLeaderboard& leaderboard = NewNativeLeaderboard(self);
    leaderboard.Create();
    // Registered before the load starts, because completion sets the scores, range and title on
    // this managed object.
    leaderboard.RegisterManagedSelf(self);
    leaderboard.LoadScores(category.AsUTF8(), from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(MonoObject* self, ICallString category, int timeScope,
                                                       MonoArray* userIDs)
{
    GameCenter::GcLeaderboard& leaderboard = NewNativeLeaderboard(self);
    leaderboard.Create(userIDs);
    leaderboard.RegisterManagedSelf(self);
    // This call has no range or player scope parameters, so it asks for ten scores from rank 1
    // with player scope 0; the users come from Create.
    leaderboard.LoadScores(category.AsUTF8(), 1, 10, 0, timeScope);
}

bool GcLeaderboard_CUSTOM_Loading(MonoObject* self)
{
    GameCenter::GcLeaderboard* leaderboard = ManagedLeaderboard(self).GetPtr();
    // A leaderboard without a native object, as before its first load, counts as not loading.
    return leaderboard != nullptr && leaderboard->Loading();
}

void GcLeaderboard_CUSTOM_Dispose(MonoObject* self)
{
    // Deleting null does nothing, so an object that never loaded can be disposed of too.
    delete ManagedLeaderboard(self).TakePtr();
}
}

// Both macros must be defined before the include, which builds the name and function arrays from
// them; the group name becomes part of the array names.
#define ORVEL_ICALL_GROUP GameCenterServices
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/GameCenter/GameCenterServicesBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// 18 platform calls and 4 leaderboard calls. Adding or removing one stops the build until this
// number is changed too.
static_assert(kGameCenterServices_IcallCount == 22, "22 internal calls");

void ExportGameCenterServicesBindings()
{
    // The two arrays run in parallel: one count covers both, and a name belongs to the function at
    // the same index.
    RegisterInternalCallTable(s_GameCenterServices_IcallNames, s_GameCenterServices_IcallFuncs,
                              kGameCenterServices_IcallCount);
}

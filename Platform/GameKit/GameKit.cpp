/*
 * Holds the installed game-service kit and a table of class objects looked up from it by name.
 * Each query goes through QueryGameKitClass, which triggers InitGCClasses on first use and then
 * answers from the table. SetGameKit swaps the kit and empties the table, so no class of the old
 * kit is handed out afterwards.
 */
#include "Platform/GameKit/GameKit.h"

#include <dlfcn.h>

const char* const kGameKitFrameworkPath = "/System/Library/Frameworks/GameKit.framework";

namespace
{
// Borrowed: nothing here deletes the kit, so it must outlive its installation.
GameKit::GameKitInterface* gInstalledKit = nullptr;

enum GameKitClassIndex
{
    kGKLeaderboardViewController,
    kGKScore,
    kGKAchievement,
    kGKAchievementDescription,
    kGKLeaderboard,
    kGKPlayer,
    kGKAchievementViewController,
    kGKGameCenterViewController,
    kGKLocalPlayer,
    kGameKitClassCount
};

// Must stay in the order of GameKitClassIndex, because the lookup pairs both by position: index 1
// is kGKScore and "GKScore".
const char* const kGameKitClassNames[kGameKitClassCount] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
    "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};

const void* gGameKitClasses[kGameKitClassCount] = {};
bool gGameKitLookupMade = false;

const void* QueryGameKitClass(GameKitClassIndex index)
{
    // The flag keeps a class that was not found from being looked up again on every query; null is
    // then the final answer until SetGameKit.
    if (gGameKitClasses[index] == nullptr && !gGameKitLookupMade)
        InitGCClasses();
    return gGameKitClasses[index];
}
}

namespace GameKit
{
GameKitInterface* GetGameKit()
{
    return gInstalledKit;
}

void SetGameKit(GameKitInterface* kit)
{
    gInstalledKit = kit;
    gGameKitLookupMade = false;
    for (const void*& klass : gGameKitClasses)
        klass = nullptr;
}
}

void InitGCClasses()
{
    if (gGameKitLookupMade)
        return;
    if (gInstalledKit != nullptr)
    {
        for (int i = 0; i < kGameKitClassCount; ++i)
            gGameKitClasses[i] = gInstalledKit->LookUpClass(kGameKitClassNames[i]);
    }
    else if (void* framework = dlopen(kGameKitFrameworkPath, RTLD_LAZY | RTLD_LOCAL))
    {
        // A loadable framework without an object runtime to name its classes
        // by: the classes stay null and the player behaves as without it.
        dlclose(framework);
    }
    // Set on every path, so a failed dlopen is not tried again.
    gGameKitLookupMade = true;
}

const void* QueryGKLeaderboardViewControllerClass() { return QueryGameKitClass(kGKLeaderboardViewController); }
const void* QueryGKGameCenterViewControllerClass() { return QueryGameKitClass(kGKGameCenterViewController); }
const void* QueryGKScoreClass() { return QueryGameKitClass(kGKScore); }
const void* QueryGKAchievementClass() { return QueryGameKitClass(kGKAchievement); }
const void* QueryGKAchievementDescriptionClass() { return QueryGameKitClass(kGKAchievementDescription); }
const void* QueryGKLeaderboardClass() { return QueryGameKitClass(kGKLeaderboard); }
const void* QueryGKPlayerClass() { return QueryGameKitClass(kGKPlayer); }
const void* QueryGKAchievementViewControllerClass() { return QueryGameKitClass(kGKAchievementViewController); }
const void* QueryGKLocalPlayerClass() { return QueryGameKitClass(kGKLocalPlayer); }

const void* QueryGKDialogControllerClass()
{
    // Still makes the shared lookup, so the other queries find the table filled.
    InitGCClasses();
    return nullptr;
}

#pragma once

// Achievements, scores and leaderboards of the game-service platform: loads
// that deliver arrays and records at once on the completing thread, success
// flags through the callback queue (GameCenter.h).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Platform/GameKit/GameKit.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

namespace GameCenter
{
/// One achievement description as scripts receive it (48 bytes).
struct GcAchievementDescriptionData
{
    MonoString* identifier;
    MonoString* title;
    MonoObject* image;
    MonoString* achievedDescription;
    MonoString* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

/// One achievement as scripts receive it (32 bytes).
struct GcAchievementData
{
    MonoString* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

/// One score as scripts receive it (48 bytes); the value in two halves.
struct GcScoreData
{
    MonoString* leaderboardID;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    MonoString* formattedValue;
    MonoString* playerID;
    int32_t rank;
};

/// The achievement cache: identifier to achievement; null until first filled.
typedef std::map<std::string, GameKit::GKAchievement> AchievementCache;
AchievementCache* GetAchievementCache();
/// Drops the cache (it is absent again).
void ClearAchievementCache();

std::string GKScoreGetPlayerID(const GameKit::GKScore& score);
std::string GKScoreGetLeaderboardID(const GameKit::GKScore& score);
void GKLeaderboardSetIdentifier(GameKit::GKLeaderboardRequest& leaderboard, const std::string& identifier);
/// Fills the record of a score.
void FillScoreData(const GameKit::GKScore& score, GcScoreData& data);

namespace GcAchievementDescription
{
void LoadAchievementDescriptions();
void ShowAchievementsUI();
}

namespace GcAchievement
{
extern bool s_ShowBanner;
void LoadAchievements();
void ReportProgress(const std::string& identifier, double progress);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
}

namespace GcScore
{
void ReportScore(long long value, const std::string& category);
void LoadScores(const std::string& category);
}

/// The kit's leaderboard that one managed leaderboard object owns.
class GcLeaderboard
{
public:
    GcLeaderboard();
    ~GcLeaderboard();
    GcLeaderboard(const GcLeaderboard&) = delete;
    GcLeaderboard& operator=(const GcLeaderboard&) = delete;

    void Create();
    void Create(MonoArray* userIDs);
    void LoadScores(const std::string& identifier, int from, int count, int playerScope, int timeScope);
    bool Loading() const;
    void RegisterManagedSelf(MonoObject* self);
    MonoObject* GetManagedSelf() const;
    const GameKit::GKLeaderboardRequest* GetLeaderboard() const { return m_Leaderboard; }

    static void ShowLeaderboardUI();
    static void ShowLeaderboardUI(const std::string& category, int timeScope);

    /// What a pending load's completion shares with its leaderboard, which
    /// may be disposed of before the kit completes.
    struct LoadState;

private:
    GameKit::GKLeaderboardRequest* m_Leaderboard;
    std::shared_ptr<LoadState> m_State;
};
}

// Achievements, scores and leaderboards over the scripted kit and without it,
// with the scripting runtime started.

#include <gtest/gtest.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Platform/GameKit/GameKit.h"
#include "Platform/GameKit/Tests/FakeGameKit.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/osx/GameCenter/GameCenter.h"
#include "Runtime/osx/GameCenter/GameCenterAchievements.h"

namespace
{
const char* const kNamespace = "OrvelEngine.SocialPlatforms.GameCenter";

// Taking the text also empties the managed record, so each call returns just the lines since the
// one before.
std::string Received()
{
    return InvokeStaticString(kNamespace, "GameCenterPlatform", "TakeReceived");
}

// The setters called on a LeaderboardProbe are recorded apart from the platform's callbacks, so
// the two can be checked separately.
std::string ProbeSetters()
{
    return InvokeStaticString(kNamespace, "LeaderboardProbe", "Take");
}

/// The queued callbacks, one per frame, each frame's lines in brackets.
std::string Frames(int frames)
{
    std::string text;
    // Each pass runs at most one callback. Two queued callbacks over three passes give "[a][b][]",
    // and the empty last pair proves that nothing else was queued.
    for (int i = 0; i < frames; ++i)
    {
        GameCenter::ExecuteGameCenterCallbacks();
        text += "[" + Received() + "]";
    }
    return text;
}

// The achievement cache, the banner setting, the installed kit and the callback queue are all
// global, so the fixture resets them around each test.
class GameCenterAchievementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        GameCenter::ClearAchievementCache();
        GameCenter::GcAchievement::ShowDefaultAchievementBanner(false);
        GameKit::SetGameKit(&m_Kit);
        // Runs and discards up to 16 callbacks left by earlier tests, which would otherwise show
        // up in the first frames of this one.
        Frames(16);
        ProbeSetters();
    }

    void TearDown() override
    {
        // The queue is drained while m_Kit is still installed, and the kit is uninstalled before
        // the member is destroyed.
        Frames(16);
        GameKit::SetGameKit(nullptr);
        GameCenter::ClearAchievementCache();
    }

    // Gives -1 for an achievement that is not cached, which keeps it apart from one cached at 0
    // percent.
    double Cached(const std::string& identifier)
    {
        GameCenter::AchievementCache* cache = GameCenter::GetAchievementCache();
        // Cleared or not yet loaded, the cache can be null. The count comes first because
        // operator[] would insert a missing identifier.
        if (cache == nullptr || cache->count(identifier) == 0)
            return -1;
        return (*cache)[identifier].percentComplete;
    }

    GameKit::FakeGameKit m_Kit;
};

TEST_F(GameCenterAchievementTest, ProgressIsReportedOnlyWhenItRisesBelowAHundred)
{
    // The kit already knows "speed" at 10, so 30 is a rise and is reported, while 20 is below the
    // cached 30 and is answered with 0 without reaching the kit.
    m_Kit.achievements = {{"speed", 10, false, false, 0, false}};
    GameCenter::GcAchievement::ReportProgress("speed", 30);
    GameCenter::GcAchievement::ReportProgress("speed", 20);
    EXPECT_EQ("[ProgressCallbackWrapper 1][ProgressCallbackWrapper 0][]", Frames(3));
    EXPECT_EQ(30, Cached("speed"));
    ASSERT_EQ(1u, m_Kit.reportedAchievements.size());
    EXPECT_EQ(30, m_Kit.reportedAchievements[0].percentComplete);

    // A new achievement at 100 is reported and cached; later reports are not.
    GameCenter::GcAchievement::ShowDefaultAchievementBanner(true);
    // "gold" is not among the kit's achievements, so there is no earlier percentage to hold it
    // back.
    GameCenter::GcAchievement::ReportProgress("gold", 100);
    GameCenter::GcAchievement::ReportProgress("gold", 100);
    // Even a higher figure is refused once 100 is cached: 150 gets the answer 0 and the cache
    // stays at 100.
    GameCenter::GcAchievement::ReportProgress("gold", 150);
    EXPECT_EQ("[ProgressCallbackWrapper 1][ProgressCallbackWrapper 0][ProgressCallbackWrapper 0]", Frames(3));
    EXPECT_EQ(100, Cached("gold"));
    ASSERT_EQ(2u, m_Kit.reportedAchievements.size());
    // The banner setting is read when a report is made, so the earlier "speed" report keeps false.
    EXPECT_TRUE(m_Kit.reportedAchievements[1].showsCompletionBanner);
    EXPECT_FALSE(m_Kit.reportedAchievements[0].showsCompletionBanner);
}

TEST_F(GameCenterAchievementTest, AFailedOrRefusedReportEndsWithZero)
{
    struct Case
    {
        bool raises;
        bool fails;
        bool loadFails;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true}})
    {
        // With the cache empty, each round has to fetch the achievements first, which is the step
        // the third case makes fail.
        GameCenter::ClearAchievementCache();
        // All three flags are assigned in each round, so a failure from the round before does not
        // carry over.
        m_Kit.reportRaises = c.raises;
        m_Kit.reportFails = c.fails;
        m_Kit.achievementsFail = c.loadFails;
        GameCenter::GcAchievement::ReportProgress("speed", 50);
        // One callback arrives however the report fails, even when the kit raises. The streamed
        // flags name the case, such as 010 for a failed report.
        EXPECT_EQ("[ProgressCallbackWrapper 0][]", Frames(2)) << c.raises << c.fails << c.loadFails;
    }
}

TEST_F(GameCenterAchievementTest, AResetKeepsTheCachedPercentages)
{
    GameCenter::GcAchievement::ReportProgress("speed", 60);
    GameCenter::GcAchievement::ResetAllAchievements();
    // The reset reached the kit, but 60 is still cached, so 40 does not count as a rise and is
    // refused.
    GameCenter::GcAchievement::ReportProgress("speed", 40);
    EXPECT_EQ("[ProgressCallbackWrapper 1][TriggerResetAchievementCallback 1][ProgressCallbackWrapper 0]", Frames(3));
    EXPECT_EQ(1, m_Kit.resets);
    EXPECT_EQ(60, Cached("speed"));
}

TEST_F(GameCenterAchievementTest, LoadedAchievementsReachScriptsFieldByFieldAndReplaceTheCache)
{
    // The fraction of a second is dropped on the way to scripts: 1700000000.9 arrives as
    // 1700000000, which the log prints as 22:13:20.
    m_Kit.achievements = {{"speed", 12.5, false, true, 1700000000.9, false}, {"gold", 100, true, false, 5, false}};
    testing::internal::CaptureStderr();
    GameCenter::GcAchievement::LoadAchievements();
    const std::string log = testing::internal::GetCapturedStderr();
    // Read without running a frame: loaded achievements are delivered during the call and not
    // through the queue.
    EXPECT_EQ("AchievementCallbackWrapper 2 [speed|12.5|0|1|1700000000] [gold|100|1|0|5]", Received());
    EXPECT_NE(std::string::npos, log.find("Nr 0: speed - 0 - 2023-11-14 22:13:20 +0000\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Nr 1: gold - 1 - 1970-01-01 00:00:05 +0000\n")) << log;
    EXPECT_EQ(12.5, Cached("speed"));

    // A failed load delivers an empty array and keeps the old cache.
    m_Kit.achievementsFail = true;
    testing::internal::CaptureStderr();
    GameCenter::GcAchievement::LoadAchievements();
    EXPECT_EQ("Failed to load achievements Achievements unavailable\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("AchievementCallbackWrapper 0", Received());
    // "gold" was cached by the first load, so finding it at 100 shows that the failed one did not
    // clear the cache.
    EXPECT_EQ(100, Cached("gold"));
}

TEST_F(GameCenterAchievementTest, DescriptionsArriveWithTheirImagesAndOneFinalCallback)
{
    m_Kit.descriptions = {{"speed", "Fast", "You were fast", "Be fast", false, 10},
                          {"secret", "Hidden", "Found", "?", true, 50}};
    // A photo that fails leaves out the image line, so index 1 has a description and no image
    // below.
    m_Kit.failingPhotos = {"secret"};
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    // Each description is sent with a null image first, and its image follows under the same
    // index. These lines come during the call; the closing callback waits in the queue.
    EXPECT_EQ("ClearAchievementDescriptions 2\n"
              "SetAchievementDescription 0 speed|Fast|null|You were fast|Be fast|0|10\n"
              "SetAchievementDescriptionImage 0 2x2\n"
              "SetAchievementDescription 1 secret|Hidden|null|Found|?|1|50",
              Received());
    EXPECT_EQ("[TriggerAchievementDescriptionCallback][]", Frames(2));

    m_Kit.descriptionsFail = true;
    testing::internal::CaptureStderr();
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    EXPECT_EQ("Failed to load achievement descriptions Descriptions unavailable\n",
              testing::internal::GetCapturedStderr());
    // On failure the clearing call is queued as well, so it takes a frame of its own before the
    // final callback.
    EXPECT_EQ("[ClearAchievementDescriptions 0][TriggerAchievementDescriptionCallback][]", Frames(3));
}

TEST_F(GameCenterAchievementTest, AQuickLoadAsksForTheTopScoreOfAllTime)
{
    GameKit::GKScore score;
    score.category = "laps";
    // Scripts get the value as two 32-bit halves, low one first: 2^33 + 7 is 7 and 2, since 2^33 /
    // 2^32 = 2.
    score.value = (int64_t(1) << 33) + 7;
    score.date = 86400;
    score.formattedValue = "8,589,934,599";
    // With a player object present its identifier "G:1" is used, and the "old" playerID does not
    // appear.
    score.hasPlayer = true;
    score.playerObjectID = "G:1";
    score.playerID = "old";
    score.rank = 1;
    m_Kit.leaderboard.scores = {score};
    testing::internal::CaptureStderr();
    GameCenter::GcScore::LoadScores("laps");
    EXPECT_EQ("Nr 0: G:1 - 8,589,934,599 - 1970-01-02 00:00:00 +0000\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("ScoreLoaderCallbackWrapper 1 [laps|7|2|86400|8,589,934,599|G:1|1]", Received());
    ASSERT_EQ(1u, m_Kit.leaderboardRequests.size());
    const GameKit::GKLeaderboardRequest& request = m_Kit.leaderboardRequests[0];
    EXPECT_EQ("laps", request.identifier);
    // Ranks count from 1, so location 1 with length 1 is just the best score.
    EXPECT_EQ(1, request.rangeLocation);
    EXPECT_EQ(1, request.rangeLength);
    EXPECT_EQ(2, request.timeScope);

    // A failed quick load still answers, with no scores.
    m_Kit.scoresFail = true;
    testing::internal::CaptureStderr();
    GameCenter::GcScore::LoadScores("laps");
    EXPECT_EQ("Failed to load scores Scores unavailable\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("ScoreLoaderCallbackWrapper 0", Received());
}

TEST_F(GameCenterAchievementTest, AFullLoadWithUsersSetsTheLeaderboardObject)
{
    GameKit::GKScore score;
    // A leaderboard identifier takes the place of the category in what scripts see: "board" here,
    // while the quick load test leaves it empty and gets "laps".
    score.leaderboardIdentifier = "board";
    score.category = "laps";
    // Its halves are 5 and 256, since 2^40 / 2^32 = 2^8; put together they are the 1099511627781
    // of the local score.
    score.value = (int64_t(1) << 40) + 5;
    score.playerID = "G:2";
    m_Kit.leaderboard.scores = {score};
    m_Kit.leaderboard.hasLocalPlayerScore = true;
    m_Kit.leaderboard.localPlayerScore = score;
    m_Kit.leaderboard.maxRange = 42;
    m_Kit.leaderboard.title = "Laps";
    // Completion waits for RunPendingOnWorker, which leaves time to see Loading() return true.
    m_Kit.completeOnWorker = true;
    MonoObject* probe = mono_object_new(mono_domain_get(), TestClass(kNamespace, "LeaderboardProbe"));
    ASSERT_NE(nullptr, probe);
    // mono_object_new only allocates; this call runs the probe's parameterless constructor.
    mono_runtime_object_init(probe);

    GameCenter::GcLeaderboard leaderboard;
    MonoArray* ids = scripting_array_new(mono_get_string_class(), sizeof(void*), 1);
    *static_cast<MonoString**>(scripting_array_element_ptr(ids, 0, sizeof(void*))) = MonoStringNew("G:2");
    // The users and the managed object are both set before LoadScores, as the request carries the
    // first and the completion calls setters on the second.
    leaderboard.Create(ids);
    leaderboard.RegisterManagedSelf(probe);
    leaderboard.LoadScores("board", 1, 10, 0, 1);
    EXPECT_TRUE(leaderboard.Loading());
    testing::internal::CaptureStderr();
    m_Kit.RunPendingOnWorker();
    // The formatted value was left empty, hence the two spaces between the dashes, and the date of
    // 0 prints as the epoch.
    EXPECT_EQ("Nr 0: G:2 -  - 1970-01-01 00:00:00 +0000\n", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(leaderboard.Loading());
    ASSERT_EQ(1u, m_Kit.leaderboardRequests.size());
    const GameKit::GKLeaderboardRequest& request = m_Kit.leaderboardRequests[0];
    EXPECT_EQ(std::vector<std::string>{"G:2"}, request.playerIDs);
    EXPECT_EQ(1, request.rangeLocation);
    EXPECT_EQ(10, request.rangeLength);
    EXPECT_EQ(0, request.playerScope);
    EXPECT_EQ(1, request.timeScope);
    // The setters have already run when the worker finishes; only the callback that announces the
    // result goes through the queue.
    EXPECT_EQ("SetScores 1 [board|5|256|0||G:2|0]\n"
              "SetLocalScore board|5|256|0||G:2|0 value 1099511627781\n"
              "SetMaxRange Int32 42\n"
              "SetTitle Laps",
              ProbeSetters());
    EXPECT_EQ("[LeaderboardCallbackWrapper 1][]", Frames(2));

    // A failed full load calls no setter.
    m_Kit.scoresFail = true;
    leaderboard.LoadScores("board", 1, 10, 0, 1);
    // Captured to keep the failure message out of the test output; its text is not checked here.
    testing::internal::CaptureStderr();
    m_Kit.RunPendingOnWorker();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("", ProbeSetters());
    EXPECT_EQ("[LeaderboardCallbackWrapper 0][]", Frames(2));
}

TEST_F(GameCenterAchievementTest, ALeaderboardDisposedOfBeforeItsLoadCompletesGetsNoSetters)
{
    m_Kit.completeOnWorker = true;
    m_Kit.leaderboard.title = "Laps";
    MonoObject* probe = mono_object_new(mono_domain_get(), TestClass(kNamespace, "LeaderboardProbe"));
    ASSERT_NE(nullptr, probe);
    {
        // The inner scope destroys the leaderboard while its request is still pending in the kit.
        GameCenter::GcLeaderboard leaderboard;
        leaderboard.Create();
        leaderboard.RegisterManagedSelf(probe);
        leaderboard.LoadScores("board", 1, 25, 0, 2);
    }
    m_Kit.RunPendingOnWorker();
    EXPECT_EQ("", ProbeSetters());
    // The load itself succeeded, so the callback still reports 1 although there was no object left
    // to fill.
    EXPECT_EQ("[LeaderboardCallbackWrapper 1][]", Frames(2));
}

TEST_F(GameCenterAchievementTest, WithoutTheKitEveryRequestEndsWithItsFailureSilently)
{
    // Takes away the kit that SetUp installed; TearDown removing it again does no harm.
    GameKit::SetGameKit(nullptr);
    testing::internal::CaptureStderr();
    GameCenter::GcAchievement::LoadAchievements();
    EXPECT_EQ("AchievementCallbackWrapper 0", Received());
    GameCenter::GcScore::LoadScores("laps");
    EXPECT_EQ("ScoreLoaderCallbackWrapper 0", Received());
    // From here on the answers are queued, unlike the two loads above, which answered during the
    // call.
    GameCenter::GcAchievement::ReportProgress("speed", 10);
    GameCenter::GcAchievement::ResetAllAchievements();
    GameCenter::GcScore::ReportScore(5, "laps");
    GameCenter::GcAchievementDescription::LoadAchievementDescriptions();
    GameCenter::GcLeaderboard leaderboard;
    leaderboard.Create();
    leaderboard.LoadScores("laps", 1, 10, 0, 2);
    // The two UI calls queue nothing, so six callbacks and one empty frame make up the seven.
    GameCenter::GcAchievementDescription::ShowAchievementsUI();
    GameCenter::GcLeaderboard::ShowLeaderboardUI();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("[ProgressCallbackWrapper 0][TriggerResetAchievementCallback 0][ScoreCallbackWrapper 0]"
              "[ClearAchievementDescriptions 0][TriggerAchievementDescriptionCallback][LeaderboardCallbackWrapper 0][]",
              Frames(7));
}

TEST_F(GameCenterAchievementTest, ScoresAreReportedWithTheirCategory)
{
    GameCenter::GcScore::ReportScore((int64_t(1) << 33) + 7, "laps");
    // The fake records a report before failing it, so both scores are in reportedScores although
    // the second is answered with 0.
    m_Kit.scoreReportFails = true;
    GameCenter::GcScore::ReportScore(1, "laps");
    EXPECT_EQ("[ScoreCallbackWrapper 1][ScoreCallbackWrapper 0][]", Frames(3));
    ASSERT_EQ(2u, m_Kit.reportedScores.size());
    EXPECT_EQ("laps", m_Kit.reportedScores[0].category);
    EXPECT_EQ((int64_t(1) << 33) + 7, m_Kit.reportedScores[0].value);
}
}

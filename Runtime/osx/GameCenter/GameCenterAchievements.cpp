// Achievements, scores and leaderboards over the kit.

#include "Runtime/osx/GameCenter/GameCenterAchievements.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/osx/GameCenter/GameCenter.h"

namespace GameCenter
{
namespace
{
// Null means that no list has been loaded yet, while an empty cache means that one was loaded and
// held nothing. ReportProgress depends on the difference: null makes it load the list first. The
// pointer owns the cache and is freed in ClearAchievementCache.
AchievementCache* achievementCache = nullptr;
/// Description images loaded so far.
int imageCount = 0;

/// The system log of this platform: standard error.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SystemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

/// A date as the platform describes it: "YYYY-MM-DD hh:mm:ss +0000".
std::string DescribeDate(double secondsSince1970)
{
    const time_t seconds = static_cast<time_t>(secondsSince1970);
    struct tm parts;
    char text[64] = "";
    // Fails for a date whose year does not fit, and the text then stays empty. The parts are in
    // UTC, which is why the offset can be a fixed +0000: 1000000000 gives "2001-09-09 01:46:40
    // +0000".
    if (gmtime_r(&seconds, &parts) != nullptr)
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S +0000", &parts);
    return text;
}

// Converting a double outside the range of int32_t is undefined, so such dates become 0. The test
// is written as a negated range check because each comparison with NaN is false, which sends NaN
// to 0 as well. For example 1000000000.9 gives 1000000000 and 2147483648.0 gives 0.
int32_t TruncatedSeconds(double seconds)
{
    if (!(seconds > -2147483648.0 && seconds < 2147483648.0))
        return 0;
    return static_cast<int32_t>(seconds);
}

CoreScriptingClasses* Classes()
{
    return GetCoreScriptingClassesPtr();
}

// Gives null when the class is unknown, so callers check the array before they fill it.
MonoArray* NewRecordArray(MonoClass* klass, int elementSize, size_t count)
{
    return klass != nullptr ? scripting_array_new(klass, elementSize, uint32_t(count)) : nullptr;
}

// Makes a managed string, so the calling thread must already be attached to the scripting domain.
void FillAchievementData(const GameKit::GKAchievement& achievement, GcAchievementData& data)
{
    data.identifier = KitStringToScripting(achievement.identifier);
    data.percentCompleted = achievement.percentComplete;
    data.completed = achievement.completed ? 1 : 0;
    data.hidden = achievement.hidden ? 1 : 0;
    data.lastReportedDate = TruncatedSeconds(achievement.lastReportedDate);
}

// Goes through the queue and not straight into managed code, so it can be called from a kit
// completion on whatever thread that runs.
void QueueProgress(int success)
{
    TriggerCallbackOnMainThread("ProgressCallbackWrapper", success);
}

/// Step 4 on of a progress report, with the cache present.
void ReportProgressWithCache(const std::string& identifier, double progress)
{
    GameKit::GameKitInterface* kit = GameKit::GetGameKit();
    // Dereferenced without a check: the caller must have made the cache first.
    AchievementCache& cache = *achievementCache;
    AchievementCache::iterator found = cache.find(identifier);
    if (found != cache.end())
    {
        GameKit::GKAchievement& achievement = found->second;
        // Only real progress is reported. With 50 cached, 40 and 50 queue a failure and 60 goes
        // on; once 100 is reached nothing more is sent. The negated comparison also turns away a
        // NaN progress.
        if (achievement.percentComplete >= 100.0 || !(achievement.percentComplete < progress))
        {
            QueueProgress(0);
            return;
        }
        achievement.showsCompletionBanner = GcAchievement::s_ShowBanner;
        achievement.percentComplete = progress;
    }
    else
    {
        // An achievement that is not in the cache has nothing to compare with, so its first report
        // goes out whatever the value.
        GameKit::GKAchievement achievement;
        achievement.identifier = identifier;
        achievement.percentComplete = progress;
        achievement.showsCompletionBanner = GcAchievement::s_ShowBanner;
        // The iterator now points at the stored entry, so both branches hand the kit the cached
        // achievement.
        found = cache.insert(std::make_pair(identifier, achievement)).first;
    }
    if (kit == nullptr)
    {
        QueueProgress(0);
        return;
    }
    try
    {
        kit->reportAchievementWithCompletionHandler(
            found->second, [](const GameKit::GKError* error) { QueueProgress(error == nullptr ? 1 : 0); });
    }
    catch (const GameKit::GKPlatformException&)
    {
        // A refused report is a failed report.
        QueueProgress(0);
    }
}

/// The completion of a scores load: quick (no leaderboard object) or full.
void CompleteScoresLoad(const GameKit::GKLeaderboardResult& result, const GameKit::GKError* error, bool full,
                        MonoObject* managedSelf)
{
    // Must come before the array and the strings are made, as the kit may complete on a thread
    // that the scripting runtime does not know.
    ScopedGameCenterThreadAttach attach;
    CoreScriptingClasses* classes = Classes();
    // An error counts as no scores, so the quick load still hands scripts an array, an empty one.
    const size_t count = error == nullptr ? result.scores.size() : 0;
    MonoArray* scores = NewRecordArray(classes != nullptr ? classes->gcScoreData : nullptr, sizeof(GcScoreData), count);
    if (error == nullptr)
    {
        for (size_t i = 0; i < count && scores != nullptr; ++i)
        {
            const GameKit::GKScore& score = result.scores[i];
            SystemLog("Nr %d: %s - %s - %s\n", int(i), GKScoreGetPlayerID(score).c_str(), score.formattedValue.c_str(),
                      DescribeDate(score.date).c_str());
            // The record is filled in place inside the managed array, so no copy back is needed.
            FillScoreData(score, *static_cast<GcScoreData*>(scripting_array_element_ptr(scores, intptr_t(i),
                                                                                         sizeof(GcScoreData))));
        }
        if (full)
        {
            // Null when the leaderboard was disposed of or its managed object has been collected.
            // The setters are then skipped, but the callback below is still queued so that the
            // waiting script gets its answer.
            if (managedSelf != nullptr)
            {
                ScriptingInvocation setScores(managedSelf, "SetScores");
                setScores.arguments.AddArray(scores);
                setScores.Invoke();
                // Without a score of the local player the setter is not called, and the managed
                // object keeps what it had.
                if (result.hasLocalPlayerScore)
                {
                    GcScoreData local;
                    FillScoreData(result.localPlayerScore, local);
                    ScriptingInvocation setLocal(managedSelf, "SetLocalScore");
                    setLocal.arguments.AddStruct(&local);
                    setLocal.Invoke();
                }
                int32_t maxRange = result.maxRange;
                ScriptingInvocation setMaxRange(managedSelf, "SetMaxRange");
                // The argument is passed as an object, so the number has to be boxed first.
                setMaxRange.arguments.AddObject(
                    scripting_value_box(mono_get_int32_class(), &maxRange));
                setMaxRange.Invoke();
                ScriptingInvocation setTitle(managedSelf, "SetTitle");
                setTitle.arguments.AddString(SanitizeKitUTF8(result.title));
                setTitle.Invoke();
            }
            // Queued after the setters, which run at once on this thread, so the managed object is
            // filled by the time the main thread runs the callback.
            TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 1);
        }
    }
    else
    {
        SystemLog("Failed to load scores %s\n", error->localizedDescription.c_str());
        if (full)
            TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 0);
    }
    // The quick load has no managed leaderboard to fill, so the scores themselves are the
    // callback's argument, passed at once on this thread, after an error too.
    if (!full)
        InvokeGameCenterCallback("ScoreLoaderCallbackWrapper", scores);
}
}

// The cache stays owned here: the pointer is good only until the next ClearAchievementCache, which
// each successful LoadAchievements also calls.
AchievementCache* GetAchievementCache()
{
    return achievementCache;
}

void ClearAchievementCache()
{
    // Resetting the pointer as well makes the next progress report load the list again.
    delete achievementCache;
    achievementCache = nullptr;
}

// The player object decides by its presence, not by its text: a score with a player gives that
// player's ID even when it is empty.
std::string GKScoreGetPlayerID(const GameKit::GKScore& score)
{
    return score.hasPlayer ? score.playerObjectID : score.playerID;
}

// Here the text decides: an empty identifier falls back to the category, the field that
// ReportScore fills.
std::string GKScoreGetLeaderboardID(const GameKit::GKScore& score)
{
    return !score.leaderboardIdentifier.empty() ? score.leaderboardIdentifier : score.category;
}

void GKLeaderboardSetIdentifier(GameKit::GKLeaderboardRequest& leaderboard, const std::string& identifier)
{
    leaderboard.identifier = identifier;
}

void FillScoreData(const GameKit::GKScore& score, GcScoreData& data)
{
    // The 64-bit score travels as two 32-bit halves. It is made unsigned first so that the shift
    // brings in zeros and no sign. For example 5000000000 gives high 1 and low 705032704, and -1
    // gives -1 in both halves.
    const uint64_t value = static_cast<uint64_t>(score.value);
    data.leaderboardID = KitStringToScripting(GKScoreGetLeaderboardID(score));
    data.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    data.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    data.date = TruncatedSeconds(score.date);
    data.formattedValue = KitStringToScripting(score.formattedValue);
    data.playerID = KitStringToScripting(GKScoreGetPlayerID(score));
    data.rank = score.rank;
}

namespace GcAchievementDescription
{
// Runs in stages: the managed side is told the number of descriptions, each one is set by its
// index, and its image follows when the kit has loaded it. The image completion that brings the
// count to n queues the final callback.
void LoadAchievementDescriptions()
{
    TakeScriptingDomain();
    GameKit::GameKitInterface* kit = QueryGKAchievementDescriptionClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        // The order matters, as the queue runs from the front: the clearing must reach the managed
        // side before the callback that ends the load.
        TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
        TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
        return;
    }
    kit->loadAchievementDescriptionsWithCompletionHandler(
        [](const std::vector<GameKit::GKAchievementDescription>* descriptions, const GameKit::GKError* error) {
            // A missing list is treated like an error, as there is nothing to go through below.
            if (error != nullptr || descriptions == nullptr)
            {
                SystemLog("Failed to load achievement descriptions %s\n",
                          error != nullptr ? error->localizedDescription.c_str() : "");
                TriggerCallbackOnMainThread("ClearAchievementDescriptions", 0);
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            const int n = int(descriptions->size());
            {
                ScopedGameCenterThreadAttach attach;
                // Called at once and not queued because the descriptions below are also set at
                // once; a queued call would run after them.
                TriggerCallback("ClearAchievementDescriptions", n);
            }
            // Without descriptions no image is requested, so no image completion would queue the
            // final callback.
            if (n == 0)
            {
                TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                return;
            }
            GameKit::GameKitInterface* kitNow = GameKit::GetGameKit();
            for (int i = 0; i < n; ++i)
            {
                const GameKit::GKAchievementDescription& description = (*descriptions)[size_t(i)];
                {
                    ScopedGameCenterThreadAttach attach;
                    GcAchievementDescriptionData data;
                    data.identifier = KitStringToScripting(description.identifier);
                    data.title = KitStringToScripting(description.title);
                    // The image is set later through the same index, so scripts can see the
                    // description before its picture.
                    data.image = nullptr;
                    data.achievedDescription = KitStringToScripting(description.achievedDescription);
                    data.unachievedDescription = KitStringToScripting(description.unachievedDescription);
                    data.hidden = description.hidden ? 1 : 0;
                    data.points = description.maximumPoints;
                    TriggerCallback("SetAchievementDescription", &data, i);
                }
                if (kitNow == nullptr)
                    continue;
                kitNow->loadImageWithCompletionHandler(
                    description, [i, n](const GameKit::GKImage* image, const GameKit::GKError* imageError) {
                        // Failed images are counted too, so one that cannot be loaded does not
                        // hold back the final callback. With n = 3 the third completion queues it,
                        // whichever of them failed.
                        ++imageCount;
                        if (imageError == nullptr && image != nullptr)
                        {
                            ScopedGameCenterThreadAttach attach;
                            TriggerCallback("SetAchievementDescriptionImage", GCImageToTexture2D(*image), i);
                        }
                        if (imageCount >= n)
                        {
                            // Back to zero, so that the next load counts from the start.
                            imageCount = 0;
                            TriggerCallbackOnMainThread("TriggerAchievementDescriptionCallback");
                        }
                    });
            }
        });
}

void ShowAchievementsUI()
{
    // The view goes to the dialog controller, which this player does not have.
    QueryGKAchievementViewControllerClass();
    QueryGKDialogControllerClass();
}
}

namespace GcAchievement
{
bool s_ShowBanner = false;

void LoadAchievements()
{
    TakeScriptingDomain();
    GameKit::GameKitInterface* kit = QueryGKAchievementClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    // Serves two callers: the kit with its answer, and the path without a kit, which passes two
    // nulls. Scripts therefore get their callback with an array of no elements in both the failed
    // and the missing case.
    auto completion = [](const std::vector<GameKit::GKAchievement>* achievements, const GameKit::GKError* error) {
        ScopedGameCenterThreadAttach attach;
        CoreScriptingClasses* classes = Classes();
        MonoClass* klass = classes != nullptr ? classes->gcAchievementData : nullptr;
        if (error != nullptr || achievements == nullptr)
        {
            if (error != nullptr)
                SystemLog("Failed to load achievements %s\n", error->localizedDescription.c_str());
            InvokeGameCenterCallback("AchievementCallbackWrapper", NewRecordArray(klass, sizeof(GcAchievementData), 0));
            return;
        }
        MonoArray* array = NewRecordArray(klass, sizeof(GcAchievementData), achievements->size());
        // The new cache is filled completely before it replaces the old one, and a failed load
        // returns before this point, so it leaves the old cache in place.
        AchievementCache* cache = new AchievementCache();
        for (size_t i = 0; i < achievements->size(); ++i)
        {
            const GameKit::GKAchievement& achievement = (*achievements)[i];
            SystemLog("Nr %d: %s - %d - %s\n", int(i), achievement.identifier.c_str(), achievement.completed ? 1 : 0,
                      DescribeDate(achievement.lastReportedDate).c_str());
            (*cache)[achievement.identifier] = achievement;
            // The cache is filled even when the managed array could not be made.
            if (array != nullptr)
                FillAchievementData(achievement, *static_cast<GcAchievementData*>(scripting_array_element_ptr(
                                                     array, intptr_t(i), sizeof(GcAchievementData))));
        }
        ClearAchievementCache();
        achievementCache = cache;
        InvokeGameCenterCallback("AchievementCallbackWrapper", array);
    };
    if (kit == nullptr)
    {
        completion(nullptr, nullptr);
        return;
    }
    kit->loadAchievementsWithCompletionHandler(completion);
}

void ReportProgress(const std::string& identifier, double progress)
{
    TakeScriptingDomain();
    // With a cache the report goes out directly; without one the list is loaded first, so that the
    // new value can be compared with the one already reached.
    if (achievementCache != nullptr)
    {
        ReportProgressWithCache(identifier, progress);
        return;
    }
    GameKit::GameKitInterface* kit = QueryGKAchievementClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        QueueProgress(0);
        return;
    }
    // The identifier and the progress are captured by value because the completion can run after
    // this call has returned.
    kit->loadAchievementsWithCompletionHandler(
        [identifier, progress](const std::vector<GameKit::GKAchievement>* achievements, const GameKit::GKError* error) {
            if (error != nullptr)
            {
                QueueProgress(0);
                return;
            }
            // Another load may have filled the cache while this one was under way; that cache is
            // then kept and used.
            if (achievementCache == nullptr)
            {
                achievementCache = new AchievementCache();
                if (achievements != nullptr)
                    for (const GameKit::GKAchievement& achievement : *achievements)
                        (*achievementCache)[achievement.identifier] = achievement;
            }
            ReportProgressWithCache(identifier, progress);
        });
}

void ResetAllAchievements()
{
    TakeScriptingDomain();
    GameKit::GameKitInterface* kit = QueryGKAchievementClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        TriggerCallbackOnMainThread("TriggerResetAchievementCallback", 0);
        return;
    }
    // The cache stays as it is: until the next load, reports compare with the
    // percentages from before the reset.
    kit->resetAchievementsWithCompletionHandler([](const GameKit::GKError* error) {
        TriggerCallbackOnMainThread("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
    });
}

// Each report reads the flag when it is prepared, so a change affects later reports and not those
// already handed to the kit.
void ShowDefaultAchievementBanner(bool show)
{
    s_ShowBanner = show;
}
}

namespace GcScore
{
void ReportScore(long long value, const std::string& category)
{
    TakeScriptingDomain();
    GameKit::GameKitInterface* kit = QueryGKScoreClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        TriggerCallbackOnMainThread("ScoreCallbackWrapper", 0);
        return;
    }
    GameKit::GKScore score;
    score.category = category;
    score.value = value;
    kit->reportScoreWithCompletionHandler(score, [](const GameKit::GKError* error) {
        TriggerCallbackOnMainThread("ScoreCallbackWrapper", error == nullptr ? 1 : 0);
    });
}

void LoadScores(const std::string& category)
{
    TakeScriptingDomain();
    GameKit::GameKitInterface* kit = QueryGKLeaderboardClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        // No kit: an empty answer, silently.
        ScopedGameCenterThreadAttach attach;
        CoreScriptingClasses* classes = Classes();
        InvokeGameCenterCallback("ScoreLoaderCallbackWrapper",
                                 NewRecordArray(classes != nullptr ? classes->gcScoreData : nullptr, sizeof(GcScoreData), 0));
        return;
    }
    GameKit::GKLeaderboardRequest leaderboard;
    GKLeaderboardSetIdentifier(leaderboard, category);
    leaderboard.timeScope = 2;
    // The range starts at 1 and has length 1, so a single score is asked for.
    leaderboard.rangeLocation = 1;
    leaderboard.rangeLength = 1;
    // There is no leaderboard object behind this load, so the shared completion runs in its quick
    // form without a managed self.
    kit->loadScoresWithCompletionHandler(leaderboard, [](const GameKit::GKLeaderboardResult& result,
                                                         const GameKit::GKError* error) {
        CompleteScoresLoad(result, error, false, nullptr);
    });
}
}

// Shared between the leaderboard and its running loads, so a completion that arrives after the
// destructor still finds a valid state. The mutex is recursive because the setters run with it
// held, and managed code they call may ask for Loading or the managed self on the same thread.
struct GcLeaderboard::LoadState
{
    std::recursive_mutex mutex;
    // A weak handle, 0 for none: it does not keep the managed object alive, so its target can
    // become null.
    ScriptingGCHandle managedSelf = 0;
    bool loading = false;
    bool disposed = false;
};

GcLeaderboard::GcLeaderboard() : m_Leaderboard(nullptr), m_State(std::make_shared<LoadState>())
{
}

GcLeaderboard::~GcLeaderboard()
{
    delete m_Leaderboard;
    // Waits for a completion that is just running, which holds the same lock while it calls the
    // setters.
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    scripting_gchandle_free(m_State->managedSelf);
    m_State->managedSelf = 0;
    // Tells later completions not to look up the handle, which has just been freed.
    m_State->disposed = true;
}

void GcLeaderboard::Create()
{
    // A new request replaces the old one, so player IDs and settings from before are gone.
    delete m_Leaderboard;
    m_Leaderboard = new GameKit::GKLeaderboardRequest();
}

void GcLeaderboard::Create(MonoArray* userIDs)
{
    Create();
    m_Leaderboard->playerIDs = ScriptingArrayToNSArray(userIDs);
}

void GcLeaderboard::LoadScores(const std::string& identifier, int from, int count, int playerScope, int timeScope)
{
    TakeScriptingDomain();
    // A leaderboard never set up gets a plain request without player IDs; an existing one is used
    // again, with its player IDs kept.
    if (m_Leaderboard == nullptr)
        Create();
    GKLeaderboardSetIdentifier(*m_Leaderboard, identifier);
    m_Leaderboard->timeScope = timeScope;
    m_Leaderboard->playerScope = playerScope;
    m_Leaderboard->rangeLocation = from;
    m_Leaderboard->rangeLength = count;
    GameKit::GameKitInterface* kit = QueryGKLeaderboardClass() != nullptr ? GameKit::GetGameKit() : nullptr;
    if (kit == nullptr)
    {
        TriggerCallbackOnMainThread("LeaderboardCallbackWrapper", 0);
        return;
    }
    {
        // Set before the kit is called: a completion that runs inside the call clears the flag,
        // and setting it afterwards would leave it on for good. The lock covers just the flag and
        // is released before the call.
        std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
        m_State->loading = true;
    }
    // The completion captures the state and not this object, which may be gone by the time the
    // scores arrive.
    std::shared_ptr<LoadState> state = m_State;
    kit->loadScoresWithCompletionHandler(*m_Leaderboard, [state](const GameKit::GKLeaderboardResult& result,
                                                                 const GameKit::GKError* error) {
        // The managed object stays known while the completion runs; a
        // leaderboard disposed of meanwhile gets no setter calls.
        std::lock_guard<std::recursive_mutex> lock(state->mutex);
        // Cleared before the setters run, so a script that asks from inside one of them already
        // sees the load as finished.
        state->loading = false;
        CompleteScoresLoad(result, error, true, state->disposed ? nullptr : scripting_gchandle_get_target(state->managedSelf));
    });
}

bool GcLeaderboard::Loading() const
{
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    return m_State->loading;
}

void GcLeaderboard::RegisterManagedSelf(MonoObject* self)
{
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    // The old handle is freed before the new one is stored, so registering again does not leak it;
    // registering null just drops it.
    scripting_gchandle_free(m_State->managedSelf);
    m_State->managedSelf = self != nullptr ? scripting_gchandle_weak_new(self) : 0;
}

MonoObject* GcLeaderboard::GetManagedSelf() const
{
    // The answer is null once the object has been collected, so callers must check it.
    std::lock_guard<std::recursive_mutex> lock(m_State->mutex);
    return scripting_gchandle_get_target(m_State->managedSelf);
}

void GcLeaderboard::ShowLeaderboardUI()
{
    ShowLeaderboardUI(std::string(), 2);
}

void GcLeaderboard::ShowLeaderboardUI(const std::string&, int)
{
    // The view goes to the dialog controller, which this player does not have.
    QueryGKLeaderboardViewControllerClass();
    QueryGKDialogControllerClass();
}
}

/*
 * Drives the process-wide DirectorManager by hand and checks what controllers, players and
 * playables see of it. A test builds recording players and playables, plays controllers over them,
 * then calls the advance methods for time and ExecuteStage for the work of one stage. Stops,
 * insertions, destructions and freed controllers are queued and take effect when a stage begins,
 * so the tests look at the state both before and after a stage. Because the manager outlives each
 * test, whatever a test registers has to be taken out again, and the flush stage applies that
 * removal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Director/Tests/DirectorTestSupport.h"

namespace
{
class DirectorManagerTest : public DirectorFixture
{
protected:
    // The order matters: Stop only queues the removal of the players' controllers, and the flush
    // then applies it. Only after that may the players and playables be freed, since jobs hold
    // plain pointers to both.
    void TearDown() override
    {
        for (auto& player : m_Players)
            player->Stop();
        FlushDirector();
        m_Players.clear();
        m_Playables.clear();
        DirectorFixture::TearDown();
    }

    RecordingDirectorPlayer& NewPlayer(std::vector<DirectorStage> stages = {kStageUpdate})
    {
        // The vector owns the player through a pointer, so the returned reference stays valid when
        // a later call makes the vector grow.
        m_Players.emplace_back(new RecordingDirectorPlayer(stages));
        return *m_Players.back();
    }
    RecordingPlayable& Make(const char* name, bool multithreadable = true)
    {
        // Owned by the fixture and never passed to ScheduleForInsertion, so the manager does not
        // destroy it. A test that needs the manager to do so uses NewDirectorRecordingPlayable
        // instead.
        m_Playables.emplace_back(new RecordingPlayable(name, &m_Journal, multithreadable));
        return *m_Playables.back();
    }
    /// A controller of its own, playing root bound to player, with the stage and mode given.
    PlayableController& PlayOwn(RecordingDirectorPlayer& player, Playable& root, DirectorStage stage,
                                DirectorUpdateMode mode)
    {
        // Allocated with the Director label because the manager, not the test, frees a controller
        // after Destroy.
        PlayableController* controller = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
        controller->SetTimeUpdateMode(mode);
        // Stage and mode are set before Play, so on return the controller already stands in the
        // list and the jobs of its stage.
        controller->SetPrepareStage(stage);
        controller->Bind(&root, &player, -1, nullptr);
        controller->Play();
        m_OwnControllers.push_back(controller);
        return *controller;
    }
    // Each test that uses PlayOwn calls this itself before it ends, while the players and
    // playables bound to the controllers still exist.
    void DestroyOwnControllers()
    {
        for (PlayableController* controller : m_OwnControllers)
            controller->Destroy();
        // The pointers are dropped before the flush, which frees the controllers they point to.
        m_OwnControllers.clear();
        FlushDirector();
    }

    DirectorTestJournal m_Journal;
    std::vector<std::unique_ptr<RecordingDirectorPlayer> > m_Players;
    std::vector<std::unique_ptr<RecordingPlayable> > m_Playables;
    // Plain pointers without ownership: the entries are valid from PlayOwn until the first stage
    // after Destroy.
    std::vector<PlayableController*> m_OwnControllers;
};

TEST_F(DirectorManagerTest, WithoutControllersTheAdvanceOnlyGrowsThePool)
{
    ASSERT_TRUE(Director().GetPlayableControllers().empty());
    Playable probe(static_cast<MonoObject*>(nullptr)); // takes a list, possibly asking for growth
    // With no controller to advance, the call must still reach the pool and serve a growth
    // request, which the flag reads as 0 afterwards.
    Director().OnAdvanceTime();
    EXPECT_EQ(0, DirectorManager::m_ConnectionPool.m_NeedsGrowth);
    EXPECT_FALSE(DirectorManager::m_ConnectionPool.m_FreeLists[0]->IsEmpty());
}

TEST_F(DirectorManagerTest, AFixedStageControllerAdvancesOnlyInFixedStepsByTheFixedDelta)
{
    RecordingDirectorPlayer& player = NewPlayer();
    // The unscaled mode is chosen on purpose: its delta of 0.5 differs from the fixed delta, so
    // the final time shows which of the two was used.
    PlayableController& fixed = PlayOwn(player, Make("root"), kStageFixedUpdate, kDirectorUpdateUnscaledDeltaTime);
    EXPECT_EQ(1u, Director().GetFixedPlayableControllers().size());
    EXPECT_TRUE(Director().GetPlayableControllers().empty());
    SetClocks(0.25f, 0.5, 0.02f, 1.0f);
    Director().OnAdvanceTime(); // a frame without a fixed step
    EXPECT_EQ(0.0, fixed.GetTime());
    Director().OnFixedAdvanceTime();
    Director().OnFixedAdvanceTime();
    // Two fixed steps of 0.02 give 0.04, where the unscaled delta would have given 1.0. The
    // tolerance is needed because 0.02f is not exactly 0.02 once widened to double.
    EXPECT_NEAR(0.04, fixed.GetTime(), 1e-7);
    // Two, not three: the frame advance above neither moved the time nor counted a frame.
    EXPECT_EQ(2, fixed.GetFrameData().m_FrameCounter);
    DestroyOwnControllers();
}

TEST_F(DirectorManagerTest, EachUpdateModeAdvancesByItsDelta)
{
    SetClocks(0.25f, 0.5, 0.02f, 1.0f);
    struct Case
    {
        DirectorUpdateMode mode;
        double advance;
    };
    // The clocks are 0.25 scaled and 0.5 unscaled, both exact in binary, so the times can be
    // compared as doubles. The cast value 7 gets no advance: its time stays 0 while its frame
    // counter still goes to 1.
    const Case cases[] = {{kDirectorUpdateDspTime, 0.25},
                          {kDirectorUpdateDeltaTime, 0.25},
                          {kDirectorUpdateUnscaledDeltaTime, 0.5},
                          {static_cast<DirectorUpdateMode>(7), 0.0}};
    RecordingDirectorPlayer& player = NewPlayer();
    std::vector<PlayableController*> controllers;
    for (const Case& c : cases)
        controllers.push_back(&PlayOwn(player, Make("root"), kStageUpdate, c.mode));
    Director().OnAdvanceTime();
    for (size_t i = 0; i < controllers.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(cases[i].advance, controllers[i]->GetTime()) << i;
        EXPECT_EQ(1, controllers[i]->GetFrameData().m_FrameCounter) << i;
    }
    DestroyOwnControllers();
}

TEST_F(DirectorManagerTest, PlayersSharingCallbacksGetOneGroupPerCallbackAndOneCallPerStage)
{
    // The players list their stages in different orders, and the third has no update stage.
    // RecordingDirectorPlayer gives SecondCallback for the late update and FirstCallback
    // otherwise, so two jobs are due in the update group and three in the late one.
    RecordingDirectorPlayer& first = NewPlayer({kStageLateUpdate, kStageUpdate});
    RecordingDirectorPlayer& second = NewPlayer({kStageUpdate, kStageLateUpdate});
    RecordingDirectorPlayer& third = NewPlayer({kStageLateUpdate});
    RecordingPlayable& a = Make("a");
    RecordingPlayable& b = Make("b");
    RecordingPlayable& c = Make("c");
    PlayableController& ca = PlayOwn(first, a, kStageUpdate, kDirectorUpdateDeltaTime);
    PlayOwn(second, b, kStageUpdate, kDirectorUpdateDeltaTime);
    PlayOwn(third, c, kStageUpdate, kDirectorUpdateDeltaTime);

    // Groups outlive the tests that made them: look for this player class's callbacks.
    auto groupsOf = [](DirectorStage stage, DirectorStageCallback callback) {
        // Collects the groups' own addresses, so that a caller reads the live job list. A count of
        // one also proves that players with the same callback did not get separate groups.
        std::vector<const ProcessFrameJobGroup*> found;
        for (const ProcessFrameJobGroup& group : GetDirectorManager().GetProcessFrameJobGroups(stage))
        {
            if (group.callback == callback)
                found.push_back(&group);
        }
        return found;
    };
    ASSERT_EQ(1u, groupsOf(kStageUpdate, &RecordingDirectorPlayer::FirstCallback).size());
    ASSERT_EQ(1u, groupsOf(kStageLateUpdate, &RecordingDirectorPlayer::SecondCallback).size());
    EXPECT_EQ(2u, groupsOf(kStageUpdate, &RecordingDirectorPlayer::FirstCallback)[0]->jobs.size());
    // Kept as a reference across the removal below, so the same group is seen before and after it.
    // No player is bound in between, so no group is added that could move it.
    const ProcessFrameJobGroup& late = *groupsOf(kStageLateUpdate, &RecordingDirectorPlayer::SecondCallback)[0];
    ASSERT_EQ(3u, late.jobs.size());
    EXPECT_EQ(&a, late.jobs[0].playable);
    EXPECT_EQ(&b, late.jobs[1].playable);
    EXPECT_EQ(&c, late.jobs[2].playable);

    // Two jobs in one group lead to a single call that carries both, in the order the controllers
    // began to play.
    Director().ExecuteStage(kStageUpdate);
    ASSERT_EQ(1u, RecordingDirectorPlayer::s_Calls.size());
    EXPECT_EQ(0, RecordingDirectorPlayer::s_Calls[0].callback);
    ASSERT_EQ(2u, RecordingDirectorPlayer::s_Calls[0].jobs.size());
    EXPECT_EQ(&first, RecordingDirectorPlayer::s_Calls[0].jobs[0].player);
    EXPECT_EQ(&second, RecordingDirectorPlayer::s_Calls[0].jobs[1].player);

    // Removing the first controller swaps the last job into its place.
    Director().RemoveFromManager(&ca);
    ASSERT_EQ(2u, late.jobs.size());
    // The jobs a, b, c become c, b: removal does not keep the order of play.
    EXPECT_EQ(&c, late.jobs[0].playable);
    EXPECT_EQ(&b, late.jobs[1].playable);
    ca.Destroy();
    // This controller is destroyed already. Its entry is the first because PlayOwn appends in call
    // order, and dropping it leaves the other two to DestroyOwnControllers.
    m_OwnControllers.erase(m_OwnControllers.begin());
    DestroyOwnControllers();
    // Groups stay, empty.
    ASSERT_EQ(1u, groupsOf(kStageLateUpdate, &RecordingDirectorPlayer::SecondCallback).size());
    EXPECT_TRUE(groupsOf(kStageLateUpdate, &RecordingDirectorPlayer::SecondCallback)[0]->jobs.empty());
}

TEST_F(DirectorManagerTest, AStoppedControllerRunsUntilTheNextStageBegins)
{
    RecordingDirectorPlayer& player = NewPlayer({kStageAnimationBegin});
    RecordingPlayable& root = Make("root");
    PlayableController& controller = PlayOwn(player, root, kStageAnimationBegin, kDirectorUpdateDeltaTime);
    // Drops anything recorded while playback started, so that the check for prepares covers the
    // stage alone.
    m_Journal.Clear();
    controller.Stop();
    Director().OnAdvanceTime();
    // The advance came after Stop and still counted a frame, since the stop is only queued and no
    // stage has begun.
    EXPECT_EQ(1, controller.GetFrameData().m_FrameCounter);
    ASSERT_EQ(1u, Director().GetMultithreadedPrepareJobs(kStageAnimationBegin).size());
    // The stage applies the queued stop first and takes its prepare jobs after that, so the root
    // is not prepared even in this stage.
    Director().ExecuteStage(kStageAnimationBegin);
    EXPECT_TRUE(m_Journal.prepared.empty());
    EXPECT_TRUE(Director().GetMultithreadedPrepareJobs(kStageAnimationBegin).empty());
    ASSERT_EQ(1u, RecordingDirectorPlayer::s_Calls.size());
    // The group outlives its last job, so its callback is still called, with an empty list. A
    // player's callback has to cope with that.
    EXPECT_TRUE(RecordingDirectorPlayer::s_Calls[0].jobs.empty());
    DestroyOwnControllers();
}

TEST_F(DirectorManagerTest, ATopologyChangeCallsThePlayerOnceAndFlagsTheFrame)
{
    RecordingDirectorPlayer& player = NewPlayer();
    RecordingPlayable& root = Make("root");
    RecordingPlayable& input = Make("input");
    PlayableController& controller = PlayOwn(player, root, kStageUpdate, kDirectorUpdateDeltaTime);
    for (int frame = 0; frame < 3; ++frame)
    {
        Director().OnAdvanceTime();
        Director().ExecuteStage(kStageUpdate);
    }
    // Neither starting to play nor frames that leave the graph alone count as a change for the
    // player.
    EXPECT_EQ(0, player.m_TopologyChanges);

    // Made between frames: the graph is altered here, and the player hears of it in the stage
    // after the next advance.
    ASSERT_TRUE(Playable::Connect(&input, &root, 0, -1));
    Director().OnAdvanceTime();
    Director().ExecuteStage(kStageUpdate);
    EXPECT_EQ(1, player.m_TopologyChanges);
    EXPECT_EQ((uint32_t)FrameData::kTopologyChanged, player.m_FlagsAtChange);
    EXPECT_EQ((uint32_t)FrameData::kTopologyChanged, controller.GetFrameData().m_Flags);
    // The same stage again without an advance: the flag is still in the frame data, yet the player
    // must not be called a second time.
    Director().ExecuteStage(kStageUpdate);
    EXPECT_EQ(1, player.m_TopologyChanges);
    Director().OnAdvanceTime();
    // The flag lasts for one frame, as the next advance starts with cleared flags.
    EXPECT_EQ(0u, controller.GetFrameData().m_Flags);
    Director().ExecuteStage(kStageUpdate);
    EXPECT_EQ(1, player.m_TopologyChanges);
    DestroyOwnControllers();
}

TEST_F(DirectorManagerTest, GraphsWithoutScriptsArePreparedOnWorkersAndOthersOnTheMainThread)
{
    // Without a worker thread the native graph could not be prepared off the main thread, and the
    // wait below would run to its limit of ten seconds.
    ASSERT_GT(GetJobQueueThreadCount(), 0u);
    RecordingDirectorPlayer& player = NewPlayer();
    RecordingPlayable& native = Make("native");
    RecordingPlayable& scripted = Make("scripted", false);
    PlayOwn(player, native, kStageUpdate, kDirectorUpdateDeltaTime);
    PlayOwn(player, scripted, kStageUpdate, kDirectorUpdateDeltaTime);
    EXPECT_EQ(1u, Director().GetMultithreadedPrepareJobs(kStageUpdate).size());
    EXPECT_EQ(1u, Director().GetMainThreadPrepareJobs(kStageUpdate).size());
    m_Journal.Clear();
    // Holds the main thread inside the scripted prepare until the native one has run. Otherwise
    // the main thread could take the native job itself and the thread check would fail by chance.
    scripted.m_WaitForWorkerPrepare = true;
    Director().ExecuteStage(kStageUpdate);
    ASSERT_EQ(2u, m_Journal.prepared.size());
    // The two prepares may finish in either order, so each entry is recognised by name. Name and
    // thread id are pushed under one lock, so equal indices belong together.
    for (size_t i = 0; i < m_Journal.prepared.size(); ++i)
    {
        if (m_Journal.prepared[i] == "native")
            EXPECT_NE(std::this_thread::get_id(), m_Journal.prepareThreads[i]);
        else
            EXPECT_EQ(std::this_thread::get_id(), m_Journal.prepareThreads[i]);
    }
    DestroyOwnControllers();
}

TEST_F(DirectorManagerTest, PlayablesScheduledForDestructionLiveUntilTheNextStage)
{
    // Local, and still in use by each playable's destructor, so all three playables must be
    // destroyed before the test returns. The final count of 3 shows that they are.
    DirectorTestJournal journal;
    RecordingPlayable* inserted = NewDirectorRecordingPlayable("inserted", &journal);
    RecordingPlayable* doomed = NewDirectorRecordingPlayable("doomed", &journal);
    DirectorManager::ScheduleForInsertion(inserted);
    DirectorManager::ScheduleForInsertion(doomed);
    // Begins a stage, which moves both queued playables into the manager's list.
    FlushDirector();
    ASSERT_EQ(2u, Director().GetScriptPlayables().size());

    doomed->ScheduleForDestruction();
    doomed->ScheduleForDestruction(); // a second schedule is ignored
    EXPECT_EQ(0, journal.destroyed);
    EXPECT_EQ(1, doomed->GetOutputCount()) << "still usable until the next stage";
    FlushDirector();
    EXPECT_EQ(1, journal.destroyed);
    EXPECT_EQ(1u, Director().GetScriptPlayables().size());

    // The world goes: inserted script playables go, those still queued survive.
    RecordingPlayable* queued = NewDirectorRecordingPlayable("queued", &journal);
    DirectorManager::ScheduleForInsertion(queued);
    // Destroys the inserted playable at once, without a stage, which brings the count from 1 to 2.
    // The queued one ends up in the manager's list instead.
    GlobalCallbacks::Get().didDestroyWorld.Invoke();
    EXPECT_EQ(2, journal.destroyed);
    ASSERT_EQ(1u, Director().GetScriptPlayables().size());
    EXPECT_EQ(queued, Director().GetScriptPlayables()[0]);
    // Takes the remaining playable immediately too, so nothing is left pointing at the local
    // journal.
    Director().ReleaseResourcesCreatedViaScripting(false);
    EXPECT_EQ(3, journal.destroyed);
    EXPECT_TRUE(Director().GetScriptPlayables().empty());
}

TEST_F(DirectorManagerTest, APlayableReleasedAfterItsScheduleIsDestroyedOnce)
{
    DirectorTestJournal journal;
    RecordingPlayable* playable = NewDirectorRecordingPlayable("released", &journal);
    DirectorManager::ScheduleForInsertion(playable);
    FlushDirector();
    playable->ScheduleForDestruction();
    // The playable is now both in the manager's list and scheduled for destruction. The release
    // destroys it and must also drop the schedule, or the flush below would destroy it again.
    Director().ReleaseResourcesCreatedViaScripting(false);
    EXPECT_EQ(1, journal.destroyed);
    FlushDirector();
    EXPECT_EQ(1, journal.destroyed);
    EXPECT_TRUE(Director().GetScriptPlayables().empty());
}

TEST_F(DirectorManagerTest, UniqueIdsStartAtOneAndNeverRepeat)
{
    const int32_t first = DirectorManager::GenerateUniqueId();
    EXPECT_GE(first, 1);
    // The counter is static and may have been used earlier in the process, so the first id here
    // can be above 1. It holds the id given out last: reading 1 after one call means that call
    // returned 1.
    if (DirectorManager::m_NextUniqueId == 1)
    {
        EXPECT_EQ(1, first);
    }
    EXPECT_EQ(first + 1, DirectorManager::GenerateUniqueId());
}

TEST_F(DirectorManagerTest, EmptyBucketsGrowByTheirCreatedCountOnlyAfterAnAllocateFoundThemEmpty)
{
    DirectorManager::ConnectionPool pool;
    // Starts with no lists and a growth factor of 1.0, so the first three allocations each find
    // bucket 0 empty, create a list and ask for growth.
    pool.InitializePool(0, 1.0f);
    std::vector<ConnectionList*> lists;
    for (int i = 0; i < 3; ++i)
        lists.push_back(pool.Allocate(0));
    EXPECT_EQ(3, pool.m_CreatedCount[0]);
    EXPECT_EQ(1, pool.m_NeedsGrowth);
    // Three created lists times 1.0 adds three free ones, making six created, while the three
    // handed out remain in flight.
    pool.GrowEmptyBuckets();
    EXPECT_EQ(6, pool.m_CreatedCount[0]);
    EXPECT_EQ(3, pool.NumInFlightConnections());
    EXPECT_EQ(0, pool.m_NeedsGrowth);

    // Emptied again by allocations that found lists: no growth is asked for.
    for (int i = 0; i < 3; ++i)
        lists.push_back(pool.Allocate(0));
    EXPECT_TRUE(pool.m_FreeLists[0]->IsEmpty());
    pool.GrowEmptyBuckets();
    EXPECT_EQ(6, pool.m_CreatedCount[0]);

    // The next allocation finds the bucket empty, creates the seventh list and asks for growth
    // again. The factor then adds 10 lists, for 17 in all.
    pool.m_GrowthFactor = 1.5f;
    lists.push_back(pool.Allocate(0));
    pool.GrowEmptyBuckets();
    EXPECT_EQ(7 + 10, pool.m_CreatedCount[0]) << "7 × 1.5 truncated";
    EXPECT_EQ(0, pool.m_CreatedCount[1]);
    // Three, three and one lists were handed out. Lists added by growth are not in flight, and
    // bucket 1, where nothing was allocated, did not grow.
    EXPECT_EQ(7, pool.NumInFlightConnections());
    for (ConnectionList* list : lists)
        pool.Free(list);
    EXPECT_EQ(0, pool.NumInFlightConnections());
    pool.DestroyPool();
}

TEST_F(DirectorManagerTest, AFixedControllerOfAPlayerDestroyedBetweenStagesIsNotReachedThroughIt)
{
    // Not made through NewPlayer, because the test deletes this player halfway, while the fixture
    // would keep it until TearDown.
    RecordingDirectorPlayer* player = new RecordingDirectorPlayer({kStageFixedUpdate, kStageFixedUpdatePostPhysics});
    RecordingPlayable& root = Make("root");
    player->m_Mode = kDirectorUpdateDeltaTime;
    PlayableController* controller = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
    controller->SetPrepareStage(kStageFixedUpdate);
    controller->Bind(&root, player, -1, nullptr);
    controller->Play();
    Director().OnFixedAdvanceTime();
    Director().ExecuteStage(kStageFixedUpdate);
    ASSERT_EQ(1u, RecordingDirectorPlayer::s_Calls.size());

    // The player goes between stages; its controller is handed back to the manager.
    player->MainThreadCleanup();
    controller->Destroy();
    delete player;
    // Leaves only calls made after the player's deletion for the check below.
    RecordingDirectorPlayer::s_Calls.clear();
    Director().OnFixedAdvanceTime();
    Director().ExecuteStage(kStageFixedUpdate);
    Director().ExecuteStage(kStageFixedUpdatePostPhysics);
    Director().OnFixedAdvanceTime();
    // Calls may still arrive, since the groups stay registered. A job left in one would carry a
    // pointer to the deleted player.
    for (const RecordingDirectorPlayer::StageCall& call : RecordingDirectorPlayer::s_Calls)
        EXPECT_TRUE(call.jobs.empty());
    EXPECT_TRUE(Director().GetFixedPlayableControllers().empty());
}
}

// A destroyed controller counts until the manager frees it; the Animator
// passes look at their jobs' controllers only while one counts.
TEST_F(DirectorManagerTest, ADestroyedControllerCountsUntilTheManagerFreesIt)
{
    const bool before = PlayableController::AnyDestroyed();
    // Runs with one, two and three controllers, so that a single stage has to free and count down
    // each of them.
    for (int destroyed = 1; destroyed <= 3; ++destroyed)
    {
        SCOPED_TRACE(destroyed);
        std::vector<PlayableController*> controllers;
        for (int i = 0; i < destroyed; ++i)
            controllers.push_back(new (kMemDirector, 16, __FILE__, __LINE__) PlayableController());
        EXPECT_EQ(before, PlayableController::AnyDestroyed());
        for (PlayableController* controller : controllers)
        {
            controller->Destroy();
            EXPECT_TRUE(PlayableController::AnyDestroyed());
            // A second call counts nothing more.
            controller->Destroy();
        }
        // With three controllers Destroy ran six times, but this stage frees three. Had the second
        // calls counted, AnyDestroyed would stay true.
        Director().ExecuteStage(kStageRenderImage);
        EXPECT_EQ(before, PlayableController::AnyDestroyed());
    }
}

TEST_F(DirectorManagerTest, EveryStageTakesPendingWorkWhenNoJobIsRegistered)
{
    // With no controller playing in any stage, each stage still inserts the
    // playables queued for it, destroys those scheduled and frees destroyed
    // controllers, whichever stage comes first.
    for (int stage = 0; stage < kDirectorStageCount; ++stage)
    {
        SCOPED_TRACE(stage);
        const DirectorStage current = (DirectorStage)stage;
        ASSERT_TRUE(Director().GetMultithreadedPrepareJobs(current).empty());
        ASSERT_TRUE(Director().GetScriptPlayables().empty());
        // Applies anything still pending, so that what follows comes only from the work queued in
        // this round.
        Director().ExecuteStage(current);

        // A new journal for each stage, so its count starts at 0. The playable is gone before the
        // journal leaves scope.
        DirectorTestJournal journal;
        RecordingPlayable* playable = NewDirectorRecordingPlayable("queued", &journal);
        DirectorManager::ScheduleForInsertion(playable);
        EXPECT_TRUE(Director().GetScriptPlayables().empty()) << "queued until a stage begins";
        Director().ExecuteStage(current);
        ASSERT_EQ(1u, Director().GetScriptPlayables().size());
        EXPECT_EQ(playable, Director().GetScriptPlayables()[0]);

        playable->ScheduleForDestruction();
        EXPECT_EQ(0, journal.destroyed);
        Director().ExecuteStage(current);
        EXPECT_EQ(1, journal.destroyed);
        EXPECT_TRUE(Director().GetScriptPlayables().empty());

        const bool before = PlayableController::AnyDestroyed();
        PlayableController* controller = new (kMemDirector, 16, __FILE__, __LINE__) PlayableController();
        controller->Destroy();
        EXPECT_TRUE(PlayableController::AnyDestroyed());
        Director().ExecuteStage(current);
        EXPECT_EQ(before, PlayableController::AnyDestroyed()) << "freed at the stage's start";
    }
}

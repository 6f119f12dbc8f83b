/*
 * Checks the order, ownership and shutdown rules of the preload manager, whose loading thread
 * performs queued operations while the main thread integrates them. Tests queue logging
 * operations, drive them with UpdatePreloading, WaitForAllAsyncOperationsToComplete or Stop, and
 * then compare the log. The creating test holds one reference to an operation and AddToQueue takes
 * another, which the manager gives back when it finishes or drops the operation, so each test must
 * release its own.
 */
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/AsyncUploadHooks.h"
#include "Runtime/Serialize/Tests/PreloadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
typedef std::vector<std::string> Log;

/// Steps until the predicate holds or a generous deadline passes.
template<class Predicate>
bool StepUntil(PreloadManager& manager, Predicate done)
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The predicate is tested before the deadline and before any step, so nothing is stepped if it
    // already holds. The sleep gives the loading thread time to work between steps.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Plain counters, because the callbacks are bare function pointers and cannot capture a test's
// locals. A test resets them before use.
int gCallbackCount = 0;
int gCleanupCount = 0;
void CountCallback(Object*, void*) { ++gCallbackCount; }
void CountCleanup(void*) { ++gCleanupCount; }
}

TEST(PreloadManagerTests, HigherPriorityPerformsFirstAndEqualPrioritiesKeepQueueOrder)
{
    struct Case
    {
        std::vector<int> priorities;
        Log performed;
    };
    // In the last case operations 1 and 2 share priority 3 and keep their queue order, then comes
    // operation 3 with priority 2 and finally operation 0 with priority 1.
    const Case cases[] = {
        {{0, 5}, {"perform 1", "perform 0"}},
        {{0, 0, 0}, {"perform 0", "perform 1", "perform 2"}},
        {{1, 3, 3, 2}, {"perform 1", "perform 2", "perform 3", "perform 0"}},
    };
    for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c)
    {
        OperationLog log;
        PreloadManager manager;
        std::vector<RecordingOperation*> operations;
        for (size_t i = 0; i < cases[c].priorities.size(); ++i)
        {
            operations.push_back(new RecordingOperation(log, std::to_string(i), cases[c].priorities[i]));
            // Queuing starts no work, so the whole set is in the queue before the first pick is
            // made. Otherwise operation 0 could be performed before a higher priority arrived.
            manager.AddToQueue(operations.back());
        }
        manager.WaitForAllAsyncOperationsToComplete();
        Log performed;
        // When an integration falls between two performs depends on timing, so just the perform
        // entries are compared.
        for (const std::string& entry : log.Entries())
            if (entry.compare(0, 7, "perform") == 0)
                performed.push_back(entry);
        EXPECT_EQ(cases[c].performed, performed) << "case " << c;
        for (RecordingOperation* operation : operations)
        {
            EXPECT_TRUE(operation->IsDone());
            // The remaining reference is the test's own; the manager has given its one back.
            EXPECT_EQ(1, operation->GetRefCount());
            operation->Release();
        }
    }
}

TEST(PreloadManagerTests, AddToQueueAloneStartsNoThread)
{
    OperationLog log;
    PreloadManager manager;
    RecordingOperation* operation = new RecordingOperation(log, "a");
    manager.AddToQueue(operation);
    EXPECT_EQ(2, operation->GetRefCount());
    // Gives a thread that was started by mistake time to run and leave an entry in the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    EXPECT_EQ(PreloadManagerOperation::kQueuedOrLoading, operation->GetStatus());
    EXPECT_TRUE(log.Entries().empty());

    ASSERT_TRUE(StepUntil(manager, [&] { return operation->IsDone(); }));
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    operation->Release();
}

TEST(PreloadManagerTests, HeldBackActivationBlocksLaterOperationsUntilWaitOrStop)
{
    for (int useStop = 0; useStop < 2; ++useStop)
    {
        OperationLog log;
        PreloadManager manager;
        RecordingOperation* held = new RecordingOperation(log, "held");
        held->allowActivation = false;
        RecordingOperation* later = new RecordingOperation(log, "later");
        manager.AddToQueue(held);
        manager.AddToQueue(later);

        // Both operations allow parallel execution, so the second is performed while the first
        // still waits for activation. Once the second is performed the first must be too, as they
        // are picked in queue order.
        ASSERT_TRUE(StepUntil(manager, [&] { return later->GetStatus() == PreloadManagerOperation::kPerformed; }));
        // More updates must not integrate either one: the first is held back, and the second may
        // not overtake it.
        for (int i = 0; i < 5; ++i)
            manager.UpdatePreloading();
        EXPECT_EQ(PreloadManagerOperation::kPerformed, held->GetStatus());
        EXPECT_FALSE(later->IsDone());

        // Waiting and stopping both integrate the held operation although activation is still not
        // allowed; otherwise neither call could finish.
        if (useStop)
            manager.Stop();
        else
            manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(held->IsDone());
        EXPECT_TRUE(later->IsDone());
        EXPECT_EQ((Log{"perform held", "perform later", "integrate held", "integrate later"}), log.Entries());
        // The thread priority must be back at its default after the wait or stop.
        EXPECT_EQ(kBelowNormalPriority, manager.GetThreadPriority());
        held->Release();
        later->Release();
    }
}

TEST(PreloadManagerTests, MustCompleteNextFrameDrainsBothQueuesInOneUpdate)
{
    OperationLog log;
    PreloadManager manager;
    RecordingOperation* first = new RecordingOperation(log, "first");
    RecordingOperation* urgent = new RecordingOperation(log, "urgent");
    // Both have equal priority, so the urgent operation is second in line. Finishing it within one
    // update means performing and integrating the one ahead of it as well.
    urgent->mustComplete = true;
    manager.AddToQueue(first);
    manager.AddToQueue(urgent);
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    first->Release();
    urgent->Release();
}

TEST(PreloadManagerTests, StopDropsOperationsThatNeverStarted)
{
    OperationLog log;
    gCallbackCount = 0;
    gCleanupCount = 0;
    // Declared outside the inner scope because the operation's destructor writes to it.
    bool destroyed = false;
    {
        PreloadManager manager;
        RecordingOperation* operation = new RecordingOperation(log, "never");
        operation->destroyed = &destroyed;
        operation->SetCoroutineCallback(&CountCallback, nullptr, nullptr, &CountCleanup);
        // Counts to three references: creation, this one and the queue's. Stop gives back the
        // queue's, which leaves the two released below, and the extra one keeps the operation
        // readable after Stop.
        operation->Retain();
        manager.AddToQueue(operation);
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        manager.Stop();
        // The loading thread was never started, so Stop has nothing to wait for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(manager.IsRunning());
        EXPECT_FALSE(manager.IsLoadingOrQueued());
        EXPECT_EQ(PreloadManagerOperation::kQueuedOrLoading, operation->GetStatus());
        // A dropped operation does not report completion, but its callback data still has to be
        // cleaned up, exactly once.
        EXPECT_EQ(0, gCallbackCount);
        EXPECT_EQ(1, gCleanupCount);
        EXPECT_EQ(2, operation->GetRefCount());
        operation->Release();
        operation->Release();
    }
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(PreloadManagerTests, ThreadRestartsAfterStop)
{
    OperationLog log;
    PreloadManager manager;
    RecordingOperation* first = new RecordingOperation(log, "first");
    manager.AddToQueue(first);
    manager.WaitForAllAsyncOperationsToComplete();
    manager.Stop();
    EXPECT_FALSE(manager.IsRunning());
    // Queuing after a stop is allowed, and the next wait brings the loading thread back.
    RecordingOperation* second = new RecordingOperation(log, "second");
    manager.AddToQueue(second);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(second->IsDone());
    first->Release();
    second->Release();
}

TEST(PreloadManagerTests, OperationWithoutParallelExecutionHoldsTheLoadingThread)
{
    OperationLog log;
    PreloadManager manager;
    RecordingOperation* exclusive = new RecordingOperation(log, "exclusive");
    exclusive->parallel = false;
    RecordingOperation* next = new RecordingOperation(log, "next");
    manager.AddToQueue(exclusive);
    manager.AddToQueue(next);
    manager.WaitForAllAsyncOperationsToComplete();
    // The second perform comes after the first integration. With parallel execution allowed on
    // both, the loading thread may go on to the second while the first still waits for
    // integration.
    EXPECT_EQ((Log{"perform exclusive", "integrate exclusive", "perform next", "integrate next"}), log.Entries());
    exclusive->Release();
    next->Release();
}

TEST(PreloadManagerTests, BudgetFollowsThreadPriority)
{
    // Each row is a priority and its expected budget. Values without an entry of their own, such
    // as 7 and -1, fall back to 4, the budget of the default priority.
    const int table[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const auto& row : table)
        EXPECT_EQ(row[1], PreloadManager::GetTimeSliceTimeoutForPriority(row[0])) << "priority " << row[0];
    PreloadManager manager;
    EXPECT_EQ(kBelowNormalPriority, manager.GetThreadPriority());
    EXPECT_EQ(4, manager.GetTimeSliceTimeout());
    manager.SetThreadPriority(kHighPriority);
    EXPECT_EQ(50, manager.GetTimeSliceTimeout());
    EXPECT_STREQ("OrvelPreload", manager.GetName());
}

TEST(PreloadManagerTests, GlobalManagerIsCreatedOnceAndReleased)
{
    StopPreloadManager();
    PreloadManager& manager = GetPreloadManager();
    EXPECT_EQ(&manager, &GetPreloadManager());
    EXPECT_EQ(&manager, GetPreloadManagerPtr());
    ReleasePreloadManager();
    // The pointer getter reports null and does not create a manager, unlike GetPreloadManager.
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    // With the global manager gone, stopping must still be a harmless call.
    StopPreloadManager();
}

TEST(PreloadManagerTests, ThreadsThatAskForTheGlobalManagerTogetherShareOne)
{
    // Loads finish on job workers, which queue their operation on the global
    // manager while the main thread may be asking for it the first time.
    ReleasePreloadManager();
    const int kThreads = 8;
    // The first request is the moment at risk, so each round releases the manager at its end and
    // the next round races to create it again.
    for (int round = 0; round < 50; ++round)
    {
        std::atomic<int> waiting(kThreads);
        // Sized before the threads start, so each thread writes its own element and the storage
        // never moves. The main thread reads it after joining them all.
        std::vector<PreloadManager*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&waiting, &seen, t] {
                // All of them ask at once.
                waiting.fetch_sub(1);
                // A spinning barrier: the count starts at 8 and reaches 0 when the last thread
                // arrives, which lets them all go at nearly the same time.
                while (waiting.load() > 0)
                    std::this_thread::yield();
                seen[t] = &GetPreloadManager();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(GetPreloadManagerPtr(), seen[t]) << "round " << round << ", thread " << t;
        ReleasePreloadManager();
    }
}

namespace
{
/// An operation whose integration is refused a number of times after it is
/// performed (as a scene's activation step or a pending upload refuses it),
/// and whose Perform can be held until the test lets it go.
class RefusingOperation : public RecordingOperation
{
public:
    RefusingOperation(OperationLog& log, const std::string& name, int refusals)
        : RecordingOperation(log, name), release(true), m_Log(log), m_Name(name), m_Refusals(refusals)
    {
    }
    void Perform() override
    {
        // Polls until the test sets release, which keeps the thread that performs the operation
        // busy.
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        RecordingOperation::Perform();
    }
    bool IntegrateTimeSliced(int) override
    {
        // A step taken before the operation is performed is logged under its own prefix and uses
        // up no refusal, so the number of refusals in the log does not depend on timing.
        if (GetStatus() != kPerformed)
        {
            m_Log.Add("step before perform " + m_Name);
            return false;
        }
        // With 2 refusals the first two steps after the perform return false and the third returns
        // true, which lets the integration go ahead.
        if (m_Refusals == 0)
            return true;
        --m_Refusals;
        m_Log.Add("refuse " + m_Name);
        return false;
    }

    // Atomic because the test's threads write it while the performing thread polls it.
    std::atomic<bool> release;

private:
    OperationLog& m_Log;
    std::string m_Name;
    int m_Refusals;
};

/// The entries that begin with the prefix, in order.
Log EntriesStartingWith(const Log& entries, const std::string& prefix)
{
    Log kept;
    for (const std::string& entry : entries)
        if (entry.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(entry);
    return kept;
}
}

TEST(PreloadManagerTests, WaitingForAllStepsEveryRefusalAndIntegratesInPickOrder)
{
    struct Case
    {
        int firstRefusals, secondRefusals;
        bool holdFirst;
        Log expected;  // refusals and integrations
    };
    // In the third case all three refusals of the first operation come before any of the second:
    // an operation is not stepped until the one picked before it is integrated. The last case adds
    // a perform that is still running when the wait begins.
    const Case cases[] = {
        {0, 0, false, {"integrate a", "integrate b"}},
        {1, 0, false, {"refuse a", "integrate a", "integrate b"}},
        {3, 2, false, {"refuse a", "refuse a", "refuse a", "integrate a", "refuse b", "refuse b", "integrate b"}},
        {1, 1, true, {"refuse a", "integrate a", "refuse b", "integrate b"}},
    };
    for (size_t c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c)
    {
        OperationLog log;
        PreloadManager manager;
        RefusingOperation* first = new RefusingOperation(log, "a", cases[c].firstRefusals);
        RefusingOperation* second = new RefusingOperation(log, "b", cases[c].secondRefusals);
        // Set before queuing, so the loading thread cannot get past the hold first.
        first->release = !cases[c].holdFirst;
        manager.AddToQueue(first);
        manager.AddToQueue(second);
        // A held Perform is let go while the main thread waits.
        std::thread releaser([first] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            first->release = true;
        });
        manager.WaitForAllAsyncOperationsToComplete();
        // The releaser uses the raw pointer, so it must have finished before the operation is
        // released below.
        releaser.join();
        EXPECT_TRUE(first->IsDone()) << "case " << c;
        EXPECT_TRUE(second->IsDone()) << "case " << c;
        EXPECT_FALSE(manager.IsLoadingOrQueued()) << "case " << c;
        // The main thread's steps on performed operations, in pick order; the
        // steps taken while one was still being performed depend on timing.
        const Log entries = log.Entries();
        EXPECT_EQ((Log{"perform a", "perform b"}), EntriesStartingWith(entries, "perform")) << "case " << c;
        Log mainThread;
        for (const std::string& entry : entries)
            if (entry.compare(0, 7, "perform") != 0 && entry.compare(0, 19, "step before perform") != 0)
                mainThread.push_back(entry);
        EXPECT_EQ(cases[c].expected, mainThread) << "case " << c;
        first->Release();
        second->Release();
    }
}

namespace
{
int gUploadSlices = 0;
void CountUploadSlice() { ++gUploadSlices; }
}

// The frame's slice of texture uploads belongs to the start of the player
// loop: the per-frame step runs none of its own, so a frame gets one slice.
// Waiting for all operations and stopping take many steps inside one frame
// and wait on those uploads, so each of their steps runs one.
TEST(PreloadManagerTests, OnlyWaitingAndStoppingStepsRunAnUploadSlice)
{
    // The hooks are global, so the present set is kept and put back after the loop.
    const AsyncUploadHooks saved = gAsyncUploadHooks;
    gAsyncUploadHooks.timeSlicedUpdate = &CountUploadSlice;
    for (int stop = 0; stop < 2; ++stop)
    {
        OperationLog log;
        PreloadManager manager;
        // Performed, with more refusals left than the frames below use up:
        // waiting and stopping still step it.
        RefusingOperation* operation = new RefusingOperation(log, "a", 20);
        manager.AddToQueue(operation);
        ASSERT_TRUE(StepUntil(manager, [&] { return operation->GetStatus() == PreloadManagerOperation::kPerformed; }));
        // Reset here so that the count covers just the two frames and the call that follows, not
        // the steps that got the operation performed.
        gUploadSlices = 0;
        for (int frame = 0; frame < 2; ++frame)
            manager.UpdatePreloading();
        EXPECT_EQ(0, gUploadSlices) << "the per-frame step";
        if (stop)
            manager.Stop();
        else
            manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        // One slice runs per step and the number of steps varies, so the check asks for at least
        // one.
        EXPECT_GE(gUploadSlices, 1) << (stop ? "stopping" : "waiting");
        operation->Release();
    }
    gAsyncUploadHooks = saved;
}

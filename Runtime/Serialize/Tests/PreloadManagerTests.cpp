#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/Tests/PreloadManagerTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
typedef std::vector<std::string> Log;

/// Steps until the predicate holds or a generous deadline passes.
template<class Predicate>
bool StepUntil(PreloadManager& manager, Predicate done)
{
    const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        manager.UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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
            manager.AddToQueue(operations.back());
        }
        manager.WaitForAllAsyncOperationsToComplete();
        Log performed;
        for (const std::string& entry : log.Entries())
            if (entry.compare(0, 7, "perform") == 0)
                performed.push_back(entry);
        EXPECT_EQ(cases[c].performed, performed) << "case " << c;
        for (RecordingOperation* operation : operations)
        {
            EXPECT_TRUE(operation->IsDone());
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

        ASSERT_TRUE(StepUntil(manager, [&] { return later->GetStatus() == PreloadManagerOperation::kPerformed; }));
        for (int i = 0; i < 5; ++i)
            manager.UpdatePreloading();
        EXPECT_EQ(PreloadManagerOperation::kPerformed, held->GetStatus());
        EXPECT_FALSE(later->IsDone());

        if (useStop)
            manager.Stop();
        else
            manager.WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(held->IsDone());
        EXPECT_TRUE(later->IsDone());
        EXPECT_EQ((Log{"perform held", "perform later", "integrate held", "integrate later"}), log.Entries());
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
    bool destroyed = false;
    {
        PreloadManager manager;
        RecordingOperation* operation = new RecordingOperation(log, "never");
        operation->destroyed = &destroyed;
        operation->SetCoroutineCallback(&CountCallback, nullptr, nullptr, &CountCleanup);
        operation->Retain();
        manager.AddToQueue(operation);
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        manager.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(manager.IsRunning());
        EXPECT_FALSE(manager.IsLoadingOrQueued());
        EXPECT_EQ(PreloadManagerOperation::kQueuedOrLoading, operation->GetStatus());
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
    EXPECT_EQ((Log{"perform exclusive", "integrate exclusive", "perform next", "integrate next"}), log.Entries());
    exclusive->Release();
    next->Release();
}

TEST(PreloadManagerTests, BudgetFollowsThreadPriority)
{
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
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    StopPreloadManager();
}

#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"

#include <atomic>
#include <vector>

namespace
{
// Without workers nothing runs by itself: a group reaches the normal queue
// exactly when the dispatcher hands its batch over.
bool BatchWasHandedOver(JobQueue& queue)
{
    return queue.ExecuteJobFromQueue();
}
}

TEST(JobBatchDispatcher, ALimitOf64HandsOverAtThe64thJob)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    std::vector<JobFence> fences(64);
    {
        JobBatchDispatcher dispatcher(kJobPriorityNormal, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJobDependsInternal(fences[i], Increment, &runs, JobFence());
        EXPECT_FALSE(BatchWasHandedOver(*queue));
        dispatcher.ScheduleJobDependsInternal(fences[63], Increment, &runs, JobFence());
        EXPECT_TRUE(BatchWasHandedOver(*queue));
    }
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    EXPECT_EQ(64, runs.load());
}

TEST(JobBatchDispatcher, ForEachJobsCountTowardsTheLimit)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    JobFence a, b;
    JobBatchDispatcher dispatcher(kJobPriorityNormal, 64);
    dispatcher.ScheduleJobForEachInternal(a, IncrementForEach, &runs, 40, nullptr, JobFence());
    EXPECT_FALSE(BatchWasHandedOver(*queue));
    dispatcher.ScheduleJobForEachInternal(b, IncrementForEach, &runs, 24, nullptr, JobFence());
    EXPECT_TRUE(BatchWasHandedOver(*queue));
    CompleteFenceInternal(a);
    CompleteFenceInternal(b);
    EXPECT_EQ(64, runs.load());
}

TEST(JobBatchDispatcher, ALimitOfMinusOneHandsOverOnlyOnKickJobsOrDestruction)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    std::vector<JobFence> fences(200);
    {
        JobBatchDispatcher dispatcher(kJobPriorityNormal, -1);
        for (int i = 0; i < 100; ++i)
            dispatcher.ScheduleJobDependsInternal(fences[i], Increment, &runs, JobFence());
        EXPECT_FALSE(BatchWasHandedOver(*queue));
        dispatcher.KickJobs();
        EXPECT_TRUE(BatchWasHandedOver(*queue));

        for (int i = 100; i < 200; ++i)
            dispatcher.ScheduleJobDependsInternal(fences[i], Increment, &runs, fences[i - 100]);
        while (queue->ExecuteOneJob())
        {
        }
        EXPECT_EQ(100, runs.load()) << "the second batch is still held";
    }
    EXPECT_TRUE(BatchWasHandedOver(*queue)) << "destruction hands it over";
    for (JobFence& fence : fences)
        CompleteFenceInternal(fence);
    EXPECT_EQ(200, runs.load());
}

TEST(JobBatchDispatcher, ALimitOfMinusTwoIsTheWorkerCountOrOne)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    JobFence fence;
    JobBatchDispatcher dispatcher(kJobPriorityNormal | kJobPriorityNoDependency, -2);
    dispatcher.ScheduleJobDependsInternal(fence, Increment, &runs, JobFence());
    EXPECT_TRUE(BatchWasHandedOver(*queue)) << "without workers every job goes at once";
    EXPECT_EQ(1, runs.load());
    EXPECT_TRUE(IsFenceDone(fence));
}

TEST(JobBatchDispatcher, ADependencyInsideOneBatchIsHonoured)
{
    ScopedJobQueue queue(4);
    std::vector<int> order;
    struct Step
    {
        std::vector<int>* order;
        int value;
    } first = { &order, 1 }, second = { &order, 2 };
    auto record = [](void* data) {
        Step* step = (Step*)data;
        step->order->push_back(step->value);
    };
    JobFence a, b;
    {
        JobBatchDispatcher dispatcher(kJobPriorityNormal, -1);
        dispatcher.ScheduleJobDependsInternal(a, record, &first, JobFence());
        dispatcher.ScheduleJobDependsInternal(b, record, &second, a);
    }
    CompleteFenceInternal(b);
    CompleteFenceInternal(a);
    EXPECT_EQ((std::vector<int>{ 1, 2 }), order);
}

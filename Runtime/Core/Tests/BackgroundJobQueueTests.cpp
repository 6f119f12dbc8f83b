/*
 * Drives a BackgroundJobQueue along both of its paths: ScheduleJob hands work to other threads,
 * while ScheduleMainThreadJob holds it until ExecuteMainThreadJobs is called. Jobs write into a
 * Record or Context on the test's stack, so a test waits for them before that object goes out of
 * scope. Further cases cover a shutdown with a restart, and running next to a separate main job
 * queue.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Must be constructed on the thread that counts as the caller, since its id is captured here. The
// counters are atomic because workers write them while the test polls.
struct Record
{
    std::atomic<int> runs{ 0 };
    std::atomic<bool> onCaller{ false };
    std::thread::id caller = std::this_thread::get_id();
};

void RecordRun(void* data)
{
    Record* record = (Record*)data;
    if (std::this_thread::get_id() == record->caller)
        record->onCaller = true;
    // Counted last, so a test that sees the new count also sees onCaller already settled.
    record->runs++;
}
}

TEST(BackgroundJobQueue, JobsRunOnBackgroundWorkersAndReportBackOnTheMainThread)
{
    BackgroundJobQueue background;
    ASSERT_TRUE(background.IsInitialized());
    EXPECT_FALSE(background.Initialize());

    struct Context
    {
        BackgroundJobQueue* queue;
        Record worker, reply;
    } context;
    context.queue = &background;
    background.ScheduleJob(
        [](void* data) {
            Context* c = (Context*)data;
            RecordRun(&c->worker);
            c->queue->ScheduleMainThreadJob(RecordRun, &c->reply);
        },
        &context);
    ASSERT_TRUE(WaitUntil([&] { return context.worker.runs.load() == 1; }));
    EXPECT_FALSE(context.worker.onCaller.load());
    // The worker raises its count before it queues the reply, so the pause gives the reply time to
    // be queued before the check that it has not run.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(0, context.reply.runs.load()) << "main-thread jobs wait for ExecuteMainThreadJobs";

    background.ExecuteMainThreadJobs();
    EXPECT_EQ(1, context.reply.runs.load());
    EXPECT_TRUE(context.reply.onCaller.load());
}

TEST(BackgroundJobQueue, AMainThreadJobThatSchedulesAnotherSeesItRunInTheNextCall)
{
    BackgroundJobQueue background;
    struct Context
    {
        BackgroundJobQueue* queue;
        std::vector<int> order;
    } context;
    context.queue = &background;
    background.ScheduleMainThreadJob(
        [](void* data) {
            Context* c = (Context*)data;
            c->order.push_back(1);
            // Queued while the first ExecuteMainThreadJobs is still running, so 3 is left for the
            // second call.
            c->queue->ScheduleMainThreadJob([](void* d) { ((Context*)d)->order.push_back(3); }, c);
        },
        &context);
    background.ScheduleMainThreadJob([](void* data) { ((Context*)data)->order.push_back(2); }, &context);

    background.ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{ 1, 2 }), context.order);
    background.ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{ 1, 2, 3 }), context.order);
    background.ExecuteMainThreadJobs();
    EXPECT_EQ(3u, context.order.size());
}

TEST(BackgroundJobQueue, AfterShutdownSchedulingDoesNothingUntilInitialize)
{
    BackgroundJobQueue background;
    Record record;
    // Stays pending through the shutdown and runs only once the queue is initialized again.
    background.ScheduleMainThreadJob(RecordRun, &record);
    background.Shutdown();
    EXPECT_FALSE(background.IsInitialized());
    background.Shutdown();

    background.ScheduleJob(RecordRun, &record);
    background.ScheduleMainThreadJob(RecordRun, &record);
    background.ExecuteMainThreadJobs();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(0, record.runs.load());

    EXPECT_TRUE(background.Initialize());
    // A count of 1, not 2, shows that the main-thread job scheduled during the shutdown was
    // dropped rather than deferred.
    background.ExecuteMainThreadJobs();
    EXPECT_EQ(1, record.runs.load()) << "the job queued before the shut-down is kept";
    background.ScheduleJob(RecordRun, &record);
    EXPECT_TRUE(WaitUntil([&] { return record.runs.load() == 2; }));
}

TEST(BackgroundJobQueue, RunsBesideTheMainJobQueue)
{
    ScopedJobQueue mainQueue(2);
    Record record;
    {
        BackgroundJobQueue background;
        for (int i = 0; i < 20; ++i)
            background.ScheduleJob(RecordRun, &record);
        JobGroupID id = mainQueue->ScheduleJob(RecordRun, &record, JobGroupID{ nullptr, 0 }, JobQueue::kNormalJobPriority);
        // Covers only the one job on the main queue; the 20 background jobs are polled for below,
        // giving 20 + 1 = 21.
        mainQueue->WaitForJobGroup(id, false);
        EXPECT_TRUE(WaitUntil([&] { return record.runs.load() == 21; }));
    }
    JobGroupID id = mainQueue->ScheduleJob(RecordRun, &record, JobGroupID{ nullptr, 0 }, JobQueue::kNormalJobPriority);
    mainQueue->WaitForJobGroup(id, false);
    EXPECT_EQ(22, record.runs.load()) << "the main queue keeps working after the background queue is gone";
}

/*
 * Checks that a message loop runs its jobs in order, deletes them and takes them from several
 * threads. Each RecordingJob reports its run and its deletion to a Log owned by the test. Jobs
 * pass to the loop on Enqueue and are run and deleted in ExecuteQueuedJobs on the calling thread,
 * so the Log needs no lock.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Jobs/MessageLoop.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Log
{
    std::vector<int> runs;
    int destroyed = 0;
};

// Does not own the Log, which has to outlive the job because the destructor writes to it as well.
class RecordingJob : public MessageLoopJobTypes::MessageLoopJob
{
public:
    RecordingJob(Log* log, int value) : m_Log(log), m_Value(value) {}
    ~RecordingJob() override { m_Log->destroyed++; }
    void Run() override { m_Log->runs.push_back(m_Value); }

private:
    Log* m_Log;
    int m_Value;
};
}

TEST(MessageLoop, RunsQueuedJobsInOrderAndDeletesThem)
{
    MessageLoop loop;
    Log log;
    for (int i = 0; i < 20; ++i)
        loop.Enqueue(ORVEL_NEW(RecordingJob, kMemMessageLoop)(&log, i));
    loop.ExecuteQueuedJobs();
    ASSERT_EQ(20u, log.runs.size());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i, log.runs[i]);
    EXPECT_EQ(20, log.destroyed);
    // A second pass finds the queue empty, so no job is run twice.
    loop.ExecuteQueuedJobs();
    EXPECT_EQ(20u, log.runs.size());
}

TEST(MessageLoop, AcceptsJobsFromSeveralThreads)
{
    MessageLoop loop;
    Log log;
    std::vector<std::thread> senders;
    // The value carries sender and position: 2007 is job 7 of sender 2. With 500 jobs each, the
    // positions stay below 1000 and cannot run into the next sender's range.
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&loop, &log, t] {
            for (int i = 0; i < 500; ++i)
                loop.Enqueue(ORVEL_NEW(RecordingJob, kMemMessageLoop)(&log, t * 1000 + i));
        });
    // Joining first ensures that all 2000 jobs are queued before the single pass below.
    for (std::thread& sender : senders)
        sender.join();
    loop.ExecuteQueuedJobs();
    EXPECT_EQ(2000u, log.runs.size());
    EXPECT_EQ(2000, log.destroyed);
    // Each sender's jobs keep their order.
    std::vector<int> next(4, 0);
    for (int value : log.runs)
    {
        // next holds the position expected from each sender; how the senders interleave is left
        // open.
        EXPECT_EQ(next[value / 1000], value % 1000);
        next[value / 1000]++;
    }
}

TEST(MessageLoop, EightJobsInFlightAllocateNoNode)
{
    // The 32-byte nodes come from the small-block allocator: its count of
    // blocks in use shows every allocation made while the jobs are enqueued.
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    BucketAllocator* smallBlocks = GetMemoryManager().GetBucketAllocator();
    if (smallBlocks == nullptr)
        GTEST_SKIP() << "no small-block allocator";
    MessageLoop loop;
    Log log;
    std::vector<RecordingJob*> jobs;
    // The jobs are created before the first reading, so that their own memory does not count and
    // only Enqueue lies between the readings.
    for (int i = 0; i < 9; ++i)
        jobs.push_back(ORVEL_NEW(RecordingJob, kMemMessageLoop)(&log, i));

    size_t before = smallBlocks->GetAllocatedMemorySize();
    for (int i = 0; i < 8; ++i)
        loop.Enqueue(jobs[i]);
    size_t withEight = smallBlocks->GetAllocatedMemorySize();
    loop.Enqueue(jobs[8]);
    size_t withNine = smallBlocks->GetAllocatedMemorySize();

    EXPECT_EQ(before, withEight);
    EXPECT_GT(withNine, withEight) << "the ninth job needs a node of its own";
    // Nine deletions show that the job in the extra node is handled like the other eight.
    loop.ExecuteQueuedJobs();
    EXPECT_EQ(9, log.destroyed);
}

TEST(MessageLoop, TheRunTimeStartUpCreatesTheLoopAndItsCleanUpDestroysIt)
{
    // The start-up runs every registered initialiser: done in a child process.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        checks.Expect(GetMessageLoopPtr() != nullptr, "created by the start-up");
        if (GetMessageLoopPtr() != nullptr)
        {
            // The Log lives only in this block, so the job has to be run and deleted before the
            // block ends.
            Log log;
            GetMessageLoop().Enqueue(ORVEL_NEW(RecordingJob, kMemMessageLoop)(&log, 1));
            GetMessageLoop().ExecuteQueuedJobs();
            checks.Expect(log.runs.size() == 1, "runs its jobs");
        }
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        checks.Expect(GetMessageLoopPtr() == nullptr, "gone after the clean-up");
        checks.Exit();
    });
}

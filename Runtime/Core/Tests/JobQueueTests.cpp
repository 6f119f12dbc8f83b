#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const JobGroupID kNoDependency = { nullptr, 0 };

struct Counter
{
    std::atomic<int> runs{ 0 };
    std::atomic<bool> onOtherThread{ false };
    std::thread::id caller = std::this_thread::get_id();
};

void CountJob(void* data)
{
    Counter* counter = (Counter*)data;
    if (std::this_thread::get_id() != counter->caller)
        counter->onOtherThread = true;
    counter->runs++;
}

void CountForEach(void* data, unsigned)
{
    CountJob(data);
}

// Records the order in which named jobs run.
struct Trace
{
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
};
}

TEST(JobQueue, WithoutWorkersTheWaitingThreadRunsTheGroupAndReturnsWhenItIsComplete)
{
    ScopedJobQueue queue(0);
    Counter counter;
    JobGroupID id = queue->ScheduleJobsForEach(CountForEach, &counter, 100, CountJob, kNoDependency,
                                               JobQueue::kNormalJobPriority);
    EXPECT_EQ(0, counter.runs.load()) << "nobody runs jobs before someone waits";
    EXPECT_FALSE(queue->HasJobGroupCompleted(id));

    queue->WaitForJobGroup(id, false);
    EXPECT_EQ(101, counter.runs.load()) << "100 jobs and the completion function";
    EXPECT_FALSE(counter.onOtherThread.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(id));
}

TEST(JobQueue, AGroupOfNJobsWakesAtMostMinOfNAndTheWorkerCount)
{
    ScopedJobQueue queue(4);
    struct Case
    {
        unsigned jobs;
        int priority;
        int wakeCounterWhileRunning;
    };
    // The counter starts at -4 (four sleepers) and rises by one per wake-up.
    const Case cases[] = { { 1, JobQueue::kNormalJobPriority, -3 },
                           { 2, JobQueue::kNormalJobPriority, -2 },
                           { 3, JobQueue::kHighJobPriority, -1 },
                           { 9, JobQueue::kNormalJobPriority, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.jobs);
        // (The counter counts a worker as a sleeper just before its last look for work.)
        ASSERT_TRUE(WaitUntil([&] { return queue->GetWakeCounter() == -4 && queue->GetSleepingWorkerCount() == 4; }))
            << "all workers asleep";
        Gate gate;
        JobGroupID id = queue->ScheduleJobsForEach(GatedJob, &gate, c.jobs, nullptr, kNoDependency, c.priority);
        unsigned busy = c.jobs < 4 ? c.jobs : 4;
        ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == (int)busy; }));
        EXPECT_EQ(c.wakeCounterWhileRunning, queue->GetWakeCounter());
        gate.open = true;
        queue->WaitForJobGroup(id, false);
        EXPECT_EQ((int)c.jobs, gate.entered.load());
    }
}

// Signals for sleepers beyond the first are sent by the workers woken: a
// group of jobs that each hold their worker until all have started still
// gets every worker, round after round, from all asleep.
TEST(JobQueue, WakeUpsPassedOnByWokenWorkersReachEveryWorkerAGroupNeeds)
{
    const unsigned kWorkers = 4;
    ScopedJobQueue queue(kWorkers);
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitUntil([&] {
            return queue->GetWakeCounter() == -(int)kWorkers && queue->GetSleepingWorkerCount() == (int)kWorkers;
        })) << "all workers asleep";
        Gate gate;
        JobGroupID id = queue->ScheduleJobsForEach(GatedJob, &gate, kWorkers, nullptr, kNoDependency,
                                                   round % 2 ? JobQueue::kHighJobPriority
                                                             : JobQueue::kNormalJobPriority);
        ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == (int)kWorkers; })) << "every worker woken";
        EXPECT_EQ(0, queue->GetSleepingWorkerCount());
        gate.open = true;
        queue->WaitForJobGroup(id, false);
    }
}

// Workers woken by an announcement wait awake for the announced jobs, which
// then need no wake-up; once the announced time is over, workers without
// work sleep again. A queue without workers ignores announcements.
TEST(JobQueue, AnnouncedJobsFindTheWokenWorkersAwakeAndTheWorkersSleepAgainAfterTheAnnouncedTime)
{
    const unsigned kWorkers = 4;
    {
        ScopedJobQueue queue(kWorkers);
        ASSERT_TRUE(WaitUntil([&] {
            return queue->GetWakeCounter() == -(int)kWorkers && queue->GetSleepingWorkerCount() == (int)kWorkers;
        })) << "all workers asleep";
        queue->AnnounceJobs(3, 2000000);
        ASSERT_TRUE(WaitUntil([&] { return queue->GetSleepingWorkerCount() == 1; })) << "three workers woken";
        // Longer than a worker's own look for work before it sleeps.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(1, queue->GetSleepingWorkerCount()) << "the woken workers wait awake";
        EXPECT_EQ(-1, queue->GetWakeCounter());
        Gate gate;
        JobGroupID id = queue->ScheduleJobsForEach(GatedJob, &gate, 3, nullptr, kNoDependency,
                                                   JobQueue::kNormalJobPriority);
        ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 3; }));
        gate.open = true;
        queue->WaitForJobGroup(id, false);
        EXPECT_TRUE(WaitUntil([&] {
            return queue->GetWakeCounter() == -(int)kWorkers && queue->GetSleepingWorkerCount() == (int)kWorkers;
        })) << "the workers sleep again, no wake-up pending";
    }
    {
        ScopedJobQueue queue(0);
        queue->AnnounceJobs(4, 1000);
        Counter counter;
        JobGroupID id = queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority);
        queue->WaitForJobGroup(id, false);
        EXPECT_EQ(1, counter.runs.load());
        EXPECT_EQ(0, queue->GetWakeCounter());
    }
}

// Jobs scheduled one at a time, in bursts, while the workers sleep or are on
// their way back from a wake-up: every job runs, every wait returns, and once
// the queue is idle again every worker sleeps with no wake-up left pending.
TEST(JobQueue, SeparateJobsScheduledWhileWorkersWakeAllRunAndTheWorkersSleepAgain)
{
    const unsigned kWorkers = 3;
    ScopedJobQueue queue(kWorkers);
    for (unsigned burst : { 1u, 2u, 5u, 40u })
    {
        for (int round = 0; round < 50; ++round)
        {
            SCOPED_TRACE(testing::Message() << "burst " << burst << " round " << round);
            if (round % 10 == 0)
            {
                ASSERT_TRUE(WaitUntil([&] {
                    return queue->GetWakeCounter() == -(int)kWorkers &&
                           queue->GetSleepingWorkerCount() == (int)kWorkers;
                })) << "all workers asleep";
            }
            Counter counter;
            std::vector<JobGroupID> ids;
            for (unsigned i = 0; i < burst; ++i)
                ids.push_back(queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority));
            for (const JobGroupID& id : ids)
                queue->WaitForJobGroup(id, false);
            ASSERT_EQ((int)burst, counter.runs.load());
        }
    }
    EXPECT_TRUE(WaitUntil([&] {
        return queue->GetWakeCounter() == -(int)kWorkers && queue->GetSleepingWorkerCount() == (int)kWorkers;
    })) << "the workers sleep again, no wake-up pending";
}

namespace
{
struct DependencyOrder
{
    Gate gate;
    std::atomic<bool> completionReturned{ false };
    std::atomic<bool> dependentSawCompletion{ false };
    std::atomic<bool> dependentRan{ false };
};

void SlowCompletion(void* data)
{
    DependencyOrder* order = (DependencyOrder*)data;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    order->completionReturned = true;
}

void DependentJob(void* data)
{
    DependencyOrder* order = (DependencyOrder*)data;
    order->dependentSawCompletion = order->completionReturned.load();
    order->dependentRan = true;
}
}

TEST(JobQueue, AHighPriorityDependentStartsOnlyAfterTheDependencysCompletionReturned)
{
    for (unsigned workers : { 0u, 4u })
    {
        SCOPED_TRACE(workers);
        ScopedJobQueue queue(workers);
        DependencyOrder order;
        JobGroup* dependency = queue->CreateJobsForEach(GatedJob, &order.gate, 3, nullptr, kNoDependency);
        dependency->SetCompletionFunction(SlowCompletion, &order);
        JobGroupID dependencyID = queue->ScheduleGroup(dependency, JobQueue::kNormalJobPriority);
        if (workers != 0)
        {
            ASSERT_TRUE(WaitUntil([&] { return order.gate.entered.load() == 3; })) << "the dependency is running";
        }

        JobGroupID dependent = queue->ScheduleJob(DependentJob, &order, dependencyID, JobQueue::kHighJobPriority);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(order.dependentRan.load());
        order.gate.open = true;
        queue->WaitForJobGroup(dependent, false);
        EXPECT_TRUE(order.dependentRan.load());
        EXPECT_TRUE(order.dependentSawCompletion.load());
        EXPECT_TRUE(queue->HasJobGroupCompleted(dependencyID));
    }
}

namespace
{
struct TracedJob
{
    Trace* trace;
    std::string name;
    std::thread::id* thread;
};

void RecordJob(void* data)
{
    TracedJob* job = (TracedJob*)data;
    job->trace->Add(job->name);
    if (job->thread != nullptr)
        *job->thread = std::this_thread::get_id();
}
}

TEST(JobQueue, AJobWhoseDependencyHasNotStartedRunsTheDependencyFirstOnTheSameThread)
{
    ScopedJobQueue queue(0);
    Trace trace;
    std::thread::id dependencyThread, dependentThread;
    TracedJob first = { &trace, "dependency", &dependencyThread };
    TracedJob second = { &trace, "dependent", &dependentThread };
    JobGroup* dependency = queue->CreateJob(RecordJob, &first, kNoDependency);
    JobGroup* dependent = queue->CreateJob(RecordJob, &second, queue->GetJobGroupID(dependency));
    // The dependent reaches the queue first and is taken first: the dependency
    // must run before it, on the same thread.
    JobGroupID dependentID = queue->ScheduleGroup(dependent, JobQueue::kNormalJobPriority);
    JobGroupID dependencyID = queue->ScheduleGroup(dependency, JobQueue::kNormalJobPriority);
    queue->Cleanup();
    while (queue->ExecuteOneJob())
    {
    }

    EXPECT_EQ((std::vector<std::string>{ "dependency", "dependent" }), trace.events);
    EXPECT_EQ(std::this_thread::get_id(), dependencyThread);
    EXPECT_EQ(dependencyThread, dependentThread);
    EXPECT_TRUE(queue->HasJobGroupCompleted(dependencyID));
    EXPECT_TRUE(queue->HasJobGroupCompleted(dependentID));
    queue->WaitForJobGroup(dependencyID, false); // releases the queue's hold on it
}

TEST(JobQueue, WaitingOnADependentGroupRunsItsChainInOrder)
{
    ScopedJobQueue queue(0);
    Trace trace;
    TracedJob a = { &trace, "a", nullptr }, b = { &trace, "b", nullptr }, c = { &trace, "c", nullptr };
    JobGroupID idA = queue->ScheduleJob(RecordJob, &a, kNoDependency, JobQueue::kNormalJobPriority);
    JobGroupID idB = queue->ScheduleJob(RecordJob, &b, idA, JobQueue::kNormalJobPriority);
    JobGroupID idC = queue->ScheduleJob(RecordJob, &c, idB, JobQueue::kNormalJobPriority);
    queue->WaitForJobGroup(idC, false);
    EXPECT_EQ((std::vector<std::string>{ "a", "b", "c" }), trace.events);
    EXPECT_TRUE(queue->HasJobGroupCompleted(idA));
    EXPECT_TRUE(queue->HasJobGroupCompleted(idB));
}

TEST(JobQueue, MainThreadGroupsRunOnlyOnTheMainThread)
{
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread()) << "tests run on the main thread";
    ScopedJobQueue queue(0);

    // From the main thread: waiting runs the main-thread queue.
    Counter direct;
    JobGroupID id = queue->ScheduleJob(CountJob, &direct, kNoDependency, JobQueue::kMainThreadJobPriority);
    EXPECT_FALSE(queue->HasJobGroupCompleted(id));
    queue->WaitForJobGroup(id, false);
    EXPECT_EQ(1, direct.runs.load());
    EXPECT_FALSE(direct.onOtherThread.load());

    // From another thread: the waiter only helps with the high-priority stack.
    Counter mainThreadJob, highPriorityJob;
    highPriorityJob.caller = std::this_thread::get_id();
    JobGroupID mainID = queue->ScheduleJob(CountJob, &mainThreadJob, kNoDependency, JobQueue::kMainThreadJobPriority);
    std::atomic<bool> waiterDone(false);
    std::thread waiter([&] {
        GetJobQueue().WaitForJobGroup(mainID, true);
        waiterDone = true;
    });
    queue->ScheduleJob(CountJob, &highPriorityJob, kNoDependency, JobQueue::kHighJobPriority);
    EXPECT_TRUE(WaitUntil([&] { return highPriorityJob.runs.load() == 1; }));
    EXPECT_TRUE(highPriorityJob.onOtherThread.load()) << "the waiting thread helped";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, mainThreadJob.runs.load());
    EXPECT_FALSE(waiterDone.load());

    EXPECT_TRUE(queue->ExecuteOneJobOnMainThread());
    waiter.join();
    EXPECT_EQ(1, mainThreadJob.runs.load());
    EXPECT_FALSE(mainThreadJob.onOtherThread.load());
}

TEST(JobQueue, AMainThreadGroupOfSeveralJobsRunsThemAll)
{
    ScopedJobQueue queue(1);
    Counter counter;
    JobGroupID id = queue->ScheduleJobsForEach(CountForEach, &counter, 5, nullptr, kNoDependency,
                                               JobQueue::kMainThreadJobPriority);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(0, counter.runs.load()) << "workers leave main-thread groups alone";
    EXPECT_TRUE(queue->ExecuteJobFromMainQueue());
    EXPECT_EQ(5, counter.runs.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(id));
    EXPECT_FALSE(queue->ExecuteJobFromMainQueue());
}

TEST(JobQueue, AReusedGroupsOldIDReportsComplete)
{
    ScopedJobQueue queue(0);
    Counter counter;
    JobGroupID first = queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority);
    queue->WaitForJobGroup(first, false);
    JobGroupID second = queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority);
    ASSERT_EQ(first.group, second.group) << "the pool hands the group out again";
    EXPECT_NE(first.tag, second.tag);
    EXPECT_TRUE(queue->HasJobGroupCompleted(first));
    EXPECT_FALSE(queue->HasJobGroupCompleted(second));
    queue->WaitForJobGroup(second, false);
    EXPECT_TRUE(queue->HasJobGroupCompleted(second));
    EXPECT_EQ(2, counter.runs.load());
}

TEST(JobQueue, SchedulingAGroupWithoutJobsGivesTheNullIDAndReturnsTheGroupAtOnce)
{
    ScopedJobQueue queue(0);
    JobGroup* empty = queue->CreateGroup(0, kNoDependency);
    JobGroupID taken = queue->GetJobGroupID(empty);
    JobGroupID id = queue->ScheduleGroup(empty, JobQueue::kHighJobPriority);
    EXPECT_EQ(nullptr, id.group);
    EXPECT_TRUE(queue->HasJobGroupCompleted(id));
    EXPECT_TRUE(queue->HasJobGroupCompleted(taken)) << "an ID taken before reads complete";
    queue->WaitForJobGroup(id, false);
    EXPECT_FALSE(queue->ExecuteOneJob()) << "nothing was scheduled";

    Counter counter;
    JobGroup* reused = queue->CreateJob(CountJob, &counter, kNoDependency);
    EXPECT_EQ(empty, reused);
    JobGroupID reusedID = queue->ScheduleGroup(reused, JobQueue::kNormalJobPriority);
    EXPECT_TRUE(queue->HasJobGroupCompleted(taken));
    queue->WaitForJobGroup(reusedID, false);
    EXPECT_EQ(1, counter.runs.load());
}

TEST(JobQueue, ASecondShutdownDoesNothing)
{
    Counter counter;
    JobQueue* queue = new JobQueue(2, -1, 0, "Test Queue", "Test Worker");
    queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kMainThreadJobPriority);
    queue->Shutdown(JobQueue::kShutdownImmediately);
    EXPECT_EQ(1, counter.runs.load()) << "main-thread groups left behind run at shut-down";
    queue->Shutdown(JobQueue::kShutdownImmediately);
    queue->Shutdown(JobQueue::kShutdownWhenIdle);
    delete queue; // shuts down once more
    EXPECT_EQ(1, counter.runs.load());
}

TEST(JobQueue, ShutdownWhenIdleFinishesTheWorkFirst)
{
    Counter counter;
    JobQueue* queue = new JobQueue(2, -1, 0, "Test Queue", "Test Worker");
    for (int i = 0; i < 50; ++i)
        queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority);
    queue->Shutdown(JobQueue::kShutdownWhenIdle);
    EXPECT_EQ(50, counter.runs.load());
    delete queue;
}

TEST(JobQueue, BatchesRunAsOneChainOnTheNormalQueue)
{
    ScopedJobQueue queue(0);
    Counter counter;
    JobGroup* first = queue->CreateJobBatch(CountJob, &counter, kNoDependency, nullptr);
    JobGroup* middle = queue->CreateForEachJobBatch(CountForEach, &counter, 4, nullptr, kNoDependency, first);
    JobGroup* last = queue->CreateJobBatch(CountJob, &counter, kNoDependency, middle);
    JobGroupID lastID = queue->GetJobGroupID(last);
    EXPECT_FALSE(queue->ExecuteJobFromQueue()) << "nothing is queued before ScheduleGroups";
    queue->ScheduleGroups(first, last);
    while (queue->ExecuteOneJob())
    {
    }
    EXPECT_EQ(6, counter.runs.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(lastID));
}

// A for-each batch of no jobs, made through the queue itself: its ID reads
// complete at once, the chain it sits in runs through it, and its group goes
// back to the pool once a queue took it.
TEST(JobQueue, AnEmptyForEachBatchCompletesAndReturnsItsGroup)
{
    ScopedJobQueue queue(0);
    Counter counter;
    JobGroup* alone = queue->CreateForEachJobBatch(CountForEach, &counter, 0, nullptr, kNoDependency, nullptr);
    EXPECT_TRUE(queue->HasJobGroupCompleted(queue->GetJobGroupID(alone)));
    queue->ScheduleGroups(alone, alone);
    EXPECT_TRUE(queue->ExecuteJobFromQueue());
    JobGroup* reused = queue->CreateJob(CountJob, &counter, kNoDependency);
    EXPECT_EQ(alone, reused) << "the empty batch's group went back to the pool";
    JobGroupID reusedID = queue->ScheduleGroup(reused, JobQueue::kNormalJobPriority);
    while (queue->ExecuteOneJob())
    {
    }
    EXPECT_TRUE(queue->HasJobGroupCompleted(reusedID));

    JobGroup* first = queue->CreateJobBatch(CountJob, &counter, kNoDependency, nullptr);
    JobGroup* empty = queue->CreateForEachJobBatch(CountForEach, &counter, 0, nullptr, kNoDependency, first);
    JobGroup* last = queue->CreateJobBatch(CountJob, &counter, kNoDependency, empty);
    JobGroupID emptyID = queue->GetJobGroupID(empty);
    JobGroupID lastID = queue->GetJobGroupID(last);
    EXPECT_TRUE(queue->HasJobGroupCompleted(emptyID));
    queue->ScheduleGroups(first, last);
    while (queue->ExecuteOneJob())
    {
    }
    EXPECT_EQ(3, counter.runs.load());
    EXPECT_TRUE(queue->HasJobGroupCompleted(lastID));
}

TEST(JobQueue, TheMainQueueIsCreatedAndDestroyedByTheFreeFunctions)
{
    EXPECT_FALSE(JobQueueCreated());
    EXPECT_EQ(0u, GetJobQueueThreadCount());
    EXPECT_FALSE(ExecuteOneJobQueueJob());
    CreateJobSystem();
    ASSERT_TRUE(JobQueueCreated());
    EXPECT_STREQ("Orvel Job System", GetJobQueue().GetQueueName());
    EXPECT_LE(GetJobQueueThreadCount(), (unsigned)JobQueue::kMaxWorkerThreads);
    Counter counter;
    JobGroupID id = GetJobQueue().ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority);
    GetJobQueue().WaitForJobGroup(id, false);
    EXPECT_EQ(1, counter.runs.load());
    DestroyJobSystem();
    EXPECT_FALSE(JobQueueCreated());
}

TEST(JobQueue, WorkersGiveBackEveryJobRecordSoNothingStaysAllocatedOnceTheQueueIsGone)
{
    ASSERT_FALSE(JobQueueCreated()); // no other queue keeps the record pools alive
    // A first queue makes what lives for the whole process.
    {
        ScopedJobQueue warmUp(3);
    }
    const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
    {
        ScopedJobQueue queue(3);
        Counter counter;
        for (int round = 0; round < 4; ++round)
        {
            JobGroupID id = queue->ScheduleJobsForEach(CountForEach, &counter, 5000, nullptr, kNoDependency,
                                                       JobQueue::kNormalJobPriority);
            queue->WaitForJobGroup(id, false);
        }
        std::vector<JobGroupID> ids;
        for (int i = 0; i < 500; ++i)
            ids.push_back(queue->ScheduleJob(CountJob, &counter, kNoDependency, JobQueue::kNormalJobPriority));
        for (const JobGroupID& id : ids)
            queue->WaitForJobGroup(id, false);
        EXPECT_EQ(20500, counter.runs.load());
    }
    EXPECT_EQ(before, GetMemoryManager().GetTotalAllocatedMemory());
}

// Workers take several jobs of a group at once only when the group has plenty
// left: a group of one job per thread still runs on every thread at the same
// time (each job holds its thread until all have started).
TEST(JobQueue, AGroupOfOneJobPerThreadRunsOnEveryThreadAtOnce)
{
    const unsigned kWorkers = 3;
    ScopedJobQueue queue(kWorkers);
    for (int round = 0; round < 20; ++round)
    {
        Gate gate;
        JobGroupID id = queue->ScheduleJobsForEach(
            [](void* data, unsigned) {
                Gate* gate = (Gate*)data;
                gate->entered++;
                // A batch taken by one thread would leave the others waiting here for good.
                for (int i = 0; i < 10000 && gate->entered.load() < (int)kWorkers + 1; ++i)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            },
            &gate, kWorkers + 1, nullptr, kNoDependency, round % 2 ? JobQueue::kHighJobPriority : JobQueue::kNormalJobPriority);
        queue->WaitForJobGroup(id, false);
        ASSERT_EQ((int)kWorkers + 1, gate.entered.load()) << round;
    }
}

// Groups larger than the pool holds, and groups the pool holds many times over,
// get records from both the pool and new allocations: every job runs once.
TEST(JobQueue, LargeGroupsRunEveryJobOnceWhateverThePoolHolds)
{
    ScopedJobQueue queue(2);
    for (unsigned count : { 64u, 100u, 5000u, 63u, 70u, 20000u, 1000u })
    {
        std::vector<std::atomic<int>> hits(count);
        JobGroupID id = queue->ScheduleJobsForEach(
            [](void* data, unsigned index) { (*(std::vector<std::atomic<int>>*)data)[index]++; }, &hits, count,
            nullptr, kNoDependency, JobQueue::kNormalJobPriority);
        queue->WaitForJobGroup(id, false);
        int wrong = 0;
        for (auto& hit : hits)
            wrong += hit.load() != 1;
        EXPECT_EQ(0, wrong) << count;
    }
}


// The paired jobs give a partner up only once every other thread has had its
// chance to start it: a thread asleep in the kernel has had it once it has
// stayed asleep for a while (not at one look only), a thread that is ready or
// running once it has run for a while since.
TEST(JobQueue, OtherThreadsHadTheirChanceOnceAsleepOrAfterRunning)
{
    std::mutex mutex;
    std::condition_variable wake;
    bool release = false;
    std::atomic<bool> stop(false);
    std::atomic<bool> waiting(false);
    std::thread sleeper([&] {
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        wake.wait(lock, [&] { return release; });
    });
    OtherThreadsChance chance;
    // Marks, and expects no verdict at the first look after the mark, told
    // only when this thread was not held up for longer than within in between.
    auto expectNotAtTheMark = [&chance](std::chrono::milliseconds within) {
        const auto marked = std::chrono::steady_clock::now();
        ASSERT_TRUE(chance.Mark());
        const bool firstLook = chance.AllHadTheirChance();
        if (std::chrono::steady_clock::now() - marked < within)
        {
            EXPECT_FALSE(firstLook);
        }
    };
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asleep at the first look after the mark: not yet...
    ASSERT_NO_FATAL_FAILURE(expectNotAtTheMark(std::chrono::milliseconds(30)));
    // ...but once it has stayed asleep: had its chance.
    EXPECT_TRUE(WaitUntil([&] { return chance.AllHadTheirChance(); }));

    std::thread spinner([&] {
        while (!stop.load())
        {
        }
    });
    // A thread that has not run for long since the mark holds the verdict
    // back...
    ASSERT_NO_FATAL_FAILURE(expectNotAtTheMark(std::chrono::milliseconds(50)));
    // ...until it has run for a tenth of a second of processor time.
    EXPECT_TRUE(WaitUntil([&] { return chance.AllHadTheirChance(); }));

    stop = true;
    spinner.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    wake.notify_all();
    sleeper.join();
}

// A worker takes the jobs of a large group several at a time; the ones it has
// not started stay where every other thread (the other workers, the thread
// waiting for the group) can take them, so a job that blocks until another of
// its batch starts does not wait for good.
TEST(JobQueue, JobsTakenTogetherStayAvailableToOtherThreads)
{
    const unsigned kJobs = 2000;
    for (unsigned workers : { 1u, 3u })
    {
        ScopedJobQueue queue(workers);
        for (int priority : { (int)JobQueue::kNormalJobPriority, (int)JobQueue::kHighJobPriority })
        {
            PairedJobs jobs(kJobs);
            const auto start = std::chrono::steady_clock::now();
            JobGroupID id = queue->ScheduleJobsForEach(PairedJob, &jobs, kJobs, nullptr, kNoDependency, priority);
            queue->WaitForJobGroup(id, false);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ(0, jobs.partnersMissed.load()) << workers << " workers, priority " << priority;
            EXPECT_LT(seconds, 30.0);
        }
    }
}

namespace
{
// A group whose completion waits for a job of another group, as a culling
// group's completion gathers what the jobs its own jobs scheduled found.
struct CompletionWaitingForOtherJob
{
    std::atomic<bool> gateEntered{ false };
    std::atomic<bool> gateOpen{ false };
    std::atomic<bool> otherStarted{ false };
    std::atomic<bool> completed{ false };
    std::atomic<int> otherMissed{ 0 };
};

void HoldWorkerUntilGateOpens(void* data)
{
    CompletionWaitingForOtherJob& state = *(CompletionWaitingForOtherJob*)data;
    state.gateEntered = true;
    while (!state.gateOpen.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StartOtherJob(void* data)
{
    ((CompletionWaitingForOtherJob*)data)->otherStarted = true;
}

void TrivialForEach(void*, unsigned) {}

void WaitForOtherJob(void* data)
{
    CompletionWaitingForOtherJob& state = *(CompletionWaitingForOtherJob*)data;
    // Two seconds stand for "never": the other job is where the thread waiting
    // for this group takes it at once.
    for (int i = 0; i < 2000 && !state.otherStarted.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!state.otherStarted.load())
        state.otherMissed++;
    state.completed = true;
}
}

// A worker counts the jobs of a group it ran together before it takes a job of
// another group: counting can complete the group and run its completion, which
// may wait for that very job, and a job in the worker's hand is out of every
// other thread's reach.
TEST(JobQueue, AGroupIsCountedBeforeItsWorkerTakesAJobOfAnotherGroup)
{
    ScopedJobQueue queue(1);
    CompletionWaitingForOtherJob state;
    JobGroupID gate = queue->ScheduleJob(HoldWorkerUntilGateOpens, &state, kNoDependency, JobQueue::kNormalJobPriority);
    // The worker is held, so these wait on the high-priority stack: the group's jobs above the other one.
    while (!state.gateEntered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    JobGroupID other = queue->ScheduleJob(StartOtherJob, &state, kNoDependency, JobQueue::kHighJobPriority);
    JobGroupID group = queue->ScheduleJobsForEach(TrivialForEach, &state, 20, WaitForOtherJob, kNoDependency,
                                                  JobQueue::kHighJobPriority);
    state.gateOpen = true;
    // Long enough for the worker to run the group's jobs and turn to the other one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    queue->WaitForJobGroup(group, false);
    queue->WaitForJobGroup(other, false);
    queue->WaitForJobGroup(gate, false);
    EXPECT_TRUE(state.completed.load());
    EXPECT_EQ(0, state.otherMissed.load());
}

namespace
{
struct ParkedGroups
{
    std::vector<std::vector<std::atomic<int>>> hits;
    std::atomic<int> completions{ 0 };
};

struct ParkedGroup
{
    ParkedGroups* all;
    unsigned group;
};

void HitParkedJob(void* data, unsigned index)
{
    ParkedGroup& parked = *(ParkedGroup*)data;
    parked.all->hits[parked.group][index]++;
}

void CompleteParkedGroup(void* data)
{
    ((ParkedGroup*)data)->all->completions++;
}
}

// Large groups scheduled at high priority behind a running group park their
// chains on it, one after the other; released together, the workers take them
// several jobs at a time: every job of every group runs once, and no take runs
// into the next group's chain (its jobs would be counted against the wrong
// group, which then completes early or never).
TEST(JobQueue, ChainsParkedTogetherRunEveryJobOnceWhenTakenSeveralAtATime)
{
    const unsigned kSizes[] = { 37, 16, 17, 1, 200, 50, 15 };
    const unsigned kGroups = sizeof(kSizes) / sizeof(kSizes[0]);
    for (unsigned workers : { 1u, 3u })
    {
        ScopedJobQueue queue(workers);
        for (int round = 0; round < 20; ++round)
        {
            Gate gate;
            JobGroupID held = queue->ScheduleJobsForEach(GatedJob, &gate, 1, nullptr, kNoDependency,
                                                         JobQueue::kNormalJobPriority);
            ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == 1; }));
            ParkedGroups all;
            all.hits = std::vector<std::vector<std::atomic<int>>>(kGroups);
            std::vector<ParkedGroup> parked(kGroups);
            std::vector<JobGroupID> ids;
            for (unsigned g = 0; g < kGroups; ++g)
            {
                all.hits[g] = std::vector<std::atomic<int>>(kSizes[g]);
                parked[g] = ParkedGroup{ &all, g };
                ids.push_back(queue->ScheduleJobsForEach(HitParkedJob, &parked[g], kSizes[g], CompleteParkedGroup,
                                                         held, JobQueue::kHighJobPriority));
            }
            gate.open = true;
            queue->WaitForJobGroup(held, false);
            for (const JobGroupID& id : ids)
                queue->WaitForJobGroup(id, false);
            EXPECT_EQ((int)kGroups, all.completions.load()) << workers << " workers, round " << round;
            int wrong = 0;
            for (auto& group : all.hits)
                for (auto& hit : group)
                    wrong += hit.load() != 1;
            ASSERT_EQ(0, wrong) << workers << " workers, round " << round;
        }
    }
}

namespace
{
// The threads of this process, from /proc (0 without it).
int CountProcessThreads()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

struct NamedThreads
{
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::string>> seen;
    std::atomic<int> entered{ 0 };
};
}

// Every worker a new queue makes is there to take jobs scheduled the moment
// the queue exists, under the name it was given, one thread each: the group
// of one job per thread holds each thread until all of them have entered.
TEST(JobQueue, EveryWorkerOfANewQueueTakesJobsAtOnceUnderItsName)
{
    const unsigned kWorkerCounts[] = { 1, 2, 5, 14 };
    for (unsigned workers : kWorkerCounts)
    {
        JobQueue* queue = new JobQueue(workers, 1, 0, "Test Queue", "Named Worker");
        EXPECT_EQ(workers, queue->GetWorkerCount());
        NamedThreads threads;
        const int total = (int)workers + 1;
        JobGroupID id = queue->ScheduleJobsForEach(
            [](void* data, unsigned) {
                NamedThreads* threads = (NamedThreads*)data;
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                {
                    std::lock_guard<std::mutex> lock(threads->mutex);
                    threads->seen.push_back({ std::this_thread::get_id(), name });
                }
                threads->entered++;
            },
            &threads, (unsigned)total, nullptr, kNoDependency, JobQueue::kNormalJobPriority);
        queue->WaitForJobGroup(id, false);
        ASSERT_EQ((size_t)total, threads.seen.size()) << workers;
        // Every job ran; those on workers ran under the workers' name.
        for (const auto& thread : threads.seen)
        {
            if (thread.first != std::this_thread::get_id())
            {
                EXPECT_EQ("Named Worker", thread.second) << workers;
            }
        }

        // Each worker takes one job of a group that holds every thread at once.
        Gate gate;
        id = queue->ScheduleJobsForEach(
            [](void* data, unsigned) {
                Gate* gate = (Gate*)data;
                gate->entered++;
                while (!gate->open.load())
                    std::this_thread::yield();
            },
            &gate, workers, nullptr, kNoDependency, JobQueue::kNormalJobPriority);
        EXPECT_TRUE(WaitUntil([&] { return gate.entered.load() == (int)workers; })) << workers;
        gate.open = true;
        queue->WaitForJobGroup(id, false);
        delete queue;
    }
}

// A queue shut down the moment it is made (its workers perhaps not all running
// yet) leaves no worker behind, and a priority set at once reaches them all.
TEST(JobQueue, AQueueShutDownRightAfterItIsMadeLeavesNoWorkerBehind)
{
    // A queue made and ended first: a sanitizer's runtime starts its own thread
    // beside the process's first ones, and that one stays.
    delete new JobQueue(1, 1, 0, "Test Queue", "Test Worker");
    const int before = CountProcessThreads();
    for (int round = 0; round < 40; ++round)
    {
        JobQueue* queue = new JobQueue(round % 2 ? 14 : 3, 1, 0, "Test Queue", "Test Worker");
        if (round % 4 == 1)
            queue->SetThreadPriority(kBelowNormalPriority);
        if (round % 3 == 2)
        {
            std::atomic<int> runs{ 0 };
            for (int i = 0; i < 20; ++i)
                queue->ScheduleJob(Increment, &runs, kNoDependency, JobQueue::kNormalJobPriority);
            queue->Shutdown(JobQueue::kShutdownWhenIdle);
            EXPECT_EQ(20, runs.load()) << round;
        }
        delete queue;
    }
    // (A joined thread may linger in the list for a moment.)
    EXPECT_TRUE(WaitUntil([&] { return CountProcessThreads() <= before; }))
        << CountProcessThreads() << " threads, " << before << " before";
}

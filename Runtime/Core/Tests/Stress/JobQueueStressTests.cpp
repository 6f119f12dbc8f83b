#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
struct Group
{
    unsigned firstIndex;
    Group* dependency;
    std::atomic<bool> done{ false };
};

struct Run
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> dependencyViolations{ 0 };
    std::atomic<int> completions{ 0 };
    explicit Run(size_t n) : hits(n) {}
};

struct GroupContext
{
    Run* run;
    Group* group;
};

void HitJob(void* data, unsigned index)
{
    GroupContext* context = (GroupContext*)data;
    if (context->group->dependency != nullptr && !context->group->dependency->done.load())
        context->run->dependencyViolations++;
    context->run->hits[context->group->firstIndex + index]++;
}

void GroupCompleted(void* data)
{
    GroupContext* context = (GroupContext*)data;
    context->group->done = true;
    context->run->completions++;
}

// Up to 10^5 for-each jobs (fewer where processors are few) in 1000 groups of
// random size, each depending on a random earlier group or on none, at normal
// and high priority; some groups are waited for while scheduling goes on, from
// this thread and from a second one.
void StressJobQueue(unsigned workers, unsigned seed)
{
    const unsigned kGroups = 1000;
    const unsigned kJobs = stress::Items(100000, workers + 2) / kGroups * kGroups;
    CreateJobQueueWithWorkerCountForTests(workers);
    JobQueue& queue = GetJobQueue();
    std::mt19937 random(seed);

    std::vector<unsigned> sizes(kGroups, kJobs / kGroups);
    for (unsigned i = 0; i < kGroups; i += 2)
    {
        unsigned shift = random() % sizes[i];
        sizes[i] -= shift;
        sizes[i + 1] += shift;
    }

    Run run(kJobs);
    std::vector<std::unique_ptr<Group>> groups(kGroups);
    std::vector<GroupContext> contexts(kGroups);
    std::vector<JobGroupID> ids(kGroups);
    std::atomic<unsigned> published(0);
    std::atomic<bool> finished(false);

    // A second thread waits for random groups already scheduled.
    std::thread helper([&] {
        std::mt19937 pick(seed + 1);
        while (!finished.load())
        {
            unsigned count = published.load();
            if (count == 0)
            {
                std::this_thread::yield();
                continue;
            }
            GetJobQueue().WaitForJobGroup(ids[pick() % count], false);
        }
    });

    unsigned index = 0;
    for (unsigned i = 0; i < kGroups; ++i)
    {
        groups[i].reset(new Group());
        groups[i]->firstIndex = index;
        index += sizes[i];
        JobGroupID dependency = { nullptr, 0 };
        if (i > 0 && random() % 4 != 0)
        {
            unsigned on = i - 1 - random() % (i < 20 ? i : 20);
            groups[i]->dependency = groups[on].get();
            dependency = ids[on];
        }
        contexts[i] = GroupContext{ &run, groups[i].get() };
        int priority = random() % 3 == 0 ? JobQueue::kHighJobPriority : JobQueue::kNormalJobPriority;
        ids[i] = queue.ScheduleJobsForEach(HitJob, &contexts[i], sizes[i], GroupCompleted, dependency, priority);
        published = i + 1;
        if (random() % 50 == 0)
            queue.WaitForJobGroup(ids[random() % (i + 1)], false);
    }
    for (unsigned i = kGroups; i-- > 0;)
        queue.WaitForJobGroup(ids[i], false);
    finished = true;
    helper.join();

    for (unsigned i = 0; i < kGroups; ++i)
        EXPECT_TRUE(queue.HasJobGroupCompleted(ids[i]));
    int wrong = 0;
    for (auto& hit : run.hits)
        wrong += hit.load() != 1;
    EXPECT_EQ(0, wrong) << "every index runs exactly once";
    EXPECT_EQ(0, run.dependencyViolations.load());
    EXPECT_EQ((int)kGroups, run.completions.load());
    DestroyJobQueue();
}
}

TEST(JobQueueStress, ForEachJobsWithRandomDependenciesRunEachIndexOnce)
{
    for (unsigned workers : { stress::Threads(4), 1u, 0u })
    {
        SCOPED_TRACE(workers);
        StressJobQueue(workers, 1234 + workers);
    }
}

TEST(JobQueueStress, FencesAndJobSetsFromSeveralThreads)
{
    const unsigned kThreads = stress::Threads(3);
    CreateJobQueueWithWorkerCountForTests(kThreads);
    std::atomic<int> total(0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back([&total] {
            for (int round = 0; round < 200; ++round)
            {
                JobFence fence, other;
                ScheduleJobForEachInternal(fence, [](void* d, unsigned) { (*(std::atomic<int>*)d)++; }, &total, 10,
                                           nullptr, round % 2 ? kJobPriorityHigh : kJobPriorityNormal);
                ScheduleJobDependsInternal(other, [](void* d) { (*(std::atomic<int>*)d)++; }, &total, fence,
                                           kJobPriorityNormal);
                CompleteFenceInternal(other);
                CompleteFenceInternal(fence);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ((int)kThreads * 200 * 11, total.load());
    DestroyJobQueue();
}

// Large for-each groups (whose records are taken from the pool in one piece and
// whose jobs workers take several at a time) scheduled from two threads at both
// priorities, one depending on the other, waited for while the workers run
// them: every index runs once, after its dependency, and the groups complete.
TEST(JobQueueStress, LargeForEachGroupsFromTwoThreadsRunEachIndexOnce)
{
    const unsigned kJobs = stress::Items(20000, stress::Threads(4) + 2);
    const int kRounds = ORVEL_STRESS_SCALE(20, 4);
    CreateJobQueueWithWorkerCountForTests(stress::Threads(4));
    auto schedule = [&](unsigned seed) {
        for (int round = 0; round < kRounds; ++round)
        {
            ::Run run(2 * kJobs);
            Group first, second;
            first.firstIndex = 0;
            first.dependency = nullptr;
            second.firstIndex = kJobs;
            second.dependency = &first;
            GroupContext firstContext{ &run, &first }, secondContext{ &run, &second };
            const int priority = (round + seed) % 2 ? JobQueue::kHighJobPriority : JobQueue::kNormalJobPriority;
            JobGroupID a = GetJobQueue().ScheduleJobsForEach(HitJob, &firstContext, kJobs, GroupCompleted,
                                                             JobGroupID{ nullptr, 0 }, priority);
            JobGroupID b = GetJobQueue().ScheduleJobsForEach(HitJob, &secondContext, kJobs, GroupCompleted, a,
                                                             JobQueue::kNormalJobPriority);
            GetJobQueue().WaitForJobGroup(b, false);
            EXPECT_TRUE(GetJobQueue().HasJobGroupCompleted(a));
            int wrong = 0;
            for (auto& hit : run.hits)
                wrong += hit.load() != 1;
            EXPECT_EQ(0, wrong) << "every index runs exactly once";
            EXPECT_EQ(0, run.dependencyViolations.load());
            EXPECT_EQ(2, run.completions.load());
        }
    };
    std::thread other(schedule, 1u);
    schedule(0u);
    other.join();
    DestroyJobQueue();
}

namespace
{
// Small groups of paired jobs, one after the other, at both priorities, each
// waited for by this thread: large enough for workers to take several jobs at
// once, small enough to go through many interleavings. Stops at the first
// group in which a job waited for good.
void RunPairedGroups(unsigned workers, unsigned processors, unsigned rounds)
{
    const unsigned kJobs = 64;
    stress::ScopedProcessors narrowed(processors);
    SCOPED_TRACE(testing::Message() << workers << " workers on " << processors << " processors ("
                                    << narrowed.Description() << ")");
    CreateJobQueueWithWorkerCountForTests(workers);
    for (unsigned round = 0; round < rounds; ++round)
    {
        PairedJobs jobs(kJobs);
        const int priority = round % 2 ? JobQueue::kHighJobPriority : JobQueue::kNormalJobPriority;
        JobGroupID id = GetJobQueue().ScheduleJobsForEach(PairedJob, &jobs, kJobs, nullptr, JobGroupID{ nullptr, 0 },
                                                          priority);
        GetJobQueue().WaitForJobGroup(id, false);
        if (jobs.partnersMissed.load() != 0)
        {
            ADD_FAILURE() << jobs.partnersMissed.load() << " jobs waited for good in group " << round;
            break;
        }
    }
    DestroyJobQueue();
}
}

// A worker moves the jobs it takes together into its stash, and the thread
// waiting for the group takes jobs too: no interleaving of the two may leave a
// job waiting for one that nobody can start. With one worker (a two-processor
// machine), a single out-of-order take would leave both threads waiting on
// each other; with more, every thread would have to wait at once. (With two
// workers it did, when one moved several jobs out of the other's stash: the
// waiting thread, finding both stashes empty meanwhile, started the stack's
// next job, and each worker then waited on a job in its own stash.)
TEST(JobQueueStress, PairedJobsFindTheirPartnerStartedInEveryInterleaving)
{
    const unsigned rounds = stress::Rounds(ORVEL_STRESS_SCALE(3000, 300));
    const unsigned all = stress::AvailableProcessors();
    RunPairedGroups(1, 2, rounds);
    RunPairedGroups(1, all, rounds);
    RunPairedGroups(2, 2, rounds);
    // (Waking every worker for each group takes longer.)
    RunPairedGroups(stress::Threads(all - 1), all, rounds / 4);
}

namespace
{
// The case of JobQueue.AGroupOfNJobsWakesAtMostMinOfNAndTheWorkerCount over and
// over: four sleeping workers, a group of gated jobs, and the wake counter
// read while they hold their workers. Stops at the first wrong count.
void RunWakeCounts(unsigned processors, unsigned rounds)
{
    const unsigned kWorkers = 4;
    stress::ScopedProcessors narrowed(processors);
    SCOPED_TRACE(testing::Message() << processors << " processors (" << narrowed.Description() << ")");
    CreateJobQueueWithWorkerCountForTests(kWorkers);
    JobQueue& queue = GetJobQueue();
    struct Case
    {
        unsigned jobs;
        int priority;
    };
    const Case cases[] = { { 1, JobQueue::kNormalJobPriority },
                           { 2, JobQueue::kNormalJobPriority },
                           { 3, JobQueue::kHighJobPriority },
                           { 9, JobQueue::kNormalJobPriority } };
    for (unsigned round = 0; round < rounds; ++round)
    {
        const Case& c = cases[round % 4];
        ASSERT_TRUE(WaitUntil([&] {
            return queue.GetWakeCounter() == -(int)kWorkers && queue.GetSleepingWorkerCount() == (int)kWorkers;
        })) << "all workers asleep";
        Gate gate;
        JobGroupID id = queue.ScheduleJobsForEach(GatedJob, &gate, c.jobs, nullptr, JobGroupID{ nullptr, 0 }, c.priority);
        const unsigned woken = c.jobs < kWorkers ? c.jobs : kWorkers;
        ASSERT_TRUE(WaitUntil([&] { return gate.entered.load() == (int)woken; }));
        const int counter = queue.GetWakeCounter();
        gate.open = true;
        queue.WaitForJobGroup(id, false);
        if (counter != (int)woken - (int)kWorkers)
        {
            ADD_FAILURE() << "a group of " << c.jobs << " jobs left the wake counter at " << counter << " in round "
                          << round;
            break;
        }
    }
    DestroyJobQueue();
}
}

// A group of n jobs wakes min(n, workers) sleeping workers and no more, however
// the woken workers' searches for their jobs interleave.
TEST(JobQueueStress, AGroupWakesMinOfItsJobsAndTheWorkersInEveryInterleaving)
{
    const unsigned rounds = stress::Rounds(ORVEL_STRESS_SCALE(2000, 200));
    RunWakeCounts(2, rounds / 4);
    RunWakeCounts(stress::AvailableProcessors(), rounds);
}

#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobSet.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"

#include <atomic>
#include <vector>

namespace
{
struct IndexRecord
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> completions{ 0 };
    explicit IndexRecord(size_t n) : hits(n) {}
};

void HitIndex(void* data, unsigned index)
{
    ((IndexRecord*)data)->hits[index]++;
}

void CountCompletion(void* data)
{
    ((IndexRecord*)data)->completions++;
}
}

TEST(JobFence, SchedulingIntoAFenceThatNamesAnUnfinishedGroupWaitsForItFirst)
{
    ScopedJobQueue queue(0);
    std::atomic<int> first(0), second(0);
    JobFence fence;
    ScheduleJobInternal(fence, Increment, &first, kJobPriorityNormal);
    EXPECT_FALSE(IsFenceDone(fence));
    EXPECT_EQ(0, first.load());

    ScheduleJobInternal(fence, Increment, &second, kJobPriorityNormal);
    EXPECT_EQ(1, first.load()) << "the previous group completed before the new one was scheduled";
    EXPECT_EQ(0, second.load());
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, second.load());
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(IsFenceDone(fence));
}

TEST(JobFence, DifferentJobsWithACountOfZeroLeaveTheFenceAlone)
{
    ScopedJobQueue queue(0);
    std::atomic<int> pending(0);
    JobFence fence;
    ScheduleJobInternal(fence, Increment, &pending, kJobPriorityNormal);
    JobGroupID before = fence.id;

    ScheduleDifferentJobsConcurrent(fence, nullptr, 0, kJobPriorityNormal);
    EXPECT_EQ(before.group, fence.id.group);
    EXPECT_EQ(before.tag, fence.id.tag);
    EXPECT_EQ(0, pending.load()) << "the fence's unfinished group was not waited for";

    std::atomic<int> a(0), b(0);
    Job jobs[] = { { Increment, &a }, { Increment, &b }, { Increment, &b } };
    ScheduleDifferentJobsConcurrent(fence, jobs, 3, kJobPriorityHigh);
    EXPECT_EQ(1, pending.load());
    CompleteFenceInternal(fence);
    EXPECT_EQ(1, a.load());
    EXPECT_EQ(2, b.load());
}

TEST(JobFence, ForEachJobsRunEachIndexOnceThenTheCompletion)
{
    ScopedJobQueue queue(4);
    for (int priority : { (int)kJobPriorityNormal, (int)kJobPriorityHigh, kJobPriorityNormal | kJobPriorityNoDependency })
    {
        IndexRecord record(200);
        JobFence fence;
        ScheduleJobForEachInternal(fence, HitIndex, &record, 200, CountCompletion, priority);
        CompleteFenceInternal(fence);
        for (auto& hit : record.hits)
            EXPECT_EQ(1, hit.load());
        EXPECT_EQ(1, record.completions.load());
    }
}

TEST(JobFence, ADependentJobWaitsForItsDependsOnFence)
{
    ScopedJobQueue queue(4);
    IndexRecord record(1000);
    JobFence producer, consumer;
    ScheduleJobForEachInternal(producer, HitIndex, &record, 1000, nullptr, kJobPriorityNormal);
    struct Check
    {
        IndexRecord* record;
        bool sawAll;
    } check = { &record, false };
    ScheduleJobDependsInternal(consumer,
                               [](void* data) {
                                   Check* c = (Check*)data;
                                   c->sawAll = true;
                                   for (auto& hit : c->record->hits)
                                       c->sawAll = c->sawAll && hit.load() == 1;
                               },
                               &check, producer, kJobPriorityNormal);
    CompleteFenceInternal(consumer);
    EXPECT_TRUE(check.sawAll);
    ClearFenceWithoutSync(producer);
    EXPECT_TRUE(IsFenceDone(producer));
}

TEST(JobFence, AClearedFencesGroupStillRuns)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    JobFence fence;
    ScheduleJobInternal(fence, Increment, &runs, kJobPriorityMainThread);
    ClearFenceWithoutSync(fence);
    EXPECT_TRUE(IsFenceDone(fence));
    EXPECT_TRUE(ExecuteOneJobInMainThread());
    EXPECT_EQ(1, runs.load());
    EXPECT_FALSE(ExecuteOneJobInMainThread());
}

TEST(JobSet, CompletingTheFenceWaitsForEveryGroupOfTheSet)
{
    for (unsigned workers : { 0u, 4u })
    {
        SCOPED_TRACE(workers);
        ScopedJobQueue queue(workers);
        IndexRecord a(300), b(7), c(50);
        JobFence set;
        BeginJobSet(set, 3);
        ScheduleJobForEachJobSetInternal(set, HitIndex, &a, 300, JobFence(), CountCompletion, kJobPriorityNormal);
        ScheduleJobForEachJobSetInternal(set, HitIndex, &b, 7, JobFence(), CountCompletion, kJobPriorityHigh);
        ScheduleJobForEachJobSetInternal(set, HitIndex, &c, 50, JobFence(), CountCompletion, kJobPriorityNormal);
        EndJobSet(set, kJobPriorityNormal);
        CompleteFenceInternal(set);
        for (IndexRecord* record : { &a, &b, &c })
        {
            EXPECT_EQ(1, record->completions.load());
            for (auto& hit : record->hits)
                EXPECT_EQ(1, hit.load());
        }
    }
}

TEST(JobSet, AFullSetCompletesItsEarlierGroupsInsteadOfWritingPastItsEntries)
{
    ScopedJobQueue queue(0);
    std::vector<std::atomic<int>> runs(6);
    JobFence set;
    BeginJobSet(set, 2);
    for (int i = 0; i < 6; ++i)
    {
        ScheduleJobForEachJobSetInternal(set, IncrementForEach, &runs[i], 1, JobFence(), nullptr, kJobPriorityNormal);
        const JobSetData* data = (const JobSetData*)set.id.group;
        EXPECT_LE(data->count, data->capacity);
    }
    // Groups 0-1 and 2-3 were completed to make room; 4 and 5 are still pending.
    EXPECT_EQ(1, runs[0].load());
    EXPECT_EQ(1, runs[3].load());
    EXPECT_EQ(0, runs[4].load());
    EndJobSet(set, kJobPriorityNormal);
    CompleteFenceInternal(set);
    for (auto& r : runs)
        EXPECT_EQ(1, r.load());
}

TEST(JobSet, ScheduleWithoutAnOpenSetRunsTheJobsAtOnce)
{
    ScopedJobQueue queue(0);
    std::atomic<int> runs(0);
    JobFence notASet;
    ScheduleJobForEachJobSetInternal(notASet, IncrementForEach, &runs, 3, JobFence(), nullptr, kJobPriorityNormal);
    EXPECT_EQ(3, runs.load());
    EXPECT_TRUE(notASet.IsEmpty());
    EndJobSet(notASet, kJobPriorityNormal);
    EXPECT_TRUE(notASet.IsEmpty());
}

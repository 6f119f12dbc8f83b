/*
 * Checks how a number of indices is divided among jobs. The job count comes from the index count,
 * the minimum per job and the worker count, and ConfigureBlockRanges then cuts the indices into
 * that many slices or fewer. The forms without a worker argument read it from the main queue,
 * which is why those tests create a ScopedJobQueue first. AddGroupToWorkload instead packs groups
 * of different sizes into jobs of fixed capacity.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"

#include <climits>
#include <vector>

TEST(BlockRange, JobCountIsBoundedByWorkersMinimumPerJobAndSixteen)
{
    struct Case
    {
        int indices, minimum, workers, expected;
    };
    // With workers present, the limit they set is 2 * (workers + 1), so 7 give 16, 3 give 8 and 2
    // give 6. A minimum of 0 or less acts like 1: 5 indices with minimum -3 give 5 jobs, below the
    // worker limit of 8.
    const Case cases[] = {
        { 1000, 10, 7, 16 }, // min(16, 100, 16)
        { 1000, 10, 2, 6 },  // min(6, 100)
        { 1000, 10, 0, 1 },  // no workers: one job
        { 25, 10, 7, 3 },    // ceil(25 / 10)
        { 0, 10, 4, 0 },
        { 1000, 0, 3, 8 },   // a minimum of 0 divides by nothing
        { 5, -3, 3, 5 },
        { INT_MAX, 1, 100, 16 },
        { -20, 4, 3, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.indices << "/" << c.minimum << " with " << c.workers);
        EXPECT_EQ(c.expected, CalculateJobCountWithMinIndicesPerJob(c.indices, c.minimum, c.workers));
    }
}

TEST(BlockRange, TheTwoArgumentFormUsesTheMainQueuesWorkerCount)
{
    {
        ScopedJobQueue queue(4);
        // Four workers allow 2 * (4 + 1) = 10 jobs, well under the 100 that the minimum would
        // permit.
        EXPECT_EQ(10, CalculateJobCountWithMinIndicesPerJob(1000, 10));
    }
    {
        ScopedJobQueue queue(0);
        EXPECT_EQ(1, CalculateJobCountWithMinIndicesPerJob(1000, 10));
    }
}

TEST(BlockRange, ConfigureBlockRangesSplitsIntoEvenRangesWithAShorterLastOne)
{
    BlockRange ranges[16];
    // 10 / 4 rounds up to 3 indices per range, which leaves a single index for the fourth. The
    // return value can be lower than the requested job count, so only that many entries may be
    // used.
    ASSERT_EQ(4, ConfigureBlockRanges(ranges, 10, 4));
    const size_t expected[4][2] = { { 0, 3 }, { 3, 3 }, { 6, 3 }, { 9, 1 } };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].startIndex);
        EXPECT_EQ(expected[i][1], ranges[i].rangeSize);
        EXPECT_EQ(4u, ranges[i].rangesTotal);
    }

    // 10 indices over 6 jobs: 2 per job leaves only 5 ranges.
    ASSERT_EQ(5, ConfigureBlockRanges(ranges, 10, 6));
    EXPECT_EQ(8u, ranges[4].startIndex);
    EXPECT_EQ(2u, ranges[4].rangeSize);
    EXPECT_EQ(1, ConfigureBlockRanges(ranges, 3, 1));
    EXPECT_EQ(3u, ranges[0].rangeSize);
}

TEST(BlockRange, NoIndicesOrNoJobsGiveNoRanges)
{
    BlockRange ranges[16];
    EXPECT_EQ(0, ConfigureBlockRanges(ranges, 0, 4));
    EXPECT_EQ(0, ConfigureBlockRanges(ranges, 10, 0));
    EXPECT_EQ(0, ConfigureBlockRanges(ranges, 10, -1));
    ScopedJobQueue queue(2);
    EXPECT_EQ(0, ConfigureBlockRangesWithMinIndicesPerJob(ranges, 0, 10));
    EXPECT_EQ(6, ConfigureBlockRangesWithMinIndicesPerJob(ranges, 1000, 10));
    EXPECT_EQ(6, ConfigureBlockRangesWithMinIndicesPerJob(ranges, 1000, 0)) << "a minimum of 0 divides by nothing";
}

TEST(BlockRange, AddGroupToWorkloadSpreadsGroupsOverJobsOfFixedCapacity)
{
    BlockRangeBalancedWorkload workload(10);
    dynamic_array<BlockRange> ranges;
    dynamic_array<int> groups;

    BlockRangeGroupRanges first = AddGroupToWorkload(workload, 15, ranges, groups);
    EXPECT_EQ(0u, first.firstRange);
    EXPECT_EQ(2u, first.rangeCount);

    // An empty group adds no range but still uses up group number 1, so the next group is recorded
    // as 2. Its firstRange is the position where the next range would go.
    BlockRangeGroupRanges empty = AddGroupToWorkload(workload, 0, ranges, groups);
    EXPECT_EQ(2u, empty.firstRange);
    EXPECT_EQ(0u, empty.rangeCount);

    // Job 1 already holds 5 of its 10 indices, so this group is split: 5 fill job 1 and 2 open job
    // 2.
    BlockRangeGroupRanges third = AddGroupToWorkload(workload, 7, ranges, groups);
    EXPECT_EQ(2u, third.firstRange);
    EXPECT_EQ(2u, third.rangeCount);
    EXPECT_EQ(3, workload.groupCounter);

    // Start indices count from the beginning of each group, not of the whole workload, so the
    // third group starts at 0 again.
    const size_t expected[4][2] = { { 0, 10 }, { 10, 5 }, { 0, 5 }, { 5, 2 } };
    ASSERT_EQ(4u, ranges.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], ranges[i].startIndex);
        EXPECT_EQ(expected[i][1], ranges[i].rangeSize);
    }
    EXPECT_EQ((std::vector<int>{ 0, 0, 2, 2 }), std::vector<int>(groups.begin(), groups.end()));

    // Job 0: the first range; job 1: the group-0 tail and the group-2 head; job 2: the rest.
    ASSERT_EQ(3u, workload.jobs.size());
    EXPECT_EQ(2u, workload.currentJob);
    EXPECT_EQ(1u, workload.jobs[1].firstRange);
    EXPECT_EQ(2u, workload.jobs[1].rangeCount);
    EXPECT_EQ(10u, workload.jobs[1].indexCount);
    EXPECT_EQ(3u, workload.jobs[2].firstRange);
    EXPECT_EQ(1u, workload.jobs[2].rangeCount);
    EXPECT_EQ(2u, workload.indicesInCurrentJob);
}

TEST(BlockRange, AWorkloadWithoutCapacityKeepsEveryGroupInOneJob)
{
    // Capacity 0 means no limit: all 1005 indices share one job, yet each group keeps a range of
    // its own.
    BlockRangeBalancedWorkload workload(0);
    dynamic_array<BlockRange> ranges;
    dynamic_array<int> groups;
    AddGroupToWorkload(workload, 1000, ranges, groups);
    AddGroupToWorkload(workload, 5, ranges, groups);
    EXPECT_EQ(2u, ranges.size());
    EXPECT_EQ(1u, workload.jobs.size());
}

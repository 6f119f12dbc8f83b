#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Rendering/QSortMT.h"

// The multithreaded introsort: ordering, permutation and the job limits.

namespace
{
struct Record
{
    int key;
    int id;
};

struct ByKey
{
    bool operator()(const Record& a, const Record& b) const { return a.key < b.key; }
};

struct ByKeyDescendingThenId
{
    bool operator()(const Record& a, const Record& b) const
    {
        if (a.key != b.key)
            return a.key > b.key;
        return a.id < b.id;
    }
};

template<class Sorter>
void CheckSorts(const Sorter& sorter, int keyRange, unsigned seed)
{
    std::mt19937 random(seed);
    for (int n : { 0, 1, 2, 31, 32, 63, 64, 65, 66, 127, 512, 1000, 5000 })
    {
        std::vector<Record> records((size_t)n);
        for (int i = 0; i < n; ++i)
            records[(size_t)i] = Record{ (int)(random() % (unsigned)keyRange), i };
        std::vector<Record> sorted = records;
        JobFence fence;
        qsort_internal::QSortMultiThreaded(sorted.data(), sorted.data() + sorted.size(), sorter, fence);
        CompleteFenceInternal(fence);
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_FALSE(sorter(sorted[i], sorted[i - 1])) << "n " << n << " at " << i;
        std::vector<int> before, after;
        for (const Record& r : records)
            before.push_back(r.id);
        for (const Record& r : sorted)
            after.push_back(r.id);
        std::sort(after.begin(), after.end());
        ASSERT_EQ(before, after) << "a permutation of the input, n " << n;
    }
}
}

TEST(QSortMT, JobLimitGrowsWithLog2)
{
    EXPECT_EQ(0, qsort_internal::CalculateSortJobLimit(0));
    EXPECT_EQ(0, qsort_internal::CalculateSortJobLimit(1));
    EXPECT_EQ(0, qsort_internal::CalculateSortJobLimit(63));
    EXPECT_EQ(1, qsort_internal::CalculateSortJobLimit(64));
    EXPECT_EQ(1, qsort_internal::CalculateSortJobLimit(127));
    EXPECT_EQ(3, qsort_internal::CalculateSortJobLimit(511));
    EXPECT_EQ(4, qsort_internal::CalculateSortJobLimit(512));
    EXPECT_EQ(4, qsort_internal::CalculateSortJobLimit(1u << 30));
}

TEST(QSortMT, SortsRandomArraysUnderSeveralComparators)
{
    ScopedJobQueue jobs(3);
    CheckSorts(ByKey(), 1 << 30, 1);
    CheckSorts(ByKey(), 3, 2); // many equal keys
    CheckSorts(ByKeyDescendingThenId(), 50, 3);
    // Already sorted and reversed input.
    std::vector<Record> records(5000);
    for (int i = 0; i < 5000; ++i)
        records[(size_t)i] = Record{ 5000 - i, i };
    JobFence fence;
    qsort_internal::QSortMultiThreaded(records.data(), records.data() + records.size(), ByKey(), fence);
    CompleteFenceInternal(fence);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), ByKey()));
}

TEST(QSortMT, NeverMoreThanFourJobsAndNoneBelowSixtyFour)
{
    ScopedJobQueue jobs(3);
    std::mt19937 random(7);
    for (int n : { 63, 64, 1000, 5000, 20000 })
    {
        std::vector<Record> records((size_t)n);
        for (int i = 0; i < n; ++i)
            records[(size_t)i] = Record{ (int)random(), i };
        const int before = qsort_internal::SpawnedSortJobsForTests().load();
        JobFence fence;
        qsort_internal::QSortMultiThreaded(records.data(), records.data() + records.size(), ByKey(), fence);
        CompleteFenceInternal(fence);
        const int spawned = qsort_internal::SpawnedSortJobsForTests().load() - before;
        EXPECT_LE(spawned, qsort_internal::CalculateSortJobLimit((uint32_t)n)) << n;
        if (n == 63)
            EXPECT_EQ(0, spawned);
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), ByKey()));
    }
}

TEST(QSortMT, ZeroOrOneElementMovesNothingAndTheCleanupStillRuns)
{
    ScopedJobQueue jobs(2);
    Record one{ 5, 9 };
    JobFence fence;
    qsort_internal::QSortMultiThreaded(&one, &one + 1, ByKey(), fence);
    EXPECT_FALSE(fence.IsEmpty()) << "the clean-up job is behind the fence";
    CompleteFenceInternal(fence);
    EXPECT_EQ(9, one.id);
    qsort_internal::QSortMultiThreaded(&one, &one, ByKey(), fence);
    CompleteFenceInternal(fence);
}

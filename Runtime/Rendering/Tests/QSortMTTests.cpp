/*
 * Sorts random arrays of many sizes with the multithreaded sort and checks two things each time:
 * no element belongs before its left neighbour, and the ids afterwards are exactly the ids before.
 * A sort is started with a JobFence, and its array may be read only once CompleteFenceInternal has
 * returned; each test that sorts opens a ScopedJobQueue first. The random generators have constant
 * seeds, so a failing size can be run again with the same data. The last test calls the render
 * object sorters directly on pairs of records, without sorting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/RenderObjectSorters.h"
#include "Runtime/Shaders/Material.h"

// The multithreaded introsort: ordering, permutation and the job limits.

namespace
{
// id is the record's index before the sort, which tells records with equal keys apart.
struct Record
{
    int key;
    int id;
};

// Equal keys are ties, and their relative order after a sort is not checked.
struct ByKey
{
    bool operator()(const Record& a, const Record& b) const { return a.key < b.key; }
};

// Ids are unique within an array, so no two records tie: {7, 4} comes before {7, 9}, and both come
// before {3, 0}.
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
    // Several sizes sit on either side of 32 and 64; 64 is the first size for which
    // CalculateSortJobLimit allows a job.
    for (int n : { 0, 1, 2, 31, 32, 63, 64, 65, 66, 127, 512, 1000, 5000 })
    {
        std::vector<Record> records((size_t)n);
        for (int i = 0; i < n; ++i)
            records[(size_t)i] = Record{ (int)(random() % (unsigned)keyRange), i };
        std::vector<Record> sorted = records;
        JobFence fence;
        qsort_internal::QSortMultiThreaded(sorted.data(), sorted.data() + sorted.size(), sorter, fence);
        CompleteFenceInternal(fence);
        // Asking whether the right element belongs before the left one lets ties pass. Sizes 0 and
        // 1 skip the loop.
        for (size_t i = 1; i < sorted.size(); ++i)
            ASSERT_FALSE(sorter(sorted[i], sorted[i - 1])) << "n " << n << " at " << i;
        std::vector<int> before, after;
        for (const Record& r : records)
            before.push_back(r.id);
        for (const Record& r : sorted)
            after.push_back(r.id);
        // before is ascending already, as ids were given out by index, so only after needs
        // sorting.
        std::sort(after.begin(), after.end());
        ASSERT_EQ(before, after) << "a permutation of the input, n " << n;
    }
}
}

// The values fit floor(log2 n) - 5, held between 0 and 4: 64 gives 6 - 5 = 1, 511 gives 8 - 5 = 3,
// and 1 << 30 would give 25 but stops at 4.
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
    // With 5000 records on 50 keys, about 100 share each key, so the id often decides.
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
        // The counter runs on across sorts, so only its growth counts. It is read again after the
        // fence, when the jobs of this sort are done.
        const int before = qsort_internal::SpawnedSortJobsForTests().load();
        JobFence fence;
        qsort_internal::QSortMultiThreaded(records.data(), records.data() + records.size(), ByKey(), fence);
        CompleteFenceInternal(fence);
        const int spawned = qsort_internal::SpawnedSortJobsForTests().load() - before;
        EXPECT_LE(spawned, qsort_internal::CalculateSortJobLimit((uint32_t)n)) << n;
        if (n == 63)
        {
            EXPECT_EQ(0, spawned);
        }
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), ByKey()));
    }
}

TEST(QSortMT, ZeroOrOneElementMovesNothingAndTheCleanupStillRuns)
{
    ScopedJobQueue jobs(2);
    Record one{ 5, 9 };
    JobFence fence;
    qsort_internal::QSortMultiThreaded(&one, &one + 1, ByKey(), fence);
    // Even a one-element range puts work behind the fence, so the fence has to be completed before
    // one goes out of scope. The second call passes an empty range and reuses the completed fence.
    EXPECT_FALSE(fence.IsEmpty()) << "the clean-up job is behind the fence";
    CompleteFenceInternal(fence);
    EXPECT_EQ(9, one.id);
    qsort_internal::QSortMultiThreaded(&one, &one, ByKey(), fence);
    CompleteFenceInternal(fence);
}

namespace
{
/// Records with few distinct values per key, so that every key decides somewhere.
std::vector<RenderObjectData> RandomRecords(int n, std::mt19937& random, Orvel::Material* const* materials)
{
    std::vector<RenderObjectData> records((size_t)n);
    for (int i = 0; i < n; ++i)
    {
        RenderObjectData& r = records[(size_t)i];
        // Fields not set below stay zero, so they cannot influence the order at random.
        std::memset(&r, 0, sizeof(r));
        r.sortingKey = 0x80008000u + (uint32_t)(random() % 2);
        r.renderQueue = (int16_t)(2000 + (int)(random() % 2) * 450);
        // Distances are stored negated: from 0 down to -1023.75 in steps of 0.25.
        r.sortDistance = -(float)(random() % 4096) * 0.25f;
        r.lightmapIndices = random() % 3 == 0 ? 0xFFFFFFFFu : (uint32_t)(random() % 2);
        r.staticBatchIndex = (int32_t)(random() % 3);
        r.material = materials[random() % 3];
        r.distanceSortPriority = (uint16_t)(random() % 3);
        r.sourceMaterialIndex = (uint16_t)i; // identifies the record
    }
    return records;
}

template<class Sorter>
void CheckRenderObjectSort(const Sorter& sorter, Orvel::Material* const* materials, unsigned seed)
{
    std::mt19937 random(seed);
    for (int n : { 0, 1, 31, 32, 64, 100, 1000, 5000 })
    {
        std::vector<RenderObjectData> records = RandomRecords(n, random, materials);
        JobFence fence;
        qsort_internal::QSortMultiThreaded(records.data(), records.data() + records.size(), sorter, fence);
        CompleteFenceInternal(fence);
        for (size_t i = 1; i < records.size(); ++i)
            ASSERT_FALSE(sorter(records[i], records[i - 1])) << "n " << n << " at " << i;
        std::vector<int> ids;
        for (const RenderObjectData& r : records)
            ids.push_back(r.sourceMaterialIndex);
        // The ids were the indices, so once sorted they must read 0 to n - 1 without a gap or a
        // repeat.
        std::sort(ids.begin(), ids.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(i, ids[(size_t)i]) << "a permutation of the input, n " << n;
    }
}
}

TEST(QSortMT, DeferredAndPrePassOrdersSortRandomRecords)
{
    EnsureObjectModel();
    // Entry 0 stays null, so about a third of the records have no material and the sorters must
    // order null against real materials.
    Orvel::Material* materials[3] = { nullptr };
    for (int i = 1; i < 3; ++i)
        materials[i] = static_cast<Orvel::Material*>(
            Object::Produce(ClassTraits_Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ScopedJobQueue jobs(3);
    for (bool coarse : { false, true })
    {
        CheckRenderObjectSort(RenderDeferredObjectSorter{ coarse }, materials, 11);
        CheckRenderObjectSort(RenderPrePassObjectSorter{ coarse }, materials, 12);
    }
    for (int i = 1; i < 3; ++i)
        DestroySingleObject(materials[i]);
}

TEST(QSortMT, DeferredAndPrePassKeyPrecedence)
{
    RenderObjectData base;
    std::memset(&base, 0, sizeof(base));
    base.sortingKey = 0x80008000u;
    base.renderQueue = 2000;
    base.sortDistance = -4.0f;
    base.lightmapIndices = 1;
    base.staticBatchIndex = 1;
    // Each case: a change to a that puts it before base (for both orders unless noted).
    RenderObjectData a = base;
    // One below base's key, while the later queue 2500 would put a behind base; the sorting key
    // must win.
    a.sortingKey = 0x80007FFFu;
    a.renderQueue = 2500;
    EXPECT_TRUE((RenderDeferredObjectSorter{ false }(a, base))) << "layering before queue";
    a = base;
    a.renderQueue = 1999;
    a.lightmapIndices = 7;
    EXPECT_TRUE((RenderPrePassObjectSorter{ false }(a, base))) << "queue before lightmaps";
    a = base;
    a.sortDistance = -1000.0f; // a farther bucket...
    a.lightmapIndices = 0;     // ...but an earlier lightmap
    EXPECT_TRUE((RenderDeferredObjectSorter{ false }(a, base))) << "without the coarse bucket, lightmaps decide";
    EXPECT_FALSE((RenderDeferredObjectSorter{ true }(a, base))) << "the coarse bucket puts nearer first";
    EXPECT_FALSE((RenderPrePassObjectSorter{ true }(a, base)));
    a = base;
    a.staticBatchIndex = 5;
    EXPECT_TRUE((RenderPrePassObjectSorter{ false }(a, base))) << "static batches descending";
    a = base;
    // Distances are negated, so -3 is nearer than -4. Both materials are null and count as the
    // same.
    a.sortDistance = -3.0f;
    EXPECT_TRUE((RenderDeferredObjectSorter{ false }(a, base))) << "same material: nearer first";
    a = base;
    a.distanceSortPriority = 2;
    EXPECT_TRUE((RenderPrePassObjectSorter{ false }(a, base))) << "pre-pass: higher priority first";
    EXPECT_FALSE((RenderDeferredObjectSorter{ false }(a, base))) << "deferred ignores the priority";
    // Neither record comes before the other, so the two are ties in the deferred order.
    EXPECT_FALSE((RenderDeferredObjectSorter{ false }(base, a)));
}

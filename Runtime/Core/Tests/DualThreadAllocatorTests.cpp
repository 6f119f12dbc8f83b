#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DualThreadAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Tests/FailingAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
typedef DualThreadAllocator<Heap> DualAllocator;

// A dual allocator as the manager builds one: an unlocked main heap, a locking
// thread heap and the shared bucket allocator. The tests run on the main thread.
class DualThreadAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Thread::CurrentThreadIsMainThread()); }
    void TearDown() override { dual.FrameMaintenance(true); }

    template<class F>
    static void OnWorker(F f)
    {
        std::thread worker(f);
        worker.join();
    }

    size_t Pending() const
    {
        DelayedPointerDeletionManager* manager = dual.GetDelayedDeletionManager();
        return manager != nullptr ? manager->GetPendingCount() : 0;
    }

    BucketAllocator bucket{"TestBucket", 16, 8, 4 * 1024 * 1024, 1};
    Heap mainHeap{1024 * 1024, 0, false, nullptr, "TestMain"};
    Heap threadHeap{1024 * 1024, 0, true, nullptr, "TestThread"};
    DualAllocator dual{"TestDual", &bucket, &mainHeap, &threadHeap};
};
}

TEST_F(DualThreadAllocatorTest, SmallBlocksComeFromTheBucketsUnlessOverAligned)
{
    void* small = dual.Allocate(64, 16);
    EXPECT_TRUE(bucket.Contains(small));
    EXPECT_EQ(64u, dual.GetPtrSize(small));
    void* aligned = dual.Allocate(64, 32);
    EXPECT_FALSE(bucket.Contains(aligned));
    EXPECT_TRUE(mainHeap.Contains(aligned));
    EXPECT_EQ(0u, (uintptr_t)aligned % 32);
    void* large = dual.Allocate(129, 16);
    EXPECT_TRUE(mainHeap.Contains(large));
    EXPECT_TRUE(dual.Contains(small) && dual.Contains(aligned) && dual.Contains(large));

    void* onWorker = nullptr;
    OnWorker([&] { onWorker = dual.Allocate(500, 16); });
    EXPECT_TRUE(threadHeap.Contains(onWorker));
    EXPECT_GE(dual.GetPtrSize(onWorker), 500u);

    EXPECT_EQ(mainHeap.GetAllocatedMemorySize() + threadHeap.GetAllocatedMemorySize(), dual.GetAllocatedMemorySize());
    EXPECT_TRUE(dual.CheckIntegrity());
    for (void* p : {small, aligned, large, onWorker})
        EXPECT_TRUE(dual.TryDeallocate(p));
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    EXPECT_EQ(0u, dual.GetAllocatedMemorySize());
}

TEST_F(DualThreadAllocatorTest, AMainHeapBlockFreedOnAWorkerWaitsForTheMainHeapsNextAllocation)
{
    void* keep = dual.Allocate(4096, 16); // keeps the pool alive
    void* p = dual.Allocate(512, 16);
    size_t allocated = mainHeap.GetAllocatedMemorySize();

    OnWorker([&] { dual.Deallocate(p); });
    EXPECT_EQ(1u, Pending());
    EXPECT_EQ(allocated, mainHeap.GetAllocatedMemorySize()); // still allocated

    // A request the buckets serve does not reach the main heap: nothing is released.
    void* small = dual.Allocate(100, 16);
    EXPECT_TRUE(bucket.Contains(small));
    EXPECT_EQ(1u, Pending());

    // One above 128 bytes (or aligned above 16) reaches the main heap and releases it first.
    void* next = dual.Allocate(32, 32);
    EXPECT_EQ(0u, Pending());
    EXPECT_LT(mainHeap.GetAllocatedMemorySize(), allocated);

    for (void* q : {keep, small, next})
        dual.Deallocate(q);
}

TEST_F(DualThreadAllocatorTest, FrameMaintenanceReleasesQueuedBlocksAndCleanupDropsTheQueue)
{
    void* keep = dual.Allocate(4096, 16);
    void* p = dual.Allocate(512, 16);
    size_t allocated = mainHeap.GetAllocatedMemorySize();
    OnWorker([&] { dual.Deallocate(p); });
    ASSERT_EQ(1u, Pending());

    dual.FrameMaintenance(false);
    EXPECT_EQ(0u, Pending());
    EXPECT_LT(mainHeap.GetAllocatedMemorySize(), allocated);
    EXPECT_NE(nullptr, dual.GetDelayedDeletionManager());

    dual.FrameMaintenance(true);
    EXPECT_EQ(nullptr, dual.GetDelayedDeletionManager());
    dual.Deallocate(keep);
    EXPECT_EQ(0u, threadHeap.GetAllocatedMemorySize()); // the queue's buffer went too
}

TEST_F(DualThreadAllocatorTest, MaintenanceWithNothingQueuedKeepsTheQueueAndReleasesWhatIsQueuedLater)
{
    void* keep = dual.Allocate(4096, 16);
    void* blocks[3] = {dual.Allocate(512, 16), dual.Allocate(700, 16), dual.Allocate(900, 16)};
    OnWorker([&] { dual.Deallocate(blocks[0]); });
    dual.FrameMaintenance(false);
    ASSERT_EQ(0u, Pending());
    DelayedPointerDeletionManager* manager = dual.GetDelayedDeletionManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_FALSE(manager->HasPending());
    const size_t buffer = threadHeap.GetAllocatedMemorySize();

    // Idle frames leave the queue, its buffer and the main heap as they were.
    const size_t allocated = mainHeap.GetAllocatedMemorySize();
    for (int frame = 0; frame < 3; ++frame)
        dual.FrameMaintenance(false);
    EXPECT_EQ(manager, dual.GetDelayedDeletionManager());
    EXPECT_EQ(buffer, threadHeap.GetAllocatedMemorySize());
    EXPECT_EQ(allocated, mainHeap.GetAllocatedMemorySize());

    // A block queued after them is released by the next maintenance, each time.
    for (int i = 1; i < 3; ++i)
    {
        const size_t before = mainHeap.GetAllocatedMemorySize();
        OnWorker([&] { dual.Deallocate(blocks[i]); });
        ASSERT_EQ(1u, Pending());
        EXPECT_TRUE(manager->HasPending());
        dual.FrameMaintenance(false);
        EXPECT_EQ(0u, Pending());
        EXPECT_FALSE(manager->HasPending());
        EXPECT_LT(mainHeap.GetAllocatedMemorySize(), before);
    }

    // The cleanup drops the queue with nothing queued as well.
    dual.FrameMaintenance(true);
    EXPECT_EQ(nullptr, dual.GetDelayedDeletionManager());
    dual.Deallocate(keep);
    EXPECT_EQ(0u, threadHeap.GetAllocatedMemorySize());
}

TEST_F(DualThreadAllocatorTest, AThreadHeapBlockFreedOnTheMainThreadIsReleasedAtOnce)
{
    void* p = nullptr;
    OnWorker([&] { p = dual.Allocate(1000, 16); });
    ASSERT_TRUE(threadHeap.Contains(p));
    EXPECT_TRUE(dual.TryDeallocate(p));
    EXPECT_EQ(0u, threadHeap.GetAllocatedMemorySize());
    EXPECT_EQ(nullptr, dual.GetDelayedDeletionManager());
}

TEST_F(DualThreadAllocatorTest, ReallocatingAcrossHeapsMovesTheBlockAndQueuesTheOld)
{
    char* p = (char*)dual.Allocate(300, 16);
    memset(p, 0x6B, 300);
    char* moved = nullptr;
    OnWorker([&] { moved = (char*)dual.Reallocate(p, 600, 16); });
    ASSERT_NE(nullptr, moved);
    EXPECT_TRUE(threadHeap.Contains(moved));
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(0x6B, moved[i]);
    EXPECT_EQ(1u, Pending());

    // On the main thread a thread-heap block moves into the main heap and is freed at once.
    size_t threadAllocated = threadHeap.GetAllocatedMemorySize();
    char* back = (char*)dual.Reallocate(moved, 700, 16);
    EXPECT_TRUE(mainHeap.Contains(back));
    EXPECT_EQ(0x6B, back[299]);
    EXPECT_LT(threadHeap.GetAllocatedMemorySize(), threadAllocated);
    EXPECT_EQ(1u, Pending());
    dual.Deallocate(back);
}

TEST_F(DualThreadAllocatorTest, BucketBlocksMoveToAHeapWhenTheyOutgrowTheBuckets)
{
    char* p = (char*)dual.Allocate(20, 16);
    ASSERT_TRUE(bucket.Contains(p));
    memcpy(p, "0123456789abcdefghi", 20);
    char* sameBucket = (char*)dual.Reallocate(p, 30, 16);
    EXPECT_EQ(p, sameBucket);
    char* heapBlock = (char*)dual.Reallocate(p, 1000, 16);
    ASSERT_NE(nullptr, heapBlock);
    EXPECT_TRUE(mainHeap.Contains(heapBlock));
    EXPECT_STREQ("0123456789abcdefghi", heapBlock);
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    dual.Deallocate(heapBlock);
}

TEST_F(DualThreadAllocatorTest, The129thQueuedPointerGrowsTheBufferTo256)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 129; ++i)
        blocks.push_back(dual.Allocate(256, 16));
    OnWorker([&] {
        for (int i = 0; i < 128; ++i)
            dual.Deallocate(blocks[i]);
    });
    DelayedPointerDeletionManager* manager = dual.GetDelayedDeletionManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(128u, manager->GetCapacity());
    EXPECT_EQ(128u, manager->GetPendingCount());
    EXPECT_TRUE(manager->HasPending());

    OnWorker([&] { dual.Deallocate(blocks[128]); });
    EXPECT_EQ(256u, manager->GetCapacity());
    EXPECT_EQ(129u, manager->GetPendingCount());

    manager->CleanupPendingMainThreadPointers();
    EXPECT_FALSE(manager->HasPending());
    EXPECT_EQ(0u, manager->GetPendingCount());
    EXPECT_EQ(256u, manager->GetCapacity()); // never shrinks before clean-up
    EXPECT_EQ(0u, mainHeap.GetAllocatedMemorySize());
}

// Through the memory manager: a Default block freed on a worker is queued by
// "ALLOC_DEFAULT" and released by the manager's end-of-frame upkeep.
TEST(DualThreadAllocator, TheManagersFrameMaintenanceReleasesBlocksFreedOnWorkers)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP();
    DualAllocator* defaultAllocator = static_cast<DualAllocator*>(GetMemoryManager().GetAllocator(kMemDefault));
    ASSERT_STREQ("ALLOC_DEFAULT", defaultAllocator->GetName());
    void* p = malloc_internal(4000, 16, kMemDefault, 0, __FILE__, __LINE__);
    std::thread worker([&] { free_alloc_internal(p, kMemDefault); });
    worker.join();
    DelayedPointerDeletionManager* manager = defaultAllocator->GetDelayedDeletionManager();
    ASSERT_NE(nullptr, manager);
    EXPECT_TRUE(manager->HasPending());

    GetMemoryManager().FrameMaintenance(false);
    EXPECT_FALSE(manager->HasPending());
    EXPECT_EQ(0u, manager->GetPendingCount());
}

// A worker that frees, under a dual allocator's label, a block some other
// allocator holds must not have it queued for the main heap (which would
// ignore it): the dual allocator declines, and the owner takes it.
TEST_F(DualThreadAllocatorTest, AWorkerDeclinesBlocksThatNeitherHeapHolds)
{
    Heap otherHeap{1024 * 1024, 0, true, nullptr, "TestOther"};
    DualAllocator otherDual{"TestOtherDual", nullptr, &otherHeap, &otherHeap};
    void* foreignHeapBlock = otherHeap.Allocate(4000, 16);
    void* foreignDualBlock = otherDual.Allocate(5000, 16);
    void* systemBlock = malloc(300);
    bool declined[3] = {};
    OnWorker([&] {
        declined[0] = !dual.TryDeallocate(foreignHeapBlock);
        declined[1] = !dual.TryDeallocate(foreignDualBlock);
        declined[2] = !dual.TryDeallocate(systemBlock);
    });
    EXPECT_TRUE(declined[0] && declined[1] && declined[2]);
    EXPECT_EQ(0u, Pending());
    otherHeap.Deallocate(foreignHeapBlock);
    otherDual.Deallocate(foreignDualBlock);
    free(systemBlock);
    EXPECT_EQ(0u, otherHeap.GetAllocatedMemorySize());
}

TEST(DualThreadAllocator, AFallbackBlockFreedOnAWorkerUnderTheDefaultLabelIsReleased)
{
    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    const size_t before = fallback->GetAllocatedMemorySize();
    void* p = fallback->Allocate(3000, 16);
    ASSERT_NE(nullptr, p);
    ASSERT_GT(fallback->GetAllocatedMemorySize(), before);
    std::thread worker([&] { free_alloc_internal(p, kMemDefault); });
    worker.join();
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(before, fallback->GetAllocatedMemorySize());
}

// When the pending buffer cannot grow, no block is dropped: on the main thread
// the main heap takes it at once; a worker's block waits in the fixed spill list
// and is released with the pending ones. Only a full spill list keeps a block.
TEST(DelayedPointerDeletionManager, BlocksSurviveABufferThatCannotGrow)
{
    Heap mainHeap{1024 * 1024, 0, false, nullptr, "TestMain"};
    FailingAllocator exhausted;
    DelayedPointerDeletionManager manager(&mainHeap, &exhausted);
    ASSERT_TRUE(Thread::CurrentThreadIsMainThread());

    ::testing::internal::CaptureStdout();
    void* keep = mainHeap.Allocate(8000, 16);
    const size_t withKeep = mainHeap.GetAllocatedMemorySize();
    void* onMain = mainHeap.Allocate(512, 16);
    manager.AddPointerToMainThreadDealloc(onMain);
    EXPECT_EQ(withKeep, mainHeap.GetAllocatedMemorySize());
    EXPECT_FALSE(manager.HasPending());

    const uint32_t spillable = DelayedPointerDeletionManager::kSpillCapacity;
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < spillable + 1; ++i)
        blocks.push_back(mainHeap.Allocate(64, 16));
    std::thread worker([&] {
        for (void* p : blocks)
            manager.AddPointerToMainThreadDealloc(p);
    });
    worker.join();
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 1) << log; // reported once per run
    EXPECT_EQ(spillable, manager.GetSpilledCount());
    EXPECT_TRUE(manager.HasPending());

    manager.CleanupPendingMainThreadPointers();
    EXPECT_EQ(0u, manager.GetSpilledCount());
    mainHeap.Deallocate(blocks.back()); // the one the full list could not keep
    mainHeap.Deallocate(keep);
    EXPECT_EQ(0u, mainHeap.GetAllocatedMemorySize());
}

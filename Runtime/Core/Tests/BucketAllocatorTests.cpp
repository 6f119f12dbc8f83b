#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
const size_t kLargeBlock = 4 * 1024 * 1024;

// The player's configuration: 16-byte steps, 8 buckets, one 4 MiB large block.
class BucketAllocatorTest : public ::testing::Test
{
protected:
    BucketAllocator bucket{"TestBucket", 16, 8, kLargeBlock, 1};
};
}

TEST_F(BucketAllocatorTest, RequestsGoToTheSmallestBucketThatHoldsThem)
{
    struct Case { size_t size; int index; size_t ptrSize; };
    const Case cases[] = {
        {0, 0, 16}, {1, 0, 16}, {16, 0, 16}, {17, 1, 32}, {32, 1, 32}, {33, 2, 48},
        {48, 2, 48}, {100, 6, 112}, {113, 7, 128}, {128, 7, 128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(c.index, bucket.GetBucketIndex(c.size));
        void* p = bucket.Allocate(c.size, 16);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p % 16);
        EXPECT_TRUE(bucket.Contains(p));
        EXPECT_EQ(c.ptrSize, bucket.GetPtrSize(p));
        EXPECT_EQ(1, bucket.GetBucketChunkCount(c.index));
        bucket.Deallocate(p);
    }
}

TEST_F(BucketAllocatorTest, RefusesLargeOrOverAlignedRequests)
{
    EXPECT_EQ(nullptr, bucket.Allocate(129, 16));
    EXPECT_EQ(nullptr, bucket.Allocate(16, 32));
    EXPECT_EQ(nullptr, bucket.Allocate(64, 64));
    EXPECT_NE(nullptr, bucket.Allocate(64, 8));
}

TEST_F(BucketAllocatorTest, ForeignPointersAreNotClaimed)
{
    int local = 0;
    EXPECT_FALSE(bucket.Contains(&local));
    EXPECT_EQ(0u, bucket.GetPtrSize(&local));
    EXPECT_FALSE(bucket.TryDeallocate(&local));
    void* p = bucket.Allocate(8, 16);
    EXPECT_TRUE(bucket.TryDeallocate(p));
}

TEST_F(BucketAllocatorTest, AChunkHoldsAsManySlotsAsFitAfterItsSizeWord)
{
    struct Case { size_t size; int index; int slots; };
    const Case cases[] = {{16, 0, 1023}, {48, 2, 341}, {128, 7, 127}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        std::vector<void*> blocks;
        for (int i = 0; i < c.slots; ++i)
            blocks.push_back(bucket.Allocate(c.size, 16));
        EXPECT_EQ(1, bucket.GetBucketChunkCount(c.index));

        // All slots lie in one 16 KiB chunk, past its size word, without overlap.
        std::set<uintptr_t> distinct;
        uintptr_t chunk = (uintptr_t)blocks[0] & ~(uintptr_t)(BucketAllocator::kChunkSize - 1);
        for (void* p : blocks)
        {
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(chunk, (uintptr_t)p & ~(uintptr_t)(BucketAllocator::kChunkSize - 1));
            EXPECT_GE((uintptr_t)p, chunk + 16);
            distinct.insert((uintptr_t)p);
        }
        EXPECT_EQ((size_t)c.slots, distinct.size());

        void* next = bucket.Allocate(c.size, 16);
        EXPECT_EQ(2, bucket.GetBucketChunkCount(c.index));
        bucket.Deallocate(next);
        for (void* p : blocks)
            bucket.Deallocate(p);
    }
}

TEST_F(BucketAllocatorTest, The255thChunkFailsAndStopsOnlyThatBucketFromGrowing)
{
    void* small = bucket.Allocate(16, 16); // bucket 0 takes the first chunk
    ASSERT_NE(nullptr, small);

    std::vector<void*> blocks;
    while (void* p = bucket.Allocate(128, 16))
        blocks.push_back(p);
    EXPECT_EQ(253, bucket.GetBucketChunkCount(7)); // 254 chunks in a 4 MiB block, one of them bucket 0's
    EXPECT_EQ(253u * 127u, blocks.size());
    EXPECT_FALSE(bucket.CanBucketGrow(7));
    EXPECT_EQ(nullptr, bucket.Allocate(120, 16));
    EXPECT_EQ(kLargeBlock, bucket.GetReservedMemorySize());

    // Bucket 0 keeps the slots it has; it can no longer grow once they are gone.
    EXPECT_TRUE(bucket.CanBucketGrow(0));
    std::vector<void*> smalls;
    while (void* p = bucket.Allocate(16, 16))
        smalls.push_back(p);
    EXPECT_EQ(1022u, smalls.size());
    EXPECT_FALSE(bucket.CanBucketGrow(0));

    // Freed slots are served again.
    bucket.Deallocate(blocks.back());
    EXPECT_EQ(blocks.back(), bucket.Allocate(128, 16));
}

TEST_F(BucketAllocatorTest, EverySlotOfEveryChunkOfTheBlockKeepsWhatWasWrittenIntoIt)
{
    // Two sizes in turn, so that the chunks of both buckets interleave through
    // the whole block (the last chunks lie at its end).
    std::vector<void*> blocks;
    for (size_t i = 0;; ++i)
    {
        const size_t size = i % 2 == 0 ? 48 : 128;
        void* p = bucket.Allocate(size, 16);
        if (p == nullptr)
            break;
        std::memset(p, (int)(i % 251) + 1, size);
        blocks.push_back(p);
    }
    EXPECT_EQ(254, bucket.GetBucketChunkCount(2) + bucket.GetBucketChunkCount(7));
    EXPECT_EQ(kLargeBlock, bucket.GetReservedMemorySize());
    std::set<uintptr_t> distinct(reinterpret_cast<uintptr_t*>(blocks.data()),
                                 reinterpret_cast<uintptr_t*>(blocks.data() + blocks.size()));
    EXPECT_EQ(blocks.size(), distinct.size());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const size_t size = i % 2 == 0 ? 48 : 128;
        const unsigned char* bytes = (const unsigned char*)blocks[i];
        for (size_t b = 0; b < size; ++b)
            ASSERT_EQ((unsigned char)(i % 251 + 1), bytes[b]) << "block " << i << " byte " << b;
        ASSERT_TRUE(bucket.Contains(blocks[i]));
        ASSERT_EQ(size, bucket.GetPtrSize(blocks[i]));
    }
    for (void* p : blocks)
        bucket.Deallocate(p);
}

TEST_F(BucketAllocatorTest, ReallocateKeepsTheSlotWhileItFitsAndElseMovesUp)
{
    char* p = (char*)bucket.Allocate(20, 16);
    ASSERT_NE(nullptr, p);
    memset(p, 0x5A, 20);
    EXPECT_EQ(p, bucket.Reallocate(p, 30, 16));
    EXPECT_EQ(p, bucket.Reallocate(p, 8, 16));

    char* moved = (char*)bucket.Reallocate(p, 40, 16);
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(p, moved);
    EXPECT_EQ(48u, bucket.GetPtrSize(moved));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0x5A, moved[i]);

    // No bucket holds 200 bytes: null, and the block stays where it was.
    EXPECT_EQ(nullptr, bucket.Reallocate(moved, 200, 16));
    EXPECT_EQ(48u, bucket.GetPtrSize(moved));
    EXPECT_EQ(nullptr, bucket.Reallocate(moved, 0, 16));
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
}

TEST_F(BucketAllocatorTest, StatisticsCountBucketSizes)
{
    void* a = bucket.Allocate(1, 16);
    void* b = bucket.Allocate(40, 16);
    EXPECT_EQ(16u + 48u, bucket.GetAllocatedMemorySize());
    EXPECT_EQ(kLargeBlock, bucket.GetReservedMemorySize());
    EXPECT_EQ(0u, bucket.GetBookKeepingMemorySize());
    bucket.Deallocate(a);
    bucket.Deallocate(b);
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    EXPECT_EQ(64u, bucket.GetPeakAllocatedMemorySize());
}

TEST(BucketAllocator, UnusableConfigurationsServeNothing)
{
    BucketAllocator oddStep("Odd", 24, 4, kLargeBlock, 1);
    EXPECT_EQ(nullptr, oddStep.Allocate(8, 16));
    BucketAllocator noBlocks("NoBlocks", 16, 8, kLargeBlock, 0);
    EXPECT_EQ(nullptr, noBlocks.Allocate(8, 16));
    EXPECT_FALSE(noBlocks.CanBucketGrow(0));
}

TEST(BucketAllocator, ThreadsAllocatingAndFreeingNeverShareASlot)
{
    BucketAllocator bucket("Threads", 16, 8, kLargeBlock, 1);
    const int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> corrupted(0);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<uint32_t*> mine;
            for (int round = 0; round < 200; ++round)
            {
                for (int i = 0; i < 50; ++i)
                {
                    uint32_t* p = (uint32_t*)bucket.Allocate(16 + (i % 4) * 16, 16);
                    if (p == nullptr)
                        continue;
                    p[2] = (uint32_t)t;
                    mine.push_back(p);
                }
                for (uint32_t* p : mine)
                {
                    if (p[2] != (uint32_t)t)
                        corrupted.fetch_add(1);
                    bucket.Deallocate(p);
                }
                mine.clear();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, corrupted.load());
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
}

namespace
{
// Runs body on a new thread, whose first allocator with thread caches gets its cache.
template<class Body>
void OnNewThread(Body body)
{
    std::thread thread(body);
    thread.join();
}
}

TEST(BucketAllocatorThreadCache, MagazinesStayWithinCapacityAndGoBackOnThreadCleanup)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    ASSERT_TRUE(bucket.HasThreadCaches());
    OnNewThread([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < 100; ++i)
            blocks.push_back(bucket.Allocate(16, 16));
        EXPECT_EQ(100u * 16u, bucket.GetAllocatedMemorySize());
        for (void* p : blocks)
            bucket.Deallocate(p);
        EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
        EXPECT_GT(bucket.GetThreadCachedCount(0), 0) << "this thread's frees go to its magazine";
        EXPECT_LE(bucket.GetThreadCachedCount(0), (int)BucketAllocator::kCacheCapacity);
        bucket.ThreadCleanup();
        EXPECT_EQ(0, bucket.GetThreadCachedCount(0));
        EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    });
    // Every slot is back on the shared stacks: a whole chunk's worth is served
    // without a second chunk.
    std::vector<void*> blocks;
    for (int i = 0; i < 1023; ++i)
        blocks.push_back(bucket.Allocate(16, 16));
    EXPECT_EQ(1, bucket.GetBucketChunkCount(0));
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(1023u, distinct.size());
    EXPECT_EQ(0u, distinct.count(nullptr));
    for (void* p : blocks)
        bucket.Deallocate(p);
}

// Slots given back to the shared stacks are mostly taken by other threads, and
// a slot another thread freed costs a cache miss on its link when it is handed
// out: a thread that keeps a few hundred blocks of a size alive and frees them
// gets the same slots back from its magazine, and only what passes the
// magazine's capacity goes back.
TEST(BucketAllocatorThreadCache, AThreadsLiveSetOfAFewHundredBlocksComesBackFromItsOwnMagazine)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    OnNewThread([&] {
        const int kept = 256; // the magazine's capacity
        for (int extra : {0, 40})
        {
            std::vector<void*> blocks;
            for (int i = 0; i < kept + extra; ++i)
                blocks.push_back(bucket.Allocate(64, 16));
            bucket.ThreadCleanup(); // the magazine starts empty
            for (void* p : blocks)
                bucket.Deallocate(p);
            EXPECT_LE(bucket.GetThreadCachedCount(3), kept) << extra;
            EXPECT_GT(bucket.GetThreadCachedCount(3), kept - (int)BucketAllocator::kCacheBatch) << extra;
            if (extra != 0)
                continue;
            // Every slot but those beside a chunk word (which go to the shared stack).
            std::set<void*> magazine;
            for (void* p : blocks)
                if (((uintptr_t)p & (uintptr_t)(BucketAllocator::kChunkSize - 1)) >= BucketAllocator::kChunkWordLine)
                    magazine.insert(p);
            ASSERT_GT(magazine.size(), (size_t)kept - 4);
            EXPECT_EQ((int)magazine.size(), bucket.GetThreadCachedCount(3));
            std::vector<void*> again;
            for (size_t i = 0; i < magazine.size(); ++i)
                again.push_back(bucket.Allocate(64, 16));
            EXPECT_EQ(magazine, std::set<void*>(again.begin(), again.end()));
            EXPECT_EQ(0, bucket.GetThreadCachedCount(3));
            for (void* p : again)
                bucket.Deallocate(p);
        }
        bucket.ThreadCleanup();
        EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    });
}

TEST(BucketAllocatorThreadCache, NoMagazineReusesASlotBesideItsChunkWord)
{
    // Each free reads the chunk's size word. The slot a magazine hands out first
    // is the one a thread takes and gives back over and over, and a freed slot
    // is handed out again: in the word's cache line, it would make every other
    // thread with slots of the chunk miss there.
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    OnNewThread([&] {
        for (int index = 0; index < 8; ++index)
        {
            const size_t size = 16 * (size_t)(index + 1);
            const int slots = (int)((BucketAllocator::kChunkSize - 16) / size);
            std::vector<void*> blocks;
            for (int i = 0; i < slots; ++i)
                blocks.push_back(bucket.Allocate(size, 16));
            ASSERT_EQ(1, bucket.GetBucketChunkCount(index)) << size << "-byte bucket";
            // Every kCacheBatch-th allocation came first out of a fresh magazine.
            for (int i = 0; i < slots; i += BucketAllocator::kCacheBatch)
            {
                const uintptr_t chunk = (uintptr_t)blocks[i] & ~(uintptr_t)(BucketAllocator::kChunkSize - 1);
                EXPECT_GE((uintptr_t)blocks[i], chunk + 64) << size << "-byte bucket, allocation " << i;
            }
            // A slot beside the chunk word, freed, goes to the shared stack, not the magazine.
            auto besideWord = std::find_if(blocks.begin(), blocks.end(), [](void* p) {
                return ((uintptr_t)p & (uintptr_t)(BucketAllocator::kChunkSize - 1)) < BucketAllocator::kChunkWordLine;
            });
            ASSERT_NE(blocks.end(), besideWord) << size << "-byte bucket";
            const int cached = bucket.GetThreadCachedCount(index);
            const size_t allocated = bucket.GetAllocatedMemorySize();
            bucket.Deallocate(*besideWord);
            EXPECT_EQ(cached, bucket.GetThreadCachedCount(index)) << size << "-byte bucket";
            EXPECT_EQ(allocated - size, bucket.GetAllocatedMemorySize()) << size << "-byte bucket: the slot is free";
            blocks.erase(besideWord);
            for (void* p : blocks)
                bucket.Deallocate(p);
        }
        bucket.ThreadCleanup();
    });
}

TEST(BucketAllocatorThreadCache, StatisticsAreExactWhileBlocksLiveOnOtherThreadsAndAfterTheyEnd)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    std::vector<void*> blocks;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return step >= wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++step;
        changed.notify_all();
    };

    std::thread worker([&] {
        for (int i = 0; i < 40; ++i)
            blocks.push_back(bucket.Allocate(40, 16)); // 48-byte bucket
        advance();   // step 1: the worker holds 40 blocks
        waitFor(2);  // the main thread freed half of them
        for (size_t i = 20; i < blocks.size(); ++i)
            bucket.Deallocate(blocks[i]);
        EXPECT_GT(bucket.GetThreadCachedCount(2), 0);
        advance();   // step 3: everything freed, some slots still in this thread's magazine
        waitFor(4);
    });                // the thread ends: its magazine goes back

    waitFor(1);
    EXPECT_EQ(40u * 48u, bucket.GetAllocatedMemorySize());
    for (size_t i = 0; i < 20; ++i)
        bucket.Deallocate(blocks[i]);
    EXPECT_EQ(20u * 48u, bucket.GetAllocatedMemorySize());
    advance();
    waitFor(3);
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    advance();
    worker.join();
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    EXPECT_GE(bucket.GetPeakAllocatedMemorySize(), 40u * 48u);
    EXPECT_EQ(1, bucket.GetBucketChunkCount(2));
}

TEST(BucketAllocatorThreadCache, DestroyingTheAllocatorDetachesTheCachesOfLiveThreads)
{
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return step >= wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++step;
        changed.notify_all();
    };
    auto* first = new BucketAllocator("First", 16, 8, kLargeBlock, 1);
    first->EnableThreadCaches();
    std::thread worker([&] {
        void* p = first->Allocate(16, 16);
        first->Deallocate(p);
        EXPECT_GT(first->GetThreadCachedCount(0), 0);
        advance();  // step 1
        waitFor(2); // the allocator is gone
        // The thread goes on with the next allocator that has thread caches
        // (through its cache, or the shared stacks when the manager's took it).
        BucketAllocator second("Second", 16, 8, kLargeBlock, 1);
        second.EnableThreadCaches();
        void* q = second.Allocate(16, 16);
        EXPECT_EQ(16u, second.GetAllocatedMemorySize());
        second.Deallocate(q);
        EXPECT_EQ(0u, second.GetAllocatedMemorySize());
    });
    waitFor(1);
    delete first;
    advance();
    worker.join();
}

// A thread that ends without ThreadCleanup, with slots of several sizes in its
// magazines (some full past a flush), gives every one of them back: afterwards
// another thread is served each bucket's whole chunk without a second chunk.
TEST(BucketAllocatorThreadCache, AThreadThatEndsWithSlotsInItsMagazinesGivesThemBack)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    const int kIndexes[] = { 0, 3, 7 };
    OnNewThread([&] {
        for (int index : kIndexes)
        {
            const size_t size = 16 * (size_t)(index + 1);
            const int count = index == 0 ? (int)BucketAllocator::kCacheCapacity + 40 : 90;
            std::vector<void*> blocks;
            for (int i = 0; i < count; ++i)
                blocks.push_back(bucket.Allocate(size, 16));
            for (void* p : blocks)
                bucket.Deallocate(p);
            EXPECT_GT(bucket.GetThreadCachedCount(index), 0) << size;
        }
        EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    });
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    for (int index : kIndexes)
    {
        const size_t size = 16 * (size_t)(index + 1);
        const int slots = (int)((BucketAllocator::kChunkSize - 16) / size);
        std::vector<void*> blocks;
        for (int i = 0; i < slots; ++i)
            blocks.push_back(bucket.Allocate(size, 16));
        EXPECT_EQ(1, bucket.GetBucketChunkCount(index)) << size << "-byte bucket";
        std::set<void*> distinct(blocks.begin(), blocks.end());
        EXPECT_EQ((size_t)slots, distinct.size()) << size << "-byte bucket";
        EXPECT_EQ(0u, distinct.count(nullptr)) << size << "-byte bucket";
        EXPECT_EQ((size_t)slots * size, bucket.GetAllocatedMemorySize());
        for (void* p : blocks)
            bucket.Deallocate(p);
    }
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
}

// Frees that fill a magazine past its capacity send slots back to the shared
// stacks, and allocations past what it holds fetch them again: the blocks in use
// change by exactly one block at every call on the way, across each of those
// moves, and the peak is what was in use at most plus what the magazine held.
TEST(BucketAllocatorThreadCache, StatisticsChangeByOneBlockPerCallAcrossFlushesAndRefills)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    OnNewThread([&] {
        for (int live : { (int)BucketAllocator::kCacheCapacity, (int)BucketAllocator::kCacheCapacity + 1,
                          3 * (int)BucketAllocator::kCacheCapacity + 7 })
        {
            const size_t size = 32;
            std::vector<void*> blocks;
            for (int i = 0; i < live; ++i)
            {
                blocks.push_back(bucket.Allocate(size, 16));
                ASSERT_EQ((size_t)(i + 1) * size, bucket.GetAllocatedMemorySize()) << live << ", allocation " << i;
            }
            const size_t peak = bucket.GetPeakAllocatedMemorySize();
            EXPECT_GE(peak, (size_t)live * size);
            const int chunks = bucket.GetBucketChunkCount(1);
            for (int i = 0; i < live; ++i)
            {
                bucket.Deallocate(blocks[i]);
                ASSERT_EQ((size_t)(live - i - 1) * size, bucket.GetAllocatedMemorySize()) << live << ", free " << i;
                ASSERT_LE(bucket.GetThreadCachedCount(1), (int)BucketAllocator::kCacheCapacity);
            }
            EXPECT_EQ(peak, bucket.GetPeakAllocatedMemorySize()) << live << ": frees move no peak";
            // Again, now from the magazine and the batches it flushed.
            std::set<void*> again;
            for (int i = 0; i < live; ++i)
            {
                again.insert(bucket.Allocate(size, 16));
                ASSERT_EQ((size_t)(i + 1) * size, bucket.GetAllocatedMemorySize()) << live << ", again " << i;
            }
            EXPECT_EQ((size_t)live, again.size());
            EXPECT_EQ(0u, again.count(nullptr));
            EXPECT_EQ(chunks, bucket.GetBucketChunkCount(1)) << live << ": every freed slot came back";
            for (void* p : again)
                bucket.Deallocate(p);
            const int cached = bucket.GetThreadCachedCount(1);
            bucket.ThreadCleanup();
            EXPECT_EQ(0u, bucket.GetAllocatedMemorySize()) << live << ", " << cached << " slots went back";
            EXPECT_EQ(0, bucket.GetThreadCachedCount(1));
        }
    });
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
}

// Blocks one thread took and another freed go to the freeing thread's magazines
// and serve its next requests; the blocks the first thread still holds are
// never among them, and the counts stay exact on both sides.
TEST(BucketAllocatorThreadCache, BlocksFreedByAnotherThreadServeThatThreadWithoutTouchingLiveOnes)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    std::mutex lock;
    std::condition_variable changed;
    int step = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return step >= wanted; });
    };
    auto advance = [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++step;
        changed.notify_all();
    };
    const int kGiven = 600, kKept = 100;
    const size_t kSizes[] = { 16, 48, 128 };
    std::vector<void*> given, kept;
    std::thread taker([&] {
        for (int i = 0; i < kGiven + kKept; ++i)
        {
            const size_t size = kSizes[i % 3];
            void* p = bucket.Allocate(size, 16);
            memset(p, 0xA0 + (int)(i % 3), size);
            (i < kGiven ? given : kept).push_back(p);
        }
        advance(); // step 1
        waitFor(2);
        for (size_t i = 0; i < kept.size(); ++i)
        {
            const size_t size = kSizes[(kGiven + i) % 3];
            const unsigned char* bytes = (const unsigned char*)kept[i];
            EXPECT_TRUE(std::all_of(bytes, bytes + size, [&](unsigned char b) { return b == 0xA0 + (kGiven + i) % 3; }))
                << "kept block " << i;
            bucket.Deallocate(kept[i]);
        }
    });
    waitFor(1);
    const int chunks[] = { bucket.GetBucketChunkCount(0), bucket.GetBucketChunkCount(2), bucket.GetBucketChunkCount(7) };
    size_t givenBytes = 0, keptBytes = 0;
    for (int i = 0; i < kGiven + kKept; ++i)
        (i < kGiven ? givenBytes : keptBytes) += kSizes[i % 3];
    std::thread freer([&] {
        for (void* p : given)
            bucket.Deallocate(p);
        EXPECT_EQ(keptBytes, bucket.GetAllocatedMemorySize());
        EXPECT_GT(bucket.GetThreadCachedCount(0) + bucket.GetThreadCachedCount(2) + bucket.GetThreadCachedCount(7), 0);
        const std::set<void*> keptSet(kept.begin(), kept.end());
        std::vector<void*> mine;
        for (int i = 0; i < kGiven; ++i)
        {
            const size_t size = kSizes[i % 3];
            void* p = bucket.Allocate(size, 16);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(0u, keptSet.count(p)) << "allocation " << i << " is a block the other thread holds";
            memset(p, 0x5F, size);
            mine.push_back(p);
        }
        EXPECT_EQ((size_t)kGiven, std::set<void*>(mine.begin(), mine.end()).size());
        EXPECT_EQ(givenBytes + keptBytes, bucket.GetAllocatedMemorySize());
        for (void* p : mine)
            bucket.Deallocate(p);
    });
    freer.join();
    EXPECT_EQ(keptBytes, bucket.GetAllocatedMemorySize());
    advance(); // step 2
    taker.join();
    EXPECT_EQ(0u, bucket.GetAllocatedMemorySize());
    EXPECT_EQ(chunks[0], bucket.GetBucketChunkCount(0)) << "the freed slots served the second thread";
    EXPECT_EQ(chunks[1], bucket.GetBucketChunkCount(2));
    EXPECT_EQ(chunks[2], bucket.GetBucketChunkCount(7));
}

#if ORVEL_DEBUG_ASSERTIONS
// A small block freed twice lies twice in its thread's magazine: it would be
// handed out to two owners, and the link the second one writes over breaks the
// magazine where it is next walked, when the thread's cache goes back at its
// end, far from the fault (a test program that destroyed an object twice died
// so at exit). The second free stops the program where it happens.
TEST(BucketAllocatorThreadCacheDeathTest, ASlotFreedTwiceStopsAtTheSecondFree)
{
    BucketAllocator bucket("Cached", 16, 8, kLargeBlock, 1);
    bucket.EnableThreadCaches();
    EXPECT_DEATH(OnNewThread([&] {
                     void* kept = bucket.Allocate(32, 16);
                     void* twice = bucket.Allocate(32, 16);
                     bucket.Deallocate(twice);
                     bucket.Deallocate(kept);
                     bucket.Deallocate(twice);
                 }),
                 "Debug assertion failed: .*BucketAllocatorInline.h");
}
#endif

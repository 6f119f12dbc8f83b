/*
 * Drives a heap that serves requests from TLSF pools, from separate large allocations or from an
 * optional bucket allocator, and uses the pool and large counters to see which of them took a
 * request. The usual pattern is to build a heap, allocate, compare the totals with the sizes
 * reported for single pointers, then free the blocks and expect the counters back at zero.
 * Refusals by the system are forced through static state on LowLevelAllocator, which outlives a
 * heap, so the tests that use it hold a guard that clears it. The last two tests share one heap
 * between threads.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/tlsf/tlsf.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> TestHeap;

const unsigned int kMiB = 1024 * 1024;

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int CountHeapOccurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Makes sure no forced failure leaks out of a test.
struct ForcedFailureReset
{
    // A failed ASSERT returns early from the test body; the destructor still runs then, so
    // leftover refusals cannot hit the heap of a later test.
    ~ForcedFailureReset() { LowLevelAllocator::FailNextAllocations(0); }
};
}

TEST(DynamicHeapAllocator, QuarterPoolRequestBecomesLargeWhileOneByteLessMakesANewPool)
{
    TestHeap heap(4 * kMiB, 0, true, nullptr, "TEST_HEAP");

    // Fill the first pool with blocks below a quarter of the pool size until the next one
    // would need a second pool.
    std::vector<void*> blocks;
    // Four blocks take 3,600,000 of the pool's 4,194,304 bytes, so the fifth needs a second pool.
    // The hole left behind is under 600,000 bytes and can serve neither of the two requests made
    // after the loop.
    for (;;)
    {
        void* p = heap.Allocate(900000, 16);
        ASSERT_NE(p, nullptr);
        if (heap.GetPoolCount() > 1)
        {
            heap.Deallocate(p); // its pool goes with it
            break;
        }
        blocks.push_back(p);
    }
    ASSERT_EQ(heap.GetPoolCount(), 1);

    // A quarter of 4 MiB is exactly 1,048,576 bytes. From that size on, a request that no pool can
    // hold gets an allocation of its own, and its recorded size is exactly what was asked for.
    void* large = heap.Allocate(1048576, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetPtrSize(large), 1048576u);

    // One byte below the quarter still counts as a pool request, so a second pool is made. A pool
    // block may be larger than the request, hence the check for at least this size.
    void* pooled = heap.Allocate(1048575, 16);
    ASSERT_NE(pooled, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    EXPECT_GE(heap.GetPtrSize(pooled), 1048575u);

    heap.Deallocate(large);
    heap.Deallocate(pooled);
    for (void* p : blocks)
        heap.Deallocate(p);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

TEST(DynamicHeapAllocator, CountersFollowPoolBlocksAndTheLastFreeReleasesThePool)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    void* a = heap.Allocate(16, 16); // no bucket allocator: served from a pool
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedMemorySize(), kMiB);
    // The total counts the real TLSF block size, which may exceed the 16 bytes requested.
    EXPECT_EQ(heap.GetAllocatedMemorySize(), tlsf_block_size(a));
    EXPECT_TRUE(heap.Contains(a));

    void* b = heap.Allocate(5000, 64);
    EXPECT_EQ((uintptr_t)b % 64, 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), tlsf_block_size(a) + tlsf_block_size(b));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
    // Read while both blocks are live, because the peak must keep this value after the frees below
    // bring the current total to zero.
    const size_t peak = heap.GetPeakAllocatedMemorySize();

    heap.Deallocate(a);
    // The pool still holds b, so freeing a gives nothing back; the pool goes only with its last
    // block.
    EXPECT_EQ(heap.GetReservedMemorySize(), kMiB);
    EXPECT_TRUE(heap.TryDeallocate(b));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), peak);

    // An address the heap never handed out is refused without an error and has size 0, while null
    // counts as successfully freed.
    int local = 0;
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_TRUE(heap.TryDeallocate(nullptr));
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_EQ(heap.GetPtrSize(&local), 0u);
}

namespace
{
// How many pages of [from, to) are resident.
size_t ResidentPages(const char* from, const char* to)
{
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    // mincore needs a page-aligned start, so the range is widened to whole pages. With 4096-byte
    // pages, 5000 to 9000 becomes 4096 to 12288, which is two pages.
    const uintptr_t begin = (uintptr_t)from & ~(page - 1);
    const uintptr_t end = ((uintptr_t)to + page - 1) & ~(page - 1);
    std::vector<unsigned char> resident((end - begin) / page);
    // A failed query returns the largest size_t, which cannot be a real page count; the caller has
    // to rule it out before comparing two results.
    if (mincore((void*)begin, end - begin, resident.data()) != 0)
        return (size_t)-1;
    size_t count = 0;
    // The lowest bit of each byte tells whether the page is resident, so the other bits are masked
    // off.
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}
}

// A pool is reserved, not used: filling the front of a pool makes no page of
// its far part resident, and every block holds what was written.
TEST(DynamicHeapAllocator, FillingTheFrontOfAPoolLeavesItsFarPartAlone)
{
    TestHeap heap(8 * kMiB, 0, false, nullptr, "TEST_HEAP");
    const size_t kBlock = 1000;
    std::vector<char*> blocks;
    // This request creates the pool, and its address stands for the pool's front. The range from 2
    // MiB to 7 MiB past it lies inside the 8 MiB pool.
    char* first = (char*)heap.Allocate(kBlock, 16);
    ASSERT_NE(first, nullptr);
    blocks.push_back(first);
    // The pool's memory may have been used before (the system allocator hands
    // out what was freed): what counts is that serving blocks adds nothing there.
    const size_t farBefore = ResidentPages(first + 2 * kMiB, first + 7 * kMiB);
    ASSERT_NE(farBefore, (size_t)-1);
    for (int i = 1; i < 1000; ++i)
    {
        char* p = (char*)heap.Allocate(kBlock, 16);
        ASSERT_NE(p, nullptr);
        blocks.push_back(p);
    }
    for (int i = 0; i < 1000; ++i)
        memset(blocks[i], i & 0xff, kBlock);
    ASSERT_EQ(heap.GetPoolCount(), 1);
    // A thousand blocks with their headers need a little over 1,000,000 bytes. The limit of
    // 1,572,864 keeps them at least 512 KiB short of the observed range, so writing to them cannot
    // make its pages resident.
    ASSERT_LT(blocks.back() + kBlock - first, 2 * (ptrdiff_t)kMiB - 512 * 1024);
    // Steps of 97 sample each block at 11 offsets, 0 to 970. Checking only after all blocks are
    // written reveals a block that overlaps a later one.
    for (int i = 0; i < 1000; ++i)
        for (size_t at = 0; at < kBlock; at += 97)
            ASSERT_EQ((unsigned char)blocks[i][at], (unsigned char)(i & 0xff)) << i;
    EXPECT_EQ(farBefore, ResidentPages(first + 2 * kMiB, first + 7 * kMiB));

    // A block freed and served again stays writable.
    heap.Deallocate(blocks[10]);
    char* again = (char*)heap.Allocate(kBlock, 16);
    ASSERT_NE(again, nullptr);
    memset(again, 0x5a, kBlock);
    EXPECT_EQ((unsigned char)again[kBlock - 1], 0x5a);
    // The old address of blocks[10] was already freed and may now belong to again, so it is
    // skipped here and released once through again.
    for (char* p : blocks)
        if (p != blocks[10])
            heap.Deallocate(p);
    heap.Deallocate(again);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// Copies of a game object ask for their parts one after another, 16-aligned.
TEST(DynamicHeapAllocator, RunsOfAlignedRequestsAreAlignedSizedAndCounted)
{
    // The ten sizes add up to 2,249 bytes, so 50 rounds ask for 112,450 bytes. That fits well
    // within one 1 MiB pool, which the single-pool check and the gap check below depend on.
    const size_t sizes[] = { 232, 368, 128, 120, 56, 64, 24, 240, 1000, 17 };
    TestHeap heap(1 * kMiB, 0, false, nullptr, "TEST_HEAP");
    std::vector<std::pair<void*, size_t>> blocks;
    size_t counted = 0;
    for (int round = 0; round < 50; ++round)
    {
        for (size_t size : sizes)
        {
            void* p = heap.Allocate(size, 16);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % 16, 0u) << "size " << size;
            EXPECT_TRUE(heap.Contains(p));
            EXPECT_GE(heap.GetPtrSize(p), size);
            EXPECT_EQ(heap.GetPtrSize(p), tlsf_block_size(p));
            // The fill byte is the block's index modulo 256, taken before the block is added to
            // the list; the final content check relies on this.
            memset(p, (int)(blocks.size() & 0xff), size);
            counted += heap.GetPtrSize(p);
            blocks.push_back({ p, size });
        }
    }
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), counted);
    EXPECT_EQ(heap.GetNumberOfAllocations(), (int)blocks.size());
    // One pool cut front to back: each block starts one 8-byte header after the end
    // of the one before, with no free gap between them.
    // Blocks as large as the request allows while ending 8 bytes before an aligned
    // address; above 512 bytes the class step keeps sizes on multiples of 16.
    const size_t blockSizes[] = { 232, 376, 136, 120, 56, 72, 24, 248, 1016, 24 };
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(heap.GetPtrSize(blocks[i].first), blockSizes[i % 10]) << "size " << blocks[i].second;
    for (size_t i = 1; i < blocks.size(); ++i)
    {
        const char* previous = (const char*)blocks[i - 1].first;
        EXPECT_EQ((const char*)blocks[i].first, previous + heap.GetPtrSize(blocks[i - 1].first) + 8) << "block " << i;
    }
    EXPECT_TRUE(heap.CheckIntegrity());

    // Half of them freed and asked for again: the holes serve them, aligned.
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        // The size has to be read before the block is freed, as the pointer means nothing to the
        // heap afterwards.
        counted -= heap.GetPtrSize(blocks[i].first);
        heap.Deallocate(blocks[i].first);
    }
    EXPECT_EQ(heap.GetAllocatedMemorySize(), counted);
    for (size_t i = 0; i < blocks.size(); i += 2)
    {
        void* p = heap.Allocate(blocks[i].second, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        EXPECT_GE(heap.GetPtrSize(p), blocks[i].second);
        memset(p, (int)(i & 0xff), blocks[i].second);
        counted += heap.GetPtrSize(p);
        blocks[i].first = p;
    }
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), counted);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Odd entries still hold the byte from the first pass and even ones the byte written after
        // the refill. Both equal the index modulo 256, so a refilled hole that ran into its
        // neighbour would show at a first or last byte.
        const unsigned char* bytes = (const unsigned char*)blocks[i].first;
        EXPECT_EQ(bytes[0], (unsigned char)(i & 0xff));
        EXPECT_EQ(bytes[blocks[i].second - 1], (unsigned char)(i & 0xff));
    }
    for (auto& block : blocks)
        heap.Deallocate(block.first);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, SplitSizeSeparatesThePoolLists)
{
    // With the split at 1024, the requests for 100 and 1000 bytes share one pool and 2000 bytes
    // gets another. Each pool is released with its own last block, whatever the other one still
    // holds.
    TestHeap heap(1 * kMiB, 1024, false, nullptr, "TEST_HEAP");
    void* small = heap.Allocate(100, 16);
    void* big = heap.Allocate(2000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    void* small2 = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2);
    heap.Deallocate(small);
    heap.Deallocate(small2);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, RefusedPoolsAreRetriedAtHalfSizeDownToTwiceTheRequest)
{
    ForcedFailureReset reset;
    struct Case { int failures; size_t request; size_t reserved; int pools; int large; };
    // Each refusal halves the next try: one leaves 2 MiB, two leave 1 MiB, still far above twice
    // 1,000 bytes. In the last case twice 700,000 is 1,400,000, more than 1,048,576, so halving
    // stops and only the request itself is reserved.
    const Case cases[] = {
        { 1, 1000, 2 * kMiB, 1, 0 },
        { 2, 1000, 1 * kMiB, 1, 0 },
        // 4 MiB and 2 MiB refused; 1 MiB is not above twice 700,000: a large allocation.
        { 2, 700000, 700000, 0, 1 },
    };
    for (const Case& c : cases)
    {
        TestHeap heap(4 * kMiB, 0, true, nullptr, "TEST_HEAP");
        LowLevelAllocator::FailNextAllocations(c.failures);
        void* p = heap.Allocate(c.request, 16);
        ASSERT_NE(p, nullptr);
        // Nothing pending means that this request used up the forced refusals, so the reserved
        // size really results from them and none reaches the next case.
        EXPECT_EQ(LowLevelAllocator::GetPendingFailures(), 0);
        EXPECT_EQ(heap.GetReservedMemorySize(), c.reserved) << c.failures << " failures, " << c.request;
        EXPECT_EQ(heap.GetPoolCount(), c.pools);
        EXPECT_EQ(heap.GetLargeAllocationCount(), c.large);
        heap.Deallocate(p);
        EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    }
}

TEST(DynamicHeapAllocator, LargeAllocationProbesFourTimesBeforeGivingUp)
{
    ForcedFailureReset reset;
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");

    // 600,000 bytes is over a quarter of the 1 MiB pool size, so this goes straight to a large
    // allocation. Five refusals cover the four reported probes and the last attempt, after which
    // the heap gives up.
    LowLevelAllocator::FailNextAllocations(5);
    ::testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    void* p = heap.Allocate(600000, 16);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(p, nullptr);
    // The lower bound on the time shows that the heap waits between attempts instead of retrying
    // at once.
    EXPECT_GE(seconds, 0.5);
    std::string expected;
    for (int i = 1; i <= 4; ++i)
        expected += "DynamicHeapAllocator allocation probe " + std::to_string(i) +
                    " failed - Could not get memory for large allocation 600000.\n";
    expected += "DynamicHeapAllocator out of memory - Could not get memory for large allocation 600000!\n";
    // The whole output is compared, so the order, the wording and the number of lines are all
    // fixed, including the full stop on probes and the exclamation mark on the final line.
    EXPECT_EQ(out, expected);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);

    // The fifth attempt succeeds: four probe lines, no out-of-memory line.
    LowLevelAllocator::FailNextAllocations(4);
    ::testing::internal::CaptureStdout();
    p = heap.Allocate(600000, 16);
    const std::string out2 = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountHeapOccurrences(out2, "allocation probe"), 4);
    EXPECT_EQ(CountHeapOccurrences(out2, "out of memory"), 0);
    heap.Deallocate(p);
}

TEST(DynamicHeapAllocator, LargeAllocationsKeepTheirRequestedSizeAndAlignment)
{
    TestHeap heap(1 * kMiB, 0, false, nullptr, "TEST_HEAP");
    for (int align : { 16, 64, 4096 })
    {
        char* p = (char*)heap.Allocate(300001, align);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % align, 0u);
        EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
        EXPECT_EQ(heap.GetPtrSize(p), 300001u);
        EXPECT_TRUE(heap.Contains(p));
        // A large allocation is recognised by its start address only; an address inside it is not
        // found.
        EXPECT_FALSE(heap.Contains(p + 16));
        EXPECT_EQ(heap.GetAllocatedMemorySize(), 300001u);
        EXPECT_EQ(heap.GetReservedMemorySize(), 300001u);
        // Bookkeeping is the worst-case alignment padding plus 8 bytes: 15 + 8 = 23 for alignment
        // 16, and 4095 + 8 = 4103 for 4096. The reserved size leaves it out.
        EXPECT_EQ(heap.GetBookKeepingMemorySize(), (size_t)align - 1 + 8);
        memset(p, 1, 300001);
        heap.Deallocate(p);
        EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
        EXPECT_EQ(heap.GetBookKeepingMemorySize(), 0u);
    }
}

TEST(DynamicHeapAllocator, ReallocateKeepsTheContentWhereverTheBlockGoes)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    char* p = (char*)heap.Allocate(100, 16);
    for (int i = 0; i < 100; ++i)
        p[i] = (char)i;

    char* grown = (char*)heap.Reallocate(p, 5000, 16); // in place: the rest of the pool is free
    EXPECT_EQ(grown, p);
    char* large = (char*)heap.Reallocate(grown, 1500000, 16); // larger than a pool: a large allocation
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    // Only the first 50 bytes can survive the shrink, and the new block must follow the alignment
    // of this call, not that of the earlier ones.
    char* back = (char*)heap.Reallocate(large, 50, 32); // into a pool again
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((uintptr_t)back % 32, 0u);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(back[i], (char)i);

    // Size 0 frees the block and returns null, so back is dead from here. The reverse case, a null
    // pointer with a size, acts as a plain allocation.
    EXPECT_EQ(heap.Reallocate(back, 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    void* fresh = heap.Reallocate(nullptr, 10, 16);
    EXPECT_NE(fresh, nullptr);
    heap.Deallocate(fresh);
}

TEST(DynamicHeapAllocator, FailedReallocateLeavesTheBlockAlone)
{
    ForcedFailureReset reset;
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    // Above a quarter of 1 MiB (262,144 bytes), so the block is a large allocation and its
    // recorded size is exact.
    char* p = (char*)heap.Allocate(300000, 16);
    ASSERT_NE(p, nullptr);
    memset(p, 0x3C, 300000);

    // Five refusals use up every attempt at the new large allocation. The old block may be
    // released only once a new one exists, so after the null result p is still owned by the caller
    // and must be freed.
    LowLevelAllocator::FailNextAllocations(5);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(heap.Reallocate(p, 400000, 16), nullptr);
    ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(heap.Contains(p));
    EXPECT_EQ(heap.GetPtrSize(p), 300000u);
    EXPECT_EQ(p[299999], 0x3C);
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, OverflowingSizesAreRefused)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    // A large allocation at alignment 16 adds 23 bytes. For SIZE_MAX - 20 that sum would wrap
    // round to 2, and a tiny block would pass for a huge one, so the request has to be refused
    // before any memory is asked for.
    for (size_t size : { SIZE_MAX - 3, SIZE_MAX - 20 })
    {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(heap.Allocate(size, 16), nullptr);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("Size overflow in allocator."), std::string::npos);
    }
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, CheckIntegrityReportsACorruptedPool)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    char* a = (char*)heap.Allocate(64, 16);
    char* b = (char*)heap.Allocate(64, 16);
    // Block b stays allocated, which keeps the pool alive and the header of the freed block
    // readable.
    heap.Deallocate(a);
    EXPECT_TRUE(heap.CheckIntegrity());

    size_t* sizeWord = (size_t*)(a - 8); // the freed block's size and state bits
    // In TLSF the lowest bit of this word marks a block as free. Clearing it makes the block claim
    // to be in use while the pool's other records still say free. The saved word must go back
    // before b is freed, because that free looks at its neighbours.
    const size_t saved = *sizeWord;
    *sizeWord &= ~(size_t)1;
    EXPECT_FALSE(heap.CheckIntegrity());
    *sizeWord = saved;
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(b);
}

TEST(DynamicHeapAllocator, BlockCountWalkersCountBlocksByLogSize)
{
    // The 8 extra bytes leave room to round the start up to a multiple of 8 and still have the
    // full 64 KiB inside the vector.
    std::vector<char> memory(64 * 1024 + 8);
    tlsf_t tlsf = tlsf_create((void*)(((uintptr_t)memory.data() + 7) & ~(uintptr_t)7), 64 * 1024);
    void* x = tlsf_malloc(tlsf, 40);   // 40 bytes: log2 5
    void* y = tlsf_malloc(tlsf, 3000); // 3000 bytes: log2 11
    (void)x;
    (void)y;

    // The slots run from 0 to 7. 40 lies between 32 and 64 and lands in slot 5, while 3000 would
    // need slot 11 and so exercises the upper limit.
    int used[8] = {};
    TestHeap::BlockCounts usedCounts = { used, 8 };
    tlsf_walk_heap(tlsf, TestHeap::UsedBlockCount, &usedCounts);
    EXPECT_EQ(used[5], 1);
    EXPECT_EQ(used[7], 1); // clamped to n - 1

    int freeCounts[32] = {};
    TestHeap::BlockCounts free = { freeCounts, 32 };
    tlsf_walk_heap(tlsf, TestHeap::FreeBlockCount, &free);
    int totalFree = 0;
    for (int c : freeCounts)
        totalFree += c;
    EXPECT_EQ(totalFree, 1);
    // The control data and the two blocks leave less than 65,536 but more than 32,768 bytes in one
    // piece, which gives log2 15.
    EXPECT_EQ(freeCounts[15], 1); // the rest of a 64 KiB pool
}

TEST(DynamicHeapAllocator, SmallRequestsGoToTheBucketAllocatorFirst)
{
    BucketAllocator bucket("TEST_BUCKET", 16, 8, 4 * kMiB, 1);
    TestHeap heap(1 * kMiB, 0, true, &bucket, "TEST_HEAP");

    char* small = (char*)heap.Allocate(40, 16);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(bucket.Contains(small));
    EXPECT_TRUE(heap.Contains(small));
    // The bucket serves 40 bytes from a 48-byte block, 48 being the next multiple of 16.
    EXPECT_EQ(heap.GetPtrSize(small), 48u);
    EXPECT_EQ(heap.GetPoolCount(), 0);

    void* aligned = heap.Allocate(40, 32); // alignment above 16: a pool
    EXPECT_FALSE(bucket.Contains(aligned));
    EXPECT_EQ(heap.GetPoolCount(), 1);

    // Seven bytes include the terminator, so the string comparison after the move is valid. The
    // move has to copy the text into a pool block and give the old block back to the bucket.
    memcpy(small, "bucket", 7);
    char* moved = (char*)heap.Reallocate(small, 500, 16);
    ASSERT_NE(moved, nullptr);
    EXPECT_FALSE(bucket.Contains(moved));
    EXPECT_STREQ(moved, "bucket");
    EXPECT_EQ(bucket.GetAllocatedMemorySize(), 0u);

    heap.Deallocate(moved);
    heap.Deallocate(aligned);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, LockingHeapServesManyThreads)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&heap, t]() {
            // The thread number as seed gives each thread its own repeatable sequence of requests,
            // although the way the threads interleave still varies.
            std::mt19937 random(t);
            std::vector<std::pair<char*, size_t>> live;
            for (int i = 0; i < 3000; ++i)
            {
                if (live.size() < 50 && random() % 3 != 0)
                {
                    // About one request in 64 is 300,000 bytes, above a quarter of the pool size,
                    // so large allocations and pool blocks are made and freed at the same time.
                    const size_t size = random() % 64 == 0 ? 300000 : 1 + random() % 4000;
                    char* p = (char*)heap.Allocate(size, 16);
                    ASSERT_NE(p, nullptr);
                    memset(p, t, size);
                    live.push_back({ p, size });
                }
                else if (!live.empty())
                {
                    const size_t index = random() % live.size();
                    // The last byte still holds this thread's number unless another thread was
                    // given overlapping memory.
                    ASSERT_EQ(live[index].first[live[index].second - 1], (char)t);
                    heap.Deallocate(live[index].first);
                    live.erase(live.begin() + (long)index);
                }
            }
            for (auto& block : live)
                heap.Deallocate(block.first);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The totals are meaningful only after the joins, when every thread has freed the blocks it
    // still held.
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// The memory statistics are read on one thread while another allocates from
// the locking heap (the thread heap of a dual allocator): each read is taken
// under the heap's lock and sees a count some moment of the heap had.
TEST(DynamicHeapAllocator, CountersReadWhileAnotherThreadAllocatesAreWholeValues)
{
    TestHeap heap(1 * kMiB, 0, true, nullptr, "TEST_HEAP");
    std::atomic<bool> done(false);
    std::thread worker([&heap, &done]() {
        for (int i = 0; i < 2000; ++i)
        {
            void* p = heap.Allocate(64 + (size_t)(i % 7) * 16, 16);
            ASSERT_NE(p, nullptr);
            heap.Deallocate(p);
        }
        done = true;
    });
    size_t reads = 0;
    // The second condition forces at least one round of reads even if the worker finishes first.
    while (!done.load() || reads == 0)
    {
        // The two values are read under separate locks and in no fixed order, so the peak may be
        // read before the first allocation and the total after it. The margin of 256 covers one
        // block, for which at most 64 + 6 * 16 = 160 bytes are requested.
        EXPECT_LE(heap.GetAllocatedMemorySize(), heap.GetPeakAllocatedMemorySize() + 256);
        EXPECT_GE(heap.GetNumberOfAllocations(), 0);
        // The worker frees each block before asking for the next, so no more than one is ever
        // live.
        EXPECT_LE(heap.GetNumberOfAllocations(), 1);
        (void)heap.GetReservedMemorySize();
        (void)heap.GetBookKeepingMemorySize();
        ++reads;
    }
    worker.join();
    EXPECT_EQ(0u, heap.GetAllocatedMemorySize());
    EXPECT_EQ(0, heap.GetNumberOfAllocations());
}

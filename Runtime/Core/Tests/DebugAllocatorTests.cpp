/*
 * Exercises an allocator that sets blocks against a page boundary, at their end or their start, so
 * that a stray access on that side faults at once. The first tests check placement, sizes and
 * counters in the running process. The death tests each make one bad write in a child process and
 * expect it to die. Placement alternates from one allocation to the next, so tests that need a
 * given side go through AllocatePlaced.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/DebugAllocator.h"
#include "Runtime/Core/Misc/Sanitizers.h"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Allocates until a block with the wanted placement comes out.
char* AllocatePlaced(DebugAllocator& allocator, size_t size, int align, bool endPlaced)
{
    // With alternating placement the second try fits at the latest. A null result also ends the
    // loop, leaving the caller to assert on it.
    for (;;)
    {
        char* p = (char*)allocator.Allocate(size, align);
        if (p == nullptr || DebugAllocator::IsEndPlaced(p) == endPlaced)
            return p;
        allocator.Deallocate(p);
    }
}

#if ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER
// The address and thread sanitizers take the fault themselves and exit.
#define EXPECT_FAULT(statement) EXPECT_DEATH(statement, "")
#else
#define EXPECT_FAULT(statement) EXPECT_EXIT(statement, ::testing::KilledBySignal(SIGSEGV), "")
#endif
}

TEST(DebugAllocator, PlacementAlternatesAndBlocksKeepTheirSize)
{
    DebugAllocator allocator("TEST_DEBUG");
    const size_t page = (size_t)getpagesize();
    bool previousEnd = false;
    for (int i = 0; i < 6; ++i)
    {
        const size_t size = 64 + (size_t)i * 100;
        char* p = (char*)allocator.Allocate(size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        if (i > 0)
        {
            EXPECT_NE(DebugAllocator::IsEndPlaced(p), previousEnd) << "allocation " << i;
        }
        previousEnd = DebugAllocator::IsEndPlaced(p);
        // The gap between the block's end and the next page boundary comes only from alignment:
        // 164 bytes aligned to 16 leave 12. The outer remainder turns an exact fit into 0 instead
        // of a whole page.
        if (previousEnd)
            EXPECT_LE((page - ((uintptr_t)p + size) % page) % page, 15u); // ends right before the last page
        else
            EXPECT_EQ((uintptr_t)p % page, 0u); // starts right after the first page
        EXPECT_TRUE(allocator.Contains(p));
        EXPECT_EQ(allocator.GetPtrSize(p), size);
        // Filling the full size would fault if any part of the block lay on a protected page.
        memset(p, 0x77, size);
        allocator.Deallocate(p);
    }
    int local[4] = {};
    EXPECT_FALSE(allocator.Contains(&local[2]));
    EXPECT_FALSE(allocator.Contains(nullptr));
}

TEST(DebugAllocator, CountersAndReallocation)
{
    DebugAllocator allocator("TEST_DEBUG");
    DebugAllocator next("TEST_DEBUG_NEXT");
    EXPECT_EQ(next.GetAllocatorIdentifier(), allocator.GetAllocatorIdentifier() + 1);
    const size_t page = (size_t)getpagesize();
    char* p = (char*)allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 64, 0u);
    // Size, alignment, three pages and 15 spare bytes, rounded up to whole pages. With 4096-byte
    // pages, 12467 becomes 16384, of which 16284 count as bookkeeping.
    const size_t length = (100 + 64 + 3 * page + 15 + page - 1) / page * page;
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), length);
    EXPECT_EQ(allocator.GetBookKeepingMemorySize(), length - 100);

    memcpy(p, "debug", 6);
    char* q = (char*)allocator.Reallocate(p, 5000, 16);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "debug");
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 5000u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    allocator.Deallocate(q);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    // The old and new blocks were both live while the contents were copied, so the peak is 100 +
    // 5000.
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 5100u);

    // Adding the page overhead to this size would wrap around to a small number, so the request
    // must fail instead.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 10, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(16, 3), nullptr); // not a power of two
    void* fresh = allocator.Reallocate(nullptr, 10, 16);
    EXPECT_NE(fresh, nullptr);
    allocator.Deallocate(fresh);
    allocator.Deallocate(nullptr);
}

TEST(DebugAllocatorDeathTest, WritingPastAnEndPlacedBlockFaults)
{
    // This style runs the test again in a new process up to the death statement, so the child
    // makes its own allocation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DebugAllocator allocator("TEST_DEBUG");
    char* p = AllocatePlaced(allocator, 64, 16, true);
    ASSERT_NE(p, nullptr);
    p[63] = 1; // the last byte is fine
    // Since 64 is a multiple of the alignment there is no gap, and byte 64 is the first one of the
    // next page. The volatile pointer keeps the compiler from dropping the write.
    EXPECT_FAULT({
        volatile char* v = p;
        v[64] = 1;
    });
}

TEST(DebugAllocatorDeathTest, WritingIntoTheHeaderPageOfAStartPlacedBlockFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DebugAllocator allocator("TEST_DEBUG");
    char* p = AllocatePlaced(allocator, 64, 16, false);
    ASSERT_NE(p, nullptr);
    // The block starts exactly on a page boundary, so the byte before it belongs to the preceding
    // page.
    EXPECT_FAULT({
        volatile char* v = p;
        v[-1] = 1;
    });
}

TEST(DebugAllocatorDeathTest, TouchingAFreedBlockFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DebugAllocator allocator("TEST_DEBUG");
    char* p = (char*)allocator.Allocate(64, 16);
    ASSERT_NE(p, nullptr);
    allocator.Deallocate(p);
    EXPECT_FAULT({
        volatile char* v = p;
        v[0] = 1;
    });
}

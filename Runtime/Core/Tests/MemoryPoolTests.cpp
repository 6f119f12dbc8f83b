/*
 * Exercises the fixed-size block pool through its public calls, then the container allocator built
 * on it and the pattern fill memset32. The pool tests work on local pools, and their expected
 * counts follow from bubble size divided by block size. Where an error line is expected, a console
 * capture is set up before the call that logs it and read afterwards. The container test draws on
 * pools shared by the whole program, so it can only check a lower bound on their number.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Allocator/MemoryPoolAllocator.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <cstring>
#include <list>
#include <numeric>
#include <set>

TEST(MemoryPool, SizesAreRounded)
{
    // A 4-byte block is raised to 8 and a 5000-byte bubble to 8192, which gives 8192 / 8 = 1024
    // blocks.
    MemoryPool small(false, "test", 4, 5000, kMemPoolAlloc, 16);
    EXPECT_EQ(8, small.GetBlockSize());
    EXPECT_EQ(8192, small.GetBubbleSize());
    EXPECT_EQ(1024, small.GetBlocksPerBubble());
    EXPECT_EQ(0u, small.GetBubbleCount()); // nothing allocated at construction
}

TEST(MemoryPool, BlocksComeInAddressOrderAndASecondBubbleFollowsTheLast)
{
    MemoryPool pool(false, "test", 64, 32768, kMemPoolAlloc, 16);
    EXPECT_EQ(512, pool.GetBlocksPerBubble());
    char* first = static_cast<char*>(pool.Allocate());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);
    char* previous = first;
    // The loop starts at 1 because first is already taken; with 32768 / 64 = 512 blocks it uses up
    // the first bubble exactly.
    for (int i = 1; i < 512; ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        // Neighbours lie exactly one block size apart, so there is no header between them.
        ASSERT_EQ(previous + 64, block) << i;
        previous = block;
    }
    EXPECT_EQ(1u, pool.GetBubbleCount());
    void* next = pool.Allocate(); // the 513th
    EXPECT_NE(nullptr, next);
    EXPECT_EQ(2u, pool.GetBubbleCount());

    pool.Deallocate(first);
    // The second bubble still has unused blocks here, yet the freed one is preferred to them.
    EXPECT_EQ(first, pool.Allocate()); // the freed block comes back first
    pool.Deallocate(nullptr);
}

TEST(MemoryPool, OversizedRequestsAndGrowth)
{
    MemoryPool pool(false, "test", 16, 4096, kMemPoolAlloc, 16);
    testhelpers::ConsoleCapture console;
    EXPECT_EQ(nullptr, pool.Allocate(17));
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ(kLogTypeError, console.lines[0].first);
    // Position 0 means the line has to begin with this text; whatever follows it is not compared.
    EXPECT_EQ(0u, console.lines[0].second.find("requested larger amount than block size! requested: 17, blocksize: 16"));
    EXPECT_NE(nullptr, pool.Allocate(16));

    pool.SetAllowGrowing(false);
    // Allocate(16) already took one of the 4096 / 16 = 256 blocks, so 255 more fill the bubble.
    for (int i = 1; i < 256; ++i)
        ASSERT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(nullptr, pool.Allocate()); // full and may not grow

    // The result is one less than the number of bubbles added: 0 while the count goes from 1 to 2,
    // then 2 for 8197 bytes, which need three bubbles and take the count to 5.
    EXPECT_EQ(0, pool.PreallocateMemory(0)); // one bubble even when growing is off
    EXPECT_EQ(2u, pool.GetBubbleCount());
    EXPECT_EQ(2, pool.PreallocateMemory(2 * 4096 + 5));
    EXPECT_EQ(5u, pool.GetBubbleCount());

    // Reset does not make the blocks available again: with growing still off, Allocate returns
    // null. After DeallocateAll the pool can be used again once it may grow.
    pool.Reset();
    EXPECT_EQ(nullptr, pool.Allocate());
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    pool.SetAllowGrowing(true);
    EXPECT_NE(nullptr, pool.Allocate());
}

TEST(MemoryPool, BlockLargerThanBubbleHandsOutNothing)
{
    testhelpers::ConsoleCapture console;
    // The capture has to exist before the pool, because the single error is logged during
    // construction.
    MemoryPool pool(false, "test", 5000, 4096, kMemPoolAlloc, 16);
    ASSERT_EQ(1u, console.lines.size());
    EXPECT_EQ(kLogTypeError, console.lines[0].first);
    EXPECT_EQ(nullptr, pool.Allocate());
    // Even 10 bytes, well below the block size, are refused, since a 4096-byte bubble cannot hold
    // one 5000-byte block.
    EXPECT_EQ(nullptr, pool.Allocate(10));
    EXPECT_EQ(0, pool.PreallocateMemory(100000));
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, ABubbleThatCannotBeHadIsReported)
{
    SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP(); // the failure is made in the engine's own allocator
    // A bubble far above the heaps' pool size is a large allocation straight
    // from the system, which the test makes fail.
    MemoryPool pool(false, "test", 64, 64 << 20, kMemPoolAlloc, 16);
    testhelpers::ConsoleCapture console;
    ::testing::internal::CaptureStdout();
    // The count is far above one so that further attempts within the same call fail too. It goes
    // back to 0 right after the call, or later allocations would fail as well.
    LowLevelAllocator::FailNextAllocations(1 << 20);
    void* block = pool.Allocate();
    LowLevelAllocator::FailNextAllocations(0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, pool.GetBubbleCount());
    bool reported = false;
    for (const auto& line : console.lines)
        reported = reported || (line.first == kLogTypeError && line.second.find("out of memory!") == 0);
    EXPECT_TRUE(reported) << console.Text();
}

TEST(MemoryPool, OddBlockSizesKeepTheirOwnBytes)
{
    MemoryPool pool(false, "test", 12, 4096, kMemPoolAlloc, 16);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 300; ++i)
    {
        unsigned char* block = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_NE(nullptr, block);
        // All 300 blocks are filled before any is read back, so a block overlapping another would
        // show up as a wrong byte. The value wraps after 256, but neighbouring blocks still
        // differ.
        std::memset(block, i & 0xFF, 12);
        blocks.push_back(block);
    }
    for (int i = 0; i < 300; ++i)
        for (int j = 0; j < 12; ++j)
            ASSERT_EQ(i & 0xFF, blocks[i][j]);
}

TEST(MemoryPoolAllocator, NodeContainersDrawFromTheSharedPool)
{
    std::set<int, std::less<int>, memory_pool<int> > numbers;
    // 7 and 1000 share no factor, so i * 7 % 1000 yields every number from 0 to 999 once, in
    // scattered order.
    for (int i = 0; i < 1000; ++i)
        numbers.insert(i * 7 % 1000);
    EXPECT_EQ(1000u, numbers.size());
    EXPECT_EQ(0, *numbers.begin());

    std::list<double, memory_pool<double> > values(10, 2.5);
    EXPECT_EQ(25.0, std::accumulate(values.begin(), values.end(), 0.0));

    memory_pool<long> allocator;
    long* several = allocator.allocate(5); // more than one element: the general allocator
    // Writing the last element touches the far end of the five-element block.
    several[4] = 1;
    allocator.deallocate(several, 5);

    ASSERT_NE(nullptr, MemoryPool::s_MemoryPools);
    // The set and the list have nodes of different types; other tests may have added pools too,
    // hence no exact count.
    EXPECT_GE(MemoryPool::s_MemoryPools->size(), 2u);
}

TEST(memset32, ContinuesThePatternOverTheTail)
{
    uint32_t value;
    const unsigned char pattern[4] = { 0xB0, 0xB1, 0xB2, 0xB3 };
    // Copying the bytes in fixes their order in memory, so the expected bytes hold for either byte
    // order.
    std::memcpy(&value, pattern, 4);
    unsigned char buffer[8];
    std::memset(buffer, 0xEE, sizeof(buffer));
    // Six bytes are one whole word plus the first two pattern bytes; the 0xEE bytes behind them
    // must survive.
    memset32(buffer, value, 6);
    const unsigned char expected[8] = { 0xB0, 0xB1, 0xB2, 0xB3, 0xB0, 0xB1, 0xEE, 0xEE };
    EXPECT_EQ(0, std::memcmp(expected, buffer, 8));

    memset32(buffer + 1, value, 3); // unaligned, shorter than a word
    EXPECT_EQ(0xB0, buffer[1]);
    EXPECT_EQ(0xB2, buffer[3]);
    // This byte is still the 0xB0 of the first fill; a write past the third byte would have made
    // it 0xB3.
    EXPECT_EQ(0xB0, buffer[4]);
}

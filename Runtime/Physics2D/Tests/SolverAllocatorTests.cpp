/*
 * Checks the solver's three memory helpers through what a caller can observe: returned addresses,
 * usage getters and the global counters read by b2GetAllocCount and b2GetFreeCount. The counters
 * are running totals, so the tests take a reading first and assert the difference. The block
 * allocator cases cover size classes, the carving of chunks and clearing; the last two cover the
 * stack allocator's overflow to b2Alloc and the growable stack's move from inline room to the
 * heap.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2GrowableStack.h"
#include "Runtime/Physics2D/solver/b2StackAllocator.h"

TEST(SolverAllocatorTests, BlockSizeClasses)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(nullptr, allocator.Allocate(0));

    // The request size indexes the lookup table, which gives a class index, which in turn gives
    // the block size: 97 bytes land in the 128 class. Sizes on both sides of a boundary are
    // listed, such as 16 and 17.
    struct Case
    {
        int32 size;
        int32 classSize;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {65, 96}, {96, 96},
                 {97, 128}, {160, 160}, {161, 192}, {257, 320}, {513, 640}, {640, 640}};
    for (const Case& c : cases)
        EXPECT_EQ(c.classSize, b2BlockAllocator::s_blockSizes[b2BlockAllocator::s_blockSizeLookup[c.size]]) << c.size;

    // 65 and 96 share one class: a freed 65-byte block serves a 96-byte request.
    void* a = allocator.Allocate(65);
    allocator.Free(a, 65);
    EXPECT_EQ(a, allocator.Allocate(96));

    // 640 is pooled; 700 goes to b2Alloc and back to b2Free.
    int64_t allocs = b2GetAllocCount();
    // The chunk behind the 65-byte block was counted before allocs was read, so only the 640 class
    // adds to it here.
    void* pooled = allocator.Allocate(640);
    EXPECT_EQ(allocs + 1, b2GetAllocCount()); // the first chunk of the 640 class
    allocator.Free(pooled, 640);
    EXPECT_EQ(pooled, allocator.Allocate(640));
    EXPECT_EQ(allocs + 1, b2GetAllocCount());

    int64_t frees = b2GetFreeCount();
    void* big = allocator.Allocate(700);
    EXPECT_EQ(allocs + 2, b2GetAllocCount());
    memset(big, 0xAB, 700);
    allocator.Free(big, 700);
    EXPECT_EQ(frees + 1, b2GetFreeCount());
}

TEST(SolverAllocatorTests, ChunksAreCutInAddressOrder)
{
    b2BlockAllocator allocator;
    std::vector<char*> blocks;
    for (int32 i = 0; i < 256; ++i)
        blocks.push_back((char*)allocator.Allocate(64));
    // 256 blocks of 64 bytes make 16384, which fills one chunk.
    EXPECT_EQ(1, allocator.GetChunkCount());
    for (int32 i = 1; i < 256; ++i)
        EXPECT_EQ(blocks[0] + 64 * i, blocks[i]);

    // The 257th block of the class carves a second chunk.
    int64_t allocs = b2GetAllocCount();
    void* next = allocator.Allocate(64);
    EXPECT_NE(nullptr, next);
    EXPECT_EQ(2, allocator.GetChunkCount());
    EXPECT_EQ(allocs + 1, b2GetAllocCount());

    // Freed blocks come back last in, first out.
    allocator.Free(blocks[3], 64);
    allocator.Free(blocks[7], 64);
    EXPECT_EQ(blocks[7], allocator.Allocate(64));
    EXPECT_EQ(blocks[3], allocator.Allocate(64));
}

TEST(SolverAllocatorTests, ChunkTableGrowsAndClearKeepsItsCapacity)
{
    b2BlockAllocator allocator;
    EXPECT_EQ(128, allocator.GetChunkSpace());

    // One 640-byte request per chunk fills a chunk of 25 blocks; allocate whole chunks.
    const int32 perChunk = b2_chunkSize / 640;
    std::vector<unsigned char*> firstBlocks;
    // The table of chunk records starts at 128 and grows by 128, so chunk index 128 raises it to
    // 256 and index 256 raises it to 384.
    for (int32 chunk = 0; chunk < 257; ++chunk)
    {
        for (int32 i = 0; i < perChunk; ++i)
        {
            unsigned char* p = (unsigned char*)allocator.Allocate(640);
            if (i == 0)
            {
                // The first block of a chunk is filled with the chunk's number modulo 256, to show
                // later that growing the table left block contents alone.
                memset(p, chunk & 0xFF, 640);
                firstBlocks.push_back(p);
            }
        }
        if (chunk == 128)
        {
            EXPECT_EQ(256, allocator.GetChunkSpace());
        }
    }
    EXPECT_EQ(257, allocator.GetChunkCount());
    EXPECT_EQ(384, allocator.GetChunkSpace());
    for (int32 chunk = 0; chunk < 257; ++chunk)
    {
        EXPECT_EQ(chunk & 0xFF, firstBlocks[chunk][0]) << chunk;
        EXPECT_EQ(chunk & 0xFF, firstBlocks[chunk][639]) << chunk;
    }

    int64_t frees = b2GetFreeCount();
    allocator.Clear();
    EXPECT_EQ(frees + 257, b2GetFreeCount());
    EXPECT_EQ(0, allocator.GetChunkCount());
    EXPECT_EQ(384, allocator.GetChunkSpace());
    // After Clear the next request must carve a new chunk; a free list still pointing into a
    // released chunk would hand out dead memory.
    EXPECT_NE(nullptr, allocator.Allocate(16));
    EXPECT_EQ(1, allocator.GetChunkCount());
}

TEST(SolverAllocatorTests, StackAllocatorFallsBackBeyondItsBuffer)
{
    std::unique_ptr<b2StackAllocator> stack(new b2StackAllocator);

    char* a = (char*)stack->Allocate(100000);
    EXPECT_EQ(100000, stack->GetIndex());
    char* b = (char*)stack->Allocate(2000);
    EXPECT_EQ(102000, stack->GetIndex());
    EXPECT_EQ(a + 100000, b);

    // 102000 + 1000 would pass 102400: the block comes from b2Alloc.
    int64_t allocs = b2GetAllocCount();
    int64_t frees = b2GetFreeCount();
    char* c = (char*)stack->Allocate(1000);
    EXPECT_EQ(allocs + 1, b2GetAllocCount());
    EXPECT_EQ(102000, stack->GetIndex());
    memset(c, 1, 1000);
    // The peak counts the fallback block as well, 102000 + 1000, though the index stays put.
    EXPECT_EQ(103000, stack->GetMaxAllocation());

    // Blocks have to be freed in the reverse order of their allocation.
    stack->Free(c);
    EXPECT_EQ(frees + 1, b2GetFreeCount());
    EXPECT_EQ(102000, stack->GetIndex());
    stack->Free(b);
    stack->Free(a);
    EXPECT_EQ(0, stack->GetIndex());
    EXPECT_EQ(103000, stack->GetMaxAllocation());

    // Exactly filling the buffer stays inside it.
    void* whole = stack->Allocate(b2_stackSize);
    EXPECT_EQ(b2_stackSize, stack->GetIndex());
    stack->Free(whole);
}

TEST(SolverAllocatorTests, GrowableStackDoublesPastItsInlineRoom)
{
    b2GrowableStack<int32, 4> stack;
    int64_t allocs = b2GetAllocCount();
    for (int32 i = 0; i < 4; ++i)
        stack.Push(i);
    EXPECT_EQ(allocs, b2GetAllocCount());
    // The pushes of 4, 8 and 16 find the room full, so these sixteen pushes cause three
    // allocations.
    for (int32 i = 4; i < 20; ++i)
        stack.Push(i);
    EXPECT_EQ(allocs + 3, b2GetAllocCount()); // 8, 16, 32
    EXPECT_EQ(20, stack.GetCount());
    // Popping all the way down shows that the moves carried the older elements along.
    for (int32 i = 19; i >= 0; --i)
        EXPECT_EQ(i, stack.Pop());
}

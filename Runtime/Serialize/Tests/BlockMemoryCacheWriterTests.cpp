/*
 * Checks how a memory writer built from 256-byte blocks grows, trims and frees those blocks.
 * WriteAll drives it through a CachedWriter, and ReadAll reads the same blocks back through
 * MemoryCacherReadBlocks and a CachedReader, so a round trip covers both directions. Reading has
 * to follow CompleteWriting, because ReadAll takes both its range and the size of its result from
 * the length the finished write left. The other tests call the block operations directly to see
 * counts, capacity, locks and allocations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/Tests/CountingAllocator.h"
#include "Runtime/Serialize/CacheWrap/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacherReadBlocks.h"

namespace
{
std::vector<uint8_t> Sequence(size_t size, int seed)
{
    std::vector<uint8_t> bytes(size);
    // Only the low byte is kept. The seed shifts each value, so two sequences differ at each
    // shared index unless their seeds are equal modulo 256, and bytes left over from an earlier
    // write show up in a comparison.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 7 + seed);
    return bytes;
}

/// Writes bytes from position 0 and completes the write.
void WriteAll(BlockMemoryCacheWriter& blocks, const std::vector<uint8_t>& bytes)
{
    CachedWriter writer;
    writer.InitWrite(blocks);
    // An empty vector may give a null data pointer, so the write is skipped. InitWrite and
    // CompleteWriting still run, which is how size 0 ends up with one block.
    if (!bytes.empty())
        writer.Write(bytes.data(), bytes.size());
    EXPECT_EQ(bytes.size(), writer.GetPosition());
    writer.CompleteWriting();
}

/// Reads everything the blocks hold back through a block reader.
std::vector<uint8_t> ReadAll(BlockMemoryCacheWriter& blocks)
{
    // The block size must be the one used for writing, since it turns a position into a block and
    // an offset: position 300 is byte 44 of block 1.
    MemoryCacherReadBlocks source(blocks.GetBlocks(), blocks.GetFileLength(), BlockMemoryCacheWriter::kCacheSize);
    CachedReader reader;
    reader.InitRead(source, 0, blocks.GetFileLength());
    std::vector<uint8_t> bytes(blocks.GetFileLength());
    if (!bytes.empty())
        reader.Read(bytes.data(), bytes.size());
    reader.End();
    return bytes;
}

TEST(BlockMemoryCacheWriter, StartsWithRoomForBlocksAndNone)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    EXPECT_EQ(0u, blocks.GetBlockCount());
    EXPECT_EQ(256u, blocks.GetBlockCapacity());
    EXPECT_EQ(nullptr, blocks.GetBlocks());
    EXPECT_EQ(256u, blocks.GetCacheSize());
    EXPECT_EQ("MemoryStream", blocks.GetPathName());
    EXPECT_EQ(0u, blocks.GetFileLength());
}

TEST(BlockMemoryCacheWriter, WritesAcrossBlocksReadBackThroughTheBlockReader)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    const std::vector<uint8_t> bytes = Sequence(1000, 3);
    WriteAll(blocks, bytes);
    EXPECT_EQ(1000u, blocks.GetFileLength());
    EXPECT_EQ(1000u / 256 + 1, blocks.GetBlockCount());
    EXPECT_EQ(0, blocks.GetLockCount());
    EXPECT_EQ(bytes, ReadAll(blocks));
}

TEST(BlockMemoryCacheWriter, CompletingKeepsWhatTheLastWriteNeededPlusOne)
{
    // Written sizes, with the block count each leaves: size / 256 + 1.
    const struct
    {
        size_t size;
        size_t blocks;
    } cases[] = {{2000, 8}, {300, 2}, {0, 1}, {256, 2}, {255, 1}, {513, 3}};
    // One writer serves the cases in turn, so its count has to fall as well as rise. A size of
    // exactly 256 still leaves a second block: 256 / 256 + 1 = 2.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> bytes = Sequence(c.size, (int)c.size);
        WriteAll(blocks, bytes);
        EXPECT_EQ(c.blocks, blocks.GetBlockCount());
        EXPECT_EQ(c.size, blocks.GetFileLength());
        // A later, shorter write is read back alone: each write starts at position 0.
        EXPECT_EQ(bytes, ReadAll(blocks));
    }
}

TEST(BlockMemoryCacheWriter, LockingABlockCreatesEveryBlockUpToItAndCountsLocks)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    blocks.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(4u, blocks.GetBlockCount());
    EXPECT_EQ(blocks.GetBlocks()[3], start);
    EXPECT_EQ(start + 256, end);
    EXPECT_EQ(0u, (uintptr_t)start % 16);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NE(nullptr, blocks.GetBlocks()[i]);

    // A lower block keeps the count.
    blocks.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(4u, blocks.GetBlockCount());
    // The count is one total for the writer, not one per block: blocks 3 and 1 are both held here.
    EXPECT_EQ(2, blocks.GetLockCount());
    blocks.UnlockCacheBlock(1);
    blocks.UnlockCacheBlock(3);
    EXPECT_EQ(0, blocks.GetLockCount());
}

TEST(BlockMemoryCacheWriter, ThePointerArrayGrowsToTwiceItsCapacityOrTheNeededCount)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    // 257 passes the initial 256 and doubling to 512 covers it. 1500 passes 2 * 512 = 1024, so the
    // needed count is taken instead. Shrinking to 2 drops blocks but leaves the pointer array's
    // capacity alone.
    blocks.ResizeBlocks(257);
    EXPECT_EQ(257u, blocks.GetBlockCount());
    EXPECT_EQ(512u, blocks.GetBlockCapacity());
    blocks.ResizeBlocks(1500);
    EXPECT_EQ(1500u, blocks.GetBlockCapacity());
    blocks.ResizeBlocks(2);
    EXPECT_EQ(2u, blocks.GetBlockCount());
    EXPECT_EQ(1500u, blocks.GetBlockCapacity());
}

TEST(BlockMemoryCacheWriter, BlocksLiveUnderTheirLabelUntilTrimmedOrDestroyed)
{
    CountingAllocator allocator;
    {
        BlockMemoryCacheWriter blocks(allocator.label, kMemTempAlloc);
        WriteAll(blocks, Sequence(1024, 1));
        // Five blocks for 1024 bytes; the pointer array is not under the block label.
        EXPECT_EQ(5, allocator.LiveBlocks());
        WriteAll(blocks, Sequence(10, 2));
        EXPECT_EQ(1, allocator.LiveBlocks());
        // Trimming from five blocks to 10 / 256 + 1 = 1 frees four; the fifth goes when the writer
        // leaves its scope.
        EXPECT_EQ(4, allocator.freesUnderLabel);
    }
    EXPECT_EQ(0, allocator.LiveBlocks());
    EXPECT_EQ(5, allocator.freesUnderLabel);
}
}

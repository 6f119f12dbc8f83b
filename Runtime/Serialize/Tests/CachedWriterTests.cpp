/*
 * Exercises block-based writing: a CachedWriter fills windows of memory handed out by a sink, 256
 * bytes each for MemoryCacheWriter, and moves to the next block when one is full. InitWrite has to
 * come first; CompleteWriting then releases the held block and cuts the array to the bytes
 * written. Other tests lock blocks on the sink directly or use a stub sink, to check growth and
 * empty windows apart from normal writing.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/CacheWriterBase.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"

namespace
{
// Five is odd, so the pattern runs through all 256 byte values before it repeats. The cast wraps:
// index 51 gives 256, stored as 0.
std::vector<uint8_t> Sequence(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (uint8_t)(i * 5 + 1);
    return bytes;
}

TEST(MemoryCacheWriter, WritingThenCompletingLeavesExactlyTheBytesWritten)
{
    dynamic_array<uint8_t> data(kMemSerialization);
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    const std::vector<uint8_t> bytes = Sequence(300);
    writer.Write(bytes.data(), 100);
    // Crosses the block end at 256: 156 bytes go to block 0 and the other 44 to block 1.
    writer.Write(bytes.data() + 100, 200);
    EXPECT_EQ(300u, writer.GetPosition());
    EXPECT_TRUE(writer.CompleteWriting());

    EXPECT_EQ(300u, data.size());
    // Two blocks took 512 bytes during writing, so this shows that completing also gives back the
    // spare storage.
    EXPECT_EQ(300u, data.capacity());
    EXPECT_EQ(kMemSerialization, data.get_memory_label());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin()));
    EXPECT_EQ(0, sink.GetLockCount());
}

TEST(MemoryCacheWriter, PiecesOfEverySizeAcrossBlocks)
{
    // The running totals are 1, 256, 512, 515, 772, 774, 1374 and 1382, so pieces end exactly on a
    // block end, cross one, or, for 600, touch three blocks.
    const size_t sizes[] = {1, 255, 256, 3, 257, 2, 600, 8};
    const std::vector<uint8_t> bytes = Sequence(1382);
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    size_t position = 0;
    for (size_t size : sizes)
    {
        writer.Write(bytes.data() + position, size);
        position += size;
        EXPECT_EQ(position, writer.GetPosition());
    }
    writer.CompleteWriting();
    ASSERT_EQ(bytes.size(), data.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin()));
}

TEST(MemoryCacheWriter, AFullBlockMovesTheWriterOn)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    const std::vector<uint8_t> bytes = Sequence(256);
    writer.Write(bytes.data(), 256);
    // The window's last byte went through the slow path: block 1 is locked.
    EXPECT_EQ(1, writer.GetActiveWriter().block);
    // The array grows by whole blocks as they are locked, so it is 512 long with only 256 bytes
    // written. The single lock shows that block 0 was released.
    EXPECT_EQ(512u, data.size());
    EXPECT_EQ(1, sink.GetLockCount());
    writer.CompleteWriting();
    EXPECT_EQ(256u, data.size());
}

TEST(MemoryCacheWriter, LockingGrowsTheArrayByDoubling)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    sink.LockCacheBlock(0, &start, &end);
    EXPECT_EQ(256u, data.size());
    EXPECT_EQ(256, end - start);
    sink.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(512u, data.size());
    EXPECT_EQ(512u, data.capacity());
    // Block 4 needs 5 * 256 = 1280 bytes, more than doubling 512 would give. Growth may move the
    // storage, so start is compared with the array's address after the lock.
    sink.LockCacheBlock(4, &start, &end);
    EXPECT_EQ(1280u, data.size());
    EXPECT_EQ(data.data() + 1024, start);
    EXPECT_EQ(3, sink.GetLockCount());
    EXPECT_EQ("MemoryStream", sink.GetPathName());
    EXPECT_EQ(1280u, sink.GetFileLength());
}

// A refused move leaves the position and the active block as they were.
TEST(CachedWriter, SetPositionReachesOnlyTheActiveAndTheNextBlock)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    writer.Write(bytes, 4);

    writer.SetPosition(600); // two blocks ahead
    EXPECT_EQ(4u, writer.GetPosition());
    EXPECT_EQ(0, writer.GetActiveWriter().block);

    writer.SetPosition(2);
    EXPECT_EQ(2u, writer.GetPosition());
    writer.SetPosition(300); // the next block
    EXPECT_EQ(300u, writer.GetPosition());
    EXPECT_EQ(1, writer.GetActiveWriter().block);
    writer.SetPosition(3); // an earlier block
    EXPECT_EQ(300u, writer.GetPosition());
}

TEST(CachedWriter, Align4WritePadsWithZeros)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    const uint8_t one = 0xFF;
    writer.Write(&one, 1);
    // Adds three bytes to get from 1 to 4; the second call finds a multiple of 4 and adds none.
    writer.Align4Write();
    EXPECT_EQ(4u, writer.GetPosition());
    writer.Align4Write();
    EXPECT_EQ(4u, writer.GetPosition());
    writer.CompleteWriting();
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0, 0, 0}), std::vector<uint8_t>(data.begin(), data.end()));
}

TEST(CachedWriter, UpdateWriteCacheDropsAPieceLargerThanABlock)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    CachedWriter writer;
    writer.InitWrite(sink);
    const std::vector<uint8_t> bytes = Sequence(257);
    // One byte over the block size: the whole piece is refused, not split, and the next write
    // still starts at 0.
    writer.UpdateWriteCache(bytes.data(), 257);
    EXPECT_EQ(0u, writer.GetPosition());
    writer.UpdateWriteCache(bytes.data(), 10);
    EXPECT_EQ(10u, writer.GetPosition());
}

class NullSink : public CacheWriterBase
{
public:
    bool CompleteWriting(size_t) override { return true; }
    void LockCacheBlock(size_t, uint8_t** start, uint8_t** end) override { *start = *end = m_Block; }
    void UnlockCacheBlock(size_t) override {}
    size_t GetCacheSize() const override { return 4; }
    std::string GetPathName() const override { return "null"; }
    size_t GetFileLength() const override { return 0; }

private:
    uint8_t m_Block[4];
};

TEST(CacheWriterBase, DefaultsRefuse)
{
    NullSink sink;
    LogCapture log;
    EXPECT_EQ(nullptr, sink.GetAddressOfMemory());
    EXPECT_EQ(1, log.Count("GetAddressOfMemory called on CacheWriterBase which does not support it"));
    EXPECT_FALSE(sink.WriteHeaderAndCloseFile(nullptr, 0, 0));
}

TEST(CachedWriter, AnEmptyWindowDropsWritesSafely)
{
    NullSink sink; // every window is empty
    CachedWriter writer;
    writer.InitWrite(sink);
    const std::vector<uint8_t> bytes = Sequence(10);
    writer.Write(bytes.data(), 10);
    // The position counts all ten bytes although no window had room for one.
    EXPECT_EQ(10u, writer.GetPosition());
    EXPECT_TRUE(writer.CompleteWriting());
}
}

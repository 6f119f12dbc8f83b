#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"

namespace
{
const char* const kOutOfBounds =
    "The file 'TestStream' is corrupted! Remove it and launch orvel again!\n[Position out of bounds!]";

/// A block source over bytes in memory that records what the reader asks of it.
class RecordingReader : public CacheReaderBase
{
public:
    RecordingReader(size_t length, size_t blockSize) : m_Bytes(length), m_BlockSize(blockSize)
    {
        for (size_t i = 0; i < length; ++i)
            m_Bytes[i] = (uint8_t)(i * 7 + 3);
    }

    void DirectRead(void* data, size_t position, size_t size) override
    {
        directReads.push_back(std::make_pair(position, size));
        memcpy(data, m_Bytes.data() + position, size);
    }
    void LockCacheBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        locks.push_back(block);
        ++lockCount;
        const size_t first = std::min(block * m_BlockSize, m_Bytes.size());
        *start = m_Bytes.data() + first;
        *end = m_Bytes.data() + std::min(first + m_BlockSize, m_Bytes.size());
    }
    void UnlockCacheBlock(size_t) override { --lockCount; }
    size_t GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "TestStream"; }
    size_t GetFileLength() const override { return m_Bytes.size(); }

    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    std::vector<uint8_t> Slice(size_t position, size_t size) const
    {
        return std::vector<uint8_t>(m_Bytes.begin() + position, m_Bytes.begin() + position + size);
    }

    std::vector<std::pair<size_t, size_t> > directReads;
    std::vector<size_t> locks;
    int lockCount = 0;

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_BlockSize;
};

std::vector<uint8_t> ReadBytes(CachedReader& reader, size_t size)
{
    std::vector<uint8_t> out(size, 0xEE);
    reader.Read(out.data(), size);
    return out;
}

TEST(CachedReader, SequentialReadsOfEverySizeMatchTheStream)
{
    // Piece sizes that land inside blocks, on their ends and across several of them.
    const size_t sizes[] = {1, 3, 8, 13, 16, 17, 40, 2, 5};
    for (size_t blockSize : {8u, 16u, 256u})
    {
        RecordingReader source(300, blockSize);
        CachedReader reader;
        reader.InitRead(source, 0, 300);
        size_t position = 0;
        for (size_t i = 0; position < 300; ++i)
        {
            const size_t size = std::min(sizes[i % 9], 300 - position);
            EXPECT_EQ(source.Slice(position, size), ReadBytes(reader, size)) << "block " << blockSize << " at " << position;
            position += size;
            EXPECT_EQ(position, reader.GetPosition());
        }
        EXPECT_EQ(300u, reader.End());
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(0, source.lockCount);
    }
}

TEST(CachedReader, FirstWindowEndsAtTheReadableEnd)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 4, 6); // readable [4, 10), inside block 0
    EXPECT_EQ(6, reader.GetCacheEnd() - reader.GetCursor());

    EXPECT_EQ(source.Slice(4, 6), ReadBytes(reader, 6));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(0, log.Count("Position out of bounds"));

    // One byte more takes the slow path and fails the readable-range check.
    uint8_t byte = 0xEE;
    reader.Read(&byte, 1);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(0, byte);
    EXPECT_EQ(1, log.Count(kOutOfBounds));
}

TEST(CachedReader, OutOfBoundsReportsOnceWithOneLinePerFailingCondition)
{
    RecordingReader source(20, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 24); // readable range passes the stream's end
    reader.Skip(16);
    // Position 16 + 8 passes both the stream (20) and the readable range (24): two lines.
    std::vector<uint8_t> out = ReadBytes(reader, 9);
    EXPECT_EQ(std::vector<uint8_t>(9, 0), out);
    EXPECT_EQ(2, log.Count(kOutOfBounds));
    EXPECT_TRUE(log.AllModesAre(1));

    // Never again for this reader; the cursor stays.
    EXPECT_EQ(std::vector<uint8_t>(8, 0), ReadBytes(reader, 8));
    EXPECT_EQ(16u, reader.GetPosition());
    reader.SetPosition(100);
    EXPECT_EQ(16u, reader.GetPosition());
    EXPECT_EQ(16u, reader.End());
    EXPECT_EQ(2, log.Count(kOutOfBounds));
}

TEST(CachedReader, ReadingBeforeTheReadableStartIsOutOfBounds)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 20, 10);
    reader.SetPosition(10);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(20u, reader.GetPosition());
    EXPECT_EQ(1, log.Count(kOutOfBounds));
}

TEST(CachedReader, UpdateReadCacheEndingOnTheWindowEndLocksTheNextBlock)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    reader.Skip(12);

    uint8_t piece[4];
    reader.UpdateReadCache(piece, 4);
    EXPECT_EQ(source.Slice(12, 4), std::vector<uint8_t>(piece, piece + 4));
    EXPECT_EQ(1, reader.GetActiveBlock());
    EXPECT_EQ(reader.GetCacheStart(), reader.GetCursor());
    EXPECT_EQ(16u, reader.GetPosition());
    EXPECT_EQ(1, source.lockCount);
}

TEST(CachedReader, InlineReadThatFitsExactlyStaysInTheBlock)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    reader.Skip(12);

    uint32_t value = 0;
    reader.ReadValue(value);
    EXPECT_EQ(0, reader.GetActiveBlock());
    EXPECT_EQ(reader.GetCacheEnd(), reader.GetCursor());
    EXPECT_EQ(16u, reader.GetPosition());

    // The next read crosses over from the position.
    EXPECT_EQ(source.Slice(16, 4), ReadBytes(reader, 4));
    EXPECT_EQ(1, reader.GetActiveBlock());
}

TEST(CachedReader, LargeReadFromABlockBoundaryIsOneDirectReadAndOneCachedPiece)
{
    const size_t blockSize = 16;
    RecordingReader source(10 * blockSize, blockSize);
    CachedReader reader;
    reader.InitRead(source, 0, 10 * blockSize);
    reader.Skip(blockSize);
    source.locks.clear();

    EXPECT_EQ(source.Slice(blockSize, 3 * blockSize + 10), ReadBytes(reader, 3 * blockSize + 10));
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(std::make_pair(blockSize, 3 * blockSize), source.directReads[0]);
    EXPECT_EQ(std::vector<size_t>{4}, source.locks);
    EXPECT_EQ(4 * blockSize + 10, reader.GetPosition());
}

TEST(CachedReader, LargeReadFromInsideABlockFillsUpToTheBoundaryFirst)
{
    RecordingReader source(160, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 160);
    reader.Skip(5);
    EXPECT_EQ(source.Slice(5, 60), ReadBytes(reader, 60));
    ASSERT_EQ(1u, source.directReads.size());
    EXPECT_EQ(std::make_pair((size_t)16, (size_t)48), source.directReads[0]);
    EXPECT_EQ(65u, reader.GetPosition());
}

TEST(CachedReader, AlignMovesToTheNextMultipleOfFour)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    const struct
    {
        size_t from;
        size_t to;
    } cases[] = {{5, 8}, {8, 8}, {0, 0}, {15, 16}, {17, 20}};
    for (const auto& c : cases)
    {
        reader.SetPosition(c.from);
        reader.Align4Read();
        EXPECT_EQ(c.to, reader.GetPosition()) << c.from;
    }
}

TEST(CachedReader, SkipAndSetPositionRelockBlocks)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 64);
    reader.Skip(40);
    EXPECT_EQ(2, reader.GetActiveBlock());
    EXPECT_EQ(source.Slice(40, 2), ReadBytes(reader, 2));
    reader.SetPosition(3);
    EXPECT_EQ(0, reader.GetActiveBlock());
    EXPECT_EQ(source.Slice(3, 2), ReadBytes(reader, 2));
    EXPECT_EQ(5u, reader.End());
    EXPECT_EQ(-1, reader.GetActiveBlock());
    EXPECT_EQ(0, source.lockCount);
}

TEST(CachedReader, EndReportsAPositionPastTheReadableRange)
{
    RecordingReader source(64, 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 20);
    reader.Skip(14);
    uint32_t value;
    reader.ReadValue(value); // crosses into block 1, whose window is not clipped
    EXPECT_EQ(1, reader.GetActiveBlock());
    EXPECT_EQ(0, log.Count(kOutOfBounds));
    // An inline read then runs past the range unchecked; End notices.
    reader.ReadValue(value);
    EXPECT_EQ(22u, reader.End());
    EXPECT_EQ(1, log.Count(kOutOfBounds));
}

TEST(CachedReader, FitsInReadableRange)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 8, 20);
    EXPECT_TRUE(reader.FitsInReadableRange(20));
    EXPECT_FALSE(reader.FitsInReadableRange(21));
    EXPECT_FALSE(reader.FitsInReadableRange((size_t)-1));
}

TEST(CachedReader, LockCacheBlockBoundedClipsTheWindow)
{
    RecordingReader source(64, 16);
    CachedReader reader;
    reader.InitRead(source, 0, 40);
    reader.Skip(34);
    EXPECT_EQ(source.Slice(34, 1), ReadBytes(reader, 1));
    EXPECT_EQ(16, reader.GetCacheEnd() - reader.GetCacheStart());
    reader.LockCacheBlockBounded();
    EXPECT_EQ(8, reader.GetCacheEnd() - reader.GetCacheStart());
    EXPECT_EQ(35u, reader.GetPosition());
}

TEST(MemoryCacheReader, WindowsAre256ByteBlocksOfTheArray)
{
    dynamic_array<uint8_t> data;
    data.resize_initialized(600, 0);
    std::iota(data.begin(), data.end(), 0);
    MemoryCacheReader source(data);
    EXPECT_EQ("MemoryStream", source.GetPathName());
    EXPECT_EQ(600u, source.GetFileLength());
    EXPECT_EQ(data.data(), source.GetAddressOfMemory());

    const struct
    {
        size_t block;
        size_t offset;
        size_t size;
    } cases[] = {{0, 0, 256}, {1, 256, 256}, {2, 512, 88}, {3, 600, 0}, {7, 600, 0}};
    for (const auto& c : cases)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(c.block, &start, &end);
        EXPECT_EQ(data.data() + c.offset, start) << c.block;
        EXPECT_EQ(c.size, (size_t)(end - start)) << c.block;
        source.UnlockCacheBlock(c.block);
    }
    EXPECT_EQ(0, source.GetLockCount());

    CachedReader reader;
    reader.InitRead(source, 0, 600);
    std::vector<uint8_t> out(600);
    reader.Read(out.data(), 600);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(600u, reader.End());
}

TEST(MemoryCacheReader, EmptyArrayReadsAsOutOfBounds)
{
    dynamic_array<uint8_t> data;
    MemoryCacheReader source(data);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 0);
    uint32_t value = 1;
    reader.ReadValue(value);
    EXPECT_EQ(0u, value);
    EXPECT_EQ(2, log.Count("'MemoryStream' is corrupted!"));
}

TEST(MemoryCacherReadBlocks, ReadsATableOfBlocks)
{
    uint8_t blocks[3][8];
    uint8_t* table[3] = {blocks[0], blocks[1], blocks[2]};
    for (int i = 0; i < 24; ++i)
        blocks[i / 8][i % 8] = (uint8_t)(100 + i);
    MemoryCacherReadBlocks source(table, 20, 8);
    EXPECT_EQ("none", source.GetPathName());
    EXPECT_EQ(blocks[0], source.GetAddressOfMemory());

    CachedReader reader;
    reader.InitRead(source, 0, 20);
    std::vector<uint8_t> out(20);
    reader.Read(out.data(), 20); // whole blocks through DirectRead (ReadFileCache), the rest cached
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(100 + i, out[i]) << i;
    EXPECT_EQ(20u, reader.End());

    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(2, &start, &end);
    EXPECT_EQ(4, end - start);
    source.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(start, end);
}

TEST(ReadFileCache, CopiesAcrossBlocksThroughLocks)
{
    RecordingReader source(64, 16);
    std::vector<uint8_t> out(30, 0);
    ReadFileCache(source, out.data(), 10, 30);
    EXPECT_EQ(source.Slice(10, 30), out);
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), source.locks);
    EXPECT_EQ(0, source.lockCount);
    EXPECT_TRUE(source.directReads.empty());
}

TEST(CacheReaderBase, GetAddressOfMemoryIsRefusedByDefault)
{
    RecordingReader source(4, 4);
    LogCapture log;
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    EXPECT_EQ(1, log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"));
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST(CachedReader, FetchResourceImageData)
{
    dynamic_array<uint8_t> data;
    data.resize_initialized(8, 0);
    MemoryCacheReader source(data);
    CachedReader reader;
    reader.InitRead(source, 0, 8);

    ResourceImageGroup group;
    group.resourceImages[1] = new (kMemResource, 16, __FILE__, __LINE__) ResourceImage("/nonexistent/orvel/image");
    reader.InitResourceImages(group);

    LogCapture log;
    EXPECT_EQ(nullptr, reader.FetchResourceImageData(kResourceImage0, 0, 4));
    EXPECT_EQ(1, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
    // An image without the requested bytes is refused the same way.
    EXPECT_EQ(nullptr, reader.FetchResourceImageData(kResourceImage1, 0, 1));
    EXPECT_EQ(2, log.Count("Resource image for 'MemoryStream' couldn't be loaded!"));
    EXPECT_TRUE(log.AllModesAre(1));

    group.Cleanup();
    EXPECT_EQ(nullptr, group.resourceImages[1]);
}
}

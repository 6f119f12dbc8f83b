/*
 * Reads real files back through FileCacherRead, by locking blocks, by direct reads and through a
 * CachedReader on top. The fixture sets the path before each test, and WriteFile fills the file
 * while keeping the same bytes in m_Bytes as the expected result. Tests that need contents call it
 * before they build the source.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/CacheWrap/FileCacherRead.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
/// A file of known bytes in the temporary folder, removed afterwards.
class FileCacherReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Path = m_Folder / "file";
    }

    void WriteFile(size_t size)
    {
        m_Bytes.resize(size);
        // The pattern repeats only after 2048 bytes, so neighbouring 256-byte blocks differ: byte
        // 0 is 0, while byte 256 is 7936 >> 3 = 992, stored as 224.
        for (size_t i = 0; i < size; ++i)
            m_Bytes[i] = (uint8_t)((i * 31) >> 3);
        FILE* file = fopen(m_Path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        ASSERT_EQ(size, fwrite(m_Bytes.data(), 1, size, file));
        fclose(file);
    }

    testsupport::TemporaryFolder m_Folder{"orvel-filecacher"};
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(FileCacherReadTest, ReadsTheWholeFileThroughBlocksAndDirectReads)
{
    WriteFile(50000);
    FileCacherRead source(m_Path, 7168);
    EXPECT_EQ(m_Path, source.GetPathName());
    EXPECT_EQ(50000u, source.GetFileLength());
    EXPECT_EQ(7168u, source.GetCacheSize());

    CachedReader reader;
    reader.InitRead(source, 0, 50000);
    std::vector<uint8_t> out(50000);
    // Adds up to 50000 over 7168-byte blocks. The 300 crosses the first block end, from 7003 to
    // 7303, and the two large pieces each cover whole blocks in their middle.
    const size_t pieces[] = {3, 7000, 300, 20000, 1, 22696};
    size_t position = 0;
    for (size_t piece : pieces)
    {
        reader.Read(out.data() + position, piece);
        position += piece;
    }
    EXPECT_EQ(50000u, reader.End());
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(m_Bytes, out);
}

TEST_F(FileCacherReadTest, LockingABlockReadsTheNextOneAhead)
{
    WriteFile(1000);
    FileCacherRead source(m_Path, 256);
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    source.LockCacheBlock(0, &start, &end);
    EXPECT_EQ(256, end - start);
    EXPECT_EQ(0, memcmp(start, m_Bytes.data(), 256));
    // Either of the two slots may have taken block 0, so the test finds out which one did and
    // expects block 1 in the other.
    const int chosen = source.GetCacheBlock(0).block == 0 ? 0 : 1;
    EXPECT_TRUE(source.GetCacheBlock(chosen).locked);
    EXPECT_EQ(1, source.GetCacheBlock(1 - chosen).block);
    source.UnlockCacheBlock(0);
    EXPECT_FALSE(source.GetCacheBlock(chosen).locked);

    // The read-ahead block is found, not read again; the last block is short.
    source.LockCacheBlock(1, &start, &end);
    EXPECT_EQ(0, memcmp(start, m_Bytes.data() + 256, 256));
    source.UnlockCacheBlock(1);
    // 1000 = 3 * 256 + 232, so this window ends with the file. Block 4 would start at 1024, past
    // the end, and gets an empty window.
    source.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(232, end - start);
    EXPECT_EQ(0, memcmp(start, m_Bytes.data() + 768, 232));
    source.UnlockCacheBlock(3);
    source.LockCacheBlock(4, &start, &end);
    EXPECT_EQ(start, end);
}

TEST_F(FileCacherReadTest, DirectReadPastTheEndIsReportedAndStillIssued)
{
    WriteFile(100);
    FileCacherRead source(m_Path, 64);
    LogCapture log;
    std::vector<uint8_t> out(20, 0xEE);
    // Only 10 bytes remain at 90, so 10 < 20 is logged, yet those 10 still arrive. The later read
    // at 10 has 90 left and adds no message.
    source.DirectRead(out.data(), 90, 20);
    EXPECT_EQ(1, log.Count("m_FileSize - position < size"));
    EXPECT_TRUE(log.AllModesAre(1));
    EXPECT_EQ(0, memcmp(out.data(), m_Bytes.data() + 90, 10));

    source.DirectRead(out.data(), 10, 20);
    EXPECT_EQ(1, log.Count("m_FileSize - position < size"));
    EXPECT_EQ(0, memcmp(out.data(), m_Bytes.data() + 10, 20));
}

TEST_F(FileCacherReadTest, DoesNotOfferItsMemory)
{
    WriteFile(16);
    FileCacherRead source(m_Path, 64);
    LogCapture log;
    EXPECT_EQ(nullptr, source.GetAddressOfMemory());
    EXPECT_EQ(1, log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

TEST_F(FileCacherReadTest, AMissingFileIsAnEmptyStream)
{
    FileCacherRead source(m_Path + "-missing", 64);
    EXPECT_EQ(0u, source.GetFileLength());
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 8);
    // Starts nonzero so that the zero given for a read past the end can be told from an untouched
    // variable.
    uint32_t value = 7;
    reader.ReadValue(value);
    EXPECT_EQ(0u, value);
    EXPECT_TRUE(reader.IsOutOfBounds());
}

TEST_F(FileCacherReadTest, ResourceImageHoldsTheWholeFile)
{
    WriteFile(3000);
    ResourceImage image(m_Path);
    ASSERT_EQ(3000u, image.GetSize());
    EXPECT_EQ(0, memcmp(image.GetData(), m_Bytes.data(), 3000));
    EXPECT_EQ(0u, (uintptr_t)image.GetData() % 16);

    FileCacherRead source(m_Path, 64);
    CachedReader reader;
    reader.InitRead(source, 0, 3000);
    ResourceImageGroup group;
    group.resourceImages[kResourceImage2] = &image;
    reader.InitResourceImages(group);
    // The result is an address inside the image, not a copy, so the image must outlive its use.
    // Offset 100 plus 2900 ends exactly at 3000.
    EXPECT_EQ(image.GetData() + 100, reader.FetchResourceImageData(kResourceImage2, 100, 2900));
    reader.End();
}
}

/*
 * Writes archives with ArchiveStorageCreator and reads them back through ArchiveStorageReader to
 * check blocks, nodes, header and stream. The order of calls is Initialize, then BeginBlock or
 * BeginStreamBlock, then appends, then Finalize, which completes the file and returns the CRC of
 * the uncompressed bytes. Failures show as a false result and, in most cases here, an exact log
 * message, which the fixture's LogCapture records. LimitedMemoryFileSystem stands in for a full
 * disk, a wrong file size and unreadable temporary files.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/Archive/ArchiveStorageCreator.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"

#include <cstring>
#include <string>
#include <vector>

using namespace ArchiveStorageHeader;
using namespace archivetest;
using namespace filestest;

namespace
{
/// A memory file system whose files hold at most `capacity` bytes, whose
/// sizes can be misreported and whose reads of "*.tmp" files can fail.
class LimitedMemoryFileSystem : public MemoryFileSystem
{
public:
    explicit LimitedMemoryFileSystem(const char* mountPoint) : MemoryFileSystem(mountPoint) {}

    // The defaults change nothing: no limit, true sizes, working reads. Tests that switch one of
    // these on put it back before the next case, because one file system serves several cases.
    uint64_t capacity = ~0ull;
    uint64_t sizeSurplus = 0;
    bool failTemporaryReads = false;

    bool Write(FileEntryData& entry, uint64_t count, const void* buffer, uint64_t* actual) override
    {
        const uint64_t at = Position(entry);
        // Testing the position first keeps the unsigned subtraction from wrapping. With a capacity
        // of 200, a write of 1024 bytes at 150 is cut to 50, and at 200 or beyond to nothing.
        const uint64_t room = at >= capacity ? 0 : capacity - at;
        return MemoryFileSystem::Write(entry, std::min(count, room), buffer, actual);
    }
    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) override
    {
        const std::string path = entry.path;
        // The length check keeps the start of the comparison from going below zero, and asks for
        // at least one character before the suffix. Files of other names stay readable.
        if (failTemporaryReads && path.size() > 4 && path.compare(path.size() - 4, 4, ".tmp") == 0)
            return false;
        return MemoryFileSystem::Read(entry, count, buffer, actual);
    }
    // Only the reported size is raised; the stored bytes stay as they are, so a size check fails
    // while the content is intact.
    uint64_t Size(const FileEntryData& entry) override { return MemoryFileSystem::Size(entry) + sizeSurplus; }
};

// Returns an empty string if the file cannot be opened. The string is cut to the count really
// read, so a short read shows as a shorter result and not as trailing zeros.
std::string ReadWhole(const std::string& path)
{
    FileAccessor file;
    std::string out;
    if (!file.Open(path.c_str(), kReadPermission, 0))
        return out;
    out.resize(file.Size());
    uint64_t read = 0;
    file.Read(out.size(), &out[0], &read);
    out.resize(read);
    file.Close();
    return out;
}

/// The reader over an archive file, released at the end of the scope.
class ReadBack
{
public:
    // Check status before using the arrow operator to reach the tables; they mean something only
    // after Initialize has answered 0.
    explicit ReadBack(const std::string& path) : reader(ORVEL_NEW(ArchiveStorageReader, kMemFile)())
    {
        status = reader->Initialize(path.c_str());
    }
    ~ReadBack() { reader->Release(); }
    ArchiveStorageReader* operator->() const { return reader; }
    // An empty stream is returned without a read, as there is no first byte to point at. A failed
    // read gives a marker that cannot match the expected bytes.
    std::string Stream() const
    {
        std::string out(reader->GetStreamLength(), '\0');
        uint64_t actual = 0;
        if (!out.empty() && !reader->Read(0, out.size(), &out[0], &actual))
            return "<failed>";
        return out;
    }
    ArchiveStorageReader* reader;
    int32_t status;
};

// Works on uncompressed bytes, which is what Finalize reports too, so the same content has the
// same CRC whatever the block type or layout.
uint32_t CrcOf(const std::string& bytes)
{
    return CRCDone(CRCFeed(CRCBegin(), bytes.data(), bytes.size()));
}

class ArchiveStorageCreatorTest : public ::testing::Test
{
protected:
    std::string Target(const std::string& name) const { return folder / name; }
    TempFolder folder;
    LogCapture log;
};
}

TEST_F(ArchiveStorageCreatorTest, DataBeforeAnyBlockIsRefused)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("a.orvel"), false, false));
    EXPECT_FALSE(creator.AppendData("x", 4u, "abc", 3));
    const std::string beginMessage =
        "BeginBlock must be called before adding any data to the archive '" + Target("a.orvel") + "'!";
    EXPECT_TRUE(log.HasMessage(beginMessage, kLogModeError));

    // A second capture starts empty, so the message found in it must come from Finalize and not
    // from the refused append above.
    LogCapture finalizeLog;
    EXPECT_FALSE(creator.Finalize(nullptr));
    // Finalize has to close the current block first. With no block begun this gives the same
    // message as an append, followed by its own.
    EXPECT_TRUE(finalizeLog.HasMessage(beginMessage, kLogModeError));
    EXPECT_TRUE(finalizeLog.HasMessage("Unable to process final block of to archive file: '" + Target("a.orvel") + "'",
                                       kLogModeError));
}

TEST_F(ArchiveStorageCreatorTest, ChunkBlocksCutTheStreamIntoChunks)
{
    const std::string bytes = CompressibleBytes(300000);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("c.orvel"), false, false));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 1, 131072));
    // Fed unevenly: whole chunks come straight from the caller, the rest is gathered.
    ASSERT_TRUE(creator.AppendData("CAB-a", kSerializedFileNode, bytes.data(), 1000));
    // This overload takes no name and adds to the data already begun. The 1000 bytes gathered
    // before need 130072 more to fill the first chunk.
    ASSERT_TRUE(creator.AppendData(bytes.data() + 1000, bytes.size() - 1000));
    uint32_t crc = 0;
    ASSERT_TRUE(creator.Finalize(&crc));
    EXPECT_EQ(CrcOf(bytes), crc);

    ReadBack back(Target("c.orvel"));
    ASSERT_EQ(0, back.status);
    ASSERT_EQ(3u, back->blocksInfo.blocks.size());
    // 300000 bytes hold two full chunks, 262144 bytes together, and leave 37856 for the last,
    // which is written when the archive is finalised.
    const uint32_t sizes[] = { 131072, 131072, 37856 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(sizes[i], back->blocksInfo.blocks[i].uncompressedSize);
        EXPECT_LT(back->blocksInfo.blocks[i].compressedSize, sizes[i]);
        EXPECT_EQ(kCompressionLz4, back->blocksInfo.blocks[i].flags);
    }
    EXPECT_EQ(bytes, back.Stream());
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(ArchiveStorageCreatorTest, IncompressibleChunksAreStoredRaw)
{
    const std::string bytes = IncompressibleBytes(70000);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("r.orvel"), false, false));
    // 70000 bytes make one full chunk of 65536 and a rest of 4464, so both a full and a partial
    // chunk go through the raw fallback.
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 1, 65536));
    ASSERT_TRUE(creator.AppendData("noise", 0, bytes.data(), bytes.size()));
    ASSERT_TRUE(creator.Finalize(nullptr));
    ReadBack back(Target("r.orvel"));
    ASSERT_EQ(0, back.status);
    ASSERT_EQ(2u, back->blocksInfo.blocks.size());
    for (const StorageBlock& block : back->blocksInfo.blocks)
        EXPECT_EQ(block.uncompressedSize, block.compressedSize);
    EXPECT_EQ(bytes, back.Stream());
}

// A stream block has no chunk size, and only the uncompressed type is accepted for it. The other
// types are turned down with false, which the caller must check because nothing is logged.
TEST_F(ArchiveStorageCreatorTest, StreamBlocksBeginOnlyUncompressed)
{
    struct Case
    {
        CompressionType type;
        bool begins;
    };
    const Case cases[] = { { kCompressionNone, true }, { kCompressionLzma, false }, { kCompressionLz4, false },
                           { kCompressionLz4HC, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(Target("s.orvel"), false, false));
        EXPECT_EQ(c.begins, creator.BeginStreamBlock(c.type, 1));
    }
    EXPECT_TRUE(log.messages.empty()); // a failed BeginBlock logs nothing

    const std::string bytes = CompressibleBytes(200000);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("s.orvel"), false, false));
    ASSERT_TRUE(creator.BeginStreamBlock(kCompressionNone, 1));
    ASSERT_TRUE(creator.AppendData("one", 0, bytes.data(), 70000));
    // Two nodes share the one stream block: 70000 and 130000 bytes end up as a single block of
    // 200000. Nodes and blocks divide the stream independently.
    ASSERT_TRUE(creator.AppendData("two", 0, bytes.data() + 70000, bytes.size() - 70000));
    uint32_t crc = 0;
    ASSERT_TRUE(creator.Finalize(&crc));
    EXPECT_EQ(CrcOf(bytes), crc);
    ReadBack back(Target("s.orvel"));
    ASSERT_EQ(0, back.status);
    ASSERT_EQ(1u, back->blocksInfo.blocks.size());
    EXPECT_EQ(200000u, back->blocksInfo.blocks[0].uncompressedSize);
    EXPECT_EQ(kStreamedBlock, back->blocksInfo.blocks[0].flags);
    EXPECT_EQ(bytes, back.Stream());
}

TEST_F(ArchiveStorageCreatorTest, NodesMayNeitherRepeatNorOverlap)
{
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("n.orvel"), false, false));
    // Raw nodes only make directory entries, with offset and size given by the caller; no block is
    // needed and no data is written. This one covers bytes 0 to 9.
    ASSERT_TRUE(creator.AppendRawNode("first", 0, 0, 10));
    // Bytes 5 to 14 would share 5 to 9 with the first node.
    EXPECT_FALSE(creator.AppendRawNode("second", 0, 5, 10));
    EXPECT_TRUE(log.HasMessage("Node 'second' overlaps with existing node 'first' in the archive", kLogModeError));
    EXPECT_FALSE(creator.AppendRawNode("first", 0, 20, 1));
    EXPECT_TRUE(log.HasMessage("Node 'first' already exists in the archive", kLogModeError));
    // The refused name stays taken.
    EXPECT_FALSE(creator.AppendRawNode("second", 0, 30, 1));
    EXPECT_TRUE(log.HasMessage("Node 'second' already exists in the archive", kLogModeError));
    // Adjacent ranges and a node starting right at the end are fine; huge ranges do not wrap around.
    EXPECT_TRUE(creator.AppendRawNode("third", 0, 10, 5));
    // Offset 1 plus this size wraps to 0 in 64 bits, so a check on the plain sum would see an end
    // before the start and miss the overlap with the first node.
    EXPECT_FALSE(creator.AppendRawNode("huge", 0, 1, ~0ull));
    // The node ends at the largest 64-bit value without passing it, so it is valid, however far it
    // lies from the others.
    EXPECT_TRUE(creator.AppendRawNode("far", 0, ~0ull - 1, 1));
    // Refused nodes leave no entry, although their names stay taken: what remains is "first",
    // "third" and "far", in the order added.
    ASSERT_EQ(3u, creator.GetDirectoryInfo().nodes.size());
    EXPECT_EQ("far", creator.GetDirectoryInfo().nodes[2].path);
}

TEST_F(ArchiveStorageCreatorTest, BothLayoutsReadBackAlike)
{
    const std::string first = "123456789";
    const std::string second = CompressibleBytes(150000, 7);
    std::vector<std::string> files;
    for (bool atStart : { true, false })
    {
        SCOPED_TRACE(atStart);
        const std::string path = Target(atStart ? "start.orvel" : "end.orvel");
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(path, atStart, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 131072));
        ASSERT_TRUE(creator.AppendData("digits", kSerializedFileNode, first.data(), first.size()));
        // Beginning another block closes the one before it, so the 9 digits become a short block
        // of their own ahead of the LZ4 chunks.
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 1, 65536));
        ASSERT_TRUE(creator.AppendData("text", 0, second.data(), second.size()));
        uint32_t crc = 0;
        ASSERT_TRUE(creator.Finalize(&crc));
        EXPECT_EQ(CrcOf(first + second), crc);
        // With the tables at the start, data is first gathered in a ".tmp" file, because the
        // tables' size is unknown until the end. Finalize has to remove it; the other layout must
        // not leave one either.
        EXPECT_FALSE(Exists(path + ".tmp"));

        ReadBack back(path);
        ASSERT_EQ(0, back.status);
        EXPECT_EQ(atStart ? 0u : (uint32_t)kBlocksInfoAtEnd, back->header.flags & kBlocksInfoAtEnd);
        ASSERT_EQ(2u, back->directoryInfo.nodes.size());
        EXPECT_EQ("digits", back->directoryInfo.nodes[0].path);
        EXPECT_EQ(kSerializedFileNode, back->directoryInfo.nodes[0].flags);
        // Node offsets count uncompressed stream bytes, not positions in the file, so the second
        // node starts at 9 in both layouts.
        EXPECT_EQ(first.size(), back->directoryInfo.nodes[1].offset);
        EXPECT_EQ(second.size(), back->directoryInfo.nodes[1].size);
        EXPECT_EQ(first + second, back.Stream());
        // The header states the size of the complete file, tables included, wherever they are
        // placed.
        EXPECT_EQ(ReadWhole(path).size(), back->header.size);
    }

    ArchiveStorageCreator digits;
    ASSERT_TRUE(digits.Initialize(Target("digits.orvel"), true, false));
    ASSERT_TRUE(digits.BeginBlock(kCompressionLz4, 1, 131072));
    ASSERT_TRUE(digits.AppendData("digits", 0, first.data(), first.size()));
    uint32_t crc = 0;
    ASSERT_TRUE(digits.Finalize(&crc));
    // This is the well-known CRC-32 check value for the text "123456789". It ties the result to
    // the standard, where CrcOf would only show agreement with the same hash code.
    EXPECT_EQ(0xCBF43926u, crc);
}

TEST_F(ArchiveStorageCreatorTest, WebCompatibleArchivesReadAsTheCurrentForm)
{
    const std::string bytes = CompressibleBytes(5000);
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("w.orvel"), false, true));
    ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 1, 131072));
    ASSERT_TRUE(creator.AppendData("w", 0, bytes.data(), bytes.size()));
    ASSERT_TRUE(creator.Finalize(nullptr));
    const std::string file = ReadWhole(Target("w.orvel"));
    // Ensures there are enough bytes for the comparison below, which covers the eight letters and
    // their terminator.
    ASSERT_GT(file.size(), 9u);
    EXPECT_EQ(0, memcmp(file.data(), "OrvelWeb\0", 9));
    EXPECT_TRUE(creator.GetHeader().flags & kWebSignatureCompatible);

    ReadBack back(Target("w.orvel"));
    ASSERT_EQ(0, back.status);
    // The reader turns the older signature into the current one, so later code needs to look only
    // at the flag to learn how the file really begins.
    EXPECT_EQ(std::string(kSignature), back->header.signature);
    EXPECT_TRUE(back->header.flags & kWebSignatureCompatible);
    EXPECT_EQ(bytes, back.Stream());
}

TEST_F(ArchiveStorageCreatorTest, FilesAndFoldersAreAddedFromDisk)
{
    const std::string bytes = CompressibleBytes(300000, 3);
    WriteFile(folder / "source.bin", bytes);
    ASSERT_EQ(0, mkdir((folder / "sub").c_str(), 0755));

    for (bool stream : { true, false })
    {
        SCOPED_TRACE(stream);
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(Target("f.orvel"), false, false));
        ASSERT_TRUE(stream ? creator.BeginStreamBlock(kCompressionNone, 1)
                           : creator.BeginBlock(kCompressionLz4, 1, 131072));
        // A folder adds an entry but no data. The flags passed are 0; the creator finds out from
        // the disk that it is a folder and sets the directory flag itself.
        ASSERT_TRUE(creator.AppendDataFromFile(folder / "sub", "sub", 0));
        ASSERT_TRUE(creator.AppendDataFromFile(folder / "source.bin", "sub/source.bin", kSerializedFileNode));
        ASSERT_TRUE(creator.Finalize(nullptr));

        ReadBack back(Target("f.orvel"));
        ASSERT_EQ(0, back.status);
        ASSERT_EQ(2u, back->directoryInfo.nodes.size());
        EXPECT_EQ(kDirectoryNode, back->directoryInfo.nodes[0].flags);
        EXPECT_EQ(0u, back->directoryInfo.nodes[0].size);
        EXPECT_EQ(bytes.size(), back->directoryInfo.nodes[1].size);
        // The 300000 bytes make three LZ4 chunks of up to 131072, but stay in one piece in a
        // stream block.
        EXPECT_EQ(stream ? 1u : 3u, back->blocksInfo.blocks.size());
        if (stream)
        {
            EXPECT_EQ(300000u, back->blocksInfo.blocks[0].uncompressedSize);
        }
        EXPECT_EQ(bytes, back.Stream());
    }
    // A missing source fails silently.
    ArchiveStorageCreator creator;
    ASSERT_TRUE(creator.Initialize(Target("g.orvel"), false, false));
    ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 1024));
    // Starts an empty capture after the setup, so that the check covers the failed append alone.
    LogCapture silent;
    EXPECT_FALSE(creator.AppendDataFromFile(folder / "missing", "missing", 0));
    EXPECT_TRUE(silent.messages.empty());
}

TEST_F(ArchiveStorageCreatorTest, EstimatesTheHeaderSize)
{
    // The exact results are pinned, so a change to the estimate shows up here. The second call
    // shows that it stays well above zero even with a count of 0 and little data.
    EXPECT_EQ(3128u, ArchiveStorageCreator::GetEstimatedHeaderSize(1, 131072, 131072));
    EXPECT_EQ(1036u, ArchiveStorageCreator::GetEstimatedHeaderSize(0, 100, 131072));
}

TEST_F(ArchiveStorageCreatorTest, FailuresOfTheTargetAreReported)
{
    const std::string missing = folder / "no/such/a.orvel";
    {
        ArchiveStorageCreator creator;
        EXPECT_FALSE(creator.Initialize(missing, false, false));
        EXPECT_TRUE(log.HasMessage("Unable to open archive file for writing: '" + missing + "'", kLogModeError));
        // The same creator may be initialised again after a failure. With the tables at the start
        // it opens the temporary file first, so the message names that path.
        EXPECT_FALSE(creator.Initialize(missing, true, false));
        EXPECT_TRUE(
            log.HasMessage("Unable to open archive file for writing: '" + missing + ".tmp'", kLogModeError));
    }
    {
        // The temporary file vanishes before it is copied behind the tables.
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize(Target("t.orvel"), true, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 1024));
        ASSERT_TRUE(creator.AppendData("t", 0, "abc", 3));
        // Finalize opens the temporary file again by its name, so removing the name is enough to
        // make it fail, even though the data was appended without error.
        ASSERT_EQ(0, unlink((Target("t.orvel") + ".tmp").c_str()));
        EXPECT_FALSE(creator.Finalize(nullptr));
        EXPECT_TRUE(log.HasMessage("Unable to open temporary archive file for reading: '" + Target("t.orvel") +
                                       ".tmp'",
                                   kLogModeError));
    }
}

TEST_F(ArchiveStorageCreatorTest, FailuresOfShortFilesAreReported)
{
    LimitedMemoryFileSystem memory("lim:/");
    // Mounted after the file system is declared, so it is unmounted before the file system is
    // destroyed. Paths starting with "lim:/" then reach it.
    ScopedMount mount(&memory);
    const std::string bytes = IncompressibleBytes(4096);
    {
        // The reserved header fills the file: the first chunk does not fit.
        memory.capacity = 200;
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize("lim:/full.orvel", false, false));
        // The data is random-like, so LZ4 cannot shrink the chunks to fit what little room might
        // be left.
        ASSERT_TRUE(creator.BeginBlock(kCompressionLz4, 1, 1024));
        EXPECT_FALSE(creator.AppendData("x", 0, bytes.data(), bytes.size()));
        EXPECT_TRUE(log.HasMessage("Failed to write compressed chunk to the archive 'lim:/full.orvel'!", kLogModeError));
    }
    {
        // A stream store that failed keeps its bytes pending: the next append is refused.
        WriteFile(folder / "src.bin", bytes);
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize("lim:/stream.orvel", false, false));
        ASSERT_TRUE(creator.BeginStreamBlock(kCompressionNone, 1));
        // The limit of 200 bytes still applies, so the source file is read from disk without
        // trouble and the failure lies in writing to the target.
        EXPECT_FALSE(creator.AppendDataFromFile(folder / "src.bin", "src", 0));
        EXPECT_TRUE(
            log.HasMessage("Failed to write compressed stream to the archive 'lim:/stream.orvel'!", kLogModeError));
        EXPECT_FALSE(creator.AppendData("y", 1));
        EXPECT_TRUE(log.HasMessage("Compression buffer must not be used for the streamed block!", kLogModeError));
    }
    // Lifts the limit so that the cases below fail for their own reason and not for lack of room.
    memory.capacity = ~0ull;
    {
        // The temporary file can still be written and opened; only reading it fails. Finalize
        // therefore gets as far as copying the data behind the tables, one step beyond the case
        // where the file is gone.
        memory.failTemporaryReads = true;
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize("lim:/copy.orvel", true, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 1024));
        ASSERT_TRUE(creator.AppendData("c", 0, bytes.data(), bytes.size()));
        EXPECT_FALSE(creator.Finalize(nullptr));
        EXPECT_TRUE(
            log.HasMessage("Copying data failed when creating archive file: 'lim:/copy.orvel'", kLogModeError));
        memory.failTemporaryReads = false;
    }
    {
        // Finalize compares the file's reported size with the sum it worked out, so a surplus of
        // one byte is enough to make it fail.
        memory.sizeSurplus = 1;
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize("lim:/size.orvel", false, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 1024));
        ASSERT_TRUE(creator.AppendData("s", 0, bytes.data(), 10));
        EXPECT_FALSE(creator.Finalize(nullptr));
        // Header, 10 bytes of uncompressed data and the packed tables. It is computed after
        // Finalize because the size of the tables is not settled before then.
        const uint64_t expected = GetHeaderSize(creator.GetHeader()) + 10 + creator.GetHeader().blocksInfoCompressedSize;
        EXPECT_TRUE(log.HasMessage(Format("Mismatching archive size: 'lim:/size.orvel'. Expected %llu, got %llu",
                                          (unsigned long long)expected, (unsigned long long)expected + 1),
                                   kLogModeError));
        memory.sizeSurplus = 0;
    }
    {
        // A source that cannot be read in full.
        ScriptedMemoryFileSystem source("src:/");
        ScopedMount sourceMount(&source);
        {
            FileAccessor out;
            ASSERT_TRUE(out.Open("src:/file", kWritePermission, 0));
            uint64_t written = 0;
            ASSERT_TRUE(out.Write(bytes.size(), bytes.data(), &written));
            out.Close();
        }
        // Set once the file has been written, so that it exists and opens. Unlike a missing
        // source, which fails silently, one that breaks off while being read is logged with both
        // paths.
        source.failReads = true;
        ArchiveStorageCreator creator;
        ASSERT_TRUE(creator.Initialize("lim:/read.orvel", false, false));
        ASSERT_TRUE(creator.BeginBlock(kCompressionNone, 1, 1024));
        EXPECT_FALSE(creator.AppendDataFromFile("src:/file", "file", 0));
        EXPECT_TRUE(log.HasMessage(
            "Failed to read data from file 'src:/file' when adding to the archive 'lim:/read.orvel'!", kLogModeError));
    }
}

#include "Runtime/FileIO/Tests/AddressSpaceBudget.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/FileIO/Archive/ArchiveFileSystem.h"

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ArchiveStorageHeader;
using namespace archivetest;

namespace
{
/// A reader over archive bytes held in memory, released at the end of the scope.
class ReaderOver
{
public:
    explicit ReaderOver(const std::string& bytes) : reader(ORVEL_NEW(ArchiveStorageReader, kMemFile)())
    {
        status = reader->Initialize(MakeMemoryEntry(bytes));
    }
    ~ReaderOver() { reader->Release(); }
    ArchiveStorageReader* operator->() const { return reader; }

    std::string Read(uint64_t offset, uint64_t size, bool* ok = nullptr) const
    {
        std::string out(size, '\0');
        uint64_t actual = 0;
        const bool result = reader->Read(offset, size, &out[0], &actual);
        if (ok != nullptr)
            *ok = result;
        out.resize(result ? actual : 0);
        return out;
    }

    ArchiveStorageReader* reader;
    int32_t status;
};

std::string ReadNode(ArchiveStorageReader* reader, const Node* node, uint64_t at = 0, uint64_t size = ~0ull)
{
    ArchiveReadFile file(reader, node);
    std::string out(std::min<uint64_t>(size, node->size), '\0');
    uint64_t actual = 0;
    if (!file.Read(at, out.size(), &out[0], &actual))
        return "<failed>";
    out.resize(actual);
    return out;
}

/// A few files laid over several blocks.
ArchiveTestWriter SampleWriter(size_t scale = 1)
{
    ArchiveTestWriter writer;
    writer.AddFile("CAB-1/CAB-1", CompressibleBytes(70000 * scale, 1));
    writer.AddFile("CAB-1/CAB-1.resS", IncompressibleBytes(50000 * scale, 2), kNodeNone);
    writer.AddFile("CAB-1/notes.txt", "short text", kNodeNone);
    writer.AddFile("last", CompressibleBytes(30000 * scale, 4));
    return writer;
}

std::string BigEndian(uint64_t value, int bytes)
{
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back((char)(value >> shift));
    return out;
}

/// The start of a blocks-info section: its hash and block count.
std::string SectionHead(uint32_t blockCount)
{
    return std::string(16, '\0') + BigEndian(blockCount, 4);
}

/// The archive with another total size in its header.
std::string WithStatedSize(std::string archive, uint64_t size)
{
    const Header header;
    const size_t at = strlen(kSignature) + 1 + 4 + header.engineVersion.size() + 1 + header.engineRevision.size() + 1;
    archive.replace(at, 8, BigEndian(size, 8));
    return archive;
}

/// In a child process: the reader refuses the archive with the status and
/// makes no table; refused as no archive (-1), it logs the reader's error,
/// and written as the data folder's archive at path it is not mounted.
void ExpectRefused(testhelpers::ChildChecks& checks, const std::string& name, const std::string& archive,
                   int32_t expected, const std::string& path)
{
    filestest::LogCapture log;
    ReaderOver reader(archive);
    checks.Expect(reader.status == expected, name + ": refused");
    checks.Expect(reader->blocksInfo.blocks.empty() && reader->directoryInfo.nodes.empty(), name + ": no table");
    if (expected != kArchiveReadInvalid)
        return;
    checks.Expect(log.HasMessage("Unable to read header from archive file: ", 1), name + ": the reader's error");
    checks.Expect(WriteArchiveFile(path, archive), "archive written");
    ArchiveFileSystem archives("data");
    checks.Expect(!archives.MountArchive(path.c_str(), nullptr), name + ": not mounted");
    checks.Expect(log.HasMessage("Unable to read header from archive file: " + path, 1),
                  name + ": the mount names the archive");
}

/// The cached block holding offset of a block, or null; released at once.
bool WindowOf(ArchiveStorageReader* reader, uint32_t block, uint32_t offset, uint32_t& start, uint32_t& size)
{
    ArchiveStorageReader::CachedBlock* cached = reader->AcquireCachedBlock(block, offset);
    if (cached == nullptr)
        return false;
    start = cached->dataOffset;
    size = (uint32_t)cached->data.size();
    reader->ReleaseCachedBlock(*cached);
    return true;
}
}

TEST(ArchiveStorageReader, EveryFormAndLayoutReadsTheSameNodes)
{
    const ArchiveTestWriter base = SampleWriter();
    struct Case
    {
        const char* name;
        std::vector<BlockLayout> blocks;
        CompressionType blocksInfoCompression;
        bool atEnd;
        bool web;
    };
    const Case cases[] = {
        { "raw", {}, kCompressionNone, false, false },
        { "raw, lz4, lz4hc", { { kCompressionNone, 40000, false }, { kCompressionLz4, 40000, false }, { kCompressionLz4HC, 0, false } },
          kCompressionNone, false, false },
        { "lz4 chunks, lz4 section at end", { { kCompressionLz4, 16384, false } }, kCompressionLz4, true, false },
        { "lzma chunks, lzma section", { { kCompressionLzma, 65536, false } }, kCompressionLzma, false, false },
        { "lzma stream, web compatible", { { kCompressionLzma, 0, true } }, kCompressionLz4HC, false, true },
        { "mixed", { { kCompressionLzma, 30000, true }, { kCompressionNone, 10, true }, { kCompressionLz4, 0, false } },
          kCompressionNone, true, true },
    };
    for (const Case& c : cases)
    {
        ArchiveTestWriter writer = base;
        writer.SetBlocks(c.blocks);
        writer.SetBlocksInfoCompression(c.blocksInfoCompression);
        writer.SetBlocksInfoAtEnd(c.atEnd);
        writer.SetWebCompatible(c.web);
        for (int form = 0; form < 2; ++form)
        {
            // The same blocks in the "OrvelArchive" container.
            const std::string bytes = form == 0 ? writer.WriteOrvelFS() : writer.WriteOrvelArchive();
            ReaderOver reader(bytes);
            ASSERT_EQ(kArchiveReadOk, reader.status) << c.name << " form " << form;
            EXPECT_EQ(writer.Stream().size(), reader->GetStreamLength()) << c.name;
            EXPECT_EQ(writer.Stream(), reader.Read(0, writer.Stream().size())) << c.name << " form " << form;
            for (const Node& expected : writer.Nodes())
            {
                const Node* node = reader->FindNode(expected.path.c_str());
                ASSERT_NE(nullptr, node) << c.name << " " << expected.path;
                EXPECT_EQ(expected.flags, node->flags);
                EXPECT_EQ(writer.Stream().substr(expected.offset, expected.size), ReadNode(reader.reader, node))
                    << c.name << " " << expected.path;
            }
        }
    }
}

TEST(ArchiveStorageReader, ReadsAtTheEndsOfTheStream)
{
    ArchiveTestWriter writer = SampleWriter();
    writer.SetBlocks({ { kCompressionNone, 1000, false }, { kCompressionLz4, 20000, false }, { kCompressionLz4HC, 0, false } });
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);
    const std::string& stream = writer.Stream();
    const uint64_t length = stream.size();

    bool ok = false;
    EXPECT_EQ(stream.substr(length - 1), reader.Read(length - 1, 1, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(stream.substr(length - 1), reader.Read(length - 1, 100, &ok)); // cut at the end
    EXPECT_TRUE(ok);
    reader.Read(length, 1, &ok);
    EXPECT_FALSE(ok);
    reader.Read(~0ull, 1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ("", reader.Read(5, 0, &ok));
    EXPECT_TRUE(ok);

    // Across the raw, the LZ4 and the LZ4HC block, in order.
    EXPECT_EQ(stream.substr(990, 20100), reader.Read(990, 20100));

    // A request of 4 GiB or more is served whole, never wrapped to a small count.
    std::string all(length, '\0');
    uint64_t actual = 0;
    ASSERT_TRUE(reader->Read(0, (1ull << 32) + 3, &all[0], &actual));
    EXPECT_EQ(length, actual);
    EXPECT_EQ(stream, all);

    // An archive without blocks has nothing to read.
    ArchiveTestWriter empty;
    empty.SetBlocks({});
    ReaderOver nothing(empty.WriteOrvelArchive());
    ASSERT_EQ(kArchiveReadOk, nothing.status);
    nothing.Read(0, 1, &ok);
    EXPECT_FALSE(ok);
}

TEST(ArchiveStorageReader, StreamedLzmaBlockIsDecodedInWindows)
{
    ArchiveTestWriter writer;
    const std::string contents = CompressibleBytes(600000, 9);
    writer.AddFile("big", contents);
    writer.SetUniformBlocks(kCompressionLzma, 0, true);
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);
    EXPECT_TRUE(reader->HasStreamBlocks());

    uint32_t start = 0, size = 0;
    // Forward: each read continues the current window.
    for (uint32_t offset : { 0u, 100000u, 131072u, 300000u, 599999u })
    {
        EXPECT_EQ(contents.substr(offset, 1000), reader.Read(offset, 1000)) << offset;
        ASSERT_TRUE(WindowOf(reader.reader, 0, offset, start, size)) << offset;
        EXPECT_EQ(offset / 131072 * 131072, start) << offset;
        EXPECT_EQ(std::min<uint32_t>(131072, 600000 - start), size) << offset;
    }
    EXPECT_EQ(1u, reader->GetCachedBlockCount());

    // Backwards: the block is decoded again from its start.
    EXPECT_EQ(contents.substr(10, 50), reader.Read(10, 50));
    ASSERT_TRUE(WindowOf(reader.reader, 0, 10, start, size));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(contents, reader.Read(0, contents.size()));
}

TEST(ArchiveStorageReader, ThreadsShareAChunkBlockAndItsFill)
{
    ArchiveTestWriter writer = SampleWriter();
    writer.SetUniformBlocks(kCompressionLz4, 65536);
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);
    const std::string expected = writer.Stream().substr(100, 5000);
    ASSERT_EQ(expected, reader.Read(100, 5000));
    ASSERT_EQ(1u, reader->GetCachedBlockCount());

    // Pretend a fill of block 0 is under way: a second reader waits for it and
    // then copies from the same cached block.
    ArchiveStorageReader::CachedBlock* block = reader->AcquireCachedBlock(0, 0);
    ASSERT_NE(nullptr, block);
    block->lock.store(1);
    std::atomic<bool> done(false);
    std::string seen;
    std::thread other([&] {
        seen = reader.Read(100, 5000);
        done = true;
    });
    Thread::Sleep(0.05);
    EXPECT_FALSE(done.load());
    block->lock.store(0);
    other.join();
    EXPECT_EQ(expected, seen);
    reader->ReleaseCachedBlock(*block);
    EXPECT_EQ(1u, reader->GetCachedBlockCount());
    EXPECT_EQ(0, block->refCount.load());
}

TEST(ArchiveStorageReader, ThreadsReadingOneLzmaStreamUseBlocksOfTheirOwn)
{
    ArchiveTestWriter writer;
    const std::string contents = CompressibleBytes(300000, 5);
    writer.AddFile("stream", contents);
    writer.SetUniformBlocks(kCompressionLzma, 0, true);
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);
    ASSERT_EQ(contents.substr(0, 10), reader.Read(0, 10));

    // While this thread holds the streamed block, another decodes its own.
    ArchiveStorageReader::CachedBlock* held = reader->AcquireCachedBlock(0, 5);
    ASSERT_NE(nullptr, held);
    std::string seen;
    std::thread other([&] { seen = reader.Read(200000, 1000); });
    other.join();
    EXPECT_EQ(contents.substr(200000, 1000), seen);
    EXPECT_EQ(2u, reader->GetCachedBlockCount());
    reader->ReleaseCachedBlock(*held);
}

TEST(ArchiveStorageReader, DamagedBlocksFailEveryRead)
{
    struct Case
    {
        const char* name;
        uint16_t blockFlags;
        bool damage;
    };
    const Case cases[] = {
        { "type without a decompressor", 5, false },
        { "type 4", 4, false },
        { "damaged lz4", kCompressionLz4, true },
        { "damaged lzma stream", kCompressionLzma | kStreamedBlock, true },
    };
    for (const Case& c : cases)
    {
        ArchiveTestWriter writer;
        const std::string contents = CompressibleBytes(20000);
        writer.AddFile("file", contents);
        const bool lzma = (c.blockFlags & kBlockCompressionMask) == kCompressionLzma;
        writer.SetUniformBlocks(lzma ? kCompressionLzma : kCompressionLz4, 0, (c.blockFlags & kStreamedBlock) != 0);
        std::string bytes = writer.WriteOrvelFS();
        Header header;
        const uint64_t blocksInfoAt = GetHeaderSize(header);
        // The block's flags are the last two bytes of its record.
        bytes[blocksInfoAt + 16 + 4 + 8] = (char)(c.blockFlags >> 8);
        bytes[blocksInfoAt + 16 + 4 + 9] = (char)c.blockFlags;
        if (c.damage)
        {
            DirectoryInfo directory;
            directory.nodes = writer.Nodes();
            const uint64_t dataAt = blocksInfoAt + 16 + 4 + 10 + GetDirectoryInfoSize(directory);
            for (uint64_t i = dataAt + 8; i < bytes.size(); i += 13)
                bytes[i] = (char)~bytes[i];
        }
        ReaderOver reader(bytes);
        ASSERT_EQ(kArchiveReadOk, reader.status) << c.name;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            bool ok = true;
            const std::string read = reader.Read(0, contents.size(), &ok);
            EXPECT_FALSE(ok && read == contents) << c.name << " attempt " << attempt;
        }
    }
}

TEST(ArchiveStorageReader, SizeCapsAndBadSections)
{
    filestest::LogCapture log;
    // A chunk block that claims more than the cap fails its reads.
    {
        ArchiveTestWriter writer;
        writer.AddFile("file", CompressibleBytes(1000));
        writer.SetUniformBlocks(kCompressionLz4, 0);
        std::string bytes = writer.WriteOrvelFS();
        const uint64_t blocksInfoAt = GetHeaderSize(Header());
        bytes[blocksInfoAt + 20] = 0x7F; // uncompressed size above 2 GiB
        ReaderOver reader(bytes);
        ASSERT_EQ(kArchiveReadOk, reader.status);
        bool ok = true;
        reader.Read(0, 100, &ok);
        EXPECT_FALSE(ok);
    }
    // A compressed section above the cap, or of a type without a decompressor, is no archive.
    struct Case
    {
        const char* name;
        uint32_t flags;
        uint32_t uncompressedSize;
        int32_t expected;
    };
    const Case cases[] = {
        { "section above the cap", kCompressionLz4, ArchiveStorageReader::kMaxInMemorySize + 1, kArchiveReadInvalid },
        { "section of type 4", 4, 100, kArchiveReadInvalid },
        { "section that does not decompress", kCompressionLz4, 100, kArchiveReadShort },
        { "blocks info at the end of an unsized file", kBlocksInfoAtEnd, 100, kArchiveReadShort },
    };
    for (const Case& c : cases)
    {
        Header header;
        header.flags = c.flags;
        header.blocksInfoCompressedSize = 50;
        header.blocksInfoUncompressedSize = c.uncompressedSize;
        const std::string bytes =
            WriteWith([&](FileAccessor& file) { return WriteHeader(file, header); }) + std::string(50, '\x55');
        ReaderOver reader(bytes);
        EXPECT_EQ(c.expected, reader.status) << c.name;
    }
}

TEST(ArchiveStorageReader, TablesTheArchiveCannotHoldAreRefusedBeforeTheyAreMade)
{
    // A few kilobytes that inflate to megabytes of zero records, all well
    // formed: without a bound on the section's inflation and on the block
    // count by the archive's bytes, the reader and the mount take tens of
    // times the bytes they are given (256 MiB sections: about 1 GB).
    struct Case
    {
        const char* name;
        std::string archive;
    };
    const Case cases[] = {
        { "empty nodes, LZMA section", OrvelFSWithSection(ZeroTablesSection(0, 800000), kCompressionLzma) },
        { "empty blocks, LZMA section", OrvelFSWithSection(ZeroTablesSection(1600000, 0), kCompressionLzma) },
        { "empty blocks, LZ4 section", OrvelFSWithSection(ZeroTablesSection(1600000, 0), kCompressionLz4) },
    };
    // Archives with many entries that a writer makes still open.
    ArchiveTestWriter folders;
    for (int i = 0; i < 20000; ++i)
        folders.AddFolder("folder/" + std::to_string(i));
    folders.SetBlocksInfoCompression(kCompressionLzma);
    ArchiveTestWriter lz4Folders = folders;
    lz4Folders.SetBlocksInfoCompression(kCompressionLz4);
    ArchiveTestWriter blocks;
    blocks.AddFile("file", CompressibleBytes(400000));
    blocks.SetUniformBlocks(kCompressionLz4, 100);
    blocks.SetBlocksInfoCompression(kCompressionLzma);
    const std::string fine[] = { folders.WriteOrvelFS(), lz4Folders.WriteOrvelFS(), blocks.WriteOrvelFS() };
    filestest::TempFolder folder;
    const std::string path = folder / "data.orvel3d";

    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        // The largest section here inflates to 16 MB, its tables would take 45 MB more.
        checks.Expect(!filestest::kAddressSpaceLimitsHold || filestest::LimitAddressSpaceGrowth(40u << 20),
                      "address space limited");
        for (const Case& c : cases)
        {
            checks.Expect(c.archive.size() < 70000, std::string(c.name) + ": a small input");
            ExpectRefused(checks, c.name, c.archive, kArchiveReadInvalid, path);
        }
        for (const std::string& bytes : fine)
        {
            ReaderOver reader(bytes);
            checks.Expect(reader.status == kArchiveReadOk, "an archive a writer made opens");
        }
        checks.Exit();
    });
}

TEST(ArchiveStorageReader, SectionsAreInflatedNoFurtherThanTheirTablesNeed)
{
    // The largest counts a small LZ4 section holds: one record repeated (an
    // empty block, or an empty node with the empty path), which 1 MB of LZ4
    // inflates to 256 MB. Before a count sizes a table or the section is
    // inflated whole it is checked against the section and the archive, and
    // a directory of more nodes than its LZ4 section stores bytes is refused,
    // so each of these costs a few kilobytes of inflated section; a valid
    // section that states far more than its tables take opens without the
    // rest being inflated.
    struct Case
    {
        const char* name;
        std::string archive;
        int32_t expected;
    };
    const auto emptyNodes = [](uint32_t count) {
        const std::string stored = Lz4OfZeroRuns({ { SectionHead(0) + BigEndian(count, 4), (uint64_t)count * 21 } });
        return OrvelFSWithStoredSection(stored, 24 + count * 21, kCompressionLz4);
    };
    const auto emptyBlocks = [](uint32_t count) {
        const std::string stored = Lz4OfZeroRuns({ { SectionHead(count), (uint64_t)count * 10 + 4 } });
        return OrvelFSWithStoredSection(stored, 24 + count * 10, kCompressionLz4);
    };
    const Case cases[] = {
        { "twelve million empty nodes in 1 MB", emptyNodes(12200000), kArchiveReadInvalid },
        { "1.2 million empty nodes in 100 KB", emptyNodes(1200000), kArchiveReadInvalid },
        { "2.5 million empty blocks in 100 KB", emptyBlocks(2500000), kArchiveReadInvalid },
        { "a block count of 2^32 - 1", OrvelFSWithStoredSection(Lz4OfZeroRuns({ { SectionHead(0xFFFFFFFFu), 64 } }),
                                                                84, kCompressionLz4),
          kArchiveReadShort },

    };
    // One raw block of 5 bytes and one node over it, then zeros up to 256 MiB.
    const std::string tables = SectionHead(1) + BigEndian(5, 4) + BigEndian(5, 4) + BigEndian(0, 2) + BigEndian(1, 4) +
                               BigEndian(0, 8) + BigEndian(5, 8) + BigEndian(kSerializedFileNode, 4) + "a" +
                               std::string(1, '\0');
    const uint32_t stated = ArchiveStorageReader::kMaxInMemorySize;
    const std::string padded = OrvelFSWithStoredSection(Lz4OfZeroRuns({ { tables, stated - tables.size() } }), stated,
                                                        kCompressionLz4, "hello");
    filestest::TempFolder folder;
    const std::string path = folder / "data.orvel3d";

    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        checks.Expect(!filestest::kAddressSpaceLimitsHold || filestest::LimitAddressSpaceGrowth(16u << 20),
                      "address space limited");
        for (const Case& c : cases)
        {
            checks.Expect(c.archive.size() < (c.archive.size() > 200000 ? 1100000u : 100000u),
                          std::string(c.name) + ": the input's size");
            ExpectRefused(checks, c.name, c.archive, c.expected, path);
        }
        ReaderOver reader(padded);
        checks.Expect(reader.status == kArchiveReadOk, "a section stating more than its tables take opens");
        const Node* node = reader->FindNode("a");
        checks.Expect(node != nullptr && ReadNode(reader.reader, node) == "hello", "its node reads");
        checks.Exit();
    });

    // A count its section cannot hold is final too: the rest is not inflated
    // to look for more bytes. Under an address-space limit the inflation
    // would fail and give the same answer, so the resident peak shows it.
    const std::string tooMany = OrvelFSWithStoredSection(
        Lz4OfZeroRuns({ { SectionHead(1u << 28), stated - 20 } }), stated, kCompressionLz4);
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        const size_t base = filestest::ResetPeakResident();
        {
            ReaderOver reader(tooMany);
            checks.Expect(reader.status == kArchiveReadShort, "2^28 blocks in 256 MiB: refused");
        }
        const size_t growth = base != 0 ? filestest::PeakResidentSince(base) : 0;
        checks.Expect(growth < (32u << 20), "2^28 blocks: little inflated (" + std::to_string(growth >> 20) + " MB)");
        checks.Exit();
    });
}

namespace
{
/// An archive of one LZ4 chunk block of 256 MiB, 1 MB stored (head, then
/// zeros), holding the serialized file "big".
std::string BigChunkBlockArchive(const std::string& head)
{
    const uint32_t blockSize = ArchiveStorageReader::kMaxInMemorySize;
    const std::string stored = Lz4OfZeroRuns({ { head, blockSize - head.size() } });
    const std::string section = SectionHead(1) + BigEndian(blockSize, 4) + BigEndian(stored.size(), 4) +
                                BigEndian(kCompressionLz4, 2) + BigEndian(1, 4) + BigEndian(0, 8) +
                                BigEndian(blockSize, 8) + BigEndian(kSerializedFileNode, 4) + "big" + std::string(1, '\0');
    return OrvelFSWithStoredSection(section, (uint32_t)section.size(), kCompressionNone, stored);
}
}

TEST(ArchiveStorageReader, AChunkBlockIsInflatedNoFurtherThanItsReadsNeed)
{
    // One LZ4 chunk block of 256 MiB, 1 MB stored: a few bytes, then zeros.
    // Reading its first bytes (a serialized file's header and metadata)
    // inflates a little of it; a read near its end inflates the rest.
    const uint32_t blockSize = ArchiveStorageReader::kMaxInMemorySize;
    const std::string head = "a header, then its metadata";
    const std::string archive = BigChunkBlockArchive(head);
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        ReaderOver reader(archive);
        checks.Expect(reader.status == kArchiveReadOk, "opened");
        const size_t base = filestest::ResetPeakResident();
        checks.Expect(reader.Read(0, 20) == head.substr(0, 20), "the first bytes read");
        checks.Expect(reader.Read(7, 2000) == head.substr(7) + std::string(2000 - (head.size() - 7), '\0'),
                      "the bytes after them read");
        const size_t growth = base != 0 ? filestest::PeakResidentSince(base) : 0;
        checks.Expect(growth < (16u << 20), "little inflated (" + std::to_string(growth >> 20) + " MB)");
        checks.Expect(reader.Read(blockSize - 10, 10) == std::string(10, '\0'), "the last bytes read");
        checks.Expect(reader.Read(3, 4) == head.substr(3, 4), "the first bytes read again");
        checks.Exit();
    });
}

TEST(ArchiveStorageReader, ReadingToTheEndOfAChunkBlockHoldsTheBlockAndOnePiece)
{
    // A mounted archive of one LZ4 chunk block of 256 MiB (1 MB stored),
    // read as a file is: its first bytes, then bytes further on, then its
    // end, while its first piece is held for a time (as by another thread),
    // so that the cache holds two prefixes of the block. Each longer prefix
    // gives up the shorter ones no reader holds: the reads peak at the block
    // and one piece, not at its last two prefixes.
    const uint32_t blockSize = ArchiveStorageReader::kMaxInMemorySize;
    const std::string head = "a header, then its metadata";
    filestest::TempFolder folder;
    const std::string path = folder / "big.orvel3d";
    ASSERT_TRUE(WriteArchiveFile(path, BigChunkBlockArchive(head)));
    const std::vector<uint64_t> reads = { 1u << 20, 3u << 20, 40u << 20, 100u << 20, blockSize - 10u };
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        checks.Expect(reader->Initialize(path.c_str()) == kArchiveReadOk, "opened the archive");
        ArchiveFileSystem archives("archive:/");
        checks.Expect(archives.MountArchive(reader), "mounted");
        FileSystemEntry entry("archive:/big", archives);
        FileAccessor file;
        checks.Expect(file.Open(entry, kReadPermission, 0), "opened");
        const size_t base = filestest::ResetPeakResident();
        std::string bytes(head.size(), '\0');
        uint64_t read = 0;
        checks.Expect(file.Read(0, bytes.size(), &bytes[0], &read) && bytes == head, "its first bytes");
        ArchiveStorageReader::CachedBlock* held = reader->AcquireCachedBlock(0, 0, 20);
        checks.Expect(held != nullptr, "its first piece held");
        for (uint64_t at : reads)
        {
            if (held != nullptr && at > reads[0])
            {
                reader->ReleaseCachedBlock(*held);
                held = nullptr;
            }
            bytes.assign(10, 'x');
            checks.Expect(file.Read(at, 10, &bytes[0], &read) && read == 10 && bytes == std::string(10, '\0'),
                          "10 bytes at " + std::to_string(at));
        }
        const size_t growth = base != 0 ? filestest::PeakResidentSince(base) : 0;
        // A sanitizer's shadow grows with every byte written: measured without one.
        checks.Expect(!filestest::kAddressSpaceLimitsHold || growth < blockSize + (8u << 20),
                      "the block and one piece (" + std::to_string(growth >> 20) + " MB)");
        file.Close();
        archives.UnmountArchive(reader);
        reader->Release();
        checks.Exit();
    });
}

TEST(ArchiveStorageReader, ReadsAnywhereInLargeChunkBlocksGiveTheirBytes)
{
    // Blocks larger than the reader's first piece of a chunk, read out of
    // order by reads of every size, in each compression and stored raw.
    const struct
    {
        const char* name;
        CompressionType type;
        bool compressible;
    } cases[] = { { "LZ4", kCompressionLz4, true }, { "LZMA", kCompressionLzma, true },
                  { "stored raw", kCompressionLz4, false } };
    const uint32_t blockSize = 1u << 20;
    for (const auto& c : cases)
    {
        ArchiveTestWriter writer;
        writer.AddFile("CAB-2/CAB-2", c.compressible ? CompressibleBytes(2 * blockSize + 5000, 7)
                                                     : IncompressibleBytes(2 * blockSize + 5000, 7));
        writer.SetUniformBlocks(c.type, blockSize);
        ReaderOver reader(writer.WriteOrvelFS());
        ASSERT_EQ(kArchiveReadOk, reader.status) << c.name;
        const std::string stream = writer.Stream();
        const std::pair<uint64_t, uint64_t> reads[] = {
            { 5, 10 },       { 700000, 1000 }, { 200000, 100 },     { blockSize - 3, 6 }, { 1048000, 5000 },
            { 300000, 1 },   { 0, blockSize }, { 2 * blockSize, 5000 }, { 131000, 2000 }, { 0, stream.size() },
        };
        for (const auto& read : reads)
            EXPECT_EQ(stream.substr(read.first, read.second), reader.Read(read.first, read.second))
                << c.name << " at " << read.first << ", " << read.second;
    }
}

TEST(ArchiveStorageReader, ARepeatedPathIsServedByItsFirstNodeAndSaidOnce)
{
    // Three later nodes of two paths already listed: the first node of each
    // path is the one found, read and mounted, the others are not kept, and
    // the archive says so in one warning, in every form that has a directory.
    ArchiveTestWriter writer = SampleWriter();
    writer.AddNode(Node{ 0, 4, 0, "CAB-1/notes.txt" });
    writer.AddNode(Node{ 0, 6, 0, "last" });
    writer.AddNode(Node{ 4, 2, 0, "CAB-1/notes.txt" });
    const std::string last = writer.Stream().substr(writer.Nodes()[3].offset, writer.Nodes()[3].size);
    filestest::TempFolder folder;
    const std::pair<const char*, std::string> forms[] = { { "current", writer.WriteOrvelFS() },
                                                          { "raw", writer.WriteOrvelRaw() } };
    for (const auto& form : forms)
    {
        const std::string path = folder / (std::string("repeated-") + form.first);
        ASSERT_TRUE(WriteArchiveFile(path, form.second));
        const std::string said = "Archive file lists a path more than once (3 nodes too many, \"CAB-1/notes.txt\" first): "
                                 "the first node of each path is used: " + path;
        filestest::LogCapture log;
        ArchiveFileSystem archives("archive:/");
        ASSERT_TRUE(archives.MountArchive(path.c_str(), nullptr)) << form.first;
        EXPECT_EQ((std::vector<std::pair<std::string, int> >{ { said, kLogModeWarning } }), log.messages) << form.first;
        for (const auto& file : { std::make_pair("archive:/CAB-1/notes.txt", std::string("short text")),
                                  std::make_pair("archive:/last", last) })
        {
            FileSystemEntry entry(file.first, archives);
            FileAccessor accessor;
            ASSERT_TRUE(accessor.Open(entry, kReadPermission, 0)) << form.first << " " << file.first;
            std::string bytes(accessor.Size(), '\0');
            uint64_t read = 0;
            EXPECT_TRUE(accessor.Read(bytes.size(), &bytes[0], &read)) << form.first << " " << file.first;
            EXPECT_EQ(file.second, bytes) << form.first << " " << file.first;
        }
        ReaderOver reader(form.second);
        EXPECT_EQ(4u, reader->directoryInfo.nodes.size()) << form.first;
    }
}

TEST(ArchiveStorageReader, APathRepeatedMillionsOfTimesCostsNoMoreThanItsSectionsInflation)
{
    // The largest LZMA section a reader inflates (256 MiB, stored in the
    // 1/1024 of it that it may inflate from) holding no blocks and one empty
    // node of the empty path repeated as often as it fits: the repeats are
    // dropped as they are read, so that opening it takes what inflating the
    // section takes and little more, and the archive opens with its warning.
    const uint32_t sectionSize = ArchiveStorageReader::kMaxInMemorySize;
    const uint32_t nodes = (sectionSize - 24) / 21;
    std::string archive;
    {
        std::string section(sectionSize, '\0');
        section.replace(20, 4, BigEndian(nodes, 4));
        std::string stored = CompressLzma(section, false, 1u << 20);
        ASSERT_LT(stored.size(), sectionSize / ArchiveStorageReader::kMaxSectionExpansion);
        stored.resize(sectionSize / ArchiveStorageReader::kMaxSectionExpansion, '\0');
        archive = OrvelFSWithStoredSection(stored, sectionSize, kCompressionLzma);
    }
    filestest::TempFolder folder;
    const std::string path = folder / "repeated.orvel3d";
    ASSERT_TRUE(WriteArchiveFile(path, archive));
    archive = std::string();
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        // The section's inflation and a little: its stored bytes, the reader's.
        checks.Expect(!filestest::kAddressSpaceLimitsHold ||
                          filestest::LimitAddressSpaceGrowth(sectionSize + (16u << 20)),
                      "address space limited");
        const size_t base = filestest::ResetPeakResident();
        filestest::LogCapture log;
        ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        checks.Expect(reader->Initialize(path.c_str()) == kArchiveReadOk, "opened");
        const size_t growth = base != 0 ? filestest::PeakResidentSince(base) : 0;
        checks.Expect(reader->directoryInfo.nodes.size() == 1 && reader->FindNode("") != nullptr, "one node kept");
        checks.Expect(log.messages.size() == 1 &&
                          log.HasMessage("Archive file lists a path more than once (" + std::to_string(nodes - 1) +
                                             " nodes too many, \"\" first): the first node of each path is used: " +
                                             path,
                                         kLogModeWarning),
                      "said once");
        // A sanitizer's shadow grows with every byte written: measured without one.
        checks.Expect(!filestest::kAddressSpaceLimitsHold || growth < sectionSize + (8u << 20),
                      "the section's inflation and little more (" + std::to_string(growth >> 20) + " MB)");
        reader->Release();
        checks.Exit();
    });
}

TEST(ArchiveStorageReader, InitializeReportsItsFailures)
{
    filestest::TempFolder folder;
    const ArchiveTestWriter writer = SampleWriter();
    const std::string archive = writer.WriteOrvelFS();
    // Only the first node of a path can be found: no writer stores another,
    // and a reader keeps the first and says so.
    ArchiveTestWriter twice = SampleWriter();
    twice.AddNode(Node{ 0, 4, 0, "CAB-1/notes.txt" });
    const char* const kTwice =
        "Archive file lists a path more than once (1 nodes too many, \"CAB-1/notes.txt\" first): the first node of each "
        "path is used: ";
    struct Case
    {
        const char* name;
        std::string file; // empty: no file at all
        int32_t expected;
        const char* message;
    };
    const Case cases[] = {
        { "missing", "", kArchiveReadInvalid, "Unable to open archive file: " },
        { "not an archive", "hello, this is text", kArchiveReadInvalid, "Unable to read header from archive file: " },
        { "newer version", archive.substr(0, 8) + std::string("\0\0\0\7", 4) + archive.substr(12), kArchiveReadInvalid,
          "Unable to read header from archive file: " },
        { "truncated header", archive.substr(0, 20), kArchiveReadShort, nullptr },
        { "truncated blocks info", archive.substr(0, GetHeaderSize(Header()) + 30), kArchiveReadShort, nullptr },
        { "cut inside its blocks", archive.substr(0, archive.size() - 1), kArchiveReadInvalid,
          "Archive file is shorter than the blocks it lists: " },
        { "stated size past the file", WithStatedSize(archive, archive.size() + 1), kArchiveReadInvalid,
          "Archive file size does not match the size its header states: " },
        { "stated size short of its blocks", WithStatedSize(archive, archive.size() - 1), kArchiveReadInvalid,
          "Archive file size does not match the size its header states: " },
        { "a second node of a path", twice.WriteOrvelFS(), kArchiveReadOk, kTwice },
        { "older form, a second node of a path", twice.WriteOrvelRaw(), kArchiveReadOk, kTwice },
        { "complete", archive, kArchiveReadOk, nullptr },
        { "bytes after its end", archive + "appended", kArchiveReadOk, nullptr },
    };
    for (const Case& c : cases)
    {
        const std::string path = folder / (std::string("archive-") + c.name);
        if (!c.file.empty())
        {
            ASSERT_TRUE(WriteArchiveFile(path, c.file));
        }
        filestest::LogCapture log;
        ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(c.expected, reader->Initialize(path.c_str())) << c.name;
        if (c.message != nullptr)
        {
            // Refusals are errors; what an archive that opens has to say is a warning.
            EXPECT_TRUE(log.HasMessage(c.message + path, c.expected == kArchiveReadOk ? kLogModeWarning : 1)) << c.name;
        }
        else
        {
            EXPECT_TRUE(log.messages.empty()) << c.name;
        }
        if (c.expected == kArchiveReadOk)
        {
            const Node* node = reader->FindNode("CAB-1/notes.txt");
            ASSERT_NE(nullptr, node);
            EXPECT_EQ("short text", ReadNode(reader, node));
        }
        reader->Release();
    }
}

TEST(ArchiveStorageReader, OlderWebArchiveBecomesListableOnceItsDirectoryIsRead)
{
    const ArchiveTestWriter writer = SampleWriter();
    const std::string stream = writer.LegacyStream();
    for (int pieces = 0; pieces < 2; ++pieces)
    {
        const std::string bytes = writer.WriteOrvelWeb(3);
        ReaderOver reader(bytes);
        ASSERT_EQ(kArchiveReadOk, reader.status);
        EXPECT_FALSE(reader->IsDirectoryRead());
        EXPECT_EQ(nullptr, reader->FindNode("last"));
        // The stored size counts the 8-byte field after the properties.
        const uint32_t stored = (uint32_t)(bytes.size() - GetDataOffset(reader->header));
        EXPECT_EQ(stored - 8, reader->blocksInfo.blocks[0].compressedSize);

        if (pieces == 0)
        {
            EXPECT_EQ(stream.substr(0, 200), reader.Read(0, 200));
        }
        else
        {
            // In small pieces, gathered in order; a piece that would leave a gap is ignored.
            EXPECT_EQ(stream.substr(150, 10), reader.Read(150, 10));
            for (uint64_t offset = 0; offset < 200 && !reader->IsDirectoryRead(); offset += 7)
                EXPECT_EQ(stream.substr(offset, 7), reader.Read(offset, 7));
        }
        EXPECT_TRUE(reader->IsDirectoryRead());
        ASSERT_EQ(4u, reader->directoryInfo.nodes.size());
        for (const Node& expected : writer.Nodes())
        {
            const Node* node = reader->FindNode(expected.path.c_str());
            ASSERT_NE(nullptr, node) << expected.path;
            EXPECT_EQ(writer.Stream().substr(expected.offset, expected.size), ReadNode(reader.reader, node));
        }
    }
}

TEST(ArchiveStorageReader, EnumerateListsOnePrefixGroup)
{
    ArchiveTestWriter writer;
    writer.AddFile("scenes/one", "1");
    writer.AddFile("scenes/two.tmp", "2");
    writer.AddFile("other", "3");
    writer.AddFile("scenes/four", "4");
    writer.AddFolder("scenes");
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);

    struct Case
    {
        const char* prefix;
        FileEnumerationFlag flags;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "scenes/", kEnumerateAll, { "scenes/one", "scenes/two.tmp" } },
        { "scenes/", kEnumerateSkipTempFiles, { "scenes/one" } },
        { "", kEnumerateAll, { "scenes/one", "scenes/two.tmp", "other", "scenes/four", "scenes" } },
        { "", kEnumerateSkipVisibleFiles, {} },
        { "missing", kEnumerateAll, {} },
    };
    for (const Case& c : cases)
    {
        dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
        ASSERT_TRUE(reader->Enumerate(c.prefix, &rows, c.flags));
        std::vector<std::string> paths;
        for (const FileEntryInfo& row : rows)
        {
            paths.push_back(row.path);
            EXPECT_FALSE(row.isDirectory);
        }
        EXPECT_EQ(c.expected, paths) << c.prefix << " " << c.flags;
    }
    EXPECT_FALSE(reader->Enumerate("", nullptr, kEnumerateAll));

    // Without the directory flag the archive has no nodes.
    writer.SetDirectoryWithBlocksInfo(false);
    ReaderOver bare(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, bare.status);
    EXPECT_TRUE(bare->IsDirectoryRead());
    EXPECT_EQ(nullptr, bare->FindNode("other"));
    dynamic_array<FileEntryInfo> rows(kMemTempAlloc);
    EXPECT_TRUE(bare->Enumerate("", &rows, kEnumerateAll));
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ("1234", bare.Read(0, 4));
}

TEST(ArchiveStorageReader, ArchiveReadFile)
{
    ArchiveTestWriter writer;
    writer.AddFile("first", "0123456789");
    writer.AddFile("empty", "");
    writer.AddFile("last", "abcdef");
    writer.AddNode(Node{ 10, 100, 0, "beyond the stream" });
    writer.AddNode(Node{ ~0ull - 2, 5, 0, "wrapping" });
    writer.SetUniformBlocks(kCompressionLz4, 4);
    ReaderOver reader(writer.WriteOrvelFS());
    ASSERT_EQ(kArchiveReadOk, reader.status);
    const int before = reader->GetRefCount();

    {
        ArchiveReadFile file(reader.reader, reader->FindNode("first"));
        EXPECT_EQ(before + 1, reader->GetRefCount());
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(10u, file.Size());
        char buffer[16] = {};
        uint64_t actual = 0;
        ASSERT_TRUE(file.Read(4, buffer, &actual));
        EXPECT_EQ("0123", std::string(buffer, actual));
        EXPECT_EQ(4u, file.Position());
        ASSERT_TRUE(file.Read(100, buffer, &actual));
        EXPECT_EQ("456789", std::string(buffer, actual));
        EXPECT_EQ(10u, file.Position());
        EXPECT_TRUE(file.Read(10, 5, buffer, &actual)); // at the end: nothing, success
        EXPECT_EQ(0u, actual);
        EXPECT_FALSE(file.Read(11, 5, buffer, &actual));

        EXPECT_FALSE(file.Seek(10, kFileOriginBegin));
        EXPECT_TRUE(file.Seek(3, kFileOriginBegin));
        EXPECT_TRUE(file.Seek(2, kFileOriginCurrent));
        EXPECT_EQ(5u, file.Position());
        EXPECT_TRUE(file.Seek(1, kFileOriginEnd));
        EXPECT_EQ(9u, file.Position());
        EXPECT_FALSE(file.Seek(0, kFileOriginEnd));
        EXPECT_FALSE(file.Seek(-20, kFileOriginCurrent));
        EXPECT_EQ(9u, file.Position());

        uint64_t written = 0;
        EXPECT_FALSE(file.Write(0, 1, "x", &written));
        EXPECT_FALSE(file.Write(1, "x", &written));
        EXPECT_FALSE(file.SetLength(0));
        EXPECT_TRUE(file.Flush());
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(before, reader->GetRefCount());

    // The node at the very end of the stream reads 0 bytes at its end, as every node does.
    const Node* last = reader->FindNode("last");
    ArchiveReadFile lastFile(reader.reader, last);
    char buffer[8];
    uint64_t actual = 1;
    EXPECT_TRUE(lastFile.Read(6, 4, buffer, &actual));
    EXPECT_EQ(0u, actual);
    EXPECT_EQ("", ReadNode(reader.reader, reader->FindNode("empty")));
    EXPECT_EQ("cdef", ReadNode(reader.reader, last, 2));

    // Nodes that do not lie inside the stream fail their reads.
    EXPECT_EQ("<failed>", ReadNode(reader.reader, reader->FindNode("beyond the stream")));
    EXPECT_EQ("<failed>", ReadNode(reader.reader, reader->FindNode("wrapping")));
}

namespace
{
/// What a reader made of an archive, as text: its status and the messages it
/// logged (without the archive's path), and for an archive it opened
/// its header, its blocks, its nodes and the whole stream read back.
std::string ReaderOutcome(const FileSystemEntry& entry, const std::string& path)
{
    filestest::LogCapture log;
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    const int32_t status = reader->Initialize(entry);
    std::string out = "status " + std::to_string(status);
    for (const auto& message : log.messages)
    {
        std::string text = message.first;
        const size_t at = path.empty() ? std::string::npos : text.find(path);
        if (at != std::string::npos)
            text.erase(at, path.size());
        out += "; " + std::to_string(message.second) + " " + text;
    }
    if (status == kArchiveReadOk)
    {
        const Header& header = reader->header;
        out += "; " + header.signature + " " + std::to_string(header.version) + " " + header.engineVersion + " " +
               header.engineRevision + " " + std::to_string(header.size) + " " +
               std::to_string(header.blocksInfoCompressedSize) + " " + std::to_string(header.blocksInfoUncompressedSize) +
               " " + std::to_string(header.flags);
        for (const StorageBlock& block : reader->blocksInfo.blocks)
            out += "; block " + std::to_string(block.uncompressedSize) + " " + std::to_string(block.compressedSize) + " " +
                   std::to_string(block.flags);
        for (const Node& node : reader->directoryInfo.nodes)
            out += "; node " + node.path + " " + std::to_string(node.offset) + " " + std::to_string(node.size) + " " +
                   std::to_string(node.flags);
        std::string stream(reader->GetStreamLength(), '\0');
        uint64_t actual = 0;
        const bool read = stream.empty() || reader->Read(0, stream.size(), &stream[0], &actual);
        out += read ? "; stream of " + std::to_string(actual) + " bytes, hash " + std::to_string(std::hash<std::string>()(stream))
                    : "; stream unreadable";
    }
    reader->Release();
    return out;
}

/// The statuses of an archive cut at every length in [from, to), as runs:
/// "<first length> <status>" where the status changes, joined by commas.
/// Each cut is read from a file on disk (the file written once and cut
/// shorter step by step) and from memory, which must agree.
std::string StatusRunsOfCuts(const std::string& archive, size_t from, size_t to, const std::string& path)
{
    to = std::min(to, archive.size() + 1);
    std::vector<int32_t> statuses(to > from ? to - from : 0, 0);
    EXPECT_TRUE(WriteArchiveFile(path, archive.substr(0, to - 1)));
    for (size_t length = to; length-- > from;)
    {
        EXPECT_EQ(0, truncate(path.c_str(), (off_t)length));
        const std::string onDisk = ReaderOutcome(FileSystemEntry(path.c_str()), path);
        EXPECT_EQ(ReaderOutcome(MakeMemoryEntry(archive.substr(0, length)), ""), onDisk) << "cut at " << length;
        statuses[length - from] = (int32_t)std::atoi(onDisk.c_str() + 7);
    }
    std::string runs;
    for (size_t i = 0; i < statuses.size(); ++i)
    {
        if (i == 0 || statuses[i] != statuses[i - 1])
            runs += (runs.empty() ? "" : ",") + std::to_string(from + i) + " " + std::to_string(statuses[i]);
    }
    return runs;
}
}

// The reader reads a whole header, its tables and paths, field by field, and
// its first stored bytes: from a file on disk it does so from the file's
// first bytes, read once. What it makes of an archive, cut anywhere across
// those bytes, across where they end and across a directory longer than
// them, stays what it was, and the same as from memory.
TEST(ArchiveStorageReader, ArchiveFilesCutAnywhereReadAsTheyDidAndAsFromMemory)
{
    filestest::TempFolder folder;
    const std::string path = folder / "archive";
    ArchiveTestWriter atEnd = SampleWriter();
    atEnd.SetBlocks({ { kCompressionLz4, 16384, false } });
    atEnd.SetBlocksInfoCompression(kCompressionLz4);
    atEnd.SetBlocksInfoAtEnd(true);
    ArchiveTestWriter lzmaSection = SampleWriter();
    lzmaSection.SetBlocks({ { kCompressionNone, 20000, false }, { kCompressionLzma, 0, false } });
    lzmaSection.SetBlocksInfoCompression(kCompressionLzma);
    ArchiveTestWriter web = SampleWriter();
    web.SetWebCompatible(true);
    // A directory of 200 nodes, 9 KB of paths: past the first bytes read.
    ArchiveTestWriter many;
    for (int i = 0; i < 200; ++i)
        many.AddFile("CAB-many/a-rather-long-folder-name/file-" + std::to_string(i), std::string(7, (char)('a' + i % 26)),
                     i % 3 == 0 ? kSerializedFileNode : kNodeNone);
    many.SetUniformBlocks(kCompressionNone, 300);
    struct Case
    {
        const char* name;
        std::string archive;
        // The statuses of the cuts in [0, 700), in [4080, 4112) and in the
        // last bytes (tail of them, and 9 bytes appended past the end).
        const char* start;
        const char* headEnd;
        size_t tail;
        const char* end;
    };
    const Case cases[] = {
        { "tables at the start", SampleWriter().WriteOrvelFS(), "0 -1,7 1,210 -1", "4080 -1", 300, "149920 -1,150220 0" },
        { "LZ4 tables at the end", atEnd.WriteOrvelFS(), "0 -1,7 1", "4080 1", 300, "98122 1,98422 0" },
        { "LZMA tables", lzmaSection.WriteOrvelFS(), "0 -1,7 1,137 -1", "4080 -1", 300, "84567 -1,84867 0" },
        { "web compatible", web.WriteOrvelFS(), "0 -1,8 1,212 -1", "4080 -1", 300, "149922 -1,150222 0" },
        { "container", SampleWriter().WriteOrvelArchive(), "0 -1,12 1,257 -1", "4080 -1", 300, "149967 -1,150267 0" },
        { "older raw form", SampleWriter().WriteOrvelRaw(), "0 -1,8 1,145 -1", "4080 -1", 300, "149855 -1,150155 0" },
        // The stream's last 8 bytes are its size field's, which the reader does without.
        { "older web form", SampleWriter().WriteOrvelWeb(), "0 -1,8 1,59 -1", "4080 -1", 300, "67920 -1,68212 0" },
        // The tables end 1,400 bytes before the end, where the blocks begin.
        { "a directory past the first bytes", many.WriteOrvelFS(), "0 -1,7 1", "4080 1", 1500, "12710 1,12810 -1,14210 0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string appended = c.archive + "appended!";
        EXPECT_EQ(c.start, StatusRunsOfCuts(appended, 0, 700, path));
        EXPECT_EQ(c.headEnd, StatusRunsOfCuts(appended, 4080, 4112, path));
        EXPECT_EQ(c.end, StatusRunsOfCuts(appended, c.archive.size() - c.tail, appended.size() + 1, path));
    }
}

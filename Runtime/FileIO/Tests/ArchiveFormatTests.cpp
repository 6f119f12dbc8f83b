/*
 * Checks the archive header, block table and directory formats at byte level. Test data is
 * produced by ArchiveTestWriter or by the write functions under test, changed in places, and read
 * back through an in-memory file. Reading goes in a fixed order: the signature first, because it
 * selects the form, then the rest of the header, then blocks and directory. Failures are told
 * apart throughout: kArchiveReadShort when the data ends too early, kArchiveReadInvalid when the
 * content is unacceptable.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"

#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"

#include <cstring>
#include <string>

using namespace ArchiveStorageHeader;
using namespace archivetest;

namespace
{
/// Opens the bytes as a read-only in-memory file for one scope.
class ByteFile
{
public:
    // EXPECT is used because googletest's ASSERT macros return from the function and cannot be
    // used in a constructor. After a failed open the test carries on with a closed file.
    explicit ByteFile(const std::string& bytes)
    {
        FileSystemEntry entry = MakeMemoryEntry(bytes);
        EXPECT_TRUE(file.Open(entry, kReadPermission, 0));
    }
    ~ByteFile() { file.Close(); }
    FileAccessor file;
};

// Returns the bare header record, without the padding that can follow it in a complete archive.
std::string HeaderBytes(const Header& header)
{
    return WriteWith([&](FileAccessor& file) { return WriteHeader(file, header); });
}

// Overwrites four bytes in place, highest byte first: the value 4 becomes 00 00 00 04. The string
// is not grown, so at + 4 must lie within it.
void PutBigEndian32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = (char)(value >> (24 - 8 * i));
}

// Signature, header status, and the header as read.
int32_t ReadCurrentHeader(const std::string& bytes, Header& header)
{
    ByteFile in(bytes);
    // Both readers work on the same file and header. ReadHeader continues where the signature
    // ended, so the two calls cannot be swapped.
    const int32_t signature = ReadHeaderSignature(in.file, header);
    if (signature != kArchiveReadOk)
        return signature;
    return ReadHeader(in.file, header);
}

// Adds four small files whose names cover what the legacy directory has to classify: no extension,
// ".assets", ".resS" and ".sharedAssets".
ArchiveTestWriter TwoFileWriter()
{
    ArchiveTestWriter writer;
    writer.AddFile("a", "first file");
    writer.AddFile("b.assets", "second");
    writer.AddFile("c.resS", "third bytes");
    writer.AddFile("d.sharedAssets", "4");
    return writer;
}
}

TEST(ArchiveFormat, HeaderValidation)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        uint32_t flags;
        uint32_t compressedSize;
        uint32_t uncompressedSize;
        int32_t expected;
    };
    // The limits are tested from both sides: version 6 passes and 7 does not, flags 511 (0x1FF,
    // the nine low bits) pass and 512 does not, and a compressed size of 21 is refused against 20
    // uncompressed. Equal sizes, here 0 and 0, are allowed.
    const Case cases[] = {
        { "current", 6, 0x1C3, 10, 20, kArchiveReadOk },
        { "older version", 3, 0, 0, 0, kArchiveReadOk },
        { "version 7", 7, 0, 0, 0, kArchiveReadInvalid },
        { "flags 511", 6, 511, 0, 0, kArchiveReadOk },
        { "flags 512", 6, 512, 0, 0, kArchiveReadInvalid },
        { "compressed above uncompressed", 6, 0, 21, 20, kArchiveReadInvalid },
    };
    for (const Case& c : cases)
    {
        Header written;
        written.version = c.version;
        written.flags = c.flags;
        written.blocksInfoCompressedSize = c.compressedSize;
        written.blocksInfoUncompressedSize = c.uncompressedSize;
        // Needs more than 32 bits, so a size cut to 32 bits on the way would fail the comparison.
        written.size = 0x123456789ull;
        Header read;
        EXPECT_EQ(c.expected, ReadCurrentHeader(HeaderBytes(written), read)) << c.name;
        // Field values are only compared for accepted headers; what a refused one leaves in the
        // struct is not specified here.
        if (c.expected == kArchiveReadOk)
        {
            EXPECT_EQ(c.version, read.version) << c.name;
            EXPECT_EQ(c.flags, read.flags) << c.name;
            EXPECT_EQ(0x123456789ull, read.size) << c.name;
            EXPECT_EQ(written.engineVersion, read.engineVersion) << c.name;
        }
    }
}

TEST(ArchiveFormat, TruncatedHeaderRunsShortWithoutMessage)
{
    filestest::LogCapture log;
    const std::string bytes = HeaderBytes(Header());
    // Starts at 8, the length of "OrvelFS" with its NUL, so the signature is complete and each cut
    // falls in the fields behind it. Every such length has to report a short read, and do so
    // silently.
    for (size_t length = 8; length < bytes.size(); ++length)
    {
        Header read;
        EXPECT_EQ(kArchiveReadShort, ReadCurrentHeader(bytes.substr(0, length), read)) << length;
    }
    EXPECT_TRUE(log.messages.empty());
    EXPECT_TRUE(log.consoleLines.empty());
}

TEST(ArchiveFormat, SignaturesAreWholeStrings)
{
    struct Case
    {
        std::string bytes;
        bool isArchive;
        int32_t status;
    };
    // The explicit lengths keep the embedded NULs, which a plain literal would lose. "OrvelWeb" is
    // followed by a big-endian version, 00 00 00 03, since that signature is shared by old and
    // current forms. A prefix, a longer word, other case and a long run without a terminator are
    // all refused.
    const Case cases[] = {
        { std::string("OrvelFS\0", 8), true, kArchiveReadOk },
        { std::string("OrvelRaw\0", 9), true, kArchiveReadOk },
        { std::string("OrvelArchive\0", 13), true, kArchiveReadOk },
        { std::string("OrvelWeb\0\0\0\0\3", 13), true, kArchiveReadOk },
        { std::string("OrvelF\0", 7), false, kArchiveReadInvalid },
        { std::string("OrvelFSS\0", 9), false, kArchiveReadInvalid },
        { std::string("orvelfs\0", 8), false, kArchiveReadInvalid },
        { std::string("OrvelFS"), true, kArchiveReadOk }, // the data ends where the NUL would be
        { std::string(), false, kArchiveReadInvalid },
        { std::string(4096, 'O'), false, kArchiveReadInvalid },
    };
    for (const Case& c : cases)
    {
        {
            // Each check gets its own file, so the position left behind by the first cannot
            // influence the second.
            ByteFile in(c.bytes);
            EXPECT_EQ(c.isArchive, IsArchiveFile(in.file)) << c.bytes.substr(0, 16);
        }
        ByteFile in(c.bytes);
        Header header;
        EXPECT_EQ(c.status, ReadHeaderSignature(in.file, header)) << c.bytes.substr(0, 16);
    }
}

TEST(ArchiveFormat, WebSignatureWithVersion6ReadsAsCurrentForm)
{
    ArchiveTestWriter writer = TwoFileWriter();
    writer.SetWebCompatible(true);
    // Lengths 6 and 10 make the record end off a four-byte boundary: 9 for the signature, 4 for
    // the version, 7 and 11 for the strings, 8 for the size and 12 for three 32-bit fields make
    // 51.
    writer.SetEngineVersions("abcdef", "0123456789");
    const std::string bytes = writer.WriteOrvelFS();

    Header web;
    web.engineVersion = "abcdef";
    web.engineRevision = "0123456789";
    web.MakeWebPluginCompatible();
    // The region is the record rounded up to a multiple of four, 51 to 52. Byte 51 of the archive
    // is the zero that fills the gap, and blocks info starts at 52, so offsets must come from
    // GetHeaderSize and not from the record length.
    EXPECT_EQ(52u, GetHeaderSize(web));
    EXPECT_EQ(51u, HeaderBytes(web).size());
    ASSERT_GT(bytes.size(), 52u);
    EXPECT_EQ(0, bytes[51]);
    EXPECT_EQ(0, bytes.compare(0, 9, std::string("OrvelWeb\0", 9)));

    Header read;
    ASSERT_EQ(kArchiveReadOk, ReadCurrentHeader(bytes, read));
    // With version 6 the reader replaces the web signature by "OrvelFS", so later code has one
    // current form to handle. The flag still tells that the header is padded.
    EXPECT_EQ("OrvelFS", read.signature);
    EXPECT_EQ((uint32_t)(kWebSignatureCompatible | kDirectoryInfoWithBlocksInfo), read.flags);
    EXPECT_EQ(52u, GetBlocksInfoOffset(read));

    // The same strings without the web flag: the record is the region.
    Header plain;
    // The record is now 8 + 4 + 6 + 8 + 8 + 12 = 46 bytes. With the compatibility flag it is
    // rounded to 48; without it the region stays at 46.
    plain.engineVersion = "abcde";
    plain.engineRevision = "0123456";
    plain.flags = kWebSignatureCompatible;
    EXPECT_EQ(48u, GetHeaderSize(plain));
    plain.flags = 0;
    EXPECT_EQ(HeaderBytes(plain).size(), GetHeaderSize(plain));
}

TEST(ArchiveFormat, OlderOneStreamForms)
{
    const ArchiveTestWriter writer = TwoFileWriter();
    for (uint32_t version = 1; version <= 5; ++version)
    {
        // "OrvelRaw" is read whole, directory included.
        {
            const std::string bytes = writer.WriteOrvelRaw(version);
            ByteFile in(bytes);
            Header header;
            BlocksInfo blocks;
            DirectoryInfo directory;
            ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
            EXPECT_TRUE(CanReadAll(header));
            EXPECT_TRUE(CanReadHeaderAndBlocksInfo(header));
            ASSERT_EQ(kArchiveReadOk, ReadAll(in.file, header, blocks, directory)) << version;
            EXPECT_EQ(version, header.version);
            // In the legacy forms blocks info starts directly after the signature, and "OrvelRaw"
            // with its NUL takes 9 bytes.
            EXPECT_EQ(9u, GetBlocksInfoOffset(header));
            // Here blocksInfoCompressedSize counts from the start of the file, so it is the data
            // offset itself and nothing is added to it.
            EXPECT_EQ(header.blocksInfoCompressedSize, GetDataOffset(header));
            EXPECT_EQ(header.blocksInfoCompressedSize, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
            // Version 1 yields no total size, so the field stays 0; from version 2 on it equals
            // the file's length.
            EXPECT_EQ(version >= 2 ? bytes.size() : 0u, header.size);
            ASSERT_EQ(1u, blocks.blocks.size());
            EXPECT_EQ((uint16_t)kStreamedBlock, blocks.blocks[0].flags);
            ASSERT_EQ(4u, directory.nodes.size());
            // Files are classified by name: ".resS" gets no flag, while the other three, including
            // the one without an extension, count as serialized files.
            const uint32_t expectedFlags[] = { kSerializedFileNode, kSerializedFileNode, kNodeNone, kSerializedFileNode };
            const std::string stream = writer.LegacyStream();
            for (size_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ(expectedFlags[i], directory.nodes[i].flags) << directory.nodes[i].path;
                EXPECT_EQ(writer.Nodes()[i].path, directory.nodes[i].path);
                // Offsets are not comparable between the two layouts, so each node is cut from its
                // own stream and only the contents are compared.
                EXPECT_EQ(writer.Stream().substr(writer.Nodes()[i].offset, writer.Nodes()[i].size),
                          stream.substr(directory.nodes[i].offset, directory.nodes[i].size));
            }
        }
        // "OrvelWeb" below version 6 keeps its signature and one streamed LZMA block.
        {
            ByteFile in(writer.WriteOrvelWeb(version));
            Header header;
            BlocksInfo blocks;
            ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
            EXPECT_EQ("OrvelWeb", header.signature);
            // The directory lies inside the compressed block here, so header and blocks info can
            // be read but ReadAll has to refuse.
            EXPECT_FALSE(CanReadAll(header));
            ASSERT_EQ(kArchiveReadOk, ReadHeaderAndBlocksInfo(in.file, header, blocks)) << version;
            EXPECT_EQ(0u, header.flags);
            ASSERT_EQ(1u, blocks.blocks.size());
            EXPECT_EQ((uint16_t)(kStreamedBlock | kCompressionLzma), blocks.blocks[0].flags);
            EXPECT_EQ(writer.LegacyStream().size(), blocks.blocks[0].uncompressedSize);
            Header all;
            DirectoryInfo directory;
            EXPECT_EQ(kArchiveReadInvalid, ReadAll(in.file, header, blocks, directory));
        }
    }
}

TEST(ArchiveFormat, LegacyLevelsBeforeStreamingAboveLevelCountRunsShort)
{
    std::string bytes = TwoFileWriter().WriteOrvelRaw(3);
    // The writer keeps the default engine strings, so their lengths locate the field to change.
    // Each string counts one more for its NUL, and the final 8 covers two 32-bit fields.
    const Header defaults;
    // signature, version, the two strings, streamed bytes, header size
    const size_t levelsBefore = 9 + 4 + defaults.engineVersion.size() + 1 + defaults.engineRevision.size() + 1 + 8;
    // Asks for two levels before streaming, more than the archive lists. The reader runs out of
    // level entries and must report a short read.
    PutBigEndian32(bytes, levelsBefore, 2);
    ByteFile in(bytes);
    Header header;
    BlocksInfo blocks;
    DirectoryInfo directory;
    ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
    EXPECT_EQ(kArchiveReadShort, ReadAll(in.file, header, blocks, directory));
}

TEST(ArchiveFormat, OrvelArchiveContainer)
{
    ArchiveTestWriter writer = TwoFileWriter();
    // Three blocks with different compression; the true in the last one comes back as
    // kStreamedBlock, combined with the compression type in the same flags value.
    writer.SetBlocks({ { kCompressionNone, 5, false }, { kCompressionLz4, 9, false }, { kCompressionLzma, 0, true } });
    {
        ByteFile in(writer.WriteOrvelArchive());
        Header header;
        BlocksInfo blocks;
        DirectoryInfo directory;
        ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
        ASSERT_EQ(kArchiveReadOk, ReadAll(in.file, header, blocks, directory));
        EXPECT_EQ(5u, header.version);
        EXPECT_EQ((uint32_t)kDirectoryInfoWithBlocksInfo, header.flags);
        EXPECT_EQ(header.blocksInfoCompressedSize, GetDataOffset(header));
        ASSERT_EQ(3u, blocks.blocks.size());
        EXPECT_EQ(5u, blocks.blocks[0].uncompressedSize);
        // An uncompressed block has equal sizes on both sides.
        EXPECT_EQ(5u, blocks.blocks[0].compressedSize);
        EXPECT_EQ((uint16_t)kCompressionLz4, blocks.blocks[1].flags);
        EXPECT_EQ((uint16_t)(kCompressionLzma | kStreamedBlock), blocks.blocks[2].flags);
        ASSERT_EQ(4u, directory.nodes.size());
        EXPECT_EQ("c.resS", directory.nodes[2].path);
        // Its directory lives in the container, not in the header's section.
        EXPECT_EQ(kArchiveReadInvalid, ReadDirectoryInfo(in.file, header, directory));
    }
    // No blocks: no offset tables follow the count.
    {
        ArchiveTestWriter empty;
        ByteFile in(empty.WriteOrvelArchive());
        Header header;
        BlocksInfo blocks;
        DirectoryInfo directory;
        ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
        ASSERT_EQ(kArchiveReadOk, ReadAll(in.file, header, blocks, directory));
        EXPECT_TRUE(blocks.blocks.empty());
        // The reader must stop exactly at the end of the file, which shows that it neither expects
        // offset tables nor leaves bytes unread.
        EXPECT_EQ(in.file.Size(), in.file.Position());
    }
    // Only version 5 is this form.
    {
        std::string bytes = writer.WriteOrvelArchive();
        // The version is at 21: 13 bytes of signature with its NUL, then 8 more. The signature
        // still passes afterwards, so the refusal comes from ReadAll.
        PutBigEndian32(bytes, 21, 4);
        ByteFile in(bytes);
        Header header;
        BlocksInfo blocks;
        DirectoryInfo directory;
        ASSERT_EQ(kArchiveReadOk, ReadHeaderSignature(in.file, header));
        EXPECT_EQ(kArchiveReadInvalid, ReadAll(in.file, header, blocks, directory));
    }
}

TEST(ArchiveFormat, SizesAndOffsets)
{
    // An empty block table is a 16-byte hash and a 4-byte count; an empty directory is the count
    // alone.
    EXPECT_EQ(20u, GetBlocksInfoSize(BlocksInfo()));
    EXPECT_EQ(4u, GetDirectoryInfoSize(DirectoryInfo()));
    DirectoryInfo directory;
    directory.nodes.resize(2);
    directory.nodes[0].path = "abc";
    // A node takes 20 fixed bytes (offset 8, size 8, flags 4) plus its path and a NUL: 24 for
    // "abc" and 21 for the empty path.
    EXPECT_EQ(4u + 24u + 21u, GetDirectoryInfoSize(directory));
    BlocksInfo blocks;
    blocks.blocks.resize_initialized(3, StorageBlock());
    // Each block adds 10 bytes, two 32-bit sizes and 16-bit flags, so three make 20 + 30.
    EXPECT_EQ(50u, GetBlocksInfoSize(blocks));

    Header header;
    header.blocksInfoCompressedSize = 100;
    const uint64_t region = GetHeaderSize(header);
    EXPECT_EQ(region, GetBlocksInfoOffset(header));
    EXPECT_EQ(region + 100, GetDataOffset(header));
    EXPECT_EQ(region + 100, GetSizeRequiredToParseHeaderAndBlocksInfo(header));

    // With blocks info at the end its offset is counted back from the total size. While that size
    // is 0 the offset is kInvalidOffset and the required size 0; with 1000 it is 1000 - 100 = 900.
    // Data then follows the header directly, and parsing needs the whole file.
    header.flags = kBlocksInfoAtEnd;
    EXPECT_EQ(kInvalidOffset, GetBlocksInfoOffset(header));
    EXPECT_EQ(0u, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
    header.size = 1000;
    EXPECT_EQ(900u, GetBlocksInfoOffset(header));
    EXPECT_EQ(region, GetDataOffset(header));
    EXPECT_EQ(1000u, GetSizeRequiredToParseHeaderAndBlocksInfo(header));
}

TEST(ArchiveFormat, WrittenRecordsReadBack)
{
    BlocksInfo blocks;
    for (uint8_t i = 0; i < 16; ++i)
        blocks.hash[i] = i;
    // The order is uncompressed size, compressed size, flags. The three values differ, so swapped
    // fields would show after reading back.
    blocks.blocks.push_back(StorageBlock{ 0x10000, 0x2345, 0x43 });
    blocks.blocks.push_back(StorageBlock{ 7, 7, 0 });
    DirectoryInfo directory;
    // The offset is one past the 32-bit range, to prove that all 64 bits are stored.
    directory.nodes.push_back(Node{ 0x100000000ull, 5, kSerializedFileNode, "CAB-1/CAB-1" });
    directory.nodes.push_back(Node{ 3, 0, kDirectoryNode, "" });
    const std::string bytes = WriteWith(
        [&](FileAccessor& file) { return WriteBlocksInfo(file, blocks) && WriteDirectoryInfo(file, directory); });
    // The size functions must agree with the writers: 20 + 20 for the blocks and 4 + 32 + 21 for
    // the directory, 97 bytes in all.
    EXPECT_EQ(GetBlocksInfoSize(blocks) + GetDirectoryInfoSize(directory), bytes.size());
    EXPECT_EQ(0x43, bytes[16 + 4 + 9]); // big-endian: the flags' low byte last

    ByteFile in(bytes);
    Header header;
    BlocksInfo readBlocks;
    DirectoryInfo readDirectory;
    // Both records share one file, so the block reader has to consume exactly its own bytes or the
    // directory after it is misread.
    ASSERT_EQ(kArchiveReadOk, ReadBlocksInfo(in.file, header, readBlocks));
    ASSERT_EQ(kArchiveReadOk, ReadDirectoryInfo(in.file, header, readDirectory));
    EXPECT_EQ(0, memcmp(blocks.hash, readBlocks.hash, 16));
    ASSERT_EQ(2u, readBlocks.blocks.size());
    EXPECT_EQ(0x2345u, readBlocks.blocks[0].compressedSize);
    EXPECT_EQ(0x43u, readBlocks.blocks[0].flags);
    ASSERT_EQ(2u, readDirectory.nodes.size());
    EXPECT_EQ(0x100000000ull, readDirectory.nodes[0].offset);
    EXPECT_EQ("CAB-1/CAB-1", readDirectory.nodes[0].path);
    EXPECT_EQ((uint32_t)kDirectoryNode, readDirectory.nodes[1].flags);

    // A file that refuses writes fails every writer.
    FileSystemEntry readOnly = MakeMemoryEntry("");
    FileAccessor file;
    ASSERT_TRUE(file.Open(readOnly, kReadPermission, 0));
    EXPECT_FALSE(WriteHeader(file, header));
    EXPECT_FALSE(WriteBlocksInfo(file, blocks));
    EXPECT_FALSE(WriteDirectoryInfo(file, directory));
    file.Close();
}

// Counts come from the file and must be checked against the remaining bytes before any array is
// sized by them.
TEST(ArchiveFormat, CountsAreCheckedAgainstTheBytesPresent)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool blocks;
    };
    std::string hugeBlocks(16, '\0');
    // The count claims more than four billion blocks, while the 40 bytes behind it hold four.
    hugeBlocks += std::string("\xFF\xFF\xFF\xF0", 4) + std::string(40, '\1');
    // Over two billion nodes are claimed in 60 bytes. A node needs at least 21, so no more than
    // two could fit.
    const std::string hugeNodes = std::string("\x7F\xFF\xFF\xFF", 4) + std::string(60, 'x');
    std::string fewerBlocks(16, '\0');
    fewerBlocks += std::string("\0\0\0\5", 4) + std::string(49, '\1'); // 5 blocks need 50 bytes
    const Case cases[] = {
        { "block count", hugeBlocks, true },
        { "node count", hugeNodes, false },
        { "one byte short", fewerBlocks, true },
    };
    for (const Case& c : cases)
    {
        ByteFile in(c.bytes);
        Header header;
        BlocksInfo blocks;
        DirectoryInfo directory;
        const int32_t status = c.blocks ? ReadBlocksInfo(in.file, header, blocks) : ReadDirectoryInfo(in.file, header, directory);
        EXPECT_EQ(kArchiveReadShort, status) << c.name;
        // The arrays need not be empty after a failure, but they must not have been grown to the
        // claimed count.
        EXPECT_LT(blocks.blocks.size(), 10u) << c.name;
        EXPECT_LT(directory.nodes.size(), 10u) << c.name;
    }
    // The legacy directory and the container's tables are bounded the same way.
    ByteFile legacy(hugeNodes);
    DirectoryInfo directory;
    EXPECT_EQ(kArchiveReadShort, ReadDirectoryInfo_OrvelWebAndOrvelRaw(legacy.file, directory));
    EXPECT_TRUE(directory.nodes.empty());
}

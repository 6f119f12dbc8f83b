/*
 * Builds archive images in memory as byte strings, in one current layout and three older ones,
 * along with the raw compressors and sample data that feed them. Files are added first: each
 * appends its contents to one shared stream and records a node pointing into it. The const write
 * methods then cut that stream into blocks, compress them and put headers and tables around the
 * result, so one writer can produce several layouts from the same input. Structured records go
 * through the FileAccessor-based writers over a memory file, while the older headers are packed by
 * hand. Free functions build sections and LZ4 blocks directly, without a writer.
 */
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"

#include <lz4.h>
#include <lz4hc.h>

extern "C" {
#include <lzma/LzmaEnc.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace ArchiveStorageHeader;

namespace archivetest
{
namespace
{
// Allocator callback for the LZMA encoder; the opaque first argument is unused. A zero-size
// request yields null instead of the implementation-defined result of malloc(0).
void* TestAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : malloc(size);
}

void TestFree(void*, void* address)
{
    free(address);
}

ISzAlloc s_TestAlloc = { TestAlloc, TestFree };

/// Big-endian byte building for the older forms.
class Bytes
{
public:
    void U8(uint8_t value) { text.push_back((char)value); }
    void U32(uint32_t value)
    {
        // Highest byte first, so 0x01020304 is stored as 01 02 03 04 whatever the host's byte
        // order.
        for (int shift = 24; shift >= 0; shift -= 8)
            U8((uint8_t)(value >> shift));
    }
    void U64(uint64_t value)
    {
        U32((uint32_t)(value >> 32));
        U32((uint32_t)value);
    }
    // Text is stored with a terminating zero and no length, so a value with an embedded zero would
    // read back shortened. Raw adds neither terminator nor length.
    void String(const std::string& value)
    {
        text += value;
        U8(0);
    }
    void Raw(const std::string& value) { text += value; }
    std::string text;
};

// Linear congruential step; unsigned wrap-around is well defined, so a seed yields the same
// sequence on every platform. Callers shift the result down because the low bits of such a
// generator repeat with short periods.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state;
}
}

// Produces a bare LZ4 block with no frame and no stored length, so the caller has to record the
// uncompressed size itself. A failed compression gives an empty string.
std::string CompressLz4(const std::string& bytes)
{
    std::string out(LZ4_compressBound((int)bytes.size()), '\0');
    const int written = LZ4_compress_default(bytes.data(), &out[0], (int)bytes.size(), (int)out.size());
    out.resize(written > 0 ? written : 0);
    return out;
}

std::string CompressLz4HC(const std::string& bytes)
{
    std::string out(LZ4_compressBound((int)bytes.size()), '\0');
    const int written = LZ4_compress_HC(bytes.data(), &out[0], (int)bytes.size(), (int)out.size(), LZ4HC_CLEVEL_DEFAULT);
    out.resize(written > 0 ? written : 0);
    return out;
}

// Returns the encoded properties followed directly by the LZMA data, without an uncompressed size
// between them. A dictionary size of 0 selects 65536 bytes, and an encoder error gives an empty
// string.
std::string CompressLzma(const std::string& bytes, bool endMark, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize != 0 ? dictionarySize : 1u << 16;
    props.numThreads = 1;
    props.writeEndMark = endMark ? 1 : 0;
    // Room for input that grows when encoded: 300 bytes get 300 + 100 + 128 = 528. The encoder
    // takes this as the capacity and overwrites it with the length used, which the final resize
    // relies on.
    SizeT destinationSize = bytes.size() + bytes.size() / 3 + 128;
    std::string out(LZMA_PROPS_SIZE + destinationSize, '\0');
    SizeT propsSize = LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode((Byte*)&out[LZMA_PROPS_SIZE], &destinationSize, (const Byte*)bytes.data(),
                                   bytes.size(), &props, (Byte*)&out[0], &propsSize, endMark ? 1 : 0, nullptr,
                                   &s_TestAlloc, &s_TestAlloc);
    if (result != SZ_OK)
        return std::string();
    out.resize(LZMA_PROPS_SIZE + destinationSize);
    return out;
}

std::string Compress(CompressionType type, const std::string& bytes)
{
    switch (type)
    {
        case kCompressionLzma:
            return CompressLzma(bytes);
        case kCompressionLz4:
            return CompressLz4(bytes);
        case kCompressionLz4HC:
            return CompressLz4HC(bytes);
        // No compression, and any type not listed above, passes the bytes through unchanged.
        default:
            return bytes;
    }
}

// Takes the top byte of each generator step, leaving little repetition for a compressor to use.
// Equal size and seed give equal bytes.
std::string IncompressibleBytes(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    uint32_t state = seed;
    for (char& c : out)
        c = (char)(NextRandom(state) >> 24);
    return out;
}

std::string CompressibleBytes(size_t size, uint32_t seed)
{
    static const char* const kWords[] = { "orvel ", "archive ", "block ", "stream ", "node ", "cache ", "lz4 ", "lzma " };
    std::string out;
    // The last round can overshoot by at most 10 bytes, from an 8-character word and 3 digits
    // added at size - 1, so 16 spare bytes avoid a reallocation. The resize below cuts the
    // overshoot off.
    out.reserve(size + 16);
    uint32_t state = seed;
    while (out.size() < size)
    {
        out += kWords[(NextRandom(state) >> 16) % 8];
        if ((NextRandom(state) >> 20) % 5 == 0)
            out += std::to_string(NextRandom(state) % 1000);
    }
    out.resize(size);
    return out;
}

ArchiveTestWriter::ArchiveTestWriter()
    : m_BlocksInfoCompression(kCompressionNone)
    , m_BlocksInfoAtEnd(false)
    , m_WebCompatible(false)
    , m_DirectoryWithBlocksInfo(true)
    , m_OmitSize(false)
{
    // Version strings start as those of a default header, so they stay in step with it until
    // SetEngineVersions replaces them.
    const Header defaults;
    m_EngineVersion = defaults.engineVersion;
    m_EngineRevision = defaults.engineRevision;
}

void ArchiveTestWriter::AddFile(const std::string& path, const std::string& contents, uint32_t nodeFlags)
{
    Node node;
    // The offset must be taken before the contents are appended. Files therefore lie back to back
    // in the order added: after a first file of 10 bytes, the second starts at 10.
    node.offset = m_Stream.size();
    node.size = contents.size();
    node.flags = nodeFlags;
    node.path = path;
    m_Nodes.push_back(node);
    m_Stream += contents;
}

void ArchiveTestWriter::AddFolder(const std::string& path)
{
    // A folder is a node of size 0 at the current end of the stream, so it leaves later offsets
    // unchanged.
    AddFile(path, std::string(), kDirectoryNode);
}

// Records the node exactly as given and adds no stream bytes. Offset and size are not checked
// against the stream, so a caller can describe ranges that overlap or do not exist.
void ArchiveTestWriter::AddNode(const Node& node)
{
    m_Nodes.push_back(node);
}

void ArchiveTestWriter::SetUniformBlocks(CompressionType type, uint32_t blockSize, bool streamed)
{
    // One layout is enough, because ResolvedBlocks repeats the last one until the stream is
    // covered.
    m_Blocks.assign(1, BlockLayout{ type, blockSize, streamed });
}

void ArchiveTestWriter::SetEngineVersions(const std::string& shortVersion, const std::string& fullVersion)
{
    m_EngineVersion = shortVersion;
    m_EngineRevision = fullVersion;
}

// Turns the requested layouts into blocks that add up to exactly the stream length. With a uniform
// size of 100, a stream of 250 bytes becomes 100, 100 and 50. Size 0 means everything that is
// left, and having no layouts means one uncompressed block.
std::vector<BlockLayout> ArchiveTestWriter::ResolvedBlocks(uint64_t streamLength) const
{
    std::vector<BlockLayout> layouts = m_Blocks;
    if (layouts.empty())
        layouts.push_back(BlockLayout{ kCompressionNone, 0, false });
    std::vector<BlockLayout> resolved;
    uint64_t position = 0;
    // The second condition makes an empty stream still yield one block, of size 0.
    for (size_t i = 0; position < streamLength || resolved.empty(); ++i)
    {
        BlockLayout block = layouts[i < layouts.size() ? i : layouts.size() - 1];
        const uint64_t left = streamLength - position;
        if (block.size == 0 || block.size > left)
            block.size = (uint32_t)left;
        resolved.push_back(block);
        position += block.size;
        if (left == 0)
            break;
    }
    return resolved;
}

std::string ArchiveTestWriter::WriteOrvelFS() const
{
    BlocksInfo blocksInfo;
    std::string data;
    uint64_t position = 0;
    for (const BlockLayout& layout : ResolvedBlocks(m_Stream.size()))
    {
        const std::string bytes = m_Stream.substr(position, layout.size);
        position += layout.size;
        std::string stored = Compress(layout.type, bytes);
        StorageBlock block;
        block.uncompressedSize = layout.size;
        block.compressedSize = (uint32_t)stored.size();
        // Compression type and streamed bit share one 16-bit field.
        block.flags = (uint16_t)((uint32_t)layout.type | (layout.streamed ? (uint32_t)kStreamedBlock : 0u));
        blocksInfo.blocks.push_back(block);
        data += stored;
    }
    DirectoryInfo directory;
    directory.nodes = m_Nodes;

    // When this is off, the nodes are left out of the archive altogether; only the header flag and
    // the block table reflect the setting.
    const bool withDirectory = m_DirectoryWithBlocksInfo;
    const std::string section = WriteWith([&](FileAccessor& file) {
        return WriteBlocksInfo(file, blocksInfo) && (!withDirectory || WriteDirectoryInfo(file, directory));
    });
    const std::string storedSection = Compress(m_BlocksInfoCompression, section);

    Header header;
    header.engineVersion = m_EngineVersion;
    header.engineRevision = m_EngineRevision;
    header.flags = (uint32_t)m_BlocksInfoCompression | (withDirectory ? (uint32_t)kDirectoryInfoWithBlocksInfo : 0u) |
                   (m_BlocksInfoAtEnd ? (uint32_t)kBlocksInfoAtEnd : 0u);
    // Has to come before GetHeaderSize, since this form can lengthen the header region and both
    // the total size and the padding below depend on that length.
    if (m_WebCompatible)
        header.MakeWebPluginCompatible();
    header.blocksInfoCompressedSize = (uint32_t)storedSection.size();
    header.blocksInfoUncompressedSize = (uint32_t)section.size();
    const uint64_t headerSize = GetHeaderSize(header);
    header.size = m_OmitSize ? 0 : headerSize + storedSection.size() + data.size();

    std::string archive = WriteWith([&](FileAccessor& file) { return WriteHeader(file, header); });
    // The header region may be longer than the record (web-compatible form).
    archive.resize(headerSize, '\0');
    if (m_BlocksInfoAtEnd)
        archive += data + storedSection;
    else
        archive += storedSection + data;
    return archive;
}

// Wraps a caller-made section, well formed or not, in a matching header. The recorded uncompressed
// size is the section's real length, and no block data follows.
std::string OrvelFSWithSection(const std::string& section, CompressionType type)
{
    return OrvelFSWithStoredSection(Compress(type, section), (uint32_t)section.size(), type);
}

// Takes the section already in stored form and writes sectionSize and type as given. Neither is
// compared with the stored bytes, so the header can be made to disagree with them.
std::string OrvelFSWithStoredSection(const std::string& stored, uint32_t sectionSize, CompressionType type,
                                     const std::string& blockData)
{
    Header header;
    header.flags = (uint32_t)type | (uint32_t)kDirectoryInfoWithBlocksInfo;
    header.blocksInfoCompressedSize = (uint32_t)stored.size();
    header.blocksInfoUncompressedSize = sectionSize;
    const uint64_t headerSize = GetHeaderSize(header);
    header.size = headerSize + stored.size() + blockData.size();
    std::string archive = WriteWith([&](FileAccessor& file) { return WriteHeader(file, header); });
    archive.resize(headerSize, '\0');
    return archive + stored + blockData;
}

// Lays out a section whose counts are real but whose entries are all zero bytes. Two blocks and
// one node take 16 + 4 + 20 + 4 + 21 = 65 bytes. The counts are big-endian.
std::string ZeroTablesSection(uint32_t blockCount, uint32_t nodeCount)
{
    Bytes section;
    section.Raw(std::string(16, '\0'));
    section.U32(blockCount);
    section.Raw(std::string((size_t)blockCount * 10, '\0'));
    section.U32(nodeCount);
    section.Raw(std::string((size_t)nodeCount * 21, '\0'));
    return section.text;
}

namespace
{
// An LZ4 length past the token's nibble: 255s, then the rest.
void PutLz4Length(std::string& out, uint64_t length)
{
    // The final byte must be below 255, as that is what ends the length. 600 becomes 255, 255, 90,
    // and exactly 255 becomes 255, 0.
    for (; length >= 255; length -= 255)
        out.push_back((char)255);
    out.push_back((char)length);
}

// Writes one LZ4 sequence: token, literals, then the match. A matchLength of 0 marks the closing
// sequence, which has literals only; otherwise it must be at least 4, the format's minimum, or the
// subtraction wraps. A match also needs a byte before it to repeat.
void PutLz4Sequence(std::string& out, const std::string& literals, uint64_t matchLength)
{
    const uint64_t matchCode = matchLength == 0 ? 0 : matchLength - 4;
    // Literal count goes in the high nibble and match length minus 4 in the low one. A nibble of
    // 15 announces extra length bytes: a match of 100 has code 96, stored as 15 and then 81.
    out.push_back((char)((std::min<uint64_t>(literals.size(), 15) << 4) | std::min<uint64_t>(matchCode, 15)));
    if (literals.size() >= 15)
        PutLz4Length(out, literals.size() - 15);
    out += literals;
    if (matchLength == 0)
        return;
    // The length is passed explicitly because the second offset byte is zero and would otherwise
    // end the string early.
    out += std::string("\x01\x00", 2); // the byte just written, again and again
    if (matchCode >= 15)
        PutLz4Length(out, matchCode - 15);
}
}

// Hand-builds an LZ4 block that decodes to each piece's text followed by its count of zeros,
// without holding long runs in memory. For the single piece "ab" with 100 zeros, 12 are kept as
// the tail, "ab" and one zero become literals, a match covers 87, and the tail closes the block: 2
// + 1 + 87 + 12 = 102 bytes. An empty list yields a single zero token.
std::string Lz4OfZeroRuns(const std::vector<std::pair<std::string, uint64_t> >& pieces)
{
    // The block ends with literals: at least 12 bytes after its last match,
    // taken from the last run (which holds that many).
    const uint64_t kTail = 12;
    std::string out;
    std::string pending;
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        pending += pieces[i].first;
        uint64_t zeros = pieces[i].second;
        const uint64_t tail = i + 1 == pieces.size() ? std::min(zeros, kTail) : 0;
        zeros -= tail;
        // Five is the smallest run that works, one literal zero plus the minimum match of 4.
        // Shorter runs stay in pending and join the next sequence's literals.
        if (zeros >= 5)
        {
            // One zero as a literal, then a match of the rest at distance 1.
            PutLz4Sequence(out, pending + std::string(1, '\0'), zeros - 1);
            pending.clear();
        }
        else
        {
            pending += std::string((size_t)zeros, '\0');
        }
        pending += std::string((size_t)tail, '\0');
    }
    PutLz4Sequence(out, pending, 0);
    return out;
}

std::string ArchiveTestWriter::LegacyStream() const
{
    Bytes directory;
    // The directory precedes the contents in the same stream, so its length must be known before
    // any offset is written. It is 4 bytes for the count, then per node the path, its terminator
    // and two 32-bit fields. One node named "a" gives 4 + 2 + 8 = 14, which moves offset 0 to 14.
    uint64_t directorySize = 4;
    for (const Node& node : m_Nodes)
        directorySize += node.path.size() + 1 + 8;
    directory.U32((uint32_t)m_Nodes.size());
    for (const Node& node : m_Nodes)
    {
        directory.String(node.path);
        directory.U32((uint32_t)(node.offset + directorySize));
        directory.U32((uint32_t)node.size);
    }
    return directory.text + m_Stream;
}

std::string ArchiveTestWriter::WriteLegacy(const char* signature, uint32_t version, const std::string& stored,
                                           uint32_t uncompressedSize) const
{
    // The header size is only known once written: write it twice.
    uint32_t headerSize = 0;
    std::string header;
    // The size field has a fixed width, so the length from the first pass still holds once the
    // real value is filled in by the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        Bytes bytes;
        bytes.String(signature);
        bytes.U32(version);
        bytes.String(m_EngineVersion);
        bytes.String(m_EngineRevision);
        if (version >= 4)
            bytes.Raw(std::string(20, '\0'));
        bytes.U32(0);          // streamed bytes
        bytes.U32(headerSize); // where the stream starts
        bytes.U32(1);          // levels before streaming
        bytes.U32(1);          // level count
        bytes.U32((uint32_t)stored.size());
        bytes.U32(uncompressedSize);
        // Total file length; fields from here on exist only from the tested version upwards, so
        // their order must not change.
        if (version >= 2)
            bytes.U32((uint32_t)(headerSize + stored.size()));
        if (version >= 3)
            bytes.U32(0);
        header = bytes.text;
        headerSize = (uint32_t)header.size();
    }
    return header + stored;
}

std::string ArchiveTestWriter::WriteOrvelRaw(uint32_t version) const
{
    const std::string stream = LegacyStream();
    return WriteLegacy(kSignatureRaw, version, stream, (uint32_t)stream.size());
}

std::string ArchiveTestWriter::WriteOrvelWeb(uint32_t version) const
{
    const std::string stream = LegacyStream();
    // The data carries an end mark even though the uncompressed size is stored as well.
    const std::string lzma = CompressLzma(stream, true);
    // Properties, then the 8-byte uncompressed size, then the data.
    Bytes stored;
    stored.Raw(lzma.substr(0, LZMA_PROPS_SIZE));
    // Lowest byte first, unlike the big-endian Bytes::U64: a size of 300 is written as 2C 01 and
    // six zeros.
    for (int i = 0; i < 8; ++i)
        stored.U8((uint8_t)((uint64_t)stream.size() >> (8 * i)));
    stored.Raw(lzma.substr(LZMA_PROPS_SIZE));
    return WriteLegacy(kSignatureWeb, version, stored.text, (uint32_t)stream.size());
}

std::string ArchiveTestWriter::WriteOrvelArchive() const
{
    std::vector<BlockLayout> blocks = ResolvedBlocks(m_Stream.size());
    // ResolvedBlocks returns one empty block for an empty stream; here that case is written as a
    // block count of 0 with no offset tables.
    if (m_Stream.empty())
        blocks.clear();
    std::string data;
    // Both lists start at 0 and gain an end position per block, so they hold one entry more than
    // there are blocks. Blocks stored in 40 and 30 bytes give 0, 40, 70, and neighbouring entries
    // differ by the block's size.
    std::vector<uint64_t> uncompressedOffsets(1, 0), storedOffsets(1, 0);
    uint64_t position = 0;
    for (const BlockLayout& layout : blocks)
    {
        data += Compress(layout.type, m_Stream.substr(position, layout.size));
        position += layout.size;
        uncompressedOffsets.push_back(position);
        storedOffsets.push_back(data.size());
    }
    DirectoryInfo directory;
    directory.nodes = m_Nodes;
    const std::string nodes = WriteWith([&](FileAccessor& file) { return WriteDirectoryInfo(file, directory); });

    const uint64_t headerPosition = std::strlen(kSignatureArchive) + 1 + 8;
    Bytes record;
    record.U32(5);
    record.String(m_EngineVersion);
    record.String(m_EngineRevision);
    record.Raw(std::string(24, '\0'));
    const uint32_t directoryPosition = (uint32_t)record.text.size() + 4;
    record.U32(directoryPosition);

    Bytes tables;
    tables.Raw(nodes);
    tables.U32((uint32_t)blocks.size());
    if (!blocks.empty())
    {
        for (uint64_t offset : uncompressedOffsets)
            tables.U64(offset);
        for (size_t i = 0; i < storedOffsets.size(); ++i)
        {
            tables.U64(storedOffsets[i]);
            // The closing entry only marks where the data ends. It has no block behind it, so its
            // type and streamed fields are 0.
            tables.U32(i < blocks.size() ? (uint32_t)blocks[i].type : 0u);
            tables.U32(i < blocks.size() && blocks[i].streamed ? 1 : 0);
        }
    }
    // Position of the block data from the start of the file. The 4 is this field itself, which is
    // written between the record and the tables.
    const uint64_t dataOffset = headerPosition + record.text.size() + 4 + tables.text.size();

    Bytes archive;
    archive.String(kSignatureArchive);
    archive.U64(headerPosition);
    archive.Raw(record.text);
    archive.U32((uint32_t)dataOffset);
    archive.Raw(tables.text);
    archive.Raw(data);
    return archive.text;
}

bool WriteArchiveFile(const std::string& path, const std::string& bytes)
{
    // Replaces an existing file, and binary mode prevents newline translation. If the open fails,
    // the write does nothing and the result is false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return (bool)out;
}

FileSystemEntry MakeMemoryEntry(const std::string& bytes)
{
    // The entry works on its own copy, so it does not depend on the caller's string. The extra
    // byte keeps the allocation non-zero for empty input and is not counted in the size passed on.
    void* copy = ORVEL_MALLOC(kMemFile, bytes.size() + 1);
    memcpy(copy, bytes.data(), bytes.size());
    return MemoryFile::CreateFileSystemEntry(kMemFile, kReadPermission, copy, bytes.size(), true);
}

// Runs the callback against an accessor over a fresh memory file and returns what was written. The
// result is empty if the accessor does not open or the callback reports failure, so partial output
// is dropped. The context pointer is handed to the callback untouched.
std::string WriteWithAccessor(bool (*write)(FileAccessor&, const void*), const void* context)
{
    MemoryFile* file = ORVEL_NEW(MemoryFile, kMemFile)(kMemFile, nullptr, kReadWritePermission);
    IFileAdapter* adapter = ORVEL_NEW(IFileAdapter, kMemFile)(file, kMemFile, false);
    FileSystemEntry entry;
    entry.fileHandler = adapter;
    std::string out;
    FileAccessor accessor;
    if (accessor.Open(entry, kReadWritePermission, 0) && write(accessor, context))
    {
        out.resize(file->Size());
        uint64_t read = 0;
        file->Read(0, out.size(), &out[0], &read);
        out.resize(read);
    }
    // An opened accessor is closed and the adapter is not deleted here; the adapter is deleted
    // directly only when opening failed. The memory file goes last because the adapter was built
    // on it.
    if (accessor.WasOpened())
        accessor.Close();
    else
        ORVEL_DELETE(adapter, kMemFile);
    ORVEL_DELETE(file, kMemFile);
    return out;
}
}

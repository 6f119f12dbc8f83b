#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"

#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace ArchiveStorageHeader
{
const char* const kSignature = "OrvelFS";
const char* const kSignatureWeb = "OrvelWeb";
const char* const kSignatureRaw = "OrvelRaw";
const char* const kSignatureArchive = "OrvelArchive";

namespace
{
// The versions this engine writes into the archives it makes.
const char* const kEngineShortVersion = "1.x.x";
const char* const kEngineFullVersion = "1.0.0f1";

// Fixed bytes of the current header record besides its three strings:
// three NULs, version, size, the two section sizes and the flags.
const uint64_t kHeaderFixedBytes = 27;
const uint64_t kWebHeaderFixedBytes = 36;
const uint64_t kLegacyBlocksInfoOffset = 9;

bool ReadBytes(FileAccessor& file, void* buffer, uint64_t count)
{
    uint64_t actual = 0;
    return file.Read(count, buffer, &actual) && actual == count;
}

bool WriteBytes(FileAccessor& file, const void* buffer, uint64_t count)
{
    uint64_t actual = 0;
    return file.Write(count, buffer, &actual) && actual == count;
}

template<class T> bool ReadBigEndian(FileAccessor& file, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (!ReadBytes(file, bytes, sizeof(T)))
        return false;
    T result = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        result = (T)((result << 8) | bytes[i]);
    value = result;
    return true;
}

template<class T> bool WriteBigEndian(FileAccessor& file, T value)
{
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = (uint8_t)(value >> (8 * (sizeof(T) - 1 - i)));
    return WriteBytes(file, bytes, sizeof(T));
}

// Reads up to the NUL; false when the data ends first.
bool ReadString(FileAccessor& file, std::string& out)
{
    out.clear();
    for (;;)
    {
        char c;
        if (!ReadBytes(file, &c, 1))
            return false;
        if (c == '\0')
            return true;
        out.push_back(c);
    }
}

bool WriteString(FileAccessor& file, const std::string& text)
{
    return WriteBytes(file, text.c_str(), text.size() + 1);
}

bool Skip(FileAccessor& file, uint64_t count)
{
    uint8_t scratch[32];
    while (count > 0)
    {
        const uint64_t step = count < sizeof(scratch) ? count : sizeof(scratch);
        if (!ReadBytes(file, scratch, step))
            return false;
        count -= step;
    }
    return true;
}

// Whether count records of at least recordSize bytes can still follow the
// current position: counts are checked before anything is sized by them.
bool FitsInFile(FileAccessor& file, uint64_t count, uint64_t recordSize)
{
    const uint64_t size = file.Size();
    const uint64_t position = file.Position();
    if (position > size)
        return count == 0;
    return count <= (size - position) / recordSize;
}

uint32_t NodeFlagsForLegacyPath(const std::string& path)
{
    const std::string extension = GetPathNameExtension(path);
    if (extension.empty() || extension == "assets" || extension == "sharedAssets")
        return kSerializedFileNode;
    return kNodeNone;
}

// A table's records read from a file a piece at a time: a directory is many
// small fields, each a call into the file's handler otherwise (ten million
// nodes took seconds that way). The first piece is the least the records
// take, each later one twice as long, so that a small table is read with
// little more than its bytes (a file's first bytes are often held in memory).
// Reads stay within the file's size, and Finish puts the file right after the
// bytes used, as reading field by field would.
class RecordReader
{
public:
    RecordReader(FileAccessor& file, uint64_t leastBytes)
        : m_File(file)
        , m_BufferStart(file.Position())
        , m_Pos(0)
        , m_End(0)
        , m_Step((size_t)std::min<uint64_t>(std::max<uint64_t>(leastBytes, 64), kPiece))
        , m_Buffer(kPiece)
    {
    }

    template<class T> bool ReadBigEndian(T& value)
    {
        if (m_End - m_Pos < sizeof(T) && !Refill(sizeof(T)))
            return false;
        T result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = (T)((result << 8) | m_Buffer[m_Pos + i]);
        m_Pos += sizeof(T);
        value = result;
        return true;
    }

    /// Reads up to the NUL; false when the data ends first.
    bool ReadString(std::string& out)
    {
        out.clear();
        // The empty path of a repeated record, say: nothing to search.
        if (m_Pos < m_End && m_Buffer[m_Pos] == 0)
        {
            ++m_Pos;
            return true;
        }
        for (;;)
        {
            if (m_Pos == m_End && !Refill(1))
                return false;
            const uint8_t* begin = m_Buffer.data() + m_Pos;
            const uint8_t* nul = (const uint8_t*)memchr(begin, 0, m_End - m_Pos);
            const size_t length = nul != nullptr ? (size_t)(nul - begin) : m_End - m_Pos;
            out.append((const char*)begin, length);
            m_Pos += length;
            if (nul != nullptr)
            {
                ++m_Pos;
                return true;
            }
        }
    }

    bool Finish() { return m_File.Seek((int64_t)(m_BufferStart + m_Pos), kFileOriginBegin); }

private:
    static constexpr size_t kPiece = 64 * 1024;

    /// Keeps the unread bytes and appends the file's next ones, until at least wanted are held.
    bool Refill(size_t wanted)
    {
        const size_t left = m_End - m_Pos;
        if (left != 0 && m_Pos != 0)
            memmove(m_Buffer.data(), m_Buffer.data() + m_Pos, left);
        m_BufferStart += m_Pos;
        m_Pos = 0;
        m_End = left;
        const uint64_t size = m_File.Size();
        const uint64_t at = m_BufferStart + m_End;
        if (at > size || !m_File.Seek((int64_t)at, kFileOriginBegin))
            return false;
        const uint64_t step = std::min<uint64_t>(std::min<uint64_t>(kPiece - m_End, std::max(wanted, m_Step)), size - at);
        m_Step = std::min(m_Step * 2, kPiece);
        uint64_t actual = 0;
        if (step > 0 && m_File.Read(step, m_Buffer.data() + m_End, &actual))
            m_End += (size_t)std::min(actual, step);
        return m_End >= wanted;
    }

    FileAccessor& m_File;
    /// The file position of the buffer's first byte.
    uint64_t m_BufferStart;
    size_t m_Pos;
    size_t m_End;
    /// How many bytes the next piece asks for.
    size_t m_Step;
    std::vector<uint8_t> m_Buffer;
};

// The nodes of a directory, taken one by one as they are read: the table
// grows with the records actually there, never with the stored count alone,
// and a node whose path an earlier node has is not kept (only the first node
// of a path could be found), only counted. Writers never store two nodes of
// one path, while one record repeated is what a few bytes of a compressed
// section inflate to: 1 MB of LZ4 holds twelve million empty nodes, which
// would take about a gigabyte here. A record of the path just read is
// dropped at the cost of comparing it, so that a path repeated millions of
// times costs little more than the bytes that hold it.
class NodeTable
{
public:
    explicit NodeTable(DirectoryInfo& directory)
        : m_Directory(directory), m_Nodes(directory.nodes), m_Paths(0, PathHash{ &directory.nodes }, SamePath{ &directory.nodes })
    {
        m_Nodes.clear();
        m_Directory.repeatedPaths = 0;
        m_Directory.firstRepeatedPath.clear();
    }

    /// Keeps the node unless an earlier node has its path.
    void Add(Node& node)
    {
        if (m_Last < m_Nodes.size() && m_Nodes[m_Last].path == node.path)
        {
            Repeated(node);
            return;
        }
        m_Nodes.push_back(std::move(node));
        const auto inserted = m_Paths.insert((uint32_t)(m_Nodes.size() - 1));
        m_Last = *inserted.first;
        if (inserted.second)
            return;
        node = std::move(m_Nodes.back());
        m_Nodes.pop_back();
        Repeated(node);
    }

private:
    void Repeated(const Node& node)
    {
        if (m_Directory.repeatedPaths++ == 0)
            m_Directory.firstRepeatedPath = node.path;
    }

    struct PathHash
    {
        const std::vector<Node>* nodes;
        size_t operator()(uint32_t index) const { return std::hash<std::string>()((*nodes)[index].path); }
    };
    struct SamePath
    {
        const std::vector<Node>* nodes;
        bool operator()(uint32_t a, uint32_t b) const { return (*nodes)[a].path == (*nodes)[b].path; }
    };

    DirectoryInfo& m_Directory;
    std::vector<Node>& m_Nodes;
    std::unordered_set<uint32_t, PathHash, SamePath> m_Paths;
    /// The kept node whose path the last record had (none at first).
    size_t m_Last = SIZE_MAX;
};

int32_t ReadNodes(FileAccessor& file, DirectoryInfo& directoryInfo, uint64_t maxNodes)
{
    uint32_t count;
    if (!ReadBigEndian(file, count))
        return kArchiveReadShort;
    // offset, size, flags and at least the path's NUL
    if (!FitsInFile(file, count, 21))
        return kArchiveReadShort;
    if (count > maxNodes)
        return kArchiveReadInvalid;
    NodeTable table(directoryInfo);
    RecordReader records(file, (uint64_t)count * 21);
    Node node;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!records.ReadBigEndian(node.offset) || !records.ReadBigEndian(node.size) ||
            !records.ReadBigEndian(node.flags) || !records.ReadString(node.path))
            return kArchiveReadShort;
        table.Add(node);
    }
    return records.Finish() ? kArchiveReadOk : kArchiveReadShort;
}

int32_t ReadAll_OrvelArchive(FileAccessor& file, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo)
{
    uint64_t headerPosition;
    if (!ReadBigEndian(file, headerPosition))
        return kArchiveReadShort;
    if (headerPosition > (uint64_t)INT64_MAX || !file.Seek((int64_t)headerPosition, kFileOriginBegin))
        return kArchiveReadShort;
    if (!ReadBigEndian(file, header.version))
        return kArchiveReadShort;
    if (header.version != 5)
        return kArchiveReadInvalid;
    uint32_t directoryPosition;
    if (!ReadString(file, header.engineVersion) || !ReadString(file, header.engineRevision) || !Skip(file, 24) ||
        !ReadBigEndian(file, directoryPosition))
        return kArchiveReadShort;
    const uint64_t directoryOffset = headerPosition + directoryPosition;
    if (directoryOffset < headerPosition || directoryOffset > (uint64_t)INT64_MAX ||
        !file.Seek((int64_t)directoryOffset, kFileOriginBegin))
        return kArchiveReadShort;

    uint32_t dataOffset;
    if (!ReadBigEndian(file, dataOffset))
        return kArchiveReadShort;
    const int32_t nodes = ReadNodes(file, directoryInfo, UINT64_MAX);
    if (nodes != kArchiveReadOk)
        return nodes;

    uint32_t blockCount;
    if (!ReadBigEndian(file, blockCount))
        return kArchiveReadShort;
    blocksInfo.blocks.clear();
    if (blockCount > 0)
    {
        // n + 1 offsets of 8 bytes and n + 1 entries of 16 bytes
        const uint64_t entries = (uint64_t)blockCount + 1;
        if (!FitsInFile(file, entries, 24))
            return kArchiveReadShort;
        std::vector<uint64_t> uncompressedOffsets(entries);
        for (uint64_t& offset : uncompressedOffsets)
        {
            if (!ReadBigEndian(file, offset))
                return kArchiveReadShort;
        }
        blocksInfo.blocks.resize_initialized(blockCount, StorageBlock());
        uint64_t previousStored = 0;
        uint32_t previousType = 0, previousStreamed = 0;
        for (uint64_t i = 0; i < entries; ++i)
        {
            uint64_t stored;
            uint32_t type, streamed;
            if (!ReadBigEndian(file, stored) || !ReadBigEndian(file, type) || !ReadBigEndian(file, streamed))
                return kArchiveReadShort;
            if (i > 0)
            {
                StorageBlock& block = blocksInfo.blocks[i - 1];
                block.uncompressedSize = (uint32_t)(uncompressedOffsets[i] - uncompressedOffsets[i - 1]);
                block.compressedSize = (uint32_t)(stored - previousStored);
                block.flags = (uint16_t)((previousType & kBlockCompressionMask) + ((previousStreamed & 1) ? kStreamedBlock : 0));
            }
            previousStored = stored;
            previousType = type;
            previousStreamed = streamed;
        }
    }
    header.blocksInfoCompressedSize = dataOffset;
    header.blocksInfoUncompressedSize = dataOffset;
    header.flags = kDirectoryInfoWithBlocksInfo;
    return kArchiveReadOk;
}
}

Header::Header()
    : signature(kSignature)
    , version(kVersion)
    , engineVersion(kEngineShortVersion)
    , engineRevision(kEngineFullVersion)
    , size(0)
    , blocksInfoCompressedSize(0)
    , blocksInfoUncompressedSize(0)
    , flags(0)
{
}

void Header::MakeWebPluginCompatible()
{
    signature = kSignatureWeb;
    flags |= kWebSignatureCompatible;
}

BlocksInfo::BlocksInfo()
    : blocks(kMemFile)
{
    memset(hash, 0, sizeof(hash));
}

bool IsArchiveFile(FileAccessor& file)
{
    std::string text;
    for (;;)
    {
        char c;
        if (!ReadBytes(file, &c, 1) || c == '\0')
            break;
        text.push_back(c);
        if (text.size() > 16)
            return false;
    }
    return text == kSignature || text == kSignatureWeb || text == kSignatureRaw || text == kSignatureArchive;
}

int32_t ReadHeaderSignature(FileAccessor& file, Header& header)
{
    header.signature.clear();
    for (;;)
    {
        char c;
        if (!ReadBytes(file, &c, 1) || c == '\0')
            break;
        header.signature.push_back(c);
        // Longer than any signature: no archive, and no need to read on.
        if (header.signature.size() > 16)
            return kArchiveReadInvalid;
    }

    if (header.signature == kSignature)
        return kArchiveReadOk;
    if (header.signature == kSignatureWeb)
    {
        const uint64_t position = file.Position();
        uint32_t version = 0;
        if (ReadBigEndian(file, version))
            header.version = version;
        file.Seek((int64_t)position, kFileOriginBegin);
        if (version == 6)
        {
            header.signature = kSignature;
            header.flags |= kWebSignatureCompatible;
        }
        header.flags &= ~0x7Fu;
        return kArchiveReadOk;
    }
    if (header.signature == kSignatureArchive || header.signature == kSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | kDirectoryInfoWithBlocksInfo;
        return kArchiveReadOk;
    }
    return kArchiveReadInvalid;
}

bool CanReadAll(const Header& header)
{
    return header.signature == kSignatureArchive || header.signature == kSignatureRaw;
}

bool CanReadHeaderAndBlocksInfo(const Header& header)
{
    return header.signature == kSignatureWeb || header.signature == kSignatureRaw;
}

int32_t ReadHeader(FileAccessor& file, Header& header)
{
    if (header.signature != kSignature)
        return kArchiveReadInvalid;
    if (!ReadBigEndian(file, header.version))
        return kArchiveReadShort;
    if (header.version > kVersion)
        return kArchiveReadInvalid;
    if (!ReadString(file, header.engineVersion) || !ReadString(file, header.engineRevision) ||
        !ReadBigEndian(file, header.size) || !ReadBigEndian(file, header.blocksInfoCompressedSize) ||
        !ReadBigEndian(file, header.blocksInfoUncompressedSize))
        return kArchiveReadShort;
    if (header.blocksInfoCompressedSize > header.blocksInfoUncompressedSize)
        return kArchiveReadInvalid;
    if (!ReadBigEndian(file, header.flags))
        return kArchiveReadShort;
    return header.flags >= kHeaderFlagsLimit ? kArchiveReadInvalid : kArchiveReadOk;
}

int32_t ReadBlocksInfo(FileAccessor& file, const Header& /*header*/, BlocksInfo& blocksInfo, uint64_t maxBlockCount)
{
    uint32_t count;
    if (!ReadBytes(file, blocksInfo.hash, sizeof(blocksInfo.hash)) || !ReadBigEndian(file, count))
        return kArchiveReadShort;
    if (!FitsInFile(file, count, 10))
        return kArchiveReadShort;
    if (count > maxBlockCount)
        return kArchiveReadInvalid;
    blocksInfo.blocks.resize_initialized(count, StorageBlock());
    if (blocksInfo.blocks.size() != count)
        return kArchiveReadShort;
    for (StorageBlock& block : blocksInfo.blocks)
    {
        if (!ReadBigEndian(file, block.uncompressedSize) || !ReadBigEndian(file, block.compressedSize) ||
            !ReadBigEndian(file, block.flags))
            return kArchiveReadShort;
    }
    return kArchiveReadOk;
}

int32_t ReadDirectoryInfo(FileAccessor& file, const Header& header, DirectoryInfo& directoryInfo)
{
    if (header.signature == kSignatureWeb || header.signature == kSignatureRaw)
        return ReadDirectoryInfo_OrvelWebAndOrvelRaw(file, directoryInfo);
    if (header.signature == kSignatureArchive)
        return kArchiveReadInvalid;
    // LZ4 stores each node of a path of its own in a byte at least (a literal,
    // or a sequence of three): more nodes than an LZ4 section stores bytes are
    // one record repeated (1 MB inflates to twelve million empty nodes), refused
    // before any is read. LZMA may take less than a byte for a node whose path
    // counts on from the one before (a writer's folders); what its sections
    // inflate to is bounded by their stored size instead (the reader's).
    const uint32_t compression = header.flags & kHeaderCompressionMask;
    const uint64_t maxNodes = compression == kCompressionLz4 || compression == kCompressionLz4HC
                                  ? (uint64_t)header.blocksInfoCompressedSize
                                  : UINT64_MAX;
    return ReadNodes(file, directoryInfo, maxNodes);
}

int32_t ReadHeaderAndBlocksInfo(FileAccessor& file, Header& header, BlocksInfo& blocksInfo)
{
    if (!CanReadHeaderAndBlocksInfo(header))
        return kArchiveReadInvalid;
    return ReadHeaderAndBlocksInfo_OrvelWebAndOrvelRaw(file, header, blocksInfo);
}

int32_t ReadHeaderAndBlocksInfo_OrvelWebAndOrvelRaw(FileAccessor& file, Header& header, BlocksInfo& blocksInfo)
{
    if (!ReadBigEndian(file, header.version) || !ReadString(file, header.engineVersion) ||
        !ReadString(file, header.engineRevision))
        return kArchiveReadShort;
    if (header.version >= 4 && !Skip(file, 20))
        return kArchiveReadShort;
    uint32_t streamedBytes, headerSize, levelsBeforeStreaming, levelCount;
    if (!ReadBigEndian(file, streamedBytes) || !ReadBigEndian(file, headerSize) ||
        !ReadBigEndian(file, levelsBeforeStreaming) || !ReadBigEndian(file, levelCount))
        return kArchiveReadShort;
    if (levelsBeforeStreaming > levelCount)
        return kArchiveReadShort;
    uint32_t compressedSize = 0, uncompressedSize = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadBigEndian(file, compressedSize) || !ReadBigEndian(file, uncompressedSize))
            return kArchiveReadShort;
    }
    uint32_t completeFileSize = 0, fileInfoHeaderSize;
    if (header.version >= 2 && !ReadBigEndian(file, completeFileSize))
        return kArchiveReadShort;
    if (header.version >= 3 && !ReadBigEndian(file, fileInfoHeaderSize))
        return kArchiveReadShort;

    header.size = completeFileSize;
    header.blocksInfoCompressedSize = headerSize;
    header.blocksInfoUncompressedSize = headerSize;
    header.flags = 0;
    StorageBlock block;
    block.uncompressedSize = uncompressedSize;
    block.compressedSize = compressedSize;
    block.flags = (uint16_t)(kStreamedBlock | (header.signature == kSignatureWeb ? 1 : 0));
    blocksInfo.blocks.clear();
    blocksInfo.blocks.push_back(block);
    return blocksInfo.blocks.size() == 1 ? kArchiveReadOk : kArchiveReadShort;
}

int32_t ReadDirectoryInfo_OrvelWebAndOrvelRaw(FileAccessor& file, DirectoryInfo& directoryInfo)
{
    uint32_t count;
    if (!ReadBigEndian(file, count))
        return kArchiveReadShort;
    // the path's NUL, offset and size
    if (!FitsInFile(file, count, 9))
        return kArchiveReadShort;
    NodeTable table(directoryInfo);
    RecordReader records(file, (uint64_t)count * 9);
    Node node;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t offset, size;
        if (!records.ReadString(node.path) || !records.ReadBigEndian(offset) || !records.ReadBigEndian(size))
            return kArchiveReadShort;
        node.offset = offset;
        node.size = size;
        node.flags = NodeFlagsForLegacyPath(node.path);
        table.Add(node);
    }
    return records.Finish() ? kArchiveReadOk : kArchiveReadShort;
}

int32_t ReadAll(FileAccessor& file, Header& header, BlocksInfo& blocksInfo, DirectoryInfo& directoryInfo)
{
    if (header.signature == kSignatureRaw)
    {
        const int32_t result = ReadHeaderAndBlocksInfo_OrvelWebAndOrvelRaw(file, header, blocksInfo);
        if (result != kArchiveReadOk)
            return result;
        if (!file.Seek((int64_t)GetDataOffset(header), kFileOriginBegin))
            return kArchiveReadShort;
        return ReadDirectoryInfo_OrvelWebAndOrvelRaw(file, directoryInfo);
    }
    if (header.signature == kSignatureArchive)
        return ReadAll_OrvelArchive(file, header, blocksInfo, directoryInfo);
    return kArchiveReadInvalid;
}

bool WriteHeader(FileAccessor& file, const Header& header)
{
    return WriteString(file, header.signature) && WriteBigEndian(file, header.version) &&
           WriteString(file, header.engineVersion) && WriteString(file, header.engineRevision) &&
           WriteBigEndian(file, header.size) && WriteBigEndian(file, header.blocksInfoCompressedSize) &&
           WriteBigEndian(file, header.blocksInfoUncompressedSize) && WriteBigEndian(file, header.flags);
}

bool WriteBlocksInfo(FileAccessor& file, const BlocksInfo& blocksInfo)
{
    if (!WriteBytes(file, blocksInfo.hash, sizeof(blocksInfo.hash)) ||
        !WriteBigEndian(file, (uint32_t)blocksInfo.blocks.size()))
        return false;
    for (const StorageBlock& block : blocksInfo.blocks)
    {
        if (!WriteBigEndian(file, block.uncompressedSize) || !WriteBigEndian(file, block.compressedSize) ||
            !WriteBigEndian(file, block.flags))
            return false;
    }
    return true;
}

bool WriteDirectoryInfo(FileAccessor& file, const DirectoryInfo& directoryInfo)
{
    if (!WriteBigEndian(file, (uint32_t)directoryInfo.nodes.size()))
        return false;
    for (const Node& node : directoryInfo.nodes)
    {
        if (!WriteBigEndian(file, node.offset) || !WriteBigEndian(file, node.size) ||
            !WriteBigEndian(file, node.flags) || !WriteString(file, node.path))
            return false;
    }
    return true;
}

uint64_t GetHeaderSize(const Header& header)
{
    const uint64_t versions = header.engineVersion.size() + header.engineRevision.size();
    if (header.flags & kWebSignatureCompatible)
        return versions + kWebHeaderFixedBytes;
    return header.signature.size() + versions + kHeaderFixedBytes;
}

uint64_t GetBlocksInfoSize(const BlocksInfo& blocksInfo)
{
    return 20 + 10 * (uint64_t)blocksInfo.blocks.size();
}

uint64_t GetDirectoryInfoSize(const DirectoryInfo& directoryInfo)
{
    uint64_t size = 4;
    for (const Node& node : directoryInfo.nodes)
        size += 21 + node.path.size();
    return size;
}

uint64_t GetBlocksInfoOffset(const Header& header)
{
    if (header.signature == kSignatureWeb || header.signature == kSignatureRaw)
        return kLegacyBlocksInfoOffset;
    if (header.flags & kBlocksInfoAtEnd)
    {
        if (header.size == 0)
            return kInvalidOffset;
        return header.size - header.blocksInfoCompressedSize;
    }
    return GetHeaderSize(header);
}

uint64_t GetDataOffset(const Header& header)
{
    if (header.signature == kSignatureWeb || header.signature == kSignatureRaw ||
        header.signature == kSignatureArchive)
        return header.blocksInfoCompressedSize;
    uint64_t offset = GetHeaderSize(header);
    if ((header.flags & kBlocksInfoAtEnd) == 0)
        offset += header.blocksInfoCompressedSize;
    return offset;
}

uint64_t GetSizeRequiredToParseHeaderAndBlocksInfo(const Header& header)
{
    if ((header.flags & kBlocksInfoAtEnd) && header.size == 0)
        return 0;
    if (header.signature == kSignatureWeb || header.signature == kSignatureRaw)
        return header.blocksInfoCompressedSize;
    return GetBlocksInfoOffset(header) + header.blocksInfoCompressedSize;
}
}

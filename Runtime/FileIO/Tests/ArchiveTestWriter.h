#pragma once

// Writes archives for tests, benchmarks, fuzz seeds and sample data: the
// current "OrvelFS" form (blocks info after the header or at the end, raw or
// compressed, web-compatible signature) and the older "OrvelWeb", "OrvelRaw"
// and "OrvelArchive" forms, with raw, LZ4, LZ4HC and LZMA blocks.
//
//   ArchiveTestWriter writer;
//   writer.AddFile("CAB-1/CAB-1", bytes);
//   writer.SetUniformBlocks(kCompressionLz4, 131072);
//   WriteArchiveFile(folder + "/data.orvel3d", writer.WriteOrvelFS());

#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace archivetest
{
/// The LZ4 fast encoder's output for the bytes.
std::string CompressLz4(const std::string& bytes);
/// The LZ4 high-compression encoder's output (decoded like LZ4).
std::string CompressLz4HC(const std::string& bytes);
/// 5 LZMA property bytes followed by the compressed bytes (no size field).
/// dictionarySize 0 picks a small dictionary that fits the input.
std::string CompressLzma(const std::string& bytes, bool endMark = false, uint32_t dictionarySize = 0);
/// The bytes compressed with a codec: unchanged for kCompressionNone.
std::string Compress(CompressionType type, const std::string& bytes);

/// Bytes that no codec shrinks (a fixed pseudo-random sequence).
std::string IncompressibleBytes(size_t size, uint32_t seed = 1);
/// Bytes that compress well but not trivially (text-like, varying).
std::string CompressibleBytes(size_t size, uint32_t seed = 1);

/// One storage block of the stream, in stream order.
struct BlockLayout
{
    CompressionType type;
    /// Uncompressed bytes; 0 gives the block everything left of the stream.
    uint32_t size;
    /// Compressed as one stream (LZMA) rather than as one chunk.
    bool streamed;
};

class ArchiveTestWriter
{
public:
    ArchiveTestWriter();

    /// Appends a file node; its bytes follow the previous node's in the stream.
    void AddFile(const std::string& path, const std::string& contents,
                 uint32_t nodeFlags = ArchiveStorageHeader::kSerializedFileNode);
    /// Appends a folder node (size 0, flag kDirectoryNode).
    void AddFolder(const std::string& path);
    /// Appends a node as given, without stream bytes (for damaged directories).
    void AddNode(const ArchiveStorageHeader::Node& node);
    /// Appends bytes to the stream that belong to no node.
    void AddPadding(const std::string& bytes) { m_Stream += bytes; }

    /// Cuts the stream into these blocks; what they leave over goes into a last
    /// block like the last one. Default: one raw block.
    void SetBlocks(const std::vector<BlockLayout>& blocks) { m_Blocks = blocks; }
    /// Cuts the stream into blocks of blockSize bytes of one type.
    void SetUniformBlocks(CompressionType type, uint32_t blockSize, bool streamed = false);

    /// Current form only.
    void SetBlocksInfoCompression(CompressionType type) { m_BlocksInfoCompression = type; }
    void SetBlocksInfoAtEnd(bool atEnd) { m_BlocksInfoAtEnd = atEnd; }
    /// Written with the "OrvelWeb" signature and flag kWebSignatureCompatible.
    void SetWebCompatible(bool web) { m_WebCompatible = web; }
    /// Without it the archive carries no directory.
    void SetDirectoryWithBlocksInfo(bool with) { m_DirectoryWithBlocksInfo = with; }
    /// Leaves the header's size field 0 (blocks info at the end can then not be found).
    void SetOmitSize(bool omit) { m_OmitSize = omit; }
    void SetEngineVersions(const std::string& shortVersion, const std::string& fullVersion);

    /// The logical stream of the current form: every node's bytes in order.
    const std::string& Stream() const { return m_Stream; }
    const std::vector<ArchiveStorageHeader::Node>& Nodes() const { return m_Nodes; }
    /// The blocks the stream is cut into (sizes filled in, before compression).
    std::vector<BlockLayout> ResolvedBlocks(uint64_t streamLength) const;

    std::string WriteOrvelFS() const;
    /// The older one-stream forms: the directory heads the stream, which is
    /// stored raw ("OrvelRaw") or as one LZMA stream with an 8-byte size field
    /// after its properties ("OrvelWeb"). Versions 1 to 5.
    std::string WriteOrvelRaw(uint32_t version = 3) const;
    std::string WriteOrvelWeb(uint32_t version = 3) const;
    /// The "OrvelArchive" container (version 5) over the blocks of SetBlocks.
    std::string WriteOrvelArchive() const;
    /// The stream of the one-stream forms (directory first, then the nodes).
    std::string LegacyStream() const;

private:
    std::string WriteLegacy(const char* signature, uint32_t version, const std::string& stored,
                            uint32_t uncompressedSize) const;

    std::vector<ArchiveStorageHeader::Node> m_Nodes;
    std::string m_Stream;
    std::vector<BlockLayout> m_Blocks;
    CompressionType m_BlocksInfoCompression;
    bool m_BlocksInfoAtEnd;
    bool m_WebCompatible;
    bool m_DirectoryWithBlocksInfo;
    bool m_OmitSize;
    std::string m_EngineVersion;
    std::string m_EngineRevision;
};

/// An "OrvelFS" archive whose blocks-info section (blocks info, then directory
/// info) is the bytes as given, stored compressed with type: for tables no
/// writer would make. Nothing follows the section.
std::string OrvelFSWithSection(const std::string& section, CompressionType type);
/// The same over a section stored as given (sectionSize: its stated inflated
/// size), followed by the stored bytes of the blocks it lists.
std::string OrvelFSWithStoredSection(const std::string& stored, uint32_t sectionSize, CompressionType type,
                                     const std::string& blockData = std::string());
/// An LZ4 block of each piece's bytes followed by that many zero bytes, in
/// order, written without ever holding the zeros: 1 MB stands for 256 MB.
std::string Lz4OfZeroRuns(const std::vector<std::pair<std::string, uint64_t> >& pieces);
/// A blocks-info section of count blocks and nodes whose fields are all zero
/// (empty blocks, empty nodes with empty paths).
std::string ZeroTablesSection(uint32_t blockCount, uint32_t nodeCount);

/// Writes bytes to a file; false when it cannot be written.
bool WriteArchiveFile(const std::string& path, const std::string& bytes);
/// An entry whose file reads a private copy of the bytes from memory (see MemoryFile::CreateFileSystemEntry).
FileSystemEntry MakeMemoryEntry(const std::string& bytes);
/// Runs a writer of the archive records against an in-memory file and returns what it wrote.
template<class Writer> std::string WriteWith(Writer writer);
/// Implementation of WriteWith.
std::string WriteWithAccessor(bool (*write)(FileAccessor&, const void*), const void* context);

template<class Writer> std::string WriteWith(Writer writer)
{
    return WriteWithAccessor([](FileAccessor& file, const void* context) { return (*(const Writer*)context)(file); },
                             &writer);
}
}

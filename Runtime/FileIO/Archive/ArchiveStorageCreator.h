#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

/// Writes an "OrvelFS" archive: open it on a path, begin blocks of a chosen
/// compression, declare nodes and append their bytes, then finalise it, which
/// writes the tables and the header and hands out the CRC-32 of all bytes
/// appended. The logical stream is the bytes appended, in order; nodes name
/// ranges of it. A chunk block is stored as one storage block per chunk of
/// chunkSize bytes, a stream block as one storage block compressed as a
/// single stream (kept below 4 GiB, as block sizes are 32-bit).
///
/// Two layouts: blocks info at the start (data goes to path + ".tmp" first
/// and is copied behind the tables by Finalize), or blocks info at the end
/// (written in place behind a reserved header region). Every failure is
/// logged as an error, except a failed BeginBlock and an unreadable source
/// file, and answered false; nothing is rolled back. Used by one thread at a time.
class ArchiveStorageCreator
{
public:
    enum : uint32_t
    {
        /// The output piece of a stream store and the read piece of a file added to a stream block.
        kStreamBufferSize = 131072,
        /// The copy piece of Finalize in the blocks-at-start layout.
        kCopyBufferSize = 32768,
        kStreamChunkSize = 0xFFFFFFFFu
    };

    ArchiveStorageCreator();
    ~ArchiveStorageCreator();
    ArchiveStorageCreator(const ArchiveStorageCreator&) = delete;
    ArchiveStorageCreator& operator=(const ArchiveStorageCreator&) = delete;

    bool Initialize(const std::string& path, bool blocksInfoAtStart, bool webPluginCompatible);

    bool BeginBlock(CompressionType type, CompressionLevel level, uint32_t chunkSize);
    bool BeginStreamBlock(CompressionType type, CompressionLevel level);

    /// A node right after the last one (or at 0).
    bool AppendNode(const std::string& path, uint32_t flags, uint64_t size);
    /// A node at a given offset: refused for a name declared before (also a
    /// refused one) and for a range that overlaps an existing node.
    bool AppendRawNode(const std::string& path, uint32_t flags, uint64_t offset, uint64_t size);
    bool AppendData(const std::string& path, uint32_t flags, const void* data, size_t size);
    bool AppendData(const void* data, size_t size);
    /// A folder becomes a node of size 0 with kDirectoryNode added to flags; a
    /// file a node of its size whose bytes are read a piece at a time.
    bool AppendDataFromFile(const std::string& sourcePath, const std::string& path, uint32_t flags);

    bool CheckBlockIsInitialized();
    bool Finalize(uint32_t* crcOut);

    /// node count × 2080 + (data size / chunk size) × 12 + 1036; chunkSize must not be 0.
    static uint64_t GetEstimatedHeaderSize(uint32_t nodeCount, uint64_t dataSize, uint32_t chunkSize);

    const ArchiveStorageHeader::Header& GetHeader() const { return header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return blocksInfo; }
    const ArchiveStorageHeader::DirectoryInfo& GetDirectoryInfo() const { return directoryInfo; }
    uint64_t GetTotalUncompressedSize() const { return totalUncompressedSize; }

private:
    bool BeginBlock(bool stream, CompressionType type, CompressionLevel level, uint32_t chunkSize);
    bool StoreCurrentBlock(bool final);
    bool StoreChunk();
    bool StoreChunkBytes(const uint8_t* data, size_t size);
    /// Stores stream bytes, closing the storage block first when it would pass 4 GiB.
    bool StoreStreamData(const uint8_t* data, size_t size, bool final);
    bool StoreStream(const uint8_t* data, size_t size, bool final);
    bool StoreDirectory();
    bool IsStreamBlock() const { return (currentBlock.flags & ArchiveStorageHeader::kStreamedBlock) != 0; }
    bool BlocksInfoAtStart() const { return (header.flags & ArchiveStorageHeader::kBlocksInfoAtEnd) == 0; }
    bool WriteAll(const void* data, size_t size);
    void LogError(const std::string& message) const;
    void DeleteCompressor();

    std::string path;
    FileAccessor* file;
    std::map<std::string, size_t> nodeIndexByName;
    ArchiveStorageHeader::Header header;
    ArchiveStorageHeader::BlocksInfo blocksInfo;
    ArchiveStorageHeader::DirectoryInfo directoryInfo;
    uint64_t totalUncompressedSize;
    uint64_t totalStoredSize;
    uint32_t crc;
    CompressionLevel level;
    uint32_t chunkSize;
    Compressor* compressor;
    void* streamState;
    dynamic_array<uint8_t> buffer;
    dynamic_array<uint8_t> outputBuffer;
    ArchiveStorageHeader::StorageBlock currentBlock;
    bool blockBegun;
};

#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/IFile.h"

#include <atomic>
#include <string>

class MemoryFile;
struct FileEntryInfo;

/// Reads one archive (a file or a memory-file entry) in any of its forms and
/// serves random reads of its logical byte stream through a cache of
/// decompressed blocks shared by all threads. Reference counted: made with one
/// reference under kMemFile; every ArchiveReadFile holds another.
class ArchiveStorageReader : public ThreadSharedObject
{
public:
    /// Result of filling a cached block.
    enum CacheResult : int32_t
    {
        kCacheFilled = 0,
        /// The storage returned fewer bytes, or a stream had no more input.
        kCacheIncomplete = 1,
        /// Bad compressed data, or no decompressor for the block's type.
        kCacheBadData = -1,
        kCacheStorageFailed = -2
    };

    enum : uint32_t
    {
        kStreamBufferSize = 131072,
        kInvalidBlockIndex = 0xFFFFFFFF,
        /// How many of a complete file's first bytes Initialize reads at once.
        kHeadSize = 4096
    };

    /// The largest section this reader decompresses into memory at once: a chunk
    /// block (either of its sizes) or the blocks-info section. Larger sizes come
    /// from damaged or hostile archives and are refused.
    static const uint32_t kMaxInMemorySize = 256u << 20;
    /// How many times its stored size a compressed blocks-info section may
    /// inflate to (sections of up to kMinSectionExpansionLimit bytes always
    /// may). LZ4 never inflates more than 255 times; the tables and paths of
    /// real archives do not either, while a few kilobytes of LZMA inflate to
    /// 256 MiB of zero records.
    static const uint32_t kMaxSectionExpansion = 1024;
    static const uint32_t kMinSectionExpansionLimit = 64u << 10;

    struct CachedBlock
    {
        CachedBlock();
        uint32_t blockIndex;
        /// Position inside the block's uncompressed bytes of data's first byte.
        uint32_t dataOffset;
        dynamic_array<uint8_t> data;
        /// Readers currently using the block.
        std::atomic<int32_t> refCount;
        /// 1 while one thread owns the block (filling it, or reading a streamed block).
        std::atomic<int32_t> lock;
        /// GetTimeSinceStartup of the last release.
        std::atomic<double> lastUse;
        void* streamState;
        /// The compression type streamState was made for.
        uint32_t streamStateType;
        dynamic_array<uint8_t> input;
        uint32_t inputPos;
        uint32_t inputOffset;
        /// For a chunk block: how many of its first bytes the fill holds (set under the cache's mutex
        /// before the fill).
        uint32_t prefixSize;
    };

    ArchiveStorageReader();

    /// Opens the archive at the path; see the entry form.
    int32_t Initialize(const char* path);
    /// Opens the entry read-only and reads the header, the blocks and (when
    /// possible) the directory. 0, 1 when the data ran short, -1 when the file
    /// cannot be opened or is no supported archive.
    int32_t Initialize(const FileSystemEntry& entry);
    /// Reads the header, the blocks and the directory from source, a view of
    /// the archive's file from its start.
    int32_t ReadHeader(FileAccessor& source);
    /// Reads the blocks info and, with kDirectoryInfoWithBlocksInfo, the directory.
    int32_t ReadBlocksAndDirectory(FileAccessor& file);
    /// The same from the compressed section at source's position, inflated
    /// no further than its tables need.
    int32_t ReadCompressedBlocksAndDirectory(CompressionType compression, FileAccessor& source);

    /// Reads from the logical stream; fails at or beyond its end.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* actual);
    bool ReadBlock(uint32_t blockIndex, uint32_t offsetInBlock, uint32_t size, void* buffer, uint32_t* actual);
    /// Reads stored bytes at an offset from the data offset.
    bool ReadFromStorage(uint64_t offset, uint64_t size, void* buffer, uint64_t* actual);

    /// The first node whose path equals path exactly, or null.
    const ArchiveStorageHeader::Node* FindNode(const char* path) const;
    /// Appends the nodes whose path begins with prefix (the directory is taken
    /// as grouped by prefix: the first non-match after a match ends the list).
    bool Enumerate(const char* prefix, dynamic_array<FileEntryInfo>* results, FileEnumerationFlag flags) const;
    /// Some block is compressed and streamed.
    bool HasStreamBlocks() const;
    /// The length of the logical stream.
    uint64_t GetStreamLength() const { return uncompressedOffsets.empty() ? 0 : uncompressedOffsets.back(); }
    bool IsDirectoryRead() const { return directoryRead.load(std::memory_order_acquire); }

    bool TryReadDirectoryInfoFromFile(IFile* file);
    void TryToReadDirectoryFromBlockData(uint64_t streamOffset, const void* data, uint64_t size);
    /// The decompressor of a type, made on first use; null for a type without one.
    Decompressor* GetDecompressor(uint32_t type);

    // The block cache. A chunk block larger than kStreamBufferSize is inflated only as far as reads need
    // (its first bytes, then twice as many as before, up to all of it: a stored size states what a block
    // holds, and a refused file's header and metadata are read before the rest), each such prefix a cached
    // block of its own; end is where the read that asks ends in the block (0: anywhere).
    CachedBlock* AcquireCachedBlock(uint32_t blockIndex, uint32_t offsetInBlock, uint32_t end = 0);
    CachedBlock* AcquireAndPrefillUnusedBlock(uint32_t blockIndex, CacheResult* result, uint32_t end = 0);
    CacheResult FillChunkCachedBlock(CachedBlock& block);
    CacheResult FillStreamCachedBlock(CachedBlock& block);
    /// Moves a stream block's unread input to its front and appends stored bytes; false when none came.
    bool TopUpStreamInput(CachedBlock& block, uint32_t compressedSize);
    void ReinitCachedBlock(CachedBlock& block, uint32_t blockIndex);
    /// Under the cache's mutex, for a chunk block about to be filled with a longer prefix: frees the
    /// shorter prefixes of its block that no reader holds, which no read would choose again (a read
    /// takes the longest one that reaches its end), so that reading on through a large block holds it
    /// once, not its last two prefixes.
    void GiveUpShorterPrefixes(const CachedBlock& longer);
    void ReleaseCachedBlock(CachedBlock& block);
    /// The number of cached blocks (for tests and statistics).
    size_t GetCachedBlockCount();

    ArchiveStorageHeader::Header header;
    ArchiveStorageHeader::BlocksInfo blocksInfo;
    ArchiveStorageHeader::DirectoryInfo directoryInfo;
    dynamic_array<uint64_t> uncompressedOffsets;
    dynamic_array<uint64_t> compressedOffsets;
    /// Set by the archive file system and put before each node path there.
    std::string mountPrefix;
    /// Set before Initialize when the bytes are still arriving (a converter's
    /// input): the file may then be shorter than the blocks it lists.
    bool dataStillArriving = false;

protected:
    ~ArchiveStorageReader() override;

private:
    bool IsStreamedCompressed(uint32_t blockIndex) const;
    void SetDirectory(ArchiveStorageHeader::DirectoryInfo& directory);
    /// The archive file's size: the one Initialize took for a complete file,
    /// else the file's own at each call (its bytes may still be arriving).
    uint64_t FileSize();

    MemoryFile* directoryGatherFile;
    std::atomic<bool> directoryRead;
    FileSystemEntry entry;
    FileAccessor file;
    /// The file is open (from a successful Initialize until destruction).
    bool fileOpen;
    uint64_t dataOffset;
    Mutex fileMutex;
    bool skipLegacyLzmaSizeField;
    /// Set by Initialize for a complete file: its size, taken once, and its
    /// first bytes (kHeadSize at most), read at once. The header, the tables
    /// and the first file's header lie there; they are read from memory, and
    /// the stored bytes inside them are copied from it. Never changed after.
    bool fileComplete = false;
    uint64_t completeFileSize = 0;
    dynamic_array<uint8_t> head;
    dynamic_array<CachedBlock*> cachedBlocks;
    Mutex cacheMutex;
    /// Guards the gathering of an older archive's directory from its stream.
    Mutex directoryMutex;
    std::atomic<Decompressor*> decompressors[5];
};

/// Appends the listing row of an archive item at path; key's last component
/// is the name the filter flags test. Nothing is appended when filtered.
void AppendArchiveListing(dynamic_array<FileEntryInfo>* out, const std::string& path, const std::string& key,
                          bool isDirectory, FileEnumerationFlag flags);

/// The read-only file of one node of a reader; holds a reference on the reader.
class ArchiveReadFile : public IFile
{
public:
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageHeader::Node* node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override;
    bool Read(uint64_t size, void* buffer, uint64_t* read) override;
    bool Write(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override;
    uint64_t Position() const override { return position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() const override { return node->size; }
    bool Flush() override { return true; }

private:
    ArchiveStorageReader* reader;
    const ArchiveStorageHeader::Node* node;
    uint64_t position;
};

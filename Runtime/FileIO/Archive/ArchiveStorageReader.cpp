#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"
#include "Runtime/FileIO/Memory/SingleBlockMemoryFileData.h"

#include <algorithm>
#include <cstring>

using namespace ArchiveStorageHeader;

namespace
{
// The stored "OrvelWeb" stream carries an 8-byte field after its 5 property bytes.
const uint64_t kLegacyLzmaPropertiesSize = 5;
const uint64_t kLegacyLzmaSizeFieldSize = 8;
const double kCachedBlockPollSeconds = 0.01;

uint32_t CompressionOf(const StorageBlock& block)
{
    return block.flags & kBlockCompressionMask;
}

bool TryTakeLock(std::atomic<int32_t>& lock)
{
    int32_t expected = 0;
    return lock.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
}

void ReleaseLock(std::atomic<int32_t>& lock)
{
    lock.exchange(0, std::memory_order_seq_cst);
}

void LogError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}

/// A compressed section seen as the file of its stated size, inflated only
/// as far as reads reach: its first piece, then at least twice as far as
/// before, so that counts are checked against the whole section and the
/// archive before the bytes they would take are made, and each byte is
/// inflated once (LZMA) or a few times (LZ4). Reads end where the bytes end
/// that the data gives, as they would in a file that is still arriving.
class InflatedSectionFile : public IFile
{
public:
    InflatedSectionFile(MemoryPrefixInflater& inflater, dynamic_array<uint8_t>& bytes, uint64_t stated,
                        uint64_t firstPiece)
        : m_Inflater(inflater), m_Bytes(bytes), m_Stated(stated), m_FirstPiece(firstPiece), m_Position(0)
    {
    }

    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override
    {
        *read = 0;
        if (position > m_Stated)
            return false;
        const uint64_t end = position + std::min(size, m_Stated - position);
        if (end > m_Bytes.size())
            Inflate(end);
        const uint64_t held = m_Bytes.size();
        const uint64_t count = position < held ? std::min(size, held - position) : 0;
        if (count > 0)
            memcpy(buffer, m_Bytes.data() + position, (size_t)count);
        *read = count;
        m_Position = position + count;
        return true;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* read) override { return Read(m_Position, size, buffer, read); }
    bool Write(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        const uint64_t base = origin == kFileOriginCurrent ? m_Position : origin == kFileOriginEnd ? m_Stated : 0;
        const uint64_t target = base + (uint64_t)offset;
        if (target > m_Stated)
            return false;
        m_Position = target;
        return true;
    }
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() const override { return m_Stated; }
    bool Flush() override { return true; }

private:
    /// Makes at least the first end bytes; what cannot be made (bad data, no
    /// memory) leaves the bytes made before. Past the first piece the room for
    /// the whole section is taken at once, as its inflation would take it:
    /// growing it step by step would hold the old bytes and the new room
    /// together, half as much again. Only the pages written are used.
    void Inflate(uint64_t end)
    {
        const uint64_t made = m_Bytes.size();
        const size_t length = (size_t)std::min<uint64_t>(m_Stated, std::max<uint64_t>(std::max(end, m_FirstPiece), made * 2));
        if (m_Failed)
            return;
        if (length > m_FirstPiece)
            m_Bytes.reserve((size_t)m_Stated);
        if (length <= m_Bytes.capacity() || length <= m_FirstPiece)
            m_Bytes.resize_uninitialized(length);
        if (m_Bytes.size() == length && m_Inflater.Extend(m_Bytes.data(), length))
            return;
        m_Failed = true;
        m_Bytes.resize_uninitialized((size_t)m_Inflater.Made());
    }

    MemoryPrefixInflater& m_Inflater;
    dynamic_array<uint8_t>& m_Bytes;
    uint64_t m_Stated;
    uint64_t m_FirstPiece;
    uint64_t m_Position;
    bool m_Failed = false;
};

/// A complete archive file seen through its first bytes, read at once, and
/// its size, taken once: the header, the tables and the paths are many small
/// fields read in turn, each a call into the file's stream otherwise, and the
/// stream's seeks between them read its buffer again. Reads that the held
/// bytes hold are copies; any other read, and a seek other than to a place
/// within the file's size, goes to the file itself, positioned first, so that
/// its handler answers it as it would have (a read of nothing, a read past
/// the end, a seek past the end are answered differently by different
/// handlers).
class ArchiveHeadFile : public IFile
{
public:
    ArchiveHeadFile(FileAccessor& file, const dynamic_array<uint8_t>& head, uint64_t size)
        : m_File(file), m_Head(head), m_Size(size), m_Position(0)
    {
    }

    bool IsOpen() const override { return true; }
    bool Close() override { return true; }
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* read) override
    {
        if (size > 0 && position <= m_Head.size() && size <= m_Head.size() - position)
        {
            memcpy(buffer, m_Head.data() + position, (size_t)size);
            *read = size;
            m_Position = position + size;
            return true;
        }
        *read = 0;
        if (position > (uint64_t)INT64_MAX || !m_File.Seek((int64_t)position, kFileOriginBegin))
            return false;
        const bool ok = m_File.Read(size, buffer, read);
        m_Position = m_File.Position();
        return ok;
    }
    bool Read(uint64_t size, void* buffer, uint64_t* read) override { return Read(m_Position, size, buffer, read); }
    bool Write(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        if (origin == kFileOriginBegin && offset >= 0 && (uint64_t)offset <= m_Size)
        {
            m_Position = (uint64_t)offset;
            return true;
        }
        if (origin != kFileOriginBegin &&
            (m_Position > (uint64_t)INT64_MAX || !m_File.Seek((int64_t)m_Position, kFileOriginBegin)))
            return false;
        if (!m_File.Seek(offset, origin))
            return false;
        m_Position = m_File.Position();
        return true;
    }
    uint64_t Position() const override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() const override { return m_Size; }
    bool Flush() override { return true; }

private:
    FileAccessor& m_File;
    const dynamic_array<uint8_t>& m_Head;
    uint64_t m_Size;
    uint64_t m_Position;
};

/// Runs parse on an accessor over the file from its start (the file stays
/// open); a status of kArchiveReadShort when the accessor cannot be had.
template<class Parse>
int32_t ParseThroughAdapter(IFile* source, Parse parse)
{
    IFileAdapter* adapter = ORVEL_NEW(IFileAdapter, kMemTempAlloc)(source, kMemTempAlloc, false);
    FileSystemEntry adapterEntry;
    adapterEntry.fileHandler = adapter;
    FileAccessor accessor;
    int32_t result = kArchiveReadShort;
    if (accessor.Open(adapterEntry, kReadPermission, 0) && accessor.Seek(0, kFileOriginBegin))
        result = parse(accessor);
    // Closing deletes the adapter; the file it does not own stays open.
    if (accessor.WasOpened())
        accessor.Close();
    else
        ORVEL_DELETE(adapter, kMemTempAlloc);
    return result;
}
}

void AppendArchiveListing(dynamic_array<FileEntryInfo>* out, const std::string& path, const std::string& key,
                          bool isDirectory, FileEnumerationFlag flags)
{
    const size_t slash = key.rfind('/');
    const char* name = key.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (IsFilteredFromEnumeration(name, isDirectory, false, flags))
        return;
    FileEntryInfo& info = out->push_back_construct();
    const size_t length = std::min<size_t>(path.size(), FileEntryData::kPathCapacity - 1);
    memcpy(info.path, path.c_str(), length);
    info.path[length] = '\0';
    info.lastModified = DateTime();
    info.isDirectory = isDirectory;
    info.isSymLink = false;
    info.isHidden = false;
}

ArchiveStorageReader::CachedBlock::CachedBlock()
    : blockIndex(kInvalidBlockIndex)
    , dataOffset(0)
    , data(kMemDynamicArray)
    , refCount(0)
    , lock(1)
    , lastUse(0.0)
    , streamState(nullptr)
    , streamStateType(kCompressionNone)
    , input(kMemDynamicArray)
    , inputPos(0)
    , inputOffset(0)
    , prefixSize(0)
{
}

ArchiveStorageReader::ArchiveStorageReader()
    : ThreadSharedObject(kMemFile)
    , uncompressedOffsets(kMemDynamicArray)
    , compressedOffsets(kMemDynamicArray)
    , directoryGatherFile(nullptr)
    , directoryRead(false)
    , fileOpen(false)
    , dataOffset(0)
    , skipLegacyLzmaSizeField(false)
    , head(kMemFile)
    , cachedBlocks(kMemFile)
{
    for (std::atomic<Decompressor*>& decompressor : decompressors)
        decompressor.store(nullptr);
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (directoryGatherFile != nullptr)
        ORVEL_DELETE(directoryGatherFile, kMemFile);
    for (CachedBlock* block : cachedBlocks)
    {
        if (block->streamState != nullptr)
        {
            if (Decompressor* decompressor = GetDecompressor(block->streamStateType))
                decompressor->DecompressStreamDeinit(block->streamState);
        }
        ORVEL_DELETE(block, kMemFile);
    }
    for (std::atomic<Decompressor*>& decompressor : decompressors)
    {
        if (Decompressor* made = decompressor.load())
            ORVEL_DELETE(made, kMemFile);
    }
    if (fileOpen)
    {
        entry.Lock(kFileLockUnlock);
        file.Close();
    }
}

int32_t ArchiveStorageReader::Initialize(const char* path)
{
    FileSystemEntry pathEntry(path);
    return Initialize(pathEntry);
}

int32_t ArchiveStorageReader::Initialize(const FileSystemEntry& archiveEntry)
{
    entry = archiveEntry;
    if (!file.Open(entry, kReadPermission, 0))
    {
        LogError(Format("Unable to open archive file: %s", entry.Path()));
        return kArchiveReadInvalid;
    }
    fileOpen = true;

    int32_t result;
    fileComplete = false;
    head.clear();
    if (dataStillArriving)
    {
        result = ReadHeader(file);
    }
    else
    {
        fileComplete = true;
        completeFileSize = file.Size();
        const uint64_t wanted = std::min<uint64_t>(completeFileSize, kHeadSize);
        head.resize_uninitialized((size_t)wanted);
        uint64_t held = 0;
        if (head.size() != wanted || wanted == 0 || !file.Read(wanted, head.data(), &held))
            held = 0;
        head.resize_uninitialized((size_t)std::min<uint64_t>(held, wanted));
        ArchiveHeadFile headFile(file, head, completeFileSize);
        result = ParseThroughAdapter(&headFile, [&](FileAccessor& source) { return ReadHeader(source); });
    }
    if (result != kArchiveReadOk)
    {
        if (result == kArchiveReadInvalid)
            LogError(Format("Unable to read header from archive file: %s", entry.Path()));
        file.Close();
        fileOpen = false;
        return result;
    }

    const size_t count = blocksInfo.blocks.size();
    uncompressedOffsets.resize_uninitialized(count + 1);
    compressedOffsets.resize_uninitialized(count + 1);
    if (uncompressedOffsets.size() != count + 1 || compressedOffsets.size() != count + 1)
    {
        file.Close();
        fileOpen = false;
        return kArchiveReadShort;
    }
    uncompressedOffsets[0] = 0;
    compressedOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uncompressedOffsets[i + 1] = uncompressedOffsets[i] + blocksInfo.blocks[i].uncompressedSize;
        compressedOffsets[i + 1] = compressedOffsets[i] + blocksInfo.blocks[i].compressedSize;
    }
    // A cut-off archive keeps a readable header while the blocks it lists run
    // past the end of the file: it is refused here, before any node is read.
    const uint64_t fileSize = FileSize();
    if (!dataStillArriving && (dataOffset > fileSize || compressedOffsets[count] > fileSize - dataOffset))
    {
        LogError(Format("Archive file is shorter than the blocks it lists: %s", entry.Path()));
        file.Close();
        fileOpen = false;
        return kArchiveReadInvalid;
    }
    // The total size the current form states (0 when it is not known) is the
    // file's: a file shorter than it was cut, and a size smaller than the
    // header, the blocks info and the blocks need was damaged. Bytes after
    // the archive's end are left alone.
    if (!dataStillArriving && header.size != 0 && header.signature == kSignature)
    {
        const uint64_t layoutEnd =
            dataOffset + compressedOffsets[count] + ((header.flags & kBlocksInfoAtEnd) ? header.blocksInfoCompressedSize : 0);
        if (header.size > fileSize || header.size < layoutEnd)
        {
            LogError(Format("Archive file size does not match the size its header states: %s", entry.Path()));
            file.Close();
            fileOpen = false;
            return kArchiveReadInvalid;
        }
    }

    // Keeps others from changing the archive while it is read; whether the
    // lock is had does not matter to reading.
    entry.Lock(kFileLockExclusive);
    return kArchiveReadOk;
}

int32_t ArchiveStorageReader::ReadBlocksAndDirectory(FileAccessor& source)
{
    // Every block but an empty one stores at least one byte of the archive,
    // and writers make one empty block only, for an empty stream: no archive
    // holds more blocks than it has bytes, whatever its inflated section says.
    // Bytes still arriving are bounded by the size the header states, and a
    // table never lists more blocks than its section has bytes.
    const uint64_t stated = std::min<uint64_t>(header.size, header.blocksInfoUncompressedSize);
    const uint64_t available = dataStillArriving ? std::max<uint64_t>(FileSize(), stated) : FileSize();
    int32_t result = ReadBlocksInfo(source, header, blocksInfo, available);
    if (result != kArchiveReadOk)
        return result;
    if (header.flags & kDirectoryInfoWithBlocksInfo)
    {
        DirectoryInfo directory;
        result = ReadDirectoryInfo(source, header, directory);
        if (result == kArchiveReadOk)
            SetDirectory(directory);
        return result;
    }
    directoryRead.store(true, std::memory_order_release);
    return kArchiveReadOk;
}

int32_t ArchiveStorageReader::ReadCompressedBlocksAndDirectory(CompressionType compression, FileAccessor& source)
{
    Decompressor* decompressor = CreateDecompressor(compression, kMemTempAlloc);
    if (decompressor == nullptr)
        return kArchiveReadInvalid;
    // Both sizes are checked before either buffer is made.
    const uint64_t expansionLimit = std::max<uint64_t>((uint64_t)header.blocksInfoCompressedSize * kMaxSectionExpansion,
                                                       kMinSectionExpansionLimit);
    if (header.blocksInfoUncompressedSize > kMaxInMemorySize || header.blocksInfoUncompressedSize > expansionLimit)
    {
        ORVEL_DELETE(decompressor, kMemTempAlloc);
        return kArchiveReadInvalid;
    }
    const size_t compressedSize = header.blocksInfoCompressedSize;
    const size_t sectionSize = header.blocksInfoUncompressedSize;
    const uint64_t position = source.Position();
    const uint64_t fileSize = FileSize();
    if (!dataStillArriving && (position > fileSize || compressedSize > fileSize - position))
    {
        ORVEL_DELETE(decompressor, kMemTempAlloc);
        return kArchiveReadShort;
    }
    dynamic_array<uint8_t> compressed(kMemTempAlloc);
    dynamic_array<uint8_t> inflated(kMemTempAlloc);
    compressed.resize_uninitialized(compressedSize);
    uint64_t read = 0;
    int32_t result = kArchiveReadShort;
    if (compressed.size() == compressedSize && source.Read(compressedSize, compressed.data(), &read) &&
        read == compressedSize)
    {
        MemoryPrefixInflater inflater(*decompressor, compressed.data(), compressedSize);
        InflatedSectionFile section(inflater, inflated, sectionSize, kMinSectionExpansionLimit);
        result = ParseThroughAdapter(&section, [&](FileAccessor& accessor) { return ReadBlocksAndDirectory(accessor); });
    }
    ORVEL_DELETE(decompressor, kMemTempAlloc);
    return result;
}

uint64_t ArchiveStorageReader::FileSize()
{
    return fileComplete ? completeFileSize : file.Size();
}

int32_t ArchiveStorageReader::ReadHeader(FileAccessor& source)
{
    if (ReadHeaderSignature(source, header) != kArchiveReadOk)
        return kArchiveReadInvalid;

    int32_t result;
    if (CanReadAll(header))
    {
        DirectoryInfo directory;
        result = ReadAll(source, header, blocksInfo, directory);
        if (result == kArchiveReadOk)
            SetDirectory(directory);
    }
    else if (CanReadHeaderAndBlocksInfo(header))
    {
        // The directory lies inside the stream and is gathered as it is read.
        result = ReadHeaderAndBlocksInfo(source, header, blocksInfo);
    }
    else
    {
        result = ArchiveStorageHeader::ReadHeader(source, header);
        if (result != kArchiveReadOk)
            return result;
        const uint64_t blocksInfoOffset = GetBlocksInfoOffset(header);
        if (blocksInfoOffset > (uint64_t)INT64_MAX || !source.Seek((int64_t)blocksInfoOffset, kFileOriginBegin))
            return kArchiveReadShort;

        const uint32_t compression = header.flags & kHeaderCompressionMask;
        result = compression == kCompressionNone ? ReadBlocksAndDirectory(source)
                                                 : ReadCompressedBlocksAndDirectory((CompressionType)compression, source);
    }
    if (result != kArchiveReadOk)
        return result;

    dataOffset = GetDataOffset(header);
    if (dataOffset > (uint64_t)INT64_MAX || !source.Seek((int64_t)dataOffset, kFileOriginBegin))
        return kArchiveReadShort;

    // Only the older form keeps this signature after classification.
    if (header.signature == kSignatureWeb && !blocksInfo.blocks.empty() &&
        blocksInfo.blocks[0].compressedSize >= kLegacyLzmaPropertiesSize + 4)
    {
        skipLegacyLzmaSizeField = true;
        blocksInfo.blocks[0].compressedSize -= (uint32_t)kLegacyLzmaSizeFieldSize;
    }
    return kArchiveReadOk;
}

void ArchiveStorageReader::SetDirectory(DirectoryInfo& directory)
{
    // Said once for the archive: its later nodes of a path were dropped as they were read.
    if (directory.repeatedPaths != 0)
        DebugStringToFile(Format("Archive file lists a path more than once (%u nodes too many, \"%s\" first): the "
                                 "first node of each path is used: %s",
                                 directory.repeatedPaths, directory.firstRepeatedPath.c_str(), entry.Path())
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning);
    directoryInfo.nodes.swap(directory.nodes);
    directoryRead.store(true, std::memory_order_release);
}

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* actual)
{
    *actual = 0;
    const size_t count = blocksInfo.blocks.size();
    if (count == 0 || offset >= uncompressedOffsets[count])
        return false;
    if (size == 0)
        return true;

    // The last block that starts at or before the offset.
    const uint64_t* first = uncompressedOffsets.begin();
    const uint64_t* found = std::upper_bound(first, first + count, offset) - 1;
    uint32_t blockIndex = (uint32_t)(found - first);

    // Counts are kept in 64 bits: a request of 4 GiB or more is served whole.
    uint64_t total = 0;
    for (; blockIndex < count && total < size; ++blockIndex)
    {
        const uint64_t blockStart = uncompressedOffsets[blockIndex];
        const uint64_t inBlock = total == 0 ? offset - blockStart : 0;
        const uint64_t inBlockLeft = blocksInfo.blocks[blockIndex].uncompressedSize - inBlock;
        if (inBlockLeft == 0)
            continue;
        const uint32_t wanted = (uint32_t)std::min<uint64_t>(size - total, inBlockLeft);
        uint32_t got = 0;
        if (!ReadBlock(blockIndex, (uint32_t)inBlock, wanted, (uint8_t*)buffer + total, &got))
            return false;
        total += got;
        // A short step leaves a gap: what follows would land at the wrong place.
        if (got < wanted)
            break;
    }

    if (total > 0 && !directoryRead.load(std::memory_order_acquire))
        TryToReadDirectoryFromBlockData(offset, buffer, total);
    *actual = total;
    return true;
}

bool ArchiveStorageReader::ReadBlock(uint32_t blockIndex, uint32_t offsetInBlock, uint32_t size, void* buffer,
                                     uint32_t* actual)
{
    *actual = 0;
    const StorageBlock& storageBlock = blocksInfo.blocks[blockIndex];
    if (CompressionOf(storageBlock) == kCompressionNone)
    {
        uint64_t read = 0;
        const bool ok = ReadFromStorage(compressedOffsets[blockIndex] + offsetInBlock, size, buffer, &read);
        *actual = (uint32_t)read;
        return ok;
    }

    const uint32_t end = (uint32_t)std::min<uint64_t>((uint64_t)offsetInBlock + size, storageBlock.uncompressedSize);
    CachedBlock* block = AcquireCachedBlock(blockIndex, offsetInBlock, end);
    CacheResult result = kCacheFilled;
    if (block == nullptr)
        block = AcquireAndPrefillUnusedBlock(blockIndex, &result, end);
    if (block == nullptr)
        return result >= 0;

    const bool streamed = IsStreamedCompressed(blockIndex);
    uint32_t copied = 0;
    uint32_t position = offsetInBlock;
    while (copied < size)
    {
        const uint64_t windowEnd = (uint64_t)block->dataOffset + block->data.size();
        if (position >= block->dataOffset && position < windowEnd)
        {
            const uint32_t step = (uint32_t)std::min<uint64_t>(size - copied, windowEnd - position);
            memcpy((uint8_t*)buffer + copied, block->data.data() + (position - block->dataOffset), step);
            copied += step;
            position += step;
            continue;
        }
        if (!streamed || position < block->dataOffset)
            break;
        result = FillStreamCachedBlock(*block);
        if (result != kCacheFilled || block->data.empty())
            break;
    }

    ReleaseCachedBlock(*block);
    *actual = copied;
    return result >= 0;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock& block)
{
    const bool streamed = block.blockIndex != kInvalidBlockIndex && IsStreamedCompressed(block.blockIndex);
    block.lastUse.store(GetTimeSinceStartup());
    block.refCount.fetch_sub(1, std::memory_order_seq_cst);
    if (streamed)
        ReleaseLock(block.lock);
}

bool ArchiveStorageReader::IsStreamedCompressed(uint32_t blockIndex) const
{
    const StorageBlock& block = blocksInfo.blocks[blockIndex];
    return (block.flags & kStreamedBlock) != 0 && CompressionOf(block) != kCompressionNone;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t blockIndex,
                                                                            uint32_t offsetInBlock, uint32_t end)
{
    const bool streamed = IsStreamedCompressed(blockIndex);
    Mutex::AutoLock lock(cacheMutex);
    for (CachedBlock* block : cachedBlocks)
    {
        if (block->blockIndex != blockIndex)
            continue;
        if (!streamed)
        {
            // A prefix of the chunk that stops short of the read is left to others.
            if (block->prefixSize < end)
                continue;
            // Counted before the mutex is left, so that no scan can take the
            // block for another index while this thread waits for its fill.
            block->refCount.fetch_add(1, std::memory_order_seq_cst);
            cacheMutex.Unlock();
            while (block->lock.load(std::memory_order_seq_cst) != 0)
                Thread::Sleep(kCachedBlockPollSeconds);
            cacheMutex.Lock();
            if (block->blockIndex != blockIndex)
            {
                // Its fill failed: the caller fills a block of its own.
                block->refCount.fetch_sub(1, std::memory_order_seq_cst);
                return nullptr;
            }
            return block;
        }
        if (!TryTakeLock(block->lock))
            continue;
        const uint64_t windowEnd = (uint64_t)block->dataOffset + block->data.size();
        if (offsetInBlock >= block->dataOffset && offsetInBlock <= windowEnd)
        {
            block->refCount.fetch_add(1, std::memory_order_seq_cst);
            return block;
        }
        ReleaseLock(block->lock);
    }
    return nullptr;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireAndPrefillUnusedBlock(uint32_t blockIndex,
                                                                                     CacheResult* result, uint32_t end)
{
    CachedBlock* block = nullptr;
    const bool streamed = IsStreamedCompressed(blockIndex);
    {
        Mutex::AutoLock lock(cacheMutex);
        // How far a chunk block is inflated: small ones whole, larger ones as
        // far as the read ends, at least their first piece and twice the
        // longest prefix already made, so that reading on inflates each byte a
        // few times at most.
        uint32_t prefix = 0;
        if (!streamed)
        {
            const uint32_t size = blocksInfo.blocks[blockIndex].uncompressedSize;
            uint64_t wanted = std::max<uint64_t>(end, kStreamBufferSize);
            for (const CachedBlock* other : cachedBlocks)
            {
                if (other->blockIndex == blockIndex)
                    wanted = std::max<uint64_t>(wanted, (uint64_t)other->prefixSize * 2);
            }
            prefix = (uint32_t)std::min<uint64_t>(wanted, size);
        }
        for (CachedBlock* candidate : cachedBlocks)
        {
            if (!TryTakeLock(candidate->lock))
                continue;
            if (candidate->refCount.load(std::memory_order_seq_cst) == 0 &&
                (block == nullptr || candidate->lastUse.load() < block->lastUse.load()))
            {
                if (block != nullptr)
                    ReleaseLock(block->lock);
                block = candidate;
            }
            else
            {
                ReleaseLock(candidate->lock);
            }
        }
        if (block == nullptr)
        {
            block = ORVEL_NEW(CachedBlock, kMemFile)();
            cachedBlocks.push_back(block);
            if (cachedBlocks.empty() || cachedBlocks.back() != block)
            {
                ORVEL_DELETE(block, kMemFile);
                *result = kCacheBadData;
                return nullptr;
            }
        }
        ReinitCachedBlock(*block, blockIndex);
        block->prefixSize = prefix;
        block->refCount.fetch_add(1, std::memory_order_seq_cst);
        if (!streamed)
            GiveUpShorterPrefixes(*block);
    }

    *result = streamed ? FillStreamCachedBlock(*block) : FillChunkCachedBlock(*block);
    if (*result < 0 || (*result == kCacheIncomplete && !streamed))
    {
        Mutex::AutoLock lock(cacheMutex);
        block->blockIndex = kInvalidBlockIndex;
        block->refCount.fetch_sub(1, std::memory_order_seq_cst);
        ReleaseLock(block->lock);
        return nullptr;
    }
    // A chunk block is shared read-only from now on; a streamed block's window
    // belongs to this reader until it releases the block.
    if (!streamed)
        ReleaseLock(block->lock);
    return block;
}

void ArchiveStorageReader::GiveUpShorterPrefixes(const CachedBlock& longer)
{
    for (CachedBlock* other : cachedBlocks)
    {
        if (other == &longer || other->blockIndex != longer.blockIndex || other->prefixSize >= longer.prefixSize ||
            !TryTakeLock(other->lock))
            continue;
        if (other->refCount.load(std::memory_order_seq_cst) == 0)
        {
            other->blockIndex = kInvalidBlockIndex;
            other->prefixSize = 0;
            other->data.clear_dealloc();
            other->input.clear_dealloc();
        }
        ReleaseLock(other->lock);
    }
}

void ArchiveStorageReader::ReinitCachedBlock(CachedBlock& block, uint32_t blockIndex)
{
    const StorageBlock& storageBlock = blocksInfo.blocks[blockIndex];
    const bool streamed = IsStreamedCompressed(blockIndex);
    const uint32_t type = CompressionOf(storageBlock);
    if (block.streamState != nullptr && (!streamed || type != block.streamStateType))
    {
        if (Decompressor* decompressor = GetDecompressor(block.streamStateType))
            decompressor->DecompressStreamDeinit(block.streamState);
        block.streamState = nullptr;
    }
    block.blockIndex = blockIndex;
    block.dataOffset = 0;
    block.prefixSize = 0;
    block.data.clear();
    if (streamed)
    {
        if (Decompressor* decompressor = GetDecompressor(type))
        {
            if (decompressor->DecompressStreamInit(&block.streamState))
                block.streamStateType = type;
        }
    }
    block.input.clear();
    block.inputPos = 0;
    block.inputOffset = 0;
}

ArchiveStorageReader::CacheResult ArchiveStorageReader::FillChunkCachedBlock(CachedBlock& block)
{
    const StorageBlock& storageBlock = blocksInfo.blocks[block.blockIndex];
    const uint64_t storedAt = compressedOffsets[block.blockIndex];
    if (storageBlock.uncompressedSize > kMaxInMemorySize || storageBlock.compressedSize > kMaxInMemorySize)
        return kCacheBadData;

    // The block's first prefixSize bytes (all of it when none was set).
    const uint32_t wanted = block.prefixSize != 0 ? std::min(block.prefixSize, storageBlock.uncompressedSize)
                                                  : storageBlock.uncompressedSize;
    block.data.resize_uninitialized(wanted);
    if (block.data.size() != wanted)
        return kCacheBadData;
    uint64_t read = 0;
    if (storageBlock.compressedSize == storageBlock.uncompressedSize)
    {
        // Stored raw, whatever its type says.
        if (!ReadFromStorage(storedAt, wanted, block.data.data(), &read))
            return kCacheStorageFailed;
        if (read != wanted)
            return kCacheIncomplete;
        block.dataOffset = 0;
        return kCacheFilled;
    }

    Decompressor* decompressor = GetDecompressor(CompressionOf(storageBlock));
    if (decompressor == nullptr)
        return kCacheBadData;
    block.input.resize_uninitialized(storageBlock.compressedSize);
    if (block.input.size() != storageBlock.compressedSize)
        return kCacheBadData;
    if (!ReadFromStorage(storedAt, storageBlock.compressedSize, block.input.data(), &read))
        return kCacheStorageFailed;
    if (read != storageBlock.compressedSize)
        return kCacheIncomplete;
    if (wanted < storageBlock.uncompressedSize)
    {
        if (!DecompressMemoryPrefix(*decompressor, block.input.data(), storageBlock.compressedSize, block.data.data(),
                                    wanted))
            return kCacheBadData;
        block.dataOffset = 0;
        return kCacheFilled;
    }
    size_t sourceSize = storageBlock.compressedSize;
    size_t producedSize = storageBlock.uncompressedSize;
    if (!decompressor->DecompressMemory(block.input.data(), &sourceSize, block.data.data(), &producedSize) ||
        producedSize != storageBlock.uncompressedSize)
        return kCacheBadData;
    block.dataOffset = 0;
    return kCacheFilled;
}

ArchiveStorageReader::CacheResult ArchiveStorageReader::FillStreamCachedBlock(CachedBlock& block)
{
    const StorageBlock& storageBlock = blocksInfo.blocks[block.blockIndex];
    Decompressor* decompressor = GetDecompressor(CompressionOf(storageBlock));
    if (decompressor == nullptr || block.streamState == nullptr)
        return kCacheBadData;

    block.dataOffset += (uint32_t)block.data.size();
    const uint32_t window = std::min<uint32_t>(kStreamBufferSize, storageBlock.uncompressedSize - block.dataOffset);
    block.data.resize_uninitialized(window);
    if (window == 0 || block.data.size() != window)
    {
        block.data.clear();
        return window == 0 ? kCacheFilled : kCacheBadData;
    }

    CacheResult result = kCacheIncomplete;
    uint32_t produced = 0;
    for (;;)
    {
        if (block.inputPos == block.input.size())
        {
            const uint32_t piece = std::min<uint32_t>(kStreamBufferSize, storageBlock.compressedSize - block.inputOffset);
            block.input.resize_uninitialized(piece);
            block.inputPos = 0;
            uint64_t read = 0;
            if (piece > 0 && !ReadFromStorage(compressedOffsets[block.blockIndex] + block.inputOffset, piece,
                                              block.input.data(), &read))
            {
                block.input.clear();
                result = kCacheStorageFailed;
                break;
            }
            block.input.resize_uninitialized((size_t)read);
            block.inputOffset += (uint32_t)read;
        }
        const uint32_t inputLeft = (uint32_t)block.input.size() - block.inputPos;
        // The last step of the block: every stored byte is in, and the window reaches the end.
        const bool finish = block.inputOffset == storageBlock.compressedSize &&
                            (uint64_t)block.dataOffset + window == storageBlock.uncompressedSize;
        if (inputLeft == 0 && !finish)
        {
            result = kCacheIncomplete;
            break;
        }
        // An LZMA stream starts with its properties, which the decoder takes only whole.
        const bool atStreamStart = block.inputOffset - inputLeft == 0;
        if (atStreamStart && inputLeft < (uint32_t)LzmaDecompressor::kPropertiesSize &&
            CompressionOf(storageBlock) == kCompressionLzma && block.inputOffset < storageBlock.compressedSize)
        {
            if (TopUpStreamInput(block, storageBlock.compressedSize))
                continue;
            result = kCacheIncomplete;
            break;
        }
        size_t sourceSize = inputLeft;
        size_t producedSize = window - produced;
        if (!decompressor->DecompressStream(block.streamState, block.input.data() + block.inputPos, &sourceSize,
                                            block.data.data() + produced, &producedSize, finish))
        {
            result = kCacheBadData;
            break;
        }
        if (sourceSize == 0 && producedSize == 0)
        {
            // The decoder needs more than the bytes in (its properties, say): add what has arrived since.
            if (block.inputOffset < storageBlock.compressedSize && TopUpStreamInput(block, storageBlock.compressedSize))
                continue;
            result = kCacheIncomplete;
            break;
        }
        block.inputPos += (uint32_t)sourceSize;
        produced += (uint32_t)producedSize;
        if (produced == window)
        {
            result = kCacheFilled;
            break;
        }
    }
    block.data.resize_uninitialized(produced);
    return result;
}

bool ArchiveStorageReader::TopUpStreamInput(CachedBlock& block, uint32_t compressedSize)
{
    const uint32_t left = (uint32_t)block.input.size() - block.inputPos;
    if (left != 0 && block.inputPos != 0)
        memmove(block.input.data(), block.input.data() + block.inputPos, left);
    block.inputPos = 0;
    const uint32_t piece = std::min<uint32_t>(kStreamBufferSize, compressedSize - block.inputOffset);
    block.input.resize_uninitialized(left + piece);
    uint64_t read = 0;
    if (block.input.size() != (size_t)left + piece ||
        !ReadFromStorage(compressedOffsets[block.blockIndex] + block.inputOffset, piece, block.input.data() + left,
                         &read))
        read = 0;
    block.input.resize_uninitialized(left + (size_t)read);
    block.inputOffset += (uint32_t)read;
    return read != 0;
}

bool ArchiveStorageReader::ReadFromStorage(uint64_t offset, uint64_t size, void* buffer, uint64_t* actual)
{
    *actual = 0;
    if (!skipLegacyLzmaSizeField && size > 0 && offset <= head.size() && dataOffset <= head.size() - offset &&
        size <= head.size() - offset - dataOffset)
    {
        // Bytes the head holds: the first file's header, and often the whole of a small one.
        memcpy(buffer, head.data() + dataOffset + offset, (size_t)size);
        *actual = size;
        return true;
    }
    Mutex::AutoLock lock(fileMutex);
    if (!skipLegacyLzmaSizeField)
        return file.Read(dataOffset + offset, size, buffer, actual);

    uint64_t total = 0;
    if (offset < kLegacyLzmaPropertiesSize)
    {
        const uint64_t properties = std::min<uint64_t>(size, kLegacyLzmaPropertiesSize - offset);
        uint64_t read = 0;
        if (!file.Read(dataOffset + offset, properties, buffer, &read))
            return false;
        total = read;
        if (read < properties || properties == size)
        {
            *actual = total;
            return true;
        }
        offset += properties;
        size -= properties;
        buffer = (uint8_t*)buffer + properties;
    }
    uint64_t read = 0;
    const bool ok = file.Read(dataOffset + offset + kLegacyLzmaSizeFieldSize, size, buffer, &read);
    *actual = total + read;
    return ok;
}

Decompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type >= kCompressionCount)
        return nullptr;
    Decompressor* decompressor = decompressors[type].load(std::memory_order_acquire);
    if (decompressor != nullptr)
        return decompressor;
    Decompressor* made = CreateDecompressor((CompressionType)type, kMemFile);
    if (made == nullptr)
        return nullptr;
    if (decompressors[type].compare_exchange_strong(decompressor, made, std::memory_order_acq_rel))
        return made;
    // Another thread made one first.
    ORVEL_DELETE(made, kMemFile);
    return decompressor;
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(cacheMutex);
    return cachedBlocks.size();
}

const Node* ArchiveStorageReader::FindNode(const char* path) const
{
    if (!directoryRead.load(std::memory_order_acquire) || path == nullptr)
        return nullptr;
    for (const Node& node : directoryInfo.nodes)
    {
        if (node.path == path)
            return &node;
    }
    return nullptr;
}

bool ArchiveStorageReader::Enumerate(const char* prefix, dynamic_array<FileEntryInfo>* results,
                                     FileEnumerationFlag flags) const
{
    if (results == nullptr)
        return false;
    if (!directoryRead.load(std::memory_order_acquire))
        return true;
    const size_t prefixLength = prefix != nullptr ? strlen(prefix) : 0;
    bool matched = false;
    for (const Node& node : directoryInfo.nodes)
    {
        const bool matches = prefixLength == 0 || node.path.compare(0, prefixLength, prefix) == 0;
        if (!matches)
        {
            if (matched)
                break;
            continue;
        }
        matched = true;
        // Every node is listed as a visible file, folder nodes too.
        AppendArchiveListing(results, node.path, node.path, false, flags);
    }
    return true;
}

bool ArchiveStorageReader::HasStreamBlocks() const
{
    for (size_t i = 0; i < blocksInfo.blocks.size(); ++i)
    {
        if (IsStreamedCompressed((uint32_t)i))
            return true;
    }
    return false;
}

bool ArchiveStorageReader::TryReadDirectoryInfoFromFile(IFile* source)
{
    DirectoryInfo directory;
    const int32_t result =
        ParseThroughAdapter(source, [&](FileAccessor& accessor) { return ReadDirectoryInfo(accessor, header, directory); });
    if (result != kArchiveReadOk)
        return false;
    SetDirectory(directory);
    return true;
}

void ArchiveStorageReader::TryToReadDirectoryFromBlockData(uint64_t streamOffset, const void* data, uint64_t size)
{
    Mutex::AutoLock lock(directoryMutex);
    if (directoryRead.load(std::memory_order_acquire))
        return;

    if (streamOffset == 0 && directoryGatherFile == nullptr)
    {
        SingleBlockMemoryFileData* contents =
            ORVEL_NEW(SingleBlockMemoryFileData, kMemTempAlloc)(kMemTempAlloc, const_cast<void*>(data), size, false);
        MemoryFile readBytes(kMemTempAlloc, contents, kReadPermission);
        contents->Release();
        if (TryReadDirectoryInfoFromFile(&readBytes))
            return;
    }

    if (directoryGatherFile == nullptr)
    {
        MultiBlocksMemoryFileData* contents = ORVEL_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile);
        directoryGatherFile = ORVEL_NEW(MemoryFile, kMemFile)(kMemFile, contents, kReadWritePermission);
        contents->Release();
    }
    // Bytes are gathered in stream order: a read that would leave a gap is ignored.
    if (streamOffset > directoryGatherFile->Size())
        return;
    uint64_t written = 0;
    directoryGatherFile->Write(streamOffset, size, data, &written);
    if (TryReadDirectoryInfoFromFile(directoryGatherFile))
    {
        ORVEL_DELETE(directoryGatherFile, kMemFile);
        directoryGatherFile = nullptr;
    }
}

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* archiveReader, const Node* archiveNode)
    : reader(archiveReader)
    , node(archiveNode)
    , position(0)
{
    reader->AddRef();
}

ArchiveReadFile::~ArchiveReadFile()
{
    reader->Release();
}

bool ArchiveReadFile::Read(uint64_t at, uint64_t size, void* buffer, uint64_t* read)
{
    *read = 0;
    if (at > node->size)
        return false;
    // The node must lie inside the stream.
    const uint64_t streamLength = reader->GetStreamLength();
    if (node->offset > streamLength || node->size > streamLength - node->offset)
        return false;
    const uint64_t wanted = std::min(size, node->size - at);
    if (wanted == 0)
    {
        // At the node's end, also for the last node of the stream.
        position = at;
        return true;
    }
    uint64_t got = 0;
    const bool ok = reader->Read(node->offset + at, wanted, buffer, &got);
    if (!ok)
        got = 0;
    position = at + got;
    *read = got;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* read)
{
    return Read(position, size, buffer, read);
}

bool ArchiveReadFile::Seek(int64_t offset, FileOrigin origin)
{
    uint64_t target;
    switch (origin)
    {
        case kFileOriginCurrent:
            target = position + (uint64_t)offset;
            break;
        case kFileOriginEnd:
            target = node->size - (uint64_t)offset;
            break;
        default:
            target = (uint64_t)offset;
            break;
    }
    if (target >= node->size)
        return false;
    position = target;
    return true;
}

/*
 * Builds an archive in one pass: bytes reach the file as they arrive, and the tables and header
 * describing them are written once all sizes are known. Initialize opens the output, a begun block
 * fixes how data is cut and compressed, and the append methods feed the node table and the block
 * store. Chunk data leaves through StoreChunkBytes, stream data through StoreStreamData and
 * StoreStream. Both routes advance the CRC and the two totals and add records to blocksInfo, from
 * which Finalize sizes and checks the result. Calls must come in the order Initialize, begin a
 * block, append, Finalize.
 */
#include "Runtime/FileIO/Archive/ArchiveStorageCreator.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"

#include <algorithm>
#include <cstring>

using namespace ArchiveStorageHeader;

namespace
{
// The most uncompressed bytes one stream storage block may count, as its size field has 32 bits.
const uint64_t kCreatorMaxStreamBlockSize = 0xFFFFFFFFull;
}

ArchiveStorageCreator::ArchiveStorageCreator()
    : file(nullptr)
    , totalUncompressedSize(0)
    , totalStoredSize(0)
    , crc(CRCBegin())
    , level(5)
    , chunkSize(0)
    , compressor(nullptr)
    , streamState(nullptr)
    , buffer(kMemDynamicArray)
    , outputBuffer(kMemDynamicArray)
    , currentBlock()
    , blockBegun(false)
{
}

// Does not finalise: an archive dropped before Finalize has neither its tables nor its header
// written.
ArchiveStorageCreator::~ArchiveStorageCreator()
{
    DeleteCompressor();
    if (file != nullptr)
        ORVEL_DELETE(file, kMemFile);
}

// The stream state belongs to the compressor that made it, so it is released first, while that
// compressor still exists. Both pointers end up null, which BeginBlock reads as "create anew".
void ArchiveStorageCreator::DeleteCompressor()
{
    if (compressor != nullptr && streamState != nullptr)
        compressor->CompressStreamDeinit(streamState);
    streamState = nullptr;
    if (compressor != nullptr)
        ORVEL_DELETE(compressor, kMemFile);
    compressor = nullptr;
}

void ArchiveStorageCreator::LogError(const std::string& message) const
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

// A short write counts as a failure, though the bytes already written stay in the file. A size of
// 0 succeeds even with no file open.
bool ArchiveStorageCreator::WriteAll(const void* data, size_t size)
{
    if (size == 0)
        return true;
    uint64_t written = 0;
    return file != nullptr && file->Write(size, data, &written) && written == size;
}

bool ArchiveStorageCreator::Initialize(const std::string& archivePath, bool blocksInfoAtStart, bool webPluginCompatible)
{
    path = archivePath;
    nodeIndexByName.clear();
    header = Header();
    blocksInfo.blocks.clear();
    memset(blocksInfo.hash, 0, sizeof(blocksInfo.hash));
    directoryInfo.nodes.clear();
    totalUncompressedSize = 0;
    totalStoredSize = 0;
    crc = CRCBegin();

    header.flags = blocksInfoAtStart ? 0u : (uint32_t)kBlocksInfoAtEnd;
    // Must come before the header region is reserved, because the flag it sets changes
    // GetHeaderSize: with the default version strings 12 + 36 = 48 bytes instead of 7 + 12 + 27 =
    // 46.
    if (webPluginCompatible)
        header.MakeWebPluginCompatible();

    if (file != nullptr)
        ORVEL_DELETE(file, kMemFile);
    file = ORVEL_NEW(FileAccessor, kMemFile)();
    // With the tables in front, their size is unknown until all data is stored, so the data waits
    // in a side file that holds nothing but stored blocks.
    const std::string target = blocksInfoAtStart ? path + ".tmp" : path;
    if (!file->Open(target.c_str(), kWritePermission, 0))
    {
        LogError(Format("Unable to open archive file for writing: '%s'", target.c_str()));
        return false;
    }
    // The header can only be filled in by Finalize. Its room is taken now, and the seek to the end
    // makes the first block land right behind it.
    if (!blocksInfoAtStart && (!file->SetLength(GetHeaderSize(header)) || !file->Seek(0, kFileOriginEnd)))
    {
        LogError(Format("Unable to reserve header in the archive file: '%s'", path.c_str()));
        return false;
    }
    return true;
}

bool ArchiveStorageCreator::BeginBlock(CompressionType type, CompressionLevel blockLevel, uint32_t blockChunkSize)
{
    return BeginBlock(false, type, blockLevel, blockChunkSize);
}

// The chunk size passed on here does not cut a stream block: StoreStreamData cuts by the 32-bit
// limit alone.
bool ArchiveStorageCreator::BeginStreamBlock(CompressionType type, CompressionLevel blockLevel)
{
    return BeginBlock(true, type, blockLevel, kStreamChunkSize);
}

// Ends the running block, then readies the compressor for the new one. A compressor of the same
// type is kept and reused; one of another type is replaced. For kCompressionNone the pointer ends
// up null, which the store methods take as "write raw".
bool ArchiveStorageCreator::BeginBlock(bool stream, CompressionType type, CompressionLevel blockLevel,
                                       uint32_t blockChunkSize)
{
    // The old block's pending bytes must go out under its own flags, level and compressor, so this
    // precedes every change below.
    if (blockBegun && !StoreCurrentBlock(true))
        return false;
    if (compressor != nullptr && compressor->GetType() != type)
        DeleteCompressor();
    else if (compressor != nullptr && stream)
    {
        // Each stream block starts from a fresh state, even when the compressor stays the same, so
        // that it does not continue the previous block's stream.
        if (streamState != nullptr)
            compressor->CompressStreamDeinit(streamState);
        streamState = nullptr;
        if (!compressor->CompressStreamInit(&streamState, blockLevel))
        {
            streamState = nullptr;
            return false;
        }
    }
    chunkSize = blockChunkSize;
    level = blockLevel;
    if (type != kCompressionNone && compressor == nullptr)
    {
        compressor = CreateCompressor(type, kMemFile);
        if (compressor == nullptr)
            return false;
    }
    // Reached with a null state when the compressor was just created or has so far served chunk
    // blocks only.
    if (stream && compressor != nullptr && streamState == nullptr &&
        !compressor->CompressStreamInit(&streamState, blockLevel))
    {
        streamState = nullptr;
        return false;
    }
    // A chunk block of chunk size 0 could never store a chunk.
    if (!stream && chunkSize == 0)
        return false;
    currentBlock.uncompressedSize = 0;
    currentBlock.compressedSize = 0;
    // The compression type sits in the masked bits and the streamed bit beside it. IsStreamBlock
    // reads that bit back, so these flags also steer every later append and store.
    currentBlock.flags = (uint16_t)((type & kBlockCompressionMask) | (stream ? kStreamedBlock : 0));
    buffer.clear();
    blockBegun = true;
    return true;
}

bool ArchiveStorageCreator::CheckBlockIsInitialized()
{
    if (blockBegun)
        return true;
    LogError(Format("BeginBlock must be called before adding any data to the archive '%s'!", path.c_str()));
    return false;
}

// The offset follows the node added last, not the highest one and not the bytes appended so far.
// After raw nodes at 100 (size 10) and then 0 (size 50), the next node starts at 50, and a size of
// 60 is refused for overlapping the first. Callers must therefore declare nodes and append their
// bytes in the same order and with matching sizes.
bool ArchiveStorageCreator::AppendNode(const std::string& nodePath, uint32_t flags, uint64_t size)
{
    uint64_t offset = 0;
    if (!directoryInfo.nodes.empty())
        offset = directoryInfo.nodes.back().offset + directoryInfo.nodes.back().size;
    return AppendRawNode(nodePath, flags, offset, size);
}

bool ArchiveStorageCreator::AppendRawNode(const std::string& nodePath, uint32_t flags, uint64_t offset, uint64_t size)
{
    // The insert doubles as the duplicate test: it leaves the map unchanged and reports false when
    // the name is present.
    const auto inserted = nodeIndexByName.insert(std::make_pair(nodePath, directoryInfo.nodes.size()));
    if (!inserted.second)
    {
        LogError(Format("Node '%s' already exists in the archive", nodePath.c_str()));
        return false;
    }
    for (const Node& existing : directoryInfo.nodes)
    {
        // Summed in 128 bits: the offsets and sizes of a hostile table may pass 2^64.
        typedef unsigned __int128 Wide;
        // Half-open ranges overlap when each starts before the other ends. A node of 10 bytes at 0
        // lets a new one start at 10 (10 > 10 is false) but not at 9. An empty node strictly
        // inside an existing range is refused too, while one on its border passes.
        if ((Wide)existing.offset < (Wide)offset + size && (Wide)existing.offset + existing.size > (Wide)offset)
        {
            LogError(Format("Node '%s' overlaps with existing node '%s' in the archive", nodePath.c_str(),
                            existing.path.c_str()));
            return false;
        }
    }
    Node node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = nodePath;
    directoryInfo.nodes.push_back(node);
    return true;
}

// The block test comes first so that a call without a begun block leaves no node behind.
bool ArchiveStorageCreator::AppendData(const std::string& nodePath, uint32_t flags, const void* data, size_t size)
{
    if (!CheckBlockIsInitialized())
        return false;
    return AppendNode(nodePath, flags, size) && AppendData(data, size);
}

// Appends bytes without declaring a node. For a chunk block, what does not fill a chunk stays in
// buffer, so one chunk may hold the end of one node and the start of the next.
bool ArchiveStorageCreator::AppendData(const void* data, size_t size)
{
    if (!CheckBlockIsInitialized())
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (IsStreamBlock())
    {
        // Streamed bytes bypass buffer. Bytes left there by a failed store would be overtaken by
        // these, which would break the order of the logical stream.
        if (!buffer.empty())
        {
            LogError("Compression buffer must not be used for the streamed block!");
            return false;
        }
        return StoreStreamData(bytes, size, false);
    }
    // With a chunk size of 100 and 30 bytes pending, 250 new bytes go as 70 (fills and stores the
    // chunk), 100 (stored directly) and 80 (left pending). The buffer is never left full, so room
    // is at least 1 and the loop advances.
    while (size > 0)
    {
        const size_t room = chunkSize - buffer.size();
        const size_t take = std::min(size, room);
        if (buffer.empty() && take == chunkSize)
        {
            // A whole chunk is compressed straight from the caller's memory.
            if (!StoreChunkBytes(bytes, take))
                return false;
        }
        else
        {
            buffer.insert(buffer.end(), bytes, bytes + take);
            if (buffer.size() == chunkSize && !StoreChunk())
                return false;
        }
        bytes += take;
        size -= take;
    }
    return true;
}

// Reads the file straight into buffer behind any pending bytes, which spares a second copy. The
// node is declared with the full size before the first read, so a later read error leaves a node
// whose bytes are incomplete.
bool ArchiveStorageCreator::AppendDataFromFile(const std::string& sourcePath, const std::string& nodePath,
                                               uint32_t flags)
{
    if (!CheckBlockIsInitialized())
        return false;
    FileSystemEntry source(sourcePath.c_str());
    // The directory bit is added, not or-ed, so flags must come in without it.
    if (source.IsDir())
        return AppendNode(nodePath, flags + kDirectoryNode, 0);

    FileAccessor input;
    if (!input.Open(source, kReadPermission, 0))
        return false;
    const uint64_t size = input.Size();
    if (!AppendNode(nodePath, flags, size))
        return false;

    const bool stream = IsStreamBlock();
    const size_t pieceSize = stream ? (size_t)kStreamBufferSize : (size_t)chunkSize;
    uint64_t remaining = size;
    while (remaining > 0)
    {
        const size_t pending = buffer.size();
        // Reads only up to the end of the current piece: with chunks of 100 and 30 pending, the
        // first read takes 70 bytes.
        const size_t take = (size_t)std::min<uint64_t>(remaining, pieceSize - pending);
        buffer.resize_uninitialized(pending + take);
        uint64_t actual = 0;
        if (!input.Read(take, buffer.data() + pending, &actual) || actual != take)
        {
            // Drops the unread tail but keeps the bytes that were pending before this read.
            buffer.resize_uninitialized(pending);
            LogError(Format("Failed to read data from file '%s' when adding to the archive '%s'!", sourcePath.c_str(),
                            path.c_str()));
            return false;
        }
        remaining -= take;
        // A stream piece is stored at once, whatever its size, which leaves buffer empty as
        // AppendData requires. A chunk block waits for a full chunk, and its last partial one
        // stays for the next append or the block's end.
        if ((stream || buffer.size() == pieceSize) && !StoreCurrentBlock(false))
            return false;
    }
    return true;
}

// Flushes buffer in the way the current block needs. The final flag matters to stream blocks only,
// where it also closes the storage block; a chunk block stores whatever is pending, even a short
// chunk.
bool ArchiveStorageCreator::StoreCurrentBlock(bool final)
{
    if (!CheckBlockIsInitialized())
        return false;
    if (!IsStreamBlock())
        return StoreChunk();
    const bool stored = StoreStreamData(buffer.data(), buffer.size(), final);
    // A failed store keeps its bytes pending.
    if (stored)
        buffer.clear();
    return stored;
}

// Empties buffer whether or not the store succeeds, unlike the stream path.
bool ArchiveStorageCreator::StoreChunk()
{
    if (buffer.empty())
        return true;
    const bool stored = StoreChunkBytes(buffer.data(), buffer.size());
    buffer.clear();
    return stored;
}

// Compresses, writes and records one chunk, each independent of the others. The callers never pass
// more than chunkSize bytes, which keeps both sizes within 32 bits.
bool ArchiveStorageCreator::StoreChunkBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return true;
    // Fed with the uncompressed bytes, so the CRC does not depend on the compression or on how
    // data was cut into blocks.
    crc = CRCFeed(crc, data, size);
    const uint8_t* chosen = data;
    size_t chosenSize = size;
    if (compressor != nullptr)
    {
        // The output gets no more room than the input, since a larger result would not be used
        // anyway.
        outputBuffer.resize_uninitialized(size);
        size_t compressedSize = size;
        // A failed or useless compression is no error: the raw bytes are written instead. The
        // block's flags still name the compression, and equal sizes in its record mark the raw
        // case, as a compressed chunk is strictly smaller.
        if (compressor->CompressMemory(data, size, outputBuffer.data(), &compressedSize, level) &&
            compressedSize < size)
        {
            chosen = outputBuffer.data();
            chosenSize = compressedSize;
        }
    }
    if (!WriteAll(chosen, chosenSize))
    {
        LogError(Format("Failed to write compressed chunk to the archive '%s'!", path.c_str()));
        return false;
    }
    totalUncompressedSize += size;
    totalStoredSize += chosenSize;
    // Takes the flags from currentBlock, which serves as the template for every chunk of the
    // block.
    StorageBlock block = currentBlock;
    block.uncompressedSize = (uint32_t)size;
    block.compressedSize = (uint32_t)chosenSize;
    blocksInfo.blocks.push_back(block);
    currentBlock.uncompressedSize = 0;
    currentBlock.compressedSize = 0;
    return true;
}

bool ArchiveStorageCreator::StoreStreamData(const uint8_t* data, size_t size, bool final)
{
    // Block sizes are 32-bit: what does not fit closes this storage block and opens one of the same flags.
    while ((uint64_t)currentBlock.uncompressedSize + size > kCreatorMaxStreamBlockSize)
    {
        // With 4294967280 bytes already in the block and 100 to store, 15 still fit and 85 go to
        // the next block. A block filled exactly to the limit is not closed until more bytes come.
        const size_t fits = (size_t)(kCreatorMaxStreamBlockSize - currentBlock.uncompressedSize);
        if (!StoreStream(data, fits, true))
            return false;
        data += fits;
        size -= fits;
        if (compressor != nullptr)
        {
            // The next storage block needs a stream of its own, so the state is renewed at the
            // level the block was begun with.
            compressor->CompressStreamDeinit(streamState);
            streamState = nullptr;
            if (!compressor->CompressStreamInit(&streamState, level))
            {
                streamState = nullptr;
                return false;
            }
        }
    }
    return StoreStream(data, size, final);
}

// Feeds bytes to the open storage block and, when final, records that block. The caller has made
// sure that the uncompressed size stays within 32 bits.
bool ArchiveStorageCreator::StoreStream(const uint8_t* data, size_t size, bool final)
{
    // An empty final call must go on: it is what ends the stream and records a block whose data
    // came in earlier calls.
    if (size == 0 && !final)
        return true;
    crc = CRCFeed(crc, data, size);
    uint64_t consumedTotal = 0;
    uint64_t writtenTotal = 0;
    if (compressor == nullptr)
    {
        if (!WriteAll(data, size))
        {
            LogError(Format("Failed to write compressed stream to the archive '%s'!", path.c_str()));
            return false;
        }
        consumedTotal = size;
        writtenTotal = size;
    }
    else
    {
        outputBuffer.resize_uninitialized(kStreamBufferSize);
        for (;;)
        {
            // Goes in as the number of bytes available and comes back as the number taken;
            // produced likewise turns from capacity into bytes written.
            size_t offered = size - (size_t)consumedTotal;
            size_t produced = kStreamBufferSize;
            // The compressor is asked to finish only on a call that has no input left to offer.
            const bool finish = offered == 0;
            if (!compressor->CompressStream(streamState, data + consumedTotal, &offered, outputBuffer.data(),
                                            &produced, finish))
            {
                LogError(Format("Failed to compress stream when creating archive '%s'!", path.c_str()));
                return false;
            }
            if (!WriteAll(outputBuffer.data(), produced))
            {
                LogError(Format("Failed to write compressed stream to the archive '%s'!", path.c_str()));
                return false;
            }
            consumedTotal += offered;
            writtenTotal += produced;
            const bool inputLeft = consumedTotal < size;
            // No input taken and no output made means that another round would do the same, so
            // this fails instead of looping forever.
            if (inputLeft && offered == 0 && produced == 0)
            {
                LogError(Format("Failed to compress stream when creating archive '%s'!", path.c_str()));
                return false;
            }
            if (inputLeft)
                continue;
            // When more data is to follow, the loop ends once the input is taken, and the
            // compressor may still hold bytes back. A final call goes on draining until a round
            // produces nothing.
            if (!final || produced == 0)
                break;
        }
    }
    totalUncompressedSize += consumedTotal;
    totalStoredSize += writtenTotal;
    // Counts over many calls add up to one record, since a stream block is spread over all its
    // appends.
    currentBlock.uncompressedSize += (uint32_t)consumedTotal;
    currentBlock.compressedSize += (uint32_t)writtenTotal;
    // A block that got no bytes and produced none leaves no record; one with output but no input
    // does.
    if (final && (currentBlock.uncompressedSize != 0 || currentBlock.compressedSize != 0))
    {
        blocksInfo.blocks.push_back(currentBlock);
        currentBlock.uncompressedSize = 0;
        currentBlock.compressedSize = 0;
    }
    return true;
}

// Writes the tables at the file's current position and completes the header fields, which Finalize
// writes afterwards. Every block must be stored by then, as the block records and totalStoredSize
// are taken as they stand.
bool ArchiveStorageCreator::StoreDirectory()
{
    // The tables are serialised through a memory file, then written as one section.
    MemoryFile* memory = ORVEL_NEW(MemoryFile, kMemTempAlloc)(kMemTempAlloc, nullptr, kReadWritePermission);
    IFileAdapter* adapter = ORVEL_NEW(IFileAdapter, kMemTempAlloc)(memory, kMemTempAlloc, false);
    FileSystemEntry entry;
    entry.fileHandler = adapter;
    std::string section;
    bool serialised = false;
    {
        FileAccessor tables;
        if (tables.Open(entry, kWritePermission, 0) && tables.SetLength(0))
            serialised = WriteBlocksInfo(tables, blocksInfo) && WriteDirectoryInfo(tables, directoryInfo);
        // The adapter is deleted here only if the accessor never opened it. The scope also ends
        // the accessor before the memory file under it is deleted.
        if (tables.WasOpened())
            tables.Close();
        else
            ORVEL_DELETE(adapter, kMemTempAlloc);
    }
    if (serialised)
    {
        section.resize((size_t)memory->Size());
        uint64_t read = 0;
        serialised = memory->Read(0, section.size(), &section[0], &read) && read == section.size();
    }
    ORVEL_DELETE(memory, kMemTempAlloc);
    // Checks the bytes written against the computed table sizes. Two blocks and one node named "a"
    // give 20 + 20 + 4 + 21 + 1 = 66 bytes.
    if (!serialised || section.size() != GetBlocksInfoSize(blocksInfo) + GetDirectoryInfoSize(directoryInfo))
        return false;

    // The section would be compressed with LZ4HC, which this player cannot write: it is stored raw.
    uint32_t sectionCompression = kCompressionNone;
    // The raw section is the fallback: it is replaced only when a compressor is available and its
    // result is strictly smaller, and the header's compression bits then follow that choice.
    std::string stored = section;
    if (Compressor* tablesCompressor = CreateCompressor(kCompressionLz4HC, kMemTempAlloc))
    {
        std::string packed(section.size(), '\0');
        size_t packedSize = packed.size();
        if (tablesCompressor->CompressMemory(section.data(), section.size(), &packed[0], &packedSize, 5) &&
            packedSize < section.size())
        {
            packed.resize(packedSize);
            stored.swap(packed);
            sectionCompression = kCompressionLz4HC;
        }
        ORVEL_DELETE(tablesCompressor, kMemTempAlloc);
    }
    if (!WriteAll(stored.data(), stored.size()))
        return false;

    // Replaces just the compression bits and keeps the other flags, among them the layout choice
    // made in Initialize.
    header.flags = (header.flags & ~(uint32_t)kHeaderCompressionMask) | sectionCompression | kDirectoryInfoWithBlocksInfo;
    header.blocksInfoCompressedSize = (uint32_t)stored.size();
    header.blocksInfoUncompressedSize = (uint32_t)section.size();
    // With the tables at the end, readers find them by subtracting their stored size from this
    // one: a header of 46, data of 1000 and tables of 60 give 1106, so the tables start at 1046.
    header.size = GetHeaderSize(header) + stored.size() + totalStoredSize;
    return true;
}

bool ArchiveStorageCreator::Finalize(uint32_t* crcOut)
{
    // The last chunk or the end of the stream must be stored before the tables describe it. This
    // also fails when no block was ever begun, so even an empty archive needs one.
    if (!StoreCurrentBlock(true) || file == nullptr)
    {
        LogError(Format("Unable to process final block of to archive file: '%s'", path.c_str()));
        return false;
    }
    // The side file is closed so that it can be read back by name below. From here on, file means
    // the final archive, with its header region reserved as in the other layout.
    if (BlocksInfoAtStart())
    {
        const bool closed = file->Close();
        ORVEL_DELETE(file, kMemFile);
        file = nullptr;
        if (!closed)
        {
            LogError(Format("Failed to close temporary archive file: '%s'", path.c_str()));
            return false;
        }
        file = ORVEL_NEW(FileAccessor, kMemFile)();
        if (!file->Open(path.c_str(), kWritePermission, 0))
        {
            LogError(Format("Unable to open final archive file for writing: %s", path.c_str()));
            return false;
        }
        if (!file->SetLength(GetHeaderSize(header)) || !file->Seek(0, kFileOriginEnd))
        {
            LogError(Format("Unable to reserve header in the archive file: '%s'", path.c_str()));
            return false;
        }
    }
    // Closes the running CRC, so no data may be stored after this point.
    crc = CRCDone(crc);
    if (!StoreDirectory())
    {
        LogError(Format("Unable to write directory to archive file: '%s'", path.c_str()));
        return false;
    }
    // The tables now stand behind the header, and the stored data is copied to follow them.
    if (BlocksInfoAtStart())
    {
        const std::string temporary = path + ".tmp";
        FileAccessor input;
        if (!input.Open(temporary.c_str(), kReadPermission, 0))
        {
            LogError(Format("Unable to open temporary archive file for reading: '%s'", temporary.c_str()));
            return false;
        }
        dynamic_array<uint8_t> copy(kMemTempAlloc);
        copy.resize_uninitialized(kCopyBufferSize);
        uint64_t copied = 0;
        for (;;)
        {
            uint64_t read = 0;
            if (!input.Read(kCopyBufferSize, copy.data(), &read) || read == 0)
                break;
            uint64_t written = 0;
            if (!file->Write(read, copy.data(), &written) || written != read)
                break;
            copied += read;
        }
        // The loop stops alike at the end of the input, on a read error and on a short write; the
        // byte count tells a full copy from the rest. On a mismatch the temporary file is left in
        // place.
        if (copied != totalStoredSize)
        {
            LogError(Format("Copying data failed when creating archive file: '%s'", path.c_str()));
            return false;
        }
        input.Close();
        gFileSystem->Delete(temporary.c_str(), false);
    }
    // The header goes last because its sizes and flags are settled only by StoreDirectory. It
    // overwrites the region reserved at the start.
    if (!file->Seek(0, kFileOriginBegin))
    {
        LogError(Format("Unable to seek archive file: '%s'", path.c_str()));
        return false;
    }
    if (!WriteHeader(*file, header))
    {
        LogError(Format("Unable to write header to archive file: '%s'", path.c_str()));
        return false;
    }
    // Header, data and tables must account for the whole file in either layout, so a gap or
    // surplus bytes are caught here.
    const uint64_t expected = GetHeaderSize(header) + totalStoredSize + header.blocksInfoCompressedSize;
    const uint64_t actual = file->Size();
    if (actual != expected)
    {
        LogError(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", path.c_str(),
                        (unsigned long long)expected, (unsigned long long)actual));
        return false;
    }
    // The pointer is cleared even when closing fails, so that the destructor does not delete the
    // accessor again and a repeated Finalize is refused.
    const bool closed = file->Close();
    ORVEL_DELETE(file, kMemFile);
    file = nullptr;
    if (!closed)
    {
        LogError(Format("Failed to close archive file: '%s'", path.c_str()));
        return false;
    }
    // Set only after the archive is complete and closed; on failure the caller's value stays
    // untouched.
    if (crcOut != nullptr)
        *crcOut = crc;
    return true;
}

// Uses a fixed allowance per node, since the paths are not known here, and rounds the chunk count
// down. Three nodes and 1000000 bytes in chunks of 131072 give 6240 + 7 × 12 + 1036 = 7360.
uint64_t ArchiveStorageCreator::GetEstimatedHeaderSize(uint32_t nodeCount, uint64_t dataSize, uint32_t chunkSize)
{
    return (uint64_t)nodeCount * 2080 + (dataSize / chunkSize) * 12 + 1036;
}

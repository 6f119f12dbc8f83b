#include "Runtime/FileIO/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/Archive/ArchiveStorageCreator.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileSystem/IFileAdapter.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/FileIO/Memory/RingBufferMemoryFileData.h"

#include <algorithm>

using namespace ArchiveStorageHeader;

namespace
{
enum : int32_t
{
    kConvertDone = 0,
    kConvertNeedsInput = 1,
    kConvertFailed = -1
};

void LogConverterError(const std::string& message)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
}

/// An entry whose file is the given one, served through an adapter that does not own it.
FileSystemEntry ConverterEntryOver(IFile* file, MemLabelIdentifier label)
{
    FileSystemEntry entry;
    entry.fileHandler = ORVEL_NEW(IFileAdapter, label)(file, label, false);
    return entry;
}
}

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* owner, bool convertOnThread)
    : listener(owner)
    , ringBuffer(ORVEL_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile, kInputBlockSize))
    , writtenBytes(0)
    , wokenAtBytes(0)
    , consumedPosition(0)
    , inputFile(nullptr)
    , reader(nullptr)
    , requiredHeaderBytes(0)
    , processedBytes(0)
    , totalBytes(0)
    , headerProcessed(false)
    , blocksInfoReported(false)
    , directoryProcessed(false)
    , targetFile(nullptr)
    , creator(nullptr)
    , buffer(kMemFile)
    , pendingCopyBytes(0)
    , chunkSize(0)
    , noWait(false)
    , threaded(convertOnThread)
    , failed(false)
    , originalArchiveSize(0)
    , processingSteps(0)
{
    inputFile = ORVEL_NEW(MemoryFile, kMemFile)(kMemFile, ringBuffer, kReadPermission);
    ringBuffer->Release(); // the input file holds it now
    dataSemaphore.Create();
    thread.SetName("ArchiveConversion");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    StopThread();
    if (targetFile != nullptr)
        ORVEL_DELETE(targetFile, kMemFile);
    if (creator != nullptr)
        ORVEL_DELETE(creator, kMemFile);
    if (reader != nullptr)
        reader->Release();
    ORVEL_DELETE(inputFile, kMemFile);
    dataSemaphore.Destroy();
}

void ArchiveStorageConverter::StopThread()
{
    noWait = true;
    dataSemaphore.Signal();
    // A feeder can no longer be held back by a converter that stops.
    ringBuffer->SetBlocking(false);
    // Joined even when its entry already returned (a refused stream ends it
    // early): a thread never run is not joined.
    thread.WaitForExit(true);
}

bool ArchiveStorageConverter::WriteInput(const void* data, size_t size)
{
    if (size == 0)
        return true;
    const uint64_t taken = ringBuffer->Write(writtenBytes, size, data);
    writtenBytes += taken;
    return taken == size;
}

int32_t ArchiveStorageConverter::ProcessData(const void* data, size_t size)
{
    if (failed.load())
        return kConvertFailed;
    if (!WriteInput(data, size))
        return kConvertFailed;
    if (!threaded)
    {
        const int32_t status = DecompressAndStore();
        if (status == kConvertFailed)
            failed = true;
        return status;
    }
    if (!thread.IsRunning() && !noWait.load())
        thread.Run(&ArchiveStorageConverter::ConversionThreadFunc, this);
    // Once the header is read, the conversion thread is woken for every
    // sixteenth of the archive, at most an input block, and for its last byte,
    // rather than for every network read (16 KiB): a copy gathers whole
    // pieces anyway, and each wake-up of a sleeping thread cost the feeder a
    // system call on the transfer's path. Progress still follows the bytes to
    // within that step. Near the ring buffer's backlog limit every write wakes
    // it, as before: a feeder held back there waits for the converter, which
    // must have been woken for everything it could not consume yet.
    const uint64_t stated = originalArchiveSize.load();
    const uint64_t step = std::max<uint64_t>(1, std::min<uint64_t>(kInputBlockSize, stated / 16));
    const uint64_t unconsumed = writtenBytes - consumedPosition.load();
    const bool nearBacklog = unconsumed + step + kInputBlockSize >
                             (uint64_t)RingBufferMemoryFileData::kMaxBacklogBlocks * kInputBlockSize;
    const bool wake = !headerProcessed.load() || stated == 0 || nearBacklog ||
                      writtenBytes - wokenAtBytes >= step || writtenBytes >= stated;
    if (wake && !noWait.load())
    {
        wokenAtBytes = writtenBytes;
        dataSemaphore.Signal();
    }
    return kConvertDone;
}

void* ArchiveStorageConverter::ConversionThreadFunc(void* data)
{
    ArchiveStorageConverter& self = *static_cast<ArchiveStorageConverter*>(data);
    while (!self.thread.IsQuitSignaled())
    {
        const int32_t status = self.DecompressAndStore();
        if (status == kConvertFailed)
        {
            self.failed = true;
            self.ringBuffer->SetBlocking(false);
            break;
        }
        // A block that needs more bytes than a held-back feeder may bring (a
        // huge chunk) would wait forever: the feeder then goes on unchecked.
        if (status == kConvertNeedsInput &&
            self.ringBuffer->Size() - self.ringBuffer->GetStartOffset() >=
                (uint64_t)RingBufferMemoryFileData::kMaxBacklogBlocks * kInputBlockSize)
            self.ringBuffer->SetBlocking(false);
        // Done for now or short of bytes: sleep until more are fed or the end
        // is asked for. Once it is, the thread leaves: what is left is
        // converted by whoever stops it, after joining it, and looping on
        // until the quit request arrives spun through tens of thousands of
        // empty steps whenever the stopping thread was preempted in between.
        if (self.noWait.load())
            break;
        self.dataSemaphore.WaitForSignal();
    }
    return nullptr;
}

int32_t ArchiveStorageConverter::ReadHeaderFromMemoryFile()
{
    if (requiredHeaderBytes == 0)
    {
        if (inputFile->Size() < kMinimumHeaderBytes)
            return kConvertNeedsInput;
        if (!inputFile->Seek(0, kFileOriginBegin))
            return kConvertFailed;
        FileSystemEntry entry = ConverterEntryOver(inputFile, kMemTempAlloc);
        FileAccessor file;
        if (!file.Open(entry, kReadPermission, 0))
        {
            ORVEL_DELETE(static_cast<IFileAdapter*>(entry.fileHandler), kMemTempAlloc);
            return kConvertFailed;
        }
        Header header;
        int32_t status = ReadHeaderSignature(file, header);
        if (status == kArchiveReadOk)
        {
            if (header.signature == kSignatureWeb || header.signature == kSignatureRaw)
            {
                BlocksInfo scratch;
                status = ReadHeaderAndBlocksInfo(file, header, scratch);
            }
            else
                status = ArchiveStorageHeader::ReadHeader(file, header);
        }
        file.Close();
        if (status != kArchiveReadOk)
            return status;
        requiredHeaderBytes = GetSizeRequiredToParseHeaderAndBlocksInfo(header);
        // Tables at the end of an archive whose size is not stated: they can never be found.
        if (requiredHeaderBytes == 0)
            return kConvertNeedsInput;
    }

    if (inputFile->Size() < requiredHeaderBytes)
        return kConvertNeedsInput;
    if (!inputFile->Seek(0, kFileOriginBegin))
        return kConvertFailed;
    ArchiveStorageReader* made = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    made->dataStillArriving = true;
    const int32_t status = made->Initialize(ConverterEntryOver(inputFile, kMemFile));
    if (status != kArchiveReadOk)
    {
        made->Release();
        return status;
    }
    reader = made;
    consumedPosition = inputFile->Position();
    processedBytes = 0;
    totalBytes = reader->GetStreamLength();
    originalArchiveSize = reader->header.size;
    headerProcessed = true;
    // Held back from here on while the converter lags; a single thread could only wait for itself.
    if (threaded)
        ringBuffer->SetBlocking(true);
    return kConvertDone;
}

int32_t ArchiveStorageConverter::DecompressAndStore()
{
    ++processingSteps;
    if (!headerProcessed.load())
    {
        const int32_t status = ReadHeaderFromMemoryFile();
        if (status != kConvertDone)
            return status;
    }
    if (!blocksInfoReported)
    {
        blocksInfoReported = true;
        if (listener != nullptr && !listener->OnArchiveStorageBlocksInfoProcessed(this, reader))
        {
            failed = true;
            return kConvertFailed;
        }
    }
    if (failed.load())
        return kConvertFailed;
    if (!ReportDirectory())
        return kConvertFailed;
    const int32_t status = MoveData();
    // An older archive learns its directory from the start of its stream.
    if (status != kConvertFailed && !ReportDirectory())
        return kConvertFailed;
    return status;
}

bool ArchiveStorageConverter::ReportDirectory()
{
    if (directoryProcessed || !reader->IsDirectoryRead())
        return true;
    directoryProcessed = true;
    if (listener != nullptr && !listener->OnArchiveStorageDirectoryInfoProcessed(this, reader))
    {
        failed = true;
        return false;
    }
    return true;
}

int32_t ArchiveStorageConverter::MoveData()
{

    const uint64_t total = totalBytes.load();
    if (targetFile != nullptr)
    {
        // The bytes are taken from the input as they come (the progress
        // follows them) and gathered into whole pieces that end on a multiple
        // of the piece size before they are written: the page cache takes a
        // large aligned write in large pages, and writing the 16 KiB of each
        // network read as it came took the kernel more than twice as long for
        // the same bytes. The archive's end, and the end of the stream (the
        // converter stopping), write what is gathered.
        buffer.resize_uninitialized(kCopyBufferSize);
        for (;;)
        {
            const uint64_t at = processedBytes.load();
            uint64_t read = 0;
            if (at < total)
            {
                const uint64_t room = std::min<uint64_t>(kCopyBufferSize - pendingCopyBytes, total - at);
                if (!inputFile->Read(at, room, buffer.data() + pendingCopyBytes, &read))
                    return kConvertFailed;
                pendingCopyBytes += (size_t)read;
                processedBytes = at + read;
                consumedPosition = at + read;
                ringBuffer->ConsumeReadBytes(at + read);
            }
            const bool ended = processedBytes.load() == total;
            const bool write = pendingCopyBytes != 0 &&
                               (pendingCopyBytes == kCopyBufferSize || ended || noWait.load());
            if (write)
            {
                uint64_t written = 0;
                if (!targetFile->Write(pendingCopyBytes, buffer.data(), &written) || written != pendingCopyBytes)
                    return kConvertFailed;
                pendingCopyBytes = 0;
            }
            if (ended && pendingCopyBytes == 0)
                return kConvertDone;
            if (read == 0 && !write)
                return kConvertNeedsInput;
        }
    }
    if (creator != nullptr)
    {
        buffer.resize_uninitialized(chunkSize);
        const uint64_t dataOffset = GetDataOffset(reader->header);
        while (processedBytes.load() < total)
        {
            const uint64_t at = processedBytes.load();
            const uint64_t want = std::min<uint64_t>(chunkSize, total - at);
            uint64_t read = 0;
            if (!reader->Read(at, want, buffer.data(), &read))
                return kConvertFailed;
            if (read == 0)
                return kConvertNeedsInput;
            if (!creator->AppendData(buffer.data(), (size_t)read))
                return kConvertFailed;
            processedBytes = at + read;
            // A streamed block is decoded forward from where the reader last read; any other
            // block is read again whole from its start when it was cut short.
            const uint64_t next = at + read;
            uint64_t keepFrom = inputFile->Position();
            const size_t count = reader->blocksInfo.blocks.size();
            if (next < total && count != 0)
            {
                const uint64_t* first = reader->uncompressedOffsets.begin();
                const size_t index = (size_t)(std::upper_bound(first, first + count, next) - 1 - first);
                const StorageBlock& block = reader->blocksInfo.blocks[index];
                const bool streamed =
                    (block.flags & kStreamedBlock) != 0 && (block.flags & kBlockCompressionMask) != kCompressionNone;
                if (!streamed)
                    keepFrom = std::min(keepFrom, dataOffset + reader->compressedOffsets[index]);
            }
            if (keepFrom > consumedPosition.load())
            {
                consumedPosition = keepFrom;
                ringBuffer->ConsumeReadBytes(keepFrom);
            }
        }
        return kConvertDone;
    }
    return kConvertFailed;
}

bool ArchiveStorageConverter::ArchiveRequiresConversion(CompressionType type) const
{
    if (reader == nullptr || reader->blocksInfo.blocks.empty())
        return false;
    // An older form copied as it is could still not be read in place.
    if (reader->header.signature != kSignature)
        return true;
    for (const StorageBlock& block : reader->blocksInfo.blocks)
    {
        const uint32_t blockType = block.flags & kBlockCompressionMask;
        const bool compressedStream = (block.flags & kStreamedBlock) != 0 && blockType != kCompressionNone;
        if (compressedStream)
            return true;
        if (type == kCompressionLz4)
        {
            if (blockType == kCompressionLzma || blockType > kCompressionLz4HC)
                return true;
        }
        else if (blockType != type)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::InitializeTargetArchive(const std::string& path, CompressionType type,
                                                      uint32_t targetChunkSize)
{
    if (targetFile != nullptr || creator != nullptr || reader == nullptr)
        return false;
    if (ArchiveRequiresConversion(type))
    {
        if (type != kCompressionNone && targetChunkSize == 0)
            return false;
        chunkSize = targetChunkSize != 0 ? targetChunkSize : (uint32_t)ArchiveStorageCreator::kStreamBufferSize;
        creator = ORVEL_NEW(ArchiveStorageCreator, kMemFile)();
        const bool begun = creator->Initialize(path, false, false) &&
                           (type == kCompressionNone ? creator->BeginStreamBlock(kCompressionNone, 1)
                                                     : creator->BeginBlock(type, 1, chunkSize));
        if (!begun)
        {
            ORVEL_DELETE(creator, kMemFile);
            creator = nullptr;
            return false;
        }
        return true;
    }
    targetFile = ORVEL_NEW(FileAccessor, kMemFile)();
    if (!targetFile->Open(path.c_str(), kWritePermission, 0))
    {
        ORVEL_DELETE(targetFile, kMemFile);
        targetFile = nullptr;
        LogConverterError(Format("Unable to open archive file for writing: '%s'", path.c_str()));
        return false;
    }
    totalBytes = reader->header.size;
    return true;
}

bool ArchiveStorageConverter::FinalizeTargetArchive(uint32_t* crc)
{
    StopThread();
    if (failed.load())
        return false;
    if (DecompressAndStore() != kConvertDone)
    {
        failed = true;
        return false;
    }
    if (targetFile != nullptr)
    {
        const bool closed = targetFile->Close();
        ORVEL_DELETE(targetFile, kMemFile);
        targetFile = nullptr;
        if (!closed)
        {
            LogConverterError("Failed to close archive file after conversion");
            return false;
        }
        if (crc != nullptr)
            *crc = 0;
        return true;
    }
    if (creator == nullptr || !reader->IsDirectoryRead())
        return false;
    for (const Node& node : reader->directoryInfo.nodes)
        creator->AppendRawNode(node.path, node.flags, node.offset, node.size);
    const bool finalized = creator->Finalize(crc);
    ORVEL_DELETE(creator, kMemFile);
    creator = nullptr;
    return finalized;
}

void ArchiveStorageConverter::SetPriority(ThreadPriority priority)
{
    thread.SetPriority(priority);
}

const BlocksInfo* ArchiveStorageConverter::GetBlocksInfo() const
{
    return headerProcessed.load() ? &reader->blocksInfo : nullptr;
}

const DirectoryInfo* ArchiveStorageConverter::GetDirectoryInfo() const
{
    return headerProcessed.load() && reader->IsDirectoryRead() ? &reader->directoryInfo : nullptr;
}

uint64_t ArchiveStorageConverter::GetUncompressedArchiveSize() const
{
    if (!headerProcessed.load())
        return 0;
    return GetHeaderSize(reader->header) + reader->GetStreamLength() + GetBlocksInfoSize(reader->blocksInfo) +
           GetDirectoryInfoSize(reader->directoryInfo);
}

float ArchiveStorageConverter::GetProgress() const
{
    const uint64_t total = totalBytes.load();
    if (!headerProcessed.load() || total == 0)
        return 0.0f;
    return (float)((double)processedBytes.load() / (double)total);
}

#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadPriority.h"
#include "Runtime/FileIO/Archive/ArchiveStorageHeader.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Platform/Linux/PlatformSemaphore.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class ArchiveStorageConverter;
class ArchiveStorageCreator;
class ArchiveStorageReader;
class FileAccessor;
class MemoryFile;
class RingBufferMemoryFileData;

/// The owner's side of a conversion. Both calls come from the thread that
/// converts; false stops the conversion, which then fails. A listener never
/// deletes the converter from inside a call.
class IArchiveStorageConverterListener
{
public:
    /// The header and blocks info are known: the owner calls InitializeTargetArchive here.
    virtual bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter,
                                                     ArchiveStorageReader* reader) = 0;
    /// The directory is known.
    virtual bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter* converter,
                                                        ArchiveStorageReader* reader) = 0;

protected:
    ~IArchiveStorageConverterListener() {}
};

/// Takes an archive's bytes as they arrive and writes a local archive that can
/// be read at random: a byte-for-byte copy when its blocks already suit the
/// wanted compression, else an archive re-packed by the creator from the
/// stream read back through a reader over the incoming bytes. The bytes are
/// held in a ring buffer of 65536-byte blocks, recycled once passed.
///
/// Threaded, ProcessData only stores the bytes (and waits while the converter
/// lags, once the header is known) and a conversion thread of its own does the
/// rest; it sleeps until more bytes are fed. Not threaded, everything runs
/// inside ProcessData. Status codes: 0 no more work for now, 1 more input is
/// needed, -1 failure.
class ArchiveStorageConverter
{
public:
    enum : uint32_t
    {
        kInputBlockSize = 65536,
        /// A copied archive goes to its target in pieces of this size that
        /// end on a multiple of it (the last one ends with the archive).
        kCopyBufferSize = 131072,
        /// Leading bytes that hold every signature and the header's fixed fields.
        kMinimumHeaderBytes = 13
    };

    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    int32_t ProcessData(const void* data, size_t size);
    /// Copy or re-pack into path; once, with the reader made (normally from the first callback).
    bool InitializeTargetArchive(const std::string& path, CompressionType type, uint32_t chunkSize);
    bool ArchiveRequiresConversion(CompressionType type) const;
    /// Stops the thread, processes what is left and completes the target. The
    /// CRC out is the creator's CRC-32 of the stream, or 0 for a copy.
    bool FinalizeTargetArchive(uint32_t* crc);
    void SetPriority(ThreadPriority priority);

    bool IsHeaderProcessed() const { return headerProcessed.load(); }
    const ArchiveStorageHeader::BlocksInfo* GetBlocksInfo() const;
    const ArchiveStorageHeader::DirectoryInfo* GetDirectoryInfo() const;
    uint64_t GetOriginalArchiveSize() const { return originalArchiveSize.load(); }
    uint64_t GetUncompressedArchiveSize() const;
    uint64_t GetProcessedArchiveSize() const { return processedBytes.load(); }
    float GetProgress() const;

    /// How often the processing step ran (for tests of the thread's waiting).
    uint64_t GetProcessingStepCount() const { return processingSteps.load(); }

private:
    int32_t DecompressAndStore();
    int32_t ReadHeaderFromMemoryFile();
    /// Tells the listener about the directory once the reader has it; false when it refuses.
    bool ReportDirectory();
    /// Copies or re-packs the bytes that are in.
    int32_t MoveData();
    /// Writes bytes into the ring buffer; false when not all were taken.
    bool WriteInput(const void* data, size_t size);
    static void* ConversionThreadFunc(void* data);
    void StopThread();

    IArchiveStorageConverterListener* listener;
    RingBufferMemoryFileData* ringBuffer;
    uint64_t writtenBytes;
    /// writtenBytes when the conversion thread was last woken (the feeder's own).
    uint64_t wokenAtBytes;
    std::atomic<uint64_t> consumedPosition;
    MemoryFile* inputFile;
    ArchiveStorageReader* reader;
    uint64_t requiredHeaderBytes;
    std::atomic<uint64_t> processedBytes;
    std::atomic<uint64_t> totalBytes;
    std::atomic<bool> headerProcessed;
    bool blocksInfoReported;
    bool directoryProcessed;
    FileAccessor* targetFile;
    ArchiveStorageCreator* creator;
    dynamic_array<uint8_t> buffer;
    /// Bytes of a copy taken from the input into buffer and not yet written.
    size_t pendingCopyBytes;
    uint32_t chunkSize;
    Thread thread;
    std::atomic<bool> noWait;
    PlatformSemaphore dataSemaphore;
    bool threaded;
    std::atomic<bool> failed;
    std::atomic<uint64_t> originalArchiveSize;
    std::atomic<uint64_t> processingSteps;
};

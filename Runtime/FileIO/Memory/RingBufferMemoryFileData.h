#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/Memory/MemoryFileData.h"
#include "Platform/Linux/PlatformSemaphore.h"

#include <atomic>
#include <cstddef>

/// A stream written at its end by one thread and read by another, in blocks
/// that are recycled once the reader has consumed them. In blocking mode the
/// writer waits while the reader lags by more than 7 blocks.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    enum
    {
        /// Blocks of backlog beyond which a blocking writer waits.
        kMaxBacklogBlocks = 7
    };

    /// Empty and non-blocking.
    RingBufferMemoryFileData(MemLabelIdentifier label, size_t blockSize);

    /// Not available on a stream: false.
    bool Lock(void** block) override;
    void Unlock(void* block) override;
    /// Copies what is available from position without waiting; 0 below the consumed part.
    uint64_t Read(uint64_t position, uint64_t size, void* buffer) const override;
    /// Appends at the end of the stream (position is expected to be the current size).
    uint64_t Write(uint64_t position, uint64_t size, const void* buffer) override;
    /// Does nothing.
    void SetLength(uint64_t length) override;
    /// All bytes ever written.
    uint64_t Size() const override;

    /// The place to write at position, with size cut to the rest of its block;
    /// null below the consumed part. A blocking writer with too much backlog
    /// waits once for the reader first.
    void* GetWritePtr(uint64_t position, size_t& size);
    /// Recycles every block that ends before position and wakes a waiting writer.
    void ConsumeReadBytes(uint64_t position);
    /// Switches blocking on (a fresh wait) or off (a waiting writer goes on).
    void SetBlocking(bool blocking);

    uint64_t GetStartOffset() const;
    uint64_t GetBlockSize() const { return m_BlockSize; }

protected:
    ~RingBufferMemoryFileData() override;

private:
    uint64_t m_StartOffset;
    dynamic_array<uint8_t*> m_Blocks;
    dynamic_array<uint8_t*> m_FreeBlocks;
    uint64_t m_FilledBytes;
    uint64_t m_BlockSize;
    mutable Mutex m_Mutex;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_NonBlocking;
    PlatformSemaphore m_Semaphore;
};

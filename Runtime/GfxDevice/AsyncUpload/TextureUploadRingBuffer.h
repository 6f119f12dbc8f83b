#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"

/// The one ring the asynchronous texture upload reads file data into: one
/// writer (the read scheduling) and one reader (the upload step) move their
/// positions atomically. When the writer restarts at 0 while the reader has not
/// got there, the wrap count is 1 and the wrap end marks where the valid data
/// ended.
class TextureUploadRingBuffer
{
public:
    /// A ring of CapacityFor(requestedSize) bytes under label.
    TextureUploadRingBuffer(MemLabelIdentifier label, uint64_t requestedSize);
    ~TextureUploadRingBuffer();
    TextureUploadRingBuffer(const TextureUploadRingBuffer&) = delete;
    TextureUploadRingBuffer& operator=(const TextureUploadRingBuffer&) = delete;

    /// The smallest power of two at or above size; 0 for 0 or above 2 GiB.
    static uint32_t CapacityFor(uint64_t size);

    /// Room for size bytes at the write position, or from the start when only
    /// the head has room; null when neither has.
    uint8_t* AcquireWritePtr(uint32_t size);
    /// Gives back the oldest size bytes.
    void Release(uint32_t size);

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_Read.load(); }
    uint32_t GetWritePosition() const { return m_Write.load(); }
    uint32_t GetWrapCount() const { return m_WrapCount.load(); }
    uint32_t GetWrapEnd() const { return m_WrapEnd.load(); }

private:
    uint8_t* m_Data;
    bool m_OwnsData;
    MemLabelIdentifier m_Label;
    uint32_t m_Capacity;
    std::atomic<uint32_t> m_Read;
    std::atomic<uint32_t> m_Write;
    std::atomic<uint32_t> m_WrapCount;
    std::atomic<uint32_t> m_WrapEnd;
};

#pragma once

#include <cstdint>

/// The address of a reserved payload's length word.
typedef void* AtomicCircularBufferHandle;

/// A ring in which any number of writers reserve space and fill it while one
/// reader takes whole payloads in the order of their reservations. Each payload
/// is a 32-bit length followed by its bytes, the pair padded to 4 bytes; the
/// payload bytes may wrap from the end of the ring to its start.
class MultiWriterSingleReaderAtomicCircularBuffer
{
public:
    /// size: a power of two (others are raised to the next one; at least 8). Label Thread.
    explicit MultiWriterSingleReaderAtomicCircularBuffer(uint32_t size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer& operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    /// Reserves room for a payload of length bytes; null when it would overwrite
    /// unread data or cannot fit the ring at all.
    AtomicCircularBufferHandle ReserveSpaceForData(uint32_t length);
    /// Copies length bytes to offset within the reserved payload, wrapping at the ring's end.
    void CopyDataToBuffer(AtomicCircularBufferHandle handle, const void* data, uint32_t offset, uint32_t length);
    /// Copies the last part (if any), then waits for the earlier reservations to
    /// be published and publishes this one.
    void CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle, const void* data, uint32_t offset,
                                         uint32_t length);

    /// The length of the next readable payload; 0 when there is none.
    uint32_t GetNextPayloadSize();
    /// Copies the next payload into destination (room for its length rounded up
    /// to 4) and releases its space; false when there is none.
    bool ReadNextPayload(void* destination, uint32_t unusedLength);

    uint32_t GetSize() const { return m_Size; }

private:
    uint32_t SpanOfPayload(uint32_t length) const { return (length + 7) & ~3u; }
    /// Copies length bytes into the ring at byte position, continuing at the start past the end.
    void CopyIntoRing(uint32_t position, const void* data, uint32_t length);

    char* m_BufferStart;
    char* m_BufferEnd;
    uint32_t m_Size;
    uint32_t m_ReadOffset;
    uint32_t m_CommitOffset;
    uint32_t m_ReserveOffset;
};

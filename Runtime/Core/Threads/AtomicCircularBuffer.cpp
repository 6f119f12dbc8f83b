#include "Runtime/Core/Threads/AtomicCircularBuffer.h"

#include <cstring>
#include <sched.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const unsigned kShortSleepsBeforeYield = 4;

// The offsets wrap with a mask: a size that is not a power of two (or below the
// smallest useful ring) is raised to the next one.
uint32_t RingSizeFor(uint32_t size)
{
    uint32_t ring = 8;
    while (ring < size && ring < 0x80000000u)
        ring <<= 1;
    return ring;
}
}

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(uint32_t size)
    : m_Size(RingSizeFor(size))
    , m_ReadOffset(0)
    , m_CommitOffset(0)
    , m_ReserveOffset(0)
{
    m_BufferStart = (char*)malloc_internal(m_Size, 16, kMemThread, 0, __FILE__, __LINE__);
    m_BufferEnd = m_BufferStart + m_Size;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    free_alloc_internal(m_BufferStart, kMemThread);
}

AtomicCircularBufferHandle MultiWriterSingleReaderAtomicCircularBuffer::ReserveSpaceForData(uint32_t length)
{
    // A payload must leave at least one slot free: a full ring would look empty.
    if ((uint64_t)length + 7 >= m_Size)
        return nullptr;
    const uint32_t span = SpanOfPayload(length);
    for (;;)
    {
        // Reserve first, then read: the reader only moves towards the reserve
        // offset, so the pair is a state the ring really was in as long as the
        // exchange below succeeds. Read first, a stale read offset could be
        // paired with a reserve offset that has lapped it since, and the
        // reservation would overwrite unread data.
        uint32_t reserve = __atomic_load_n(&m_ReserveOffset, __ATOMIC_ACQUIRE);
        uint32_t read = __atomic_load_n(&m_ReadOffset, __ATOMIC_ACQUIRE);
        uint32_t newEnd = reserve + span;
        uint32_t wrapped = newEnd & (m_Size - 1);
        if (read > reserve && newEnd >= read)
            return nullptr;
        if (newEnd != wrapped && read <= reserve && wrapped >= read)
            return nullptr;
        if (__sync_bool_compare_and_swap(&m_ReserveOffset, reserve, wrapped))
        {
            char* lengthWord = m_BufferStart + reserve;
            memcpy(lengthWord, &length, sizeof(length));
            return lengthWord;
        }
    }
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIntoRing(uint32_t position, const void* data, uint32_t length)
{
    position &= m_Size - 1;
    uint32_t first = m_Size - position;
    if (first > length)
        first = length;
    memcpy(m_BufferStart + position, data, first);
    if (length > first)
        memcpy(m_BufferStart, (const char*)data + first, length - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataToBuffer(AtomicCircularBufferHandle handle, const void* data,
                                                                   uint32_t offset, uint32_t length)
{
    uint32_t reserved;
    memcpy(&reserved, handle, sizeof(reserved));
    // Writes stay inside the payload that was reserved.
    if (data == nullptr || offset >= reserved || length > reserved - offset)
        return;
    uint32_t position = (uint32_t)((char*)handle - m_BufferStart) + 4 + offset;
    CopyIntoRing(position, data, length);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyDataAndMakeAvailableForRead(AtomicCircularBufferHandle handle,
                                                                                  const void* data, uint32_t offset,
                                                                                  uint32_t length)
{
    if (data != nullptr && length >= 1)
        CopyDataToBuffer(handle, data, offset, length);

    uint32_t reserved;
    memcpy(&reserved, handle, sizeof(reserved));
    const uint32_t handleOffset = (uint32_t)((char*)handle - m_BufferStart);
    // Payloads become readable in the order of their reservations: wait for the
    // earlier writers in short sleeps. An earlier writer that was descheduled
    // needs a processor, which waiters waking every microsecond keep taking
    // from it (with more writers than processors it could starve): after a
    // bounded number of sleeps the waiter yields its processor instead.
    for (unsigned waits = 0; __atomic_load_n(&m_CommitOffset, __ATOMIC_ACQUIRE) != handleOffset; ++waits)
    {
        if (waits < kShortSleepsBeforeYield)
            Thread::Sleep(0.000001);
        else
            sched_yield();
    }
    uint32_t commit = handleOffset;
    __sync_bool_compare_and_swap(&m_CommitOffset, commit, (commit + SpanOfPayload(reserved)) & (m_Size - 1));
}

uint32_t MultiWriterSingleReaderAtomicCircularBuffer::GetNextPayloadSize()
{
    uint32_t read = m_ReadOffset;
    if (read == __atomic_load_n(&m_CommitOffset, __ATOMIC_ACQUIRE))
        return 0;
    uint32_t length;
    memcpy(&length, m_BufferStart + read, sizeof(length));
    return length;
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextPayload(void* destination, uint32_t /*unusedLength*/)
{
    uint32_t read = m_ReadOffset;
    if (read == __atomic_load_n(&m_CommitOffset, __ATOMIC_ACQUIRE))
        return false;
    uint32_t length;
    memcpy(&length, m_BufferStart + read, sizeof(length));
    uint32_t n = (length + 3) & ~3u;
    uint32_t position = (read + 4) & (m_Size - 1);
    uint32_t first = m_Size - position;
    if (first > n)
        first = n;
    memcpy(destination, m_BufferStart + position, first);
    if (n > first)
        memcpy((char*)destination + first, m_BufferStart, n - first);
    // Released only once copied: writers may reuse the space from here on.
    __atomic_store_n(&m_ReadOffset, (read + n + 4) & (m_Size - 1), __ATOMIC_RELEASE);
    return true;
}

/*
 * Appends bytes to a growing buffer and reads them back through a separate position, so a finished
 * write can be read from the start without rewinding. Ownership decides who frees the buffer and
 * where reading stops.
 */
#include "Runtime/Physics/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

MemoryStream::MemoryStream(uint8_t* data, uint32_t size)
    : m_OwnsData(data == nullptr), m_ReadPosition(0), m_WritePosition(0), m_Capacity(size), m_Data(data)
{
    if (m_OwnsData)
        m_Data = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemFile, size, 16));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsData)
        ORVEL_FREE(kMemFile, m_Data);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    if ((uint64_t)m_WritePosition + count >= m_Capacity)
    {
        // Growth exceeds count, so one step suffices: at capacity 100, position 90 and count 10,
        // the sum reaches 100 and capacity becomes 4196.
        const uint64_t growth = count > 4096u ? 2ull * count : 4096ull;
        const uint64_t capacity = m_Capacity + growth;
        if (capacity > 0xFFFFFFFFull)
            return 0;  // beyond what a 32-bit stream addresses
        uint8_t* grown = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemFile, (size_t)capacity, 16));
        if (m_WritePosition > 0)
            std::memcpy(grown, m_Data, m_WritePosition);
        // Caller memory is left alone; from here the stream owns its buffer, and reads end at the
        // write position.
        if (m_OwnsData)
            ORVEL_FREE(kMemFile, m_Data);
        m_Data = grown;
        m_OwnsData = true;
        m_Capacity = (uint32_t)capacity;
    }
    if (count > 0)
        std::memcpy(m_Data + m_WritePosition, source, count);
    m_WritePosition += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t end = m_OwnsData ? std::min(m_WritePosition, m_Capacity) : m_Capacity;
    const uint32_t n = m_ReadPosition < end ? std::min(count, end - m_ReadPosition) : 0u;
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}

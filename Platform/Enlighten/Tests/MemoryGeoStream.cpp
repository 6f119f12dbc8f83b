/*
 * Keeps a stream's content in its own byte vector, with one position shared by reads and writes.
 */
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"

#include <cstring>

namespace Geo
{
MemoryGeoStream::MemoryGeoStream(const void* data, size_t size)
    : m_Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
{
}

uint64_t MemoryGeoStream::Write(const void* data, uint64_t itemSize, uint64_t itemCount)
{
    // The division test rejects a product that would wrap in 64 bits.
    if (itemSize == 0 || itemCount == 0 || itemCount > UINT64_MAX / itemSize)
        return 0;
    const uint64_t n = itemSize * itemCount;
    // Writing past the end grows the buffer; a gap left by SetPosition is filled with zeros.
    if (m_Position + n > m_Bytes.size())
        m_Bytes.resize(m_Position + n);
    memcpy(m_Bytes.data() + m_Position, data, n);
    m_Position += n;
    return itemCount;
}

uint64_t MemoryGeoStream::Read(void* buffer, uint64_t itemSize, uint64_t itemCount)
{
    if (itemSize == 0 || itemCount == 0 || itemCount > UINT64_MAX / itemSize)
        return 0;
    const uint64_t n = itemSize * itemCount;
    // A position beyond the end gives 0 here instead of a wrapped difference.
    const uint64_t available = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
    if (n > available)
    {
        // A short read: the bytes that were there, the position unchanged.
        if (available != 0)
            memcpy(buffer, m_Bytes.data() + m_Position, available);
        // Nothing sets this back, so one short read marks the stream for good.
        m_Ok = false;
        return available / itemSize;
    }
    memcpy(buffer, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return itemCount;
}
} // namespace Geo

/*
 * Keeps a private copy of a request body and hands it out piece by piece, with m_BytesSent as the
 * read position that Reset rewinds.
 */
#include "Runtime/WebRequest/UploadHandler.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

void UploadHandler::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
    if (m_RefCount.fetch_sub(1) == 1)
        ORVEL_DELETE(this, kMemWebRequest);
}

UploadHandlerRaw::UploadHandlerRaw() : m_Data(nullptr), m_Length(0), m_BytesSent(0) {}

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length) : m_Data(nullptr), m_Length(0), m_BytesSent(0)
{
    if (data != nullptr && length != 0)
    {
        m_Data = (uint8_t*)ORVEL_MALLOC(kMemWebRequest, length);
        memcpy(m_Data, data, length);
        m_Length = length;
    }
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        ORVEL_FREE(kMemWebRequest, m_Data);
}

uint32_t UploadHandlerRaw::TransmitBytes(void* buffer, size_t size, size_t count)
{
    // A handler without a body aborts the transfer, while one that has sent everything returns 0.
    // With 10 bytes and room for 4, the calls give 4, 4, 2 and then 0.
    if (m_Data == nullptr || m_Length == 0)
        return SIGNAL_ABORT;
    if (m_BytesSent >= m_Length)
        return 0;
    uint64_t n = m_Length - m_BytesSent;
    uint64_t room = (uint64_t)size * count;
    if (room < n)
        n = room;
    memcpy(buffer, m_Data + m_BytesSent, (size_t)n);
    m_BytesSent += n;
    return (uint32_t)n;
}

uint64_t UploadHandlerRaw::GetNumBytesLeft() const
{
    return m_BytesSent >= m_Length ? 0 : m_Length - m_BytesSent;
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Length == 0)
        return 1.0f;
    return (float)((double)m_BytesSent / (double)m_Length);
}

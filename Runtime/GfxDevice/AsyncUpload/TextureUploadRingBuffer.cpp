/*
 * Hands out contiguous blocks of one power-of-two buffer and takes them back oldest first.
 * AcquireWritePtr moves the write position and Release the read position, and the wrap count tells
 * both whether the writer is a lap ahead. A failed allocation leaves a capacity of 0, and every
 * request then gets null.
 */
#include "Runtime/GfxDevice/AsyncUpload/TextureUploadRingBuffer.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

TextureUploadRingBuffer::TextureUploadRingBuffer(MemLabelIdentifier label, uint64_t requestedSize)
    : m_Data(nullptr)
    , m_OwnsData(true)
    , m_Label(label)
    , m_Capacity(CapacityFor(requestedSize))
    , m_Read(0)
    , m_Write(0)
    , m_WrapCount(0)
    , m_WrapEnd(0)
{
    if (m_Capacity != 0)
        m_Data = (uint8_t*)ORVEL_MALLOC_NULL(m_Label, m_Capacity);
    if (m_Data == nullptr)
        m_Capacity = 0;
}

TextureUploadRingBuffer::~TextureUploadRingBuffer()
{
    if (m_OwnsData && m_Data != nullptr)
        ORVEL_FREE(m_Label, m_Data);
}

uint32_t TextureUploadRingBuffer::CapacityFor(uint64_t size)
{
    const uint64_t kLargest = 0x80000000ull;
    if (size == 0 || size > kLargest)
        return 0;
    // Doubles up to the size, so 5 gives 8. The limit above keeps the result within 32 bits and
    // the shift from running out to 0.
    uint64_t capacity = 1;
    while (capacity < size)
        capacity <<= 1;
    return (uint32_t)capacity;
}

uint8_t* TextureUploadRingBuffer::AcquireWritePtr(uint32_t size)
{
    if (m_Data == nullptr || size == 0)
        return nullptr;
    const uint32_t read = m_Read.load();
    const uint32_t write = m_Write.load();
    uint32_t room = 0;
    uint32_t start = write;
    if (m_WrapCount.load() == 1)
        room = read > write ? read - write - 1 : 0;
    else
    {
        const uint32_t tail = m_Capacity - write;
        const uint32_t head = read < write ? read : m_Capacity;
        // With capacity 64, read 40 and write 56, a request for 16 exceeds the tail of 8 but fits
        // the head of 40. It starts at 0, leaving wrap end 56 and write 16.
        if (size <= head && size > tail)
        {
            room = head;
            start = 0;
        }
        else
            room = tail;
    }
    if (room < size)
        return nullptr;
    if (start == 0 && write != 0)
    {
        m_WrapEnd.store(write);
        m_Write.store(0);
        m_WrapCount.fetch_add(1);
    }
    m_Write.fetch_add(size);
    return m_Data + start;
}

void TextureUploadRingBuffer::Release(uint32_t size)
{
    const uint32_t read = m_Read.load();
    const uint32_t write = m_Write.load();
    uint32_t releasable;
    bool atWrapEnd = false;
    if (m_WrapCount.load() == 1)
    {
        const uint32_t wrapEnd = m_WrapEnd.load();
        const uint32_t left = wrapEnd > read ? wrapEnd - read : 0;
        // Write is still 0 while the writer is in the middle of wrapping, so there is nothing to
        // release at the start yet.
        atWrapEnd = left == 0 && write != 0;
        releasable = atWrapEnd ? write : left;
    }
    else
        releasable = read < write ? write - read : 0;
    if (atWrapEnd && read != 0)
    {
        m_Read.store(0);
        m_WrapCount.fetch_sub(1);
    }
    m_Read.fetch_add(size < releasable ? size : releasable);
}

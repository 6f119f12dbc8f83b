/*
 * Keeps a byte block together with its capacity, used size and growth step. The constructors
 * allocate the block, EnlargeBuffer alone makes it larger, and the destructor frees it under the
 * same label.
 */
#include "Runtime/Objects/GrowableBuffer.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

static const int kGrowableBufferAlignment = 64;

GrowableBuffer::GrowableBuffer(size_t initialCapacity, size_t growStep)
    : m_Buffer(static_cast<unsigned char*>(
          malloc_internal(initialCapacity, kGrowableBufferAlignment, kMemUtility, 0, __FILE__, __LINE__)))
    , m_Capacity(initialCapacity)
    , m_Used(0)
    , m_GrowStep(growStep)
{
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Buffer(static_cast<unsigned char*>(
          malloc_internal(other.m_Capacity, kGrowableBufferAlignment, kMemUtility, 0, __FILE__, __LINE__)))
    , m_Capacity(other.m_Capacity)
    , m_Used(other.m_Used)
    , m_GrowStep(other.m_GrowStep)
{
    // Bytes past m_Used are left uninitialised in the copy.
    if (m_Buffer != nullptr && other.m_Used != 0)
        std::memcpy(m_Buffer, other.m_Buffer, other.m_Used);
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_Buffer != nullptr)
        free_alloc_internal(m_Buffer, kMemUtility);
}

void GrowableBuffer::EnlargeBuffer(size_t from, size_t to)
{
    // A range that ends before it starts asks for nothing beyond the step.
    const size_t needed = to > from ? to - from : 0;
    // With capacity 100 and step 64, the range 90 to 120 needs 30 and gives 164; 90 to 290 needs
    // 200 and gives 300.
    const size_t newCapacity = m_Capacity + (needed > m_GrowStep ? needed : m_GrowStep);
    void* grown = realloc_internal(m_Buffer, newCapacity, kGrowableBufferAlignment, kMemUtility, 0, __FILE__, __LINE__);
    // On failure the buffer and capacity both keep their former values.
    if (grown == nullptr)
        return;
    m_Buffer = static_cast<unsigned char*>(grown);
    m_Capacity = newCapacity;
}

/*
 * Chooses the inline array or a temporary allocation once, at construction; the destructor tells
 * which by comparing m_Data with m_Local.
 */
#include "Runtime/Core/Utilities/ScratchBuffer.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

ScratchBuffer::ScratchBuffer(size_t size)
    : m_Data(m_Local)
    , m_Size(size)
{
    if (size >= kScratchStackLimit)
        m_Data = static_cast<char*>(malloc_internal(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
}

ScratchBuffer::~ScratchBuffer()
{
    if (m_Data != m_Local)
        free_alloc_internal(m_Data, kMemTempAlloc);
}

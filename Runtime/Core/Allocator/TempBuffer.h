#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/MemoryMacros.h"

/// A scratch block from the calling thread's temporary allocator, released when
/// it goes out of scope; Get() is null when the memory could not be had.
class TempBuffer
{
public:
    explicit TempBuffer(size_t size)
        : m_Data(malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__))
    {
    }
    ~TempBuffer() { free_alloc_internal(m_Data, kMemTempAlloc); }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;
    void* Get() const { return m_Data; }

private:
    void* m_Data;
};

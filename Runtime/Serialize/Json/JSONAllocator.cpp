#include "Runtime/Serialize/Json/JSONAllocator.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void* JSONAllocator::Realloc(void* originalPtr, size_t /*originalSize*/, size_t newSize)
{
    if (newSize == 0)
    {
        free_alloc_internal(originalPtr, kMemTempAlloc);
        return nullptr;
    }
    return realloc_internal(originalPtr, newSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void JSONAllocator::Free(void* ptr)
{
    free_alloc_internal(ptr, kMemTempAlloc);
}

/*
 * Routes navigation memory requests through five file-wide function pointers, which either stay
 * null or lead to the engine allocator wrappers defined here. Permanent and scratch blocks have
 * separate pairs, so a block must go back through the pair it came from. The pointers are read
 * without a lock.
 */
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
dtAllocFunc* s_Alloc = nullptr;
dtFreeFunc* s_Free = nullptr;
dtAllocFunc* s_AllocTemp = nullptr;
dtFreeFunc* s_FreeTemp = nullptr;
dtReallocFunc* s_Realloc = nullptr;

void* OrvelNavAlloc(int size)
{
    // Clamping comes before the cast because -1 as size_t would become a huge request; it asks for
    // 0 bytes instead.
    return malloc_internal((size_t)(size < 0 ? 0 : size), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void OrvelNavFree(void* ptr)
{
    free_alloc_internal(ptr, kMemAI);
}

void* OrvelNavAllocTemp(int size)
{
    return malloc_internal((size_t)(size < 0 ? 0 : size), 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void OrvelNavFreeTemp(void* ptr)
{
    free_alloc_internal(ptr, kMemTempAlloc);
}

void* OrvelNavRealloc(void* ptr, int size)
{
    // Uses the same label and alignment as OrvelNavAlloc, so permanent blocks can be resized here
    // and released by OrvelNavFree.
    return realloc_internal(ptr, (size_t)(size < 0 ? 0 : size), 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
} // namespace

void dtAllocSetCustom(dtAllocFunc* allocFunc, dtFreeFunc* freeFunc, dtAllocFunc* allocTempFunc,
                      dtFreeFunc* freeTempFunc, dtReallocFunc* reallocFunc)
{
    s_Alloc = allocFunc;
    s_Free = freeFunc;
    s_AllocTemp = allocTempFunc;
    s_FreeTemp = freeTempFunc;
    s_Realloc = reallocFunc;
}

void* dtAlloc(int size)
{
    return s_Alloc ? s_Alloc(size) : nullptr;
}

void dtFree(void* ptr)
{
    // With the hook cleared the block stays allocated, so release everything before clearing.
    if (s_Free)
        s_Free(ptr);
}

void* dtAllocTemp(int size)
{
    return s_AllocTemp ? s_AllocTemp(size) : nullptr;
}

void dtFreeTemp(void* ptr)
{
    if (s_FreeTemp)
        s_FreeTemp(ptr);
}

void* dtRealloc(void* ptr, int size)
{
    // An unset hook leaves ptr untouched, so callers should keep the old pointer until the result
    // is checked.
    return s_Realloc ? s_Realloc(ptr, size) : nullptr;
}

void SetNavMeshEngineAllocationHooks()
{
    dtAllocSetCustom(OrvelNavAlloc, OrvelNavFree, OrvelNavAllocTemp, OrvelNavFreeTemp, OrvelNavRealloc);
}

void ClearNavMeshAllocationHooks()
{
    dtAllocSetCustom(nullptr, nullptr, nullptr, nullptr, nullptr);
}

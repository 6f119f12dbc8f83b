/*
 * Serves JSON memory either from a pool or block by block from the memory manager. A pool hands
 * out blocks by moving a cursor through its current chunk and starts a new chunk when the room
 * runs out; memory goes back only with whole chunks, in the destructor. Live pools are linked in a
 * thread-local list, which lets the static Free tell pooled blocks, which it ignores, from those
 * it must release.
 */
#include "Runtime/Serialize/Json/JSONAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
__thread JSONValuePool* g_ThreadValuePools = nullptr;

size_t RoundUp16(size_t size)
{
    // Rounds up to a multiple of 16: 16 stays 16, 17 becomes 32.
    return (size + 15) & ~(size_t)15;
}
}

/// A block of the pool: this header, then the values' blocks.
struct JSONValuePool::Chunk
{
    Chunk* next;
    char* end;
};

JSONValuePool::JSONValuePool(size_t firstChunkBytes)
    : m_Chunks(nullptr)
    , m_Cursor(nullptr)
    , m_End(nullptr)
    , m_Last(nullptr)
    , m_NextChunkBytes(RoundUp16(firstChunkBytes < 1024 ? 1024 : firstChunkBytes))
    , m_Older(g_ThreadValuePools)
{
    g_ThreadValuePools = this;
}

JSONValuePool::~JSONValuePool()
{
    // Pools die in the reverse order of their making (they belong to readers on one thread).
    for (JSONValuePool** link = &g_ThreadValuePools; *link != nullptr; link = &(*link)->m_Older)
    {
        if (*link == this)
        {
            *link = m_Older;
            break;
        }
    }
    // The newest chunk first: each is the stack's topmost TempAlloc block when
    // nothing else was allocated after it.
    while (m_Chunks != nullptr)
    {
        // Read first, because the link lies inside the block being freed.
        Chunk* next = m_Chunks->next;
        free_alloc_internal(m_Chunks, kMemTempAlloc);
        m_Chunks = next;
    }
}

void* JSONValuePool::Allocate(size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t need = RoundUp16(size);
    if (need <= (size_t)(m_End - m_Cursor))
    {
        m_Last = m_Cursor;
        m_Cursor += need;
        return m_Last;
    }
    return AllocateInNewChunk(need);
}

void* JSONValuePool::AllocateInNewChunk(size_t need)
{
    const size_t header = RoundUp16(sizeof(Chunk));
    size_t bytes = m_NextChunkBytes;
    // An oversized request gets a chunk of its own size: with 4096 due next, a need of 5008 plus a
    // 16-byte header makes 5024, and the following chunk is then 10048. The unused tail of the
    // previous chunk is abandoned.
    if (bytes < need + header)
        bytes = RoundUp16(need + header);
    void* memory = malloc_internal(bytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    // No member has changed yet, so a failed allocation leaves the pool as it was.
    if (memory == nullptr)
        return nullptr;
    Chunk* chunk = static_cast<Chunk*>(memory);
    chunk->next = m_Chunks;
    chunk->end = (char*)memory + bytes;
    m_Chunks = chunk;
    m_NextChunkBytes = bytes * 2;
    m_Last = (char*)memory + header;
    m_Cursor = m_Last + need;
    m_End = chunk->end;
    return m_Last;
}

void* JSONValuePool::Reallocate(void* block, size_t originalSize, size_t newSize)
{
    if (block == nullptr)
        return Allocate(newSize);
    if (newSize == 0)
        return nullptr;
    // Nothing lies behind the last block, so moving the cursor resizes it: a new size of 100 puts
    // the cursor at m_Last + 112.
    if (block == m_Last && RoundUp16(newSize) <= (size_t)(m_End - m_Last))
    {
        m_Cursor = m_Last + RoundUp16(newSize);
        return block;
    }
    if (newSize <= originalSize)
        return block;
    void* moved = Allocate(newSize);
    // Here newSize exceeds originalSize, so copying originalSize bytes fits. On failure the old
    // block stays valid.
    if (moved != nullptr)
        memcpy(moved, block, originalSize);
    return moved;
}

bool JSONValuePool::Contains(const void* p) const
{
    for (const Chunk* chunk = m_Chunks; chunk != nullptr; chunk = chunk->next)
    {
        if (p > (const void*)chunk && p < (const void*)chunk->end)
            return true;
    }
    return false;
}

bool JSONValuePool::OwnsOnThisThread(const void* p)
{
    for (const JSONValuePool* pool = g_ThreadValuePools; pool != nullptr; pool = pool->m_Older)
    {
        if (pool->Contains(p))
            return true;
    }
    return false;
}

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    if (m_Pool != nullptr)
        return m_Pool->Allocate(size);
    return malloc_internal(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void* JSONAllocator::Realloc(void* originalPtr, size_t originalSize, size_t newSize)
{
    if (m_Pool != nullptr)
        return m_Pool->Reallocate(originalPtr, originalSize, newSize);
    if (newSize == 0)
    {
        free_alloc_internal(originalPtr, kMemTempAlloc);
        return nullptr;
    }
    return realloc_internal(originalPtr, newSize, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void JSONAllocator::Free(void* ptr)
{
    // Being static, this cannot consult m_Pool and searches the calling thread's pools. A pooled
    // block must therefore be freed on its pool's thread while the pool lives; otherwise it would
    // reach the memory manager as a block of its own.
    if (ptr == nullptr || (g_ThreadValuePools != nullptr && JSONValuePool::OwnsOnThisThread(ptr)))
        return;
    free_alloc_internal(ptr, kMemTempAlloc);
}

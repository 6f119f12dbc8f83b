#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// Hands out fixed-size blocks carved from larger chunks ("bubbles"); free
/// blocks form a list threaded through the blocks themselves, so allocation
/// and release are constant time. Not thread-safe: one user at a time.
class MemoryPool
{
public:
    typedef std::vector<MemoryPool*, stl_allocator<MemoryPool*, kMemPoolAlloc, 16> > PoolList;

    /// Allocates nothing yet. Blocks are at least 8 bytes (a free block holds
    /// the next pointer); bubbles are rounded up to a multiple of 4096 bytes.
    /// The thread-check flag and the name are not kept. A block size above the
    /// bubble size is refused with an error: such a pool hands out nothing.
    MemoryPool(bool threadCheck, const char* name, int blockSize, int bubbleSize, MemLabelIdentifier label = kMemPoolAlloc,
               int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    /// A block, or null when the pool may not grow or is out of memory.
    void* Allocate();
    /// A block when size fits the block size; otherwise an error and null.
    void* Allocate(size_t size);
    /// Puts the block at the head of the free list; null is ignored.
    void Deallocate(void* block);

    /// Adds bytes / (block size x blocks per bubble) + 1 bubbles at once, even
    /// when growing is switched off; returns bytes / (block size x blocks per bubble).
    int PreallocateMemory(int bytes);
    /// Empties the free list; the bubbles stay owned until DeallocateAll.
    void Reset();
    /// Frees every bubble.
    void DeallocateAll();

    /// Whether an empty pool may add another bubble (on at construction).
    void SetAllowGrowing(bool allow) { m_AllocateMemoryAutomatically = allow; }

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

    /// The registry of pools that the run-time clean-up destroys.
    static PoolList* s_MemoryPools;
    static void StaticInitialize(void*);
    /// Destroys every registered pool and the registry.
    static void StaticDestroy(void*);
    /// Hands the pool (made with the labelled new under PoolAlloc) to the registry, which then owns it.
    static void RegisterStaticMemoryPool(MemoryPool* pool);

private:
    void AllocNewBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_AllocateMemoryAutomatically;
    int m_Alignment;
    MemLabelIdentifier m_Label;
};

/// Fills bytes of memory with the 32-bit pattern value; a tail shorter than
/// four bytes continues the pattern in memory order.
void memset32(void* destination, uint32_t value, size_t bytes);

#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"

/// A forward-only arena of chained memory blocks. Requests are served from the
/// position of the last block, aligned up; a request that does not fit chains
/// a new block of the block size, or of its own size when it is larger.
/// Nothing is given back singly: `reset` frees every block at once and leaves
/// the arena empty and reusable, and destroying it frees every block.
class ForwardLinearAllocator
{
public:
    ForwardLinearAllocator(size_t blockSize, MemLabelIdentifier label);
    ~ForwardLinearAllocator();
    ForwardLinearAllocator(const ForwardLinearAllocator&) = delete;
    ForwardLinearAllocator& operator=(const ForwardLinearAllocator&) = delete;

    /// size bytes at a multiple of alignment (a power of two; 0 counts as 1).
    /// Null for an alignment that is not a power of two or a size so large
    /// that no block can be sized for it.
    void* allocate(size_t size, size_t alignment);
    void reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelIdentifier GetLabel() const { return m_Label; }
    size_t GetBlockCount() const { return m_BlockCount; }
    /// Bytes of every block, headers excluded.
    size_t GetReservedBytes() const { return m_ReservedBytes; }

private:
    // Sized to a multiple of 16 so that the data after it keeps the block's alignment.
    struct alignas(16) Block
    {
        Block* previous;
        size_t size;
        size_t position;
    };
    static char* BlockData(Block* block) { return reinterpret_cast<char*>(block + 1); }
    static void* AlignedIn(Block* block, size_t size, size_t alignment);

    size_t m_BlockSize;
    MemLabelIdentifier m_Label;
    Block* m_Last;
    size_t m_BlockCount;
    size_t m_ReservedBytes;
};

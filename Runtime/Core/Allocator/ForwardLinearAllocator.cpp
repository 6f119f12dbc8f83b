/*
 * Bump allocation over blocks linked from newest to oldest through their headers. A request tries
 * only the newest block, so space left at the end of an older one stays unused until reset.
 * Nothing here locks, so threads sharing an arena must serialize their calls.
 */
#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"

#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
// Block data starts right after the header, which keeps it at this alignment.
const size_t kForwardBlockAlignment = 16;
}

ForwardLinearAllocator::ForwardLinearAllocator(size_t blockSize, MemLabelIdentifier label)
    : m_BlockSize(blockSize), m_Label(label), m_Last(nullptr), m_BlockCount(0), m_ReservedBytes(0)
{
    static_assert(sizeof(Block) % kForwardBlockAlignment == 0, "block data keeps the block's alignment");
}

ForwardLinearAllocator::~ForwardLinearAllocator()
{
    reset();
}

void* ForwardLinearAllocator::AlignedIn(Block* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(BlockData(block));
    const uintptr_t current = base + block->position;
    // Rounds up to the alignment: 0x1009 with alignment 8 becomes 0x1010.
    const uintptr_t aligned = (current + (alignment - 1)) & ~(uintptr_t)(alignment - 1);
    const size_t offset = (size_t)(aligned - base);
    // The offset is tested first because aligning can move it past the end, where the subtraction
    // would wrap. A failed try leaves the position unchanged.
    if (offset > block->size || block->size - offset < size)
        return nullptr;
    // A zero size advances only past the alignment gap, so the next request may get the same
    // address.
    block->position = offset + size;
    return reinterpret_cast<void*>(aligned);
}

void* ForwardLinearAllocator::allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    if (void* memory = AlignedIn(m_Last, size, alignment))
        return memory;
    // A fresh block's data is aligned to kForwardBlockAlignment; larger
    // alignments need room to move up.
    const size_t padding = alignment > kForwardBlockAlignment ? alignment - 1 : 0;
    const size_t limit = std::numeric_limits<size_t>::max() - sizeof(Block) - kForwardBlockAlignment;
    // Keeps the sums below, header included, from wrapping to a small block.
    if (size > limit - padding)
        return nullptr;
    const size_t needed = size + padding;
    const size_t capacity = needed > m_BlockSize ? needed : m_BlockSize;
    Block* block = static_cast<Block*>(ORVEL_MALLOC_ALIGNED(m_Label, sizeof(Block) + capacity, kForwardBlockAlignment));
    if (block == nullptr)
        return nullptr;
    block->previous = m_Last;
    block->size = capacity;
    block->position = 0;
    m_Last = block;
    ++m_BlockCount;
    m_ReservedBytes += capacity;
    // Cannot fail: the capacity covers the size plus the worst alignment shift.
    return AlignedIn(block, size, alignment);
}

void ForwardLinearAllocator::reset()
{
    while (m_Last != nullptr)
    {
        // Read before the free, since the link lies inside the block.
        Block* previous = m_Last->previous;
        ORVEL_FREE(m_Label, m_Last);
        m_Last = previous;
    }
    m_BlockCount = 0;
    m_ReservedBytes = 0;
}

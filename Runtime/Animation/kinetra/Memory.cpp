/*
 * Serves the runtime's memory requests from the engine heap, either one at a time under a label or
 * by moving a position through a chain of larger blocks. Both routes end in EngineAllocate and
 * EngineDeallocate, which go to the installed hooks when there are any. The chain is freed from
 * its first block, while new requests are tried in the current one.
 */
#include "Runtime/Animation/kinetra/Memory.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace kinetra
{
namespace memory
{
namespace
{
const EngineAllocatorHooks* gHooks = nullptr;

uint8_t* AlignUp(uint8_t* p, uint64_t align)
{
    // The mask needs a power of two; 0 acts as 1. With align 16, address 40 becomes 48.
    const uintptr_t mask = (uintptr_t)(align > 0 ? align - 1 : 0);
    return (uint8_t*)(((uintptr_t)p + mask) & ~mask);
}
}

void SetEngineAllocatorHooks(const EngineAllocatorHooks* hooks)
{
    // Only the pointer is kept, so the table must stay alive while installed. Memory is released
    // through whatever is installed at that moment, so a swap while blocks are live hands them to
    // a different deallocator.
    gHooks = hooks;
}

void* EngineAllocate(size_t size, size_t align, MemLabelIdentifier label)
{
    if (gHooks != nullptr)
        return gHooks->allocate(size, align, label);
    return malloc_internal(size, align, label, kAllocateOptionNone, __FILE__, __LINE__);
}

void EngineDeallocate(void* ptr, MemLabelIdentifier label)
{
    if (gHooks != nullptr)
        gHooks->deallocate(ptr, label);
    else
        free_alloc_internal(ptr, label);
}

void* KinetraAllocator::Allocate(uint64_t size, uint64_t align)
{
    return EngineAllocate((size_t)size, (size_t)align, m_Label);
}

void KinetraAllocator::Deallocate(void* ptr)
{
    if (ptr != nullptr)
        EngineDeallocate(ptr, m_Label);
}

ChainedBlock* ChainedAllocator::NewBlock(uint64_t capacity)
{
    ChainedBlock* block = static_cast<ChainedBlock*>(EngineAllocate((size_t)(capacity + kBlockOverhead), 16, kMemAnimation));
    // A block that could not be had is never written through; the chain stays as it was.
    if (block == nullptr)
        return nullptr;
    block->next = nullptr;
    block->begin = AlignUp(reinterpret_cast<uint8_t*>(block) + sizeof(ChainedBlock), 16);
    block->capacity = capacity;
    if (m_First == nullptr)
    {
        m_First = block;
    }
    else
    {
        block->next = m_Current->next;
        m_Current->next = block;
    }
    m_Current = block;
    m_Position = block->begin;
    return block;
}

void* ChainedAllocator::Allocate(uint64_t size, uint64_t align)
{
    if (m_Current == nullptr && NewBlock(m_BlockSize) == nullptr)
        return nullptr;
    uint8_t* result = AlignUp(m_Position, align);
    // The test charges the full align - 1 even when the position is already aligned: 16 bytes at
    // alignment 16 need 31 left. Otherwise a block is chained and the rest of the old one stays
    // unused.
    if (m_Position + size + align - 1 > m_Current->begin + m_Current->capacity)
    {
        const uint64_t needed = size + align - 1;
        if (NewBlock(needed > m_BlockSize ? needed : m_BlockSize) == nullptr)
            return nullptr;
        result = AlignUp(m_Current->begin, align);
    }
    m_Position = result + size;
    return result;
}

void ChainedAllocator::Reserve(uint64_t size)
{
    if (m_Current == nullptr)
        NewBlock(size);
    else
        NewBlock(size > m_BlockSize ? size : m_BlockSize);
}

void ChainedAllocator::Reset()
{
    ChainedBlock* block = m_First;
    while (block != nullptr)
    {
        // The link lives inside the block, so it is read before the block is freed.
        ChainedBlock* next = block->next;
        EngineDeallocate(block, kMemAnimation);
        block = next;
    }
    m_First = nullptr;
    m_Current = nullptr;
    m_Position = nullptr;
}
}
}

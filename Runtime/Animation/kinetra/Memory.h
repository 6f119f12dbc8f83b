#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Core/Allocator/MemoryLabels.h"

namespace kinetra
{
namespace memory
{
/// Where every Kinetra record and array comes from. Two slots only; records
/// never delete an allocator through this interface.
class Allocator
{
public:
    virtual void* Allocate(uint64_t size, uint64_t align) = 0;
    virtual void Deallocate(void* ptr) = 0;

    /// Allocates and default-constructs one T at its alignment; null when the memory could not be had.
    template<class T>
    T* Construct()
    {
        void* memory = Allocate(sizeof(T), alignof(T));
        return memory != nullptr ? new (memory) T() : nullptr;
    }
    /// count zeroed elements of T at alignment align; null when count is 0.
    template<class T>
    T* AllocateArray(uint32_t count, uint64_t align = alignof(T));
};

/// The engine allocator under one memory label.
class KinetraAllocator : public Allocator
{
public:
    explicit KinetraAllocator(MemLabelIdentifier label) : m_Label((int32_t)label) {}

    void* Allocate(uint64_t size, uint64_t align) override;
    void Deallocate(void* ptr) override;

    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    int32_t m_Label;
};

/// One block of a ChainedAllocator: a 24-byte header, then the usable bytes.
struct ChainedBlock
{
    ChainedBlock* next;
    uint8_t* begin;   // first usable byte: the header's end rounded up to 16
    uint64_t capacity;
};

/// A bump allocator over a chain of blocks under "Animation". Deallocate does
/// nothing; the owner frees the whole chain with Reset.
class ChainedAllocator : public Allocator
{
public:
    /// Extra bytes of every block beyond its capacity: the header and up to 15 bytes of alignment slack.
    static const uint64_t kBlockOverhead = 39;

    explicit ChainedAllocator(uint64_t blockSize) : m_First(nullptr), m_Current(nullptr), m_Position(nullptr), m_BlockSize(blockSize) {}
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(uint64_t size, uint64_t align) override;
    void Deallocate(void*) override {}

    /// Makes room for size bytes in one block before a constant is read: with no
    /// block yet one block of exactly that capacity, else a chained block of
    /// capacity max(block size, size).
    void Reserve(uint64_t size);
    /// Frees every block, first to last, and clears the fields.
    void Reset();

    ChainedBlock* GetFirstBlock() const { return m_First; }
    ChainedBlock* GetCurrentBlock() const { return m_Current; }
    uint64_t GetBlockSize() const { return m_BlockSize; }

private:
    ChainedBlock* NewBlock(uint64_t capacity);

    ChainedBlock* m_First;
    ChainedBlock* m_Current;
    uint8_t* m_Position;
    uint64_t m_BlockSize;
};

/// The engine allocation entries the allocators above use. Tests replace them
/// to record the requests; null restores the engine's.
struct EngineAllocatorHooks
{
    void* (*allocate)(size_t size, size_t align, MemLabelIdentifier label);
    void (*deallocate)(void* ptr, MemLabelIdentifier label);
};
void SetEngineAllocatorHooks(const EngineAllocatorHooks* hooks);
void* EngineAllocate(size_t size, size_t align, MemLabelIdentifier label);
void EngineDeallocate(void* ptr, MemLabelIdentifier label);

template<class T>
T* Allocator::AllocateArray(uint32_t count, uint64_t align)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(Allocate((uint64_t)count * sizeof(T), align));
    if (elements == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) T();
    return elements;
}
}
}


#pragma once

// Allocators that count and record, for the animation runtime's tests.

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace kinetra
{
namespace test
{
/// Serves from the engine allocator and counts what is live; what is still
/// live when it goes is freed with it (its blocks are the test's, as an arena's).
class CountingAllocator : public memory::Allocator
{
public:
    CountingAllocator() = default;
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    ~CountingAllocator()
    {
        for (void* p : live)
            free_alloc_internal(p, kMemAnimation);
    }

    void* Allocate(uint64_t size, uint64_t align) override
    {
        ++allocations;
        void* p = malloc_internal((size_t)size, (size_t)align, kMemAnimation, 0, __FILE__, __LINE__);
        live.insert(p);
        aligns.push_back(align);
        return p;
    }
    void Deallocate(void* ptr) override
    {
        ++deallocations;
        live.erase(ptr);
        free_alloc_internal(ptr, kMemAnimation);
    }

    int allocations = 0;
    int deallocations = 0;
    std::set<void*> live;
    std::vector<uint64_t> aligns;
};

/// Replaces the engine allocation entries of the Kinetra allocators while it
/// lives and records every request.
class RecordingEngineAllocator
{
public:
    struct Request
    {
        size_t size;
        size_t align;
        MemLabelIdentifier label;
    };

    RecordingEngineAllocator()
    {
        sCurrent = this;
        static const memory::EngineAllocatorHooks hooks = {&Allocate, &Deallocate};
        memory::SetEngineAllocatorHooks(&hooks);
    }
    ~RecordingEngineAllocator()
    {
        memory::SetEngineAllocatorHooks(nullptr);
        sCurrent = nullptr;
    }

    std::vector<Request> allocations;
    std::vector<std::pair<void*, MemLabelIdentifier> > frees;

private:
    static void* Allocate(size_t size, size_t align, MemLabelIdentifier label)
    {
        sCurrent->allocations.push_back({size, align, label});
        return malloc_internal(size, align, label, 0, __FILE__, __LINE__);
    }
    static void Deallocate(void* ptr, MemLabelIdentifier label)
    {
        sCurrent->frees.push_back({ptr, label});
        free_alloc_internal(ptr, label);
    }

    static inline RecordingEngineAllocator* sCurrent = nullptr;
};
}
}

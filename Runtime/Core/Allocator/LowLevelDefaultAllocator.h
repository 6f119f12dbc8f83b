#pragma once

#include <cstddef>

/// The thin layer over the system allocator that allocators use for their own
/// large blocks (pools, stacks, tables).
class LowLevelAllocator
{
public:
    static void* Malloc(size_t size);
    static void* Realloc(void* p, size_t size, size_t oldSize);
    static void Free(void* p, size_t size);

    /// Test seam: the next count system allocations made on the calling thread
    /// (through this class or MemoryManager::LowLevel*) fail and return null.
    static void FailNextAllocations(int count);
    /// How many forced failures remain on the calling thread.
    static int GetPendingFailures();
};

/// Zeroed memory for count * size bytes; logs "Size overflow in allocator." and
/// returns null when the product overflows.
void* LowLevelCAllocate(size_t count, size_t size);

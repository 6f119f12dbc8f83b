/*
 * Zeroes the common counters and numbers allocators from one process-wide atomic, so constructors
 * running on different threads do not draw the same identifier.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"

#include <atomic>

namespace
{
// Identifiers start above 16; the first allocator of the process gets 17.
std::atomic<uint32_t> g_NextAllocatorIdentifier(16);
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(++g_NextAllocatorIdentifier)
    , m_NumAllocations(0)
    , m_TotalAllocatedBytes(0)
    , m_TotalReservedBytes(0)
    , m_PeakAllocatedBytes(0)
    , m_BookKeepingMemoryUsage(0)
{
}

bool BaseAllocator::TryDeallocate(void* p)
{
    // Both calls are virtual: the derived class's own Contains decides, and a pointer it rejects
    // never reaches its Deallocate.
    if (!Contains(p))
        return false;
    Deallocate(p);
    return true;
}

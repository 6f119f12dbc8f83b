#pragma once

#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

// Sanitizer builds (ORVEL_SYSTEM_HEAP) take every block of a built-in label
// from the system heap: tests of which allocator serves a label, or of the
// totals an allocator keeps for the manager's blocks, do not apply there.
#if defined(ORVEL_SYSTEM_HEAP)
constexpr bool kBlocksFromSystemHeap = true;
#define SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP() GTEST_SKIP() << "blocks come from the system heap in this build"
#else
constexpr bool kBlocksFromSystemHeap = false;
#define SKIP_WHERE_BLOCKS_COME_FROM_THE_SYSTEM_HEAP() (void)0
#endif

/// Whether a block the manager handed out is where it puts it: in allocator,
/// or, where blocks come from the system heap, in no allocator at all.
inline bool HeldBy(BaseAllocator* allocator, const void* p)
{
    if (kBlocksFromSystemHeap)
        return GetMemoryManager().GetAllocatorContainingPtr(p) == nullptr;
    return allocator != nullptr && allocator->Contains(p);
}

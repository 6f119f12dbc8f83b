#pragma once

// The thread-region paths of the thread-safe linear allocator, inline: the
// memory manager's TempJobAlloc entries include this so that an allocation or a
// release in the calling thread's region costs no call.

#include <atomic>
#include <cstddef>
#include <cstring>

#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"

// A thread's region of one allocator's active block. Its thread cuts the
// region, bumps through [begin, end) and counts in live its allocations there
// less its own frees of them; the statistics and the choice of a new active
// block read the record under the allocator's mutex. The thread gives the
// region up by moving the state from kHeld to kNone, the allocator takes it
// back by moving it from kHeld to kTakingBack: whoever moves it first owns the
// region's counts.
//
// What an allocation or a release in the region reads and writes (owner to end)
// fills one 64-byte line of its own, the record starting a line.
struct alignas(64) ThreadsafeLinearAllocator::ThreadRegion
{
    enum State
    {
        kNone,
        /// The thread allocates from the region.
        kHeld,
        /// The allocator is checking whether the region's block is drained.
        kTakingBack,
        /// The allocator took the region back (its counts went to the block).
        kTakenBack
    };

    std::atomic<ThreadsafeLinearAllocator*> owner{nullptr};
    std::atomic<int> state{kNone};
    std::atomic<int> block{-1};
    std::atomic<char*> cursor{nullptr};
    /// Where the thread's next allocation in the region is written. The cursor
    /// above counts the region's bytes as the block's layout takes them (the
    /// statistics and the region's end go by it); the bytes of the thread's
    /// latest allocation, once the thread has freed it, are written again by
    /// its next one, so that a thread that takes and frees one block at a time
    /// keeps writing the same lines of its own instead of fresh ones (lines
    /// that another thread's region wrote when the block was used before).
    /// Never past the cursor. Its thread only (the allocator clears it).
    std::atomic<char*> reuse{nullptr};
    /// The thread's latest allocation in the region while it is live; null after its free.
    std::atomic<char*> latest{nullptr};
    std::atomic<int64_t> live{0};
    std::atomic<char*> begin{nullptr};
    std::atomic<char*> end{nullptr};
    /// The live count that the allocator read while taking the region back (under its mutex).
    int64_t takenLive = 0;
    /// The size of the thread's next region (its thread only).
    size_t nextBytes = 0;
    ThreadRegion* prev = nullptr;
    ThreadRegion* next = nullptr;
};
static_assert(offsetof(ThreadsafeLinearAllocator::ThreadRegion, end) + sizeof(char*) <= 64,
              "a thread region's allocation and release paths read one line");

/// The calling thread's region record, whichever allocator it serves; null before its first use.
extern __thread ThreadsafeLinearAllocator::ThreadRegion* g_LinearThreadRegion __attribute__((tls_model("initial-exec")));

inline void* ThreadsafeLinearAllocator::WriteHeader(char* base, size_t size, size_t align, uint32_t owner)
{
    char* p = base + align + 15;
    p -= (align & (align - 1)) == 0 ? (uintptr_t)p & (align - 1) : (uintptr_t)p % align;
    // The size, then the offset and owner word with the tag above it: two stores.
    const uint64_t size64 = size;
    const uint64_t infoAndTag = (((uint32_t)(p - base) << 9) | owner) | ((uint64_t)kLiveTag << 32);
    memcpy(p - 16, &size64, sizeof(size64));
    memcpy(p - 8, &infoAndTag, sizeof(infoAndTag));
    return p;
}

inline void* ThreadsafeLinearAllocator::AllocateFromThreadRegion(size_t size, size_t align)
{
    ThreadRegion* region = g_LinearThreadRegion;
    if (region == nullptr || region->owner.load(std::memory_order_relaxed) != this ||
        region->state.load(std::memory_order_relaxed) != ThreadRegion::kHeld || size >= m_BlockSize ||
        align > kMaxAlign)
        return nullptr;
    const int index = region->block.load(std::memory_order_relaxed);
    char* cursor = region->cursor.load(std::memory_order_relaxed);
    char* base = region->reuse.load(std::memory_order_relaxed);
    char* end = region->end.load(std::memory_order_relaxed);
    const size_t need = size + align + 15;
    if (index != m_ActiveBlockIndex.load(std::memory_order_relaxed) || (size_t)(end - cursor) < need)
        return nullptr;
    // Counted before the state is read again: an allocator taking the region
    // back either sees this count or is seen here. Where the allocator can make
    // every thread pass a barrier (ProcessMemoryBarrier), the count and the read
    // need no fence of their own.
    bool held;
    if (s_ClaimWithoutFence.load(std::memory_order_relaxed))
    {
        region->live.store(region->live.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        held = region->state.load(std::memory_order_relaxed) == ThreadRegion::kHeld;
    }
    else
    {
        region->live.fetch_add(1);
        held = region->state.load() == ThreadRegion::kHeld;
    }
    if (__builtin_expect(!held, 0))
    {
        // The allocator is taking the region back: the count is undone (the
        // allocator reads it once, with or without this allocation) and the
        // request goes the long way.
        region->live.store(region->live.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return nullptr;
    }
    region->cursor.store(cursor + need, std::memory_order_relaxed);
    region->reuse.store(base + need, std::memory_order_relaxed);
#if defined(__x86_64__)
    // The header lines a few allocations ahead are fetched for writing now:
    // when the block was used before, other threads' regions wrote them, and
    // taking each line over only when its header is written would hold up
    // every allocation (PREFETCHW; a no-op where the processor lacks it).
    char* ahead = base + 16 * need;
    if (ahead < end)
        __asm__ volatile("prefetchw (%0)" : : "r"(ahead));
#endif
    char* p = (char*)WriteHeader(base, size, align, (uint32_t)index << 1);
    region->latest.store(p, std::memory_order_relaxed);
    return p;
}

inline void ThreadsafeLinearAllocator::ReuseIfLatest(ThreadRegion* region, void* p, uint32_t info)
{
    if (region->latest.load(std::memory_order_relaxed) == p)
    {
        region->reuse.store((char*)p - (info >> 9), std::memory_order_relaxed);
        region->latest.store(nullptr, std::memory_order_relaxed);
    }
}

inline bool ThreadsafeLinearAllocator::IsInThreadRegion(const ThreadRegion* region, const void* p, int index) const
{
    if (region == nullptr || region->owner.load(std::memory_order_relaxed) != this ||
        region->block.load(std::memory_order_relaxed) != index ||
        (const char*)p < region->begin.load(std::memory_order_relaxed) ||
        (const char*)p >= region->end.load(std::memory_order_relaxed))
        return false;
    const int state = region->state.load(std::memory_order_relaxed);
    return state == ThreadRegion::kHeld || state == ThreadRegion::kTakingBack;
}

inline bool ThreadsafeLinearAllocator::DeallocateToThreadRegion(void* p)
{
    ThreadRegion* region = g_LinearThreadRegion;
    const uint32_t info = *(const uint32_t*)((const char*)p - 8);
    if ((info & 1) != 0 || !IsInThreadRegion(region, p, (int)((info >> 1) & 0xFF)) ||
        m_ActiveBlockIndex.load(std::memory_order_relaxed) == -1)
        return false;
    *(uint32_t*)((char*)p - 4) = kReleasedTag;
    ReuseIfLatest(region, p, info);
    region->live.store(region->live.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    return true;
}

#pragma once

// The bucket allocator's thread-cache paths, inline: the memory manager's
// small-block entries include this so that an allocation or free served by the
// calling thread's magazine costs no call.

#include <atomic>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/AtomicNode.h"

// One thread's magazines for the allocator that owns it. Only the thread
// touches the magazines; the in-use counts are read by any thread summing the
// statistics, under the registry lock.
struct BucketAllocator::ThreadCache
{
    std::atomic<BucketAllocator*> owner{nullptr};
    int count[kMaxCachedBuckets] = {};
    /// Allocations less frees made through this cache, per bucket.
    std::atomic<int64_t> used[kMaxCachedBuckets] = {};
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;
    /// The magazines: the addresses of free slots, the next one handed out on
    /// top. Held apart from the slots, a pop does not wait for a load from the
    /// slot before it (freed in any order, the slots of a live set are spread
    /// over lines that are rarely still in the nearest cache); the shared
    /// batches are linked through the slots, as they move between threads.
    void* slots[kMaxCachedBuckets][kCacheCapacity];
};

/// The calling thread's cache, whichever allocator owns it; null before its first use.
extern __thread BucketAllocator::ThreadCache* g_BucketThreadCache __attribute__((tls_model("initial-exec")));

/// The link between the slots of one batch or magazine: the slot's first data word.
inline AtomicNode*& BucketBatchLink(AtomicNode* slot)
{
    return *(AtomicNode**)&slot->data[0];
}

/// Whether the top depth slots of a magazine holding count slots hold slot
/// (for debug assertions: a slot freed twice is nearly always freed again soon).
inline bool BucketMagazineHolds(void* const* slots, int count, const void* slot, int depth)
{
    for (int i = count - 1; i >= 0 && i >= count - depth; --i)
        if (slots[i] == slot)
            return true;
    return false;
}

inline BucketAllocator::ThreadCache* BucketAllocator::GetThreadCache()
{
    ThreadCache* cache = g_BucketThreadCache;
    if (__builtin_expect(cache != nullptr && cache->owner.load(std::memory_order_relaxed) == this, 1))
        return cache;
    return AttachThreadCache();
}

inline void* BucketAllocator::AllocateFromThreadCache(int index)
{
    ThreadCache* cache = g_BucketThreadCache;
    if (cache == nullptr || cache->owner.load(std::memory_order_relaxed) != this || cache->count[index] == 0)
        return nullptr;
    const int count = cache->count[index] - 1;
    cache->count[index] = count;
    std::atomic<int64_t>& used = cache->used[index];
    used.store(used.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return cache->slots[index][count];
}

inline bool BucketAllocator::DeallocateToThreadCache(void* p)
{
    ThreadCache* cache = g_BucketThreadCache;
    if (cache == nullptr || cache->owner.load(std::memory_order_relaxed) != this)
        return false;
    // A slot in the cache line of its chunk's size word goes back to the shared
    // stack: reused from a magazine, its writes would make every thread that
    // frees into the chunk miss on that word.
    if (IsBesideChunkWord(p))
        return false;
    const int index = GetBucketIndexOfSize(GetChunkBucketSize(p));
    const int count = cache->count[index];
    if (count == kCacheCapacity)
        return false;
    // A slot freed twice would go to two owners, and once it is in a shared
    // batch the link the second owner writes over breaks the batch where it is
    // next walked, far from the fault: stop at the fault.
    DebugAssert(!BucketMagazineHolds(cache->slots[index], count, p, kDoubleFreeCheckDepth));
    cache->slots[index][count] = p;
    cache->count[index] = count + 1;
    std::atomic<int64_t>& used = cache->used[index];
    used.store(used.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return true;
}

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
    /// The magazines: free slots linked through their first data word (as the
    /// shared batches are), so that a batch moves in or out at the cost of one link.
    AtomicNode* head[kMaxCachedBuckets] = {};
    /// Allocations less frees made through this cache, per bucket.
    std::atomic<int64_t> used[kMaxCachedBuckets] = {};
    ThreadCache* prev = nullptr;
    ThreadCache* next = nullptr;
};

/// The calling thread's cache, whichever allocator owns it; null before its first use.
extern __thread BucketAllocator::ThreadCache* g_BucketThreadCache __attribute__((tls_model("initial-exec")));

/// The link between the slots of one batch or magazine: the slot's first data word.
inline AtomicNode*& BucketBatchLink(AtomicNode* slot)
{
    return *(AtomicNode**)&slot->data[0];
}

/// Whether the first depth slots of the magazine starting at head hold slot
/// (for debug assertions: a slot freed twice is nearly always freed again soon).
inline bool BucketMagazineHolds(AtomicNode* head, const void* slot, int depth)
{
    for (AtomicNode* node = head; node != nullptr && depth > 0; node = BucketBatchLink(node), --depth)
        if (node == slot)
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
    AtomicNode* slot = cache->head[index];
    cache->head[index] = BucketBatchLink(slot);
    --cache->count[index];
    std::atomic<int64_t>& used = cache->used[index];
    used.store(used.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return slot;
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
    if (cache->count[index] == kCacheCapacity)
        return false;
    // A slot freed twice would go to two owners, and the link the second one
    // writes over would break the magazine where it is next walked (at the
    // latest when the thread ends), far from the fault: stop at the fault.
    DebugAssert(!BucketMagazineHolds(cache->head[index], p, kDoubleFreeCheckDepth));
    AtomicNode* slot = (AtomicNode*)p;
    BucketBatchLink(slot) = cache->head[index];
    cache->head[index] = slot;
    ++cache->count[index];
    std::atomic<int64_t>& used = cache->used[index];
    used.store(used.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    return true;
}

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Serves small blocks from fixed-size buckets without locks. Each bucket keeps
/// a lock-free stack of free slots of one size; slots are cut from 16 KiB chunks
/// and chunks from a few large blocks. Every chunk starts on a 16 KiB boundary
/// with its bucket's size, so a block's size is found from its address alone.
///
/// With thread caches on (EnableThreadCaches), each thread keeps a small
/// magazine of free slots per bucket in front of the shared stacks and moves
/// slots between the two in batches; its counts of blocks in use are kept per
/// thread and summed when asked. A thread's magazines go back to the shared
/// stacks when it ends (or calls ThreadCleanup).
class BucketAllocator : public BaseAllocator
{
public:
    enum
    {
        kChunkSize = 16384,
        /// The chunk cursor keeps the large block index in its low 8 bits.
        kMaxLargeBlocksLimit = 256,
        /// Slots moved between a thread's magazine and the shared stacks at once.
        kCacheBatch = 32,
        /// Slots a thread's magazine holds per bucket. Slots that go back to the
        /// shared stacks are mostly taken by other threads, and every slot of a
        /// batch another thread freed costs a cache miss on its link when it is
        /// handed out: a thread that keeps a few hundred blocks of a size alive
        /// (objects of a frame) keeps their slots to itself.
        kCacheCapacity = 8 * kCacheBatch,
        /// Slots of a magazine the check for a slot freed twice walks (debug assertions).
        kDoubleFreeCheckDepth = 2 * kCacheBatch,
        /// Thread caches serve at most this many buckets.
        kMaxCachedBuckets = 8,
        /// The cache line that holds a chunk's size word.
        kChunkWordLine = 64
    };

    BucketAllocator(const char* name, size_t granularity, size_t bucketCount, size_t largeBlockSize,
                    size_t maxLargeBlocks);
    ~BucketAllocator() override;

    /// A slot of the smallest bucket that holds size; null when size exceeds the
    /// largest bucket, align exceeds 16 or the bucket can no longer grow.
    void* Allocate(size_t size, int align) override;
    /// Keeps p while its bucket holds size, else moves it to a larger bucket
    /// (null, p untouched, when no bucket fits).
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    /// True when p lies in one of the large blocks.
    bool Contains(const void* p) const override { return ContainsInline(p); }
    /// Contains without the virtual call, for the memory manager's fast path.
    bool ContainsInline(const void* p) const
    {
        // The first large block, held in the allocator itself, is one compare
        // pair away (written before the allocator serves anything).
        if (p >= m_FirstBlockStart && p < m_FirstBlockEnd)
            return true;
        const int count = m_LargeBlockCount.load(std::memory_order_acquire);
        for (int i = 1; i < count; ++i)
        {
            if (p >= m_LargeBlocks[i].start && p < m_LargeBlocks[i].end)
                return true;
        }
        return false;
    }
    /// The allocation and free of this class without the virtual call.
    void* AllocateSmall(size_t size, int align);
    void DeallocateSmall(void* p);
    /// A slot of bucket index from the calling thread's magazine, or null when the
    /// magazine is empty or the thread's cache does not belong to this allocator
    /// (BucketAllocatorInline.h).
    __attribute__((always_inline)) inline void* AllocateFromThreadCache(int index);
    /// Puts p in the calling thread's magazine; false when the magazine is full or
    /// the thread's cache does not belong to this allocator (BucketAllocatorInline.h).
    __attribute__((always_inline)) inline bool DeallocateToThreadCache(void* p);
    /// The bucket size of p's chunk; 0 when p is not in a large block.
    size_t GetPtrSize(const void* p) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override { return 0; }

    /// Turns the per-thread magazines on (before the first allocation). One
    /// allocator at a time serves a thread from its cache; a thread whose cache
    /// belongs to another allocator uses the shared stacks.
    void EnableThreadCaches();
    bool HasThreadCaches() const { return m_ThreadCaches; }
    /// Returns the calling thread's cached slots to the shared stacks.
    void ThreadCleanup() override;
    /// Slots of bucket index held in the calling thread's magazine (tests).
    int GetThreadCachedCount(int index) const;

    /// (size + 15) rounded down to a multiple of 16.
    static int GetRealBucketSize(int size) { return (size + 15) & ~15; }
    int GetMaxBucketSize() const { return m_MaxBucketSize; }
    int GetBucketCount() const { return (int)m_Buckets.size(); }
    /// The bucket a request of size bytes goes to.
    int GetBucketIndex(size_t size) const { return size == 0 ? 0 : (int)((size - 1) >> m_BucketGranularityBits); }
    /// Number of chunks cut for a bucket so far.
    int GetBucketChunkCount(int index) const;
    /// False once the bucket has failed to get a chunk.
    bool CanBucketGrow(int index) const;

    struct ThreadCache;

private:
    struct Buckets;
    struct LargeBlock
    {
        char* start;
        char* end;
        char* firstChunk;
    };

    /// Cuts the next chunk of the current large block for bucket (or takes a new large block).
    bool AddMoreBuckets(Buckets* bucket);
    /// Cuts chunk into slots of bucket and pushes them on its stack.
    void AddBlockToBuckets(Buckets* bucket, void* chunk, int chunkSize);
    /// Takes a new large block from the system; false at the maximum or when refused.
    bool AddLargeBlock();
    int GetBucketIndexOfSize(uint32_t bucketSize) const
    {
        return bucketSize == 0 ? 0 : (int)((bucketSize - 1) >> m_BucketGranularityBits);
    }
    /// True for a slot in the cache line of its chunk's size word.
    static bool IsBesideChunkWord(const void* p)
    {
        return ((uintptr_t)p & (uintptr_t)(kChunkSize - 1)) < (uintptr_t)kChunkWordLine;
    }
    static uint32_t GetChunkBucketSize(const void* p)
    {
        return *(const uint32_t*)((uintptr_t)p & ~(uintptr_t)(kChunkSize - 1));
    }

    /// The shared-stack paths.
    void* AllocateShared(Buckets* bucket);
    void DeallocateShared(Buckets* bucket, void* p);
    /// Fills an empty magazine; false when the bucket has no slot left.
    bool RefillMagazine(ThreadCache* cache, int index);
    /// Pushes count slots of the magazine, from its bottom, back as shared batches.
    void FlushMagazine(ThreadCache* cache, int index, int count);
    /// The calling thread's cache for this allocator, or null.
    inline ThreadCache* GetThreadCache();
    ThreadCache* AttachThreadCache();
    void NoteOutOfStacks(Buckets* bucket, int count);
    struct ThreadCacheHolder;
    void ReleaseThreadCache(ThreadCache* cache, bool detach);

    // Held beside its shift, which is what the lookups use.
    [[maybe_unused]] uint32_t m_BucketGranularity;
    int m_BucketGranularityBits;
    int m_MaxBucketSize;
    int m_LargeBlockSize;
    LargeBlock* m_LargeBlocks;
    /// m_LargeBlocks[0]'s range (null before it exists).
    const char* m_FirstBlockStart;
    const char* m_FirstBlockEnd;
    std::atomic<int> m_LargeBlockCount;
    std::atomic<uint32_t> m_ChunkCursor;
    int m_MaxLargeBlocks;
    dynamic_array<Buckets*> m_Buckets;
    Mutex m_NewLargeBlockMutex;
    bool m_ThreadCaches;
};

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

/// Serves short-lived memory (label TempJobAlloc) that any thread allocates and
/// releases. It bump-allocates from one active block with atomic additions, so
/// concurrent allocations take no lock; a block is reused as a whole once every
/// allocation in it has been released. When no block can be had, requests
/// overflow to label TempOverflow.
///
/// With thread regions on (EnableThreadRegions), a thread takes a region of the
/// active block at once (its first just the request, each next one twice the
/// last, up to an eighth of a block, a quarter for requests of 2 KiB or more)
/// and bumps through it alone; its allocations and its own frees in the region
/// are counted on the thread and added to the block when the region is given up
/// (when it is used up, when the block is no longer active, or when the thread
/// ends or calls ThreadCleanup), its unused rest going back to the block when
/// nothing was cut after it. A region keeps its block from being reset; a block
/// whose allocations are all released counts as drained all the same: choosing
/// a new active block takes the idle regions of a drained block back from their
/// threads. The live counts and used bytes that the statistics report are the
/// block's with the regions added in (the unused rest of a held region does not
/// count as used): on one thread they are exactly those of the shared block;
/// with several, the rest of a region given up after another thread cut its own
/// stays used until the block drains, as the bytes of a request that did not
/// fit do.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    enum
    {
        /// A block's index lives in 8 bits of each allocation's header.
        kMaxBlocksLimit = 256
    };
    /// The tag at p - 4 of a live allocation and of a released one.
    static const uint32_t kLiveTag = 0xCACEF00D;
    static const uint32_t kReleasedTag = 0xCDCDCDCD;
    /// The largest alignment: the offset to the region start sits above 9 flag
    /// bits of a 32-bit header word.
    static const size_t kMaxAlign = ((size_t)1 << 23) - 16;

    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    /// Keeps p when it is large enough and aligned, else moves it (null, p untouched, on failure).
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    /// The size that was asked for.
    size_t GetPtrSize(const void* p) const override;

    /// Used bytes (headers and alignment included) of every block with a live allocation.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;

    /// Turns the per-thread regions on (before the first allocation). One
    /// allocator at a time serves a thread from a region; a thread whose region
    /// belongs to another allocator allocates from the shared block.
    void EnableThreadRegions();
    bool HasThreadRegions() const { return m_ThreadRegions; }
    /// Gives up the calling thread's region: its counts go to its block.
    void ThreadCleanup() override;
    /// Bytes left in the calling thread's region of this allocator (tests).
    size_t GetThreadRegionRoom() const;
    /// Allocate in the calling thread's region, without the call
    /// (ThreadsafeLinearAllocatorInline.h): null when the region cannot serve
    /// the request. align is at least 16.
    __attribute__((always_inline)) inline void* AllocateFromThreadRegion(size_t size, size_t align);
    /// Deallocate of a block allocation in the calling thread's region, without
    /// the call: false (nothing done) for any other p, or while the allocator overflows.
    __attribute__((always_inline)) inline bool DeallocateToThreadRegion(void* p);

    int GetBlockCount() const { return m_BlockCount.load(); }
    /// Index of the block being allocated from; -1 while overflowing.
    int GetActiveBlockIndex() const { return m_ActiveBlockIndex.load(); }
    int GetOverflowAllocationCount() const { return m_OverflowAllocationCount.load(); }
    /// Used bytes and live allocations of one block (for tests and diagnostics).
    uint32_t GetBlockUsedBytes(int index) const;
    int GetBlockLiveAllocations(int index) const;

    struct ThreadRegion;

private:
    // One cache line per block: threads updating one block's counts do not
    // slow down those of another.
    struct alignas(64) Block
    {
        char* memory;
        std::atomic<uint32_t> usedBytes;
        /// Live allocations; each thread region on the block adds kRegionHold
        /// while it is held, so that the count cannot reach 0 under it.
        std::atomic<int64_t> liveAllocations;
    };
    struct ThreadRegionHolder;

    /// Makes a drained block (or a new one) the active block. Callers hold the mutex.
    bool SelectFreeBlock();
    /// Resets the used bytes of index when it is drained. Callers hold the mutex.
    bool ResetIfDrainedLocked(int index);
    /// Takes the mutex for a full active block index: a new active block, or
    /// overflowing (true: the caller overflows).
    bool SwitchFullBlock(int index);
    static inline void* WriteHeader(char* base, size_t size, size_t align, uint32_t owner);
    inline bool IsInThreadRegion(const ThreadRegion* region, const void* p, int index) const;
    /// The thread frees p, held in its region: p's bytes are written again by
    /// the thread's next allocation there when p is its latest.
    static inline void ReuseIfLatest(ThreadRegion* region, void* p, uint32_t info);
    void* AllocateShared(size_t size, size_t align, size_t need);
    void* AllocateOverflow(size_t size, size_t align, size_t need);
    /// Gives up the thread's region and cuts a new one.
    void* AllocateInNewRegion(ThreadRegion* region, size_t size, size_t align, size_t need);
    /// The shared release of a block allocation; the region path when the
    /// calling thread's region holds p.
    void ReleaseInBlock(void* p, int index);
    /// Makes a drained block active again while the allocator overflows.
    void ReviveIfOverflowing(int index);

    /// The calling thread's region record for this allocator, attached on first
    /// use; null when the thread's record serves another allocator or is gone.
    ThreadRegion* AttachThreadRegion();
    /// Gives up a held region, its counts going to its block; false when the
    /// allocator is taking it back (or has taken it: ClearRegion then).
    bool GiveUpRegion(ThreadRegion* region);
    static void ClearRegion(ThreadRegion* region);
    /// True when index has no live allocation; takes idle regions of a drained
    /// block back from their threads. Callers hold the mutex.
    bool IsBlockDrainedLocked(int index);
    bool TakeBackRegionsLocked(int index);
    /// Whether region is held on block index.
    static bool IsRegionOf(const ThreadRegion* region, int index);
    /// The live count and used bytes of a block with its threads' regions added in. Callers hold the mutex.
    int64_t BlockLiveLocked(int index) const;
    uint32_t BlockUsedLocked(int index) const;
    size_t GetRegionBytes(const ThreadRegion* region, size_t need) const;
    void DetachAllRegions();
    friend struct ThreadRegionHolder;
    void DetachRegion(ThreadRegion* region);

    /// Whether a thread region's allocation counts itself without a fence (the
    /// allocator makes every thread pass a barrier before it reads the counts).
    static std::atomic<bool> s_ClaimWithoutFence;

    Block* m_Blocks;
    void* m_BlockTable;
    std::atomic<int> m_ActiveBlockIndex;
    std::atomic<int> m_BlockCount;
    std::atomic<int> m_OverflowAllocationCount;
    uint32_t m_BlockSize;
    uint32_t m_MaxBlocks;
    bool m_ThreadRegions;
    /// The thread regions of this allocator, under the mutex.
    ThreadRegion* m_Regions;
    // The mutex is written on every lock: it keeps off the line that every
    // allocation reads.
    [[maybe_unused]] char m_Padding[64];
    mutable Mutex m_Mutex;
};

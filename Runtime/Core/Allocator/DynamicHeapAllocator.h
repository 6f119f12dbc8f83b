#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class BucketAllocator;

/// The general-purpose heap: blocks are carved out of pools, each pool one large
/// system block managed by a TLSF heap; requests that are large compared with a
/// pool go straight to the system allocator. A pool is made when none has room
/// and released as soon as its last block is freed. Small requests are offered
/// to the bucket allocator first when one is given.
template<class LLAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(unsigned int poolSize, size_t splitSize, bool useLocking, BucketAllocator* bucket,
                         const char* name);
    /// Releases every pool; large allocations are left alone.
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    /// Resizes p; on failure returns null and leaves p as it was.
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    /// The TLSF block size of a pool block, the requested size of a large allocation.
    size_t GetPtrSize(const void* p) const override;
    /// Checks every pool's TLSF heap; false when one is inconsistent.
    bool CheckIntegrity() override;

    // The counters, read under the lock their writers hold (another thread
    // may be allocating from a locking heap while the main thread reads them).
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;
    int GetNumberOfAllocations() const override;

    /// TLSF walkers: count free (used) blocks into counts[min(log2 size, n - 1)] of a BlockCounts.
    struct BlockCounts { int* counts; int n; };
    static void FreeBlockCount(void* ptr, size_t size, int used, void* user);
    static void UsedBlockCount(void* ptr, size_t size, int used, void* user);
    static void ValidateTlsfAllocation(void* ptr, size_t size, int used, void* user);

    /// Number of pools in both lists.
    int GetPoolCount() const;
    /// Number of live large allocations.
    int GetLargeAllocationCount() const;
    size_t GetPoolSize() const { return m_RequestedPoolSize; }

private:
    struct PoolLinks
    {
        PoolLinks* prev;
        PoolLinks* next;
    };
    struct PoolElement : PoolLinks
    {
        void* tlsfPool;
        void* memory;
        uint32_t size;
        uint32_t allocationCount;
        uint32_t populatedEnd; // offset up to which the pool's pages were made resident at once
        bool Contains(const void* p) const { return p >= memory && p < (const char*)memory + size; }
    };
    struct LargeAllocations
    {
        LargeAllocations* next;
        char* allocation;
        void* userPtr;
        size_t allocationSize;
        size_t requestedSize;
    };

    void Lock() const;
    void Unlock() const;
    bool NeedsLockForQueries() const;
    /// The value of a counter, read under the lock when the queries need it.
    template<class T>
    T ReadCounter(const T& counter) const;
    PoolLinks& GetPoolList(size_t alignedSize) { return alignedSize < m_SplitLimit ? m_SmallTLSFPools : m_LargeTLSFPools; }
    PoolElement* GetActivePool(size_t alignedSize);
    PoolElement* FindPoolFromPtr(const void* p) const;
    LargeAllocations* FindLargeAllocation(const void* p) const;
    static void LinkFront(PoolLinks& list, PoolElement* pool);
    static void Unlink(PoolElement* pool);
    void ReleasePool(PoolElement* pool);
    static void PopulateAhead(PoolElement* pool, void* block);
    void* AllocateLarge(size_t size, int align);
    void UpdatePeak();

    BucketAllocator* m_BucketAllocator;
    size_t m_SplitLimit;
    PoolLinks m_SmallTLSFPools;
    PoolLinks m_LargeTLSFPools;
    mutable Mutex m_DHAMutex;
    bool m_UseLocking;
    size_t m_RequestedPoolSize;
    LargeAllocations* m_FirstLargeAllocation;
};

class LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;

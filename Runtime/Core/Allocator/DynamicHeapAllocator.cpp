/*
 * Serves requests from TLSF pools taken from the low-level allocator, and those the pools cannot
 * take from single blocks kept in a list of records. Allocate tries the buckets, the active pool,
 * the other pools of the same list, a new pool and at last AllocateLarge; TryDeallocate looks for
 * the owner in the order buckets, pools, records. Without locking, one thread may change the heap,
 * yet edits of the lists still take m_DHAMutex, because other threads walk them in Contains and
 * GetPtrSize. With locking, the same mutex is taken again inside Lock(), so it has to be
 * recursive.
 */
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/PagePopulation.h"
#include "Runtime/Core/Allocator/tlsf/tlsf.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// Between the five attempts lie four waits, with the arguments 0.05, 0.10, 0.15 and 0.20 to
// Thread::Sleep. The heap's lock, where it is used, stays held throughout.
const int kLargeAllocationAttempts = 5;

int FloorLog2(size_t value)
{
    return value ? 63 - __builtin_clzll((unsigned long long)value) : 0;
}

// Pools and headers work with power-of-two alignments; others (48, say) are raised to the next one.
int HeapPowerOfTwoAlignment(int align)
{
    if (align <= 1)
        return 1;
    if ((align & (align - 1)) == 0)
        return align;
    // For 48, FloorLog2 gives 5 and the result is 1 << 6 = 64. From 1 << 30 on the result stays at
    // 1 << 30, since the next power does not fit an int.
    return align >= (1 << 30) ? (1 << 30) : 1 << (FloorLog2((size_t)align) + 1);
}

// Rounds a request up to the TLSF second-level step of its class, so that the
// search can take the first block of a class without a fit test. False on overflow.
bool RoundToSecondLevelStep(size_t& alignedSize)
{
    if (alignedSize < 33)
        return true;
    // For 1000 bytes, 1000 / 32 is 31, so the step is 16 and the request becomes 1008. From 33 to
    // 63 the step is 1 and nothing changes.
    const size_t step = (size_t)1 << FloorLog2(alignedSize / 32);
    if (alignedSize > SIZE_MAX - (step - 1))
        return false;
    alignedSize = (alignedSize + step - 1) & ~(step - 1);
    return true;
}

// The block to ask a pool for. Blocks carry an 8-byte header, so an aligned block
// whose size is a multiple of the alignment leaves the next block's user pointer
// 8 bytes off; the pool then pads the block up to the next aligned pointer. Asking
// for the largest size below the aligned one that ends exactly 8 bytes before an
// aligned address (232 rather than 240 for 16-byte alignment) keeps such runs
// back to back without the padding. Kept only while that size is on its class's
// second-level step; otherwise the aligned size stands.
size_t PoolRequestSize(size_t size, size_t align, size_t alignedSize)
{
    const size_t header = 8;
    // Up to alignment 8 the header does not push the next block off its alignment. The second test
    // keeps the sum below from wrapping.
    if (align <= header || alignedSize > SIZE_MAX - 2 * align)
        return alignedSize;
    size_t tight = ((size + header + align - 1) & ~(align - 1)) - header;
    // At alignment 16, a size of 230 gives 232, which is on its step of 4 and is taken. A size of
    // 1000 gives 1000 at first, but the step of 16 raises it to 1008, which no longer ends 8 bytes
    // before an aligned address, so alignedSize stands. A size of 235 gives 248, more than the
    // aligned 240, and is dropped too.
    if (!RoundToSecondLevelStep(tight) || ((tight + header) & (align - 1)) != 0 || tight > alignedSize)
        return alignedSize;
    return tight;
}

// A pool's blocks are carved from its front towards its end, so a heap that
// serves many requests in a row (a large instantiate) touches its fresh pages
// one after another, each a fault of its own. Instead, when a block reaches past
// what was made resident, the next stretch of the pool is made resident in one
// call: an eighth of what the pool has used so far, from 8 KiB up to 128 KiB,
// never the pool's reserve, so that the resident memory stays that of the
// blocks served (a heap that serves little keeps little ahead).
const size_t kMinPopulateStretch = 8 * 1024;
const size_t kMaxPopulateStretch = 128 * 1024;
// The pool writes the next block's header just past a block it splits.
const size_t kNextHeaderBytes = 32;

// Counts a block in the slot of its power of two; the last slot also takes everything larger. With
// 8 slots, a block of 100 bytes goes to slot 6 and one of 1000, whose logarithm is 9, to slot 7.
void CountBlock(size_t size, void* user)
{
    typedef DynamicHeapAllocator<LowLevelAllocator>::BlockCounts BlockCounts;
    BlockCounts* counts = (BlockCounts*)user;
    if (counts == nullptr || counts->counts == nullptr || counts->n <= 0)
        return;
    int index = FloorLog2((uint32_t)size);
    if (index > counts->n - 1)
        index = counts->n - 1;
    counts->counts[index]++;
}
}

template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(unsigned int poolSize, size_t splitSize, bool useLocking,
                                                        BucketAllocator* bucket, const char* name)
    : BaseAllocator(name)
    , m_BucketAllocator(bucket)
    , m_SplitLimit(splitSize)
    , m_UseLocking(useLocking)
    , m_RequestedPoolSize(poolSize)
    , m_FirstLargeAllocation(nullptr)
{
    // An empty list is a ring of its head alone, so linking and unlinking need no null tests, and
    // a walk ends on returning to the head.
    m_SmallTLSFPools.prev = m_SmallTLSFPools.next = &m_SmallTLSFPools;
    m_LargeTLSFPools.prev = m_LargeTLSFPools.next = &m_LargeTLSFPools;
}

template<class LLAllocator>
DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_DHAMutex);
    PoolLinks* lists[2] = { &m_SmallTLSFPools, &m_LargeTLSFPools };
    for (PoolLinks* list : lists)
    {
        while (list->next != list)
        {
            PoolElement* pool = static_cast<PoolElement*>(list->next);
            Unlink(pool);
            tlsf_destroy(pool->tlsfPool);
            LLAllocator::Free(pool->memory, pool->size);
            LLAllocator::Free(pool, sizeof(PoolElement));
        }
    }
}

// Does nothing for a heap made without locking; allocations and frees must then keep to one
// thread.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Lock() const
{
    if (m_UseLocking)
        m_DHAMutex.Lock();
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Unlock() const
{
    if (m_UseLocking)
        m_DHAMutex.Unlock();
}

// In a heap without locking the main thread is the one that makes changes, so its own reads need
// no mutex; any other thread has to keep out of a list edit in progress.
template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::NeedsLockForQueries() const
{
    return m_UseLocking || !Thread::CurrentThreadIsMainThread();
}

template<class LLAllocator>
template<class T>
T DynamicHeapAllocator<LLAllocator>::ReadCounter(const T& counter) const
{
    if (!NeedsLockForQueries())
        return counter;
    Mutex::AutoLock lock(m_DHAMutex);
    return counter;
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetAllocatedMemorySize() const
{
    return ReadCounter(m_TotalAllocatedBytes);
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetReservedMemorySize() const
{
    return ReadCounter(m_TotalReservedBytes);
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetPeakAllocatedMemorySize() const
{
    return ReadCounter(m_PeakAllocatedBytes);
}

template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetBookKeepingMemorySize() const
{
    return ReadCounter(m_BookKeepingMemoryUsage);
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetNumberOfAllocations() const
{
    return (int)ReadCounter(m_NumAllocations);
}

// Of the pools left in the list, the front one was created or found to have room most recently.
template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement* DynamicHeapAllocator<LLAllocator>::GetActivePool(size_t alignedSize)
{
    PoolLinks& list = GetPoolList(alignedSize);
    return list.next == &list ? nullptr : static_cast<PoolElement*>(list.next);
}

template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement* DynamicHeapAllocator<LLAllocator>::FindPoolFromPtr(const void* p) const
{
    const PoolLinks* lists[2] = { &m_SmallTLSFPools, &m_LargeTLSFPools };
    for (const PoolLinks* list : lists)
        for (PoolLinks* it = list->next; it != list; it = it->next)
            if (static_cast<PoolElement*>(it)->Contains(p))
                return static_cast<PoolElement*>(it);
    return nullptr;
}

// Matches the exact pointer handed out; an address inside a large block is not found.
template<class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::LargeAllocations* DynamicHeapAllocator<LLAllocator>::FindLargeAllocation(const void* p) const
{
    for (LargeAllocations* it = m_FirstLargeAllocation; it; it = it->next)
        if (it->userPtr == p)
            return it;
    return nullptr;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::LinkFront(PoolLinks& list, PoolElement* pool)
{
    pool->prev = &list;
    pool->next = list.next;
    list.next->prev = pool;
    list.next = pool;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Unlink(PoolElement* pool)
{
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    pool->prev = pool->next = pool;
}

// Expects a pool without blocks. It leaves the list under the mutex before anything is destroyed,
// so that a query on another thread does not walk into freed memory. The counter is corrected
// before the element goes, as it needs pool->size.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ReleasePool(PoolElement* pool)
{
    {
        Mutex::AutoLock lock(m_DHAMutex);
        Unlink(pool);
    }
    tlsf_destroy(pool->tlsfPool);
    LLAllocator::Free(pool->memory, pool->size);
    m_TotalReservedBytes -= pool->size;
    LLAllocator::Free(pool, sizeof(PoolElement));
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::PopulateAhead(PoolElement* pool, void* block)
{
    // The offset from the pool's start that the block and the next header reach. A block that ends
    // at or below the mark lies in pages already dealt with, as happens when freed memory is
    // reused.
    const size_t end = (size_t)((char*)block - (char*)pool->memory) + tlsf_block_size(block) + kNextHeaderBytes;
    if (end <= pool->populatedEnd)
        return;
    // A large block may be reserved rather than filled: its pages fault in
    // where its owner writes, and only the small requests after it go ahead.
    if (tlsf_block_size(block) > kMinPopulateStretch)
    {
        pool->populatedEnd = (uint32_t)end;
        return;
    }
    size_t stretch = pool->populatedEnd / 8;
    // With a mark of 0 the stretch is 8 KiB, so an end of 1000 moves the mark to 9192; with a mark
    // of 512 KiB it is 64 KiB, and from 1 MiB on it stays at 128 KiB.
    stretch = stretch < kMinPopulateStretch ? kMinPopulateStretch : stretch > kMaxPopulateStretch ? kMaxPopulateStretch : stretch;
    size_t to = end + stretch;
    if (to > pool->size)
        to = pool->size;
    char* memory = (char*)pool->memory;
    // Both ends stay inside the pool: its first and last pages are its mapping's.
    PopulateForWrite(memory + pool->populatedEnd, to - pool->populatedEnd);
    pool->populatedEnd = (uint32_t)to;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::UpdatePeak()
{
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
}

template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Allocate(size_t size, int align)
{
    align = HeapPowerOfTwoAlignment(align);
    // Small requests are tried before Lock(), so one that the buckets serve does not touch the
    // heap's mutex.
    if (m_BucketAllocator && align <= 16 && size <= (size_t)m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, align))
            return p;
    }

    Lock();

    size_t alignedSize = 0;
    // Adding align - 1 could wrap around to a tiny size, which would then pass as a valid request.
    const bool sizeFits = size <= SIZE_MAX - (size_t)(align - 1);
    if (sizeFits)
        alignedSize = (size + align - 1) & ~(size_t)(align - 1);
    if (!sizeFits || !RoundToSecondLevelStep(alignedSize))
    {
        DebugStringToFile("Size overflow in allocator.", 0, "", 107, 17);
        Unlock();
        return nullptr;
    }
    const size_t poolRequest = PoolRequestSize(size, (size_t)align, alignedSize);

    PoolElement* servingPool = nullptr;
    void* block = nullptr;

    // The active pool first.
    if (m_RequestedPoolSize > size)
    {
        if (PoolElement* active = GetActivePool(alignedSize))
        {
            block = tlsf_memalign(active->tlsfPool, align, poolRequest);
            if (block)
                servingPool = active;
        }
    }

    // The two size limits make three ranges. With pools of 1 MiB, requests under 256 KiB may
    // search all pools of their list and open a new one; from there to just under 1 MiB only the
    // active pool is tried; 1 MiB and more goes straight to AllocateLarge.
    if (block == nullptr && size < m_RequestedPoolSize / 4)
    {
        // Every pool of the list, back to front; the one that serves moves to the front.
        PoolLinks& list = GetPoolList(alignedSize);
        for (PoolLinks* it = list.prev; it != &list; it = it->prev)
        {
            PoolElement* pool = static_cast<PoolElement*>(it);
            block = tlsf_memalign(pool->tlsfPool, align, poolRequest);
            if (block)
            {
                // Moved to the front so that it is tried first next time. The search has to end
                // here, since the move changes the links it follows.
                Mutex::AutoLock lock(m_DHAMutex);
                Unlink(pool);
                LinkFront(list, pool);
                servingPool = pool;
                break;
            }
        }

        if (block == nullptr)
        {
            // A new pool; when the system refuses, halve it down to just above twice the request.
            size_t n = m_RequestedPoolSize;
            void* memory = LLAllocator::Malloc(n);
            // For 100,000 bytes and pools of 1 MiB, the sizes tried are 1 MiB, 512 KiB and 256
            // KiB; half of the last, 131,072, is not above 200,000, so the request then falls
            // through to AllocateLarge.
            while (memory == nullptr && n / 2 > 2 * size)
            {
                n /= 2;
                memory = LLAllocator::Malloc(n);
            }
            if (memory)
            {
                void* tlsfPool = tlsf_create(memory, n);
                PoolElement* pool = tlsfPool ? (PoolElement*)LLAllocator::Malloc(sizeof(PoolElement)) : nullptr;
                if (pool == nullptr)
                {
                    LLAllocator::Free(memory, n);
                }
                else
                {
                    m_TotalReservedBytes += n;
                    pool->prev = pool->next = pool;
                    pool->tlsfPool = tlsfPool;
                    pool->memory = memory;
                    pool->size = (uint32_t)n;
                    pool->allocationCount = 0;
                    pool->populatedEnd = 0;
                    {
                        Mutex::AutoLock lock(m_DHAMutex);
                        LinkFront(list, pool);
                    }
                    block = tlsf_memalign(pool->tlsfPool, align, poolRequest);
                    if (block)
                        servingPool = pool;
                    else
                        ReleasePool(pool); // too small for the request: do not keep an empty pool
                }
            }
        }
    }

    if (block == nullptr)
    {
        void* p = AllocateLarge(size, align);
        Unlock();
        return p;
    }

    // This count decides when TryDeallocate gives the pool back. The bytes added below are the
    // block's real size, which is read again at the free, so both sides match.
    servingPool->allocationCount++;
    PopulateAhead(servingPool, block);
    m_TotalAllocatedBytes += tlsf_block_size(block);
    UpdatePeak();
    m_NumAllocations++;
    Unlock();
    return block;
}

// Called with the lock taken (when locking).
template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateLarge(size_t size, int align)
{
    const size_t rawSize = AllocationHeader::GetRawSize(size, align);
    void* raw = nullptr;
    for (int attempt = 1; attempt <= kLargeAllocationAttempts; ++attempt)
    {
        raw = LLAllocator::Malloc(rawSize);
        if (raw)
            break;
        if (attempt < kLargeAllocationAttempts)
        {
            printf_console("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                           attempt, (unsigned long long)size);
            Thread::Sleep(attempt * 0.05);
        }
    }
    if (raw == nullptr)
    {
        printf_console("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                       (unsigned long long)size);
        return nullptr;
    }

    // Without a record the block could not be found again at its free, so a failure here gives the
    // block back.
    LargeAllocations* record = (LargeAllocations*)LLAllocator::Malloc(sizeof(LargeAllocations));
    if (record == nullptr)
    {
        LLAllocator::Free(raw, rawSize);
        return nullptr;
    }

    // The request itself counts as reserved, and the surplus for header and alignment as
    // bookkeeping. The record keeps both sizes, so TryDeallocate can subtract the very same
    // amounts.
    m_TotalReservedBytes += size;
    record->allocation = (char*)raw;
    record->allocationSize = rawSize;
    record->requestedSize = size;
    record->userPtr = AllocationHeader::Write(raw, size, align);
    {
        Mutex::AutoLock lock(m_DHAMutex);
        record->next = m_FirstLargeAllocation;
        m_FirstLargeAllocation = record;
    }
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += rawSize - size;
    UpdatePeak();
    m_NumAllocations++;
    return record->userPtr;
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Deallocate(void* p)
{
    TryDeallocate(p);
}

// Null counts as handled. False tells the caller that the pointer belongs to none of this heap's
// pools or records and that nothing was changed; DualThreadAllocator relies on this to go on to
// the next possible owner.
template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    if (m_BucketAllocator && m_BucketAllocator->TryDeallocate(p))
        return true;

    Lock();
    PoolElement* pool = FindPoolFromPtr(p);
    if (pool == nullptr)
    {
        LargeAllocations* record = FindLargeAllocation(p);
        if (record == nullptr)
        {
            Unlock();
            return false;
        }
        m_TotalAllocatedBytes -= record->requestedSize;
        m_BookKeepingMemoryUsage -= record->allocationSize - record->requestedSize;
        m_NumAllocations--;
        {
            Mutex::AutoLock lock(m_DHAMutex);
            // Looks for the pointer that leads to the record, so the first entry needs no special
            // case. The record was found in this list just above, which guarantees that the loop
            // ends.
            LargeAllocations** link = &m_FirstLargeAllocation;
            while (*link != record)
                link = &(*link)->next;
            *link = record->next;
        }
        m_TotalReservedBytes -= record->requestedSize;
        LLAllocator::Free(record->allocation, record->allocationSize);
        LLAllocator::Free(record, sizeof(LargeAllocations));
        Unlock();
        return true;
    }

    // The size has to be read before tlsf_free, while p is still a block in use.
    m_TotalAllocatedBytes -= tlsf_block_size(p);
    m_NumAllocations--;
    pool->allocationCount--;
    tlsf_free(pool->tlsfPool, p);
    // An emptied pool goes back at once, even when it is the last of its list.
    if (pool->allocationCount == 0)
        ReleasePool(pool);
    Unlock();
    return true;
}

// Null comes back both for size 0, when p has been freed, and on failure, when p is still valid;
// the caller tells them apart by the size. A bucket or pool block is first resized by its own
// allocator; otherwise the content moves through Allocate and Deallocate, which take the mutex a
// second time when locking.
template<class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* p, size_t size, int align)
{
    align = HeapPowerOfTwoAlignment(align);
    if (p == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }

    if (m_BucketAllocator)
    {
        const size_t bucketSize = m_BucketAllocator->GetPtrSize(p);
        if (bucketSize != 0)
        {
            if (align <= 16 && size <= (size_t)m_BucketAllocator->GetMaxBucketSize())
            {
                if (void* q = m_BucketAllocator->Reallocate(p, size, align))
                    return q;
            }
            void* q = Allocate(size, align);
            if (q)
            {
                memcpy(q, p, bucketSize < size ? bucketSize : size);
                m_BucketAllocator->Deallocate(p);
            }
            return q;
        }
    }

    Lock();
    PoolElement* pool = FindPoolFromPtr(p);
    size_t oldSize;
    if (pool)
    {
        // Taken before the resize, because p may no longer be a block afterwards.
        oldSize = tlsf_block_size(p);
        const size_t alignedSize = (size + align - 1) & ~(size_t)(align - 1);
        if (alignedSize >= size)
        {
            if (void* q = tlsf_realloc_align(pool->tlsfPool, p, align, alignedSize))
            {
                // The new size is added before the old one is taken off, so the peak covers the
                // moment when both may exist: from a total of 1000, growing 100 to 200 peaks at
                // 1200 and settles at 1100. The block stays in its pool, so neither allocation
                // count changes.
                m_TotalAllocatedBytes += tlsf_block_size(q);
                UpdatePeak();
                m_TotalAllocatedBytes -= oldSize;
                Unlock();
                return q;
            }
        }
    }
    else
    {
        LargeAllocations* record = FindLargeAllocation(p);
        oldSize = record ? record->requestedSize : 0;
    }

    void* q = Allocate(size, align);
    if (q)
    {
        memcpy(q, p, oldSize < size ? oldSize : size);
        Deallocate(p);
    }
    Unlock();
    return q;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::Contains(const void* p) const
{
    if (m_BucketAllocator && m_BucketAllocator->Contains(p))
        return true;
    const bool lock = NeedsLockForQueries();
    if (lock)
        m_DHAMutex.Lock();
    const bool found = FindPoolFromPtr(p) != nullptr || FindLargeAllocation(p) != nullptr;
    if (lock)
        m_DHAMutex.Unlock();
    return found;
}

// For a pool block this is the size TLSF gave it, which can exceed the request; for a large one it
// is the requested size. Zero means that the pointer is unknown here.
template<class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator)
    {
        const size_t bucketSize = m_BucketAllocator->GetPtrSize(p);
        if (bucketSize != 0)
            return bucketSize;
    }
    const bool lock = NeedsLockForQueries();
    if (lock)
        m_DHAMutex.Lock();
    size_t size = 0;
    if (FindPoolFromPtr(p))
        size = tlsf_block_size(const_cast<void*>(p));
    else if (LargeAllocations* record = FindLargeAllocation(p))
        size = record->requestedSize;
    if (lock)
        m_DHAMutex.Unlock();
    return size;
}

template<class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::CheckIntegrity()
{
    // A damaged pool does not stop the loop, so one call checks every pool of both lists.
    Mutex::AutoLock lock(m_DHAMutex);
    bool consistent = true;
    PoolLinks* lists[2] = { &m_SmallTLSFPools, &m_LargeTLSFPools };
    for (PoolLinks* list : lists)
        for (PoolLinks* it = list->next; it != list; it = it->next)
            if (tlsf_check_heap(static_cast<PoolElement*>(it)->tlsfPool) != 0)
                consistent = false;
    for (PoolLinks* list : lists)
        for (PoolLinks* it = list->next; it != list; it = it->next)
            tlsf_walk_heap(static_cast<PoolElement*>(it)->tlsfPool, ValidateTlsfAllocation, nullptr);
    return consistent;
}

// Has the signature of a tlsf_walk_heap callback; user must point to a BlockCounts, which
// CountBlock fills.
template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::FreeBlockCount(void* /*ptr*/, size_t size, int used, void* user)
{
    if (!used)
        CountBlock(size, user);
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::UsedBlockCount(void* /*ptr*/, size_t size, int used, void* user)
{
    if (used)
        CountBlock(size, user);
}

template<class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::ValidateTlsfAllocation(void* /*ptr*/, size_t /*size*/, int /*used*/, void* /*user*/)
{
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetPoolCount() const
{
    Mutex::AutoLock lock(m_DHAMutex);
    int count = 0;
    const PoolLinks* lists[2] = { &m_SmallTLSFPools, &m_LargeTLSFPools };
    for (const PoolLinks* list : lists)
        for (const PoolLinks* it = list->next; it != list; it = it->next)
            ++count;
    return count;
}

template<class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetLargeAllocationCount() const
{
    Mutex::AutoLock lock(m_DHAMutex);
    int count = 0;
    for (const LargeAllocations* it = m_FirstLargeAllocation; it; it = it->next)
        ++count;
    return count;
}

// CountBlock casts to the BlockCounts of this very instantiation; another low-level allocator
// added here would bring a type of its own.
template class DynamicHeapAllocator<LowLevelAllocator>;

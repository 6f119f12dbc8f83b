#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

class BucketAllocator;

/// Main-heap blocks freed on other threads, queued until the main thread releases
/// them: the main heap has no lock, so only the main thread may free into it.
class DelayedPointerDeletionManager
{
public:
    /// mainAllocator releases the pending blocks; bufferAllocator holds the pending buffer.
    DelayedPointerDeletionManager(BaseAllocator* mainAllocator, BaseAllocator* bufferAllocator);
    ~DelayedPointerDeletionManager();
    DelayedPointerDeletionManager(const DelayedPointerDeletionManager&) = delete;
    DelayedPointerDeletionManager& operator=(const DelayedPointerDeletionManager&) = delete;

    /// Whether any queue exists in the process (a relaxed read: one made on
    /// another thread just now may be seen a frame later). The frame's
    /// maintenance of the dual allocators has nothing to do without one.
    static bool AnyExists() { return s_Live.load(std::memory_order_relaxed) != 0; }

    /// Queues p (any thread).
    void AddPointerToMainThreadDealloc(void* p);
    /// Releases every queued block through the main allocator (main thread).
    void CleanupPendingMainThreadPointers();
    /// Frees the pending buffer.
    void DeallocateLocalMemory();
    /// Plain read, no lock: a pointer queued just after the check waits for the next call.
    bool HasPending() const { return m_HasPendingPointers.load(std::memory_order_acquire) != 0; }

    uint32_t GetPendingCount() const { return m_PendingCount; }
    uint32_t GetCapacity() const { return m_Capacity; }
    /// Blocks held in the fixed spill list because the buffer could not grow.
    uint32_t GetSpilledCount() const { return m_SpilledCount; }

    /// Entries of the spill list that keeps blocks when the pending buffer cannot grow.
    static const uint32_t kSpillCapacity = 64;

private:
    /// Doubles the buffer (at least 128 entries). Callers hold the mutex.
    bool GrowPendingBuffer();

    void** m_PendingPointers;
    uint32_t m_PendingCount;
    uint32_t m_Capacity;
    std::atomic<int> m_HasPendingPointers;
    BaseAllocator* m_MainAllocator;
    BaseAllocator* m_BufferAllocator;
    Mutex m_Mutex;
    void* m_Spilled[kSpillCapacity];
    uint32_t m_SpilledCount;

    static std::atomic<int> s_Live;
};

/// Two heaps behind one label: one without a lock that only the main thread
/// allocates from, and a locking one shared by every other thread; small
/// requests go to the shared bucket allocator first. Blocks may be freed on any
/// thread: a main-heap block freed elsewhere is queued and released by the main
/// thread at its next allocation from the main heap or at frame maintenance.
template<class UnderlyingAllocator>
class DualThreadAllocator : public BaseAllocator
{
public:
    DualThreadAllocator(const char* name, BucketAllocator* bucket, BaseAllocator* mainHeap, BaseAllocator* threadHeap);
    ~DualThreadAllocator() override {}

    /// The main heap on the main thread, the thread heap on any other.
    BaseAllocator* GetCurrentAllocator();

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    /// Accepts every block of the bucket allocator and of both heaps; a main-heap
    /// block freed on another thread is queued for the main thread. False for a
    /// block that none of them holds, so the caller can find its real owner.
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    bool CheckIntegrity() override;

    /// The main heap's value plus the thread heap's (the bucket allocator's are counted by the manager).
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    /// On the main thread: releases the queued blocks and destroys the queue.
    void ThreadCleanup() override;
    /// Releases the queued blocks; with cleanup also frees the queue's buffer and destroys it.
    void FrameMaintenance(bool cleanup) override;
    /// On the main thread: releases the queued blocks (nothing elsewhere).
    void ReleaseQueuedFrees() override;

    /// The queue of blocks freed on other threads; null until the first one.
    DelayedPointerDeletionManager* GetDelayedDeletionManager() const { return m_DelayedDeletion.load(); }

private:
    /// Creates the queue once (serialised by g_CreateDelayedDeletionManagerLock).
    void CreateDelayedDeletionManager();
    void ReleasePendingPointers();
    BaseAllocator* GetOtherAllocator();

    BucketAllocator* m_BucketAllocator;
    BaseAllocator* m_MainAllocator;
    BaseAllocator* m_ThreadAllocator;
    std::atomic<DelayedPointerDeletionManager*> m_DelayedDeletion;
};

/// Serialises the creation of the DelayedPointerDeletionManagers.
extern Mutex g_CreateDelayedDeletionManagerLock;

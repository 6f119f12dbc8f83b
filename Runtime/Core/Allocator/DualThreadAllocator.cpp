/*
 * Routes each request by size and by calling thread: small ones to the bucket allocator first, the
 * rest to the main heap or the thread heap. A free asks the same three in turn, and a main-heap
 * block freed on another thread passes through the DelayedPointerDeletionManager, which is created
 * at the first such free. Queuing threads and the main thread meet at the manager's mutex and its
 * pending flag, which lets the main thread skip the lock when nothing waits. Until it is released,
 * a queued block still belongs to the main heap and counts in its sizes.
 */
#include "Runtime/Core/Allocator/DualThreadAllocator.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/BucketAllocator.h"
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

Mutex g_CreateDelayedDeletionManagerLock;

namespace
{
const uint32_t kMinPendingCapacity = 128;
}

DelayedPointerDeletionManager::DelayedPointerDeletionManager(BaseAllocator* mainAllocator,
                                                             BaseAllocator* bufferAllocator)
    : m_PendingPointers(nullptr)
    , m_PendingCount(0)
    , m_Capacity(0)
    , m_HasPendingPointers(0)
    , m_MainAllocator(mainAllocator)
    , m_BufferAllocator(bufferAllocator)
    , m_SpilledCount(0)
{
    s_Live.fetch_add(1, std::memory_order_relaxed);
}

DelayedPointerDeletionManager::~DelayedPointerDeletionManager()
{
    s_Live.fetch_sub(1, std::memory_order_relaxed);
}

std::atomic<int> DelayedPointerDeletionManager::s_Live(0);

// The capacity goes 0, 128, 256, 512 and so on. The dual allocator passes its thread heap for the
// buffer, as this runs on threads that may not allocate from the main heap. The fields change
// after the allocation has succeeded, so a failure leaves the old buffer and its entries in use.
bool DelayedPointerDeletionManager::GrowPendingBuffer()
{
    uint32_t capacity = m_Capacity * 2 > kMinPendingCapacity ? m_Capacity * 2 : kMinPendingCapacity;
    void** buffer = m_PendingPointers == nullptr
                        ? (void**)m_BufferAllocator->Allocate(capacity * sizeof(void*), 16)
                        : (void**)m_BufferAllocator->Reallocate(m_PendingPointers, capacity * sizeof(void*), 16);
    if (buffer == nullptr)
        return false;
    m_PendingPointers = buffer;
    m_Capacity = capacity;
    return true;
}

// The outcome is chosen under the mutex and acted on after it, so neither the main heap nor the
// console is entered from here with the queue locked. A block is given up (kLost) when the buffer
// is full and cannot grow, 64 blocks are spilled already and this is not the main thread.
void DelayedPointerDeletionManager::AddPointerToMainThreadDealloc(void* p)
{
    enum Outcome { kQueued, kFreeHere, kSpilled, kLost };
    Outcome outcome = kQueued;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (m_PendingCount + 1 <= m_Capacity || GrowPendingBuffer())
            m_PendingPointers[m_PendingCount++] = p;
        else if (Thread::CurrentThreadIsMainThread())
            outcome = kFreeHere;
        else if (m_SpilledCount < kSpillCapacity)
        {
            m_Spilled[m_SpilledCount++] = p;
            outcome = kSpilled;
        }
        else
            outcome = kLost;
        // Raised while the mutex is held, so that a cleanup which has not seen this block cannot
        // wipe the flag.
        if (outcome == kQueued || outcome == kSpilled)
            m_HasPendingPointers.store(1, std::memory_order_release);
    }

    // The buffer could not grow: the main heap takes the block at once when this
    // is the main thread; elsewhere a fixed spill list keeps it for the main thread.
    if (outcome == kFreeHere)
        m_MainAllocator->Deallocate(p);
    if (outcome != kQueued)
    {
        static std::atomic<bool> s_Reported(false);
        if (!s_Reported.exchange(true))
            printf_console("Delayed deallocation: the pending buffer could not grow; %s.\n",
                           outcome == kLost ? "a block stays allocated" : "blocks are kept in a spill list");
    }
}

// Holds the mutex from start to end: threads that queue meanwhile wait, raise the flag again and
// start at entry 0 of the same buffer, which is kept for reuse.
void DelayedPointerDeletionManager::CleanupPendingMainThreadPointers()
{
    Mutex::AutoLock lock(m_Mutex);
    m_HasPendingPointers.store(0, std::memory_order_relaxed);
    for (uint32_t i = 0; i < m_PendingCount; ++i)
        m_MainAllocator->Deallocate(m_PendingPointers[i]);
    m_PendingCount = 0;
    for (uint32_t i = 0; i < m_SpilledCount; ++i)
        m_MainAllocator->Deallocate(m_Spilled[i]);
    m_SpilledCount = 0;
}

// Leaves m_PendingCount as it is, so the queue has to be emptied first, in the order
// FrameMaintenance uses. With the pointer null and the capacity 0, a later block makes
// GrowPendingBuffer start again at 128 entries.
void DelayedPointerDeletionManager::DeallocateLocalMemory()
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_PendingPointers != nullptr)
        m_BufferAllocator->Deallocate(m_PendingPointers);
    m_PendingPointers = nullptr;
    m_Capacity = 0;
}

template<class U>
DualThreadAllocator<U>::DualThreadAllocator(const char* name, BucketAllocator* bucket, BaseAllocator* mainHeap,
                                            BaseAllocator* threadHeap)
    : BaseAllocator(name)
    , m_BucketAllocator(bucket)
    , m_MainAllocator(mainHeap)
    , m_ThreadAllocator(threadHeap)
    , m_DelayedDeletion(nullptr)
{
}

template<class U>
BaseAllocator* DualThreadAllocator<U>::GetCurrentAllocator()
{
    return Thread::CurrentThreadIsMainThread() ? m_MainAllocator : m_ThreadAllocator;
}

template<class U>
BaseAllocator* DualThreadAllocator<U>::GetOtherAllocator()
{
    return Thread::CurrentThreadIsMainThread() ? m_ThreadAllocator : m_MainAllocator;
}

template<class U>
void DualThreadAllocator<U>::CreateDelayedDeletionManager()
{
    Mutex::AutoLock lock(g_CreateDelayedDeletionManagerLock);
    // Two threads can both have read null before coming here; the second one finds the queue of
    // the first.
    if (m_DelayedDeletion.load() != nullptr)
        return;
    void* memory = malloc_internal(sizeof(DelayedPointerDeletionManager), 16, kMemManager, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    m_DelayedDeletion.store(new (memory) DelayedPointerDeletionManager(m_MainAllocator, m_ThreadAllocator));
}

template<class U>
void* DualThreadAllocator<U>::Allocate(size_t size, int align)
{
    // Null from the bucket allocator is not a failure yet: the request goes on to a heap.
    if (m_BucketAllocator != nullptr && align <= 16 && size <= (size_t)m_BucketAllocator->GetMaxBucketSize())
    {
        if (void* p = m_BucketAllocator->Allocate(size, align))
            return p;
    }
    if (Thread::CurrentThreadIsMainThread())
    {
        DelayedPointerDeletionManager* manager = m_DelayedDeletion.load(std::memory_order_acquire);
        // Queued blocks are released before the allocation, so that this very request can reuse
        // their memory.
        if (manager != nullptr && manager->HasPending())
            manager->CleanupPendingMainThreadPointers();
        return m_MainAllocator->Allocate(size, align);
    }
    return m_ThreadAllocator->Allocate(size, align);
}

// True means that p was recognised, not that its memory is free already: it may be waiting in the
// queue. The main thread may free straight into the thread heap, which has a lock; the reverse way
// is closed, so another thread first asks the main heap whether it holds p and then queues it.
template<class U>
bool DualThreadAllocator<U>::TryDeallocate(void* p)
{
    if (m_BucketAllocator != nullptr && m_BucketAllocator->TryDeallocate(p))
        return true;
    if (GetCurrentAllocator()->TryDeallocate(p))
        return true;
    if (Thread::CurrentThreadIsMainThread())
        return m_ThreadAllocator->TryDeallocate(p);

    // A block of neither heap (freed under a label that is not its own) belongs
    // to some other allocator: the caller finds it.
    if (!m_MainAllocator->Contains(p))
        return false;

    // Another thread frees a block of the main heap: the main thread releases it later.
    if (m_DelayedDeletion.load() == nullptr)
        CreateDelayedDeletionManager();
    if (DelayedPointerDeletionManager* manager = m_DelayedDeletion.load())
        manager->AddPointerToMainThreadDealloc(p);
    return true;
}

template<class U>
void DualThreadAllocator<U>::Deallocate(void* p)
{
    TryDeallocate(p);
}

template<class U>
void* DualThreadAllocator<U>::Reallocate(void* p, size_t size, int align)
{
    // A failed move returns null and leaves p with its caller, in every branch.
    size_t bucketSize = m_BucketAllocator != nullptr ? m_BucketAllocator->GetPtrSize(p) : 0;
    if (bucketSize != 0)
    {
        if (align <= 16 && size <= (size_t)m_BucketAllocator->GetMaxBucketSize())
        {
            if (void* q = m_BucketAllocator->Reallocate(p, size, align))
                return q;
        }
        // Reached when the new size or alignment is beyond the buckets, or when they returned
        // null. The old block is freed after the copy, so a failure costs the caller nothing.
        void* q = Allocate(size, align);
        if (q == nullptr)
            return nullptr;
        memcpy(q, p, bucketSize < size ? bucketSize : size);
        m_BucketAllocator->Deallocate(p);
        return q;
    }

    BaseAllocator* current = GetCurrentAllocator();
    if (current->Contains(p))
        return current->Reallocate(p, size, align);

    // A block of the other side's heap is moved, not resized there. When a worker grows a
    // main-heap block with a reported size of 1000 to 3000 bytes, it takes 3000 from the thread
    // heap, copies 1000, and Deallocate queues the old block for the main thread.
    size_t oldSize = GetOtherAllocator()->GetPtrSize(p);
    void* q = current->Allocate(size, align);
    if (q == nullptr)
        return nullptr;
    memcpy(q, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return q;
}

template<class U>
bool DualThreadAllocator<U>::Contains(const void* p) const
{
    if (m_BucketAllocator != nullptr && m_BucketAllocator->Contains(p))
        return true;
    bool mainThread = Thread::CurrentThreadIsMainThread();
    BaseAllocator* current = mainThread ? m_MainAllocator : m_ThreadAllocator;
    BaseAllocator* other = mainThread ? m_ThreadAllocator : m_MainAllocator;
    return current->Contains(p) || other->Contains(p);
}

template<class U>
size_t DualThreadAllocator<U>::GetPtrSize(const void* p) const
{
    if (m_BucketAllocator != nullptr)
    {
        if (size_t size = m_BucketAllocator->GetPtrSize(p))
            return size;
    }
    bool mainThread = Thread::CurrentThreadIsMainThread();
    BaseAllocator* current = mainThread ? m_MainAllocator : m_ThreadAllocator;
    BaseAllocator* other = mainThread ? m_ThreadAllocator : m_MainAllocator;
    if (current->Contains(p))
        return current->GetPtrSize(p);
    if (other->Contains(p))
        return other->GetPtrSize(p);
    return 0;
}

template<class U>
bool DualThreadAllocator<U>::CheckIntegrity()
{
    bool valid = m_ThreadAllocator->CheckIntegrity();
    // The main heap has no lock and is checked on its own thread only. The call stands before the
    // && so that it runs even when the thread heap has failed its check.
    if (Thread::CurrentThreadIsMainThread())
        valid = m_MainAllocator->CheckIntegrity() && valid;
    return valid;
}

template<class U>
size_t DualThreadAllocator<U>::GetAllocatedMemorySize() const
{
    return m_MainAllocator->GetAllocatedMemorySize() +
           (m_ThreadAllocator != nullptr ? m_ThreadAllocator->GetAllocatedMemorySize() : 0);
}

template<class U>
size_t DualThreadAllocator<U>::GetReservedMemorySize() const
{
    return m_MainAllocator->GetReservedMemorySize() +
           (m_ThreadAllocator != nullptr ? m_ThreadAllocator->GetReservedMemorySize() : 0);
}

template<class U>
size_t DualThreadAllocator<U>::GetBookKeepingMemorySize() const
{
    return m_MainAllocator->GetBookKeepingMemorySize() +
           (m_ThreadAllocator != nullptr ? m_ThreadAllocator->GetBookKeepingMemorySize() : 0);
}

template<class U>
void DualThreadAllocator<U>::ReleasePendingPointers()
{
    if (DelayedPointerDeletionManager* manager = m_DelayedDeletion.load())
        manager->CleanupPendingMainThreadPointers();
}

template<class U>
void DualThreadAllocator<U>::ReleaseQueuedFrees()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    DelayedPointerDeletionManager* manager = m_DelayedDeletion.load(std::memory_order_acquire);
    if (manager != nullptr && manager->HasPending())
        manager->CleanupPendingMainThreadPointers();
}

template<class U>
void DualThreadAllocator<U>::ThreadCleanup()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    DelayedPointerDeletionManager* manager = m_DelayedDeletion.load();
    if (manager == nullptr)
        return;
    manager->CleanupPendingMainThreadPointers();
    // Cleared before the manager is destroyed: a later free on another thread finds null and
    // creates a new queue.
    m_DelayedDeletion.store(nullptr);
    delete_internal(manager, kMemManager);
}

// Has to be called on the main thread, since it frees into the main heap without asking which
// thread it is on. With cleanup the order counts: the blocks go first, then the buffer that listed
// them, then the manager itself.
template<class U>
void DualThreadAllocator<U>::FrameMaintenance(bool cleanup)
{
    DelayedPointerDeletionManager* manager = m_DelayedDeletion.load();
    if (manager == nullptr)
        return;
    // Most frames nothing was queued: the flag, set under the queue's lock by
    // every block queued or spilled, answers without taking the lock (a block
    // queued just after the read is released the next frame, as it would be
    // had it come just after the lock).
    if (!cleanup && !manager->HasPending())
        return;
    manager->CleanupPendingMainThreadPointers();
    if (cleanup)
    {
        manager->DeallocateLocalMemory();
        ThreadCleanup();
    }
}

// The template's bodies are in this file, so a further underlying allocator needs its own line
// here.
template class DualThreadAllocator<DynamicHeapAllocator<LowLevelAllocator> >;

/*
 * Forwards each allocator call to an object owned by the calling thread, found through a
 * thread-local pointer, so the allocation path here takes no lock. A thread must pass through
 * ThreadInitialize before its requests can succeed, and ThreadCleanup ends that by destroying the
 * object. A shared table, changed and summed under one process-wide lock, lets the statistics
 * reach the allocators of other threads.
 */
#include "Runtime/Core/Allocator/TLSAllocator.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"

// A constant-initialised thread-local pointer: valid before every other static of
// the program and after them (temporaries released by statics at exit still find
// their stack), and read with one instruction on the temporary-allocation path.
template<class T>
thread_local T* TLSAllocator<T>::m_UniqueThreadAllocator = nullptr;
template<class T>
int TLSAllocator<T>::s_NumberOfInstances = 0;

// Never destroyed, like the memory manager: threads nobody joins (pool workers,
// the scripting runtime's) may still register or leave while statics are
// destroyed at exit.
namespace
{
// A union neither builds nor destroys its member by itself: the constructor has to build the mutex
// explicitly, and the empty destructor leaves it usable during exit.
union LockNeverDestroyed
{
    Mutex lock;
    LockNeverDestroyed() : lock() {}
    ~LockNeverDestroyed() {}
};
LockNeverDestroyed s_AllocatorTableLock __attribute__((init_priority(101)));

// The inline TempAlloc path of the memory entries follows the thread's stack
// while the manager routes TempAlloc to it.
inline void SetInlineTempStack(StackAllocator* stack)
{
    // The null test comes first, so clearing the pointer does not ask the memory manager.
    g_ThreadTempStack = stack != nullptr && GetMemoryManager().RoutesTempToThreadStack(kMemTempAlloc, 0) ? stack : nullptr;
}
// Chosen for a T other than StackAllocator, which has no inline path; for StackAllocator the plain
// overload above wins.
template<class T>
inline void SetInlineTempStack(T*)
{
}
}
Mutex& g_AllocatorTableLock = s_AllocatorTableLock.lock;

template<class T>
TLSAllocator<T>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    if (s_NumberOfInstances != 0)
        DebugStringToFile("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "",
                          19, 1, 0, 0, nullptr);
    ++s_NumberOfInstances;
    // Null marks a free slot, which is what ThreadInitialize searches for.
    for (int i = 0; i < kMaxThreadTempAllocators; ++i)
        m_ThreadTempAllocators[i] = nullptr;
}

template<class T>
TLSAllocator<T>::~TLSAllocator()
{
    --s_NumberOfInstances;
}

template<class T>
T* TLSAllocator<T>::GetCurrentAllocator()
{
    return m_UniqueThreadAllocator;
}

// Runs on the thread that will own the allocator. The cast is unchecked, so the object must really
// be a T.
template<class T>
void TLSAllocator<T>::ThreadInitialize(BaseAllocator* allocator)
{
    T* threadAllocator = static_cast<T*>(allocator);
    m_UniqueThreadAllocator = threadAllocator;
    SetInlineTempStack(threadAllocator);

    Mutex::AutoLock lock(g_AllocatorTableLock);
    // When all 128 slots are taken the loop ends without recording: the thread still uses its
    // allocator, but the sums leave it out.
    for (int i = 0; i < kMaxThreadTempAllocators; ++i)
    {
        if (m_ThreadTempAllocators[i] == nullptr)
        {
            __atomic_store_n(&m_ThreadTempAllocators[i], threadAllocator, __ATOMIC_RELEASE);
            break;
        }
    }
}

template<class T>
void TLSAllocator<T>::ThreadCleanup()
{
    T* allocator = m_UniqueThreadAllocator;
    if (allocator == nullptr)
        return;
    // Both thread-local pointers are cleared before the destruction, so a temporary request made
    // during it cannot reach the dying allocator.
    m_UniqueThreadAllocator = nullptr;
    SetInlineTempStack((T*)nullptr);
    {
        // The scope ends before the destructor runs; once the slot is null, no statistics loop can
        // find the allocator.
        Mutex::AutoLock lock(g_AllocatorTableLock);
        for (int i = 0; i < kMaxThreadTempAllocators; ++i)
        {
            if (m_ThreadTempAllocators[i] == allocator)
            {
                __atomic_store_n(&m_ThreadTempAllocators[i], (T*)nullptr, __ATOMIC_RELEASE);
                break;
            }
        }
    }
    // The memory goes back under kMemManager, so the object must have been built in memory of that
    // label.
    allocator->~T();
    free_alloc_internal(allocator, kMemManager);
}

// Maintains the calling thread's allocator only; each thread has to call it for itself.
template<class T>
void TLSAllocator<T>::FrameMaintenance(bool cleanup)
{
    if (T* allocator = GetCurrentAllocator())
        allocator->FrameMaintenance(cleanup);
}

template<class T>
void* TLSAllocator<T>::Allocate(size_t size, int align)
{
    T* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
}

template<class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, int align)
{
    T* allocator = GetCurrentAllocator();
    return allocator != nullptr ? allocator->Reallocate(p, size, align) : nullptr;
}

// Offers p to the calling thread's allocator, not to others in the table; without one, nothing is
// released.
template<class T>
void TLSAllocator<T>::Deallocate(void* p)
{
    if (T* allocator = GetCurrentAllocator())
        allocator->TryDeallocate(p);
}

template<class T>
bool TLSAllocator<T>::TryDeallocate(void* p)
{
    T* allocator = GetCurrentAllocator();
    return allocator != nullptr && allocator->TryDeallocate(p);
}

// The answer depends on the calling thread, so the same pointer may give different results on two
// threads.
template<class T>
bool TLSAllocator<T>::Contains(const void* p) const
{
    T* allocator = m_UniqueThreadAllocator;
    return allocator != nullptr && allocator->Contains(p);
}

template<class T>
size_t TLSAllocator<T>::GetPtrSize(const void* p) const
{
    T* allocator = m_UniqueThreadAllocator;
    return allocator != nullptr ? allocator->GetPtrSize(p) : 0;
}

template<class T>
bool TLSAllocator<T>::IsAssigned() const
{
    T* allocator = m_UniqueThreadAllocator;
    return allocator != nullptr;
}

// The statistics hold the table lock while they read: a thread leaving meanwhile
// destroys its allocator right after taking it out of the table.
template<class T>
size_t TLSAllocator<T>::GetAllocatedMemorySize() const
{
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    // Leaving threads open gaps between used slots, so the scan cannot stop at the first null.
    for (int i = 0; i < kMaxThreadTempAllocators; ++i)
        if (T* allocator = __atomic_load_n(&m_ThreadTempAllocators[i], __ATOMIC_ACQUIRE))
            total += allocator->GetAllocatedMemorySize();
    return total;
}

template<class T>
size_t TLSAllocator<T>::GetReservedMemorySize() const
{
    // The lock keeps the allocators alive but does not pause their threads, so the total may
    // already be outdated when returned.
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    for (int i = 0; i < kMaxThreadTempAllocators; ++i)
        if (T* allocator = __atomic_load_n(&m_ThreadTempAllocators[i], __ATOMIC_ACQUIRE))
            total += allocator->GetReservedMemorySize();
    return total;
}

template<class T>
size_t TLSAllocator<T>::GetBookKeepingMemorySize() const
{
    // With StackAllocator, two threads holding 3 and 2 live blocks give 48 + 32 = 80 bytes.
    Mutex::AutoLock lock(g_AllocatorTableLock);
    size_t total = 0;
    for (int i = 0; i < kMaxThreadTempAllocators; ++i)
        if (T* allocator = __atomic_load_n(&m_ThreadTempAllocators[i], __ATOMIC_ACQUIRE))
            total += allocator->GetBookKeepingMemorySize();
    return total;
}

// The member definitions are visible only in this source, so another T would need its own
// instantiation here.
template class TLSAllocator<StackAllocator>;

#pragma once

#include <cstddef>

#include "Runtime/Core/Allocator/BaseAllocator.h"

class Mutex;

/// The allocator the memory manager routes label TempAlloc to: it forwards each
/// call to the calling thread's own allocator (a StackAllocator), found through
/// a thread-local pointer, and keeps a table of all of them for statistics. The
/// thread-local slot is process-wide, so only one instance may exist.
template<class T>
class TLSAllocator final : public BaseAllocator
{
public:
    enum { kMaxThreadTempAllocators = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    /// The calling thread's allocator; null when it has none.
    T* GetCurrentAllocator();

    /// Makes allocator the calling thread's own and records it in the table.
    void ThreadInitialize(BaseAllocator* allocator) override;
    /// Destroys the calling thread's allocator and frees its object (label Manager).
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;
    /// True when the calling thread has an allocator.
    bool IsAssigned() const override;
    bool CheckIntegrity() override { return true; }

    /// Sums over every thread's allocator in the table.
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

private:
    T* m_ThreadTempAllocators[kMaxThreadTempAllocators];

    static thread_local T* m_UniqueThreadAllocator;
    static int s_NumberOfInstances;
};

/// Guards the table of every TLSAllocator; lives as long as the process.
extern Mutex& g_AllocatorTableLock;

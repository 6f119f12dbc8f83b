#pragma once

#include <cstddef>
#include <cstdint>

/// The interface every allocator of the engine implements; keeps the common
/// counters and gives harmless defaults for the optional operations.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) = 0;
    virtual void Deallocate(void* p) = 0;
    /// Deallocates p when this allocator holds it; false otherwise.
    virtual bool TryDeallocate(void* p);
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetPtrSize(const void* p) const = 0;
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_TotalAllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_TotalReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetBookKeepingMemorySize() const { return m_BookKeepingMemoryUsage; }
    virtual int GetNumberOfAllocations() const { return (int)m_NumAllocations; }

    virtual void GetFreeBlockCount(int* /*counts*/, int /*n*/) {}
    virtual void GetUsedBlockCount(int* /*counts*/, int /*n*/) {}

    virtual void ThreadInitialize(BaseAllocator* /*allocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool /*cleanup*/) {}
    /// On the main thread: releases the blocks other threads freed and queued
    /// for it, as its next allocation would. Nothing by default.
    virtual void ReleaseQueuedFrees() {}
    virtual bool IsDelayedRelease() { return false; }

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    uint32_t m_NumAllocations;
    size_t m_TotalAllocatedBytes;
    size_t m_TotalReservedBytes;
    size_t m_PeakAllocatedBytes;
    size_t m_BookKeepingMemoryUsage;
};

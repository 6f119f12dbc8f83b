/*
 * Allocate records each block in a set guarded by a mutex, and both ways of freeing consult that
 * set, so an unknown pointer is neither freed nor counted. A free through TryDeallocate ends in
 * Deallocate and therefore raises both freesUnderLabel and frees. The counters are public and read
 * without the lock, so read them when no other thread is using the allocator.
 */
#pragma once

#include <cstdlib>
#include <mutex>
#include <set>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

/// A custom allocator over malloc that counts what reaches it: blocks freed
/// through its own label (TryDeallocate) apart from blocks found by address.
/// Registered under a fresh custom label for its lifetime.
class CountingAllocator : public BaseAllocator
{
public:
    CountingAllocator() : BaseAllocator("TEST_COUNTING"), label(GetMemoryManager().AddCustomAllocator(this)) {}
    ~CountingAllocator() override { GetMemoryManager().RemoveCustomAllocator(label); }

    void* Allocate(size_t size, int align) override
    {
        void* p = nullptr;
        // The alignment is raised to at least 16, because posix_memalign rejects one smaller than
        // a pointer. A size of 0 becomes 1, so an empty request still yields a block that can be
        // tracked.
        if (posix_memalign(&p, align < 16 ? 16 : (size_t)align, size == 0 ? 1 : size) != 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Live.insert(p);
        ++allocations;
        return p;
    }
    void* Reallocate(void*, size_t, int) override { return nullptr; }
    void Deallocate(void* p) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Live.erase(p) != 0)
        {
            ++frees;
            std::free(p);
        }
    }
    bool TryDeallocate(void* p) override
    {
        if (!Contains(p))
            return false;
        {
            // The lock ends with this inner scope because Deallocate takes the same mutex, which
            // is not recursive.
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++freesUnderLabel;
        }
        Deallocate(p);
        return true;
    }
    bool Contains(const void* p) const override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Live.count(const_cast<void*>(p)) != 0;
    }
    size_t GetPtrSize(const void*) const override { return 0; }

    int LiveBlocks() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return (int)m_Live.size();
    }

    int allocations = 0;
    int frees = 0;
    int freesUnderLabel = 0;
    const MemLabelIdentifier label;

private:
    mutable std::mutex m_Mutex;
    std::set<void*> m_Live;
};

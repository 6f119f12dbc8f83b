#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <atomic>

/// Base of reference-counted objects shared between threads. The count is 1
/// at construction and changes atomically; the release that brings it to 0
/// destroys the object and frees it under the label it was allocated with.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelIdentifier label) : m_RefCount(1), m_Label(label) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            ThreadSharedObject* self = const_cast<ThreadSharedObject*>(this);
            const MemLabelIdentifier label = m_Label;
            self->~ThreadSharedObject();
            free_alloc_internal(self, label);
        }
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() {}

private:
    mutable std::atomic<int> m_RefCount;
    MemLabelIdentifier m_Label;
};

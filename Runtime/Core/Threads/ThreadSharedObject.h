#pragma once

#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <atomic>

/// Base of reference-counted objects shared between threads. Objects are made
/// with the labelled new under their label and start with one reference; the
/// last Release destroys the object and frees it under that label.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelIdentifier label) : m_RefCount(1), m_Label(label) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Drops one reference; the last one destroys the object.
    void Release() const
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ORVEL_DELETE(const_cast<ThreadSharedObject*>(this), m_Label);
    }

    /// Adds or drops count references at once, as count AddRef or Release calls would.
    void AddRefs(int count) const { m_RefCount.fetch_add(count, std::memory_order_relaxed); }
    void ReleaseRefs(int count) const
    {
        if (m_RefCount.fetch_sub(count, std::memory_order_acq_rel) == count)
            ORVEL_DELETE(const_cast<ThreadSharedObject*>(this), m_Label);
    }

    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelIdentifier GetMemLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() {}

private:
    mutable std::atomic<int> m_RefCount;
    MemLabelIdentifier m_Label;

    template<class T> friend void delete_internal(T* p, MemLabelIdentifier label);
};

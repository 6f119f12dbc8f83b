#pragma once

/// An element of the lock-free containers: a next pointer and three user data
/// words. The containers touch only the next pointer, so any block of at least
/// pointer size can serve as a node for them (free slots of the bucket allocator do).
struct AtomicNode
{
    AtomicNode* _next;
    void* data[3];

    AtomicNode* Next() const { return __atomic_load_n(&_next, __ATOMIC_RELAXED); }
    /// Sets the next pointer and returns the old one.
    AtomicNode* Link(AtomicNode* next)
    {
        AtomicNode* old = Next();
        __atomic_store_n(&_next, next, __ATOMIC_RELAXED);
        return old;
    }
};

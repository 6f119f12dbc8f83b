#pragma once

#include <cstdint>

#include "Runtime/Core/Threads/AtomicNode.h"

/// A lock-free FIFO of AtomicNodes. It always holds one dummy node: head points
/// at it and the first element is head's next. Enqueue is wait-free (it swaps the
/// tail); Dequeue moves head forward with a 16-byte (head, tag) exchange and hands
/// back the former dummy carrying the data words of the element that became the
/// new dummy: callers keep their payload in the data words and must not expect
/// to get back the node they enqueued.
class alignas(16) AtomicQueue
{
public:
    /// Allocates the dummy node (label Thread).
    AtomicQueue();
    /// Frees the node the tail points at; the queue must be empty.
    ~AtomicQueue();
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    /// Enqueues a chain first..last already linked by their next pointers.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    /// The former dummy node carrying the first element's data words; null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

    /// The (head, tag) update counter; for tests and diagnostics.
    uint64_t GetTag() const { return __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE); }

private:
    AtomicNode* m_Head;
    uint64_t m_Tag;
    // Enqueuers write the tail, dequeuers the head and tag: a cache line
    // apart, so that a thread enqueueing while others dequeue (or test for
    // emptiness) does not take the line of the head from them, nor they the
    // tail's from it.
    [[maybe_unused]] unsigned char m_HeadApartFromTail[64 - sizeof(AtomicNode*) - sizeof(uint64_t)];
    AtomicNode* m_Tail;
};

/// Allocates a queue (on lines of its own, see CreateAtomicStack) and its dummy
/// node (label Thread).
AtomicQueue* CreateAtomicQueue();
/// Frees the queue and the node its tail points at; the queue must be empty.
void DestroyAtomicQueue(AtomicQueue* queue);

/// Reads and writes a node's data words with atomic single-word accesses: a
/// dequeuing thread may read the words of a node that another thread reuses.
inline void* GetAtomicNodeData(const AtomicNode* node, int index)
{
    return __atomic_load_n(&node->data[index], __ATOMIC_RELAXED);
}

inline void SetAtomicNodeData(AtomicNode* node, int index, void* value)
{
    __atomic_store_n(&node->data[index], value, __ATOMIC_RELAXED);
}

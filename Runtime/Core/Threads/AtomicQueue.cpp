#include "Runtime/Core/Threads/AtomicQueue.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/AtomicStack.h"

namespace
{
AtomicNode* AllocateQueueNode()
{
    AtomicNode* node = (AtomicNode*)malloc_internal(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    node->_next = nullptr;
    node->data[0] = node->data[1] = node->data[2] = nullptr;
    return node;
}
}

AtomicQueue::AtomicQueue()
    : m_Tag(0)
{
    m_Head = m_Tail = AllocateQueueNode();
}

AtomicQueue::~AtomicQueue()
{
    free_alloc_internal(m_Tail, kMemThread);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    __atomic_store_n(&last->_next, (AtomicNode*)nullptr, __ATOMIC_RELAXED);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store the chain is invisible to Dequeue, which sees an empty
    // queue or stops at the previous tail.
    __atomic_store_n(&previous->_next, first, __ATOMIC_RELEASE);
}

AtomicNode* AtomicQueue::Dequeue()
{
    for (;;)
    {
        // The tag is read first: a pair read while another thread swaps it can
        // only mix an older tag with a newer head, which the exchange rejects.
        uint64_t tag = __atomic_load_n(&m_Tag, __ATOMIC_ACQUIRE);
        AtomicNode* head = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
        AtomicNode* next = __atomic_load_n(&head->_next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return nullptr;
        void* data0 = GetAtomicNodeData(next, 0);
        void* data1 = GetAtomicNodeData(next, 1);
        void* data2 = GetAtomicNodeData(next, 2);
        if (AtomicCompareExchangeDoubleWord(&m_Head, head, tag, next, tag + 1))
        {
            SetAtomicNodeData(head, 0, data0);
            SetAtomicNodeData(head, 1, data1);
            SetAtomicNodeData(head, 2, data2);
            return head;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    AtomicNode* head = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
    return __atomic_load_n(&head->_next, __ATOMIC_ACQUIRE) == nullptr;
}

AtomicQueue* CreateAtomicQueue()
{
    void* memory = malloc_internal(AtomicContainerBytes(sizeof(AtomicQueue)), (int)kAtomicContainerLine, kMemThread, 0,
                                   __FILE__, __LINE__);
    return new (memory) AtomicQueue();
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    queue->~AtomicQueue();
    free_alloc_internal(queue, kMemThread);
}

/*
 * Builds and tears down a lock-guarded linked queue in two allocations: the queue record itself,
 * and one dummy node that both ends point to at first.
 */
#include "Runtime/Core/Threads/MutexLockedQueue.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/AtomicNode.h"

MutexLockedQueue* CreateMutexLockedQueue()
{
    void* memory = malloc_internal(sizeof(MutexLockedQueue), 16, kMemThread, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    MutexLockedQueue* queue = new (memory) MutexLockedQueue();
    AtomicNode* dummy = (AtomicNode*)malloc_internal(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    // Without memory for the node the queue is still returned, with null at both ends; only a
    // failed record allocation returns null.
    if (dummy != nullptr)
    {
        dummy->_next = nullptr;
        dummy->data[0] = dummy->data[1] = dummy->data[2] = nullptr;
    }
    queue->head = queue->tail = dummy;
    return queue;
}

void DestroyMutexLockedQueue(MutexLockedQueue* queue)
{
    if (queue == nullptr)
        return;
    free_alloc_internal(queue->head, kMemThread);
    queue->head = nullptr;
    queue->~MutexLockedQueue();
    free_alloc_internal(queue, kMemThread);
}

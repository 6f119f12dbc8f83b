#pragma once

#include "Runtime/Core/Threads/Mutex.h"

struct AtomicNode;

/// The mutex-guarded counterpart of AtomicQueue, holding one dummy node like it.
/// The player only creates and destroys it.
struct MutexLockedQueue
{
    AtomicNode* head;
    AtomicNode* tail;
    Mutex mutex;
};

/// Allocates a queue whose head and tail are a new dummy node (label Thread, 16-byte aligned).
MutexLockedQueue* CreateMutexLockedQueue();
/// Frees the node at the head, destroys the mutex and frees the queue.
void DestroyMutexLockedQueue(MutexLockedQueue* queue);

#pragma once

#include "Runtime/Core/Threads/Mutex.h"

struct AtomicNode;

/// The mutex-guarded counterpart of AtomicStack. The player only creates and
/// destroys it.
struct MutexLockedStack
{
    AtomicNode* top;
    Mutex mutex;
};

/// Allocates an empty stack (label Thread, 16-byte aligned).
MutexLockedStack* CreateMutexLockedStack();
/// Destroys the mutex and frees the stack; its nodes are left alone.
void DestroyMutexLockedStack(MutexLockedStack* stack);

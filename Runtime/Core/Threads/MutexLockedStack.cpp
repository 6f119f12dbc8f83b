/*
 * Creates and destroys a lock-guarded stack record; placement new builds the mutex inside raw
 * memory, so the destructor must be called by hand before that memory is freed.
 */
#include "Runtime/Core/Threads/MutexLockedStack.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"

MutexLockedStack* CreateMutexLockedStack()
{
    void* memory = malloc_internal(sizeof(MutexLockedStack), 16, kMemThread, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    MutexLockedStack* stack = new (memory) MutexLockedStack();
    stack->top = nullptr;
    return stack;
}

void DestroyMutexLockedStack(MutexLockedStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~MutexLockedStack();
    free_alloc_internal(stack, kMemThread);
}

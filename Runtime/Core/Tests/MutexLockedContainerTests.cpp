/*
 * Checks the state in which a locked stack and a locked queue are created, and that both destroy
 * functions accept null.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/MutexLockedQueue.h"
#include "Runtime/Core/Threads/MutexLockedStack.h"

TEST(MutexLockedContainers, StartEmptyAlignedAndUnlocked)
{
    MutexLockedStack* stack = CreateMutexLockedStack();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0u, (uintptr_t)stack % 16);
    EXPECT_EQ(nullptr, stack->top);
    EXPECT_FALSE(stack->mutex.IsLocked());
    DestroyMutexLockedStack(stack);

    MutexLockedQueue* queue = CreateMutexLockedQueue();
    ASSERT_NE(nullptr, queue);
    EXPECT_EQ(0u, (uintptr_t)queue % 16);
    // An empty queue still holds one node, shared by head and tail; the assertion guards the
    // dereference below.
    ASSERT_NE(nullptr, queue->head) << "a dummy node";
    EXPECT_EQ(queue->head, queue->tail);
    EXPECT_EQ(nullptr, queue->head->Next());
    DestroyMutexLockedQueue(queue);

    DestroyMutexLockedStack(nullptr);
    DestroyMutexLockedQueue(nullptr);
}

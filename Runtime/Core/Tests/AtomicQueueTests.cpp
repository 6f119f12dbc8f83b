/*
 * Checks a queue that keeps one dummy node of its own. Dequeue hands back the old dummy with the
 * element's data copied in, and the element's node becomes the new dummy. Data is therefore
 * followed by its words and not by node address. Before a queue is destroyed, the tests trade
 * their own node back out, since the queue frees its dummy.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

#include <vector>

namespace
{
void SetData(AtomicNode& node, uintptr_t a, uintptr_t b, uintptr_t c)
{
    node.data[0] = (void*)a;
    node.data[1] = (void*)b;
    node.data[2] = (void*)c;
}

uintptr_t Word(const AtomicNode* node, int i)
{
    return (uintptr_t)node->data[i];
}
}

TEST(AtomicQueue, OneElementDequeueReturnsTheOldDummyCarryingTheElementsData)
{
    AtomicQueue* queue = CreateAtomicQueue();
    ASSERT_EQ(0u, (uintptr_t)queue % kAtomicContainerLine) << "the queue starts a line of its own";
    EXPECT_TRUE(queue->IsEmpty());

    AtomicNode element;
    SetData(element, 1, 2, 3);
    queue->Enqueue(&element);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* received = queue->Dequeue();
    ASSERT_NE(nullptr, received);
    EXPECT_NE(&element, received) << "the former dummy comes back, not the enqueued node";
    EXPECT_EQ(1u, Word(received, 0));
    EXPECT_EQ(2u, Word(received, 1));
    EXPECT_EQ(3u, Word(received, 2));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(nullptr, queue->Dequeue());

    // The enqueued node is now the queue's dummy: destroying the queue frees it,
    // so hand the queue a heap node in exchange before it goes.
    queue->Enqueue(received);
    AtomicNode* back = queue->Dequeue();
    EXPECT_EQ(&element, back);
    DestroyAtomicQueue(queue);
}

TEST(AtomicQueue, ElementsLeaveInArrivalOrderAlsoWhenEnqueuedAsAChain)
{
    AtomicQueue queue;
    std::vector<AtomicNode> nodes(6);
    for (size_t i = 0; i < nodes.size(); ++i)
        SetData(nodes[i], 100 + i, 0, 0);

    queue.Enqueue(&nodes[0]);
    nodes[1].Link(&nodes[2]);
    nodes[2].Link(&nodes[3]);
    // Takes the first and last node of the chain linked above; the links between them must already
    // be set.
    queue.EnqueueAll(&nodes[1], &nodes[3]);
    queue.Enqueue(&nodes[4]);

    std::vector<uintptr_t> order;
    std::vector<AtomicNode*> received;
    while (AtomicNode* node = queue.Dequeue())
    {
        // The node returned is one step behind its data: the second dequeue gives nodes[0], now
        // carrying 101.
        order.push_back(Word(node, 0));
        received.push_back(node);
    }
    EXPECT_EQ((std::vector<uintptr_t>{ 100, 101, 102, 103, 104 }), order);
    EXPECT_EQ(5u, queue.GetTag()) << "each successful dequeue advances the tag by one";
    // Give the queue back a node of its own before the destructor frees the dummy.
    queue.Enqueue(received[0]);
    // nodes[4] was the dummy after the last dequeue, so it comes out here and the vector keeps
    // ownership of it.
    EXPECT_EQ(&nodes[4], queue.Dequeue());
}

#include <gtest/gtest.h>

#include "Runtime/Core/Threads/AtomicStack.h"

#include <atomic>
#include <thread>
#include <vector>

TEST(AtomicStack, PushAndPopAreLastInFirstOut)
{
    AtomicStack stack;
    AtomicNode a, b, c;
    EXPECT_TRUE(stack.IsEmpty());
    stack.Push(&a);
    stack.Push(&b);
    stack.Push(&c);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(&c, stack.Pop());
    EXPECT_EQ(&b, stack.Pop());
    EXPECT_EQ(&a, stack.Pop());
    EXPECT_EQ(nullptr, stack.Pop());
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStack, EveryUpdateAdvancesTheTagButEmptyPopsDoNot)
{
    AtomicStack stack;
    AtomicNode a;
    EXPECT_EQ(nullptr, stack.Pop());
    EXPECT_EQ(nullptr, stack.PopAll());
    EXPECT_EQ(0u, stack.GetTag());

    stack.Push(&a);
    EXPECT_EQ(1u, stack.GetTag());
    EXPECT_EQ(&a, stack.Pop());
    EXPECT_EQ(2u, stack.GetTag());
    stack.Push(&a);
    EXPECT_EQ(&a, stack.PopAll());
    EXPECT_EQ(4u, stack.GetTag());
}

TEST(AtomicStack, PushAllAndPopAllMoveWholeChains)
{
    AtomicStack stack;
    AtomicNode a, b, c, d;
    stack.Push(&d);
    a.Link(&b);
    b.Link(&c);
    stack.PushAll(&a, &c);

    AtomicNode* chain = stack.PopAll();
    EXPECT_TRUE(stack.IsEmpty());
    std::vector<AtomicNode*> order;
    for (AtomicNode* n = chain; n != nullptr; n = n->Next())
        order.push_back(n);
    EXPECT_EQ((std::vector<AtomicNode*>{&a, &b, &c, &d}), order);
}

TEST(AtomicStack, CreateGivesAnAlignedEmptyStack)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0u, (uintptr_t)stack % 16);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(0u, stack->GetTag());
    AtomicNode node;
    stack->Push(&node);
    DestroyAtomicStack(stack); // leaves the node alone
    DestroyAtomicStack(nullptr);
}

// Threads pop nodes and push them straight back, the pattern in which a stale
// top would corrupt the stack without the tag: no node may be lost or duplicated.
TEST(AtomicStack, ConcurrentPopAndPushKeepEveryNodeExactlyOnce)
{
    const int kNodes = 64;
    const int kThreads = 8;
    const int kRounds = 20000;
    AtomicStack stack;
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& n : nodes)
        stack.Push(&n);

    std::atomic<int> duplicateOwners(0);
    std::vector<std::atomic<int>> owners(kNodes);
    for (auto& o : owners)
        o.store(0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                AtomicNode* n = stack.Pop();
                if (n == nullptr)
                    continue;
                int index = (int)(n - nodes.data());
                if (owners[index].fetch_add(1) != 0)
                    duplicateOwners.fetch_add(1);
                owners[index].fetch_sub(1);
                stack.Push(n);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(0, duplicateOwners.load());
    std::vector<int> seen(kNodes, 0);
    int count = 0;
    while (AtomicNode* n = stack.Pop())
    {
        ++seen[n - nodes.data()];
        ++count;
    }
    EXPECT_EQ(kNodes, count);
    for (int s : seen)
        EXPECT_EQ(1, s);
}

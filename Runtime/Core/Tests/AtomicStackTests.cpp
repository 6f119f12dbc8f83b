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

TEST(AtomicStack, CreateGivesAnEmptyStackStartingALine)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(nullptr, stack);
    EXPECT_EQ(0u, (uintptr_t)stack % kAtomicContainerLine);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(0u, stack->GetTag());
    AtomicNode node;
    stack->Push(&node);
    DestroyAtomicStack(stack); // leaves the node alone
    DestroyAtomicStack(nullptr);
}

namespace
{
// Empties the stack: it must hold each of nodes exactly once.
void ExpectEveryNodeOnce(AtomicStack& stack, std::vector<AtomicNode>& nodes)
{
    std::vector<int> seen(nodes.size(), 0);
    size_t count = 0;
    while (AtomicNode* n = stack.Pop())
    {
        ++seen[n - nodes.data()];
        ++count;
    }
    EXPECT_EQ(nodes.size(), count);
    for (int s : seen)
        EXPECT_EQ(1, s);
}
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
    ExpectEveryNodeOnce(stack, nodes);
}

namespace
{
/// Pushes the count nodes so that nodes[0] is on top.
void PushTopFirst(AtomicStack& stack, AtomicNode* nodes, int count)
{
    for (int i = count - 1; i >= 0; --i)
        stack.Push(&nodes[i]);
}
}

TEST(AtomicStack, PopManyTakesUpToTheLimitWhileAccepted)
{
    AtomicStack stack;
    AtomicNode nodes[6];
    PushTopFirst(stack, nodes, 6);
    AtomicNode* last = nullptr;
    unsigned count = 0;
    EXPECT_EQ(&nodes[0], stack.PopMany(2, last, count));
    EXPECT_EQ(&nodes[1], last);
    EXPECT_EQ(2u, count);
    EXPECT_EQ(&nodes[1], nodes[0].Next());

    // Nodes 2 and 3 carry a mark; node 4 does not, which ends the chain.
    nodes[2].data[0] = nodes[3].data[0] = (void*)1;
    auto sameMark = [](const AtomicNode* top, const AtomicNode* node, unsigned, void*) {
        return node->data[0] == top->data[0];
    };
    EXPECT_EQ(&nodes[2], stack.PopMany(10, last, count, sameMark));
    EXPECT_EQ(&nodes[3], last);
    EXPECT_EQ(2u, count);

    // More than the stack holds: the rest; then nothing.
    EXPECT_EQ(&nodes[4], stack.PopMany(10, last, count));
    EXPECT_EQ(&nodes[5], last);
    EXPECT_EQ(2u, count);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(nullptr, stack.PopMany(10, last, count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(nullptr, last);
}

// Threads take chains of several nodes and push them back one by one while
// others pop single nodes: no node may be lost or held twice.
TEST(AtomicStack, ConcurrentPopManyKeepsEveryNodeExactlyOnce)
{
    const int kNodes = 64;
    const int kThreads = 8;
    const int kRounds = 10000;
    AtomicStack stack;
    std::vector<AtomicNode> nodes(kNodes);
    for (AtomicNode& n : nodes)
        stack.Push(&n);
    std::vector<std::atomic<int>> owners(kNodes);
    for (auto& o : owners)
        o.store(0);
    std::atomic<int> duplicateOwners(0);

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                AtomicNode* last = nullptr;
                unsigned count = 0;
                AtomicNode* first = (t & 1) ? stack.PopMany(1 + i % 5, last, count) : stack.Pop();
                if (first == nullptr)
                    continue;
                if ((t & 1) == 0)
                    count = 1;
                std::vector<AtomicNode*> taken;
                AtomicNode* n = first;
                for (unsigned k = 0; k < count; ++k, n = n->Next())
                    taken.push_back(n);
                for (AtomicNode* node : taken)
                    if (owners[node - nodes.data()].fetch_add(1) != 0)
                        duplicateOwners.fetch_add(1);
                for (AtomicNode* node : taken)
                {
                    owners[node - nodes.data()].fetch_sub(1);
                    stack.Push(node);
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(0, duplicateOwners.load());
    ExpectEveryNodeOnce(stack, nodes);
}

namespace
{
// Four nodes, nodes[0] on top, and what a take reports.
class AtomicStackHold : public ::testing::Test
{
protected:
    void SetUp() override { PushTopFirst(stack, nodes, 4); }
    AtomicStack stack;
    AtomicNode nodes[4];
    AtomicNode* last = nullptr;
    unsigned count = 0;
    bool refused = false;
};
}

// A run take takes exactly the run its finder names, in one exchange: longer
// than one node it begins a hold, as a take of several nodes does.
TEST_F(AtomicStackHold, ARunTakeTakesTheRunItsFinderGivesAndHoldsOnlyForMoreThanOneNode)
{
    struct Case
    {
        unsigned runLength;
        unsigned most;
        unsigned expected;
    };
    for (const Case& c : { Case{ 3, 16, 3 }, Case{ 1, 16, 1 }, Case{ 4, 2, 2 }, Case{ 4, 16, 4 } })
    {
        AtomicStack runStack;
        PushTopFirst(runStack, nodes, 4);
        auto findRun = [](const AtomicNode* top, unsigned most, unsigned& taken, void* context) {
            const Case& c = **(const Case**)context;
            taken = c.runLength < most ? c.runLength : most;
            const AtomicNode* end = top;
            for (unsigned i = 1; i < taken; ++i)
                end = end->Next();
            return end;
        };
        const Case* context = &c;
        EXPECT_EQ(&nodes[0], runStack.PopRunAndHold(c.most, last, count, findRun, &context)) << c.runLength;
        EXPECT_EQ(c.expected, count) << c.runLength;
        EXPECT_EQ(&nodes[c.expected - 1], last) << c.runLength;
        EXPECT_EQ(c.expected > 1, runStack.IsHeld()) << c.runLength;
        if (c.expected > 1)
            runStack.Release();
        EXPECT_FALSE(runStack.IsHeld());
        // The node below the run is the new top.
        if (c.expected < 4)
            EXPECT_EQ(&nodes[c.expected], runStack.Pop()) << c.runLength;
        else
            EXPECT_TRUE(runStack.IsEmpty());
    }
}

// A hold keeps the nodes below a moved chain from PopUnlessHeld until every
// holder has released the stack; other takes, and pushes, go on.
TEST_F(AtomicStackHold, AHeldStackRefusesPopUnlessHeldUntilEveryHolderReleases)
{
    // Taking one node holds nothing.
    EXPECT_EQ(&nodes[0], stack.PopManyAndHold(1, last, count, nullptr, nullptr));
    EXPECT_FALSE(stack.IsHeld());

    AtomicNode pushed[2];
    stack.Push(&pushed[0]);
    stack.Push(&pushed[1]);
    EXPECT_EQ(&pushed[1], stack.PopManyAndHold(2, last, count, nullptr, nullptr));
    EXPECT_EQ(2u, count);
    EXPECT_TRUE(stack.IsHeld());
    EXPECT_EQ(&nodes[1], stack.PopManyAndHold(2, last, count, nullptr, nullptr)) << "holders do not wait for each other";
    EXPECT_EQ(nullptr, stack.PopUnlessHeld(stack.HoldStamp(), refused));
    EXPECT_TRUE(refused);

    stack.Release();
    EXPECT_TRUE(stack.IsHeld()) << "one hold is still under way";
    EXPECT_EQ(nullptr, stack.PopUnlessHeld(stack.HoldStamp(), refused));
    EXPECT_TRUE(refused);
    stack.Push(&pushed[0]);
    stack.Release();
    EXPECT_FALSE(stack.IsHeld());
    EXPECT_EQ(&pushed[0], stack.PopUnlessHeld(stack.HoldStamp(), refused));
    EXPECT_FALSE(refused);
    EXPECT_EQ(&nodes[3], stack.Pop());
    EXPECT_EQ(nullptr, stack.PopUnlessHeld(stack.HoldStamp(), refused));
    EXPECT_FALSE(refused) << "an empty stack refuses nothing";
}

// A thread that read the hold stamp before it looked elsewhere learns that a
// chain was moved meanwhile: its take is refused, even once the hold is over,
// while pushes and pops alone leave the stamp as it was.
TEST_F(AtomicStackHold, AHoldBegunSinceTheStampRefusesTheTake)
{
    const uint64_t before = stack.HoldStamp();
    EXPECT_FALSE(AtomicStack::IsHeldStamp(before));
    AtomicNode* top = stack.Pop();
    stack.Push(top);
    EXPECT_EQ(before, stack.HoldStamp());

    EXPECT_EQ(&nodes[0], stack.PopManyAndHold(2, last, count, nullptr, nullptr));
    EXPECT_TRUE(AtomicStack::IsHeldStamp(stack.HoldStamp()));
    stack.Release();
    EXPECT_EQ(nullptr, stack.PopUnlessHeld(before, refused));
    EXPECT_TRUE(refused);
    EXPECT_EQ(&nodes[2], stack.PopUnlessHeld(stack.HoldStamp(), refused));
    EXPECT_FALSE(refused);
}

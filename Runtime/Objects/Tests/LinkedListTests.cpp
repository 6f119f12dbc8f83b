/*
 * Checks an intrusive circular list, whose items carry their own nodes and whose root closes the
 * ring. Values reads the order forwards through the iterators, while IsConsistent compares the
 * links in both directions. The lists are declared after the items and so die first, which is why
 * each test unlinks its nodes by hand while the root still exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/LinkedList.h"

namespace
{
struct Item
{
    // The node is given the address of its own item, which is how Values gets from a node back to
    // the value.
    explicit Item(int v) : value(v), node(this) {}
    int value;
    ListNode<Item> node;
};

typedef List<ListNode<Item> > ItemList;

std::vector<int> Values(ItemList& list)
{
    std::vector<int> values;
    for (ItemList::iterator it = list.begin(); it != list.end(); ++it)
        values.push_back(it->GetData()->value);
    return values;
}

/// Every neighbour pair points both ways, from the root round to the root.
bool IsConsistent(ItemList& list)
{
    ListNode<Item>* node = &list.root();
    // The walk starts on the root, which is also where it stops, so the condition has to come
    // after the first pair is tested.
    do
    {
        if (node->GetNext()->GetPrev() != node)
            return false;
        node = node->GetNext();
    } while (node != &list.root());
    return true;
}

TEST(LinkedList, PushBackAppendsAndMovesNodesToTheEnd)
{
    Item a(1), b(2), c(3);
    ItemList list;
    EXPECT_TRUE(list.empty());
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));

    list.push_back(c.node); // already last: order unchanged
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Values(list));
    // The node is still linked at the front, so it has to be moved: 1, 2, 3 becomes 2, 3, 1 and
    // not four entries.
    list.push_back(a.node);
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Values(list));
    list.push_back(list.root()); // the root itself: nothing
    EXPECT_EQ((std::vector<int>{2, 3, 1}), Values(list));
    EXPECT_TRUE(IsConsistent(list));

    a.node.RemoveFromList();
    b.node.RemoveFromList();
    c.node.RemoveFromList();
    EXPECT_TRUE(list.empty());
}

TEST(LinkedList, MovingANodeLeavesTheOldListConsistent)
{
    Item a(1), b(2), c(3);
    ItemList first, second;
    first.push_back(a.node);
    first.push_back(b.node);
    first.push_back(c.node);

    second.push_back(b.node);
    EXPECT_EQ((std::vector<int>{1, 3}), Values(first));
    EXPECT_EQ((std::vector<int>{2}), Values(second));
    EXPECT_TRUE(IsConsistent(first));
    EXPECT_TRUE(IsConsistent(second));

    a.node.RemoveFromList();
    b.node.RemoveFromList();
    c.node.RemoveFromList();
}

TEST(LinkedList, UnlinkingNullsTheLinksAndANodeInNoListStaysAsItIs)
{
    Item a(1), b(2);
    ItemList list;
    list.push_back(a.node);
    list.push_back(b.node);
    a.node.RemoveFromList();
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_EQ(nullptr, a.node.GetPrev());
    EXPECT_EQ(nullptr, a.node.GetNext());
    // A second removal finds null links and must not follow them, nor disturb b.
    a.node.RemoveFromList();
    EXPECT_EQ((std::vector<int>{2}), Values(list));
    EXPECT_TRUE(IsConsistent(list));
    b.node.RemoveFromList();
}
}

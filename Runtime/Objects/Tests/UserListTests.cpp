/*
 * Checks that the links between user lists stay two-sided while entries are added, moved, removed
 * and cleared. When two lists are linked, each gets an entry with the other's address and the
 * position of the matching entry there, while a node knows just one list and its position in it.
 * Several tests link a few objects, change one side and let ExpectConsistent confirm that every
 * remaining counterpart points back.
 */
#include "Runtime/Objects/Tests/UserListTestSupport.h"

TEST(UserListTest, ClearingAListUnlinksEveryOtherSideAndFreesItsStorage)
{
    UserList a(nullptr), b(nullptr), c(nullptr);
    a.AddUser(b);
    a.AddUser(c);
    ASSERT_EQ(2u, a.size());
    ASSERT_EQ(1u, b.size());
    ExpectConsistent(a);
    ExpectConsistent(b);
    ExpectConsistent(c);

    a.Clear();
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(0u, a.capacity());
    EXPECT_EQ(nullptr, a.data());
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(c.empty());
}

TEST(UserListTest, AListEmptiedOnTheMainThreadIsClearedAgainOnAnotherWithoutTouchingAnything)
{
    // As an object deleted in a batch: its main-thread clean-up empties the
    // list, its destructor clears it again on the deleting worker.
    UserList a(nullptr), b(nullptr);
    a.AddUser(b);
    a.Clear();
    std::thread worker([&a] { a.Clear(); });
    worker.join();
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
}

TEST(UserListTest, ANodeMovesToTheLastListItWasAddedTo)
{
    UserList a(nullptr), b(nullptr);
    UserListNode other(nullptr), node(nullptr);
    b.AddUser(other);
    a.AddUser(node);
    EXPECT_EQ(&a, node.GetList());
    EXPECT_EQ(0, node.GetIndexInList());

    b.AddUser(node);
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(2u, b.size());
    EXPECT_EQ(&b, node.GetList());
    EXPECT_EQ(1, node.GetIndexInList());
    EXPECT_EQ(&node, b[1].other);
    // A node holds no entries of its own, so the list stores -1 where it would store a position in
    // another list.
    EXPECT_EQ(-1, b[1].index);
    ExpectConsistent(b);
}

TEST(UserListTest, RemovingAnEntryMovesTheLastIntoItsPlace)
{
    // Mixed sides: a list and two nodes; the third (a list) moves to position 0.
    UserList list(nullptr), third(nullptr);
    UserListNode first(nullptr), second(nullptr);
    list.AddUser(first);
    list.AddUser(second);
    list.AddUser(third);

    // The entries go from [first, second, third] to [third, second]: the last one fills the gap,
    // so second keeps position 1.
    list.RemoveIndex(0);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(&third, list[0].other);
    EXPECT_EQ(0, third[0].index) << "the counterpart learns the new position";
    EXPECT_EQ(&second, list[1].other);
    ExpectConsistent(list);
    // The removed entry's counterpart is left as it was.
    EXPECT_EQ(&list, first.GetList());

    // The same move when the moved entry is a node.
    UserList nodes(nullptr);
    UserListNode n0(nullptr), n1(nullptr), n2(nullptr);
    nodes.AddUser(n0);
    nodes.AddUser(n1);
    nodes.AddUser(n2);
    n0.Clear();
    EXPECT_FALSE(n0.IsInList());
    EXPECT_EQ(-1, n0.GetIndexInList());
    EXPECT_EQ(0, n2.GetIndexInList());
    ExpectConsistent(nodes);
}

TEST(UserListTest, ClearingANodeInNoListDoesNothing)
{
    UserListNode node(nullptr);
    node.Clear();
    EXPECT_FALSE(node.IsInList());
    EXPECT_EQ(-1, node.GetIndexInList());
}

TEST(UserListTest, ADuplicateLinkGivesTwoPairsAndClearingRemovesBoth)
{
    UserList a(nullptr), b(nullptr), c(nullptr);
    b.AddUser(c);
    a.AddUser(b);
    a.AddUser(b);
    EXPECT_EQ(2u, a.size());
    EXPECT_EQ(3u, b.size());
    ExpectConsistent(a);
    ExpectConsistent(b);

    // Here b holds [c, a, a]. Clearing a has to take out both of its entries and leave c at
    // position 0.
    a.Clear();
    ASSERT_EQ(1u, b.size());
    EXPECT_EQ(&c, b[0].other);
    ExpectConsistent(b);
    ExpectConsistent(c);
}

TEST(UserListTest, ClearingTheOtherSideUpdatesIndicesStillToBeWalked)
{
    // a's entries are walked while b's removals move entries that point back into a.
    UserList a(nullptr), b(nullptr), c(nullptr);
    b.AddUser(a);
    b.AddUser(c);
    a.AddUser(b);
    c.AddUser(a);
    ExpectConsistent(a);
    ExpectConsistent(b);
    // Before this call a is [b, b, c], b is [a, c, a] and c is [b, a]. Each removal from a or c
    // may move an entry whose counterpart must learn the new position; what remains is the single
    // pair between a and c.
    b.Clear();
    EXPECT_TRUE(b.empty());
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(&c, a[0].other);
    ExpectConsistent(a);
    ExpectConsistent(c);
}

TEST(UserListTest, LinkingAListWithItselfAddsNothing)
{
    UserList a(nullptr);
    // In a debug build the call must die, and it runs in a child process; in a release build it
    // runs right here. The list has to be empty afterwards either way.
    EXPECT_DEBUG_DEATH(a.AddUser(a), "");
    EXPECT_TRUE(a.empty());
}

TEST(UserListTest, AppendingDoublesTheCapacityFromOne)
{
    UserList list(nullptr, kMemResource);
    std::vector<UserListNode*> nodes;
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        nodes.push_back(new UserListNode(nullptr));
        list.AddUser(*nodes.back());
        capacities.push_back(list.capacity());
    }
    EXPECT_EQ((std::vector<size_t>{1, 2, 4, 4, 8}), capacities);
    // A request below the capacity changes nothing, and one above it is met exactly: 20, not the
    // next doubling.
    list.Reserve(3);
    EXPECT_EQ(8u, list.capacity());
    list.Reserve(20);
    EXPECT_EQ(20u, list.capacity());
    EXPECT_EQ(5u, list.size());
    // The nodes must be out of the list before they are deleted below.
    list.Clear();
    for (UserListNode* node : nodes)
    {
        EXPECT_FALSE(node->IsInList());
        delete node;
    }
}

/*
 * Checks a list whose head is paired with a version tag. Add and Clear act only if the caller's
 * tag is still the current one, whereas Reset and Touch set the tag outright. The tests drive this
 * from one thread by passing stale values on purpose.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/AtomicList.h"

namespace
{
struct AtomicListTest : public ::testing::Test
{
    void SetUp() override { list.Init(); }

    AtomicList list;
    AtomicNode a, b, c;
};
}

TEST_F(AtomicListTest, AddLinksChainsInFrontWhileTheTagMatches)
{
    list.Reset(nullptr, 6);
    EXPECT_TRUE(list.Add(&a, &a, 6));
    // The chain is linked before it is added; Add receives its first and last node.
    b.Link(&c);
    EXPECT_TRUE(list.Add(&b, &c, 6));

    uint64_t tag = 0;
    EXPECT_EQ(&b, list.Load(tag));
    EXPECT_EQ(6u, tag) << "additions leave the version tag alone";
    EXPECT_EQ(&c, b.Next());
    EXPECT_EQ(&a, c.Next());
}

TEST_F(AtomicListTest, AddWithAStaleTagAddsNothing)
{
    list.Reset(&a, 4);
    a.Link(nullptr);
    EXPECT_FALSE(list.Add(&b, &b, 3));
    EXPECT_FALSE(list.Add(&b, &b, 5));
    EXPECT_EQ(&a, list.Peek());
    EXPECT_EQ(4u, list.Tag());
}

TEST_F(AtomicListTest, ClearClaimsTheHeadOnlyWhenHeadAndTagMatch)
{
    list.Reset(&a, 8);
    EXPECT_EQ(nullptr, list.Clear(&b, 8)) << "stale head";
    EXPECT_EQ(nullptr, list.Clear(&a, 7)) << "stale tag";
    EXPECT_EQ(&a, list.Peek());
    EXPECT_EQ(8u, list.Tag());

    EXPECT_EQ(&a, list.Clear(&a, 8));
    EXPECT_EQ(nullptr, list.Peek());
    // Claiming the head moves the tag from 8 to 9, so a second claim with 8 would be stale.
    EXPECT_EQ(9u, list.Tag());
}

TEST_F(AtomicListTest, TouchReplacesWhateverTheListHeld)
{
    list.Reset(&a, 11);
    EXPECT_EQ(&a, list.Touch(12));
    EXPECT_EQ(nullptr, list.Peek());
    EXPECT_EQ(12u, list.Tag());
    EXPECT_EQ(nullptr, list.Touch(3));
    EXPECT_EQ(3u, list.Tag());
}

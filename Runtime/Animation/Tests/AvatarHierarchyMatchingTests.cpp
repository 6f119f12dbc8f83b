// Path hashes, child look-ups, skeleton matching of transform hierarchies
// (with and without their transforms' paths) and the choice of an avatar root.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AvatarHierarchyMatching.h"
#include "Runtime/Animation/kinetra/Memory.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
uint32_t MatchHash(const char* path)
{
    return kinetra::processCRC32(path);
}

class AvatarHierarchyMatchingTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        m_Alloc.Reset();
        GameObjectTest::TearDown();
    }

    Transform& T(Orvel::GameObject& go) { return go.GetComponentTransform(); }

    Orvel::GameObject& Child(Orvel::GameObject& parent, const char* name)
    {
        Orvel::GameObject& child = NewGameObject(name);
        Attach(child, parent);
        return child;
    }

    /// A skeleton of the paths (the root "" first), each node's parent by index.
    const kinetra::skeleton::Skeleton* Skeleton(const std::vector<std::string>& paths, const std::vector<int>& parents)
    {
        kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton((int32_t)paths.size(), 0, m_Alloc);
        for (size_t i = 0; i < paths.size(); ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = MatchHash(paths[i].c_str());
        }
        return skeleton;
    }

    /// Root, Hips, Hips/Spine, Hips/Spine/Chest, Prop.
    const kinetra::skeleton::Skeleton* BodySkeleton()
    {
        return Skeleton({"", "Hips", "Hips/Spine", "Hips/Spine/Chest", "Prop"}, {-1, 0, 1, 2, 0});
    }

    /// A Hips/Spine/Chest chain and Prop below parent, in either order.
    void Body(Orvel::GameObject& parent, bool propFirst)
    {
        if (propFirst)
            Child(parent, "Prop");
        Child(Child(Child(parent, "Hips"), "Spine"), "Chest");
        if (!propFirst)
            Child(parent, "Prop");
    }

    kinetra::memory::ChainedAllocator m_Alloc{4096};
};
} // namespace

TEST_F(AvatarHierarchyMatchingTest, PathHashesFeedASlashOnlyAfterAName)
{
    const kinetra::crc32 hips = AppendPathToHash(kinetra::crc32(), "Hips");
    EXPECT_EQ(0xDED10611u, hips.checksum());
    EXPECT_EQ(0x8C21C2CEu, AppendPathToHash(hips, "Spine").checksum());
    EXPECT_EQ(MatchHash("Hips/Spine/Chest"), AppendPathToHash(AppendPathToHash(hips, "Spine"), "Chest").checksum());
}

TEST_F(AvatarHierarchyMatchingTest, ChildrenAreLookedAtFromTheStartIndexWrappingAround)
{
    Orvel::GameObject& parent = NewGameObject("Parent");
    Orvel::GameObject& a0 = Child(parent, "A");
    Orvel::GameObject& a1 = Child(parent, "A");
    Orvel::GameObject& b2 = Child(parent, "B");
    struct Case
    {
        const char* name;
        int start;
        Orvel::GameObject* expected;
    };
    // From index 2 the order is 2, 0, 1: the first "A" seen is child 0; from 1, child 1.
    const Case cases[] = {{"A", 2, &a0}, {"A", 1, &a1}, {"A", 0, &a0}, {"B", 0, &b2}, {"B", 2, &b2}, {"C", 1, nullptr}};
    for (const Case& c : cases)
    {
        kinetra::crc32 childHash = AppendPathToHash(kinetra::crc32(), "Untouched");
        const Transform* found = FindChildWithID(&T(parent), kinetra::crc32(), MatchHash(c.name), childHash, c.start);
        EXPECT_EQ(c.expected != nullptr ? &T(*c.expected) : nullptr, found) << c.name << " from " << c.start;
        EXPECT_EQ(c.expected != nullptr ? MatchHash(c.name) : MatchHash("Untouched"), childHash.checksum());
    }
    // Below a named parent the child's hash continues the parent's path.
    kinetra::crc32 childHash;
    EXPECT_EQ(&T(a0), FindChildWithID(&T(parent), AppendPathToHash(kinetra::crc32(), "P"), MatchHash("P/A"), childHash, 0));
    EXPECT_EQ(MatchHash("P/A"), childHash.checksum());
    // A transform without children: null, whatever the start index.
    EXPECT_EQ(nullptr, FindChildWithID(&T(b2), kinetra::crc32(), MatchHash("A"), childHash, 5));
}

TEST_F(AvatarHierarchyMatchingTest, HierarchiesMatchByPathInAnyChildOrder)
{
    const kinetra::skeleton::Skeleton* skeleton = BodySkeleton();
    Orvel::GameObject& inOrder = NewGameObject("InOrder");
    Body(inOrder, false);
    Orvel::GameObject& reversed = NewGameObject("Reversed");
    Body(reversed, true);
    EXPECT_EQ(4, HiearchyMatches(&T(inOrder), skeleton, 0, kinetra::crc32()));
    EXPECT_EQ(4, HiearchyMatches(&T(reversed), skeleton, 0, kinetra::crc32()));

    // A chain broken in the middle counts only what hangs at the right paths.
    Orvel::GameObject& broken = NewGameObject("Broken");
    Child(Child(Child(broken, "Hips"), "Neck"), "Chest");
    EXPECT_EQ(1, HiearchyMatches(&T(broken), skeleton, 0, kinetra::crc32()));
    // Below a node: only that node's subtree, hashed from its path.
    Transform& hips = T(inOrder).GetChild(0);
    EXPECT_EQ(2, HiearchyMatches(&hips, skeleton, 1, AppendPathToHash(kinetra::crc32(), "Hips")));
}

TEST_F(AvatarHierarchyMatchingTest, AFlattenedHierarchyCountsEveryNodeOfEachDirectChildsName)
{
    const kinetra::skeleton::Skeleton* skeleton = BodySkeleton();
    Orvel::GameObject& flat = NewGameObject("Flat");
    Child(Child(flat, "Hips"), "Spine"); // a grandchild does not count
    Child(flat, "Chest");
    Child(flat, "Tail");
    const unsigned int nameIDs[] = {MatchHash("Flat"), MatchHash("Hips"), MatchHash("Spine"), MatchHash("Chest"),
                                    MatchHash("Chest")};
    EXPECT_EQ(3, HiearchyMatchesOpt(&T(flat), skeleton, nameIDs));
    EXPECT_EQ(0, HiearchyMatchesOpt(&T(flat).GetChild(1), skeleton, nameIDs));
}

TEST_F(AvatarHierarchyMatchingTest, TheTransformListIsDepthFirstPreOrder)
{
    Orvel::GameObject& root = NewGameObject("R");
    Orvel::GameObject& a = Child(root, "A");
    Orvel::GameObject& a1 = Child(a, "A1");
    Orvel::GameObject& b = Child(root, "B");
    dynamic_array<Transform*> list(kMemTempAlloc);
    BuildTransformList(T(root), list);
    const std::vector<Transform*> expected = {&T(root), &T(a), &T(a1), &T(b)};
    EXPECT_EQ(expected, std::vector<Transform*>(list.begin(), list.end()));
}

TEST_F(AvatarHierarchyMatchingTest, TheAvatarRootIsTheFirstBestMatchBelowTheAnimator)
{
    const kinetra::skeleton::Skeleton* skeleton = BodySkeleton();
    // The skeleton below a child W of the Animator's transform.
    Orvel::GameObject& animator = NewGameObject("Animator");
    Orvel::GameObject& w = Child(animator, "W");
    Body(w, false);
    EXPECT_EQ(&T(w), FindAvatarRoot(skeleton, nullptr, T(animator), true));

    // Two equal best scores: the earlier in depth-first order.
    Orvel::GameObject& twins = NewGameObject("Twins");
    Orvel::GameObject& first = Child(Child(twins, "Holder"), "First");
    Body(first, true);
    Orvel::GameObject& second = Child(twins, "Second");
    Body(second, false);
    EXPECT_EQ(&T(first), FindAvatarRoot(skeleton, nullptr, T(twins), true));

    // Nothing of the skeleton below: no root.
    Orvel::GameObject& empty = NewGameObject("Empty");
    Child(Child(empty, "Arm"), "Hand");
    EXPECT_EQ(nullptr, FindAvatarRoot(skeleton, nullptr, T(empty), true));
}

TEST_F(AvatarHierarchyMatchingTest, TheWalkStopsOnceNoLaterTransformCanScoreMore)
{
    // Ten transforms: R, P, Q, then Q's children A (with a child Z), B and four more A.
    // Q scores 7 (five A, and B twice); with seven entries left the walk stops, although
    // A would score 11 for its child Z.
    const kinetra::skeleton::Skeleton* skeleton = Skeleton({"", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9",
                                                            "n10", "n11", "n12", "n13"},
                                                           {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::vector<unsigned int> nameIDs = {MatchHash("A"), MatchHash("B"), MatchHash("B")};
    nameIDs.resize(14, MatchHash("Z"));
    Orvel::GameObject& r = NewGameObject("R");
    Orvel::GameObject& q = Child(Child(r, "P"), "Q");
    Orvel::GameObject& a = Child(q, "A");
    Child(a, "Z");
    Child(q, "B");
    for (int i = 0; i < 4; ++i)
        Child(q, "A");
    dynamic_array<Transform*> list(kMemTempAlloc);
    BuildTransformList(T(r), list);
    ASSERT_EQ(10u, list.size());
    ASSERT_EQ(7, HiearchyMatchesOpt(&T(q), skeleton, nameIDs.data()));
    ASSERT_EQ(11, HiearchyMatchesOpt(&T(a), skeleton, nameIDs.data()));
    EXPECT_EQ(&T(q), FindAvatarRoot(skeleton, nameIDs.data(), T(r), false));
    // One more leaf below Q leaves eight entries after it: the walk goes on to A.
    Child(q, "Leaf");
    EXPECT_EQ(&T(a), FindAvatarRoot(skeleton, nameIDs.data(), T(r), false));
}

// The horizontal partition of a terrain's mesh trees: which trees it holds,
// where it splits, how leaves take single new trees, and its bounds.
#include <set>
#include <vector>

#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeBinaryTree.h"

namespace
{
// The tests fill a tree database by hand, build the partition from it and check the leaves, planes
// and boxes that result. Positions are stored as fractions of the terrain: a world position is the
// stored one scaled by the terrain size plus the terrain position, so x 0.5 on this 100 wide
// terrain is 50. Leaves name trees by their index in the instance list, so the order of the
// planting calls decides the numbers the tests expect. A tree must be planted before it is added
// to a built partition, as the add takes the last one in the list.
class TreeBinaryTreeTest : public TerrainTest
{
protected:
    /// Prototype 0 a mesh tree with bounds centre (0, 2, 0) extent (1, 2, 0.5),
    /// prototype 1 a LOD-group tree.
    TreeDatabase& NewTrees()
    {
        TreeDatabase& trees = NewTerrainData().GetTreeDatabase();
        trees.m_Prototypes.resize(2);
        trees.m_Prototypes[0].kind = TreeDatabase::Prototype::kMeshTree;
        trees.m_Prototypes[0].bounds = AABB(Vector3f(0, 2, 0), Vector3f(1, 2, 0.5f));
        trees.m_Prototypes[1].kind = TreeDatabase::Prototype::kLODGroupTree;
        return trees;
    }
    // The height comes last, after the prototype, because most calls leave it at 0. The prototype
    // index is not checked, which lets a test plant a tree with an index that has no prototype.
    static void Plant(TreeDatabase& trees, float x, float z, int prototype = 0, float y = 0.0f)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, y, z);
        // With both scales at 1 the prototype's bounds apply unscaled, and the expected boxes
        // below count on that.
        tree.widthScale = 1.0f;
        tree.heightScale = 1.0f;
        tree.index = prototype;
        trees.m_Instances.push_back(tree);
    }
    // Collects depth first, left before right. Any node that is not a leaf must have both
    // children, as both are followed without a null check.
    static void Leaves(TreeBinaryTree& node, std::vector<TreeBinaryTree*>& out)
    {
        if (node.IsLeaf())
        {
            out.push_back(&node);
            return;
        }
        Leaves(*node.left, out);
        Leaves(*node.right, out);
    }
    // Returns the first leaf that lists the index, or null when none does, so an index held by two
    // leaves would go unnoticed here.
    static TreeBinaryTree* LeafHolding(TreeBinaryTree& root, unsigned long index)
    {
        std::vector<TreeBinaryTree*> leaves;
        Leaves(root, leaves);
        for (TreeBinaryTree* leaf : leaves)
            for (unsigned long each : leaf->instances)
                if (each == index)
                    return leaf;
        return nullptr;
    }

    // The three sides differ, so a mix-up of axes changes the results.
    const Vector3f m_Size = Vector3f(100.0f, 10.0f, 200.0f);
    const Vector3f m_Origin = Vector3f(0.0f, 0.0f, 0.0f);
};
}

TEST_F(TreeBinaryTreeTest, OnlyMeshTreesArePartitioned)
{
    TreeDatabase& trees = NewTrees();
    // With nothing to hold, the result is a null root and not an empty leaf.
    EXPECT_EQ(nullptr, TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 500));
    Plant(trees, 0.5f, 0.5f, 1);
    // Index 7 is past the two prototypes. Such a tree is left out just like the LOD-group tree
    // before it.
    Plant(trees, 0.5f, 0.5f, 7);
    EXPECT_EQ(nullptr, TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 500));
    Plant(trees, 0.25f, 0.5f, 0);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 500);
    ASSERT_NE(nullptr, root);
    ASSERT_TRUE(root->IsLeaf());
    ASSERT_EQ(1u, root->instances.size());
    // The leaf keeps the index in the whole instance list: the two skipped trees still take up 0
    // and 1.
    EXPECT_EQ(2u, root->instances[0]);
    EXPECT_EQ(&trees, root->database);
    // World position (25, 0, 100); bounds (c - e) to (c + e) around it.
    EXPECT_EQ(Vector3f(24, 0, 99.5f), root->bounds.GetMin());
    EXPECT_EQ(Vector3f(26, 4, 100.5f), root->bounds.GetMax());
    EXPECT_EQ(0, root->meshState);
    EXPECT_EQ(nullptr, root->mesh);
}

TEST_F(TreeBinaryTreeTest, LeavesSplitOnTheLongerExtentThroughThePositionsCentre)
{
    struct Case
    {
        const char* name;
        int count;
        bool spreadAlongX;
        size_t leaves;
        Vector3f normal;
    };
    // The longer side is measured in world units. Spread along x, the trees cover 100 by 0.2;
    // along z they cover 200 by 1. The normal of the first case is not compared, as a single leaf
    // has no plane to check.
    const Case cases[] = {
        { "at the leaf size", 500, true, 1, Vector3f(0, 0, 0) },
        { "one more along x", 501, true, 2, Vector3f(1, 0, 0) },
        { "one more along z", 501, false, 2, Vector3f(0, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TreeDatabase& trees = NewTrees();
        for (int i = 0; i < c.count; ++i)
        {
            // With 501 trees, number 250 gets t = 250 / 500 = 0.5, exactly the centre of the
            // spread. This is the tree that tests which side a zero distance falls on.
            const float t = (float)i / (float)(c.count - 1);
            // Spread over [0, 1] along one axis, a little along the other.
            Plant(trees, c.spreadAlongX ? t : 0.5f + 0.01f * t, c.spreadAlongX ? 0.5f + 0.001f * t : t);
        }
        std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 500);
        ASSERT_NE(nullptr, root);
        std::vector<TreeBinaryTree*> leaves;
        Leaves(*root, leaves);
        EXPECT_EQ(c.leaves, leaves.size());
        if (c.leaves == 1)
            continue;
        EXPECT_TRUE(root->instances.empty());
        EXPECT_EQ(c.normal, root->plane.normal);
        // Left strictly on the positive side, the rest right; every tree once.
        std::set<unsigned long> seen;
        for (unsigned long index : root->left->instances)
        {
            // The stored position is only scaled here, which is the full world position because
            // the origin is zero.
            EXPECT_GT(root->plane.GetDistanceToPoint(Scale(trees.m_Instances[index].position, m_Size)), 0.0f);
            seen.insert(index);
        }
        for (unsigned long index : root->right->instances)
        {
            EXPECT_LE(root->plane.GetDistanceToPoint(Scale(trees.m_Instances[index].position, m_Size)), 0.0f);
            seen.insert(index);
        }
        // The set drops repeats, so reaching the full count shows that no tree is missing. None
        // can be on both sides, since the two distance checks exclude each other.
        EXPECT_EQ((size_t)c.count, seen.size());
        // The middle tree stands exactly on the plane and goes right.
        EXPECT_EQ(root->right.get(), LeafHolding(*root, (unsigned long)(c.count / 2)));
    }
}

TEST_F(TreeBinaryTreeTest, TreesOnOneSpotStayInOneLeaf)
{
    TreeDatabase& trees = NewTrees();
    // Only the height varies, from 0 to almost 10 units. A vertical plane through the shared spot
    // has every tree at distance 0, so it could not separate them, and the leaf grows past 500.
    for (int i = 0; i < 1200; ++i)
        Plant(trees, 0.3f, 0.7f, 0, (float)i / 1200.0f);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 500);
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(1200u, root->instances.size());
}

TEST_F(TreeBinaryTreeTest, ALeafTakesNewTreesUpToTwiceTheLeafSize)
{
    TreeDatabase& trees = NewTrees();
    // Fifteen trees on one spot cannot be split, which gives a leaf above the build size of 8 but
    // one short of the limit of 16.
    for (int i = 0; i < 15; ++i)
        Plant(trees, 0.5f, 0.5f);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, m_Origin, m_Size, 8);
    ASSERT_TRUE(root->IsLeaf());
    // Values other than the initial ones, to show that taking a tree resets the mesh state and the
    // sort direction.
    root->meshState = -1;
    root->meshSortDirection = 4;
    Plant(trees, 0.9f, 0.1f);
    EXPECT_TRUE(TreeBinaryTreeBuilder::AddLastTree(*root, m_Origin, m_Size, 8));
    EXPECT_EQ(16u, root->instances.size());
    EXPECT_EQ(0, root->meshState);
    EXPECT_EQ(-1, root->meshSortDirection);
    // The new tree stands at (90, 0, 20) and the old ones at (50, 0, 100). With the extents added,
    // the largest x is 90 + 1 and the smallest z is 20 - 0.5.
    EXPECT_EQ(Vector3f(91, 4, 100.5f), root->bounds.GetMax());
    EXPECT_EQ(Vector3f(49, 0, 19.5f), root->bounds.GetMin());
    // Full: refused, the list unchanged, the bounds grown all the same.
    Plant(trees, 0.95f, 0.5f);
    EXPECT_FALSE(TreeBinaryTreeBuilder::AddLastTree(*root, m_Origin, m_Size, 8));
    EXPECT_EQ(16u, root->instances.size());
    EXPECT_FLOAT_EQ(96.0f, root->bounds.GetMax().x);
}

TEST_F(TreeBinaryTreeTest, AnAddedTreeLandsInTheLeafASplitWouldChoose)
{
    const Vector3f position(500.0f, 0.0f, -300.0f);
    TreeDatabase& trees = NewTrees();
    // A grid of 8 columns and 5 rows: the remainder picks the column, the integer division the
    // row. Tree 39 is column 7, row 4, at (1, 1).
    for (int i = 0; i < 40; ++i)
        Plant(trees, (float)(i % 8) / 7.0f, (float)(i / 8) / 4.0f);
    std::unique_ptr<TreeBinaryTree> root = TreeBinaryTreeBuilder::Build(trees, position, m_Size, 4);
    ASSERT_FALSE(root->IsLeaf());
    const float spots[][2] = { { 0.1f, 0.1f }, { 0.9f, 0.2f }, { 0.4f, 0.95f }, { 0.6f, 0.5f } };
    for (const auto& spot : spots)
    {
        SCOPED_TRACE(spot[0]);
        Plant(trees, spot[0], spot[1]);
        const unsigned long added = (unsigned long)(trees.m_Instances.size() - 1);
        // Where the planes send the new tree when it is one of the built ones.
        const TreeBinaryTree* expected = root.get();
        // The same strict test as in the build: only a positive distance goes left. The path is
        // found before the add, so it does not depend on the add's own choice.
        while (!expected->IsLeaf())
        {
            const Vector3f world = Scale(trees.m_Instances[added].position, m_Size) + position;
            expected = expected->plane.GetDistanceToPoint(world) > 0.0f ? expected->left.get() : expected->right.get();
        }
        ASSERT_TRUE(TreeBinaryTreeBuilder::AddLastTree(*root, position, m_Size, 4));
        EXPECT_EQ(expected, LeafHolding(*root, added));
        EXPECT_TRUE(root->bounds.IsInside(Scale(trees.m_Instances[added].position, m_Size) + position));
    }
}

TEST_F(TreeBinaryTreeTest, EmptyListsGiveTheDegenerateBoxAtTheTerrain)
{
    TreeDatabase& trees = NewTrees();
    const Vector3f position(500.0f, 3.0f, -300.0f);
    dynamic_array<unsigned long> none(kMemTerrain);
    const MinMaxAABB bounds =
        TreeBinaryTreeBuilder::CalculateBounds(trees.m_Instances, none, trees.m_Prototypes, position, m_Size);
    // Minimum and maximum both fall on the terrain position, so an empty list still gives a valid
    // box of size zero.
    EXPECT_EQ(position, bounds.GetMin());
    EXPECT_EQ(position, bounds.GetMax());
    const MinMaxAABB positions = TreeBinaryTreeBuilder::CalculatePosBounds(trees.m_Instances, none, position, m_Size);
    EXPECT_EQ(position, positions.GetMin());
    EXPECT_EQ(position, positions.GetMax());
    // Positions only: no prototype extent.
    Plant(trees, 0.5f, 0.25f, 0, 0.5f);
    Plant(trees, 0.75f, 0.5f, 0, 0.1f);
    dynamic_array<unsigned long> both(kMemTerrain);
    both.push_back(0);
    both.push_back(1);
    const MinMaxAABB spread = TreeBinaryTreeBuilder::CalculatePosBounds(trees.m_Instances, both, position, m_Size);
    // The trees stand at (550, 8, -250) and (575, 4, -200). The minimum takes its x and z from the
    // first and its y from the second, so each axis is handled on its own.
    EXPECT_EQ(Vector3f(550, 4, -250), spread.GetMin());
    EXPECT_EQ(Vector3f(575, 8, -200), spread.GetMax());
}

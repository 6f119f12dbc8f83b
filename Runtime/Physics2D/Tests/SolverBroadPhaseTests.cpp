/*
 * Tests the dynamic tree and the broad phase built on it, largely by comparing them with simple
 * linear models. CheckTree verifies the node structure and returns the leaf ids; the random pair
 * test calls it after each operation. Small recorder structs receive the callbacks of Query,
 * RayCast and UpdatePairs, and for the first two their return values steer the search. In the
 * random tests the expected pairs and ray hits come from looping over boxes kept in maps.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Physics2D/solver/b2BroadPhase.h"

namespace
{
b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}

void ExpectBox(const b2AABB& expected, const b2AABB& actual, const char* what = "")
{
    EXPECT_NEAR(expected.lowerBound.x, actual.lowerBound.x, 1e-5f) << what;
    EXPECT_NEAR(expected.lowerBound.y, actual.lowerBound.y, 1e-5f) << what;
    EXPECT_NEAR(expected.upperBound.x, actual.upperBound.x, 1e-5f) << what;
    EXPECT_NEAR(expected.upperBound.y, actual.upperBound.y, 1e-5f) << what;
}

// Walks the tree from the root: every parent box is the union of its
// children's and every height is 1 + the larger child height; returns the
// number of nodes reached.
int32 CheckSubtree(const b2TreeNode* nodes, int32 index, int32 parent, std::set<int32>* leaves)
{
    const b2TreeNode& node = nodes[index];
    // The caller passes the index it came from, or b2_nullNode for the root, so a stale parent
    // link is caught.
    EXPECT_EQ(parent, node.parent) << "node " << index;
    if (node.IsLeaf())
    {
        EXPECT_EQ(0, node.height) << "leaf " << index;
        EXPECT_EQ(b2_nullNode, node.child2) << "leaf " << index;
        leaves->insert(index);
        return 1;
    }
    const b2TreeNode& c1 = nodes[node.child1];
    const b2TreeNode& c2 = nodes[node.child2];
    b2AABB u;
    u.Combine(c1.aabb, c2.aabb);
    // The comparison is exact, with no tolerance, because the stored box comes from the same min
    // and max operations.
    EXPECT_EQ(u.lowerBound, node.aabb.lowerBound) << "node " << index;
    EXPECT_EQ(u.upperBound, node.aabb.upperBound) << "node " << index;
    EXPECT_EQ(1 + b2Max(c1.height, c2.height), node.height) << "node " << index;
    return 1 + CheckSubtree(nodes, node.child1, index, leaves) + CheckSubtree(nodes, node.child2, index, leaves);
}

std::set<int32> CheckTree(const b2DynamicTree& tree)
{
    std::set<int32> leaves;
    int32 reached = 0;
    if (tree.GetRoot() != b2_nullNode)
        reached = CheckSubtree(tree.GetNodes(), tree.GetRoot(), b2_nullNode, &leaves);
    // A node that is counted but not linked shows up as a difference here. Nodes on the free list
    // carry height -1, so used and free nodes together must make up the capacity.
    EXPECT_EQ(tree.GetNodeCount(), reached);
    int32 freeNodes = 0;
    for (int32 i = 0; i < tree.GetNodeCapacity(); ++i)
        freeNodes += tree.GetNodes()[i].height == -1 ? 1 : 0;
    EXPECT_EQ(tree.GetNodeCapacity() - tree.GetNodeCount(), freeNodes);
    EXPECT_EQ(tree.ComputeHeight(), tree.GetHeight());
    return leaves;
}

struct QueryRecorder
{
    bool QueryCallback(int32 id)
    {
        // The id is stored before the count is tested, so stopAfter = 1 records one id and returns
        // false, which ends the query.
        ids.push_back(id);
        return (int32)ids.size() < stopAfter;
    }
    std::vector<int32> ids;
    int32 stopAfter = 1 << 30;
};
}

TEST(SolverDynamicTreeTests, InsertionShapesTheTree)
{
    b2DynamicTree tree;
    EXPECT_EQ(0, tree.GetHeight());
    EXPECT_EQ(0.0f, tree.GetAreaRatio());
    EXPECT_EQ(0, tree.GetMaxBalance());

    int tags[9];
    int32 first = tree.CreateProxy(Box(2, 3, 4, 4), &tags[0]);
    EXPECT_EQ(first, tree.GetRoot());
    EXPECT_EQ(0, tree.GetHeight());
    ExpectBox(Box(1.9f, 2.9f, 4.1f, 4.1f), tree.GetFatAABB(first));
    EXPECT_EQ(0, tree.GetMaxBalance());

    int32 second = tree.CreateProxy(Box(10, 10, 11, 11), &tags[1]);
    // This reference points into the node array, so it may only be used until the next insertion,
    // which can move the array.
    const b2TreeNode& root = tree.GetNodes()[tree.GetRoot()];
    EXPECT_EQ(1, tree.GetHeight());
    EXPECT_EQ(first, root.child1);
    EXPECT_EQ(second, root.child2);
    EXPECT_EQ(nullptr, root.userData);
    EXPECT_EQ(0, tree.GetMaxBalance());
    CheckTree(tree);

    std::vector<int32> ids = {first, second};
    // A tree of n leaves has 2n - 1 nodes: eight leaves make 15, which fits in 16, and the ninth
    // makes 17, which doubles the capacity. Ids, user data and boxes have to survive that growth.
    for (int32 i = 2; i < 8; ++i)
        ids.push_back(tree.CreateProxy(Box(3.0f * i, 0, 3.0f * i + 1, 1), &tags[i]));
    EXPECT_EQ(16, tree.GetNodeCapacity());
    EXPECT_EQ(15, tree.GetNodeCount());
    ids.push_back(tree.CreateProxy(Box(-5, -5, -4, -4), &tags[8]));
    EXPECT_EQ(32, tree.GetNodeCapacity());
    for (int32 i = 0; i < 9; ++i)
        EXPECT_EQ(&tags[i], tree.GetUserData(ids[i]));
    ExpectBox(Box(1.9f, 2.9f, 4.1f, 4.1f), tree.GetFatAABB(first));
    std::set<int32> leaves = CheckTree(tree);
    EXPECT_EQ(std::set<int32>(ids.begin(), ids.end()), leaves);
    EXPECT_LE(tree.GetMaxBalance(), 1);
    EXPECT_GT(tree.GetAreaRatio(), 1.0f);
}

TEST(SolverDynamicTreeTests, MoveProxyFattensAlongTheMotion)
{
    b2DynamicTree tree;
    int32 a = tree.CreateProxy(Box(2, 3, 4, 4), nullptr);
    int32 b = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
    ExpectBox(Box(-0.1f, -0.1f, 1.1f, 1.1f), tree.GetFatAABB(b));

    // The new fat box is the tight box grown by 0.1 and then stretched by twice the displacement,
    // on the side it points to. Twice (-0.5, 1) is (-1, 2), so lower x is 3 - 0.1 - 1 = 1.9 and
    // upper y is 4 + 0.1 + 2 = 6.1.
    EXPECT_TRUE(tree.MoveProxy(a, Box(3, 3, 5, 4), b2Vec2(-0.5f, 1.0f)));
    ExpectBox(Box(1.9f, 2.9f, 5.1f, 6.1f), tree.GetFatAABB(a));

    // Still inside the fat box, so nothing changes, whatever the displacement.
    EXPECT_FALSE(tree.MoveProxy(b, Box(0, 0, 1, 1), b2Vec2(1, -2)));
    ExpectBox(Box(-0.1f, -0.1f, 1.1f, 1.1f), tree.GetFatAABB(b));
    EXPECT_TRUE(tree.MoveProxy(b, Box(0.5f, 0, 1.5f, 1), b2Vec2(1, -2)));
    ExpectBox(Box(0.4f, -4.1f, 3.6f, 1.1f), tree.GetFatAABB(b));
    CheckTree(tree);
}

TEST(SolverDynamicTreeTests, QueryVisitsOverlapsAndStopsOnFalse)
{
    b2DynamicTree tree;
    std::vector<int32> ids;
    for (int32 i = 0; i < 10; ++i)
        ids.push_back(tree.CreateProxy(Box((float)i, 0, i + 0.5f, 0.5f), nullptr));

    QueryRecorder all;
    // On the low side, box 2 ends at 2.5 + 0.1 = 2.6 and is found, while box 1 ends at 1.6 and is
    // not.
    tree.Query(&all, Box(2.5f, 0.2f, 5.0f, 0.3f));
    std::set<int32> got(all.ids.begin(), all.ids.end());
    // Fat boxes reach 0.1 past each box; the box touching at 5 - 0.1 counts.
    EXPECT_EQ(std::set<int32>({ids[2], ids[3], ids[4], ids[5]}), got);
    EXPECT_EQ(got.size(), all.ids.size());

    QueryRecorder first;
    first.stopAfter = 1;
    tree.Query(&first, Box(-10, -10, 20, 20));
    EXPECT_EQ(1u, first.ids.size());

    b2DynamicTree empty;
    QueryRecorder none;
    empty.Query(&none, Box(-10, -10, 20, 20));
    EXPECT_TRUE(none.ids.empty());
}

TEST(SolverDynamicTreeTests, RebuildAndShiftKeepTheLeaves)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    b2DynamicTree tree;
    std::map<int32, b2AABB> boxes;
    for (int32 i = 0; i < 40; ++i)
    {
        float x = coord(rng), y = coord(rng);
        int32 id = tree.CreateProxy(Box(x, y, x + 2, y + 1), nullptr);
        boxes[id] = tree.GetFatAABB(id);
    }
    // Rebuilding may only replace the parents; callers hold proxy ids, so these and the fat boxes
    // must stay the same.
    tree.RebuildBottomUp();
    std::set<int32> leaves = CheckTree(tree);
    EXPECT_EQ(40u, leaves.size());
    for (const auto& entry : boxes)
    {
        EXPECT_TRUE(leaves.count(entry.first));
        ExpectBox(entry.second, tree.GetFatAABB(entry.first));
    }

    // The new origin is subtracted from both corners: x falls by 10 and y rises by 5. Parents get
    // the same subtraction as leaves, so the exact union check still holds afterwards.
    tree.ShiftOrigin(b2Vec2(10, -5));
    for (const auto& entry : boxes)
    {
        b2AABB moved = entry.second;
        moved.lowerBound -= b2Vec2(10, -5);
        moved.upperBound -= b2Vec2(10, -5);
        ExpectBox(moved, tree.GetFatAABB(entry.first));
    }
    CheckTree(tree);

    b2DynamicTree empty;
    empty.RebuildBottomUp();
    EXPECT_EQ(b2_nullNode, empty.GetRoot());
}

namespace
{
struct Proxy
{
    // Known only once CreateProxy returns, so it must be filled in before the next UpdatePairs
    // reads it through the user data.
    int32 id;
};

struct PairRecorder
{
    void AddPair(void* userDataA, void* userDataB)
    {
        pairs.emplace_back(static_cast<Proxy*>(userDataA)->id, static_cast<Proxy*>(userDataB)->id);
    }
    std::vector<std::pair<int32, int32>> pairs;
};
}

TEST(SolverBroadPhaseTests, UpdatePairsMatchesBruteForce)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(0.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    std::uniform_int_distribution<int> op(0, 9);

    b2BroadPhase bp;
    std::map<int32, std::unique_ptr<Proxy>> live;
    std::map<int32, b2AABB> exact;
    // Mirrors what the broad phase is expected to have queued since the last update: ids created,
    // touched or moved out of their fat box. Destroying an id takes it out again.
    std::set<int32> buffered;

    auto randomBox = [&]() {
        float x = coord(rng), y = coord(rng);
        return Box(x, y, x + size(rng), y + size(rng));
    };

    size_t totalPairs = 0;
    for (int32 round = 0; round < 200; ++round)
    {
        int32 ops = 1 + (int32)(rng() % 12);
        for (int32 k = 0; k < ops; ++k)
        {
            int o = op(rng);
            // With fewer than four live proxies a new one is forced, so the other branches have
            // something to pick. Otherwise 0 to 2 create, 3 to 6 move, 7 touches, and 8 and 9
            // destroy.
            if (live.size() < 4 || o < 3)
            {
                std::unique_ptr<Proxy> p(new Proxy);
                b2AABB box = randomBox();
                int32 id = bp.CreateProxy(box, p.get());
                p->id = id;
                ASSERT_EQ(0u, live.count(id));
                live[id] = std::move(p);
                exact[id] = box;
                buffered.insert(id);
                CheckTree(bp.GetTree());
                continue;
            }
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            int32 id = it->first;
            if (o < 7)
            {
                b2Vec2 d(step(rng), step(rng));
                b2AABB box = exact[id];
                box.lowerBound += d;
                box.upperBound += d;
                // This must be asked before MoveProxy, which replaces the fat box and would make
                // the answer false even for a move that left it.
                bool leaves = !bp.GetFatAABB(id).Contains(box);
                bp.MoveProxy(id, box, d);
                exact[id] = box;
                if (leaves)
                    buffered.insert(id);
                EXPECT_TRUE(bp.GetFatAABB(id).Contains(box));
            }
            else if (o < 8)
            {
                bp.TouchProxy(id);
                buffered.insert(id);
            }
            else
            {
                bp.DestroyProxy(id);
                live.erase(it);
                exact.erase(id);
                buffered.erase(id);
            }
            CheckTree(bp.GetTree());
        }
        EXPECT_EQ((int32)live.size(), bp.GetProxyCount());
        std::set<int32> leaves = CheckTree(bp.GetTree());
        EXPECT_EQ(live.size(), leaves.size());

        // Fat boxes decide, not tight ones, and at least one side must be buffered. The smaller id
        // goes first, so a pair with both sides buffered enters the set once.
        std::set<std::pair<int32, int32>> expected;
        for (int32 q : buffered)
        {
            for (const auto& entry : live)
            {
                int32 p = entry.first;
                if (p != q && b2TestOverlap(bp.GetFatAABB(p), bp.GetFatAABB(q)))
                    expected.insert(std::make_pair(b2Min(p, q), b2Max(p, q)));
            }
        }

        PairRecorder recorder;
        bp.UpdatePairs(&recorder);
        std::set<std::pair<int32, int32>> got(recorder.pairs.begin(), recorder.pairs.end());
        EXPECT_EQ(recorder.pairs.size(), got.size()) << "round " << round << ": a pair was reported twice";
        for (const auto& pair : recorder.pairs)
            EXPECT_LT(pair.first, pair.second) << "round " << round;
        EXPECT_EQ(expected, got) << "round " << round;
        totalPairs += got.size();
        // UpdatePairs empties its queue, so the mirror starts afresh; a pair that still overlaps
        // is not expected again until one side is queued anew.
        buffered.clear();
    }
    // Guards against a run in which hardly anything overlapped and the comparisons held trivially.
    EXPECT_GT(totalPairs, 200u);

    // Nothing buffered: no pairs.
    PairRecorder quiet;
    bp.UpdatePairs(&quiet);
    EXPECT_TRUE(quiet.pairs.empty());
}

TEST(SolverBroadPhaseTests, ProxiesGoneBeforeTheUpdateAreNotSearched)
{
    b2BroadPhase bp;
    Proxy a{0}, b{0}, c{0};
    a.id = bp.CreateProxy(Box(0, 0, 1, 1), &a);
    b.id = bp.CreateProxy(Box(0.5f, 0.5f, 1.5f, 1.5f), &b);
    PairRecorder first;
    bp.UpdatePairs(&first);
    ASSERT_EQ(1u, first.pairs.size());
    EXPECT_EQ(std::make_pair(a.id, b.id), first.pairs[0]);

    // Created and destroyed between updates, overlapping both: no pair.
    c.id = bp.CreateProxy(Box(0, 0, 2, 2), &c);
    bp.DestroyProxy(c.id);
    // Moves inside the fat box buffer nothing either.
    bp.MoveProxy(a.id, Box(0.05f, 0, 1.05f, 1), b2Vec2(0.05f, 0));
    PairRecorder second;
    bp.UpdatePairs(&second);
    EXPECT_TRUE(second.pairs.empty());
    EXPECT_EQ(2, bp.GetProxyCount());
    EXPECT_TRUE(bp.TestOverlap(a.id, b.id));

    // Touching re-reports the existing pair.
    bp.TouchProxy(b.id);
    // Queued twice, b must still yield the pair a single time.
    bp.TouchProxy(b.id);
    PairRecorder third;
    bp.UpdatePairs(&third);
    ASSERT_EQ(1u, third.pairs.size());
    EXPECT_EQ(std::make_pair(a.id, b.id), third.pairs[0]);
}

namespace
{
// A hit returns its fraction, which shortens the ray for the rest of the search, so a later hit
// cannot be farther and the last one stored is the closest. A miss returns the incoming
// maxFraction and leaves the length alone. The exact pointer must be set before the cast.
struct ClosestHit
{
    float RayCastCallback(const b2RayCastInput& input, int32 id)
    {
        ++visits;
        b2RayCastOutput output;
        if (!(*exact)[id].RayCast(&output, input))
            return input.maxFraction;
        best = id;
        fraction = output.fraction;
        return output.fraction;
    }
    std::map<int32, b2AABB>* exact = nullptr;
    int32 best = -1;
    float fraction = 1.0f;
    int32 visits = 0;
};

// A negative result makes the tree carry on without shortening the ray, so by default no candidate
// is cut off; 0 ends the cast.
struct VisitAll
{
    float RayCastCallback(const b2RayCastInput&, int32 id)
    {
        visited.push_back(id);
        return result;
    }
    std::vector<int32> visited;
    float result = -1.0f;
};
}

TEST(SolverDynamicTreeTests, RayCastFindsTheClosestHitAndVisitsWhatTheSegmentAdmits)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    b2DynamicTree tree;
    std::map<int32, b2AABB> exact;
    for (int32 i = 0; i < 150; ++i)
    {
        float x = coord(rng), y = coord(rng);
        b2AABB box = Box(x, y, x + size(rng), y + size(rng));
        exact[tree.CreateProxy(box, nullptr)] = box;
    }

    for (int32 trial = 0; trial < 200; ++trial)
    {
        b2RayCastInput input;
        input.p1.Set(coord(rng) * 1.5f, coord(rng) * 1.5f);
        input.p2.Set(coord(rng) * 1.5f, coord(rng) * 1.5f);
        input.maxFraction = 1.0f;

        // A value above 1 stands for no hit, since a real fraction is at most 1.
        float bestFraction = 2.0f;
        for (const auto& entry : exact)
        {
            b2RayCastOutput output;
            if (entry.second.RayCast(&output, input) && output.fraction < bestFraction)
                bestFraction = output.fraction;
        }

        ClosestHit closest;
        closest.exact = &exact;
        tree.RayCast(&closest, input);
        if (bestFraction > 1.0f)
            EXPECT_EQ(-1, closest.best) << trial;
        else
            EXPECT_FLOAT_EQ(bestFraction, closest.fraction) << trial;

        // Every leaf whose fat box meets the segment's box and line.
        std::set<int32> admitted;
        b2Vec2 r = input.p2 - input.p1;
        r.Normalize();
        b2Vec2 v = b2Cross(1.0f, r);
        b2AABB segment;
        segment.lowerBound = b2Min(input.p1, input.p2);
        segment.upperBound = b2Max(input.p1, input.p2);
        for (const auto& entry : exact)
        {
            const b2AABB& fat = tree.GetFatAABB(entry.first);
            // v is the unit normal of the line, and a box is clear of the line when its centre is
            // farther away than its half size projected on v. From (0, 0) to (10, 10), a box
            // centred at (8, 2) with half size 1 gives about 4.24 - 1.41 = 2.83 and is rejected,
            // although it lies inside the segment's box.
            float separation = b2Abs(b2Dot(v, input.p1 - fat.GetCenter())) - b2Dot(b2Abs(v), fat.GetExtents());
            if (b2TestOverlap(fat, segment) && separation <= 0.0f)
                admitted.insert(entry.first);
        }
        VisitAll all;
        tree.RayCast(&all, input);
        EXPECT_EQ(admitted, std::set<int32>(all.visited.begin(), all.visited.end())) << trial;
        EXPECT_EQ(admitted.size(), all.visited.size()) << trial;

        // With nothing admitted there would be no first visit to count.
        if (!admitted.empty())
        {
            VisitAll stop;
            stop.result = 0.0f;
            tree.RayCast(&stop, input);
            EXPECT_EQ(1u, stop.visited.size()) << trial;
        }
    }
}

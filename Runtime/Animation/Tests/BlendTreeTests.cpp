/*
 * Checks blend tree evaluation from the bottom up: first the weight functions for 1D, simple
 * directional and freeform nodes on their own, then whole trees run through EvaluateBlendTree.
 * Parameters supplies the input values and Evaluated owns a tree with its output and workspace, so
 * a test builds both, evaluates, and reads the output slots and the duration. Later tests cover
 * defaults, blend counts, parameter lists and clip lengths taken from an AnimationSet. Many tests
 * end by requiring the counting allocator to hold no live block, so whatever is created from it
 * has to be destroyed before that check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

using namespace kinetra;
using namespace kinetra::animation;

namespace
{
// Compares as many weights as expected holds, so the buffer must be at least that long; entries
// past that are not looked at.
void ExpectWeights(const std::vector<float>& expected, const float* weights, const char* what)
{
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], weights[i], 1e-5f) << what << ", child " << i;
}

/// Float parameters with the given ids and values, for a tree's input.
struct Parameters
{
    // ids and values pair up by position, so there must be no more values than ids. The allocator
    // is kept by reference and must outlive this object, which frees both arrays through it.
    Parameters(memory::Allocator& a, std::vector<uint32_t> ids, std::vector<float> values) : alloc(a)
    {
        constant = CreateValueArrayConstant(kValueFloat, (uint32_t)ids.size(), alloc);
        for (size_t i = 0; i < ids.size(); ++i)
            constant->m_ValueArray[i].m_ID = ids[i];
        array = CreateValueArray(constant, alloc);
        for (size_t i = 0; i < values.size(); ++i)
            array->m_FloatValues[i] = values[i];
        // The input just points at the two arrays, so it is usable only while this object lives.
        input.m_BlendValueArrayConstant = constant;
        input.m_InputBlendValues = array;
    }
    ~Parameters()
    {
        DestroyValueArray(array, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
    memory::Allocator& alloc;
    ValueArrayConstant* constant;
    ValueArray* array;
    BlendTreeInput input;
};

/// A tree with its output and workspace sized for it.
struct Evaluated
{
    // The tree takes over the nodes: destroying it frees them too, so callers can create them
    // inline. Node 0 is the root, and child indices refer to positions in this list. The node
    // count is a sufficient size for output and workspace, since a tree has no more leaves than
    // nodes.
    Evaluated(memory::Allocator& a, std::vector<BlendTreeNodeConstant*> nodes) : alloc(a)
    {
        tree = CreateBlendTreeConstant(nodes.data(), (uint32_t)nodes.size(), alloc);
        output = CreateBlendTreeOutput((uint32_t)nodes.size(), alloc);
        workspace = CreateBlendTreeWorkspace((uint32_t)nodes.size(), alloc);
    }
    ~Evaluated()
    {
        DestroyBlendTreeWorkspace(workspace, alloc);
        DestroyBlendTreeOutput(output, alloc);
        DestroyBlendTreeConstant(tree, alloc);
    }
    // Meaningful only after EvaluateBlendTree, which marks unused slots with kBlendTreeNone.
    // Freshly created slots have the id 0 and would be counted as used.
    uint32_t UsedSlots() const
    {
        uint32_t used = 0;
        for (uint32_t i = 0; i < output->m_MaxBlendCount; ++i)
            used += output->m_OutputBlendArray[i].m_ID != kBlendTreeNone ? 1 : 0;
        return used;
    }
    memory::Allocator& alloc;
    BlendTreeConstant* tree;
    BlendTreeOutput* output;
    BlendTreeWorkspace* workspace;
};

// Builds a lone 2D node reading parameters 1 and 2. The caller must destroy the node; the returned
// data lies inside it and dies with it. Creating the node also runs the freeform precomputation,
// so neighbour lists can be read straight away.
Blend2dDataConstant* Make2d(test::CountingAllocator& alloc, uint32_t kind, std::vector<Vector2f> positions,
                            BlendTreeNodeConstant*& node)
{
    std::vector<uint32_t> children(positions.size());
    // The weight functions work from positions alone, so these child indices need no real nodes
    // behind them.
    for (size_t i = 0; i < children.size(); ++i)
        children[i] = (uint32_t)i + 1;
    node = CreateBlendTreeNodeConstant(1, 2, kind, (uint32_t)positions.size(), children.data(), positions.data(), alloc);
    return node->m_Blend2dData.Get();
}
} // namespace

TEST(KinetraBlendTree, OneDimensionalWeightsClampThenBlendNeighbours)
{
    const float thresholds[] = {0, 1, 2};
    Blend1dDataConstant data;
    test::CountingAllocator alloc;
    float* copy = alloc.AllocateArray<float>(3);
    for (int i = 0; i < 3; ++i)
        copy[i] = thresholds[i];
    data.m_ChildCount = 3;
    data.m_ChildThresholdArray = copy;

    struct Case
    {
        float x;
        std::vector<float> weights;
    };
    // Between two thresholds the weight is shared by distance: 0.25 lies a quarter of the way from
    // 0 to 1 and gives 0.75 and 0.25. Outside the range the end child takes everything.
    const Case cases[] = {{0.25f, {0.75f, 0.25f, 0}}, {-5, {1, 0, 0}}, {7, {0, 0, 1}}, {1, {0, 1, 0}}, {1.5f, {0, 0.5f, 0.5f}}};
    for (const Case& c : cases)
    {
        // Starts at -1, which no case expects, so a weight the function failed to write would show
        // up.
        float weights[3] = {-1, -1, -1};
        GetWeights1d(data, weights, c.x);
        ExpectWeights(c.weights, weights, "1D");
    }
    // Repeated thresholds both carry the full weight.
    const float repeated[] = {0, 1, 1};
    // With thresholds 0, 1, 1 and x = 1, children 1 and 2 each get 1, so the weights here sum to 2
    // rather than 1.
    EXPECT_EQ(1.0f, WeightForIndex(repeated, 3, 1, 1.0f));
    EXPECT_EQ(1.0f, WeightForIndex(repeated, 3, 2, 1.0f));
    alloc.Deallocate(copy);
}

// The two children whose directions enclose the point win, and what they leave of 1 goes to the
// child at the origin. At (0.2, 0.2) the winners get 0.2 each and the centre 0.6. At (2, 2) they
// would get 2 each, so they are scaled to 0.5 and the centre gets nothing.
TEST(KinetraBlendTree, SimpleDirectionalWeightsFollowTheTwoWinnersAndTheCentre)
{
    test::CountingAllocator alloc;
    BlendTreeNodeConstant* centred = nullptr;
    BlendTreeNodeConstant* axes = nullptr;
    BlendTreeNodeConstant* twoCentres = nullptr;
    Blend2dDataConstant* c = Make2d(alloc, kSimpleDirectional2D, {{0, 0}, {1, 0}, {0, 1}}, centred);
    Blend2dDataConstant* a = Make2d(alloc, kSimpleDirectional2D, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, axes);
    Blend2dDataConstant* t = Make2d(alloc, kSimpleDirectional2D, {{0, 0}, {1, 0}, {0, 0}}, twoCentres);

    struct Case
    {
        const Blend2dDataConstant* data;
        float x, y;
        std::vector<float> weights;
    };
    // Without a centre child the remainder is split evenly: for the axes at (0.5, 0) the child at
    // (1, 0) wins 0.5, and the other 0.5 gives each of the four children 0.125, hence 0.625 for
    // the winner. Two children at the origin give all zeros.
    const Case cases[] = {
        {c, 0.5f, 0.5f, {0, 0.5f, 0.5f}},
        {c, 0.2f, 0.2f, {0.6f, 0.2f, 0.2f}},
        {c, 0, 0, {1, 0, 0}},
        {c, 2, 2, {0, 0.5f, 0.5f}},                  // beyond the winners: the centre is clamped to 0
        {a, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},     // no centre child
        {a, 0.5f, 0, {0.625f, 0.125f, 0.125f, 0.125f}}, // the centre's share spreads over all children
        {t, 0.5f, 0.5f, {0, 0, 0}},                  // a second child at the origin
    };
    for (const Case& k : cases)
    {
        // Sized for the largest case; the three-child cases leave the last entry out of the
        // comparison.
        float weights[4] = {-1, -1, -1, -1};
        // The two null arguments are the neighbour and vector scratch arrays, which the freeform
        // functions are given but this one does without.
        GetWeightsSimpleDirectional(*k.data, weights, nullptr, nullptr, k.x, k.y);
        ExpectWeights(k.weights, weights, "simple directional");
    }
    DestroyBlendTreeNodeConstant(centred, alloc);
    DestroyBlendTreeNodeConstant(axes, alloc);
    DestroyBlendTreeNodeConstant(twoCentres, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraBlendTree, PrecomputeFreeformFindsTheNeighbourLists)
{
    test::CountingAllocator alloc;
    BlendTreeNodeConstant* node = nullptr;
    Blend2dDataConstant* data = Make2d(alloc, kFreeformCartesian2D, {{-1, 0}, {0, 0}, {1, 0}}, node);
    // The children lie on a line, so the middle one stands between the outer two: those list only
    // child 1, while child 1 lists both.
    const std::vector<std::vector<uint32_t> > expected = {{1}, {0, 2}, {1}};
    ASSERT_EQ(3u, data->m_ChildNeighborListCount);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const MotionNeighborList& list = data->m_ChildNeighborListArray[i];
        ASSERT_EQ(expected[i].size(), list.m_Count) << "child " << i;
        for (uint32_t k = 0; k < list.m_Count; ++k)
            EXPECT_EQ(expected[i][k], list.m_NeighborArray[k]);
    }
    // Pair data of (i, j) lies at j * n + i.
    EXPECT_EQ(Vector2f(2, 0), data->m_ChildPairVectorArray[2 * 3 + 0]);
    EXPECT_FLOAT_EQ(0.25f, data->m_ChildPairAvgMagInvArray[2 * 3 + 0]);
    DestroyBlendTreeNodeConstant(node, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraBlendTree, FreeformWeightsAtAChildsPositionGoToThatChild)
{
    test::CountingAllocator alloc;
    // The grid includes a child at the origin, index 4, which has no direction of its own and so
    // is the special case for the directional kind.
    const std::vector<Vector2f> grid = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (uint32_t kind : {kFreeformCartesian2D, kFreeformDirectional2D})
    {
        BlendTreeNodeConstant* node = nullptr;
        Blend2dDataConstant* data = Make2d(alloc, kind, grid, node);
        float weights[9];
        int32_t neighbors[9];
        Vector2f vectors[9];
        for (uint32_t c = 0; c < 9; ++c)
        {
            if (kind == kFreeformCartesian2D)
                GetWeightsFreeformCartesian(*data, weights, neighbors, vectors, grid[c].x, grid[c].y);
            else
                GetWeightsFreeformDirectional(*data, weights, neighbors, vectors, grid[c].x, grid[c].y);
            EXPECT_NEAR(1.0f, weights[c], 1e-5f) << "kind " << kind << " child " << c;
            // If child i lists c as a neighbour, i's influence must have dropped to exactly 0 on
            // reaching c. Children that do not list c are not checked here, but c itself must
            // still reach 1.
            for (uint32_t i = 0; i < 9; ++i)
            {
                const MotionNeighborList& list = data->m_ChildNeighborListArray[i];
                for (uint32_t k = 0; k < list.m_Count; ++k)
                {
                    if (list.m_NeighborArray[k] == c)
                    {
                        EXPECT_EQ(0.0f, weights[i]) << "kind " << kind << " child " << i << " lists " << c;
                    }
                }
            }
        }
        // Between children the weights still sum to 1.
        if (kind == kFreeformCartesian2D)
            GetWeightsFreeformCartesian(*data, weights, neighbors, vectors, 0.3f, -0.6f);
        else
            GetWeightsFreeformDirectional(*data, weights, neighbors, vectors, 0.3f, -0.6f);
        float sum = 0;
        for (float w : weights)
            sum += w;
        EXPECT_NEAR(1.0f, sum, 1e-5f);
        DestroyBlendTreeNodeConstant(node, alloc);
    }
    EXPECT_TRUE(alloc.live.empty());
}

// Two children at one position have a zero pair vector, and dividing by its length would turn 0 /
// 0 into NaN that spreads to every weight through the final normalisation. The directional case
// puts the pair at the origin, where the angle is undefined as well.
TEST(KinetraBlendTree, ChildrenAtTheSamePositionGiveNoNaN)
{
    test::CountingAllocator alloc;
    struct Case
    {
        uint32_t kind;
        std::vector<Vector2f> positions;
    };
    const Case cases[] = {{kFreeformCartesian2D, {{1, 0}, {1, 0}, {-1, 0}}},
                          {kFreeformDirectional2D, {{0, 0}, {0, 0}, {1, 0}, {0, 1}}}};
    for (const Case& c : cases)
    {
        BlendTreeNodeConstant* node = nullptr;
        Blend2dDataConstant* data = Make2d(alloc, c.kind, c.positions, node);
        // Sized for the four-child case; the check below stops at the number of positions, since a
        // three-child case does not set the last entry.
        float weights[4];
        int32_t neighbors[4];
        Vector2f vectors[4];
        for (float x : {-1.0f, 0.0f, 0.4f, 1.0f})
        {
            if (c.kind == kFreeformCartesian2D)
                GetWeightsFreeformCartesian(*data, weights, neighbors, vectors, x, 0.3f);
            else
                GetWeightsFreeformDirectional(*data, weights, neighbors, vectors, x, 0.3f);
            for (size_t i = 0; i < c.positions.size(); ++i)
                EXPECT_FALSE(std::isnan(weights[i])) << "kind " << c.kind << " x " << x << " child " << i;
        }
        DestroyBlendTreeNodeConstant(node, alloc);
    }
    EXPECT_TRUE(alloc.live.empty());
}

// Negative values count as 0, and a normalised node divides by the total only when that exceeds 1.
// 0.6 and 0.8 sum to 1.4 and become about 0.43 and 0.57, while 0.3 and 0.4 sum to 0.7 and stay as
// they are. Without the flag even 1.4 is kept.
TEST(KinetraBlendTree, DirectWeightsClampAndNormaliseAboveOne)
{
    test::CountingAllocator alloc;
    struct Case
    {
        bool normalised;
        std::vector<float> values;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {true, {0.6f, 0.8f}, {0.6f / 1.4f, 0.8f / 1.4f}},
        {false, {0.6f, 0.8f}, {0.6f, 0.8f}},
        {true, {-0.5f, 0.8f}, {0, 0.8f}},
        {true, {0.3f, 0.4f}, {0.3f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        const uint32_t children[] = {1, 2};
        const uint32_t ids[] = {10, 20};
        Parameters parameters(alloc, {10, 20}, c.values);
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(2, children, ids, c.normalised, alloc),
                            CreateBlendTreeNodeConstant(0, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(1, 0.0f, false, 0.0f, alloc)});
        EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, nullptr);
        // Leaves of weight 0 take no slot, so the weights are gathered by clip id, here 0 or 1,
        // with 0 as the value for a leaf that is not listed.
        std::vector<float> got(2, 0.0f);
        for (uint32_t i = 0; i < e.output->m_MaxBlendCount; ++i)
        {
            const BlendTreeNodeOutput& slot = e.output->m_OutputBlendArray[i];
            if (slot.m_ID != kBlendTreeNone)
                got[slot.m_ID] = slot.m_BlendValue;
        }
        ExpectWeights(c.weights, got.data(), "direct");
    }
    // A parameter id the controller lacks gives weight 0.
    {
        const uint32_t children[] = {1};
        const uint32_t ids[] = {99};
        Parameters parameters(alloc, {10}, {1.0f});
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(1, children, ids, false, alloc),
                            CreateBlendTreeNodeConstant(0, 0.0f, false, 0.0f, alloc)});
        EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, nullptr);
        // No slot is used, and with no weighted leaf the duration falls back to 1.
        EXPECT_EQ(0u, e.UsedSlots());
        EXPECT_EQ(1.0f, e.output->m_Duration);
    }
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraBlendTree, EvaluationListsWeightedLeavesWithTheirPlaybackFactors)
{
    test::CountingAllocator alloc;
    const uint32_t children[] = {1, 2, 3};
    const float thresholds[] = {0, 1, 2};
    // 1.25 lies between thresholds 1 and 2, so the second leaf gets 0.75, the third 0.25 and the
    // first none. The clip ids 4, 5 and 6 differ from the leaf positions 0, 1 and 2, so a mix-up
    // of the two would show.
    Parameters parameters(alloc, {7}, {1.25f});
    Evaluated e(alloc, {CreateBlendTreeNodeConstant(7, 3, children, thresholds, alloc),
                        CreateBlendTreeNodeConstant(4, 0.0f, false, 0.0f, alloc),
                        CreateBlendTreeNodeConstant(5, 2.0f, true, 0.25f, alloc),
                        CreateBlendTreeNodeConstant(6, 0.5f, false, 0.5f, alloc)});
    EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, nullptr);
    ASSERT_EQ(2u, e.UsedSlots());
    // Slots are filled without gaps, so the first one holds the second leaf. m_LeafIndex still
    // counts the unweighted leaf before it and is therefore 1.
    const BlendTreeNodeOutput& first = e.output->m_OutputBlendArray[0];
    EXPECT_EQ(5u, first.m_ID);
    EXPECT_FLOAT_EQ(0.75f, first.m_BlendValue);
    // The time scale is the inverse of the leaf's duration factor: 2.0 gives 0.5 here, and 0.5
    // gives 2.0 in the second slot.
    EXPECT_FLOAT_EQ(0.5f, first.m_TimeScale);
    EXPECT_TRUE(first.m_Mirror);
    EXPECT_FLOAT_EQ(0.25f, first.m_CycleOffset);
    EXPECT_EQ(1u, first.m_LeafIndex);
    const BlendTreeNodeOutput& second = e.output->m_OutputBlendArray[1];
    EXPECT_EQ(6u, second.m_ID);
    EXPECT_FLOAT_EQ(0.25f, second.m_BlendValue);
    EXPECT_FLOAT_EQ(2.0f, second.m_TimeScale);
    EXPECT_EQ(2u, second.m_LeafIndex);

    // A missing parameter leaves every child of the node without weight, never stale scratch.
    Parameters other(alloc, {8}, {1.25f});
    // Reuses the output and workspace of the first evaluation, so its weights 0.75 and 0.25 would
    // resurface if they were not cleared.
    EvaluateBlendTree(*e.tree, other.input, *e.output, *e.workspace, nullptr);
    EXPECT_EQ(0u, e.UsedSlots());
    EXPECT_EQ(1.0f, e.output->m_Duration);
}

TEST(KinetraBlendTree, CreatedRecordsHoldTheirDefaults)
{
    test::CountingAllocator alloc;
    BlendTreeOutput* output = CreateBlendTreeOutput(3, alloc);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const BlendTreeNodeOutput& slot = output->m_OutputBlendArray[i];
        EXPECT_EQ(0.0f, slot.m_BlendValue);
        // A new slot names clip 0, not kBlendTreeNone; it takes an evaluation to mark slots as
        // unused.
        EXPECT_EQ(0u, slot.m_ID);
        EXPECT_EQ(1.0f, slot.m_TimeScale);
        EXPECT_FALSE(slot.m_Mirror);
        EXPECT_EQ(0.0f, slot.m_CycleOffset);
    }
    EXPECT_EQ(0.0f, output->m_Duration);
    BlendTreeNodeConstant node;
    EXPECT_EQ(kBlendTreeNone, node.m_BlendEventID);
    EXPECT_EQ(kBlendTreeNone, node.m_BlendEventYID);
    EXPECT_EQ(kBlendTreeNone, node.m_ClipID);
    EXPECT_STREQ("BlendTreeNodeConstant", BlendTreeNodeConstant::GetTypeString());
    EXPECT_EQ(2, (int)BlendTreeNodeConstant::kVersion);

    // This overload wraps a single clip: one leaf for clip 4 that is also the root, with the
    // neutral duration factor 1.
    BlendTreeConstant* single = CreateBlendTreeConstant(4, alloc);
    ASSERT_EQ(1u, single->m_NodeCount);
    const BlendTreeNodeConstant* leaf = single->GetNode(0);
    EXPECT_EQ(4u, leaf->m_ClipID);
    EXPECT_EQ(1.0f, leaf->m_Duration);
    EXPECT_EQ(0u, leaf->m_ChildCount);
    DestroyBlendTreeConstant(single, alloc);
    DestroyBlendTreeOutput(output, alloc);
    DestroyBlendTreeInput(CreateBlendTreeInput(alloc), alloc);
    // Destroying a null tree is allowed and does nothing.
    DestroyBlendTreeConstant(nullptr, alloc);
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraBlendTree, MaxBlendCountAndBlendValues)
{
    test::CountingAllocator alloc;
    const uint32_t four[] = {1, 2, 3, 4};
    const float thresholds[] = {0, 1, 2, 3};
    {
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(5, 4, four, thresholds, alloc),
                            CreateBlendTreeNodeConstant(0, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(1, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(2, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(3, 0.0f, false, 0.0f, alloc)});
        // A 1D node never blends more than the two children around its value, so four leaves still
        // count as 2.
        EXPECT_EQ(2u, GetMaxBlendCount(*e.tree));
    }
    {
        const uint32_t three[] = {1, 2, 3};
        const uint32_t ids[] = {9, 0xFFFFFFFFu, 9};
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(3, three, ids, true, alloc),
                            CreateBlendTreeNodeConstant(0, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(1, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(2, 0.0f, false, 0.0f, alloc)});
        // A direct node can give weight to all its children at once, so each of the three counts.
        EXPECT_EQ(3u, GetMaxBlendCount(*e.tree));
        std::vector<uint32_t> values;
        GetAllBlendValue(*e.tree, values);
        // Parameter 9 drives two children but is listed once, and the id 0xFFFFFFFF is left out.
        EXPECT_EQ(std::vector<uint32_t>({9}), values);
    }
    {
        // A 2D root (ids 1, 2) over a 1D child reading 2 again and a 1D child reading 3.
        const uint32_t rootChildren[] = {1, 2};
        const Vector2f positions[] = {{1, 0}, {0, 1}};
        const uint32_t leafA[] = {3, 4};
        const uint32_t leafB[] = {5};
        const float two[] = {0, 1};
        const float one[] = {0};
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(1, 2, kSimpleDirectional2D, 2, rootChildren, positions, alloc),
                            CreateBlendTreeNodeConstant(2, 2, leafA, two, alloc),
                            CreateBlendTreeNodeConstant(3, 1, leafB, one, alloc),
                            CreateBlendTreeNodeConstant(0, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(1, 0.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(2, 0.0f, false, 0.0f, alloc)});
        std::vector<uint32_t> values;
        GetAllBlendValue(*e.tree, values);
        // Parameter 2, read by both the root and its first child, appears once.
        EXPECT_EQ(std::vector<uint32_t>({1, 2, 3}), values);
        // The counts of the subtrees add up: at most 2 leaves from the first 1D child and 1 from
        // the second.
        EXPECT_EQ(3u, GetMaxBlendCount(*e.tree));
    }
    EXPECT_TRUE(alloc.live.empty());
}

namespace
{
class KinetraBlendTreeClips : public GameObjectTest
{
protected:
    // Makes a clip whose length is stop - start. The muscle constant comes from the clip's own
    // allocator, not from the counting one of the test.
    AnimationClip& ClipOfLength(float start, float stop)
    {
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        memory::ChainedAllocator& alloc = clip.GetClipAllocator();
        ClipMuscleConstant* constant = CreateClipMuscleConstant(CreateClipSimple(alloc), alloc);
        constant->m_StartTime = start;
        constant->m_StopTime = stop;
        clip.GetMuscleClip() = constant;
        clip.SetMuscleClipSize(4096);
        return clip;
    }
};
} // namespace

TEST_F(KinetraBlendTreeClips, DurationIsTheWeightedClipLengthTimesTheDurationFactor)
{
    test::CountingAllocator alloc;
    AnimationSet* set = CreateAnimationSet(2, 1, 0, alloc);
    // The set is indexed by the clip ids of the leaves. Clip 0 starts at 0.5 and ends at 2.5, so
    // its length is 2 and not its stop time; clip 1 has length 4.
    set->m_ClipConstant[0].m_Clip = &ClipOfLength(0.5f, 2.5f);
    set->m_ClipConstant[1].m_Clip = &ClipOfLength(0.0f, 4.0f);
    Parameters parameters(alloc, {7}, {0.25f});

    {
        // A leaf root of weight 1: one slot, duration = length x factor.
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(0, 1.5f, false, 0.0f, alloc)});
        EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, set);
        EXPECT_EQ(1u, e.UsedSlots());
        // The length 2 times the leaf's factor 1.5.
        EXPECT_FLOAT_EQ(3.0f, e.output->m_Duration);
    }
    {
        // 0.75 x 2 + 0.25 x 4.
        const uint32_t children[] = {1, 2};
        const float thresholds[] = {0, 1};
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(7, 2, children, thresholds, alloc),
                            CreateBlendTreeNodeConstant(0, 1.0f, false, 0.0f, alloc),
                            CreateBlendTreeNodeConstant(1, -1.0f, false, 0.0f, alloc)});
        EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, set);
        EXPECT_EQ(2u, e.UsedSlots());
        // The second leaf has the factor -1, which counts by its size alone: 1.5 + 1 = 2.5. With
        // the sign kept the result would be 0.5.
        EXPECT_FLOAT_EQ(2.5f, e.output->m_Duration);
    }
    {
        // Direct weights summing below 1 divide the duration by their total.
        const uint32_t children[] = {1};
        const uint32_t ids[] = {7};
        Evaluated e(alloc, {CreateBlendTreeNodeConstant(1, children, ids, false, alloc),
                            CreateBlendTreeNodeConstant(1, 1.0f, false, 0.0f, alloc)});
        EvaluateBlendTree(*e.tree, parameters.input, *e.output, *e.workspace, set);
        // The only weight is 0.25, so the sum is 0.25 x 4 = 1, and dividing by 0.25 restores the
        // full clip length 4.
        EXPECT_FLOAT_EQ(4.0f, e.output->m_Duration);
    }
    DestroyAnimationSet(set, alloc);
}

TEST(KinetraBlendTree, PrecomputeScratchGoesToTemporaryMemoryOnlyWhenLarge)
{
    test::CountingAllocator alloc;
    // One count on each side of the size limit: 3 children need no temporary block, 40 need
    // exactly one.
    for (uint32_t n : {3u, 40u})
    {
        std::vector<Vector2f> ring;
        for (uint32_t i = 0; i < n; ++i)
            ring.push_back(Vector2f(std::cos(6.2831853f * i / n), std::sin(6.2831853f * i / n)));
        // Created anew for each count, so its records cover this iteration alone.
        test::RecordingEngineAllocator engine;
        BlendTreeNodeConstant* node = nullptr;
        Make2d(alloc, kFreeformCartesian2D, ring, node);
        size_t temporary = 0;
        for (const auto& request : engine.allocations)
            temporary += request.label == kMemTempAlloc ? 1 : 0;
        EXPECT_EQ(n == 40 ? 1u : 0u, temporary) << n << " children";
        // Checked while the node is still alive: the engine's blocks are scratch that is already
        // returned, and the node's own memory belongs to alloc.
        EXPECT_EQ(engine.allocations.size(), engine.frees.size());
        // Every child of a ring has its two neighbours at least.
        for (uint32_t i = 0; i < n; ++i)
            EXPECT_GE(node->m_Blend2dData->m_ChildNeighborListArray[i].m_Count, 2u) << i;
        DestroyBlendTreeNodeConstant(node, alloc);
    }
    EXPECT_TRUE(alloc.live.empty());
}

/*
 * Checks how small graphs of playables blend values, masks, rotations and motion, and how they
 * take and return memory. A typical case fills an EvaluationFrame with defaults, hangs
 * FixedValuesPlayable leaves with known outputs under a mixer, evaluates the root and reads the
 * frame's state. The local PlayableGraph owns the nodes built through it and tears them down at
 * scope end, so masks and avatars a node points to are set up outside its scope where they need
 * freeing by hand. Memory checks open a RecordingEngineAllocator in a narrow scope around the
 * calls they measure. The last tests leave graphs aside and run the root-motion functions on a
 * two-node skeleton.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Tests/AnimationPlayableFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Human.h"

using namespace kinetra;
using namespace kinetra::animation;
using kinetra::test::AddFixedInput;
using kinetra::test::EvaluationFrame;
using kinetra::test::FixedValuesPlayable;
using kinetra::test::FloatTypes;
using math::_float4;

namespace
{
/// Playables from a counting allocator, torn down as the Animator does: resources first, then the graph.
struct PlayableGraph
{
    // Runs while alloc is still alive, since members are destroyed after this body. It reaches
    // only what hangs below a registered root, so a test that disconnects a playable has to
    // destroy that one itself.
    ~PlayableGraph()
    {
        for (AnimationPlayable* root : roots)
        {
            root->DeallocateResourcesRecursive();
            root->DestroyRecursive(alloc);
        }
    }
    // Registers the playable for teardown. One graph can hold several roots, each released and
    // destroyed on its own.
    template<class T>
    T* Root()
    {
        T* playable = alloc.Construct<T>();
        roots.push_back(playable);
        return playable;
    }
    // Hangs a new playable below the destination without marking the topology as changed, so a
    // tree built this way does not ask for its bindings to be rebuilt. The playable is not put in
    // roots, because destroying its parent's tree frees it.
    template<class T>
    T* Add(AnimationPlayable& destination, float weight)
    {
        T* playable = alloc.Construct<T>();
        AnimationPlayable::ConnectNoTopologyChange(playable, &destination, 0, -1);
        // Port -1 appended a new port at the end, so the weight belongs to the last index. Empty
        // ports count too: after one leaf and one empty port, the next playable lands on port 2.
        destination.SetInputWeight((int)destination.GetInputCount() - 1, weight);
        return playable;
    }

    test::CountingAllocator alloc;
    std::vector<AnimationPlayable*> roots;
};

// Filters by label, so a test can compare temporary requests with the total and see whether memory
// was taken under another label.
size_t CountRequests(const test::RecordingEngineAllocator& recorder, MemLabelIdentifier label)
{
    size_t count = 0;
    for (const test::RecordingEngineAllocator::Request& request : recorder.allocations)
        count += request.label == label ? 1 : 0;
    return count;
}

// The counterpart for returned memory. Each recorded free is a pair with the label second.
size_t CountFrees(const test::RecordingEngineAllocator& recorder, MemLabelIdentifier label)
{
    size_t count = 0;
    for (const auto& freed : recorder.frees)
        count += freed.second == label ? 1 : 0;
    return count;
}

/// The angle about z of a rotation with no other axis, in degrees.
float AngleAboutZ(const _float4& q)
{
    // For such a rotation z is sin(a/2) and w is cos(a/2), so atan2 yields half the angle. With z
    // = 0.3827 and w = 0.9239 that is 22.5 degrees, doubled to 45. Only the ratio of z to w
    // counts, so a quaternion that is not of unit length goes unnoticed here.
    return 2.0f * std::atan2(q.z, q.w) * 180.0f / math::kPi;
}
} // namespace

// The evaluation frame.

TEST(AnimationPlayableFrame, ValuesNoPlayableWroteTakeTheirDefaultsAndTheMaskEndsMarkingThem)
{
    EvaluationFrame frame(FloatTypes(3));
    frame.defaults->m_FloatValues[0] = 5;
    frame.defaults->m_FloatValues[1] = 6;
    frame.defaults->m_FloatValues[2] = 7;
    PlayableGraph graph;
    FixedValuesPlayable* root = graph.Root<FixedValuesPlayable>();
    // Only value 1 is written, so 0 and 2 have to come out as 5 and 7.
    root->floats = {{1, 2.0f}};
    // Values left over from an earlier evaluation must not survive the begin step.
    SetValueMask(frame.state->m_ValuesMask, true);
    frame.Evaluate(*root);
    EXPECT_EQ(5.0f, frame.Float(0));
    EXPECT_EQ(2.0f, frame.Float(1));
    EXPECT_EQ(7.0f, frame.Float(2));
    // After the end step a set bit means the value was filled from the defaults, the reverse of a
    // mask that marks written values. Later tests read FloatMask in the same sense.
    EXPECT_TRUE(frame.FloatMask(0));
    EXPECT_FALSE(frame.FloatMask(1));
    EXPECT_TRUE(frame.FloatMask(2));
}

TEST(AnimationPlayableFrame, TheEndStepTurnsAccumulatedDisplacementsIntoVelocities)
{
    struct Case
    {
        float deltaTime;
        bool linearVelocityBlending;
        float expectedX;
        float expectedTime;
    };
    // A displacement of 1 over 0.5 seconds is a velocity of 2. A delta of 0 gives 0 instead of a
    // division by zero. With linear velocity blending the input already counts as a velocity and
    // stays 1, while the delta time is still passed on.
    const Case cases[] = {
        {0.5f, false, 2.0f, 0.5f},
        {0.0f, false, 0.0f, 0.0f},
        {0.5f, true, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delta " << c.deltaTime << " linear " << c.linearVelocityBlending);
        // The tests here that read m_MotionOutput after an evaluation pass true as this second
        // argument.
        EvaluationFrame frame(FloatTypes(1), true);
        frame.avatarInput.m_DeltaTime = c.deltaTime;
        frame.avatarInput.m_LinearVelocityBlending = c.linearVelocityBlending;
        PlayableGraph graph;
        FixedValuesPlayable* root = graph.Root<FixedValuesPlayable>();
        root->velocity = _float4(1, 0, 0, 0);
        frame.Evaluate(*root);
        const MotionOutput& motion = *frame.state->m_MotionOutput;
        EXPECT_EQ(c.expectedTime, motion.m_DeltaTime);
        EXPECT_FLOAT_EQ(c.expectedX, motion.m_Velocity.x);
        EXPECT_EQ(0.0f, motion.m_Velocity.y);
    }
}

// The change is made two levels below the root and the question is put to the root, so the answer
// has to come from a walk down the tree and not from the root's own flag.
TEST(AnimationPlayableFrame, BindingsNeedRebuildingAfterAConnectionAnywhereBelowUntilThePreProcess)
{
    PlayableGraph graph;
    AnimationMixerPlayable* root = graph.Root<AnimationMixerPlayable>();
    AnimationMixerPlayable* middle = graph.Add<AnimationMixerPlayable>(*root, 1.0f);
    AnimationMixerPlayable* bottom = graph.Add<AnimationMixerPlayable>(*middle, 1.0f);
    // Add connects without touching the topology, so the freshly built tree starts with nothing to
    // rebuild.
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded());

    FixedValuesPlayable* leaf = graph.alloc.Construct<FixedValuesPlayable>();
    EXPECT_TRUE(bottom->SetInputConnection(leaf, -1));
    EXPECT_EQ(1.0f, bottom->GetInputWeight(0u)) << "a new port weighs 1";
    EXPECT_TRUE(root->ComputeNeedsBindingRebuilded());
    EXPECT_TRUE(root->ComputeNeedsBindingRebuilded()) << "asking does not clear the flag";
    // The mixer has a single port at this point, so index 7 is out of range.
    EXPECT_FALSE(bottom->SetInputConnection(nullptr, 7)) << "a port past the inputs is refused";
    EXPECT_TRUE(bottom->HasTopologyChanged()) << "a refused connection marks the topology too";

    EvaluationFrame frame(FloatTypes(1));
    // The flag was raised on the bottom mixer, so for the root to answer false afterwards the
    // pre-process has to clear it all the way down.
    root->PreProcessAnimation(&frame.evaluation, nullptr);
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded());

    // The same kind of change through the NoTopologyChange calls leaves the flag down, which puts
    // the duty of rebuilding bindings on whoever uses them.
    FixedValuesPlayable* second = graph.alloc.Construct<FixedValuesPlayable>();
    EXPECT_TRUE(AnimationPlayable::ConnectNoTopologyChange(second, bottom, 0, -1));
    EXPECT_EQ(2u, bottom->GetInputCount());
    EXPECT_EQ(1.0f, bottom->GetInputWeight(1u));
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded());
    // Emptying the port instead of removing it keeps the index and weight of the second input
    // where they were.
    AnimationPlayable::DisconnectNoTopologyChange(bottom, 0);
    EXPECT_EQ(2u, bottom->GetInputCount()) << "the port stays, empty";
    EXPECT_EQ(nullptr, bottom->GetInput(0u));
    EXPECT_FALSE(root->ComputeNeedsBindingRebuilded());
    // The leaf no longer hangs in the graph: the graph's teardown does not reach it.
    leaf->DestroyRecursive(graph.alloc);
}

// The weight passed in at the top is part of the product: 0.5 * 0.2 = 0.1 for the first leaf and
// 0.5 * 0.8 = 0.4 for the second.
TEST(AnimationPlayableFrame, EventWeightsAreTheProductOfTheWeightsOnTheWayDown)
{
    PlayableGraph graph;
    AnimationMixerPlayable* mixer = graph.Root<AnimationMixerPlayable>();
    FixedValuesPlayable* a = graph.Add<FixedValuesPlayable>(*mixer, 0.2f);
    mixer->SetInputConnection(nullptr, -1); // an empty port is skipped
    FixedValuesPlayable* b = graph.Add<FixedValuesPlayable>(*mixer, 0.8f);
    dynamic_array<AnimationClipEventInfo> events;
    mixer->PrepareAnimationEvents(0.5f, events);
    ASSERT_EQ(1u, a->eventWeights.size());
    ASSERT_EQ(1u, b->eventWeights.size());
    EXPECT_FLOAT_EQ(0.1f, a->eventWeights[0]);
    EXPECT_FLOAT_EQ(0.4f, b->eventWeights[0]);
    // The fixed leaves note the weight they were given but contribute no events.
    EXPECT_TRUE(events.empty());
}

// Each playable writes its name to a shared journal, so the recorded text gives the order of the
// calls and not just their number.
TEST(AnimationPlayableFrame, AllocationRunsParentsFirstAndReleaseChildrenFirst)
{
    std::vector<std::string> journal;
    PlayableGraph graph;
    FixedValuesPlayable* root = graph.Root<FixedValuesPlayable>();
    root->name = "root";
    FixedValuesPlayable* child = graph.Add<FixedValuesPlayable>(*root, 1.0f);
    child->name = "child";
    FixedValuesPlayable* grandchild = graph.Add<FixedValuesPlayable>(*child, 1.0f);
    grandchild->name = "grandchild";
    for (FixedValuesPlayable* playable : {root, child, grandchild})
        playable->journal = &journal;
    EXPECT_FALSE(child->IsAllocated());

    // The frame is declared after the graph and so is destroyed before it. By then the explicit
    // release below has left nothing allocated.
    EvaluationFrame frame(FloatTypes(1));
    root->AnimationPlayableAllocateRecursive(&frame.evaluation);
    EXPECT_TRUE(root->IsAllocated() && child->IsAllocated() && grandchild->IsAllocated());
    root->DeallocateResourcesRecursive();
    EXPECT_FALSE(root->IsAllocated() || child->IsAllocated() || grandchild->IsAllocated());
    const std::vector<std::string> expected = {"allocate root",          "allocate child",   "allocate grandchild",
                                               "deallocate grandchild", "deallocate child", "deallocate root"};
    EXPECT_EQ(expected, journal);
    // The graph's destructor calls DeallocateResourcesRecursive once more, so the journal is
    // detached before that happens.
    for (FixedValuesPlayable* playable : {root, child, grandchild})
        playable->journal = nullptr;
}

// The root's empty port sits between two connected ones, so the walk has to go on past it and not
// stop there. The playables are built without PlayableGraph so that the result of destroying them
// can be checked inside the test.
TEST(AnimationPlayableFrame, DestroyRecursiveSkipsEmptyPortsAndFreesTheWholeGraph)
{
    test::CountingAllocator alloc;
    {
        AnimationMixerPlayable* root = alloc.Construct<AnimationMixerPlayable>();
        AnimationMixerPlayable* inner = alloc.Construct<AnimationMixerPlayable>();
        AnimationPlayable::ConnectNoTopologyChange(inner, root, 0, -1);
        root->SetInputConnection(nullptr, -1);
        AddFixedInput(*root, 1.0f, alloc);
        AddFixedInput(*inner, 1.0f, alloc);
        inner->SetInputConnection(nullptr, -1);
        // Two mixers and two leaves. Empty ports construct no playable.
        EXPECT_EQ(4u, alloc.live.size());
        root->DestroyRecursive(alloc);
    }
    EXPECT_TRUE(alloc.live.empty());
    EXPECT_EQ(alloc.allocations, alloc.deallocations);
}

// DestroyRecursive is called here without DeallocateResourcesRecursive before it, unlike in
// PlayableGraph, so destruction alone has to give back what the allocation step took.
TEST(AnimationPlayableFrame, DestroyingAnAllocatedGraphFreesItsEvaluationData)
{
    EvaluationFrame frame(FloatTypes(2), true);
    test::CountingAllocator alloc;
    // Recording starts once the frame exists, so the two counts compared at the end cover what the
    // graph takes and returns.
    test::RecordingEngineAllocator recorder;
    AnimationLayerMixerPlayable* layers = alloc.Construct<AnimationLayerMixerPlayable>();
    AddFixedInput(*layers, 1.0f, alloc, {{0, 1.0f}});
    // A pose playable as second layer brings its snapshot memory into the check beside the layer
    // mixer's node states.
    AnimationPosePlayable* pose = alloc.Construct<AnimationPosePlayable>();
    AnimationPlayable::ConnectNoTopologyChange(pose, layers, 0, -1);
    layers->AnimationPlayableAllocateRecursive(&frame.evaluation);
    // Without this the later comparison could pass with zero on both sides.
    EXPECT_GT(recorder.allocations.size(), 0u);
    layers->DestroyRecursive(alloc);
    EXPECT_EQ(recorder.allocations.size(), recorder.frees.size());
    EXPECT_TRUE(alloc.live.empty());
}

// The mixer.

TEST(AnimationMixerPlayable, WrittenValuesBlendByTheirWeightsAndTheRemainderComesFromTheDefault)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        std::vector<float> weights;
        float defaultValue;
        float expected;
        bool expectWritten;
    };
    // Each result is the weighted sum plus the default times what the weights leave up to 1. The
    // first case is 0.3 * 10 + 0.3 * 20 + 0.4 * 1 = 9.4, the second 0.5 * 10 + 0.5 * 2 = 6.
    // Weights of 1 and 1 leave no remainder, so 10 + 20 = 30. With weights of 0 the value counts
    // as not written at all.
    const Case cases[] = {
        {"two inputs at 0.3", {10, 20}, {0.3f, 0.3f}, 1.0f, 9.4f, true},
        {"one input at 0.5 blends", {10}, {0.5f}, 2.0f, 6.0f, true},
        {"one input at 1.0 passes through", {10}, {1.0f}, 2.0f, 10.0f, true},
        {"weights over 1 are not normalised", {10, 20}, {1.0f, 1.0f}, 2.0f, 30.0f, true},
        {"all weights 0 give the default", {10, 20}, {0.0f, 0.0f}, 2.0f, 2.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EvaluationFrame frame(FloatTypes(2));
        frame.defaults->m_FloatValues[0] = c.defaultValue;
        frame.defaults->m_FloatValues[1] = 4.0f;
        PlayableGraph graph;
        AnimationMixerPlayable* mixer = graph.Root<AnimationMixerPlayable>();
        for (size_t i = 0; i < c.values.size(); ++i)
            AddFixedInput(*mixer, c.weights[i], graph.alloc, {{0, c.values[i]}});
        frame.Evaluate(*mixer);
        EXPECT_NEAR(c.expected, frame.Float(0), 1e-5f);
        EXPECT_EQ(4.0f, frame.Float(1)) << "no input wrote value 1";
        // The frame's mask is set for values that took their default, hence the comparison for
        // inequality with expectWritten.
        EXPECT_NE(c.expectWritten, frame.FloatMask(0));
    }
}

TEST(AnimationMixerPlayable, HalfOfTwoRotationsIsTheRotationHalfway)
{
    EvaluationFrame frame({kValueQuaternion});
    PlayableGraph graph;
    AnimationMixerPlayable* mixer = graph.Root<AnimationMixerPlayable>();
    // Sine and cosine of 45 degrees, half the angle of the quarter turn built from them below.
    const float h = std::sqrt(0.5f);
    FixedValuesPlayable* identity = graph.Add<FixedValuesPlayable>(*mixer, 0.5f);
    identity->quaternions = {{0, _float4(0, 0, 0, 1)}};
    FixedValuesPlayable* quarter = graph.Add<FixedValuesPlayable>(*mixer, 0.5f);
    quarter->quaternions = {{0, _float4(0, 0, h, h)}};
    frame.Evaluate(*mixer);
    const _float4 q = frame.state->m_Values->m_QuaternionValues[0];
    // The weighted sum is (0, 0, 0.354, 0.854), whose half angle is 22.5 degrees.
    EXPECT_NEAR(45.0f, AngleAboutZ(q), 1e-3f);
    EXPECT_NEAR(0.0f, q.x, 1e-6f);
    EXPECT_NEAR(0.0f, q.y, 1e-6f);
    // The angle check cannot see the length. A sum left unnormalised would have a length of about
    // 0.924 and fail here.
    EXPECT_NEAR(1.0f, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-4f);
}

TEST(AnimationMixerPlayable, MotionBlendsByTheInputWeights)
{
    EvaluationFrame frame(FloatTypes(1), true);
    // With this on, the end step does not divide by the delta time, so the blended velocity can be
    // read directly: 0.5 * 1 + 0.5 * 3 = 2.
    frame.avatarInput.m_LinearVelocityBlending = true;
    PlayableGraph graph;
    AnimationMixerPlayable* mixer = graph.Root<AnimationMixerPlayable>();
    AddFixedInput(*mixer, 0.5f, graph.alloc, {{0, 1.0f}})->velocity = _float4(1, 0, 0, 0);
    AddFixedInput(*mixer, 0.5f, graph.alloc, {{0, 3.0f}})->velocity = _float4(3, 0, 0, 0);
    frame.Evaluate(*mixer);
    EXPECT_FLOAT_EQ(2.0f, frame.state->m_MotionOutput->m_Velocity.x);
    EXPECT_FLOAT_EQ(2.0f, frame.Float(0));
}

// Sets fields of the incoming record to something other than their defaults and looks for them in
// the copy each leaf kept, so a mixer that built a fresh record for its inputs would fail.
TEST(AnimationMixerPlayable, InputsGetTheMixersOwnRecord)
{
    EvaluationFrame frame(FloatTypes(1));
    // Compared by address only, so its contents do not matter.
    const HumanPoseMask mask;
    frame.input.m_Additive = true;
    frame.input.m_BodyMask = &mask;
    PlayableGraph graph;
    AnimationMixerPlayable* mixer = graph.Root<AnimationMixerPlayable>();
    FixedValuesPlayable* a = AddFixedInput(*mixer, 0.5f, graph.alloc, {{0, 1.0f}});
    FixedValuesPlayable* b = AddFixedInput(*mixer, 0.5f, graph.alloc, {{0, 3.0f}});
    frame.Evaluate(*mixer);
    for (FixedValuesPlayable* leaf : {a, b})
    {
        EXPECT_EQ(1, leaf->evaluations);
        EXPECT_TRUE(leaf->lastInput.m_Additive);
        EXPECT_EQ(&mask, leaf->lastInput.m_BodyMask);
        EXPECT_EQ(&frame.avatarInput, leaf->lastInput.m_AvatarInput);
    }
    // The additive flag is handed down but does not change the mixer's own sum, 0.5 * 1 + 0.5 * 3.
    EXPECT_FLOAT_EQ(2.0f, frame.Float(0));
}

TEST(AnimationMixerPlayable, AFullWeightInputTakesNoTemporaryMemoryAndABlendTakesOneWeightArrayAndOneNodeState)
{
    EvaluationFrame frame(FloatTypes(4), true);
    PlayableGraph graph;
    AnimationMixerPlayable* single = graph.Root<AnimationMixerPlayable>();
    AddFixedInput(*single, 1.0f, graph.alloc, {{0, 1.0f}});
    AnimationMixerPlayable* pair = graph.Root<AnimationMixerPlayable>();
    AddFixedInput(*pair, 0.5f, graph.alloc, {{0, 1.0f}});
    // The weights add up to 0.75 and the two leaves write different values, so this mixer cannot
    // take the path of the single input at full weight.
    AddFixedInput(*pair, 0.25f, graph.alloc, {{1, 1.0f}});

    // What one weight array and one node state of this layout take.
    size_t expected = 0;
    {
        // Measures the cost instead of fixing a number, so the test holds when the layout or the
        // inner structure of these objects changes. The flags passed to CreateAnimationNodeState
        // have to match the frame, which was built with motion.
        test::RecordingEngineAllocator recorder;
        memory::KinetraAllocator temporary(kMemTempAlloc);
        DestroyValueArrayWeight(CreateValueArrayWeight(frame.constant, temporary), temporary);
        DestroyAnimationNodeState(CreateAnimationNodeState(frame.constant, true, false, false, temporary), temporary);
        expected = CountRequests(recorder, kMemTempAlloc);
    }
    // A baseline of 0 would let the comparisons below pass without proving anything.
    ASSERT_GT(expected, 0u);

    {
        test::RecordingEngineAllocator recorder;
        // ProcessAnimation is called directly, so the begin and end steps add nothing to the
        // count. No request is allowed under any label.
        single->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);
        EXPECT_EQ(0u, recorder.allocations.size());
    }
    // The second round shows that nothing is kept from the first: each evaluation takes the same
    // amount again and returns it.
    for (int evaluation = 0; evaluation < 2; ++evaluation)
    {
        test::RecordingEngineAllocator recorder;
        pair->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);
        EXPECT_EQ(expected, CountRequests(recorder, kMemTempAlloc));
        EXPECT_EQ(expected, CountFrees(recorder, kMemTempAlloc)) << "both are returned";
        EXPECT_EQ(recorder.allocations.size(), CountRequests(recorder, kMemTempAlloc)) << "nothing else";
    }
}

// The layer mixer.

TEST(AnimationLayerMixerPlayable, LayersStackByTheirModeWeightAndValueMask)
{
    struct Layer
    {
        float value0;
        float value1;
        float weight;
        bool additive;
        // True leaves the layer without a value mask, so it writes both values. False gives it the
        // shared mask, which switches value 0 off.
        bool maskValue0;
    };
    struct Case
    {
        const char* name;
        std::vector<Layer> layers;
        float expected0;
        float expected1;
    };
    // An override layer moves the result towards itself by its weight: 10 + (20 - 10) * 0.25 =
    // 12.5. An additive one adds its value times its weight: 10 + 3 * 1 = 13. The lowest layer is
    // taken whole, so 10 stays 10 even at a weight of 0.2 and no default is mixed in.
    const Case cases[] = {
        {"one layer ignores its weight", {{10, 11, 0.2f, false, true}}, 10.0f, 11.0f},
        {"an override layer blends over the one below", {{10, 10, 1.0f, false, true}, {20, 20, 0.25f, false, true}}, 12.5f,
         12.5f},
        {"an additive layer adds", {{10, 10, 1.0f, false, true}, {3, 3, 1.0f, true, true}}, 13.0f, 13.0f},
        {"a layer at weight 0 is skipped", {{10, 10, 1.0f, false, true}, {20, 20, 0.0f, false, true}}, 10.0f, 10.0f},
        {"the value mask leaves value 0 to the layer below",
         {{10, 10, 1.0f, false, true}, {20, 20, 1.0f, false, false}},
         10.0f,
         20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EvaluationFrame frame(FloatTypes(3));
        frame.defaults->m_FloatValues[2] = 9.0f;
        // Layers hold a plain pointer to this mask, so it is created before the inner scope that
        // contains the graph and destroyed after it.
        ValueArrayMask* valueMask = CreateValueArrayMask(frame.constant, frame.alloc);
        SetValueMask(valueMask, true);
        valueMask->m_FloatValues[0] = false;
        {
            PlayableGraph graph;
            AnimationLayerMixerPlayable* mixer = graph.Root<AnimationLayerMixerPlayable>();
            for (const Layer& layer : c.layers)
            {
                AddFixedInput(*mixer, layer.weight, graph.alloc, {{0, layer.value0}, {1, layer.value1}});
                // Fetched after the port is added, because the parameters grow with the ports, and
                // used up before the next layer is added.
                LayerParameters& parameters = mixer->GetParameters(mixer->GetInputCount() - 1);
                parameters.m_Additive = layer.additive;
                parameters.m_ValueMask = layer.maskValue0 ? nullptr : valueMask;
            }
            frame.Evaluate(*mixer);
            EXPECT_FLOAT_EQ(c.expected0, frame.Float(0));
            EXPECT_FLOAT_EQ(c.expected1, frame.Float(1));
            EXPECT_EQ(9.0f, frame.Float(2)) << "no layer wrote value 2";
            EXPECT_TRUE(frame.FloatMask(2));
            EXPECT_FALSE(frame.FloatMask(0));
        }
        DestroyValueArrayMask(valueMask, frame.alloc);
    }
}

// Follows layer parameters from their creation with a port to the record each input receives, then
// looks into the node states the mixer keeps per layer.
TEST(AnimationLayerMixerPlayable, ParametersGrowWithThePortsAndLayerRecordsCarryThemDown)
{
    EvaluationFrame frame(FloatTypes(1));
    PlayableGraph graph;
    AnimationLayerMixerPlayable* mixer = graph.Root<AnimationLayerMixerPlayable>();
    EXPECT_TRUE(mixer->m_Parameters.empty());
    mixer->SetInputConnection(nullptr, -1);
    ASSERT_EQ(1u, mixer->m_Parameters.size());
    EXPECT_FALSE(mixer->GetParameters(0).m_Additive);
    EXPECT_EQ(nullptr, mixer->GetParameters(0).m_BodyMask);
    FixedValuesPlayable* base = graph.alloc.Construct<FixedValuesPlayable>();
    base->floats = {{0, 4.0f}};
    // Filling an existing port reuses its parameters, so the count stays at 1. A port index of -1
    // would have appended a second set.
    EXPECT_TRUE(mixer->SetInputConnection(base, 0));
    base->SetOutputConnection(mixer, 0);
    EXPECT_EQ(1u, mixer->m_Parameters.size());
    FixedValuesPlayable* top = AddFixedInput(*mixer, 1.0f, graph.alloc, {{0, 1.0f}});
    ASSERT_EQ(2u, mixer->m_Parameters.size());

    // Both masks are told apart by address in the checks below.
    HumanPoseMask incoming;
    HumanPoseMask own;
    own.set(3);
    frame.input.m_BodyMask = &incoming;
    mixer->GetParameters(1).m_Additive = true;
    mixer->GetParameters(1).m_BodyMask = &own;
    frame.Evaluate(*mixer);
    // The flag comes from each layer's own parameters, so making layer 1 additive does not affect
    // layer 0.
    EXPECT_FALSE(base->lastInput.m_Additive);
    EXPECT_EQ(&incoming, base->lastInput.m_BodyMask) << "a layer without a body mask keeps the incoming one";
    EXPECT_TRUE(top->lastInput.m_Additive);
    EXPECT_EQ(&own, top->lastInput.m_BodyMask);
    ASSERT_NE(nullptr, mixer->GetNodeState(0));
    // The additive layer is handed a pointer to the values stored for layer 0, so that node state
    // has to stay in place while the upper layers are evaluated.
    EXPECT_EQ(mixer->GetNodeState(0)->m_Values, top->lastInput.m_BaseValues) << "base values are layer 0's";
    EXPECT_EQ(4.0f, mixer->GetNodeState(0)->m_Values->m_FloatValues[0]) << "each layer's result is kept";
    EXPECT_EQ(1.0f, mixer->GetNodeState(1)->m_Values->m_FloatValues[0]);
    // The layer results 4 and 1 stay separate in their node states and are stacked only in the
    // output: 4 + 1 * 1 = 5.
    EXPECT_FLOAT_EQ(5.0f, frame.Float(0));
}

// The additive layer moves along y and the base along x, so motion leaking from the upper layer
// would show up as a y other than 0.
TEST(AnimationLayerMixerPlayable, AnAdditiveLayerLeavesTheMotionAsTheBaseLayerLeftIt)
{
    EvaluationFrame frame(FloatTypes(1), true);
    frame.avatarInput.m_LinearVelocityBlending = true;
    PlayableGraph graph;
    AnimationLayerMixerPlayable* mixer = graph.Root<AnimationLayerMixerPlayable>();
    FixedValuesPlayable* base = AddFixedInput(*mixer, 1.0f, graph.alloc, {{0, 10.0f}});
    base->velocity = _float4(1, 0, 0, 0);
    FixedValuesPlayable* additive = AddFixedInput(*mixer, 1.0f, graph.alloc, {{0, 3.0f}});
    additive->velocity = _float4(0, 5, 0, 0);
    // Root motion is on for both layers, so the additive mode alone accounts for the upper layer's
    // motion being left out.
    for (unsigned i = 0; i < 2; ++i)
        mixer->GetParameters(i).m_RootMotion = true;
    mixer->GetParameters(1).m_Additive = true;
    frame.Evaluate(*mixer);
    // 10 + 3 shows that the additive layer did run, and only its motion was kept back.
    EXPECT_FLOAT_EQ(13.0f, frame.Float(0));
    EXPECT_FLOAT_EQ(1.0f, frame.state->m_MotionOutput->m_Velocity.x);
    EXPECT_FLOAT_EQ(0.0f, frame.state->m_MotionOutput->m_Velocity.y);
}

TEST(AnimationLayerMixerPlayable, HandsTheAvatarLacksAreLeftAsTheLayersBelowLeftThem)
{
    // Every layer's mask loses the missing hands, so without hands they stay as the output was cleared.
    struct Case
    {
        bool hasHands;
        float expectedHand;
    };
    // The two layers write 0.1 and 0.9, so the hand value tells its source. Without hands it is 0
    // and not 0.1, since the lower layer cannot write hands either. With hands the upper layer
    // wins with 0.9.
    for (const Case& c : {Case{false, 0.0f}, Case{true, 0.9f}})
    {
        SCOPED_TRACE(c.hasHands ? "with hands" : "without hands");
        EvaluationFrame frame(FloatTypes(1), false, true);
        human::Human* human = frame.alloc.Construct<human::Human>();
        human->m_HasLeftHand = c.hasHands;
        human->m_HasRightHand = c.hasHands;
        AvatarConstant* avatar = frame.alloc.Construct<AvatarConstant>();
        avatar->m_Human = human;
        // The mixer learns about the hands through the evaluation constant, so this has to be set
        // before the frame is evaluated.
        frame.evaluation.m_AvatarConstant = avatar;
        HumanPoseMask everything = human::FullBodyMask();
        ASSERT_TRUE(everything.test(57) && everything.test(58));
        {
            PlayableGraph graph;
            AnimationLayerMixerPlayable* mixer = graph.Root<AnimationLayerMixerPlayable>();
            FixedValuesPlayable* below = AddFixedInput(*mixer, 1.0f, graph.alloc);
            below->handValue = 0.1f;
            below->bodyValue = 0.1f;
            FixedValuesPlayable* above = AddFixedInput(*mixer, 1.0f, graph.alloc);
            above->handValue = 0.9f;
            above->bodyValue = 0.9f;
            // The upper layer asks for the full body, so a hand that stays unwritten is due to the
            // avatar and not to this mask.
            mixer->GetParameters(1).m_BodyMask = &everything;
            frame.Evaluate(*mixer);
            const human::HumanPose& pose = *frame.state->m_HumanPose;
            EXPECT_FLOAT_EQ(c.expectedHand, pose.m_LeftHandPose.m_DoFArray[0]);
            EXPECT_FLOAT_EQ(c.expectedHand, pose.m_RightHandPose.m_DoFArray[0]);
            EXPECT_FLOAT_EQ(0.9f, pose.m_DoFArray[0]) << "the body takes the layer above";
        }
        // Freed after the inner scope, when the graph that was evaluated with them is already
        // gone.
        frame.alloc.Deallocate(avatar);
        frame.alloc.Deallocate(human);
    }
}

TEST(AnimationLayerMixerPlayable, NodeStatesLiveWhileAllocatedAndEvaluationsAllocateNothing)
{
    EvaluationFrame frame(FloatTypes(2), true);
    // No leaf writes value 1, so an 8 in a node state before any evaluation can only have come
    // from the defaults.
    frame.defaults->m_FloatValues[1] = 8.0f;
    PlayableGraph graph;
    AnimationLayerMixerPlayable* mixer = graph.Root<AnimationLayerMixerPlayable>();
    AddFixedInput(*mixer, 1.0f, graph.alloc, {{0, 1.0f}});
    AddFixedInput(*mixer, 0.5f, graph.alloc, {{0, 3.0f}});
    {
        test::RecordingEngineAllocator recorder;
        mixer->AnimationPlayableAllocateRecursive(&frame.evaluation);
        EXPECT_GT(recorder.allocations.size(), 0u);
    }
    ASSERT_NE(nullptr, mixer->GetNodeState(1));
    EXPECT_EQ(8.0f, mixer->GetNodeState(1)->m_Values->m_FloatValues[1]) << "node states start from the defaults";
    // Keeps the address to show later that the evaluations went on using the same state and did
    // not replace it.
    const AnimationNodeState* kept = mixer->GetNodeState(0);
    for (int evaluation = 0; evaluation < 3; ++evaluation)
    {
        test::RecordingEngineAllocator recorder;
        frame.Evaluate(*mixer);
        EXPECT_EQ(0u, recorder.allocations.size());
        // 1 + (3 - 1) * 0.5 = 2 in every round, so results kept in the node states do not build up
        // from one evaluation to the next.
        EXPECT_FLOAT_EQ(2.0f, frame.Float(0));
    }
    EXPECT_EQ(kept, mixer->GetNodeState(0)) << "a second allocation while allocated keeps the states";
    {
        test::RecordingEngineAllocator recorder;
        // Releasing drops the node states but leaves the graph connected. The graph's destructor
        // calls this again on the already released mixer.
        mixer->DeallocateResourcesRecursive();
        EXPECT_GT(recorder.frees.size(), 0u);
        EXPECT_EQ(nullptr, mixer->GetNodeState(0));
    }
}

// The pose playable.

TEST(AnimationPosePlayable, TheSnapshotIsTakenAtTheFirstPreProcessAfterAllocationAndKept)
{
    EvaluationFrame frame(FloatTypes(2));
    // Stands in for the state of the layer the pose is captured from. It is created outside the
    // graph's scope and destroyed by hand after it.
    AnimationNodeState* layer = CreateAnimationNodeState(frame.constant, false, false, false, frame.alloc);
    // Only value 0 is marked as written, so the snapshot carries one valid value out of two.
    SetValueMask(layer->m_ValuesMask, false);
    layer->m_ValuesMask->m_FloatValues[0] = true;
    layer->m_Values->m_FloatValues[0] = 7.0f;
    frame.defaults->m_FloatValues[1] = 3.0f;
    {
        PlayableGraph graph;
        AnimationPosePlayable* pose = graph.Root<AnimationPosePlayable>();
        // A request to capture stays open until a pre-process finds allocated memory to copy into,
        // and is then closed.
        pose->m_CapturePending = true;
        pose->PreProcessAnimation(&frame.evaluation, layer);
        EXPECT_TRUE(pose->m_CapturePending) << "nothing to snapshot into before allocation";

        pose->AnimationPlayableAllocateRecursive(&frame.evaluation);
        pose->PreProcessAnimation(&frame.evaluation, layer);
        EXPECT_FALSE(pose->m_CapturePending);
        // The source changes after the capture. A playable that read the layer again, or kept only
        // a pointer to it, would return 9 instead of 7.
        layer->m_Values->m_FloatValues[0] = 9.0f;
        pose->PreProcessAnimation(&frame.evaluation, layer);
        // The steps are called one by one and in this order: begin clears what was left over,
        // process writes the snapshot, and end fills unwritten values from the defaults.
        AnimationPlayableEvaluateBegin(&frame.evaluation, &frame.input, &frame.output);
        pose->ProcessAnimation(&frame.evaluation, &frame.input, &frame.output);
        AnimationPlayableEvaluateEnd(&frame.evaluation, &frame.input, &frame.output);
        EXPECT_EQ(7.0f, frame.Float(0));
        // Value 1 was not marked in the captured mask, so the end step supplies its default of 3.
        EXPECT_EQ(3.0f, frame.Float(1)) << "the snapshot's mask comes with it";
    }
    DestroyAnimationNodeState(layer, frame.alloc);
}

// Root motion out of the root-motion bone.

namespace
{
/// A root and its root-motion bone one unit along x, as values of two positions, rotations and scales.
struct RootMotionChain
{
    // The skeleton comes first, as the poses are created from it, and the value layout before the
    // three arrays that use it.
    RootMotionChain()
    {
        chain = skeleton::CreateSkeleton(2, 0, alloc);
        chain->m_Node[1].m_ParentId = 0;
        defaultPose = skeleton::CreateSkeletonPose<math::trsX>(chain, alloc);
        pose = skeleton::CreateSkeletonPose<math::trsX>(chain, alloc);
        globalPose = skeleton::CreateSkeletonPose<math::trsX>(chain, alloc);
        // Maps each root-motion node to the skeleton node of the same index, so no reordering
        // takes part in the expected numbers.
        indices = alloc.AllocateArray<int32_t>(2);
        indices[0] = 0;
        indices[1] = 1;
        avatar = alloc.Construct<AvatarConstant>();
        avatar->m_AvatarSkeletonPose = defaultPose;
        avatar->m_RootMotionSkeleton = chain;
        avatar->m_RootMotionSkeletonIndexCount = 2;
        avatar->m_RootMotionSkeletonIndexArray = indices;
        avatar->m_RootMotionBoneIndex = 1;
        // Each entry holds a node's indices into the position, rotation and scale values. They
        // count per type, so node 1 uses 1 in all three although the layout has six entries.
        map[0] = {0, 0, 0};
        map[1] = {1, 1, 1};
        const uint32_t types[] = {kValuePosition, kValuePosition, kValueQuaternion,
                                  kValueQuaternion, kValueScale, kValueScale};
        constant = CreateValueArrayConstant(types, 6, alloc);
        // The three arrays start out identical, so a difference between them afterwards comes from
        // the function under test. Writing through slot stores each new array in its member.
        for (ValueArray** slot : {&values, &starts, &stops})
        {
            ValueArray* v = *slot = CreateValueArray(constant, alloc);
            v->m_PositionValues[0] = _float4(0, 0, 0, 0);
            v->m_PositionValues[1] = _float4(1, 0, 0, 0);
            for (uint32_t i = 0; i < 2; ++i)
            {
                v->m_QuaternionValues[i] = math::quatIdentity();
                v->m_ScaleValues[i] = _float4(1, 1, 1, 1);
            }
        }
    }
    // Releases in roughly the reverse order of creation, with the poses before the skeleton they
    // were made from. The avatar refers to the pose, skeleton and index array without owning them,
    // so each is freed separately.
    ~RootMotionChain()
    {
        for (ValueArray* v : {values, starts, stops})
            DestroyValueArray(v, alloc);
        DestroyValueArrayConstant(constant, alloc);
        alloc.Deallocate(avatar);
        alloc.Deallocate(indices);
        skeleton::DestroySkeletonPose(globalPose, alloc);
        skeleton::DestroySkeletonPose(pose, alloc);
        skeleton::DestroySkeletonPose(defaultPose, alloc);
        skeleton::DestroySkeleton(chain, alloc);
    }

    test::CountingAllocator alloc;
    skeleton::Skeleton* chain = nullptr;
    skeleton::SkeletonPose* defaultPose = nullptr;
    skeleton::SkeletonPose* pose = nullptr;
    skeleton::SkeletonPose* globalPose = nullptr;
    int32_t* indices = nullptr;
    AvatarConstant* avatar = nullptr;
    SkeletonTQSMap map[2];
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;
    ValueArray* starts = nullptr;
    ValueArray* stops = nullptr;
};

// Unit scale keeps the transform rigid, so the expected values depend on translation and rotation
// alone.
math::trsX Motion(const _float4& t, const _float4& q)
{
    return math::trsX(t, q, _float4(1, 1, 1, 1));
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same rotation.
void ExpectNearLanes(const _float4& expected, const _float4& actual)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-5f) << "lane " << i;
}
} // namespace

TEST(AnimationRootMotion, TheBoneKeepsItsWorldPlacementUnderTheMovedRoot)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        math::trsX motion;
        _float4 boneT;
        _float4 boneQ;
    };
    // The bone starts at x = 1. With the root moved by 0.5 its local position has to be 1 - 0.5 =
    // 0.5. With the root turned 90 degrees about z, the inverse turn takes (1, 0, 0) to (0, -1,
    // 0), and the bone's rotation becomes that inverse, (0, 0, -h, h).
    const Case cases[] = {
        {"a translation", Motion(_float4(0.5f, 0, 0, 0), _float4(0, 0, 0, 1)), _float4(0.5f, 0, 0, 0),
         _float4(0, 0, 0, 1)},
        {"a quarter turn about z", Motion(_float4(0, 0, 0, 0), _float4(0, 0, h, h)), _float4(0, -1, 0, 0),
         _float4(0, 0, -h, h)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, because the call overwrites the values it works on.
        RootMotionChain rig;
        AdjustPoseForMotion(*rig.avatar, *rig.map, c.motion, *rig.values, *rig.pose, *rig.globalPose);
        ExpectNearLanes(c.boneT, rig.values->m_PositionValues[1]);
        ExpectNearLanes(c.boneQ, rig.values->m_QuaternionValues[1]);
        // The root's own values stay as they were. The motion shows only in the bone's
        // compensation.
        ExpectNearLanes(_float4(0, 0, 0, 0), rig.values->m_PositionValues[0]);
        ExpectNearLanes(_float4(0, 0, 0, 1), rig.values->m_QuaternionValues[0]);
    }
}

TEST(AnimationRootMotion, LoopPosesMoveTheStartAndStopValuesByTheirOwnTransforms)
{
    for (bool withLoopPoses : {true, false})
    {
        SCOPED_TRACE(withLoopPoses ? "with loop poses" : "without");
        RootMotionChain rig;
        MotionOutput motion;
        // Three different offsets, so using the wrong transform for one of the arrays would be
        // noticed: 1 - 0.25 = 0.75 for the values, 1 - 0.5 = 0.5 for the start and 1 - 0.75 = 0.25
        // for the stop.
        motion.m_MotionX = Motion(_float4(0.25f, 0, 0, 0), math::quatIdentity());
        motion.m_MotionStartX = Motion(_float4(0.5f, 0, 0, 0), math::quatIdentity());
        motion.m_MotionStopX = Motion(_float4(0.75f, 0, 0, 0), math::quatIdentity());
        ComputeRootMotion(*rig.avatar, *rig.map, motion, *rig.values, *rig.starts, *rig.stops, *rig.pose,
                          *rig.globalPose, withLoopPoses);
        EXPECT_NEAR(0.75f, rig.values->m_PositionValues[1].x, 1e-6f);
        // Without loop poses the start and stop arrays are left untouched, so the bone stays at 1
        // there, while the current values are adjusted in both runs.
        EXPECT_NEAR(withLoopPoses ? 0.5f : 1.0f, rig.starts->m_PositionValues[1].x, 1e-6f);
        EXPECT_NEAR(withLoopPoses ? 0.25f : 1.0f, rig.stops->m_PositionValues[1].x, 1e-6f);
    }
}

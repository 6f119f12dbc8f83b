/*
 * Runs one evaluation of a playable graph with inputs the test controls and outputs it can read
 * back. EvaluationFrame builds the value layout, defaults and output node state, then takes a root
 * playable through allocation, preprocessing and processing. FixedValuesPlayable stands at the
 * leaves, writing preset values into the node state it is given and noting the calls it receives.
 * AddFixedInput hangs such a leaf on a mixer or other parent, and the frame's Float and FloatMask
 * read the result.
 */
#pragma once

// One evaluation of an animation graph over a small value layout, and leaf
// playables that write fixed values and record what reaches them, for the
// playable tests and benchmarks.

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AnimationSet.h"
#include "Runtime/Animation/kinetra/Avatar.h"

namespace kinetra
{
namespace test
{
/// A leaf that writes the values it holds (and only those) and records the calls that reach it.
class FixedValuesPlayable : public AnimationPlayable
{
public:
    void ProcessAnimation(AnimationPlayableEvaluationConstant*, AnimationPlayableEvaluationInput* input,
                          AnimationPlayableEvaluationOutput* output) override
    {
        animation::AnimationNodeState& state = *output->m_NodeState;
        // All mask entries go false first, so a value counts as written only if this leaf holds
        // it. Values left out are not reset, just unmasked. The indices are not checked and must
        // fit the frame's layout.
        SetValueMask(state.m_ValuesMask, false);
        for (const auto& value : floats)
        {
            state.m_Values->m_FloatValues[value.first] = value.second;
            state.m_ValuesMask->m_FloatValues[value.first] = true;
        }
        for (const auto& value : quaternions)
        {
            state.m_Values->m_QuaternionValues[value.first] = value.second;
            state.m_ValuesMask->m_QuaternionValues[value.first] = true;
        }
        if (state.m_MotionOutput != nullptr)
        {
            // The clear comes before the write, or it would wipe the velocity; the same order
            // holds for the human pose below.
            animation::MotionOutputClear(*state.m_MotionOutput);
            state.m_MotionOutput->m_Velocity = velocity;
        }
        if (state.m_HumanPose != nullptr)
        {
            human::HumanPoseClear(*state.m_HumanPose);
            for (float& dof : state.m_HumanPose->m_LeftHandPose.m_DoFArray)
                dof = handValue;
            for (float& dof : state.m_HumanPose->m_RightHandPose.m_DoFArray)
                dof = handValue;
            state.m_HumanPose->m_DoFArray[0] = bodyValue;
        }
        // Copies the record but not what its pointers lead to, so the avatar input seen through it
        // lasts only as long as the frame.
        lastInput = *input;
        ++evaluations;
    }
    // Records the weight that arrives and adds no events to the array.
    void PrepareAnimationEvents(float weight, dynamic_array<AnimationClipEventInfo>&) override
    {
        eventWeights.push_back(weight);
    }
    void AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant) override
    {
        // Noted before the base class does its work. Leaves that share one journal thus show the
        // order in which the graph reached them.
        if (journal != nullptr)
            journal->push_back("allocate " + name);
        AnimationPlayable::AnimationPlayableAllocate(constant);
    }
    void DeallocateResources() override
    {
        if (journal != nullptr)
            journal->push_back("deallocate " + name);
        AnimationPlayable::DeallocateResources();
    }

    // Pairs of value index and value; the index counts within its own type, so float 0 and
    // quaternion 0 are different values.
    std::vector<std::pair<uint32_t, float> > floats;
    std::vector<std::pair<uint32_t, math::_float4> > quaternions;
    math::_float4 velocity = math::_float4(0, 0, 0, 0);
    float handValue = 0.0f;
    float bodyValue = 0.0f;

    AnimationPlayableEvaluationInput lastInput;
    int evaluations = 0;
    std::vector<float> eventWeights;
    std::string name;
    // Not owned, and null turns the journal off. It must outlive the leaf's last allocate or
    // deallocate call.
    std::vector<std::string>* journal = nullptr;
};

/// The records of one evaluation over values of the given types; the output node state is the test's.
struct EvaluationFrame
{
    // The defaults and the node state are both laid out from the constant, so it is created first.
    // The input record keeps the address of a member, and the evaluation and output records share
    // the frame's pointers, so a frame must be used where it was constructed and not copied.
    explicit EvaluationFrame(const std::vector<uint32_t>& types, bool rootMotion = false, bool human = false)
    {
        constant = CreateValueArrayConstant(types.data(), (uint32_t)types.size(), alloc);
        defaults = CreateValueArray(constant, alloc);
        for (uint32_t i = 0; i < defaults->m_QuaternionCount; ++i)
            defaults->m_QuaternionValues[i] = math::quatIdentity();
        state = animation::CreateAnimationNodeState(constant, rootMotion, human, false, alloc);
        evaluation.m_ValueArrayConstant = constant;
        evaluation.m_DefaultValues = defaults;
        evaluation.m_HasRootMotion = rootMotion;
        evaluation.m_IsHuman = human;
        input.m_AvatarInput = &avatarInput;
        output.m_NodeState = state;
    }
    ~EvaluationFrame()
    {
        // Released in reverse order of creation, the constant last because the other two were
        // built from it.
        animation::DestroyAnimationNodeState(state, alloc);
        DestroyValueArray(defaults, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }

    /// Allocates the graph, then one evaluation as the Animator runs it.
    void Evaluate(AnimationPlayable& root)
    {
        // Allocation must precede processing, since playables get their working memory there. The
        // begin and end calls enclose only ProcessAnimation. Repeated calls on one frame write
        // into the same node state.
        root.AnimationPlayableAllocateRecursive(&evaluation);
        root.PreProcessAnimation(&evaluation, nullptr);
        AnimationPlayableEvaluateBegin(&evaluation, &input, &output);
        root.ProcessAnimation(&evaluation, &input, &output);
        AnimationPlayableEvaluateEnd(&evaluation, &input, &output);
    }

    // Meaningful only where FloatMask is true for the same index.
    float Float(uint32_t index) const { return state->m_Values->m_FloatValues[index]; }
    bool FloatMask(uint32_t index) const { return state->m_ValuesMask->m_FloatValues[index]; }

    // Declared ahead of the records allocated from it, so it is destroyed after them.
    CountingAllocator alloc;
    ValueArrayConstant* constant = nullptr;
    ValueArray* defaults = nullptr;
    animation::AnimationNodeState* state = nullptr;
    animation::AvatarInput avatarInput;
    AnimationPlayableEvaluationConstant evaluation;
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;
};

// Layout of floats alone: a count of 3 gives the float indices 0 to 2.
inline std::vector<uint32_t> FloatTypes(uint32_t count)
{
    return std::vector<uint32_t>(count, (uint32_t)kValueFloat);
}

/// A fixed leaf on a new input of the destination at the weight.
inline FixedValuesPlayable* AddFixedInput(AnimationPlayable& destination, float weight, memory::Allocator& playables,
                                          std::vector<std::pair<uint32_t, float> > floats = {})
{
    FixedValuesPlayable* leaf = playables.Construct<FixedValuesPlayable>();
    leaf->floats = std::move(floats);
    // The -1 asks for a new input at the end, so the weight can be set only after connecting, at
    // the last index: with two inputs already there, the leaf becomes input 2. The leaf comes from
    // the given allocator and is not released here.
    AnimationPlayable::ConnectNoTopologyChange(leaf, &destination, 0, -1);
    destination.SetInputWeight((int)destination.GetInputCount() - 1, weight);
    return leaf;
}
}
}

/*
 * Blends the weighted inputs of an animation node into the caller's node state. Inputs without a
 * child or a positive weight are ignored; a single input at full weight writes directly into the
 * output, and no active input leaves the output marked as unwritten. Otherwise the work runs as
 * begin, one blend step per input, then end, for values, motion and poses alike.
 */
#include "Runtime/Animation/AnimationPlayable.h"

bool AnimationMixerPlayable::SetInputConnection(Playable* playable, int port)
{
    return AnimationPlayable::SetInputConnection(playable, port);
}

void AnimationMixerPlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                              AnimationPlayableEvaluationInput* input,
                                              AnimationPlayableEvaluationOutput* output)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    AnimationNodeState& state = *output->m_NodeState;
    // The active inputs are counted in place, so that a single full-weight input needs no buffer at all.
    uint32_t activeCount = 0;
    uint32_t firstActive = 0;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        // The blend loop repeats this test and must stay in step with it. A NaN weight fails the
        // comparison and counts as inactive.
        if (GetInput(i) == nullptr || !(GetInputWeight(i) > 0.0f))
            continue;
        if (activeCount++ == 0)
            firstActive = i;
    }
    // Weights 0, 1, 0 give one active input at index 1, which is passed through. A lone input at
    // 0.5 still goes through the blend.
    if (activeCount == 1 && GetInputWeight(firstActive) == 1.0f)
    {
        GetInput(firstActive)->ProcessAnimation(constant, input, output);
        return;
    }
    if (activeCount == 0)
    {
        // Only the mask is cleared; the values keep their old contents, so the mask must be
        // consulted before reading them.
        SetValueMask(state.m_ValuesMask, false);
        AnimationNodeStateClearMotion(*constant, state);
        return;
    }

    const bool rootMotion = constant->m_HasRootMotion;
    const bool human = constant->m_IsHuman;
    const bool motion = (rootMotion || human) && state.m_MotionOutput != nullptr;
    const bool poses = human && state.m_HumanPose != nullptr;
    const bool basePoses = poses && state.m_HumanPoseBase != nullptr;
    const HumanPoseMask bodyMask = input->m_BodyMask != nullptr ? *input->m_BodyMask : human::FullBodyMask();

    ValueArrayBlendBegin(state.m_ValuesMask);
    if (motion)
        MotionOutputBlendBegin(*state.m_MotionOutput, rootMotion, human);
    if (poses)
        human::HumanPoseBlendBegin(*state.m_HumanPose);
    if (basePoses)
        human::HumanPoseBlendBegin(*state.m_HumanPoseBase);

    memory::KinetraAllocator temporary(kMemTempAlloc);
    ValueArrayWeight* weights = CreateValueArrayWeight(constant->m_ValueArrayConstant, temporary);
    // One buffer serves all inputs in turn, so each result has to be blended into the output
    // before the next child overwrites it.
    AnimationNodeState* blended = CreateAnimationNodeState(constant->m_ValueArrayConstant, rootMotion, human,
                                                           constant->m_WithoutSecondPose, temporary);
    AnimationPlayableEvaluationOutput blendedOutput;
    blendedOutput.m_NodeState = blended;

    float totalWeight = 0.0f;
    for (uint32_t i = 0; i < GetInputCount(); ++i)
    {
        AnimationPlayable* child = GetInput(i);
        const float weight = GetInputWeight(i);
        if (child == nullptr || !(weight > 0.0f))
            continue;
        // The sum is not normalised here: 0.25 and 0.5 reach the motion and pose end steps as
        // 0.75.
        totalWeight += weight;
        // The record goes down unchanged: an additive flag from above reaches the clips, which make their own deltas.
        child->ProcessAnimation(constant, input, &blendedOutput);
        ValueArrayBlendNode(state.m_Values, weights, state.m_ValuesMask, blended->m_Values, blended->m_ValuesMask,
                            weight);
        if (motion && blended->m_MotionOutput != nullptr)
            MotionOutputBlendNode(*state.m_MotionOutput, *blended->m_MotionOutput, weight, rootMotion, human, bodyMask);
        if (poses && blended->m_HumanPose != nullptr)
            human::HumanPoseBlendNode(*state.m_HumanPose, blended->m_HumanPose, weight);
        if (basePoses && blended->m_HumanPoseBase != nullptr)
            human::HumanPoseBlendNode(*state.m_HumanPoseBase, blended->m_HumanPoseBase, weight);
    }

    // Values take no total weight; they are finished from the weights array filled by the blend
    // steps, with the defaults at hand.
    ValueArrayBlendEnd(state.m_Values, state.m_ValuesMask, weights, constant->m_DefaultValues);
    if (motion)
        MotionOutputBlendEnd(*state.m_MotionOutput, rootMotion, human, bodyMask, totalWeight);
    if (poses)
        human::HumanPoseBlendEnd(*state.m_HumanPose, totalWeight);
    if (basePoses)
        human::HumanPoseBlendEnd(*state.m_HumanPoseBase, totalWeight);

    // Both go back to the allocator they came from, which is local to this call, so neither may be
    // kept.
    DestroyAnimationNodeState(blended, temporary);
    DestroyValueArrayWeight(weights, temporary);
}

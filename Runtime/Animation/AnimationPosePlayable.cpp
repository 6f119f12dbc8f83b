#include "Runtime/Animation/AnimationPlayable.h"

AnimationPosePlayable::~AnimationPosePlayable()
{
    kinetra::animation::DestroyAnimationNodeState(m_Pose, m_Allocator);
}

void AnimationPosePlayable::DeallocateResources()
{
    if (m_Allocated)
    {
        kinetra::animation::DestroyAnimationNodeState(m_Pose, m_Allocator);
        m_Pose = nullptr;
    }
    AnimationPlayable::DeallocateResources();
}

void AnimationPosePlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant)
{
    if (m_Allocated || constant == nullptr)
        return;
    m_Pose = kinetra::animation::CreateAnimationNodeState(constant->m_ValueArrayConstant, constant->m_HasRootMotion,
                                                          constant->m_IsHuman, constant->m_WithoutSecondPose,
                                                          m_Allocator);
    m_Allocated = true;
}

void AnimationPosePlayable::ProcessAnimation(AnimationPlayableEvaluationConstant* constant,
                                             AnimationPlayableEvaluationInput* input,
                                             AnimationPlayableEvaluationOutput* output)
{
    kinetra::animation::AnimationNodeState& state = *output->m_NodeState;
    if (m_Pose == nullptr)
    {
        // Not allocated yet: nothing to give, so the defaults show.
        kinetra::SetValueMask(state.m_ValuesMask, false);
        AnimationNodeStateClearMotion(*constant, state);
        return;
    }
    const HumanPoseMask mask = input->m_BodyMask != nullptr ? *input->m_BodyMask : kinetra::human::FullBodyMask();
    kinetra::animation::CopyAnimationNodeState(m_Pose, &state, constant->m_HasRootMotion, constant->m_IsHuman, mask);
}

void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                                                const kinetra::animation::AnimationNodeState* nodeState)
{
    // The snapshot waits for the memory it goes into and for a result to take.
    if (m_CapturePending && m_Pose != nullptr && nodeState != nullptr && constant != nullptr)
    {
        kinetra::animation::CopyAnimationNodeState(nodeState, m_Pose, constant->m_HasRootMotion, constant->m_IsHuman,
                                                   kinetra::human::FullBodyMask());
        m_CapturePending = false;
    }
    // Still waiting: the next frame's walk must come here again.
    if (m_CapturePending)
        NotePreProcessWork();
    AnimationPlayable::PreProcessAnimation(constant, nodeState);
}

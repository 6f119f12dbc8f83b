#include "Runtime/Animation/AnimationPlayable.h"

void AnimationPosePlayable::DeallocateResources()
{
    AnimationPlayable::DeallocateResources();
}

void AnimationPosePlayable::AnimationPlayableAllocate(AnimationPlayableEvaluationConstant* constant)
{
    AnimationPlayable::AnimationPlayableAllocate(constant);
}

void AnimationPosePlayable::ProcessAnimation(AnimationPlayableEvaluationConstant*, AnimationPlayableEvaluationInput*,
                                             AnimationPlayableEvaluationOutput*)
{
}

void AnimationPosePlayable::PreProcessAnimation(const AnimationPlayableEvaluationConstant* constant,
                                                const kinetra::animation::AnimationNodeState* nodeState)
{
    m_CapturePending = false;
    AnimationPlayable::PreProcessAnimation(constant, nodeState);
}

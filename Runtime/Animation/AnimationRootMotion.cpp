#include "Runtime/Animation/AnimationPlayable.h"

namespace kinetra
{
namespace animation
{
void AdjustPoseForMotion(const AvatarConstant&, const SkeletonTQSMap&, const math::trsX&, ValueArray&,
                         skeleton::SkeletonPose&, skeleton::SkeletonPose&)
{
}

void ComputeRootMotion(const AvatarConstant& avatar, const SkeletonTQSMap& map, const MotionOutput& motion,
                       ValueArray& values, ValueArray& startValues, ValueArray& stopValues,
                       skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose, bool withLoopPoses)
{
    if (withLoopPoses)
    {
        AdjustPoseForMotion(avatar, map, motion.m_MotionStartX, startValues, pose, globalPose);
        AdjustPoseForMotion(avatar, map, motion.m_MotionStopX, stopValues, pose, globalPose);
    }
    AdjustPoseForMotion(avatar, map, motion.m_MotionX, values, pose, globalPose);
}
}
}

#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/kinetra/AvatarConstant.h"

namespace kinetra
{
namespace animation
{
void AdjustPoseForMotion(const AvatarConstant& avatar, const SkeletonTQSMap& map, const math::trsX& motionX,
                         ValueArray& values, skeleton::SkeletonPose& pose, skeleton::SkeletonPose& globalPose)
{
    const skeleton::Skeleton* chain = avatar.m_RootMotionSkeleton.GetOrNull();
    const skeleton::SkeletonPose* defaultPose = avatar.m_AvatarSkeletonPose.GetOrNull();
    const int32_t* indices = avatar.m_RootMotionSkeletonIndexArray.GetOrNull();
    if (chain == nullptr || defaultPose == nullptr || indices == nullptr || chain->m_Count == 0)
        return;
    const int32_t n = (int32_t)chain->m_Count;
    SkeletonPoseFromValue(*chain, *defaultPose, values, &map, indices, pose, n - 1, -1);
    skeleton::SkeletonPoseComputeGlobal(chain, &pose, &globalPose);
    pose.m_X[0] = motionX;
    if (avatar.m_RootMotionBoneIndex > 0 && n >= 2)
        skeleton::SkeletonPoseComputeGlobal(chain, &pose, &globalPose, n - 2, -1);
    // The bone keeps its world placement under the moved root.
    skeleton::SkeletonPoseComputeLocal(chain, &globalPose, &pose, n - 1, n - 1);
    pose.m_X[0] = math::trsX();
    ValueFromSkeletonPose(*chain, pose, &map, indices, values, n - 1, -1);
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

#pragma once

// Limb degree-of-freedom fixes and twist distribution: rotations a body bone
// cannot express (a mid bone's y rotation, an end bone's roll) are moved to the
// bone above, keeping the limb's direction and the lower bone's orientation;
// the twist of arm and leg bones is shared with the bone below.

#include <cstdint>

#include "Runtime/Animation/kinetra/Human.h"

namespace kinetra
{
namespace human
{
/// Bone arguments are body bones (0-23) present in the human. scratch is a
/// second pose of the human's skeleton; only its limb rotations are used.
void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t topBone,
                    int32_t midBone, float minAngleDegrees, int32_t iterations);
void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t midBone,
                    int32_t endBone, float minAngleDegrees, int32_t iterations);
/// Turns the goal's end bone to a global rotation (global must hold its
/// parent's current rotation), then gives its roll to the mid bone.
void ReachGoalRotation(const Human* human, const math::_float4& goalRotation, int32_t goal, skeleton::SkeletonPose* local,
                       const skeleton::SkeletonPose* global, skeleton::SkeletonPose* scratch);
/// Scales the top bone's twist by factor.x; the lower bone keeps its global orientation.
void HumanFixTwist(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t topBone,
                   int32_t endBone, const math::_float1& factor);
/// The eight twist fixes of both arms and legs with the human's twist factors.
void TwistSolve(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch);
}
}

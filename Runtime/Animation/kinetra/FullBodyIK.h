#pragma once

// Full-body IK: the spine, chest, neck, head and eyes turn toward a look-at
// target, then each hand and foot reaches for its goal position (two-bone IK
// with stretch and a hint) and turns toward its goal rotation.

#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanPose.h"

namespace kinetra
{
namespace human
{
/// L holds the human root in node 0 and W its global pose on entry; S is scratch.
void FullBodySolve(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local,
                   skeleton::SkeletonPose* global, skeleton::SkeletonPose* scratch);
/// The rotation about pivot p0 that turns the point at |p4 - p1| along the look
/// axis p3 (rotated by p2, from origin p1) toward target p4, scaled by weight.
/// Opposite or zero-length directions give the identity.
math::_float4 GetLookAtDeltaQ(const math::_float4& p0, const math::_float4& p1, const math::_float4& p2,
                              const math::_float4& p3, const math::_float4& p4, const math::_float1& weight);
}
}

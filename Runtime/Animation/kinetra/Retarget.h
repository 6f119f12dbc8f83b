#pragma once

// Retargeting between skeleton poses and human poses: reading a human pose off
// any pose of the human's skeleton, building the skeleton pose of a human pose
// at a root transform, the translation degrees of freedom, and rating a
// difference pose.

#include <cstdint>

#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/HumanPose.h"

namespace kinetra
{
namespace human
{
/// The human pose that reproduces the local pose as far as the muscles can.
/// reference, global, work and scratch are workspace poses of the human's
/// skeleton; tdofBase is required when the human has translation DoFs.
void RetargetFrom(const Human* human, const skeleton::SkeletonPose* local, HumanPose* pose,
                  skeleton::SkeletonPose* referenceGlobal, skeleton::SkeletonPose* global,
                  skeleton::SkeletonPose* workLocal, skeleton::SkeletonPose* scratch, const math::_float4* tdofBase);
/// The local pose of bodyPose placed at rootX (limbPose, when given, supplies
/// goals, muscles, hands and translations). global is left at the body's
/// default placement: callers recompute it from local.
void RetargetTo(const Human* human, const HumanPose* bodyPose, const HumanPose* limbPose, const math::trsX& rootX,
                HumanPose* output, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
void RetargetFromTDoFBase(const Human* human, skeleton::SkeletonPose* scratch, math::_float4* tdofBase);
void RetargetFromTDoF(const Human* human, const skeleton::SkeletonPose* referenceGlobal, const math::_float4* tdofBase,
                      HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);
void RetargetToTDoF(const Human* human, const HumanPose* pose, skeleton::SkeletonPose* local, skeleton::SkeletonPose* global);

void HumanAlignSkeletonPose(const Human* human, const skeleton::SkeletonPose* referenceGlobal, HumanPose* pose,
                            skeleton::SkeletonPose* global, skeleton::SkeletonPose* local, int32_t bone, int32_t stopBone);
/// Turns the limb at its start so that its end lies toward the reference end;
/// opposite or zero-length directions leave it as it is.
void Human2LimbAlign(const Human* human, const skeleton::SkeletonPose* referenceGlobal, skeleton::SkeletonPose* global,
                     skeleton::SkeletonPose* local, int32_t endBone, int32_t startBone);
void HumanFixEndPointsSkeletonPose(const Human* human, const skeleton::SkeletonPose* referenceGlobal, HumanPose* pose,
                                   skeleton::SkeletonPose* global, skeleton::SkeletonPose* local,
                                   skeleton::SkeletonPose* unused, int32_t bone);

/// The default mass of the bone and every bone below it (fills masses for each visited bone).
float ComputeHierarchicMass(int32_t bone, float* masses);
/// 1 for a difference pose of zero muscles, down to 0 when all reach the tolerance.
float DeltaPoseQuality(const HumanPose& pose, float tolerance);
}
}

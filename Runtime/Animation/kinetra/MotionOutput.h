#pragma once

// The root motion of an evaluated clip and of blends of them: rates over a
// delta time, the root-motion transforms, the previous root and feet, the
// target-matching transform, gravity weight, pivot factor and feet speeds.

#include <cstdint>

#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/KinetraMath.h"

namespace kinetra
{
namespace animation
{
struct MotionOutput
{
    float m_DeltaTime;
    math::_float4 m_Velocity;
    math::_float4 m_AngularVelocity; // rotation vector per second, w 0
    math::trsX m_PrevMotionX;
    math::trsX m_MotionX;
    math::trsX m_MotionStartX;
    math::trsX m_MotionStopX;
    math::trsX m_PrevRootX;
    math::trsX m_PrevLeftFootX;
    math::trsX m_PrevRightFootX;
    math::trsX m_TargetX;
    float m_GravityWeight;
    float m_PivotFactor;
    // Blended as one group of four.
    float m_LeftFootSpeedT;
    float m_LeftFootSpeedQ;
    float m_RightFootSpeedT;
    float m_RightFootSpeedQ;

    /// Every transform identity, everything else 0.
    MotionOutput()
        : m_DeltaTime(0), m_GravityWeight(0), m_PivotFactor(0), m_LeftFootSpeedT(0), m_LeftFootSpeedQ(0),
          m_RightFootSpeedT(0), m_RightFootSpeedQ(0) {}
};
static_assert(alignof(MotionOutput) == 16, "a motion output is 16-byte aligned");

/// exp of a rotation vector: (v sin(|v|/2) / |v|, cos(|v|/2)), identity for 0.
math::_float4 quatExp(const math::_float4& v);
/// log of a rotation: q.xyz 2 asin(|q.xyz|) / |q.xyz| of the normalised q, w 0.
math::_float4 quatLog(const math::_float4& q);

/// Rates 0; the transforms but the previous motion identity; gravity weight and pivot 0.
void MotionOutputClear(MotionOutput& output);
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool motion, bool human,
                      const human::HumanPoseMask& mask);
/// The accumulator start: zero rotations (not identities), zero sums.
void MotionOutputBlendBegin(MotionOutput& accumulator, bool motion, bool human);
void MotionOutputBlendNode(MotionOutput& accumulator, const MotionOutput& source, float weight, bool motion, bool human,
                           const human::HumanPoseMask& mask);
/// Completes a blend of summed weight: the missing weight becomes the identity rotation.
void MotionOutputBlendEnd(MotionOutput& accumulator, bool motion, bool human, const human::HumanPoseMask& mask,
                          const float& weightSum);
void MotionAddOverrideLayer(MotionOutput& destination, const MotionOutput& source, float weight, bool motion,
                            bool human, const human::HumanPoseMask& mask);

math::_float4 MotionOutputGetDeltaPosition(const MotionOutput& output);
math::_float4 MotionOutputGetDeltaRotation(const MotionOutput& output);
math::trsX MotionOutputGetDeltaTransform(const MotionOutput& output);
void MotionOutputSetDeltaPosition(MotionOutput& output, const math::_float4& position);
void MotionOutputSetDeltaRotation(MotionOutput& output, const math::_float4& rotation);
void MotionOutputSetDeltaTransform(MotionOutput& output, const math::trsX& x);
} // namespace animation
} // namespace kinetra

#pragma once

#include "Runtime/Math/AnimationCurve.h"

// Conversions between a quaternion curve, four quaternion-component curves and three
// Euler-angle curves (degrees), and the continuity rule that keeps consecutive
// quaternion keys in one hemisphere. Component curves are passed as arrays of
// pointers (x, y, z[, w]).

/// Continuity over four component curves of equal, non-zero key count (else nothing),
/// then smooth slopes on all four.
void EnsureQuaternionContinuity(AnimationCurveTpl<float>** curves);
/// Continuity; a negated key also gets its slopes negated.
void EnsureQuaternionContinuityPreserveSlope(AnimationCurveTpl<Quaternionf>& curve);
/// Continuity on the values, then smooth slopes for every key.
void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveTpl<Quaternionf>& curve);
/// Continuity of the last key with the one before it, then its looping slope.
void EnsureQuaternionContinuityLoopFrame(AnimationCurveTpl<Quaternionf>& curve);

/// Four component curves (x, y, z, w) carrying the curve's wrap modes and rotation order.
void ExpandQuaternionCurve(AnimationCurveTpl<Quaternionf>& curve, AnimationCurveTpl<float>** out);
/// Three component curves (x, y, z) carrying the curve's wrap modes and rotation order.
void ExpandVector3Curve(AnimationCurveTpl<Vector3f>& curve, AnimationCurveTpl<float>** out);

/// Three Euler curves in degrees, in the quaternion curve's rotation order; each key's
/// slopes are wrapped into [−180, 180) degrees per tangent third.
void QuaternionCurveToEulerCurve(AnimationCurveTpl<Quaternionf>& curve, AnimationCurveTpl<float>** out);
/// Adds keys at the union of the Euler curves' key times to out and samples the
/// rotation (x's rotation order) there, with slopes from nearby samples.
void EulerToQuaternionCurve(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
    const AnimationCurveTpl<float>& z, AnimationCurveTpl<Quaternionf>& out);
/// The rotation of the three Euler curves (degrees) at time, in x's rotation order.
Quaternionf EvaluateQuaternionFromEulerCurves(const AnimationCurveTpl<float>& x, const AnimationCurveTpl<float>& y,
    const AnimationCurveTpl<float>& z, float time);

#pragma once

// The small per-particle pieces the curve-driven modules share: the stable
// per-particle random factors, the value of one curve on each evaluation path,
// and the rotation of a vector into the system's simulation space.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// The first GetFloat of a generator seeded with seed + offset (mod 2^32).
inline float ModuleRandomFactor(uint32_t seed, uint32_t offset)
{
    Rand random(seed + offset);
    return random.GetFloat();
}

/// The first three GetFloats of a generator seeded with seed + offset, for x, y, z.
inline Vector3f ModuleRandomFactors3(uint32_t seed, uint32_t offset)
{
    Rand random(seed + offset);
    const float rx = random.GetFloat();
    const float ry = random.GetFloat();
    const float rz = random.GetFloat();
    return Vector3f(rx, ry, rz);
}

/// The general path: the max curve times the scalar, blended with the min curve
/// only for two curves; other states use the max curve alone.
inline float EvaluateCurveGeneral(const MinMaxCurve& curve, float t, float r)
{
    const float value = curve.animationCurves.max.Evaluate(t) * curve.scalar;
    if (curve.minMaxState == kMMCTwoCurves)
        return r * value + (1.0f - r) * (curve.animationCurves.min.Evaluate(t) * curve.scalar);
    return value;
}

/// The value of one curve on the path a loop was specialised on.
template<ParticleSystemCurveEvalMode mode>
inline float EvaluateCurveOnPath(const MinMaxCurve& curve, float t, float r)
{
    if constexpr (mode == kEMScalar)
        return curve.scalar;
    else if constexpr (mode == kEMOptimized)
        return curve.optimizedCurves.max.Evaluate(t);
    else if constexpr (mode == kEMOptimizedMinMax)
        return (1.0f - r) * curve.optimizedCurves.min.Evaluate(t) + r * curve.optimizedCurves.max.Evaluate(t);
    else
        return EvaluateCurveGeneral(curve, t, r);
}

/// What a per-particle loop reads of one curve: a copy of its fits and scalar
/// (so that the loop's stores into the store cannot alias them), and the curve
/// itself for the general path.
struct CurveOnPath
{
    MinMaxOptimizedPolyCurves fits;
    float scalar;
    const MinMaxCurve* curve;

    explicit CurveOnPath(const MinMaxCurve& c) : fits(c.optimizedCurves), scalar(c.scalar), curve(&c) {}
};

template<ParticleSystemCurveEvalMode mode>
inline float EvaluateCurveOnPath(const CurveOnPath& curve, float t, float r)
{
    if constexpr (mode == kEMScalar)
        return curve.scalar;
    else if constexpr (mode == kEMOptimized)
        return curve.fits.max.Evaluate(t);
    else if constexpr (mode == kEMOptimizedMinMax)
        return (1.0f - r) * curve.fits.min.Evaluate(t) + r * curve.fits.max.Evaluate(t);
    else
        return EvaluateCurveGeneral(*curve.curve, t, r);
}

/// Whether the path blends with a per-particle factor (the others never draw one).
template<ParticleSystemCurveEvalMode mode>
constexpr bool PathUsesRandomFactor()
{
    return mode == kEMOptimizedMinMax || mode == kEMSlow;
}

/// The path of a single curve chosen by its own state and fit: 0 constant,
/// 1 one fitted curve, 2 two fitted curves or constants, 3 general.
inline ParticleSystemCurveEvalMode GetSingleCurvePath(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMMCScalar)
        return kEMScalar;
    if (!curve.usesOptimizedCurves)
        return kEMSlow;
    return curve.minMaxState == kMMCCurve ? kEMOptimized : kEMOptimizedMinMax;
}

/// v turned by the upper 3x3 of m when transform is set.
inline Vector3f TransformModuleVector(const Matrix4x4f& m, bool transform, const Vector3f& v)
{
    return transform ? m.MultiplyVector3(v) : v;
}

/// The three curves of an x, y, z value integrated once (integral) or twice:
/// the optimized fits when all three have one, else the general fits.
void BuildIntegratedCurves(DualMinMax3DPolyCurves& out, const MinMaxCurve& x, const MinMaxCurve& y,
                           const MinMaxCurve& z, bool optimized, bool twice);

/// The integral (or double integral) of a dual form at t, blended by r.
template<bool optimized, bool twice>
inline float EvaluateIntegratedDual(const DualMinMaxPolyCurves& curves, float t, float r)
{
    float low, high;
    if constexpr (optimized)
    {
        if constexpr (twice)
        {
            low = curves.optimized.min.EvaluateDoubleIntegrated(t);
            high = curves.optimized.max.EvaluateDoubleIntegrated(t);
        }
        else
        {
            low = curves.optimized.min.EvaluateIntegrated(t);
            high = curves.optimized.max.EvaluateIntegrated(t);
        }
    }
    else
    {
        if constexpr (twice)
        {
            low = curves.poly.min.EvaluateDoubleIntegrated(t);
            high = curves.poly.max.EvaluateDoubleIntegrated(t);
        }
        else
        {
            low = curves.poly.min.EvaluateIntegrated(t);
            high = curves.poly.max.EvaluateIntegrated(t);
        }
    }
    return (1.0f - r) * low + r * high;
}

/*
 * Evaluates, ranges and serializes a scaled value given by a constant, one curve or a blend of
 * two. The keyed curves are the source; BuildCurves and a reading Transfer derive polynomial fits
 * from them and record in usesOptimizedCurves whether both sides succeeded. With that flag set,
 * curve evaluation and the integrated ranges use the stored fits; otherwise they go back to the
 * keyed curves. A change to scalar, state or a keyed curve therefore reaches the stored fits only
 * through another build.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
bool UsesMinCurve(short state)
{
    return state == kMMCTwoCurves || state == kMMCTwoConstants;
}

// A constant is held as the value of its curve's first key; a curve without keys counts as 0.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// x is the low bound and y the high one: (-1, 2) and (0, 5) combine to (-1, 5).
Vector2f Combine(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(std::min(a.x, b.x), std::max(a.y, b.y));
}
}

// Replaces both sides in place, so the fits no longer give the plain value afterwards.
// FindMinMaxIntegrated expects this step to have run.
void MinMaxOptimizedPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxOptimizedPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

Vector2f MinMaxOptimizedPolyCurves::FindMinMaxIntegrated() const
{
    return Combine(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

Vector2f MinMaxOptimizedPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return Combine(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

void MinMaxPolyCurves::Integrate()
{
    max.Integrate();
    min.Integrate();
}

void MinMaxPolyCurves::DoubleIntegrate()
{
    max.DoubleIntegrate();
    min.DoubleIntegrate();
}

Vector2f MinMaxPolyCurves::FindMinMaxIntegrated() const
{
    return Combine(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
}

Vector2f MinMaxPolyCurves::FindMinMaxDoubleIntegrated() const
{
    return Combine(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
}

bool BuildCurves(MinMaxOptimizedPolyCurves& fits, const MinMaxAnimationCurves& curves, float scalar, short state)
{
    // A failed max fit returns before fits.min is touched, so min then keeps whatever it held.
    if (!fits.max.BuildOptimizedCurve(curves.max, scalar))
        return false;
    // Without a min curve both sides are fitted from max, and a blend gives the same value for any
    // r: (1 - r) * v + r * v = v.
    return fits.min.BuildOptimizedCurve(UsesMinCurve(state) ? curves.min : curves.max, scalar);
}

bool BuildCurves(MinMaxPolyCurves& fits, const MinMaxAnimationCurves& curves, float scalar, short state)
{
    // Unlike the optimized overload, this one builds min even when max fails.
    const bool maxBuilt = fits.max.BuildCurve(curves.max, scalar);
    const bool minBuilt = fits.min.BuildCurve(UsesMinCurve(state) ? curves.min : curves.max, scalar);
    return maxBuilt && minBuilt;
}

bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, short state)
{
    if (!PolynomialCurve::IsValidCurve(curves.max))
        return false;
    // A min curve that the state does not read cannot rule the pair out.
    return !UsesMinCurve(state) || PolynomialCurve::IsValidCurve(curves.min);
}

MinMaxCurve::MinMaxCurve()
    : scalar(1.0f)
    , minMaxState(kMMCScalar)
    , usesOptimizedCurves(false)
{
    // Keyed curve and fit are set together, max to 1 and min to 0. The flag still starts false, so
    // curve states evaluate the keyed curves until a build or a read sets it.
    SetPolynomialCurveToValue(animationCurves.max, optimizedCurves.max, 1.0f);
    SetPolynomialCurveToValue(animationCurves.min, optimizedCurves.min, 0.0f);
}

bool MinMaxCurve::BuildCurves()
{
    // The leading :: is needed because the member of the same name hides the free overloads.
    usesOptimizedCurves = ::BuildCurves(optimizedCurves, animationCurves, scalar, minMaxState);
    return usesOptimizedCurves;
}

Vector2f MinMaxCurve::FindMinMax() const
{
    // Starts inverted so that the first curve sets both bounds and the second can only widen them.
    // The keyed curves are unscaled, so scalar comes in last: 0.25 to 1 with scalar 2 gives 0.5 to
    // 2.
    Vector2f range(Vector3f::infinity, -Vector3f::infinity);
    CalculateCurveRangesValue(range, animationCurves.max);
    if (UsesMinCurve(minMaxState))
        CalculateCurveRangesValue(range, animationCurves.min);
    return Vector2f(range.x * scalar, range.y * scalar);
}

Vector2f MinMaxCurve::FindMinMaxIntegrated() const
{
    if (usesOptimizedCurves)
    {
        // Integrating alters the fits, so a copy is used; Evaluate still needs the stored ones
        // unintegrated.
        MinMaxOptimizedPolyCurves fits = optimizedCurves;
        fits.Integrate();
        return fits.FindMinMaxIntegrated();
    }
    // Temporary fits of the other type, rebuilt from the keyed curves on each call, which makes
    // this the costlier path.
    MinMaxPolyCurves fits;
    ::BuildCurves(fits, animationCurves, scalar, minMaxState);
    fits.Integrate();
    return fits.FindMinMaxIntegrated();
}

Vector2f MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (usesOptimizedCurves)
    {
        MinMaxOptimizedPolyCurves fits = optimizedCurves;
        fits.DoubleIntegrate();
        return fits.FindMinMaxDoubleIntegrated();
    }
    MinMaxPolyCurves fits;
    ::BuildCurves(fits, animationCurves, scalar, minMaxState);
    fits.DoubleIntegrate();
    return fits.FindMinMaxDoubleIntegrated();
}

// t is the position on the curves and r the blend weight: 0 gives the min side, 1 the max side.
// States without a min curve give the same result whatever r is.
float Evaluate(const MinMaxCurve& curve, float t, float r)
{
    switch (curve.minMaxState)
    {
    case kMMCScalar:
        return curve.scalar;
    // With scalar 2, first keys 1 and 3 and r 0.25, the result is 0.75 * 2 * 1 + 0.25 * 2 * 3 = 3;
    // t plays no part.
    case kMMCTwoConstants:
        return (1.0f - r) * curve.scalar * FirstKeyValue(curve.animationCurves.min) +
               r * curve.scalar * FirstKeyValue(curve.animationCurves.max);
    default:
        break;
    }
    // scalar went into the fits when they were built, so multiplying here would apply it twice.
    if (curve.usesOptimizedCurves)
        return (1.0f - r) * curve.optimizedCurves.min.Evaluate(t) + r * curve.optimizedCurves.max.Evaluate(t);
    const float v = curve.scalar * curve.animationCurves.max.Evaluate(t);
    if (curve.minMaxState == kMMCTwoCurves)
        return r * v + (1.0f - r) * curve.scalar * curve.animationCurves.min.Evaluate(t);
    return v;
}

ParticleSystemCurveEvalMode GetCurveEvalMode(const MinMaxCurve* const* curves, int count)
{
    // Each flag holds until one curve breaks it, so a count of 0 yields kEMScalar.
    bool allScalar = true;
    bool allOptimized = true;
    bool allRandom = true;
    for (int i = 0; i < count; ++i)
    {
        allScalar = allScalar && curves[i]->minMaxState == kMMCScalar;
        allOptimized = allOptimized && curves[i]->usesOptimizedCurves;
        allRandom = allRandom && UsesMinCurve(curves[i]->minMaxState);
    }
    if (allScalar)
        return kEMScalar;
    // Must precede the plain allOptimized test, which would also accept these curves.
    if (allOptimized && allRandom)
        return kEMOptimizedMinMax;
    if (allOptimized)
        return kEMOptimized;
    return kEMSlow;
}

template<class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(animationCurves.max, "maxCurve");
        transfer.Transfer(animationCurves.min, "minCurve");
        // Read before the fits are built below, because the state decides which curve feeds the
        // min fit.
        transfer.Transfer(minMaxState, "minMaxState");
        if constexpr (!std::is_same<TransferFunction, SafeBinaryRead>::value)
            transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Both fits from the data; the min fit only when the max fit succeeded.
            usesOptimizedCurves = optimizedCurves.max.BuildOptimizedCurve(animationCurves.max, scalar) &&
                                  optimizedCurves.min.BuildOptimizedCurve(
                                      UsesMinCurve(minMaxState) ? animationCurves.min : animationCurves.max, scalar);
        }
    }
}

MinMaxGradient::MinMaxGradient()
    : minColor(255, 255, 255, 255)
    , maxColor(255, 255, 255, 255)
    , minMaxState(0)
{
}

void MinMaxGradient::InitializeOptimized(OptimizedMinMaxGradient& gradients) const
{
    maxGradient.InitializeOptimized(gradients.max);
    // gradients.min is written in state 3 alone; in other states it stays as the caller passed it.
    if (minMaxState == 3)
        minGradient.InitializeOptimized(gradients.min);
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return;
    }
    else
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        GradientTransferDetail::TransferKey(transfer, minColor, "minColor", kHiddenFieldFlag);
        GradientTransferDetail::TransferKey(transfer, maxColor, "maxColor", kHiddenFieldFlag);
        transfer.Transfer(minMaxState, "minMaxState");
        if constexpr (!std::is_same<TransferFunction, SafeBinaryRead>::value)
            transfer.Align();
    }
}

// The Transfer bodies live in this source file, so each transfer kind has to be instantiated here
// for other sources to link against it.
#define ORVEL_INSTANTIATE_MINMAX_TRANSFER(klass, kind, overridable) \
    template void klass::Transfer<kind>(kind & transfer);
ORVEL_TRANSFER_KINDS(ORVEL_INSTANTIATE_MINMAX_TRANSFER, MinMaxCurve)
ORVEL_TRANSFER_KINDS(ORVEL_INSTANTIATE_MINMAX_TRANSFER, MinMaxGradient)
#undef ORVEL_INSTANTIATE_MINMAX_TRANSFER

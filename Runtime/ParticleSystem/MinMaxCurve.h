#pragma once

// The animatable numbers and colours of the particle system. A MinMaxCurve is a
// constant, a curve over the normalized time 0..1, a random blend of two curves
// or of two constants; its polynomial fits (scalar multiplied in) let
// per-particle loops evaluate it without the animation curve.

#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

/// The four forms per-particle loops are specialised on.
enum ParticleSystemCurveEvalMode
{
    kEMScalar = 0,
    kEMOptimized = 1,
    kEMOptimizedMinMax = 2,
    kEMSlow = 3
};

struct MinMaxAnimationCurves
{
    AnimationCurve max;
    AnimationCurve min;
};

struct MinMaxOptimizedPolyCurves
{
    OptimizedPolynomialCurve max;
    OptimizedPolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

struct MinMaxPolyCurves
{
    PolynomialCurve max;
    PolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

/// Both fitted forms of one curve side by side; a kernel reads the one that was filled.
struct DualMinMaxPolyCurves
{
    MinMaxOptimizedPolyCurves optimized;
    MinMaxPolyCurves poly;
};

/// The same for the three curves of an x, y, z value.
struct DualMinMax3DPolyCurves
{
    DualMinMaxPolyCurves x;
    DualMinMaxPolyCurves y;
    DualMinMaxPolyCurves z;
};

/// Fits max from the max curve, then min (from the min curve in states 2 and 3);
/// false at the first failed fit.
bool BuildCurves(MinMaxOptimizedPolyCurves& fits, const MinMaxAnimationCurves& curves, float scalar, short state);
/// The same pairing with PolynomialCurve::BuildCurve (both fits always run).
bool BuildCurves(MinMaxPolyCurves& fits, const MinMaxAnimationCurves& curves, float scalar, short state);
/// True when the curves of the state fit PolynomialCurve.
bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, short state);

struct MinMaxCurve
{
    MinMaxOptimizedPolyCurves optimizedCurves;
    float scalar;
    int16_t minMaxState;
    bool usesOptimizedCurves;
    MinMaxAnimationCurves animationCurves;

    MinMaxCurve();

    static const char* GetTypeString() { return "MinMaxCurve"; }

    short GetState() const { return minMaxState; }
    /// Rebuilds the fits for the current scalar and state; stores and returns the result.
    bool BuildCurves();

    Vector2f FindMinMax() const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// The value at normalized time t for a random factor r in [0, 1].
float Evaluate(const MinMaxCurve& curve, float t, float r);

/// Form 1 of a per-particle loop: the max fit only.
inline float EvaluateOptimized(const MinMaxCurve& curve, float t)
{
    return curve.optimizedCurves.max.Evaluate(t);
}

/// Form 2 of a per-particle loop: the two fits blended by the random factor.
inline float EvaluateOptimizedMinMax(const MinMaxCurve& curve, float t, float r)
{
    const float low = curve.optimizedCurves.min.Evaluate(t);
    return low + r * (curve.optimizedCurves.max.Evaluate(t) - low);
}
/// The form a loop over these curves takes.
ParticleSystemCurveEvalMode GetCurveEvalMode(const MinMaxCurve* const* curves, int count);

struct OptimizedMinMaxGradient
{
    OptimizedGradient max;
    OptimizedGradient min;
};

struct MinMaxGradient
{
    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    MinMaxGradient();

    static const char* GetTypeString() { return "MinMaxGradient"; }

    /// max from maxGradient; min from minGradient only in state 3.
    void InitializeOptimized(OptimizedMinMaxGradient& gradients) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

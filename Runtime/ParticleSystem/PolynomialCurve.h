#pragma once

// Polynomial fits of animation curves: the two-segment fit that per-particle
// loops evaluate without touching the curve, and the up-to-eight-segment fit
// that can be integrated once or twice exactly (procedural simulation and
// bounds). Plus the range helpers built on them.

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector2.h"

/// The cubic a·x³ + b·x² + c·x + d in a local time x.
struct Polynomial
{
    float coeff[4]; // a, b, c, d

    float Evaluate(float x) const { return ((coeff[0] * x + coeff[1]) * x + coeff[2]) * x + coeff[3]; }
    /// The exact integral over 0..x (coefficients not rescaled).
    float EvaluateIntegral(float x) const
    {
        return ((((coeff[0] / 4.0f) * x + coeff[1] / 3.0f) * x + coeff[2] / 2.0f) * x + coeff[3]) * x;
    }
    /// Rescales for the integral: (((a'·x + b')·x + c')·x + d)·x.
    void Integrate();
    /// Rescales for the double integral: (((a'·x + b')·x + c')·x + d')·x·x.
    void DoubleIntegrate();
};

/// A curve of at most 3 keys as two cubic segments split at splitTime.
struct OptimizedPolynomialCurve
{
    Polynomial segments[2];
    float splitTime;
    float integralAtSplit;

    OptimizedPolynomialCurve();

    /// Fits curve × scale; false (fit untouched) for more than 3 keys or ends off 0 and 1.
    bool BuildOptimizedCurve(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const
    {
        return t <= splitTime ? segments[0].Evaluate(t) : segments[1].Evaluate(t - splitTime);
    }
    void Integrate();
    void DoubleIntegrate();
    /// After Integrate.
    float EvaluateIntegrated(float t) const;
    /// After DoubleIntegrate.
    float EvaluateDoubleIntegrated(float t) const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

/// Any curve needing at most 8 segments, with integration caches.
struct PolynomialCurve
{
    enum { kMaxNumSegments = 8 };

    Polynomial segments[kMaxNumSegments];
    float integralAtStart[kMaxNumSegments];
    float doubleIntegralAtStart[kMaxNumSegments];
    float endTimes[kMaxNumSegments];
    int segmentCount;

    PolynomialCurve();

    /// Fits curve × scale (always true); only for curves that pass IsValidCurve.
    bool BuildCurve(const AnimationCurve& curve, float scale);
    /// True when the curve needs at most 8 segments (a curve without keys: true).
    static bool IsValidCurve(const AnimationCurve& curve);

    float Evaluate(float t) const;
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    /// The segment holding t and its start time; −1 past the last segment.
    int FindSegment(float t, float& start) const;
};

void GenerateIntegrationCache(PolynomialCurve& curve);
void GenerateDoubleIntegrationCache(PolynomialCurve& curve);

/// The acceptance test of BuildOptimizedCurve.
bool IsValidPolynomialCurve(const AnimationCurve& curve);
/// Keeps the first three keys and moves the ends to times 0 and 1.
void ConstrainToPolynomialCurve(AnimationCurve& curve);
bool SetPolynomialCurveToValue(AnimationCurve& curve, OptimizedPolynomialCurve& fit, float value);
bool SetPolynomialCurveToLinear(AnimationCurve& curve, OptimizedPolynomialCurve& fit);

/// The real roots of a·x³ + b·x² + c·x + d (at most 3) into roots; returns their count.
int CubicPolynomialRootsGeneric(float* roots, double a, double b, double c, double d);
/// Widens range (x the minimum, y the maximum) by value.
void CalculateMinMax(Vector2f& range, float value);
/// Widens range by the curve's extreme values.
void CalculateCurveRangesValue(Vector2f& range, const AnimationCurve& curve);
/// (1 / (max − min), −min / (max − min)): maps the range onto 0..1.
Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range);

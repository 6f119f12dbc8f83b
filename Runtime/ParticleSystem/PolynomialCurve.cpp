/*
 * Fits animation curves with cubic segments, integrates the fits once or twice in place, and finds
 * the value ranges of curves and their integrals. OptimizedPolynomialCurve holds two segments
 * meeting at splitTime, while PolynomialCurve holds up to eight with a table of end times. Build a
 * fit first, then call Integrate or DoubleIntegrate once, then use the evaluator and range method
 * of the same order. Integration overwrites the coefficients, so a fit must be rebuilt before it
 * can be used in another form.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const float kEndTimeTolerance = 0.0001f;
// Lies a little above 1 so that a time of 1, or one rounded slightly past it, still falls in the
// last segment.
const float kLastSegmentEnd = 1.01f;

/// The cubic of keys lhs→lhs+1 as the curve's segment cache gives it (offset 0).
Polynomial SegmentOf(const AnimationCurve& curve, int lhs)
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, lhs, lhs + 1, 0.0f);
    Polynomial p;
    for (int i = 0; i < 4; ++i)
        p.coeff[i] = cache.coeff[i];
    return p;
}

Polynomial ConstantPolynomial(float value)
{
    // Coefficients run from the highest power down, so the constant term is the last one.
    Polynomial p = { { 0.0f, 0.0f, 0.0f, value } };
    return p;
}

void ScalePolynomial(Polynomial& p, float scale)
{
    for (float& c : p.coeff)
        c *= scale;
}

/// Widens range by the integrated value at the derivative's roots inside
/// [start, end) and at end. evaluate takes the local time.
template<class Evaluate>
void AddIntegratedExtremes(Vector2f& range, const Polynomial& integrated, float start, float end, Evaluate evaluate)
{
    float roots[3];
    // The stored coefficients were divided by 4, 3 and 2 on integration. Multiplying them back
    // gives the curve before integration, whose zeros are the turning points of the integral.
    const int count = CubicPolynomialRootsGeneric(roots, 4.0 * integrated.coeff[0], 3.0 * integrated.coeff[1],
                                                  2.0 * integrated.coeff[2], integrated.coeff[3]);
    for (int i = 0; i < count; ++i)
    {
        // Roots count from the segment start, but evaluate expects a time on the whole curve, so
        // start is added first.
        const float s = roots[i] + start;
        if (s >= start && s < end)
            CalculateMinMax(range, evaluate(s));
    }
    CalculateMinMax(range, evaluate(end));
}

template<class Evaluate>
Vector2f SampleDoubleIntegrated(Evaluate evaluate)
{
    // The double integral is 0 at time 0, which seeds the range. The 20 samples from 0.05 to about
    // 1 approximate the extremes, so a peak between two samples is slightly underestimated.
    Vector2f range(0.0f, 0.0f);
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        CalculateMinMax(range, evaluate(t));
    }
    return range;
}

bool EndsNearZeroAndOne(const AnimationCurve& curve)
{
    // Needs at least one key; IsValidPolynomialCurve calls this only for two or more.
    const int n = curve.GetKeyCount();
    return std::fabs(curve.GetKey(0).time) <= kEndTimeTolerance &&
           std::fabs(curve.GetKey(n - 1).time - 1.0f) <= kEndTimeTolerance;
}
}

void Polynomial::Integrate()
{
    // The true integral has one more power of x than four coefficients can hold, so one factor x
    // is left out and EvaluateIntegrated multiplies it back. For 2x the coefficient 2 becomes 1,
    // and at x = 0.5 the result is 0.5 * 0.5 = 0.25.
    coeff[0] *= 0.25f;
    coeff[1] /= 3.0f;
    coeff[2] *= 0.5f;
}

void Polynomial::DoubleIntegrate()
{
    // The divisors are 4*5, 3*4, 2*3 and 1*2 from integrating twice; here the evaluators multiply
    // back x squared.
    coeff[0] /= 20.0f;
    coeff[1] /= 12.0f;
    coeff[2] /= 6.0f;
    coeff[3] *= 0.5f;
}

OptimizedPolynomialCurve::OptimizedPolynomialCurve()
    : splitTime(1.0f)
    , integralAtSplit(0.0f)
{
    segments[0] = ConstantPolynomial(0.0f);
    segments[1] = ConstantPolynomial(0.0f);
}

bool OptimizedPolynomialCurve::BuildOptimizedCurve(const AnimationCurve& curve, float scale)
{
    // A rejected curve leaves the previous fit untouched.
    if (!IsValidPolynomialCurve(curve))
        return false;
    const int n = curve.GetKeyCount();
    segments[0] = ConstantPolynomial(0.0f);
    segments[1] = ConstantPolynomial(0.0f);
    splitTime = 1.0f;
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0].coeff[3] = segments[1].coeff[3] = curve.GetKey(0).value * scale;
        return true;
    }
    segments[0] = SegmentOf(curve, 0);
    if (n == 2)
    {
        // With splitTime at 1 this copy contributes nothing for times up to 1, because its local
        // time is clamped to 0.
        segments[1] = segments[0];
    }
    else
    {
        segments[1] = SegmentOf(curve, 1);
        splitTime = curve.GetKey(1).time;
    }
    ScalePolynomial(segments[0], scale);
    ScalePolynomial(segments[1], scale);
    return true;
}

void OptimizedPolynomialCurve::Integrate()
{
    segments[0].Integrate();
    segments[1].Integrate();
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    // Must come before the segments are rewritten, since the area up to the split is taken from
    // the original coefficients.
    integralAtSplit = segments[0].EvaluateIntegral(splitTime);
    segments[0].DoubleIntegrate();
    segments[1].DoubleIntegrate();
}

float OptimizedPolynomialCurve::EvaluateIntegrated(float t) const
{
    // Past the split x0 stays at splitTime, so the first term holds the whole area of segment 0
    // while the second adds the area since then.
    const float x0 = std::min(t, splitTime);
    const float x1 = std::max(t - splitTime, 0.0f);
    return segments[0].Evaluate(x0) * x0 + segments[1].Evaluate(x1) * x1;
}

float OptimizedPolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    const float x0 = std::min(t, splitTime);
    const float x1 = std::max(t - splitTime, 0.0f);
    // The last term carries the first integral reached at the split across the time since. For a
    // constant 2 split at 0.5, time 1 gives 0.25 + 0.25 + 0.5 = 1.
    return segments[0].Evaluate(x0) * x0 * x0 + segments[1].Evaluate(x1) * x1 * x1 + x1 * integralAtSplit;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto evaluate = [this](float s) { return EvaluateIntegrated(s); };
    AddIntegratedExtremes(range, segments[0], 0.0f, splitTime, evaluate);
    AddIntegratedExtremes(range, segments[1], splitTime, 1.0f, evaluate);
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated([this](float t) { return EvaluateDoubleIntegrated(t); });
}

PolynomialCurve::PolynomialCurve()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    segmentCount = 1;
    endTimes[0] = kLastSegmentEnd;
}

bool PolynomialCurve::BuildCurve(const AnimationCurve& curve, float scale)
{
    // Also clears the integral tables of an earlier fit, so a rebuilt curve has to be integrated
    // again.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    segmentCount = 1;
    endTimes[0] = kLastSegmentEnd;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0].coeff[3] = curve.GetKey(0).value * scale;
        return true;
    }

    // A curve needing more segments than there are keeps the first eight: a
    // caller that skipped IsValidCurve gets a truncated fit, never a write
    // past the arrays.
    int count = 0;
    // Time before the first key holds that key's value. Keys at 0.25 and 0.75 therefore give three
    // segments: a constant, the cubic, and a constant tail.
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[count] = ConstantPolynomial(curve.GetKey(0).value);
        endTimes[count] = curve.GetKey(0).time;
        ++count;
    }
    for (int i = 0; i + 1 < n && count < kMaxNumSegments; ++i)
    {
        segments[count] = SegmentOf(curve, i);
        endTimes[count] = curve.GetKey(i + 1).time;
        ++count;
    }
    if (curve.GetKey(n - 1).time != 1.0f && count < kMaxNumSegments)
    {
        segments[count] = ConstantPolynomial(curve.GetKey(n - 1).value);
        ++count;
    }
    segmentCount = count;
    // Replaces the last key's time, or fills in the end that the constant tail left unset.
    endTimes[segmentCount - 1] = kLastSegmentEnd;
    for (int i = 0; i < segmentCount; ++i)
        ScalePolynomial(segments[i], scale);
    return true;
}

bool PolynomialCurve::IsValidCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true; // fitted as the constant 0
    // n keys span n - 1 cubics, plus a constant before a first key not at 0 and one after a last
    // key not at 1. Eight keys from 0.1 to 0.9 need 9 and are refused.
    const int segmentsNeeded =
        n - (curve.GetKey(0).time == 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
    return segmentsNeeded < 9;
}

int PolynomialCurve::FindSegment(float t, float& start) const
{
    start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        // A time exactly on a boundary belongs to the earlier segment, and start is the end of the
        // segment before it. A time above the last end, or NaN, yields -1, for which the
        // evaluators return 1.
        if (endTimes[i] >= t)
            return i;
        start = endTimes[i];
    }
    return -1;
}

float PolynomialCurve::Evaluate(float t) const
{
    float start;
    const int i = FindSegment(t, start);
    return i < 0 ? 1.0f : segments[i].Evaluate(t - start);
}

void GenerateIntegrationCache(PolynomialCurve& curve)
{
    curve.integralAtStart[0] = 0.0f;
    float sum = 0.0f;
    float start = 0.0f;
    // Stops before the last segment because no later segment needs its area.
    for (int i = 0; i + 1 < curve.segmentCount; ++i)
    {
        sum += curve.segments[i].EvaluateIntegral(curve.endTimes[i] - start);
        curve.integralAtStart[i + 1] = sum;
        start = curve.endTimes[i];
    }
}

void GenerateDoubleIntegrationCache(PolynomialCurve& curve)
{
    float sum = 0.0f;
    float start = 0.0f;
    for (int i = 0; i < curve.segmentCount; ++i)
    {
        curve.doubleIntegralAtStart[i] = sum;
        const float length = std::max(curve.endTimes[i] - start, 0.0f);
        // Adds the carried first integral over the segment's length and the segment's own double
        // integral. This relies on integralAtStart being filled and on the coefficients already
        // being integrated twice.
        sum += length * curve.integralAtStart[i] + curve.segments[i].Evaluate(length) * length * length;
        start = curve.endTimes[i];
    }
}

void PolynomialCurve::Integrate()
{
    // The table is built from the original coefficients, so it has to be filled before the loop
    // rewrites them.
    GenerateIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        segments[i].Integrate();
}

void PolynomialCurve::DoubleIntegrate()
{
    GenerateIntegrationCache(*this);
    for (int i = 0; i < segmentCount; ++i)
        segments[i].DoubleIntegrate();
    // Runs last because, unlike the first table, this one reads the rewritten coefficients.
    GenerateDoubleIntegrationCache(*this);
}

float PolynomialCurve::EvaluateIntegrated(float t) const
{
    float start;
    const int i = FindSegment(t, start);
    if (i < 0)
        return 1.0f;
    // The segment's own area is added to the area before it. For a constant 2 with a segment
    // starting at 0.25, time 0.5 gives 2 * 0.25 + 0.5 = 1.
    const float x = t - start;
    return segments[i].Evaluate(x) * x + integralAtStart[i];
}

float PolynomialCurve::EvaluateDoubleIntegrated(float t) const
{
    float start;
    const int i = FindSegment(t, start);
    if (i < 0)
        return 1.0f;
    const float x = t - start;
    return segments[i].Evaluate(x) * x * x + x * integralAtStart[i] + doubleIntegralAtStart[i];
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto evaluate = [this](float s) { return EvaluateIntegrated(s); };
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        AddIntegratedExtremes(range, segments[i], start, endTimes[i], evaluate);
        start = endTimes[i];
    }
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegrated([this](float t) { return EvaluateDoubleIntegrated(t); });
}

bool IsValidPolynomialCurve(const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // Three keys make two cubics, as many as the optimized fit can hold. Curves with fewer than
    // two keys become constants, so their key times don't matter.
    if (n > 3)
        return false;
    return n < 2 || EndsNearZeroAndOne(curve);
}

void ConstrainToPolynomialCurve(AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // Trimming comes first so that the third key becomes the last and is moved to 1: times 0, 0.3,
    // 0.6, 1 become 0, 0.3, 1.
    if (n >= 4)
        curve.RemoveKeys(curve.GetArray().begin() + 3, curve.GetArray().end());
    if (curve.GetKeyCount() >= 2)
    {
        curve.GetKey(0).time = 0.0f;
        curve.GetKey(curve.GetKeyCount() - 1).time = 1.0f;
    }
}

bool SetPolynomialCurveToValue(AnimationCurve& curve, OptimizedPolynomialCurve& fit, float value)
{
    const Keyframe keys[2] = { Keyframe(0.0f, value), Keyframe(1.0f, value) };
    curve.Assign(keys, keys + 2);
    return fit.BuildOptimizedCurve(curve, 1.0f);
}

bool SetPolynomialCurveToLinear(AnimationCurve& curve, OptimizedPolynomialCurve& fit)
{
    Keyframe keys[2] = { Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f) };
    // The two slopes facing the segment are 1, matching its rise from 0 to 1, so the cubic between
    // the keys is a straight line.
    keys[0].inSlope = 0.0f;
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    keys[1].outSlope = 0.0f;
    curve.Assign(keys, keys + 2);
    return fit.BuildOptimizedCurve(curve, 1.0f);
}

namespace
{
/// The real roots of b·x² + c·x + d in float.
int QuadraticRoots(float* roots, float b, float c, float d)
{
    // A tiny b is treated as a linear equation instead of being divided by. If c is tiny too, no
    // root is reported, even when d is 0.
    if (std::fabs(b) < 0.00001f)
    {
        if (std::fabs(c) > 0.00001f)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    const float disc = c * c - 4.0f * b * d;
    if (disc < 0.0f)
        return 0;
    const float k = 0.5f / b;
    const float s = std::sqrt(disc);
    roots[0] = (s - c) * k;
    roots[1] = (-s - c) * k;
    return 2;
}
}

int CubicPolynomialRootsGeneric(float* roots, double a, double b, double c, double d)
{
    if (std::fabs(a) < 0.0001)
        return QuadraticRoots(roots, (float)b, (float)c, (float)d);

    // Substituting x = y - A removes the squared term and leaves y^3 + 3py + 2q = 0. The sign of
    // delta then separates one real root or repeated roots from three distinct ones.
    const double A = b / (3.0 * a);
    const double p = (c / a) / 3.0 - A * A;
    const double q = A * A * A - A * (c / a) / 2.0 + (d / a) / 2.0;
    const double delta = q * q + p * p * p;
    double first;
    if (delta >= 0.0)
    {
        const double s = std::sqrt(delta) - q;
        // pow gives NaN for a negative base with a fractional exponent, so the sign is handled
        // outside the call.
        const double u = s > 0.0 ? std::pow(s, 1.0 / 3.0) : -std::pow(-s, 1.0 / 3.0);
        // u is 0 only when p is 0 too: then the root is −A.
        first = (u != 0.0 ? u - p / u : 0.0) - A;
    }
    else
    {
        // A negative delta implies a negative p, so the square root is real and the divisions by
        // rho and m are defined.
        const double rho = std::sqrt(-p * p * p);
        const double theta = std::acos(-q / rho);
        const double m = std::pow(rho, 1.0 / 3.0);
        first = std::cos(theta / 3.0) * (m - p / m) - A;
    }
    roots[0] = (float)first;
    const double r = roots[0];
    // Dividing the cubic by x - r leaves a quadratic with the other roots, so roots needs room for
    // three values. For 1, -6, 11, -6 the first root is 3, and the quadratic 1, -3, 2 gives 2 and
    // 1.
    return 1 + QuadraticRoots(roots + 1, (float)a, (float)(a * r + b), (float)(a * r * r + b * r + c));
}

void CalculateMinMax(Vector2f& range, float value)
{
    if (range.x > value)
        range.x = value;
    if (value > range.y)
        range.y = value;
}

void CalculateCurveRangesValue(Vector2f& range, const AnimationCurve& curve)
{
    const int n = curve.GetKeyCount();
    // The range is only ever widened, so an empty curve leaves the caller's starting values in
    // place.
    if (n == 0)
        return;
    CalculateMinMax(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        const Polynomial p = SegmentOf(curve, i);
        // These are the coefficients of the cubic's derivative, whose zeros are the possible
        // extremes between two keys.
        const float a3 = 3.0f * p.coeff[0];
        const float b2 = 2.0f * p.coeff[1];
        const float c = p.coeff[2];
        float roots[2];
        int count = 0;
        if (std::fabs(a3) < 0.00001f)
        {
            if (std::fabs(b2) > 0.00001f)
                roots[count++] = -c / b2;
        }
        else
        {
            const float disc = b2 * b2 - 4.0f * a3 * c;
            if (disc >= 0.0f)
            {
                const float s = std::sqrt(disc);
                roots[count++] = (s - b2) * 0.5f / a3;
                roots[count++] = (-s - b2) * 0.5f / a3;
            }
        }
        const float left = curve.GetKey(i).time;
        const float right = curve.GetKey(i + 1).time;
        // Roots are measured from the left key; those outside the segment belong to no part of the
        // curve and are skipped.
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && left + roots[r] < right)
                CalculateMinMax(range, p.Evaluate(roots[r]));
        CalculateMinMax(range, p.Evaluate(right - left));
    }
}

Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range)
{
    // The result maps range.x to 0 and range.y to 1 as value * scale + offset, and needs a range
    // of nonzero width. A range of 2 to 6 gives scale 0.25 and offset -0.5.
    const float x = 1.0f / (range.y - range.x);
    return Vector2f(x, -range.x * x);
}

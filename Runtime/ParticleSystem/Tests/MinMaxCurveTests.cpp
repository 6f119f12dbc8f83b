/*
 * Checks how a value that varies over a curve's time, and between a min and a max curve, is
 * evaluated, integrated and stored. Key frames and a scalar are the source; BuildCurves turns them
 * into polynomial fits with the scalar already multiplied in and raises a flag that switches
 * evaluation to the fits. A changed key or scalar therefore reaches the fits after another build.
 * The optimized fit takes up to three keys, while the general PolynomialCurve takes up to eight
 * segments and needs an integrate step before its integrated values are read. The streamed form is
 * tested by rebuilding the fits on read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Keys are handed over in the order given, so callers list them by ascending time.
AnimationCurve MakeCurve(std::vector<Keyframe> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// All values are 1, so whether a fit is accepted depends on the number and times of the keys
// alone.
AnimationCurve CurveWithKeysAt(std::vector<float> times)
{
    std::vector<Keyframe> keys;
    for (float t : times)
        keys.push_back(Keyframe(t, 1.0f));
    return MakeCurve(keys);
}

// Keys at both 0 and 1 meet the end-time rule of the optimized fit; a curve ending elsewhere could
// be refused.
AnimationCurve ConstantCurve(float value)
{
    return MakeCurve({ Keyframe(0.0f, value), Keyframe(1.0f, value) });
}
}

TEST(MinMaxCurveTests, DefaultsFitBothCurvesButLeaveTheFlagOff)
{
    MinMaxCurve curve;
    EXPECT_EQ(1.0f, curve.scalar);
    EXPECT_EQ(0, curve.minMaxState);
    // The default fits already evaluate to 1 and 0, yet the flag stays off until BuildCurves
    // succeeds.
    EXPECT_FALSE(curve.usesOptimizedCurves);
    ASSERT_EQ(2, curve.animationCurves.max.GetKeyCount());
    EXPECT_EQ(1.0f, curve.animationCurves.max.GetKey(1).value);
    EXPECT_EQ(0.0f, curve.animationCurves.min.GetKey(1).value);
    EXPECT_FLOAT_EQ(1.0f, curve.optimizedCurves.max.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(0.0f, curve.optimizedCurves.min.Evaluate(0.5f));
}

TEST(MinMaxCurveTests, EvaluateFollowsTheFourRules)
{
    MinMaxCurve curve;
    curve.scalar = 7.0f;
    EXPECT_EQ(7.0f, Evaluate(curve, 0.3f, 0.9f)); // state 0 ignores t and r

    // State 2 through the fits: values 6 (max) and 2 (min), r = 0.75.
    curve.minMaxState = kMMCTwoCurves;
    curve.animationCurves.max = ConstantCurve(6.0f);
    curve.animationCurves.min = ConstantCurve(2.0f);
    curve.scalar = 1.0f;
    // The build comes after the scalar is back at 1, because the fits take in the scalar of that
    // moment; with 7 still set they would be seven times larger.
    ASSERT_TRUE(curve.BuildCurves());
    // r weighs the max curve: 0.75 · 6 + 0.25 · 2 = 5. EvaluateOptimized below takes no r and
    // returns the max fit, 6.
    EXPECT_FLOAT_EQ(5.0f, Evaluate(curve, 0.4f, 0.75f));
    EXPECT_FLOAT_EQ(5.0f, EvaluateOptimizedMinMax(curve, 0.4f, 0.75f));
    EXPECT_FLOAT_EQ(6.0f, EvaluateOptimized(curve, 0.4f));

    // State 2 without the fits: the animation curves, scaled.
    curve.usesOptimizedCurves = false;
    // The fits still hold the old scalar of 1 and would give 5 again, so a result of 10 proves
    // that the key frames were used.
    curve.scalar = 2.0f;
    EXPECT_FLOAT_EQ(0.75f * 12.0f + 0.25f * 4.0f, Evaluate(curve, 0.4f, 0.75f));

    // State 3: the first keys times the scalar.
    MinMaxCurve constants;
    constants.minMaxState = kMMCTwoConstants;
    constants.scalar = 3.0f;
    constants.animationCurves.min = MakeCurve({ Keyframe(0.0f, 0.5f) });
    constants.animationCurves.max = MakeCurve({ Keyframe(0.0f, 1.0f) });
    // Min is 0.5 · 3 = 1.5 and max is 1 · 3 = 3; halfway between them lies 2.25.
    EXPECT_FLOAT_EQ(2.25f, Evaluate(constants, 0.1f, 0.5f));
}

// One mode is chosen for the whole array, so a single curve that needs more than a scalar moves
// its neighbours off the scalar path too.
TEST(MinMaxCurveTests, EvalModeFollowsTheStatesAndFits)
{
    MinMaxCurve a, b;
    const MinMaxCurve* both[] = { &a, &b };
    EXPECT_EQ(kEMScalar, GetCurveEvalMode(both, 2));
    a.minMaxState = kMMCCurve;
    EXPECT_EQ(kEMSlow, GetCurveEvalMode(both, 2));
    a.BuildCurves();
    b.BuildCurves();
    EXPECT_EQ(kEMOptimized, GetCurveEvalMode(both, 2));
    // Assigning a state leaves the flags of the earlier builds set, which is why the mode becomes
    // the optimized min-max one without another build.
    a.minMaxState = kMMCTwoCurves;
    b.minMaxState = kMMCTwoConstants;
    EXPECT_EQ(kEMOptimizedMinMax, GetCurveEvalMode(both, 2));
}

TEST(OptimizedPolynomialCurveTests, AcceptsEndsWithinTheTolerance)
{
    // Key times may miss 0 and 1 by a small tolerance: 0.00008 passes and 0.00015 does not. Each
    // refused case moves one end alone, so both ends are proved to be checked.
    struct Case
    {
        float first, last;
        bool accepted;
    } cases[] = {
        { 0.00008f, 0.99992f, true },
        { 0.00015f, 1.0f, false },
        { 0.0f, 0.99985f, false },
    };
    for (const Case& c : cases)
    {
        OptimizedPolynomialCurve fit;
        EXPECT_EQ(c.accepted, fit.BuildOptimizedCurve(CurveWithKeysAt({ c.first, c.last }), 1.0f)) << c.first;
        EXPECT_EQ(c.accepted, IsValidPolynomialCurve(CurveWithKeysAt({ c.first, c.last })));
    }
}

TEST(OptimizedPolynomialCurveTests, FailedFitLeavesTheCurveAndFallsBackToTheSlowForm)
{
    OptimizedPolynomialCurve fit;
    // A single key counts as a constant and needs no key at time 1: 3 · 2 = 6 at every t.
    ASSERT_TRUE(fit.BuildOptimizedCurve(MakeCurve({ Keyframe(0.0f, 3.0f) }), 2.0f));
    EXPECT_FLOAT_EQ(6.0f, fit.Evaluate(0.7f));
    // The ends are right here, so it is the fourth key that makes the fit fail. The earlier
    // constant must survive, as the next line checks.
    EXPECT_FALSE(fit.BuildOptimizedCurve(CurveWithKeysAt({ 0.0f, 0.3f, 0.6f, 1.0f }), 1.0f));
    EXPECT_FLOAT_EQ(6.0f, fit.Evaluate(0.7f));

    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    curve.animationCurves.max = CurveWithKeysAt({ 0.0f, 0.3f, 0.6f, 1.0f });
    EXPECT_FALSE(curve.BuildCurves());
    const MinMaxCurve* one[] = { &curve };
    EXPECT_EQ(kEMSlow, GetCurveEvalMode(one, 1));
    // Four keys from 0 to 1 make three segments, which the general form still accepts although the
    // optimized one refused them.
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(curve.animationCurves.max));
}

TEST(OptimizedPolynomialCurveTests, LinearAndThreeKeyCurves)
{
    AnimationCurve linear;
    OptimizedPolynomialCurve fit;
    ASSERT_TRUE(SetPolynomialCurveToLinear(linear, fit));
    for (float t : { 0.0f, 0.25f, 0.5f, 1.0f })
        EXPECT_NEAR(t, fit.Evaluate(t), 1e-6f);

    AnimationCurve threeKeys = MakeCurve({ Keyframe(0.0f, 0.0f), Keyframe(0.3f, 1.0f), Keyframe(1.0f, 5.0f) });
    ASSERT_TRUE(fit.BuildOptimizedCurve(threeKeys, 1.0f));
    // The middle key's time becomes the border between the two segments.
    EXPECT_FLOAT_EQ(0.3f, fit.splitTime);
    EXPECT_NEAR(1.0f, fit.Evaluate(0.3f), 1e-5f);                          // still the first segment
    EXPECT_NEAR(threeKeys.Evaluate(0.65f), fit.Evaluate(0.65f), 1e-4f);     // second segment
}

TEST(PolynomialCurveTests, SegmentCountDecidesValidity)
{
    std::vector<float> seven = { 0.1f, 0.2f, 0.3f, 0.5f, 0.6f, 0.7f, 0.9f };
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(CurveWithKeysAt(seven)));
    PolynomialCurve fit;
    ASSERT_TRUE(fit.BuildCurve(CurveWithKeysAt(seven), 1.0f));
    // No key lies at 0 or 1, so a lead-in and a tail join the six spans between the keys: 1 + 6 +
    // 1 = 8. The eighth key below would make nine.
    EXPECT_EQ(8, fit.segmentCount);
    // The tail ends slightly past 1, so that t = 1 still falls inside a segment.
    EXPECT_FLOAT_EQ(1.01f, fit.endTimes[7]);
    EXPECT_FLOAT_EQ(0.1f, fit.endTimes[0]);

    std::vector<float> eight = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.9f };
    EXPECT_FALSE(PolynomialCurve::IsValidCurve(CurveWithKeysAt(eight)));
    EXPECT_TRUE(PolynomialCurve::IsValidCurve(AnimationCurve()));
}

TEST(PolynomialCurveTests, EvaluationPastTheLastSegmentIsOne)
{
    PolynomialCurve fit;
    fit.BuildCurve(ConstantCurve(4.0f), 1.0f);
    EXPECT_FLOAT_EQ(4.0f, fit.Evaluate(1.0f));
    // Past the last segment the result is a fixed 1, not the curve's 4, so callers must keep t
    // within the segments.
    EXPECT_FLOAT_EQ(1.0f, fit.Evaluate(1.5f));
    fit.Integrate();
    EXPECT_FLOAT_EQ(1.0f, fit.EvaluateIntegrated(2.0f));
}

TEST(PolynomialCurveTests, IntegralRangesOfConstants)
{
    MinMaxCurve curve;
    curve.scalar = 4.0f;
    curve.minMaxState = kMMCCurve;
    ASSERT_TRUE(curve.BuildCurves());
    Vector2f fits = curve.FindMinMaxIntegrated();
    EXPECT_FLOAT_EQ(0.0f, fits.x);
    // The default max curve is 1, so the integral climbs from 0 to 1 · 4 at t = 1.
    EXPECT_FLOAT_EQ(4.0f, fits.y);

    curve.usesOptimizedCurves = false;
    Vector2f poly = curve.FindMinMaxIntegrated();
    EXPECT_FLOAT_EQ(0.0f, poly.x);
    // Without the fits the range runs to the end of the last segment at 1.01, hence 4 · 1.01 =
    // 4.04.
    EXPECT_FLOAT_EQ(4.04f, poly.y);

    // Building again raises the flag, so the double integral comes from the fits: 4 · t²/2 = 2 at
    // t = 1.
    curve.BuildCurves();
    Vector2f twice = curve.FindMinMaxDoubleIntegrated();
    EXPECT_FLOAT_EQ(0.0f, twice.x);
    EXPECT_NEAR(2.0f, twice.y, 1e-5f);

    curve.scalar = -1.0f;
    // The new scalar reaches the fits through this build. The integral now falls from 0 to -1, and
    // the start value becomes the upper bound.
    curve.BuildCurves();
    Vector2f negative = curve.FindMinMaxIntegrated();
    EXPECT_FLOAT_EQ(-1.0f, negative.x);
    EXPECT_FLOAT_EQ(0.0f, negative.y);
}

TEST(PolynomialCurveTests, IntegralsMatchTheCurveAcrossSegments)
{
    // A lead-in, one segment between the keys and a tail, all at 2.
    PolynomialCurve fit;
    fit.BuildCurve(MakeCurve({ Keyframe(0.2f, 2.0f), Keyframe(0.8f, 2.0f) }), 1.0f);
    EXPECT_EQ(3, fit.segmentCount);
    // Integration changes the fit in place, so the copy for the double integral is taken
    // beforehand.
    PolynomialCurve twice = fit;
    fit.Integrate();
    EXPECT_NEAR(2.0f, fit.EvaluateIntegrated(1.0f), 1e-5f);
    // The second segment must carry the area of the lead-in: 0.2 · 2 + 0.3 · 2 = 1.
    EXPECT_NEAR(1.0f, fit.EvaluateIntegrated(0.5f), 1e-5f);
    twice.DoubleIntegrate();
    EXPECT_NEAR(1.0f, twice.EvaluateDoubleIntegrated(1.0f), 1e-5f); // 2·t²/2 at t = 1
    EXPECT_NEAR(0.25f, twice.EvaluateDoubleIntegrated(0.5f), 1e-5f);
}

TEST(PolynomialCurveTests, FindMinMaxIsScaledNotReordered)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    curve.animationCurves.max = MakeCurve({ Keyframe(0.0f, 0.0f), Keyframe(0.5f, 2.0f), Keyframe(1.0f, 0.0f) });
    curve.scalar = -0.5f;
    const Vector2f range = curve.FindMinMax();
    EXPECT_EQ(0.0f, range.x);
    // The key range (0, 2) times -0.5 gives (-0, -1), so x ends up above y. Zero and negative zero
    // compare equal, which is why the sign bit is tested as well.
    EXPECT_TRUE(std::signbit(range.x));
    EXPECT_FLOAT_EQ(-1.0f, range.y);
}

TEST(PolynomialCurveTests, CubicRoots)
{
    float roots[3];
    // Coefficients run from the cubic term down to the constant, so this is x² - 4. A zero leading
    // term drops to the lower degree, and the quadratic's larger root comes first here.
    ASSERT_EQ(2, CubicPolynomialRootsGeneric(roots, 0, 1, 0, -4));
    EXPECT_FLOAT_EQ(2.0f, roots[0]);
    EXPECT_FLOAT_EQ(-2.0f, roots[1]);
    ASSERT_EQ(1, CubicPolynomialRootsGeneric(roots, 0, 0, 3, -6));
    EXPECT_FLOAT_EQ(2.0f, roots[0]);
    // Every x solves 0 = 0, but the count is 0 rather than an arbitrary root.
    EXPECT_EQ(0, CubicPolynomialRootsGeneric(roots, 0, 0, 0, 0));
    EXPECT_EQ(0, CubicPolynomialRootsGeneric(roots, 0, 0.000001, 0.000001, 1));
    ASSERT_EQ(3, CubicPolynomialRootsGeneric(roots, 1, 0, -4, 0));
    std::vector<float> found(roots, roots + 3);
    // Sorting keeps the test independent of the order in which the three roots are returned.
    std::sort(found.begin(), found.end());
    EXPECT_NEAR(-2.0f, found[0], 1e-5f);
    EXPECT_NEAR(0.0f, found[1], 1e-5f);
    EXPECT_NEAR(2.0f, found[2], 1e-5f);
    // x³: a triple root at 0, no division by zero.
    ASSERT_GE(CubicPolynomialRootsGeneric(roots, 1, 0, 0, 0), 1);
    EXPECT_EQ(0.0f, roots[0]);
}

TEST(PolynomialCurveTests, RangeHelpers)
{
    // Scale is 1 / (3 + 1) and offset is 1 / 4, so v · 0.25 + 0.25 takes -1 to 0 and 3 to 1.
    const Vector2f scaleOffset = CalculateInverseLerpOffsetScale(Vector2f(-1.0f, 3.0f));
    EXPECT_FLOAT_EQ(0.25f, scaleOffset.x);
    EXPECT_FLOAT_EQ(0.25f, scaleOffset.y);

    AnimationCurve curve = MakeCurve({ Keyframe(0.0f, 1.0f), Keyframe(0.3f, 2.0f), Keyframe(0.6f, 0.0f),
                                       Keyframe(1.0f, 0.0f), Keyframe(1.5f, 3.0f) });
    // Five keys reaching 1.5 are cut to three with ends at exactly 0 and 1, a shape the optimized
    // fit accepts. Which key stays in the middle is not checked.
    ConstrainToPolynomialCurve(curve);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(1.0f, curve.GetKey(2).time);
}

TEST(MinMaxCurveTests, StreamedFormAndRebuildOnRead)
{
    MinMaxCurve curve;
    curve.scalar = 2.5f;
    curve.minMaxState = kMMCCurve;
    // Written without a build, so the flag found set after the read below must come from the read
    // itself.
    dynamic_array<uint8_t> bytes = WriteStreamed(curve);
    // float, two curves, int16 and two zero bytes.
    ASSERT_EQ(0u, bytes.size() % 4);
    float scalar;
    memcpy(&scalar, bytes.data(), 4);
    EXPECT_EQ(2.5f, scalar);
    int16_t state;
    // The state sits in the first two of the last four bytes; counting from the end avoids
    // depending on the size of the curves.
    memcpy(&state, bytes.data() + bytes.size() - 4, 2);
    EXPECT_EQ(1, state);
    EXPECT_EQ(0, bytes[bytes.size() - 2]);
    EXPECT_EQ(0, bytes[bytes.size() - 1]);

    MinMaxCurve read;
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
    EXPECT_TRUE(read.usesOptimizedCurves);
    EXPECT_FLOAT_EQ(2.5f, read.optimizedCurves.max.Evaluate(0.5f));

    // State 3 with a five-key max curve: no fits.
    MinMaxCurve many;
    many.minMaxState = kMMCTwoConstants;
    many.animationCurves.max = CurveWithKeysAt({ 0.0f, 0.25f, 0.5f, 0.75f, 1.0f });
    dynamic_array<uint8_t> manyBytes = WriteStreamed(many);
    MinMaxCurve manyRead;
    ReadStreamed(manyBytes, manyRead);
    // Five keys are too many for the fit, so the read leaves the flag off but keeps all the keys
    // for the slow path.
    EXPECT_FALSE(manyRead.usesOptimizedCurves);
    EXPECT_EQ(5, manyRead.animationCurves.max.GetKeyCount());
}

TEST(MinMaxGradientTests, DefaultsAndStreamedColours)
{
    MinMaxGradient gradient;
    EXPECT_EQ(255, gradient.minColor.a);
    EXPECT_EQ(0, gradient.minMaxState);
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.maxColor = ColorRGBA32(5, 6, 7, 8);
    gradient.minMaxState = 2;
    dynamic_array<uint8_t> bytes = WriteStreamed<true>(gradient);
    ASSERT_GE(bytes.size(), 12u);
    // The last 12 bytes are two colours of four bytes each and four bytes after them, so the
    // colours are found without knowing the size of what precedes them.
    const uint8_t* tail = bytes.data() + bytes.size() - 12;
    const uint8_t expected[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(0, memcmp(expected, tail, 8)); // never byte-swapped
    MinMaxGradient read;
    // The read must use the same byte order as the write, or the multi-byte state would come back
    // wrong even though the colours match.
    ReadStreamed<true>(bytes, read);
    EXPECT_EQ(2, read.minMaxState);
    EXPECT_EQ(7, read.maxColor.b);
}

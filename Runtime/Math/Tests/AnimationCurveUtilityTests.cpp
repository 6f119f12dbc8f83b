/*
 * Pins the functions that compute tangents and edit keys around them. Expected slopes come from
 * chords, the change in value over the change in time between neighbouring keys, mostly on three
 * keys whose chords are 1 and 3. The editing tests run their steps in sequence on one curve, so
 * each expected index depends on the moves before it. They also record which operations invalidate
 * the caches and which leave them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Math/Tests/CurveTestHelpers.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using curvetest::CacheIsInvalid;
using curvetest::MakeCurve;

namespace
{
// Keys (0, 0), (1, 1), (2, 4) with zero slopes.
AnimationCurve ThreeKeys()
{
    return MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 4, 0, 0 } });
}

// Both slopes are compared, and the key number is in the message because a failure is reported
// here and not at the caller.
void ExpectSlopes(const AnimationCurve& curve, int key, float inSlope, float outSlope)
{
    EXPECT_FLOAT_EQ(inSlope, curve.GetKey(key).inSlope) << "key " << key;
    EXPECT_FLOAT_EQ(outSlope, curve.GetKey(key).outSlope) << "key " << key;
}
}

TEST(CurveSlopes, SmoothSlopeAveragesTheChordsWeightedByBias)
{
    const struct
    {
        // The weights are (1 + bias)/2 on the left chord and (1 − bias)/2 on the right. For bias
        // 0.5 that is 0.75 × 1 + 0.25 × 3 = 1.5; at ±1 one chord counts alone.
        float bias, slope;
    } cases[] = { { 0.0f, 2.0f }, { 1.0f, 1.0f }, { -1.0f, 3.0f }, { 0.5f, 1.5f } };
    for (const auto& c : cases)
    {
        AnimationCurve curve = ThreeKeys();
        curve.Evaluate(0.5f);
        RecalculateSplineSlope(curve, 1, c.bias);
        ExpectSlopes(curve, 1, c.slope, c.slope);
        EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));
    }

    AnimationCurve curve = ThreeKeys();
    // Without an index all keys are smoothed; the end keys have one neighbour each and take that
    // chord alone.
    RecalculateSplineSlope(curve);
    ExpectSlopes(curve, 0, 1, 1);
    ExpectSlopes(curve, 1, 2, 2);
    ExpectSlopes(curve, 2, 3, 3);
}

TEST(CurveSlopes, QuaternionSlopesAreComponentWise)
{
    AnimationCurveQuat curve = curvetest::MakeCurveOf<Quaternionf>({ KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)),
        KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 0, 0, 0)), KeyframeTpl<Quaternionf>(2.0f, Quaternionf(4, 0, 2, 0)) });
    RecalculateSplineSlopeT(curve, 1, 0.0f);
    // The chords are (1, 0, 0, −1) and (3, 0, 2, 0), and their plain average is expected, with no
    // normalisation.
    EXPECT_TRUE(mathtest::Near(Quaternionf(2, 0, 1, -0.5f), curve.GetKey(1).outSlope));
}

TEST(CurveSlopes, CloseNeighboursContributeAZeroChord)
{
    // The right neighbour is about a millionth away, so its chord would be about 4 million. It
    // counts as 0 instead, but still takes half the weight: (1 + 0)/2 = 0.5.
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 1.000001f, 5, 0, 0 } });
    RecalculateSplineSlope(curve, 1, 0.0f);
    ExpectSlopes(curve, 1, 0.5f, 0.5f);
}

TEST(CurveSlopes, OneKeyCurvesAndBadIndicesAreLeftAlone)
{
    // The slopes of 7 serve as markers: with no neighbour there is no chord, and they must survive
    // rather than be zeroed.
    AnimationCurve curve = MakeCurve({ { 0, 3, 7, 7 } });
    RecalculateSplineSlope(curve, 0, 0.0f);
    RecalculateSplineSlope(curve);
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLinear(curve);
    ExpectSlopes(curve, 0, 7, 7);

    AnimationCurve three = ThreeKeys();
    RecalculateSplineSlope(three, 3, 0.0f);
    RecalculateSplineSlope(three, -1, 0.0f);
    RecalculateSplineSlopeLoop(three, 5, 0.0f);
    // Index 2 is a real key, but the last one, so no segment starts there to make linear.
    RecalculateSplineSlopeLinear(three, 2);
    for (int i = 0; i < 3; ++i)
        ExpectSlopes(three, i, 0, 0);
}

TEST(CurveSlopes, LoopingSlopeUsesTheWrappedNeighbours)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 0, 0, 0 } });
    // Key 0 and the last key are the same point of the loop, so the left neighbour is key 1: (0 −
    // 1)/(0 − 1) = 1, equal to the right chord.
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    ExpectSlopes(curve, 0, 1, 1);
    // The last key: left chord from key 1 (−1), right neighbour key 1 at time 1 − 2 = −1
    // away: chord (1 − 0)/(−1) = −1.
    RecalculateSplineSlopeLoop(curve, 2, 0.0f);
    ExpectSlopes(curve, 2, -1, -1);
}

TEST(CurveSlopes, LinearSlopesFollowTheChordsWithoutInvalidating)
{
    AnimationCurve curve = ThreeKeys();
    curve.Evaluate(0.5f);
    // Each segment sets the out slope of its left key and the in slope of its right key, so key 1
    // gets 1 and 3 and keeps a corner. The outer slopes belong to no segment and stay as they
    // were.
    RecalculateSplineSlopeLinear(curve);
    EXPECT_FLOAT_EQ(1, curve.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(1, curve.GetKey(1).inSlope);
    EXPECT_FLOAT_EQ(3, curve.GetKey(1).outSlope);
    EXPECT_FLOAT_EQ(3, curve.GetKey(2).inSlope);
    EXPECT_EQ(0.0f, curve.GetKey(0).inSlope);
    // Unlike the spline functions, this one leaves a filled cache marked valid.
    EXPECT_FALSE(CacheIsInvalid<float>(curve.m_Cache));

    AnimationCurve one = ThreeKeys();
    // With an index only the segment starting at that key changes.
    RecalculateSplineSlopeLinear(one, 1);
    EXPECT_EQ(0.0f, one.GetKey(0).outSlope);
    EXPECT_FLOAT_EQ(3, one.GetKey(1).outSlope);
}

TEST(CurveSlopes, AddKeySmoothTangentsSmoothsTheKeyAndItsNeighbours)
{
    // The slopes of 9 show that both old keys are recalculated after the insertion, not just the
    // new one.
    AnimationCurve curve = MakeCurve({ { 0, 0, 9, 9 }, { 2, 4, 9, 9 } });
    EXPECT_EQ(1, AddKeySmoothTangents(curve, 1.0f, 1.0f));
    ExpectSlopes(curve, 0, 1, 1);
    ExpectSlopes(curve, 1, 2, 2);
    ExpectSlopes(curve, 2, 3, 3);

    // A taken time gives −1 and leaves the existing key's value alone.
    EXPECT_EQ(-1, AddKeySmoothTangents(curve, 1.0f, 50.0f));
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(1.0f, curve.GetKey(1).value);
}

TEST(CurveSlopes, UpdateCurveKeyWritesInPlaceOrReAdds)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 2, 0, 0 }, { 3, 3, 0, 0 } });
    curve.Evaluate(0.5f);
    // 1.5 stays between the neighbours at 0 and 2, so the order holds and the key is overwritten
    // where it is.
    EXPECT_EQ(1, UpdateCurveKey(curve, 1, Keyframe(1.5f, 7.0f)));
    EXPECT_EQ(1.5f, curve.GetKey(1).time);
    EXPECT_EQ(7.0f, curve.GetKey(1).value);
    EXPECT_FALSE(CacheIsInvalid<float>(curve.m_Cache)) << "the in-place branch leaves the caches";

    // 2.5 passes the neighbour at 2, so the key is removed and inserted again, and the returned
    // index differs from the one passed in.
    EXPECT_EQ(2, UpdateCurveKey(curve, 1, Keyframe(2.5f, 8.0f)));
    EXPECT_EQ(2.0f, curve.GetKey(1).time);
    EXPECT_EQ(2.5f, curve.GetKey(2).time);

    // The first key is always re-added, even at a time that keeps it first.
    EXPECT_EQ(0, UpdateCurveKey(curve, 0, Keyframe(-1.0f, 5.0f)));
    EXPECT_EQ(-1.0f, curve.GetKey(0).time);
    EXPECT_EQ(4, curve.GetKeyCount());
    // Onto another key's time: re-adding fails and the key is gone.
    EXPECT_EQ(-1, UpdateCurveKey(curve, 3, Keyframe(2.0f, 5.0f)));
    EXPECT_EQ(3, curve.GetKeyCount());
    // An index beyond the keys also gives −1 but removes nothing, so −1 alone does not tell
    // whether a key was lost.
    EXPECT_EQ(-1, UpdateCurveKey(curve, 7, Keyframe(9.0f, 5.0f)));
    EXPECT_EQ(3, curve.GetKeyCount());
}

TEST(CurveSlopes, MoveCurveKeyRefusesNearTimesAndLosesTheKeyOnAnEndTime)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 2, 0, 0 }, { 3, 3, 0, 0 } });
    // 5e-6 from the key at 2 is too near to move there, but the value and slopes are still taken
    // over.
    Keyframe moved(2.000005f, 9.0f);
    moved.inSlope = moved.outSlope = 4.0f;
    EXPECT_EQ(1, MoveCurveKey(curve, 1, moved));
    EXPECT_EQ(1.0f, curve.GetKey(1).time) << "keeps its old time";
    EXPECT_EQ(9.0f, curve.GetKey(1).value);
    EXPECT_EQ(4.0f, curve.GetKey(1).outSlope);

    // The key passes the one at 2, so the times become 0, 2, 2.5, 3 and it is now at index 2.
    EXPECT_EQ(2, MoveCurveKey(curve, 1, Keyframe(2.5f, 9.0f)));
    EXPECT_EQ(2.5f, curve.GetKey(2).time);

    EXPECT_EQ(2, MoveCurveKey(curve, 2, Keyframe(2.999995f, 1.0f)));
    EXPECT_EQ(2.5f, curve.GetKey(2).time) << "refused next to the segment's right key";

    // Landing exactly on the first or last key's time differs from coming near an inner key: the
    // key is not kept at its old time.
    for (float endTime : { 0.0f, 3.0f })
    {
        AnimationCurve lost = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 2, 0, 0 }, { 3, 3, 0, 0 } });
        EXPECT_EQ(-1, MoveCurveKey(lost, 2, Keyframe(endTime, 9.0f)));
        EXPECT_EQ(3, lost.GetKeyCount()) << "the key is gone";
    }
}

TEST(CurveSlopes, AddLoopingFrameClosesTheCurve)
{
    AnimationCurve curve = MakeCurve({ { 0, 5, 0, 2 }, { 1, 6, 0, 0 } });
    // Appends the first key's value, 5, at time 2 and then smooths both ends as one point of the
    // loop, replacing the out slope of 2.
    AddLoopingFrame(curve, 2.0f);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(2).time);
    EXPECT_EQ(5.0f, curve.GetKey(2).value);
    // Both ends take key 1 as either neighbour, the time differences as they stand:
    // key 0 has chords (5 − 6)/(0 − 1) = 1 and (6 − 5)/1 = 1, key 2 (5 − 6)/1 and
    // (6 − 5)/(1 − 2), both −1.
    ExpectSlopes(curve, 0, 1, 1);
    ExpectSlopes(curve, 2, -1, -1);

    AnimationCurve empty;
    AddLoopingFrame(empty, 1.0f);
    EXPECT_EQ(0, empty.GetKeyCount());

    AnimationCurve existing = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 0, 0, 0 } });
    // A key at the closing time already exists, so none is added, yet the ends are still smoothed.
    AddLoopingFrame(existing, 2.0f);
    EXPECT_EQ(3, existing.GetKeyCount());
    ExpectSlopes(existing, 0, 1, 1);

    AnimationCurveVec3 vec = curvetest::MakeCurveOf<Vector3f>(
        { KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)), KeyframeTpl<Vector3f>(1.0f, Vector3f(0, 0, 0)) });
    AddLoopingFrame(vec, 2.0f);
    ASSERT_EQ(3, vec.GetKeyCount());
    EXPECT_TRUE(mathtest::Near(Vector3f(1, 2, 3), vec.GetKey(2).value));
}

TEST(CurveSlopes, FitTangentsPassesTheSegmentThroughBothPoints)
{
    Keyframe k0(0.0f, 0.0f), k1(1.0f, 1.0f);
    // Both points lie on the line from (0, 0) to (1, 1), so the only fitting slopes are 1.
    FitTangents(k0, k1, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f / 3.0f, 2.0f / 3.0f);
    EXPECT_NEAR(1.0f, k0.outSlope, 1e-5f);
    EXPECT_NEAR(1.0f, k1.inSlope, 1e-5f);

    // A curved segment over two seconds: the fitted segment reproduces the points.
    KeyframeTpl<Vector3f> a(1.0f, Vector3f(0, 1, 2)), b(3.0f, Vector3f(1, -1, 2));
    const Vector3f p1(0.5f, 0.0f, 3.0f), p2(0.7f, -2.0f, 1.0f);
    // The fractions count along the segment: 0.25 and 0.75 of the span 1..3 are the times 1.5 and
    // 2.5 sampled below.
    FitTangents(a, b, 0.25f, 0.75f, p1, p2);
    EXPECT_TRUE(mathtest::Near(p1, InterpolateKeyframe(a, b, 1.5f), 1e-4f));
    EXPECT_TRUE(mathtest::Near(p2, InterpolateKeyframe(a, b, 2.5f), 1e-4f));

    Keyframe same0(3.0f, 0.0f), same1(3.0f, 1.0f);
    // Set to 5 so that the zeros below show the slopes were written for a segment of no length.
    same0.outSlope = same1.inSlope = 5.0f;
    FitTangents(same0, same1, 0.25f, 0.75f, 1.0f, 2.0f);
    EXPECT_EQ(0.0f, same0.outSlope);
    EXPECT_EQ(0.0f, same1.inSlope);

    // Fractions that do not determine two tangents give zero slopes, not infinities.
    Keyframe d0(0.0f, 0.0f), d1(1.0f, 1.0f);
    // Two points at the same fraction give one condition for two unknown slopes.
    FitTangents(d0, d1, 0.5f, 0.5f, 1.0f, 2.0f);
    EXPECT_EQ(0.0f, d0.outSlope);
    // At fraction 0 the curve equals the left value whatever the slopes are, so that point
    // determines nothing.
    FitTangents(d0, d1, 0.0f, 0.5f, 1.0f, 2.0f);
    EXPECT_EQ(0.0f, d1.inSlope);
}

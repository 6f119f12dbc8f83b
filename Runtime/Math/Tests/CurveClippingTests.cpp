/*
 * Checks cutting a time range out of an animation curve and writing a scalar curve into one
 * component of a vector or quaternion curve. Both rest on the in-between key, which splits a
 * segment without changing its shape, so that is tested first. Most results are compared key by
 * key; the split and clip tests also sample the curves to show that the shape survives. The
 * destination's earlier content matters throughout: a refused clip leaves it as it was, and a
 * combine merges into it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Runtime/Math/CurveClipping.h"
#include "Runtime/Math/Tests/CurveTestHelpers.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using curvetest::MakeCurve;

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// Keys at 0, 1, 2, 3 with a curved shape.
AnimationCurve FourKeys()
{
    // In and out slopes are equal at every key but differ between keys, so a wrong slope at a cut
    // bends the sampled curve.
    return MakeCurve({ { 0, 0, 1, 1 }, { 1, 2, 0.5f, 0.5f }, { 2, 1, -1, -1 }, { 3, 3, 2, 2 } });
}

std::vector<float> Times(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}
}

TEST(CurveClipping, InbetweenKeyKeepsTheSegmentShape)
{
    Keyframe lhs(0.0f, 0.0f), rhs(1.0f, 1.0f);
    // With zero end slopes the segment is 3t² - 2t³: at 0.5 the value is 0.5 and the slope 6t(1 -
    // t) = 1.5.
    const Keyframe mid = CalculateInbetweenKey(lhs, rhs, 0.5f);
    EXPECT_EQ(0.5f, mid.time);
    EXPECT_FLOAT_EQ(0.5f, mid.value);
    EXPECT_FLOAT_EQ(1.5f, mid.inSlope);
    EXPECT_FLOAT_EQ(1.5f, mid.outSlope);

    // Splitting a segment anywhere leaves the curve's values unchanged.
    AnimationCurve curve = FourKeys();
    AnimationCurve split = FourKeys();
    for (float t : { 0.3f, 1.7f, 2.2f })
    {
        // The index is looked up anew for each time because every added key moves the later ones:
        // 1.7 lies after key 1 at first, but after key 2 once 0.3 has been added.
        const int j = split.FindIndex(t);
        ASSERT_NE(-1, split.AddKey(CalculateInbetweenKey(split.GetKey(j), split.GetKey(j + 1), t)));
    }
    for (float t = 0.0f; t <= 3.0f; t += 0.05f)
        EXPECT_NEAR(curve.Evaluate(t), split.Evaluate(t), 1e-4f) << t;

    // Outside the segment the key keeps the asked time, takes the value of the nearer end and is
    // flat.
    const Keyframe before = CalculateInbetweenKey(lhs, rhs, -1.0f);
    EXPECT_EQ(-1.0f, before.time);
    EXPECT_EQ(0.0f, before.value);
    EXPECT_EQ(0.0f, before.inSlope);
    const Keyframe after = CalculateInbetweenKey(lhs, rhs, 2.0f);
    EXPECT_EQ(1.0f, after.value);
    EXPECT_EQ(0.0f, after.outSlope);
}

TEST(CurveClipping, InbetweenKeyOfSteppedAndTinySegments)
{
    Keyframe lhs(0.0f, 2.0f), rhs(1.0f, 5.0f);
    // An infinite slope marks a stepped segment: the left value 2 holds up to the right key, and
    // the new key must be infinite on both sides so that both halves stay stepped.
    lhs.outSlope = kInfinity;
    const Keyframe stepped = CalculateInbetweenKey(lhs, rhs, 0.5f);
    EXPECT_EQ(2.0f, stepped.value);
    EXPECT_EQ(kInfinity, stepped.inSlope);
    EXPECT_EQ(kInfinity, stepped.outSlope);

    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 1)), q1(1.0f, Quaternionf(1, 0, 0, 0));
    // One infinite component is enough to step the whole quaternion value, yet the slopes are set
    // per component: only z becomes infinite, x does not.
    q1.inSlope = Quaternionf(0, 0, kInfinity, 0);
    const KeyframeTpl<Quaternionf> qs = CalculateInbetweenKey(q0, q1, 0.5f);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), qs.value) << "the whole left value";
    EXPECT_EQ(kInfinity, qs.inSlope.z);
    EXPECT_NE(kInfinity, qs.inSlope.x);

    // The exact slope in the middle would be 1.5 / 1e-7 = 15,000,000; for so short a segment the
    // smaller finite value below is expected instead.
    Keyframe tiny0(0.0f, 0.0f), tiny1(1e-7f, 1.0f);
    const Keyframe tiny = CalculateInbetweenKey(tiny0, tiny1, 0.5e-7f);
    EXPECT_EQ(5729578.0f, tiny.inSlope);
}

TEST(CurveClipping, ClipCutsARangeAndShiftsItToTheStart)
{
    // Expected times are the key times minus the asked start. 0.5 to 2.5 gets new keys at both
    // cuts around keys 1 and 2. 1.0005 is so near key 1 that the key is used as it is and lands at
    // -0.0005. A range wider than the curve adds no keys, but still shifts by the asked start: 0 -
    // (-5) = 5.
    const struct
    {
        float start, end;
        std::vector<float> times;
    } cases[] = {
        { 0.5f, 2.5f, { 0.0f, 0.5f, 1.5f, 2.0f } },
        { 1.0005f, 2.0f, { -0.0005f, 0.9995f } },
        { -5.0f, 10.0f, { 5.0f, 6.0f, 7.0f, 8.0f } },
        { 0.0f, 1.5f, { 0.0f, 1.0f, 1.5f } },
    };
    for (const auto& c : cases)
    {
        const AnimationCurve source = FourKeys();
        AnimationCurve destination;
        ASSERT_TRUE(ClipAnimationCurve(source, destination, c.start, c.end)) << c.start;
        const std::vector<float> times = Times(destination);
        ASSERT_EQ(c.times.size(), times.size()) << c.start;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(c.times[i], times[i], 1e-6f) << c.start << " key " << i;
        // The shape is kept.
        for (float t = FloatMax(c.start, 0.0f); t <= FloatMin(c.end, 3.0f); t += 0.05f)
            EXPECT_NEAR(source.Evaluate(t), destination.Evaluate(t - c.start), 2e-3f) << c.start << " t " << t;
    }
}

TEST(CurveClipping, ClipRefusesEmptySourcesAndShortOrReversedRanges)
{
    // The destination starts with one key at time 4, so a refused clip that cleared or overwrote
    // it would fail the last two checks.
    AnimationCurve destination = MakeCurve({ { 4, 4, 0, 0 } });
    EXPECT_FALSE(ClipAnimationCurve(FourKeys(), destination, 2.0f, 2.0005f));
    EXPECT_FALSE(ClipAnimationCurve(FourKeys(), destination, 5.0f, 9.0f)) << "both ends held to the last key";
    EXPECT_FALSE(ClipAnimationCurve(AnimationCurve(), destination, 0.0f, 1.0f));
    EXPECT_FALSE(ClipAnimationCurve(FourKeys(), destination, 2.5f, 0.5f));
    // Comparisons with NaN are false, so a plain "too short" test on the length would let this
    // range through.
    EXPECT_FALSE(ClipAnimationCurve(FourKeys(), destination, std::numeric_limits<float>::quiet_NaN(), 1.0f));
    ASSERT_EQ(1, destination.GetKeyCount());
    EXPECT_EQ(4.0f, destination.GetKey(0).time);
}

TEST(CurveClipping, ClipWorksForVectorCurvesAndKeepsTheDestinationModes)
{
    // The slopes are zero, so halfway through the segment the value is exactly the mean, (1, 2,
    // 3).
    AnimationCurveVec3 source = curvetest::MakeCurveOf<Vector3f>(
        { KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)), KeyframeTpl<Vector3f>(2, Vector3f(2, 4, 6)) });
    AnimationCurveVec3 destination;
    // Wrap mode and rotation order are set on the destination only; clipping replaces the keys and
    // must not bring over the source's settings.
    destination.m_PostInfinity = kInternalRepeat;
    destination.m_RotationOrder = 1;
    ASSERT_TRUE(ClipAnimationCurve(source, destination, 1.0f, 2.0f));
    ASSERT_EQ(2, destination.GetKeyCount());
    EXPECT_TRUE(mathtest::Near(Vector3f(1, 2, 3), destination.GetKey(0).value));
    EXPECT_EQ(kInternalRepeat, destination.m_PostInfinity);
    EXPECT_EQ(1, destination.m_RotationOrder);
}

TEST(CurveClipping, CombineIntoAnEmptyCurveFillsOneComponent)
{
    AnimationCurve source = MakeCurve({ { 0, 1, 2, 3 }, { 1, 4, 5, 6 } });
    source.m_PreInfinity = kInternalRepeat;
    source.m_RotationOrder = 3;

    AnimationCurveVec3 y;
    // The components not written are zero in values and slopes. The rotation order comes over with
    // component 1, but the wrap modes only with component 0, as the next curve shows.
    CombineCurve(source, 1, y);
    ASSERT_EQ(2, y.GetKeyCount());
    EXPECT_EQ(Vector3f(0, 4, 0), y.GetKey(1).value);
    EXPECT_EQ(Vector3f(0, 5, 0), y.GetKey(1).inSlope);
    EXPECT_EQ(Vector3f(0, 6, 0), y.GetKey(1).outSlope);
    EXPECT_EQ(kInternalClamp, y.m_PreInfinity) << "component 1 does not copy wrap modes";
    EXPECT_EQ(3, y.m_RotationOrder);

    AnimationCurveVec3 x;
    CombineCurve(source, 0, x);
    EXPECT_EQ(kInternalRepeat, x.m_PreInfinity);

    AnimationCurveQuat w;
    // Filling w alone from the value 1 happens to give the identity rotation; x, y and z stay
    // zero.
    CombineCurve(source, 3, w);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), w.GetKey(0).value);

    AnimationCurveVec3 untouched;
    CombineCurve(source, 3, untouched);
    EXPECT_EQ(0, untouched.GetKeyCount()) << "a vector has no component 3";
}

TEST(CurveClipping, CombineMergesKeyTimesAndWritesTheComponent)
{
    // The source's key at 1 falls between the destination's keys at 0 and 2, so the merge has
    // three times.
    AnimationCurve source = MakeCurve({ { 0, 10, 0, 0 }, { 1, 20, 0, 0 } });
    AnimationCurveVec3 destination = curvetest::MakeCurveOf<Vector3f>(
        { KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)), KeyframeTpl<Vector3f>(2, Vector3f(2, 4, 6)) });
    // Evaluating first fills the destination's segment cache. Combining changes the keys under it,
    // so the cache must be invalid afterwards or a later evaluation could use the old segment.
    destination.Evaluate(0.5f);
    CombineCurve(source, 2, destination);
    ASSERT_EQ(3, destination.GetKeyCount());
    EXPECT_EQ(1.0f, destination.GetKey(1).time);
    // The new key is the in-between key of the old segment in x and y.
    EXPECT_NEAR(1.0f, destination.GetKey(1).value.x, 1e-5f);
    EXPECT_NEAR(2.0f, destination.GetKey(1).value.y, 1e-5f);
    EXPECT_EQ(10.0f, destination.GetKey(0).value.z);
    EXPECT_EQ(20.0f, destination.GetKey(1).value.z);
    EXPECT_EQ(20.0f, destination.GetKey(2).value.z) << "past the source: its last value";
    EXPECT_EQ(0.0f, destination.GetKey(2).inSlope.z);
    EXPECT_EQ(2.0f, destination.GetKey(2).value.x);
    EXPECT_TRUE(curvetest::CacheIsInvalid<Vector3f>(destination.m_Cache));

    // A time within 0.000002 of an existing key adds nothing.
    AnimationCurve near = MakeCurve({ { 0.000001f, 5, 0, 0 }, { 2, 7, 0, 0 } });
    // The key at 0 stands in for the source's 0.000001 and still receives the source's value 5 in
    // x.
    CombineCurve(near, 0, destination);
    EXPECT_EQ(3, destination.GetKeyCount());
    EXPECT_EQ(5.0f, destination.GetKey(0).value.x);
}

TEST(CurveClipping, CombineIntoAOneKeyDestinationCopiesThatKey)
{
    AnimationCurve source = MakeCurve({ { 0, 1, 0, 0 }, { 1, 2, 0, 0 } });
    // A single key has no segment to interpolate, so the new keys at 0 and 1 copy it in y and z,
    // and only x comes from the source.
    AnimationCurveVec3 destination = curvetest::MakeCurveOf<Vector3f>({ KeyframeTpl<Vector3f>(0.5f, Vector3f(7, 8, 9)) });
    CombineCurve(source, 0, destination);
    ASSERT_EQ(3, destination.GetKeyCount());
    EXPECT_EQ(8.0f, destination.GetKey(0).value.y);
    EXPECT_EQ(8.0f, destination.GetKey(2).value.y);
    EXPECT_EQ(1.0f, destination.GetKey(0).value.x);
    EXPECT_EQ(2.0f, destination.GetKey(2).value.x);

    // A one-key source counts as a constant: its value 3 is written, its slopes of 9 are not.
    AnimationCurve one = MakeCurve({ { 0, 3, 9, 9 } });
    CombineCurve(one, 1, destination);
    EXPECT_EQ(3.0f, destination.GetKey(1).value.y);
    EXPECT_EQ(0.0f, destination.GetKey(1).outSlope.y);
    // An empty source keeps the keys and writes 0 into the component, here over the 9 that z had.
    CombineCurve(AnimationCurve(), 2, destination);
    EXPECT_EQ(0.0f, destination.GetKey(1).value.z);
}

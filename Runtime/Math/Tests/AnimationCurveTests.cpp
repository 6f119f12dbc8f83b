/*
 * Pins how animation curves are sampled, searched, edited and reshaped, down to the exact contents
 * of their two caches. Many tests use a straight line whose value equals its time, so the result
 * shows directly which time was sampled after wrapping or clamping. Evaluation without a cache
 * serves as the reference for the cached path. Tests that expect an invalidated cache usually
 * evaluate first, because a new curve's caches are invalid already and the check would otherwise
 * prove nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Tests/CurveTestHelpers.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using curvetest::CacheIsInvalid;
using curvetest::MakeCurve;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keys at 0 and 2 with values 0 and 2 and slopes 1: the straight line v = t.
AnimationCurve LineCurve(int preInternal, int postInternal)
{
    // Each brace group is time, value, in slope, out slope.
    AnimationCurve curve = MakeCurve({ { 0, 0, 1, 1 }, { 2, 2, 1, 1 } });
    // The modes are written straight into the fields, bypassing SetPreInfinity and
    // SetPostInfinity, which take script values and would translate them.
    curve.m_PreInfinity = preInternal;
    curve.m_PostInfinity = postInternal;
    return curve;
}

// Reference result for the cached paths. v starts uninitialised, so this relies on
// EvaluateWithoutCache writing it on every path, the empty curve included.
float Uncached(const AnimationCurve& curve, float t)
{
    float v;
    curve.EvaluateWithoutCache(t, v);
    return v;
}
}

TEST(AnimationCurve, NewCurveClampsOnBothSidesWithRotationOrder4AndInvalidCaches)
{
    AnimationCurve curve;
    EXPECT_EQ(kInternalClamp, curve.m_PreInfinity);
    EXPECT_EQ(kInternalClamp, curve.m_PostInfinity);
    EXPECT_EQ(4, curve.m_RotationOrder);
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_ClampCache));
}

TEST(AnimationCurve, WrapModeTablesMapScriptAndInternalValues)
{
    // Script values without an entry of their own, here −1 and 5, fall back to internal 2, as do
    // 1, 3 and 8.
    const struct
    {
        int script, internal;
    } toInternal[] = { { 0, 3 }, { 1, 2 }, { 2, 1 }, { 3, 2 }, { 4, 0 }, { 8, 2 }, { -1, 2 }, { 5, 2 } };
    for (const auto& c : toInternal)
        EXPECT_EQ(c.internal, ToInternalInfinity(c.script)) << c.script;

    // Several script values share internal 2, so the way back is not exact: script 1 is stored as
    // 2 and reads back as 8. Internal values outside 0..3 also read back as 8.
    const struct
    {
        int internal, script;
    } fromInternal[] = { { 0, 4 }, { 1, 2 }, { 2, 8 }, { 3, 0 }, { 4, 8 }, { -1, 8 } };
    for (const auto& c : fromInternal)
        EXPECT_EQ(c.script, FromInternalInfinity(c.internal)) << c.internal;

    // The other direction is lossless for 0..3: for example 0 becomes script 4, which maps to 0
    // again.
    for (int internal = 0; internal <= 3; ++internal)
        EXPECT_EQ(internal, ToInternalInfinity(FromInternalInfinity(internal)));
}

TEST(AnimationCurve, SetInfinityStoresInternalModeReadsBackScriptModeAndInvalidates)
{
    AnimationCurve curve = LineCurve(kInternalClamp, kInternalClamp);
    // Fills the cache so that the invalidation by SetPreInfinity can be observed.
    curve.Evaluate(1.0f);
    ASSERT_FALSE(CacheIsInvalid<float>(curve.m_Cache));

    curve.SetPreInfinity(8);
    EXPECT_EQ(2, curve.m_PreInfinity);
    EXPECT_EQ(8, curve.GetPreInfinity());
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));

    curve.SetPreInfinity(0);
    EXPECT_EQ(3, curve.m_PreInfinity);
    EXPECT_EQ(0, curve.GetPreInfinity());

    // An unknown script value is stored as the fallback mode rather than refused.
    curve.SetPostInfinity(-5);
    EXPECT_EQ(2, curve.m_PostInfinity);
}

TEST(AnimationCurve, OneKeyCurveGivesItsValueEverywhereAndTouchesNoCache)
{
    for (int mode = 0; mode <= 3; ++mode)
    {
        // The slopes of 3 would show up in the result if the single key were extrapolated along
        // its tangent; the value must stay 7 before, at and after the key.
        AnimationCurve curve = MakeCurve({ { 1, 7, 3, 3 } });
        curve.m_PreInfinity = mode;
        curve.m_PostInfinity = mode;
        for (float t : { -100.0f, 0.0f, 1.0f, 1.5f, 1000.0f })
        {
            EXPECT_EQ(7.0f, curve.Evaluate(t));
            EXPECT_EQ(7.0f, curve.EvaluateClamp(t));
            EXPECT_EQ(7.0f, Uncached(curve, t));
        }
        EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));
        EXPECT_TRUE(CacheIsInvalid<float>(curve.m_ClampCache));
    }
}

TEST(AnimationCurve, EmptyCurveEvaluatesToZeroAndHasAnEmptyRange)
{
    AnimationCurveVec3 curve;
    EXPECT_TRUE(mathtest::Near(Vector3f(0, 0, 0), curve.Evaluate(1.0f)));
    EXPECT_TRUE(mathtest::Near(Vector3f(0, 0, 0), curve.EvaluateClamp(1.0f)));
    // Starts at 5 so the check shows that zero is really written, not that v was left alone.
    Vector3f v(5, 5, 5);
    curve.EvaluateWithoutCache(1.0f, v);
    EXPECT_TRUE(mathtest::Near(Vector3f(0, 0, 0), v));

    AnimationCurveQuat quat;
    const Quaternionf q = quat.Evaluate(0.0f);
    // The quaternion zero has w = 0 too; it is not the identity rotation.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), q);

    // An empty range is inverted, +infinity to −infinity, so its start lies above its end; taking
    // minimum and maximum with another range yields that other range.
    const std::pair<float, float> range = curve.GetRange();
    EXPECT_EQ(kInf, range.first);
    EXPECT_EQ(-kInf, range.second);
    EXPECT_EQ(-1, curve.FindIndex(0.0f));
    EXPECT_EQ(3.5f, curve.WrapTime(3.5f));
}

TEST(AnimationCurve, AtTheLastKeyRepeatGivesTheFirstValueAndClampTheLastWithAnOpenWindow)
{
    // With keys at 0 and 1 the period is 1, so time 1 wraps to 0 and gives 10. Repeat therefore
    // treats the end of the range as the start of the next period.
    AnimationCurve repeat = MakeCurve({ { 0, 10, 0, 0 }, { 1, 20, 0, 0 } });
    repeat.m_PostInfinity = kInternalRepeat;
    EXPECT_FLOAT_EQ(10.0f, repeat.Evaluate(1.0f));

    AnimationCurve clamp = MakeCurve({ { 0, 10, 0, 0 }, { 1, 20, 0, 0 } });
    EXPECT_FLOAT_EQ(20.0f, clamp.Evaluate(1.0f));
    // Past the end the clamp window runs from the last key to infinity, so one cache entry answers
    // any later time, as the evaluation at 1e6 shows by leaving it unchanged.
    EXPECT_EQ(1.0f, clamp.m_Cache.time);
    EXPECT_EQ(kInf, clamp.m_Cache.timeEnd);
    EXPECT_EQ(0, clamp.m_Cache.index);
    EXPECT_FLOAT_EQ(20.0f, clamp.Evaluate(1e6f));
    EXPECT_EQ(1.0f, clamp.m_Cache.time);
}

TEST(AnimationCurve, RepeatCachesTheSegmentShiftedByWholePeriods)
{
    // The period is 2: time 3 samples 1, and the segment 0..2 is cached as 2..4. Time −1 also
    // samples 1, cached as −2..0. Storing shifted bounds lets later calls compare unwrapped times
    // with the window.
    AnimationCurve curve = LineCurve(kInternalRepeat, kInternalRepeat);
    EXPECT_NEAR(1.0f, curve.Evaluate(3.0f), 1e-5f);
    EXPECT_EQ(2.0f, curve.m_Cache.time);
    EXPECT_EQ(4.0f, curve.m_Cache.timeEnd);

    EXPECT_NEAR(1.0f, curve.Evaluate(-1.0f), 1e-5f);
    EXPECT_EQ(-2.0f, curve.m_Cache.time);
    EXPECT_EQ(0.0f, curve.m_Cache.timeEnd);
}

TEST(AnimationCurve, PreClampWindowReachesOneThousandSecondsBack)
{
    AnimationCurve curve = LineCurve(kInternalClamp, kInternalClamp);
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f));
    // The window starts 1000 before the requested time, −5 − 1000 = −1005, and ends at the first
    // key.
    EXPECT_EQ(-1005.0f, curve.m_Cache.time);
    EXPECT_EQ(0.0f, curve.m_Cache.timeEnd);

    // −1004 still lies inside the window −1005..0, so its start must not move.
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f - 999.0f));
    EXPECT_EQ(-1005.0f, curve.m_Cache.time) << "999 s before is answered from the cache";

    // −1006 falls just outside, so a new window is built from it: −1006 − 1000 = −2006.
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f - 1001.0f));
    EXPECT_EQ(-2006.0f, curve.m_Cache.time) << "1001 s before recomputes";
}

TEST(AnimationCurve, PingPongAndDefaultModesAreNeverCached)
{
    // 7 is outside the modes 0..3 and has to behave like the other uncached ones.
    for (int mode : { (int)kInternalPingPong, (int)kInternalDefault, 7 })
    {
        AnimationCurve curve = LineCurve(mode, mode);
        curve.Evaluate(1.0f);
        // The snapshot follows an evaluation inside the keys, so whatever that one stored, the two
        // evaluations outside the keys must leave all three fields as they were.
        const AnimationCurve::Cache before = curve.m_Cache;
        curve.Evaluate(2.5f);
        curve.Evaluate(-0.5f);
        EXPECT_EQ(before.index, curve.m_Cache.index) << mode;
        EXPECT_EQ(before.time, curve.m_Cache.time) << mode;
        EXPECT_EQ(before.timeEnd, curve.m_Cache.timeEnd) << mode;
    }
    // Ping-pong plays the range backwards after the end: 2.5 mirrors to 1.5.
    AnimationCurve pingPong = LineCurve(kInternalPingPong, kInternalPingPong);
    EXPECT_NEAR(1.5f, pingPong.Evaluate(2.5f), 1e-5f);
    // Before the start the time mirrors about the first key: −0.5 becomes 0.5.
    EXPECT_NEAR(0.5f, pingPong.Evaluate(-0.5f), 1e-5f);
    // Default repeats.
    AnimationCurve byDefault = LineCurve(kInternalDefault, kInternalDefault);
    // The length 2 is subtracted once, 2.5 − 2 = 0.5; ping-pong would have given 1.5.
    EXPECT_NEAR(0.5f, byDefault.Evaluate(2.5f), 1e-5f);
}

TEST(AnimationCurve, CachedEvaluationMatchesUncachedEvaluationEverywhere)
{
    mathtest::Random random(7);
    for (int mode : { kInternalRepeat, kInternalClamp, kInternalPingPong })
    {
        AnimationCurve curve;
        float time = -1.0f;
        for (int i = 0; i < 7; ++i)
        {
            Keyframe key(time, random.Range(-3, 3));
            key.inSlope = random.Range(-2, 2);
            key.outSlope = random.Range(-2, 2);
            // Keys are appended directly, without the ordering AddKey provides, so the positive
            // time steps below are what keeps them sorted.
            curve.GetArray().push_back(key);
            // Steps of 0.2 to 1.5 put the seventh key between 0.2 and 8, so sampling from −9 to 15
            // reaches well outside the keys on both sides.
            time += random.Range(0.2f, 1.5f);
        }
        curve.m_PreInfinity = mode;
        curve.m_PostInfinity = mode;
        // A monotonic sweep (cache hits and neighbour moves), then jumps back and forth.
        for (float t = -9.0f; t < 15.0f; t += 0.0137f)
            ASSERT_NEAR(Uncached(curve, t), curve.Evaluate(t), 2e-3f) << "mode " << mode << " t " << t;
        for (int i = 0; i < 500; ++i)
        {
            const float t = random.Range(-9, 15);
            ASSERT_NEAR(Uncached(curve, t), curve.Evaluate(t), 2e-3f) << "mode " << mode << " t " << t;
            // The expected value comes from clamping the time by hand: −1 is the first key's time
            // and the range's second member the last key's.
            ASSERT_NEAR(Uncached(curve, FloatMin(FloatMax(t, -1.0f), curve.GetRange().second)), curve.EvaluateClamp(t), 2e-3f);
        }
    }
}

TEST(AnimationCurve, EvaluateClampHoldsTimesInsideTheKeys)
{
    // Repeat on both sides shows that EvaluateClamp ignores the modes: at 2 it gives 2, where
    // wrapping would give 0.
    AnimationCurve curve = LineCurve(kInternalRepeat, kInternalRepeat);
    EXPECT_EQ(2.0f, curve.EvaluateClamp(2.0f));
    EXPECT_EQ(2.0f, curve.EvaluateClamp(3.0f));
    EXPECT_EQ(2.0f, curve.m_ClampCache.time);
    EXPECT_EQ(kInf, curve.m_ClampCache.timeEnd);
    EXPECT_EQ(0.0f, curve.EvaluateClamp(-3.0f));
    // The front window also reaches 1000 back here: −3 − 1000 = −1003.
    EXPECT_EQ(-1003.0f, curve.m_ClampCache.time);
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache)) << "EvaluateClamp uses its own cache";
}

TEST(AnimationCurve, SteppedFloatSegmentHoldsTheLeftValueUntilTheRightKey)
{
    // An out slope of +infinity marks the first segment as stepped, so it must hold 3 without
    // blending towards 5.
    AnimationCurve curve = MakeCurve({ { 0, 3, 0, kInf }, { 1, 5, 0, 0 }, { 2, 9, 0, 0 } });
    for (float t : { 0.0f, 0.25f, 0.999f })
    {
        EXPECT_EQ(3.0f, curve.Evaluate(t)) << t;
        EXPECT_EQ(3.0f, Uncached(curve, t)) << t;
        EXPECT_EQ(3.0f, curve.EvaluateClamp(t)) << t;
    }
    // The right key's own time belongs to the next segment, so the step ends exactly there.
    EXPECT_EQ(5.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(5.0f, Uncached(curve, 1.0f));

    // The right key's in slope steps the segment too.
    AnimationCurve byInSlope = MakeCurve({ { 0, 3, 0, 0 }, { 1, 5, kInf, 0 } });
    EXPECT_EQ(3.0f, byInSlope.Evaluate(0.5f));

    // −infinity is no step marker: the segment is interpolated (here to an infinite value).
    AnimationCurve negative = MakeCurve({ { 0, 3, 0, -kInf }, { 1, 5, 0, 0 } });
    EXPECT_NE(3.0f, negative.Evaluate(0.5f));
    EXPECT_NE(3.0f, Uncached(negative, 0.5f));
}

TEST(AnimationCurve, SteppedQuaternionHoldsTheWholeValueVectorOnlyTheSteppedComponent)
{
    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> q1(1.0f, Quaternionf(1, 1, 1, 0));
    // Only x is marked as stepped, yet the whole quaternion holds; a partly blended one would
    // differ from the first key.
    q0.outSlope = Quaternionf(kInf, 0, 0, 0);
    AnimationCurveQuat quat = curvetest::MakeCurveOf<Quaternionf>({ q0, q1 });
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), quat.Evaluate(0.5f));
    Quaternionf uncached;
    quat.EvaluateWithoutCache(0.5f, uncached);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), uncached);

    KeyframeTpl<Vector3f> v0(0.0f, Vector3f(0, 0, 0));
    KeyframeTpl<Vector3f> v1(1.0f, Vector3f(1, 1, 1));
    // The same marker on a vector affects x alone. y and z go from 0 to 1 with flat ends and reach
    // 0.5 halfway.
    v0.outSlope = Vector3f(kInf, 0, 0);
    AnimationCurveVec3 vec = curvetest::MakeCurveOf<Vector3f>({ v0, v1 });
    const Vector3f cached = vec.Evaluate(0.5f);
    EXPECT_EQ(0.0f, cached.x);
    EXPECT_NEAR(0.5f, cached.y, 1e-6f);
    EXPECT_NEAR(0.5f, cached.z, 1e-6f);
    Vector3f vecUncached;
    vec.EvaluateWithoutCache(0.5f, vecUncached);
    EXPECT_TRUE(mathtest::Near(cached, vecUncached));
}

TEST(AnimationCurve, SteppedTangentIsSetPerComponent)
{
    KeyframeTpl<Quaternionf> a(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> b(1.0f, Quaternionf(0, 0, 0, 1));
    b.inSlope = Quaternionf(0, kInf, 0, 0);
    Quaternionf tangent(1, 2, 3, 4);
    // The tangent is passed in and changed in place: y becomes infinite because of b's in slope,
    // and the other components keep 1, 3 and 4.
    HandleSteppedTangent(a, b, tangent);
    EXPECT_EQ(Quaternionf(1, kInf, 3, 4), tangent);
}

TEST(AnimationCurve, InterpolationAndHermiteBasis)
{
    double a, b, c, d;
    // At the midpoint the two values weigh 0.5 each and the two slopes +0.125 and −0.125, so equal
    // slopes cancel.
    HermiteCooficients(0.5, a, b, c, d);
    EXPECT_DOUBLE_EQ(0.5, a);
    EXPECT_DOUBLE_EQ(0.125, b);
    EXPECT_DOUBLE_EQ(-0.125, c);
    EXPECT_DOUBLE_EQ(0.5, d);

    Keyframe left(0.0f, 0.0f), right(2.0f, 2.0f);
    left.outSlope = 1.0f;
    right.inSlope = 1.0f;
    // The keys lie on v = t with matching slopes, so the curve must reproduce the line although
    // the segment is 2 long; this fails if slopes are not scaled by the segment length.
    EXPECT_NEAR(0.5f, InterpolateKeyframe(left, right, 0.5f), 1e-6f);
    // A zero-length segment gives the left value.
    Keyframe same(0.0f, 9.0f);
    EXPECT_EQ(0.0f, InterpolateKeyframe(left, same, 0.0f));
}

TEST(AnimationCurve, FindIndexForEditingAndForSamplingDifferAtInnerKeys)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 0, 0, 0 }, { 2, 0, 0, 0 }, { 3, 0, 0, 0 } });
    // FindIndex gives −1 on the first and last key as well as outside them, so callers must handle
    // −1 even for times that have a key.
    EXPECT_EQ(-1, curve.FindIndex(0.0f));
    EXPECT_EQ(-1, curve.FindIndex(3.0f));
    EXPECT_EQ(-1, curve.FindIndex(-1.0f));
    EXPECT_EQ(0, curve.FindIndex(1.0f)) << "the segment ending at key 1";
    EXPECT_EQ(1, curve.FindIndex(1.5f));

    AnimationCurve::Cache noHint;
    // An index of −1 means that no earlier segment is offered as a starting point.
    noHint.index = -1;
    int lhs, rhs;
    curve.FindIndexForSampling(noHint, 1.0f, lhs, rhs);
    EXPECT_EQ(1, lhs) << "the segment starting at key 1";
    EXPECT_EQ(2, rhs);
    curve.FindIndexForSampling(noHint, 3.0f, lhs, rhs);
    // At the last key no segment starts, so both indices name that key.
    EXPECT_EQ(3, lhs);
    EXPECT_EQ(3, rhs);
}

TEST(AnimationCurve, HintedLookupsAgreeWithTheSearchFromAnyHint)
{
    AnimationCurve curve;
    // Multiples of 0.5 and the steps of 0.25 below are exact in binary, so the first loop lands
    // precisely on each key time and each midpoint, 5.5 included.
    for (int i = 0; i < 12; ++i)
        curve.GetArray().push_back(Keyframe((float)i * 0.5f, 0.0f));
    AnimationCurve::Cache noHint;
    noHint.index = -1;
    for (int hint = -1; hint < 12; ++hint)
    {
        // Only the index is set, because the lookup is expected to use the cache purely as a hint.
        // A hint may slow or speed the search but must not change its answer; 11, the last key,
        // starts no segment.
        AnimationCurve::Cache cache;
        cache.index = hint;
        for (float t = 0.0f; t <= 5.5f; t += 0.25f)
        {
            int lhs, rhs, expectedLhs, expectedRhs;
            curve.FindIndexForSampling(cache, t, lhs, rhs);
            curve.FindIndexForSampling(noHint, t, expectedLhs, expectedRhs);
            EXPECT_EQ(expectedLhs, lhs) << "hint " << hint << " t " << t;
            EXPECT_EQ(expectedRhs, rhs) << "hint " << hint << " t " << t;
        }
        // Between key times (at a key time the forward near search picks the segment
        // starting there, the search the one ending there).
        for (float t = 0.1f; t < 5.5f; t += 0.25f)
            EXPECT_EQ(curve.FindIndex(t), curve.FindIndex(cache, t)) << "hint " << hint << " t " << t;
    }
}

TEST(AnimationCurve, AddKeyInsertsInOrderAndRefusesAnExistingTime)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 2, 2, 0, 0 } });
    EXPECT_EQ(1, curve.AddKey(Keyframe(1.0f, 1.0f)));
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(2).time);
    // A time beyond the last key appends, and one before the first key shifts every index up by
    // one.
    EXPECT_EQ(3, curve.AddKey(Keyframe(3.0f, 3.0f)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(-1.0f, 3.0f)));

    // Both caches are filled so that the refused insertion below can be seen to clear them.
    curve.Evaluate(0.5f);
    curve.EvaluateClamp(0.5f);
    EXPECT_EQ(-1, curve.AddKey(Keyframe(1.0f, 100.0f)));
    EXPECT_EQ(5, curve.GetKeyCount());
    EXPECT_EQ(1.0f, curve.GetKey(2).value);
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache)) << "a refused key still invalidates";
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_ClampCache));

    curve.Evaluate(0.5f);
    // The range is half-open: from −1, 0, 1, 2, 3 it removes 0 and 1, leaving 2 at index 1.
    curve.RemoveKeys(curve.GetArray().begin() + 1, curve.GetArray().begin() + 3);
    EXPECT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(1).time);
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));
}

TEST(AnimationCurve, StripInvalidKeysKeepsTheOrderOfTheFiniteKeys)
{
    // One fault per key: a NaN time, a NaN in slope and an infinite time. Only the bad times cost
    // a key here.
    AnimationCurve curve = MakeCurve({ { 0, 1, 0, 0 }, { kNaN, 1, 0, 0 }, { 2, 1, kNaN, 0 }, { kInf, 1, 0, 0 } });
    curve.StripInvalidKeys();
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(2.0f, curve.GetKey(1).time) << "slopes are not tested";

    // One NaN component is enough to drop a vector key.
    AnimationCurveVec3 vec = curvetest::MakeCurveOf<Vector3f>(
        { KeyframeTpl<Vector3f>(0.0f, Vector3f(0, kNaN, 0)), KeyframeTpl<Vector3f>(1.0f, Vector3f(0, 0, 0)) });
    vec.StripInvalidKeys();
    ASSERT_EQ(1, vec.GetKeyCount());
    EXPECT_EQ(1.0f, vec.GetKey(0).time);

    Keyframe keys[] = { Keyframe(0.0f, 1.0f), Keyframe(1.0f, kInf), Keyframe(2.0f, 3.0f) };
    AnimationCurve assigned;
    // Assign strips as well, so the key with the infinite value never becomes part of the curve.
    assigned.Assign(keys, keys + 3);
    ASSERT_EQ(2, assigned.GetKeyCount());
    EXPECT_EQ(2.0f, assigned.GetKey(1).time);
    // A range of the curve's own keys.
    assigned.Assign(assigned.GetArray().begin() + 1, assigned.GetArray().end());
    ASSERT_EQ(1, assigned.GetKeyCount());
    EXPECT_EQ(3.0f, assigned.GetKey(0).value);
}

TEST(AnimationCurve, ScaleAndOffsetFunctionsReshapeTheCurve)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 1 }, { 1, 2, 3, 0 }, { 3, 1, 0, 0 } });
    AnimationCurve original = curve;
    // Stretching time by 2 halves the slopes, 3 to 1.5, because the same change in value takes
    // twice as long. Without that the shape between keys would change.
    ScaleCurveTime(curve, 2.0f);
    EXPECT_EQ(6.0f, curve.GetKey(2).time);
    EXPECT_EQ(1.5f, curve.GetKey(1).inSlope);
    for (float t = 0.0f; t <= 3.0f; t += 0.1f)
        EXPECT_NEAR(original.Evaluate(t), curve.Evaluate(2.0f * t), 1e-5f) << t;

    curve = original;
    curve.Evaluate(0.5f);
    // The order matters for the expected result: scaling first gives v × −2 + 1, while offsetting
    // first would give (v + 1) × −2.
    ScaleCurveValue(curve, -2.0f);
    EXPECT_TRUE(CacheIsInvalid<float>(curve.m_Cache));
    OffsetCurveValue(curve, 1.0f);
    OffsetCurveTime(curve, 10.0f);
    for (float t = 0.0f; t <= 3.0f; t += 0.1f)
        EXPECT_NEAR(original.Evaluate(t) * -2.0f + 1.0f, curve.Evaluate(t + 10.0f), 1e-5f) << t;
}

TEST(AnimationCurve, BadTimesAndStaleHintsStayInsideTheKeys)
{
    AnimationCurve curve = MakeCurve({ { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 2, 0, 0 }, { 3, 3, 0, 0 } });
    curve.m_PreInfinity = curve.m_PostInfinity = kInternalRepeat;
    // No result is asserted for these times, since NaN and infinity have no place within a period;
    // the calls only have to return without reading outside the keys.
    curve.Evaluate(kNaN);
    curve.Evaluate(-kInf);
    curve.EvaluateClamp(kNaN);
    float v;
    curve.EvaluateWithoutCache(kNaN, v);

    // A cache left pointing past the keys after they were stripped without invalidating.
    curve.Evaluate(2.5f);
    EXPECT_EQ(2, curve.m_Cache.index);
    // Cuts the array to two keys behind the curve's back, so the cached index 2 no longer names a
    // key.
    curve.GetArray().resize_uninitialized(2);
    // No finite time lies in a window that starts at infinity, so Evaluate must search again,
    // starting from the stale index.
    curve.m_Cache.time = kInf;
    EXPECT_NEAR(0.5f, curve.Evaluate(0.5f), 1e-6f);
    curve.m_Cache.index = 40;
    curve.EvaluateWithoutCache(0.5f, v);
    EXPECT_EQ(0, curve.FindIndex(curve.m_Cache, 0.5f));

    // Keys assigned in bulk with one time twice: repeat divides by a zero length.
    AnimationCurve flat = MakeCurve({ { 1, 4, 0, 0 }, { 1, 5, 0, 0 } });
    flat.m_PreInfinity = flat.m_PostInfinity = kInternalRepeat;
    flat.Evaluate(3.0f);
    flat.Evaluate(-3.0f);
    flat.EvaluateWithoutCache(3.0f, v);
}

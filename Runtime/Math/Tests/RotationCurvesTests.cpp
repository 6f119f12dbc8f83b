/*
 * Checks the conversions between quaternion curves, per-component curves and Euler curves, and the
 * sign adjustment that keeps neighbouring quaternion keys in one hemisphere. That adjustment
 * matters because q and -q are the same rotation but interpolate along different paths. The tests
 * build small curves, run a conversion in place or into component curves, then compare keys,
 * slopes and curve settings. Functions that work on separate component curves receive the pointer
 * array of ComponentCurves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/RotationCurves.h"
#include "Runtime/Math/Tests/CurveTestHelpers.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

using curvetest::MakeCurveOf;

namespace
{
typedef KeyframeTpl<Quaternionf> QuatKey;

// Gives both tangents the same slope, so a test can check either side against one value; without a
// slope the tangents are flat.
QuatKey MakeQuatKey(float time, const Quaternionf& value, const Quaternionf& slope = Quaternionf(0, 0, 0, 0))
{
    QuatKey key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

// Builds the rotation from the half angle: 30 degrees gives (0, 0, sin 15°, cos 15°), about (0, 0,
// 0.259, 0.966).
Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 0.017453294f * 0.5f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

// Four component curves of a quaternion curve.
struct ComponentCurves
{
    AnimationCurve x, y, z, w;
    // Always in x, y, z, w order. A copied struct would still point at the members of the
    // original, so use an instance where it was created.
    AnimationCurve* pointers[4] = { &x, &y, &z, &w };
};
}

TEST(RotationCurves, ContinuityComparesTheFirstKeyWithTheLastKey)
{
    // Key 0 is compared with the last key first: their dot product is -1, so key 0 is negated. Key
    // 1 then agrees with the new key 0 and stays, which is why both end at w = -1 and not +1.
    AnimationCurveQuat curve = MakeCurveOf<Quaternionf>({ QuatKey(0, Quaternionf(0, 0, 0, 1)), QuatKey(1, Quaternionf(0, 0, 0, -1)) });
    EnsureQuaternionContinuityPreserveSlope(curve);
    EXPECT_EQ(Quaternionf(0, 0, 0, -1), curve.GetKey(0).value);
    EXPECT_EQ(Quaternionf(0, 0, 0, -1), curve.GetKey(1).value);

    const Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // Key 0 already agrees with key 2 here. Key 1 is negated to q, and key 2 is compared with that
    // adjusted value rather than the stored -q, so it stays.
    AnimationCurveQuat flips = MakeCurveOf<Quaternionf>({ QuatKey(0, q), QuatKey(1, -q), QuatKey(2, q) });
    EnsureQuaternionContinuityPreserveSlope(flips);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q, flips.GetKey(i).value) << i;
}

TEST(RotationCurves, PreserveSlopeNegatesTheSlopesOfExactlyTheNegatedKeys)
{
    const Quaternionf q = AboutZ(30);
    const Quaternionf slope(1, 2, 3, 4);
    // The dot product of keys 0 and 1 is -cos 5°, so key 1 flips. Its tangents have to flip with
    // it, or the curve would leave the negated value in the wrong direction.
    AnimationCurveQuat curve = MakeCurveOf<Quaternionf>(
        { MakeQuatKey(0, q, slope), MakeQuatKey(1, -AboutZ(40), slope), MakeQuatKey(2, AboutZ(50), slope) });
    EnsureQuaternionContinuityPreserveSlope(curve);
    EXPECT_EQ(slope, curve.GetKey(0).inSlope);
    EXPECT_EQ(-slope, curve.GetKey(1).inSlope);
    EXPECT_EQ(-slope, curve.GetKey(1).outSlope);
    EXPECT_EQ(slope, curve.GetKey(2).outSlope);
    EXPECT_EQ(AboutZ(40), curve.GetKey(1).value);
}

TEST(RotationCurves, RecalculatingFormsSmoothTheAdjustedValues)
{
    AnimationCurveQuat curve = MakeCurveOf<Quaternionf>(
        { QuatKey(0, Quaternionf(0, 0, 0, 1)), QuatKey(1, Quaternionf(0, 0, 0, -1)), QuatKey(2, Quaternionf(0, 0, 1, 0)) });
    EnsureQuaternionContinuityAndRecalculateSlope(curve);
    // Key 0 flips against the last key? (0,0,1,0)·(0,0,0,1) = 0, so no; key 1 flips.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), curve.GetKey(1).value);
    // The mean of the two chords around the flipped key 1: (0, 0, 0, 0) and (0, 0, 1, -1) give (0,
    // 0, 0.5, -0.5).
    EXPECT_TRUE(mathtest::Near(Quaternionf(0, 0, 0.5f, -0.5f), curve.GetKey(1).outSlope));

    ComponentCurves components;
    // The same three keys, one per row with x, y, z, w as columns, so the four-curve form must
    // reach the same value and slope at key 1.
    const float values[3][4] = { { 0, 0, 0, 1 }, { 0, 0, 0, -1 }, { 0, 0, 1, 0 } };
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 4; ++c)
            components.pointers[c]->GetArray().push_back(Keyframe((float)i, values[i][c]));
    }
    EnsureQuaternionContinuity(components.pointers);
    EXPECT_EQ(1.0f, components.w.GetKey(1).value);
    EXPECT_FLOAT_EQ(-0.5f, components.w.GetKey(1).outSlope);
    EXPECT_FLOAT_EQ(0.5f, components.z.GetKey(1).inSlope);
}

TEST(RotationCurves, ComponentContinuityNeedsFourCurvesOfEqualCount)
{
    ComponentCurves components;
    for (int c = 0; c < 4; ++c)
    {
        // The w curve gets four keys and the others three. With equal counts, key 1 (all -1) would
        // oppose key 0 (all 1) and be flipped, so finding -1 and 7 afterwards shows that nothing
        // was adjusted or smoothed.
        for (int i = 0; i < (c == 3 ? 4 : 3); ++i)
        {
            Keyframe key((float)i, i % 2 ? -1.0f : 1.0f);
            key.inSlope = key.outSlope = 7.0f;
            components.pointers[c]->GetArray().push_back(key);
        }
    }
    EnsureQuaternionContinuity(components.pointers);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(-1.0f, components.pointers[c]->GetKey(1).value);
        EXPECT_EQ(7.0f, components.pointers[c]->GetKey(1).outSlope);
    }

    // A null entry must likewise leave the remaining curves as they are.
    AnimationCurve* missing[4] = { &components.x, &components.y, nullptr, &components.w };
    EnsureQuaternionContinuity(missing);
    EXPECT_EQ(-1.0f, components.x.GetKey(1).value);
}

TEST(RotationCurves, LoopFrameFixesOnlyTheLastKey)
{
    // Key 2 is the rotation of key 0 with the opposite sign, so it is negated to close the loop
    // while key 0 keeps its value.
    AnimationCurveQuat curve = MakeCurveOf<Quaternionf>(
        { QuatKey(0, AboutZ(10)), QuatKey(1, AboutZ(20)), QuatKey(2, -AboutZ(10)) });
    EnsureQuaternionContinuityLoopFrame(curve);
    EXPECT_EQ(AboutZ(10), curve.GetKey(2).value);
    EXPECT_EQ(AboutZ(10), curve.GetKey(0).value);
    // Looping slope of the last key: chords from key 1 and (backwards in time) to key 1.
    const Quaternionf chord = AboutZ(10) - AboutZ(20);
    // Forwards the chord is (q10 - q20) / 1 and backwards it is (q20 - q10) / -1, the same vector,
    // so their mean is this chord too.
    EXPECT_TRUE(mathtest::Near(chord, curve.GetKey(2).outSlope));

    // A single key has no partner to match, so its sign stays.
    AnimationCurveQuat one = MakeCurveOf<Quaternionf>({ QuatKey(0, -AboutZ(10)) });
    EnsureQuaternionContinuityLoopFrame(one);
    EXPECT_EQ(-AboutZ(10), one.GetKey(0).value);
}

TEST(RotationCurves, ExpandCopiesComponentsWrapModesAndRotationOrder)
{
    AnimationCurveQuat curve = MakeCurveOf<Quaternionf>(
        { MakeQuatKey(0, Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8)), QuatKey(1, Quaternionf(0, 0, 0, 1)) });
    curve.m_PreInfinity = kInternalPingPong;
    curve.m_PostInfinity = kInternalRepeat;
    curve.m_RotationOrder = 2;
    ComponentCurves components;
    // A leftover key that expansion has to discard; otherwise y would end with three keys instead
    // of two.
    components.y.GetArray().push_back(Keyframe(9, 9));
    ExpandQuaternionCurve(curve, components.pointers);
    for (int c = 0; c < 4; ++c)
    {
        const AnimationCurve& out = *components.pointers[c];
        ASSERT_EQ(2, out.GetKeyCount());
        // Component values differ so that a swap shows up: for z, c is 2, and the value must be 3
        // and the slope 7.
        EXPECT_EQ((float)(c + 1), out.GetKey(0).value);
        EXPECT_EQ((float)(c + 5), out.GetKey(0).inSlope);
        EXPECT_EQ(1.0f, out.GetKey(1).time);
        EXPECT_EQ(kInternalPingPong, out.m_PreInfinity);
        EXPECT_EQ(kInternalPingPong, out.m_PreInfinity);
        EXPECT_EQ(2, out.m_RotationOrder);
    }

    // An empty source clears the two keys left in the outputs by the expansion above, and its
    // rotation order is still copied.
    AnimationCurveQuat empty;
    empty.m_RotationOrder = 1;
    ExpandQuaternionCurve(empty, components.pointers);
    EXPECT_EQ(0, components.w.GetKeyCount());
    EXPECT_EQ(1, components.w.m_RotationOrder);

    // Only the first three pointers are written, so w keeps the zero keys it had after the empty
    // expansion.
    AnimationCurveVec3 vec = MakeCurveOf<Vector3f>({ KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3)) });
    ExpandVector3Curve(vec, components.pointers);
    EXPECT_EQ(3.0f, components.z.GetKey(0).value);
    EXPECT_EQ(0, components.w.GetKeyCount()) << "a vector has three components";
}

TEST(RotationCurves, EulerSlopesAreWrappedIntoHalfATurn)
{
    // A key whose out tangent third turns 2 degrees about z across the 0/360 seam
    // (−1° read as 359°, to 1°) or across ±180° (179° to −179°, read as 181°): the
    // slope comes from +2°, not −358°.
    const struct
    {
        float from, to, fromRead, toRead;
    } cases[] = { { -1.0f, 1.0f, 359.0f, 1.0f }, { 179.0f, -179.0f, 179.0f, 181.0f } };
    for (const auto& c : cases)
    {
        const float dt = 0.5f;
        const Quaternionf q0 = AboutZ(c.from);
        const Quaternionf q1 = AboutZ(c.to);
        QuatKey k0(0.0f, q0), k1(dt, q1);
        // Chosen so that the first third of the tangent ends exactly on q1: q0 + outSlope * dt / 3
        // = q1.
        k0.outSlope = (q1 - q0) * 3.0f / dt;
        k0.inSlope = k0.outSlope;
        k1.inSlope = k1.outSlope = k0.outSlope;
        AnimationCurveQuat curve = MakeCurveOf<Quaternionf>({ k0, k1 });
        curve.m_RotationOrder = math::kOrderXYZ;
        curve.m_PostInfinity = kInternalRepeat;

        ComponentCurves euler;
        QuaternionCurveToEulerCurve(curve, euler.pointers);
        ASSERT_EQ(2, euler.z.GetKeyCount());
        EXPECT_NEAR(c.fromRead, euler.z.GetKey(0).value, 1e-3f) << c.from;
        // Two degrees over a third of the segment is 2 / (0.5 / 3) = 12 degrees per unit of time.
        // Unwrapped, the first case would give -358 / (0.5 / 3) = -2148.
        EXPECT_NEAR(3.0f * 2.0f / dt, euler.z.GetKey(0).outSlope, 2e-2f) << c.from;
        EXPECT_NEAR(c.toRead, euler.z.GetKey(1).value, 1e-3f) << c.from;
        EXPECT_NEAR(0.0f, euler.x.GetKey(0).outSlope, 1e-2f) << c.from;
        // The wrap mode is carried over, but unlike plain expansion this conversion leaves the
        // rotation order of the outputs alone.
        EXPECT_EQ(kInternalRepeat, euler.z.m_PostInfinity);
        EXPECT_EQ(4, euler.z.m_RotationOrder) << "the output's order is not changed";
    }

    ComponentCurves euler;
    // A zero quaternion normalises to the identity instead of dividing by zero.
    AnimationCurveQuat zero = MakeCurveOf<Quaternionf>({ QuatKey(0, Quaternionf(0, 0, 0, 0)), QuatKey(1, Quaternionf(0, 0, 0, 0)) });
    QuaternionCurveToEulerCurve(zero, euler.pointers);
    EXPECT_EQ(0.0f, euler.x.GetKey(0).value);
    EXPECT_EQ(0.0f, euler.y.GetKey(1).inSlope);
}

TEST(RotationCurves, EulerCurvesBecomeAQuaternionCurveAtTheUnionOfTheirTimes)
{
    // The key times are 0 and 1 for x, 0.5 for y and 1 for z. The shared time 1 must appear only
    // once in the result.
    AnimationCurve x, y, z;
    x.GetArray().push_back(Keyframe(0.0f, 0.0f));
    x.GetArray().push_back(Keyframe(1.0f, 90.0f));
    y.GetArray().push_back(Keyframe(0.5f, 0.0f));
    z.GetArray().push_back(Keyframe(1.0f, 0.0f));
    x.m_RotationOrder = math::kOrderXYZ;
    // The setter translates its argument: 4 is stored as kInternalPingPong, which the result must
    // then show as well.
    x.SetPreInfinity(4);

    AnimationCurveQuat out;
    EulerToQuaternionCurve(x, y, z, out);
    ASSERT_EQ(3, out.GetKeyCount());
    EXPECT_EQ(0.0f, out.GetKey(0).time);
    EXPECT_EQ(0.5f, out.GetKey(1).time);
    EXPECT_EQ(1.0f, out.GetKey(2).time);
    EXPECT_EQ(kInternalPingPong, out.m_PreInfinity);

    for (int i = 0; i < 3; ++i)
    {
        const float t = out.GetKey(i).time;
        const Quaternionf expected = EvaluateQuaternionFromEulerCurves(x, y, z, t);
        EXPECT_TRUE(mathtest::Near(expected, out.GetKey(i).value)) << i;
    }
    // The slopes are finite differences of the sampled rotation.
    const Quaternionf nearStart = EvaluateQuaternionFromEulerCurves(x, y, z, 0.0005f);
    // The factor 2000 divides by the step of 0.0005. It also magnifies float rounding in the
    // difference, hence the wider tolerance.
    EXPECT_TRUE(mathtest::Near((nearStart - out.GetKey(0).value) * 2000.0f, out.GetKey(0).outSlope, 2e-2f));
    // The outer sides of the first and last keys have no segment to sample, so those slopes are
    // zero.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), out.GetKey(0).inSlope);
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), out.GetKey(2).outSlope);

    // A quarter turn about x at t = 1 (x's order).
    const float s = std::sqrt(0.5f);
    EXPECT_TRUE(mathtest::Near(Quaternionf(s, 0, 0, s), EvaluateQuaternionFromEulerCurves(x, y, z, 1.0f)));
}

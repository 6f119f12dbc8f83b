/*
 * Checks the functions that set, clear, copy and blend MotionOutput records. Filled makes records
 * whose fields can be told apart, so a field that was touched by mistake, or missed, shows up in a
 * compare. Blending runs in a fixed order: begin clears the accumulator, one node call adds each
 * weighted source, and end finishes with the summed weight. Two flags, one for motion and one for
 * the human part, together with a body mask decide which fields take part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"

using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;
using math::trsX;

namespace
{
// Builds a quaternion from the sine and cosine of half the angle. The axis has to be of unit
// length, as (0.6, 0, 0.8) is. For the y axis and angle 0.5 it gives about (0, 0.247, 0, 0.969).
_float4 AxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return _float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

/// A record with every field set apart from its neighbours.
MotionOutput Filled(float base)
{
    MotionOutput o;
    o.m_DeltaTime = base;
    o.m_Velocity = _float4(base, base + 1, base + 2, 0);
    o.m_AngularVelocity = _float4(0, base * 0.1f, 0, 0);
    trsX* transforms[] = {&o.m_PrevMotionX, &o.m_MotionX,        &o.m_MotionStartX, &o.m_MotionStopX,
                          &o.m_PrevRootX,   &o.m_PrevLeftFootX,  &o.m_PrevRightFootX, &o.m_TargetX};
    // k grows by one per transform, so Filled(1) uses 2 for m_PrevMotionX, 3 for m_MotionX and so
    // on up to 9 for m_TargetX. Records with different bases differ in each transform.
    float k = base;
    for (trsX* x : transforms)
    {
        k += 1.0f;
        *x = trsX(_float4(k, -k, 2 * k, 0), AxisAngle(0, 1, 0, 0.1f * k), _float4(1, 1, 1, 1));
    }
    o.m_GravityWeight = 0.5f * base;
    o.m_PivotFactor = 0.25f * base;
    o.m_LeftFootSpeedT = base;
    o.m_LeftFootSpeedQ = 2 * base;
    o.m_RightFootSpeedT = 3 * base;
    o.m_RightFootSpeedQ = 4 * base;
    return o;
}

// Compares bit patterns, so even a rounding difference counts, and so does 0 against -0. The delta
// time is compared apart from the block that starts at m_Velocity. A new field placed outside that
// block would need its own compare here.
bool SameBytes(const MotionOutput& a, const MotionOutput& b)
{
    // every field, padding excluded
    const size_t begin = offsetof(MotionOutput, m_Velocity);
    const size_t end = offsetof(MotionOutput, m_RightFootSpeedQ) + sizeof(float);
    return a.m_DeltaTime == b.m_DeltaTime &&
           std::memcmp(reinterpret_cast<const char*>(&a) + begin, reinterpret_cast<const char*>(&b) + begin, end - begin) == 0;
}
} // namespace

TEST(KinetraMotionOutput, DeltasAreStoredAsRatesAndZeroForNoTime)
{
    MotionOutput o;
    o.m_DeltaTime = 0;
    // Starts from nonzero values, so the zeros checked below must have been written by the set
    // call and not merely left alone.
    o.m_Velocity = _float4(5, 5, 5, 5);
    MotionOutputSetDeltaTransform(o, trsX(_float4(1, 2, 3, 0), AxisAngle(0, 1, 0, 0.5f), _float4(2, 2, 2, 2)));
    ExpectNear4(_float4(0, 0, 0, 0), o.m_Velocity, 0);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_AngularVelocity, 0);
    ExpectNear4(_float4(0, 0, 0, 0), MotionOutputGetDeltaPosition(o), 0);
    ExpectNear4(_float4(0, 0, 0, 1), MotionOutputGetDeltaRotation(o), 0);

    // With a delta time of 0.25, setting divides by it and getting multiplies by it, so the deltas
    // have to survive the round trip through rates.
    o.m_DeltaTime = 0.25f;
    const _float4 rotations[] = {AxisAngle(0, 1, 0, 0.5f), AxisAngle(0.6f, 0, 0.8f, 2.0f), AxisAngle(1, 0, 0, 0.01f)};
    for (const _float4& q : rotations)
    {
        MotionOutputSetDeltaRotation(o, q);
        ExpectNear4(q, MotionOutputGetDeltaRotation(o), 2e-3f);
    }
    // A rotation with a negative w comes back with w's sign flipped.
    const _float4 q = AxisAngle(0, 0, 1, 2.5f);
    MotionOutputSetDeltaRotation(o, -q);
    ExpectNear4(_float4(-q.x, -q.y, -q.z, q.w), MotionOutputGetDeltaRotation(o), 2e-3f);

    MotionOutputSetDeltaPosition(o, _float4(1, -2, 3, 0));
    // The stored rate is 1 / 0.25 = 4, and likewise -8 and 12.
    ExpectNear4(_float4(4, -8, 12, 0), o.m_Velocity);
    const trsX d = MotionOutputGetDeltaTransform(o);
    ExpectNear4(_float4(1, -2, 3, 0), d.t);
    // Deltas carry no scale, so the transform always comes back with scale 1.
    ExpectNear4(_float4(1, 1, 1, 1), d.s, 0);
}

TEST(KinetraMotionOutput, ClearKeepsThePreviousMotionAndTheFeetSpeeds)
{
    MotionOutput o = Filled(3);
    MotionOutputClear(o);
    EXPECT_EQ(0.0f, o.m_DeltaTime);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_Velocity, 0);
    ExpectNear4(_float4(0, 0, 0, 1), o.m_TargetX.q, 0);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_MotionStopX.t, 0);
    EXPECT_EQ(0.0f, o.m_GravityWeight);
    EXPECT_EQ(0.0f, o.m_PivotFactor);
    EXPECT_EQ(Filled(3).m_PrevMotionX.t.x, o.m_PrevMotionX.t.x);
    // Filled(3) sets this speed to 4 * 3 = 12, and it has to outlast the clear.
    EXPECT_EQ(12.0f, o.m_RightFootSpeedQ);
}

TEST(KinetraMotionOutput, BlendingWeighsSignAlignedRotationsAndFillsMissingWeightWithIdentity)
{
    const human::HumanPoseMask full = human::FullBodyMask();
    const MotionOutput source = Filled(1);

    // One source of weight 1 is reproduced.
    MotionOutput acc = Filled(7);
    MotionOutputBlendBegin(acc, true, true);
    // Rotations start as all zeros and not as identity. An identity here would add to the weighted
    // sum and pull every result toward it.
    ExpectNear4(_float4(0, 0, 0, 0), acc.m_MotionX.q, 0);
    MotionOutputBlendNode(acc, source, 1.0f, true, true, full);
    MotionOutputBlendEnd(acc, true, true, full, 1.0f);
    const trsX* got[] = {&acc.m_MotionX, &acc.m_MotionStartX, &acc.m_MotionStopX, &acc.m_PrevRootX,
                         &acc.m_PrevLeftFootX, &acc.m_PrevRightFootX, &acc.m_TargetX};
    const trsX* want[] = {&source.m_MotionX, &source.m_MotionStartX, &source.m_MotionStopX, &source.m_PrevRootX,
                          &source.m_PrevLeftFootX, &source.m_PrevRightFootX, &source.m_TargetX};
    for (int i = 0; i < 7; ++i)
    {
        ExpectNear4(want[i]->t, got[i]->t);
        ExpectNear4(want[i]->q, got[i]->q);
    }
    ExpectNear4(source.m_Velocity, acc.m_Velocity);
    EXPECT_FLOAT_EQ(source.m_GravityWeight, acc.m_GravityWeight);
    EXPECT_FLOAT_EQ(source.m_PivotFactor, acc.m_PivotFactor);
    EXPECT_EQ(7.0f, acc.m_DeltaTime) << "the delta time is never blended";
    EXPECT_EQ(Filled(7).m_PrevMotionX.t.x, acc.m_PrevMotionX.t.x) << "nor the previous motion";

    // A summed weight of 0.25: the weighted rotation plus (0, 0, 0, 0.75), normalised; W divides the gravity weight.
    MotionOutput quarter;
    MotionOutputBlendBegin(quarter, true, false);
    MotionOutputBlendNode(quarter, source, 0.25f, true, false, full);
    MotionOutputBlendEnd(quarter, true, false, full, 0.25f);
    // The missing weight of 0.75 goes to identity before normalising. The translation is simply
    // scaled to a quarter, since zero fills the rest, but the gravity weight is divided by the
    // summed weight: 0.5 * 0.25 / 0.25 = 0.5.
    const _float4 q = source.m_MotionX.q * 0.25f + _float4(0, 0, 0, 0.75f);
    ExpectNear4(q * (1.0f / std::sqrt(math::dot(q, q))), quarter.m_MotionX.q);
    ExpectNear4(source.m_MotionX.t * 0.25f, quarter.m_MotionX.t);
    ExpectNear4(source.m_Velocity * 0.25f, quarter.m_Velocity);
    EXPECT_FLOAT_EQ(source.m_GravityWeight, quarter.m_GravityWeight);

    // q and -q blend like q and q.
    MotionOutput flipped = source;
    flipped.m_MotionX.q = -source.m_MotionX.q;
    MotionOutput a, b;
    for (MotionOutput* o : {&a, &b})
    {
        MotionOutputBlendBegin(*o, true, false);
        MotionOutputBlendNode(*o, source, 0.5f, true, false, full);
        // Without the sign alignment, half of -q and half of q would cancel to zero and leave
        // nothing to normalise.
        MotionOutputBlendNode(*o, o == &a ? flipped : source, 0.5f, true, false, full);
        MotionOutputBlendEnd(*o, true, false, full, 1.0f);
    }
    ExpectNear4(b.m_MotionX.q, a.m_MotionX.q, 1e-6f);

    // W = 0 leaves gravity weight and pivot undivided; feet speeds are maxima whatever the weights.
    MotionOutput none;
    MotionOutputBlendBegin(none, true, true);
    MotionOutputBlendNode(none, Filled(2), 0.0f, true, true, full);
    MotionOutputBlendNode(none, Filled(5), 0.0f, true, true, full);
    // Set after the nodes, because sources of weight 0 add nothing. Values that pass through the
    // end call unchanged show that no division by zero took place.
    none.m_GravityWeight = 0.3f;
    none.m_PivotFactor = 0.6f;
    MotionOutputBlendEnd(none, true, true, full, 0.0f);
    EXPECT_FLOAT_EQ(0.3f, none.m_GravityWeight);
    EXPECT_FLOAT_EQ(0.6f, none.m_PivotFactor);
    EXPECT_EQ(5.0f, none.m_LeftFootSpeedT);
    // The sources give 4 * 2 = 8 and 4 * 5 = 20, and the larger one stays despite the zero
    // weights.
    EXPECT_EQ(20.0f, none.m_RightFootSpeedQ);
    ExpectNear4(_float4(0, 0, 0, 1), none.m_TargetX.q);
}

// Each part starts again from original and compares with both records, so a field shows whether it
// was taken from the source or kept.
TEST(KinetraMotionOutput, FlagsAndMaskSelectTheFields)
{
    const MotionOutput source = Filled(1);
    const human::HumanPoseMask empty;
    human::HumanPoseMask leftFoot;
    // Goal bits start at kMaskGoalStartIndex, with the goal number added on top. Only this one bit
    // is set, so the root and the right foot stay masked out.
    leftFoot.set(human::kMaskGoalStartIndex + human::kLeftFootGoal);

    // Both flags clear: nothing changes.
    const MotionOutput original = Filled(4);
    MotionOutput o = original;
    MotionOutputCopy(o, source, false, false, human::FullBodyMask());
    MotionOutputBlendNode(o, source, 0.5f, false, false, human::FullBodyMask());
    MotionAddOverrideLayer(o, source, 0.5f, false, false, human::FullBodyMask());
    EXPECT_TRUE(SameBytes(original, o));

    // Human flag without the root bit: the left foot, pivot and feet speeds only.
    o = original;
    MotionOutputCopy(o, source, false, true, leftFoot);
    EXPECT_EQ(source.m_PrevLeftFootX.t.x, o.m_PrevLeftFootX.t.x);
    EXPECT_EQ(original.m_PrevRightFootX.t.x, o.m_PrevRightFootX.t.x);
    EXPECT_EQ(original.m_PrevRootX.t.x, o.m_PrevRootX.t.x);
    EXPECT_EQ(original.m_Velocity.x, o.m_Velocity.x);
    EXPECT_EQ(original.m_GravityWeight, o.m_GravityWeight);
    EXPECT_EQ(source.m_PivotFactor, o.m_PivotFactor);
    EXPECT_EQ(source.m_RightFootSpeedQ, o.m_RightFootSpeedQ);

    // The motion flag: the motion transforms and the deltas, never the human part.
    o = original;
    // The mask is empty here, so the motion flag alone has to be enough for these fields.
    MotionOutputCopy(o, source, true, false, empty);
    EXPECT_EQ(source.m_MotionStopX.t.x, o.m_MotionStopX.t.x);
    EXPECT_EQ(source.m_Velocity.y, o.m_Velocity.y);
    EXPECT_EQ(source.m_GravityWeight, o.m_GravityWeight);
    EXPECT_EQ(original.m_TargetX.t.x, o.m_TargetX.t.x);
    EXPECT_EQ(original.m_PivotFactor, o.m_PivotFactor);
    EXPECT_EQ(original.m_DeltaTime, o.m_DeltaTime);
    EXPECT_EQ(original.m_PrevMotionX.t.x, o.m_PrevMotionX.t.x);
}

TEST(KinetraMotionOutput, AnOverrideLayerInterpolatesAndCopiesAtFullWeight)
{
    const human::HumanPoseMask full = human::FullBodyMask();
    const MotionOutput source = Filled(1);
    MotionOutput copied = Filled(4), overridden = Filled(4);
    MotionOutputCopy(copied, source, true, true, full);
    MotionAddOverrideLayer(overridden, source, 1.0f, true, true, full);
    // An exact byte match leaves no room for interpolation rounding at weight 1. The delta time is
    // 4 in both records, as neither call touches it.
    EXPECT_TRUE(SameBytes(copied, overridden));

    const MotionOutput base = Filled(4);
    MotionOutput half = base;
    MotionAddOverrideLayer(half, source, 0.5f, true, true, full);
    // Base and source have translations (6, -6, 12) and (3, -3, 6), so half way is (4.5, -4.5, 9).
    ExpectNear4((base.m_MotionX.t + source.m_MotionX.t) * 0.5f, half.m_MotionX.t);
    ExpectNear4(math::quatLerp(base.m_TargetX.q, source.m_TargetX.q, 0.5f), half.m_TargetX.q);
    EXPECT_FLOAT_EQ((base.m_PivotFactor + source.m_PivotFactor) * 0.5f, half.m_PivotFactor);
    // The speeds are 12 and 3, and the base's 12 stays because speeds take the maximum instead of
    // being interpolated.
    EXPECT_EQ(base.m_RightFootSpeedT, half.m_RightFootSpeedT) << "the larger of the two";

    MotionOutput zero = base;
    MotionAddOverrideLayer(zero, source, 0.0f, true, true, full);
    ExpectNear4(base.m_MotionX.t, zero.m_MotionX.t, 0);
    // At weight 0 the translation has to match exactly, while the rotation is allowed a rounding
    // error of 1e-6.
    ExpectNear4(base.m_MotionX.q, zero.m_MotionX.q, 1e-6f);
}

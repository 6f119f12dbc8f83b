/*
 * Checks how humanoid clips turn normalised time into clip time, and how they turn sampled root
 * curves into motion deltas, velocities and average speeds. Most tests build a small clip from
 * constant or straight-line curves, prepare it, then change fields of its muscle constant in place
 * and evaluate again. The shared helper evaluates the motion between two times and hands back the
 * output, so expected results can be worked out by hand from the curve slopes. Other tests call
 * the builder steps, the transform power and the previous-time evaluation directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/ClipMuscleFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"

using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;
using math::trsX;
using test::ConstantCurve;
using test::LineCurve;

namespace
{
// GoogleTest builds a new fixture object for each test, so the allocator starts fresh every time,
// while the lookup tables are set up once for the whole suite. Clips are locals of the test body
// and are therefore destroyed before the allocator they were given.
class KinetraClipRootMotion : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        crc32_table::init_table();
        InitializeMuscleClipTables();
    }

    /// Root motion between two normalised times.
    MotionOutput Delta(test::HumanoidClip& h, float previous, float current, float speed = 1.0f)
    {
        // The clip memory lives for a single call, so no cached stream position carries over from
        // one pair of times to the next.
        ClipMemory* memory = CreateClipMemory(h.clip, alloc);
        ClipMuscleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = current;
        input.m_Speed = speed;
        MotionOutput output;
        // The output starts with values that no test expects as a result. A field that evaluation
        // leaves alone still shows 7 or 9 afterwards, which tells "written as zero" apart from
        // "not written".
        output.m_DeltaTime = 7.0f;
        output.m_Velocity = _float4(9, 9, 9, 9);
        output.m_MotionX.t = _float4(9, 9, 9, 0);
        EvaluateClipRootMotionDeltaX(*h.constant, input, output, *memory);
        DestroyClipMemory(memory, alloc);
        return output;
    }

    test::CountingAllocator alloc;
};
} // namespace

// This needs neither a clip nor the tables, so it does without the fixture. The range is 2 s to 4
// s, so a fraction t must come back as 2 + 2t seconds. Without looping the fraction is clamped:
// 1.3 gives 1.0 with cycle 1. With looping it wraps: 2.25 gives 0.25 with cycle 2, and -0.25 gives
// 0.75. A negative speed mirrors it, so 0.25 becomes 0.75, but a speed of -0.0 does not count as
// negative.
TEST(KinetraClipTime, NormalisedTimeBecomesClipTime)
{
    const struct
    {
        float n;
        bool loop;
        float speed;
        bool negative;
        float t;
        float cycle;
    } cases[] = {
        {1.3f, false, 1, false, 1.0f, 1},   {-0.2f, false, 1, true, 0.0f, -0.0f}, {2.25f, true, 1, false, 0.25f, 2},
        {-0.25f, true, 1, true, 0.75f, 0}, {0.25f, true, -1, false, 0.75f, 0},  {0.0f, false, -1, false, 1.0f, 0},
        {0.5f, false, -0.0f, false, 0.5f, 0},
    };
    for (const auto& c : cases)
    {
        float t = -1, cycle = -1;
        const float seconds = ComputeClipTime(c.n, 2.0f, 4.0f, 0.0f, c.loop, c.speed, t, cycle, c.negative);
        EXPECT_FLOAT_EQ(c.t, t) << c.n;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero cycle is not checked here.
        EXPECT_EQ(c.cycle, cycle) << c.n;
        EXPECT_FLOAT_EQ(2.0f + 2.0f * c.t, seconds) << c.n;
    }
    // The cycle offset moves the fraction and the cycle.
    float t, cycle;
    // 0.9 + 0.2 = 1.1, which wraps to fraction 0.1 in cycle 1.
    ComputeClipTime(0.9f, 0, 1, 0.2f, true, 1, t, cycle, false);
    EXPECT_NEAR(0.1f, t, 1e-6f);
    EXPECT_EQ(1.0f, cycle);
}

TEST_F(KinetraClipRootMotion, DeltasFollowTheCrossedLoopBoundaries)
{
    // Motion forward 2 per second while turning 1 radian per second.
    auto curves = test::RootCurves(ConstantCurve(0), ConstantCurve(0), LineCurve(0, 2), 1.0f, 0);
    test::HumanoidClip h(curves, alloc);
    h.Prepare();
    h.constant->m_LoopTime = true;

    // In the notes on the cases, P and C are the poses at the previous and current time, S and E
    // those at the start and end of the clip. The path is split at each loop boundary, because
    // subtracting the poses directly would count the jump from E back to S as motion.
    const struct
    {
        float previous, current, speed;
        float velocityZ, angularY;
    } cases[] = {
        {0.2f, 0.4f, 1, 0, 1},   // no crossing: P^-1 C
        {0.9f, 1.1f, 1, 0, 1},   // one crossing: P^-1 E S^-1 C
        {0.9f, 2.1f, 1, 0, 1},   // two crossings: one whole cycle between
        {0.9f, 1.1f, -1, 0, -1}, // backwards: P^-1 S E^-1 C
    };
    for (const auto& c : cases)
    {
        const MotionOutput o = Delta(h, c.previous, c.current, c.speed);
        // The speed enters by its magnitude, so dt stays positive in backwards play and the
        // direction shows up in the sign of the rates instead.
        const float dt = (c.current - c.previous) / std::fabs(c.speed);
        EXPECT_NEAR(dt, o.m_DeltaTime, 1e-6f);
        // the yaw turned over dt, through the approximate logarithm
        EXPECT_NEAR(c.angularY, o.m_AngularVelocity.y, 1e-2f) << c.previous << " " << c.current;
    }
    // Inside one cycle the distance travelled over dt is 2 dt.
    EXPECT_NEAR(2.0f, math::length3(Delta(h, 0.2f, 0.4f).m_Velocity), 1e-3f);

    // Without turning, the translations add up exactly along z.
    auto straight = test::RootCurves(ConstantCurve(0), ConstantCurve(0), LineCurve(0, 2), 0.0f, 0);
    test::HumanoidClip s(straight, alloc);
    s.Prepare();
    s.constant->m_LoopTime = true;
    // From 0.9 to 2.1 the parts are 0.2 to the end, 2 for the whole cycle and 0.2 from the start:
    // 2.4 in 1.2 s is 2 per second.
    ExpectNear4(_float4(0, 0, 2, 0), Delta(s, 0.9f, 2.1f).m_Velocity, 1e-3f);
    ExpectNear4(_float4(0, 0, -2, 0), Delta(s, 0.9f, 1.1f, -1).m_Velocity, 1e-3f);
    // Time 1.1 wraps to 0.1, so the current pose is at z = 0.2, while the start and stop poses
    // stay at 0 and 2.
    const MotionOutput o = Delta(s, 0.9f, 1.1f);
    EXPECT_NEAR(0.2f, o.m_MotionX.t.z, 1e-4f);
    EXPECT_NEAR(2.0f, o.m_MotionStopX.t.z, 1e-4f);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_MotionStartX.t);

    // Not looping: equal times give the identity, dt 0 and zero rates.
    s.constant->m_LoopTime = false;
    const MotionOutput still = Delta(s, 0.5f, 0.5f);
    EXPECT_EQ(0.0f, still.m_DeltaTime);
    ExpectNear4(_float4(0, 0, 0, 0), still.m_Velocity, 0);
    ExpectNear4(_float4(0, 0, 0, 0), still.m_AngularVelocity, 0);
}

TEST_F(KinetraClipRootMotion, WholeCyclesArePowersOfTheCycleTransform)
{
    // A quaternion holds half the angle, so L turns 0.5 rad about y and its cube turns 1.5 rad,
    // giving sin and cos of 0.75. The scale of 2 is there to show that the power comes out with
    // scale 1.
    const trsX L(_float4(0, 0, 1, 0), _float4(0, std::sin(0.25f), 0, std::cos(0.25f)), _float4(2, 2, 2, 2));
    const trsX none = xformPow(L, 0);
    ExpectNear4(_float4(0, 0, 0, 1), none.q, 0);
    const trsX three = xformPow(L, 3);
    ExpectNear4(_float4(0, std::sin(0.75f), 0, std::cos(0.75f)), three.q);
    ExpectNear4(_float4(1, 1, 1, 1), three.s, 0);
    // L applied three times: unit steps along the turning z axis
    const _float4 p = _float4(0, 0, 1, 0) + math::quatMulVec(L.q, _float4(0, 0, 1, 0)) +
                      math::quatMulVec(math::quatMul(L.q, L.q), _float4(0, 0, 1, 0));
    ExpectNear4(p, three.t);

    // Three crossings hold two whole cycles.
    const trsX S, E = L, P(_float4(0, 0, 0.5f, 0), math::quatIdentity(), _float4(1, 1, 1, 1)), C = S;
    const trsX d = GetDeltaX(C, P, S, E, 3);
    const trsX expected = xformPow(L, 3);
    ExpectNear4(expected.t - _float4(0, 0, 0.5f, 0), d.t);
    ExpectNear4(expected.q, d.q);
}

TEST_F(KinetraClipRootMotion, AClipWithoutMotionOrRootCurvesOnlyClearsTheRates)
{
    // The single curve drives neither motion nor root. Delta time keeps its preset 7, while the
    // velocity and the motion transform are reset from 9 to zero and identity.
    test::HumanoidClip h({{42, LineCurve(0, 1)}}, alloc);
    h.Prepare();
    const MotionOutput o = Delta(h, 0.1f, 0.6f);
    EXPECT_EQ(7.0f, o.m_DeltaTime);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_Velocity, 0);
    ExpectNear4(_float4(0, 0, 0, 0), o.m_MotionX.t, 0);
    ExpectNear4(_float4(0, 0, 0, 1), o.m_MotionX.q, 0);
}

TEST_F(KinetraClipRootMotion, RootSettingsShapeTheRootMotion)
{
    auto curves = test::RootCurves(LineCurve(0, 1), ConstantCurve(0.5f), LineCurve(0, 2), 1.0f);
    test::HumanoidClip h(curves, alloc);
    h.Prepare();

    const MotionOutput free = Delta(h, 0.2f, 0.4f);
    EXPECT_NEAR(1.0f, free.m_AngularVelocity.y, 1e-2f);
    EXPECT_GT(std::fabs(free.m_Velocity.x) + std::fabs(free.m_Velocity.z), 1.0f);

    // The flags are changed after Prepare and take effect on the next evaluation. Each one removes
    // its own part of the motion: the first the turning, the second the x and z travel with the
    // turning left intact.
    h.constant->m_LoopBlendOrientation = true;
    const MotionOutput noTurn = Delta(h, 0.2f, 0.4f);
    ExpectNear4(_float4(0, 0, 0, 0), noTurn.m_AngularVelocity, 1e-6f);

    h.constant->m_LoopBlendOrientation = false;
    h.constant->m_LoopBlendPositionXZ = true;
    const MotionOutput noMove = Delta(h, 0.2f, 0.4f);
    EXPECT_EQ(0.0f, noMove.m_Velocity.x);
    EXPECT_EQ(0.0f, noMove.m_Velocity.z);
    EXPECT_NEAR(1.0f, noMove.m_AngularVelocity.y, 1e-2f);
}

TEST_F(KinetraClipRootMotion, TheOrientationOffsetWrapsAndTheKeptOffsetsAreNotRotated)
{
    test::HumanoidClip h(test::RootCurves(ConstantCurve(1), ConstantCurve(3), ConstantCurve(2)), alloc);
    h.Prepare();
    const float s45 = std::sin(0.78539816f);
    // 450 degrees has to wrap to 90. Unwrapped, its half angle of 225 degrees would give both
    // components as -0.7071, the same rotation with the opposite sign, and the componentwise
    // comparison would fail.
    for (float degrees : {90.0f, 450.0f})
    {
        h.constant->m_OrientationOffsetY = degrees;
        const MotionOutput o = Delta(h, 0.2f, 0.4f);
        ExpectNear4(_float4(0, s45, 0, s45), o.m_MotionX.q, 1e-3f);
        // y kept from the start (the default), x and z as sampled: the offset does not turn them
        ExpectNear4(_float4(1, 0, 2, 0), o.m_MotionX.t);
    }
    // Now x and z are also taken relative to the start, so the constant 1 and 2 cancel, and the
    // level of 0.5 is what remains in y.
    h.constant->m_KeepOriginalPositionXZ = true;
    h.constant->m_Level = 0.5f;
    ExpectNear4(_float4(0, 0.5f, 0, 0), Delta(h, 0.2f, 0.4f).m_MotionX.t);
}

TEST_F(KinetraClipRootMotion, TheBuilderStepsSampleStartStopAndAverageSpeeds)
{
    auto curves = test::RootCurves(ConstantCurve(0), ConstantCurve(0), LineCurve(0, 2), 0.0f, 0);
    curves.push_back({42, LineCurve(-1, 1)});
    test::HumanoidClip h(curves, alloc);
    h.constant->m_StartTime = 0.25f;
    h.constant->m_StopTime = 0.75f;
    {
        test::RecordingEngineAllocator engine;
        InitClipMuscleDeltaValues(*h.constant);
        InitClipMuscleDeltaPose(*h.constant);
        InitClipMuscleAverageSpeed(*h.constant, 20);
        EXPECT_FALSE(engine.allocations.empty());
        EXPECT_EQ(engine.allocations.size(), engine.frees.size()) << "every temporary is given back";
        for (const auto& request : engine.allocations)
            EXPECT_EQ(kMemTempAlloc, request.label);
    }
    // The range covers the middle half of the clip: z runs from 0 to 2, so it is 0.5 at 0.25 and
    // 1.5 at 0.75. The added curve runs from -1 to 1 and gives -0.5 and 0.5, hence the pose
    // difference of -1. The speed is (1.5 - 0.5) / 0.5 = 2.
    const ValueDelta& z = h.constant->m_ValueArrayDelta[2];
    EXPECT_NEAR(0.5f, z.m_Start, 1e-5f);
    EXPECT_NEAR(1.5f, z.m_Stop, 1e-5f);
    EXPECT_NEAR(-0.5f, h.constant->m_ValueArrayDelta[3].m_Start, 1e-5f);
    EXPECT_NEAR(0.5f, h.constant->m_ValueArrayDelta[3].m_Stop, 1e-5f);
    ExpectNear4(_float4(0, 0, 2, 0), h.constant->m_AverageSpeed, 1e-3f);
    EXPECT_NEAR(0.0f, h.constant->m_AverageAngularSpeed, 1e-6f);
    EXPECT_NEAR(-1.0f, h.constant->m_DeltaPose.m_DoFArray[0], 1e-5f) << "start minus stop";

    // n = 20 over a clip of 1 s moving 2 along z
    h.constant->m_StartTime = 0;
    h.constant->m_StopTime = 1;
    InitClipMuscleAverageSpeed(*h.constant, 20);
    ExpectNear4(_float4(0, 0, 2, 0), h.constant->m_AverageSpeed, 1e-3f);
    h.constant->m_Mirror = true;
    h.constant->m_LoopBlendPositionXZ = true;
    InitClipMuscleAverageSpeed(*h.constant, 10);
    ExpectNear4(_float4(0, 0, 0, 0), h.constant->m_AverageSpeed, 0);

    h.constant->m_StopTime = h.constant->m_StartTime; // an empty range
    // With no duration, distance over time would be 0 / 0. Both results are set to 1 before each
    // call to prove that they are overwritten, whatever the sample count.
    for (int count : {-1, 0, 20})
    {
        h.constant->m_AverageSpeed = _float4(1, 1, 1, 1);
        h.constant->m_AverageAngularSpeed = 1;
        InitClipMuscleAverageSpeed(*h.constant, count);
        ExpectNear4(_float4(0, 0, 0, 0), h.constant->m_AverageSpeed, 0);
        EXPECT_EQ(0.0f, h.constant->m_AverageAngularSpeed);
    }
}

TEST_F(KinetraClipRootMotion, ThePreviousTimeSamplesMotionRootAndFeet)
{
    // The first set of curves drives the motion transform and the second the root. Sampling at 0.5
    // gives motion z = 1.0 and root x = 0.5; using the current time 0.75 by mistake would give 1.5
    // and 0.75.
    auto curves = test::RootCurves(ConstantCurve(0), ConstantCurve(0), LineCurve(0, 2), 0.0f, 0);
    for (auto& c : test::RootCurves(LineCurve(0, 1), ConstantCurve(1), ConstantCurve(0)))
        curves.push_back(c);
    curves.push_back({15, ConstantCurve(-0.9f)});
    curves.push_back({22, ConstantCurve(-0.8f)});
    test::HumanoidClip h(curves, alloc);
    h.Prepare();
    ClipMemory* memory = CreateClipMemory(h.clip, alloc);
    ClipMuscleInput input;
    input.m_PreviousTime = 0.5f;
    input.m_Time = 0.75f;
    MotionOutput o;
    EvaluateClipMusclePrevTime(*h.constant, input, o, *memory);
    EXPECT_NEAR(1.0f, o.m_PrevMotionX.t.z, 1e-5f);
    EXPECT_NEAR(0.5f, o.m_PrevRootX.t.x, 1e-5f);
    EXPECT_NEAR(-0.9f, o.m_PrevLeftFootX.t.y, 1e-6f);
    EXPECT_NEAR(-0.8f, o.m_PrevRightFootX.t.y, 1e-6f);
    ExpectNear4(_float4(0, 0, 0, 1), o.m_PrevRightFootX.q, 0);
    DestroyClipMemory(memory, alloc);
}

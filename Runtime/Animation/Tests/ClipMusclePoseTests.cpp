/*
 * Evaluates humanoid clips for single frames and checks the motion and pose that come out. Tests
 * bind curves to muscle indices through a HumanoidClip and call Prepare to fill in the data
 * derived from the curves; Evaluate then runs the previous-time pass, the clip and the muscle step
 * over one shared ClipMemory. The curves are mostly constants and straight lines, so the expected
 * numbers can be worked out by hand. Several tests switch a setting after Prepare and compare two
 * frames of the same clip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
/// One frame as the clip playable evaluates it.
struct Frame
{
    MotionOutput output;
    human::HumanPose pose;
};

class KinetraClipMusclePose : public ::testing::Test
{
protected:
    // Runs once, before the suite's first test. The CRC table comes first because the muscle
    // tables hold a CRC32 id for each curve name.
    static void SetUpTestSuite()
    {
        crc32_table::init_table();
        InitializeMuscleClipTables();
    }

    // Runs one frame from a fresh ClipMemory, so nothing carries over from an earlier call and two
    // frames can be compared directly. The pivot is a marker: 0.123 in the result shows that the
    // evaluation left m_PivotFactor alone.
    Frame Evaluate(test::HumanoidClip& h, const ClipMuscleInput& input, float pivot = 0.123f)
    {
        Frame f;
        f.output.m_PivotFactor = pivot;
        // Non-zero marks, so a 0 in these two fields afterwards must have been written by the
        // evaluation.
        f.output.m_LeftFootSpeedT = f.output.m_RightFootSpeedQ = 5.0f;
        ClipMemory* memory = CreateClipMemory(h.clip, alloc);
        ClipOutput* values = CreateClipOutput(h.clip, alloc);
        // The previous time goes first; the same output and memory then pass to
        // EvaluateClipMuscle, which needs both times to form velocities.
        EvaluateClipMusclePrevTime(*h.constant, input, f.output, *memory);
        float t, cycle;
        // Maps the input time into the clip's start-stop range; the clip's own cycle offset and
        // the input's add up. The outputs t and cycle are not used here.
        const float time = ComputeClipTime(input.m_Time, h.constant->m_StartTime, h.constant->m_StopTime,
                                           h.constant->m_CycleOffset + input.m_CycleOffset, h.constant->m_LoopTime,
                                           input.m_Speed, t, cycle, input.m_Time < 0);
        const ClipInput clipInput = {time};
        EvaluateClip(h.clip, &clipInput, memory, values);
        EvaluateClipMuscle(*h.constant, input, values->m_Values, f.output, f.pose, *memory);
        DestroyClipOutput(values, alloc);
        DestroyClipMemory(memory, alloc);
        return f;
    }

    // Speed, mirroring and cycle offset keep their defaults. Equal times make a frame with a time
    // step of 0.
    static ClipMuscleInput Input(float previous, float current, int targetIndex = 0, float targetTime = 1.0f)
    {
        ClipMuscleInput input;
        input.m_PreviousTime = previous;
        input.m_Time = current;
        input.m_TargetIndex = targetIndex;
        input.m_TargetTime = targetTime;
        return input;
    }

    // Each HumanoidClip keeps a reference to this allocator. The clips are locals of the test
    // bodies, so they are destroyed before the fixture.
    test::CountingAllocator alloc;
};

/// Goal g's translation curves: (0, g + 1, 0) in the root's space.
void AddGoalCurves(std::vector<std::pair<int, AnimationCurve> >& curves)
{
    // A goal has seven curves, three of translation and four of rotation, and 15 is the first
    // goal's y. That gives indices 15, 22, 29 and 36: left foot at height 1, right foot at 2, left
    // hand at 3, right hand at 4.
    for (int g = 0; g < 4; ++g)
        curves.push_back({15 + 7 * g, ConstantCurve((float)g + 1)});
}
} // namespace

TEST_F(KinetraClipMusclePose, AClipWithoutTransformCurvesGivesIdentitiesAndNoMotion)
{
    // Index 42 is the first body muscle, 94 the first finger muscle of the left hand and 154 the z
    // of the last translation entry. Motion, root and goals have no curve at all.
    test::HumanoidClip h({{42, LineCurve(0, 1)}, {94, ConstantCurve(0.5f)}, {154, ConstantCurve(2)}}, alloc);
    h.Prepare();
    const Frame f = Evaluate(h, Input(0.5f, 0.5f));
    ExpectNear4(_float4(0, 0, 0, 0), f.pose.m_RootX.t);
    ExpectNear4(_float4(0, 0, 0, 1), f.pose.m_RootX.q);
    for (int g = 0; g < 4; ++g)
        ExpectNear4(_float4(0, 0, 0, 1), f.pose.m_GoalArray[g].m_X.q);
    EXPECT_NEAR(0.5f, f.pose.m_DoFArray[0], 1e-5f);
    EXPECT_NEAR(0.5f, f.pose.m_LeftHandPose.m_DoFArray[0], 1e-6f);
    EXPECT_NEAR(2.0f, f.pose.m_TDoFArray[6].z, 1e-6f);
    // Both times are 0.5, so a speed would be a division by 0; the velocities must be exactly zero
    // instead.
    EXPECT_EQ(0.0f, f.output.m_DeltaTime);
    ExpectNear4(_float4(0, 0, 0, 0), f.output.m_Velocity, 0);
    ExpectNear4(_float4(0, 0, 0, 0), f.output.m_AngularVelocity, 0);
    ExpectNear4(_float4(0, 0, 0, 1), f.output.m_MotionX.q);
    EXPECT_EQ(1.0f, f.output.m_PivotFactor);
    for (float speed : {f.output.m_LeftFootSpeedT, f.output.m_LeftFootSpeedQ, f.output.m_RightFootSpeedT,
                        f.output.m_RightFootSpeedQ})
        EXPECT_EQ(0.0f, speed) << "dt 0 gives no feet speeds";
}

TEST_F(KinetraClipMusclePose, MotionCurvesIgnoreTheRootSettings)
{
    // With first = 0 the curves land on indices 0 to 2, the motion translation; the root curves
    // added next take 7 to 9.
    auto curves = test::RootCurves(LineCurve(0, 1), ConstantCurve(0), ConstantCurve(0), 0.0f, 0);
    for (auto& c : test::RootCurves(LineCurve(0, 1), ConstantCurve(1), ConstantCurve(0)))
        curves.push_back(c);
    test::HumanoidClip h(curves, alloc);
    h.Prepare();
    const Frame plain = Evaluate(h, Input(0.25f, 0.5f));
    // These settings shape motion that is taken from the root. With motion curves bound, the
    // second frame must equal the first with a tolerance of 0.
    h.constant->m_OrientationOffsetY = 90;
    h.constant->m_Level = 3;
    h.constant->m_LoopBlendPositionXZ = true;
    h.constant->m_LoopBlendPositionY = true;
    h.constant->m_KeepOriginalPositionXZ = true;
    h.constant->m_HeightFromFeet = true;
    const Frame set = Evaluate(h, Input(0.25f, 0.5f));
    EXPECT_NEAR(1.0f, set.output.m_Velocity.x, 1e-4f) << "not filtered";
    ExpectNear4(plain.output.m_Velocity, set.output.m_Velocity, 0);
    ExpectNear4(plain.output.m_MotionX.t, set.output.m_MotionX.t, 0);
    ExpectNear4(plain.pose.m_RootX.t, set.pose.m_RootX.t, 0);
    EXPECT_EQ(0.123f, set.output.m_PivotFactor) << "left as it was";
    // the root relative to the motion: root (0.5, 1, 0) over motion (0.5, 0, 0)
    ExpectNear4(_float4(0, 1, 0, 0), set.pose.m_RootX.t);
    EXPECT_NEAR(1.0f, set.output.m_LeftFootSpeedT, 1e-3f) << "the feet move with the root";
}

TEST_F(KinetraClipMusclePose, TheTargetUsesTheStopRootOrItsOwnTime)
{
    test::HumanoidClip h(test::RootCurves(ConstantCurve(0), ConstantCurve(0), LineCurve(0, 2)), alloc);
    h.constant->m_KeepOriginalPositionY = false;
    h.Prepare();
    // index 1 follows the root: at the stop it is 2, here 0.5 along z
    const Frame stop = Evaluate(h, Input(0.2f, 0.25f, 1, 1.0f));
    ExpectNear4(_float4(0, 0, 1.5f, 0), stop.output.m_TargetX.t, 1e-3f);
    const Frame half = Evaluate(h, Input(0.2f, 0.25f, 1, 0.5f));
    // The root is at z = 1 at 0.5 s and at z = 0.5 now, which leaves 0.5.
    ExpectNear4(_float4(0, 0, 0.5f, 0), half.output.m_TargetX.t, 1e-3f);
    const Frame motionOnly = Evaluate(h, Input(0.2f, 0.25f, 0, 0.5f));
    ExpectNear4(_float4(0, 0, 0.5f, 0), motionOnly.output.m_TargetX.t, 1e-3f);
    EXPECT_NEAR(0.5f, stop.output.m_MotionX.t.z, 1e-4f);
    // The root goes from z = 0.4 to 0.5 in 0.05 s, a speed of 2.
    ExpectNear4(_float4(0, 0, 2, 0), stop.output.m_Velocity, 1e-3f);
}

TEST_F(KinetraClipMusclePose, MirroringSwapsSidesAndTwoMirrorsCancel)
{
    // The same muscle on the left and right upper leg, found in the pose at 60 - 42 = 18 and 68 -
    // 42 = 26. Unequal values make a swap visible.
    std::vector<std::pair<int, AnimationCurve> > curves = {{60, ConstantCurve(0.25f)}, {68, ConstantCurve(-0.5f)}};
    AddGoalCurves(curves);
    test::HumanoidClip h(curves, alloc);
    h.Prepare();

    const Frame plain = Evaluate(h, Input(0.2f, 0.4f, 5, 0.5f));
    EXPECT_NEAR(4.0f, plain.output.m_TargetX.t.y, 1e-4f) << "target 5 is the right hand";
    EXPECT_NEAR(0.25f, plain.pose.m_DoFArray[18], 1e-6f);

    ClipMuscleInput mirrored = Input(0.2f, 0.4f, 5, 0.5f);
    mirrored.m_Mirror = true;
    const Frame m = Evaluate(h, mirrored);
    EXPECT_NEAR(3.0f, m.output.m_TargetX.t.y, 1e-4f) << "mirrored, target 5 follows the left hand";
    EXPECT_NEAR(-0.5f, m.pose.m_DoFArray[18], 1e-6f) << "the legs change sides";
    // The left foot's slot now holds the right foot's height.
    EXPECT_NEAR(2.0f, m.pose.m_GoalArray[0].m_X.t.y, 1e-5f);
    mirrored.m_TargetIndex = 3;
    // A target index from 2 on is a goal plus 2, so 3 is the right foot, which the mirror replaces
    // by the left foot at height 1.
    EXPECT_NEAR(1.0f, Evaluate(h, mirrored).output.m_TargetX.t.y, 1e-4f) << "and target 3 the left foot";

    // The clip's own flag mirrors just as the input's does; with both set they cancel.
    h.constant->m_Mirror = true;
    const Frame twice = Evaluate(h, Input(0.2f, 0.4f, 5, 0.5f) /* input unmirrored */);
    EXPECT_NEAR(3.0f, twice.output.m_TargetX.t.y, 1e-4f);
    ClipMuscleInput both = Input(0.2f, 0.4f, 5, 0.5f);
    both.m_Mirror = true;
    const Frame unmirrored = Evaluate(h, both);
    // A byte compare is stricter than ==: even a 0 turned into -0 would fail.
    EXPECT_EQ(0, std::memcmp(plain.pose.m_DoFArray, unmirrored.pose.m_DoFArray, sizeof(plain.pose.m_DoFArray)));
    ExpectNear4(plain.output.m_TargetX.t, unmirrored.output.m_TargetX.t, 0);
    ExpectNear4(plain.output.m_PrevLeftFootX.t, unmirrored.output.m_PrevLeftFootX.t, 0);
}

TEST_F(KinetraClipMusclePose, HeightFromFeetLowersTheRootToTheLowerFootAndTheTargetToTheHigher)
{
    // root at height 1 moving along z, left foot 0.9 and right foot 0.8 below it
    auto curves = test::RootCurves(ConstantCurve(0), ConstantCurve(1), LineCurve(0, 1));
    curves.push_back({15, ConstantCurve(-0.9f)});
    curves.push_back({22, ConstantCurve(-0.8f)});
    test::HumanoidClip h(curves, alloc);
    h.constant->m_KeepOriginalPositionY = false;
    h.Prepare();

    const Frame without = Evaluate(h, Input(0.2f, 0.4f, 0, 0.5f));
    EXPECT_NEAR(1.0f, without.output.m_MotionX.t.y, 1e-5f);

    // Switched on after Prepare, which is not run again.
    h.constant->m_HeightFromFeet = true;
    const Frame lowered = Evaluate(h, Input(0.2f, 0.4f, 0, 0.5f));
    // The feet are at 1 - 0.9 = 0.1 and 1 - 0.8 = 0.2, and the motion takes the lower height.
    EXPECT_NEAR(0.1f, lowered.output.m_MotionX.t.y, 1e-5f) << "the lower foot";
    EXPECT_NEAR(0.1f, lowered.output.m_TargetX.t.y, 1e-5f) << "the target at the higher foot (0.2) over 0.1";
    // The height taken out of the motion stays in the pose: 1 - 0.1 = 0.9.
    EXPECT_NEAR(0.9f, lowered.pose.m_RootX.t.y, 1e-5f);
    EXPECT_NEAR(0.0f, lowered.output.m_Velocity.y, 1e-5f) << "start, stop, previous and current alike";
    ExpectNear4(_float4(0, 0, 0, 0), lowered.pose.m_GoalArray[0].m_X.t, 1e-5f); // the lower foot on the ground
    EXPECT_NEAR(0.1f, lowered.pose.m_GoalArray[1].m_X.t.y, 1e-5f);

    // Keeping the start height brings the lowered start to 0.
    h.constant->m_KeepOriginalPositionY = true;
    EXPECT_NEAR(0.0f, Evaluate(h, Input(0.2f, 0.4f)).output.m_MotionX.t.y, 1e-5f);
}

TEST_F(KinetraClipMusclePose, LoopPoseBlendsTheDeltaPoseIn)
{
    test::HumanoidClip h({{42, LineCurve(0, 1)}}, alloc);
    h.constant->m_LoopTime = true;
    h.constant->m_LoopBlend = true;
    h.Prepare();
    // delta pose -1: at t 0.5 the muscle reads 0.5 + 0.5 * -1 = 0, so the end matches the start
    const Frame f = Evaluate(h, Input(0.4f, 0.5f));
    EXPECT_NEAR(0.0f, f.pose.m_DoFArray[0], 1e-5f);
    // 0.99 + 0.99 x -1 = 0; without the blend the muscle would read 0.99 just before the loop.
    EXPECT_NEAR(0.0f, Evaluate(h, Input(0.9f, 0.99f)).pose.m_DoFArray[0], 1e-4f);
}

TEST_F(KinetraClipMusclePose, PosesFromValuesAndFromStartValuesLeaveTheOtherFieldsAlone)
{
    auto curves = test::RootCurves(ConstantCurve(1), ConstantCurve(2), ConstantCurve(3));
    curves.push_back({20, ConstantCurve(0)}); // left foot w 0: the rotation reads (0, 0, 0, 0) and normalises to identity
    curves.push_back({43, LineCurve(0, 1)});
    test::HumanoidClip h(curves, alloc);
    h.Prepare();
    human::HumanPose pose;
    // Marks in fields that no curve drives; reading a pose must leave them as they are.
    pose.m_LookAtWeight = _float4(1, 2, 3, 4);
    pose.m_GoalArray[2].m_WeightT = 0.5f;
    pose.m_GoalArray[2].m_X.s = _float4(2, 2, 2, 2);
    pose.m_LeftHandPose.m_Grab = 0.75f;
    // Reads the start values that Prepare stored in the delta array, not an evaluated frame.
    GetHumanPose(*h.constant, h.constant->m_ValueArrayDelta.Get(), pose);
    ExpectNear4(_float4(1, 2, 3, 0), pose.m_RootX.t, 1e-6f);
    EXPECT_NEAR(0.0f, pose.m_DoFArray[1], 1e-6f) << "the start value";
    EXPECT_EQ(0.5f, pose.m_GoalArray[2].m_WeightT);
    EXPECT_EQ(2.0f, pose.m_GoalArray[2].m_X.s.x);
    EXPECT_EQ(4.0f, pose.m_LookAtWeight.w);
    EXPECT_EQ(0.75f, pose.m_LeftHandPose.m_Grab);
    ExpectNear4(_float4(0, 0, 0, 1), pose.m_GoalArray[0].m_X.q, 0);
}

TEST_F(KinetraClipMusclePose, AFrameAllocatesNothing)
{
    // The yaw rate of 1 adds curves 11 and 13, the y and w of the root rotation.
    auto curves = test::RootCurves(ConstantCurve(0), ConstantCurve(1), LineCurve(0, 1), 1.0f);
    AddGoalCurves(curves);
    test::HumanoidClip h(curves, alloc);
    h.constant->m_LoopTime = h.constant->m_LoopBlend = true;
    h.Prepare();
    // Created before the count is taken, so only the evaluation itself is measured.
    ClipMemory* memory = CreateClipMemory(h.clip, alloc);
    ClipOutput* values = CreateClipOutput(h.clip, alloc);
    MotionOutput output;
    human::HumanPose pose;
    // The step from 0.9 to 1.2 crosses the end of the one-second loop, so the wrap is covered too.
    ClipMuscleInput input = Input(0.9f, 1.2f, 4, 0.5f);
    const int before = alloc.allocations;
    {
        test::RecordingEngineAllocator engine;
        EvaluateClipMusclePrevTime(*h.constant, input, output, *memory);
        // The looped time of 1.2 s, written by hand: 1.2 - 1 = 0.2.
        const ClipInput clipInput = {0.2f};
        EvaluateClip(h.clip, &clipInput, memory, values);
        EvaluateClipMuscle(*h.constant, input, values->m_Values, output, pose, *memory);
        EXPECT_TRUE(engine.allocations.empty());
    }
    EXPECT_EQ(before, alloc.allocations);
    // The turn of 1 radian per second must come through the loop's seam unbroken.
    EXPECT_NEAR(1.0f, output.m_AngularVelocity.y, 1e-2f);
    DestroyClipOutput(values, alloc);
    DestroyClipMemory(memory, alloc);
}

/*
 * Drives the evaluation passes of an avatar (DX, X, retarget, IK and end) over one humanoid rig
 * and checks what they leave behind. Settings go in through the input and the motion output. State
 * that lasts from frame to frame, such as the root, the feet and the pivot, sits in the memory,
 * while body poses in progress sit in the workspace. Some tests run a single pass on hand-set
 * state, others chain passes in frame order, since each pass reads what earlier ones wrote.
 * Further tests cover which objects are created and the conversion between transforms and
 * matrices.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HumanFixture.h"
#include "KinetraTestSupport.h"
#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/HumanLimbFix.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"

using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;
using math::trsX;

namespace
{
/// A humanoid avatar over the 55-node rig with its four per-instance objects.
struct AvatarEval : ::testing::Test
{
    // Must stay the first member: the rig is built from this allocator, and members are destroyed
    // in reverse order, so the allocator outlives the rig.
    test::CountingAllocator alloc;
    test::HumanRig rig{alloc};
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    ControllerBindingConstant binding;

    AvatarEval()
    {
        // The default pose is filled from the rig's local pose before the avatar is created from
        // both, so the two agree.
        for (uint32_t i = 0; i < rig.local->m_Count; ++i)
            rig.defaultPose->m_X[i] = rig.local->m_X[i];
        avatar = CreateAvatarConstant(rig.skeleton, rig.local, rig.defaultPose, rig.human, nullptr, -1, trsX(), alloc);
        CreateEvaluationData(true);
    }
    // Overwrites the four pointers without freeing what they held, so Teardown has to come first
    // when objects already exist. With transformOutput true the human avatar gets a pose of
    // transforms, with false a pose of matrices. The binding merely points at the avatar.
    void CreateEvaluationData(bool transformOutput)
    {
        memory = CreateAvatarMemory(avatar, alloc);
        input = CreateAvatarInput(avatar, alloc);
        workspace = CreateAvatarWorkspace(avatar, alloc);
        output = CreateAvatarOutput(avatar, transformOutput, false, alloc);
        binding.m_Avatar = avatar;
    }
    // Leaves the avatar alive, so CreateEvaluationData can build a new set for it. The pointers
    // keep their old values, and the destructor calls this again, so a test that tears down early
    // must create new data before it ends.
    void Teardown()
    {
        DestroyAvatarInput(input, alloc);
        DestroyAvatarOutput(output, alloc);
        DestroyAvatarMemory(memory, alloc);
        DestroyAvatarWorkspace(workspace, alloc);
    }
    ~AvatarEval() override
    {
        Teardown();
        DestroyAvatarConstant(avatar, alloc);
    }
    // Index 0 is the left foot and 1 the right, matching m_LeftFootX and m_RightFootX in the
    // memory.
    human::HumanGoal& Goal(int32_t g) { return output->m_HumanPoseOutput->m_GoalArray[g]; }
    MotionOutput& Motion() { return *output->m_MotionOutput; }

    /// Both feet on their goals last frame; this frame's goals at gl and gr.
    void Feet(const _float4& gl, const _float4& gr, float pivotFactor)
    {
        // The previous feet lie at -0.1 and 0.1 on x, so their midpoint is the origin and a
        // pivot's own coordinates are its distance from that midpoint.
        Motion().m_DeltaTime = 0.1f;
        Motion().m_PrevLeftFootX.t = _float4(-0.1f, 0, 0, 0);
        Motion().m_PrevRightFootX.t = _float4(0.1f, 0, 0, 0);
        Motion().m_PivotFactor = pivotFactor;
        Goal(0).m_X.t = gl;
        Goal(1).m_X.t = gr;
    }

    /// Retarget and IK of one frame from muscle values inside the limits.
    void RetargetFrame()
    {
        human::HumanPose& pose = *output->m_HumanPoseOutput;
        // The sine gives each muscle its own value within -0.3 to 0.3, so the pose is neither
        // symmetric nor at rest.
        for (int32_t i = 0; i < human::kLastDoF; ++i)
            pose.m_DoFArray[i] = 0.3f * std::sin(1.3f * (float)i);
        pose.m_RootX.t = _float4(0.1f, 0.9f, 0.05f, 0);
        // Sets translation and rotation but not scale, so a test may choose the root's scale
        // before calling this.
        memory->m_AvatarX.t = _float4(2, 0, 1, 0);
        memory->m_AvatarX.q = math::normalize(_float4(0, 0.3f, 0, 1));
        // Retargeting has to run first: it builds the body pose and sets the goal weights that the
        // IK pass then works from.
        EvaluateAvatarRetarget(avatar, input, output, memory, workspace, true);
        EvaluateAvatarIK(avatar, input, output, memory, workspace, true);
    }
};

} // namespace

TEST_F(AvatarEval, CreationGivesTheDefaultsAndThePartsTheAvatarNeeds)
{
    EXPECT_EQ(-1, input->m_TargetIndex);
    EXPECT_EQ(1.0f, input->m_TargetTime);
    EXPECT_EQ(1.0f, input->m_FeetPivotActive);
    EXPECT_EQ(0.5f, memory->m_PivotWeight);
    // The flag starts out true, which holds back the pivot correction; tests that want the
    // correction clear it themselves.
    EXPECT_TRUE(memory->m_FirstEval);
    ASSERT_NE(nullptr, workspace->m_BodySkeletonPose);
    EXPECT_EQ(rig.skeleton->m_Count, workspace->m_BodySkeletonPoseScratch->m_Count);
    EXPECT_NE(nullptr, output->m_SkeletonPoseOutput);
    EXPECT_EQ(nullptr, output->m_SkeletonAffinePoseOutput);
    ASSERT_NE(nullptr, output->m_MotionOutput);
    EXPECT_EQ(1.0f, Motion().m_TargetX.q.w);
    EXPECT_EQ(0.0f, Motion().m_Velocity.x);
    EXPECT_NE(nullptr, output->m_HumanPoseBaseOutput);
    EXPECT_EQ(nullptr, output->m_Values);

    // No human: no body poses, no human poses, a motion output only with root motion.
    AvatarConstant* plain = CreateAvatarConstant(rig.skeleton, rig.local, nullptr, nullptr, nullptr, -1, trsX(), alloc);
    AvatarWorkspace* w = CreateAvatarWorkspace(plain, alloc);
    EXPECT_EQ(nullptr, w->m_BodySkeletonPose);
    for (bool rootMotion : {false, true})
    {
        AvatarOutput* o = CreateAvatarOutput(plain, true, rootMotion, alloc);
        // Transforms were asked for, yet without a human there is no transform pose. The matrix
        // pose created below does not depend on a human.
        EXPECT_EQ(nullptr, o->m_SkeletonPoseOutput);
        EXPECT_EQ(rootMotion, o->m_MotionOutput != nullptr);
        EXPECT_EQ(nullptr, o->m_HumanPoseOutput);
        DestroyAvatarOutput(o, alloc);
    }
    AvatarOutput* matrices = CreateAvatarOutput(plain, false, false, alloc);
    EXPECT_NE(nullptr, matrices->m_SkeletonAffinePoseOutput);
    DestroyAvatarOutput(matrices, alloc);
    DestroyAvatarWorkspace(w, alloc);
    DestroyAvatarConstant(plain, alloc);
    // These four destroy functions must accept null.
    DestroyAvatarWorkspace(nullptr, alloc);
    DestroyAvatarOutput(nullptr, alloc);
    DestroyAvatarInput(nullptr, alloc);
    DestroyAvatarMemory(nullptr, alloc);
}

TEST_F(AvatarEval, ThePivotWeightFollowsTheFootThatMovesLess)
{
    const struct
    {
        _float4 gl, gr;
        float pivotFactor, weight;
    } cases[] = {
        {_float4(-0.1f, 0, 0, 0), _float4(0.1f, 0, 0, 0), 1.0f, 0.5f},   // both feet still
        {_float4(-0.1f, 0, 0.2f, 0), _float4(0.1f, 0, 0, 0), 1.0f, 1.0f}, // only the left moves
        {_float4(-0.1f, 0, 0.2f, 0), _float4(0.1f, 0, 0, 0), 0.4f, 0.7f},
        {_float4(-0.1f, 0, 0.2f, 0), _float4(0.1f, 0, 0, 0), 0.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // Sets goals and previous feet afresh, so no case depends on the one before. In the third
        // case the left foot moves and the right is still, which gives a full weight of 1; the
        // factor 0.4 blends from the neutral 0.5 towards it: 0.5 + 0.4 * 0.5 = 0.7.
        Feet(c.gl, c.gr, c.pivotFactor);
        EvaluateAvatarDX(&binding, input, memory, workspace, output);
        EXPECT_FLOAT_EQ(c.weight, memory->m_PivotWeight);
        // Weight 0 would put the pivot on the left goal, weight 1 puts it on the right. For 0.7
        // the pivot is at x = -0.1 + 0.2 * 0.7 = 0.04 and z = 0.2 - 0.2 * 0.7 = 0.06.
        ExpectNear4(c.gl + (c.gr - c.gl) * c.weight, memory->m_Pivot, 1e-6f);
    }
}

TEST_F(AvatarEval, ThePivotCorrectionWaitsForTheFirstFrameAndFollowsFeetPivotActive)
{
    Feet(_float4(-0.1f, 0, 0, 0), _float4(0.1f, 0, 0, 0), 1.0f);
    memory->m_Pivot = _float4(0.3f, 5.0f, 0.2f, 0); // away from the feet, and high
    EvaluateAvatarDX(&binding, input, memory, workspace, output);
    EXPECT_EQ(0.0f, Motion().m_Velocity.x); // first frame: no correction
    EXPECT_EQ(0.0f, memory->m_Pivot.x);     // but the pivot moved to the feet

    for (float active : {0.0f, 1.0f})
    {
        // A DX pass rewrites the pivot and adds its correction to the velocity in place, so both
        // are restored for each value of active; otherwise the second pass would start from the
        // first one's results.
        memory->m_FirstEval = false;
        memory->m_PivotWeight = 0.5f;
        memory->m_Pivot = _float4(0.3f, 5.0f, 0.2f, 0);
        Motion().m_Velocity = _float4(0, 0, 0, 0);
        input->m_FeetPivotActive = active;
        EvaluateAvatarDX(&binding, input, memory, workspace, output);
        // e = pivot - midpoint of the previous feet, height dropped, as a velocity
        EXPECT_NEAR(active * 0.3f / 0.1f, Motion().m_Velocity.x, 1e-5f);
        EXPECT_EQ(0.0f, Motion().m_Velocity.y);
        EXPECT_NEAR(active * 0.2f / 0.1f, Motion().m_Velocity.z, 1e-5f);
        // The workspace holds the root after this step: a velocity of 3 over 0.1 seconds is 0.3,
        // times the human's scale. The memory's root moves in EvaluateAvatarX.
        EXPECT_NEAR(active * 0.3f * rig.human->m_Scale, workspace->m_AvatarX.t.x, 1e-5f);
    }
    EXPECT_EQ(0.0f, memory->m_AvatarX.t.x); // the memory's root is not changed
}

TEST_F(AvatarEval, AStabilisedFootIsHeldByTheSpeedLimits)
{
    input->m_StabilizeFeet = true;
    memory->m_FirstEval = false;
    // A spacing other than zero would shift the goal along the foot's own z axis and break the
    // exact comparison below.
    rig.human->m_FeetSpacing = 0.0f;
    memory->m_LeftFootX.t = _float4(-0.1f, 0.05f, 0.02f, 0);
    memory->m_LeftFootX.q = math::normalize(_float4(0.05f, 0.1f, 0, 1));
    Goal(0).m_X.t = _float4(0.2f, 0.05f, 0.4f, 0);
    Goal(0).m_X.q = math::normalize(_float4(0, 0.4f, 0.1f, 1));
    // The speed is small but not zero. By the doubling used further down it would still allow 0.05
    // * 2 * 0.5 = 0.05 of movement, yet the foot is expected to stay exactly where it was.
    Motion().m_LeftFootSpeedT = 0.05f;
    Motion().m_LeftFootSpeedQ = 0.0f;
    workspace->m_AvatarX = memory->m_AvatarX; // a still root
    input->m_DeltaTime = 0.5f;
    const trsX last = memory->m_LeftFootX;
    SetIKOnFeet(true, *avatar, *input, *memory, *workspace, *output);
    EXPECT_EQ(1.0f, Goal(0).m_WeightT);
    EXPECT_EQ(1.0f, Goal(0).m_WeightR);
    EXPECT_EQ(0, std::memcmp(&last, &Goal(0).m_X, sizeof(trsX)));

    // Limits: translation 1.5 allows 3 per second, angular 2.0 allows 4 per second.
    Motion().m_LeftFootSpeedT = 1.5f;
    Motion().m_LeftFootSpeedQ = 2.0f;
    memory->m_LeftFootX = trsX();
    Goal(0).m_X.t = _float4(10, 0, 0, 0);
    Goal(0).m_X.q = math::normalize(_float4(0, 0, 0.9f, 0.1f)); // a large turn about z
    input->m_DeltaTime = 0.1f;
    SetIKOnFeet(true, *avatar, *input, *memory, *workspace, *output);
    // The goal is 10 away, but 3 per second over 0.1 seconds lets the foot travel 0.3 towards it.
    // The wanted turn of about 2.9 radians is cut to 4 * 0.1 = 0.4 in the same way; for a rotation
    // about z the angle is twice atan2(z, w).
    EXPECT_NEAR(0.3f, Goal(0).m_X.t.x, 1e-5f);
    EXPECT_NEAR(0.4f, 2.0f * std::atan2(Goal(0).m_X.q.z, Goal(0).m_X.q.w), 1e-4f);

    // Without a positive delta time the foot keeps last frame's transform, even with a moving root.
    const trsX held = memory->m_LeftFootX;
    workspace->m_AvatarX.t = _float4(1, 0, 0, 0);
    for (float delta : {0.0f, -0.1f})
    {
        input->m_DeltaTime = delta;
        // Set again in each round because the call overwrites the goal with the held transform.
        Goal(0).m_X.t = _float4(4, 0, 0, 0);
        SetIKOnFeet(true, *avatar, *input, *memory, *workspace, *output);
        EXPECT_EQ(0, std::memcmp(&held, &Goal(0).m_X, sizeof(trsX))) << delta;
    }
}

TEST_F(AvatarEval, WithoutStabilisationBothFeetGetFullWeightsAndTheSpacing)
{
    rig.human->m_FeetSpacing = 0.1f;
    memory->m_AvatarX.s = _float4(2, 2, 2, 1);
    Goal(0).m_X.t = _float4(-0.1f, 0, 0, 0);
    Goal(1).m_X.t = _float4(0.1f, 0, 0, 0);
    Goal(1).m_X.q = math::normalize(_float4(0, 0.7071f, 0, 0.7071f)); // turned: +z becomes +x
    input->m_IKOnFeet = true;
    for (bool left : {true, false})
        SetIKOnFeet(left, *avatar, *input, *memory, *workspace, *output);
    // The spacing is scaled by both the avatar's scale and the human's. With a human scale of 1, k
    // is 0.2: the left foot moves back along its own z to -0.2, and the right moves forward along
    // its own z, which is world x here, to 0.3.
    const float k = 2.0f * rig.human->m_Scale * 0.1f;
    EXPECT_NEAR(-k, Goal(0).m_X.t.z, 1e-5f);
    EXPECT_NEAR(0.1f + k, Goal(1).m_X.t.x, 1e-4f);
    for (int g = 0; g < 2; ++g)
    {
        EXPECT_EQ(1.0f, Goal(g).m_WeightT);
        EXPECT_EQ(1.0f, Goal(g).m_WeightR);
    }
}

TEST_F(AvatarEval, RetargetClearsWeightsAndInactiveIKOnlyStoresTheFeet)
{
    // Starts from weights of one, so the zeros expected after the retarget prove that it cleared
    // them.
    output->m_HumanPoseOutput->m_LookAtWeight = _float4(1, 1, 1, 1);
    Goal(2).m_WeightT = 1.0f;
    input->m_IKOnFeet = false;
    RetargetFrame();
    EXPECT_EQ(0.0f, Goal(2).m_WeightT);
    EXPECT_EQ(0.0f, output->m_HumanPoseOutput->m_LookAtWeight.x);

    // No active weight, no hints: the pose stays, the feet go to the memory.
    const std::vector<trsX> before(workspace->m_BodySkeletonPose->m_X.Get() + 1,
                                   workspace->m_BodySkeletonPose->m_X.Get() + workspace->m_BodySkeletonPose->m_Count);
    // The two feet get different z values, so storing them the wrong way round would show.
    Goal(0).m_X.t = _float4(1, 2, 3, 0);
    Goal(1).m_X.t = _float4(4, 5, 6, 0);
    Goal(3).m_HintT = _float4(7, 7, 7, 0);
    EvaluateAvatarIK(avatar, input, output, memory, workspace, false);
    EXPECT_EQ(0, std::memcmp(before.data(), workspace->m_BodySkeletonPose->m_X.Get() + 1, before.size() * sizeof(trsX)));
    // Node 0 is left out of the comparison above because it takes the pose's root transform
    // instead of staying as it was.
    EXPECT_EQ(0, std::memcmp(&output->m_HumanPoseOutput->m_RootX, &workspace->m_BodySkeletonPose->m_X[0], sizeof(trsX)));
    EXPECT_EQ(3.0f, memory->m_LeftFootX.t.z);
    EXPECT_EQ(6.0f, memory->m_RightFootX.t.z);
    EXPECT_EQ(7.0f, Goal(3).m_HintT.x);

    // With feet IK the retarget sets full foot weights, and the IK pass clears them after solving.
    input->m_IKOnFeet = true;
    RetargetFrame();
    for (int g = 0; g < 4; ++g)
    {
        EXPECT_EQ(0.0f, Goal(g).m_WeightT);
        EXPECT_EQ(0.0f, Goal(g).m_HintWeightT);
    }
    EXPECT_EQ(0, std::memcmp(&memory->m_LeftFootX, &Goal(0).m_X, sizeof(trsX)));
}

TEST_F(AvatarEval, AnAvatarWithoutAHumanOnlyIntegratesItsRoot)
{
    // Unlike the -1 used in the creation test, index 2 yields a motion output even though root
    // motion is not requested below.
    AvatarConstant* plain = CreateAvatarConstant(rig.skeleton, rig.local, nullptr, nullptr, nullptr, 2, trsX(), alloc);
    AvatarOutput* o = CreateAvatarOutput(plain, false, false, alloc);
    AvatarWorkspace* w = CreateAvatarWorkspace(plain, alloc);
    AvatarMemory* m = CreateAvatarMemory(plain, alloc);
    ASSERT_NE(nullptr, o->m_MotionOutput);
    o->m_MotionOutput->m_DeltaTime = 0.5f;
    o->m_MotionOutput->m_Velocity = _float4(2, 0, 0, 0);
    rig.human->m_Scale = 3.0f; // not applied without a human
    ControllerBindingConstant b;
    b.m_Avatar = plain;
    const AvatarMemory mBefore = *m;
    // EvaluateAvatarX is kept back until after the comparison, which shows that the other four
    // passes leave the memory of such an avatar untouched.
    EvaluateAvatarDX(&b, input, m, w, o);
    EvaluateAvatarRetarget(plain, input, o, m, w, true);
    EvaluateAvatarIK(plain, input, o, m, w, true);
    EvaluateAvatarEnd(plain, input, o, m, w);
    EXPECT_EQ(0, std::memcmp(&mBefore, m, sizeof(AvatarMemory)));
    EvaluateAvatarX(plain, input, o, m, w);
    // Velocity 2 over 0.5 seconds moves the root by 1. The human avatar below shares rig.human, so
    // the same step times the scale of 3 gives 3.
    EXPECT_NEAR(1.0f, m->m_AvatarX.t.x, 1e-6f);

    // With a human the step is scaled.
    Motion().m_DeltaTime = 0.5f;
    Motion().m_Velocity = _float4(2, 0, 0, 0);
    EvaluateAvatarX(avatar, input, output, memory, workspace);
    EXPECT_NEAR(3.0f, memory->m_AvatarX.t.x, 1e-5f);
    DestroyAvatarMemory(m, alloc);
    DestroyAvatarWorkspace(w, alloc);
    DestroyAvatarOutput(o, alloc);
    DestroyAvatarConstant(plain, alloc);
}

TEST_F(AvatarEval, TheEndStepWithoutOutputPosesOnlyTwistsTheWorkPose)
{
    RetargetFrame();
    skeleton::DestroySkeletonPose(output->m_SkeletonPoseOutput, alloc);
    // Null makes the end step skip writing an output pose, and keeps the fixture's teardown from
    // freeing the pose a second time.
    output->m_SkeletonPoseOutput = nullptr;
    EvaluateAvatarEnd(avatar, input, output, memory, workspace);
    skeleton::SkeletonPose* expected = skeleton::CreateSkeletonPose<trsX>(rig.skeleton, alloc);
    skeleton::SkeletonPose* scratch = skeleton::CreateSkeletonPose<trsX>(rig.skeleton, alloc);
    // Taken from the body pose, which holds the retargeted result without twist; the end step puts
    // its twisted copy in the work pose. The comparison is bit for bit, so both sides must go
    // through the same solve.
    skeleton::SkeletonPoseCopy(workspace->m_BodySkeletonPose, expected);
    human::TwistSolve(rig.human, expected, scratch);
    EXPECT_EQ(0, std::memcmp(expected->m_X.Get(), workspace->m_BodySkeletonPoseWork->m_X.Get(), expected->m_Count * sizeof(trsX)));
    skeleton::DestroySkeletonPose(scratch, alloc);
    skeleton::DestroySkeletonPose(expected, alloc);
}

TEST_F(AvatarEval, TransformAndMatrixAssemblyGiveTheSameNodes)
{
    // Uniform scale matters here: an uneven one combined with rotated nodes can produce shear,
    // which a translation, rotation and scale cannot represent. The value survives both calls of
    // RetargetFrame.
    memory->m_AvatarX.s = _float4(1.5f, 1.5f, 1.5f, 1);
    RetargetFrame();
    EvaluateAvatarEnd(avatar, input, output, memory, workspace);
    const std::vector<trsX> trs(output->m_SkeletonPoseOutput->m_X.Get(),
                                output->m_SkeletonPoseOutput->m_X.Get() + output->m_SkeletonPoseOutput->m_Count);
    // The root node carries the integrated root; the body follows it.
    EXPECT_EQ(0, std::memcmp(&memory->m_AvatarX, &trs[0], sizeof(trsX)));

    // Copied by value because Teardown frees the memory. Putting it back gives the matrix run the
    // same root scale and frame state as the transform run.
    const AvatarMemory kept = *memory;
    Teardown();
    CreateEvaluationData(false);
    *memory = kept;
    RetargetFrame();
    EvaluateAvatarEnd(avatar, input, output, memory, workspace);
    ASSERT_NE(nullptr, output->m_SkeletonAffinePoseOutput);
    for (size_t i = 0; i < trs.size(); ++i)
    {
        const trsX back = AffineToTrs(output->m_SkeletonAffinePoseOutput->m_X[i]);
        ExpectNear4(trs[i].t, back.t, 1e-4f);
        ExpectNear4(trs[i].s, back.s, 1e-4f);
        // A quaternion and its negative are the same rotation, and the way back from a matrix may
        // return either, so the sign is aligned before comparing.
        const float s = math::dot(trs[i].q, back.q) < 0 ? -1.0f : 1.0f;
        ExpectNear4(trs[i].q, back.q * s, 1e-4f);
    }
}

TEST(KinetraAvatarMath, AffineToTrsUndoesTrsToAffineAndFallsBackForDegenerateColumns)
{
    trsX x;
    x.t = _float4(1, -2, 3, 0);
    x.q = math::normalize(_float4(0.2f, -0.5f, 0.1f, 0.8f));
    x.s = _float4(2, 0.5f, 3, 1);
    const trsX back = AffineToTrs(math::trsToAffine(x));
    ExpectNear4(x.t, back.t, 1e-5f);
    ExpectNear4(x.s, back.s, 1e-5f);
    ExpectNear4(x.q * (math::dot(x.q, back.q) < 0 ? -1.0f : 1.0f), back.q, 1e-5f);
    math::affineX zero;
    // A column of zero length has no direction to take a rotation from, so the identity rotation
    // is expected, with the zero kept as the x scale.
    zero.c0 = _float4(0, 0, 0, 0);
    const trsX flat = AffineToTrs(zero);
    ExpectNear4(_float4(0, 0, 0, 1), flat.q, 1e-6f);
    EXPECT_EQ(0.0f, flat.s.x);
}

TEST_F(AvatarEval, TheAnimatorsCallingOrderRunsFramesWithoutAllocating)
{
    // Set-up as the Animator does it, then frames in its order: DX, X, retarget, IK, end.
    memory->m_AvatarX.t = _float4(1, 0, 2, 0);
    input->m_DeltaTime = 0.1f;
    input->m_IKOnFeet = true;
    input->m_StabilizeFeet = true;
    // Counted after set-up, so an allocation made inside one of the frames makes the final
    // comparison fail.
    const int allocations = alloc.allocations;
    for (int frame = 0; frame < 5; ++frame)
    {
        human::HumanPose& pose = *output->m_HumanPoseOutput;
        for (int32_t i = 0; i < human::kLastDoF; ++i)
            pose.m_DoFArray[i] = 0.2f * std::sin(0.7f * (float)(i + frame));
        pose.m_RootX.t = _float4(0, 0.95f, 0, 0);
        pose.m_GoalArray[0].m_X.t = _float4(-0.1f, 0.1f, 0.1f * (float)frame, 0);
        pose.m_GoalArray[1].m_X.t = _float4(0.1f, 0.1f, 0.05f, 0);
        Motion().m_DeltaTime = 0.1f;
        // Written anew in each frame because DX adds its correction to it. X integrates the
        // velocity, so it has to follow DX or the correction would be lost.
        Motion().m_Velocity = _float4(0, 0, 1, 0);
        Motion().m_PivotFactor = 1.0f;
        EvaluateAvatarDX(&binding, input, memory, workspace, output);
        EvaluateAvatarX(avatar, input, output, memory, workspace);
        EvaluateAvatarRetarget(avatar, input, output, memory, workspace, true);
        EvaluateAvatarIK(avatar, input, output, memory, workspace, true);
        EvaluateAvatarEnd(avatar, input, output, memory, workspace);
        // Cleared by the caller once the first frame is complete; from then on DX applies the
        // pivot correction.
        memory->m_FirstEval = false;
        for (uint32_t n = 0; n < output->m_SkeletonPoseOutput->m_Count; ++n)
        {
            const trsX& x = output->m_SkeletonPoseOutput->m_X[n];
            ASSERT_TRUE(std::isfinite(x.t.x) && std::isfinite(x.t.y) && std::isfinite(x.q.w)) << frame << " " << n;
        }
    }
    EXPECT_EQ(allocations, alloc.allocations);
    EXPECT_GT(memory->m_AvatarX.t.z, 2.3f); // five steps of 0.1 forward, scaled, corrected toward the pivot
}

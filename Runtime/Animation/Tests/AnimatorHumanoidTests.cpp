/*
 * Exercises the Animator on humanoid and generic rigs: root motion, IK goals, body and bone
 * access, target matching, playback, read-outs and layered IK. Most tests build a rig, attach an
 * Animator, give it motion through a RootVelocityMixer or a rest controller, step it with
 * UpdateWithDelta, and compare transforms and getters. Callbacks go through shared message tables,
 * so a test that needs them calls UseProbeHandlers first and adds a probe whose support mask
 * selects the message path; the fixture's TearDown rebuilds the tables afterwards. The last test
 * drives whole director frames instead of a single Animator, since it checks the order of writes
 * between two Animators.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Tests/AnimatorHumanoidFixture.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/BlendTree.h"
#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Controller.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Animation/kinetra/StateMachine.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableController.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
using AnimatorHumanoid = animatortest::AnimatorHumanoidTest;

// Searches the body bone table by name and returns the index, which is the numbering
// GetBoneTransform and SetBoneLocalRotation take. An unknown name gives -1, and GetBoneTransform
// answers null for -1, so a misspelt name would also satisfy a check that expects null.
int HumanBoneNumber(const char* name)
{
    for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
        if (HumanTrait::Body::GetBoneName(bone) == name)
            return bone;
    return -1;
}

// The tolerance bounds each axis by itself, not the distance between the points. Failures are
// reported at the lines of this helper, so the caller has to be found from the test's name and the
// printed values.
void ExpectNearVector(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

/// A turn about y by the angle in radians.
Quaternionf YTurn(float radians)
{
    // A quaternion holds the sine and cosine of half the angle, so the result has unit length
    // whatever the angle: a quarter turn gives y = w = 0.7071.
    return Quaternionf(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}

// For unit quaternions the result is 1 when they are equal and -1 when one is the negated other,
// which is still the same rotation. A caller that accepts either sign takes the absolute value
// first.
float QuaternionDot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
}

// Root motion.

TEST_F(AnimatorHumanoid, RootMotionIsTurnedAndScaledByTheRootAndAHumansScale)
{
    Orvel::GameObject& rig = Rig();
    Transform& root = rig.GetComponentTransform();
    // A quarter turn about y carries +z onto +x and the scale of 2 doubles it, so the mixer's (0,
    // 0, 1) has to come out as a delta of (2, 0, 0).
    root.SetLocalRotation(YTurn(1.5707964f));
    root.SetLocalScale(Vector3f(2, 2, 2));
    Animator& generic = AddAnimator(rig, nullptr, &RootMotionAvatar());
    animatortest::RootVelocityMixer& mixer = VelocityGraph(generic);
    // A frame's delta of (0, 0, 1) over 0.1 s.
    mixer.velocity = math::_float4(0, 0, 1, 0);
    // The mixer's own deltaTime stays at 1, so the velocity it reports counts as the displacement
    // of the whole frame, not as a rate to be multiplied by 0.1.
    generic.UpdateWithDelta(0.1f);
    ASSERT_TRUE(generic.IsInitialized());
    ExpectNearVector(Vector3f(2, 0, 0), generic.GetDeltaPosition(), 1e-4f);
    // Velocity is the delta divided by the frame time, 2 / 0.1 = 20. The tolerance is ten times
    // that of the delta because dividing by 0.1 magnifies the error by the same factor.
    ExpectNearVector(Vector3f(20, 0, 0), generic.GetVelocity(), 1e-3f);

    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    // Written into the built avatar before the Animator is added. This rig is given no turn or
    // scale here, so the human scale alone accounts for a delta of 1 becoming 0.5.
    avatar->GetAsset()->m_Human->m_Scale = 0.5f;
    Animator& humanoid = AddAnimator(human, nullptr, avatar);
    animatortest::RootVelocityMixer& humanMixer = VelocityGraph(humanoid);
    humanMixer.velocity = math::_float4(0, 0, 1, 0);
    humanoid.UpdateWithDelta(0.1f);
    ASSERT_TRUE(humanoid.IsInitialized());
    ExpectNearVector(Vector3f(0, 0, 0.5f), humanoid.GetDeltaPosition(), 1e-4f);
}

// The builtin move message passes its RootMotionData by reference, and didApply is the receiver's
// answer. When it comes back true the Animator leaves the transform where it is, here at the
// origin; when nobody sets it the Animator places the transform itself.
TEST_F(AnimatorHumanoid, APhysicsHandlerTakesTheBuiltinMotionElseTheTransformFollowsTheAvatarRoot)
{
    UseProbeHandlers();
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, nullptr, &RootMotionAvatar());
    animator.SetApplyRootMotion(true);
    // With a support mask of 0 the probe does not count as an OnAnimatorMove receiver, so the
    // update takes the builtin path. The builtin handler still reaches it, because it is
    // registered for the Component class and picks out the JournalComponent.
    Probe(rig, 0);
    animatortest::RootVelocityMixer& mixer = VelocityGraph(animator);
    mixer.velocity = math::_float4(1, 0, 0, 0);
    RootMotionData received;
    int calls = 0;
    OnMoveBuiltin() = [&](RootMotionData& data) {
        // Copied before didApply is set, so that the copy shows the flag as the Animator sent it;
        // the check for false below relies on this order.
        received = data;
        ++calls;
        data.didApply = true;
    };
    Transform& root = rig.GetComponentTransform();
    animator.UpdateWithDelta(0.1f);
    ASSERT_EQ(1, calls);
    ExpectNearVector(animator.GetDeltaPosition(), received.deltaPosition, 1e-6f);
    ExpectNearVector(Vector3f(1, 0, 0), received.deltaPosition, 1e-5f);
    EXPECT_NEAR(1.0f, received.targetRotation.w, 1e-5f);
    EXPECT_EQ(animator.GetGravityWeight(), received.gravityWeight);
    EXPECT_FALSE(received.didApply);
    ExpectNearVector(Vector3f(0, 0, 0), root.GetPosition(), 1e-6f);

    // Nobody applies it: the transform goes to the avatar root after the frame's motion.
    OnMoveBuiltin() = nullptr;
    // The transform ends at 1 and not at 2: the first frame's motion, which the handler claimed
    // without moving anything, is not made up for in the second.
    animator.UpdateWithDelta(0.1f);
    ExpectNearVector(Vector3f(1, 0, 0), root.GetPosition(), 1e-5f);

    // A rect transform in the bound hierarchy and a root at rest: left alone.
    mixer.velocity = math::_float4(0, 0, 0, 0);
    // The flag is set by hand in the bound data, so the rig needs no real rect transform. Both
    // halves ask for x = 5 at zero velocity and differ in this flag: while it is set the transform
    // stays at 1, once it is cleared it goes to 5.
    animator.GetBindingsDataSet().m_GenericBindingConstant->hasRectTransform = true;
    animator.SetAvatarPosition(Vector3f(5, 0, 0));
    animator.UpdateWithDelta(0.1f);
    ExpectNearVector(Vector3f(1, 0, 0), root.GetPosition(), 1e-5f);
    animator.GetBindingsDataSet().m_GenericBindingConstant->hasRectTransform = false;
    animator.SetAvatarPosition(Vector3f(5, 0, 0));
    animator.UpdateWithDelta(0.1f);
    ExpectNearVector(Vector3f(5, 0, 0), root.GetPosition(), 1e-5f);
}

// With an OnAnimatorMove receiver present the Animator does not move the transform by itself. The
// motion is applied when the handler calls ApplyBuiltinRootMotion while the message is being
// delivered.
TEST_F(AnimatorHumanoid, AnOnAnimatorMoveHandlerTakesTheMotionAndMayApplyItFromInside)
{
    UseProbeHandlers();
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, nullptr, &RootMotionAvatar());
    animator.SetApplyRootMotion(true);
    Probe(rig, Orvel::kSupportsAnimatorMove);
    ASSERT_TRUE(animator.SupportsOnAnimatorMove());
    animatortest::RootVelocityMixer& mixer = VelocityGraph(animator);
    mixer.velocity = math::_float4(1, 0, 0, 0);
    // The message handlers are lambdas without captures, so they reach the test's state through
    // statics. Statics outlive the test, which is why both are assigned again before use and the
    // pointer is cleared at the end.
    static Animator* s_Mover = nullptr;
    static bool s_ApplyInside = false;
    s_Mover = &animator;
    // UseProbeHandlers has already set m_RebuiltMessages, so TearDown brings the engine's tables
    // back after this second rebuild too.
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Component::kClassID, kAnimatorMove,
            [](void* receiver, int, MessageData&) {
                if (s_ApplyInside && dynamic_cast<JournalComponent*>(static_cast<Object*>(receiver)) != nullptr)
                    s_Mover->ApplyBuiltinRootMotion();
            },
            0);
    });
    Transform& root = rig.GetComponentTransform();
    s_ApplyInside = false;
    animator.UpdateWithDelta(0.1f);
    // The script took the motion and did nothing with it.
    ExpectNearVector(Vector3f(0, 0, 0), root.GetPosition(), 1e-6f);
    // The next frame moves the transform by its own delta of 1. If the motion ignored in the frame
    // before were still pending, x would end at 2.
    s_ApplyInside = true;
    animator.UpdateWithDelta(0.1f);
    ExpectNearVector(Vector3f(1, 0, 0), root.GetPosition(), 1e-5f);
    // Outside the move step the same call does nothing.
    animator.SetAvatarPosition(Vector3f(7, 0, 0));
    animator.ApplyBuiltinRootMotion();
    ExpectNearVector(Vector3f(1, 0, 0), root.GetPosition(), 1e-5f);
    s_Mover = nullptr;
}

// IK goals, body and bones.

TEST_F(AnimatorHumanoid, GoalsAreSetOnlyInsideTheIKPassAndReachTheFollowingIKJob)
{
    UseProbeHandlers();
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    Probe(human, Orvel::kSupportsAnimatorIK);
    // OnIK is still empty, so this update sets no goals. It leaves an evaluated pose behind, from
    // which the foot position and the stored goal are read below.
    animator.UpdateWithDelta(0.1f);
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_TRUE(animator.IsHuman());
    // A direct view of the evaluated goals. It tells a write that was really refused from a getter
    // that merely answers zero outside the pass.
    const kinetra::human::HumanPose& pose = *animator.GetAvatarDataSet().m_AvatarOutput->m_HumanPoseOutput;

    // Outside the pass nothing is read or written.
    EXPECT_FALSE(animator.IsInIKPass());
    const math::_float4 before = pose.m_GoalArray[0].m_X.t;
    animator.SetGoalPosition(0, Vector3f(9, 9, 9));
    EXPECT_EQ(before.x, pose.m_GoalArray[0].m_X.t.x);
    EXPECT_EQ(Vector3f(0, 0, 0), animator.GetGoalPosition(0));
    EXPECT_EQ(0.0f, animator.GetGoalWeightPosition(0));
    EXPECT_EQ(1.0f, animator.GetGoalRotation(0).w);

    Transform* foot = FindTransformWithName(&human.GetComponentTransform(), "B_LeftFoot");
    ASSERT_NE(nullptr, foot);
    // The goal lies about 0.11 from the foot's present position, well beyond the 0.02 allowed at
    // the end, so a foot that IK never moved cannot pass.
    const Vector3f target = foot->GetPosition() + Vector3f(0.0f, 0.1f, 0.05f);
    const Quaternionf turn = YTurn(0.5f);
    int calls = 0;
    OnIK() = [&](int layer) {
        ++calls;
        EXPECT_EQ(0, layer);
        EXPECT_TRUE(animator.IsInIKPass());
        animator.SetGoalPosition(0, target);
        animator.SetGoalWeightPosition(0, 1.0f);
        ExpectNearVector(target, animator.GetGoalPosition(0), 1e-6f);
        EXPECT_EQ(1.0f, animator.GetGoalWeightPosition(0));
        // Goal 0 is left alone from here on because the foot check after the update depends on it.
        // The other round trips use goals 1 and 3 and hint 2, and no other goal gets a position
        // weight.
        animator.SetGoalRotation(1, turn);
        // The absolute value lets either sign pass, since q and -q are the same turn.
        EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(turn, animator.GetGoalRotation(1))), 1e-5f);
        animator.SetHintPosition(2, Vector3f(1, 2, 3));
        EXPECT_EQ(Vector3f(1, 2, 3), animator.GetHintPosition(2));
        animator.SetHintWeightPosition(2, 0.25f);
        EXPECT_EQ(0.25f, animator.GetHintWeightPosition(2));
        animator.SetGoalWeightRotation(3, 0.5f);
        EXPECT_EQ(0.5f, animator.GetGoalWeightRotation(3));
        // Indices outside 0-3, compared unsigned, are refused.
        for (int bad : {4, -1})
        {
            animator.SetGoalPosition(bad, Vector3f(5, 5, 5));
            EXPECT_EQ(Vector3f(0, 0, 0), animator.GetGoalPosition(bad));
            EXPECT_EQ(1.0f, animator.GetGoalRotation(bad).w);
            EXPECT_EQ(0.0f, animator.GetHintWeightPosition(bad));
        }
        // Taken by value before the change, so the old weights survive for the comparison. The
        // body weight lives in y; x, z and w belong to other settings and have to keep their
        // values.
        const math::_float4 lookAt = animator.GetAvatarDataSet().m_AvatarOutput->m_HumanPoseOutput->m_LookAtWeight;
        animator.SetLookAtBodyWeight(0.75f);
        const math::_float4 after = animator.GetAvatarDataSet().m_AvatarOutput->m_HumanPoseOutput->m_LookAtWeight;
        EXPECT_EQ(lookAt.x, after.x);
        EXPECT_EQ(0.75f, after.y);
        EXPECT_EQ(lookAt.z, after.z);
        EXPECT_EQ(lookAt.w, after.w);
        animator.SetLookAtPosition(Vector3f(0, 2, 1));
    };
    animator.UpdateWithDelta(0.1f);
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(animator.IsInIKPass());
    // The IK job after the callback moved the foot to its goal.
    ExpectNearVector(target, foot->GetPosition(), 0.02f);
    // The handler is a static std::function that holds references to this test's locals, so it has
    // to be emptied before they go out of scope.
    OnIK() = nullptr;
}

// The body and bone calls depend on the avatar being human, so they run here between updates, with
// no probe and no callback. The generic half pins down the neutral answers: identity, zero and
// null, with writes dropped.
TEST_F(AnimatorHumanoid, BodyAndBonesNeedAHumanAvatarButNotTheIKPass)
{
    Animator& generic = AddAnimator(Rig(), &RestController(), &RigAvatar());
    generic.UpdateWithDelta(0.1f);
    EXPECT_EQ(1.0f, generic.GetBodyRotation().w);
    EXPECT_EQ(Vector3f(0, 0, 0), generic.GetBodyPosition());
    generic.SetBodyPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(0, 0, 0), generic.GetBodyPosition());
    EXPECT_EQ(nullptr, generic.GetBoneTransform(HumanBoneNumber("LeftFoot")));
    // Starts at 3 so that reading 0 afterwards proves the call resets the value even when it
    // answers false.
    float muscle = 3.0f;
    EXPECT_FALSE(generic.GetMuscleValue(1, &muscle));
    EXPECT_EQ(0.0f, muscle);

    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.UpdateWithDelta(0.1f);
    animator.SetBodyPosition(Vector3f(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(Vector3f(0.5f, 1.0f, 0.0f), animator.GetBodyPosition());
    const Quaternionf turn = YTurn(0.3f);
    animator.SetBodyRotation(turn);
    EXPECT_NEAR(1.0f, QuaternionDot(turn, animator.GetBodyRotation()), 1e-5f);

    Transform* foot = FindTransformWithName(&human.GetComponentTransform(), "B_LeftFoot");
    EXPECT_EQ(foot, animator.GetBoneTransform(HumanBoneNumber("LeftFoot")));
    EXPECT_TRUE(animator.IsBoneTransform(foot));
    EXPECT_FALSE(animator.IsBoneTransform(&Rig("Other").GetComponentTransform()));
    EXPECT_FALSE(animator.IsBoneTransform(nullptr));
    // A finger the rig does not have, and numbers outside the table.
    for (int bone : {30, -1, 99})
        EXPECT_EQ(nullptr, animator.GetBoneTransform(bone)) << bone;
    const kinetra::skeleton::SkeletonPose* workspacePose = animator.GetAvatarDataSet().m_AvatarWorkspace->m_BodySkeletonPose;
    ASSERT_NE(nullptr, workspacePose);
    // A snapshot of the rotations before a bone the rig lacks is set. Comparing w node by node
    // afterwards is meant to catch a write that landed on some other node.
    std::vector<math::_float4> rotations;
    for (uint32_t i = 0; i < workspacePose->m_Count; ++i)
        rotations.push_back(workspacePose->m_X[i].q);
    animator.SetBoneLocalRotation(30, turn);
    for (uint32_t i = 0; i < workspacePose->m_Count; ++i)
        EXPECT_EQ(rotations[i].w, workspacePose->m_X[i].q.w) << i;
    // The human bone number is not an index into the pose; GetBoneId translates it to the skeleton
    // node. The check for a negative result comes first because the node is then used as an array
    // index.
    const int node = HumanTrait::GetBoneId(*avatar, HumanBoneNumber("LeftFoot"));
    ASSERT_GE(node, 0);
    animator.SetBoneLocalRotation(HumanBoneNumber("LeftFoot"), turn);
    EXPECT_EQ(turn.y, workspacePose->m_X[node].q.y);
    // Muscles of a human avatar exist; without a sample their value reads 0.
    muscle = 3.0f;
    // Muscles are looked up by the CRC32 of their curve name, not by their number: the hash for
    // curve 50 is found, while a plain 1 is refused below.
    EXPECT_TRUE(animator.GetMuscleValue((int)kinetra::processCRC32(kinetra::animation::GetMuscleCurveName(50)), &muscle));
    EXPECT_EQ(0.0f, muscle);
    EXPECT_FALSE(animator.GetMuscleValue(1, &muscle));
}

// Target matching.

TEST_F(AnimatorHumanoid, MatchWindowsFollowTheLoopAndTheRequestsRefuseQuietly)
{
    AnimatorController& controller = RestController();
    Animator& animator = AddAnimator(Rig(), &controller);
    ASSERT_TRUE(animator.IsInitialized());
    kinetra::statemachine::StateMachineMemory* memory = animator.GetControllerPlayable()->GetStateMachineMemory(0);
    ASSERT_NE(nullptr, memory);
    const MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 1.0f};
    struct Case
    {
        // previous is the state's normalized time, whose whole part counts the loops done. start
        // and end are fractions of a loop as the caller passes them; begin and finish are the
        // window expected on the running time.
        float previous, start, end, begin, finish;
    };
    // A window still ahead stays in the current loop: at 1.1, 0.2 to 0.5 becomes 1.2 to 1.5.
    // Inside the window the match begins now, so 1.3 gives 1.3 to 1.5. A window already passed
    // moves on a loop, so 1.6 gives 2.2 to 2.5. An end smaller than the start lies in the
    // following loop: 0.8 to 0.2 becomes 0.8 to 1.2.
    for (const Case& c : {Case{1.1f, 0.2f, 0.5f, 1.2f, 1.5f}, Case{1.3f, 0.2f, 0.5f, 1.3f, 1.5f},
                          Case{1.6f, 0.2f, 0.5f, 2.2f, 2.5f}, Case{0.1f, 0.8f, 0.2f, 0.8f, 1.2f},
                          Case{2.5f, 0.3f, 0.6f, 2.5f, 2.6f}, Case{2.7f, 0.3f, 0.6f, 3.3f, 3.6f}})
    {
        SCOPED_TRACE(c.previous);
        // Written straight into the state machine's memory, which places the state at any point of
        // any loop without running frames to get there.
        memory->m_CurrentStatePreviousTime = c.previous;
        animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, c.start, c.end);
        ASSERT_TRUE(animator.IsMatchingTarget());
        // A second request while one runs is ignored.
        animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, 0.9f, 0.95f);
        AnimatorStateInfo info = {};
        animator.GetAnimatorStateInfo(0, kCurrentState, info);
        EXPECT_TRUE(animator.IsInMatchTargetState());
        EXPECT_FALSE(animator.ShouldInterruptMatchTarget());
        EXPECT_NEAR(c.begin, animator.GetMatchStartTime(), 1e-5f);
        EXPECT_NEAR(c.finish, animator.GetAvatarDataSet().m_AvatarInput->m_TargetTime, 1e-5f);
        // With false the match is dropped at once. Without this the next case's request would be
        // ignored as a second one, and the window of the case before would be checked again.
        animator.InterruptMatchTarget(false);
        EXPECT_FALSE(animator.IsMatchingTarget());
    }

    // A zero rotation is stored as the identity; targets outside 0-5 are refused.
    memory->m_CurrentStatePreviousTime = 0.0f;
    // At time 0 the window 0.2 to 0.5 is still ahead, so the index alone causes the refusal: the
    // same arguments with target 3 are accepted below.
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 6, mask, 0.2f, 0.5f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), -1, mask, 0.2f, 0.5f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 0), 3, mask, 0.2f, 0.5f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    EXPECT_EQ(3, animator.GetAvatarDataSet().m_AvatarInput->m_TargetIndex);
    animator.InterruptMatchTarget(false);

    // A transition on layer 0 refuses the request.
    memory->m_InTransition = true;
    // The same request would be accepted at this time outside a transition, so the flag is what
    // refuses it.
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, 0.2f, 0.5f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    memory->m_InTransition = false;

    // A state that does not loop refuses a window that has passed.
    controller.GetAsset()->m_StateMachineArray[0]->m_StateConstantArray[0]->m_Loop = false;
    // At 0.6 the window has passed. A looping state would move it to 1.2 to 1.5, but without a
    // loop it never comes round again. At 0.1 it is still ahead, and the same state accepts the
    // request.
    memory->m_CurrentStatePreviousTime = 0.6f;
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, 0.2f, 0.5f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    memory->m_CurrentStatePreviousTime = 0.1f;
    animator.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, 0.2f, 0.5f);
    EXPECT_TRUE(animator.IsMatchingTarget());

    // Without the Animator's own controller playable nothing matches.
    Animator& idle = AddAnimator(Rig("Idle"), nullptr);
    idle.MatchTarget(Vector3f(1, 0, 0), Quaternionf::identity(), 0, mask, 0.2f, 0.5f);
    EXPECT_FALSE(idle.IsMatchingTarget());
    EXPECT_FALSE(idle.IsInMatchTargetState());
}

TEST_F(AnimatorHumanoid, AMatchWaitsForItsStartAndEndsWhenTheFrameCoversTheRemainingTime)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.SetApplyRootMotion(true);
    // A step of 0 evaluates the controller once, so the request below meets a current state, while
    // the normalized time stays at 0 for the frames counted in the loop.
    animator.UpdateWithDelta(0.0f);
    ASSERT_TRUE(animator.IsInitialized());
    // The vector weighs the position per axis and the last number weighs the rotation; at 0 the
    // identity passed as target rotation exerts no pull.
    const MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 0.0f};
    animator.MatchTarget(Vector3f(0, 0, 2), Quaternionf::identity(), 0, mask, 0.5f, 0.8f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    // Also the loop's stop flag: negative means the match is still running. If it never ended
    // within the nine frames, the -1 would fail the comparison with 0.7 below.
    float ended = -1.0f;
    for (int frame = 1; frame <= 9 && ended < 0.0f; ++frame)
    {
        animator.UpdateWithDelta(0.1f);
        AnimatorStateInfo info = {};
        animator.GetAnimatorStateInfo(0, kCurrentState, info);
        // Repeatedly adding 0.1 in floats can land just below 0.5. The slack counts such a frame
        // as having reached the start, where motion is expected.
        if (info.normalizedTime < 0.5f - 1e-4f)
            EXPECT_EQ(Vector3f(0, 0, 0), animator.GetDeltaPosition()) << info.normalizedTime;
        else
            EXPECT_GT(animator.GetDeltaPosition().z, 0.0f) << info.normalizedTime;
        if (!animator.IsMatchingTarget())
            ended = info.normalizedTime;
    }
    // The step whose delta over the length reaches the remaining time 0.8 - 0.7.
    EXPECT_NEAR(0.7f, ended, 0.01f);
    // The ending step covers whatever distance is left, so the root already stands on its target
    // at 0.7, ahead of the window's end at 0.8.
    EXPECT_NEAR(2.0f, human.GetComponentTransform().GetPosition().z, 0.01f);
}

TEST_F(AnimatorHumanoid, InterruptingWithCompletionSnapsTheRestAndARotationMatchKeepsTheTranslation)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.SetApplyRootMotion(true);
    animator.UpdateWithDelta(0.0f);
    const MatchTargetWeightMask position = {Vector3f(1, 1, 1), 0.0f};
    // The window runs to 0.9, so one frame of 0.1 covers just part of the 3 units. That leaves a
    // remainder for the interruption to complete.
    animator.MatchTarget(Vector3f(0, 0, 3), Quaternionf::identity(), 0, position, 0.0f, 0.9f);
    animator.UpdateWithDelta(0.1f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    EXPECT_LT(human.GetComponentTransform().GetPosition().z, 2.0f);
    // With true the remaining distance is still travelled: the update that follows brings the root
    // to 3 and ends the match, long before the window's end.
    animator.InterruptMatchTarget(true);
    animator.UpdateWithDelta(0.1f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    EXPECT_NEAR(3.0f, human.GetComponentTransform().GetPosition().z, 0.01f);

    // Rotation only.
    const MatchTargetWeightMask rotation = {Vector3f(0, 0, 0), 1.0f};
    const Quaternionf turn = YTurn(1.0f);
    // The position weights are zero, so the target (5, 5, 5) must have no effect and z must stay
    // at 3. The window reaches far past the next frame, so that frame shows a turn under way, with
    // w below 1.
    animator.MatchTarget(Vector3f(5, 5, 5), turn, 0, rotation, 0.0f, 0.95f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    animator.UpdateWithDelta(0.1f);
    EXPECT_EQ(Vector3f(0, 0, 0), animator.GetDeltaPosition());
    EXPECT_LT(animator.GetDeltaRotation().w, 1.0f);
    EXPECT_NEAR(3.0f, human.GetComponentTransform().GetPosition().z, 0.01f);
}

// A step's progress is measured as its delta over the state's length. With both at 0 that is 0 /
// 0, which is NaN in float arithmetic and would spread into the delta and the transform; the
// isfinite checks look for exactly that.
TEST_F(AnimatorHumanoid, AMatchOnAStateOfLengthZeroCompletesWithFiniteMotion)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.SetApplyRootMotion(true);
    animator.UpdateWithDelta(0.0f);
    kinetra::statemachine::StateMachineMemory* memory = animator.GetControllerPlayable()->GetStateMachineMemory(0);
    const MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 1.0f};
    animator.MatchTarget(Vector3f(0, 0, 1), YTurn(0.5f), 0, mask, 0.0f, 0.5f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    // The current state reports a length of 0; the passes run at delta 0 without evaluating the controller.
    memory->m_CurrentStateDuration = 0.0f;
    // UpdateWithDelta would evaluate the controller and could replace the zero length just
    // written. The passes are therefore run directly on a job built by hand, with a playable
    // controller ticked by 0.
    PlayableController controller;
    controller.Tick(0.0f);
    const DirectorJob job{&controller, &animator, 0, animator.GetBoundPlayable(), 0};
    Animator::UpdateAvatars(&job, 1, true, true, false);
    EXPECT_FALSE(animator.IsMatchingTarget());
    const Vector3f delta = animator.GetDeltaPosition();
    EXPECT_TRUE(std::isfinite(delta.x) && std::isfinite(delta.y) && std::isfinite(delta.z));
    EXPECT_TRUE(std::isfinite(animator.GetDeltaRotation().w));
    const Vector3f position = human.GetComponentTransform().GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.z));
}

TEST_F(AnimatorHumanoid, TargetsReportTheGoalOffsetOnlyForHandsAndFeet)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.UpdateWithDelta(0.0f);
    // The target has to be chosen before the update that evaluates it. Switching to target 1
    // later, with no update in between, then reads the same stored rotation without the offset.
    animator.SetTarget(3, 0.5f);
    animator.UpdateWithDelta(0.1f);
    const Quaternionf withOffset = animator.GetTargetRotation();
    // Target 1 (the body) reads the stored rotation itself; the index changes without an evaluation.
    animator.SetTarget(1, 0.5f);
    const Quaternionf stored = animator.GetTargetRotation();
    // Target 3 takes the offset of goal 1, as target and goal numbers differ by 2 here. The offset
    // is normalized and multiplied on the right of the stored rotation; quaternion products do not
    // commute, so the order matters.
    const math::_float4 offset = math::normalize(kinetra::human::HumanGetGoalOrientationOffset(1));
    const math::_float4 expected = math::quatMul(math::_float4(stored.x, stored.y, stored.z, stored.w), offset);
    EXPECT_NEAR(expected.x, withOffset.x, 1e-5f);
    EXPECT_NEAR(expected.y, withOffset.y, 1e-5f);
    EXPECT_NEAR(expected.z, withOffset.z, 1e-5f);
    EXPECT_NEAR(expected.w, withOffset.w, 1e-5f);
    // Targets outside 0-5 are refused.
    animator.SetTarget(9, 0.5f);
    animator.SetTarget(-1, 0.5f);
    // Still the 1 set above, so neither refused request has touched the stored index.
    EXPECT_EQ(1, animator.GetAvatarDataSet().m_AvatarInput->m_TargetIndex);
}

TEST_F(AnimatorHumanoid, AnOptimisedHierarchyAnswersOnlyItsExposedTransforms)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    // Looked up before a second B_LeftFoot is added. Afterwards the name occurs twice in the
    // hierarchy, and a search by name could return either one.
    Transform* deepFoot = FindTransformWithName(&human.GetComponentTransform(), "B_LeftFoot");
    ASSERT_NE(nullptr, deepFoot);
    // A transform left directly below the avatar root (the hips) for the foot, as the optimisation exposes it.
    Transform* hips = FindTransformWithName(&human.GetComponentTransform(), "B_Hips");
    ASSERT_NE(nullptr, hips);
    Transform& exposedFoot = HumanChild("B_LeftFoot", *hips, Vector3f(0, 0, 0));
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    // From here bones are answered from the transforms exposed directly below the avatar root. The
    // deep foot is still in the scene with the right name, yet it no longer counts as a bone.
    animator.SetHasTransformHierarchy(false);
    animator.UpdateWithDelta(0.0f);
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_EQ(&exposedFoot, animator.GetBoneTransform(HumanBoneNumber("LeftFoot")));
    // B_Hips exists, but it is the avatar root itself and not a transform exposed below it, so
    // there is nothing to answer.
    EXPECT_EQ(nullptr, animator.GetBoneTransform(HumanBoneNumber("Hips")));
    EXPECT_TRUE(animator.IsBoneTransform(&exposedFoot));
    EXPECT_FALSE(animator.IsBoneTransform(deepFoot));
}

TEST_F(AnimatorHumanoid, PlaybackPlacesTheRootWithoutSendingOnAnimatorMove)
{
    UseProbeHandlers();
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController());
    animator.SetApplyRootMotion(true);
    Probe(rig, Orvel::kSupportsAnimatorMove);
    // Static because the handler captures nothing, and set to 0 on a separate line because the
    // initializer runs just once, even if the test is repeated in the same process.
    static int s_MoveCalls = 0;
    s_MoveCalls = 0;
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            ClassTraits_Component::kClassID, kAnimatorMove,
            [](void* receiver, int, MessageData&) {
                if (dynamic_cast<JournalComponent*>(static_cast<Object*>(receiver)) != nullptr)
                    ++s_MoveCalls;
            },
            0);
    });
    Transform& root = rig.GetComponentTransform();
    animator.StartRecording(0);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Each recorded frame gets its own x of 0, 1 or 2, so the position that playback restores
        // tells which frame it came from.
        root.SetPosition(Vector3f((float)frame, 0.0f, 0.0f));
        animator.UpdateWithDelta(0.1f);
    }
    EXPECT_EQ(3, s_MoveCalls);
    animator.StopRecording();
    animator.StartPlayback();
    // Playback time counts from the first recorded frame, so 0.1 falls on the second one, recorded
    // at x = 1.
    animator.SetPlaybackTime(0.1f);
    // Far from all recorded positions, so ending at 1 proves that playback placed the root and did
    // not just leave it where it was.
    root.SetPosition(Vector3f(50.0f, 0.0f, 0.0f));
    animator.UpdateWithDelta(0.0f);
    EXPECT_EQ(3, s_MoveCalls);
    ExpectNearVector(Vector3f(1, 0, 0), root.GetPosition(), 1e-5f);
}

TEST_F(AnimatorHumanoid, ReadOutsAreNeutralUntilInitializedAndThenReachTheAvatarData)
{
    Animator& idle = AddAnimator(Rig("Idle", false), &RestController());
    ASSERT_FALSE(idle.IsInitialized());
    EXPECT_EQ(Vector3f(1, 1, 1), idle.GetAvatarScale());
    EXPECT_EQ(0.0f, idle.GetPivotWeight());
    EXPECT_EQ(0.0f, idle.GetFeetPivotActive());
    // Without effect before initialization: the getter goes on answering false, while the same
    // call on the initialized Animator below does stick.
    idle.SetStabilizeFeet(true);
    EXPECT_FALSE(idle.GetStabilizeFeet());
    EXPECT_EQ(1.0f, idle.GetTargetRotation().w);

    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    // Set before the Animator is added. No update runs in this test, so the scale read below is
    // available from initialization alone.
    human.GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    ASSERT_TRUE(animator.IsInitialized());
    ExpectNearVector(Vector3f(2, 2, 2), animator.GetAvatarScale(), 1e-5f);
    EXPECT_EQ(animator.GetAvatarDataSet().m_AvatarMemory->m_PivotWeight, animator.GetPivotWeight());
    animator.SetFeetPivotActive(0.25f);
    EXPECT_EQ(0.25f, animator.GetFeetPivotActive());
    animator.SetStabilizeFeet(true);
    EXPECT_TRUE(animator.GetStabilizeFeet());
    animator.SetLayersAffectMassCenter(true);
    EXPECT_TRUE(animator.GetLayersAffectMassCenter());
    EXPECT_EQ(avatar->GetHumanScale(), animator.GetHumanScale());
    EXPECT_EQ(avatar->GetLeftFeetBottomHeight(), animator.GetLeftFeetBottomHeight());
    EXPECT_EQ(avatar->GetRightFeetBottomHeight(), animator.GetRightFeetBottomHeight());
    EXPECT_TRUE(animator.IsOptimizable());
}

TEST_F(AnimatorHumanoid, AMatchEndsWithoutCorrectionWhenTheOwnControllerIsGone)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    animator.SetApplyRootMotion(true);
    animator.UpdateWithDelta(0.0f);
    const MatchTargetWeightMask mask = {Vector3f(1, 1, 1), 1.0f};
    animator.MatchTarget(Vector3f(0, 0, 4), Quaternionf::identity(), 0, mask, 0.0f, 0.5f);
    ASSERT_TRUE(animator.IsMatchingTarget());
    // A script binds another graph: the Animator's own controller playable is destroyed.
    VelocityGraph(animator);
    ASSERT_EQ(nullptr, animator.GetControllerPlayable());
    // The new graph's velocity is zero, so a delta other than zero could come just from the match
    // still pulling towards z = 4. The window is open from time 0, so the match cannot be merely
    // waiting.
    animator.UpdateWithDelta(0.1f);
    EXPECT_FALSE(animator.IsMatchingTarget());
    EXPECT_EQ(Vector3f(0, 0, 0), animator.GetDeltaPosition());
}

namespace
{
/// A controller of layerCount layers, each with a state machine of its own
/// whose one state plays clip; only layer ikLayer asks for an IK pass.
AnimatorController& LayeredController(AnimatorController& controller, AnimationClip& clip, uint32_t layerCount,
                                      uint32_t ikLayer)
{
    using namespace kinetra;
    using namespace kinetra::animation;
    using namespace kinetra::statemachine;
    // The constants are built from the controller's own allocator, whereas the two vectors below
    // are scratch lists of pointers needed until the controller constant is created.
    memory::Allocator& alloc = controller.GetAllocator();
    const uint32_t type = kValueFloat;
    ValueArrayConstant* values = CreateValueArrayConstant(&type, 1, alloc);
    values->m_ValueArray[0].m_ID = processCRC32("Lift");
    ValueArray* defaults = CreateValueArray(values, alloc);
    std::vector<StateMachineConstant*> machines;
    std::vector<LayerConstant*> layers;
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        const std::string layerName = "Layer" + std::to_string(i);
        // The layer name is part of the hashed path, so the states get different ids, such as
        // "Layer0.Rest" and "Layer1.Rest", although all of them are called "Rest".
        const uint32_t pathID = processCRC32((layerName + ".Rest").c_str());
        BlendTreeConstant* tree = CreateBlendTreeConstant(0, alloc);
        // The state has no transitions. The count passed is 0, and this null entry merely gives
        // the call an address to point at.
        TransitionConstant* none = nullptr;
        StateConstant* state = CreateStateConstant(&none, 0, 1.0f, 0, false, true, false, 0, 0.0f, 0, &tree, 1,
                                                   processCRC32("Rest"), pathID, pathID, 0, true, alloc);
        machines.push_back(CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, alloc));
        // The layer refers to its state machine by index, so machine i has to be added to its list
        // in the same round as layer i.
        LayerConstant* layer = CreateLayerConstant(i, 0, alloc);
        layer->m_Binding = processCRC32(layerName.c_str());
        layer->m_DefaultWeight = 1.0f;
        layer->m_IKPass = i == ikLayer;
        layers.push_back(layer);
    }
    controller.SetAsset(CreateControllerConstant(layerCount, layers.data(), (uint32_t)machines.size(), machines.data(),
                                                 values, defaults, alloc));
    controller.GetAnimationClipsForEdit().push_back(PPtr<AnimationClip>(&clip));
    // Comes after the asset and the clip are set, so the controller wakes with both in place.
    controller.AwakeFromLoad(kDefaultAwakeFromLoad);
    return controller;
}
}

// Of three layers only layer 1 asks for IK: "OnAnimatorIK" comes once, with
// layer 1, and the human is written twice in the IK pass, after the base IK
// (its bones are placed when the callback runs) and after layer 1's IK (the
// goal set in the callback is reached). A generic Animator of the same pass is
// written once, by the final write, after the humans' IK layers.
TEST_F(AnimatorHumanoid, OnlyAnIKLayerCallsOnAnimatorIKAndWritesTheHumanAgain)
{
    UseProbeHandlers();
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    AnimatorController* controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    Animator& animator =
        AddAnimator(human, &LayeredController(*controller, Clip("Rest", "Shoulder/Arm", 45.0f), 3, 1), avatar);
    Probe(human, Orvel::kSupportsAnimatorIK);
    Orvel::GameObject& rig = Rig();
    AddAnimator(rig, &RestController());
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_TRUE(animator.IsHuman());
    ASSERT_EQ(3u, animator.GetControllerPlayable()->GetLayerCount());
    m_Time->m_ActiveTime.m_DeltaTime = 0.1f;
    GetDirectorManager().OnAdvanceTime();
    // A first frame with OnIK still empty. It poses both rigs and yields the foot position that
    // later frames are compared with.
    Frame();

    Transform* foot = FindTransformWithName(&human.GetComponentTransform(), "B_LeftFoot");
    ASSERT_NE(nullptr, foot);
    const Vector3f placed = foot->GetPosition();
    const Vector3f target = placed + Vector3f(0.0f, 0.1f, 0.05f);
    const Vector3f away = placed + Vector3f(3.0f, 3.0f, 3.0f);
    const Quaternionf armAway(0.0f, 0.0f, 0.0f, 1.0f);
    // The foot and the generic rig's arm are moved off their animated pose, so whatever the
    // callback sees was either written during this frame or demonstrably not yet written.
    foot->SetPosition(away);
    ArmOf(rig).SetLocalRotation(armAway);
    std::vector<int> layersCalled;
    OnIK() = [&](int layer) {
        // Recording the layer numbers in a list checks the number of calls and the layer together:
        // a call for layer 0 or 2, or a second one for layer 1, would make it differ from {1}.
        layersCalled.push_back(layer);
        // Written after the base IK, before this callback.
        ExpectNearVector(placed, foot->GetPosition(), 1e-3f);
        // The generic rig is not written before the humans' layers are done.
        EXPECT_EQ(armAway, ArmOf(rig).GetLocalRotation());
        animator.SetGoalPosition(0, target);
        animator.SetGoalWeightPosition(0, 1.0f);
    };
    GetDirectorManager().OnAdvanceTime();
    Frame();
    EXPECT_EQ(std::vector<int>({1}), layersCalled);
    // Written again after layer 1's IK.
    ExpectNearVector(target, foot->GetPosition(), 0.02f);
    EXPECT_NE(armAway, ArmOf(rig).GetLocalRotation());
    OnIK() = nullptr;
}

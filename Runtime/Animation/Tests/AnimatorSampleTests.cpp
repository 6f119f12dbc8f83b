// Sampling one clip on a game object (through its Animator or as legacy
// curves), the skin matrices read from an Animator's skeleton pose and the
// animation module's bone mapping and pose fence; optimising the hierarchy an
// Animator drives.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorSkinMatrices.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
// Gives the signed turn in degrees. For a pure turn by a about z, q.z is sin(a/2) and q.w is
// cos(a/2), so twice their atan2 is a, and 57.29578 converts radians to degrees. The result is the
// whole rotation only while x and y are zero, which holds for the arm curves here because they
// turn about z alone.
float TurnAboutZ(const Transform& transform)
{
    const Quaternionf q = transform.GetLocalRotation();
    return 2.0f * std::atan2(q.z, q.w) * 57.29578f;
}

class AnimatorSampleTest : public animatortest::AnimatorTest
{
protected:
    /// A rig whose Animator plays the Rest controller (the arm turning 45 degrees a second).
    Animator& RestRig(const char* name = "Rig")
    {
        // No avatar is passed, so this rig also serves the skin tests as an Animator without a
        // skeleton pose of its own.
        return AddAnimator(Rig(name), &RestController());
    }

    /// A legacy clip turning the rig's shoulder about y with an Euler curve of degrees.
    AnimationClip& LegacyEuler(float degrees, int rotationOrder = 4)
    {
        // The curve runs from 0 at 0 s to the given degrees at 1 s, so a 90 degree clip sampled at
        // 0.5 s turns the shoulder by 45. The path is relative to the sampled object, which is why
        // the same clip fits each rig the fixture builds.
        AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip->SetLegacy(true);
        AnimationClip::Vector3Curve curve;
        curve.path = "Shoulder";
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(0.0f, degrees, 0.0f)));
        curve.curve.m_RotationOrder = rotationOrder;
        clip->GetEulerCurves().push_back(curve);
        return *clip;
    }
};
} // namespace

// Sample must be a side trip: it writes the pose of the given clip to the transforms but leaves
// the state machine's current state and time as they were. The state info is therefore read before
// and after the samples and compared exactly.
TEST_F(AnimatorSampleTest, ACompiledClipIsSampledOnceWithoutTouchingTheAnimatorsState)
{
    Animator& animator = RestRig();
    Frame();
    AnimatorStateInfo before = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, kCurrentState, before));
    AnimationClip& turn = Clip("Turn", "Shoulder/Arm", 30.0f);

    Transform& arm = ArmOf(animator.GetGameObject());
    ASSERT_TRUE(animator.Sample(turn, 0.5f));
    // The clip turns the arm 30 degrees in a second, so half a second gives 15.
    EXPECT_NEAR(15.0f, TurnAboutZ(arm), 0.02f);
    const Quaternionf first = arm.GetLocalRotation();
    ASSERT_TRUE(animator.Sample(turn, 0.5f));
    const Quaternionf second = arm.GetLocalRotation();
    // The comparison is bit for bit: a second sample at the same time must start from the clip,
    // not add to what the first one wrote.
    EXPECT_TRUE(first.x == second.x && first.y == second.y && first.z == second.z && first.w == second.w);

    AnimatorStateInfo after = {};
    ASSERT_TRUE(animator.GetAnimatorStateInfo(0, kCurrentState, after));
    EXPECT_EQ(before.fullPathHash, after.fullPathHash);
    EXPECT_EQ(before.normalizedTime, after.normalizedTime);
    // The next regular evaluation puts the arm back at the controller's pose.
    Frame();
    // The controller turns the arm at 45 degrees a second from its own time, so after this frame
    // the arm is clearly off the 15 degrees left by the sample.
    EXPECT_GT(std::fabs(TurnAboutZ(arm) - 15.0f), 1.0f);
}

// Covers three refusals: a legacy clip, an Animator without a controller, and a clip without
// compiled data. In the first two the bone is checked as well, since returning false after a
// partial write would still be wrong.
TEST_F(AnimatorSampleTest, LegacyClipsAndAnimatorsWithoutAControllerAreNotSampled)
{
    Animator& animator = RestRig();
    AnimationClip& legacy = LegacyEuler(90.0f);
    Transform& shoulder = Child(animator.GetGameObject(), 0);
    EXPECT_FALSE(animator.Sample(legacy, 0.5f));
    // Had the curve been applied, the shoulder would be turned 45 degrees about y here.
    EXPECT_EQ(0.0f, shoulder.GetLocalRotation().y);

    // The avatar is given so that the missing controller is what sets this Animator apart.
    Avatar& avatar = RigAvatar();
    Animator& bare = AddAnimator(Rig("Bare"), nullptr, &avatar);
    AnimationClip& turn = Clip("Turn", "Shoulder/Arm", 30.0f);
    Transform& arm = ArmOf(bare.GetGameObject());
    EXPECT_FALSE(bare.Sample(turn, 0.5f));
    EXPECT_EQ(0.0f, TurnAboutZ(arm));

    // A compiled clip without compiled data: nothing sampled.
    AnimationClip* empty = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    empty->SetLegacy(false);
    EXPECT_FALSE(animator.Sample(*empty, 0.5f));
}

namespace
{
/// Every transform's local position, rotation and scale under root, depth first.
void CollectPose(const Transform& root, std::vector<float>& pose)
{
    // Appends ten floats for a transform, position (3), rotation (4) and scale (3), before going
    // into its children. RestorePose reads the same layout by offset, so a change of order or
    // count here has to be made there too.
    const Vector3f p = root.GetLocalPosition();
    const Quaternionf q = root.GetLocalRotation();
    const Vector3f s = root.GetLocalScale();
    pose.insert(pose.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z});
    for (size_t i = 0; i < root.GetChildrenCount(); ++i)
        CollectPose(root.GetChild(i), pose);
}

// The root's own local values come first. Rigs of the same shape give vectors of the same length
// and order, so the poses of two different rigs can be compared with ==.
std::vector<float> PoseOf(Orvel::GameObject& rig)
{
    std::vector<float> pose;
    CollectPose(rig.GetComponentTransform(), pose);
    return pose;
}

/// Puts back a pose CollectPose took of the same hierarchy.
size_t RestorePose(Transform& root, const std::vector<float>& pose, size_t at = 0)
{
    // Reads ten floats starting at `at` and returns the index after the last value its subtree
    // used, which the loop hands on to the next sibling. In a chain of three transforms the root
    // takes 0 to 9, its child 10 to 19 and the grandchild 20 to 29, and the call returns 30. There
    // is no bounds check, so the hierarchy must have the shape it had when the pose was taken.
    root.SetLocalPosition(Vector3f(pose[at], pose[at + 1], pose[at + 2]));
    root.SetLocalRotation(Quaternionf(pose[at + 3], pose[at + 4], pose[at + 5], pose[at + 6]));
    root.SetLocalScale(Vector3f(pose[at + 7], pose[at + 8], pose[at + 9]));
    at += 10;
    for (size_t i = 0; i < root.GetChildrenCount(); ++i)
        at = RestorePose(root.GetChild(i), pose, at);
    return at;
}
} // namespace

// Guards against stale bindings. One Animator samples the clip before a change and again after it,
// while another samples only after it, so whatever the first kept from its earlier sample must not
// show. Comparing with the fresh Animator means that no case has to spell out its own result,
// including those in which sampling may fail.
TEST_F(AnimatorSampleTest, ASampleAfterAChangeWritesWhatTheFirstSampleOfAnotherAnimatorWrites)
{
    namespace bcf = BoundClipFixture;
    // The initialiser holds the binding, whether the curve is constant, and its values: a start
    // and an end here, a single value for the constant curve further down.
    const bcf::Curve armTurn = {bcf::Transform("Shoulder/Arm", 4), false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 30.0f}};
    const bcf::Curve lift = {bcf::Float("", 95, "Lift"), false, {0.25f}, {0.75f}};
    // Parameters are looked up by the CRC32 of their name, so this is the ID under which the
    // "Lift" curve's value is read back.
    const uint32_t liftID = kinetra::processCRC32("Lift");
    struct Case
    {
        const char* name;
        std::vector<bcf::Curve> curves;
        /// Made once, between the two samples of the first Animator and before the only one of the second.
        std::function<void(AnimationClip&)> shared;
        /// Made on each rig at that point.
        std::function<void(Orvel::GameObject&, Animator&)> perRig;
    };
    // Its only clip is the Rest motion and it has no "Lift" parameter, so swapping it in takes
    // away the target of the float curve while the arm curve keeps its own.
    AnimatorController& other = *NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
    AnimatorRigFixture::FillController(other, {&Clip("Rest", "Shoulder/Arm", 45.0f)}, "Other");
    other.AwakeFromLoad(kDefaultAwakeFromLoad);
    // Looks the arm up again at each call, because the changes below are made on two rigs and each
    // has its own arm.
    auto arm = [](Orvel::GameObject& rig) -> Orvel::GameObject& { return ArmOf(rig).GetGameObject(); };
    // The cases change the clip, the bones or the controller. In the last one both shoulders are
    // put at y 5 while the curve holds a constant 1. An Animator that wrote the constant once and
    // then skipped it would leave the sampled rig at 5, unlike the fresh one.
    const std::vector<Case> cases = {
        {"nothing changed", {armTurn, lift}, nullptr, nullptr},
        {"the clip recompiled with other curves", {armTurn, lift},
         [](AnimationClip& clip) {
             // Drops the old compiled data before the new is built. The new curves drive the
             // shoulder instead of the arm, so bindings left from the first sample would send
             // values to the wrong bone.
             clip.ClipWasModified(true);
             bcf::Compile(clip, {{bcf::Transform("Shoulder", 4), false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 60.0f}},
                                 {bcf::Transform("Shoulder", 1), false, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}}});
         },
         nullptr},
        {"the clip's compiled data dropped", {armTurn, lift}, [](AnimationClip& clip) { clip.ClipWasModified(true); },
         nullptr},
        {"the animated bone destroyed", {armTurn, lift}, nullptr,
         [&](Orvel::GameObject& rig, Animator&) { DestroyObjectHighLevel(&arm(rig), true); }},
        {"the animated bone destroyed and another of its name put in its place", {armTurn, lift}, nullptr,
         [&](Orvel::GameObject& rig, Animator&) {
             // The replacement has the same name and path but is another object. A binding kept as
             // a pointer would refer to the destroyed arm, while the path resolves to the new one.
             DestroyObjectHighLevel(&arm(rig), true);
             Orvel::GameObject& replacement = NewGameObject("Arm");
             Attach(replacement, Child(rig, 0).GetGameObject());
         }},
        {"the animated bone renamed", {armTurn, lift}, nullptr,
         [&](Orvel::GameObject& rig, Animator&) { arm(rig).SetName("Hand"); }},
        {"the animated bone moved under the root", {armTurn, lift}, nullptr,
         [&](Orvel::GameObject& rig, Animator&) {
             // The arm itself survives with its local pose, but its path is now "Arm", so the
             // clip's "Shoulder/Arm" no longer leads to it.
             ArmOf(rig).SetParent(&rig.GetComponentTransform(), Transform::kKeepLocalPose);
         }},
        {"the controller swapped for one without the parameter", {armTurn, lift}, nullptr,
         [&](Orvel::GameObject&, Animator& animator) { animator.SetRuntimeAnimatorController(&other); }},
        {"a constant curve's bone moved off the constant",
         {armTurn, {bcf::Transform("Shoulder", 1), true, {0.0f, 1.0f, 0.0f}}}, nullptr,
         [](Orvel::GameObject& rig, Animator&) { Child(rig, 0).SetLocalPosition(Vector3f(0.0f, 5.0f, 0.0f)); }},
    };
    AnimatorController& controller = RestController();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own clip, since a shared change alters the clip for good and would
        // leak into the cases after it.
        AnimationClip& clip = *NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        clip.SetLegacy(false);
        bcf::Compile(clip, c.curves);
        Orvel::GameObject& sampledRig = Rig("Sampled");
        // Both Animators use the same controller and equal rigs, so the earlier sample is the one
        // difference between them.
        Animator& sampled = AddAnimator(sampledRig, &controller);
        Orvel::GameObject& freshRig = Rig("Fresh");
        Animator& fresh = AddAnimator(freshRig, &controller);

        // The first Animator samples once, then its rig goes back to the pose the second one has.
        const std::vector<float> rest = PoseOf(sampledRig);
        ASSERT_TRUE(sampled.Sample(clip, 0.25f));
        RestorePose(sampledRig.GetComponentTransform(), rest);
        // The restored pose must match exactly. Otherwise the final comparison could fail over a
        // rounding left by the restore instead of a stale binding.
        ASSERT_EQ(rest, PoseOf(sampledRig));

        // The clip belongs to both Animators, so its change is made once, whereas a rig change has
        // to be repeated on each to keep the two alike.
        if (c.shared)
            c.shared(clip);
        if (c.perRig)
        {
            c.perRig(sampledRig, sampled);
            c.perRig(freshRig, fresh);
        }
        // The time differs from the 0.25 of the first sample, so values left over from that sample
        // do not pass for the new ones. The result is compared, not required to be true, because
        // some changes leave nothing to sample.
        const bool freshSampled = fresh.Sample(clip, 0.5f);
        EXPECT_EQ(freshSampled, sampled.Sample(clip, 0.5f));
        EXPECT_EQ(PoseOf(freshRig), PoseOf(sampledRig));
        // Both start from the same marker, so if the parameter is gone and the outputs stay
        // untouched, the last comparison still holds.
        float freshLift = -1.0f, sampledLift = -1.0f;
        EXPECT_EQ(fresh.GetFloat(liftID, freshLift, true), sampled.GetFloat(liftID, sampledLift, true));
        EXPECT_EQ(freshLift, sampledLift);
    }
}

// SampleAnimation has two routes, the Animator for compiled clips and direct curve writes for
// legacy ones. The shoulder carries the legacy curve and the arm the compiled one, so the bone
// that moved tells which route was taken.
TEST_F(AnimatorSampleTest, SampleAnimationGoesThroughTheAnimatorForCompiledClipsOnly)
{
    Animator& animator = RestRig();
    Transform& shoulder = Child(animator.GetGameObject(), 0);
    Transform& arm = ArmOf(animator.GetGameObject());

    // A legacy clip on an object with an Animator: its curves are written.
    SampleAnimation(animator.GetGameObject(), LegacyEuler(90.0f), 0.5f, 0);
    // The same half-angle formula as TurnAboutZ, but for y: half of 90 degrees is 45.
    EXPECT_NEAR(45.0f, 2.0f * std::atan2(shoulder.GetLocalRotation().y, shoulder.GetLocalRotation().w) * 57.29578f,
                1e-3f);

    // A compiled clip with a legacy curve as well: the Animator samples it, the legacy curve is left alone.
    shoulder.SetLocalRotation(Quaternionf::identity());
    AnimationClip& turn = Clip("Turn", "Shoulder/Arm", 30.0f);
    // Copies the curve out of a throwaway legacy clip, so that the compiled clip holds both kinds
    // of data.
    AnimationClip::Vector3Curve curve = LegacyEuler(90.0f).GetEulerCurves()[0];
    turn.GetEulerCurves().push_back(curve);
    // The Animator gets the unwrapped time: 1.5 s of a one-second clip is its end, not its half.
    SampleAnimation(animator.GetGameObject(), turn, 1.5f, 2);
    // A time wrapped to 0.5 s would give 15 degrees here instead of 30.
    EXPECT_NEAR(30.0f, TurnAboutZ(arm), 0.02f);
    EXPECT_EQ(0.0f, shoulder.GetLocalRotation().y);
}

// One shoulder is reused from step to step, so each step either sets a value that its expected
// result would replace or resets the rotation that would disturb it.
TEST_F(AnimatorSampleTest, LegacyRotationsAreNormalisedAndEulerCurvesConvertedInTheirOrder)
{
    Orvel::GameObject& rig = Rig("Legacy");
    Transform& shoulder = Child(rig, 0);
    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    clip->SetLegacy(true);
    AnimationClip::QuaternionCurve rotation;
    rotation.path = "Shoulder";
    // A quaternion of length zero cannot be normalised by dividing by its length. The expected
    // result is the exact identity.
    rotation.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)));
    clip->GetRotationCurves().push_back(rotation);
    // Starts off the identity, so that the check below proves a write took place.
    shoulder.SetLocalRotation(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    SampleAnimation(rig, *clip, 0.0f, 0);
    const Quaternionf identity = shoulder.GetLocalRotation();
    EXPECT_TRUE(identity.x == 0.0f && identity.y == 0.0f && identity.z == 0.0f && identity.w == 1.0f);

    // A longer quaternion is normalised.
    clip->GetRotationCurves()[0].curve.GetKey(0).value = Quaternionf(0.0f, 0.0f, 3.0f, 4.0f);
    // The key was edited in place, behind the curve's back, so the cached evaluation has to be
    // dropped for the new value to be seen. The quaternion (0, 0, 3, 4) has length 5 and becomes
    // (0, 0, 0.6, 0.8).
    clip->GetRotationCurves()[0].curve.InvalidateCache();
    SampleAnimation(rig, *clip, 0.0f, 0);
    EXPECT_NEAR(0.6f, shoulder.GetLocalRotation().z, 1e-6f);
    EXPECT_NEAR(0.8f, shoulder.GetLocalRotation().w, 1e-6f);

    struct Case
    {
        Vector3f degrees;
        int order;
    };
    // The first two turn about a single axis. The last two use the same three mixed angles in
    // different orders, so a conversion that ignored the curve's order would fail at least one of
    // them.
    const Case cases[] = {{Vector3f(0.0f, -45.0f, 0.0f), 4}, {Vector3f(90.0f, 0.0f, 0.0f), 4},
                          {Vector3f(30.0f, 60.0f, -20.0f), 0}, {Vector3f(30.0f, 60.0f, -20.0f), 5}};
    for (const Case& c : cases)
    {
        AnimationClip* euler = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
        euler->SetLegacy(true);
        AnimationClip::Vector3Curve curve;
        curve.path = "Shoulder";
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, c.degrees));
        curve.curve.m_RotationOrder = c.order;
        euler->GetEulerCurves().push_back(curve);
        SampleAnimation(rig, *euler, 0.0f, 0);
        // 0.017453294 is pi / 180. The components are compared exactly, so the sampler has to use
        // the same factor and conversion, not merely reach an equivalent rotation.
        const Quaternionf expected = EulerToQuaternion(c.degrees * 0.017453294f, (math::RotationOrder)c.order);
        const Quaternionf actual = shoulder.GetLocalRotation();
        EXPECT_EQ(expected.x, actual.x) << c.order;
        EXPECT_EQ(expected.y, actual.y) << c.order;
        EXPECT_EQ(expected.z, actual.z) << c.order;
        EXPECT_EQ(expected.w, actual.w) << c.order;
    }

    // Positions and scales clamp at the ends of their curves.
    AnimationClip* moves = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    moves->SetLegacy(true);
    AnimationClip::Vector3Curve position;
    position.path = "Shoulder/Arm";
    position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, 0.0f, 0.0f)));
    position.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(3.0f, 0.0f, 0.0f)));
    moves->GetPositionCurves().push_back(position);
    AnimationClip::Vector3Curve scale;
    scale.path = "Shoulder";
    scale.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(2.0f, 2.0f, 2.0f)));
    moves->GetScaleCurves().push_back(scale);
    // Clears the rotation left by the last Euler case, which would otherwise turn the arm's offset
    // away from the x axis and spoil the world position checked below.
    shoulder.SetLocalRotation(Quaternionf::identity());
    // Five seconds lies past the last position key at 1 s and the lone scale key at 0 s, so both
    // curves hold their last values, x 3 and scale 2.
    SampleAnimation(rig, *moves, 5.0f, 8);
    EXPECT_FLOAT_EQ(3.0f, ArmOf(rig).GetLocalPosition().x);
    EXPECT_FLOAT_EQ(2.0f, shoulder.GetLocalScale().y);
    // The world position follows the written local values, and the scale's awake reclassifies the transform.
    EXPECT_NEAR(6.0f, ArmOf(rig).GetPosition().x, 1e-4f);
    EXPECT_EQ(kUniformScaleTransform, shoulder.m_LocalTransformType);

    // Rotation writes make no such call: a scale stored behind the transform's back stays unclassified.
    shoulder.m_LocalScale = Vector3f(1.0f, 3.0f, 1.0f);
    SampleAnimation(rig, *clip, 0.0f, 0);
    // A scale of (1, 3, 1) is not uniform, so the type would have changed if the rotation write
    // had led to a reclassification.
    EXPECT_EQ(kUniformScaleTransform, shoulder.m_LocalTransformType);
}

// Checks path lookup where siblings are many and names repeat. A single clip holds a position
// curve for each path, and a single sample writes them together, so a lookup that carries over
// from one path to the next is exercised too.
TEST_F(AnimatorSampleTest, LegacyCurvesFindTheirTransformsAmongManySiblingsAsTheirPathsResolve)
{
    // Twelve children "N0" to "N11", two "Twin"s of which only the second has a "Leaf", and "Deep" with ten
    // children of its own.
    Orvel::GameObject& root = NewGameObject("Many");
    // Children are attached in the order of the calls, which is what makes "first" and "second"
    // twin meaningful below.
    auto child = [this](const std::string& name, Orvel::GameObject& parent) -> Transform& {
        Orvel::GameObject& go = NewGameObject(name.c_str());
        Attach(go, parent);
        return go.GetComponentTransform();
    };
    std::vector<Transform*> numbered;
    for (int i = 0; i < 12; ++i)
        numbered.push_back(&child("N" + std::to_string(i), root));
    Transform& firstTwin = child("Twin", root);
    Transform& secondTwin = child("Twin", root);
    Transform& leaf = child("Leaf", secondTwin.GetGameObject());
    Transform& deep = child("Deep", root);
    std::vector<Transform*> deepChildren;
    for (int i = 0; i < 10; ++i)
        deepChildren.push_back(&child("D" + std::to_string(i), deep.GetGameObject()));

    struct Case
    {
        const char* path;
        float x;
    };
    // The x values are distinct and not zero, so a wrong target shows which path wrote to it. By
    // the checks below, a trailing slash is harmless ("N11/" is N11), ".." goes up to the parent
    // ("Deep/../N5" is N5), and the empty path is the sampled object itself.
    const Case cases[] = {{"N3", 3.0f},       {"Twin/Leaf", 7.0f}, {"Twin", 8.0f},     {"Deep/D9", 9.0f},
                          {"Missing", 10.0f}, {"N11/", 11.0f},     {"Deep/../N5", 5.0f}, {"Deep/Missing", 12.0f},
                          {"", 13.0f}};
    AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    clip->SetLegacy(true);
    for (const Case& c : cases)
    {
        AnimationClip::Vector3Curve curve;
        curve.path = c.path;
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(c.x, 0.0f, 0.0f)));
        clip->GetPositionCurves().push_back(curve);
    }
    SampleAnimation(root, *clip, 0.0f, 0);
    EXPECT_EQ(3.0f, numbered[3]->GetLocalPosition().x);
    EXPECT_EQ(7.0f, leaf.GetLocalPosition().x);
    // The first of two siblings of a name takes a one-name path; a longer one goes on with the one that holds it.
    EXPECT_EQ(8.0f, firstTwin.GetLocalPosition().x);
    // "Twin/Leaf" was resolved through this twin, yet "Twin" by itself must not reach it.
    EXPECT_EQ(0.0f, secondTwin.GetLocalPosition().x);
    EXPECT_EQ(9.0f, deepChildren[9]->GetLocalPosition().x);
    EXPECT_EQ(11.0f, numbered[11]->GetLocalPosition().x);
    EXPECT_EQ(5.0f, numbered[5]->GetLocalPosition().x);
    EXPECT_EQ(13.0f, root.GetComponentTransform().GetLocalPosition().x);
    // Paths that name nothing write nothing.
    for (size_t i = 0; i < numbered.size(); ++i)
    {
        // Curves name N3, N5 and N11, so the other nine must still be at zero.
        if (i != 3 && i != 5 && i != 11)
        {
            EXPECT_EQ(0.0f, numbered[i]->GetLocalPosition().x) << i;
        }
    }
    // Stops one short of the end, because the last child, D9, was given a value.
    for (size_t i = 0; i + 1 < deepChildren.size(); ++i)
        EXPECT_EQ(0.0f, deepChildren[i]->GetLocalPosition().x) << i;
    // "Deep/Missing" must not fall back to the part of its path that does exist.
    EXPECT_EQ(0.0f, deep.GetLocalPosition().x);
}

// Skin matrices from the Animator's pose.

namespace
{
// Builds a task on the heap as DoCalculateAnimatorSkinMatrices expects it. That call frees the
// task, so it must be neither used nor freed afterwards. The index and output arrays are only
// pointed to and have to outlive the call, and a mesh passed in loses one reference when the task
// is done.
CalculateSkinMatricesTask* NewSkinTask(Animator& animator, const uint16_t* indices, int count, int root,
                                       SharedMeshData* mesh, Matrix4x4f* out)
{
    CalculateSkinMatricesTask* task = static_cast<CalculateSkinMatricesTask*>(
        ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CalculateSkinMatricesTask), 16));
    *task = CalculateSkinMatricesTask();
    task->animator = &animator;
    task->skeletonIndices = indices;
    task->rootIndex = root;
    task->boneCount = count;
    task->sharedMeshData = mesh;
    task->outMatrices = out;
    return task;
}

class AnimatorSkinTest : public AnimatorSampleTest
{
protected:
    // Makes an Animator whose flag says that it has no transform hierarchy, so that it keeps the
    // skeleton pose itself. The controller, avatar and flag are stored through the internal
    // setters before AwakeFromLoad, so the Animator wakes up with them in place.
    Animator& Flat(const char* name = "Flat")
    {
        Avatar& avatar = RigAvatar();
        Animator* flat = static_cast<Animator*>(
            AddComponentUnchecked(Rig(name), ClassTraits_Animator::kClassID, nullptr, nullptr));
        flat->SetControllerInternal(PPtr<RuntimeAnimatorController>(&RestController()));
        flat->SetAvatarInternal(PPtr<Avatar>(&avatar));
        flat->SetHasTransformHierarchyInternal(false);
        flat->AwakeFromLoad(kDefaultAwakeFromLoad);
        return *flat;
    }

    /// What the task must give: root inverse times node times bind pose, from the pose as matrices.
    static void Expected(const kinetra::skeleton::SkeletonPoseAffine& pose, const uint16_t* indices, int count,
                         int root, SharedMeshData* mesh, Matrix4x4f* out)
    {
        // Runs the matrix code directly on a given pose, so the task needs no Animator. Because
        // the product comes from shared code, comparing with it checks which pose, root and bones
        // were used. The arithmetic is covered separately by the position checks in the first skin
        // test.
        CalculateSkinMatricesTask task = {};
        task.skeletonIndices = indices;
        task.rootIndex = root;
        task.boneCount = count;
        task.sharedMeshData = mesh;
        task.outMatrices = out;
        CalculateSkinMatricesFromPose(task, reinterpret_cast<const Matrix4x4f*>(pose.m_X.Get()));
    }

    // Compares element by element with a small tolerance and names the bone and element that
    // differ.
    static void ExpectSame(const Matrix4x4f* expected, const Matrix4x4f* actual, int count)
    {
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(expected[k][i], actual[k][i], 1e-5f) << "bone " << k << " element " << i;
    }
};
} // namespace

// Takes the task through its pose sources in turn: a temporary default pose, the Animator's own
// evaluated pose, and none at all. The mesh's reference count is checked after the first two,
// where a mesh is passed.
TEST_F(AnimatorSkinTest, TheTaskReadsTheReadyPoseOrATemporaryDefaultPoseAndReleasesItsMesh)
{
    Animator& flat = Flat();
    // The test holds this first reference until its Release near the end.
    SharedMeshData* mesh = new (kMemVertexData, 16, __FILE__, __LINE__) SharedMeshData(kMemVertexData);
    Matrix4x4f bind;
    bind.SetTranslate(Vector3f(0.0f, -1.0f, 0.5f));
    mesh->m_BindPose.push_back(bind);
    mesh->m_BindPose.push_back(Matrix4x4f());
    // Node 2 is the arm and node 1 the shoulder. Output follows the order of this array, so out[0]
    // belongs to the arm.
    const uint16_t indices[2] = {2, 1};
    Matrix4x4f out[2], expected[2];

    // Not evaluated yet: a temporary pose from the default pose.
    kinetra::skeleton::SkeletonPoseAffine* temporary = nullptr;
    kinetra::skeleton::SkeletonPoseAffine* pose = flat.GetGlobalSpaceSkeletonPose(temporary);
    ASSERT_NE(nullptr, pose);
    // The out parameter tells who owns the pose: when it is set, the caller has been given a
    // temporary and must free it, as is done after Expected has read it.
    ASSERT_EQ(pose, temporary);
    Expected(*pose, indices, 2, 1, mesh, expected);
    Animator::FreeGlobalSpaceSkeletonPose(temporary);
    // The task releases one reference when it ends. Without this extra one it would drop the
    // test's own, and the mesh would be gone for the checks that follow.
    mesh->AddRef();
    {
        LogCapture log;
        kinetra::test::RecordingEngineAllocator recorder;
        DoCalculateAnimatorSkinMatrices(NewSkinTask(flat, indices, 2, 1, mesh, out));
        EXPECT_TRUE(log.Messages().empty());
        // The temporary pose is made and freed under TempAlloc.
        size_t temporaryBlocks = 0;
        for (const kinetra::test::RecordingEngineAllocator::Request& request : recorder.allocations)
            temporaryBlocks += request.label == kMemTempAlloc ? 1 : 0;
        size_t freedBlocks = 0;
        for (const auto& freed : recorder.frees)
            freedBlocks += freed.second == kMemTempAlloc ? 1 : 0;
        // Requiring at least one block keeps the equality below from passing on zero allocations
        // and zero frees.
        EXPECT_GT(temporaryBlocks, 0u);
        EXPECT_EQ(temporaryBlocks, freedBlocks);
    }
    ExpectSame(expected, out, 2);
    // The bone one unit along the shoulder, moved by its bind pose, relative to the shoulder.
    EXPECT_NEAR(1.0f, out[0].GetPosition().x, 1e-5f);
    // Relative to the shoulder the arm is at (1, 0, 0), and the bind translation (0, -1, 0.5)
    // takes that to (1, -1, 0.5).
    EXPECT_NEAR(-1.0f, out[0].GetPosition().y, 1e-5f);
    EXPECT_EQ(1, mesh->GetRefCount());

    // Evaluated: the Animator's own pose, with the arm turned.
    flat.UpdateWithDelta(0.5f);
    pose = flat.GetGlobalSpaceSkeletonPose(temporary);
    // With an evaluated pose nothing temporary is made, so there is nothing for the caller to
    // free.
    ASSERT_EQ(nullptr, temporary);
    // The root is now node 0 instead of the shoulder, so the results also differ from the first
    // run through the root index.
    Expected(*pose, indices, 2, 0, mesh, expected);
    mesh->AddRef();
    {
        kinetra::test::RecordingEngineAllocator recorder;
        DoCalculateAnimatorSkinMatrices(NewSkinTask(flat, indices, 2, 0, mesh, out));
        // The task must read the Animator's pose in place, without a copy.
        EXPECT_TRUE(recorder.allocations.empty());
    }
    ExpectSame(expected, out, 2);
    EXPECT_EQ(1, mesh->GetRefCount());
    mesh->Release();

    // An Animator without a pose: the error and identities, the task still freed.
    Animator& generic = RestRig("Generic");
    // Puts in a value that is not the identity, so the check proves that the failing task did
    // write its output.
    out[0].SetTranslate(Vector3f(5.0f, 5.0f, 5.0f));
    LogCapture log;
    DoCalculateAnimatorSkinMatrices(NewSkinTask(generic, indices, 1, 0, nullptr, out));
    EXPECT_EQ(1, log.Count("no animated pose. thread failure."));
    const Matrix4x4f identity;
    ExpectSame(&identity, out, 1);
    // A component that is no Animator has no pose either.
    CalculateSkinMatricesTask* stray = NewSkinTask(generic, indices, 1, 0, nullptr, out);
    // The task's field accepts other components, so the type has to be checked when the task runs.
    // The transform here stands for a component of the wrong kind.
    stray->animator = &generic.GetGameObject().GetComponentTransform();
    out[0].SetTranslate(Vector3f(5.0f, 5.0f, 5.0f));
    DoCalculateAnimatorSkinMatrices(stray);
    // The same log is still capturing, so the count includes the message from the run before.
    EXPECT_EQ(2, log.Count("no animated pose. thread failure."));
    ExpectSame(&identity, out, 1);
}

// The mapping turns path hashes into skeleton node indices, in the order of the input. It stops at
// the first hash that the skeleton lacks, and the result tells whether it got through.
TEST_F(AnimatorSkinTest, BonePathHashesMapToAvatarSkeletonNodesUntilOneIsMissing)
{
    KinetraAnimation animation;
    Animator& flat = Flat();
    // The name appears in the error message expected below.
    static_cast<Avatar*>(flat.GetAvatarPPtr())->SetName("RigAvatar");
    const uint32_t shoulder = kinetra::processCRC32("Shoulder");
    const uint32_t arm = kinetra::processCRC32("Shoulder/Arm");

    // 7 is no node of this small skeleton, so an entry that still holds it was not written.
    uint16_t indices[3] = {7, 7, 7};
    // An empty list succeeds, even with a null hash pointer.
    EXPECT_TRUE(animation.PathHashesToIndices(flat, nullptr, 0, indices));
    const uint32_t known[2] = {arm, shoulder};
    EXPECT_TRUE(animation.PathHashesToIndices(flat, known, 2, indices));
    // The hashes were given arm first, so the indices come out as 2, 1 and not in skeleton order.
    EXPECT_EQ(2, indices[0]);
    EXPECT_EQ(1, indices[1]);

    // The unknown path sits between two known ones. The entry before it is mapped, its own becomes
    // 0xFFFF, and the arm after it keeps its 7 although the skeleton has it.
    const uint32_t gap[3] = {shoulder, kinetra::processCRC32("Shoulder/Tail"), arm};
    indices[0] = indices[1] = indices[2] = 7;
    {
        LogCapture log;
        EXPECT_FALSE(animation.PathHashesToIndices(flat, gap, 3, indices));
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count("The input bones do not match the skeleton of the Avatar(RigAvatar).\nPlease check if the Avatar is generated in optimized mode, or if the Avatar is "
                               "valid for the attached SkinnedMeshRenderer."));
    }
    EXPECT_EQ(1, indices[0]);
    EXPECT_EQ(0xFFFF, indices[1]);
    EXPECT_EQ(7, indices[2]);

    // With its transforms the Animator maps nothing, quietly.
    Animator& generic = AddAnimator(Rig("Generic"), &RestController(), &RigAvatar());
    // The known hashes do exist in this avatar, so the refusal comes from the Animator having its
    // transforms, not from a missing bone.
    indices[0] = 7;
    LogCapture log;
    EXPECT_FALSE(animation.PathHashesToIndices(generic, known, 2, indices));
    EXPECT_EQ(7, indices[0]);
    // Not an Animator: nothing either.
    EXPECT_FALSE(animation.PathHashesToIndices(generic.GetGameObject().GetComponentTransform(), known, 2, indices));
    EXPECT_TRUE(log.Messages().empty());
}

// The fence lets skin jobs read the pose while the Animator holds off its next write. It must be
// handed out by reference, since a job stored in a copy would not be waited for.
TEST_F(AnimatorSkinTest, ThePoseFenceIsTheAnimatorsOwnAndIsCompletedBeforeTheNextPoseWrite)
{
    KinetraAnimation animation;
    Animator& flat = Flat();
    Animator& other = Flat("Other");
    JobFence& fence = animation.GetReadWriteGlobalSpaceSkeletonPoseFence(&flat);
    EXPECT_EQ(&fence, &animation.GetReadWriteGlobalSpaceSkeletonPoseFence(&flat));
    EXPECT_EQ(&fence, &flat.GetGlobalPoseFence());
    EXPECT_NE(&fence, &animation.GetReadWriteGlobalSpaceSkeletonPoseFence(&other));
    // Components that are no Animator get an empty fence.
    EXPECT_TRUE(animation.GetReadWriteGlobalSpaceSkeletonPoseFence(&flat.GetGameObject().GetComponentTransform()).IsEmpty());
    EXPECT_TRUE(animation.GetReadWriteGlobalSpaceSkeletonPoseFence(nullptr).IsEmpty());

    // A skin job stored in the fence is done by the time the Animator writes its pose again.
    static std::atomic<int> s_SkinJobRuns(0);
    // A static outlives the test, so it is reset in case the test runs more than once in a
    // process. It is static because the job function captures nothing and gets a null argument.
    s_SkinJobRuns = 0;
    JobFence job;
    ScheduleJobInternal(job, [](void*) { s_SkinJobRuns.fetch_add(1); }, nullptr, 0);
    fence = job;
    flat.UpdateWithDelta(0.25f);
    // The update had to complete the job before writing, so the run is already counted here
    // without a wait in the test.
    EXPECT_EQ(1, s_SkinJobRuns.load());
    EXPECT_TRUE(fence.IsEmpty());
}

// The Animator's hierarchy optimisation.

namespace
{
class AnimatorHierarchyTest : public AnimatorSampleTest
{
protected:
    /// The rig with its avatar and a weapon (a MeshRenderer) below the arm.
    Animator& ArmedRig()
    {
        // By default an optimisation keeps bones that something depends on. The weapon hangs below
        // the arm and makes it such a bone, while the shoulder carries nothing but the arm.
        Animator& animator = AddAnimator(Rig(), &RestController(), &RigAvatar());
        Orvel::GameObject& weapon = NewGameObject("Weapon");
        EXPECT_NE(nullptr, AddComponentUnchecked(weapon, 23, nullptr, nullptr));
        Attach(weapon, ArmOf(animator.GetGameObject()).GetGameObject());
        return animator;
    }
};
} // namespace

// Follows one rig through optimising and back, repeating each call to show that the second has no
// effect. The arm's pointer is kept throughout, since the same object must survive both ways,
// whereas the shoulder is removed and made anew.
TEST_F(AnimatorHierarchyTest, OptimisingOnceFlattensTheNeededBonesAndDeoptimisingRestoresThem)
{
    Animator& animator = ArmedRig();
    Orvel::GameObject& go = animator.GetGameObject();
    Transform& root = go.GetComponentTransform();
    Transform* arm = &ArmOf(go);
    // Taken before the arm changes parent. Its local position has to be rewritten for it to stay
    // at the same place in the world.
    const Vector3f armWorld = arm->GetPosition();

    OptimizeTransformHierarchy(go, nullptr, 0);
    EXPECT_FALSE(animator.GetHasTransformHierarchy());
    EXPECT_EQ(nullptr, FindTransformWithName(&root, "Shoulder"));
    ASSERT_EQ(arm, FindTransformWithName(&root, "Arm"));
    // With the shoulder gone, the arm hangs directly under the root.
    EXPECT_EQ(&root, arm->GetParent());
    EXPECT_NEAR(armWorld.x, arm->GetPosition().x, 1e-5f);
    EXPECT_NEAR(armWorld.y, arm->GetPosition().y, 1e-5f);
    // The Animator now keeps the pose itself.
    animator.UpdateWithDelta(0.1f);
    kinetra::skeleton::SkeletonPoseAffine* temporary = nullptr;
    EXPECT_NE(nullptr, animator.GetGlobalSpaceSkeletonPose(temporary));
    Animator::FreeGlobalSpaceSkeletonPose(temporary);

    // A second optimisation finds the flag clear and changes nothing.
    OptimizeTransformHierarchy(go, nullptr, 0);
    EXPECT_EQ(&root, arm->GetParent());
    EXPECT_EQ(1u, root.GetChildrenCount());

    // De-optimising recreates the shoulder in the default pose and reuses the arm.
    DeoptimizeTransformHierarchy(go);
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    Transform* shoulder = FindRelativeTransformWithPath(root, "Shoulder", false);
    ASSERT_NE(nullptr, shoulder);
    EXPECT_EQ(arm, FindRelativeTransformWithPath(root, "Shoulder/Arm", false));
    // These are the avatar's default local positions. The arm's offset is relative to the shoulder
    // again, no longer to the root.
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), shoulder->GetLocalPosition());
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), arm->GetLocalPosition());
    // This shoulder was created by the de-optimisation and not by the fixture's helpers, so the
    // fixture has to be told about it.
    Track(&shoulder->GetGameObject());
    // Again: the hierarchy is there, nothing to do.
    DeoptimizeTransformHierarchy(go);
    EXPECT_EQ(shoulder, FindRelativeTransformWithPath(root, "Shoulder", false));
    // A repeated run that built the bones again would leave a second child here.
    EXPECT_EQ(1u, root.GetChildrenCount());
}

// Both calls must do nothing when their requirements are not met: first an Animator without an
// avatar, then an object with no Animator at all.
TEST_F(AnimatorHierarchyTest, WithoutAValidAvatarOrAnAnimatorNothingIsOptimised)
{
    Animator& generic = AddAnimator(Rig("Generic"), &RestController());
    OptimizeTransformHierarchy(generic.GetGameObject(), nullptr, 0);
    EXPECT_TRUE(generic.GetHasTransformHierarchy());
    // The arm is still below the shoulder, so nothing was flattened.
    EXPECT_EQ(1u, Child(generic.GetGameObject(), 0).GetChildrenCount());

    Orvel::GameObject& plain = Rig("Plain");
    // Naming a bone to expose must not get the call past the missing Animator.
    const OrvelStr exposed[] = {"Shoulder/Arm"};
    OptimizeTransformHierarchy(plain, exposed, 1);
    DeoptimizeTransformHierarchy(plain);
    EXPECT_EQ(1u, Child(plain, 0).GetChildrenCount());
}

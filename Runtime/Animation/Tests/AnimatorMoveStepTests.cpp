// The Animator's move step on a generic rig: the root transform's own curves
// (position and scale of the rig's root), the built-in motion, the recorder's
// playback and the avatar root read back from the transform after the step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Objects/Transform.h"

namespace
{
using AnimatorMoveStep = animatortest::AnimatorTest;

// Bit flags: the first test counts rootCurves from 0 to 3, so 3 asks for the position and the
// scale curve together.
enum MoveRootCurves
{
    kMoveNoRootCurves = 0,
    kMoveRootPosition = 1,
    kMoveRootScale = 2
};

// The order matters, since each value is used as an index into modeNames in the first test. A mode
// added or moved here needs the same change there.
enum MoveMode
{
    kMoveOffline,
    kMoveRecording,
    kMoveRecordingBackwards,
    kMovePlayback
};

/// A turn of the arm and, as asked, the root's position from (0, 0, 0) to (0, 1, 0) and its scale from 1 to 2.
AnimationClip& RootCurvesClip(AnimationClip& clip, int rootCurves)
{
    using BoundClipFixture::Curve;
    clip.SetLegacy(false);
    std::vector<Curve> curves;
    // The arm's turn is added whatever the flags say, so a clip built with kMoveNoRootCurves still
    // has a curve to compile.
    curves.push_back({BoundClipFixture::Transform("Shoulder/Arm", 4), false, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 90.0f}});
    // The empty path addresses the rig's root itself, where "Shoulder/Arm" addresses a bone below
    // it.
    if ((rootCurves & kMoveRootPosition) != 0)
        curves.push_back({BoundClipFixture::Transform("", 1), false, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    if ((rootCurves & kMoveRootScale) != 0)
        curves.push_back({BoundClipFixture::Transform("", 3), false, {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}});
    BoundClipFixture::Compile(clip, curves, 1.0f).m_LoopTime = true;
    return clip;
}

void ExpectAvatarRootIsTheTransforms(const Animator& animator, const Transform& root, const std::string& where)
{
    // Positions must match to the bit, because the avatar root is expected to be a copy of the
    // transform's world position. Rotations get a tolerance of 1e-6. They are compared component
    // by component, so a quaternion with all signs flipped would fail although it means the same
    // turn.
    const Vector3f position = root.GetPosition();
    const Quaternionf rotation = root.GetRotation();
    const Vector3f avatar = animator.GetAvatarPosition();
    const Quaternionf avatarRotation = animator.GetAvatarRotation();
    EXPECT_EQ(position.x, avatar.x) << where;
    EXPECT_EQ(position.y, avatar.y) << where;
    EXPECT_EQ(position.z, avatar.z) << where;
    EXPECT_NEAR(rotation.x, avatarRotation.x, 1e-6f) << where;
    EXPECT_NEAR(rotation.y, avatarRotation.y, 1e-6f) << where;
    EXPECT_NEAR(rotation.z, avatarRotation.z, 1e-6f) << where;
    EXPECT_NEAR(rotation.w, avatarRotation.w, 1e-6f) << where;
}
}

TEST_F(AnimatorMoveStep, TheRootCurvesTheMotionAndThePlaybackActAsTheModeAndTheRootMotionFlagSay)
{
    const MoveMode modes[] = {kMoveOffline, kMoveRecording, kMoveRecordingBackwards, kMovePlayback};
    const char* const modeNames[] = {"offline", "recording", "recording backwards", "playback"};
    // The three loops give 4 curve sets, 2 flag values and 4 modes, 32 combinations in all. The
    // text in where names the combination in a failure message.
    for (int rootCurves = 0; rootCurves < 4; ++rootCurves)
        for (int applyRootMotion = 0; applyRootMotion < 2; ++applyRootMotion)
            for (MoveMode mode : modes)
            {
                const std::string where = std::string(modeNames[mode]) + ", root curves " +
                                          std::to_string(rootCurves) + ", root motion " +
                                          std::to_string(applyRootMotion);
                Orvel::GameObject& rig = Rig();
                AnimationClip* clip = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
                Animator& animator =
                    AddAnimator(rig, &Controller({&RootCurvesClip(*clip, rootCurves)}), &RigAvatar());
                animator.SetApplyRootMotion(applyRootMotion != 0);
                Transform& root = rig.GetComponentTransform();
                root.SetPositionAndRotationSafe(Vector3f(3.0f, 0.0f, 1.0f), Quaternionf::identity());
                // The two recording modes and playback share this start, as playback needs
                // recorded frames before it can show any.
                if (mode != kMoveOffline)
                    animator.StartRecording(0);
                for (int frame = 0; frame < 4; ++frame)
                {
                    // A script moves the root between the frames.
                    root.SetPosition(Vector3f(3.0f + (float)frame, root.GetPosition().y, 1.0f));
                    animator.UpdateWithDelta(0.1f);
                    ASSERT_TRUE(animator.IsInitialized()) << where;
                    ExpectAvatarRootIsTheTransforms(animator, root, where + ", frame " + std::to_string(frame));
                }
                // The root's position curve reaches the transform only while root motion is off.
                // With the flag on, y has to stay at or below 0.2.
                const bool rootPositionCurve = (rootCurves & kMoveRootPosition) != 0 && applyRootMotion == 0;
                EXPECT_EQ(rootPositionCurve, root.GetLocalPosition().y > 0.2f) << where;
                // The scale curve does not depend on the root motion flag. The limits 0.2 and 1.2
                // lie between the untouched values (y 0, scale 1) and the curves' ends (1 and 2),
                // so a curve that has run part of its way shows clearly.
                EXPECT_EQ((rootCurves & kMoveRootScale) != 0, root.GetLocalScale().x > 1.2f) << where;
                if (mode == kMoveOffline || mode == kMoveRecording)
                    continue;

                // Turning the speed negative during a recording is enough to start playing it
                // back. The other branch goes the explicit way: stop, start playback, choose a
                // time. Both must satisfy the IsPlayingBack check below.
                if (mode == kMoveRecordingBackwards)
                    animator.SetSpeed(-1.0f);
                else
                {
                    animator.StopRecording();
                    animator.StartPlayback();
                    animator.SetPlaybackTime(0.1f);
                }
                ASSERT_TRUE(animator.IsPlayingBack()) << where;
                // The scale left by the recorded frames is reset, or the last scale check would
                // pass without the playback step doing anything.
                root.SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
                // x 100 is far from the recorded 3 to 6 and from the curve's 0, so the position
                // after the step tells which source wrote it.
                root.SetPositionAndRotationSafe(Vector3f(100.0f, 0.0f, 0.0f), Quaternionf::identity());
                // The root's notified move reached the avatar root.
                EXPECT_EQ(100.0f, animator.GetAvatarPosition().x) << where;
                // Running backwards needs a real step, which the speed of -1 turns into a step
                // back. In playback the time was already chosen with SetPlaybackTime, so a step of
                // zero evaluates it.
                animator.UpdateWithDelta(mode == kMoveRecordingBackwards ? 0.1f : 0.0f);
                const Vector3f played = animator.GetAvatarPosition();
                const Vector3f position = root.GetPosition();
                if (rootPositionCurve)
                {
                    // The root's curve moves the transform, and its notification the avatar root.
                    EXPECT_EQ(0.0f, position.x) << where;
                    EXPECT_GT(position.y, 0.05f) << where;
                    EXPECT_EQ(position.y, played.y) << where;
                }
                else if (mode == kMoveRecordingBackwards)
                {
                    // A recorded frame's avatar root (x from 3 to 6, z 1), put on the transform by the motion only.
                    EXPECT_TRUE(played.x >= 3.0f && played.x <= 6.0f && played.z == 1.0f) << where;
                    EXPECT_EQ(applyRootMotion != 0 ? played.x : 100.0f, position.x) << where;
                }
                else
                    EXPECT_EQ(100.0f, position.x) << where;
                // With root motion on, the transform and the avatar root must agree after the
                // step. In plain playback x was just required to be 100, so the avatar root must
                // be at 100 too.
                if (applyRootMotion != 0 || rootPositionCurve)
                {
                    EXPECT_EQ(played.x, position.x) << where;
                    EXPECT_EQ(played.z, position.z) << where;
                }
                // The limit is lower than the 1.2 used after recording because playback shows an
                // earlier time of the clip, where the scale has grown less.
                EXPECT_EQ((rootCurves & kMoveRootScale) != 0, root.GetLocalScale().x > 1.05f) << where;
                animator.StopPlayback();
            }
}

TEST_F(AnimatorMoveStep, TheAvatarRootFollowsTheRootsFathersMovedAndChangedBetweenFrames)
{
    Orvel::GameObject& holder = NewGameObject("Holder");
    Orvel::GameObject& other = NewGameObject("Other");
    Orvel::GameObject& rig = Rig();
    Attach(rig, holder);
    Animator& animator = AddAnimator(rig, &RestController(), &RigAvatar());
    Transform& root = rig.GetComponentTransform();
    Transform& father = holder.GetComponentTransform();
    // The offset along z makes a turn or a scale of the father move the root in the world as well.
    // With the father at (1, 2, 3) the root is at (1, 2, 5), after the quarter turn about y at (3,
    // 2, 3), and after the scale of 2 at (5, 2, 3).
    root.SetLocalPosition(Vector3f(0.0f, 0.0f, 2.0f));
    other.GetComponentTransform().SetPositionAndRotation(Vector3f(-4.0f, 1.0f, 0.0f),
                                                         Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    // Frames 0 and 7 change nothing and check the plain step before the first change and after the
    // last one. The changes add up from frame to frame.
    for (int frame = 0; frame < 8; ++frame)
    {
        switch (frame)
        {
            case 1: father.SetPosition(Vector3f(1.0f, 2.0f, 3.0f)); break;
            case 2: father.SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)); break;
            case 3: father.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f)); break;
            // No notification is sent here, so the avatar root is right only if the step reads the
            // transform itself.
            case 4: father.SetPositionWithoutNotification(Vector3f(-1.0f, 0.0f, 0.0f)); break;
            // Keeping the local pose makes the world pose jump to the new father's space, while
            // the next case keeps the world pose and changes the local one. The avatar root must
            // follow the world pose in both.
            case 5: root.SetParent(&other.GetComponentTransform(), Transform::kKeepLocalPose); break;
            case 6: root.SetParent(nullptr, Transform::kKeepWorldPose); break;
            default: break;
        }
        animator.UpdateWithDelta(0.1f);
        ExpectAvatarRootIsTheTransforms(animator, root, "frame " + std::to_string(frame));
    }
    // What the Animator writes itself stays until the next move step reads the transform back.
    animator.SetAvatarPosition(Vector3f(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(Vector3f(9.0f, 9.0f, 9.0f), animator.GetAvatarPosition());
    animator.UpdateWithDelta(0.1f);
    ExpectAvatarRootIsTheTransforms(animator, root, "after the avatar root was set");
    // A rebind must not leave an old avatar root behind: one step afterwards has to be enough to
    // match the transform again.
    animator.Rebind();
    animator.UpdateWithDelta(0.1f);
    ExpectAvatarRootIsTheTransforms(animator, root, "after a rebind");
}

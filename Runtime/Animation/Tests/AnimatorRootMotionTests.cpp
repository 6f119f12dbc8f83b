/*
 * Pins down root motion on an Animator that carries none: the tests step a fixture rig with
 * Frame() and compare the Animator's motion values and avatar root with the rig's transform. Root
 * motion is switched on before the first frame, and the Animator must be initialized before an
 * avatar position that is set on it is kept.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Tests/AnimatorTestFixture.h"
#include "Runtime/Objects/Transform.h"

namespace
{
using AnimatorRootMotion = animatortest::AnimatorTest;
}

TEST_F(AnimatorRootMotion, AGenericRigWithoutMotionReportsNoMotionAndMovesNothing)
{
    Orvel::GameObject& rig = Rig();
    Animator& animator = AddAnimator(rig, &RestController(), &RigAvatar());
    animator.SetApplyRootMotion(true);
    Transform& root = rig.GetComponentTransform();
    // Starting away from the origin tells a root left in place from one reset to zero.
    root.SetPositionAndRotationSafe(Vector3f(3.0f, 0.0f, 1.0f), Quaternionf::identity());
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), animator.GetDeltaPosition());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), animator.GetVelocity());
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), animator.GetAngularVelocity());
    EXPECT_EQ(0.0f, animator.GetGravityWeight());
    const Vector3f position = root.GetPosition();
    EXPECT_NEAR(3.0f, position.x, 1e-5f);
    EXPECT_NEAR(1.0f, position.z, 1e-5f);
    // The avatar root followed the transform.
    EXPECT_NEAR(3.0f, animator.GetAvatarPosition().x, 1e-5f);
    EXPECT_NEAR(1.0f, animator.GetAvatarRotation().w, 1e-5f);
}

TEST_F(AnimatorRootMotion, BuiltinMotionActsOnlyInsideTheMoveStepAndTheAvatarRootIsNeutralUntilInitialized)
{
    Orvel::GameObject& rig = Rig();
    Animator& idle = AddAnimator(Rig("Idle"), nullptr);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), idle.GetAvatarPosition());
    EXPECT_EQ(1.0f, idle.GetAvatarRotation().w);
    // This Animator has no controller and is not initialized, so the write is dropped and the next
    // read still gives the origin.
    idle.SetAvatarPosition(Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), idle.GetAvatarPosition());
    EXPECT_EQ(0.0f, idle.GetGravityWeight());

    Animator& animator = AddAnimator(rig, &RestController(), &RigAvatar());
    animator.SetApplyRootMotion(true);
    Frame();
    ASSERT_TRUE(animator.IsInitialized());
    // The avatar root is now at x 5 while the transform stays at 0, so a call that did act would
    // show in the position check.
    animator.SetAvatarPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), animator.GetAvatarPosition());
    // Outside the move step the call does nothing.
    animator.ApplyBuiltinRootMotion();
    EXPECT_NEAR(0.0f, rig.GetComponentTransform().GetPosition().x, 1e-5f);
    EXPECT_FALSE(animator.SupportsOnAnimatorMove());
}

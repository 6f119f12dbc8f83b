// Sampling a clip on a humanoid through its Animator.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Tests/AnimatorHumanoidFixture.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
using AnimatorHumanoidSample = animatortest::AnimatorHumanoidTest;

float QuaternionDistance(const Quaternionf& a, const Quaternionf& b)
{
    return 1.0f - std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
}
} // namespace

TEST_F(AnimatorHumanoidSample, AClipWithoutCompiledDataPutsTheHumanoidInItsNeutralPoseAndAnswersFalse)
{
    Avatar* avatar = nullptr;
    Orvel::GameObject& human = HumanRig(avatar);
    Transform& root = human.GetComponentTransform();
    Animator& animator = AddAnimator(human, &RestController(), avatar);
    Transform* knee = FindTransformWithName(&root, "B_LeftLowerLeg");
    ASSERT_NE(nullptr, knee);
    // A bent knee, far from any neutral pose.
    const Quaternionf bent(std::sin(0.6f), 0.0f, 0.0f, std::cos(0.6f));
    knee->SetLocalRotation(bent);
    const Vector3f rootPosition = root.GetPosition();

    AnimationClip* empty = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    empty->SetLegacy(false);
    EXPECT_FALSE(animator.Sample(*empty, 0.5f));
    const Quaternionf neutral = knee->GetLocalRotation();
    EXPECT_EQ(rootPosition, root.GetPosition());

    // The neutral pose does not depend on where the bone was: from a straight knee, the same pose.
    knee->SetLocalRotation(Quaternionf::identity());
    EXPECT_FALSE(animator.Sample(*empty, 0.5f));
    EXPECT_LT(QuaternionDistance(neutral, knee->GetLocalRotation()), 1e-5f);
    EXPECT_GT(QuaternionDistance(bent, neutral) + QuaternionDistance(Quaternionf::identity(), neutral), 1e-3f);

    // A legacy clip is never sampled by the Animator.
    knee->SetLocalRotation(bent);
    AnimationClip* legacy = NewObject<AnimationClip>(ClassTraits_AnimationClip::kClassID);
    legacy->SetLegacy(true);
    EXPECT_FALSE(animator.Sample(*legacy, 0.5f));
    EXPECT_LT(QuaternionDistance(bent, knee->GetLocalRotation()), 1e-6f);
}

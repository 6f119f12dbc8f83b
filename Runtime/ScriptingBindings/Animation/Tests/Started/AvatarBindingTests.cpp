/*
 * Builds a small native avatar, then asks a managed helper about it through its script wrapper;
 * the helper packs its answers into one string, so each check is a text comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
class AvatarBindingTest : public ScriptComponentTest
{
};

std::string DescribeAvatar(MonoObject* wrapper)
{
    return InvokeStaticString("AvatarCalls", "Calls", "Describe", {wrapper});
}

TEST_F(AvatarBindingTest, AGenericAvatarIsValidNotHumanAndRaisesOnceDestroyed)
{
    // The skeleton, pose and constant are all allocated here, so this arena has to outlast the
    // avatar that is given the constant.
    kinetra::memory::ChainedAllocator alloc(4096);
    kinetra::skeleton::Skeleton* skeleton = kinetra::skeleton::CreateSkeleton(2, 0, alloc);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_ID[1] = 77;
    kinetra::skeleton::SkeletonPose* pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
    kinetra::animation::AvatarConstant* constant =
        kinetra::animation::CreateAvatarConstant(skeleton, pose, nullptr, nullptr, nullptr, -1, math::trsX(), alloc);
    Avatar* avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
    avatar->SetAsset(constant, Avatar::TOSMap());
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(avatar);
    ASSERT_NE(nullptr, wrapper);
    // The first word answers validity, the second whether the avatar is human.
    EXPECT_EQ("True False", DescribeAvatar(wrapper));

    // An avatar that was never given an asset still has a wrapper and can be queried, but is not
    // even valid.
    Avatar* empty = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
    EXPECT_EQ("False False", DescribeAvatar(Scripting::ScriptingWrapperFor(empty)));

    DestroyObjectHighLevel(avatar, true);
    // The managed wrapper survives its native object, so the same pointer can be passed again; the
    // helper then returns the exception's type and an empty message.
    EXPECT_EQ("NullReferenceException: ", DescribeAvatar(wrapper));
    // The constant's blocks, now that no avatar holds it.
    alloc.Reset();
}

TEST_F(AvatarBindingTest, HumanTraitCallsNeedNoAvatar)
{
    EXPECT_EQ("54 54 92 92 Left Eye In-Out, parent of 39 18, required 15, muscle 70, bone 53",
              InvokeStaticString("AvatarCalls", "Calls", "Traits"));
}
}

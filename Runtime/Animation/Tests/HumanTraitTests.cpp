/*
 * Pins the humanoid lookup tables to known values and then reads an avatar through them. Bone
 * indices run from 0 to 53: the body first, left-hand fingers from 24, right-hand fingers from 39.
 * Muscle indices run from 0 to 91 with the same split, the fingers starting at 52 and 72. Most
 * cases therefore sit on those seams or just outside the ranges, where -1, zero or false is
 * expected. The last test maps the same bone numbers onto a built avatar's skeleton nodes and
 * colliders.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
/// The name lists exist between the class's initialisation and clean-up.
class HumanTraitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGameObjectModel();
        // The null check lets the tests run in any order without initialising the lists twice.
        if (HumanTrait::m_BoneName == nullptr)
            HumanTrait::InitializeClass();
    }
};

TEST_F(HumanTraitTest, TheTablesAnswerEveryIndexAndRefuseOthers)
{
    struct BoneMuscle
    {
        int muscle;
        int bone;
    };
    // Muscle 71 is the last of the left hand and maps to bone 38, while 72 starts the right hand
    // at bone 39.
    for (const BoneMuscle& c : {BoneMuscle{91, 53}, {71, 38}, {0, 7}, {-5, -1}, {52, 24}, {72, 39}, {92, -1}, {-1, -1}})
        EXPECT_EQ(c.bone, HumanTrait::BoneFromMuscle(c.muscle)) << c.muscle;

    struct MuscleOnAxis
    {
        int bone;
        int axis;
        int muscle;
    };
    // A bone need not have a muscle on every axis: bone 37 has 70 on axis 2 and none on axis 1,
    // and the hips have none at all. An axis of -1 or 3 is refused even when the bone is valid.
    for (const MuscleOnAxis& c : {MuscleOnAxis{37, 2, 70}, {37, 1, -1}, {39, 1, 73}, {13, 0, 38}, {54, 0, -1},
                                  {10, -1, -1}, {0, 0, -1}, {0, 1, -1}, {0, 2, -1}, {3, 1, -1}, {25, 1, -1}, {24, 3, -1}})
        EXPECT_EQ(c.muscle, HumanTrait::MuscleFromBone(c.bone, c.axis)) << c.bone << " " << c.axis;

    struct Limits
    {
        int muscle;
        float min;
        float max;
    };
    // An index outside the table gives 0 for both limits, which a caller cannot tell from a real
    // pair of zeros.
    for (const Limits& c : {Limits{69, -20, 20}, {75, -40, 35}, {12, -10, 15}, {100, 0, 0}, {21, -80, 80},
                            {36, -60, 100}, {61, -7.5f, 7.5f}, {-1, 0, 0}, {92, 0, 0}})
    {
        EXPECT_EQ(c.min, HumanTrait::GetMuscleDefaultMin(c.muscle)) << c.muscle;
        EXPECT_EQ(c.max, HumanTrait::GetMuscleDefaultMax(c.muscle)) << c.muscle;
    }

    for (int bone : {18, 10, 0, 7})
        EXPECT_TRUE(HumanTrait::RequiredBone(bone)) << bone;
    for (int bone : {9, 19, 54, 8, 24, -1})
        EXPECT_FALSE(HumanTrait::RequiredBone(bone)) << bone;
    EXPECT_EQ(15, HumanTrait::RequiredBoneCount());

    struct Parent
    {
        int bone;
        int parent;
    };
    // The first bone of a finger hangs from its hand, so 27 gives 17 and 39 gives 18, while 28
    // continues the chain from 27. The root answers -1, just as invalid indices do.
    for (const Parent& c : {Parent{28, 27}, {39, 18}, {20, 6}, {-1, -1}, {0, -1}, {27, 17}, {53, 52}, {54, -1}})
        EXPECT_EQ(c.parent, HumanTrait::GetParent(c.bone)) << c.bone;
}

TEST_F(HumanTraitTest, NamesComeFromTheTablesAndTheFingerPrefixes)
{
    const std::vector<OrvelStr> bones = HumanTrait::GetBoneName();
    const std::vector<OrvelStr> muscles = HumanTrait::GetMuscleName();
    // The sizes are asserted because the checks below index the vectors directly.
    ASSERT_EQ(54u, bones.size());
    ASSERT_EQ(92u, muscles.size());
    EXPECT_EQ("Left Little Distal", bones[38]);
    EXPECT_EQ("Right Thumb Proximal", bones[39]);
    EXPECT_EQ("Left Thumb Proximal", bones[24]);
    EXPECT_EQ("Right Little Distal", bones[53]);
    EXPECT_EQ("Hips", bones[0]);
    EXPECT_EQ("Left Eye In-Out", muscles[13]);
    // A finger has four muscles: 1 Stretched, Spread, 2 Stretched, 3 Stretched. Muscle 70 is 52 +
    // 4 * 4 + 2, so the fifth finger and its third entry.
    EXPECT_EQ("Left Little 2 Stretched", muscles[70]);
    EXPECT_EQ("Right Thumb 1 Stretched", muscles[72]);
    EXPECT_EQ("Left Thumb Spread", muscles[53]);
    EXPECT_EQ("Right Little 3 Stretched", muscles[91]);
    // An index local to the hand that is out of range leaves just the side prefix, with no finger
    // name after it.
    EXPECT_EQ("Right ", HumanTrait::GetFingerMuscleName(20, false));
    EXPECT_EQ("Left ", HumanTrait::GetFingerName(-1, true));
    EXPECT_EQ("Left ", HumanTrait::GetFingerName(15, true));
    EXPECT_EQ("Jaw", HumanTrait::Body::GetBoneName(23));
    EXPECT_EQ("Left Index Intermediate", HumanTrait::LeftFinger::GetBoneName(4));
    EXPECT_EQ("Right Ring Spread", HumanTrait::RightFinger::GetMuscleName(13));
    EXPECT_EQ(24, HumanTrait::Body::GetBoneCount());
    EXPECT_EQ(20, HumanTrait::RightFinger::GetMuscleCount());
    EXPECT_TRUE(HumanTrait::LeftFinger::IsLeftHand());
    EXPECT_FALSE(HumanTrait::RightFinger::IsLeftHand());
}

TEST_F(HumanTraitTest, EveryMuscleIsOnExactlyOneAxisOfItsBone)
{
    for (int muscle = 0; muscle < HumanTrait::kMuscleCount; ++muscle)
    {
        const int bone = HumanTrait::BoneFromMuscle(muscle);
        int axes = 0;
        // Going back from the bone over its three axes must find the muscle once; a count of 0 or
        // 2 would mean that the two tables disagree.
        for (int axis = 0; axis < 3; ++axis)
            axes += HumanTrait::MuscleFromBone(bone, axis) == muscle ? 1 : 0;
        EXPECT_EQ(1, axes) << muscle;
    }
}

TEST_F(HumanTraitTest, AvatarQueriesFollowTheHumanItsHandsAndItsColliders)
{
    kinetra::test::CountingAllocator alloc;
    kinetra::test::HumanRig rig(alloc);
    rig.human->m_RightHand = nullptr;
    kinetra::animation::AvatarConstant* constant = kinetra::animation::CreateAvatarConstant(
        rig.skeleton, rig.local, rig.defaultPose, rig.human, nullptr, -1, math::trsX(), alloc);
    Avatar avatar(kMemBaseObject, kCreateObjectDefault);
    // Before SetAsset the avatar has no human to ask, so the queries give their "none" answers.
    EXPECT_EQ(-1, HumanTrait::GetBoneId(avatar, 1));
    EXPECT_FALSE(HumanTrait::HasCollider(avatar, 1));
    EXPECT_EQ(-1, HumanTrait::GetColliderId(avatar, 1));

    avatar.SetAsset(constant, Avatar::TOSMap());
    EXPECT_EQ(rig.Node(kinetra::human::kLeftUpperLeg), HumanTrait::GetBoneId(avatar, 1));
    // Finger bones are looked up relative to their hand: 27 - 24 is entry 3.
    EXPECT_EQ(rig.leftHand->m_HandBoneIndex[3], HumanTrait::GetBoneId(avatar, 27));
    EXPECT_EQ(-1, HumanTrait::GetBoneId(avatar, 42)) << "a right-finger bone without a right hand";
    EXPECT_EQ(-1, HumanTrait::GetBoneId(avatar, 54));
    // Bone 24 is the first finger bone, just past the body bones that the collider queries are
    // checked on.
    EXPECT_FALSE(HumanTrait::HasCollider(avatar, 24));
    EXPECT_EQ(-1, HumanTrait::GetColliderId(avatar, 24));
    // The expectation is read from the rig, so it holds whether or not the rig gives this bone a
    // collider.
    EXPECT_EQ(rig.human->m_ColliderIndex[1] != -1, HumanTrait::HasCollider(avatar, 1));
    EXPECT_EQ(rig.human->m_ColliderIndex[1], HumanTrait::GetColliderId(avatar, 1));
    kinetra::animation::DestroyAvatarConstant(constant, alloc);
}
}

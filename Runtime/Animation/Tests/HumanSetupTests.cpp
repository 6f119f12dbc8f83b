/*
 * Builds small human rigs with chosen bones left out and checks what the human functions make of
 * them: masses, orientation, axes, colliders, and muscle values written to a skeleton pose and
 * read back. Most expectations are worked by hand from the rig's numbers, so a changed factor in
 * the code shows up as a changed sum here. A test makes its counting allocator first and its rigs
 * after it, because the rigs draw on that allocator and must be destroyed before it. Rigs built
 * without set-up show the raw state, the others what the stored axes give.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;
using math::trsX;
using test::HumanRig;

namespace
{
// Writing a muscle uses the polynomial sine and cosine, reading it the exact
// arctangent. The polynomial's half-angle tangent is off by up to 2.4e-4 rad
// in the angle, which is up to 3.9e-4 of a muscle's range (worst for ranges
// near 30 degrees), so no round trip can keep to 1e-4; this rig's values come
// back within 2.75e-4 (the largest measured, on muscle 42).
const float kSetupDoFPrecision = 3e-4f;

// The default leaves no bone out and keeps the hands. Passing false for setup gives a rig whose
// axes are still the defaults, on which a test may run Setup() itself later.
HumanRig::Options SetupRig(bool setup, std::vector<int32_t> missing = {}, bool hands = true)
{
    HumanRig::Options o;
    o.setup = setup;
    o.missing = std::move(missing);
    o.hands = hands;
    return o;
}
}

// Counts blocks rather than bytes: a human with no pose, handles or colliders must cost one block,
// and its null arrays must not be allocated as empty ones.
TEST(KinetraHuman, CreateAllocatesOnlyNonEmptyArraysAndDestroyLeavesTheSkeleton)
{
    test::CountingAllocator alloc;
    skeleton::Skeleton* skel = skeleton::CreateSkeleton(3, 3, alloc);
    // Taken after the skeleton is made, so the differences below belong to the human alone.
    const int before = alloc.allocations;
    Human* h = CreateHuman(skel, nullptr, 0, 0, alloc);
    EXPECT_EQ(before + 1, alloc.allocations);
    EXPECT_EQ(skel, h->m_Skeleton.Get());
    EXPECT_TRUE(h->m_SkeletonPose.IsNull());
    EXPECT_TRUE(h->m_Handles.IsNull());
    EXPECT_TRUE(h->m_ColliderArray.IsNull());
    EXPECT_EQ(0u, (uintptr_t)h % 16);
    DestroyHuman(h, alloc);

    Human* g = CreateHuman(skel, nullptr, 2, 3, alloc);
    // The counter doesn't go down on a destroy: one block for the first human, then three for this
    // one (the human, its handles, its colliders), which makes four.
    EXPECT_EQ(before + 4, alloc.allocations);
    // The last three recorded alignments are those of the three blocks just made.
    for (size_t i = alloc.aligns.size() - 3; i < alloc.aligns.size(); ++i)
        EXPECT_EQ(16u, alloc.aligns[i]);
    EXPECT_EQ(2u, g->m_HandlesCount);
    // The last element of each array is read, to show that the defaults are written beyond the
    // first one.
    EXPECT_EQ(0xFFFFFFFFu, g->m_Handles[1].m_ParentHumanIndex);
    EXPECT_EQ(3u, g->m_ColliderCount);
    EXPECT_EQ(1u, g->m_ColliderArray[2].m_Type);
    DestroyHuman(g, alloc);
    DestroyHuman(nullptr, alloc);
    // An allocation count can be compared with the number of live blocks because all the
    // skeleton's blocks are still held at this point.
    EXPECT_EQ((size_t)before, alloc.live.size()); // only the skeleton's blocks
    skeleton::DestroySkeleton(skel, alloc);
}

// The mass of a missing bone moves to a bone that is present, and the missing one is left with
// zero, so that the total stays the same.
TEST(KinetraHuman, AdjustMassFoldsMissingBonesInOrder)
{
    test::CountingAllocator alloc;
    {
        // The right toes are missing but the left ones are not, so the two feet must end up with
        // different masses.
        HumanRig rig(alloc, SetupRig(false, {kChest, kNeck, kLeftShoulder, kRightShoulder, kRightToes}));
        HumanAdjustMass(rig.human);
        // The chest, neck and both shoulders all end in the spine: 2.5 + 24 + 1 + 0.5 + 0.5 =
        // 28.5, and 28.5 / 82.5 is about 0.345. Folding in the wrong order would strand the neck
        // or shoulder mass on the missing chest.
        EXPECT_NEAR((2.5f + 24.0f + 1.0f + 0.5f + 0.5f) / 82.5f, rig.human->m_HumanBoneMass[kSpine], 1e-6f);
        for (int32_t b : {kChest, kNeck, kLeftShoulder, kRightShoulder, kRightToes})
            EXPECT_EQ(0.0f, rig.human->m_HumanBoneMass[b]) << BoneName(b);
        // The right foot takes the 0.2 of its toes on top of its own 0.8, while the left foot
        // below keeps just 0.8.
        EXPECT_NEAR(1.0f / 82.5f, rig.human->m_HumanBoneMass[kRightFoot], 1e-6f);
        EXPECT_NEAR(0.8f / 82.5f, rig.human->m_HumanBoneMass[kLeftFoot], 1e-6f);
    }
    // The inner scope has closed, so the rig has already given its blocks back when this is
    // checked.
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraHuman, OrientationOfAnUprightRigIsTheIdentityAndFollowsATurn)
{
    test::CountingAllocator alloc;
    {
        HumanRig rig(alloc, SetupRig(false));
        ExpectSameRotation(_float4(0, 0, 0, 1), HumanComputeOrientation(rig.human, rig.global), 1e-5f);
        const trsX root = HumanComputeRootXform(rig.human, rig.global);
        // The tolerance is zero: the root's translation must be the mass centre itself, not a
        // value close to it.
        ExpectNear3(HumanComputeMassCenter(rig.human, rig.global), root.t, 0);
        EXPECT_EQ(1.0f, root.s.y);
        EXPECT_EQ(1.0f, rig.human->m_RootX.q.w); // nothing stored
    }
    const _float4 q = math::normalize(_float4(0.1f, 0.6f, -0.2f, 0.7f));
    HumanRig::Options turned = SetupRig(false);
    turned.turn = q;
    {
        HumanRig rig(alloc, turned);
        // Before set-up the stored root rotation is the identity, so the result is the whole turn
        // q.
        ExpectSameRotation(q, HumanComputeOrientation(rig.human, rig.global), 1e-4f);
        // After the set-up the orientation is relative to the stored rotation.
        rig.Setup();
        ExpectSameRotation(q, rig.human->m_RootX.q, 1e-4f);
        // The pose hasn't changed, but q is now the stored rotation, and q measured relative to
        // itself is the identity.
        ExpectSameRotation(_float4(0, 0, 0, 1), HumanComputeOrientation(rig.human, rig.global), 1e-4f);
    }
    EXPECT_TRUE(alloc.live.empty());
}

TEST(KinetraHuman, MassCentresFollowTheTableIncludingTheLeftForearmRow)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(false));
    // Gives the global position of a bone's node, so that the expected centres can be written as
    // weighted sums of joints.
    auto P = [&](int32_t b) { return rig.global->m_X[rig.Node(b)].t; };
    ExpectNear3((P(kLeftUpperArm) + P(kLeftHand)) * 0.5f, HumanComputeBoneMassCenter(rig.human, rig.global, kLeftLowerArm), 1e-6f);
    ExpectNear3((P(kRightLowerArm) + P(kRightHand)) * 0.5f, HumanComputeBoneMassCenter(rig.human, rig.global, kRightLowerArm), 1e-6f);
    // The mirrored rig's two forearm centres are not mirror images.
    const _float4 l = HumanComputeBoneMassCenter(rig.human, rig.global, kLeftLowerArm);
    const _float4 r = HumanComputeBoneMassCenter(rig.human, rig.global, kRightLowerArm);
    // Mirror images across x = 0 would have opposite x values and add up to zero.
    EXPECT_GT(std::fabs(l.x + r.x), 0.05f);
    ExpectNear3((P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * 0.33333334f,
                HumanComputeBoneMassCenter(rig.human, rig.global, kHips), 1e-6f);
    ExpectNear3(P(kJaw), HumanComputeBoneMassCenter(rig.human, rig.global, kJaw), 0);
    ExpectNear3((P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f,
                HumanComputeBoneMassCenter(rig.human, rig.global, kChest), 1e-6f);

    // Fallbacks without a chest and without a neck.
    rig.human->m_HumanBoneIndex[kChest] = -1;
    // The weights 0.45, 0.45 and 0.1 add up to 1, so the centre is still a weighted mean of the
    // three joints.
    ExpectNear3((P(kLeftUpperArm) + P(kRightUpperArm)) * 0.45f + P(kSpine) * 0.1f,
                HumanComputeBoneMassCenter(rig.human, rig.global, kSpine), 1e-6f);
    // The chest gets an index again, the node right after the spine, before the neck is taken
    // away, so that the second fallback is tested with the neck alone missing.
    rig.human->m_HumanBoneIndex[kChest] = rig.human->m_HumanBoneIndex[kSpine] + 1;
    rig.human->m_HumanBoneIndex[kNeck] = -1;
    ExpectNear3((P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm)) * 0.33333334f,
                HumanComputeBoneMassCenter(rig.human, rig.global, kChest), 1e-6f);
}

// Compares the stored axes lengths with distances in the rig; the foot heights and the foot bottom
// must come out of the same stored length.
TEST(KinetraHuman, SetupAxesStoresRootScaleLocalPoseAndFootHeights)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    Human* h = rig.human;
    // The scale is the height of the stored root transform, copied exactly, hence no tolerance.
    EXPECT_EQ(h->m_RootX.t.y, h->m_Scale);
    EXPECT_GT(h->m_Scale, 0.9f);
    for (uint32_t i = 0; i < rig.skeleton->m_Count; ++i)
        ExpectNear3(rig.local->m_X[i].t, rig.defaultPose->m_X[i].t, 1e-5f);
    EXPECT_NEAR(0.08f, rig.skeleton->m_AxesArray[rig.Node(kLeftFoot)].m_Length, 1e-6f);
    EXPECT_NEAR(0.08f, HumanGetFootHeight(h, true), 1e-6f);
    EXPECT_NEAR(0.08f, HumanGetFootHeight(h, false), 1e-6f);
    // The bottom of the foot lies along x in the foot's axes, at the foot height; all four
    // components must match exactly.
    ExpectNear3(_float4(HumanGetFootHeight(h, true), 0, 0, 0), HumanGetFootBottom(h, true), 0, 4);
    // Head falls back to the neck with factor -1: its length is the neck-head distance.
    EXPECT_NEAR(0.1f, rig.skeleton->m_AxesArray[rig.Node(kHead)].m_Length, 1e-5f);
    // Hands: -0.5 toward the forearm; eyes 0.1 without a child.
    EXPECT_NEAR(0.125f, rig.skeleton->m_AxesArray[rig.Node(kLeftHand)].m_Length, 1e-4f);
    EXPECT_NEAR(0.1f, rig.skeleton->m_AxesArray[rig.Node(kLeftEye)].m_Length, 1e-6f);
    // Limits are stored in radians.
    float mn, mx;
    GetMuscleRange(h, 0, mn, mx);
    // The factor is pi / 180, so 40 degrees is stored as about 0.698 radians.
    EXPECT_NEAR(-40.0f * 0.017453292f, mn, 1e-6f);
    EXPECT_NEAR(40.0f * 0.017453292f, mx, 1e-6f);
}

TEST(KinetraHuman, HeadFallsBackToChestThenSpine)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(true, {kNeck}));
    EXPECT_NEAR(0.5f * (1.65f - 1.3f), rig.skeleton->m_AxesArray[rig.Node(kHead)].m_Length, 1e-5f);
    HumanRig rig2(alloc, SetupRig(true, {kNeck, kChest}));
    EXPECT_NEAR(0.25f * (1.65f - 1.1f), rig2.skeleton->m_AxesArray[rig2.Node(kHead)].m_Length, 1e-5f);
}

// Collider numbers are dense while bone numbers are not: without the chest (bone 8) the later
// bones move down by one, so the neck (9) gets 8 and the jaw (23) gets 22. The array must
// therefore be read through m_ColliderIndex.
TEST(KinetraHuman, CollidersAreNumberedOverPresentBones)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(true, {kChest}));
    const Human* h = rig.human;
    for (int32_t b = 0; b < 8; ++b)
        EXPECT_EQ(b, h->m_ColliderIndex[b]);
    EXPECT_EQ(-1, h->m_ColliderIndex[kChest]);
    EXPECT_EQ(8, h->m_ColliderIndex[kNeck]);
    EXPECT_EQ(22, h->m_ColliderIndex[kJaw]);

    const float SW = 0.36f, HW = 0.2f;
    const math::Collider& hips = h->m_ColliderArray[h->m_ColliderIndex[kHips]];
    EXPECT_EQ(1u, hips.m_Type);
    EXPECT_EQ(0.0f, hips.m_X.t.x);
    EXPECT_NEAR(HW, hips.m_X.s.y, 1e-6f);
    EXPECT_NEAR(1.5f * HW, hips.m_X.s.z, 1e-6f);
    const math::Collider& foot = h->m_ColliderArray[h->m_ColliderIndex[kLeftFoot]];
    EXPECT_EQ(1u, foot.m_Type);
    EXPECT_NEAR(0.04f, foot.m_X.t.x, 1e-6f);
    const float sw = math::length3(rig.global->m_X[rig.Node(kLeftUpperArm)].t - rig.global->m_X[rig.Node(kRightUpperArm)].t);
    // Exact equality holds only while this product is grouped as in the code under test, since
    // float products can round differently when regrouped. The next check gives the same value by
    // hand, 0.85 x 0.36 x -0.25 = -0.0765.
    EXPECT_EQ((0.85f * sw) * -0.25f, foot.m_X.t.y);
    EXPECT_NEAR(0.85f * SW * -0.25f, foot.m_X.t.y, 1e-6f);
    EXPECT_EQ(-45.0f, foot.m_MinLimitX);
    EXPECT_EQ(50.0f, foot.m_MaxLimitZ);
    const math::Collider& leftArm = h->m_ColliderArray[h->m_ColliderIndex[kLeftLowerArm]];
    const math::Collider& rightArm = h->m_ColliderArray[h->m_ColliderIndex[kRightLowerArm]];
    // The two forearms bend in opposite directions about x, so the left one has its limit on the
    // minimum and the right one on the maximum.
    EXPECT_EQ(-130.0f, leftArm.m_MinLimitX);
    EXPECT_EQ(130.0f, rightArm.m_MaxLimitX);
    EXPECT_EQ(1u, leftArm.m_YMotionType);
    const math::Collider& shoulder = h->m_ColliderArray[h->m_ColliderIndex[kLeftShoulder]];
    EXPECT_EQ(0u, shoulder.m_Type);
    EXPECT_EQ(0.0f, shoulder.m_MaxLimitY); // not set: 0
    const math::Collider& head = h->m_ColliderArray[h->m_ColliderIndex[kHead]];
    EXPECT_NEAR(0.6f * SW, head.m_X.s.x, 1e-6f);
    // One bone of 24 is missing, which leaves 23 colliders.
    for (uint32_t i = 0; i < 23; ++i)
        EXPECT_EQ(1.0f, h->m_ColliderArray[i].m_X.q.w);
}

TEST(KinetraHuman, MuscleValuesRoundTripThroughASkeletonPose)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(true, {kNeck, kLeftToes}));
    rig.leftHand->m_HandBoneIndex[4] = -1; // index intermediate
    HumanPose pose;
    // The sine gives neighbouring muscles different values, so swapped muscles would show, and
    // keeps them within 0.7 of zero.
    for (int32_t i = 0; i < kLastDoF; ++i)
        pose.m_DoFArray[i] = 0.7f * std::sin(1.3f * (float)i + 0.4f);
    for (int32_t i = 0; i < hand::s_DoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.6f * std::cos(0.9f * (float)i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.5f * std::sin(0.7f * (float)i + 1.0f);
    }
    Human2SkeletonPose(rig.human, &pose, rig.local);

    HumanPose read;
    // Lies far outside the values written above, so a muscle that still holds it can't have been
    // read from the pose.
    const float kUntouched = 7.0f;
    for (float& v : read.m_DoFArray)
        v = kUntouched;
    for (float& v : read.m_LeftHandPose.m_DoFArray)
        v = kUntouched;
    Skeleton2HumanPose(rig.human, rig.local, &read);
    for (int32_t i = 0; i < kLastDoF; ++i)
    {
        const int32_t b = human::DoF2Bone[i];
        // Muscles of a missing bone are skipped on reading, not set to zero; a caller has to fill
        // them beforehand.
        if (b == kNeck || b == kLeftToes)
            EXPECT_EQ(kUntouched, read.m_DoFArray[i]) << MuscleName(i);
        else
            EXPECT_NEAR(pose.m_DoFArray[i], read.m_DoFArray[i], kSetupDoFPrecision) << MuscleName(i);
    }
    for (int32_t i = 0; i < hand::s_DoFCount; ++i)
    {
        if (hand::DoF2Bone[i] == 4)
            EXPECT_EQ(kUntouched, read.m_LeftHandPose.m_DoFArray[i]);
        else
            EXPECT_NEAR(pose.m_LeftHandPose.m_DoFArray[i], read.m_LeftHandPose.m_DoFArray[i], kSetupDoFPrecision) << i;
        EXPECT_NEAR(pose.m_RightHandPose.m_DoFArray[i], read.m_RightHandPose.m_DoFArray[i], kSetupDoFPrecision) << i;
    }

    // Without the hand flag the fingers take no part.
    rig.human->m_HasRightHand = false;
    HumanPose none;
    none.m_RightHandPose.m_DoFArray[0] = kUntouched;
    Skeleton2HumanPose(rig.human, rig.local, &none);
    EXPECT_EQ(kUntouched, none.m_RightHandPose.m_DoFArray[0]);
}

// Passing a bone limits the transfer to that bone. A missing bone makes it a no-op on the
// skeleton, and hips, which have no muscles, are written as zero angles.
TEST(KinetraHuman, SingleBoneTransferSkipsMissingNodesAndZeroesHips)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(true, {kChest}, false));
    HumanPose pose;
    pose.m_DoFArray[3] = 0.5f;
    // Muscle 3 belongs to the missing chest, so the node after the spine must keep its rotation
    // when the chest is written.
    const trsX before = rig.local->m_X[rig.Node(kSpine) + 1];
    Human2SkeletonPose(rig.human, &pose, rig.local, kChest);
    EXPECT_EQ(before.q.x, rig.local->m_X[rig.Node(kSpine) + 1].q.x);

    const int32_t hips = rig.Node(kHips);
    // Starts from a rotation that isn't the result of zero angles, so that the write below has
    // something to replace.
    rig.local->m_X[hips].q = math::normalize(_float4(0.3f, 0.1f, 0, 1));
    Human2SkeletonPose(rig.human, &pose, rig.local, kHips);
    skeleton::SkeletonPose* expected = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    skeleton::SkeletonSetDoF(rig.skeleton, expected, _float4(0, 0, 0, 0), hips);
    ExpectNear3(expected->m_X[hips].q, rig.local->m_X[hips].q, 1e-6f, 4);
    skeleton::DestroySkeletonPose(expected, alloc);

    // Muscle 0 is marked with 9 and must survive the reads of hips and chest; only the read of the
    // spine, which owns it, may replace it.
    HumanPose read;
    read.m_DoFArray[0] = 9.0f;
    Skeleton2HumanPose(rig.human, rig.local, &read, kHips);
    Skeleton2HumanPose(rig.human, rig.local, &read, kChest);
    EXPECT_EQ(9.0f, read.m_DoFArray[0]);
    EXPECT_EQ(0.0f, read.m_DoFArray[3]);
    Skeleton2HumanPose(rig.human, rig.local, &read, kSpine);
    EXPECT_NE(9.0f, read.m_DoFArray[0]);
}

// Muscles of a missing bone are added to its neighbour with a weight for each muscle, then
// cleared, so that the motion isn't counted twice.
TEST(KinetraHuman, AdjustForMissingBonesFoldsMuscles)
{
    test::CountingAllocator alloc;
    {
        HumanRig rig(alloc, SetupRig(false, {kRightShoulder}, false));
        HumanPose pose;
        pose.m_DoFArray[43] = 0.4f;
        pose.m_DoFArray[44] = 0.8f;
        pose.m_DoFArray[45] = 0.1f;
        pose.m_DoFArray[46] = 0.1f;
        HumanPoseAdjustForMissingBones(rig.human, &pose);
        // Muscle 44 goes to 46 with weight 0.28125 (0.8 x 0.28125 = 0.225), and 43 goes to 45 with
        // 0.15 (0.4 x 0.15 = 0.06).
        EXPECT_NEAR(0.1f + 0.225f, pose.m_DoFArray[46], 1e-6f);
        EXPECT_NEAR(0.1f + 0.06f, pose.m_DoFArray[45], 1e-6f);
        EXPECT_EQ(0.0f, pose.m_DoFArray[43]);
        EXPECT_EQ(0.0f, pose.m_DoFArray[44]);
    }
    {
        HumanRig rig(alloc, SetupRig(false, {kNeck, kChest, kLeftShoulder}, false));
        HumanPose pose;
        for (int32_t i = 0; i < kLastDoF; ++i)
            pose.m_DoFArray[i] = 0.01f * (float)(i + 1);
        HumanPoseAdjustForMissingBones(rig.human, &pose);
        for (int32_t i = 0; i < 3; ++i)
        {
            // Neck into head and chest into spine carry the full value: for i = 0 the head gets
            // 0.10 + 0.07 = 0.17 and the spine 0.01 + 0.04 = 0.05.
            EXPECT_NEAR(0.01f * (float)(i + 10) + 0.01f * (float)(i + 7), pose.m_DoFArray[9 + i], 1e-6f);
            EXPECT_NEAR(0.01f * (float)(i + 1) + 0.01f * (float)(i + 4), pose.m_DoFArray[i], 1e-6f);
            EXPECT_EQ(0.0f, pose.m_DoFArray[6 + i]);
            EXPECT_EQ(0.0f, pose.m_DoFArray[3 + i]);
        }
        // The left shoulder uses the same two weights as the right one above, nine muscles lower:
        // 34 goes to 36 and 35 to 37.
        EXPECT_NEAR(0.37f + 0.15f * 0.35f, pose.m_DoFArray[36], 1e-6f);
        EXPECT_NEAR(0.38f + 0.28125f * 0.36f, pose.m_DoFArray[37], 1e-6f);
    }
}

TEST(KinetraHuman, AxesQueriesAndCopies)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc, SetupRig(true, {kJaw}, false));
    float mn = 0, mx = 0;
    // With no axes to read, the range comes back inverted, minimum 1 above maximum -1, which tells
    // it from a real range.
    GetMuscleRange(rig.human, 16, mn, mx); // jaw close
    EXPECT_EQ(1.0f, mn);
    EXPECT_EQ(-1.0f, mx);
    const math::Axes missing = GetAxes(rig.human, kJaw);
    EXPECT_EQ(3u, missing.m_Type);
    EXPECT_EQ(1.0f, missing.m_Length);
    EXPECT_EQ(-1.0f, missing.m_Limit.m_Max.x);
    // A present bone whose node has no axes gives the defaults too.
    rig.skeleton->m_Node[rig.Node(kSpine)].m_AxesId = -1;
    EXPECT_EQ(3u, GetAxes(rig.human, kSpine).m_Type);
    GetMuscleRange(rig.human, 0, mn, mx);
    EXPECT_EQ(1.0f, mn);
    // In this rig an axes id equals its node index. It is put back because the copy at the end
    // reads this rig's axes again.
    rig.skeleton->m_Node[rig.Node(kSpine)].m_AxesId = rig.Node(kSpine);
    EXPECT_EQ(1u, GetAxes(rig.human, kSpine).m_Type);

    const int32_t arm = rig.Node(kLeftUpperArm);
    const _float4 q = math::normalize(_float4(0.2f, -0.4f, 0.1f, 0.9f));
    // Adding the axis multiplies by the node's post-rotation on the right, and removing it must
    // give q back.
    const _float4 added = AddAxis(rig.human, arm, q);
    ExpectNear3(math::normalize(math::quatMul(q, rig.skeleton->m_AxesArray[arm].m_PostQ)), added, 1e-6f, 4);
    ExpectNear3(q, RemoveAxis(rig.human, arm, added), 1e-5f, 4);

    // Copy onto a second rig that lacks one bone and whose axes are still defaults.
    HumanRig other(alloc, SetupRig(false, {kLeftFoot}, false));
    HumanCopyAxes(rig.human, other.human);
    EXPECT_EQ(rig.skeleton->m_AxesArray[arm].m_Length, other.skeleton->m_AxesArray[other.Node(kLeftUpperArm)].m_Length);
    EXPECT_EQ(1u, other.skeleton->m_AxesArray[other.Node(kLeftUpperArm)].m_Type);
    // The destination has no node for this bone, so the source rig's index is used to look at the
    // entry that must still be a default.
    EXPECT_EQ(3u, other.skeleton->m_AxesArray[rig.Node(kLeftFoot)].m_Type); // not present in the destination
    EXPECT_EQ(3u, other.skeleton->m_AxesArray[other.Node(kJaw)].m_Type);    // not present in the source
}

// Runs one frame's worth of calls and checks only the two counters, not the poses. Rig and poses
// are made before the counters are read, so their own allocations don't count.
TEST(KinetraHuman, PerFrameOperationsAllocateNothing)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    HumanPose poses[3];
    poses[1].m_DoFArray[5] = 0.3f;
    const int allocations = alloc.allocations;
    // The allocator sees only what is asked of it directly; this counter also catches requests of
    // this thread that go through the memory manager.
    const uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
    Human2SkeletonPose(rig.human, &poses[1], rig.local);
    Skeleton2HumanPose(rig.human, rig.local, &poses[0]);
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
    HumanComputeRootXform(rig.human, rig.global);
    HumanComputeMomentumOfInertia(rig.human, rig.global);
    HumanPoseBlendBegin(poses[2]);
    HumanPoseBlendNode(poses[2], &poses[0], 0.5f);
    HumanPoseBlendNode(poses[2], &poses[1], 0.5f);
    const float w = 1.0f;
    // The weight passed is the sum of the two blended ones, 0.5 + 0.5.
    HumanPoseBlendEnd(poses[2], w);
    HumanPoseCopy(poses[0], poses[2], FullBodyMask());
    HumanPoseAddOverrideLayer(poses[0], poses[1], 0.5f, FullBodyMask());
    // Source and destination are the same pose here, so mirroring in place is covered too.
    HumanPoseMirror(poses[0], poses[0]);
    HumanPoseAdjustForMissingBones(rig.human, &poses[0]);
    EXPECT_EQ(allocations, alloc.allocations);
    EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount());
}

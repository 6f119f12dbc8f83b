/*
 * Checks geometric helpers of the human rig against values rebuilt by hand from the same rig data:
 * goal orientation offsets, elbow and knee hints, collider and handle frames, and the moment of
 * inertia. The tests that need a pose build their own rig on a counting allocator and then edit
 * its skeleton, human or global pose in place. Expected frames are composed as the node's rotation
 * times the axes' m_PostQ, so a change in that order breaks several tests. Edits to a rig are not
 * undone, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;
using math::trsX;
using test::HumanRig;

TEST(KinetraHumanGeometry, GoalOrientationOffsets)
{
    const _float4 l = HumanGetGoalOrientationOffset(kLeftFootGoal);
    const _float4 r = HumanGetGoalOrientationOffset(kRightFootGoal);
    ExpectNear3(_float4(0.5f, -0.5f, 0.5f, 0.5f), l, 0, 4);
    ExpectNear3(l, r, 0, 4);
    // Comparing bits pins the constant down to its last place.
    EXPECT_EQ(0x3F3504F7u, math::FloatToBits(HumanGetGoalOrientationOffset(kLeftHandGoal).x));
    EXPECT_EQ(0x3F3504F7u, math::FloatToBits(HumanGetGoalOrientationOffset(kLeftHandGoal).z));
    EXPECT_EQ(0.0f, HumanGetGoalOrientationOffset(kLeftHandGoal).y);
    EXPECT_EQ(0x3F3504F7u, math::FloatToBits(HumanGetGoalOrientationOffset(kRightHandGoal).w));
    EXPECT_EQ(0.0f, HumanGetGoalOrientationOffset(kRightHandGoal).x);
}

TEST(KinetraHumanGeometry, HintPositions)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    // A scale other than 1 shows that the hand hints ignore m_Scale: they must equal the elbow
    // exactly.
    rig.human->m_Scale = 3.7f;
    for (int32_t goal : {kLeftHandGoal, kRightHandGoal})
    {
        const _float4 elbow = rig.global->m_X[rig.Node(s_HumanGoalInfo[goal].m_MidBone)].t;
        const _float4 hint = HumanGetHintPosition(rig.human, rig.global, goal);
        EXPECT_EQ(elbow.x, hint.x);
        EXPECT_EQ(elbow.y, hint.y);
        EXPECT_EQ(elbow.z, hint.z);
    }
    // A foot frame at identity rotation and scale 1: 0.25 below the knee.
    rig.human->m_Scale = 1.0f;
    const int32_t foot = rig.Node(kLeftFoot);
    // Only the left foot's m_PostQ is replaced; the right foot keeps the rig's own axes for the
    // general case below. Indexing m_AxesArray by node works as long as the rig gives a node the
    // axes entry of the same index.
    rig.skeleton->m_AxesArray[foot].m_PostQ = _float4(0, 0, 0, 1);
    const _float4 knee = rig.global->m_X[rig.Node(kLeftLowerLeg)].t;
    ExpectNear3(knee - _float4(0, 0.25f, 0, 0), HumanGetHintPosition(rig.human, rig.global, kLeftFootGoal), 1e-6f);
    // The set-up frame: the axes' y turned by the node rotation, scaled by m_Scale x 0.25.
    const int32_t rightFoot = rig.Node(kRightFoot);
    const _float4 R = math::normalize(math::quatMul(rig.global->m_X[rightFoot].q, rig.skeleton->m_AxesArray[rightFoot].m_PostQ));
    // With m_Scale 2 the offset is 2 x 0.25 = 0.5 along the turned y axis.
    rig.human->m_Scale = 2.0f;
    ExpectNear3(rig.global->m_X[rig.Node(kRightLowerLeg)].t - math::quatMulVec(R, _float4(0, 1, 0, 0)) * 0.5f,
                HumanGetHintPosition(rig.human, rig.global, kRightFootGoal), 1e-6f);
}

TEST(KinetraHumanGeometry, ColliderTransformsAndTheirInverse)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    const trsX bone(_float4(0.3f, 1.2f, -0.4f, 0), math::normalize(_float4(0.1f, 0.7f, -0.2f, 0.6f)), _float4(1.2f, 0.9f, 1.1f, 1));
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        const math::Collider& c = rig.human->m_ColliderArray[rig.human->m_ColliderIndex[b]];
        const trsX x = HumanGetColliderXform(rig.human, bone, b);
        const math::Axes& axes = rig.skeleton->m_AxesArray[rig.Node(b)];
        // m_PostQ changes the rotation alone; the bone's position and scale go in as they are
        // before the collider's own m_X is applied.
        const trsX A(bone.t, math::normalize(math::quatMul(bone.q, axes.m_PostQ)), bone.s);
        const trsX expected = math::mul(A, c.m_X);
        ExpectNear3(expected.t, x.t, 1e-6f);
        ExpectNear3(expected.s, x.s, 1e-6f);
        // Sub then Get returns the input (colliders keep the identity rotation).
        const trsX back = HumanGetColliderXform(rig.human, HumanSubColliderXform(rig.human, x, b), b);
        ExpectNear3(x.t, back.t, 1e-4f);
        ExpectNear3(x.q, back.q, 1e-5f, 4);
        ExpectNear3(x.s, back.s, 1e-5f);
    }
    // Missing collider, missing bone, missing axes: the identity, not the bone transform.
    rig.human->m_ColliderIndex[kChest] = -1;
    EXPECT_TRUE(IsIdentity(HumanGetColliderXform(rig.human, bone, kChest)));
    EXPECT_TRUE(IsIdentity(HumanSubColliderXform(rig.human, bone, kChest)));
    // Each case breaks a different link on a bone of its own, because the earlier ones stay
    // broken. The loop has to come first, since it needs all bones intact.
    rig.skeleton->m_Node[rig.Node(kNeck)].m_AxesId = -1;
    EXPECT_TRUE(IsIdentity(HumanGetColliderXform(rig.human, bone, kNeck)));
    rig.human->m_HumanBoneIndex[kJaw] = -1;
    EXPECT_TRUE(IsIdentity(HumanSubColliderXform(rig.human, bone, kJaw)));
}

TEST(KinetraHumanGeometry, HandlesInTheirBoneFrame)
{
    test::CountingAllocator alloc;
    HumanRig::Options options;
    options.hands = false;
    HumanRig rig(alloc, options);
    Handle* handles = alloc.AllocateArray<Handle>(1, 16);
    rig.human->m_Handles = handles;
    rig.human->m_HandlesCount = 1;
    handles[0].m_ParentHumanIndex = kHead;
    handles[0].m_X = trsX(_float4(0.1f, 0.2f, 0.05f, 0), math::normalize(_float4(0, 0.3f, 0, 1)), _float4(1, 1, 1, 1));
    const int32_t node = rig.Node(kHead);
    const trsX& P = rig.defaultPose->m_X[node];
    const _float4 postQ = rig.skeleton->m_AxesArray[node].m_PostQ;
    const trsX h = NormalizedHandleX(rig.human, 0);
    // Back in the bone's space, the handle's offset is the bone frame applied to the result.
    const _float4 frame = math::normalize(math::quatMul(P.q, postQ));
    // P.q is on both sides and cancels, so h.t is P.s x t turned by the inverse of m_PostQ. P.t
    // does not enter.
    ExpectNear3(math::quatMulVec(P.q, P.s * handles[0].m_X.t), math::quatMulVec(frame, h.t), 1e-5f);
    ExpectNear3(math::normalize(math::quatMul(P.q, handles[0].m_X.q)), math::normalize(math::quatMul(frame, h.q)), 1e-5f, 4);
    ExpectNear3(P.s * handles[0].m_X.s, h.s, 0);
    // The rig is still alive after the free, so its pointer and count are cleared first and cannot
    // refer to released memory.
    rig.human->m_Handles = nullptr;
    rig.human->m_HandlesCount = 0;
    alloc.Deallocate(handles);
}

TEST(KinetraHumanGeometry, MomentOfInertia)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    const float inertia = HumanComputeMomentumOfInertia(rig.human, rig.global);
    const _float4 C = HumanComputeMassCenter(rig.human, rig.global);
    float expected = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        const _float4 d = HumanComputeBoneMassCenter(rig.human, rig.global, b) - C;
        // dot3(d, d) is the squared distance to the common mass centre: a mass of 0.5 at distance
        // 2 adds 0.5 x 4 = 2.
        expected += rig.human->m_HumanBoneMass[b] * dot3(d, d);
    }
    EXPECT_NEAR(expected, inertia, 1e-6f);
    // Backs up the comparison above, which would also pass if both sides were zero.
    EXPECT_GT(inertia, 0.01f);

    // Every node at one point: no inertia.
    for (uint32_t i = 0; i < rig.skeleton->m_Count; ++i)
        rig.global->m_X[i].t = _float4(0.5f, 1.5f, -2.0f, 0);
    // Rotations were left alone, so this expects the bone mass centres to follow from node
    // positions only.
    EXPECT_NEAR(0.0f, HumanComputeMomentumOfInertia(rig.human, rig.global), 1e-10f);
}

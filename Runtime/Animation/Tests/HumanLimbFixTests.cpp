/*
 * Exercises the passes that shift rotation between neighbouring limb bones, and checks that the
 * bone at the lower end keeps its global rotation or reaches a goal. The usual path is to set
 * muscle values in rig.local, record a global rotation, run the pass and compare. The passes
 * rewrite rig.local and take scratch as working space. The fixture's global pose is refreshed only
 * on request, so it can lag behind rig.local until it is recomputed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HumanFixture.h"
#include "KinetraTestSupport.h"
#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/kinetra/HumanLimbFix.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;

namespace
{
struct LimbFix : ::testing::Test
{
    // Declaration order matters: rig is built from alloc, and both poses need rig.skeleton.
    test::CountingAllocator alloc;
    test::HumanRig rig{alloc};
    skeleton::SkeletonPose* scratch = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);

    // The body runs before the members are destroyed, so the skeleton and the allocator still
    // exist when the poses are released.
    ~LimbFix() override
    {
        skeleton::DestroySkeletonPose(global, alloc);
        skeleton::DestroySkeletonPose(scratch, alloc);
    }

    void SetDoF(int32_t bone, const _float4& v) { skeleton::SkeletonSetDoF(rig.skeleton, rig.local, v, rig.Node(bone)); }
    _float4 GetDoF(int32_t bone) const { return skeleton::SkeletonGetDoF(rig.skeleton, rig.local, rig.Node(bone)); }
    // Rebuilds global from rig.local on each call and overwrites what it held. The rotation is
    // returned by value, so one taken before a fix stays valid for comparison afterwards.
    _float4 GlobalQ(int32_t bone)
    {
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, rig.local, global);
        return global->m_X[rig.Node(bone)].q;
    }
    std::vector<math::trsX> Snapshot(const skeleton::SkeletonPose* pose) const
    {
        return std::vector<math::trsX>(pose->m_X.Get(), pose->m_X.Get() + pose->m_Count);
    }
};

// Bitwise, so 0 and -0 differ and a value that was recomputed with a rounding error fails. The
// length comes from a, so b must belong to the same skeleton.
bool SameBits(const std::vector<math::trsX>& a, const skeleton::SkeletonPose* b)
{
    return std::memcmp(a.data(), b->m_X.Get(), a.size() * sizeof(math::trsX)) == 0;
}

} // namespace

TEST_F(LimbFix, NothingToFixOrNoIterationsLeavesTheLocalPoseExactlyAsItWas)
{
    SetDoF(kLeftUpperArm, _float4(0.2f, 0.3f, -0.4f, 0));
    SetDoF(kLeftLowerArm, _float4(0.1f, 0, 0.5f, 0)); // no y rotation on the mid bone
    const std::vector<math::trsX> before = Snapshot(rig.local);
    HumanFixMidDoF(rig.human, rig.local, scratch, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
    EXPECT_TRUE(SameBits(before, rig.local));

    // Iteration count 0: only the scratch is written.
    SetDoF(kLeftHand, _float4(0.3f, 0.4f, 0.2f, 0));
    const std::vector<math::trsX> withHand = Snapshot(rig.local);
    // Taken after the first fix, so a difference found below comes from the calls without
    // iterations.
    const std::vector<math::trsX> scratchBefore = Snapshot(scratch);
    HumanFixMidDoF(rig.human, rig.local, scratch, kLeftUpperArm, kLeftLowerArm, 0.1f, 0);
    HumanFixEndDoF(rig.human, rig.local, scratch, kLeftLowerArm, kLeftHand, 0.1f, 0);
    // A negative count must act like 0.
    HumanFixEndDoF(rig.human, rig.local, scratch, kLeftLowerArm, kLeftHand, 0.1f, -3);
    EXPECT_TRUE(SameBits(withHand, rig.local));
    EXPECT_FALSE(SameBits(scratchBefore, scratch));
}

TEST_F(LimbFix, TheMidAndEndFixesRemoveTheComponentAndKeepTheLowerBone)
{
    // A forearm with a y rotation it cannot express (its axes are rotated by hand).
    const int32_t mid = rig.Node(kLeftLowerArm);
    const _float4 lowerBefore = GlobalQ(kLeftLowerArm);
    const _float4 turn = math::normalize(_float4(0, 0.2f, 0, 1));
    // Multiplying on the right turns the bone in its own space. The half angle has tangent 0.2, so
    // the turn is about 22.6 degrees.
    rig.local->m_X[mid].q = math::normalize(math::quatMul(rig.local->m_X[mid].q, turn));
    const _float4 lowerTurned = GlobalQ(kLeftLowerArm);
    HumanFixMidDoF(rig.human, rig.local, scratch, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
    ExpectSameQuaternion(lowerTurned, GlobalQ(kLeftLowerArm), 2e-3f);
    const math::Axes& axes = rig.skeleton->m_AxesArray[rig.skeleton->m_Node[mid].m_AxesId];
    const _float4 a = math::normalize(
        math::quatMul(math::quatMul(math::quatConj(axes.m_PreQ), rig.local->m_X[mid].q), axes.m_PostQ));
    const _float4 t(a.x / a.w, a.y / a.w, a.z / a.w, 0);
    // Writing the rotation as (0, y, z, 1) times (x, 0, 0, 1) gives t = (x, y + xz, z - xy).
    // Solving for y yields this formula, and 2 atan(y) is the angle that must now be below one
    // degree.
    const float ry = (t.y - t.x * t.z) / (1 + t.x * t.x);
    EXPECT_LT(std::fabs(2.0f * std::atan(ry)) * 57.29578f, 1.0f);
    (void)lowerBefore;

    // A hand with a roll: after the end fix its global rotation is kept.
    SetDoF(kLeftHand, _float4(0.2f, 0.3f, 0.1f, 0));
    const int32_t end = rig.Node(kLeftHand);
    // Starts from the pose the mid fix left. The extra turn about x has a half-angle tangent of
    // 0.3, about 33.4 degrees.
    rig.local->m_X[end].q = math::normalize(math::quatMul(rig.local->m_X[end].q, math::normalize(_float4(0.3f, 0, 0, 1))));
    const _float4 handBefore = GlobalQ(kLeftHand);
    HumanFixEndDoF(rig.human, rig.local, scratch, kLeftLowerArm, kLeftHand, 0.1f, 5);
    ExpectSameQuaternion(handBefore, GlobalQ(kLeftHand), 2e-3f);
    // The comparison above looks at the hand alone; this finds a NaN or infinity left on another
    // node.
    for (int32_t n = 0; n < (int32_t)rig.local->m_Count; ++n)
        EXPECT_TRUE(std::isfinite(rig.local->m_X[n].q.x) && std::isfinite(rig.local->m_X[n].q.w)) << n;
}

TEST_F(LimbFix, TwistFactorOneKeepsTheTwistAndZeroPassesItAllToTheLowerBone)
{
    for (float factor : {1.0f, 0.0f})
    {
        // HumanFixTwist edits rig.local, so both arm bones are set again for each factor.
        SetDoF(kLeftUpperArm, _float4(0.6f, 0.2f, -0.3f, 0));
        SetDoF(kLeftLowerArm, _float4(0.0f, 0, 0.4f, 0));
        const _float4 lowerBefore = GlobalQ(kLeftLowerArm);
        HumanFixTwist(rig.human, rig.local, scratch, kLeftUpperArm, kLeftLowerArm, math::_float1(factor));
        EXPECT_NEAR(0.6f * factor, GetDoF(kLeftUpperArm).x, 2e-3f) << factor;
        ExpectSameQuaternion(lowerBefore, GlobalQ(kLeftLowerArm), 1e-4f);
        if (factor == 0.0f)
        {
            EXPECT_GT(std::fabs(GetDoF(kLeftLowerArm).x), 0.05f); // the twist arrived below
        }
    }
}

TEST_F(LimbFix, ReachGoalRotationTurnsTheEndBoneOntoTheGoal)
{
    SetDoF(kRightLowerArm, _float4(0.1f, 0, 0.3f, 0));
    // Brings global in line with rig.local, since the goal is measured from it and the call
    // receives both. The goal lies about 27.5 degrees from the hand's present rotation.
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, rig.local, global);
    const _float4 goal = math::normalize(math::quatMul(global->m_X[rig.Node(kRightHand)].q, math::normalize(_float4(0.1f, 0.2f, -0.1f, 1))));
    ReachGoalRotation(rig.human, goal, kRightHandGoal, rig.local, global, scratch);
    // GlobalQ rebuilds global, so the check rests on the local pose and not on what the call left
    // in global.
    ExpectSameQuaternion(goal, GlobalQ(kRightHand), 2e-4f);
}

TEST_F(LimbFix, TwistSolveLeavesHalfOfAForearmTwistAndPassesTheRestToTheHand)
{
    SetDoF(kLeftUpperArm, _float4(0, 0.2f, 0.1f, 0));
    SetDoF(kLeftLowerArm, _float4(0.5f, 0, 0.3f, 0));
    const _float4 handBefore = GlobalQ(kLeftHand);
    const _float4 handLocalBefore = rig.local->m_X[rig.Node(kLeftHand)].q;
    const float forearmBefore = GetDoF(kLeftLowerArm).x;
    TwistSolve(rig.human, rig.local, scratch);
    // A forearm twist of 0.5 should end near 0.25; the upper arm had none and stays near 0.
    EXPECT_NEAR(0.5f * forearmBefore, GetDoF(kLeftLowerArm).x, 3e-3f);
    EXPECT_NEAR(0.0f, GetDoF(kLeftUpperArm).x, 3e-3f);
    ExpectSameQuaternion(handBefore, GlobalQ(kLeftHand), 1e-4f);
    // The hand's local rotation took the forearm's lost twist.
    EXPECT_LT(std::fabs(math::dot(handLocalBefore, rig.local->m_X[rig.Node(kLeftHand)].q)), 0.9999f);
}

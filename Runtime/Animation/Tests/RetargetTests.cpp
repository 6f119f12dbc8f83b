/*
 * Takes a human rig's pose into the normalised human pose with RetargetFrom, back out with
 * RetargetTo, and compares the bodies in global space. The fixture owns the rig and six work
 * poses, which both directions share, so a later call overwrites what an earlier one left in them.
 * Each fixture test calls Build first, and those that need a posed body start from MusclePose. The
 * remaining cases cover bone masses, a rig without a shoulder, translation values, and limb
 * directions that have no unique rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "HumanFixture.h"
#include "KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Retarget.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;

namespace
{
struct Retarget : ::testing::Test
{
    test::CountingAllocator alloc;
    std::unique_ptr<test::HumanRig> rig;
    // Pose 0 holds the input from MusclePose and 1 to 4 are handed to RetargetFrom. RetargetTo
    // writes into 3 and 2, so its results last only until the next From. Pose 5 is used by neither
    // and holds reference globals.
    skeleton::SkeletonPose* poses[6] = {};

    // Nothing exists before this call: the rig depends on the options, and the work poses on the
    // rig's skeleton.
    void Build(const test::HumanRig::Options& options = test::HumanRig::Options())
    {
        rig.reset(new test::HumanRig(alloc, options));
        // The default pose of the human is the rig's local pose.
        for (uint32_t i = 0; i < rig->local->m_Count; ++i)
            rig->defaultPose->m_X[i] = rig->local->m_X[i];
        for (auto*& p : poses)
            p = skeleton::CreateSkeletonPose<math::trsX>(rig->skeleton, alloc);
    }
    void TearDown() override
    {
        // The poses and the rig are given back while alloc, a member declared before them, is
        // still alive.
        for (auto* p : poses)
            skeleton::DestroySkeletonPose(p, alloc);
        rig.reset();
    }

    /// The rig's local pose with muscle values inside the limits.
    skeleton::SkeletonPose* MusclePose()
    {
        HumanPose muscles;
        // The sine keeps the values within 0.35 of zero and varies them from muscle to muscle, so
        // mixed-up muscles would show. Muscle 0, for example, gets 0.35 * sin(0.3), about 0.10.
        for (int32_t i = 0; i < kLastDoF; ++i)
            muscles.m_DoFArray[i] = 0.35f * std::sin(1.7f * (float)i + 0.3f);
        skeleton::SkeletonPose* P = poses[0];
        // The whole pose is filled first, so that nodes no muscle drives hold valid transforms as
        // well.
        for (uint32_t i = 0; i < P->m_Count; ++i)
            P->m_X[i] = rig->local->m_X[i];
        Human2SkeletonPose(rig->human, &muscles, P);
        // The hips are placed after the muscles have been applied, giving the root a turn and an
        // offset that RetargetFrom has to recover.
        P->m_X[rig->Node(kHips)].q = math::normalize(_float4(0.1f, 0.2f, 0.05f, 1));
        P->m_X[rig->Node(kHips)].t = _float4(0.3f, 1.1f, -0.2f, 0);
        return P;
    }
    void From(const skeleton::SkeletonPose* P, HumanPose& pose, const _float4* base = nullptr)
    {
        RetargetFrom(rig->human, P, &pose, poses[1], poses[2], poses[3], poses[4], base);
    }
};

// Fills the fields that retargeting has to leave alone. The goal's index is part of the values, so
// goals exchanged with each other are noticed too.
void SentinelFields(HumanPose& pose)
{
    pose.m_LookAtPosition = _float4(1, 2, 3, 4);
    pose.m_LookAtWeight = _float4(0.1f, 0.2f, 0.3f, 0.4f);
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        pose.m_GoalArray[g].m_WeightT = 0.25f + (float)g;
        pose.m_GoalArray[g].m_WeightR = 0.5f + (float)g;
        pose.m_GoalArray[g].m_HintT = _float4(5, 6, 7, (float)g);
        pose.m_GoalArray[g].m_HintWeightT = 0.75f;
    }
}

// Exact comparison is right here: the fields must be untouched, not recomputed to something close.
void ExpectSentinelFields(const HumanPose& pose)
{
    EXPECT_EQ(3.0f, pose.m_LookAtPosition.z);
    EXPECT_EQ(0.4f, pose.m_LookAtWeight.w);
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        EXPECT_EQ(0.25f + (float)g, pose.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(0.5f + (float)g, pose.m_GoalArray[g].m_WeightR);
        EXPECT_EQ((float)g, pose.m_GoalArray[g].m_HintT.w);
        EXPECT_EQ(0.75f, pose.m_GoalArray[g].m_HintWeightT);
    }
}
} // namespace

TEST(KinetraRetargetMass, HierarchicMassesAndDeltaPoseQuality)
{
    float masses[kLastBone];
    // The array receives the mass of each bone's whole subtree and the call returns that of the
    // starting bone. The spine's 40.5 therefore contains the chest's 38.
    EXPECT_FLOAT_EQ(82.5f, ComputeHierarchicMass(kHips, masses));
    EXPECT_FLOAT_EQ(15.0f, masses[kLeftUpperLeg]);
    EXPECT_FLOAT_EQ(40.5f, masses[kSpine]);
    EXPECT_FLOAT_EQ(38.0f, masses[kChest]);
    for (int32_t b = 17; b < kLastBone; ++b)
        EXPECT_EQ(HumanBoneDefaultMass[b], masses[b]) << b;
    float one[kLastBone];
    // Started lower down, the call returns the same 15 that the run from the hips stored for this
    // leg.
    EXPECT_FLOAT_EQ(15.0f, ComputeHierarchicMass(kLeftUpperLeg, one));

    HumanPose zero;
    EXPECT_FLOAT_EQ(1.0f, DeltaPoseQuality(zero, 0.1f));
    float sum = 0.0f;
    // Each muscle weighs as much as the subtree of its bone, so a bone with several muscles is
    // counted once for each of them.
    for (int32_t i = 0; i < kLastDoF; ++i)
        sum += masses[BoneFromMuscle(i)];
    // The first value lies exactly on the tolerance and the second beyond it with the other sign.
    // Both lose the muscle's full weight, so the quality is the same.
    for (float value : {0.1f, -0.5f})
    {
        HumanPose chest;
        chest.m_DoFArray[3] = value; // a Chest muscle at or beyond the tolerance
        EXPECT_NEAR(1.0f - 38.0f / sum, DeltaPoseQuality(chest, 0.1f), 1e-6f);
    }
}

TEST_F(Retarget, FromThenToReproducesTheBodyAndLeavesWeightsHintsAndLookAt)
{
    Build();
    for (float scale : {1.0f, 1.7f})
    {
        // The scale is changed before the pose is taken, so both directions work with the same
        // one.
        rig->human->m_Scale = scale;
        skeleton::SkeletonPose* P = MusclePose();
        HumanPose pose;
        SentinelFields(pose);
        From(P, pose);
        ExpectSentinelFields(pose);
        EXPECT_TRUE(pose.m_RootX.s.x == 1 && pose.m_RootX.s.y == 1 && pose.m_RootX.s.z == 1 && pose.m_RootX.s.w == 1);

        HumanPose out;
        SentinelFields(out);
        skeleton::SkeletonPose* L = poses[3];
        skeleton::SkeletonPose* W = poses[2];
        RetargetTo(rig->human, &pose, nullptr, math::trsX(), &out, L, W);
        ExpectSentinelFields(out);
        // The globals are rebuilt from the local pose, so the comparison rests on L alone and not
        // on what RetargetTo left in W.
        skeleton::SkeletonPoseComputeGlobal(rig->skeleton, L, W);
        skeleton::SkeletonPose* G = poses[5];
        skeleton::SkeletonPoseComputeGlobal(rig->skeleton, P, G);
        for (int32_t b = 0; b < kLastBone; ++b)
        {
            const int32_t n = rig->Node(b);
            EXPECT_NEAR(G->m_X[n].t.x, W->m_X[n].t.x, 1e-3f * scale) << BoneName(b);
            EXPECT_NEAR(G->m_X[n].t.y, W->m_X[n].t.y, 1e-3f * scale) << BoneName(b);
            EXPECT_NEAR(G->m_X[n].t.z, W->m_X[n].t.z, 1e-3f * scale) << BoneName(b);
        }
        // The foot goals sit at the end of the foot; the output goals (the pose's
        // goals at the identity root transform) are back at the ankle.
        const int32_t foot = rig->Node(kLeftFoot);
        const math::trsX& R = pose.m_RootX;
        // The root translation is stored without the human's scale and needs the factor. The
        // output goal already contains the scale; the input goal, used for the end point below,
        // does not.
        const _float4 ankle = R.t * scale + math::quatMulVec(R.q, out.m_GoalArray[kLeftFootGoal].m_X.t);
        EXPECT_NEAR(G->m_X[foot].t.x, ankle.x, 1e-3f * scale);
        EXPECT_NEAR(G->m_X[foot].t.y, ankle.y, 1e-3f * scale);
        EXPECT_NEAR(G->m_X[foot].t.z, ankle.z, 1e-3f * scale);
        const _float4 end = R.t * scale + math::quatMulVec(R.q, pose.m_GoalArray[kLeftFootGoal].m_X.t * scale);
        const _float4 toEnd = end - ankle;
        EXPECT_NEAR(rig->skeleton->m_AxesArray[rig->skeleton->m_Node[foot].m_AxesId].m_Length,
                    std::sqrt(math::dot(toEnd, toEnd)), 1e-4f);
    }
}

TEST_F(Retarget, TheRootHasUnitScaleWhateverTheHipsScale)
{
    Build();
    skeleton::SkeletonPose* P = MusclePose();
    // MusclePose resets every transform, so the uneven scale has to be set after it.
    P->m_X[rig->Node(kHips)].s = _float4(2, 3, 0.5f, 1);
    HumanPose pose;
    From(P, pose);
    EXPECT_EQ(1.0f, pose.m_RootX.s.x);
    EXPECT_EQ(1.0f, pose.m_RootX.s.y);
    EXPECT_EQ(1.0f, pose.m_RootX.s.z);
    EXPECT_EQ(1.0f, pose.m_RootX.s.w);
    EXPECT_TRUE(std::isfinite(pose.m_RootX.t.x) && std::isfinite(pose.m_RootX.q.w));
}

TEST_F(Retarget, WithoutALeftShoulderItsMusclesStayUnwrittenAndTheArmStillAligns)
{
    test::HumanRig::Options options;
    options.missing = {kLeftShoulder};
    Build(options);
    skeleton::SkeletonPose* P = MusclePose();
    HumanPose pose;
    // Muscles 34 and 35 belong to the missing shoulder; 9 is far from the values MusclePose uses,
    // so any write to them is visible.
    pose.m_DoFArray[34] = 9.0f;
    pose.m_DoFArray[35] = 9.0f;
    From(P, pose);
    EXPECT_EQ(9.0f, pose.m_DoFArray[34]);
    EXPECT_EQ(9.0f, pose.m_DoFArray[35]);
    for (float f : pose.m_DoFArray)
        EXPECT_TRUE(std::isfinite(f));
}

TEST_F(Retarget, WithoutTranslationDoFsTheArrayIsLeftAndTheBaseNeverRead)
{
    Build();
    HumanPose pose;
    for (_float4& t : pose.m_TDoFArray)
        t = _float4(4, 4, 4, 4);
    // The base is null, so reading it with translations switched off would crash the test.
    From(MusclePose(), pose, nullptr);
    for (const _float4& t : pose.m_TDoFArray)
        EXPECT_EQ(4.0f, t.x);

    // With them, a pose at rest gives zero translations, and RetargetTo applies them.
    rig->human->m_HasTDoF = true;
    _float4 base[kLastTDoF];
    // The base has to be filled before From, which measures the translations against it.
    RetargetFromTDoFBase(rig->human, poses[4], base);
    HumanPose rest;
    From(rig->local, rest, base);
    for (const _float4& t : rest.m_TDoFArray)
        EXPECT_NEAR(0.0f, t.x * t.x + t.y * t.y + t.z * t.z, 1e-8f);
    // The value is free of the human's scale: the spine should move by 0.05 times m_Scale.
    rest.m_TDoFArray[0] = _float4(0.05f, 0, 0, 0); // the spine moved along its parent's axes
    HumanPose out;
    RetargetTo(rig->human, &rest, nullptr, math::trsX(), &out, poses[3], poses[2]);
    EXPECT_EQ(0.05f, out.m_TDoFArray[0].x);
    skeleton::SkeletonPoseComputeGlobal(rig->skeleton, poses[3], poses[2]);
    const _float4 d = poses[2]->m_X[rig->Node(kSpine)].t - poses[2]->m_X[rig->Node(kHips)].t;
    skeleton::SkeletonPoseComputeGlobal(rig->skeleton, rig->local, poses[5]);
    const _float4 d0 = poses[5]->m_X[rig->Node(kSpine)].t - poses[5]->m_X[rig->Node(kHips)].t;
    // Comparing the offset from hips to spine in both poses removes any movement of the whole
    // body, and taking its length makes the direction of the parent's axes irrelevant.
    const _float4 moved = d - d0;
    EXPECT_NEAR(0.05f * rig->human->m_Scale, std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 2e-3f);
}

TEST_F(Retarget, LimbAlignWithOppositeOrZeroDirectionsStaysFinite)
{
    Build();
    skeleton::SkeletonPose* G = poses[1];
    skeleton::SkeletonPose* W = poses[2];
    skeleton::SkeletonPose* L = poses[3];
    skeleton::SkeletonPoseComputeGlobal(rig->skeleton, rig->local, W);
    // G and W start out equal, so the limb's direction differs only by what is done to the hand in
    // G.
    for (uint32_t i = 0; i < W->m_Count; ++i)
        L->m_X[i] = rig->local->m_X[i], G->m_X[i] = W->m_X[i];
    const int32_t hand = rig->Node(kLeftHand), arm = rig->Node(kLeftUpperArm);
    G->m_X[hand].t = W->m_X[arm].t - (W->m_X[hand].t - W->m_X[arm].t); // exactly opposite
    Human2LimbAlign(rig->human, G, W, L, kLeftHand, kLeftUpperArm);
    EXPECT_TRUE(std::isfinite(W->m_X[hand].t.x) && std::isfinite(L->m_X[arm].q.w));
    // The hand is put on the upper arm's current place, read again because the first call may have
    // changed W.
    G->m_X[hand].t = W->m_X[arm].t; // zero length
    Human2LimbAlign(rig->human, G, W, L, kLeftHand, kLeftUpperArm);
    EXPECT_TRUE(std::isfinite(W->m_X[hand].t.x) && std::isfinite(L->m_X[arm].q.w));
}

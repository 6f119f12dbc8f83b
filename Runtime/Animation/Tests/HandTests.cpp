/*
 * Checks hand set-up, finger muscles and finger IK against the rig that HumanRig builds. Most
 * tests break a hand on purpose by writing -1 into m_HandBoneIndex, then check which results
 * change and which stay untouched. In that array a bone sits at finger * 3 + phalange, and in
 * m_DoFArray a finger's muscles start at finger * 4. Output arrays are often filled with an
 * impossible value first, so that a skipped entry can be told from a written one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"

using namespace kinetra;
using namespace kinetra::hand;
using math::_float4;
using test::HumanRig;

namespace
{
// Reads translations only, so it gives the distance between two joints just for a global pose;
// local translations are each relative to a different parent.
float Distance(const skeleton::SkeletonPose* pose, int32_t a, int32_t b)
{
    return math::length3(pose->m_X[a].t - pose->m_X[b].t);
}

// A finger muscle written through the polynomial sine and cosine and read
// through the exact arctangent comes back within 3e-4 (2.2e-4 measured here),
// not 1e-4: see the body muscles' round trip in HumanSetupTests.cpp.
const float kDoFPrecision = 3e-4f;
}

TEST(KinetraHand, CreateDestroyAndDefaults)
{
    test::CountingAllocator alloc;
    Hand* h = CreateHand(alloc);
    EXPECT_EQ(4u, alloc.aligns.back());
    // -1 marks an absent bone, so a new hand has none until the caller fills in node indices.
    EXPECT_EQ(-1, h->m_HandBoneIndex[14]);
    DestroyHand(h, alloc);
    // Destroying null must be accepted: HumanRig does so when it is built without hands.
    DestroyHand(nullptr, alloc);
    EXPECT_TRUE(alloc.live.empty());
    HandPose pose;
    EXPECT_EQ(0.0f, pose.m_DoFArray[19]);
    EXPECT_EQ(1.0f, pose.m_GrabX.q.w);
    EXPECT_EQ(0.0f, pose.m_Grab);
}

TEST(KinetraHand, SetupAxesUsesTheChildAndFactorRules)
{
    test::CountingAllocator alloc;
    HumanRig::Options options;
    // Set-up is held back because the bone indices must be edited before the axes are computed
    // from them.
    options.setup = false;
    HumanRig rig(alloc, options);
    Hand* left = rig.leftHand;
    // Index finger: only its distal bone; middle finger: distal and proximal, no intermediate.
    const int32_t indexDistal = left->m_HandBoneIndex[kIndex * 3 + kDistal];
    left->m_HandBoneIndex[kIndex * 3 + kProximal] = -1;
    left->m_HandBoneIndex[kIndex * 3 + kIntermediate] = -5; // below -1 counts as -1
    // All three indices are read before the distal entry is cleared, since the checks below still
    // need its node.
    const int32_t middleP = left->m_HandBoneIndex[kMiddle * 3 + kProximal];
    const int32_t middleI = left->m_HandBoneIndex[kMiddle * 3 + kIntermediate];
    const int32_t middleD = left->m_HandBoneIndex[kMiddle * 3 + kDistal];
    left->m_HandBoneIndex[kMiddle * 3 + kDistal] = -1;
    rig.Setup();
    const skeleton::Skeleton* s = rig.skeleton;
    // child -1, factor 1: length 1 along the node's own x axis (the rig's rotations are identity)
    EXPECT_NEAR(1.0f, s->m_AxesArray[indexDistal].m_Length, 1e-6f);
    // intermediate without distal: -0.75 toward the proximal bone
    EXPECT_NEAR(0.75f * Distance(rig.global, middleI, middleP), s->m_AxesArray[middleI].m_Length, 1e-6f);
    // The middle finger's joints lie 0.03 apart, so the proximal length is 0.03 and the
    // intermediate one above is 0.75 * 0.03 = 0.0225.
    EXPECT_NEAR(Distance(rig.global, middleP, middleI), s->m_AxesArray[middleP].m_Length, 1e-6f);
    // The node is still in the skeleton, but the hand no longer refers to it, so its axes keep
    // type 3, as in the skeleton without set-up in the copy test.
    EXPECT_EQ(3u, s->m_AxesArray[middleD].m_Type); // not set up
    // A complete finger: the distal bone gets -0.75 toward the intermediate one.
    const int32_t ringI = left->m_HandBoneIndex[kRing * 3 + kIntermediate];
    const int32_t ringD = left->m_HandBoneIndex[kRing * 3 + kDistal];
    EXPECT_NEAR(0.75f * Distance(rig.global, ringD, ringI), s->m_AxesArray[ringD].m_Length, 1e-6f);
    EXPECT_EQ(1u, s->m_AxesArray[ringD].m_Type);
    // The left flag passes through: the right hand's signs are flipped.
    const int32_t rightRingD = rig.rightHand->m_HandBoneIndex[kRing * 3 + kDistal];
    EXPECT_EQ(-s->m_AxesArray[ringD].m_Sgn.x, s->m_AxesArray[rightRingD].m_Sgn.x);

    float lengths[5] = {-1, -1, -1, -1, -1};
    FingerLengths(left, s, lengths);
    // Absent phalanges add nothing: the index finger's total is the length 1 of its lone distal
    // bone.
    EXPECT_NEAR(1.0f, lengths[kIndex], 1e-6f);
    EXPECT_NEAR(s->m_AxesArray[middleP].m_Length + s->m_AxesArray[middleI].m_Length, lengths[kMiddle], 1e-6f);
    // A hand without bones must still write its entries: the thumb's total from the call above has
    // to become 0.
    Hand empty;
    FingerLengths(&empty, s, lengths);
    EXPECT_EQ(0.0f, lengths[kThumb]);
}

TEST(KinetraHand, CopyAxesCopiesBonesPresentInBoth)
{
    test::CountingAllocator alloc;
    HumanRig set(alloc);
    HumanRig::Options options;
    options.setup = false;
    HumanRig fresh(alloc, options);
    // The bone is now missing in the destination only, which is enough for the copy to skip it.
    fresh.leftHand->m_HandBoneIndex[2] = -1;
    HandCopyAxes(set.leftHand, set.skeleton, fresh.leftHand, fresh.skeleton);
    // Both rigs number their nodes alike, so the source's indices also find the matching nodes in
    // the fresh skeleton.
    const int32_t n0 = set.leftHand->m_HandBoneIndex[0], n2 = set.leftHand->m_HandBoneIndex[2];
    EXPECT_EQ(0, std::memcmp(&set.skeleton->m_AxesArray[n0], &fresh.skeleton->m_AxesArray[n0], sizeof(math::Axes)));
    EXPECT_EQ(3u, fresh.skeleton->m_AxesArray[n2].m_Type);
}

TEST(KinetraHand, PoseSolveAndCopy)
{
    HandPose source;
    for (int i = 0; i < s_DoFCount; ++i)
        source.m_DoFArray[i] = 0.05f * (float)i - 0.4f;
    // An override of 1 drops the source muscles entirely: the second muscle of each finger becomes
    // m_InOut, the other three m_CloseOpen.
    source.m_Override = 1.0f;
    source.m_CloseOpen = 0.5f;
    source.m_InOut = -0.25f;
    source.m_Grab = 9.0f;
    HandPose out;
    HandPoseSolve(&source, &out);
    for (int f = 0; f < kLastFinger; ++f)
    {
        EXPECT_EQ(0.5f, out.m_DoFArray[f * 4 + 0]);
        EXPECT_EQ(-0.25f, out.m_DoFArray[f * 4 + 1]);
        EXPECT_EQ(0.5f, out.m_DoFArray[f * 4 + 2]);
        EXPECT_EQ(0.5f, out.m_DoFArray[f * 4 + 3]);
    }
    EXPECT_EQ(0.0f, out.m_Override);
    // With override, close-open and in-out all 0, solving must return the muscles bit for bit.
    source.m_Override = 0.0f;
    source.m_CloseOpen = 0.0f;
    source.m_InOut = 0.0f;
    HandPoseSolve(&source, &out);
    EXPECT_EQ(0, std::memcmp(source.m_DoFArray, out.m_DoFArray, sizeof(out.m_DoFArray)));
    // in place
    source.m_Override = 0.5f;
    source.m_InOut = 0.1f;
    // Solving in place overwrites its input, so the source is kept apart to compute the expected
    // value.
    HandPose inPlace = source;
    HandPoseSolve(&inPlace, &inPlace);
    // Muscle 5 is the second of its finger. It starts at 0.05 * 5 - 0.4 = -0.15, is halved by the
    // override, then gets the whole in-out value: -0.075 + 0.1 = 0.025.
    EXPECT_FLOAT_EQ(0.5f * source.m_DoFArray[5] + 0.1f, inPlace.m_DoFArray[5]);

    HandPose destination;
    // These values differ from the source's, so the checks below show that the copy moves the
    // muscles and leaves the other fields alone.
    destination.m_GrabX.t = _float4(1, 2, 3, 0);
    destination.m_Override = 0.3f;
    destination.m_CloseOpen = 0.4f;
    destination.m_InOut = 0.6f;
    destination.m_Grab = 0.7f;
    HandPoseCopy(&source, &destination);
    EXPECT_EQ(0, std::memcmp(source.m_DoFArray, destination.m_DoFArray, sizeof(destination.m_DoFArray)));
    EXPECT_EQ(2.0f, destination.m_GrabX.t.y);
    EXPECT_EQ(0.3f, destination.m_Override);
    EXPECT_EQ(0.4f, destination.m_CloseOpen);
    EXPECT_EQ(0.6f, destination.m_InOut);
    EXPECT_EQ(0.7f, destination.m_Grab);
}

TEST(KinetraHand, FingerMusclesRoundTripThroughASkeletonPose)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    Hand* h = rig.rightHand;
    // The bone is removed after set-up, so the axes are complete and only the muscle conversion
    // sees the gap.
    h->m_HandBoneIndex[kLittle * 3 + kProximal] = -1;
    HandPose pose;
    for (int i = 0; i < s_DoFCount; ++i)
        pose.m_DoFArray[i] = 0.6f * std::sin(0.8f * (float)i + 0.3f);
    Hand2SkeletonPose(h, rig.skeleton, &pose, rig.local);
    HandPose read;
    for (float& v : read.m_DoFArray)
        v = 5.0f;
    Skeleton2HandPose(h, rig.skeleton, rig.local, &read, 0.0f);
    for (int i = 0; i < s_DoFCount; ++i)
    {
        // Muscles of an absent bone are not written and keep the 5 set before reading; the others
        // must match what was put in.
        if (hand::DoF2Bone[i] == kLittle * 3 + kProximal)
            EXPECT_EQ(5.0f, read.m_DoFArray[i]) << i;
        else
            EXPECT_NEAR(pose.m_DoFArray[i], read.m_DoFArray[i], kDoFPrecision) << i;
    }
    HandPose shifted;
    // The last argument is an offset on the value read: 0.5 here raises muscle 2 by 0.5.
    Skeleton2HandPose(h, rig.skeleton, rig.local, &shifted, 0.5f);
    EXPECT_NEAR(read.m_DoFArray[2] + 0.5f, shifted.m_DoFArray[2], 1e-6f);
}

TEST(KinetraHand, BasesTipsAndIK)
{
    test::CountingAllocator alloc;
    HumanRig rig(alloc);
    Hand* h = rig.leftHand;
    // A finger's base needs its proximal bone and its tip the distal one, so the thumb loses its
    // base and the index finger its tip.
    h->m_HandBoneIndex[kThumb * 3 + kProximal] = -1;
    h->m_HandBoneIndex[kIndex * 3 + kDistal] = -1;
    const _float4 unset(9, 9, 9, 9);
    _float4 bases[5] = {unset, unset, unset, unset, unset};
    _float4 tips[5] = {unset, unset, unset, unset, unset};
    FingerBaseFromPose(h, rig.global, bases);
    FingerTipsFromPose(h, rig.skeleton, rig.global, tips);
    EXPECT_EQ(9.0f, bases[kThumb].x);
    EXPECT_EQ(9.0f, tips[kIndex].x);
    const int32_t middleP = h->m_HandBoneIndex[kMiddle * 3 + kProximal];
    const int32_t middleD = h->m_HandBoneIndex[kMiddle * 3 + kDistal];
    ExpectNear3(rig.global->m_X[middleP].t, bases[kMiddle], 0);
    ExpectNear3(skeleton::SkeletonNodeEndPoint(rig.skeleton, middleD, rig.global), tips[kMiddle], 0);

    // Bend every finger toward a point below the hand: the two broken fingers stay as they were.
    _float4 targets[5];
    float weights[5];
    for (int f = 0; f < 5; ++f)
    {
        // All fingers share one target, 0.05 outward and 0.06 down from the middle finger's base.
        // That is about 0.078 away, within the middle finger's length of 0.03 + 0.03 + 0.0225 =
        // 0.0825.
        targets[f] = bases[kMiddle] + _float4(-0.05f, -0.06f, 0, 0);
        weights[f] = 1.0f;
    }
    const int32_t thumbD = h->m_HandBoneIndex[kThumb * 3 + kDistal];
    const int32_t indexP = h->m_HandBoneIndex[kIndex * 3 + kProximal];
    // The solve writes into the local pose, so the transforms to compare are saved first.
    const math::trsX thumbBefore = rig.local->m_X[thumbD];
    const math::trsX indexBefore = rig.local->m_X[indexP];
    const math::trsX middleBefore = rig.local->m_X[middleP];
    // The solver takes both poses, so the global one is brought in line with the local one
    // beforehand.
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, rig.local, rig.global);
    FingersIKSolve(h, rig.skeleton, targets, weights, rig.local, rig.global);
    // One missing phalange leaves the finger unsolved: even the bones it still has must not change
    // by a bit.
    EXPECT_EQ(0, std::memcmp(&thumbBefore, &rig.local->m_X[thumbD], sizeof(math::trsX)));
    EXPECT_EQ(0, std::memcmp(&indexBefore, &rig.local->m_X[indexP], sizeof(math::trsX)));
    // The complete middle finger must really turn, which shows as a change in the vector part of
    // its local rotation.
    EXPECT_GT(std::fabs(middleBefore.q.x - rig.local->m_X[middleP].q.x) + std::fabs(middleBefore.q.y - rig.local->m_X[middleP].q.y) +
                  std::fabs(middleBefore.q.z - rig.local->m_X[middleP].q.z),
              1e-3f);
}

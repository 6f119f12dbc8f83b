/*
 * Tests the arithmetic on whole human poses: clear, copy, subtract, add, weight, mirror, blend and
 * layer. MakePose builds reproducible poses from a seed, an operation runs on copies of them, and
 * the result is compared with a value worked out by hand or with a second route to the same pose.
 * TransformOf lets loops treat the root and the four goals alike. What an operation leaves alone,
 * such as look-at data or goal weights, is checked as well as what it writes. Bitwise comparison
 * is used where two routes must agree exactly, a tolerance where rounding may differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/kinetra/HumanPose.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;
using math::trsX;

namespace
{
// Index 0 is the root and 1 to 4 are goals 0 to 3, so loops run to 5 and goal g sits at g + 1. It
// takes a non-const pose, which is why callers copy a const one or cast it.
trsX& TransformOf(HumanPose& p, int i)
{
    return i == 0 ? p.m_RootX : p.m_GoalArray[i - 1].m_X;
}

/// Every field set to a distinct value; rotations normalised, scales 1 when unitScale.
HumanPose MakePose(float seed, bool unitScale = true)
{
    HumanPose p;
    // Depends only on seed and k, so a seed gives the same pose each time. The muscle, finger and
    // m_TDoFArray loops use ranges of k from 100 up that do not overlap.
    auto v = [&seed](float k) { return std::sin(seed * 1.7f + k * 0.37f); };
    for (int i = 0; i < 5; ++i)
    {
        trsX& x = TransformOf(p, i);
        x.t = _float4(v(i), v(i + 10), v(i + 20), 0);
        // v lies between -1 and 1, so w is at least 0.5 before normalising. The length cannot be
        // zero and w stays positive; a test that needs a negative w sets it by hand.
        x.q = math::normalize(_float4(v(i + 30), v(i + 40), v(i + 50), 1.5f + v(i + 60)));
        // The varying scales stay within 0.8 to 1.2 in x and 0.9 to 1.1 in z, so none is zero or
        // negative.
        x.s = unitScale ? _float4(1, 1, 1, 1) : _float4(1 + 0.2f * v(i + 70), 1, 1 - 0.1f * v(i), 1);
    }
    for (int g = 0; g < kLastGoal; ++g)
    {
        // Goal weights, hints, look-at data, m_Override and m_Grab do not depend on seed. The
        // aliasing test relies on this: it starts its outputs from poses of different seeds and
        // compares whole poses, so fields an operation skips must already agree.
        p.m_GoalArray[g].m_WeightT = 0.1f * (float)(g + 1);
        p.m_GoalArray[g].m_WeightR = 0.2f * (float)(g + 1);
        p.m_GoalArray[g].m_HintT = _float4(0.5f * (float)g, 1, 2, 0);
        p.m_GoalArray[g].m_HintWeightT = 0.3f;
    }
    p.m_LookAtPosition = _float4(1, 2, 3, 0);
    p.m_LookAtWeight = _float4(0.5f, 0.6f, 0.7f, 0.8f);
    for (int i = 0; i < kLastDoF; ++i)
        p.m_DoFArray[i] = v(100.0f + (float)i);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = v(200.0f + (float)i);
        p.m_RightHandPose.m_DoFArray[i] = v(300.0f + (float)i);
    }
    p.m_LeftHandPose.m_Override = 0.25f;
    p.m_RightHandPose.m_Grab = 0.75f;
    for (int i = 0; i < kLastTDoF; ++i)
        p.m_TDoFArray[i] = _float4(v(400.0f + (float)i), v(410.0f + (float)i), v(420.0f + (float)i), 0);
    return p;
}

// Covers transforms, muscles, fingers and m_TDoFArray. Look-at data, goal weights, hints and the
// single weights of a hand are not compared, so a pass says nothing about them.
void ExpectPosesNear(const HumanPose& a, const HumanPose& b, float tol)
{
    HumanPose x = a, y = b;
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear4(TransformOf(x, i).t, TransformOf(y, i).t, tol, 3);
        ExpectSameRotation(TransformOf(x, i).q, TransformOf(y, i).q, tol);
        ExpectNear4(TransformOf(x, i).s, TransformOf(y, i).s, tol, 3);
    }
    for (int i = 0; i < kLastDoF; ++i)
        EXPECT_NEAR(a.m_DoFArray[i], b.m_DoFArray[i], tol) << "muscle " << i;
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tol);
        EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tol);
    }
    for (int i = 0; i < kLastTDoF; ++i)
        ExpectNear4(a.m_TDoFArray[i], b.m_TDoFArray[i], tol);
}

/// Field by field (padding excluded), bit for bit.
bool SameBits(const HumanPose& a, const HumanPose& b)
{
    // The 32 bytes take in both look-at vectors, and the 8 bytes in the goal loop take in
    // m_WeightT and m_WeightR, so each pair must stay adjacent. 0 and -0 count as different.
    bool same = std::memcmp(&a.m_RootX, &b.m_RootX, sizeof(trsX)) == 0 &&
                std::memcmp(&a.m_LookAtPosition, &b.m_LookAtPosition, 32) == 0 &&
                std::memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)) == 0 &&
                std::memcmp(a.m_TDoFArray, b.m_TDoFArray, sizeof(a.m_TDoFArray)) == 0 &&
                std::memcmp(&a.m_LeftHandPose, &b.m_LeftHandPose, sizeof(hand::HandPose)) == 0 &&
                std::memcmp(&a.m_RightHandPose, &b.m_RightHandPose, sizeof(hand::HandPose)) == 0;
    for (int g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& x = a.m_GoalArray[g];
        const HumanGoal& y = b.m_GoalArray[g];
        same = same && std::memcmp(&x.m_X, &y.m_X, sizeof(trsX)) == 0 && std::memcmp(&x.m_WeightT, &y.m_WeightT, 8) == 0 &&
               std::memcmp(&x.m_HintT, &y.m_HintT, 16) == 0 && std::memcmp(&x.m_HintWeightT, &y.m_HintWeightT, 4) == 0;
    }
    return same;
}

HumanPoseMask MaskWithout(uint32_t bit)
{
    HumanPoseMask mask = FullBodyMask();
    mask.set(bit, false);
    return mask;
}
}

TEST(KinetraHumanPose, DefaultsMaskAndClear)
{
    HumanPose p;
    EXPECT_TRUE(IsIdentity(p.m_RootX));
    EXPECT_EQ(0.0f, p.m_GoalArray[3].m_HintWeightT);
    // Reads the last index, so an initialiser that stops early shows up; m_TDoFArray[6] does the
    // same for its array.
    EXPECT_EQ(0.0f, p.m_DoFArray[51]);
    EXPECT_EQ(0.0f, p.m_TDoFArray[6].w);
    EXPECT_EQ(0.0f, p.m_RightHandPose.m_CloseOpen);

    const HumanPoseMask full = FullBodyMask();
    EXPECT_EQ(0xFFFFFFFFu, full.word[0]);
    EXPECT_EQ(0xFFFFFFFFu, full.word[1]);
    // The mask has 66 bits: 0 for the root, 1 to 52 for muscles, 53 to 56 for goals, 57 and 58 for
    // left and right fingers, and 59 to 65 for m_TDoFArray. Two full words hold 64, so two bits
    // remain and the third word is 3.
    EXPECT_EQ(3u, full.word[2]);
    HumanPoseMask feet;
    EXPECT_FALSE(MaskHasLeftFootGoal(feet));
    feet.set(53);
    EXPECT_TRUE(MaskHasLeftFootGoal(feet));
    EXPECT_FALSE(MaskHasRightFootGoal(feet));
    feet.set(54);
    EXPECT_TRUE(MaskHasRightFootGoal(feet));

    HumanPose pose = MakePose(1);
    const HumanPose before = pose;
    HumanPoseClear(pose);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(IsIdentity(TransformOf(pose, i)));
    EXPECT_EQ(0.0f, pose.m_DoFArray[7]);
    EXPECT_EQ(0.0f, pose.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(0.0f, pose.m_TDoFArray[2].y);
    // Look-at data, goal weights, hints and m_Override have no mask bit, and clearing keeps them
    // too.
    EXPECT_EQ(0, std::memcmp(&before.m_LookAtPosition, &pose.m_LookAtPosition, 32));
    EXPECT_EQ(before.m_GoalArray[2].m_WeightR, pose.m_GoalArray[2].m_WeightR);
    EXPECT_EQ(before.m_GoalArray[1].m_HintT.x, pose.m_GoalArray[1].m_HintT.x);
    EXPECT_EQ(0.25f, pose.m_LeftHandPose.m_Override);

    // Masked clear: set bits stay.
    HumanPose masked = before;
    HumanPoseMask mask;
    mask.set(0);
    // A bit is the array's first bit plus the index: 1 + 5 selects muscle 5, and 59 + 6 = 65
    // selects the last m_TDoFArray entry, in the third word.
    mask.set(1 + 5);
    mask.set(58);
    mask.set(59 + 6);
    HumanPoseClear(masked, mask);
    EXPECT_EQ(before.m_RootX.t.x, masked.m_RootX.t.x);
    EXPECT_TRUE(IsIdentity(masked.m_GoalArray[0].m_X));
    EXPECT_EQ(before.m_DoFArray[5], masked.m_DoFArray[5]);
    EXPECT_EQ(0.0f, masked.m_DoFArray[4]);
    EXPECT_EQ(0.0f, masked.m_LeftHandPose.m_DoFArray[3]);
    EXPECT_EQ(before.m_RightHandPose.m_DoFArray[3], masked.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(before.m_TDoFArray[6].x, masked.m_TDoFArray[6].x);
    EXPECT_EQ(0.0f, masked.m_TDoFArray[5].x);
}

TEST(KinetraHumanPose, CopiesPlainFlaggedAndMasked)
{
    const HumanPose source = MakePose(2);
    HumanPose d = MakePose(3);
    const HumanPose d0 = d;
    // With true, the root and goal transforms of the destination stay, while muscles, fingers and
    // m_TDoFArray are copied.
    HumanPoseCopy(d, source, true);
    EXPECT_EQ(0, std::memcmp(&d0.m_RootX, &d.m_RootX, sizeof(trsX)));
    EXPECT_EQ(0, std::memcmp(&d0.m_GoalArray[1].m_X, &d.m_GoalArray[1].m_X, sizeof(trsX)));
    EXPECT_EQ(source.m_DoFArray[11], d.m_DoFArray[11]);
    EXPECT_EQ(source.m_RightHandPose.m_DoFArray[11], d.m_RightHandPose.m_DoFArray[11]);
    EXPECT_EQ(source.m_TDoFArray[1].z, d.m_TDoFArray[1].z);
    EXPECT_EQ(d0.m_LookAtWeight.y, d.m_LookAtWeight.y);
    EXPECT_EQ(d0.m_LeftHandPose.m_Override, d.m_LeftHandPose.m_Override);
    HumanPoseCopy(d, source);
    EXPECT_EQ(0, std::memcmp(&source.m_GoalArray[3].m_X, &d.m_GoalArray[3].m_X, sizeof(trsX)));
    EXPECT_EQ(d0.m_GoalArray[3].m_WeightT, d.m_GoalArray[3].m_WeightT);

    // A full mask is the unmasked copy, including the transforms.
    HumanPose full = d0, plain = d0;
    HumanPoseCopy(full, source, FullBodyMask());
    HumanPoseCopy(plain, source, false);
    EXPECT_TRUE(SameBits(full, plain));

    // Every bit but 58: the right fingers are reset, the rest copied.
    HumanPose noRight = d0;
    // A clear bit resets that part of the destination instead of keeping its old value. The layer
    // functions differ: there a clear bit keeps the base.
    HumanPoseCopy(noRight, source, MaskWithout(58));
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        EXPECT_EQ(0.0f, noRight.m_RightHandPose.m_DoFArray[i]);
        EXPECT_EQ(source.m_LeftHandPose.m_DoFArray[i], noRight.m_LeftHandPose.m_DoFArray[i]);
    }
    EXPECT_EQ(0, std::memcmp(&source.m_RootX, &noRight.m_RootX, sizeof(trsX)));
    EXPECT_EQ(0, std::memcmp(source.m_DoFArray, noRight.m_DoFArray, sizeof(source.m_DoFArray)));
    EXPECT_EQ(0, std::memcmp(source.m_TDoFArray, noRight.m_TDoFArray, sizeof(source.m_TDoFArray)));
    EXPECT_EQ(d0.m_RightHandPose.m_Grab, noRight.m_RightHandPose.m_Grab);

    // Only bit 0: the root alone; everything else reset.
    HumanPoseMask rootOnly;
    rootOnly.set(0);
    HumanPose root = d0;
    HumanPoseCopy(root, source, rootOnly);
    EXPECT_EQ(0, std::memcmp(&source.m_RootX, &root.m_RootX, sizeof(trsX)));
    for (int g = 0; g < kLastGoal; ++g)
        EXPECT_TRUE(IsIdentity(root.m_GoalArray[g].m_X));
    for (float m : root.m_DoFArray)
        EXPECT_EQ(0.0f, m);
    EXPECT_EQ(0.0f, root.m_LeftHandPose.m_DoFArray[0]);
    EXPECT_EQ(0.0f, root.m_TDoFArray[0].x);
}

TEST(KinetraHumanPose, SubtractAddAndWeight)
{
    const HumanPose a = MakePose(4, false);
    HumanPose delta;
    HumanPoseSub(delta, a, a);
    for (int i = 0; i < 5; ++i)
    {
        ExpectNear4(_float4(0, 0, 0, 0), TransformOf(delta, i).t, 1e-6f, 3);
        ExpectSameRotation(_float4(0, 0, 0, 1), TransformOf(delta, i).q, 1e-6f);
        EXPECT_EQ(1.0f, TransformOf(delta, i).s.x); // b's scale ignored
    }
    for (float m : delta.m_DoFArray)
        EXPECT_EQ(0.0f, m);
    EXPECT_EQ(0.0f, delta.m_LeftHandPose.m_DoFArray[4]);
    EXPECT_EQ(0.0f, delta.m_TDoFArray[3].y);

    const HumanPose b = MakePose(5);
    HumanPose back;
    // The base pose comes first and the delta second. A delta of zero must give b back.
    HumanPoseAdd(back, b, delta);
    ExpectPosesNear(b, back, 1e-5f);

    // b + (a - b) = a when the scales are 1.
    const HumanPose c = MakePose(6);
    HumanPose ab, sum;
    // c is expressed relative to b, so b has to be the first input of the addition again.
    // Rotations do not commute, and the reverse order would give another pose.
    HumanPoseSub(ab, c, b);
    HumanPoseAdd(sum, b, ab);
    ExpectPosesNear(c, sum, 1e-5f);

    HumanPose source = MakePose(7);
    // MakePose yields only positive w, so one goal is given a negative w to cover the other sign.
    source.m_GoalArray[1].m_X.q = math::normalize(_float4(0.3f, 0.2f, 0.1f, -0.5f));
    HumanPose w;
    HumanPoseWeight(w, source, 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        const _float4 q = TransformOf(w, i).q;
        // Weight 0 removes x, y and z, and what is left of w normalises to 1 or -1 with the sign
        // it had. Both stand for the identity rotation.
        ExpectNear4(_float4(0, 0, 0, std::copysign(1.0f, TransformOf(source, i).q.w)), q, 1e-6f);
        ExpectNear4(_float4(0, 0, 0, 0), TransformOf(w, i).t, 0, 3);
    }
    EXPECT_EQ(-1.0f, std::copysign(1.0f, w.m_GoalArray[1].m_X.q.w));
    EXPECT_EQ(0.0f, w.m_DoFArray[3]);
    EXPECT_EQ(0.0f, w.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(0.0f, w.m_TDoFArray[3].x);

    HumanPoseWeight(w, source, 0.5f);
    const _float4 q = source.m_RootX.q;
    // Only x, y and z are scaled before normalising: (0.6, 0, 0, 0.8) at weight 0.5 becomes (0.3,
    // 0, 0, 0.8) and then about (0.351, 0, 0, 0.936).
    ExpectNear4(math::normalize(_float4(q.x * 0.5f, q.y * 0.5f, q.z * 0.5f, q.w)), w.m_RootX.q, 1e-6f);
    EXPECT_FLOAT_EQ(source.m_DoFArray[9] * 0.5f, w.m_DoFArray[9]);
}

TEST(KinetraHumanPose, MirrorSwapsSidesAndTwiceGivesThePoseBack)
{
    const HumanPose p = MakePose(8);
    HumanPose m = p;
    // Input and output are the same pose, so both sides of a pair must be read before either is
    // overwritten.
    HumanPoseMirror(m, m);
    for (int i : {1, 2, 4, 5, 7, 8, 10, 11, 13, 15, 17})
        EXPECT_EQ(-p.m_DoFArray[i], m.m_DoFArray[i]) << i;
    for (int i : {0, 3, 6, 9, 12, 14, 16})
        EXPECT_EQ(p.m_DoFArray[i], m.m_DoFArray[i]) << i; // eye muscles stay on their side
    // Paired muscles swap in blocks: 18 to 25 with 26 to 33, eight apart, and 34 to 42 with 43 to
    // 51, nine apart. The four checks sit at the ends of the blocks, where a wrong offset or
    // length shows.
    EXPECT_EQ(p.m_DoFArray[26], m.m_DoFArray[18]);
    EXPECT_EQ(p.m_DoFArray[25], m.m_DoFArray[33]);
    EXPECT_EQ(p.m_DoFArray[43], m.m_DoFArray[34]);
    EXPECT_EQ(p.m_DoFArray[42], m.m_DoFArray[51]);
    EXPECT_EQ(-p.m_RootX.t.x, m.m_RootX.t.x);
    // Mirroring across the plane x = 0 negates x of a position, but a rotation keeps x and w and
    // negates y and z.
    ExpectNear4(_float4(p.m_RootX.q.x, -p.m_RootX.q.y, -p.m_RootX.q.z, p.m_RootX.q.w), m.m_RootX.q, 0);
    EXPECT_EQ(-p.m_GoalArray[1].m_X.t.x, m.m_GoalArray[0].m_X.t.x);
    const _float4 rq = p.m_GoalArray[1].m_X.q;
    // Goals swap in pairs, 0 with 1 and 2 with 3. After the reflection a foot goal also gets a
    // half turn about y, and a hand goal one about z, multiplied on the right.
    ExpectNear4(math::normalize(math::quatMul(_float4(rq.x, -rq.y, -rq.z, rq.w), _float4(0, 1, 0, 0))), m.m_GoalArray[0].m_X.q, 1e-6f);
    const _float4 hq = p.m_GoalArray[2].m_X.q;
    ExpectNear4(math::normalize(math::quatMul(_float4(hq.x, -hq.y, -hq.z, hq.w), _float4(0, 0, 1, 0))), m.m_GoalArray[3].m_X.q, 1e-6f);
    EXPECT_EQ(p.m_GoalArray[0].m_WeightT, m.m_GoalArray[0].m_WeightT); // weights stay with their index
    // Finger values change sides, while m_Override stays with its hand.
    EXPECT_EQ(p.m_RightHandPose.m_DoFArray[5], m.m_LeftHandPose.m_DoFArray[5]);
    EXPECT_EQ(p.m_LeftHandPose.m_Override, m.m_LeftHandPose.m_Override);
    EXPECT_EQ(-p.m_TDoFArray[0].x, m.m_TDoFArray[0].x);
    // Entries 3 and 4 swap, as do 5 and 6. Entry 0 has no partner and only has its x negated.
    EXPECT_EQ(-p.m_TDoFArray[4].x, m.m_TDoFArray[3].x);
    EXPECT_EQ(p.m_TDoFArray[6].y, m.m_TDoFArray[5].y);
    EXPECT_EQ(p.m_LookAtPosition.x, m.m_LookAtPosition.x);

    HumanPose twice = m;
    HumanPoseMirror(twice, twice);
    ExpectPosesNear(p, twice, 1e-6f);
    // Compares the components, so the sign counts too. The reflection turns the half turn (0, 1,
    // 0, 0) into (0, -1, 0, 0), and their product is the identity with w = 1, so two mirrorings
    // give q and not -q.
    for (int i = 0; i < 5; ++i)
        ExpectNear4(TransformOf(const_cast<HumanPose&>(p), i).q, TransformOf(twice, i).q, 1e-6f);
}

TEST(KinetraHumanPose, BlendingByTheSignOfTheGroupedDotProduct)
{
    // One pose of weight 1 gives itself back.
    const HumanPose p = MakePose(9);
    // Starts as an unrelated pose, so leftovers would spoil the result if HumanPoseBlendBegin did
    // not reset them.
    HumanPose acc = MakePose(10);
    const float lookAtY = acc.m_LookAtPosition.y;
    HumanPoseBlendBegin(acc);
    // The rotation starts at all zeros and not at the identity, because weighted quaternions are
    // summed onto it; a starting w of 1 would pull the result toward no rotation.
    EXPECT_EQ(0.0f, acc.m_RootX.q.w);
    EXPECT_EQ(1.0f, acc.m_RootX.s.y);
    HumanPoseBlendNode(acc, &p, 1.0f);
    const float one = 1.0f;
    HumanPoseBlendEnd(acc, one);
    ExpectPosesNear(p, acc, 1e-6f);
    EXPECT_EQ(lookAtY, acc.m_LookAtPosition.y);

    // A first rotation with four negative components meets a dot product of -0 and is subtracted.
    HumanPose negative;
    negative.m_RootX.q = math::normalize(_float4(-0.1f, -0.2f, -0.3f, -0.9f));
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, &negative, 0.5f);
    // Each product of the zero accumulator with a negative component is -0, and four of them still
    // sum to -0, whose sign is negative. A single positive component would have made the sum +0
    // and the rotation would have been added.
    ExpectNear4(negative.m_RootX.q * -0.5f, acc.m_RootX.q, 0);

    // q and -q with weight 0.5 each: the same rotation, never zero.
    HumanPose plus, minus;
    const _float4 q = math::normalize(_float4(0.2f, -0.3f, 0.4f, 0.8f));
    plus.m_RootX.q = q;
    minus.m_RootX.q = q * -1.0f;
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, &plus, 0.5f);
    // plus has components of both signs, so its dot product is +0 and 0.5q is added. minus then
    // gives a negative dot product and is subtracted, which makes 0.5q + 0.5q = q. Without the
    // sign choice the two would cancel and leave nothing to normalise.
    HumanPoseBlendNode(acc, &minus, 0.5f);
    HumanPoseBlendEnd(acc, one);
    ExpectSameRotation(q, acc.m_RootX.q, 1e-6f);

    // A total weight of 0.5 adds 0.5 to w before normalising; muscles stay weighted sums.
    HumanPose half = MakePose(11);
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, &half, 0.5f);
    const _float4 before = acc.m_RootX.q;
    const float w = 0.5f;
    HumanPoseBlendEnd(acc, w);
    // The missing weight goes to the identity rotation, so a partial blend turns less. Translation
    // and muscles get no such share and are simply left at half.
    ExpectNear4(math::normalize(before + _float4(0, 0, 0, 0.5f)), acc.m_RootX.q, 1e-6f);
    EXPECT_FLOAT_EQ(half.m_DoFArray[4] * 0.5f, acc.m_DoFArray[4]);
    ExpectNear4(half.m_RootX.t * 0.5f, acc.m_RootX.t, 1e-7f, 3);
}

TEST(KinetraHumanPose, OverrideAndAdditiveLayers)
{
    const HumanPose layer = MakePose(12, false);
    const HumanPose base = MakePose(13, false);
    HumanPoseMask mask = FullBodyMask();
    // Muscle 7 and, with bit 57, the left fingers are masked out, so the base must show through
    // there.
    mask.set(1 + 7, false);
    mask.set(57, false);

    for (float w : {0.0f, -1.0f})
    {
        HumanPose p = base;
        // Zero and negative weights must leave all bits alone. Running the formulas with weight 0
        // could still change a value by rounding or normalising.
        HumanPoseAddOverrideLayer(p, layer, w, mask);
        HumanPoseAddAdditiveLayer(p, layer, w, mask);
        EXPECT_TRUE(SameBits(base, p));
    }
    HumanPose p = base;
    // A weight above 1 acts as 1: interpolating by 1.5 would overshoot the layer, but its exact
    // bits are expected.
    HumanPoseAddOverrideLayer(p, layer, 1.5f, mask);
    EXPECT_EQ(0, std::memcmp(&layer.m_RootX, &p.m_RootX, sizeof(trsX)));
    EXPECT_EQ(0, std::memcmp(&layer.m_GoalArray[2].m_X, &p.m_GoalArray[2].m_X, sizeof(trsX)));
    EXPECT_EQ(base.m_GoalArray[2].m_WeightT, p.m_GoalArray[2].m_WeightT);
    EXPECT_EQ(layer.m_DoFArray[6], p.m_DoFArray[6]);
    EXPECT_EQ(base.m_DoFArray[7], p.m_DoFArray[7]);
    EXPECT_EQ(base.m_LeftHandPose.m_DoFArray[2], p.m_LeftHandPose.m_DoFArray[2]);
    EXPECT_EQ(layer.m_RightHandPose.m_DoFArray[2], p.m_RightHandPose.m_DoFArray[2]);
    EXPECT_EQ(layer.m_TDoFArray[4].z, p.m_TDoFArray[4].z);

    p = base;
    HumanPoseAddOverrideLayer(p, layer, 0.5f, mask);
    EXPECT_NEAR((layer.m_DoFArray[6] + base.m_DoFArray[6]) * 0.5f, p.m_DoFArray[6], 1e-6f);
    EXPECT_EQ(base.m_DoFArray[7], p.m_DoFArray[7]);
    ExpectNear4((layer.m_RootX.t + base.m_RootX.t) * 0.5f, p.m_RootX.t, 1e-6f, 3);
    ExpectNear4((layer.m_RootX.s + base.m_RootX.s) * 0.5f, p.m_RootX.s, 1e-6f, 3);
    // The layer's rotation is negated when its dot product with the base is negative, so the
    // interpolation takes the shorter way between them. The base keeps its sign.
    const _float4 lq = layer.m_RootX.q * math::signOfDot(layer.m_RootX.q, base.m_RootX.q);
    ExpectNear4(math::normalize((lq - base.m_RootX.q) * 0.5f + base.m_RootX.q), p.m_RootX.q, 1e-6f);

    // Additive: an identity root leaves the root unchanged; other parts add.
    HumanPose additive = layer;
    additive.m_RootX = trsX();
    p = base;
    HumanPoseAddAdditiveLayer(p, additive, 1.0f, mask);
    ExpectNear4(base.m_RootX.t, p.m_RootX.t, 1e-6f, 3);
    ExpectNear4(base.m_RootX.q, p.m_RootX.q, 1e-6f);
    EXPECT_FLOAT_EQ(base.m_DoFArray[6] + layer.m_DoFArray[6], p.m_DoFArray[6]);
    EXPECT_EQ(base.m_DoFArray[7], p.m_DoFArray[7]);
    EXPECT_EQ(base.m_GoalArray[1].m_HintT.x, p.m_GoalArray[1].m_HintT.x); // goals: m_X only
    const trsX& g = layer.m_GoalArray[1].m_X;
    const trsX& bg = base.m_GoalArray[1].m_X;
    // The layer's translation is read in the base's frame: scaled by bg.s, turned by bg.q and
    // added to bg.t. With no rotation and a base scale of 2, an offset of 1 moves the goal by 2.
    ExpectNear4(bg.t + math::quatMulVec(bg.q, bg.s * g.t), p.m_GoalArray[1].m_X.t, 1e-6f, 3);
    p = base;
    HumanPoseAddAdditiveLayer(p, layer, 0.5f, mask);
    ExpectNear4(bg.t + math::quatMulVec(bg.q, bg.s * (g.t * 0.5f)), p.m_GoalArray[1].m_X.t, 1e-6f, 3);
    // The layer's rotation is weighted as in HumanPoseWeight, in x, y and z only, and then
    // multiplied on the right of the base rotation.
    ExpectNear4(math::normalize(math::quatMul(bg.q, math::normalize(_float4(g.q.x * 0.5f, g.q.y * 0.5f, g.q.z * 0.5f, g.q.w)))),
                p.m_GoalArray[1].m_X.q, 1e-6f);
    // The layer's own scale, which is not 1 in x and z, has no influence; the base scale must stay
    // exact.
    ExpectNear4(bg.s, p.m_GoalArray[1].m_X.s, 0, 3);
}

TEST(KinetraHumanPose, EveryOperationAllowsItsOutputToBeAnInput)
{
    const HumanPose a = MakePose(14, false), b = MakePose(15, false);
    HumanPoseMask mask = FullBodyMask();
    // Muscle 2, the right foot goal and the right fingers are masked out, so the masked copy also
    // resets parts while its input and output are one pose.
    mask.set(3, false);
    mask.set(54, false);
    mask.set(58, false);
    // One signature serves all cases; an operation with a single input ignores y.
    typedef std::function<void(HumanPose& out, const HumanPose& x, const HumanPose& y)> Op;
    struct Case
    {
        const char* name;
        Op op;
    };
    const Case cases[] = {
        {"Add", [](HumanPose& o, const HumanPose& x, const HumanPose& y) { HumanPoseAdd(o, x, y); }},
        {"Sub", [](HumanPose& o, const HumanPose& x, const HumanPose& y) { HumanPoseSub(o, x, y); }},
        {"Weight", [](HumanPose& o, const HumanPose& x, const HumanPose&) { HumanPoseWeight(o, x, 0.3f); }},
        {"Copy", [](HumanPose& o, const HumanPose& x, const HumanPose&) { HumanPoseCopy(o, x, false); }},
        {"CopyMasked", [mask](HumanPose& o, const HumanPose& x, const HumanPose&) { HumanPoseCopy(o, x, mask); }},
    };
    for (const Case& c : cases)
    {
        // The reference result, written to a pose of its own so that a and b stay intact for the
        // following cases.
        HumanPose separate = b;
        c.op(separate, a, b);
        HumanPose first = a;
        // If an operation wrote a field and later read the same input again, this result would
        // differ from the reference.
        c.op(first, first, b);
        EXPECT_TRUE(SameBits(separate, first)) << c.name << " aliasing its first input";
        HumanPose second = b;
        c.op(second, a, second);
        EXPECT_TRUE(SameBits(separate, second)) << c.name << " aliasing its second input";
    }

    // In-place operations against a copy of their input.
    for (float w : {0.4f, 1.0f})
    {
        HumanPose layered = a, copy = b;
        HumanPoseAddOverrideLayer(layered, copy, w, mask);
        HumanPose self = a;
        // The pose being changed is its own layer. The reference reads aCopy, which nothing
        // modifies.
        HumanPoseAddOverrideLayer(self, self, w, mask);
        HumanPose expected = a, aCopy = a;
        HumanPoseAddOverrideLayer(expected, aCopy, w, mask);
        EXPECT_TRUE(SameBits(expected, self)) << "override " << w;
        self = a;
        HumanPoseAddAdditiveLayer(self, self, w, mask);
        expected = a;
        HumanPoseAddAdditiveLayer(expected, aCopy, w, mask);
        EXPECT_TRUE(SameBits(expected, self)) << "additive " << w;
    }
    HumanPose acc = a;
    HumanPoseBlendBegin(acc);
    HumanPoseBlendNode(acc, &b, 0.5f);
    HumanPose accCopy = acc, self = acc;
    // The accumulator is added to itself, so the sign must be chosen and the values read before
    // they are overwritten. The reference call reads acc, which stays unchanged.
    HumanPoseBlendNode(self, &self, 0.25f);
    HumanPoseBlendNode(accCopy, &acc, 0.25f);
    EXPECT_TRUE(SameBits(accCopy, self)) << "blend node";
    HumanPose mirrored = a, mirroredOther = a;
    HumanPoseMirror(mirrored, mirrored);
    HumanPoseMirror(mirroredOther, b);
    EXPECT_TRUE(SameBits(mirrored, mirroredOther)) << "mirror";
}

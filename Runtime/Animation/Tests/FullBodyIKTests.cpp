/*
 * Tests the look-at turn and the limb goals of the full-body solve on a small human rig. The
 * fixture keeps a local pose in L and its global form in W, and each test that uses it fills a
 * HumanPose, runs FullBodySolve on both and compares the result with a snapshot, a hand-stepped
 * copy or the goal itself. Checks that read W after a solve call Refresh first, so they judge the
 * local rotations. GetLookAtDeltaQ is also tested without a rig, and the head test then uses it to
 * rebuild the expected turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "HumanFixture.h"
#include "KinetraTestSupport.h"
#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/kinetra/FullBodyIK.h"

using namespace kinetra;
using namespace kinetra::human;
using math::_float4;

namespace
{
struct FullBodyIK : ::testing::Test
{
    // Declared first because the rig and the three poses are created from it in the initializers
    // below, and members are built in declaration order.
    test::CountingAllocator alloc;
    test::HumanRig rig{alloc};
    skeleton::SkeletonPose* L = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    skeleton::SkeletonPose* W = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    skeleton::SkeletonPose* S = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    HumanPose pose;

    FullBodyIK()
    {
        // Works on a copy, so rig.local keeps the unbent pose that the head test later compares
        // against.
        for (uint32_t i = 0; i < L->m_Count; ++i)
            L->m_X[i] = rig.local->m_X[i];
        // A slightly bent body so that nothing is degenerate.
        SetDoF(kLeftLowerArm, _float4(0.1f, 0, 0.4f, 0));
        SetDoF(kRightLowerLeg, _float4(0.1f, 0, 0.3f, 0));
        SetDoF(kLeftLowerLeg, _float4(0.1f, 0, 0.3f, 0));
        // The SetDoF calls changed L only; without this W would still be unset when a test takes
        // its snapshot.
        Refresh();
    }
    ~FullBodyIK() override
    {
        skeleton::DestroySkeletonPose(S, alloc);
        skeleton::DestroySkeletonPose(W, alloc);
        skeleton::DestroySkeletonPose(L, alloc);
    }
    // Writes one bone's angles into L. W is out of date afterwards until Refresh runs.
    void SetDoF(int32_t bone, const _float4& v) { skeleton::SkeletonSetDoF(rig.skeleton, L, v, rig.Node(bone)); }
    void Refresh() { skeleton::SkeletonPoseComputeGlobal(rig.skeleton, L, W); }
    // Global rotation of a bone times the post rotation of its axes, which is the frame that goal
    // rotations are given in. It reads W, so W must match L, and the bone's node needs an entry in
    // the axes array.
    _float4 LookFrame(int32_t bone)
    {
        const int32_t n = rig.Node(bone);
        return math::normalize(math::quatMul(W->m_X[n].q, rig.skeleton->m_AxesArray[rig.skeleton->m_Node[n].m_AxesId].m_PostQ));
    }
    std::vector<math::trsX> Snapshot(const skeleton::SkeletonPose* p) const
    {
        return std::vector<math::trsX>(p->m_X.Get(), p->m_X.Get() + p->m_Count);
    }
};

// Compares bytes, not float values: 0 and -0 count as different, and a NaN equals itself if its
// bits do. The length comes from a, so b must hold at least as many transforms.
bool SameIKBits(const std::vector<math::trsX>& a, const skeleton::SkeletonPose* b)
{
    return std::memcmp(a.data(), b->m_X.Get(), a.size() * sizeof(math::trsX)) == 0;
}

} // namespace

TEST_F(FullBodyIK, ZeroOrInvalidWeightsLeaveThePosesUnchanged)
{
    pose.m_LookAtPosition = _float4(1, 2, 3, 0);
    // NaN compares false with everything, so a test such as "weight <= 0" lets it through while
    // "weight > 0" stops it. The negative and the zero weight cover the ordinary cases.
    pose.m_LookAtWeight = _float4(0, -1, NAN, 0);
    for (HumanGoal& g : pose.m_GoalArray)
    {
        g.m_X.t = _float4(0.5f, 0.5f, 0.5f, 0);
        g.m_WeightT = NAN;
        g.m_HintWeightT = -2.0f;
    }
    // Both poses are copied before the solve, since it receives them as its working poses and a
    // stray write to either must show.
    const std::vector<math::trsX> l = Snapshot(L), w = Snapshot(W);
    FullBodySolve(rig.human, &pose, L, W, S);
    EXPECT_TRUE(SameIKBits(l, L));
    EXPECT_TRUE(SameIKBits(w, W));
}

TEST(KinetraLookAt, DeltaQIsTheIdentityForWeightZeroAndForATargetOnAnEyesAxis)
{
    const _float4 p0(0.1f, 1.6f, 0.05f, 0), r = math::normalize(_float4(0.1f, 0.3f, -0.2f, 1));
    const _float4 axis(-1, 0, 0, 0);
    // The look direction is opposite to the axis argument: with axis -x, the target lies 2.5 along
    // +x of the frame r.
    const _float4 ahead = p0 - math::quatMulVec(r, axis * 2.5f); // on the eye's look axis
    for (const _float4& q : {GetLookAtDeltaQ(p0, p0, r, axis, _float4(3, -1, 2, 0), math::_float1(0.0f)),
                             GetLookAtDeltaQ(p0, p0, r, axis, ahead, math::_float1(1.0f))})
        ExpectSameQuaternion(_float4(0, 0, 0, 1), q, 1e-5f);
    // Half the weight turns about the same axis, part of the way.
    const _float4 full = GetLookAtDeltaQ(p0, p0, r, axis, _float4(3, -1, 2, 0), math::_float1(1.0f));
    const _float4 half = GetLookAtDeltaQ(p0, p0, r, axis, _float4(3, -1, 2, 0), math::_float1(0.5f));
    // For a unit quaternion w is the cosine of half the angle, so a larger w is a smaller turn: 60
    // degrees gives 0.866, 30 degrees 0.966.
    EXPECT_GT(half.w, full.w);
    // Zero when the x and y parts of both rotations stand in the same ratio, as they do for a
    // shared axis.
    EXPECT_NEAR(0.0f, full.x * half.y - full.y * half.x, 1e-5f);
    // A target on the pivot or behind it gives a finite rotation.
    for (const _float4& q : {GetLookAtDeltaQ(p0, p0, r, axis, p0, math::_float1(1.0f)),
                             GetLookAtDeltaQ(p0, p0, r, axis, p0 + math::quatMulVec(r, axis * 2.0f), math::_float1(1.0f))})
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w) && std::fabs(math::dot(q, q) - 1.0f) < 1e-4f);
}

TEST_F(FullBodyIK, TheHeadWeightSplitsIntoHalfForTheNeckAndItsSquareForEachHeadPass)
{
    const int32_t head = rig.Node(kHead), neck = rig.Node(kNeck), spine = rig.Node(kSpine);
    pose.m_LookAtPosition = _float4(0.8f, 2.2f, 1.5f, 0);
    // Only z, the head weight, is set. With 0.6 the neck gets 0.6 * 0.5 = 0.3 and each head pass
    // 0.6 * 0.6 = 0.36.
    pose.m_LookAtWeight = _float4(0, 0, 0.6f, 0);
    // The expected result, by the steps of the head turn.
    skeleton::SkeletonPose* eL = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    skeleton::SkeletonPose* eW = skeleton::CreateSkeletonPose<math::trsX>(rig.skeleton, alloc);
    for (uint32_t i = 0; i < L->m_Count; ++i)
        eL->m_X[i] = L->m_X[i], eW->m_X[i] = W->m_X[i];
    // The point the head looks from: the middle of the eyes' translations in the human's own
    // skeleton pose, scaled, rotated and moved by the head's transform in eW. It is evaluated anew
    // in each step, so it follows the turns made so far.
    auto origin = [&]() {
        const skeleton::SkeletonPose* D = rig.human->m_SkeletonPose.Get();
        const math::trsX& h = eW->m_X[head];
        const _float4 mid = (D->m_X[rig.Node(kLeftEye)].t + D->m_X[rig.Node(kRightEye)].t) * 0.5f;
        return h.t + math::quatMulVec(h.q, mid * h.s);
    };
    auto frame = [&](int32_t n) {
        return math::normalize(math::quatMul(eW->m_X[n].q, rig.skeleton->m_AxesArray[rig.skeleton->m_Node[n].m_AxesId].m_PostQ));
    };
    // Turns node n about its own position, but measures the error with the head's frame and eye
    // point, also when n is the neck. The global rotation is then converted back to a local one
    // for n alone; otherwise the next ComputeGlobal would rebuild eW from the old local rotation
    // and lose the turn.
    auto step = [&](int32_t n, float weight) {
        const _float4 dq = GetLookAtDeltaQ(eW->m_X[n].t, origin(), frame(head), _float4(0, 1, 0, 0), pose.m_LookAtPosition,
                                           math::_float1(weight));
        eW->m_X[n].q = math::normalize(math::quatMul(dq, eW->m_X[n].q));
        skeleton::SkeletonPoseComputeLocalQ(rig.skeleton, eW, eL, n, n);
    };
    skeleton::SkeletonPoseComputeGlobal(rig.skeleton, eL, eW, head, spine);
    step(neck, 0.3f);
    // The head's global transform is not rebuilt between the neck step and the first pass, so that
    // pass still starts from the head as it stood before the neck turned. The rebuild at the end
    // of each pass moves the head along with the neck.
    for (int pass = 0; pass < 3; ++pass)
    {
        step(head, 0.36f);
        skeleton::SkeletonPoseComputeGlobal(rig.skeleton, eL, eW, head, head);
    }
    FullBodySolve(rig.human, &pose, L, W, S);
    ExpectSameQuaternion(eL->m_X[neck].q, L->m_X[neck].q, 1e-5f);
    ExpectSameQuaternion(eL->m_X[head].q, L->m_X[head].q, 1e-5f);
    // Guards against a match in which neither side moved. The absolute value makes q and -q count
    // as the same rotation.
    EXPECT_GT(1.0f - std::fabs(math::dot(rig.local->m_X[head].q, L->m_X[head].q)), 1e-5f); // it did turn
    skeleton::DestroySkeletonPose(eW, alloc);
    skeleton::DestroySkeletonPose(eL, alloc);
}

TEST_F(FullBodyIK, ATargetWithinTheClampAngleStaysWhereItIs)
{
    // A target 40 degrees off the head's look direction (-y of its look frame).
    const int32_t head = rig.Node(kHead);
    const _float4 look = math::quatMulVec(LookFrame(kHead), _float4(0, -1, 0, 0));
    const _float4 side = math::normalize3(math::cross(look, _float4(0, 1, 0, 0)));
    const float a = 40.0f * 3.14159265f / 180.0f;
    // look and side are perpendicular unit vectors, so cos 40 = 0.766 of one and sin 40 = 0.643 of
    // the other give a direction exactly 40 degrees off, here at distance 2 from the head's pivot.
    const _float4 target = W->m_X[head].t + (look * std::cos(a) + side * std::sin(a)) * 2.0f;
    const std::vector<math::trsX> l0 = Snapshot(L), w0 = Snapshot(W);
    pose.m_LookAtPosition = target;
    pose.m_LookAtWeight = _float4(0, 0.5f, 1.0f, 1.0f);
    FullBodySolve(rig.human, &pose, L, W, S);
    const std::vector<math::trsX> unclamped = Snapshot(L);
    for (float clamp : {0.5f, 0.3f})
    {
        // Each run must start from the same poses, because the previous solve has already turned
        // them.
        std::memcpy(L->m_X.Get(), l0.data(), l0.size() * sizeof(math::trsX));
        std::memcpy(W->m_X.Get(), w0.data(), w0.size() * sizeof(math::trsX));
        // The allowed angle is (1 - clamp) * 180, so 0.5 gives 90 and 0.3 gives 126. Both exceed
        // the target's 40 degrees, and the result must equal the run with clamp 0.
        pose.m_LookAtWeight.x = clamp; // allows 90 and 126 degrees
        FullBodySolve(rig.human, &pose, L, W, S);
        for (uint32_t i = 0; i < L->m_Count; ++i)
            ExpectSameQuaternion(unclamped[i].q, L->m_X[i].q, 2e-4f);
    }
    // Weight 0.9 allows 18 degrees: the head turns less than without the clamp.
    std::memcpy(L->m_X.Get(), l0.data(), l0.size() * sizeof(math::trsX));
    std::memcpy(W->m_X.Get(), w0.data(), w0.size() * sizeof(math::trsX));
    pose.m_LookAtWeight.x = 0.9f;
    FullBodySolve(rig.human, &pose, L, W, S);
    // A larger dot product with the starting rotation means a smaller turn. At 18 degrees the
    // limit lies below the target's 40, so the clamp has to act.
    EXPECT_GT(std::fabs(math::dot(l0[head].q, L->m_X[head].q)), std::fabs(math::dot(l0[head].q, unclamped[head].q)));
}

TEST_F(FullBodyIK, GoalRotationsBlendTheShortWayAndFullWeightReachesTheGoal)
{
    HumanGoal& goal = pose.m_GoalArray[kLeftHandGoal];
    const _float4 frame = LookFrame(kLeftHand);
    const _float4 handBefore = W->m_X[rig.Node(kLeftHand)].q;
    // A half-weight blend that ignored the sign would give 0.5 * q - 0.5 * q = 0, which is no
    // rotation at all.
    goal.m_X.q = frame * -1.0f; // the same rotation with the opposite sign
    goal.m_WeightR = 0.5f;
    FullBodySolve(rig.human, &pose, L, W, S);
    Refresh();
    ExpectSameQuaternion(handBefore, W->m_X[rig.Node(kLeftHand)].q, 1e-3f);

    // The frame taken before the first solve still holds, since that solve had to leave the hand's
    // rotation as it was.
    const _float4 target = math::normalize(math::quatMul(frame, math::normalize(_float4(0.2f, -0.1f, 0.3f, 1))));
    goal.m_X.q = target;
    goal.m_WeightR = 1.0f;
    FullBodySolve(rig.human, &pose, L, W, S);
    Refresh();
    ExpectSameQuaternion(target, LookFrame(kLeftHand), 1e-3f);
}

TEST_F(FullBodyIK, GoalPositionsPullTheLimbEndToTheGoal)
{
    HumanGoal& goal = pose.m_GoalArray[kRightHandGoal];
    const int32_t hand = rig.Node(kRightHand);
    // Moves the goal about 0.27 away from the hand's present place, so the 2e-3 allowed below is
    // under one percent of the way.
    goal.m_X.t = W->m_X[hand].t + _float4(-0.1f, -0.15f, 0.2f, 0);
    goal.m_WeightT = 1.0f;
    FullBodySolve(rig.human, &pose, L, W, S);
    Refresh();
    const _float4 d = W->m_X[hand].t - goal.m_X.t;
    EXPECT_LT(std::sqrt(math::dot(d, d)), 2e-3f);
}

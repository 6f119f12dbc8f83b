/*
 * Bends a skeleton pose so that the body, head and eyes turn toward a look-at target and the limbs
 * reach their goals. FullBodySolve runs fixed stages, each with its own weight: target clamp,
 * body, neck and head, eyes, limb positions with hints, then limb end rotations. The stages share
 * a local pose L and a global pose W; a step changes single nodes, so the globals below them are
 * recomputed from L before the next stage reads them. The look-at stages all turn nodes through
 * GetLookAtDeltaQ.
 */
#include "Runtime/Animation/kinetra/FullBodyIK.h"

#include <cmath>

#include "Runtime/Animation/kinetra/HumanLimbFix.h"

namespace kinetra
{
namespace human
{
using math::_float4;
using skeleton::SkeletonPose;

namespace
{
/// A weight clamped to 0..1; 0 for NaN, so that the step is skipped.
float ClampWeight(float w)
{
    // The negated test is also true for NaN; written as w <= 0 it would let NaN through.
    if (!(w > 0.0f))
        return 0.0f;
    return w > 1.0f ? 1.0f : w;
}

// A node without valid axes counts as having an identity post-rotation, so its look frame is just
// its global rotation.
_float4 PostQ(const skeleton::Skeleton* s, int32_t node)
{
    const int32_t id = s->m_Node[node].m_AxesId;
    return id >= 0 && (uint32_t)id < s->m_AxesCount ? s->m_AxesArray[id].m_PostQ : math::quatIdentity();
}

_float4 LookFrame(const skeleton::Skeleton* s, const SkeletonPose* W, int32_t node)
{
    return math::normalize(math::quatMul(W->m_X[node].q, PostQ(s, node)));
}

// All four components are scaled, w included, so a factor of -1 also negates a quaternion.
_float4 Scale(const _float4& a, float f)
{
    return _float4(a.x * f, a.y * f, a.z * f, a.w * f);
}

/// The cosine of x radians by the polynomial of the turn clamp.
float CosPoly(float x)
{
    const float turns = x / 6.2831855f;
    // Whole turns are removed and the rest is shifted by a quarter turn, which makes the cosine a
    // sine of y turns. For x = 0, y is 0.25 and the polynomial gives 0.25 * 4.0 = 1; for x = pi/2,
    // y is 0 and so is the result.
    const float y = 0.25f - std::fabs(turns - std::nearbyint(turns));
    const float y2 = y * y;
    return y * (6.2831855f - 41.2831841f * y2 + 76.0354614f * y2 * y2);
}

struct Solver
{
    const Human* human;
    const skeleton::Skeleton* s;
    SkeletonPose* L;
    SkeletonPose* W;

    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }
    bool Has(int32_t bone) const { return human->m_HumanBoneIndex[bone] >= 0; }

    // The delta is a global rotation, hence it multiplies from the left. Only node n is written
    // back to L; the globals of its descendants stay stale until SkeletonPoseComputeGlobal runs.
    void LookAtStep(int32_t n, const _float4& origin, const _float4& r, const _float4& axis, const _float4& target, float weight)
    {
        const _float4 dq = GetLookAtDeltaQ(W->m_X[n].t, origin, r, axis, target, math::_float1(weight));
        W->m_X[n].q = math::normalize(math::quatMul(dq, W->m_X[n].q));
        skeleton::SkeletonPoseComputeLocalQ(s, W, L, n, n);
    }

    /// The head position, moved to the eye midpoint when both eyes exist.
    _float4 HeadOrigin() const
    {
        const math::trsX& head = W->m_X[Node(kHead)];
        if (!Has(kLeftEye) || !Has(kRightEye))
            return head.t;
        const SkeletonPose* D = human->m_SkeletonPose.Get();
        // The eye translations come from the human's stored pose, not from L, and are used as
        // offsets in head space, so turning the eyes does not move this origin.
        const _float4 mid = Scale(D->m_X[Node(kLeftEye)].t + D->m_X[Node(kRightEye)].t, 0.5f);
        _float4 offset(mid.x * head.s.x, mid.y * head.s.y, mid.z * head.s.z, 0);
        return head.t + math::quatMulVec(head.q, offset);
    }
};
}

_float4 GetLookAtDeltaQ(const _float4& p0, const _float4& p1, const _float4& p2, const _float4& p3, const _float4& p4,
                        const math::_float1& weight)
{
    const _float4 toTarget = p4 - p1;
    const float len = std::sqrt(math::dot(toTarget, toTarget));
    // The look direction is minus the rotated axis: an up axis of (0, 1, 0) means looking along -y
    // of the frame.
    const _float4 a = p1 - math::quatMulVec(p2, Scale(p3, len)) - p0;
    const _float4 b = p4 - p0;
    const _float4 q = math::quatNormalizeSafe(math::quatBetween(a, b));
    // Scaling only x, y and z scales the tangent of the half angle, not the angle: weight 0.5 on a
    // 90 degree gap turns about 53 degrees. Weight 0 gives the identity and weight 1 the full
    // turn.
    return math::quatNormalizeSafe(_float4(weight.x * q.x, weight.x * q.y, weight.x * q.z, q.w));
}

void FullBodySolve(const Human* human, const HumanPose* pose, SkeletonPose* L, SkeletonPose* W, SkeletonPose* S)
{
    Solver solver = {human, human->m_Skeleton.Get(), L, W};
    const skeleton::Skeleton* s = solver.s;
    // x limits how far the target may turn away, y drives the spine and chest, z the neck and
    // head, w the eyes.
    const _float4 w(ClampWeight(pose->m_LookAtWeight.x), ClampWeight(pose->m_LookAtWeight.y),
                    ClampWeight(pose->m_LookAtWeight.z), ClampWeight(pose->m_LookAtWeight.w));
    // A copy, because the clamp below replaces the target for the later look-at stages while the
    // pose stays unchanged.
    _float4 T = pose->m_LookAtPosition;
    const _float4 up(0, 1, 0, 0);
    const int32_t spine = solver.Node(kSpine), head = solver.Node(kHead);

    // Keep the look-at target within the turn the head is allowed.
    if (w.x > 0.0f)
    {
        const _float4 E = solver.HeadOrigin();
        const _float4 r = LookFrame(s, W, head);
        const _float4 toTarget = T - E;
        const float dist = std::sqrt(math::dot(toTarget, toTarget));
        const _float4 f = math::quatMulVec(r, _float4(0, -dist, 0, 0));
        _float4 q = math::quatNormalizeSafe(math::quatBetween(f, toTarget));
        // q and -q are the same rotation; a non-negative w selects the shorter one and makes w
        // comparable with c.
        if (q.w < 0.0f)
            q = Scale(q, -1.0f);
        // c is the cosine of the largest half angle that passes untouched. With w.x = 0.5 it is
        // cos(0.785) = 0.707, so turns up to 90 degrees keep the target as given.
        const float c = CosPoly((1.0f - w.x) * 1.5707964f);
        if (q.w < c)
        {
            // q.w is not negative here, so being below c means c is positive and the division is
            // defined.
            const float rr = (c - q.w) / c;
            q = _float4((1.0f - rr) * q.x, (1.0f - rr) * q.y, (1.0f - rr) * q.z, c + rr * (1.0f - c));
        }
        T = E + math::quatMulVec(q, f);
    }
    // Turn the body (the spine, then the chest) toward the target.
    if (w.y > 0.0f)
    {
        const bool chest = solver.Has(kChest);
        // With a chest the spine takes half the weight and the chest then the full one: w.y = 0.8
        // gives 0.4 and 0.8. Without a chest the spine gets 0.8 alone.
        solver.LookAtStep(spine, W->m_X[head].t, LookFrame(s, W, head), up, T, chest ? 0.5f * w.y : w.y);
        if (chest)
        {
            skeleton::SkeletonPoseComputeGlobal(s, L, W, head, spine);
            solver.LookAtStep(solver.Node(kChest), W->m_X[head].t, LookFrame(s, W, head), up, T, w.y);
        }
    }
    // Turn the neck and the head toward the target.
    if (w.z > 0.0f)
    {
        skeleton::SkeletonPoseComputeGlobal(s, L, W, head, spine);
        if (solver.Has(kNeck))
            solver.LookAtStep(solver.Node(kNeck), solver.HeadOrigin(), LookFrame(s, W, head), up, T, 0.5f * w.z);
        // Turning the head moves the eye midpoint it looks from, so the origin is taken afresh in
        // each pass. The squared weight softens small values: 0.5 acts as 0.25 per pass.
        for (int pass = 0; pass < 3; ++pass)
        {
            solver.LookAtStep(head, solver.HeadOrigin(), LookFrame(s, W, head), up, T, w.z * w.z);
            skeleton::SkeletonPoseComputeGlobal(s, L, W, head, head);
        }
    }
    // Turn the eyes toward the target.
    if (w.w > 0.0f)
    {
        for (int32_t eyeBone : {kLeftEye, kRightEye})
        {
            if (!solver.Has(eyeBone))
                continue;
            const int32_t eye = solver.Node(eyeBone);
            skeleton::SkeletonPoseComputeGlobal(s, L, W, eye, spine);
            // The eye axis is -x and GetLookAtDeltaQ negates it, so eyes look along +x of their
            // frame.
            solver.LookAtStep(eye, W->m_X[eye].t, LookFrame(s, W, eye), _float4(-1, 0, 0, 0), T, w.w);
        }
    }
    // Goal positions: each limb stretches and bends to reach its goal, then turns toward its hint.
    const int32_t hips = solver.Node(kHips);
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        const int32_t top = solver.Node(info.m_TopBone), mid = solver.Node(info.m_MidBone), end = solver.Node(info.m_EndBone);
        const float wT = ClampWeight(goal.m_WeightT);
        if (wT > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobal(s, L, W, end, hips);
            const _float4 target = W->m_X[end].t + Scale(goal.m_X.t - W->m_X[end].t, wT);
            // Goals up to kRightFootGoal are legs, which relies on the feet coming first in
            // s_HumanGoalInfo.
            const float stretch = wT * (g <= kRightFootGoal ? human->m_LegStretch : human->m_ArmStretch);
            skeleton::Skeleton2BoneAdjustLength(s, top, mid, end, target, math::_float1(stretch), L, W);
            skeleton::SkeletonPoseComputeGlobal(s, L, W, end, top);
            // The IK gets the unblended goal together with wT, whereas the length adjustment above
            // gets the already blended target.
            skeleton::Skeleton2BoneIK(s, top, mid, end, goal.m_X.t, wT, L, W);
        }
        const float wH = ClampWeight(goal.m_HintWeightT);
        // The hint has its own weight and applies even when the position weight is 0.
        if (wH > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobal(s, L, W, end, top);
            skeleton::Skeleton2BoneAdjustHint(s, top, mid, end, goal.m_HintT, wH, L, W, 0.05f);
        }
    }
    // Goal rotations: each limb end turns toward its goal, then the mid bone takes its roll.
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const float wR = ClampWeight(goal.m_WeightR);
        if (wR <= 0.0f)
            continue;
        const HumanGoalInfo& info = s_HumanGoalInfo[g];
        const int32_t e = solver.Node(info.m_EndBone);
        const int32_t p = s->m_Node[e].m_ParentId;
        skeleton::SkeletonPoseComputeGlobal(s, L, W, e, hips);
        const _float4 f = LookFrame(s, W, e);
        _float4 G = goal.m_X.q;
        // Blending with the nearer of G and -G keeps the turn on the short way round.
        if (math::dot(G, f) < 0.0f)
            G = Scale(G, -1.0f);
        const _float4 q = math::normalize(f + Scale(G - f, wR));
        const _float4 parentQ = p >= 0 ? W->m_X[p].q : math::quatIdentity();
        // q is a look frame, so the post-rotation is removed first and the parent's global
        // rotation second, which leaves the local rotation.
        L->m_X[e].q = math::normalize(
            math::quatMul(math::quatConj(parentQ), math::normalize(math::quatMul(q, math::quatConj(PostQ(s, e))))));
        HumanFixEndDoF(human, L, S, info.m_MidBone, info.m_EndBone, 0.05f, 1);
    }
}
}
}

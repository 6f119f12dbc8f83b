/*
 * Moves rotation that a limb's lower bone should not carry into the bone above, by editing local
 * rotations in place. The fixes share one frame: Prepare records the upper bone's local rotation
 * and the lower bone's orientation, the fix changes the rotations, and Restore brings back the
 * limb's direction and that orientation. To isolate one component, a local rotation is taken into
 * axes space, turned into half-angle tangents and split into roll and the rest. ReachGoalRotation
 * sets an end bone first and then hands its roll upward, while TwistSolve runs the twist fix along
 * the arms and legs.
 */
#include "Runtime/Animation/kinetra/HumanLimbFix.h"

#include <cassert>
#include <cmath>

namespace kinetra
{
namespace human
{
using math::_float4;

namespace
{
const float kRadToDeg = 57.29578f;

const math::Axes& NodeAxes(const skeleton::Skeleton* s, int32_t node)
{
    static const math::Axes kDefault;
    const int32_t axesId = s->m_Node[node].m_AxesId;
    assert(axesId >= 0 && (uint32_t)axesId < s->m_AxesCount && "a limb bone without axes");
    // With asserts disabled, a bad id falls back to default axes instead of reading outside the
    // array.
    return axesId >= 0 && (uint32_t)axesId < s->m_AxesCount ? s->m_AxesArray[axesId] : kDefault;
}

// Removes the pre and post rotations around a local rotation; FromAxesSpace is the exact reverse.
_float4 ToAxesSpace(const math::Axes& axes, const _float4& q)
{
    return math::normalize(math::quatMul(math::quatMul(math::quatConj(axes.m_PreQ), q), axes.m_PostQ));
}

_float4 FromAxesSpace(const math::Axes& axes, const _float4& a)
{
    return math::normalize(math::quatMul(math::quatMul(axes.m_PreQ, a), math::quatConj(axes.m_PostQ)));
}

_float4 HalfTangent(const _float4& a)
{
    // At a half turn w is zero, so a tiny value stands in to keep the tangents finite. A quarter
    // turn about x has equal x and w and gives a tangent of 1.
    const float w = a.w == 0.0f ? 0.000001f : a.w;
    return _float4(a.x / w, a.y / w, a.z / w, 0);
}

// Solves RollJoin's formula for its inputs, separating the x roll from the y and z parts. For (1,
// 2, 0), d is 2 and the result is (1, 1, 1), which RollJoin turns back into the direction (1, 2,
// 0, 1). The divisor is at least 1.
_float4 RollSplit(const _float4& t)
{
    const float d = 1.0f + t.x * t.x;
    return _float4(t.x, (t.y - t.x * t.z) / d, (t.z + t.x * t.y) / d, 0);
}

_float4 RollJoin(const _float4& r)
{
    // This is the product of the rotation (0, y, z, 1) and the roll (x, 0, 0, 1), written out and
    // normalized.
    return math::normalize(_float4(r.x, r.x * r.z + r.y, r.z - r.x * r.y, 1.0f));
}

float AngleDegrees(float c)
{
    // The input is a half-angle tangent, hence the doubling: 1 gives 90 degrees. The sign is
    // dropped because the callers compare sizes only.
    return std::fabs(2.0f * std::atan(c)) * kRadToDeg;
}

_float4 ZeroRotation(const math::Axes& axes)
{
    // What FromAxesSpace would return for an identity rotation.
    return math::normalize(math::quatMul(axes.m_PreQ, math::quatConj(axes.m_PostQ)));
}

/// The pair's nodes and the references kept for the whole call.
struct Pair
{
    const skeleton::Skeleton* s;
    int32_t u, l;
    // uRef is the upper bone's local rotation, lRef the lower bone's orientation relative to the
    // upper bone's parent.
    _float4 uRef, lRef;
};

Pair Prepare(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t upperBone,
             int32_t lowerBone)
{
    Pair p;
    p.s = human->m_Skeleton.Get();
    p.u = human->m_HumanBoneIndex[upperBone];
    p.l = human->m_HumanBoneIndex[lowerBone];
    assert(p.u >= 0 && p.l >= 0 && "a limb fix on a missing bone");
    const int32_t parent = p.s->m_Node[p.u].m_ParentId;
    // An identity parent makes the scratch rotations relative to the upper bone's parent, so the
    // parent's real global rotation is not needed. It also means that the upper bone's local
    // rotation can be corrected directly in that frame.
    if (parent >= 0)
        scratch->m_X[parent].q = math::quatIdentity();
    skeleton::SkeletonPoseComputeGlobalQ(p.s, local, scratch, p.l, p.u);
    p.uRef = local->m_X[p.u].q;
    p.lRef = scratch->m_X[p.l].q;
    return p;
}

/// Points the upper bone as before and gives the lower bone its initial orientation.
void Restore(const Pair& p, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch)
{
    // The order matters: aligning changes the upper bone's local rotation, so the globals are
    // recomputed before the lower bone's local rotation is derived from them. Otherwise it would
    // be relative to an outdated upper bone.
    skeleton::SkeletonAlign(p.s, p.uRef, local->m_X[p.u].q, p.u);
    skeleton::SkeletonPoseComputeGlobalQ(p.s, local, scratch, p.l, p.u);
    scratch->m_X[p.l].q = p.lRef;
    skeleton::SkeletonPoseComputeLocalQ(p.s, scratch, local, p.l, p.l);
}

bool Valid(const Human* human, int32_t a, int32_t b)
{
    // The unsigned casts reject negative bone numbers along with those too large, and both are
    // checked before they index the bone table.
    return human != nullptr && !human->m_Skeleton.IsNull() && (uint32_t)a < (uint32_t)kLastBone &&
           (uint32_t)b < (uint32_t)kLastBone && human->m_HumanBoneIndex[a] >= 0 && human->m_HumanBoneIndex[b] >= 0;
}
}

void HumanFixMidDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t topBone,
                    int32_t midBone, float minAngleDegrees, int32_t iterations)
{
    assert(Valid(human, topBone, midBone) && "a limb fix on a missing bone");
    if (!Valid(human, topBone, midBone))
        return;
    const Pair p = Prepare(human, local, scratch, topBone, midBone);
    // Prepare has already written to scratch at this point, but the local pose is unchanged.
    if (iterations <= 0)
        return;
    const math::Axes& midAxes = NodeAxes(p.s, p.l);
    float prev = 360.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        const _float4 r = RollSplit(HalfTangent(ToAxesSpace(midAxes, local->m_X[p.l].q)));
        const float angle = AngleDegrees(r.y);
        // Stops when the y rotation is small enough, or when it is near the limit and growing
        // again. With a limit of 0.05, growth ends the loop only below 0.5 degrees. The starting
        // 360 keeps the first pass from counting as growth.
        if (angle < minAngleDegrees || (angle < 10.0f * minAngleDegrees && angle > prev))
            return;
        local->m_X[p.l].q = FromAxesSpace(midAxes, RollJoin(_float4(r.x, 0, r.z, 0)));
        skeleton::SkeletonPoseComputeGlobalQ(p.s, local, scratch, p.l, p.l);
        // The rotation that carries the lower bone's changed orientation back to the recorded one.
        // Applying it to the upper bone makes that bone absorb what was removed.
        const _float4 d = math::quatMul(p.lRef, math::quatConj(scratch->m_X[p.l].q));
        local->m_X[p.u].q = math::normalize(math::quatMul(d, local->m_X[p.u].q));
        Restore(p, local, scratch);
        prev = angle;
    }
}

void HumanFixEndDoF(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t midBone,
                    int32_t endBone, float minAngleDegrees, int32_t iterations)
{
    assert(Valid(human, midBone, endBone) && "a limb fix on a missing bone");
    if (!Valid(human, midBone, endBone))
        return;
    const Pair p = Prepare(human, local, scratch, midBone, endBone);
    const math::Axes& midAxes = NodeAxes(p.s, p.u);
    const math::Axes& endAxes = NodeAxes(p.s, p.l);
    const _float4 midZero = ZeroRotation(midAxes);
    const _float4 endZero = ZeroRotation(endAxes);
    if (iterations <= 0)
        return;
    float prev = 360.0f;
    for (int32_t iteration = 0; iteration < iterations; ++iteration)
    {
        const _float4 t = HalfTangent(ToAxesSpace(endAxes, local->m_X[p.l].q));
        const _float4 r = RollSplit(t);
        const float angle = AngleDegrees(t.x);
        // The first two passes cannot stop on growth, because the first one restarts from zero
        // rotations and its angle says little about the next.
        if (angle < minAngleDegrees || (iteration >= 2 && angle > prev))
            return;
        if (iteration == 0)
        {
            // The first pass ignores the present bend of both bones, so the upper bone is rebuilt
            // from the recorded lower orientation alone.
            local->m_X[p.u].q = midZero;
            local->m_X[p.l].q = endZero;
            skeleton::SkeletonPoseComputeGlobalQ(p.s, local, scratch, p.l, p.u);
        }
        else
        {
            local->m_X[p.l].q = FromAxesSpace(endAxes, RollJoin(_float4(0, r.y, r.z, 0)));
            // Only the lower bone has changed since the last globals were computed, so the update
            // starts there; the branch above has to start at the upper bone.
            skeleton::SkeletonPoseComputeGlobalQ(p.s, local, scratch, p.l, p.l);
        }
        const _float4 d = math::quatMul(p.lRef, math::quatConj(scratch->m_X[p.l].q));
        local->m_X[p.u].q = math::normalize(math::quatMul(d, local->m_X[p.u].q));
        Restore(p, local, scratch);
        prev = angle;
    }
}

void ReachGoalRotation(const Human* human, const _float4& goalRotation, int32_t goal, skeleton::SkeletonPose* local,
                       const skeleton::SkeletonPose* global, skeleton::SkeletonPose* scratch)
{
    assert((uint32_t)goal < (uint32_t)kLastGoal);
    if ((uint32_t)goal >= (uint32_t)kLastGoal)
        return;
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const int32_t end = human->m_HumanBoneIndex[info.m_GoalBone];
    assert(end >= 0 && "a goal on a missing bone");
    if (end < 0)
        return;
    const int32_t parent = human->m_Skeleton->m_Node[end].m_ParentId;
    const _float4 parentQ = parent >= 0 ? global->m_X[parent].q : math::quatIdentity();
    local->m_X[end].q = math::normalize(math::quatMul(math::quatConj(parentQ), goalRotation));
    // With a single pass, the fix runs just its start from zero rotations, and is skipped when the
    // roll is already under 0.05 degrees.
    HumanFixEndDoF(human, local, scratch, info.m_MidBone, info.m_EndBone, 0.05f, 1);
}

void HumanFixTwist(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch, int32_t topBone,
                   int32_t endBone, const math::_float1& factor)
{
    assert(Valid(human, topBone, endBone) && "a limb fix on a missing bone");
    if (!Valid(human, topBone, endBone))
        return;
    const Pair p = Prepare(human, local, scratch, topBone, endBone);
    _float4 v = skeleton::SkeletonGetDoF(p.s, local, p.u);
    // A factor of 1 keeps the twist and 0 removes it. A twist of 0.6 with a factor of 0.5 becomes
    // 0.3, and Restore leaves the difference in the lower bone.
    v.x *= factor.x;
    skeleton::SkeletonSetDoF(p.s, local, v, p.u);
    local->m_X[p.u].q = math::normalize(local->m_X[p.u].q);
    Restore(p, local, scratch);
}

void TwistSolve(const Human* human, skeleton::SkeletonPose* local, skeleton::SkeletonPose* scratch)
{
    // Within each limb the lower segment comes first. The upper segment's fix then passes twist
    // into the lower one, and that share is not scaled a second time. Left and right use the same
    // factors.
    const struct
    {
        int32_t top, end;
        float Human::*factor;
    } steps[8] = {
        {kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist},     {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
        {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist},   {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
        {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist},         {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
        {kRightLowerLeg, kRightFoot, &Human::m_LegTwist},       {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist},
    };
    for (const auto& step : steps)
        HumanFixTwist(human, local, scratch, step.top, step.end, math::_float1(human->*step.factor));
}
}
}

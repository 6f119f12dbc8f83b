// Goal, collider and handle geometry of a set-up human.

#include <cassert>
#include <xmmintrin.h>

#include "Runtime/Animation/kinetra/Human.h"

namespace kinetra
{
namespace human
{
using math::_float4;
using math::trsX;

namespace
{
// Follows the node's axes id into the skeleton's axes array. A negative id means the node has no
// axes and gives null, so callers test or assert the result. The node index is used directly, so
// it must already be known to be present.
const math::Axes* AxesOfGeometryNode(const skeleton::Skeleton* skeleton, int32_t node)
{
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    return id >= 0 ? &skeleton->m_AxesArray[id] : nullptr;
}

/// The bone's axes and collider when the bone, its axes and its collider are all there.
bool ColliderOf(const Human* human, int32_t bone, const math::Axes*& axes, const math::Collider*& collider)
{
    // The bone's node is tested before anything else because it indexes the skeleton. On a false
    // return the collider is left unset and the axes may be too, so the outputs count only after
    // true.
    const int32_t node = human->m_HumanBoneIndex[bone];
    if (node < 0)
        return false;
    axes = AxesOfGeometryNode(human->m_Skeleton.Get(), node);
    const int32_t index = human->m_ColliderIndex[bone];
    if (axes == nullptr || index < 0)
        return false;
    assert((uint32_t)index < human->m_ColliderCount);
    collider = &human->m_ColliderArray[index];
    return true;
}

/// 1/s per lane: the hardware estimate refined by one Newton step.
_float4 Reciprocal(const _float4& s)
{
    // The lanes go through a 16-byte aligned array because the aligned load and store need that
    // alignment.
    alignas(16) float lanes[4] = {s.x, s.y, s.z, s.w};
    _mm_store_ps(lanes, _mm_rcp_ps(_mm_load_ps(lanes)));
    const _float4 r(lanes[0], lanes[1], lanes[2], lanes[3]);
    // The step r * (2 - s * r) roughly squares the relative error: for s = 4 and an estimate of
    // 0.2499 it gives 0.2499 * 1.0004, about 0.24999996. A zero lane yields NaN, as the infinite
    // estimate is multiplied by zero, so the lanes must be nonzero.
    return r * (_float4(2, 2, 2, 2) - s * r);
}

const math::Axes& FootAxes(const Human* human, bool left)
{
    const int32_t node = human->m_HumanBoneIndex[left ? kLeftFoot : kRightFoot];
    const math::Axes* axes = AxesOfGeometryNode(human->m_Skeleton.Get(), node);
    assert(axes != nullptr && "a set-up foot has axes");
    return *axes;
}
}

_float4 HumanGetGoalOrientationOffset(int32_t goal)
{
    assert((uint32_t)goal < (uint32_t)kLastGoal);
    // Not the nearest float to the square root of one half.
    const float h = math::BitsToFloat(0x3F3504F7u);
    switch (goal)
    {
        case kLeftFootGoal:
        case kRightFootGoal: return _float4(0.5f, -0.5f, 0.5f, 0.5f);
        case kLeftHandGoal: return _float4(h, 0.0f, h, 0.0f);
        // With the range asserted above, this case serves the right hand.
        default: return _float4(0.0f, h, 0.0f, h);
    }
}

// The pose must already hold global transforms. A hand's hint is the mid bone's own position,
// while a foot's hint is that position moved along the end bone's negative y axis, measured in its
// axes frame.
_float4 HumanGetHintPosition(const Human* human, const skeleton::SkeletonPose* global, int32_t goal)
{
    assert((uint32_t)goal < (uint32_t)kLastGoal);
    const HumanGoalInfo& info = s_HumanGoalInfo[goal];
    const _float4 K = global->m_X[human->m_HumanBoneIndex[info.m_MidBone]].t;
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return K;
    const int32_t endNode = human->m_HumanBoneIndex[info.m_EndBone];
    const math::Axes* axes = AxesOfGeometryNode(human->m_Skeleton.Get(), endNode);
    assert(axes != nullptr && "a set-up foot has axes");
    const _float4 R = math::normalize(math::quatMul(global->m_X[endNode].q, axes->m_PostQ));
    // The distance follows the human's size: a scale of 1 moves the hint by 0.25, a scale of 2 by
    // 0.5.
    return K - math::quatMulVec(R, _float4(0, 1, 0, 0)) * (human->m_Scale * 0.25f);
}

float HumanGetFootHeight(const Human* human, bool left)
{
    return FootAxes(human, left).m_Length;
}

_float4 HumanGetFootBottom(const Human* human, bool left)
{
    return _float4(HumanGetFootHeight(human, left), 0.0f, 0.0f, 0.0f);
}

// The axes' post rotation is appended to the bone's rotation before the collider's own transform
// is applied, because the collider is placed in the axes frame. Without a bone, axes or collider
// the result is a default transform.
trsX HumanGetColliderXform(const Human* human, const trsX& x, int32_t bone)
{
    const math::Axes* axes;
    const math::Collider* collider;
    if (!ColliderOf(human, bone, axes, collider))
        return trsX();
    const trsX A(x.t, math::normalize(math::quatMul(x.q, axes->m_PostQ)), x.s);
    return math::mul(A, collider->m_X);
}

// Takes a collider's transform back to its bone, undoing HumanGetColliderXform when the scales are
// uniform.
trsX HumanSubColliderXform(const Human* human, const trsX& x, int32_t bone)
{
    const math::Axes* axes;
    const math::Collider* collider;
    if (!ColliderOf(human, bone, axes, collider))
        return trsX();
    const trsX& C = collider->m_X;
    const _float4 invS = Reciprocal(C.s);
    // The bone's origin as seen from the collider. With no collider rotation, an offset of 1 along
    // x, a collider scale of 2 and x.s of 2, this is -1 * 0.5 * 2 = -1 along x.
    const _float4 u = math::quatMulVec(math::quatConj(C.q), _float4(0, 0, 0, 0) - C.t) * invS * x.s;
    trsX r;
    r.t = x.t + math::quatMulVec(x.q, u);
    // The rotations come off in reverse order: first the collider's, then the axes' post rotation.
    r.q = math::normalize(math::quatMul(math::normalize(math::quatMul(x.q, math::quatConj(C.q))), math::quatConj(axes->m_PostQ)));
    r.s = invS * x.s;
    return r;
}

trsX NormalizedHandleX(const Human* human, int32_t handle)
{
    assert((uint32_t)handle < human->m_HandlesCount);
    const Handle& H = human->m_Handles[handle];
    assert(H.m_ParentHumanIndex < (uint32_t)kLastBone);
    const int32_t node = human->m_HumanBoneIndex[H.m_ParentHumanIndex];
    const trsX& P = human->m_SkeletonPose->m_X[node];
    const math::Axes* axes = AxesOfGeometryNode(human->m_Skeleton.Get(), node);
    assert(axes != nullptr && "a handle's bone has axes");
    // Adding and subtracting the bone's position cancels except for rounding, which leaves the
    // handle's offset from the bone.
    const _float4 t1 = (math::quatMulVec(P.q, P.s * H.m_X.t) + P.t) - P.t;
    const _float4 q1 = math::normalize(math::quatMul(P.q, H.m_X.q));
    const _float4 s1 = P.s * H.m_X.s;
    const _float4 Qc = math::quatConj(math::normalize(math::quatMul(P.q, axes->m_PostQ)));
    // Both parts are seen from the bone's axes frame, so the bone's own rotation cancels and only
    // its scale still affects the result.
    return trsX(math::quatMulVec(Qc, t1), math::normalize(math::quatMul(Qc, q1)), s1);
}

// Treats each present bone as a point mass and sums mass times squared distance to the body's mass
// center; a mass of 0.5 at distance 2 adds 2.
float HumanComputeMomentumOfInertia(const Human* human, const skeleton::SkeletonPose* global)
{
    const _float4 C = HumanComputeMassCenter(human, global);
    float inertia = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
    {
        // A missing bone has no node to take a position from.
        if (human->m_HumanBoneIndex[b] < 0)
            continue;
        const _float4 d = HumanComputeBoneMassCenter(human, global, b) - C;
        inertia += human->m_HumanBoneMass[b] * dot3(d, d);
    }
    return inertia;
}
}
}

/*
 * Turns joint rotations into degrees of freedom and back, sets up the joint frames behind them,
 * and bends limbs towards a goal. SkeletonGetDoF and SkeletonSetDoF pass through the joint frame
 * by way of the pre- and post-rotation. The two IK solvers change a few rotations, convert just
 * the nodes the next step reads, and blend the outcome with the entry rotations by weight. They
 * rely on a current global pose at the start and deliver their result in the local pose.
 */
#include <cmath>

#include "Runtime/Animation/kinetra/Skeleton.h"

namespace kinetra
{
namespace skeleton
{
using math::_float4;

namespace
{
const math::Axes* AxesOf(const Skeleton* skeleton, int32_t node)
{
    const int32_t id = skeleton->m_Node[node].m_AxesId;
    return id != -1 ? &skeleton->m_AxesArray[id] : nullptr;
}

// Keeps a half turn, where w is 0, finite: (1, 0, 0, 0) gives a tangent of 1e6.
float DivW(float w)
{
    return w != 0.0f ? w : 1e-6f;
}

// Per-axis mapping of an angle into the limit range (-1..1 across the limits).
float LimitProject(float a, float mn, float mx)
{
    // Each side of zero is scaled on its own: with limits -0.5 and 1.0, an angle of -0.5 gives -1
    // and 0.5 gives 0.5. Nothing is clamped, so 2.0 gives 2.0. A limit on the wrong side of zero
    // passes the angle through, and a limit of 0 gives 0.
    if (a >= 0.0f)
        return mx > 0.0f ? a / mx : (mx < 0.0f ? a : 0.0f);
    return mn < 0.0f ? a / std::fabs(mn) : (mn > 0.0f ? a : 0.0f);
}

// The inverse mapping: a value back into an angle.
float LimitUnproject(float d, float mn, float mx)
{
    if (d >= 0.0f)
        return mx > 0.0f ? d * mx : (mx < 0.0f ? d : 0.0f);
    return mn < 0.0f ? d * std::fabs(mn) : (mn > 0.0f ? d : 0.0f);
}

_float4 XAxis(const _float4& q)
{
    return math::quatMulVec(q, _float4(1, 0, 0, 0));
}

// The rotation between u and v, normalised; the identity between opposite directions.
_float4 RotationBetween(const _float4& u, const _float4& v)
{
    return math::quatNormalizeSafe(math::quatBetween(u, v));
}

// Each branch builds the component that its conditions make at least 1, so normalize never gets a
// vector near zero. Identity columns take the first branch and give (0, 0, 0, 4), which becomes
// (0, 0, 0, 1).
_float4 QuatFromColumns(const _float4& V, const _float4& W, const _float4& Y)
{
    // mij is row i of column j, columns (V, W, Y)
    const float m00 = V.x, m10 = V.y, m20 = V.z;
    const float m01 = W.x, m11 = W.y, m21 = W.z;
    const float m02 = Y.x, m12 = Y.y, m22 = Y.z;
    _float4 q;
    if (m00 >= 0.0f && m11 + m22 >= 0.0f)
        q = _float4(m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22);
    else if (m00 >= 0.0f)
        q = _float4(1.0f + m00 - m11 - m22, m10 + m01, m20 + m02, m21 - m12);
    else if (m11 - m22 >= 0.0f)
        q = _float4(m10 + m01, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20);
    else
        q = _float4(m20 + m02, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01);
    return math::normalize(q);
}

_float4 ForcedAxis(int32_t code)
{
    switch (code)
    {
        case 1: return _float4(1, 0, 0, 0);
        case 2: return _float4(0, 1, 0, 0);
        case 3: return _float4(0, 0, 1, 0);
        case -1: return _float4(-1, 0, 0, 0);
        case -2: return _float4(0, -1, 0, 0);
        default: return _float4(0, 0, -1, 0);
    }
}
}

_float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t node)
{
    const _float4 q = local->m_X[node].q;
    const math::Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        // Without a joint frame the values are the half-angle tangent along the rotation axis. A
        // quarter turn about z, (0, 0, 0.707, 0.707), gives z = 1, and SkeletonSetDoF turns that
        // back into the same rotation.
        const float w = DivW(q.w);
        return _float4(q.x / w, q.y / w, q.z / w, 0.0f);
    }
    // Moves the rotation into the joint frame. The last line of SkeletonSetDoF is the exact
    // inverse, so the two must change together.
    const _float4 qa = math::normalize(math::quatMul(math::quatMul(math::quatConj(axes->m_PreQ), q), axes->m_PostQ));
    _float4 a;
    if (axes->m_Type == 3)
    {
        const float x = qa.x, y = qa.y, z = qa.z, w = qa.w;
        // This is minus the sine of the y angle. As its size nears 1, both arguments of each atan2
        // below approach zero and the angles lose meaning, hence the second branch.
        const float s = 2.0f * (x * z - w * y);
        if (s * s < math::BitsToFloat(0x3F7FFFBCu))
        {
            a = _float4(math::atan2Approx(2.0f * (y * z + w * x), w * w - x * x - y * y + z * z), -math::asinApprox(s),
                        math::atan2Approx(2.0f * (x * y + w * z), w * w + x * x - y * y - z * z), 0.0f);
        }
        else
        {
            // With y at a quarter turn, x and z turn about the same axis, so x takes the whole
            // turn and z is 0. The common factor yz does not alter the angle, and the clamp keeps
            // rounding from taking s outside the range of asin.
            const float yz = y * y + z * z;
            const float sc = s < -1.0f ? -1.0f : (s > 1.0f ? 1.0f : s);
            a = _float4(math::atan2Approx(8.0f * w * x * yz, 4.0f * (w * w - x * x) * yz), -math::asinApprox(sc), 0.0f, 0.0f);
        }
    }
    else
    {
        const float w = DivW(qa.w);
        const _float4 t(qa.x / w, qa.y / w, qa.z / w, 0.0f);
        // Undoes the products built in SkeletonSetDoF. For type 1, x = 1, y = 0, z = 0.5 were
        // stored as (1, 0.5, 0.5); here y = (0.5 - 0.5) / 2 = 0 and z = (0.5 + 0.5) / 2 = 0.5.
        _float4 v;
        if (axes->m_Type == 1)
            v = _float4(t.x, (t.y - t.x * t.z) / (1.0f + t.x * t.x), (t.z + t.x * t.y) / (1.0f + t.x * t.x), 0.0f);
        else if (axes->m_Type == 2)
            v = _float4(t.x, (t.y + t.x * t.z) / (1.0f + t.x * t.x), (t.z - t.x * t.y) / (1.0f + t.x * t.x), 0.0f);
        else
            v = t;
        for (int i = 0; i < 3; ++i)
        {
            if (axes->m_Sgn[i] < 0.0f)
                v[i] = -v[i];
            a[i] = 2.0f * std::atan(v[i]);
        }
    }
    _float4 r;
    for (int i = 0; i < 3; ++i)
        r[i] = LimitProject(a[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
    r.w = 0.0f;
    return r;
}

void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const _float4& d, int32_t node)
{
    const math::Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
    {
        local->m_X[node].q = math::normalize(_float4(d.x, d.y, d.z, 1.0f));
        return;
    }
    _float4 q;
    if (axes->m_Type == 3)
    {
        float s[3], c[3];
        for (int i = 0; i < 3; ++i)
        {
            s[i] = math::sinApprox(d[i] * 0.5f);
            c[i] = math::cosApprox(d[i] * 0.5f);
        }
        q = _float4(s[0] * c[1] * c[2] - c[0] * s[1] * s[2], c[0] * s[1] * c[2] + s[0] * c[1] * s[2],
                    c[0] * c[1] * s[2] - s[0] * s[1] * c[2], c[0] * c[1] * c[2] + s[0] * s[1] * s[2]);
    }
    else
    {
        const float clampHalf = math::BitsToFloat(0x3FC90FD3u);
        _float4 t;
        for (int i = 0; i < 3; ++i)
        {
            float a = LimitUnproject(d[i], axes->m_Limit.m_Min[i], axes->m_Limit.m_Max[i]);
            a = std::copysign(std::fmod(std::fabs(a) + math::kPi, 2.0f * math::kPi) - math::kPi, a);
            float h = a * 0.5f;
            // The half angle is bounded before the division, since the tangent has no finite value
            // at a quarter turn.
            h = h < -clampHalf ? -clampHalf : (h > clampHalf ? clampHalf : h);
            t[i] = math::sinApprox(h) / math::cosApprox(h);
            if (axes->m_Sgn[i] < 0.0f)
                t[i] = -t[i];
        }
        // With twist (x, 0, 0, 1) and swing (0, y, z, 1), type 1 is the quaternion product swing *
        // twist and type 2 is twist * swing. The extra terms are their cross product; w stays 1
        // because the vector parts are perpendicular.
        if (axes->m_Type == 1)
            q = math::normalize(_float4(t.x, t.y + t.x * t.z, t.z - t.x * t.y, 1.0f));
        else if (axes->m_Type == 2)
            q = math::normalize(_float4(t.x, t.y - t.x * t.z, t.z + t.x * t.y, 1.0f));
        else
            q = math::normalize(_float4(t.x, t.y, t.z, 1.0f));
    }
    local->m_X[node].q = math::normalize(math::quatMul(math::quatMul(axes->m_PreQ, q), math::quatConj(axes->m_PostQ)));
}

void SetupAxes(Skeleton* skeleton, const SkeletonPose* global, const SetupAxesInfo& info, int32_t node, int32_t child,
               bool left, float factor)
{
    const int32_t axesId = skeleton->m_Node[node].m_AxesId;
    if (axesId == -1)
        return;
    math::Axes& axes = skeleton->m_AxesArray[axesId];
    const float deg = 0.017453292f;
    axes.m_Limit.m_Min = _float4(info.m_Min[0] * deg, info.m_Min[1] * deg, info.m_Min[2] * deg, 0.0f);
    axes.m_Limit.m_Max = _float4(info.m_Max[0] * deg, info.m_Max[1] * deg, info.m_Max[2] * deg, 0.0f);
    const float s = left ? 1.0f : -1.0f;
    axes.m_Sgn = _float4(s * info.m_Sgn[0], info.m_Sgn[1], s * info.m_Sgn[2], s);
    axes.m_Type = info.m_Type;
    axes.m_Length = 1.0f;

    const _float4 mainAxis(info.m_MainAxis[0], info.m_MainAxis[1], info.m_MainAxis[2], 0.0f);
    const math::trsX& g = global->m_X[node];
    _float4 V, W, Y;
    float length;
    if (child != -1)
    {
        const _float4 bone = global->m_X[child].t - g.t;
        // A negative factor points the x axis away from the child, and its size scales the stored
        // length: a bone of 0.4 with factor -0.5 gives 0.2.
        V = math::normalize3(bone * factor);
        W = math::normalize3(math::cross(mainAxis, V));
        Y = math::cross(V, W);
        length = math::length3(bone);
    }
    else
    {
        V = _float4(1, 0, 0, 0);
        W = _float4(0, 0, 1, 0);
        Y = _float4(0, 1, 0, 0);
        length = 1.0f;
    }
    // A forced axis replaces the direction only; the length measured above stays.
    if (info.m_ForceAxis != 0)
    {
        V = ForcedAxis(info.m_ForceAxis);
        W = math::normalize3(math::cross(mainAxis, V));
        Y = math::cross(V, W);
    }
    const _float4 R = QuatFromColumns(V, W, Y);
    // Makes g.q * m_PostQ equal to R, so the frame's x axis is V in global space.
    axes.m_PostQ = math::normalize(math::quatMul(math::quatConj(g.q), R));
    const _float4 P(info.m_PreQ.x, info.m_PreQ.y, info.m_PreQ.z, info.m_PreQ.w * s);
    const int32_t parent = skeleton->m_Node[node].m_ParentId;
    const _float4 parentQ = parent != -1 ? global->m_X[parent].q : math::quatIdentity();
    // At zero degrees of freedom the local rotation is m_PreQ times the conjugate of m_PostQ. R
    // cancels there, leaving conj(parentQ) * P * g.q, so with an identity P zero means the pose
    // passed in.
    axes.m_PreQ = math::normalize(math::quatMul(math::quatMul(math::quatConj(parentQ), P), R));
    axes.m_Length = std::fabs(factor) * length;
}

_float4 SkeletonNodeEndPoint(const Skeleton* skeleton, int32_t node, const SkeletonPose* global)
{
    const math::trsX& g = global->m_X[node];
    const math::Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return g.t;
    // With axes set up from a child, no forced axis, factor 1 and unit scale, this is the child's
    // position in that pose; factor 0.5 gives the midpoint of the bone.
    _float4 end = g.t + math::quatMulVec(g.q, g.s * (XAxis(axes->m_PostQ) * axes->m_Length));
    end.w = g.t.w;
    return end;
}

void SkeletonAlign(const Skeleton* skeleton, const _float4& reference, _float4& rotation, int32_t node)
{
    const math::Axes* axes = AxesOf(skeleton, node);
    if (axes == nullptr)
        return;
    const _float4 a = XAxis(math::normalize(math::quatMul(reference, axes->m_PostQ)));
    const _float4 b = XAxis(math::normalize(math::quatMul(rotation, axes->m_PostQ)));
    // The shortest turn from b to a lines up the bones and adds no twist about them. Both
    // rotations must be in the same space.
    rotation = math::normalize(math::quatMul(RotationBetween(b, a), rotation));
}

void SkeletonAlign(const Skeleton* skeleton, const SkeletonPose* reference, SkeletonPose* pose, int32_t node)
{
    SkeletonAlign(skeleton, reference->m_X[node].q, pose->m_X[node].q, node);
}

void Skeleton2BoneAdjustLength(const Skeleton*, int32_t top, int32_t mid, int32_t end, const _float4& goal,
                               const math::_float1& stretch, SkeletonPose* local, const SkeletonPose* global)
{
    const float k = stretch.tofloat();
    const _float4 A = global->m_X[top].t, B = global->m_X[mid].t, C = global->m_X[end].t;
    const float r = math::length3(goal - A) / (math::length3(B - A) + math::length3(C - B));
    if (r > 1.0f - k)
    {
        // Stretching starts before the limb is straight, so the length grows without a jump. With
        // k = 0.1 and the goal at exactly the limb's length, u = 0.1 / 0.2 = 0.5 and f = 1.025;
        // from 1.1 times the length on, f stays 1.1. With k = 0, f is 1.
        float u = (r - (1.0f - k)) / (2.0f * k);
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
        const float f = 1.0f + k * u * u;
        local->m_X[mid].t *= f;
        local->m_X[end].t *= f;
    }
}

void Skeleton2BoneIK(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const _float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global)
{
    const _float4 qTop = local->m_X[top].q;
    const _float4 qMid = local->m_X[mid].q;

    const _float4 v = SkeletonGetDoF(skeleton, local, mid);
    // Drops the y degree of freedom and shrinks z to nine tenths. The lengths and angles below
    // must be measured after this change, which is why global is refreshed from mid to end first.
    SkeletonSetDoF(skeleton, local, _float4(v.x, 0.0f, 0.9f * v.z, 0.0f), mid);
    SkeletonPoseComputeGlobal(skeleton, local, global, end, mid);

    const _float4 A = global->m_X[top].t, B = global->m_X[mid].t, C = global->m_X[end].t;
    const float l1 = math::length3(B - A), l2 = math::length3(C - B);
    // Law of cosines for the inner angle at mid; both segments need a length above 0. With lengths
    // 1 and 1, a distance of 1.414 gives 90 degrees and 1 gives 60, so theta folds the limb by 30
    // more. An unreachable goal clamps to -1, a straight limb.
    auto cosine = [l1, l2](float d) {
        const float c = (l1 * l1 + l2 * l2 - d * d) / (l1 * l2) / 2.0f;
        return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    };
    const float c0 = cosine(math::length3(C - A));
    const float c1 = cosine(math::length3(goal - A));
    const float theta = math::acosApprox(c0) - math::acosApprox(c1);
    const _float4 axis = math::cross(B - A, C - B);
    if (dot3(axis, axis) > FLT_MIN)
    {
        // A straight limb has no bend axis: the bend is skipped.
        const _float4 n = math::normalize3(axis);
        const float s = math::sinApprox(theta * 0.5f);
        const _float4 bend(n.x * s, n.y * s, n.z * s, math::cosApprox(theta * 0.5f));
        global->m_X[mid].q = math::normalize(math::quatMul(bend, global->m_X[mid].q));
    }

    SkeletonPoseComputeLocal(skeleton, global, local, mid, mid);
    local->m_X[mid].q = math::quatLerp(qMid, local->m_X[mid].q, weight);
    // At partial weight the end is not where the full bend would put it, so its position is
    // refreshed before top is aimed.
    SkeletonPoseComputeGlobal(skeleton, local, global, end, mid);

    const _float4 turn = RotationBetween(global->m_X[end].t - A, goal - A);
    global->m_X[top].q = math::normalize(math::quatMul(turn, global->m_X[top].q));
    SkeletonPoseComputeLocal(skeleton, global, local, top, top);
    // The old rotation's share is about the fourth power of 1 - weight: near 0.06 at weight 0.5,
    // so top follows the goal sooner than mid bends.
    local->m_X[top].q = math::quatLerp(local->m_X[top].q, qTop, math::pow4Approx(1.0f - weight));
}

void Skeleton3BoneIK(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const _float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global)
{
    // The negated test also returns for a NaN weight.
    if (!(weight > 0.0f))
        return;
    const _float4 entry[3] = {local->m_X[top].q, local->m_X[mid].q, local->m_X[end].q};
    float reach = 0.0f;
    for (int32_t n : {top, mid, end})
    {
        const math::Axes* axes = AxesOf(skeleton, n);
        reach += axes != nullptr ? axes->m_Length : 0.0f;
    }
    // At least one of the three nodes must have axes of non-zero length, or this divides by zero.
    float r = math::length3(global->m_X[top].t - goal) / reach;
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    // The fourth power keeps the joints near -1 until the goal is far out: a ratio of 0.5 gives
    // about -0.875, and 1 gives about 1.
    const _float4 dof(0.0f, 0.0f, 2.0f * math::pow4Approx(r) - 1.0f, 0.0f);
    SkeletonSetDoF(skeleton, local, dof, mid);
    SkeletonSetDoF(skeleton, local, dof, end);
    SkeletonPoseComputeGlobal(skeleton, local, global, end, mid);

    // The limb is aimed by the far end of the third bone, not by the origin of end, which matches
    // the three lengths summed in reach.
    const _float4 E = SkeletonNodeEndPoint(skeleton, end, global);
    const _float4 A = global->m_X[top].t;
    global->m_X[top].q = math::normalize(math::quatMul(RotationBetween(E - A, goal - A), global->m_X[top].q));
    SkeletonPoseComputeLocal(skeleton, global, local, top, top);

    const int32_t nodes[3] = {top, mid, end};
    for (int i = 0; i < 3; ++i)
        local->m_X[nodes[i]].q = math::quatLerp(entry[i], local->m_X[nodes[i]].q, weight);
}

void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const _float4& hint,
                             float weight, SkeletonPose* local, SkeletonPose* global, float threshold)
{
    const _float4 A = global->m_X[top].t, B = global->m_X[mid].t, C = global->m_X[end].t;
    const float lineLength = math::length3(C - A);
    if (lineLength == 0.0f)
        return;
    const _float4 u = (C - A) * (1.0f / lineLength);
    const _float4 ab = B - A, ah = hint - A;
    // Removing the part along the line from top to end leaves the offsets of mid and hint from
    // that line. Both are perpendicular to it, so turning one towards the other spins the limb
    // about the line and leaves the end in place.
    _float4 p = ab - u * dot3(ab, u);
    _float4 h = ah - u * dot3(ah, u);
    p.w = 0.0f;
    h.w = 0.0f;
    const float pl = math::length3(p), hl = math::length3(h);
    if (pl == 0.0f || hl == 0.0f)
        return;
    const float c = threshold * (math::length3(ab) + math::length3(C - B));
    if (pl <= c)
        return;
    // Fades the turn in as mid leaves the line: with c = 0.1, an offset of 0.15 gives 0.5 and 0.2
    // or more gives 1. A threshold of 0 yields 1 without dividing by c.
    float f = pl > 2.0f * c ? 1.0f : (pl - c) / c;
    f *= weight;
    const _float4 ph = math::cross(p, h);
    // With f = 1 this turns p onto h. A smaller f shrinks the vector part and so the angle: 90
    // degrees at f = 0.5 becomes about 53. Opposite p and h make D zero, hence quatNormalizeSafe.
    const _float4 D(f * ph.x, f * ph.y, f * ph.z, pl * hl + dot3(p, h));
    global->m_X[top].q = math::normalize(math::quatMul(math::quatNormalizeSafe(D), global->m_X[top].q));
    SkeletonPoseComputeLocal(skeleton, global, local, top, top);
}
}
}

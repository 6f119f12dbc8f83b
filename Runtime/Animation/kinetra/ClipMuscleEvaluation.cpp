// Clip time, root motion across loop boundaries, the preparation of a clip
// muscle constant, and the evaluation of one humanoid clip frame.

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <utility>

#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Core/Allocator/MemoryLabels.h"

namespace kinetra
{
namespace animation
{
using math::_float4;
using math::trsX;

namespace
{
const _float4 kUnitScale(1, 1, 1, 1);
const float kFullTurn = 6.2831855f;

/// The clip curve that animates clip muscle index i, or -1.
inline int32_t CurveOf(const ClipMuscleConstant& constant, int i)
{
    return constant.m_IndexArray[i];
}

/// A transform from seven values (a missing one reads 0, a missing w 1).
template<class Read>
trsX XformFromCurves(const ClipMuscleConstant& constant, int first, Read read)
{
    float c[7];
    for (int i = 0; i < 7; ++i)
    {
        const int32_t curve = CurveOf(constant, first + i);
        c[i] = curve != -1 ? read(curve) : (i == 6 ? 1.0f : 0.0f);
    }
    return trsX(_float4(c[0], c[1], c[2], 0), math::quatNormalizeSafe(_float4(c[3], c[4], c[5], c[6])), kUnitScale);
}

trsX SampleXform(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int first)
{
    const Clip* clip = constant.m_Clip.GetOrNull();
    const ClipInput input = {time};
    return XformFromCurves(constant, first, [&](int32_t curve) {
        assert(clip != nullptr && (uint32_t)curve < GetClipCurveCount(clip) && "curve index outside the clip");
        return EvaluateClipAtIndex(clip, &input, &memory, (uint32_t)curve);
    });
}

trsX DeltaXform(const ClipMuscleConstant& constant, int first, bool stop)
{
    const ValueDelta* deltas = constant.m_ValueArrayDelta.GetOrNull();
    return XformFromCurves(constant, first, [&](int32_t curve) {
        assert((uint32_t)curve < constant.m_ValueArrayDeltaCount && "curve index outside the value deltas");
        return stop ? deltas[curve].m_Stop : deltas[curve].m_Start;
    });
}

bool AnyCurve(const ClipMuscleConstant& constant, int first)
{
    for (int i = first; i < first + 7; ++i)
    {
        if (CurveOf(constant, i) != -1)
            return true;
    }
    return false;
}

/// b in a's frame, without scale.
trsX InvMulNoScale(const trsX& a, const trsX& b)
{
    const _float4 c = math::quatConj(a.q);
    return trsX(math::quatMulVec(c, b.t - a.t), math::normalize(math::quatMul(c, b.q)), kUnitScale);
}

/// a.b without scale.
trsX MulNoScale(const trsX& a, const trsX& b)
{
    return trsX(a.t + math::quatMulVec(a.q, b.t), math::normalize(math::quatMul(a.q, b.q)), kUnitScale);
}

/// a.b with a's scale applied to b's translation; the result keeps a's scale.
trsX MulScaledT(const trsX& a, const trsX& b)
{
    return trsX(a.t + math::quatMulVec(a.q, a.s * b.t), math::normalize(math::quatMul(a.q, b.q)), a.s);
}

/// The position of a goal's translation placed by its root transform, scale included.
_float4 Place(const trsX& root, const _float4& t)
{
    return root.t + math::quatMulVec(root.q, root.s * t);
}

_float4 Yaw(const _float4& q)
{
    return math::quatNormalizeSafe(_float4(0, q.y, 0, q.w));
}

trsX WithYaw(const trsX& x)
{
    return trsX(x.t, Yaw(x.q), x.s);
}

/// The approximate reciprocal of each scale lane: the hardware estimate,
/// slightly lowered and held finite, then one Newton step.
_float4 ReciprocalScale(const _float4& s)
{
    const _float4 r0(_mm_rcp_ps(s.eval()));
    _float4 r = r0 * 0.9999996f;
    for (int i = 0; i < 4; ++i)
        r[i] = std::min(std::max(r[i], -FLT_MAX), FLT_MAX);
    return (_float4(2, 2, 2, 2) - s * r) * r;
}

/// The inverse of a transform with scale.
trsX InverseScaled(const trsX& x)
{
    const _float4 rs = ReciprocalScale(x.s);
    const _float4 c = math::quatConj(x.q);
    return trsX(rs * math::quatMulVec(c, -x.t), c, rs);
}

/// W(x, w): the translation times w, the rotation's vector part times w.
trsX Weighted(const trsX& x, float w)
{
    return trsX(x.t * w, math::normalize(_float4(x.q.x * w, x.q.y * w, x.q.z * w, x.q.w)), kUnitScale);
}

/// Rotation brought to w = 1 (a zero w counts as 0.000001).
_float4 RotationOverW(const _float4& q)
{
    const float w = q.w != 0.0f ? q.w : 0.000001f;
    return _float4(q.x / w, q.y / w, q.z / w, 1.0f);
}

trsX MirrorX(const trsX& x)
{
    return trsX(_float4(-x.t.x, x.t.y, x.t.z, x.t.w), _float4(x.q.x, -x.q.y, -x.q.z, x.q.w), x.s);
}

trsX MirrorFootGoal(const trsX& x)
{
    trsX m = MirrorX(x);
    m.q = math::normalize(_float4(m.q.z, m.q.w, m.q.x, m.q.y));
    return m;
}

trsX MirrorHandGoal(const trsX& x)
{
    trsX m = MirrorX(x);
    m.q = math::normalize(_float4(-m.q.y, -m.q.x, m.q.w, m.q.z));
    return m;
}

/// The yaw offset of the clip's orientation offset, in degrees.
_float4 OffsetRotation(const ClipMuscleConstant& constant)
{
    const float a = constant.m_OrientationOffsetY * 0.017453292f;
    const float sign = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    const float m = std::fabs(a) + math::kPi;
    const float b = sign * (m - kFullTurn * std::trunc(m / kFullTurn) - math::kPi);
    const float h = std::min(std::max(b * 0.5f, -1.5707954f), 1.5707954f);
    return math::normalize(_float4(0, math::sinApprox(h) / math::cosApprox(h), 0, 1));
}

/// Turns root transforms into root-motion transforms by the clip's settings;
/// xs[0] is the start.
void AdjustRootMotion(const ClipMuscleConstant& constant, trsX* xs, int count)
{
    for (int i = 0; i < count; ++i)
        xs[i].q = Yaw(xs[i].q);
    const trsX& start = xs[0];
    _float4 o = OffsetRotation(constant);
    _float4 offset(0, constant.m_Level, 0, 0);
    if (constant.m_KeepOriginalPositionY)
        offset.y -= start.t.y;
    if (constant.m_KeepOriginalPositionXZ)
    {
        offset.x = -start.t.x;
        offset.z = -start.t.z;
    }
    if (constant.m_KeepOriginalOrientation)
        o = math::normalize(math::quatMul(o, math::quatConj(start.q)));
    for (int i = 0; i < count; ++i)
    {
        xs[i].t += offset;
        xs[i].q = math::normalize(math::quatMul(o, xs[i].q));
    }
    const trsX s = xs[0];
    for (int i = 0; i < count; ++i)
    {
        if (constant.m_LoopBlendOrientation)
            xs[i].q = s.q;
        if (constant.m_LoopBlendPositionY)
            xs[i].t.y = s.t.y;
        if (constant.m_LoopBlendPositionXZ)
        {
            xs[i].t.x = s.t.x;
            xs[i].t.z = s.t.z;
        }
    }
}

/// Clip time of a normalised time for this constant and input.
float ClipTimeOf(const ClipMuscleConstant& constant, const ClipMuscleInput& input, float normalizedTime,
                 float& outNormalized, float& outCycle)
{
    return ComputeClipTime(normalizedTime, constant.m_StartTime, constant.m_StopTime,
                           constant.m_CycleOffset + input.m_CycleOffset, constant.m_LoopTime, input.m_Speed,
                           outNormalized, outCycle, input.m_Time < 0.0f);
}

float DeltaTimeOf(const ClipMuscleConstant& constant, const ClipMuscleInput& input)
{
    if (input.m_Speed == 0.0f)
        return 0.0f;
    return (constant.m_StopTime - constant.m_StartTime) * (input.m_Time - input.m_PreviousTime) /
           std::fabs(input.m_Speed);
}

/// The delta from P to C: direct without looping, else across the crossed cycles.
trsX LoopDelta(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const trsX& current,
               const trsX& previous, trsX start, trsX stop, float previousCycle, float currentCycle)
{
    trsX delta;
    if (!constant.m_LoopTime)
    {
        if (input.m_PreviousTime != input.m_Time)
            delta = InvMulNoScale(previous, current);
    }
    else
    {
        const float k = currentCycle - previousCycle;
        if ((k < 0.0f) != (input.m_Speed < 0.0f))
            std::swap(start, stop);
        delta = GetDeltaX(current, previous, start, stop, (int)std::fabs(k));
    }
    delta.q = RotationOverW(delta.q);
    return delta;
}

/// The loop-blend filters of a root-motion delta (before its rotation is normalised).
void FilterDelta(const ClipMuscleConstant& constant, trsX& delta)
{
    if (constant.m_LoopBlendPositionY)
        delta.t.y = 0;
    if (constant.m_LoopBlendPositionXZ)
        delta.t.x = delta.t.z = 0;
    delta.q.x = delta.q.z = 0;
    if (constant.m_LoopBlendOrientation)
        delta.q.y = 0;
}

void StoreRates(MotionOutput& output, const trsX& delta, float dt)
{
    output.m_DeltaTime = dt;
    if (dt != 0.0f)
    {
        const _float4 d(dt, dt, dt, dt);
        output.m_Velocity = delta.t / d;
        output.m_AngularVelocity = quatLog(delta.q) / d;
    }
    else
    {
        output.m_Velocity = _float4(0, 0, 0, 0);
        output.m_AngularVelocity = _float4(0, 0, 0, 0);
    }
}

/// A temporary clip memory and output on the temporary label, given back on scope exit.
struct TemporaryClipSampler
{
    memory::KinetraAllocator alloc;
    const Clip* clip;
    ClipMemory* memory;
    ClipOutput* output;

    explicit TemporaryClipSampler(const ClipMuscleConstant& constant)
        : alloc(kMemTempAlloc), clip(constant.m_Clip.GetOrNull()), memory(nullptr), output(nullptr)
    {
        if (clip != nullptr)
        {
            memory = CreateClipMemory(clip, alloc);
            output = CreateClipOutput(clip, alloc);
        }
    }
    ~TemporaryClipSampler()
    {
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(memory, alloc);
    }
    /// The values of every curve at time (null for a constant without clip).
    const float* Sample(float time)
    {
        if (clip == nullptr)
            return nullptr;
        const ClipInput input = {time};
        EvaluateClip(clip, &input, memory, output);
        return output->m_Values;
    }
};

template<class Value>
float ValueOf(const Value* values, int32_t curve);
template<>
float ValueOf<float>(const float* values, int32_t curve)
{
    return values[curve];
}
template<>
float ValueOf<ValueDelta>(const ValueDelta* values, int32_t curve)
{
    return values[curve].m_Start;
}

template<class Value>
void GetHumanPoseFrom(const ClipMuscleConstant& constant, const Value* values, human::HumanPose& pose)
{
    auto read = [&](int i) {
        const int32_t curve = CurveOf(constant, i);
        return curve != -1 ? ValueOf(values, curve) : 0.0f;
    };
    auto readCurve = [&](int32_t curve) { return ValueOf(values, curve); };
    const trsX root = XformFromCurves(constant, 7, readCurve);
    pose.m_RootX = root;
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        const trsX x = XformFromCurves(constant, 14 + 7 * g, readCurve);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int i = 0; i < human::kLastDoF; ++i)
        pose.m_DoFArray[i] = read(42 + i);
    for (int i = 0; i < hand::s_DoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = read(94 + i);
        pose.m_RightHandPose.m_DoFArray[i] = read(114 + i);
    }
    for (int k = 0; k < human::kLastTDoF; ++k)
        pose.m_TDoFArray[k] = _float4(read(134 + 3 * k), read(135 + 3 * k), read(136 + 3 * k), 0);
}
} // namespace

float ComputeClipTime(float normalizedTime, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& outNormalizedTime, float& outCycle, bool negativeTime)
{
    const float clamped = std::min(std::max(normalizedTime, 0.0f), 1.0f);
    float whole;
    const float fraction = math::modf(normalizedTime + cycleOffset, whole);
    outCycle = whole;
    float t = loop ? fraction : clamped;
    if (loop && negativeTime)
        t += 1.0f;
    if (std::signbit(speed))
        t = 1.0f - t;
    outNormalizedTime = t;
    return startTime + t * (stopTime - startTime);
}

trsX EvaluateMotion(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleXform(constant, memory, time, 0);
}

trsX EvaluateRoot(const ClipMuscleConstant& constant, ClipMemory& memory, float time)
{
    return SampleXform(constant, memory, time, 7);
}

trsX EvaluateGoal(const ClipMuscleConstant& constant, ClipMemory& memory, float time, int goalIndex)
{
    return SampleXform(constant, memory, time, 14 + 7 * goalIndex);
}

trsX GetMotionStartX(const ClipMuscleConstant& constant) { return DeltaXform(constant, 0, false); }
trsX GetMotionStopX(const ClipMuscleConstant& constant) { return DeltaXform(constant, 0, true); }
trsX GetRootStartX(const ClipMuscleConstant& constant) { return DeltaXform(constant, 7, false); }
trsX GetRootStopX(const ClipMuscleConstant& constant) { return DeltaXform(constant, 7, true); }
bool HasMotionCurves(const ClipMuscleConstant& constant) { return AnyCurve(constant, 0); }
bool HasRootCurves(const ClipMuscleConstant& constant) { return AnyCurve(constant, 7); }

trsX xformPow(const trsX& x, int count)
{
    if (count < 1)
        return trsX();
    trsX r(x.t, x.q, kUnitScale);
    for (int i = 1; i < count; ++i)
        r = MulNoScale(r, x);
    return r;
}

trsX GetDeltaX(const trsX& current, const trsX& previous, const trsX& start, const trsX& stop, int cycles)
{
    if (cycles <= 0)
        return InvMulNoScale(previous, current);
    // previous to the stop, whole cycles, then the start to current
    trsX toStop = InvMulNoScale(previous, stop);
    if (cycles >= 2)
        toStop = MulNoScale(toStop, xformPow(InvMulNoScale(start, stop), cycles - 1));
    return MulNoScale(toStop, InvMulNoScale(start, current));
}

void EvaluateClipRootMotionDeltaX(const ClipMuscleConstant& constant, const ClipMuscleInput& input,
                                  MotionOutput& output, ClipMemory& memory)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant);
    output.m_Velocity = _float4(0, 0, 0, 0);
    output.m_AngularVelocity = _float4(0, 0, 0, 0);
    output.m_MotionX = trsX();
    if (!hasMotion && !hasRoot)
        return;

    float tPrev, cPrev, tCur, cCur;
    const float prevTime = ClipTimeOf(constant, input, input.m_PreviousTime, tPrev, cPrev);
    const float curTime = ClipTimeOf(constant, input, input.m_Time, tCur, cCur);

    trsX x[4]; // start, stop, previous, current
    if (hasMotion)
    {
        x[0] = GetMotionStartX(constant);
        x[1] = GetMotionStopX(constant);
        x[2] = EvaluateMotion(constant, memory, prevTime);
        x[3] = EvaluateMotion(constant, memory, curTime);
    }
    else
    {
        x[0] = GetRootStartX(constant);
        x[1] = GetRootStopX(constant);
        x[2] = EvaluateRoot(constant, memory, prevTime);
        x[3] = EvaluateRoot(constant, memory, curTime);
        AdjustRootMotion(constant, x, 4);
    }
    output.m_MotionX = x[3];
    output.m_MotionStartX = x[0];
    output.m_MotionStopX = x[1];

    trsX delta = LoopDelta(constant, input, x[3], x[2], x[0], x[1], cPrev, cCur);
    if (hasRoot)
        FilterDelta(constant, delta);
    delta.q = math::normalize(delta.q);
    StoreRates(output, delta, DeltaTimeOf(constant, input));
}

void EvaluateClipMusclePrevTime(const ClipMuscleConstant& constant, const ClipMuscleInput& input, MotionOutput& output,
                                ClipMemory& memory)
{
    float t, cycle;
    const float prevTime = ClipTimeOf(constant, input, input.m_PreviousTime, t, cycle);
    output.m_PrevMotionX = EvaluateMotion(constant, memory, prevTime);
    output.m_PrevRootX = EvaluateRoot(constant, memory, prevTime);
    output.m_PrevLeftFootX = EvaluateGoal(constant, memory, prevTime, human::kLeftFootGoal);
    output.m_PrevRightFootX = EvaluateGoal(constant, memory, prevTime, human::kRightFootGoal);
}

void ComputeClipMuscleDeltaPose(const ClipMuscleConstant& constant, float startTime, float stopTime,
                                human::HumanPose& deltaPose, trsX& startX, trsX& leftFootStartX,
                                trsX& rightFootStartX, memory::Allocator& alloc)
{
    const Clip* clip = constant.m_Clip.GetOrNull();
    human::HumanPose a, b;
    if (clip != nullptr)
    {
        ClipMemory* memory = CreateClipMemory(clip, alloc);
        ClipOutput* output = CreateClipOutput(clip, alloc);
        ClipInput input = {startTime};
        EvaluateClip(clip, &input, memory, output);
        GetHumanPose(constant, output->m_Values, a);
        input.m_Time = stopTime;
        EvaluateClip(clip, &input, memory, output);
        GetHumanPose(constant, output->m_Values, b);
        DestroyClipOutput(output, alloc);
        DestroyClipMemory(memory, alloc);
    }
    human::HumanPoseSub(deltaPose, a, b);
    startX = a.m_RootX;
    leftFootStartX = a.m_GoalArray[human::kLeftFootGoal].m_X;
    rightFootStartX = a.m_GoalArray[human::kRightFootGoal].m_X;
}

void InitClipMuscleDeltaPose(ClipMuscleConstant& constant)
{
    memory::KinetraAllocator alloc(kMemTempAlloc);
    ComputeClipMuscleDeltaPose(constant, constant.m_StartTime, constant.m_StopTime, constant.m_DeltaPose,
                               constant.m_StartX, constant.m_LeftFootStartX, constant.m_RightFootStartX, alloc);
}

void InitClipMuscleDeltaValues(ClipMuscleConstant& constant)
{
    TemporaryClipSampler start(constant), stop(constant);
    const float* a = start.Sample(constant.m_StartTime);
    const float* b = stop.Sample(constant.m_StopTime);
    if (a == nullptr)
        return;
    ValueDelta* deltas = constant.m_ValueArrayDelta.GetOrNull();
    const uint32_t count = std::min(constant.m_ValueArrayDeltaCount, GetClipCurveCount(start.clip));
    for (uint32_t i = 0; i < count; ++i)
    {
        deltas[i].m_Start = a[i];
        deltas[i].m_Stop = b[i];
    }
}

void InitClipMuscleAverageSpeed(ClipMuscleConstant& constant, int count)
{
    constant.m_AverageSpeed = _float4(0, 0, 0, 0);
    constant.m_AverageAngularSpeed = 0;
    const float range = constant.m_StopTime - constant.m_StartTime;
    if (count <= 0 || range == 0.0f || constant.m_Clip.IsNull())
        return;

    TemporaryClipSampler sampler(constant);
    const bool hasMotion = HasMotionCurves(constant);
    const float step = range / (float)count;
    _float4 o = OffsetRotation(constant);
    if (constant.m_KeepOriginalOrientation)
        o = math::normalize(math::quatMul(o, math::quatConj(constant.m_StartX.q)));

    _float4 speedSum(0, 0, 0, 0);
    float angularSum = 0;
    trsX previous;
    for (int i = 0; i <= count; ++i)
    {
        const float t = constant.m_StartTime + (float)i * step;
        trsX x;
        if (hasMotion)
        {
            x = EvaluateMotion(constant, *sampler.memory, t);
        }
        else
        {
            x = EvaluateRoot(constant, *sampler.memory, t);
            const _float4 r = constant.m_LoopBlendOrientation ? constant.m_StartX.q : x.q;
            x.q = math::normalize(math::quatMul(o, Yaw(r)));
        }
        if (i >= 1)
        {
            trsX d = math::invMul(previous, x);
            if (constant.m_Mirror)
            {
                d.t.x = -d.t.x;
                d.q.y = -d.q.y;
                d.q.z = -d.q.z;
            }
            speedSum += d.t / _float4(step, step, step, step);
            const float w = d.q.w != 0.0f ? d.q.w : 0.000001f;
            angularSum += 2.0f * std::atan(d.q.y / w) / step;
        }
        previous = x;
    }
    const float n = (float)count;
    constant.m_AverageAngularSpeed = angularSum / n;
    _float4 average = speedSum / _float4(n, n, n, n);
    if (constant.m_LoopBlendPositionXZ)
        average.x = average.z = 0;
    if (constant.m_LoopBlendPositionY)
        average.y = 0;
    average.w = 0;
    constant.m_AverageSpeed = average;
}

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose)
{
    GetHumanPoseFrom(constant, values, pose);
}

void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose)
{
    GetHumanPoseFrom(constant, values, pose);
}

void EvaluateClipMuscle(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                        MotionOutput& output, human::HumanPose& pose, ClipMemory& memory)
{
    const ClipMuscleConstant& K = constant;
    const ClipMuscleInput& I = input;

    // The clip times of the previous and the current frame, with their loop cycles.
    float tPrev, cPrev, tCur, cCur;
    ClipTimeOf(K, I, I.m_PreviousTime, tPrev, cPrev);
    const float curTime = ClipTimeOf(K, I, I.m_Time, tCur, cCur);
    const bool hasMotion = HasMotionCurves(K);
    const bool mirror = K.m_Mirror != I.m_Mirror;
    const bool heightFromFeet = !hasMotion && K.m_HeightFromFeet;

    // The root at the stop time: the start root less the loop's delta pose.
    const trsX X0 = math::mul(K.m_StartX, InverseScaled(K.m_DeltaPose.m_RootX));

    // The previous root and feet, as EvaluateClipMusclePrevTime left them in the output.
    const trsX prevRoot = output.m_PrevRootX;
    trsX prevFeet[2] = {output.m_PrevLeftFootX, output.m_PrevRightFootX};

    // The pose of this frame's curve values.
    GetHumanPose(K, values, pose);

    // The root-motion transforms at the start, stop, previous and current times (and, in x[4], the
    // target): from the motion curves, else the root with its yaw only.
    trsX x[5];
    trsX& S = x[0];
    trsX& E = x[1];
    trsX& P = x[2];
    trsX& C = x[3];
    trsX& T = x[4];
    if (hasMotion)
    {
        S = GetMotionStartX(K);
        E = GetMotionStopX(K);
        P = output.m_PrevMotionX;
        C = EvaluateMotion(K, memory, curTime);
    }
    else
    {
        S = WithYaw(K.m_StartX);
        E = WithYaw(X0);
        P = WithYaw(prevRoot);
        C = WithYaw(pose.m_RootX);
    }
    _float4 stopFeet[2] = {_float4(0, 0, 0, 0), _float4(0, 0, 0, 0)};
    if (heightFromFeet)
    {
        const trsX* startFeet[2] = {&K.m_LeftFootStartX, &K.m_RightFootStartX};
        for (int g = 0; g < 2; ++g)
        {
            const trsX foot = math::mul(*startFeet[g], InverseScaled(K.m_DeltaPose.m_GoalArray[g].m_X));
            stopFeet[g] = Place(X0, foot.t);
        }
    }

    // Target matching: the root, feet and motion at the target time (the stop time without a target),
    // and the goal the target index names.
    float tT = 1.0f, cT = 0.0f, targetTime;
    trsX rootT;
    _float4 targetFeet[2];
    if (I.m_TargetTime != 1.0f)
    {
        targetTime = ComputeClipTime(I.m_TargetTime, K.m_StartTime, K.m_StopTime, K.m_CycleOffset + I.m_CycleOffset,
                                     K.m_LoopTime, I.m_Speed, tT, cT, I.m_TargetTime < 0.0f);
        rootT = EvaluateRoot(K, memory, targetTime);
        for (int g = 0; g < 2; ++g)
            targetFeet[g] = Place(rootT, EvaluateGoal(K, memory, targetTime, g).t);
        T = hasMotion ? EvaluateMotion(K, memory, targetTime) : WithYaw(rootT);
    }
    else
    {
        targetTime = K.m_StopTime;
        rootT = X0;
        T = E;
        targetFeet[0] = stopFeet[0];
        targetFeet[1] = stopFeet[1];
    }
    int goal = I.m_TargetIndex - 2;
    trsX G;
    if (goal >= 0)
    {
        if (mirror)
            goal ^= 1;
        G = EvaluateGoal(K, memory, targetTime, goal);
    }

    // Height from feet: each root-motion height comes down to its lower foot (the target's to its higher).
    if (heightFromFeet)
    {
        S.t.y = std::min(S.t.y, std::min(Place(K.m_StartX, K.m_LeftFootStartX.t).y,
                                         Place(K.m_StartX, K.m_RightFootStartX.t).y));
        E.t.y = std::min(E.t.y, std::min(stopFeet[0].y, stopFeet[1].y));
        P.t.y = std::min(P.t.y, std::min(Place(prevRoot, prevFeet[0].t).y, Place(prevRoot, prevFeet[1].t).y));
        C.t.y = std::min(C.t.y, std::min(Place(pose.m_RootX, pose.m_GoalArray[0].m_X.t).y,
                                         Place(pose.m_RootX, pose.m_GoalArray[1].m_X.t).y));
        T.t.y = std::min(T.t.y, std::max(targetFeet[0].y, targetFeet[1].y));
    }

    // Without motion curves the clip's level, orientation offset and keep-original options apply to
    // the five transforms; the pivot follows the loop-blend XZ option.
    if (!hasMotion)
    {
        AdjustRootMotion(K, x, 5);
        output.m_PivotFactor = K.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // The roots relative to their root motion.
    trsX rP = InvMulNoScale(P, prevRoot);
    trsX rC = InvMulNoScale(C, pose.m_RootX);
    trsX rT = InvMulNoScale(T, rootT);

    // Loop pose: the delta pose, weighted by the clip time, blends the pose, the previous feet, the
    // relative roots, the target and the goal so that the last frame meets the first.
    if (K.m_LoopTime && K.m_LoopBlend)
    {
        human::HumanPose weighted;
        human::HumanPoseWeight(weighted, K.m_DeltaPose, tCur);
        human::HumanPoseAdd(pose, pose, weighted);
        for (int g = 0; g < 2; ++g)
        {
            const trsX& dG = K.m_DeltaPose.m_GoalArray[g].m_X;
            trsX& F = prevFeet[g];
            F.t = F.t + math::quatMulVec(F.q, F.s * (dG.t * tPrev));
            F.q = math::normalize(math::quatMul(F.q, Weighted(dG, tPrev).q));
        }
        const trsX rS = InvMulNoScale(S, K.m_StartX);
        const trsX rE = InvMulNoScale(E, X0);
        const trsX D = InvMulNoScale(rE, rS);
        rP = MulNoScale(rP, Weighted(D, tPrev));
        rC = MulNoScale(rC, Weighted(D, tCur));
        rT = MulNoScale(rT, Weighted(D, tPrev));
        const int k = (int)(cT - cCur);
        if (k >= 1)
            T = MulScaledT(T, xformPow(InvMulNoScale(S, E), k));
        if (goal >= 0)
            G = MulScaledT(G, Weighted(K.m_DeltaPose.m_GoalArray[goal].m_X, tT));
    }

    // The pose relative to the root motion.
    pose.m_RootX = trsX(rC.t, rC.q, kUnitScale);
    for (int g = 0; g < human::kLastGoal; ++g)
    {
        trsX& X = pose.m_GoalArray[g].m_X;
        X = trsX(rC.t + math::quatMulVec(rC.q, X.t), math::normalize(math::quatMul(rC.q, X.q)), X.s);
    }

    // The previous feet relative to the previous root motion.
    trsX* outFeet[2] = {&output.m_PrevLeftFootX, &output.m_PrevRightFootX};
    for (int g = 0; g < 2; ++g)
    {
        const trsX& F = prevFeet[g];
        *outFeet[g] = trsX(rP.t + math::quatMulVec(rP.q, F.t), math::normalize(math::quatMul(rP.q, F.q)), F.s);
    }

    // The delta from the previous frame to this one (across the loop cycles passed); without motion
    // curves the loop-blend options drop parts of it.
    trsX delta = LoopDelta(K, I, C, P, S, E, cPrev, cCur);
    if (!hasMotion)
        FilterDelta(K, delta);
    delta.q = math::normalize(delta.q);
    delta.s = kUnitScale;

    // The target in the current root-motion space.
    output.m_TargetX = InvMulNoScale(C, T);

    // Mirroring: the pose, the previous feet (which change sides), the target, the delta and the goal.
    if (mirror)
    {
        human::HumanPoseMirror(pose, pose);
        const trsX left = output.m_PrevLeftFootX;
        output.m_PrevLeftFootX = MirrorFootGoal(output.m_PrevRightFootX);
        output.m_PrevRightFootX = MirrorFootGoal(left);
        output.m_TargetX = MirrorX(output.m_TargetX);
        rT = MirrorX(rT);
        delta = MirrorX(delta);
        if (goal >= 0)
            G = goal < 2 ? MirrorFootGoal(G) : MirrorHandGoal(G);
    }

    // The target by body part: from index 1 the root's offset from its root motion, from index 2 the
    // goal as well.
    if (I.m_TargetIndex >= 1)
        output.m_TargetX = MulNoScale(output.m_TargetX, rT);
    if (I.m_TargetIndex >= 2)
        output.m_TargetX = math::mul(output.m_TargetX, G);

    // Root motion and its rates.
    output.m_MotionX = C;
    const float dt = DeltaTimeOf(K, I);
    StoreRates(output, delta, dt);

    // Feet speeds: each foot's travel and turn since the previous frame, per second.
    float* speeds = &output.m_LeftFootSpeedT;
    for (int g = 0; g < 2; ++g)
    {
        if (dt == 0.0f)
        {
            speeds[2 * g] = speeds[2 * g + 1] = 0.0f;
            continue;
        }
        const trsX& F = pose.m_GoalArray[g].m_X;
        const trsX& PF = *outFeet[g];
        const _float4 t = delta.t + math::quatMulVec(delta.q, delta.s * F.t);
        const _float4 q = math::normalize(math::quatMul(delta.q, F.q));
        const _float4 dT = math::quatMulVec(math::quatConj(PF.q), t - PF.t) / PF.s;
        const _float4 r = math::normalize(math::quatMul(math::quatConj(PF.q), q));
        const float w = r.w != 0.0f ? r.w : 0.000001f;
        const _float4 angles(2.0f * std::atan(r.x / w), 2.0f * std::atan(r.y / w), 2.0f * std::atan(r.z / w), 0);
        speeds[2 * g] = math::length3(dT) / dt;
        speeds[2 * g + 1] = math::length3(angles) / dt;
    }
}
} // namespace animation
} // namespace kinetra

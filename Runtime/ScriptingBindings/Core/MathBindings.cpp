/*
 * Implements the script math calls for vectors, quaternions, matrices, bounds, scalar helpers and
 * animation curves. Most functions are stateless: they take references to script values, forward
 * to the native math library and write the result through a pointer. The curve calls instead work
 * on a native curve owned by the managed object through a pointer field, created by Init and
 * deleted by Cleanup. Calls that take a key index pass through CurveWithIndex for the range check.
 * All of them are registered from one pair of parallel arrays.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorOps.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
typedef AnimationCurveTpl<float> Curve;
typedef ScriptingObjectWithIntPtrField<Curve> ManagedCurve;

// NaN fails both comparisons and is returned unchanged.
float Clamp01(float t)
{
    return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

// Vector3

void Vector3_CUSTOM_INTERNAL_CALL_Slerp(const Vector3f& a, const Vector3f& b, float t, Vector3f* value)
{
    *value = Slerp(a, b, Clamp01(t));
}

// Passes t on as given; the clamped version differs only in applying Clamp01.
void Vector3_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Vector3f& a, const Vector3f& b, float t, Vector3f* value)
{
    *value = Slerp(a, b, t);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b)
{
    OrthoNormalize(a, b);
}

void Vector3_CUSTOM_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    OrthoNormalize(a, b, c);
}

void Vector3_CUSTOM_INTERNAL_CALL_RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta,
                                                float maxMagnitudeDelta, Vector3f* value)
{
    *value = RotateTowards(current, target, maxRadiansDelta, maxMagnitudeDelta);
}

// Quaternion

Quaternionf AxisAngleWithHalf(const Vector3f& axis, float half)
{
    const float length = Magnitude(axis);
    // Written as a negated comparison so that a NaN length also ends in the identity rather than
    // in the division below.
    if (!(length > 1e-6f))
        return Quaternionf::identity();
    // Dividing by the length here normalises the axis. For axis (0, 2, 0) and half = pi/4, s =
    // 0.7071 / 2 = 0.3536, which gives y = 0.7071 and w = 0.7071.
    const float s = std::sin(half) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q, float threshold)
{
    const float length = Magnitude(q);
    return length < threshold ? Quaternionf::identity() : q / length;
}

Quaternionf LerpShortWay(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q describe the same rotation, so a negative dot product flips b to take the shorter
    // way. With a = (0, 0, 0, 1) and b = (0, 0, 0, -1) the flip makes both ends equal; without it
    // the midpoint would have length zero and no direction to normalise.
    const Quaternionf result = Dot(a, b) < 0.0f ? a + (-b - a) * t : a + (b - a) * t;
    return Normalize(result);
}

// Takes degrees. For 90 the expression is (0.25 + 0.25) * pi * 0.5 = pi/4, the half angle in
// radians.
void Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis, Quaternionf* value)
{
    *value = AxisAngleWithHalf(axis, ((angle / 360.0f + angle / 360.0f) * 3.1415927f) * 0.5f);
}

// Takes radians, unlike AngleAxis, so only the halving remains.
void Quaternion_CUSTOM_INTERNAL_CALL_AxisAngle(const Vector3f& axis, float angle, Quaternionf* value)
{
    *value = AxisAngleWithHalf(axis, angle * 0.5f);
}

void Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to, Quaternionf* value)
{
    *value = FromToQuaternionSafe(from, to);
}

void Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& upwards, Quaternionf* value)
{
    Quaternionf q = Quaternionf::identity();
    // When forward and upwards give no rotation, the up vector is dropped and the shortest turn
    // from the z axis to forward is used. If forward is itself too short to normalise, a message
    // is logged instead and no fallback rotation is computed.
    if (!LookRotationToQuaternion(forward, upwards, &q))
    {
        const float length = Magnitude(forward);
        if (length > Vector3f::epsilon)
        {
            Matrix3x3f m;
            m.SetFromToRotation(Vector3f::zAxis, forward / length);
            MatrixToQuaternion(m, q);
        }
        else
            DebugStringToFile("Look rotation viewing vector is zero", 0, __FILE__, __LINE__, 4);
    }
    *value = q;
}

void Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf& a, const Quaternionf& b, float t, Quaternionf* value)
{
    *value = Slerp(a, b, Clamp01(t));
}

void Quaternion_CUSTOM_INTERNAL_CALL_SlerpUnclamped(const Quaternionf& a, const Quaternionf& b, float t,
                                                    Quaternionf* value)
{
    *value = Slerp(a, b, t);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf& a, const Quaternionf& b, float t, Quaternionf* value)
{
    *value = LerpShortWay(a, b, Clamp01(t));
}

void Quaternion_CUSTOM_INTERNAL_CALL_LerpUnclamped(const Quaternionf& a, const Quaternionf& b, float t,
                                                   Quaternionf* value)
{
    *value = LerpShortWay(a, b, t);
}

// Negates the vector part only, which is the inverse for a quaternion of unit length; the input is
// not normalised here.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf& q, Quaternionf* value)
{
    *value = Quaternionf(-q.x, -q.y, -q.z, q.w);
}

// Normalises first, with a near-zero quaternion read as identity. The rotation order must match
// the one in Internal_FromEulerRad, or angles would not survive a round trip.
void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation, Vector3f* value)
{
    *value = QuaternionToEuler(NormalizeOrIdentity(rotation, Vector3f::epsilon), math::kOrderZXY);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler, Quaternionf* value)
{
    *value = EulerToQuaternion(euler, math::kOrderZXY);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToAxisAngleRad(const Quaternionf& q, Vector3f* axis, float* angle)
{
    const Quaternionf n = NormalizeOrIdentity(q, 1e-5f);
    *angle = 2.0f * std::acos(n.w);
    // Near a zero angle the vector part and the divisor both approach zero, so a fixed unit axis
    // stands in. Otherwise sqrt(1 - w * w) is the length of the vector part: w = 0.7071 gives an
    // angle of about 1.5708 and a divisor of 0.7071.
    if (std::fabs(*angle) <= 1e-6f)
        *axis = Vector3f::xAxis;
    else
        *axis = Vector3f(n.x, n.y, n.z) / std::sqrt(1.0f - n.w * n.w);
}

// Matrix4x4

void Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f& m, Matrix4x4f* value)
{
    // Working on a copy keeps the input intact while value is written, even if both refer to the
    // same matrix.
    Matrix4x4f copy = m;
    InvertMatrix4x4_Full(copy.GetPtr(), value->GetPtr());
}

bool Matrix4x4_CUSTOM_INTERNAL_CALL_Invert(const Matrix4x4f& m, Matrix4x4f* value)
{
    Matrix4x4f copy = m;
    // Differs from Inverse in handing the success flag to the script.
    return InvertMatrix4x4_Full(copy.GetPtr(), value->GetPtr());
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f& m, Matrix4x4f* value)
{
    Matrix4x4f copy = m;
    *value = copy.Transpose();
}

bool Matrix4x4_Get_Custom_PropIsIdentity(const Matrix4x4f& m)
{
    return m.IsIdentity(Vector3f::epsilon);
}

float Matrix4x4_CUSTOM_INTERNAL_CALL_Determinant(const Matrix4x4f& m)
{
    return m.GetDeterminant();
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                                        Matrix4x4f* value)
{
    value->SetTRS(position, rotation, scale);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Ortho(float left, float right, float bottom, float top, float zNear, float zFar,
                                          Matrix4x4f* value)
{
    value->SetOrtho(left, right, bottom, top, zNear, zFar);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_Perspective(float fov, float aspect, float zNear, float zFar, Matrix4x4f* value)
{
    value->SetPerspective(fov, aspect, zNear, zFar);
}

// Bounds

bool Bounds_CUSTOM_INTERNAL_CALL_Internal_Contains(const AABB& bounds, const Vector3f& point)
{
    return bounds.IsInside(point);
}

float Bounds_CUSTOM_INTERNAL_CALL_Internal_SqrDistance(const AABB& bounds, const Vector3f& point)
{
    return CalculateSqrDistance(point, bounds);
}

bool Bounds_CUSTOM_INTERNAL_CALL_Internal_IntersectRay(const Ray& ray, const AABB& bounds, float* distance)
{
    return IntersectRayAABB(ray, bounds, *distance);
}

void Bounds_CUSTOM_INTERNAL_CALL_Internal_GetClosestPoint(const AABB& bounds, const Vector3f& point, Vector3f* value)
{
    // The helper also yields the squared distance, which is dropped here.
    float sqrDistance;
    CalculateClosestPoint(point, bounds, *value, sqrDistance);
}

// Mathf

uint32_t NextPowerOfTwo(uint32_t v)
{
    // Subtracting first keeps exact powers unchanged: 8 becomes 7, binary 111, and ends as 8
    // again. For 5, 4 is binary 100, the shifts fill it to 111, and adding one gives 8. Zero wraps
    // to all ones and comes back as 0.
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}

int Mathf_CUSTOM_NextPowerOfTwo(int value)
{
    return (int)NextPowerOfTwo((uint32_t)value);
}

int Mathf_CUSTOM_ClosestPowerOfTwo(int value)
{
    const uint32_t v = (uint32_t)value;
    const uint32_t next = NextPowerOfTwo(v);
    const uint32_t previous = next / 2;
    // Ties go to the higher power: 5 lies 1 from 4 and 3 from 8 and gives 4, while 6 lies 2 from
    // each and gives 8.
    return (int)(v - previous < next - v ? previous : next);
}

bool Mathf_CUSTOM_IsPowerOfTwo(int value)
{
    const uint32_t v = (uint32_t)value;
    // Clears the lowest set bit, so nothing remains if there was only one: 8 & 7 = 0, but 6 & 5 =
    // 4. Zero has no bit to clear and also answers true.
    return (v & (v - 1)) == 0;
}

float Mathf_CUSTOM_GammaToLinearSpace(float value)
{
    return GammaToLinearSpace(value);
}

float Mathf_CUSTOM_LinearToGammaSpace(float value)
{
    return LinearToGammaSpace(value);
}

float Mathf_CUSTOM_PerlinNoise(float x, float y)
{
    // Maps noise from -0.69..0.793 onto 0..1. There is no clamp, so noise outside that span gives
    // a result outside 0..1.
    return (PerlinNoise::Noise(x, y) + 0.69f) / 1.483f;
}

uint16_t Mathf_CUSTOM_FloatToHalf(float value)
{
    return FloatToHalf(value);
}

float Mathf_CUSTOM_HalfToFloat(uint16_t value)
{
    const uint32_t sign = (uint32_t)(value & 0x8000u) << 16;
    uint32_t bits;
    if ((value & 0x7fffu) == 0)
        bits = sign;
    else
    {
        // Moves the 10 mantissa bits to the top of the 23-bit float mantissa, with the exponent
        // landing just above them.
        const uint32_t m = (uint32_t)(value & 0x7fffu) << 13;
        const uint32_t exponent = value & 0x7c00u;
        // A full exponent means infinity or NaN and becomes the full float exponent: 0x7c00 gives
        // 0x7f800000. Other normal values only need their exponent bias raised by 112: 0x3c00
        // shifts to 0x07800000 and the sum is 0x3f800000, which is 1.0.
        if (exponent == 0x7c00u)
            bits = (m | 0x70000000u) | sign;
        else if (exponent != 0)
            bits = (m + 0x38000000u) | sign;
        else
        {
            // Subnormal halves have no implicit leading one. The bits are placed in a float that
            // starts at 2^-14, and subtracting 2^-14 lets the float unit renormalise them: 0x0001
            // becomes 2^-24.
            const uint32_t raw = m + 0x38800000u;
            float f;
            std::memcpy(&f, &raw, sizeof(f));
            f -= 6.1035156e-5f;
            std::memcpy(&bits, &f, sizeof(bits));
            bits |= sign;
        }
    }
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

// AnimationCurve

Curve& CurveOf(MonoObject* self)
{
    return ManagedCurve(self).GetRef();
}

/// A key index of a curve: negative indices fail before the curve is looked at.
Curve& CurveWithIndex(MonoObject* self, int index, const char* operation)
{
    if (index < 0)
        Scripting::RaiseOutOfRangeException("%s", operation);
    Curve& curve = CurveOf(self);
    // Valid indices run from 0 to the key count minus one, so an empty curve rejects every index.
    if (index >= curve.GetKeyCount())
        Scripting::RaiseOutOfRangeException("%s", operation);
    return curve;
}

/// Sorts by time; NaN times go last so that the order stays strict.
bool KeyTimeLess(const Curve::Keyframe& a, const Curve::Keyframe& b)
{
    // Two NaN times compare as equal. A plain less-than would make NaN equivalent to every time
    // and break the ordering that std::sort requires.
    if (std::isnan(a.time))
        return false;
    if (std::isnan(b.time))
        return true;
    return a.time < b.time;
}

// Replaces all keys. Scripts may pass them in any order, so they are sorted after copying; the
// relative order of keys with equal times is not fixed. The cache is invalidated last, because the
// sort changes the key array directly.
void SetCurveKeys(Curve& curve, MonoArray* keys)
{
    ScriptingArrayView<Curve::Keyframe> view(keys);
    curve.Assign(view.data, view.data + view.length);
    std::sort(curve.GetArray().begin(), curve.GetArray().end(), &KeyTimeLess);
    curve.InvalidateCache();
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    ManagedCurve managed(self);
    delete managed.GetPtr();
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return CurveOf(self).Evaluate(time);
}

int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    return AddKeySmoothTangents(CurveOf(self), time, value);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Curve::Keyframe& key)
{
    return CurveOf(self).AddKey(key);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Curve::Keyframe& key)
{
    return MoveCurveKey(CurveWithIndex(self, index, "MoveKey"), index, key);
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    Curve& curve = CurveWithIndex(self, index, "RemoveKey");
    // The range is half open, so index 2 removes key 2 alone. The index check above is what makes
    // both addresses valid.
    curve.RemoveKeys(&curve.GetKey(index), &curve.GetKey(index) + 1);
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return CurveOf(self).GetKeyCount();
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    SetCurveKeys(CurveOf(self), keys);
}

void AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal(MonoObject* self, int index, Curve::Keyframe* value)
{
    *value = CurveWithIndex(self, index, "GetKey").GetKey(index);
}

MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    Curve& curve = CurveOf(self);
    Curve::Keyframe* elements = nullptr;
    MonoArray* array =
        CreateScriptingArray(GetCoreScriptingClasses().keyframe, (uint32_t)curve.GetKeyCount(), elements);
    // An empty curve has no key 0 whose address could be taken. The block copy relies on managed
    // and native keyframes having the same layout.
    if (curve.GetKeyCount() > 0)
        std::memcpy(elements, &curve.GetKey(0), sizeof(Curve::Keyframe) * (size_t)curve.GetKeyCount());
    return array;
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    RecalculateSplineSlope(CurveWithIndex(self, index, "SmoothTangents"), index, weight);
}

int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPreInfinity();
}

void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value)
{
    CurveOf(self).SetPreInfinity(value);
}

int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    return CurveOf(self).GetPostInfinity();
}

void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value)
{
    CurveOf(self).SetPostInfinity(value);
}

void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    // The curve is stored in the managed object before its keys are filled, so it already has an
    // owner at that point. A null array leaves it empty.
    Curve* curve = new Curve();
    ManagedCurve(self).SetPtr(curve);
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}
}

// The group name becomes part of the array and count names used below; the included header
// undefines both macros again.
#define ORVEL_ICALL_GROUP Math
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Core/MathBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Adding or removing a call in the table needs this number changed with it.
static_assert(kMath_IcallCount == 53, "53 internal calls");

void ExportMathBindings()
{
    // The count leaves out the closing null entry, so the loop stops before it.
    RegisterInternalCallTable(s_Math_IcallNames, s_Math_IcallFuncs, kMath_IcallCount);
}

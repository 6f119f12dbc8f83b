/*
 * Converts rotations between quaternions, matrices, Euler angles and pairs of directions, and
 * interpolates and measures between quaternions. The direction-based builders go through a 3x3
 * matrix and then MatrixToQuaternion, while both QuaternionToMatrix overloads share one template
 * for the rotation part. The formulas expect unit quaternions, and no state is kept between calls.
 */
#include "Runtime/Math/Quaternion.h"

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

// t is not clamped, so values outside [0, 1] extrapolate. Since q and −q are the same rotation,
// flipping q2 changes the path but not the end orientation.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    if (d < 0.0f)
    {
        // Take the shorter arc.
        d = -d;
        q2 = -q2;
    }

    // d is in [0, 0.95) here for unit inputs, so the angle lies between about 18° and 90° and the
    // sine is no smaller than about 0.31. At d = 0 and t = 0.5 both weights are sin 45°, about
    // 0.707.
    if (d < 0.95f)
    {
        const float angle = std::acos(d);
        const float invSin = 1.0f / std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) * invSin;
    }

    // Nearly parallel: normalised linear interpolation.
    return Normalize(q1 + (q2 - q1) * t);
}

// The absolute value treats q and −q as equal, and the cap at 1 keeps rounding from pushing acos
// out of its domain. The dot product is the cosine of half the angle, hence the factor 2: d =
// 0.7071 gives 2 · 45° = 90°, returned in radians.
float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    const float d = FloatMin(Abs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d);
}

void CreateQuaternionFromAxisQuaternions(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3, Quaternionf& result)
{
    result = (q1 * q2) * q3;
}

namespace
{
// The three elementary functions of the Euler extraction.
inline float qAtan2(float a, float b)
{
    return std::atan2(a, b);
}

// s·asin(a) with a clamped to [−1, 1], in double.
inline float qAsin(float s, float a)
{
    // Rounding can take the doubled term slightly past ±1, where asin would return NaN.
    double c = a;
    if (c < -1.0)
        c = -1.0;
    else if (c > 1.0)
        c = 1.0;
    return static_cast<float>(static_cast<double>(s) * std::asin(c));
}

// Ignores its arguments; it supplies the angle that is fixed at 0 when the middle axis is at its
// pole.
inline float qNull(float, float)
{
    return 0.0f;
}

inline float Twice(float v)
{
    return v + v;
}

// Just under 0.5: the product term at which the middle axis is at ±90°.
constexpr float kPoleThreshold = 0.499999f;
}

// In each case the axis named in the middle of the order comes from an arcsine and the other two
// from arctangents. Near the pole the outer axes turn about the same line, so just their combined
// turn is known: the axis named first is set to 0 and the last takes the whole turn.
Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;

    Vector3f e(0.0f, 0.0f, 0.0f);
    switch (order)
    {
        case math::kOrderXYZ:
        {
            // t is half of a rotation matrix element, here −sin(e.y) / 2. A 30° turn about y gives
            // t = −0.25, and qAsin(−1, −0.5) gives 30° back in radians.
            const float t = x * z - y * w;
            e.y = qAsin(-1.0f, Twice(t));
            // The threshold on t means a sine of 0.999998, so the pole branch covers about 0.11°
            // on either side of ±90°.
            if (Abs(t) < kPoleThreshold)
            {
                // Both arguments carry the same factor, the cosine of the middle angle, which
                // cancels in the arctangent. Near the pole that factor goes to 0, and so the other
                // branch exists.
                e.x = qAtan2(Twice(y * z + x * w), ww - xx - yy + zz);
                e.z = qAtan2(Twice(x * y + z * w), ww + xx - yy - zz);
            }
            else
            {
                e.x = qNull(0.0f, 0.0f);
                const float a = y * z + x * w, b = y * w + x * z, c = x * z - y * w, d = x * w - y * z;
                // For a 90° turn about y alone, a = d = 0, b = 0.5 and c = −0.5, so this is
                // atan2(0, 0.25) = 0.
                e.z = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        case math::kOrderXZY:
        {
            const float t = x * y + z * w;
            e.z = qAsin(1.0f, Twice(t));
            if (Abs(t) < kPoleThreshold)
            {
                e.x = qAtan2(Twice(x * w - y * z), ww - xx + yy - zz);
                e.y = qAtan2(Twice(y * w - x * z), ww + xx - yy - zz);
            }
            else
            {
                e.x = qNull(0.0f, 0.0f);
                const float a = x * w - y * z, b = x * y - z * w, c = x * y + z * w, d = x * w + y * z;
                e.y = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        case math::kOrderYZX:
        {
            const float t = x * y - z * w;
            e.z = qAsin(-1.0f, Twice(t));
            if (Abs(t) < kPoleThreshold)
            {
                e.x = qAtan2(Twice(x * w + y * z), ww - xx + yy - zz);
                e.y = qAtan2(Twice(x * z + y * w), ww + xx - yy - zz);
            }
            else
            {
                e.y = qNull(0.0f, 0.0f);
                const float a = x * z + y * w, b = x * y + z * w, c = x * y - z * w, d = y * w - x * z;
                e.x = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        case math::kOrderYXZ:
        {
            const float t = y * z + x * w;
            // The sign is +1 here because t is +sin(e.x) / 2; the orders whose t has a minus sign
            // pass −1 instead. A 30° turn about x gives t = 0.25.
            e.x = qAsin(1.0f, Twice(t));
            if (Abs(t) < kPoleThreshold)
            {
                e.y = qAtan2(Twice(y * w - x * z), ww - xx - yy + zz);
                e.z = qAtan2(Twice(z * w - x * y), ww - xx + yy - zz);
            }
            else
            {
                e.y = qNull(0.0f, 0.0f);
                const float a = y * w - x * z, b = y * z - x * w, c = y * z + x * w, d = y * w + x * z;
                e.z = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        case math::kOrderZXY:
        {
            const float t = y * z - x * w;
            e.x = qAsin(-1.0f, Twice(t));
            if (Abs(t) < kPoleThreshold)
            {
                e.y = qAtan2(Twice(y * w + x * z), ww - xx - yy + zz);
                e.z = qAtan2(Twice(x * y + z * w), ww - xx + yy - zz);
            }
            else
            {
                e.z = qNull(0.0f, 0.0f);
                const float a = x * w - y * z, b = x * y - z * w, c = x * y + z * w, d = y * z + x * w;
                e.y = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        case math::kOrderZYX:
        {
            const float t = x * z + y * w;
            e.y = qAsin(1.0f, Twice(t));
            if (Abs(t) < kPoleThreshold)
            {
                e.x = qAtan2(Twice(x * w - y * z), ww - xx - yy + zz);
                e.z = qAtan2(Twice(z * w - x * y), ww + xx - yy - zz);
            }
            else
            {
                e.z = qNull(0.0f, 0.0f);
                const float a = z * w - x * y, b = x * z - y * w, c = x * z + y * w, d = x * y + z * w;
                e.x = qAtan2(a * b + c * d, d * a - b * c);
            }
            break;
        }
        default:
            return Vector3f(0.0f, 0.0f, 0.0f); // not a rotation order
    }

    // Applied after the switch so that the six orders share the same final range step; the default
    // case returns before it.
    e.x = MakeEulerAnglePositive(e.x);
    e.y = MakeEulerAnglePositive(e.y);
    e.z = MakeEulerAnglePositive(e.z);
    return e;
}

// Goes by way of a matrix and MatrixToEuler, so the caller has no rotation order to choose.
Vector3f QuaternionToEulerOld(const Quaternionf& q)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    Vector3f euler;
    MatrixToEuler(m, euler);
    return euler;
}

namespace
{
// Column-major 3x3 rotation of q, written through an element accessor.
template<typename Matrix>
void WriteRotation(const Quaternionf& q, Matrix& m)
{
    // Doubling first gives products such as 2xy directly. q is not normalised here, so another
    // length distorts the matrix. For 90° about z, zz and wz are 1, which gives (0, 0) = 0, (1, 0)
    // = 1 and (0, 1) = −1.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;

    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;

    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}
}

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m)
{
    WriteRotation(q, m);
}

void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m)
{
    WriteRotation(q, m);
    // Fills the remaining seven elements, so the old contents of m do not matter; SetTR and its
    // relatives rely on this.
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(0, 3) = 0.0f;
    m.Get(1, 3) = 0.0f;
    m.Get(2, 3) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q)
{
    const float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // s is 2w and exceeds 1 in this branch, so the division below is well conditioned. The
        // identity has trace 3, giving s = 2, w = 1 and x = y = z = 0.
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float f = 0.5f / s;
        q.x = (m.Get(2, 1) - m.Get(1, 2)) * f;
        q.y = (m.Get(0, 2) - m.Get(2, 0)) * f;
        q.z = (m.Get(1, 0) - m.Get(0, 1)) * f;
    }
    else
    {
        static const int kNext[3] = {1, 2, 0};
        // Starting from the largest diagonal element keeps s at about 1 or more for a rotation
        // matrix, so 0.5 / s stays small. For 180° about x, the diagonal (1, −1, −1) gives i = 0,
        // s = 2 and x = 1.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        const int j = kNext[i];
        const int k = kNext[j];

        const float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        // Relies on x, y and z lying in that order from GetPtr, since v is indexed by axis number.
        float* v = q.GetPtr();
        v[i] = s * 0.5f;
        const float f = 0.5f / s;
        q.w = (m.Get(k, j) - m.Get(j, k)) * f;
        v[j] = (m.Get(j, i) + m.Get(i, j)) * f;
        v[k] = (m.Get(k, i) + m.Get(i, k)) * f;
    }
    // Removes the length error left by rounding or by a matrix that is not quite orthonormal.
    q = Normalize(q);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q)
{
    MatrixToQuaternion(Matrix3x3f(m), q);
}

bool LookRotationToQuaternion(const Vector3f& viewVec, const Vector3f& upVec, Quaternionf* q)
{
    Matrix3x3f m;
    // On failure *q is left untouched, so the caller must check the result before using it.
    if (!LookRotationToMatrix(viewVec, upVec, &m))
        return false;
    MatrixToQuaternion(m, *q);
    return true;
}

// from and to are expected to be unit vectors; FromToQuaternionSafe takes other lengths.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to)
{
    const float fromLength = Magnitude(from);
    const float toLength = Magnitude(to);
    // A vector this short has no reliable direction, so no rotation is returned; this also keeps
    // the divisions below away from zero.
    if (fromLength < Vector3f::epsilon || toLength < Vector3f::epsilon)
        return Quaternionf::identity();
    return FromToQuaternion(from / fromLength, to / toLength);
}

/*
 * Builds perpendicular bases, steps and interpolates between vectors, and normalises or rounds
 * them. OrthoNormalVectorFast supplies the substitute direction when the guarded Gram-Schmidt
 * forms are left with no usable second vector, and the turning axis when two directions are
 * opposite. RotateTowards falls back to MoveTowards, and Slerp to a straight blend, when the
 * directions are nearly parallel or a vector is too short. The functions keep no state between
 * calls.
 */
#include "Runtime/Math/VectorOps.h"

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"

namespace
{
// 1/√2 as a float: the switch between the two perpendicular formulas.
constexpr float kOneOverSqrt2 = 0.70710677f;
// Cosine above which two directions count as parallel.
constexpr float kParallelCosine = 0.99999f;

inline Vector3f RotateUnitVector(const Vector3f& v, const Vector3f& axis, float angle)
{
    Matrix3x3f m;
    m.SetAxisAngle(axis, angle);
    return m.MultiplyVector3(v);
}
}

Vector3f OrthoNormalVectorFast(const Vector3f& n)
{
    // Dropping x here leaves y² + z² above 0.5, and the other branch has x² + y² of at least about
    // 0.5 for a unit n, so neither InvSqrt gets a value near zero. For n = (0, 0, 1), k is 1 and
    // the result is (0, -1, 0).
    if (Abs(n.z) > kOneOverSqrt2)
    {
        const float k = InvSqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    const float k = InvSqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w)
{
    *u = Normalize(*u);

    *v -= Dot(*u, *v) * *u;
    *v = Normalize(*v);

    const float vw = Dot(*v, *w);
    const float uw = Dot(*u, *w);
    *w = *w - vw * *v - uw * *u;
    *w = Normalize(*w);
}

void OrthoNormalize(Vector3f* u, Vector3f* v)
{
    // u has to reach unit length before v is projected, since only then is Dot(u, v) * u the part
    // of v along u. With u = (2, 0, 0) and v = (3, 4, 0), u becomes (1, 0, 0), v loses 3 along x
    // and ends as (0, 1, 0).
    const float uLength = Magnitude(*u);
    if (uLength > Vector3f::epsilon)
        *u /= uLength;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);

    *v -= Dot(*u, *v) * *u;

    const float vLength = Magnitude(*v);
    if (vLength < Vector3f::epsilon)
        *v = OrthoNormalVectorFast(*u);
    else
        *v /= vLength;
}

void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w)
{
    const float uLength = Magnitude(*u);
    if (uLength > Vector3f::epsilon)
        *u /= uLength;
    else
        *u = Vector3f(1.0f, 0.0f, 0.0f);

    *v -= Dot(*u, *v) * *u;

    // Unlike the two-vector form, a length of exactly 1e-5 takes the fallback here.
    const float vLength = Magnitude(*v);
    if (vLength > Vector3f::epsilon)
        *v /= vLength;
    else
        *v = OrthoNormalVectorFast(*u);

    const float vw = Dot(*v, *w);
    const float uw = Dot(*u, *w);
    *w = *w - vw * *v - uw * *u;

    // Little is left of w when it lay in the plane of u and v. Their cross product then completes
    // the basis, already at unit length because both are unit and perpendicular.
    const float wLength = Magnitude(*w);
    if (wLength > Vector3f::epsilon)
        *w /= wLength;
    else
        *w = Cross(*u, *v);
}

Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta)
{
    const Vector3f delta = target - current;
    const float sqrDelta = SqrMagnitude(delta);
    // Returning the target itself prevents overshoot and also covers current equal to target.
    // Otherwise a step of 3 from (0, 0, 0) towards (10, 0, 0) gives (3, 0, 0).
    if (sqrDelta <= maxDistanceDelta * maxDistanceDelta)
        return target;
    const float length = Sqrt(sqrDelta);
    if (length > Vector3f::epsilon)
        return current + delta / length * maxDistanceDelta;
    return current;
}

Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta)
{
    const float currentLength = Magnitude(current);
    const float targetLength = Magnitude(target);
    // Written as a negated > so that a NaN length also leaves through MoveTowards.
    if (!(currentLength > Vector3f::epsilon) || !(targetLength > Vector3f::epsilon))
        return MoveTowards(current, target, maxMagnitudeDelta);

    const Vector3f c1 = current / currentLength;
    const Vector3f c2 = target / targetLength;
    const float d = Dot(c1, c2);

    // The cross product of nearly parallel vectors is too short to give a dependable axis, so a
    // straight step is taken.
    if (d > kParallelCosine)
        return MoveTowards(current, target, maxMagnitudeDelta);

    Vector3f rotated;
    if (d < -kParallelCosine)
    {
        // Opposite: any perpendicular axis will do, and the turn is not capped.
        rotated = RotateUnitVector(c1, OrthoNormalVectorFast(c1), maxRadiansDelta);
    }
    else
    {
        const float angle = std::acos(d);
        const Vector3f axis = Normalize(Cross(c1, c2));
        rotated = RotateUnitVector(c1, axis, FloatMin(maxRadiansDelta, angle));
    }

    float newLength;
    // Length moves separately from direction and stops at the target's: from 2 towards 5 with a
    // limit of 1 gives 3, and from 2 towards 1 with a limit of 3 gives 1.
    if (targetLength - currentLength > 0.0f)
        newLength = currentLength + FloatMin(targetLength - currentLength, maxMagnitudeDelta);
    else
        newLength = currentLength - FloatMin(currentLength - targetLength, maxMagnitudeDelta);

    return rotated * newLength;
}

Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t)
{
    const float aLength = Magnitude(a);
    const float bLength = Magnitude(b);
    const Vector3f linear = a * (1.0f - t) + b * t;
    if (aLength < Vector3f::epsilon || bLength < Vector3f::epsilon)
        return linear;

    const float cosAngle = Dot(a, b) / (aLength * bLength);
    if (cosAngle > kParallelCosine)
        return linear;

    const float length = (1.0f - t) * aLength + t * bLength;
    const Vector3f unitA = a / aLength;
    if (cosAngle >= -kParallelCosine)
    {
        const Vector3f axis = Normalize(Cross(a, b));
        const float angle = std::acos(cosAngle) * t;
        return RotateUnitVector(unitA, axis, angle) * length;
    }

    // Opposite directions: turn about any perpendicular.
    return RotateUnitVector(unitA, OrthoNormalVectorFast(unitA), t * kPI) * length;
}

Vector3f NormalizeRobust(const Vector3f& in, float& scale, float& maxComponent)
{
    Vector3f a = in;
    for (int i = 0; i < 3; ++i)
    {
        // Components within 1e-5 of zero are dropped first, so an input made only of those ends in
        // the zero-vector result below.
        if (a[i] >= -Vector3f::epsilon && a[i] <= Vector3f::epsilon)
            a[i] = 0.0f;
    }

    const float ax = Abs(a.x), ay = Abs(a.y), az = Abs(a.z);
    int largest;
    if (ay > ax && !(az > ay))
        largest = 1;
    else if (ax >= ay && !(az > ax))
        largest = 0;
    else
        largest = 2;

    const float m = Abs(a[largest]);
    if (m == 0.0f)
    {
        scale = 0.0f;
        // This is 1 rather than 0 so that the overload returning invLength computes 0 / 1 = 0 and
        // not 0 / 0.
        maxComponent = 1.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Dividing by the largest magnitude keeps p and q within -1 to 1, so their squares cannot
    // overflow. For (3, 0, 4), m is 4, p is 0.75, q is 0 and s is 0.8, which gives (0.6, 0, 0.8)
    // and a length of 4 / 0.8 = 5.
    const int i1 = (largest + 1) % 3;
    const int i2 = (largest + 2) % 3;
    const float p = a[i1] / m;
    const float q = a[i2] / m;
    const double pd = p, qd = q;
    const float s = static_cast<float>(1.0 / std::sqrt(pd * pd + qd * qd + 1.0));

    scale = s;
    maxComponent = m;

    Vector3f result;
    result[largest] = a[largest] < 0.0f ? -s : s;
    result[i1] = p * s;
    result[i2] = q * s;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& a, float& invLength)
{
    float scale, maxComponent;
    const Vector3f result = NormalizeRobust(a, scale, maxComponent);
    invLength = scale / maxComponent;
    return result;
}

Vector3f NormalizeRobust(const Vector3f& a)
{
    float scale, maxComponent;
    return NormalizeRobust(a, scale, maxComponent);
}

namespace
{
// Snaps a component within 0.00001 of a whole number to it; magnitudes of 2^24
// and more (and non-finite values) stay, below 2^-23 become a signed zero.
float MakeNiceComponent(float value)
{
    const float magnitude = std::fabs(value);
    if (!(magnitude < 16777216.0f))
        return value;
    if (magnitude < 1.1920928955078125e-7f)
        return std::copysign(0.0f, value);
    // The magnitude is rounded and the sign restored at the end: -2.999995 has a whole part of 2
    // and a fraction above 0.99999, so it becomes -3.
    const float whole = std::trunc(magnitude);
    const float fraction = magnitude - whole;
    float result;
    if (fraction < 0.00001f)
        result = whole;
    else if (fraction > 0.99999f)
        result = whole + 1.0f;
    else
        return value;
    return std::copysign(result, value);
}
}

Vector3f MakeNice(const Vector3f& v)
{
    return Vector3f(MakeNiceComponent(v.x), MakeNiceComponent(v.y), MakeNiceComponent(v.z));
}

#include "Runtime/Geometry/Intersection.h"

#include <xmmintrin.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Geometry/TriTriIntersect.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Simd/Float4.h"
#include "Runtime/Math/Vector4.h"

// ---------------------------------------------------------------------------
// Rays

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, e2);
    const float det = Dot(e1, p);
    // Parallel to the triangle's plane (this also refuses a NaN determinant).
    if (!(Abs(det) >= 0.000001f))
        return false;

    const float inv = 1.0f / det;
    const Vector3f s = ray.m_Origin - a;
    const float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;

    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.m_Direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;

    const float t = Dot(e2, q) * inv;
    if (!(t >= 0.0f))
        return false;
    outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere)
{
    const Vector3f l = sphere.m_Center - ray.m_Origin;
    const float tca = Dot(l, ray.m_Direction);
    const float d2 = Dot(l, l);
    const float r2 = sphere.m_Radius * sphere.m_Radius;
    if (tca < 0.0f && d2 > r2)
        return false; // behind an origin outside the sphere
    return d2 - tca * tca <= r2;
}

bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float& t0, float& t1)
{
    const Vector3f l = sphere.m_Center - ray.m_Origin;
    const float tca = Dot(l, ray.m_Direction);
    const float d2 = Dot(l, l);
    const float r2 = sphere.m_Radius * sphere.m_Radius;
    if (tca < 0.0f && d2 > r2)
        return false;
    const float m2 = d2 - tca * tca;
    if (!(m2 <= r2))
        return false;
    const float thc = Sqrt(r2 - m2);
    t0 = tca - thc;
    t1 = tca + thc;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTEnter, float& outTExit)
{
    float tmin = -Vector3f::infinity;
    float tmax = Vector3f::infinity;
    for (int a = 0; a < 3; ++a)
    {
        // A zero direction component gives ±∞; a NaN bound (origin on a slab face of a
        // parallel ray) leaves the interval as it was.
        const float inv = 1.0f / ray.m_Direction[a];
        const float offset = box.m_Center[a] - ray.m_Origin[a];
        const float t1 = (offset + box.m_Extent[a]) * inv;
        const float t2 = (offset - box.m_Extent[a]) * inv;
        if (t2 > t1)
        {
            tmin = FloatMax(t1, tmin);
            tmax = FloatMin(t2, tmax);
        }
        else
        {
            tmin = FloatMax(t2, tmin);
            tmax = FloatMin(t1, tmax);
        }
        if (tmin > tmax || tmax < 0.0f)
            return false;
    }
    outTEnter = tmin;
    outTExit = tmax;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTEnter)
{
    float tExit;
    return IntersectRayAABB(ray, box, outTEnter, tExit);
}

bool IntersectRayAABB(const Ray& ray, const AABB& box)
{
    float tEnter, tExit;
    return IntersectRayAABB(ray, box, tEnter, tExit);
}

// ---------------------------------------------------------------------------
// Spheres and boxes

bool IntersectSphereSphere(const Sphere& a, const Sphere& b)
{
    const float r = a.m_Radius + b.m_Radius;
    return r * r > SqrMagnitude(b.m_Center - a.m_Center);
}

bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b)
{
    const float r = a.m_Radius + b.m_Radius;
    return r * r >= SqrMagnitude(b.m_Center - a.m_Center);
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(Abs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (!(Abs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    }
    return true;
}

bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        if (a.m_Min[i] > b.m_Max[i] || b.m_Min[i] > a.m_Max[i])
            return false;
    }
    return true;
}

bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectAABBAABB(a, b))
        return false;
    out.m_Min = max(a.m_Min, b.m_Min);
    out.m_Max = min(a.m_Max, b.m_Max);
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.m_Center, box) <= sphere.m_Radius * sphere.m_Radius;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, TransformType type, const Sphere& sphere)
{
    const float radius = sphere.m_Radius;
    if ((type & kNonUniformScaleTransform) == 0)
    {
        // Rotation with at most a uniform scale: move the sphere into the box's space.
        const float s = type != 0 ? 1.0f / Magnitude(m.GetColumn3(0)) : 1.0f;
        const Vector3f p = sphere.m_Center - m.GetPosition();
        const Vector3f local = Vector3f(Dot(m.GetColumn3(0), p), Dot(m.GetColumn3(1), p), Dot(m.GetColumn3(2), p)) * (s * s);
        const float localRadius = radius * s;
        return localRadius * localRadius > CalculateSqrDistance(local, box);
    }

    const Vector3f placedCenter = m.MultiplyPoint3(box.m_Center);
    const Vector3f d = sphere.m_Center - placedCenter;
    if (radius * radius > SqrMagnitude(d))
        return true;

    Vector3f axes[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        axes[i] = m.GetColumn3(i);
        lengths[i] = Magnitude(axes[i]);
        if (lengths[i] > 0.0f)
            axes[i] /= lengths[i];
    }

    float skew = 0.0f;
    skew = FloatMax(skew, Abs(Dot(axes[0], axes[1])));
    skew = FloatMax(skew, Abs(Dot(axes[1], axes[2])));
    skew = FloatMax(skew, Abs(Dot(axes[0], axes[2])));

    if (skew > 0.0001f)
    {
        // Skewed axes: the face normals come from the inverse transpose of the basis.
        Matrix4x4f basis;
        basis.SetBasis(axes[0], axes[1], axes[2]);
        Matrix4x4f normals;
        InvertMatrix4x4_General3D(basis.GetPtr(), normals.GetPtr());
        normals.Transpose();

        float largestGap = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            Vector3f n = normals.GetColumn3(i);
            const float length = Magnitude(n);
            n = length > Vector3f::epsilon ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
            const Vector3f halfAxis = m.GetColumn3(i) * box.m_Extent[i];
            const float gap = FloatMax(0.0f, Abs(Dot(n, d)) - Abs(Dot(n, halfAxis)));
            largestGap = FloatMax(largestGap, gap);
        }
        return radius > largestGap;
    }

    float sqrGap = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float gap = FloatMax(0.0f, Abs(Dot(axes[i], d)) - Abs(lengths[i] * box.m_Extent[i]));
        sqrGap += gap * gap;
    }
    return radius * radius > sqrGap;
}

// ---------------------------------------------------------------------------
// Boxes against planes

namespace
{
// True when even the box's most positive corner is below the plane.
inline bool IsOutsidePlane(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const float dist = n.x * c.x + n.y * c.y + n.z * c.z + plane.distance;
    const float absDist = Abs(n.x) * e.x + Abs(n.y) * e.y + Abs(n.z) * e.z;
    return dist + absDist < 0.0f;
}

// Number of bits in a plane mask.
constexpr int kPlaneMaskBits = 32;
}

bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask)
{
    // Bounded walk over the 32 bits, stopping once no higher bit is set; bit 31 is
    // honoured like the others.
    for (int i = 0; i < kPlaneMaskBits && (mask >> i) != 0; ++i)
    {
        if ((mask & (1u << i)) != 0 && IsOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count < 1)
        return true;
    // A mask holds at most 32 planes; longer sets are tested plane by plane, in the
    // same order and with the same result.
    if (count >= kPlaneMaskBits)
        return IntersectAABBPlaneBounds(box, planes, count);
    return IntersectAABBFrustum(box, planes, (1u << count) - 1u);
}

int PrepareOptimizedPlanes(const Plane* planes, int count, math::_float4* out)
{
    if (count < 1)
        return 0;
    for (int g = 0; 4 * g < count; ++g)
    {
        const Plane* lane[4];
        for (int k = 0; k < 4; ++k)
        {
            const int index = 4 * g + k;
            lane[k] = &planes[index < count ? index : count - 1];
        }
        math::_float4* group = out + 4 * g;
        group[0] = math::_float4(lane[0]->normal.x, lane[1]->normal.x, lane[2]->normal.x, lane[3]->normal.x);
        group[1] = math::_float4(lane[0]->normal.y, lane[1]->normal.y, lane[2]->normal.y, lane[3]->normal.y);
        group[2] = math::_float4(lane[0]->normal.z, lane[1]->normal.z, lane[2]->normal.z, lane[3]->normal.z);
        group[3] = math::_float4(lane[0]->distance, lane[1]->distance, lane[2]->distance, lane[3]->distance);
    }
    return (count + 3) & ~3;
}

namespace
{
inline __m128 AbsPS(__m128 v)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}
}

bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const math::_float4* planes, int count)
{
    const __m128 cx = _mm_set1_ps(box.m_Center.x);
    const __m128 cy = _mm_set1_ps(box.m_Center.y);
    const __m128 cz = _mm_set1_ps(box.m_Center.z);
    const __m128 ex = _mm_set1_ps(box.m_Extent.x);
    const __m128 ey = _mm_set1_ps(box.m_Extent.y);
    const __m128 ez = _mm_set1_ps(box.m_Extent.z);
    const __m128 zero = _mm_setzero_ps();

    for (int g = 0; 4 * g < count; ++g)
    {
        const math::_float4* group = planes + 4 * g;
        const __m128 nx = _mm_loadu_ps(&group[0].x);
        const __m128 ny = _mm_loadu_ps(&group[1].x);
        const __m128 nz = _mm_loadu_ps(&group[2].x);
        const __m128 d = _mm_loadu_ps(&group[3].x);

        // Same operation order as the plane-by-plane test.
        __m128 dist = _mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy));
        dist = _mm_add_ps(dist, _mm_mul_ps(nz, cz));
        dist = _mm_add_ps(dist, d);
        __m128 absDist = _mm_add_ps(_mm_mul_ps(AbsPS(nx), ex), _mm_mul_ps(AbsPS(ny), ey));
        absDist = _mm_add_ps(absDist, _mm_mul_ps(AbsPS(nz), ez));

        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_add_ps(dist, absDist), zero)) != 0)
            return false;
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const math::_float4& sphere, const math::_float4* planes, int count)
{
    const __m128 cx = _mm_set1_ps(sphere.x);
    const __m128 cy = _mm_set1_ps(sphere.y);
    const __m128 cz = _mm_set1_ps(sphere.z);
    const __m128 negRadius = _mm_set1_ps(-sphere.w);

    for (int g = 0; 4 * g < count; ++g)
    {
        const math::_float4* group = planes + 4 * g;
        const __m128 nx = _mm_loadu_ps(&group[0].x);
        const __m128 ny = _mm_loadu_ps(&group[1].x);
        const __m128 nz = _mm_loadu_ps(&group[2].x);
        const __m128 d = _mm_loadu_ps(&group[3].x);

        __m128 dist = _mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy));
        dist = _mm_add_ps(dist, _mm_mul_ps(nz, cz));
        dist = _mm_add_ps(dist, d);

        if (_mm_movemask_ps(_mm_cmplt_ps(dist, negRadius)) != 0)
            return false;
    }
    return true;
}

float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count)
{
    const Vector3f p(point.x, point.y, point.z);
    float largest = -Vector3f::infinity;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        if (d < 0.0f)
            largest = FloatMax(largest, d);
    }
    if (largest == -Vector3f::infinity)
        return 0.0f;
    return -largest;
}

// ---------------------------------------------------------------------------
// Triangles, planes and segments

bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
    const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
    Vector3f& outPoint0, Vector3f& outPoint1, bool& outCoplanar)
{
    int coplanar = 0;
    const int result = tri_tri_intersect_with_isectline(a0.GetPtr(), a1.GetPtr(), a2.GetPtr(),
        b0.GetPtr(), b1.GetPtr(), b2.GetPtr(), &coplanar, outPoint0.GetPtr(), outPoint1.GetPtr());
    outCoplanar = coplanar != 0;
    return result != 0;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float vdot = Dot(ray.m_Direction, plane.normal);
    if (Abs(vdot) <= 0.000001f)
        return false;
    const float t = -(Dot(ray.m_Origin, plane.normal) + plane.distance) / vdot;
    outT = t;
    return t > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& p1, const Vector3f& p2, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f v = p2 - p1;
    const float vdot = Dot(v, plane.normal);
    if (Abs(vdot) <= 0.000001f)
        return false;
    const float t = -(Dot(p1, plane.normal) + plane.distance) / vdot;
    // Written so that a NaN parameter fails too.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    outPoint = p1 + v * t;
    return true;
}

bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f& center = sphere.m_Center;
    const float r2 = sphere.m_Radius * sphere.m_Radius;

    if (r2 >= SqrMagnitude(b - center))
        return true;
    if (r2 >= SqrMagnitude(c - center))
        return true;
    if (r2 >= SqrMagnitude(a - center))
        return true;

    // Squared distance from the centre to the triangle a + s·e0 + t·e1 (s, t ≥ 0,
    // s + t ≤ 1) by the seven-region classification.
    const Vector3f e0 = b - a;
    const Vector3f e1 = c - a;
    const Vector3f diff = a - center;
    const float a00 = Dot(e0, e0);
    const float a01 = Dot(e0, e1);
    const float a11 = Dot(e1, e1);
    const float b0 = Dot(diff, e0);
    const float b1 = Dot(diff, e1);
    const float c0 = Dot(diff, diff);
    const float det = Abs(a00 * a11 - a01 * a01);
    float s = a01 * b1 - a11 * b0;
    float t = a01 * b0 - a00 * b1;
    const float denom = a00 - 2.0f * a01 + a11;

    const float atA = c0;                     // (0, 0)
    const float atB = a00 + 2.0f * b0 + c0;   // (1, 0)
    const float atC = a11 + 2.0f * b1 + c0;   // (0, 1)
    auto onEdgeT0 = [&]() { return c0 - b0 * b0 / a00; }; // 0 < s < 1, t = 0
    auto onEdgeS0 = [&]() { return c0 - b1 * b1 / a11; }; // s = 0, 0 < t < 1
    auto general = [&]() { return Abs(s * (a00 * s + a01 * t + 2.0f * b0) + t * (a01 * s + a11 * t + 2.0f * b1) + c0); };

    // Edge s = 0, from the sign of b1.
    auto alongS0 = [&]()
    {
        s = 0.0f;
        if (b1 >= 0.0f)
            return atA;
        if (-b1 >= a11)
            return atC;
        t = -b1 / a11;
        return onEdgeS0();
    };
    // Edge t = 0, from the sign of b0.
    auto alongT0 = [&]()
    {
        t = 0.0f;
        if (b0 >= 0.0f)
            return atA;
        if (-b0 >= a00)
            return atB;
        s = -b0 / a00;
        return onEdgeT0();
    };

    float sqrDistance;
    if (s + t <= det)
    {
        if (s < 0.0f)
        {
            if (t < 0.0f)
                sqrDistance = b0 < 0.0f ? alongT0() : alongS0();
            else
                sqrDistance = alongS0();
        }
        else if (t < 0.0f)
        {
            sqrDistance = alongT0();
        }
        else if (det == 0.0f)
        {
            sqrDistance = kLargestFloat; // degenerate triangle
        }
        else
        {
            s /= det;
            t /= det;
            sqrDistance = general();
        }
    }
    else if (s < 0.0f)
    {
        const float tmp0 = a01 + b0;
        const float tmp1 = a11 + b1;
        if (tmp1 > tmp0)
        {
            const float numer = tmp1 - tmp0;
            if (numer >= denom)
            {
                s = 1.0f;
                t = 0.0f;
                sqrDistance = atB;
            }
            else
            {
                s = numer / denom;
                t = 1.0f - s;
                sqrDistance = general();
            }
        }
        else
        {
            s = 0.0f;
            if (tmp1 <= 0.0f)
                sqrDistance = atC;
            else if (b1 >= 0.0f)
                sqrDistance = atA;
            else
            {
                t = -b1 / a11;
                sqrDistance = onEdgeS0();
            }
        }
    }
    else if (t < 0.0f)
    {
        const float tmp0 = a01 + b1;
        const float tmp1 = a00 + b0;
        if (tmp1 > tmp0)
        {
            const float numer = tmp1 - tmp0;
            if (numer >= denom)
            {
                t = 1.0f;
                s = 0.0f;
                sqrDistance = atC;
            }
            else
            {
                t = numer / denom;
                s = 1.0f - t;
                sqrDistance = general();
            }
        }
        else
        {
            t = 0.0f;
            if (tmp1 <= 0.0f)
                sqrDistance = atB;
            else if (b0 >= 0.0f)
                sqrDistance = atA;
            else
            {
                s = -b0 / a00;
                sqrDistance = onEdgeT0();
            }
        }
    }
    else
    {
        const float numer = a11 + b1 - a01 - b0;
        if (numer <= 0.0f)
        {
            s = 0.0f;
            t = 1.0f;
            sqrDistance = atC;
        }
        else if (numer >= denom)
        {
            s = 1.0f;
            t = 0.0f;
            sqrDistance = atB;
        }
        else
        {
            s = numer / denom;
            t = 1.0f - s;
            sqrDistance = general();
        }
    }

    return r2 >= sqrDistance;
}

#pragma once

#include <cstdint>

#include "Runtime/Math/TransformType.h"

// Overlap and hit tests between rays, segments, planes, triangles, spheres and boxes.
// Strict tests do not count touching volumes as intersecting; inclusive ones do.
// Plane tests treat the non-negative side of a plane as inside.

class AABB;
class MinMaxAABB;
class Matrix4x4f;
class Plane;
class Ray;
class Sphere;
class Vector3f;
class Vector4f;
namespace math { struct _float4; }

/// Möller–Trumbore; both faces are hit, edges and vertices count.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
/// As above; outT (the distance along the ray) is written on a hit only.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);

/// Ray against sphere; the ray's direction must be of unit length.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
/// As above with the entry and exit distances, written on a hit only (t0 < 0 from inside).
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere, float& t0, float& t1);

/// Slab test; tEnter is negative when the origin lies in the box.
bool IntersectRayAABB(const Ray& ray, const AABB& box);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTEnter);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outTEnter, float& outTExit);

bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectSphereSphereInclusive(const Sphere& a, const Sphere& b);

bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
/// Inclusive.
bool IntersectAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b);
/// Inclusive; on overlap writes the overlap box, otherwise leaves out untouched.
bool IntersectionAABBAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);

/// A box given in the local space of m against a world-space sphere; strict.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, TransformType type, const Sphere& sphere);

/// The box against the planes whose bit is set in mask (bit i selects planes[i]).
bool IntersectAABBFrustum(const AABB& box, const Plane* planes, uint32_t mask);
/// The box against exactly six planes.
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
/// The box against the first count planes; true for count < 1.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);

/// Regroups the planes by four for the four-at-a-time tests: per group the normals' x,
/// y, z and the distances, a short last group padded with the last plane. out needs
/// room for count rounded up to a multiple of 4 vectors, which is what is returned
/// (0 for count < 1, writing nothing).
int PrepareOptimizedPlanes(const Plane* planes, int count, math::_float4* out);
/// The box against prepared planes, four at a time.
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const math::_float4* planes, int count);
/// A sphere (centre in x, y, z; radius in w) against prepared planes, four at a time.
bool IntersectSpherePlaneBoundsOptimized(const math::_float4& sphere, const math::_float4* planes, int count);

/// 0 when the point (x, y, z) is inside every plane; else the smallest distance by
/// which it lies outside one of the planes it is outside of.
float PointDistanceToFrustum(const Vector4f& point, const Plane* planes, int count);

/// The box against the first count planes, in order (any count).
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

/// Triangle (a0, a1, a2) against (b0, b1, b2). The segment is written only for an
/// intersection of triangles that are not coplanar.
bool IntersectTriTri(const Vector3f& a0, const Vector3f& a1, const Vector3f& a2,
    const Vector3f& b0, const Vector3f& b1, const Vector3f& b2,
    Vector3f& outPoint0, Vector3f& outPoint1, bool& outCoplanar);

/// Distance along the ray to the plane, written unless the ray is parallel to it
/// (|direction·normal| ≤ 1e-6); true when it is positive.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
/// The point where the segment from p1 to p2 crosses the plane, end points included.
bool IntersectSegmentPlane(const Vector3f& p1, const Vector3f& p2, const Plane& plane, Vector3f& outPoint);

/// Inclusive sphere-triangle overlap.
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& a, const Vector3f& b, const Vector3f& c);

#include <gtest/gtest.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/LightHull.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/Geometry/ProjectedArea.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"
#include "Runtime/Math/Vector2.h"

using mathtest::Near;

namespace
{
const Vector3f kClipCube[8] = {
    Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
    Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};

// Clip-to-world of a camera at the origin looking down −z.
Matrix4x4f PerspectiveClipToWorld(float fov, float zNear, float zFar)
{
    Matrix4x4f projection;
    projection.SetPerspective(fov, 1.0f, zNear, zFar);
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(projection.GetPtr(), inverse.GetPtr());
    return inverse;
}
}

TEST(Frustum, FrustumPointsAndPortions)
{
    Vector3f points[8];
    GetFrustumPoints(Matrix4x4f::identity, points);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(points[i], kClipCube[i]) << i;

    // A perspective frustum: near corners at z = −1, far corners at z = −10.
    GetFrustumPoints(PerspectiveClipToWorld(90, 1, 10), points);
    EXPECT_TRUE(Near(points[0], Vector3f(-1, -1, -1), 1e-4f));
    EXPECT_TRUE(Near(points[6], Vector3f(10, 10, -10), 1e-3f));

    // A corner whose w comes out 0 becomes the origin.
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(3, 0) = 1.0f; // w = x + 1: 0 for the corners at x = −1
    GetFrustumPoints(flat, points);
    EXPECT_EQ(points[0], Vector3f(0, 0, 0));
    EXPECT_TRUE(Near(points[1], Vector3f(0.5f, -0.5f, -0.5f)));

    Vector3f portion[8];
    GetFrustumPortion(kClipCube, 0.0f, 1.0f, portion);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(portion[i], kClipCube[i]);
    GetFrustumPortion(kClipCube, 0.5f, 0.5f, portion);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(portion[i].z, 0.0f);
    GetFrustumPortion(kClipCube, 0.25f, 0.75f, portion);
    EXPECT_FLOAT_EQ(portion[2].z, -0.5f);
    EXPECT_FLOAT_EQ(portion[6].z, 0.5f);
}

TEST(Frustum, BoundingSpheres)
{
    Vector3f center;
    float radius;

    // A perspective slice: the sphere over the far diagonal (corners 5 and 7) holds the
    // near corners 0 and 3.
    Vector3f slice[8];
    GetFrustumPoints(PerspectiveClipToWorld(90, 1, 10), slice);
    CalculateBoundingSphereFromFrustumPoints(slice, center, radius);
    EXPECT_TRUE(Near(center, (slice[5] + slice[7]) * 0.5f, 1e-3f));
    EXPECT_NEAR(radius, Magnitude(slice[5] - center), 1e-4f);

    // Otherwise the sphere over corners 0 and 3, when it holds 5 and 7.
    Vector3f wideNear[8];
    for (Vector3f& p : wideNear)
        p = Vector3f(0, 0, 0);
    wideNear[0] = Vector3f(0, -10, 0);
    wideNear[3] = Vector3f(0, 10, 0);
    wideNear[5] = Vector3f(1, 0, 0);
    wideNear[7] = Vector3f(-1, 0, 1);
    CalculateBoundingSphereFromFrustumPoints(wideNear, center, radius);
    EXPECT_EQ(center, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(radius, 10.0f);

    // Else the sphere through all four corners (the clip cube fits neither diagonal).
    CalculateBoundingSphereFromFrustumPoints(kClipCube, center, radius);
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(Magnitude(kClipCube[i] - center), radius, 1e-4f) << i;
}

TEST(Frustum, SphereFromFourPoints)
{
    const Vector3f c(1, 2, 3);
    const Vector3f points[4] = {c + Vector3f(2, 0, 0), c + Vector3f(0, 2, 0), c + Vector3f(0, 0, 2), c + Vector3f(-2, 0, 0)};
    Vector3f center;
    float radius;
    CalculateSphereFrom4Points(points, center, radius);
    EXPECT_TRUE(Near(center, c, 1e-4f));
    EXPECT_NEAR(radius, 2.0f, 1e-4f);

    // Coplanar points have no circumscribed sphere: a finite sphere that holds them all.
    const Vector3f flat[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)};
    CalculateSphereFrom4Points(flat, center, radius);
    EXPECT_TRUE(IsFinite(center));
    EXPECT_TRUE(IsFinite(radius));
    for (const Vector3f& p : flat)
        EXPECT_LE(Magnitude(p - center), radius + 1e-5f);
}

TEST(Frustum, SpotLightBounds)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    SpotLightBounds bounds;
    CalculateSpotLightBounds(10, 2, m, bounds); // far radius 5
    EXPECT_EQ(bounds.points[0], Vector3f(1, 2, 3));
    EXPECT_EQ(bounds.points[1], Vector3f(-4, -3, 13));
    EXPECT_EQ(bounds.points[2], Vector3f(6, -3, 13));
    EXPECT_EQ(bounds.points[3], Vector3f(6, 7, 13));
    EXPECT_EQ(bounds.points[4], Vector3f(-4, 7, 13));
}

TEST(PolygonClipping, ClipPolysByPlane)
{
    const Plane plane(Vector3f(1, 0, 0), 0); // keeps x ≥ 0
    const Vector3f front[3] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)};
    const Vector3f behind[3] = {Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)};
    Vector3f out[kMaxClipPolygonVertices];
    Vector3f cuts[kMaxClipPolygonVertices];
    uint8_t outCount = 9, cutCount = 0;

    EXPECT_TRUE(ClipPolysByPlane(3, front, plane, outCount, out, cutCount, cuts));
    ASSERT_EQ(outCount, 3);
    EXPECT_EQ(out[0], front[1]); // starting from vertex 1
    EXPECT_EQ(out[1], front[2]);
    EXPECT_EQ(out[2], front[0]);
    EXPECT_EQ(cutCount, 0);

    EXPECT_FALSE(ClipPolysByPlane(3, behind, plane, outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolysByPlane(2, front, plane, outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, 0);

    // A square straddling the plane: cut on two edges, cut points appended.
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    cutCount = 1;
    cuts[0] = Vector3f(7, 7, 7);
    EXPECT_TRUE(ClipPolysByPlane(4, square, plane, outCount, out, cutCount, cuts));
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], Vector3f(1, -1, 0));
    EXPECT_EQ(out[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out[3], Vector3f(0, 1, 0));
    ASSERT_EQ(cutCount, 3);
    EXPECT_EQ(cuts[0], Vector3f(7, 7, 7));
    EXPECT_EQ(cuts[1], Vector3f(0, -1, 0));
    EXPECT_EQ(cuts[2], Vector3f(0, 1, 0));
}

TEST(PolygonClipping, ClipPolysByPlaneStopsAtTheByteLimit)
{
    // A zig-zag crossing the plane on every edge would make more than 255 points.
    Vector3f zigzag[250];
    for (int i = 0; i < 250; ++i)
        zigzag[i] = Vector3f(i % 2 ? 1.0f : -1.0f, float(i), 0);
    Vector3f out[kMaxClipPolygonVertices + 1];
    Vector3f cuts[kMaxClipPolygonVertices + 1];
    out[kMaxClipPolygonVertices] = cuts[kMaxClipPolygonVertices] = Vector3f(5, 5, 5);
    uint8_t outCount = 0, cutCount = 200;
    EXPECT_TRUE(ClipPolysByPlane(250, zigzag, Plane(Vector3f(1, 0, 0), 0), outCount, out, cutCount, cuts));
    EXPECT_EQ(outCount, kMaxClipPolygonVertices);
    EXPECT_EQ(cutCount, kMaxClipPolygonVertices);
    EXPECT_EQ(out[kMaxClipPolygonVertices], Vector3f(5, 5, 5));
    EXPECT_EQ(cuts[kMaxClipPolygonVertices], Vector3f(5, 5, 5));
}

TEST(PolygonClipping, ClipPolygonAgainstPlane)
{
    const Plane plane(Vector3f(1, 0, 0), 0);
    int8_t sides[8];
    Vector3f out[8];

    // Vertices within ±0.001 are kept as they are.
    const Vector3f nearPlane[3] = {Vector3f(-0.0005f, 0, 0), Vector3f(1, 0, 0), Vector3f(-0.0009f, 1, 0)};
    ASSERT_EQ(ClipPolygonAgainstPlane(3, nearPlane, plane, sides, out), 3);
    EXPECT_EQ(out[0], nearPlane[0]);
    EXPECT_EQ(sides[0], 0);

    // A polygon in the plane is copied whole; one wholly behind gives nothing.
    const Vector3f inPlane[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    EXPECT_EQ(ClipPolygonAgainstPlane(3, inPlane, plane, sides, out), 3);
    const Vector3f behind[3] = {Vector3f(-1, 0, 0), Vector3f(-1, 1, 0), Vector3f(0, 0, 1)};
    EXPECT_EQ(ClipPolygonAgainstPlane(3, behind, plane, sides, out), 0);

    // A square straddling the plane.
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    ASSERT_EQ(ClipPolygonAgainstPlane(4, square, plane, sides, out), 4);
    EXPECT_EQ(out[0], Vector3f(0, -1, 0));
    EXPECT_EQ(out[1], Vector3f(1, -1, 0));
    EXPECT_EQ(out[2], Vector3f(1, 1, 0));
    EXPECT_EQ(out[3], Vector3f(0, 1, 0));
}

TEST(LightHull, CalcHullBoundsClampsOnlyXAndY)
{
    // One quad, wider than the clip square and deep in z, clipped to x ≥ 1.
    const Vector3f quad[4] = {Vector3f(-3, -3, 5), Vector3f(3, -3, 5), Vector3f(3, 3, -7), Vector3f(-3, 3, -7)};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    CalcHullBounds(quad, counts, 1, Plane(Vector3f(1, 0, 0), 3), Matrix4x4f::identity, bounds);
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, -1, -7));
    EXPECT_EQ(bounds.m_Max, Vector3f(1, 1, 5));
    MinMaxAABB clipped;
    CalcHullBounds(quad, counts, 1, Plane(Vector3f(1, 0, 0), -1), Matrix4x4f::identity, clipped);
    EXPECT_EQ(clipped.m_Min, Vector3f(1, -1, -7));
    EXPECT_EQ(clipped.m_Max, Vector3f(1, 1, 5));

    // The bounds are grown, not reset; a plane that removes everything adds nothing.
    MinMaxAABB grown(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.6f, 0.6f, 0.6f));
    CalcHullBounds(quad, counts, 1, Plane(Vector3f(1, 0, 0), -10), Matrix4x4f::identity, grown);
    EXPECT_EQ(grown.m_Min, Vector3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(grown.m_Max, Vector3f(0.6f, 0.6f, 0.6f));

    // Several polygons, stored one after another, with a perspective divide.
    const Vector3f two[7] = {Vector3f(0, 0, 0), Vector3f(0.5f, 0, 0), Vector3f(0, 0.5f, 0),
        Vector3f(0, 0, 0), Vector3f(0.2f, 0, 0), Vector3f(0.2f, -0.4f, 0), Vector3f(0, -0.4f, 0)};
    const uint8_t twoCounts[2] = {3, 4};
    Matrix4x4f halve = Matrix4x4f::identity;
    halve.Get(3, 3) = 2.0f;
    MinMaxAABB projected;
    CalcHullBounds(two, twoCounts, 2, Plane(Vector3f(0, 0, 1), 1), halve, projected);
    EXPECT_EQ(projected.m_Min, Vector3f(0, -0.2f, 0));
    EXPECT_EQ(projected.m_Max, Vector3f(0.25f, 0.25f, 0));
}

TEST(LightHull, FocusedHullInsideTheBoundsExtrudesTowardsTheLight)
{
    // A frustum slice wholly inside the scene bounds; light shining down −y.
    Vector3f frustum[8];
    for (int i = 0; i < 8; ++i)
        frustum[i] = kClipCube[i] * 0.5f;
    const MinMaxAABB scene(Vector3f(-4, -4, -4), Vector3f(4, 4, 4));
    dynamic_array<Vector3f> hull;
    CalculateFocusedLightHull(frustum, Vector3f(0, -1, 0), scene, hull);

    // Each of the 24 quad corners, followed by its point on the top face y = 4.
    ASSERT_EQ(hull.size(), 48u);
    EXPECT_GE(hull.capacity(), 48u);
    for (size_t i = 0; i < hull.size(); i += 2)
    {
        EXPECT_TRUE(MinMaxAABB(Vector3f(-0.5f, -0.5f, -0.5f), Vector3f(0.5f, 0.5f, 0.5f)).IsInside(hull[i]));
        EXPECT_EQ(hull[i + 1], Vector3f(hull[i].x, 4, hull[i].z));
    }
}

TEST(LightHull, FocusedHullIsCutByTheSceneBounds)
{
    // Half of the cube sticks out above y = 0.
    const MinMaxAABB scene(Vector3f(-4, -4, -4), Vector3f(4, 0, 4));
    dynamic_array<Vector3f> hull;
    hull.push_back(Vector3f(42, 42, 42)); // existing contents are kept
    CalculateFocusedLightHull(kClipCube, Vector3f(0, 0, -1), scene, hull);
    // The bottom quad (4 points), the four cut side quads (4 each) and the polygon
    // closing the cut (2 points per side quad), each point with its extruded point.
    ASSERT_EQ(hull.size(), 1u + 2u * (4u + 16u + 8u));
    EXPECT_EQ(hull[0], Vector3f(42, 42, 42));
    bool sawCut = false;
    for (size_t i = 1; i < hull.size(); ++i)
    {
        EXPECT_LE(hull[i].y, 0.0f);
        sawCut |= hull[i].y == 0.0f;
        if (hull[i].z == 4.0f)
            continue; // an extruded point on the far face, towards the light
        EXPECT_TRUE(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 0, 1)).IsInside(hull[i]));
    }
    EXPECT_TRUE(sawCut);
}

TEST(LightHull, FocusedHullOutsideTheBoundsGivesNoPoints)
{
    const MinMaxAABB scene(Vector3f(10, 10, 10), Vector3f(20, 20, 20));
    dynamic_array<Vector3f> hull;
    CalculateFocusedLightHull(kClipCube, Vector3f(0, -1, 0), scene, hull);
    EXPECT_EQ(hull.size(), 0u);

    // The light along x: the y and z slabs are parallel, the ray leaves through x = −4.
    const MinMaxAABB box(Vector3f(-4, -4, -4), Vector3f(4, 4, 4));
    Vector3f frustum[8];
    for (int i = 0; i < 8; ++i)
        frustum[i] = kClipCube[i] * 0.5f;
    CalculateFocusedLightHull(frustum, Vector3f(1, 0, 0), box, hull);
    ASSERT_EQ(hull.size(), 48u);
    for (size_t i = 0; i < hull.size(); i += 2)
        EXPECT_EQ(hull[i + 1], Vector3f(-4, hull[i].y, hull[i].z));
}

TEST(ProjectedArea, TriangleAreas)
{
    EXPECT_FLOAT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)), -0.5f);
    EXPECT_FLOAT_EQ(SignedTriangleArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)), 0.5f);
    EXPECT_FLOAT_EQ(SignedTriangleArea2D(Vector3f(0, 0, 5), Vector3f(2, 0, 9), Vector3f(0, 2, 1)), -2.0f);
    EXPECT_FLOAT_EQ(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(0, 0, 4)), 6.0f);
}

TEST(ProjectedArea, BoxAreas)
{
    // The unit cube seen along z: the front and back faces each cover 1, the side faces nothing.
    Vector3f cube[8];
    AABB(Vector3f(0.5f, 0.5f, 0.5f), Vector3f(0.5f, 0.5f, 0.5f)).CalculateVertices(cube);
    EXPECT_FLOAT_EQ(CalculateProjectedBoxArea2D(cube), 2.0f);

    // Radial projection: with a = 0 and b = 1 the ...2 form only scales by `scale`.
    EXPECT_FLOAT_EQ(CalculateBoxAreaRadialFrustum2(cube, 0, 1, 2), 8.0f);
    const Vector3f tri[3] = {Vector3f(0, 0, -1), Vector3f(1, 0, -1), Vector3f(0, 1, -1)};
    EXPECT_FLOAT_EQ(CalculateTriangleAreaRadialFrustum2(tri, 0, 1, 2), 2.0f);

    // With a 90° field of view k = 1: a = (n + f)/(f − n), b = 2nf/(f − n).
    const float n = 1, f = 3, a = (n + f) / (f - n), b = 2 * n * f / (f - n);
    EXPECT_NEAR(CalculateTriangleAreaRadialFrustum(tri, 90, n, f, 4), CalculateTriangleAreaRadialFrustum2(tri, a, b, 2), 1e-5f);
    EXPECT_NEAR(CalculateBoxAreaRadialFrustum(cube, 90, n, f, 4), CalculateBoxAreaRadialFrustum2(cube, a, b, 2), 1e-5f);
    // Equal near and far: nothing can be seen.
    EXPECT_EQ(CalculateTriangleAreaRadialFrustum(tri, 90, 2, 2, 4), 0.0f);
    EXPECT_EQ(CalculateBoxAreaRadialFrustum(cube, 90, 2, 2, 4), 0.0f);

    // Inputs are not modified.
    EXPECT_EQ(tri[1], Vector3f(1, 0, -1));
}

TEST(ProjectedArea, TriangleAreaRotationless)
{
    // A triangle of area 2 facing a viewer 4 away along its normal, 90° field of view.
    const Vector3f tri[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)};
    const Vector3f centroid(2.0f / 3, 2.0f / 3, 0);
    const float s = std::sin(kPI / 4);
    EXPECT_NEAR(CalculateTriangleAreaRotationless(tri, kPI / 2, 1, 1, centroid + Vector3f(0, 0, 4)), 2 * s * s / 4, 1e-6f);
    // Edge on: no area.
    EXPECT_NEAR(CalculateTriangleAreaRotationless(tri, kPI / 2, 1, 1, centroid + Vector3f(4, 0, 0)), 0.0f, 1e-7f);
}

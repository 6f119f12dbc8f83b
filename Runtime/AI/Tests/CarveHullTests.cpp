// Carve hulls of boxes and capsules: side planes from the pushed-out outline, caps along the shape's up
// direction, horizontal caps for tilted shapes; the polygon split, polyline simplification and the wire view.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/Carving/CarveHulls.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/Tests/CarveTestSupport.h"

namespace
{
// The index is printed on failure and tells which plane of the hull differs. A point p is inside a
// plane when dot(normal, p) + distance is at most 0.
void ExpectHullPlane(const Plane& plane, const Vector3f& normal, float distance, int index)
{
    EXPECT_NEAR(normal.x, plane.normal.x, 1e-5f) << index;
    EXPECT_NEAR(normal.y, plane.normal.y, 1e-5f) << index;
    EXPECT_NEAR(normal.z, plane.normal.z, 1e-5f) << index;
    EXPECT_NEAR(distance, plane.distance, 1e-4f) << index;
}
} // namespace

TEST(CarveHulls, AxisAlignedBoxGivesSidesThenCaps)
{
    const NavMeshCarveData box = MakeBoxRecord(Vector3f(3, 1, -2), Vector3f(2, 0.5f, 1));
    dynamic_array<Plane> hull(kMemTempAlloc);
    ASSERT_TRUE(CalculateBoxHull(hull, box, Vector3f(0, 0, 0), 1.5f, 0.25f));
    ASSERT_EQ(6u, hull.size());
    // The box spans x 1 to 5, so widened by 0.25 it starts at 0.75: -x + 0.75 <= 0. The opposite
    // side, hull[2], ends at 5.25.
    ExpectHullPlane(hull[0], Vector3f(-1, 0, 0), 0.75f, 0);
    ExpectHullPlane(hull[1], Vector3f(0, 0, 1), 0.75f, 1);
    ExpectHullPlane(hull[2], Vector3f(1, 0, 0), -5.25f, 2);
    ExpectHullPlane(hull[3], Vector3f(0, 0, -1), -3.25f, 3);
    // The box's bottom is at 1 - 0.5 = 0.5, and 1.5 lower gives y >= -1. The top stays at 1.5.
    ExpectHullPlane(hull[4], Vector3f(0, -1, 0), -1.0f, 4);
    ExpectHullPlane(hull[5], Vector3f(0, 1, 0), -1.5f, 5);

    dynamic_array<Vector3f> lines(kMemTempAlloc);
    CalculateHullWireMesh(lines, box, 1.5f, 0.25f);
    // Six faces with four edges each, two end points per edge: 48 points. An edge shared by two
    // faces is therefore present twice.
    EXPECT_EQ(6u * 4u * 2u, lines.size());
    // Every wire point lies on the hull's boundary.
    for (const Vector3f& p : lines)
    {
        // The largest signed distance is 0 exactly when a point lies on at least one plane and
        // outside none. The start value is below any distance expected here.
        float largest = -1e9f;
        for (const Plane& plane : hull)
            largest = std::max(largest, plane.GetDistanceToPoint(p));
        EXPECT_NEAR(0.0f, largest, 1e-4f);
    }

    // The hull is relative to the origin, and the array is reused (emptied first).
    ASSERT_TRUE(CalculateBoxHull(hull, box, Vector3f(3, 1, -2), 1.5f, 0.25f));
    ASSERT_EQ(6u, hull.size());
    ExpectHullPlane(hull[0], Vector3f(-1, 0, 0), -2.25f, 0); // x = 0.75 - 3

    NavMeshCarveData unknown = box;
    unknown.m_Shape = 7;
    // The array still holds the 48 points from above, which would hide whether the unknown shape
    // added none.
    lines.clear();
    CalculateHullWireMesh(lines, unknown, 1.5f, 0.25f);
    EXPECT_TRUE(lines.empty());
}

// A tilted box has eight planes: four vertical sides, two caps across its up direction and two
// horizontal caps that limit its height.
TEST(CarveHulls, TiltedBoxesGetHorizontalCapsAndCubesNever)
{
    const float angle = 30.0f * 3.14159265f / 180.0f;
    NavMeshCarveData box =
        MakeBoxRecord(Vector3f(0, 0, 0), Vector3f(2, 0.5f, 0.5f), Vector3f(std::cos(angle), std::sin(angle), 0),
                      Vector3f(-std::sin(angle), std::cos(angle), 0), Vector3f(0, 0, 1));
    dynamic_array<Plane> hull(kMemTempAlloc);
    ASSERT_TRUE(CalculateBoxHull(hull, box, Vector3f(0, 0, 0), 2.0f, 0.5f));
    ASSERT_EQ(8u, hull.size());
    // The expected up direction, a unit vector about 21.8 degrees from vertical. It is not the
    // box's own y axis, which is tilted by 30 degrees.
    const Vector3f v(-0.3711f, 0.9286f, 0.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(0.0f, hull[k].normal.y) << k;
    EXPECT_NEAR(-v.x, hull[4].normal.x, 1e-3f);
    EXPECT_NEAR(-v.y, hull[4].normal.y, 1e-3f);
    EXPECT_NEAR(v.x, hull[5].normal.x, 1e-3f);
    EXPECT_NEAR(v.y, hull[5].normal.y, 1e-3f);
    // The horizontal caps come from the record's bounds: the lower one sits 2 below the minimum y,
    // the upper one at the maximum.
    ExpectHullPlane(hull[6], Vector3f(0, -1, 0), box.m_Bounds.m_Min.y - 2.0f, 6);
    ExpectHullPlane(hull[7], Vector3f(0, 1, 0), -box.m_Bounds.m_Max.y, 7);

    // Three equal extents: the up direction stays (0, 1, 0) however the cube turns.
    const float c = std::sqrt(0.5f);
    const NavMeshCarveData cube = MakeBoxRecord(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(c, c, 0),
                                                Vector3f(-c, c, 0), Vector3f(0, 0, 1));
    ASSERT_TRUE(CalculateBoxHull(hull, cube, Vector3f(0, 0, 0), 2.0f, 0.5f));
    EXPECT_EQ(0.0f, hull[hull.size() - 1].normal.x);
    EXPECT_EQ(1.0f, hull[hull.size() - 1].normal.y);
    // Counts the planes that are not vertical. Two means a single pair of caps, so the turned cube
    // got no extra horizontal pair.
    int horizontal = 0;
    for (const Plane& plane : hull)
        horizontal += plane.normal.y != 0.0f;
    EXPECT_EQ(2, horizontal);

    // A cube of half size 1: the mitred corners give x, z = ±1.5 and caps at -3 and 1.
    const NavMeshCarveData unit = MakeBoxRecord(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ASSERT_TRUE(CalculateBoxHull(hull, unit, Vector3f(0, 0, 0), 2.0f, 0.5f));
    ASSERT_EQ(6u, hull.size());
    ExpectHullPlane(hull[4], Vector3f(0, -1, 0), -3.0f, 4);
    ExpectHullPlane(hull[5], Vector3f(0, 1, 0), -1.0f, 5);

    // Zero extents project onto one point: no hull.
    const NavMeshCarveData point = MakeBoxRecord(Vector3f(1, 1, 1), Vector3f(0, 0, 0));
    // The hull still has six planes from the cube, so this also checks that a failed call leaves
    // the array empty.
    EXPECT_FALSE(CalculateBoxHull(hull, point, Vector3f(0, 0, 0), 2.0f, 0.5f));
    EXPECT_TRUE(hull.empty());
}

TEST(CarveHulls, CapsuleGetsAnOctagonAndPoleCaps)
{
    NavMeshCarveData capsule = MakeBoxRecord(Vector3f(0, 0, 0), Vector3f(0.4f, 0.4f, 0.4f));
    // The record is built as a box and then switched to shape 0, the capsule; its extents stay
    // 0.4.
    capsule.m_Shape = 0;
    dynamic_array<Plane> hull(kMemTempAlloc);
    ASSERT_TRUE(CalculateCapsuleHull(hull, capsule, Vector3f(0, 0, 0), 2.0f, 0.5f));
    ASSERT_EQ(10u, hull.size());
    // 1.0823922 is 1 / cos(22.5 degrees), the ratio of an octagon's corner radius to its inner
    // radius. With corners at R, about 0.433, the octagon's edges touch the circle of radius 0.4
    // instead of cutting into it. The caps are expected at R as well.
    const float R = 0.4f * 1.0823922f;
    ExpectHullPlane(hull[8], Vector3f(0, -1, 0), -R - 2.0f, 8);
    ExpectHullPlane(hull[9], Vector3f(0, 1, 0), -R, 9);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(0.0f, hull[k].normal.y);
}

// The split returns 0 when the plane cuts, -1 when the polygon is wholly on the negative side and
// 1 when it is wholly on the positive side. After a cut, out holds the negative part.
TEST(CarveHulls, SplitAndSimplify)
{
    dynamic_array<Vector3f> square(kMemTempAlloc), out(kMemTempAlloc);
    square.push_back(Vector3f(0, 0, 0));
    square.push_back(Vector3f(2, 0, 0));
    square.push_back(Vector3f(2, 0, 2));
    square.push_back(Vector3f(0, 0, 2));
    const Plane xAtMostOne(Vector3f(1, 0, 0), -1.0f);
    ASSERT_EQ(0, SplitPolyByPlane(out, square, xAtMostOne));
    ASSERT_EQ(4u, out.size());
    for (const Vector3f& p : out)
        EXPECT_LE(p.x, 1.0f);
    // The square's x runs from 0 to 2, so its distances are -5 to -3 here and 5 to 7 in the next
    // call.
    EXPECT_EQ(-1, SplitPolyByPlane(out, square, Plane(Vector3f(1, 0, 0), -5.0f)));
    EXPECT_EQ(1, SplitPolyByPlane(out, square, Plane(Vector3f(1, 0, 0), 5.0f)));

    dynamic_array<Vector3f> triangle(kMemTempAlloc);
    triangle.push_back(Vector3f(1, 0, 0));
    triangle.push_back(Vector3f(2, 0, 0));
    triangle.push_back(Vector3f(2, 0, 1));
    // Only the first corner touches the plane and the others are at distance 1. The result is
    // still 0, but out is a single point, so callers cannot take 0 to mean a usable polygon.
    ASSERT_EQ(0, SplitPolyByPlane(out, triangle, xAtMostOne));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(1.0f, out[0].x);

    // Larger than the fixed distance buffer: the cut still happens.
    dynamic_array<Vector3f> ring(kMemTempAlloc);
    for (int k = 0; k < 40; ++k)
    {
        const float a = -2.0f * 3.14159265f * (float)k / 40.0f;
        ring.push_back(Vector3f(std::cos(a), 0, std::sin(a)));
    }
    ASSERT_EQ(0, SplitPolyByPlane(out, ring, Plane(Vector3f(1, 0, 0), 0.0f)));
    // The points k = 11 to 29 lie strictly on the negative side, which makes 19; the cut has to
    // add at least one more.
    EXPECT_GT(out.size(), 19u);

    dynamic_array<Vector2f> thin(kMemTempAlloc);
    thin.push_back(Vector2f(0, 0));
    thin.push_back(Vector2f(1, 0.1f));
    thin.push_back(Vector2f(2, 0));
    // The middle point is 0.1 away from the line between the ends, less than the tolerance of 0.2,
    // so just the ends remain.
    SimplifyPolyline(thin, 0.2f);
    EXPECT_EQ(2u, thin.size());

    dynamic_array<Vector2f> edged(kMemTempAlloc);
    const Vector2f points[] = { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 2, 2 }, { 2, 0 } };
    for (const Vector2f& p : points)
        edged.push_back(p);
    // The point (0, 1) lies exactly on the line from (0, 0) to (0, 2). A tolerance of 0 keeps even
    // this deviation of 0; the smallest positive tolerance tried below drops it and keeps the four
    // corners.
    SimplifyPolyline(edged, 0.0f);
    EXPECT_EQ(5u, edged.size());
    SimplifyPolyline(edged, 1e-3f);
    EXPECT_EQ(4u, edged.size());
}

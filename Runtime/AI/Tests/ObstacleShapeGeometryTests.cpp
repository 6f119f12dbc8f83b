// Obstacle shapes cut to an agent's height range: capsule fitting, slab points of a box, the hull's order, the
// circle against a hull and the clipped capsule's three cases.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/Crowd/ObstacleShapes.h"

namespace
{
void ShapeTestBoxCorners(float* corners, const Vector3f& min, const Vector3f& max)
{
    for (int k = 0; k < 8; ++k)
    {
        corners[k * 3 + 0] = (k & 1) ? max.x : min.x;
        corners[k * 3 + 1] = (k & 2) ? max.y : min.y;
        corners[k * 3 + 2] = (k & 4) ? max.z : min.z;
    }
}

dynamic_array<Vector2f> ShapeTestPoints(std::initializer_list<Vector2f> list)
{
    dynamic_array<Vector2f> out(kMemTempAlloc);
    for (const Vector2f& p : list)
        out.push_back(p);
    return out;
}
} // namespace

TEST(ObstacleShapeGeometry, FitCapsuleToExtents)
{
    struct Case
    {
        Vector3f extents;
        float radius, halfHeight;
    };
    const Case cases[] = { { Vector3f(0.5f, 0.4f, 0.3f), 0.5f, 0.0f }, { Vector3f(0.2f, 1.0f, 0.3f), 0.3f, 0.7f } };
    for (const Case& c : cases)
    {
        float r = -1.0f, h = -1.0f;
        FitCapsuleToExtents(&r, &h, c.extents.GetPtr());
        EXPECT_FLOAT_EQ(c.radius, r);
        EXPECT_FLOAT_EQ(c.halfHeight, h);
    }
}

TEST(ObstacleShapeGeometry, SlabPointsAreStrictAndTheHullStartsAtTheSmallestPoint)
{
    // Corners exactly on the slab planes and no edge strictly crossing them: nothing.
    float corners[24];
    ShapeTestBoxCorners(corners, Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    float penetration = -1.0f;
    const float centre[3] = { 1, 0, 1 };
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedBox(&penetration, corners, centre, 0.5f, 0.0f, 2.0f));
    EXPECT_EQ(0.0f, penetration);
    float segments[13 * 4], hull[13 * 2];
    EXPECT_EQ(0, CalculateExpandedClippedBoxConvexHull(segments, hull, corners, 0.0f, 2.0f, 0.5f));

    // A box standing through the lower plane: the edge points at minY make the square, clockwise from (0, 0).
    ShapeTestBoxCorners(corners, Vector3f(0, -1, 0), Vector3f(2, 1, 2));
    ASSERT_EQ(4, CalculateExpandedClippedBoxConvexHull(segments, hull, corners, 0.0f, 3.0f, 0.5f));
    const float expected[8] = { 0, 0, 0, 2, 2, 2, 2, 0 };
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(expected[k], hull[k]) << k;
    // The first segment, (0,0)-(0,2), moves out to x = -0.5.
    EXPECT_FLOAT_EQ(-0.5f, segments[0]);
    EXPECT_FLOAT_EQ(-0.5f, segments[2]);
    float points3[13 * 3];
    ASSERT_EQ(4, CalculateClippedBoxConvexHull(points3, corners, 0.0f, 3.0f));
    EXPECT_EQ(0.0f, points3[1]); // written at minY
    EXPECT_EQ(2.0f, points3[5]);

    // Exactly 8 corners or no points.
    dynamic_array<Vector3f> seven(kMemTempAlloc);
    seven.resize_initialized(7, Vector3f(0, 1, 0));
    dynamic_array<Vector2f> out(kMemTempAlloc);
    CalculatePointsFromClippedBox(out, seven, 0.0f, 2.0f);
    EXPECT_TRUE(out.empty());
}

TEST(ObstacleShapeGeometry, ConvexHullDropsCollinearPointsAndWindsClockwise)
{
    struct Case
    {
        dynamic_array<Vector2f> in, out;
    };
    Case cases[] = {
        { ShapeTestPoints({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { -1, -1 } }), ShapeTestPoints({ { -1, -1 }, { 3, 3 } }) },
        { ShapeTestPoints({ { 2, 0 }, { 0, 0 }, { 0, 2 }, { 2, 2 }, { 1, 0 } }),
          ShapeTestPoints({ { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } }) },
        { ShapeTestPoints({ { 4, 4 } }), ShapeTestPoints({}) },
        { ShapeTestPoints({}), ShapeTestPoints({}) },
    };
    for (Case& c : cases)
    {
        dynamic_array<Vector2f> hull(kMemTempAlloc);
        CalculateConvexHull(hull, c.in);
        ASSERT_EQ(c.out.size(), hull.size());
        for (size_t k = 0; k < hull.size(); ++k)
            EXPECT_TRUE(hull[k] == c.out[k]) << k;
    }
    EXPECT_TRUE(CompareVertices(Vector2f(0, 5), Vector2f(1, 0)));
    EXPECT_TRUE(CompareVertices(Vector2f(1, 0), Vector2f(1, 2)));
    EXPECT_FALSE(CompareVertices(Vector2f(1, 2), Vector2f(1, 2)));
}

TEST(ObstacleShapeGeometry, CircleAgainstHull)
{
    const dynamic_array<Vector2f> square = ShapeTestPoints({ { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } });
    struct Case
    {
        Vector2f centre;
        float radius;
        bool overlap;
        float penetration;
    };
    const Case cases[] = {
        { Vector2f(1, 0.5f), 0.2f, true, 0.7f },    // inside: distance to its wedge's edge + radius
        { Vector2f(1, -0.2f), 0.2f, false, 0.0f },  // touching: d² = r² is no overlap
        { Vector2f(1, -0.2f), 0.25f, true, 0.05f },
        { Vector2f(5, 5), 0.5f, false, 0.0f },
    };
    for (const Case& c : cases)
    {
        float penetration = -1.0f;
        EXPECT_EQ(c.overlap, CircleHullOverlap(&penetration, square, c.centre, c.radius)) << c.centre.x;
        EXPECT_NEAR(c.penetration, penetration, 1e-5f);
    }
    float penetration = -1.0f;
    EXPECT_FALSE(CircleHullOverlap(&penetration, ShapeTestPoints({}), Vector2f(0, 0), 1.0f));
}

TEST(ObstacleShapeGeometry, ClippedCapsuleCases)
{
    const float origin[3] = { 0, 0, 0 };
    const float upright[3] = { 0, 1, 0 };
    const float tall[3] = { 0.5f, 1.5f, 0.5f };
    float segment[4], radius = -1.0f;

    // Only the top cap reaches the slab: a circle of the cap's cross-section.
    ASSERT_EQ(1, CalculateClippedCapsule(segment, &radius, origin, tall, upright, 1.3f, 3.0f));
    EXPECT_NEAR(0.4f, radius, 1e-5f);
    // The core crosses the slab: two points, here both at the axis.
    ASSERT_EQ(2, CalculateClippedCapsule(segment, &radius, origin, tall, upright, 0.0f, 2.0f));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(0.0f, segment[k], 1e-6f);
    EXPECT_EQ(0.5f, radius);
    EXPECT_EQ(0, CalculateClippedCapsule(segment, &radius, origin, tall, upright, 2.1f, 3.0f));

    // A tilted core: the ends extended by (1 - a.y) r beyond the slab.
    const float tilted[3] = { 0.6f, 0.8f, 0.0f };
    const float longer[3] = { 0.5f, 2.5f, 0.5f };
    ASSERT_EQ(2, CalculateClippedCapsule(segment, &radius, origin, longer, tilted, 0.0f, 2.0f));
    EXPECT_NEAR(-0.075f, segment[0], 1e-5f);
    EXPECT_NEAR(0.0f, segment[1], 1e-6f);
    EXPECT_NEAR(1.2f, segment[2], 1e-5f);
    EXPECT_NEAR(0.0f, segment[3], 1e-6f);
    EXPECT_EQ(0.5f, radius);
    // A negative axis is the same capsule.
    const float flipped[3] = { -0.6f, -0.8f, 0.0f };
    ASSERT_EQ(2, CalculateClippedCapsule(segment, &radius, origin, longer, flipped, 0.0f, 2.0f));
    EXPECT_NEAR(-0.075f, segment[0], 1e-5f);

    float depth = -1.0f;
    const float near[3] = { 0.5f, 1.0f, 0.55f };
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, longer, tilted, near, 0.1f, 0.0f, 2.0f));
    EXPECT_NEAR(0.05f, depth, 1e-5f);
    const float far[3] = { 0.5f, 1.0f, 0.7f };
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedCapsule(&depth, origin, longer, tilted, far, 0.1f, 0.0f, 2.0f));
    EXPECT_EQ(0.0f, depth);

    // A tilted capsule below the slab with only its upper cap inside: a segment, not a circle.
    const float low[3] = { 0, -1.7f, 0 }; // the core ends 0.1 below the slab
    EXPECT_EQ(2, CalculateClippedCapsule(segment, &radius, low, longer, tilted, 0.0f, 2.0f));
    EXPECT_NEAR(std::sqrt(0.25f - 0.01f), radius, 1e-5f);
}

// The obstacle avoidance query: walls, circles, boxes and capsules, the
// penalty terms and the adaptive sampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/AI/Crowd/ObstacleAvoidance.h"
#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

namespace
{
const float kOrigin[3] = { 0, 0, 0 };
const float kZero[3] = { 0, 0, 0 };
} // namespace

TEST(ObstacleAvoidance, ParameterSlots)
{
    const unsigned char expected[5][3] = { { 7, 3, 3 }, { 5, 2, 1 }, { 5, 2, 2 }, { 7, 2, 3 }, { 7, 3, 3 } };
    for (int type = 0; type < 5; ++type)
    {
        const dtObstacleAvoidanceParams p = dtGetDefaultObstacleAvoidanceParams(type);
        EXPECT_EQ(0.7f, p.velocityBias);
        EXPECT_EQ(0.2f, p.desiredVelocityWeight);
        EXPECT_EQ(0.1f, p.currentVelocityWeight);
        EXPECT_EQ(2.0f, p.impactTimeWeight);
        EXPECT_EQ(expected[type][0], p.adaptiveDivs);
        EXPECT_EQ(expected[type][1], p.adaptiveRings);
        EXPECT_EQ(expected[type][2], p.adaptiveDepth);
    }
}

TEST(ObstacleAvoidance, NothingNearKeepsDesiredVelocity)
{
    dtObstacleAvoidanceQuery query;
    dtObstacleAvoidanceQuery* q = &query;
    q->reset(kOrigin, 0.5f, 2.0f);
    const float vel[3] = { 0.8f, 0, 0 };
    const float dvel[3] = { 1.0f / 3.0f, 0.25f, 2.7f };
    float nvel[3] = { 9, 9, 9 };
    EXPECT_EQ(0, q->sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 2.0f, dtGetDefaultObstacleAvoidanceParams(4),
                                           nullptr));
    EXPECT_EQ(0, memcmp(dvel, nvel, sizeof(nvel)));

    // Something near but no speed allowed: zero.
    const float other[3] = { 1, 0, 0 };
    q->addCircle(other, 0.5f, 0.5f, kZero);
    EXPECT_EQ(0, q->sampleVelocityAdaptive(vel, dvel, 0.0f, nvel, 2.0f, dtGetDefaultObstacleAvoidanceParams(4),
                                           nullptr));
    EXPECT_EQ(0.0f, nvel[0]);
    EXPECT_EQ(0.0f, nvel[2]);
    // A horizon of 0 keeps the desired velocity.
    EXPECT_EQ(0, q->sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 0.0f, dtGetDefaultObstacleAvoidanceParams(4),
                                           nullptr));
    EXPECT_EQ(dvel[2], nvel[2]);
}

TEST(ObstacleAvoidance, WallsTouchingAndBehind)
{
    dtObstacleAvoidanceQuery q;
    const float p[3] = { 0, 0, 0 }, r[3] = { 1, 0, 0 };
    // The wall p -> r faces negative z.
    const float behind[3] = { 0.5f, 0, 0.5f };
    q.reset(behind, 0.5f, 2.0f);
    q.addBoundarySegment(p, r);
    EXPECT_EQ(0, q.getSegmentCount());
    q.addBoundarySegment(r, p);
    ASSERT_EQ(1, q.getSegmentCount());
    EXPECT_FALSE(q.getSegment(0).touch);
    EXPECT_EQ(0.5f, q.getSegment(0).weight);

    // Within 0.05: added from either side, and it stops candidates moving toward it.
    const float touching[3] = { 0.5f, 0, -0.03f };
    q.reset(touching, 0.5f, 2.0f);
    q.addBoundarySegment(p, r);
    ASSERT_EQ(1, q.getSegmentCount());
    EXPECT_TRUE(q.getSegment(0).touch);
    const dtObstacleAvoidanceParams params = dtGetDefaultObstacleAvoidanceParams(4);
    q.prepare(3.5f, 2.0f, params);
    const float pos2[2] = { 0.5f, -0.03f };
    const float toward[2] = { 0, 1 }, along[2] = { 1, 0 }, away[2] = { 0, -1 };
    EXPECT_FLOAT_EQ(20.0f, q.processSample(toward, pos2, toward, toward));
    EXPECT_FLOAT_EQ(20.0f, q.processSample(along, pos2, along, along)); // parallel counts as toward
    EXPECT_FLOAT_EQ(2.0f / 1.1f, q.processSample(away, pos2, away, away));

    // A wall ahead: the time to it counts double (weight 0.5).
    const float ahead[3] = { 0.5f, 0, -1.0f };
    q.reset(ahead, 0.5f, 2.0f);
    q.addBoundarySegment(p, r);
    q.prepare(1.0f, 2.0f, params);
    const float pos3[2] = { 0.5f, -1.0f };
    const float slow[2] = { 0, 1 };
    // tmin = min(2, 1 / 0.5) = 2: no reduction; faster: tmin = 0.5 / 0.5 = 1.
    EXPECT_FLOAT_EQ(2.0f / 1.1f, q.processSample(slow, pos3, slow, slow));
    const float fast[2] = { 0, 2 };
    EXPECT_FLOAT_EQ(2.0f / 0.6f, q.processSample(fast, pos3, fast, fast));
}

TEST(ObstacleAvoidance, CirclePenaltyAndHeadOnSide)
{
    dtObstacleAvoidanceQuery q;
    q.reset(kOrigin, 0.5f, 2.0f);
    const float other[3] = { 3, 0, 0 }, otherVel[3] = { -3.5f, 0, 0 };
    q.addCircle(other, 0.5f, 0.5f, otherVel);
    ASSERT_EQ(1, q.getCircleCount());
    EXPECT_EQ(1.0f, q.getCircle(0).rad);
    const dtObstacleAvoidanceParams params = dtGetDefaultObstacleAvoidanceParams(4);
    q.prepare(3.5f, 2.0f, params);
    // Straight at it from standing: relative speed 3.5 + 0.5 x 3.5, contact at distance 2.
    const float pos2[2] = { 0, 0 };
    const float v[2] = { 3.5f, 0 };
    EXPECT_FLOAT_EQ(0.1f + 2.0f / (2.0f / 5.25f / 2.0f + 0.1f), q.processSample(v, pos2, pos2, v));

    // The chosen velocity turns aside within the speed limit, to the left of
    // the heading: of two candidates mirrored about the shifted centre, the one
    // toward +z is nearer the desired velocity, and that outweighs its sooner
    // impact. (2.79419, 1.03553) is the sampling worked through in double.
    const float vel[3] = { 3.5f, 0, 0 }, dvel[3] = { 3.5f, 0, 0 };
    float nvel[3];
    const int samples = q.sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 2.0f, params, nullptr);
    EXPECT_GT(samples, 0);
    EXPECT_LE(samples, 66);
    EXPECT_NEAR(2.7941921f, nvel[0], 1e-4f);
    EXPECT_NEAR(1.0355336f, nvel[2], 1e-4f);
    EXPECT_LE(nvel[0] * nvel[0] + nvel[2] * nvel[2], 3.501f * 3.501f);
    EXPECT_EQ(0.0f, nvel[1]);
    // The other agent of the pair, heading -x at it, turns to its own left: toward -z.
    {
        dtObstacleAvoidanceQuery mirrored;
        mirrored.reset(kOrigin, 0.5f, 2.0f);
        const float ahead[3] = { -3, 0, 0 }, aheadVel[3] = { 3.5f, 0, 0 };
        mirrored.addCircle(ahead, 0.5f, 0.5f, aheadVel);
        const float back[3] = { -3.5f, 0, 0 };
        float turned[3];
        mirrored.sampleVelocityAdaptive(back, back, 3.5f, turned, 2.0f, params, nullptr);
        EXPECT_NEAR(-2.7941921f, turned[0], 1e-4f);
        EXPECT_NEAR(-1.0355336f, turned[2], 1e-4f);
    }
    // Without refinement levels the result is the sampling centre: heading +x it lies 0.04 x 3.5 toward -z,
    // heading -x as far toward +z, so two agents meeting head-on pass on the same hand.
    dtObstacleAvoidanceParams flat = params;
    flat.adaptiveDepth = 0;
    EXPECT_EQ(0, q.sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 2.0f, flat, nullptr));
    EXPECT_FLOAT_EQ(3.5f * 0.7f, nvel[0]);
    EXPECT_FLOAT_EQ(-0.14f, nvel[2]);
    const float back[3] = { -3.5f, 0, 0 };
    q.sampleVelocityAdaptive(back, back, 3.5f, nvel, 2.0f, flat, nullptr);
    EXPECT_FLOAT_EQ(0.14f, nvel[2]);

    // Overlapping circles count as an immediate contact, the deeper the sooner.
    q.reset(kOrigin, 0.5f, 2.0f);
    const float overlapping[3] = { 0.5f, 0, 0 };
    q.addCircle(overlapping, 0.5f, 0.5f, kZero);
    q.prepare(3.5f, 2.0f, params);
    const float still[2] = { 0, 0 }, slow[2] = { 1, 0 };
    EXPECT_GT(q.processSample(slow, pos2, still, slow), 2.0f / 1.1f);

    for (int i = 0; i < 110; ++i)
        q.addCircle(other, 0.5f, 0.5f, kZero);
    EXPECT_EQ(104, q.getCircleCount());
}

TEST(ObstacleAvoidance, BoxBesideAgentAddsFacingEdges)
{
    dtObstacleAvoidanceQuery q;
    q.reset(kOrigin, 0.5f, 2.0f);
    // Taller than the agent's span: corners exactly on its bounds would not count.
    const float centre[3] = { 3, 1, 0 }, extents[3] = { 1, 1.5f, 1 };
    const float ax[3] = { 1, 0, 0 }, ay[3] = { 0, 1, 0 }, az[3] = { 0, 0, 1 };
    const float vel[3] = { 0.25f, 0, 0 };
    q.addBox(centre, extents, ax, ay, az, vel);
    // Only the face at x = 2 looks at the agent: one moving segment and its two end vertices.
    ASSERT_EQ(1, q.getMovingSegmentCount());
    const dtObstacleAvoidanceQuery::MovingSegment& s = q.getMovingSegment(0);
    EXPECT_EQ(2.0f, s.p[0]);
    EXPECT_EQ(2.0f, s.q[0]);
    EXPECT_EQ(2.0f, std::fabs(s.p[1] - s.q[1]));
    EXPECT_EQ(0.5f, s.rad);
    EXPECT_EQ(0.25f, s.vel[0]);
    ASSERT_EQ(2, q.getCircleCount());
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(2.0f, q.getCircle(i).p[0]);
        EXPECT_EQ(1.0f, std::fabs(q.getCircle(i).p[1]));
        EXPECT_EQ(0.5f, q.getCircle(i).rad);
    }
    // Sampling steers around it: a candidate into the face is penalised more than one beside it.
    q.prepare(3.5f, 2.0f, dtGetDefaultObstacleAvoidanceParams(4));
    const float pos2[2] = { 0, 0 }, into[2] = { 3.5f, 0 }, beside[2] = { 0, 3.5f };
    EXPECT_GT(q.processSample(into, pos2, pos2, into), q.processSample(beside, pos2, pos2, into));

    // A box above the agent's span adds nothing.
    const float high[3] = { 3, 10, 0 };
    q.reset(kOrigin, 0.5f, 2.0f);
    q.addBox(high, extents, ax, ay, az, vel);
    EXPECT_EQ(0, q.getCircleCount());
    EXPECT_EQ(0, q.getMovingSegmentCount());
}

TEST(ObstacleAvoidance, ClippedHullAndCapsule)
{
    // A box rotated 45 degrees about y, cut by the span: a diamond, clockwise seen from above.
    const float c = std::sqrt(0.5f);
    const float centre[3] = { 0, 0, 0 }, extents[3] = { 1, 5, 1 };
    const float ax[3] = { c, 0, c }, ay[3] = { 0, 1, 0 }, az[3] = { -c, 0, c };
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, extents, ax, ay, az);
    float edges[32 * 4], hull[32 * 2];
    ASSERT_EQ(4, CalculateExpandedClippedBoxConvexHull(edges, hull, corners, -1.0f, 1.0f, 0.5f));
    float area = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float* a = &hull[k * 2];
        const float* b = &hull[((k + 1) % 4) * 2];
        area += a[0] * b[1] - b[0] * a[1];
        // Each moved edge lies 0.5 further out than its hull edge.
        const float mx = (edges[k * 4] + edges[k * 4 + 2]) * 0.5f, mz = (edges[k * 4 + 1] + edges[k * 4 + 3]) * 0.5f;
        const float hx = (a[0] + b[0]) * 0.5f, hz = (a[1] + b[1]) * 0.5f;
        EXPECT_NEAR(std::sqrt(hx * hx + hz * hz) + 0.5f, std::sqrt(mx * mx + mz * mz), 1e-5f);
    }
    EXPECT_NEAR(-8.0f, area, 1e-4f); // twice the signed area of a 2 x 2 square, clockwise
    EXPECT_EQ(0, CalculateExpandedClippedBoxConvexHull(edges, hull, corners, 6.0f, 8.0f, 0.5f));

    // Capsules: upright -> one circle; lying -> two points and a segment; only a cap in range -> smaller circle.
    dtObstacleAvoidanceQuery q;
    q.reset(kOrigin, 0.5f, 2.0f);
    const float upright[3] = { 3, 1, 0 }, ext[3] = { 0.5f, 1.5f, 0.5f }, up[3] = { 0, 1, 0 };
    q.addCapsule(upright, ext, up, kZero);
    ASSERT_EQ(1, q.getCircleCount());
    EXPECT_EQ(3.0f, q.getCircle(0).p[0]);
    EXPECT_EQ(1.0f, q.getCircle(0).rad);
    EXPECT_EQ(0, q.getMovingSegmentCount());

    q.reset(kOrigin, 0.5f, 2.0f);
    const float lying[3] = { 3, 1, 0 }, side[3] = { 0, 0, 1 };
    q.addCapsule(lying, ext, side, kZero);
    ASSERT_EQ(2, q.getCircleCount());
    EXPECT_EQ(-1.0f, q.getCircle(0).p[1]);
    EXPECT_EQ(1.0f, q.getCircle(1).p[1]);
    ASSERT_EQ(1, q.getMovingSegmentCount());
    EXPECT_EQ(1.0f, q.getMovingSegment(0).rad);

    float pts[4], r = 0;
    const float low[3] = { 0, -1.3f, 0 };
    ASSERT_EQ(1, CalculateClippedCapsule(pts, &r, low, ext, up, 0.0f, 2.0f)); // the top cap ends 0.2 above 0
    EXPECT_NEAR(std::sqrt(0.25f - 0.09f), r, 1e-5f);
    EXPECT_EQ(0, CalculateClippedCapsule(pts, &r, low, ext, up, 1.0f, 2.0f));
}

TEST(ObstacleShapes, WorldExtentsAndCylinderOverlaps)
{
    const float c = std::sqrt(0.5f);
    const float ax[3] = { c, 0, c }, ay[3] = { 0, 1, 0 }, az[3] = { -c, 0, c };
    const float extents[3] = { 1, 2, 1 };
    float out[3];
    CalcBoxWorldExtents(out, extents, ax, ay, az);
    EXPECT_NEAR(2.0f * c, out[0], 1e-6f);
    EXPECT_EQ(2.0f, out[1]);
    EXPECT_NEAR(2.0f * c, out[2], 1e-6f);
    const float capsule[3] = { 0.5f, 2.0f, 0.25f };
    CalcCapsuleWorldExtents(out, capsule, ax, ay, az);
    EXPECT_EQ(0.5f, out[0]);
    EXPECT_EQ(2.0f, out[1]); // 1.5 of core + 0.5
    EXPECT_EQ(0.5f, out[2]);

    // A box at (7.5, 1, 2.5), taller than the agent's span, against an agent cylinder of radius 0.5.
    const float centre[3] = { 7.5f, 1, 2.5f }, unit[3] = { 1, 1.5f, 1 };
    const float wx[3] = { 1, 0, 0 }, wy[3] = { 0, 1, 0 }, wz[3] = { 0, 0, 1 };
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, unit, wx, wy, wz);
    struct Case
    {
        float x, z, yMin, depth;
        bool overlap;
    };
    const Case cases[] = {
        { 5.0f, 2.5f, 0.0f, 0.0f, false },  // 1.5 away
        { 6.0f, 2.5f, 0.0f, 0.0f, false },  // touching is no overlap (d² = r²)
        { 6.2f, 2.5f, 0.0f, 0.2f, true },
        { 7.5f, 2.5f, 0.0f, 1.5f, true },   // inside: distance to the nearest face + radius
        { 6.2f, 2.5f, 3.0f, 0.0f, false },  // above the box
    };
    for (const Case& k : cases)
    {
        const float pos[3] = { k.x, 0, k.z };
        float depth = -1;
        EXPECT_EQ(k.overlap, AlignedCylinderOverlapsOrientedBox(&depth, corners, pos, 0.5f, k.yMin, k.yMin + 2))
            << k.x;
        EXPECT_NEAR(k.depth, depth, 1e-5f) << k.x;
    }

    const float up[3] = { 0, 1, 0 };
    const float pos[3] = { 7.0f, 0, 2.5f };
    float depth = -1;
    const float capExt[3] = { 0.5f, 1.0f, 0.5f };
    EXPECT_TRUE(AlignedCylinderOverlapsOrientedCapsule(&depth, centre, capExt, up, pos, 0.5f, 0, 2));
    EXPECT_NEAR(0.5f, depth, 1e-5f);
    EXPECT_FALSE(AlignedCylinderOverlapsOrientedCapsule(&depth, centre, capExt, up, pos, 0.5f, 5, 7));
    EXPECT_EQ(0.0f, depth);
}

TEST(ObstacleAvoidance, SampleCountsPerSlot)
{
    // Eight neighbours and eight walls around the agent.
    dtObstacleAvoidanceQuery q;
    q.reset(kOrigin, 0.5f, 2.0f);
    for (int i = 0; i < 8; ++i)
    {
        const float a = i * 0.785398f;
        const float p[3] = { 2.0f * std::cos(a), 0, 2.0f * std::sin(a) };
        q.addCircle(p, 0.5f, 0.5f, kZero);
        const float w0[3] = { 3.0f * std::cos(a + 0.3f), 0, 3.0f * std::sin(a + 0.3f) };
        const float w1[3] = { 3.0f * std::cos(a - 0.3f), 0, 3.0f * std::sin(a - 0.3f) };
        q.addBoundarySegment(w0, w1);
    }
    const float vel[3] = { 1, 0, 0 }, dvel[3] = { 3.5f, 0, 0 };
    float nvel[3];
    const int limits[5] = { 66, 11, 22, 45, 66 };
    for (int slot = 1; slot < 5; ++slot)
    {
        const int n =
            q.sampleVelocityAdaptive(vel, dvel, 3.5f, nvel, 2.0f, dtGetDefaultObstacleAvoidanceParams(slot), nullptr);
        EXPECT_GT(n, 0) << slot;
        EXPECT_LE(n, limits[slot]) << slot;
    }
}

/*
 * Checks the contact functions on shapes placed by hand, so that the expected results can be
 * worked out on paper. A collide call fills a b2Manifold with local points and normals. Where
 * world values matter, b2WorldManifold::Initialize converts that manifold and must be given the
 * same transforms and radii as the collide call, because the manifold holds neither. The later
 * tests look at steps around collision: clipping a segment and matching contact points between two
 * manifolds by their keys.
 */
#include <gtest/gtest.h>

#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/Tests/SolverTestHelpers.h"

using SolverCollisionTests = SolverTunablesTest;

// Contact is kept while the centres are no further apart than 1 + 1 = 2, so a distance of exactly
// 2 gives a point and 2.0001 gives none.
TEST_F(SolverCollisionTests, CirclesTouchUpToTheSumOfRadii)
{
    b2CircleShape a = Circle(1.0f), b = Circle(1.0f);
    b2Manifold m;
    b2CollideCircles(&m, &a, At(0, 0), &b, At(2, 0));
    ASSERT_EQ(1, m.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, m.type);
    // A circle has no corners or faces to tell apart, so the single point carries key 0.
    EXPECT_EQ(0u, m.points[0].id.key);

    b2CollideCircles(&m, &a, At(0, 0), &b, At(2.0001f, 0));
    EXPECT_EQ(0, m.pointCount);

    // Coincident centres: the world normal falls back to (1, 0).
    b2CollideCircles(&m, &a, At(3, 3), &b, At(3, 3));
    ASSERT_EQ(1, m.pointCount);
    b2WorldManifold wm;
    // The separation is 0 - 1 - 1 = -2. Along (1, 0) the surface points are (4, 3) on A and (2, 3)
    // on B, and the reported point is their midpoint (3, 3).
    wm.Initialize(&m, At(3, 3), 1.0f, At(3, 3), 1.0f);
    EXPECT_EQ(b2Vec2(1, 0), wm.normal);
    EXPECT_FLOAT_EQ(-2.0f, wm.separations[0]);
    ExpectVec(b2Vec2(3, 3), wm.points[0], 1e-6f);

    // Centres 1.5 apart give 1.5 - 2 = -0.5. The surface points are (0, 1) on A and (0, 0.5) on B,
    // hence the midpoint at y = 0.75.
    b2CollideCircles(&m, &a, At(0, 0), &b, At(0, 1.5f));
    wm.Initialize(&m, At(0, 0), 1.0f, At(0, 1.5f), 1.0f);
    ExpectVec(b2Vec2(0, 1), wm.normal, 1e-6f);
    EXPECT_NEAR(-0.5f, wm.separations[0], 1e-6f);
    ExpectVec(b2Vec2(0, 0.75f), wm.points[0], 1e-6f);
}

TEST_F(SolverCollisionTests, PolygonAndCircleRegions)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2Manifold m;

    // The face with the largest separation wins: for (0.2, 0.7) the top gives 0.7 - 1 = -0.3 and
    // the right side 0.2 - 1 = -0.8. A face reports its midpoint as localPoint, a corner reports
    // the vertex. From corner (1, 1) to (1.3, 1.4) is (0.3, 0.4) with length 0.5, so the normal is
    // (0.6, 0.8). Radius 0.48 falls short of that 0.5 even with the box's skin of 0.01.
    struct Case
    {
        const char* name;
        b2Vec2 centre;
        float radius;
        int32 points;
        b2Vec2 localNormal;
        b2Vec2 localPoint;
    } cases[] = {
        {"centre inside, top face deepest", {0.2f, 0.7f}, 0.5f, 1, {0, 1}, {0, 1}},
        {"centre inside, right face deepest", {0.8f, -0.1f}, 0.1f, 1, {1, 0}, {1, 0}},
        {"beyond a corner", {1.3f, 1.4f}, 0.6f, 1, {0.6f, 0.8f}, {1, 1}},
        {"beyond a corner, too far", {1.3f, 1.4f}, 0.48f, 0, {}, {}},
        {"over a face", {0.5f, 1.3f}, 0.5f, 1, {0, 1}, {0, 1}},
        {"over a face, too far", {0.5f, 1.6f}, 0.5f, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        b2CircleShape circle = Circle(c.radius);
        b2CollidePolygonAndCircle(&m, &box, At(0, 0), &circle, At(c.centre.x, c.centre.y));
        ASSERT_EQ(c.points, m.pointCount) << c.name;
        // The rows without contact leave the normal and point columns empty, so there is nothing
        // more to compare.
        if (c.points == 0)
            continue;
        EXPECT_EQ(b2Manifold::e_faceA, m.type) << c.name;
        ExpectVec(c.localNormal, m.localNormal, 1e-5f, c.name);
        ExpectVec(c.localPoint, m.localPoint, 1e-6f, c.name);
        // The circle's side of the contact is its centre in its own frame, whatever the region.
        EXPECT_EQ(b2Vec2(0, 0), m.points[0].localPoint) << c.name;
    }
}

TEST_F(SolverCollisionTests, EdgeAndCircleRespectGhostVertices)
{
    b2Vec2 pts[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 4);
    b2CircleShape circle = Circle(0.35f);
    b2Transform circleAt = At(1.9f, 0.3f);

    b2Manifold m;
    b2EdgeShape edge;
    // Child 1 runs from (1, 0) to (2, 0). The circle's centre projects to x = 1.9, inside the
    // segment, and lies 0.3 above it, within the radius of 0.35, so this is a face contact.
    chain.GetChildEdge(&edge, 1);
    b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &circle, circleAt);
    ASSERT_EQ(1, m.pointCount);
    EXPECT_EQ(b2Manifold::e_faceA, m.type);
    ExpectVec(b2Vec2(0, 1), m.localNormal, 1e-6f);
    EXPECT_EQ(b2ContactFeature::e_face, m.points[0].id.cf.typeA);

    // The next segment reaches the circle with its end vertex, but its ghost
    // vertex 0 hands the circle to segment 1.
    chain.GetChildEdge(&edge, 2);
    // The end vertex (2, 0) is sqrt(0.01 + 0.09) = 0.316 from the centre, less than 0.35. Distance
    // alone would therefore give a second contact for the same circle, with a slanted normal.
    b2CollideEdgeAndCircle(&m, &edge, At(0, 0), &circle, circleAt);
    EXPECT_EQ(0, m.pointCount);

    // A lone segment has no neighbour: its vertex touches.
    b2EdgeShape lone;
    lone.Set(b2Vec2(2, 0), b2Vec2(3, 0));
    b2CollideEdgeAndCircle(&m, &lone, At(0, 0), &circle, circleAt);
    ASSERT_EQ(1, m.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, m.type);
    EXPECT_EQ(b2Vec2(2, 0), m.localPoint);
    EXPECT_EQ(0, m.points[0].id.cf.indexA);
    EXPECT_EQ(b2ContactFeature::e_vertex, m.points[0].id.cf.typeA);

    // Region B of a lone segment, and the normal faces the circle from below.
    b2CollideEdgeAndCircle(&m, &lone, At(0, 0), &circle, At(3.2f, -0.1f));
    // The centre is past x = 3 and sqrt(0.04 + 0.01) = 0.224 from that end, so vertex 1 touches.
    ASSERT_EQ(1, m.pointCount);
    EXPECT_EQ(b2Vec2(3, 0), m.localPoint);
    EXPECT_EQ(1, m.points[0].id.cf.indexA);
    // Now x = 2.5 projects inside the segment, so the face is hit again, this time with the normal
    // turned towards the circle.
    b2CollideEdgeAndCircle(&m, &lone, At(0, 0), &circle, At(2.5f, -0.3f));
    ASSERT_EQ(1, m.pointCount);
    ExpectVec(b2Vec2(0, -1), m.localNormal, 1e-6f);
}

TEST_F(SolverCollisionTests, EdgeTooShortForADirectionTouchesWithItsFirstVertex)
{
    // Its squared length is below the float epsilon squared: no face normal
    // can be formed, so the circle meets vertex A.
    b2EdgeShape sliver;
    sliver.Set(b2Vec2(0.0f, 0.0f), b2Vec2(1e-22f, 0.0f));
    b2CircleShape circle = Circle(0.5f);
    b2Manifold m;
    // The centre is 0.3 from vertex A and the radius is 0.5, so the pair touches although the
    // segment has no usable direction.
    b2CollideEdgeAndCircle(&m, &sliver, At(0, 0), &circle, At(5e-23f, 0.3f));
    ASSERT_EQ(1, m.pointCount);
    EXPECT_EQ(b2Manifold::e_circles, m.type);
    EXPECT_EQ(b2Vec2(0, 0), m.localPoint);
    EXPECT_EQ(0, m.points[0].id.cf.indexA);
    EXPECT_EQ(b2ContactFeature::e_vertex, m.points[0].id.cf.typeA);
    // The world normal comes from the two points, not from the segment, so it is well defined
    // here.
    b2WorldManifold wm;
    wm.Initialize(&m, At(0, 0), sliver.m_radius, At(5e-23f, 0.3f), circle.m_radius);
    ExpectVec(b2Vec2(0, 1), wm.normal, 1e-6f);

    // Out of reach of vertex A: nothing.
    b2CollideEdgeAndCircle(&m, &sliver, At(0, 0), &circle, At(5e-23f, 0.9f));
    EXPECT_EQ(0, m.pointCount);
}

TEST_F(SolverCollisionTests, BoxRestingOnBoxKeepsItsKeys)
{
    b2PolygonShape ground = Box(2.0f, 0.5f);
    b2PolygonShape box = Box(0.5f, 0.5f);

    b2Manifold m1, m2;
    // The half heights add up to 1.0 and the centres are 0.995 apart, so the boxes overlap by
    // 0.005.
    b2CollidePolygons(&m1, &ground, At(0, 0), &box, At(0.3f, 0.995f));
    ASSERT_EQ(2, m1.pointCount);
    EXPECT_EQ(b2Manifold::e_faceA, m1.type); // equal separations: the tie goes to A
    b2WorldManifold wm;
    wm.Initialize(&m1, At(0, 0), ground.m_radius, At(0.3f, 0.995f), box.m_radius);
    ExpectVec(b2Vec2(0, 1), wm.normal, 1e-6f);
    // The world separation also takes off both skins: -0.005 - 0.01 - 0.01 = -0.025.
    EXPECT_NEAR(-0.025f, wm.separations[0], 1e-5f);
    EXPECT_NEAR(-0.025f, wm.separations[1], 1e-5f);

    // A small shift and a turn of 0.001 radians move the points but not the features that form
    // them. The keys are built from those features, so they must stay equal.
    b2CollidePolygons(&m2, &ground, At(0, 0), &box, At(0.31f, 0.996f, 0.001f));
    ASSERT_EQ(2, m2.pointCount);
    // Two points with the same key could not be told apart when matched against another manifold.
    EXPECT_NE(m1.points[0].id.key, m1.points[1].id.key);
    for (int32 i = 0; i < 2; ++i)
        EXPECT_EQ(m1.points[i].id.key, m2.points[i].id.key);

    b2PointState s1[b2_maxManifoldPoints], s2[b2_maxManifoldPoints];
    // s1 describes the points of the first manifold and s2 those of the second. A key found in
    // both persists.
    b2GetPointStates(s1, s2, &m1, &m2);
    EXPECT_EQ(b2_persistState, s1[0]);
    EXPECT_EQ(b2_persistState, s1[1]);
    EXPECT_EQ(b2_persistState, s2[0]);
    EXPECT_EQ(b2_persistState, s2[1]);

    // Equal boxes stacked exactly: the tie goes to A.
    b2Manifold m3;
    b2CollidePolygons(&m3, &box, At(0, 0), &box, At(0, 0.99f));
    ASSERT_EQ(2, m3.pointCount);
    EXPECT_EQ(b2Manifold::e_faceA, m3.type);
    ExpectVec(b2Vec2(0, 1), m3.localNormal, 1e-6f);

    // Apart.
    b2CollidePolygons(&m3, &box, At(0, 0), &box, At(0, 1.03f));
    // The gap of 0.03 is wider than the two skins together, 0.02.
    EXPECT_EQ(0, m3.pointCount);
}

TEST_F(SolverCollisionTests, EdgeAndPolygonUseTheSegmentNormal)
{
    b2Vec2 pts[] = {{-2, 0}, {0, 0}, {2, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2PolygonShape box = Box(0.5f, 0.5f);

    // The box reaches 0.004 over the joint and sinks 0.02: its side face
    // separates less than its bottom, but lies outside the segment's normal range.
    b2Transform boxAt = At(0.496f, 0.48f);
    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    b2Manifold m;
    b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, boxAt);
    ASSERT_GT(m.pointCount, 0);
    b2WorldManifold wm;
    wm.Initialize(&m, At(0, 0), edge.m_radius, boxAt, box.m_radius);
    // A sideways normal here would stop a box that slides across the joint between two level
    // segments.
    ExpectVec(b2Vec2(0, 1), wm.normal, 1e-6f);

    chain.GetChildEdge(&edge, 1);
    b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, boxAt);
    ASSERT_EQ(2, m.pointCount);
    wm.Initialize(&m, At(0, 0), edge.m_radius, boxAt, box.m_radius);
    ExpectVec(b2Vec2(0, 1), wm.normal, 1e-6f);

    // Without neighbours the side face is admitted and the box catches on the end.
    b2EdgeShape lone;
    lone.Set(b2Vec2(-2, 0), b2Vec2(0, 0));
    b2CollideEdgeAndPolygon(&m, &lone, At(0, 0), &box, boxAt);
    ASSERT_GT(m.pointCount, 0);
    // The side face separates by -0.004 and the bottom by -0.02. The larger value wins, so the box
    // supplies the reference face and the normal is horizontal.
    EXPECT_EQ(b2Manifold::e_faceB, m.type);
    wm.Initialize(&m, At(0, 0), lone.m_radius, boxAt, box.m_radius);
    EXPECT_NEAR(0.0f, wm.normal.y, 1e-6f);
}

TEST_F(SolverCollisionTests, EdgeAndPolygonFrontAndBack)
{
    // The segment's own normal (edge.y, -edge.x) points down: a box above it is
    // behind and collides against -normal1.
    b2Vec2 pts[] = {{-4, 0}, {-2, 0}, {2, 0}, {4, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 4);
    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 1);
    b2PolygonShape box = Box(0.5f, 0.5f);

    struct Case
    {
        const char* name;
        float y;
        b2Vec2 normal;
    } cases[] = {{"behind", 0.49f, {0, 1}}, {"in front", -0.49f, {0, -1}}};
    // The two rows mirror each other: the box sinks 0.01 into the segment from above or from
    // below, and the normal must point to the side the box is on.
    for (const Case& c : cases)
    {
        b2Manifold m;
        b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0.1f, c.y));
        ASSERT_EQ(2, m.pointCount) << c.name;
        EXPECT_EQ(b2Manifold::e_faceA, m.type) << c.name;
        ExpectVec(c.normal, m.localNormal, 1e-6f, c.name);
        b2WorldManifold wm;
        wm.Initialize(&m, At(0, 0), edge.m_radius, At(0.1f, c.y), box.m_radius);
        ExpectVec(c.normal, wm.normal, 1e-6f, c.name);
    }

    // The collider works with twice the current polygon radius, not the shapes'.
    b2Manifold m;
    // The gap is 0.515 - 0.5 = 0.015, inside twice the radius of 0.01 that applies so far.
    b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0.1f, 0.515f));
    EXPECT_EQ(2, m.pointCount);
    // Twice 0.005 is 0.01, less than the gap of 0.015, so the contact goes. Both shapes were built
    // before this assignment, which shows that the collider reads the tunable at the time of the
    // call.
    b2_polygonRadius = 0.005f;
    b2CollideEdgeAndPolygon(&m, &edge, At(0, 0), &box, At(0.1f, 0.515f));
    EXPECT_EQ(0, m.pointCount);
}

TEST_F(SolverCollisionTests, ClipSegmentToLine)
{
    b2ClipVertex in[2];
    in[0].v.Set(-1, 0);
    in[0].id.cf.indexB = 5;
    in[1].v.Set(1, 0);
    in[1].id.cf.indexB = 6;
    b2ClipVertex out[2];

    // Points with dot(normal, v) - offset at or below zero are kept. Here the values are -1 and 1,
    // so in[0] survives and in[1] is replaced by the crossing point halfway, (0, 0). The new point
    // takes indexA from the last argument, 3, and indexB from in[0].
    ASSERT_EQ(2, b2ClipSegmentToLine(out, in, b2Vec2(1, 0), 0.0f, 3));
    EXPECT_EQ(b2Vec2(-1, 0), out[0].v);
    EXPECT_EQ(5, out[0].id.cf.indexB);
    EXPECT_EQ(b2Vec2(0, 0), out[1].v);
    EXPECT_EQ(3, out[1].id.cf.indexA);
    EXPECT_EQ(5, out[1].id.cf.indexB);
    EXPECT_EQ(b2ContactFeature::e_vertex, out[1].id.cf.typeA);
    EXPECT_EQ(b2ContactFeature::e_face, out[1].id.cf.typeB);

    // Both values are 0 - (-1) = 1, on the cut side, so no point is left.
    EXPECT_EQ(0, b2ClipSegmentToLine(out, in, b2Vec2(0, 1), -1.0f, 0));
    // Both values are 0 - 1 = -1, so the segment passes whole.
    EXPECT_EQ(2, b2ClipSegmentToLine(out, in, b2Vec2(0, 1), 1.0f, 0));
}

TEST_F(SolverCollisionTests, PointStates)
{
    // The test relies on a default-built manifold having no points.
    b2Manifold oldManifold, newManifold;
    newManifold.pointCount = 1;
    newManifold.points[0].id.key = 0x01020304;
    b2PointState s1[b2_maxManifoldPoints], s2[b2_maxManifoldPoints];
    b2GetPointStates(s1, s2, &oldManifold, &newManifold);
    EXPECT_EQ(b2_nullState, s1[0]);
    EXPECT_EQ(b2_nullState, s1[1]);
    EXPECT_EQ(b2_addState, s2[0]);
    EXPECT_EQ(b2_nullState, s2[1]);

    // With the roles swapped the same key exists in the old manifold alone, so it is reported as
    // removed.
    b2GetPointStates(s1, s2, &newManifold, &oldManifold);
    EXPECT_EQ(b2_removeState, s1[0]);
    EXPECT_EQ(b2_nullState, s2[0]);

    // A manifold without points leaves the world manifold alone.
    b2WorldManifold wm;
    // The value (7, 7) is a marker: it is no unit normal, so any write by Initialize would show.
    wm.normal.Set(7, 7);
    wm.Initialize(&oldManifold, At(0, 0), 1.0f, At(1, 0), 1.0f);
    EXPECT_EQ(b2Vec2(7, 7), wm.normal);
}

/*
 * Checks the collision shapes on their own, without a world: mass, hulls, point and ray queries,
 * bounding boxes, chain children and cloning. Expected values come from geometry that can be
 * worked out by hand. They are compared exactly where the arithmetic is exact, and with a small
 * tolerance where roots, rotations or divisions round. Several tests reuse one output object or
 * shape across calls, so results left over from an earlier call must be overwritten for the later
 * checks to pass. The clone test changes the global polygon radius between building and copying
 * shapes, so its order of statements matters.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/Tests/SolverTestHelpers.h"

namespace
{
// The fallback box spans -1 to 1 on both axes, with its corners counter-clockwise from the lower
// left. The count is asserted first, so that a wrong one leaves this helper before the vertices
// are read.
void ExpectUnitBox(const b2PolygonShape& polygon, const char* what)
{
    ASSERT_EQ(4, polygon.m_count) << what;
    EXPECT_EQ(b2Vec2(-1, -1), polygon.m_vertices[0]) << what;
    EXPECT_EQ(b2Vec2(1, -1), polygon.m_vertices[1]) << what;
    EXPECT_EQ(b2Vec2(1, 1), polygon.m_vertices[2]) << what;
    EXPECT_EQ(b2Vec2(-1, 1), polygon.m_vertices[3]) << what;
    EXPECT_EQ(b2Vec2(0, 0), polygon.m_centroid) << what;
}
}

using SolverShapeTests = SolverTunablesTest;

// Inertia is taken about the shape's origin, not its centre of mass, so an offset d adds mass * d
// * d to the centred value.
TEST_F(SolverShapeTests, MassProperties)
{
    b2MassData md;

    b2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.ComputeMass(&md, 2.0f);
    EXPECT_FLOAT_EQ(b2_pi, md.area);
    EXPECT_FLOAT_EQ(2.0f * b2_pi, md.mass);
    // A disc has I = mass * r * r / 2 = 2 pi / 2 = pi. With the centre moved by 1, the shift adds
    // 2 pi * 1, giving 3 pi.
    EXPECT_FLOAT_EQ(b2_pi, md.I);
    circle.m_p.Set(1.0f, 0.0f);
    circle.ComputeMass(&md, 2.0f);
    EXPECT_FLOAT_EQ(3.0f * b2_pi, md.I);
    EXPECT_EQ(b2Vec2(1, 0), md.center);

    b2PolygonShape box;
    // The arguments are half-extents, so this box is 4 by 2. Its inertia is mass * (w * w + h * h)
    // / 12 = 8 * (16 + 4) / 12 = 40 / 3.
    box.SetAsBox(2.0f, 1.0f);
    box.ComputeMass(&md, 1.0f);
    EXPECT_FLOAT_EQ(8.0f, md.area);
    EXPECT_FLOAT_EQ(8.0f, md.mass);
    ExpectVec(b2Vec2(0, 0), md.center, 1e-6f);
    EXPECT_FLOAT_EQ(40.0f / 3.0f, md.I);

    b2PolygonShape unit;
    unit.SetAsBox(1.0f, 1.0f);
    unit.ComputeMass(&md, 1.0f);
    EXPECT_FLOAT_EQ(4.0f, md.mass);
    EXPECT_FLOAT_EQ(8.0f / 3.0f, md.I);

    // Off-centre: the inertia is about the shape origin.
    b2PolygonShape moved;
    moved.SetAsBox(1.0f, 1.0f, b2Vec2(3.0f, 0.0f), 0.0f);
    moved.ComputeMass(&md, 1.0f);
    ExpectVec(b2Vec2(3, 0), md.center, 1e-5f);
    EXPECT_NEAR(8.0f / 3.0f + 4.0f * 9.0f, md.I, 1e-4f);

    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 2));
    // Edges and chains have no area, so the density of 5 must have no effect. md still holds the
    // polygon's values here, which shows that the zeros are really written.
    edge.ComputeMass(&md, 5.0f);
    EXPECT_EQ(0.0f, md.mass);
    EXPECT_EQ(0.0f, md.area);
    EXPECT_EQ(b2Vec2(1, 1), md.center);

    b2ChainShape chain;
    b2Vec2 pts[] = {{0, 0}, {1, 0}, {2, 1}};
    chain.CreateChain(pts, 3);
    chain.ComputeMass(&md, 5.0f);
    EXPECT_EQ(0.0f, md.mass);
    EXPECT_EQ(0.0f, md.I);
    EXPECT_EQ(0.0f, md.area);
}

TEST_F(SolverShapeTests, Boxes)
{
    b2PolygonShape box;
    box.SetAsBox(1.0f, 2.0f);
    // Normal i belongs to the edge from vertex i to the next one, so from the lower left the order
    // is down, right, up, left.
    EXPECT_EQ(b2Vec2(0, -1), box.m_normals[0]);
    EXPECT_EQ(b2Vec2(1, 0), box.m_normals[1]);
    EXPECT_EQ(b2Vec2(0, 1), box.m_normals[2]);
    EXPECT_EQ(b2Vec2(-1, 0), box.m_normals[3]);
    EXPECT_EQ(b2Vec2(0, 0), box.m_centroid);
    EXPECT_TRUE(box.Validate());

    // A quarter turn maps (x, y) to (-y, x). Corner 0 at (-1, -2) becomes (2, -1), and adding the
    // centre (3, 4) gives (5, 3). Normals are turned but not moved, so (0, -1) becomes (1, 0).
    box.SetAsBox(1.0f, 2.0f, b2Vec2(3.0f, 4.0f), 0.5f * b2_pi);
    ExpectVec(b2Vec2(5, 3), box.m_vertices[0], 1e-5f);
    ExpectVec(b2Vec2(1, 0), box.m_normals[0], 1e-6f);
    EXPECT_EQ(b2Vec2(3, 4), box.m_centroid);
    EXPECT_TRUE(box.Validate());

    // Swapping two opposite corners reverses the winding to clockwise, which Validate must reject.
    std::swap(box.m_vertices[1], box.m_vertices[3]);
    EXPECT_FALSE(box.Validate());
}

// The hull is a 3-4-5 triangle whatever the input order. (1, 1) lies inside it and (2, 1.5) on the
// long side, as 3 * 2 + 4 * 1.5 = 12, so both are dropped. The hull starts at the rightmost point
// and runs counter-clockwise.
TEST_F(SolverShapeTests, SetBuildsTheHullInAnyOrder)
{
    b2Vec2 points[] = {{0, 0}, {4, 0}, {0, 3}, {1, 1}, {2, 1.5f}};
    // next_permutation visits every order only when it starts from the sorted one, and it must use
    // the same comparison as the sort. The count of 5! = 120 at the end confirms that none was
    // left out.
    std::sort(points, points + 5, [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    int permutations = 0;
    do
    {
        b2PolygonShape polygon;
        polygon.Set(points, 5);
        ASSERT_EQ(3, polygon.m_count);
        EXPECT_EQ(b2Vec2(4, 0), polygon.m_vertices[0]);
        EXPECT_EQ(b2Vec2(0, 3), polygon.m_vertices[1]);
        EXPECT_EQ(b2Vec2(0, 0), polygon.m_vertices[2]);
        // The edge from (4, 0) to (0, 3) has direction (-4, 3) and length 5, so its outward normal
        // is (3, 4) / 5.
        ExpectVec(b2Vec2(0.6f, 0.8f), polygon.m_normals[0], 1e-6f);
        EXPECT_EQ(b2Vec2(-1, 0), polygon.m_normals[1]);
        EXPECT_EQ(b2Vec2(0, -1), polygon.m_normals[2]);
        ExpectVec(b2Vec2(4.0f / 3.0f, 1.0f), polygon.m_centroid, 1e-5f);
        EXPECT_TRUE(polygon.Validate());
        ++permutations;
    } while (std::next_permutation(points, points + 5, [](const b2Vec2& a, const b2Vec2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }));
    EXPECT_EQ(120, permutations);

    // The square's corners with its centre and a side midpoint: starts at (1, -1).
    b2Vec2 square[] = {{0, 0}, {-1, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}};
    b2PolygonShape polygon;
    polygon.Set(square, 6);
    ASSERT_EQ(4, polygon.m_count);
    // (1, 1) and (1, -1) are equally far right; the tie goes to the lower one.
    EXPECT_EQ(b2Vec2(1, -1), polygon.m_vertices[0]);
    EXPECT_EQ(b2Vec2(1, 1), polygon.m_vertices[1]);
    EXPECT_EQ(b2Vec2(-1, 1), polygon.m_vertices[2]);
    EXPECT_EQ(b2Vec2(-1, -1), polygon.m_vertices[3]);
}

// When fewer than three usable corners remain, Set falls back to a valid box instead of leaving
// the polygon empty. Too few points, near duplicates, points on one line and NaN coordinates all
// have to end there.
TEST_F(SolverShapeTests, DegenerateInputGivesTheUnitBox)
{
    b2Vec2 two[] = {{5, 5}, {6, 7}};
    // The members of each close pair are 0.0014 and 0.002 apart, so each pair merges and two
    // points are left.
    b2Vec2 welded[] = {{0, 0}, {0.001f, 0.001f}, {3, 0}, {3.002f, 0}};
    b2Vec2 collinear[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // Only two of these points are finite, too few for a hull. Comparisons with NaN are false, so
    // such points must not slip through the distance and side tests.
    b2Vec2 nonFinite[] = {{0, 0}, {NAN, 1}, {1, NAN}, {2, 0}};
    struct Case
    {
        const char* name;
        const b2Vec2* points;
        int32 count;
    } cases[] = {{"two points", two, 2},
                 {"one point", two, 1},
                 {"none", two, 0},
                 {"welded to two", welded, 4},
                 {"collinear", collinear, 4},
                 {"non-finite", nonFinite, 4}};
    for (const Case& c : cases)
    {
        b2PolygonShape polygon;
        polygon.Set(c.points, c.count);
        ExpectUnitBox(polygon, c.name);
    }

    // Points just outside the weld distance stay.
    b2Vec2 kept[] = {{0, 0}, {0.0026f, 0}, {0, 0.0026f}};
    b2PolygonShape small;
    small.Set(kept, 3);
    EXPECT_EQ(3, small.m_count);
}

// Eight points form an octagon on the unit circle. The two extra ones lie at distance 10, so if
// either were used the hull would gain a vertex far outside the length limit of 1.001.
TEST_F(SolverShapeTests, SetUsesOnlyTheFirstEightPoints)
{
    b2Vec2 points[10];
    for (int32 i = 0; i < 8; ++i)
        points[i].Set(std::cos(i * b2_pi / 4.0f), std::sin(i * b2_pi / 4.0f));
    points[8].Set(10, 0);
    points[9].Set(0, 10);
    b2PolygonShape polygon;
    polygon.Set(points, 10);
    EXPECT_EQ(8, polygon.m_count);
    for (int32 i = 0; i < 8; ++i)
        EXPECT_LT(polygon.m_vertices[i].Length(), 1.001f);
    EXPECT_TRUE(polygon.Validate());
}

// The transform shifts the shapes by (1, 1), so the box covers 0 to 2 on both axes. Points on the
// boundary count as inside for both the box and the circle.
TEST_F(SolverShapeTests, TestPoint)
{
    b2Transform xf(b2Vec2(1, 1), b2Rotation(0.0f));
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    EXPECT_TRUE(box.TestPoint(xf, b2Vec2(1, 1)));
    EXPECT_TRUE(box.TestPoint(xf, b2Vec2(2, 2))); // boundary
    EXPECT_FALSE(box.TestPoint(xf, b2Vec2(2.01f, 1)));

    b2CircleShape circle;
    circle.m_radius = 1.0f;
    EXPECT_TRUE(circle.TestPoint(xf, b2Vec2(2, 1)));
    // (2, 2) is inside the circle's bounding box but sqrt(2) from its centre.
    EXPECT_FALSE(circle.TestPoint(xf, b2Vec2(2, 2)));

    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    // The point is the middle of the edge itself. An edge has no interior, so it contains no
    // point.
    EXPECT_FALSE(edge.TestPoint(b2Transform(), b2Vec2(1, 0)));
}

TEST_F(SolverShapeTests, RayCasts)
{
    b2Transform identity;
    b2Transform shifted(b2Vec2(5, 0), b2Rotation(0.0f));

    b2CircleShape circle;
    circle.m_radius = 1.0f;
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, -1), b2Vec2(0, 1));

    // The expected fraction is the travelled share of the ray from p1 to p2. From x = -3 to 1 a
    // hit at -1 is 2 / 4 = 0.5; from y = 5 to -5 a hit at 1 is 4 / 10 = 0.4. Rays starting inside
    // a shape report no hit. Edges are hit from both sides, with the normal facing the ray's
    // start. The line at x = -1.005 runs within the 0.01 skin but outside the corners, so it
    // misses.
    struct Case
    {
        const char* name;
        const b2Shape* shape;
        const b2Transform* xf;
        b2Vec2 p1, p2;
        bool hit;
        float fraction;
        b2Vec2 normal;
    } cases[] = {
        {"circle from the left", &circle, &identity, {-3, 0}, {1, 0}, true, 0.5f, {-1, 0}},
        {"circle from inside", &circle, &identity, {0, 0}, {3, 0}, false, 0, {}},
        {"circle too short", &circle, &identity, {-3, 0}, {-2.5f, 0}, false, 0, {}},
        {"circle moved", &circle, &shifted, {5, 4}, {5, 0}, true, 0.75f, {0, 1}},
        {"polygon from the left", &box, &identity, {-3, 0}, {1, 0}, true, 0.5f, {-1, 0}},
        {"polygon from above", &box, &identity, {0.5f, 5}, {0.5f, -5}, true, 0.4f, {0, 1}},
        {"polygon from inside", &box, &identity, {0, 0}, {3, 0}, false, 0, {}},
        {"polygon skin ignored", &box, &identity, {-1.005f, 5}, {-1.005f, -5}, false, 0, {}},
        {"edge from the left", &edge, &identity, {-2, 0}, {2, 0}, true, 0.5f, {-1, 0}},
        {"edge from the right", &edge, &identity, {2, 0}, {-2, 0}, true, 0.5f, {1, 0}},
        {"edge parallel", &edge, &identity, {0, -3}, {0, 3}, false, 0, {}},
        {"edge past its end", &edge, &identity, {-2, 2}, {2, 2}, false, 0, {}},
        {"edge moved", &edge, &shifted, {7, 0.5f}, {3, 0.5f}, true, 0.5f, {1, 0}},
    };
    for (const Case& c : cases)
    {
        b2RayCastInput input;
        input.p1 = c.p1;
        input.p2 = c.p2;
        input.maxFraction = 1.0f;
        b2RayCastOutput output;
        bool hit = c.shape->RayCast(&output, input, *c.xf, 0);
        EXPECT_EQ(c.hit, hit) << c.name;
        // The output has meaning only after a hit, so a miss is judged by its return value alone.
        // An unexpected hit has already failed above.
        if (hit && c.hit)
        {
            EXPECT_NEAR(c.fraction, output.fraction, 1e-5f) << c.name;
            ExpectVec(c.normal, output.normal, 1e-5f, c.name);
        }
    }
}

// The circle's box is exact: centre (1, 0) + (1, 2) = (2, 2), plus and minus 0.5. Edge and polygon
// boxes are widened by the 0.01 skin on each side.
TEST_F(SolverShapeTests, BoundingBoxes)
{
    b2Transform xf(b2Vec2(1, 2), b2Rotation(0.0f));
    b2AABB aabb;

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1, 0);
    circle.ComputeAABB(&aabb, xf, 0);
    EXPECT_EQ(b2Vec2(1.5f, 1.5f), aabb.lowerBound);
    EXPECT_EQ(b2Vec2(2.5f, 2.5f), aabb.upperBound);

    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(2, 0));
    edge.ComputeAABB(&aabb, xf, 0);
    ExpectVec(b2Vec2(0.99f, 1.99f), aabb.lowerBound, 1e-6f);
    ExpectVec(b2Vec2(3.01f, 2.01f), aabb.upperBound, 1e-6f);

    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // Turned by 45 degrees, the corners of the box lie on the axes at distance sqrt(2), to which
    // the skin is added.
    box.ComputeAABB(&aabb, b2Transform(b2Vec2(0, 0), b2Rotation(0.25f * b2_pi)), 0);
    EXPECT_NEAR(-std::sqrt(2.0f) - 0.01f, aabb.lowerBound.x, 1e-5f);
    EXPECT_NEAR(std::sqrt(2.0f) + 0.01f, aabb.upperBound.y, 1e-5f);
}

// Child i is the edge from vertex i to i + 1, so four vertices give three children. Its m_vertex0
// and m_vertex3 are the neighbours before and after. At the ends of an open chain a neighbour
// exists only once SetPrevVertex or SetNextVertex has supplied it.
TEST_F(SolverShapeTests, ChainChildren)
{
    b2Vec2 pts[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}};
    b2ChainShape chain;
    chain.CreateChain(pts, 4);
    EXPECT_EQ(3, chain.GetChildCount());

    b2EdgeShape edge;
    chain.GetChildEdge(&edge, 0);
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(b2Vec2(2, 0), edge.m_vertex3);

    chain.SetPrevVertex(b2Vec2(-1, 1));
    // The same edge object is filled again, so the flag must change from false to true.
    chain.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(b2Vec2(-1, 1), edge.m_vertex0);

    chain.GetChildEdge(&edge, 2);
    EXPECT_EQ(b2Vec2(2, 0), edge.m_vertex1);
    EXPECT_EQ(b2Vec2(3, 1), edge.m_vertex2);
    EXPECT_EQ(b2Vec2(1, 0), edge.m_vertex0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_FALSE(edge.m_hasVertex3);
    chain.SetNextVertex(b2Vec2(4, 1));
    chain.GetChildEdge(&edge, 2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(b2Vec2(4, 1), edge.m_vertex3);
    EXPECT_EQ(chain.m_radius, edge.m_radius);

    b2AABB aabb;
    chain.ComputeAABB(&aabb, b2Transform(), 1);
    // Unlike an edge, a chain child adds no skin to its bounding box, so a level segment gives a
    // box of zero height.
    EXPECT_EQ(aabb.lowerBound.y, aabb.upperBound.y);
    EXPECT_EQ(b2Vec2(1, 0), aabb.lowerBound);
    EXPECT_EQ(b2Vec2(2, 0), aabb.upperBound);

    b2RayCastInput input;
    input.p1.Set(1.5f, 1.0f);
    input.p2.Set(1.5f, -1.0f);
    input.maxFraction = 1.0f;
    b2RayCastOutput output;
    // The ray at x = 1.5 crosses child 1, which spans x from 1 to 2, halfway along. Child 0 ends
    // at x = 1 and is missed, so the index really selects the segment.
    EXPECT_TRUE(chain.RayCast(&output, input, b2Transform(), 1));
    EXPECT_FLOAT_EQ(0.5f, output.fraction);
    EXPECT_FALSE(chain.RayCast(&output, input, b2Transform(), 0));

    int64_t frees = b2GetFreeCount();
    chain.Clear();
    // Exactly one free is expected because the vertices are held in a single array.
    EXPECT_EQ(frees + 1, b2GetFreeCount());
    EXPECT_EQ(nullptr, chain.m_vertices);
    EXPECT_EQ(0, chain.m_count);
}

// CreateLoop stores the first point again at the end, so three points become four vertices and
// three edges. The neighbours wrap round: before vertex 0 comes the last distinct point (1, 1),
// and after the closing vertex comes the second point (1, 0). Each child therefore has both
// neighbours, and the joint at the start behaves like the others.
TEST_F(SolverShapeTests, LoopsCloseOnThemselves)
{
    b2Vec2 pts[] = {{0, 0}, {1, 0}, {1, 1}};
    b2ChainShape loop;
    loop.CreateLoop(pts, 3);
    EXPECT_EQ(4, loop.m_count);
    EXPECT_EQ(3, loop.GetChildCount());
    EXPECT_EQ(b2Vec2(0, 0), loop.m_vertices[3]);
    EXPECT_EQ(b2Vec2(1, 1), loop.m_prevVertex);
    EXPECT_EQ(b2Vec2(1, 0), loop.m_nextVertex);

    b2EdgeShape edge;
    loop.GetChildEdge(&edge, 0);
    EXPECT_TRUE(edge.m_hasVertex0);
    EXPECT_EQ(b2Vec2(1, 1), edge.m_vertex0);
    loop.GetChildEdge(&edge, 2);
    EXPECT_EQ(b2Vec2(1, 1), edge.m_vertex1);
    EXPECT_EQ(b2Vec2(0, 0), edge.m_vertex2);
    EXPECT_TRUE(edge.m_hasVertex3);
    EXPECT_EQ(b2Vec2(1, 0), edge.m_vertex3);
}

TEST_F(SolverShapeTests, ClonesAndThePolygonRadius)
{
    // Declared before everything else, the allocator outlives the shapes cloned from it.
    b2BlockAllocator allocator;

    b2Vec2 pts[] = {{0, 0}, {1, 0}, {2, 1}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    chain.SetPrevVertex(b2Vec2(-1, 0));
    b2PolygonShape polygon;
    polygon.SetAsBox(1.0f, 2.0f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(1, 1));
    b2CircleShape circle;
    circle.m_radius = 3.0f;
    circle.m_p.Set(1, 2);

    // Set after the originals were built with 0.01, so each clone shows whether it copied its
    // source's radius or took the current one. The chain clone takes the current 0.05; polygon and
    // edge clones keep 0.01.
    b2_polygonRadius = 0.05f;

    b2ChainShape* chainClone = static_cast<b2ChainShape*>(chain.Clone(&allocator));
    EXPECT_FLOAT_EQ(0.05f, chainClone->m_radius);
    EXPECT_EQ(3, chainClone->m_count);
    // The clone must have its own vertex array, since destroying one chain would otherwise leave
    // the other with a dangling pointer.
    EXPECT_NE(chain.m_vertices, chainClone->m_vertices);
    EXPECT_EQ(b2Vec2(2, 1), chainClone->m_vertices[2]);
    EXPECT_TRUE(chainClone->m_hasPrevVertex);
    EXPECT_EQ(b2Vec2(-1, 0), chainClone->m_prevVertex);

    b2PolygonShape* polygonClone = static_cast<b2PolygonShape*>(polygon.Clone(&allocator));
    EXPECT_FLOAT_EQ(0.01f, polygonClone->m_radius);
    EXPECT_EQ(4, polygonClone->m_count);
    EXPECT_EQ(polygon.m_vertices[2], polygonClone->m_vertices[2]);

    b2EdgeShape* edgeClone = static_cast<b2EdgeShape*>(edge.Clone(&allocator));
    EXPECT_FLOAT_EQ(0.01f, edgeClone->m_radius);
    EXPECT_EQ(b2Vec2(1, 1), edgeClone->m_vertex2);

    b2CircleShape* circleClone = static_cast<b2CircleShape*>(circle.Clone(&allocator));
    EXPECT_EQ(3.0f, circleClone->m_radius);
    EXPECT_EQ(b2Vec2(1, 2), circleClone->m_p);

    // New shapes take the current radius.
    b2PolygonShape fresh;
    EXPECT_FLOAT_EQ(0.05f, fresh.m_radius);

    // The block allocator returns raw memory and runs no destructors, so each clone is destroyed
    // by hand before its block is freed. Free must be given the size of the allocation, hence the
    // concrete type in each call.
    chainClone->~b2ChainShape();
    allocator.Free(chainClone, sizeof(b2ChainShape));
    polygonClone->~b2PolygonShape();
    allocator.Free(polygonClone, sizeof(b2PolygonShape));
    edgeClone->~b2EdgeShape();
    allocator.Free(edgeClone, sizeof(b2EdgeShape));
    circleClone->~b2CircleShape();
    allocator.Free(circleClone, sizeof(b2CircleShape));
}

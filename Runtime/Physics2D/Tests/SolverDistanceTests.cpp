/*
 * Checks the closest-distance query, the overlap test built on the same proxies, the simplex cache
 * and the time of impact. Small helpers build the inputs, so a test states just shapes, placements
 * and expected numbers. Random polygons are compared with a separate brute-force calculation,
 * which shares no code with the query under test. Times of impact are verified by placing both
 * shapes at the returned time and measuring the distance again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"
#include "Runtime/Physics2D/Tests/SolverTestHelpers.h"

namespace
{
// Runs one query on child 0 of both shapes. Without a cache argument a fresh local one is used, so
// nothing carries over from earlier queries. A caller that passes its own cache gets the final
// simplex back in it and can start the next query from there.
b2DistanceOutput Distance(const b2Shape& a, const b2Transform& xfA, const b2Shape& b, const b2Transform& xfB,
                          bool useRadii, b2SimplexCache* cache = nullptr)
{
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    b2SimplexCache local;
    b2DistanceOutput output;
    b2Distance(&output, cache ? cache : &local, &input);
    return output;
}

// Describes a motion from position from and angle a0 at time 0 to position to and angle a at time
// 1. Setting alpha0 to 0 makes the sweep start at the beginning of the step, so t can be read as a
// plain fraction of the motion.
b2Sweep Sweep(b2Vec2 from, b2Vec2 to, float a0 = 0.0f, float a = 0.0f)
{
    b2Sweep s;
    s.c0 = from;
    s.c = to;
    s.a0 = a0;
    s.a = a;
    s.alpha0 = 0.0f;
    return s;
}

// Distance without radii of two proxies placed by their sweeps at t.
float DistanceAt(const b2TOIInput& input, float t)
{
    b2DistanceInput d;
    d.proxyA = input.proxyA;
    d.proxyB = input.proxyB;
    input.sweepA.GetTransform(&d.transformA, t);
    input.sweepB.GetTransform(&d.transformB, t);
    // The radii stay out because the time of impact aims at a distance between the bare cores,
    // which the tests compare with this result.
    d.useRadii = false;
    b2SimplexCache cache;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &d);
    return out.distance;
}
}

// With radii the distance is 3 - 1 - 1 = 1 and the points lie on the surfaces. Without them it is
// the distance between the centres.
TEST(SolverDistanceTests, CirclesWithAndWithoutRadii)
{
    b2CircleShape a = Circle(1.0f), b = Circle(1.0f);
    b2DistanceOutput out = Distance(a, At(0, 0), b, At(3, 0), true);
    EXPECT_FLOAT_EQ(1.0f, out.distance);
    ExpectVec(b2Vec2(1, 0), out.pointA, 1e-6f);
    ExpectVec(b2Vec2(2, 0), out.pointB, 1e-6f);

    out = Distance(a, At(0, 0), b, At(3, 0), false);
    EXPECT_FLOAT_EQ(3.0f, out.distance);
    ExpectVec(b2Vec2(0, 0), out.pointA, 1e-6f);
    ExpectVec(b2Vec2(3, 0), out.pointB, 1e-6f);

    // The centres are closer than the sum of the radii, 2. The distance is then 0, not negative,
    // and both points fall on the midpoint between the centres, x = 0.75.
    out = Distance(a, At(0, 0), b, At(1.5f, 0), true);
    EXPECT_EQ(0.0f, out.distance);
    ExpectVec(b2Vec2(0.75f, 0), out.pointA, 1e-6f);
    EXPECT_EQ(out.pointA, out.pointB);
}

// A polygon carries a skin of 0.01, so two polygons overlap up to a gap of 0.02, and a polygon and
// a circle up to 0.01. The cases sit just on either side of these limits.
TEST(SolverDistanceTests, TestOverlapIncludesTheSkins)
{
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2CircleShape circle = Circle(0.5f);
    struct Case
    {
        const char* name;
        const b2Shape* a;
        const b2Shape* b;
        float gap;
        bool overlap;
    } cases[] = {
        {"squares touching along a face", &box, &box, 0.0f, true},
        {"squares 0.015 apart", &box, &box, 0.015f, true},
        {"squares 0.019 apart", &box, &box, 0.019f, true},
        {"squares 0.021 apart", &box, &box, 0.021f, false},
        {"square and circle 0.009 apart", &box, &circle, 0.009f, true},
        {"square and circle 0.011 apart", &box, &circle, 0.011f, false},
    };
    for (const Case& c : cases)
    {
        // Half width of the second box, or radius of the circle, so that the gap is measured from
        // surface to surface. For a gap of 0.015 the second box is centred at x = 1 + 1 + 0.015 =
        // 2.015.
        float reach = c.b == &box ? 1.0f : 0.5f;
        EXPECT_EQ(c.overlap, b2TestOverlap(c.a, 0, c.b, 0, At(0, 0), At(1.0f + reach + c.gap, 0.3f))) << c.name;
    }

    // A chain segment as a proxy.
    b2Vec2 pts[] = {{0, 0}, {2, 0}, {4, 0}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);
    b2CircleShape small = Circle(0.2f);
    // Child 1 covers x from 2 to 4 and passes right under the circle at x = 3. Child 0 ends at x =
    // 2, about 1.02 away, so the result depends on the child index being used.
    EXPECT_TRUE(b2TestOverlap(&chain, 1, &small, 0, At(0, 0), At(3, 0.2f)));
    EXPECT_FALSE(b2TestOverlap(&chain, 0, &small, 0, At(0, 0), At(3, 0.2f)));
}

TEST(SolverDistanceTests, ProxiesFromEveryShape)
{
    b2CircleShape circle = Circle(0.5f);
    circle.m_p.Set(1, 2);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(1, 0));
    b2PolygonShape box = Box(1.0f, 1.0f);
    b2Vec2 pts[] = {{0, 0}, {2, 0}, {4, 1}};
    b2ChainShape chain;
    chain.CreateChain(pts, 3);

    // The same proxy is set again for one shape after another, so Set has to replace the count,
    // the radius and the vertices of the previous shape.
    b2DistanceProxy proxy;
    proxy.Set(&circle, 0);
    EXPECT_EQ(1, proxy.m_count);
    // The vertex is the circle's own offset m_p, not the origin of its frame.
    EXPECT_EQ(b2Vec2(1, 2), proxy.GetVertex(0));
    EXPECT_EQ(0.5f, proxy.m_radius);
    proxy.Set(&edge, 0);
    EXPECT_EQ(2, proxy.m_count);
    EXPECT_EQ(b2Vec2(1, 0), proxy.GetVertex(1));
    proxy.Set(&box, 0);
    EXPECT_EQ(4, proxy.m_count);
    EXPECT_EQ(box.m_radius, proxy.m_radius);
    // The first of equal supports wins.
    EXPECT_EQ(1, proxy.GetSupport(b2Vec2(1, 0)));
    // Along (1, 0) vertices 1 and 2 tie at 1. Along (1, 1) vertex 2 stands alone with 1 + 1 = 2.
    EXPECT_EQ(2, proxy.GetSupport(b2Vec2(1, 1)));

    proxy.Set(&chain, 1);
    EXPECT_EQ(2, proxy.m_count);
    EXPECT_EQ(b2Vec2(2, 0), proxy.GetVertex(0));
    EXPECT_EQ(b2Vec2(4, 1), proxy.GetVertex(1));
    // The last index wraps to vertex 0.
    proxy.Set(&chain, 2);
    EXPECT_EQ(b2Vec2(4, 1), proxy.GetVertex(0));
    EXPECT_EQ(b2Vec2(0, 0), proxy.GetVertex(1));
    // A copy keeps its own buffer.
    b2DistanceProxy copy = proxy;
    // Setting the source again overwrites its vertices. A copy that still pointed into the
    // source's buffer would now read (0, 0).
    proxy.Set(&chain, 0);
    EXPECT_EQ(b2Vec2(4, 1), copy.GetVertex(0));
}

TEST(SolverDistanceTests, SimplexOfAPointAgainstASegmentAndTheCache)
{
    // A circle of radius 0 acts as a single point.
    b2CircleShape point = Circle(0.0f);
    b2EdgeShape edge;
    edge.Set(b2Vec2(0, 0), b2Vec2(4, 0));

    b2SimplexCache cache;
    b2DistanceOutput out = Distance(edge, At(0, 0), point, At(1, 2), false, &cache);
    EXPECT_FLOAT_EQ(2.0f, out.distance);
    ExpectVec(b2Vec2(1, 0), out.pointA, 1e-6f);
    // The closest point (1, 0) lies inside the edge, so both of its ends are needed to describe
    // it. For two vertices the metric is the length between them, 4.
    ASSERT_EQ(2, cache.count);
    EXPECT_FLOAT_EQ(4.0f, cache.metric);

    b2DistanceProxy proxyA, proxyB;
    proxyA.Set(&edge, 0);
    proxyB.Set(&point, 0);
    b2Simplex simplex;
    simplex.ReadCache(&cache, &proxyA, At(0, 0), &proxyB, At(1, 2));
    ASSERT_EQ(2, simplex.m_count);
    // Solve2 weighs the two ends by how near the closest point is to each: (1, 0) on an edge from
    // 0 to 4 gives 0.75 and 0.25. Both weights lie strictly between 0 and 1, which is why neither
    // vertex is dropped.
    simplex.Solve2();
    ASSERT_EQ(2, simplex.m_count);
    EXPECT_GT(simplex.m_v1.a, 0.0f);
    EXPECT_LT(simplex.m_v1.a, 1.0f);
    EXPECT_GT(simplex.m_v2.a, 0.0f);
    EXPECT_LT(simplex.m_v2.a, 1.0f);
    EXPECT_NEAR(1.0f, simplex.m_v1.a + simplex.m_v2.a, 1e-6f);

    // The edge grew to more than twice its cached length: start over from vertex 0.
    b2EdgeShape longEdge;
    longEdge.Set(b2Vec2(0, 0), b2Vec2(9, 0));
    proxyA.Set(&longEdge, 0);
    // The new metric 9 exceeds 2 * 4 = 8, so the cached simplex no longer fits the shape and is
    // thrown away.
    simplex.ReadCache(&cache, &proxyA, At(0, 0), &proxyB, At(1, 2));
    ASSERT_EQ(1, simplex.m_count);
    EXPECT_EQ(0, simplex.m_v1.indexA);
    EXPECT_EQ(0, simplex.m_v1.indexB);
    // A lone vertex carries the whole weight.
    EXPECT_EQ(1.0f, simplex.m_v1.a);

    // Within the range the cache is kept.
    b2EdgeShape similar;
    similar.Set(b2Vec2(0, 0), b2Vec2(7, 0));
    proxyA.Set(&similar, 0);
    // The metric 7 is still below the limit of 8.
    simplex.ReadCache(&cache, &proxyA, At(0, 0), &proxyB, At(1, 2));
    EXPECT_EQ(2, simplex.m_count);

    // The warm-started query gives the same answer.
    b2DistanceOutput again = Distance(edge, At(0, 0), point, At(1, 2), false, &cache);
    EXPECT_FLOAT_EQ(2.0f, again.distance);
    // Starting from the final simplex must not take more iterations than starting from nothing.
    EXPECT_LE(again.iterations, out.iterations);
}

namespace
{
// Projects p on the line through a and b and clamps t to the segment. For a = (0, 0), b = (4, 0),
// p = (1, 2), t is 4 / 16 = 0.25, the foot is (1, 0) and the distance 2. The ends must differ, or
// the division is by zero.
double SegmentPointDistance(b2Vec2 a, b2Vec2 b, b2Vec2 p)
{
    double ex = b.x - a.x, ey = b.y - a.y;
    double t = ((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey);
    t = std::max(0.0, std::min(1.0, t));
    double dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Twice the signed area of the triangle a, b, c, positive when c lies to the left of the direction
// from a to b. For (0, 0), (1, 0), (0, 1) it is 1.
double Orient(b2Vec2 a, b2Vec2 b, b2Vec2 c)
{
    return ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
}

// The segments cross when the ends of each lie on different sides of the other. Zero counts as the
// non-positive side, so a mere touch may give false. BruteDistance still arrives at 0 then,
// through its distances from end points.
bool SegmentsCross(b2Vec2 a, b2Vec2 b, b2Vec2 c, b2Vec2 d)
{
    double o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    return ((o1 > 0) != (o2 > 0)) && ((o3 > 0) != (o4 > 0));
}

// Expects a convex polygon in counterclockwise order. A point on the boundary gives 0, not a
// negative value, and so counts as inside.
bool Inside(const b2Vec2* vs, int32 n, b2Vec2 p)
{
    for (int32 i = 0; i < n; ++i)
        if (Orient(vs[i], vs[(i + 1) % n], p) < 0)
            return false;
    return true;
}

double BruteDistance(const b2Vec2* a, int32 na, const b2Vec2* b, int32 nb)
{
    // One vertex of each polygon is enough here: if no edges cross and one polygon contains the
    // other, all vertices of the inner one are inside. Partial overlaps are found by the crossing
    // test below.
    if (Inside(a, na, b[0]) || Inside(b, nb, a[0]))
        return 0.0;
    double best = 1e30;
    for (int32 i = 0; i < na; ++i)
    {
        b2Vec2 a0 = a[i], a1 = a[(i + 1) % na];
        for (int32 j = 0; j < nb; ++j)
        {
            b2Vec2 b0 = b[j], b1 = b[(j + 1) % nb];
            if (SegmentsCross(a0, a1, b0, b1))
                return 0.0;
            // Two segments that do not cross are closest at an end of one of them, so four
            // distances from an end to a segment cover the pair.
            best = std::min({best, SegmentPointDistance(a0, a1, b0), SegmentPointDistance(a0, a1, b1),
                             SegmentPointDistance(b0, b1, a0), SegmentPointDistance(b0, b1, a1)});
        }
    }
    return best;
}

// Scatters points around a random centre and lets Set build the polygon from them. The generator
// comes by reference and moves on with each draw, so adding or reordering draws changes all later
// polygons of the run.
b2PolygonShape RandomPolygon(std::mt19937& rng)
{
    std::uniform_real_distribution<float> centre(-7.0f, 7.0f);
    std::uniform_real_distribution<float> radius(0.5f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 2.0f * b2_pi);
    float cx = centre(rng), cy = centre(rng), r = radius(rng);
    // The remainder is 0 to 5, giving 3 to 8 points, which pts must have room for.
    int32 n = 3 + (int32)(rng() % 6);
    b2Vec2 pts[b2_maxPolygonVertices];
    for (int32 i = 0; i < n; ++i)
    {
        float a = angle(rng);
        // Keeps a point between 0.4 and just under 1.0 of r from the centre; a remainder of 500
        // gives 0.7 of r.
        float s = r * (0.4f + 0.6f * (float)(rng() % 1000) / 1000.0f);
        pts[i].Set(cx + s * std::cos(a), cy + s * std::sin(a));
    }
    b2PolygonShape p;
    p.Set(pts, n);
    return p;
}
}

TEST(SolverDistanceTests, RandomPolygonsAgreeWithBruteForce)
{
    std::mt19937 rng(2024);
    int32 overlaps = 0, apart = 0;
    for (int32 trial = 0; trial < 2000; ++trial)
    {
        b2PolygonShape a = RandomPolygon(rng);
        b2PolygonShape b = RandomPolygon(rng);
        // Set can keep fewer vertices than it was given, and BruteDistance needs a real polygon.
        if (a.m_count < 3 || b.m_count < 3)
            continue;
        double expected = BruteDistance(a.m_vertices, a.m_count, b.m_vertices, b.m_count);
        // The random centres are already part of the vertices, so both transforms stay at the
        // origin and the brute force can use the raw vertices.
        b2DistanceOutput out = Distance(a, At(0, 0), b, At(0, 0), false);
        EXPECT_NEAR(expected, out.distance, 1e-4) << trial;
        // The reported distance must also match the two reported points, not just the expected
        // value.
        EXPECT_NEAR(out.distance, b2Distance(out.pointA, out.pointB), 1e-5f) << trial;
        (expected == 0.0 ? overlaps : apart)++;
    }
    // Guards the test itself: without enough pairs of both kinds the comparison would say little
    // about one of them.
    EXPECT_GT(overlaps, 100);
    EXPECT_GT(apart, 100);
}

TEST(SolverDistanceTests, TimeOfImpactOutcomes)
{
    b2PolygonShape ground = Box(5.0f, 0.5f);
    b2PolygonShape box = Box(0.25f, 0.25f);

    b2TOIInput input;
    input.proxyA.Set(&ground, 0);
    input.proxyB.Set(&box, 0);
    input.sweepA = Sweep(b2Vec2(0, 0), b2Vec2(0, 0));
    input.tMax = 1.0f;
    // The target is the two skins, 0.02 together, less 0.015. The search may stop anywhere within
    // the tolerance around it.
    const float target = 0.005f, tolerance = 0.00125f;

    // Falling fast enough to pass through the ground within the sweep, turning a little.
    input.sweepB = Sweep(b2Vec2(0.3f, 5.0f), b2Vec2(0.3f, -5.0f), 0.0f, 0.3f);
    b2TOIOutput output;
    // The ground's top is at 0.5 and the box falls 10 units in the sweep, so contact comes at
    // about t = 0.42. At t = 1 the box is already below the ground, and a check of the end
    // position alone would miss the hit.
    b2TimeOfImpact(&output, &input);
    EXPECT_EQ(b2TOIOutput::e_touching, output.state);
    EXPECT_GT(output.t, 0.0f);
    EXPECT_LT(output.t, 1.0f);
    float d = DistanceAt(input, output.t);
    EXPECT_GE(d, target - tolerance);
    EXPECT_LE(d, target + tolerance);

    // Already overlapping.
    input.sweepB = Sweep(b2Vec2(0, 0.3f), b2Vec2(0, -0.3f));
    // At t = 0 the box reaches down to 0.05, below the ground's top at 0.5, so there is no earlier
    // time free of contact to search from.
    b2TimeOfImpact(&output, &input);
    EXPECT_EQ(b2TOIOutput::e_overlapped, output.state);
    EXPECT_EQ(0.0f, output.t);

    // Apart all along.
    input.sweepB = Sweep(b2Vec2(10, 5), b2Vec2(10, -5));
    input.tMax = 0.75f;
    // The box passes at x = 10 while the ground ends at x = 5. The returned time is then tMax
    // itself, and 0.75 tells it apart from the end of the sweep.
    b2TimeOfImpact(&output, &input);
    EXPECT_EQ(b2TOIOutput::e_separated, output.state);
    EXPECT_EQ(0.75f, output.t);
}

TEST(SolverDistanceTests, TimeOfImpactTargets)
{
    b2CircleShape small = Circle(0.3f);
    b2CircleShape medium = Circle(0.5f);
    b2PolygonShape box = Box(1.0f, 1.0f);
    // The target is the sum of both radii less 0.015: 0.3 + 0.3 - 0.015 = 0.585 for the small
    // circles, and 0.5 + 0.01 - 0.015 = 0.495 for the circle and the polygon's skin.
    struct Case
    {
        const char* name;
        const b2Shape* a;
        const b2Shape* b;
        float target;
    } cases[] = {
        {"two circles of radius 0.3", &small, &small, 0.585f},
        {"circle of radius 0.5 and a polygon", &medium, &box, 0.495f},
        {"two circles of radius 0.5", &medium, &medium, 0.985f},
        {"two polygons", &box, &box, 0.005f},
    };
    for (const Case& c : cases)
    {
        b2TOIInput input;
        input.proxyA.Set(c.a, 0);
        input.proxyB.Set(c.b, 0);
        // The shapes run towards each other, closing 22 units from a start 11 apart, so they meet
        // a little before t = 0.5. The offset of 0.1 in y keeps the approach from being exactly
        // head-on.
        input.sweepA = Sweep(b2Vec2(-5, 0.1f), b2Vec2(5, 0.1f));
        input.sweepB = Sweep(b2Vec2(6, 0), b2Vec2(-6, 0));
        input.tMax = 1.0f;
        b2TOIOutput output;
        b2TimeOfImpact(&output, &input);
        ASSERT_EQ(b2TOIOutput::e_touching, output.state) << c.name;
        EXPECT_NEAR(c.target, DistanceAt(input, output.t), 0.00125f) << c.name;
    }
}

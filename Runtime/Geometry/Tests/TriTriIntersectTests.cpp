#include <gtest/gtest.h>

#include <utility>

#include "Runtime/Geometry/TriTriIntersect.h"

namespace
{
struct TriTriResult
{
    int result;
    int coplanar;
    float p1[3];
    float p2[3];
};

// Runs the test with sentinels in every output, so that unwritten outputs show.
TriTriResult RunTriTri(const float (&v)[3][3], const float (&u)[3][3])
{
    TriTriResult r;
    r.coplanar = 7;
    for (int i = 0; i < 3; ++i)
        r.p1[i] = r.p2[i] = 99.0f;
    r.result = tri_tri_intersect_with_isectline(v[0], v[1], v[2], u[0], u[1], u[2], &r.coplanar, r.p1, r.p2);
    return r;
}

bool SegmentUntouched(const TriTriResult& r)
{
    for (int i = 0; i < 3; ++i)
        if (r.p1[i] != 99.0f || r.p2[i] != 99.0f)
            return false;
    return true;
}
}

TEST(TriTriIntersect, CrossingTrianglesGiveTheSharedSegment)
{
    const float v[3][3] = {{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}};
    const float u[3][3] = {{0, -3, -1}, {0, 3, -1}, {0, 0, 2}}; // plane x = 0
    const TriTriResult r = RunTriTri(v, u);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.coplanar, 0);
    // U meets z = 0 for y in [−2, 2]; V meets x = 0 for y in [−1, 1].
    float lo = r.p1[1], hi = r.p2[1];
    if (lo > hi)
        std::swap(lo, hi);
    EXPECT_NEAR(lo, -1.0f, 1e-6f);
    EXPECT_NEAR(hi, 1.0f, 1e-6f);
    for (const float* p : {r.p1, r.p2})
    {
        EXPECT_NEAR(p[0], 0.0f, 1e-6f);
        EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    }
}

TEST(TriTriIntersect, VertexTouchingThePlaneFromInside)
{
    // U's first vertex lies on V's plane inside V; its other two are above it.
    const float v[3][3] = {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}};
    const float u[3][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}};
    const TriTriResult r = RunTriTri(v, u);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.coplanar, 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(r.p1[i], r.p2[i]);
        EXPECT_EQ(r.p1[i], 0.0f);
    }
}

TEST(TriTriIntersect, NearlyParallelTrianglesAreCoplanar)
{
    // Plane values of 1e-7 count as 0: answered in 2D, no segment written.
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float inside[3][3] = {{0.1f, 0.1f, 1e-7f}, {0.5f, 0.1f, 1e-7f}, {0.1f, 0.5f, 1e-7f}};
    TriTriResult r = RunTriTri(v, inside);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.coplanar, 1);
    EXPECT_TRUE(SegmentUntouched(r));

    const float apart[3][3] = {{2, 2, 1e-7f}, {3, 2, 1e-7f}, {2, 3, 1e-7f}};
    r = RunTriTri(v, apart);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.coplanar, 1);

    // Crossing edges, and V inside U.
    const float crossing[3][3] = {{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {2, 0, 0}};
    EXPECT_EQ(RunTriTri(v, crossing).result, 1);
    const float around[3][3] = {{-1, -1, 0}, {5, -1, 0}, {-1, 5, 0}};
    EXPECT_EQ(RunTriTri(v, around).result, 1);

    // Further away than the tolerance: two parallel planes, rejected before the flag.
    const float above[3][3] = {{0.1f, 0.1f, 1e-3f}, {0.5f, 0.1f, 1e-3f}, {0.1f, 0.5f, 1e-3f}};
    r = RunTriTri(v, above);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.coplanar, 7);
}

TEST(TriTriIntersect, CrossingPlanesWithDisjointIntervals)
{
    // Each straddles the other's plane, but along the line x = 0.5, z = 0 V covers
    // y in [0, 1.5] and U covers y in [3, 5].
    const float v[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const float u[3][3] = {{0.5f, 3, -1}, {0.5f, 3, 1}, {0.5f, 5, 0}};
    const TriTriResult r = RunTriTri(v, u);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.coplanar, 0);
    EXPECT_TRUE(SegmentUntouched(r));

    // Touching intervals intersect (the comparisons are strict).
    const float touching[3][3] = {{0.5f, 1.5f, -1}, {0.5f, 1.5f, 1}, {0.5f, 5, 0}};
    EXPECT_EQ(RunTriTri(v, touching).result, 1);
}

TEST(TriTriIntersect, SeparatedTrianglesAreRejectedEarly)
{
    const float v[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const float u[3][3] = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    const TriTriResult r = RunTriTri(v, u);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.coplanar, 7); // not written before the early rejections pass
}

TEST(TriTriIntersect, DegenerateTriangles)
{
    // V has no area: every plane value of U is 0 and V's own rejection never applies.
    // A segment-like V through U is reported as a miss, with a defined answer.
    const float line[3][3] = {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 0}, {0.2f, 0.2f, 1}};
    const float u[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TriTriResult r = RunTriTri(line, u);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.coplanar, 0);
    EXPECT_TRUE(SegmentUntouched(r));

    // U without area: V's plane values are all 0, so the 2D test answers.
    r = RunTriTri(u, line);
    EXPECT_EQ(r.coplanar, 1);
    EXPECT_TRUE(SegmentUntouched(r));
}

TEST(TriTriIntersect, IntervalFunction)
{
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    float i0 = 5, i1 = 5, p0[3] = {5, 5, 5}, p1[3] = {5, 5, 5};
    // All on the plane: 1, nothing written.
    EXPECT_EQ(compute_intervals_isectline(a, b, c, 0, 2, 0, 0, 0, 0, 0, 0, &i0, &i1, p0, p1), 1);
    EXPECT_EQ(i0, 5.0f);
    EXPECT_EQ(p0[0], 5.0f);

    // Vertex 2 alone (D0·D1 > 0): ends on edges 2-0 and 2-1.
    EXPECT_EQ(compute_intervals_isectline(a, b, c, 0, 2, 0, 1, 1, -1, 1, -1, &i0, &i1, p0, p1), 0);
    EXPECT_FLOAT_EQ(i0, 0.0f);
    EXPECT_FLOAT_EQ(i1, 1.0f);
    EXPECT_FLOAT_EQ(p0[1], 1.0f); // halfway from c to a
    EXPECT_FLOAT_EQ(p1[0], 1.0f); // halfway from c to b
    EXPECT_FLOAT_EQ(p1[1], 1.0f);
}

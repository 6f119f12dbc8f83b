// The navigation geometry routines, the node pool and the open-list heap,
// and the allocation hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/NavMesh/NavMeshNode.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"

namespace
{
// The unit-square quad in the writer's winding: (0,0), (0,1), (1,1), (1,0).
const float kQuad[12] = { 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0 };

// With the hooks cleared, allocation gives null instead of falling back to a default heap. Both
// frees are handed the address of a stack variable, so a free that reached a real allocator would
// act on memory that never came from one.
TEST(NavMeshAllocTest, UnsetHooksReturnNullAndNeverCall)
{
    ClearNavMeshAllocationHooks();
    EXPECT_EQ(nullptr, dtAlloc(16));
    EXPECT_EQ(nullptr, dtAllocTemp(16));
    EXPECT_EQ(nullptr, dtRealloc(nullptr, 16));
    int dummy = 0;
    dtFree(&dummy);
    dtFreeTemp(&dummy);
}

TEST(NavMeshAllocTest, EngineHooksAllocateAlignedAndFree)
{
    SetNavMeshEngineAllocationHooks();
    void* a = dtAlloc(40);
    void* t = dtAllocTemp(24);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0u, (uintptr_t)a % 16);
    EXPECT_EQ(0u, (uintptr_t)t % 16);
    memset(a, 0x5A, 40);
    // Growing from 40 to 400 bytes must carry the old contents over. Byte 39 is the last one
    // written by the memset, so it also catches a copy that stops short. From here on only b may
    // be freed, because a was given up to dtRealloc.
    void* b = dtRealloc(a, 400);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0x5A, ((unsigned char*)b)[39]);
    dtFree(b);
    dtFreeTemp(t);
    dtFree(nullptr);
    // The hooks outlive the test, so they are put back to unset for whatever runs next.
    ClearNavMeshAllocationHooks();
}

TEST(NavMeshGeometryTest, SegmentDistances)
{
    struct Case
    {
        float p[3], a[3], b[3];
        float dist2D, t2D, dist3D, t3D;
    };
    // Columns are the squared 2D distance and its t, then the squared 3D distance and its t. In
    // the first row the offset from the segment is (3, 4, 4): 9 + 16 = 25 on the ground plane, and
    // 16 more for height makes 41.
    const Case cases[] = {
        // Zero-length segment: t = 0, distance to its start.
        { { 3, 5, 4 }, { 0, 1, 0 }, { 0, 1, 0 }, 25, 0, 41, 0 },
        // Beyond the end: clamped.
        { { 5, 0, 0 }, { 0, 0, 0 }, { 2, 0, 0 }, 9, 1, 9, 1 },
        // Before the start.
        { { -1, 0, 1 }, { 0, 0, 0 }, { 2, 0, 0 }, 2, 0, 2, 0 },
        // Interior, with height ignored in 2D.
        { { 1, 7, 2 }, { 0, 0, 0 }, { 2, 0, 0 }, 4, 0.5f, 53, 0.5f },
        // A vertical segment has zero 2D length.
        { { 1, 0, 0 }, { 0, 0, 0 }, { 0, 4, 0 }, 1, 0, 1, 0 },
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so a t left unwritten by the first call is noticed.
        float t = -1;
        EXPECT_FLOAT_EQ(c.dist2D, dtDistancePtSegSqr2D(c.p, c.a, c.b, t));
        EXPECT_FLOAT_EQ(c.t2D, t);
        EXPECT_FLOAT_EQ(c.dist3D, dtDistancePtSegSqr(c.p, c.a, c.b, t));
        EXPECT_FLOAT_EQ(c.t3D, t);
    }
}

TEST(NavMeshGeometryTest, ClosestPointOnTriangleRegions)
{
    // A right triangle with legs of 4 on the plane y = 0, whose long edge bc is the line x + z =
    // 4. The point (3, 3) is off that line by the same amount in x and z, so it lands on (2, 2).
    const float a[3] = { 0, 0, 0 }, b[3] = { 4, 0, 0 }, c[3] = { 0, 0, 4 };
    struct Case
    {
        float p[3], expected[3];
    };
    const Case cases[] = {
        { { -1, 0, -1 }, { 0, 0, 0 } },  // vertex a
        { { 6, 0, -1 }, { 4, 0, 0 } },   // vertex b
        { { 2, 0, -3 }, { 2, 0, 0 } },   // edge ab
        { { -1, 0, 6 }, { 0, 0, 4 } },   // vertex c
        { { -3, 0, 2 }, { 0, 0, 2 } },   // edge ac
        { { 3, 0, 3 }, { 2, 0, 2 } },    // edge bc
        { { 1, 5, 1 }, { 1, 0, 1 } },    // interior, projected down
    };
    for (const Case& k : cases)
    {
        float out[3];
        dtClosestPtPointTriangle(out, k.p, a, b, c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(k.expected[i], out[i], 1e-5f) << k.p[0] << "," << k.p[2];
    }
}

TEST(NavMeshGeometryTest, ClosestHeightSlackAndDegenerate)
{
    const float a[3] = { 0, 1, 0 }, b[3] = { 1, 2, 0 }, c[3] = { 0, 3, 1 };
    float h = 0;
    const float inside[3] = { 0.25f, 0, 0.25f };
    ASSERT_TRUE(dtClosestHeightPointTriangle(inside, a, b, c, h));
    // The height at a plus the rise towards c times z and the rise towards b times x: 1 + 0.5 +
    // 0.25 = 1.75. The query point's own y of 0 plays no part.
    EXPECT_FLOAT_EQ(1.0f + 2.0f * 0.25f + 1.0f * 0.25f, h);
    // 0.00005 outside edge ab (v < 0 by that much) is accepted; 0.001 is not.
    const float slack[3] = { 0.5f, 0, -0.00005f };
    EXPECT_TRUE(dtClosestHeightPointTriangle(slack, a, b, c, h));
    const float beyond[3] = { 0.5f, 0, -0.001f };
    EXPECT_FALSE(dtClosestHeightPointTriangle(beyond, a, b, c, h));
    // x + z is 1.00008, just past the edge bc, so the slack has to cover the long edge as well as
    // the two legs.
    const float hyp[3] = { 0.50004f, 0, 0.50004f };
    EXPECT_TRUE(dtClosestHeightPointTriangle(hyp, a, b, c, h));
    // This third corner lies on the ground line through a and b, so the triangle has no area in
    // 2D. It must be refused, even for a point that was accepted before.
    const float line[3] = { 2, 0, 0 };
    EXPECT_FALSE(dtClosestHeightPointTriangle(inside, a, b, line, h));
}

TEST(NavMeshGeometryTest, PointInPolygonAndEdges)
{
    struct Case
    {
        float x, z;
        bool inside;
    };
    // Points on an edge or a corner, such as (0, 0.5) and (1, 1), count as inside. The height of 9
    // given to the points below has no influence.
    const Case cases[] = { { 0.5f, 0.5f, true }, { 0, 0.5f, true }, { 1, 1, true }, { 0.5f, 0, true },
                           { 1.01f, 0.5f, false }, { 0.5f, -0.01f, false } };
    for (const Case& c : cases)
    {
        const float p[3] = { c.x, 9, c.z };
        EXPECT_EQ(c.inside, dtPointInPolygon(p, kQuad, 4)) << c.x << "," << c.z;
    }
    const float any[3] = { 100, 0, 100 };
    // With a vertex count of 0 there is no edge to reject the point, so even one far from the quad
    // is reported as inside.
    EXPECT_TRUE(dtPointInPolygon(any, kQuad, 0));

    float ed[4], et[4];
    const float p[3] = { 0.25f, 0, 0.5f };
    EXPECT_TRUE(dtDistancePtPolyEdgesSqr(p, kQuad, 4, ed, et));
    // Edge j runs from vertex j to vertex j + 1: -x, +z, +x, -z.
    EXPECT_FLOAT_EQ(0.0625f, ed[0]);
    EXPECT_FLOAT_EQ(0.5f, et[0]);
    EXPECT_FLOAT_EQ(0.25f, ed[1]);
    EXPECT_FLOAT_EQ(0.5625f, ed[2]);
    EXPECT_FLOAT_EQ(0.25f, ed[3]);
    // The last edge closes the loop from (1, 0) back to (0, 0), so x = 0.25 lies three quarters of
    // the way along it.
    EXPECT_FLOAT_EQ(0.75f, et[3]);
    const float outside[3] = { 2, 0, 0.5f };
    EXPECT_FALSE(dtDistancePtPolyEdgesSqr(outside, kQuad, 4, ed, et));
}

TEST(NavMeshGeometryTest, SegmentThroughPolygon)
{
    float tmin, tmax;
    int smin, smax;
    // The segment is 3 long in x and meets the quad at x = 0 and x = 1, that is after 1/3 and 2/3
    // of its length.
    const float p0[3] = { -1, 0, 0.5f }, p1[3] = { 2, 0, 0.5f };
    ASSERT_TRUE(dtIntersectSegmentPoly2D(p0, p1, kQuad, 4, tmin, tmax, smin, smax));
    EXPECT_NEAR(1.0f / 3.0f, tmin, 1e-6f);
    EXPECT_NEAR(2.0f / 3.0f, tmax, 1e-6f);
    EXPECT_EQ(0, smin); // the -x edge (vertex 0 to 1)
    EXPECT_EQ(2, smax); // the +x edge
    // Starting inside: no entry edge.
    const float inside[3] = { 0.5f, 0, 0.5f };
    ASSERT_TRUE(dtIntersectSegmentPoly2D(inside, p1, kQuad, 4, tmin, tmax, smin, smax));
    EXPECT_EQ(-1, smin);
    EXPECT_EQ(0.0f, tmin);
    // Parallel and outside.
    const float q0[3] = { -1, 0, 2 }, q1[3] = { 2, 0, 2 };
    EXPECT_FALSE(dtIntersectSegmentPoly2D(q0, q1, kQuad, 4, tmin, tmax, smin, smax));
    // Missing it.
    const float r0[3] = { 2, 0, 0 }, r1[3] = { 3, 0, 1 };
    EXPECT_FALSE(dtIntersectSegmentPoly2D(r0, r1, kQuad, 4, tmin, tmax, smin, smax));
}

TEST(NavMeshGeometryTest, PolygonOverlapNeedsMoreThanTheMargin)
{
    auto square = [](float x, float z, float* out) {
        const float v[12] = { x, 0, z, x, 0, z + 1, x + 1, 0, z + 1, x + 1, 0, z };
        memcpy(out, v, sizeof(v));
    };
    struct Case
    {
        float x, z;
        bool overlap;
    };
    // Shared edges and corners are no overlap. A shift of 0.99995 leaves a strip of 0.00005, which
    // is still within the margin, while 0.999 leaves 0.001 and counts.
    const Case cases[] = { { 0.5f, 0.5f, true }, { 1, 0, false }, { 0, 1, false }, { 1, 1, false },
                           { 0.99995f, 0, false }, { 0.999f, 0, true }, { 3, 0, false } };
    float a[12], b[12];
    square(0, 0, a);
    for (const Case& c : cases)
    {
        square(c.x, c.z, b);
        EXPECT_EQ(c.overlap, dtOverlapPolyPoly2D(a, 4, b, 4)) << c.x << "," << c.z;
    }
}

TEST(NavMeshGeometryTest, ClassifyPointSides)
{
    const float bmin[3] = { 0, 0, 0 }, bmax[3] = { 1, 0, 1 };
    struct Case
    {
        float x, z;
        int side;
    };
    // The codes start with 0 on the +x side and go round by way of +z, odd numbers being the
    // corners; 255 means inside. The box is half open: x = 1 or z = 1 is already outside, but the
    // corner (0, 0) is inside.
    const Case cases[] = { { 0.5f, 0.5f, 255 }, { 1, 0.5f, 0 },  { 2, 2, 1 },     { 0.5f, 1, 2 },
                           { -1, 2, 3 },        { -1, 0.5f, 4 }, { -1, -1, 5 },   { 0.5f, -1, 6 },
                           { 2, -1, 7 },        { 0, 0, 255 } };
    for (const Case& c : cases)
    {
        const float p[3] = { c.x, 5, c.z };
        EXPECT_EQ(c.side, classifyPoint(p, bmin, bmax)) << c.x << "," << c.z;
    }
}

TEST(NavMeshGeometryTest, OrientedBoxCornersAndBoxDistance)
{
    const float centre[3] = { 1, 2, 3 }, extents[3] = { 1, 2, 3 };
    const float ax[3] = { 1, 0, 0 }, ay[3] = { 0, 1, 0 }, az[3] = { 0, 0, 1 };
    float corners[24];
    CalculateOrientedBoxCorners(corners, centre, extents, ax, ay, az);
    // The bits of the corner index choose the sign along the axes: bit 0 for x, bit 1 for y and
    // bit 2 for z. Code that picks out faces by index depends on this order.
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ((k & 1) ? 2.0f : 0.0f, corners[k * 3 + 0]);
        EXPECT_FLOAT_EQ((k & 2) ? 4.0f : 0.0f, corners[k * 3 + 1]);
        EXPECT_FLOAT_EQ((k & 4) ? 6.0f : 0.0f, corners[k * 3 + 2]);
    }
    const float bmin[3] = { 0, 0, 0 }, bmax[3] = { 1, 1, 1 };
    const float in[3] = { 0.5f, 0.5f, 0.5f }, out[3] = { 4, 5, 0.5f };
    EXPECT_EQ(0.0f, dtDistancePtAABB(in, bmin, bmax));
    // The point is 3 past the box in x and 4 in y, giving 5: a true distance, not a squared one.
    EXPECT_FLOAT_EQ(5.0f, dtDistancePtAABB(out, bmin, bmax));
}

TEST(NavMeshNodePoolTest, FullPoolStillFindsExistingNodes)
{
    // Declared outside the inner block so that the pools are destroyed while the counting hooks
    // are still in place, before the live blocks are counted.
    NavAllocCounting hooks;
    {
        dtNodePool pool(3, 4);
        dtNode* a = pool.getNode(11);
        dtNode* b = pool.getNode(22);
        dtNode* c = pool.getNode(33);
        ASSERT_TRUE(a && b && c);
        EXPECT_EQ(a, pool.getNode(11));
        // The three nodes are used up, so a new id gets null, while ids already present must still
        // be found.
        EXPECT_EQ(nullptr, pool.getNode(44));
        EXPECT_EQ(nullptr, pool.findNode(44));
        EXPECT_EQ(b, pool.findNode(22));
        EXPECT_EQ(c, pool.findNode(33));
        EXPECT_EQ(2u, pool.getNodeIdx(b));
        EXPECT_EQ(b, pool.getNodeAtIdx(2));
        // Indices start at 1, which leaves 0 to stand for no node in both directions. A fresh
        // node's pidx of 0 therefore means it has no parent.
        EXPECT_EQ(0u, pool.getNodeIdx(nullptr));
        EXPECT_EQ(nullptr, pool.getNodeAtIdx(0));
        EXPECT_EQ(0u, b->pidx);
        EXPECT_EQ(0.0f, b->total);
        pool.clear();
        EXPECT_EQ(nullptr, pool.findNode(11));
        EXPECT_EQ(0, pool.getNodeCount());
        dtNodePool big(70000, 8);
        // A request above 65535 nodes is cut to that number.
        EXPECT_EQ(65535, big.getMaxNodes());
    }
    EXPECT_EQ(0, NavAllocCounting::LiveBlocks());
}

TEST(NavMeshNodeQueueTest, TiesKeepParentAboveAndPreferLeftChild)
{
    NavAllocCounting hooks;
    {
        dtNode n[6] = {};
        const float totals[6] = { 1, 2, 2, 3, 3, 3 };
        for (int i = 0; i < 6; ++i)
            n[i].total = totals[i];
        dtNodeQueue queue(8);
        queue.push(&n[0]);
        queue.push(&n[1]);
        queue.push(&n[2]);
        // An equal total never climbs over its parent.
        dtNode equal = {};
        equal.total = 2;
        queue.push(&equal);
        EXPECT_EQ(&n[1], queue.at(1));
        EXPECT_EQ(&equal, queue.at(3));
        // Pop: the hole walks down to the left child of equal totals.
        EXPECT_EQ(&n[0], queue.pop());
        // The last entry, equal, fills the gap left by the pop. Of the two children with total 2
        // the left one, n[1], moves up, and equal settles in the place it left.
        EXPECT_EQ(&n[1], queue.top());
        EXPECT_EQ(&equal, queue.at(1));
        EXPECT_EQ(&n[2], queue.at(2));
        // modify: a decreased total rises to the top.
        n[2].total = 0.5f;
        // The queue holds pointers, so changing a total does not reorder it. modify has to follow
        // the change, or top and pop would work on a stale order.
        queue.modify(&n[2]);
        EXPECT_EQ(&n[2], queue.top());
        float last = -1;
        while (!queue.empty())
        {
            dtNode* node = queue.pop();
            EXPECT_GE(node->total, last);
            last = node->total;
        }
    }
    EXPECT_EQ(0, NavAllocCounting::LiveBlocks());
}
} // namespace

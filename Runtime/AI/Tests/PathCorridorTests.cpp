// The path corridor (merges, growth, corners, moves, off-mesh connections,
// staleness) and the local wall boundary.
#include <algorithm>
#include <cfloat>
#include <vector>

#include "Runtime/AI/Crowd/PathCorridor.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
typedef int (*MergeFunc)(dtPolygonRef*, int, int, const dtPolygonRef*, int);

struct MergeCase
{
    const char* name;
    MergeFunc merge;
    std::vector<dtPolygonRef> path;
    int capacity;
    std::vector<dtPolygonRef> visited;
    std::vector<dtPolygonRef> expected;
};

const std::vector<std::string> kIslands = { "...##...", "...##...", "...##...", "########" };
} // namespace

TEST(PathCorridorMerge, HandMadeArrays)
{
    const MergeCase cases[] = {
        { "start moved", dtMergeCorridorStartMoved, { 1, 2, 3, 4, 5 }, 8, { 1, 2, 3 }, { 3, 4, 5 } },
        { "start moved back", dtMergeCorridorStartMoved, { 1, 2, 3, 4 }, 8, { 1, 9 }, { 9, 1, 2, 3, 4 } },
        { "start moved cut", dtMergeCorridorStartMoved, { 1, 2, 3, 4 }, 4, { 1, 9 }, { 9, 1, 2, 3 } },
        { "start moved smallest j", dtMergeCorridorStartMoved, { 1, 2, 3 }, 8, { 2, 7, 2 }, { 2, 7, 2, 3 } },
        { "start moved none", dtMergeCorridorStartMoved, { 1, 2, 3 }, 8, { 7, 8 }, { 1, 2, 3 } },
        { "end moved", dtMergeCorridorEndMoved, { 1, 2, 3 }, 8, { 3, 6, 7 }, { 1, 2, 3, 6, 7 } },
        { "end moved cut", dtMergeCorridorEndMoved, { 1, 2, 3 }, 4, { 3, 6, 7 }, { 1, 2, 3, 6 } },
        { "end moved earlier", dtMergeCorridorEndMoved, { 1, 2, 3 }, 8, { 2, 3, 6 }, { 1, 2, 3, 6 } },
        { "end moved none", dtMergeCorridorEndMoved, { 1, 2, 3 }, 8, { 7 }, { 1, 2, 3 } },
        { "shortcut", dtMergeCorridorStartShortcut, { 1, 2, 3, 4, 5, 6 }, 8, { 1, 7, 5 }, { 1, 7, 5, 6 } },
        { "shortcut at 0", dtMergeCorridorStartShortcut, { 1, 2, 3, 4, 5, 6 }, 8, { 1, 9 }, { 1, 2, 3, 4, 5, 6 } },
        { "shortcut end", dtMergeCorridorStartShortcut, { 1, 2, 3 }, 8, { 1, 8, 9, 3 }, { 1, 8, 9, 3 } },
        { "shortcut cut", dtMergeCorridorStartShortcut, { 1, 2, 3 }, 3, { 1, 8, 9, 3 }, { 1, 8, 9 } },
        { "shortcut none", dtMergeCorridorStartShortcut, { 1, 2, 3 }, 8, { 5, 6 }, { 1, 2, 3 } },
    };
    for (const MergeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<dtPolygonRef> buffer(16, 0xEEEE);
        std::copy(c.path.begin(), c.path.end(), buffer.begin());
        const int n =
            c.merge(buffer.data(), (int)c.path.size(), c.capacity, c.visited.data(), (int)c.visited.size());
        ASSERT_EQ((int)c.expected.size(), n);
        EXPECT_EQ(c.expected, std::vector<dtPolygonRef>(buffer.begin(), buffer.begin() + n));
        // Nothing is written beyond the capacity.
        for (int i = c.capacity; i < 16; ++i)
            EXPECT_EQ(0xEEEEu, buffer[i]);
    }
}

TEST_F(NavQueryTest, CorridorResetGrowthAndStaleness)
{
    NavQueryWorld w(kOpenRoom);
    dtPathCorridor c;
    ASSERT_TRUE(c.init(w.mesh, 32));
    EXPECT_EQ(DT_PATHCORRIDOR_VALID, c.getStateFlags());
    EXPECT_EQ(0, c.getPathCount());
    EXPECT_FALSE(c.isPathStale());

    const float p[3] = { 1.5f, 0, 2.5f };
    c.reset(w.Cell(1, 2), p);
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_EQ(w.Cell(1, 2), c.getFirstPoly());
    EXPECT_TRUE(c.isPathValid());
    EXPECT_EQ(1.5f, c.getTarget()[0]);

    // Reference 0 keeps position and target, leaves one invalid polygon.
    const float q[3] = { 6.5f, 0, 0.5f };
    c.reset(0, q);
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_EQ(0u, c.getPath()[0]);
    EXPECT_FALSE(c.isPathValid());
    EXPECT_EQ(1.5f, c.getPos()[0]);
    EXPECT_EQ(2.5f, c.getTarget()[2]);

    // 33 polygons on a 32-polygon corridor grow it to 64; the revision is kept.
    std::vector<dtPolygonRef> polys(33, w.Cell(1, 2));
    polys.back() = w.Cell(6, 0);
    c.setRevision(7);
    c.setCorridor(q, w.query, polys.data(), (int)polys.size(), true);
    EXPECT_EQ(64, c.getPathCapacity());
    EXPECT_EQ(33, c.getPathCount());
    EXPECT_EQ(DT_PATHCORRIDOR_VALID | DT_PATHCORRIDOR_PARTIAL, c.getStateFlags());
    EXPECT_EQ(7u, c.getRevision());
    EXPECT_TRUE(c.isPathStale());

    c.SetPathStale(false);
    EXPECT_FALSE(c.isPathStale());
    EXPECT_TRUE(c.updateTargetPosition(w.Cell(6, 0), p));
    EXPECT_EQ(1.5f, c.getTarget()[0]);
    EXPECT_FALSE(c.updateTargetPosition(w.Cell(1, 2), q));
    c.SetPathStale(true);
    EXPECT_EQ(0u, c.getRevision());
    EXPECT_FALSE(c.updateTargetPosition(w.Cell(6, 0), q));

    // An off-mesh connection added to the mesh makes the path stale.
    c.SetPathStale(false);
    dtOffMeshConnectionParams con = {};
    con.endPos[0] = 3.0f;
    con.radius = 0.5f;
    con.costModifier = -1.0f;
    con.flags = 1;
    ASSERT_NE(0u, w.mesh->addOffMeshConnection(con));
    EXPECT_TRUE(c.isPathStale());

    // A buffer that cannot grow keeps its capacity's worth of the path, marked Partial.
    std::vector<dtPolygonRef> longer(65, w.Cell(1, 2));
    NavAllocCounting::FailAfter(0);
    c.setCorridor(q, w.query, longer.data(), (int)longer.size(), false);
    NavAllocCounting::FailAfter(-1);
    EXPECT_EQ(64, c.getPathCount());
    EXPECT_EQ(64, c.getPathCapacity());
    EXPECT_TRUE(c.isPathPartial());

    c.setCorridor(q, w.query, polys.data(), (int)polys.size(), false);
    c.setToEnd();
    EXPECT_EQ(1, c.getPathCount());
    EXPECT_EQ(w.Cell(6, 0), c.getFirstPoly());
    EXPECT_EQ(c.getTarget()[0], c.getPos()[0]);
    c.invalidate();
    EXPECT_EQ(0u, c.getPath()[0]);
    EXPECT_FALSE(c.isPathValid());
    EXPECT_FALSE(c.isPathStale());
}

TEST_F(NavQueryTest, CorridorCornersAndMoves)
{
    NavQueryWorld w(kSRoute);
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 0.5f, 0, 3.5f };
    NavQueryWorld::Search s = w.FindPath(a, b);
    ASSERT_EQ(DT_SUCCESS, s.get);
    dtPathCorridor c;
    ASSERT_TRUE(c.init(w.mesh, 32));
    c.reset(s.path[0], a);
    c.setCorridor(b, w.query, s.path.data(), (int)s.path.size(), false);

    // The start corner lies on the position and is dropped.
    float pts[4 * 3];
    unsigned char flags[4];
    dtPolygonRef refs[4];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, c.findCorners(pts, flags, refs, &n, 4, w.query));
    ASSERT_EQ(3, n);
    EXPECT_FLOAT_EQ(7.0f, pts[0]);
    EXPECT_FLOAT_EQ(2.0f, pts[2]);
    EXPECT_FLOAT_EQ(7.0f, pts[3]);
    EXPECT_FLOAT_EQ(3.0f, pts[5]);
    EXPECT_EQ(0, flags[0]);
    EXPECT_EQ(0, flags[1]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[2]);

    // Walking along the row drops the polygons left behind.
    const int before = c.getPathCount();
    const float step[3] = { 3.5f, 0, 1.5f };
    c.movePosition(step, w.query, &w.filter);
    EXPECT_TRUE(c.isPathValid());
    EXPECT_EQ(3.5f, c.getPos()[0]);
    EXPECT_EQ(w.Cell(3, 1), c.getFirstPoly());
    EXPECT_EQ(before - 3, c.getPathCount());
    // Into the wall: the move slides along the row and stops at its edge.
    const float wall[3] = { 3.5f, 0, 0.2f };
    c.movePosition(wall, w.query, &w.filter);
    EXPECT_FLOAT_EQ(1.0f, c.getPos()[2]);
    EXPECT_EQ(w.Cell(3, 1), c.getFirstPoly());

    // The target moves into the next cell of the last row.
    const float target[3] = { 1.5f, 0, 3.5f };
    // The target moves back one cell along the last row: the path loses its last polygon.
    const int count = c.getPathCount();
    c.moveTargetPosition(target, w.query, &w.filter);
    EXPECT_EQ(w.Cell(1, 3), c.getLastPoly());
    EXPECT_EQ(count - 1, c.getPathCount());
    EXPECT_EQ(1.5f, c.getTarget()[0]);

    // A surface move from a polygon that is gone only clears Valid.
    c.reset(0, a);
    c.SetPathValid(true);
    c.movePosition(b, w.query, &w.filter);
    EXPECT_FALSE(c.isPathValid());
    EXPECT_EQ(3.5f, c.getPos()[0]);
}

TEST_F(NavQueryTest, CorridorOptimisations)
{
    NavQueryWorld w(kOpenRoom);
    const float a[3] = { 0.5f, 0, 2.5f }, b[3] = { 3.5f, 0, 2.5f };
    // A detour through row 1 to a cell in the start's own row.
    const std::vector<dtPolygonRef> path = { w.Cell(0, 2), w.Cell(0, 1), w.Cell(1, 1),
                                             w.Cell(2, 1), w.Cell(3, 1), w.Cell(3, 2) };
    const std::vector<dtPolygonRef> straight = { w.Cell(0, 2), w.Cell(1, 2), w.Cell(2, 2), w.Cell(3, 2) };
    dtPathCorridor c;
    ASSERT_TRUE(c.init(w.mesh, 32));
    c.reset(path[0], a);
    c.setCorridor(b, w.query, path.data(), (int)path.size(), false);
    c.optimizePathVisibility(b, 3.0f, w.query, &w.filter);
    EXPECT_EQ(straight, std::vector<dtPolygonRef>(c.getPath(), c.getPath() + c.getPathCount()));

    // Too close to the next corner: nothing changes.
    c.setCorridor(b, w.query, path.data(), (int)path.size(), false);
    const float near[3] = { 0.505f, 0, 2.5f };
    c.optimizePathVisibility(near, 3.0f, w.query, &w.filter);
    EXPECT_EQ(6, c.getPathCount());
    // A ray that ends at a wall before the goal shortens nothing.
    const float outside[3] = { 3.5f, 0, 9.5f };
    c.optimizePathVisibilitySimple(outside, w.query, &w.filter);
    EXPECT_EQ(6, c.getPathCount());

    // A short local search replaces the detour.
    EXPECT_TRUE(c.optimizePathTopology(w.query, &w.filter));
    EXPECT_EQ(straight, std::vector<dtPolygonRef>(c.getPath(), c.getPath() + c.getPathCount()));
    c.setCorridor(b, w.query, path.data(), 2, false);
    EXPECT_FALSE(c.optimizePathTopology(w.query, &w.filter));
}

TEST_F(NavQueryTest, CorridorOverOffMeshConnection)
{
    NavQueryWorld w(kIslands);
    dtOffMeshConnectionParams p = {};
    p.startPos[0] = 2.5f;
    p.startPos[2] = 1.5f;
    p.endPos[0] = 5.5f;
    p.endPos[2] = 1.5f;
    p.radius = 0.5f;
    p.costModifier = -1.0f;
    p.flags = 1;
    const dtPolygonRef con = w.mesh->addOffMeshConnection(p);
    ASSERT_NE(0u, con);
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 7.5f, 0, 1.5f };
    NavQueryWorld::Search s = w.FindPath(a, b);
    ASSERT_EQ(DT_SUCCESS, s.get);
    const size_t k = std::find(s.path.begin(), s.path.end(), con) - s.path.begin();
    ASSERT_LT(k + 1, s.path.size());

    dtPathCorridor c;
    ASSERT_TRUE(c.init(w.mesh, 32));
    c.reset(s.path[0], a);
    c.setCorridor(b, w.query, s.path.data(), (int)s.path.size(), false);
    // The corners stop at the connection's entry.
    float pts[8 * 3];
    unsigned char flags[8];
    dtPolygonRef refs[8];
    int n = 0;
    c.findCorners(pts, flags, refs, &n, 8, w.query);
    ASSERT_GE(n, 1);
    EXPECT_EQ(DT_STRAIGHTPATH_OFFMESH_CONNECTION, flags[n - 1]);
    EXPECT_EQ(con, refs[n - 1]);

    float start[3], end[3];
    EXPECT_FALSE(c.moveOverOffmeshConnection(con + 12345, start, end, w.query));
    EXPECT_TRUE(c.moveOverOffmeshConnection(con, start, end, w.query));
    EXPECT_FLOAT_EQ(5.5f, c.getPos()[0]);
    EXPECT_FLOAT_EQ(2.5f, start[0]);
    EXPECT_EQ((int)(s.path.size() - k - 1), c.getPathCount());
    EXPECT_EQ(s.path[k + 1], c.getFirstPoly());

    // A connection that ends the path cannot be crossed.
    const dtPolygonRef ending[2] = { s.path[k - 1], con };
    c.setCorridor(b, w.query, ending, 2, false);
    EXPECT_FALSE(c.moveOverOffmeshConnection(con, start, end, w.query));
    EXPECT_EQ(2, c.getPathCount());
}

TEST(LocalBoundary, AddSegmentKeepsTheEightNearest)
{
    dtLocalBoundary b;
    EXPECT_EQ(FLT_MAX, b.getCenter()[0]);
    float seg[6] = {};
    for (int i = 0; i < 8; ++i)
    {
        seg[0] = (float)(i + 1);
        b.addSegment((float)(i + 1), seg);
    }
    ASSERT_EQ(8, b.getSegmentCount());
    seg[0] = 9.0f;
    b.addSegment(9.0f, seg); // farther than all: dropped
    EXPECT_EQ(8.0f, b.getSegmentDistance(7));
    seg[0] = 2.5f;
    b.addSegment(2.5f, seg); // nearer: the farthest falls off
    ASSERT_EQ(8, b.getSegmentCount());
    const float expected[8] = { 1, 2, 2.5f, 3, 4, 5, 6, 7 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(expected[i], b.getSegmentDistance(i));
        EXPECT_EQ(expected[i], b.getSegment(i)[0]);
    }
    seg[0] = 2.0f;
    b.addSegment(2.0f, seg); // equal distance goes before the equal entry
    EXPECT_EQ(2.0f, b.getSegmentDistance(1));
    EXPECT_EQ(2.5f, b.getSegmentDistance(3));
    b.reset();
    EXPECT_EQ(0, b.getSegmentCount());
}

TEST_F(NavQueryTest, LocalBoundaryCollectsWallsNotPortals)
{
    NavQueryWorld w(kSRoute);
    dtLocalBoundary b;
    const float pos[3] = { 3.5f, 0, 1.5f };
    b.update(w.Cell(3, 1), pos, 1.0f, w.query, &w.filter);
    EXPECT_EQ(3.5f, b.getCenter()[0]);
    ASSERT_GT(b.getSegmentCount(), 0);
    for (int i = 0; i < b.getSegmentCount(); ++i)
    {
        const float* s = b.getSegment(i);
        // Only the row's long walls at z = 1 and z = 2; the shared cell edges are portals.
        EXPECT_EQ(s[2], s[5]);
        EXPECT_TRUE(s[2] == 1.0f || s[2] == 2.0f) << s[2];
        EXPECT_LE(b.getSegmentDistance(i), 1.0f);
        if (i)
        {
            EXPECT_LE(b.getSegmentDistance(i - 1), b.getSegmentDistance(i));
        }
    }
    // The walls of the agent's own cell come first.
    EXPECT_NEAR(0.25f, b.getSegmentDistance(0), 1e-5f);
    EXPECT_NEAR(0.25f, b.getSegmentDistance(1), 1e-5f);

    b.update(0, pos, 1.0f, w.query, &w.filter);
    EXPECT_EQ(0, b.getSegmentCount());
    EXPECT_EQ(FLT_MAX, b.getCenter()[0]);
}

// The query object's pools, point queries and the sliced path search, on
// maps of the navigation test world.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
// A dot is a walkable cell and a hash a hole. Strings run along x and their order along z, so the
// full row at z = 2 cuts the map in two.
const std::vector<std::string> kUnreachable = { "......", "......", "######", "......", "......" };

// Both ends are included: RowCells(w, 2, 0, 7) gives eight references in the order a path towards
// +x crosses them.
std::vector<dtPolygonRef> RowCells(const NavQueryWorld& w, int z, int x0, int x1)
{
    std::vector<dtPolygonRef> refs;
    for (int x = x0; x <= x1; ++x)
        refs.push_back(w.Cell(x, z));
    return refs;
}

/// Every consecutive pair of the path shares a portal.
void ExpectContiguous(const NavQueryWorld& w, const std::vector<dtPolygonRef>& path)
{
    // Written as i + 1 < size because size() - 1 would wrap round on an empty path. An empty or
    // one-cell path passes unchecked, so tests that need a path also check its length or its ends.
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        float l[3], r[3];
        EXPECT_EQ(DT_SUCCESS, w.query->getPortalPoints(path[i], path[i + 1], l, r)) << "pair " << i;
    }
}

// Counts ground polygons only, so a connection that carries the same area is not mistaken for
// walking through it.
bool HasArea(const NavQueryWorld& w, const std::vector<dtPolygonRef>& path, int area)
{
    for (dtPolygonRef ref : path)
        if (w.mesh->getPolyArea(ref) == area && dtDecodePolyIdType(ref) == DT_POLYTYPE_GROUND)
            return true;
    return false;
}

bool HasConnection(const std::vector<dtPolygonRef>& path)
{
    for (dtPolygonRef ref : path)
        if (dtDecodePolyIdType(ref) == DT_POLYTYPE_OFFMESH_CONNECTION)
            return true;
    return false;
}

dtOffMeshConnectionParams Connection(float x0, float z0, float x1, float z1, bool bidirectional)
{
    // Clearing the struct puts both ends at height 0, the level of the test maps, and zeroes the
    // fields not set below.
    dtOffMeshConnectionParams p = {};
    p.startPos[0] = x0;
    p.startPos[2] = z0;
    p.endPos[0] = x1;
    p.endPos[2] = z1;
    p.radius = 0.5f;
    // With -1 the connection is taken when it is the shorter way; a modifier of 100 makes the
    // search walk round it, as OffMeshConnectionsInPathsAndCosts shows.
    p.costModifier = -1.0f;
    p.direction = bidirectional ? 1 : 0;
    // Bit 0 is the flag that ground of area 0 answers to, so the filters that admit plain ground
    // admit the connection too.
    p.flags = 1;
    p.area = 0;
    return p;
}
} // namespace

TEST_F(NavQueryTest, PoolsFollowTheCapacity)
{
    NavQueryWorld w(kOpenRoom);
    // A capacity of 0 is allowed and gives a query without a node pool;
    // BadReferencesAndMissingPool shows what such a query can still do.
    dtNavMeshQuery* q = dtAllocNavMeshQuery(w.mesh, 0);
    ASSERT_NE(nullptr, q);
    dtFreeNavMeshQuery(q);
    // Capacities of 1, 3 and -1 are refused, and so is 65536, just past the largest accepted value
    // of 65535. Refusal is a null result.
    for (int bad : { 1, 3, 65536, -1 })
        EXPECT_EQ(nullptr, dtAllocNavMeshQuery(w.mesh, bad)) << bad;
    EXPECT_EQ(nullptr, dtAllocNavMeshQuery(nullptr, 64));
    q = dtAllocNavMeshQuery(w.mesh, 65535);
    EXPECT_NE(nullptr, q);
    dtFreeNavMeshQuery(q);
    dtFreeNavMeshQuery(nullptr);
    // The query, two pools of three blocks each and the open list of two: any failing gives null, leaking nothing.
    for (int n = 0; n <= 11; ++n)
    {
        // Lets n allocations through and fails the next. With n from 0 to 10 some block is still
        // missing and creation gives null; 11 is the first count that is enough. The limit is
        // lifted right after the call so that nothing later fails by accident.
        NavAllocCounting::FailAfter(n);
        q = dtAllocNavMeshQuery(w.mesh, 4096);
        NavAllocCounting::FailAfter(-1);
        EXPECT_EQ(n == 11, q != nullptr) << n;
        // Taken while the query, if there is one, is still alive. Freeing it must then lower the
        // count by its 11 blocks, while freeing null leaves the count as it is.
        const int live = NavAllocCounting::LiveBlocks();
        dtFreeNavMeshQuery(q);
        EXPECT_EQ(q ? live - 11 : live, NavAllocCounting::LiveBlocks()) << n;
    }
}

TEST_F(NavQueryTest, OpenRoomPathAndTruncation)
{
    NavQueryWorld w(kOpenRoom);
    const float a[3] = { 0.5f, 0, 2.5f }, b[3] = { 7.5f, 0, 2.5f };
    NavQueryWorld::Search s = w.FindPath(a, b);
    EXPECT_EQ(DT_IN_PROGRESS, s.init);
    EXPECT_EQ(DT_SUCCESS, s.update);
    EXPECT_EQ(DT_SUCCESS, s.finalize);
    EXPECT_EQ(DT_SUCCESS, s.get);
    EXPECT_EQ(RowCells(w, 2, 0, 7), s.path);
    ExpectContiguous(w, s.path);

    float pts[8 * 3];
    unsigned char flags[8];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS,
              w.query->findStraightPath(a, b, s.path.data(), (int)s.path.size(), pts, flags, nullptr, &n, 8));
    ASSERT_EQ(2, n);
    EXPECT_EQ(DT_STRAIGHTPATH_START, flags[0]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[1]);

    // Room for 4 of the 8 cells: the path keeps its start and loses the goal end. The result is
    // still a success, with a flag to tell that it was cut.
    s = w.FindPath(a, b, 4);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, s.get);
    EXPECT_EQ(RowCells(w, 2, 0, 3), s.path);

    // Start and end in one cell.
    const float c[3] = { 3.2f, 0, 1.1f }, d[3] = { 3.9f, 0, 1.8f };
    const dtPolygonRef cell = w.Cell(3, 1);
    // With start and goal in one polygon there is nothing to search, so the start call already
    // reports success. The update then does 0 iterations and writes that over the -1, and the path
    // is the one cell.
    EXPECT_EQ(DT_SUCCESS, w.query->initSlicedFindPath(cell, cell, c, d, &w.filter));
    int iters = -1;
    EXPECT_EQ(DT_SUCCESS, w.query->updateSlicedFindPath(10, &iters));
    EXPECT_EQ(0, iters);
    int len = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->finalizeSlicedFindPath(&len));
    EXPECT_EQ(1, len);
    dtPolygonRef path[4];
    EXPECT_EQ(DT_SUCCESS, w.query->getPath(path, &len, 4));
    ASSERT_EQ(1, len);
    EXPECT_EQ(cell, path[0]);
}

TEST_F(NavQueryTest, SRouteCornersAlsoAcrossTiles)
{
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 0.5f, 0, 3.5f };
    std::vector<float> corners[2];
    // The same map as one tile and then in tiles of 4 cells, so that the route also crosses tile
    // borders.
    for (int tiled = 0; tiled < 2; ++tiled)
    {
        NavQueryWorld w(kSRoute, tiled ? 4 : 0);
        NavQueryWorld::Search s = w.FindPath(a, b);
        ASSERT_EQ(DT_SUCCESS, s.get);
        // Seven steps out to x = 7, two across and seven back make 16 steps, hence 17 cells.
        EXPECT_EQ(17u, s.path.size());
        ExpectContiguous(w, s.path);
        float pts[16 * 3];
        unsigned char flags[16];
        dtPolygonRef refs[16];
        int n = 0;
        EXPECT_EQ(DT_SUCCESS,
                  w.query->findStraightPath(a, b, s.path.data(), (int)s.path.size(), pts, flags, refs, &n, 16));
        // Start, two corners and end. The corners are the two ends of the wall at x = 7, with z =
        // 2 and z = 3.
        ASSERT_EQ(4, n);
        EXPECT_EQ(7.0f, pts[3]);
        EXPECT_EQ(0.0f, pts[4]);
        EXPECT_EQ(2.0f, pts[5]);
        EXPECT_EQ(7.0f, pts[6]);
        EXPECT_EQ(0.0f, pts[7]);
        EXPECT_EQ(3.0f, pts[8]);
        // Plain corners carry no flag; the start and end flags belong to the outer points only.
        EXPECT_EQ(0, flags[1]);
        EXPECT_EQ(0, flags[2]);
        float length = 0;
        for (int i = 1; i < n; ++i)
            length += dtVdist(&pts[(i - 1) * 3], &pts[i * 3]);
        // From (0.5, 1.5) to (7, 2) is 6.5 by 0.5, so the root of 42.25 + 0.25. The way back is as
        // long, and the step between the corners adds 1.
        EXPECT_NEAR(2 * std::sqrt(42.5f) + 1, length, 1e-4);
        corners[tiled].assign(pts, pts + n * 3);
    }
    // Compares bit for bit: tile borders must not shift a corner even by rounding. The assertion
    // of 4 points in both runs makes the two arrays equally long.
    EXPECT_EQ(0, memcmp(corners[0].data(), corners[1].data(), corners[0].size() * sizeof(float)));
}

TEST_F(NavQueryTest, AreaCostsAndFlagsSteerTheSearch)
{
    NavQueryWorld w(kCorridor3);
    const float a[3] = { 0.5f, 0, 2.5f }, b[3] = { 7.5f, 0, 2.5f };
    NavQueryWorld::Search s = w.FindPath(a, b);
    EXPECT_EQ(DT_SUCCESS, s.get);
    EXPECT_EQ(RowCells(w, 2, 0, 7), s.path);

    // Row 2 has six cells of area 3 between its ends. At cost 10 crossing them is dearer than the
    // longer way round, which avoids them.
    w.filter.setAreaCost(3, 10.0f);
    s = w.FindPath(a, b);
    EXPECT_EQ(DT_SUCCESS, s.get);
    EXPECT_FALSE(HasArea(w, s.path, 3));
    EXPECT_EQ(w.Cell(7, 2), s.path.back());
    ExpectContiguous(w, s.path);

    // The cost goes back to 1 first, so that the detour now comes from the flags alone. Flag bits
    // are matched by area here: bit 3 stands for area 3.
    w.filter.setAreaCost(3, 1.0f);
    w.filter.setIncludeFlags(~(1u << 3));
    s = w.FindPath(a, b);
    EXPECT_EQ(DT_SUCCESS, s.get);
    EXPECT_FALSE(HasArea(w, s.path, 3));
    EXPECT_EQ(w.Cell(7, 2), s.path.back());

    // Without bit 0 even the start cell is filtered out, and the start call fails. The failure
    // sticks to the query, so the update after it fails as well.
    dtQueryFilter noGround;
    noGround.setIncludeFlags(~1u);
    EXPECT_EQ(DT_FAILURE, w.query->initSlicedFindPath(w.Cell(0, 2), w.Cell(7, 2), a, b, &noGround));
    EXPECT_EQ(DT_FAILURE, w.query->updateSlicedFindPath(10, nullptr));
}

TEST_F(NavQueryTest, UnreachableGoalGivesPartialPath)
{
    NavQueryWorld w(kUnreachable);
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 4.5f, 0, 3.5f };
    ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(w.Poly(0.5f, 0.5f), w.Poly(4.5f, 3.5f), a, b, &w.filter));
    // The search runs dry without meeting the goal, which the update still reports as a success.
    // Only finalizing tells that the result is partial.
    EXPECT_EQ(DT_SUCCESS, w.query->updateSlicedFindPath(65535, nullptr));
    int len = 0;
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, w.query->finalizeSlicedFindPath(&len));
    // Sized from the length that finalizing returned, so this copy cannot be cut short and the
    // partial flag stands alone.
    std::vector<dtPolygonRef> path(len);
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, w.query->getPath(path.data(), &len, len));
    ASSERT_EQ((int)path.size(), len);
    EXPECT_EQ(w.Cell(0, 0), path.front());
    // The goal is in cell (4, 3) behind the hole row. Cell (4, 1) is the reachable cell closest to
    // it, and that is where a partial path ends.
    EXPECT_EQ(w.Cell(4, 1), path.back());
    ExpectContiguous(w, path);

    NavQueryWorld::Search s = w.FindPath(a, b, 3);
    // The two conditions are reported together, and the cut path is the beginning of the full one.
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT | DT_BUFFER_TOO_SMALL, s.get);
    ASSERT_EQ(3u, s.path.size());
    EXPECT_EQ(path[0], s.path[0]);
    EXPECT_EQ(path[1], s.path[1]);
    EXPECT_EQ(path[2], s.path[2]);
}

TEST_F(NavQueryTest, OffMeshConnectionsInPathsAndCosts)
{
    // The holes at x = 3 and 4 separate two rooms and the last row is closed, so the connection
    // from cell (2, 1) to cell (5, 1) is the only way over.
    std::vector<std::string> rows = { "...##...", "...##...", "...##...", "########" };
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 6.5f, 0, 1.5f };
    {
        NavQueryWorld w(rows);
        const dtPolygonRef con = w.mesh->addOffMeshConnection(Connection(2.5f, 1.5f, 5.5f, 1.5f, false));
        ASSERT_NE(0u, con);
        NavQueryWorld::Search s = w.FindPath(a, b);
        EXPECT_EQ(DT_SUCCESS, s.get);
        EXPECT_TRUE(std::find(s.path.begin(), s.path.end(), con) != s.path.end());
        ExpectContiguous(w, s.path);
        float pts[16 * 3];
        unsigned char flags[16];
        dtPolygonRef refs[16];
        int n = 0;
        EXPECT_EQ(DT_SUCCESS,
                  w.query->findStraightPath(a, b, s.path.data(), (int)s.path.size(), pts, flags, refs, &n, 16));
        // Stays at -1 if no point has the flag; the assertion below stops the test before that
        // could be used as an index.
        int found = -1;
        for (int i = 0; i < n; ++i)
            if (flags[i] == DT_STRAIGHTPATH_OFFMESH_CONNECTION)
                found = i;
        ASSERT_GE(found, 0);
        EXPECT_EQ(con, refs[found]);
        // The flagged point is where the connection is entered, at (2.5, 0, 1.5), and its polygon
        // is the connection rather than the ground cell.
        EXPECT_FLOAT_EQ(2.5f, pts[found * 3 + 0]);
        EXPECT_FLOAT_EQ(0.0f, pts[found * 3 + 1]);
        EXPECT_FLOAT_EQ(1.5f, pts[found * 3 + 2]);

        // One way only: the reverse search ends at the near side.
        s = w.FindPath(b, a);
        EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, s.get);
        EXPECT_EQ(w.Cell(5, 1), s.path.back());
        EXPECT_FALSE(HasConnection(s.path));
    }
    {
        // A fresh world, so that the one-way connection of the block before does not take part.
        NavQueryWorld w(rows);
        ASSERT_NE(0u, w.mesh->addOffMeshConnection(Connection(2.5f, 1.5f, 5.5f, 1.5f, true)));
        EXPECT_EQ(DT_SUCCESS, w.FindPath(a, b).get);
        EXPECT_EQ(DT_SUCCESS, w.FindPath(b, a).get);
    }
    // Opening the last row gives a way round on foot, so cost now decides between walking and the
    // connection.
    rows[3] = "........";
    {
        NavQueryWorld w(rows);
        const dtPolygonRef con = w.mesh->addOffMeshConnection(Connection(2.5f, 1.5f, 5.5f, 1.5f, false));
        EXPECT_EQ(DT_SUCCESS, w.mesh->setOffMeshConnectionCostModifier(con, 100.0f));
        NavQueryWorld::Search s = w.FindPath(a, b);
        EXPECT_EQ(DT_SUCCESS, s.get);
        EXPECT_FALSE(HasConnection(s.path));
        // The modifier is changed on the same mesh and query, and the next search already follows
        // it.
        EXPECT_EQ(DT_SUCCESS, w.mesh->setOffMeshConnectionCostModifier(con, -1.0f));
        s = w.FindPath(a, b);
        EXPECT_EQ(DT_SUCCESS, s.get);
        EXPECT_TRUE(HasConnection(s.path));
    }
}

TEST_F(NavQueryTest, RemovedTileFailsTheNextUpdate)
{
    // Eight by eight cells in tiles of 4 make two by two tiles. The goal at x = 7.5 lies in tile
    // (1, 0), the start in tile (0, 0).
    NavQueryWorld w(std::vector<std::string>(8, "........"), 4);
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 7.5f, 0, 0.5f };
    const dtPolygonRef goal = w.Poly(7.5f, 0.5f);
    const dtPolygonRef start = w.Poly(0.5f, 0.5f);
    ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(start, goal, a, b, &w.filter));
    // One step only: the search has to be still running when the goal's tile disappears.
    EXPECT_EQ(DT_IN_PROGRESS, w.query->updateSlicedFindPath(1, nullptr));
    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_EQ(DT_SUCCESS, w.mesh->removeTile(w.mesh->getTileRefAt(1, 0, 1), &data, &size));
    EXPECT_EQ(DT_FAILURE, w.query->updateSlicedFindPath(1, nullptr));
    EXPECT_FALSE(w.mesh->isValidPolyRef(goal));
    int len = 0;
    EXPECT_EQ(DT_FAILURE, w.query->finalizeSlicedFindPath(&len));
    // A failed search yields no partial path; the length is set to 0.
    EXPECT_EQ(0, len);

    w.AddTile(1, 0);
    NavQueryWorld::Search s = w.FindPath(a, b);
    EXPECT_EQ(DT_SUCCESS, s.get);
    // The goal is looked up again in the restored tile, because the earlier reference became
    // invalid with the removal.
    EXPECT_EQ(w.Poly(7.5f, 0.5f), s.path.back());
}

TEST_F(NavQueryTest, RemovedConnectionFailsTheSearch)
{
    NavQueryWorld w({ "...##...", "...##...", "...##...", "########" });
    const dtPolygonRef con = w.mesh->addOffMeshConnection(Connection(2.5f, 1.5f, 5.5f, 1.5f, false));
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 6.5f, 0, 1.5f };
    ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(w.Cell(0, 1), w.Cell(6, 1), a, b, &w.filter));
    // Step until the connection's entry cell is expanded: the connection then waits in the open list.
    for (int i = 0; i < 100 && !w.query->isInClosedList(w.Cell(2, 1)); ++i)
        ASSERT_EQ(DT_IN_PROGRESS, w.query->updateSlicedFindPath(1, nullptr));
    ASSERT_TRUE(w.query->isInClosedList(w.Cell(2, 1)));
    ASSERT_FALSE(w.query->isInClosedList(con));
    ASSERT_EQ(DT_SUCCESS, w.mesh->removeOffMeshConnection(con));
    // Given ample iterations, the search reaches the waiting connection and finds it gone. It
    // fails as a whole instead of going on to a partial path.
    EXPECT_EQ(DT_FAILURE, w.query->updateSlicedFindPath(65535, nullptr));
    int len = 0;
    EXPECT_EQ(DT_FAILURE, w.query->finalizeSlicedFindPath(&len));
}

TEST_F(NavQueryTest, SlicedStepsMatchOneCall)
{
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 0.5f, 0, 3.5f };
    for (int tiled = 0; tiled < 2; ++tiled)
    {
        NavQueryWorld w(kSRoute, tiled ? 4 : 0);
        const dtPolygonRef s0 = w.Poly(a[0], a[2]), e0 = w.Poly(b[0], b[2]);
        ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(s0, e0, a, b, &w.filter));
        int total = 0, done = 0;
        dtQueryStatus st;
        do
        {
            st = w.query->updateSlicedFindPath(1, &done);
            // Each update reports only its own iterations, so they are summed to compare with the
            // single long call.
            total += done;
        } while (dtStatusInProgress(st));
        int len = 0;
        w.query->finalizeSlicedFindPath(&len);
        // The stepped result is copied out before the query is started again, since both runs
        // share its nodes.
        std::vector<dtPolygonRef> stepped(len);
        const dtQueryStatus steppedStatus = w.query->getPath(stepped.data(), &len, len);

        ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(s0, e0, a, b, &w.filter));
        // Slicing must not change the outcome: final status, iteration count and path all have to
        // agree with the stepped run.
        EXPECT_EQ(st, w.query->updateSlicedFindPath(65535, &done));
        EXPECT_EQ(total, done);
        w.query->finalizeSlicedFindPath(&len);
        std::vector<dtPolygonRef> whole(len);
        EXPECT_EQ(steppedStatus, w.query->getPath(whole.data(), &len, len));
        EXPECT_EQ(whole, stepped);
    }

    // Too few nodes for a long corridor: a usable partial path.
    NavQueryWorld w({ std::string(32, '.') }, 0, 16);
    const float c[3] = { 0.5f, 0, 0.5f }, d[3] = { 31.5f, 0, 0.5f };
    NavQueryWorld::Search s = w.FindPath(c, d);
    EXPECT_EQ(DT_SUCCESS | DT_OUT_OF_NODES, s.update);
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT | DT_OUT_OF_NODES, s.finalize);
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT | DT_OUT_OF_NODES, s.get);
    ASSERT_FALSE(s.path.empty());
    EXPECT_EQ(w.Cell(0, 0), s.path.front());
    ExpectContiguous(w, s.path);
}

TEST_F(NavQueryTest, BadReferencesAndMissingPool)
{
    NavQueryWorld w(kOpenRoom);
    const float a[3] = { 0.5f, 0, 2.5f }, b[3] = { 7.5f, 0, 2.5f };
    const dtPolygonRef good = w.Cell(0, 2);
    // A reference whose polygon number is far beyond the cells of this room; 0 is the null
    // reference.
    const dtPolygonRef bogus = good + 1000;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->initSlicedFindPath(0, good, a, b, &w.filter));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->initSlicedFindPath(good, 0, a, b, &w.filter));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->initSlicedFindPath(good, bogus, a, b, &w.filter));
    int len = 5;
    dtPolygonRef path[4];
    EXPECT_EQ(DT_FAILURE, w.query->getPath(path, &len, 4));
    // The length is reset from 5 to 0, so a caller that overlooks the status still sees an empty
    // path.
    EXPECT_EQ(0, len);

    // Output capacity 0 writes nothing.
    NavQueryWorld::Search s = w.FindPath(a, b, 0);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, s.get);
    EXPECT_TRUE(s.path.empty());
    // The closed list can still be asked after the search has been finalized. An invalid reference
    // gives false, not an error.
    EXPECT_TRUE(w.query->isInClosedList(good));
    EXPECT_FALSE(w.query->isInClosedList(bogus));

    // This query has no nodes. Start equal to goal still succeeds, as no search is needed, but a
    // real search, the partial finalize and the wall distance report out of memory.
    dtNavMeshQuery* local = dtAllocNavMeshQuery(w.mesh, 0);
    ASSERT_NE(nullptr, local);
    EXPECT_EQ(DT_SUCCESS, local->initSlicedFindPath(good, good, a, a, &w.filter));
    EXPECT_EQ(DT_FAILURE | DT_OUT_OF_MEMORY, local->initSlicedFindPath(good, w.Cell(7, 2), a, b, &w.filter));
    EXPECT_EQ(DT_FAILURE | DT_OUT_OF_MEMORY, local->finalizeSlicedFindPathPartial(&len, &good, 1));
    EXPECT_FALSE(local->isInClosedList(good));
    float dist, pos[3], normal[3];
    EXPECT_EQ(DT_FAILURE | DT_OUT_OF_MEMORY, local->findDistanceToWall(good, a, &w.filter, &dist, pos, normal));
    dtFreeNavMeshQuery(local);
}

TEST_F(NavQueryTest, PartialFinalizeFollowsTheExistingPath)
{
    NavQueryWorld w(kOpenRoom);
    const float a[3] = { 0.5f, 0, 2.5f }, b[3] = { 7.5f, 0, 2.5f };
    ASSERT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(w.Cell(0, 2), w.Cell(7, 2), a, b, &w.filter));
    // Three steps reach the near cells but not the far corner (7, 4), which is listed last in the
    // corridor below.
    w.query->updateSlicedFindPath(3, nullptr);
    // The existing corridor's last polygon has no node; the one before it has.
    const dtPolygonRef existing[3] = { w.Cell(0, 2), w.Cell(1, 2), w.Cell(7, 4) };
    int len = 0;
    // The given corridor is followed up to its last polygon that the search has reached. Cell (7,
    // 4) has no node, so the path ends at (1, 2) with length 2. An empty corridor, tried at the
    // end, has nothing to follow and fails.
    EXPECT_EQ(DT_SUCCESS, w.query->finalizeSlicedFindPathPartial(&len, existing, 3));
    EXPECT_EQ(2, len);
    dtPolygonRef path[8];
    EXPECT_EQ(DT_SUCCESS, w.query->getPath(path, &len, 8));
    ASSERT_EQ(2, len);
    EXPECT_EQ(existing[0], path[0]);
    EXPECT_EQ(existing[1], path[1]);
    EXPECT_EQ(DT_FAILURE, w.query->finalizeSlicedFindPathPartial(&len, existing, 0));
}

TEST_F(NavQueryTest, PointQueries)
{
    NavQueryWorld w(kCorridor3);
    const float inside[3] = { 2.25f, 5.0f, 2.75f };
    float pt[3];
    const dtPolygonRef cell = w.Cell(2, 2);
    // The point is already over the cell, so x and z stay and only the height drops from 5 to the
    // surface at 0.
    EXPECT_EQ(DT_SUCCESS, w.query->closestPointOnPoly(cell, inside, pt));
    EXPECT_FLOAT_EQ(2.25f, pt[0]);
    EXPECT_FLOAT_EQ(0.0f, pt[1]);
    EXPECT_FLOAT_EQ(2.75f, pt[2]);
    const float outside[3] = { 2.5f, 1.0f, 1.5f };
    // The point lies one half before the cell, whose z runs from 2 to 3, and is moved to the near
    // edge at z = 2.
    EXPECT_EQ(DT_SUCCESS, w.query->closestPointOnPolyBoundary(cell, outside, pt));
    EXPECT_FLOAT_EQ(2.5f, pt[0]);
    EXPECT_FLOAT_EQ(0.0f, pt[1]);
    EXPECT_FLOAT_EQ(2.0f, pt[2]);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->closestPointOnPoly(0, inside, pt));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->closestPointOnPolyBoundary(cell + 999, inside, pt));

    // Filtered box queries skip area 3.
    const float centre[3] = { 4.0f, 0, 2.5f }, ext[3] = { 4.0f, 1, 0.4f };
    dtPolygonRef refs[16];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->queryPolygons(centre, ext, &w.filter, refs, &n, 16));
    EXPECT_EQ(8, n);
    // A full output array ends the collection without any flag: 3 results for a room of 3 may mean
    // there were more.
    EXPECT_EQ(DT_SUCCESS, w.query->queryPolygons(centre, ext, &w.filter, refs, &n, 3));
    EXPECT_EQ(3, n);
    dtQueryFilter no3;
    no3.setIncludeFlags(~(1u << 3));
    EXPECT_EQ(DT_SUCCESS, w.query->queryPolygons(centre, ext, &no3, refs, &n, 16));
    // Only the two end cells of the row remain once the six of area 3 are filtered out.
    EXPECT_EQ(2, n);
    dtPolygonRef nearest = 0;
    const float mid[3] = { 3.5f, 0, 2.5f }, wide[3] = { 4, 1, 4 };
    EXPECT_EQ(DT_SUCCESS, w.query->findNearestPoly(mid, wide, &w.filter, &nearest, pt));
    EXPECT_EQ(w.Cell(3, 2), nearest);
    EXPECT_EQ(DT_SUCCESS, w.query->findNearestPoly(mid, wide, &no3, &nearest, pt));
    EXPECT_EQ(3.5f, pt[0]);
    // Cell (3, 0) ends at z = 1 and cell (3, 4) begins at z = 4, each 1.5 from the point. With
    // this tie either answer is right.
    EXPECT_TRUE(nearest == w.Cell(3, 0) || nearest == w.Cell(3, 4));
    const float far[3] = { 100, 0, 100 }, small[3] = { 1, 1, 1 };
    // Finding nothing is a success too. Callers must look at the reference, which is 0, and not at
    // the status; the point is zeroed as well.
    EXPECT_EQ(DT_SUCCESS, w.query->findNearestPoly(far, small, &w.filter, &nearest, pt));
    EXPECT_EQ(0u, nearest);
    EXPECT_EQ(0.0f, pt[0]);
}

TEST_F(NavQueryTest, PortalsAcrossPartialTileEdges)
{
    // Tile 0 has 2-wide cells; its cell at x [2, 4], z [0, 2] faces the 1-wide cell (4, 0) and a hole.
    NavQueryWorld w({ "........", "....#...", "........", "........" }, 4, 4096, 1);
    ASSERT_EQ(DT_SUCCESS, w.mesh->removeTile(w.mesh->getTileRefAt(0, 0, 1), nullptr, nullptr));
    // The rebuilt tile's bytes go into w.blobs, so they last as long as the world that uses them
    // and not just this test step.
    w.blobs.emplace_back(new NavTileBlob(w.world.BuildTile(0, 0, false, 2)));
    ASSERT_EQ(DT_SUCCESS, w.mesh->addTile(w.blobs.back()->data(), w.blobs.back()->size(), 0, 1, nullptr));
    const dtPolygonRef big = w.Poly(3.0f, 1.0f);
    const dtPolygonRef small = w.Cell(4, 0);
    float l[3], r[3];
    ASSERT_EQ(DT_SUCCESS, w.query->getPortalPoints(big, small, l, r));
    EXPECT_EQ(4.0f, l[0]);
    EXPECT_EQ(4.0f, r[0]);
    // The big cell's edge is 2 long, but the hole at (4, 1) leaves only z from 0 to 1 open, so the
    // portal is clipped to length 1. Taking minimum and maximum makes the check independent of
    // which end is left.
    EXPECT_NEAR(1.0f, std::max(l[2], r[2]) - std::min(l[2], r[2]), 0.01f);
    EXPECT_NEAR(0.0f, std::min(l[2], r[2]), 0.01f);
    // The other direction has to give the same clipped portal, although here the link starts from
    // the short edge.
    ASSERT_EQ(DT_SUCCESS, w.query->getPortalPoints(small, big, l, r));
    EXPECT_EQ(4.0f, l[0]);
    EXPECT_NEAR(1.0f, std::fabs(l[2] - r[2]), 0.01f);
    // Both polygons are valid but do not touch, so there is no portal to return.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->getPortalPoints(big, w.Cell(6, 3), l, r));
}

TEST_F(NavQueryTest, SearchesAllocateNothing)
{
    NavQueryWorld w(kSRoute, 4);
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 0.5f, 0, 3.5f };
    // Read after the world and its query are built, so that only the calls below can change it.
    // The path vector inside FindPath is not counted, as the counter watches the navigation
    // allocator.
    const int before = NavAllocCounting::Allocations();
    NavQueryWorld::Search s = w.FindPath(a, b);
    ASSERT_EQ(DT_SUCCESS, s.get);
    float pts[32 * 3];
    int n = 0;
    // The return values from here on are ignored: these calls are made only to use the various
    // node pools and output paths. They share n and the visited array, each overwriting what the
    // last one left.
    w.query->findStraightPath(a, b, s.path.data(), (int)s.path.size(), pts, nullptr, nullptr, &n, 32);
    dtRaycastResult hit;
    dtPolygonRef visited[32];
    w.query->raycast(s.path[0], a, b, &w.filter, &hit, visited, &n, 32);
    float res[3];
    w.query->moveAlongSurface(s.path[0], a, b, &w.filter, res, visited, &n, 32);
    dtPolygonRef parents[32];
    w.query->findLocalNeighbourhood(s.path[0], a, 3.0f, &w.filter, visited, parents, &n, 32);
    float segs[32 * 6];
    w.query->getPolyWallSegments(s.path[3], &w.filter, segs, visited, &n, 32);
    float dist, pos[3], normal[3];
    w.query->findDistanceToWall(s.path[0], a, &w.filter, &dist, pos, normal);
    // Compares the number of allocations made and not the blocks alive, so memory that was taken
    // and given back within a call would show as well.
    EXPECT_EQ(before, NavAllocCounting::Allocations());
}

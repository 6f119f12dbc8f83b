// The local operations of the query object: straight paths, surface moves,
// ray casts, neighbourhoods, wall segments, distance to walls and heights.
#include <cmath>
#include <vector>

#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

// Runs the local queries on small grid maps whose cells are one unit wide, so that the expected
// points, distances and costs can be worked out by hand. A NavQueryWorld supplies the mesh, the
// query and a default filter; Cell takes grid indices and Poly a position, and both give the
// polygon reference to start from. Each test builds its own worlds but reuses its result buffers
// from call to call, so the checks refer to the latest call. A polygon reference of 0 is refused
// as an invalid parameter, whereas a result list that is too small is cut and flagged on a
// successful status.
TEST_F(NavQueryTest, RaycastHitsWallsAndRefusedPolygons)
{
    NavQueryWorld w(kSRoute);
    const dtPolygonRef start = w.Cell(3, 1);
    dtRaycastResult hit;
    dtPolygonRef path[16];
    int n = 0;
    const float a[3] = { 3.5f, 0, 1.25f }, b[3] = { 3.5f, 0, 2.75f };
    EXPECT_EQ(DT_SUCCESS, w.query->raycast(start, a, b, &w.filter, &hit, path, &n, 16));
    // The ray is 1.5 long and meets the wall at z = 2 after 0.75, so t is 0.5 and the path cost is
    // the 0.75 travelled. The normal holds x and z only and points back towards the start.
    EXPECT_FLOAT_EQ(0.5f, hit.t);
    EXPECT_FLOAT_EQ(0.0f, hit.hitNormal[0]);
    EXPECT_FLOAT_EQ(-1.0f, hit.hitNormal[1]);
    // A solid wall has no polygon behind it, so hitPoly is 0. lastPoly is the polygon the ray was
    // in when it stopped.
    EXPECT_EQ(0u, hit.hitPoly);
    EXPECT_EQ(start, hit.lastPoly);
    EXPECT_FLOAT_EQ(0.75f, hit.pathCost);
    ASSERT_EQ(1, n);
    EXPECT_EQ(start, path[0]);

    const float c[3] = { 3.2f, 0, 1.2f }, d[3] = { 3.8f, 0, 1.9f };
    EXPECT_EQ(DT_SUCCESS, w.query->raycast(start, c, d, &w.filter, &hit, nullptr, nullptr, 0));
    // A ray that reaches its end reports t = 1 and the polygon it ended in as hitPoly, so a
    // nonzero hitPoly alone does not mean a blocked ray. Leaving out the path array altogether is
    // not reported as a buffer that is too small.
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(start, hit.hitPoly);
    EXPECT_EQ(start, hit.lastPoly);

    // The path capacity cuts, never fails; capacity 0 stores nothing.
    const float e[3] = { 0.5f, 0, 1.5f }, f[3] = { 6.5f, 0, 1.5f };
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->raycast(w.Cell(0, 1), e, f, &w.filter, &hit, path, &n, 3));
    EXPECT_EQ(3, n);
    // The ray passes through seven cells and only three are stored, but the walk itself goes on to
    // the end.
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->raycast(w.Cell(0, 1), e, f, &w.filter, &hit, path, &n, 0));
    EXPECT_EQ(0, n);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->raycast(0, e, f, &w.filter, &hit, path, &n, 3));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->raycast(start + 500, e, f, &w.filter, &hit, path, &n, 3));

    NavQueryWorld w3(kCorridor3);
    dtQueryFilter no3;
    // Accepts polygons except those whose only flag is bit 3, which turns the second cell of the
    // row into an obstacle.
    no3.setIncludeFlags(~(1u << 3));
    const float g[3] = { 0.5f, 0, 2.5f }, h[3] = { 7.5f, 0, 2.5f };
    EXPECT_EQ(DT_SUCCESS, w3.query->raycast(w3.Cell(0, 2), g, h, &no3, &hit, path, &n, 16));
    // The ray is 7 long and reaches the refused cell at x = 1 after 0.5, hence 1/14. Unlike a
    // solid wall, the refused polygon is named in hitPoly.
    EXPECT_FLOAT_EQ(1.0f / 14.0f, hit.t);
    EXPECT_FLOAT_EQ(-1.0f, hit.hitNormal[0]);
    EXPECT_FLOAT_EQ(0.0f, hit.hitNormal[1]);
    EXPECT_EQ(w3.Cell(1, 2), hit.hitPoly);
    EXPECT_EQ(w3.Cell(0, 2), hit.lastPoly);
}

TEST_F(NavQueryTest, RaycastCrossesTileBorders)
{
    NavQueryWorld w(kSRoute, 4);
    dtRaycastResult hit;
    dtPolygonRef path[16];
    int n = 0;
    const float a[3] = { 0.5f, 0, 1.5f }, b[3] = { 7.5f, 0, 1.75f };
    EXPECT_EQ(DT_SUCCESS, w.query->raycast(w.Cell(0, 1), a, b, &w.filter, &hit, path, &n, 16));
    EXPECT_EQ(1.0f, hit.t);
    EXPECT_EQ(w.Cell(7, 1), hit.lastPoly);
    ASSERT_EQ(8, n);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(w.Cell(x, 1), path[x]) << x;
    // The cost is the full ground length of the ray, 7 in x and 0.25 in z. Losing or repeating a
    // stretch at the tile border would show up here.
    EXPECT_NEAR(7.0f * std::sqrt(1.0f + dtSqr(0.25f / 7.0f)), hit.pathCost, 1e-4f);
}

TEST_F(NavQueryTest, MoveAlongSurfaceSlidesAndStopsAtWalls)
{
    NavQueryWorld w(kSRoute);
    const dtPolygonRef start = w.Cell(0, 1);
    const float a[3] = { 0.5f, 0, 1.5f };
    float res[3];
    dtPolygonRef visited[8];
    int n = 0;
    const float up[3] = { 0.5f, 0, 2.5f };
    EXPECT_EQ(DT_SUCCESS, w.query->moveAlongSurface(start, a, up, &w.filter, res, visited, &n, 8));
    EXPECT_FLOAT_EQ(0.5f, res[0]);
    EXPECT_FLOAT_EQ(0.0f, res[1]);
    // The cell above is blocked, so the move ends at the point of the start cell nearest to the
    // target, on the edge z = 2.
    EXPECT_FLOAT_EQ(2.0f, res[2]);
    ASSERT_EQ(1, n);
    EXPECT_EQ(start, visited[0]);

    const float along[3] = { 2.5f, 0, 1.5f };
    EXPECT_EQ(DT_SUCCESS, w.query->moveAlongSurface(start, a, along, &w.filter, res, visited, &n, 8));
    EXPECT_FLOAT_EQ(2.5f, res[0]);
    EXPECT_FLOAT_EQ(1.5f, res[2]);
    ASSERT_EQ(3, n);
    EXPECT_EQ(w.Cell(0, 1), visited[0]);
    EXPECT_EQ(w.Cell(1, 1), visited[1]);
    EXPECT_EQ(w.Cell(2, 1), visited[2]);

    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->moveAlongSurface(start, a, along, &w.filter, res, visited, &n, 2));
    EXPECT_EQ(2, n);
    EXPECT_EQ(w.Cell(1, 1), visited[1]);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->moveAlongSurface(start, a, along, &w.filter, res, visited, &n, 0));
    EXPECT_EQ(0, n);
    // The capacity limits only the list of visited polygons. The resulting position is the same as
    // with enough room.
    EXPECT_FLOAT_EQ(2.5f, res[0]);

    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->moveAlongSurface(0, a, along, &w.filter, res, visited, &n, 8));
    dtQueryFilter none;
    none.setIncludeFlags(0);
    // Here the start reference is valid but the filter refuses it, which gives a plain failure
    // without the invalid parameter flag.
    EXPECT_EQ(DT_FAILURE, w.query->moveAlongSurface(start, a, along, &none, res, visited, &n, 8));
}

TEST_F(NavQueryTest, DistanceToWall)
{
    NavQueryWorld w(kOpenRoom);
    const float c[3] = { 4.0f, 0, 1.5f };
    float dist, pos[3], normal[3];
    unsigned int flags = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->findDistanceToWall(w.Poly(4.0f, 1.5f), c, &w.filter, &dist, pos, normal, &flags));
    // The nearest wall is the map edge at z = 0, 1.5 away. The normal points from the wall towards
    // the query point.
    EXPECT_FLOAT_EQ(1.5f, dist);
    EXPECT_FLOAT_EQ(4.0f, pos[0]);
    EXPECT_FLOAT_EQ(0.0f, pos[1]);
    EXPECT_FLOAT_EQ(0.0f, pos[2]);
    EXPECT_FLOAT_EQ(0.0f, normal[0]);
    EXPECT_FLOAT_EQ(0.0f, normal[1]);
    EXPECT_FLOAT_EQ(1.0f, normal[2]);
    EXPECT_EQ(1u, flags);

    NavQueryWorld island({ "###", "#.#", "###" });
    const float centre[3] = { 1.5f, 0, 1.5f };
    EXPECT_EQ(DT_SUCCESS, island.query->findDistanceToWall(island.Cell(1, 1), centre, &island.filter, &dist, pos, normal));
    EXPECT_FLOAT_EQ(0.5f, dist);
    // The four walls of the single cell are equally near, so which one is reported is left open
    // and only the length of the normal is checked.
    EXPECT_FLOAT_EQ(1.0f, std::sqrt(normal[0] * normal[0] + normal[2] * normal[2]));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, island.query->findDistanceToWall(0, centre, &island.filter, &dist, pos, normal));
}

TEST_F(NavQueryTest, WallSegmentsOfAPartlyCoveredTileBorder)
{
    NavQueryWorld w({ "........", "....#...", "........", "........" }, 4);
    // Replaces the first tile by one with polygons two cells wide. The polygon at (3, 1) then has
    // a side on x = 4 from z = 0 to 2, facing an open cell up to z = 1 and a blocked one beyond
    // it.
    ASSERT_EQ(DT_SUCCESS, w.mesh->removeTile(w.mesh->getTileRefAt(0, 0, 1), nullptr, nullptr));
    // The blob is stored in the world before its data is passed to addTile, so the bytes stay
    // alive after this statement.
    w.blobs.emplace_back(new NavTileBlob(w.world.BuildTile(0, 0, false, 2)));
    ASSERT_EQ(DT_SUCCESS, w.mesh->addTile(w.blobs.back()->data(), w.blobs.back()->size(), 0, 1, nullptr));
    const dtPolygonRef big = w.Poly(3.0f, 1.0f);
    const dtPolygonRef small = w.Cell(4, 0);

    struct Segment
    {
        float z0, z1;
        dtPolygonRef ref;
    };
    // A segment takes six floats, its start point followed by its end point. Those with both ends
    // on x = 4 are kept, with z sorted so that the checks do not depend on direction.
    auto onBorder = [](const float* segs, const dtPolygonRef* refs, int n) {
        std::vector<Segment> out;
        for (int i = 0; i < n; ++i)
            if (segs[i * 6] == 4.0f && segs[i * 6 + 3] == 4.0f)
                out.push_back({ std::min(segs[i * 6 + 2], segs[i * 6 + 5]), std::max(segs[i * 6 + 2], segs[i * 6 + 5]),
                                refs ? refs[i] : 0 });
        return out;
    };
    float segs[32 * 6];
    dtPolygonRef refs[32];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->getPolyWallSegments(big, &w.filter, segs, refs, &n, 32));
    std::vector<Segment> border = onBorder(segs, refs, n);
    ASSERT_EQ(2u, border.size());
    // The order of the two pieces is not fixed, so they are told apart by reference: a portal
    // names its neighbour and a wall has 0.
    const Segment& portal = border[0].ref ? border[0] : border[1];
    const Segment& wall = border[0].ref ? border[1] : border[0];
    EXPECT_EQ(small, portal.ref);
    EXPECT_NEAR(0.0f, portal.z0, 1e-5f);
    EXPECT_NEAR(1.0f, portal.z1, 0.01f);
    EXPECT_EQ(0u, wall.ref);
    // The split may be up to 0.01 away from z = 1, but portal and wall must meet almost exactly,
    // leaving neither a gap nor an overlap.
    EXPECT_NEAR(portal.z1, wall.z0, 1e-6f);
    EXPECT_NEAR(2.0f, wall.z1, 1e-5f);

    // Without a reference array portals could not be told from walls, so only walls are returned.
    EXPECT_EQ(DT_SUCCESS, w.query->getPolyWallSegments(big, &w.filter, segs, nullptr, &n, 32));
    border = onBorder(segs, nullptr, n);
    ASSERT_EQ(1u, border.size());
    EXPECT_NEAR(1.0f, border[0].z0, 0.01f);
    EXPECT_NEAR(2.0f, border[0].z1, 1e-5f);
    // Without portals the cell's inner edges are skipped: its walls are the map's -z edge and the gap.
    EXPECT_EQ(2, n);

    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->getPolyWallSegments(big, &w.filter, segs, nullptr, &n, 1));
    EXPECT_EQ(1, n);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->getPolyWallSegments(0, &w.filter, segs, nullptr, &n, 1));
}

TEST_F(NavQueryTest, LocalNeighbourhoodGrowsBreadthFirst)
{
    NavQueryWorld w({ "...", "...", "..." });
    const dtPolygonRef mid = w.Cell(1, 1);
    const float c[3] = { 1.5f, 0, 1.5f };
    dtPolygonRef refs[16], parents[16];
    int n = 0;
    // From the middle of the cell its edges are 0.5 away and its corners about 0.707. A radius of
    // 0.6 therefore reaches the four edge neighbours, and the 0.8 used below also takes in the
    // diagonal cells.
    EXPECT_EQ(DT_SUCCESS, w.query->findLocalNeighbourhood(mid, c, 0.6f, &w.filter, refs, parents, &n, 16));
    ASSERT_EQ(5, n);
    // The neighbours come in edge order: -x, +z, +x, -z.
    const dtPolygonRef expected[5] = { mid, w.Cell(0, 1), w.Cell(1, 2), w.Cell(2, 1), w.Cell(1, 0) };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i], refs[i]) << i;
        EXPECT_EQ(i == 0 ? 0u : mid, parents[i]) << i;
    }

    EXPECT_EQ(DT_SUCCESS, w.query->findLocalNeighbourhood(mid, c, 0.8f, &w.filter, refs, parents, &n, 16));
    ASSERT_EQ(9, n);
    for (int i = 5; i < 9; ++i)
    {
        // Corners come from an edge neighbour.
        bool fromEdge = false;
        for (int k = 1; k < 5; ++k)
            fromEdge = fromEdge || parents[i] == expected[k];
        EXPECT_TRUE(fromEdge) << i;
    }

    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->findLocalNeighbourhood(mid, c, 0.8f, &w.filter, refs, parents, &n, 3));
    EXPECT_EQ(3, n);
    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->findLocalNeighbourhood(mid, c, 0.8f, &w.filter, refs, parents, &n, 0));
    EXPECT_EQ(0, n);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->findLocalNeighbourhood(0, c, 0.8f, &w.filter, refs, parents, &n, 4));
}

TEST_F(NavQueryTest, StraightPathEdgeCases)
{
    NavQueryWorld w(kOpenRoom);
    const dtPolygonRef cell = w.Cell(2, 2);
    const float a[3] = { 2.2f, 0, 2.2f }, b[3] = { 2.8f, 0, 2.7f };
    float pts[4 * 3];
    unsigned char flags[4];
    dtPolygonRef refs[4];
    int n = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->findStraightPath(a, b, &cell, 1, pts, flags, refs, &n, 4));
    ASSERT_EQ(2, n);
    EXPECT_EQ(DT_STRAIGHTPATH_START, flags[0]);
    EXPECT_EQ(cell, refs[0]);
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[1]);
    // The end point of a complete path carries no polygon, because no further one is entered
    // there.
    EXPECT_EQ(0u, refs[1]);
    EXPECT_EQ(2.8f, pts[3]);

    EXPECT_EQ(DT_SUCCESS, w.query->findStraightPath(a, a, &cell, 1, pts, flags, refs, &n, 4));
    ASSERT_EQ(1, n);
    // When start and goal coincide a single point is left, and it is marked as the end rather than
    // the start.
    EXPECT_EQ(DT_STRAIGHTPATH_END, flags[0]);

    // The goal is not clamped to the last polygon.
    const float outside[3] = { 9.0f, 0, 2.5f };
    EXPECT_EQ(DT_SUCCESS, w.query->findStraightPath(a, outside, &cell, 1, pts, flags, refs, &n, 4));
    ASSERT_EQ(2, n);
    EXPECT_EQ(9.0f, pts[3]);

    EXPECT_EQ(DT_SUCCESS | DT_BUFFER_TOO_SMALL, w.query->findStraightPath(a, b, &cell, 1, pts, flags, refs, &n, 1));
    EXPECT_EQ(1, n);
    // Unlike the list queries above, which accept a capacity of 0 and store nothing, this one
    // refuses it. The count is still written: it was 1 after the call before.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->findStraightPath(a, b, &cell, 1, pts, flags, refs, &n, 0));
    EXPECT_EQ(0, n);
    const dtPolygonRef zero = 0;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->findStraightPath(a, b, &zero, 1, pts, flags, refs, &n, 4));

    // A broken corridor ends at the nearest point of the last reachable polygon.
    const dtPolygonRef broken[2] = { cell, w.Cell(5, 2) };
    const float goal[3] = { 5.5f, 0, 2.5f };
    EXPECT_EQ(DT_SUCCESS | DT_PARTIAL_RESULT, w.query->findStraightPath(a, goal, broken, 2, pts, flags, refs, &n, 4));
    ASSERT_EQ(2, n);
    // Cells 2 and 5 share no edge, so the path stops at x = 3, the side of the first cell facing
    // the goal. The end point then names the polygon it stopped in instead of 0.
    EXPECT_FLOAT_EQ(3.0f, pts[3]);
    EXPECT_FLOAT_EQ(2.5f, pts[5]);
    EXPECT_EQ(cell, refs[1]);
}

TEST_F(NavQueryTest, PolygonHeightsOnASlope)
{
    NavQueryWorld w({ "........", "........", "........" }, 0, 4096, 1, [](float x, float) { return 0.5f * x; });
    // Corners, edge points and inner points of the cell spanning x 3 to 4 and z 1 to 2. The height
    // must follow 0.5 * x at all of them, whatever y the position has.
    const float samples[][2] = { { 3, 1 }, { 3.5f, 1 }, { 3, 1.5f }, { 3.5f, 1.5f }, { 3.25f, 1.8f }, { 4, 2 },
                                 { 3.9f, 1.1f }, { 3.5f, 1.5f } };
    const dtPolygonRef cell = w.Cell(3, 1);
    for (const auto& s : samples)
    {
        const float pos[3] = { s[0], 7.0f, s[1] };
        float h = -1;
        EXPECT_EQ(DT_SUCCESS, w.query->getPolyHeight(cell, pos, &h));
        EXPECT_NEAR(0.5f * s[0], h, 1e-5f) << s[0] << "," << s[1];
    }
    // Beside the polygon the nearest detail edge gives the height.
    const float beside[3] = { 5.0f, 0, 1.5f };
    float h = 0;
    EXPECT_EQ(DT_SUCCESS, w.query->getPolyHeight(cell, beside, &h));
    // The nearest edge is at x = 4, where the slope has height 2; the slope is not continued out
    // to x = 5.
    EXPECT_NEAR(2.0f, h, 1e-5f);
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->getPolyHeight(0, beside, &h));

    // Zeroed first, so the other end of the connection stays at the origin.
    dtOffMeshConnectionParams p = {};
    p.endPos[0] = 4.0f;
    p.endPos[1] = 2.0f;
    p.radius = 0.5f;
    p.costModifier = -1.0f;
    p.flags = 1;
    const dtPolygonRef con = w.mesh->addOffMeshConnection(p);
    ASSERT_NE(0u, con);
    const float on[3] = { 1.0f, 0, 0 };
    EXPECT_EQ(DT_SUCCESS, w.query->getPolyHeight(con, on, &h));
    // The height is blended by the distances to the two ends: 1 to the origin and sqrt(9 + 4) to
    // (4, 2, 0). The share 1 / (1 + sqrt(13)) of the rise of 2 gives about 0.434.
    EXPECT_NEAR(2.0f / (1.0f + std::sqrt(13.0f)), h, 1e-5f);
    float pt[3];
    EXPECT_EQ(DT_SUCCESS, w.query->closestPointOnPoly(con, on, pt));
    // On a connection the closest point is the nearer end, here the origin, and not a point in
    // between.
    EXPECT_EQ(0.0f, pt[0]);
    ASSERT_EQ(DT_SUCCESS, w.mesh->removeOffMeshConnection(con));
    // The old reference goes stale on removal and is refused just like 0.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, w.query->getPolyHeight(con, on, &h));
}

TEST_F(NavQueryTest, PolygonWithoutDetailTrianglesHasNoHeight)
{
    NavQueryWorld w({ "..", ".." });
    // A second surface whose first polygon has lost its detail triangles.
    NavTestWorld flat({ "..", ".." }, 2);
    flat.height = [](float, float) { return 3.0f; };
    std::vector<uint8_t> bytes = flat.BuildTile(0, 0);
    const dtTileHeader* header = (const dtTileHeader*)bytes.data();
    // The detail meshes follow the header, the vertices of three floats each and the polygons.
    // This sum has to match the tile layout, or the write below would hit other data.
    const size_t detailAt = sizeof(dtTileHeader) + header->vertCount * 12 + header->polyCount * sizeof(dtPoly);
    dtDetailSubMesh* first = (dtDetailSubMesh*)(bytes.data() + detailAt);
    first->triCount = 0;
    w.blobs.emplace_back(new NavTileBlob(bytes));
    dtPolygonRef tileRef = 0;
    ASSERT_EQ(DT_SUCCESS, w.mesh->addTile(w.blobs.back()->data(), w.blobs.back()->size(), 0, 2, &tileRef));
    // The base reference is that of the tile's first polygon, the one whose detail mesh was
    // emptied.
    const dtPolygonRef bare = w.mesh->getPolyRefBase(w.mesh->getTileByRef(tileRef));
    const float pos[3] = { 0.5f, 2.0f, 0.5f };
    float h = -7.0f;
    EXPECT_EQ(DT_FAILURE, w.query->getPolyHeight(bare, pos, &h));
    // A failed height query leaves the output as it was.
    EXPECT_EQ(-7.0f, h);
    float pt[3];
    EXPECT_EQ(DT_SUCCESS, w.query->closestPointOnPoly(bare, pos, pt));
    // Inside the polygon the point needs no move, and with no height to be had it keeps the y it
    // came with.
    EXPECT_EQ(2.0f, pt[1]);
    const float outside[3] = { -1.0f, 2.0f, 0.5f };
    EXPECT_EQ(DT_SUCCESS, w.query->closestPointOnPoly(bare, outside, pt));
    // Outside, the point is moved onto the polygon's boundary and takes its height from there, so
    // the surface height of 3 appears without detail triangles.
    EXPECT_EQ(3.0f, pt[1]);
}

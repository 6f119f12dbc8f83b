// Carving one navigation tile: result codes, the rebuilt polygons around an obstacle's footprint, bridges,
// portals, flags, the detail surfaces of rebuilt polygons and the written tile's layout.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/AI/Carving/DetailMesh.h"
#include "Runtime/AI/Carving/NavMeshTileCarving.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"
#include "Runtime/AI/Tests/CarveTestSupport.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
// These tests build a small tile from a room of characters, carve it with box records and read the
// result back through a view of the written bytes. The helpers below wrap the carve call, hold the
// buffer it returns and turn polygon indices into corner positions, so that tests can measure
// areas and test points. The same pattern recurs: build a source blob, edit it if the case needs
// that, carve, check the result code, then check polygons. The last two tests leave the carve call
// out and exercise the detail mesh functions directly on hand-made data.
const std::vector<std::string> kCarveRoom = { "................", "................", "................",
                                              "................", "................", "................",
                                              "................", "................", "................",
                                              "................", "................", "................",
                                              "................", "................", "................",
                                              "................" };

/// A carved tile: owns its data until handed to a mesh.
struct CarvedTile
{
    unsigned char* data = nullptr;
    // Neither -1 is a value the tests expect, so a later check for size 0 or for code 0, 1 or 2
    // can pass only if the carve call wrote it.
    int size = -1;
    int result = -1;
    ~CarvedTile()
    {
        if (data != nullptr)
            dtFree(data);
    }
    const dtTileHeader& Header() const { return *reinterpret_cast<const dtTileHeader*>(data); }
    // The view points into the buffer rather than copying it, so it must not be read after this
    // object is destroyed or after the new owner of released data frees it.
    dtMeshTile View() const
    {
        dtMeshTile view;
        CarveTileView(view, data);
        return view;
    }
    // Clears the pointer before returning it, so the destructor skips dtFree and the receiver
    // becomes the only owner. The size stays readable afterwards.
    unsigned char* Release()
    {
        unsigned char* out = data;
        data = nullptr;
        return out;
    }
};

// The defaults describe an agent 2 high with radius 0.5 on a 16-unit tile, matching the 16 x 16
// room. The result code goes into the holder instead of being asserted here, because some tests
// expect a refusal.
void CarveTestTile(CarvedTile& out, NavTileBlob& source, const std::vector<NavMeshCarveData>& records, float height = 2.0f,
           float radius = 0.5f, float tileSize = 16.0f)
{
    out.result = CarveNavMeshTile(&out.data, &out.size, source.data(), source.size(), records.size(),
                                  records.empty() ? nullptr : records.data(), height, radius, tileSize);
}

// A polygon stores vertex indices, and each vertex is three consecutive floats, hence the factor
// 3. Corners keep their stored order, which matters to callers: edge k runs from corner k to
// corner k + 1, and neis[k] belongs to that edge.
dynamic_array<Vector3f> CarveTestPolygon(const dtMeshTile& tile, int p)
{
    dynamic_array<Vector3f> out(kMemTempAlloc);
    const dtPoly& poly = tile.polys[p];
    for (int k = 0; k < poly.vertCount; ++k)
    {
        const float* v = &tile.verts[poly.verts[k] * 3];
        out.push_back(Vector3f(v[0], v[1], v[2]));
    }
    return out;
}

// Works for convex polygons only: the point must not lie outside any single edge. A value of
// exactly zero passes, so points on the outline count as inside.
bool CarveTestInside(const dynamic_array<Vector3f>& poly, float x, float z)
{
    for (size_t k = 0; k < poly.size(); ++k)
    {
        const Vector3f& a = poly[k];
        const Vector3f& b = poly[(k + 1) % poly.size()];
        if (DynamicMeshCornerValue(a, b, Vector3f(x, 0, z)) < 0.0f) // the point lies outside edge a-b
            return false;
    }
    return true;
}

class NavMeshTileCarvingTest : public NavQueryTest
{
protected:
    // With the default cell size of 8, the 16 x 16 room becomes four quads of 8 x 8, area 64 each.
    // The flag has to be set before BuildTile runs, and it stays set on the caller's world.
    NavTileBlob Build(NavTestWorld& world, int cellSize = 8)
    {
        world.sharedVertices = true;
        return NavTileBlob(world.BuildTile(0, 0, false, cellSize));
    }
};
} // namespace

TEST_F(NavMeshTileCarvingTest, ResultCodesForMissingRecordsAndForeignSources)
{
    // A non-null start value that is never dereferenced. It proves that the call itself clears the
    // pointer, which a null start could not show.
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    int size = -1;
    EXPECT_EQ(1, CarveNavMeshTile(&data, &size, nullptr, 0, 0, nullptr, 2.0f, 0.5f, 16.0f));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, size);

    NavTestWorld world(kCarveRoom, 16);
    const std::vector<NavMeshCarveData> records = { MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0.5f, 1, 0.5f)) };
    struct Case
    {
        // Index of a 32-bit word in the header, so the edit lands at byte word * 4. Word 0 is the
        // magic and word 1 the version.
        int word;
        int32_t value;
    };
    // 17 and 15 are the direct neighbours of the accepted version 16, so both a newer and an older
    // tile must be refused. The last case wipes the magic.
    const Case cases[] = { { 1, 17 }, { 1, 15 }, { 0, 0 } };
    for (const Case& c : cases)
    {
        // A fresh blob for each case keeps one header edit from leaking into the next.
        NavTileBlob blob = Build(world);
        memcpy(blob.data() + c.word * 4, &c.value, 4);
        CarvedTile out;
        CarveTestTile(out, blob, records);
        EXPECT_EQ(2, out.result) << c.word << " " << c.value;
        EXPECT_EQ(nullptr, out.data);
    }

    // Unknown shapes, degenerate hulls and NaN records cut nothing.
    NavTileBlob blob = Build(world);
    NavMeshCarveData unknown = records[0];
    unknown.m_Shape = 5;
    NavMeshCarveData flat = MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0, 1, 0));
    NavMeshCarveData nan = records[0];
    nan.m_Position.x = std::nanf("");
    CarvedTile out;
    // The agent radius is 0 here on purpose: a radius of 0.5 would widen the flat box from a point
    // to a footprint with area, and it could then cut.
    CarveTestTile(out, blob, { unknown, flat, nan }, 2.0f, 0.0f);
    // Code 1 means that nothing was cut and no tile was written, so the source remains the tile to
    // use. It differs from code 2, which refuses the source header.
    EXPECT_EQ(1, out.result);
    EXPECT_EQ(nullptr, out.data);
}

TEST_F(NavMeshTileCarvingTest, BoxInOneQuadLeavesAHoleAndCopiesTheRest)
{
    NavTestWorld world(kCarveRoom, 16);
    NavTileBlob source = Build(world);
    const dtTileHeader& sourceHeader = *reinterpret_cast<const dtTileHeader*>(source.data());
    CarvedTile out;
    CarveTestTile(out, source, { MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0.5f, 1, 0.5f)) });
    ASSERT_EQ(0, out.result);
    ASSERT_NE(nullptr, out.data);
    ASSERT_EQ(DT_SUCCESS, dtValidateTileData(out.data, out.size));
    const dtTileHeader& header = out.Header();
    EXPECT_EQ(sourceHeader.magic, header.magic);
    EXPECT_EQ(sourceHeader.version, header.version);
    EXPECT_EQ(sourceHeader.x, header.x);
    EXPECT_EQ(sourceHeader.y, header.y);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(sourceHeader.bmin[k], header.bmin[k]);
        EXPECT_EQ(sourceHeader.bmax[k], header.bmax[k]);
    }
    // The carved tile carries no bounding volume nodes, which is why the size sum below has no
    // term for them.
    EXPECT_EQ(0, header.bvNodeCount);
    EXPECT_EQ(header.polyCount, header.detailMeshCount);
    // 72 bytes of header, 12 per vertex (three floats), 44 per polygon (32 for the polygon plus 12
    // for its detail sub-mesh), 12 per detail vertex and 8 per detail triangle. Merging the two
    // per-polygon terms relies on the equal counts checked just above.
    EXPECT_EQ(72 + 12 * header.vertCount + 44 * header.polyCount + 12 * header.detailVertCount +
                  8 * header.detailTriCount,
              out.size);

    const dtMeshTile tile = out.View();
    // Starts at the full area of the 8 x 8 quad. Subtracting each rebuilt piece leaves the area of
    // the hole, about 64 - 60 = 4.
    float holeArea = 64.0f, copied = 0.0f;
    int pieces = 0;
    for (int p = 0; p < header.polyCount; ++p)
    {
        const dynamic_array<Vector3f> poly = CarveTestPolygon(tile, p);
        EXPECT_FALSE(CarveTestInside(poly, 4.0f, 4.0f)) << p;
        // A polygon belongs to the cut quad when all its corners have x and z of at most 8. The
        // other three quads each reach 16 on some axis.
        bool first = true;
        for (const Vector3f& v : poly)
            first = first && v.x <= 8.0f && v.z <= 8.0f;
        if (!first)
        {
            // The other quads keep their two fan triangles.
            copied += CarvePolygonArea(poly);
            EXPECT_EQ(4, poly.size());
            EXPECT_EQ(2, tile.detailMeshes[p].triCount);
            // Flags hold two bits per triangle edge, lowest bits first. 0x05 marks the first two
            // edges as outline; the third is the diagonal shared with the other triangle.
            EXPECT_EQ(0x05, tile.detailTris[tile.detailMeshes[p].triBase].flags);
            continue;
        }
        ++pieces;
        holeArea -= CarvePolygonArea(poly);
        // Without detail vertices at the source a rebuilt piece gets the fan over its corners.
        const dtDetailSubMesh& detail = tile.detailMeshes[p];
        const int n = poly.size();
        // Asserted rather than expected, because the loop below indexes n - 2 triangles starting
        // at triBase.
        ASSERT_EQ(n - 2, detail.triCount);
        EXPECT_EQ(0, detail.vertCount);
        for (int k = 0; k < n - 2; ++k)
        {
            const dtDetailTriangle& tri = tile.detailTris[detail.triBase + k];
            EXPECT_EQ(0, tri.v[0]);
            EXPECT_EQ(k + 1, tri.v[1]);
            EXPECT_EQ(k + 2, tri.v[2]);
            // In fan triangle k the middle edge, from k + 1 to k + 2, is always outline (0x04).
            // The first edge is outline only in the first triangle and the closing edge only in
            // the last. A four-cornered piece gives 0x05 and then 0x14; a single triangle gives
            // 0x15.
            const int expected = 0x04 | (k == 0 ? 0x01 : 0) | (k == n - 3 ? 0x10 : 0);
            EXPECT_EQ(expected, tri.flags);
        }
        EXPECT_EQ(1u, tile.polys[p].flags);
    }
    EXPECT_GT(pieces, 1);
    // Three untouched quads of 64 each.
    EXPECT_NEAR(192.0f, copied, 1e-3f);
    // The footprint of box (3.5..4.5) pushed out by the agent radius: 2 x 2.
    EXPECT_NEAR(4.0f, holeArea, 1e-2f);

    // The mesh takes the carved tile, and a path between the quad's corners goes around the hole.
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshParams params;
    // Tile size, height and radius repeat the values given to the carve call, so the mesh and the
    // carved tile describe the same agent.
    params.tileSize = 16.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.cellSize = 0.2f;
    ASSERT_EQ(DT_SUCCESS, mesh->init(params));
    const int size = out.size;
    // With DT_TILE_FREE_DATA the mesh frees the buffer, so the holder has to release it first;
    // otherwise it would be freed twice.
    ASSERT_TRUE(dtStatusSucceed(mesh->addTile(out.Release(), size, DT_TILE_FREE_DATA, 1, nullptr)));
    dtNavMeshQuery* query = dtAllocNavMeshQuery(mesh, 1024);
    dtQueryFilter filter;
    const float extents[3] = { 0.5f, 2.0f, 0.5f };
    const float a[3] = { 0.5f, 0.0f, 0.5f }, b[3] = { 7.5f, 0.0f, 7.5f };
    dtPolygonRef startRef = 0, endRef = 0;
    float start[3], end[3];
    query->findNearestPoly(a, extents, &filter, &startRef, start);
    query->findNearestPoly(b, extents, &filter, &endRef, end);
    ASSERT_NE(0u, startRef);
    ASSERT_NE(0u, endRef);
    // The sliced search runs in a fixed order: init, update, finalize, then getPath. The large
    // iteration budget lets a single update finish this small search.
    query->initSlicedFindPath(startRef, endRef, start, end, &filter);
    query->updateSlicedFindPath(65535, nullptr);
    int count = 0;
    query->finalizeSlicedFindPath(&count);
    dtPolygonRef path[64];
    query->getPath(path, &count, 64);
    ASSERT_GT(count, 0);
    float straight[16 * 3];
    int straightCount = 0;
    query->findStraightPath(start, end, path, count, straight, nullptr, nullptr, &straightCount, 16);
    // The direct line from (0.5, 0.5) to (7.5, 7.5) runs through the hole's centre at (4, 4). Two
    // points would mean the path ignored the hole.
    ASSERT_GE(straightCount, 3); // a turn at a corner of the hole
    for (int i = 0; i + 1 < straightCount; ++i)
    {
        // No leg passes through the hole's centre region.
        const float* p = &straight[i * 3];
        const float* q = &straight[(i + 1) * 3];
        float t = 0.0f;
        const float centre[3] = { 4.0f, 0.0f, 4.0f };
        // The hole spans 3 to 5 on both axes, so its sides are 1 away from the centre. The squared
        // distance of a leg may therefore touch 1, and 0.99 leaves room for rounding.
        EXPECT_GE(dtDistancePtSegSqr2D(centre, p, q, t), 0.99f);
    }
    // The query was created on the mesh, so it goes first.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

TEST_F(NavMeshTileCarvingTest, BridgesAboveTheCapAndWholeTileCover)
{
    NavTestWorld world(kCarveRoom, 16);
    // A second surface of 4 x 4 at height 3, directly over the obstacle. The box reaches only from
    // y -1 to 1, so this quad must come through uncut: one polygon, four corners, still covering
    // (4, 4).
    world.extraQuads.push_back({ 2.0f, 2.0f, 6.0f, 6.0f, 3.0f });
    NavTileBlob source = Build(world);
    CarvedTile out;
    CarveTestTile(out, source, { MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0.5f, 1, 0.5f)) });
    ASSERT_EQ(0, out.result);
    ASSERT_EQ(DT_SUCCESS, dtValidateTileData(out.data, out.size));
    const dtMeshTile tile = out.View();
    int bridges = 0;
    for (int p = 0; p < out.Header().polyCount; ++p)
    {
        const dynamic_array<Vector3f> poly = CarveTestPolygon(tile, p);
        if (poly[0].y != 3.0f)
            continue;
        ++bridges;
        EXPECT_EQ(4, poly.size());
        EXPECT_TRUE(CarveTestInside(poly, 4.0f, 4.0f));
    }
    EXPECT_EQ(1, bridges);

    NavTestWorld plain(kCarveRoom, 16);
    NavTileBlob whole = Build(plain);
    CarvedTile covered;
    // The box spans -2 to 18 on both axes and swallows the whole 0 to 16 tile. The carve succeeds
    // with code 0 but has no polygon to write, so callers must tell this null apart from the null
    // of code 1 by the result code.
    CarveTestTile(covered, whole, { MakeBoxRecord(Vector3f(8, 0, 8), Vector3f(10, 1, 10)) });
    EXPECT_EQ(0, covered.result);
    EXPECT_EQ(nullptr, covered.data);
    EXPECT_EQ(0, covered.size);
}

TEST_F(NavMeshTileCarvingTest, PortalsOnTheBoundsWithinOneHundredth)
{
    NavTestWorld world(kCarveRoom, 16);
    struct Case
    {
        float moved;
        unsigned short link;
    };
    const Case cases[] = { { 0.0f, 0x8000 }, { 0.009f, 0x8000 }, { 0.011f, 0 } };
    for (const Case& c : cases)
    {
        NavTileBlob source = Build(world);
        // Moves only the upper x bound in the header while the vertices stay at x = 16. An edge
        // 0.009 from the bound is still a portal; one 0.011 away gets no link.
        reinterpret_cast<dtTileHeader*>(source.data())->bmax[0] += c.moved;
        CarvedTile out;
        // The obstacle sits in the quad at x 8..16, z 0..8, so the border edges examined below
        // belong to rebuilt pieces.
        CarveTestTile(out, source, { MakeBoxRecord(Vector3f(12, 0, 4), Vector3f(0.5f, 1, 0.5f)) });
        ASSERT_EQ(0, out.result);
        const dtMeshTile tile = out.View();
        int found = 0;
        for (int p = 0; p < out.Header().polyCount; ++p)
        {
            const dynamic_array<Vector3f> poly = CarveTestPolygon(tile, p);
            for (size_t k = 0; k < poly.size(); ++k)
            {
                const Vector3f& a = poly[k];
                const Vector3f& b = poly[(k + 1) % poly.size()];
                // Corner order makes an edge on the +x side run towards smaller z. The z limit
                // leaves out the untouched quad above z = 8.
                if (a.x == 16.0f && b.x == 16.0f && b.z < a.z && a.z <= 8.0f)
                {
                    ++found;
                    EXPECT_EQ(c.link, tile.polys[p].neis[k]) << c.moved;
                }
            }
        }
        // Guards against a pass in which no border edge was found and the link check never ran.
        EXPECT_GT(found, 0) << c.moved;
    }
}

TEST_F(NavMeshTileCarvingTest, FlagsFollowTheAreaModuloThirtyTwo)
{
    std::vector<std::string> rows = kCarveRoom;
    for (std::string& row : rows)
        row.assign(16, '5');
    NavTestWorld world(rows, 16);
    NavTileBlob source = Build(world);
    // Polygon 3 (the quad at x, z 8..16) gets area 40.
    dtMeshTile view;
    CarveTileView(view, source.data());
    // Writes through the view into the source blob. Only the area changes; the stored flags keep
    // their old value, so the carved flags can match only if they are derived from the area again.
    view.polys[3].area = 40;
    CarvedTile out;
    CarveTestTile(out, source, { MakeBoxRecord(Vector3f(4, 0, 4), Vector3f(0.5f, 1, 0.5f)) });
    ASSERT_EQ(0, out.result);
    const dtMeshTile tile = out.View();
    for (int p = 0; p < out.Header().polyCount; ++p)
    {
        if (tile.polys[p].area == 40)
        {
            // 40 modulo 32 is 8, hence bit 8. Area 5 gives bit 5, which is 0x20.
            EXPECT_EQ(1u << 8, tile.polys[p].flags);
        }
        else
        {
            EXPECT_EQ(5, tile.polys[p].area);
            EXPECT_EQ(0x20u, tile.polys[p].flags);
        }
    }
}

TEST_F(NavMeshTileCarvingTest, RebuiltPiecesOfARaisedSurfaceGetClippedDetailMeshes)
{
    NavTestWorld world(kCarveRoom, 16);
    world.raisedCentre = 0.3f;
    NavTileBlob source = Build(world);
    dtMeshTile sourceTile;
    CarveTileView(sourceTile, source.data());
    CarvedTile out;
    // The hole covers 1 to 3 on both axes, away from the raised centre at (4, 4), so the raised
    // part of the surface survives in the rebuilt pieces.
    CarveTestTile(out, source, { MakeBoxRecord(Vector3f(2, 0, 2), Vector3f(0.5f, 1, 0.5f)) });
    ASSERT_EQ(0, out.result);
    ASSERT_EQ(DT_SUCCESS, dtValidateTileData(out.data, out.size));
    const dtMeshTile tile = out.View();
    // The source surface of the first quad: four triangles meeting at its raised centre.
    auto surface = [&](float x, float z) {
        const float p[3] = { x, 0, z };
        const dtDetailSubMesh& pd = sourceTile.detailMeshes[0];
        for (int t = 0; t < pd.triCount; ++t)
        {
            const dtDetailTriangle& tri = sourceTile.detailTris[pd.triBase + t];
            const float* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = dtDetailVertex(&sourceTile, &sourceTile.polys[0], &pd, tri.v[k]);
            float h = 0.0f;
            if (dtClosestHeightPointTriangle(p, v[0], v[1], v[2], h))
                return h;
        }
        return -100.0f;
    };
    int rebuilt = 0;
    for (int p = 0; p < out.Header().polyCount; ++p)
    {
        const dtPoly& poly = tile.polys[p];
        const dtDetailSubMesh& pd = tile.detailMeshes[p];
        const dynamic_array<Vector3f> corners = CarveTestPolygon(tile, p);
        bool first = true;
        for (const Vector3f& v : corners)
            first = first && v.x <= 8.0f && v.z <= 8.0f;
        if (!first)
            continue;
        ++rebuilt;
        ASSERT_GT(pd.vertCount, 0) << p;
        ASSERT_GT(pd.triCount, 0) << p;
        for (int v = 0; v < pd.vertCount; ++v)
        {
            const float* dv = &tile.detailVerts[(pd.vertBase + v) * 3];
            EXPECT_NEAR(surface(dv[0], dv[2]), dv[1], 1e-5f);
        }
        for (int t = 0; t < pd.triCount; ++t)
        {
            const dtDetailTriangle& tri = tile.detailTris[pd.triBase + t];
            for (int k = 0; k < 3; ++k)
            {
                // These triangles use only the piece's own detail vertices, never its polygon
                // corners, which have the indices below vertCount. The flat pieces of the earlier
                // test do the opposite.
                EXPECT_GE(tri.v[k], poly.vertCount);
                // An edge with both ends on one outline edge is flagged as outline.
                const float* a = dtDetailVertex(&tile, &poly, &pd, tri.v[k]);
                const float* b = dtDetailVertex(&tile, &poly, &pd, tri.v[(k + 1) % 3]);
                // Both ends must lie on the same outline edge; ends on two different edges make an
                // inner edge. The limit of 1e-4 is squared, so it allows a distance of 0.01. The
                // check runs one way only: inner edges are not tested for a clear flag.
                bool outline = false;
                for (size_t e = 0; e < corners.size(); ++e)
                {
                    float s = 0.0f;
                    const Vector3f& c0 = corners[e];
                    const Vector3f& c1 = corners[(e + 1) % corners.size()];
                    outline = outline || (dtDistancePtSegSqr2D(a, c0.GetPtr(), c1.GetPtr(), s) < 1e-4f &&
                                          dtDistancePtSegSqr2D(b, c0.GetPtr(), c1.GetPtr(), s) < 1e-4f);
                }
                if (outline)
                {
                    EXPECT_EQ(1, (tri.flags >> (k * 2)) & 3) << p << " " << t << " " << k;
                }
            }
        }
    }
    EXPECT_GT(rebuilt, 1);
}

TEST_F(NavMeshTileCarvingTest, DetailTreesAndQueries)
{
    // Subdivide of four leaves in a row.
    dynamic_array<DetailMeshBVNode> leaves(kMemTempAlloc), nodes(kMemTempAlloc);
    for (int i = 0; i < 4; ++i)
        leaves.push_back(DetailMeshBVNode{ Vector3f((float)i, 0, 0), Vector3f((float)i + 0.5f, 0, 0), i });
    Subdivide(nodes, leaves, 0, 4);
    // Leaves hold their item index, and an inner node holds minus the number of nodes below it.
    // The root has 6 below; the node at position 1 has 2, so the subtree after it starts at 1 + 2
    // + 1 = 4. In general n leaves give 2n - 1 nodes.
    const int layout[] = { -6, -2, 0, 1, -2, 2, 3 };
    ASSERT_EQ(7u, nodes.size());
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(layout[k], nodes[k].m_Index) << k;

    // Trees only for polygons of 7 triangles or more; queries in batches of 32.
    struct Counter : QueryDetailBVTreeCallback
    {
        std::vector<int> batches;
        void process(const DetailMesh&, const DetailMeshPoly&, const int*, int count) override { batches.push_back(count); }
    };
    DetailMesh mesh;
    auto addPoly = [&](int triangles) {
        // The bases are read before anything is appended, so they point at this polygon's first
        // entries. Triangles take four values each, so the base is the array size divided by 4.
        DetailMeshPoly poly = { (int)mesh.m_Vertices.size(), 3, (int)mesh.m_Triangles.size() / 4, triangles, 0, 0 };
        mesh.m_Vertices.push_back(Vector3f(0, 0, 0));
        mesh.m_Vertices.push_back(Vector3f(0, 0, 1));
        mesh.m_Vertices.push_back(Vector3f(1, 0, 0));
        for (int t = 0; t < triangles; ++t)
        {
            const uint16_t tri[4] = { 0, 1, 2, 0 };
            for (uint16_t v : tri)
                mesh.m_Triangles.push_back(v);
        }
        dynamic_array<DetailMeshBVNode> items(kMemTempAlloc), tree(kMemTempAlloc);
        // All items share one box, so a query hits either every triangle or none, which makes the
        // batch counts predictable: 40 triangles arrive as 32 and then 8.
        for (int t = 0; t < triangles; ++t)
            items.push_back(DetailMeshBVNode{ Vector3f(0, 0, 0), Vector3f(1, 0, 1), t });
        poly.m_NodeBase = (int)mesh.m_Nodes.size();
        if (triangles >= 7)
        {
            Subdivide(tree, items, 0, triangles);
            poly.m_NodeCount = (int)tree.size();
            mesh.m_Nodes.insert(mesh.m_Nodes.end(), tree.begin(), tree.end());
        }
        mesh.m_Polys.push_back(poly);
        return poly;
    };
    const DetailMeshPoly nine = addPoly(9);
    EXPECT_EQ(17, nine.m_NodeCount);
    EXPECT_EQ(-16, mesh.m_Nodes[nine.m_NodeBase].m_Index);
    const DetailMeshPoly forty = addPoly(40);
    Counter counter;
    QueryDetailBVTree(mesh, forty, Vector3f(0.2f, 0, 0.2f), Vector3f(0.3f, 0, 0.3f), &counter);
    ASSERT_EQ(2u, counter.batches.size());
    EXPECT_EQ(32, counter.batches[0]);
    EXPECT_EQ(8, counter.batches[1]);
    Counter missed;
    QueryDetailBVTree(mesh, forty, Vector3f(5, 0, 5), Vector3f(6, 0, 6), &missed);
    EXPECT_TRUE(missed.batches.empty());
    const DetailMeshPoly six = addPoly(6);
    EXPECT_EQ(0, six.m_NodeCount);
    Counter all;
    // The same distant box that found nothing in the 40-triangle polygon gets all 6 triangles
    // here. A callback therefore can't assume that the triangles it receives touch the query box.
    QueryDetailBVTree(mesh, six, Vector3f(5, 0, 5), Vector3f(6, 0, 6), &all); // no tree: every triangle
    ASSERT_EQ(1u, all.batches.size());
    EXPECT_EQ(6, all.batches[0]);
}

TEST_F(NavMeshTileCarvingTest, PickedHeightsFollowTheSourceSurface)
{
    NavTestWorld world({ "..", ".." }, 2);
    world.height = [](float x, float) { return 0.5f * x; };
    NavTileBlob blob(world.BuildTile(0, 0, false, 2));
    dtMeshTile tile;
    CarveTileView(tile, blob.data());
    // Detail mesh positions are relative to this centre, so the queries below subtract it from the
    // point and the expected heights subtract c.y. At x = 0.5 the surface is 0.25 high, giving
    // -0.25.
    const Vector3f c(1.0f, 0.5f, 1.0f); // the centre of the tile's bounds
    DetailMesh detail;
    BuildDetailMesh(detail, &tile, c);
    ASSERT_EQ(1u, detail.m_Polys.size());
    EXPECT_EQ(0, detail.m_Polys[0].m_NodeCount);
    EXPECT_NEAR(0.25f - c.y, PickDetailPolyHeight(detail, 0, Vector3f(0.5f, 0, 0.5f) - c), 1e-5f);
    // x = 2.05 lies just past the tile's edge at 2. The expected height is the edge's own 0.5 * 2
    // = 1.0, not the 1.025 that extending the slope would give.
    EXPECT_NEAR(1.0f - c.y, PickDetailPolyHeight(detail, 0, Vector3f(2.05f, 0, 1.0f) - c), 1e-5f);

    // Bit k of the edge flags stands for the edge from corner k to corner k + 1, so the push order
    // decides the expected masks.
    dynamic_array<Vector3f> square(kMemTempAlloc);
    square.push_back(Vector3f(0, 0, 0));
    square.push_back(Vector3f(0, 0, 1));
    square.push_back(Vector3f(1, 0, 1));
    square.push_back(Vector3f(1, 0, 0));
    EXPECT_EQ(0x3u, GetEdgeFlags(Vector3f(0, 0, 1), square));   // a corner lies on two edges
    // 0.005 outside the third edge still counts as on it, giving bit 2; the middle of the square,
    // 0.5 from every edge, gives no bits.
    EXPECT_EQ(0x4u, GetEdgeFlags(Vector3f(1.005f, 0, 0.5f), square));
    EXPECT_EQ(0x0u, GetEdgeFlags(Vector3f(0.5f, 0, 0.5f), square));
}

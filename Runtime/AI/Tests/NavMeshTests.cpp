// The navigation mesh: adding and removing tiles, the links inside tiles and
// across borders, references, box and nearest-polygon queries, and the
// off-mesh connections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <set>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/Tests/NavAllocCounting.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

namespace
{
// Fixture for one mesh of 4-unit tiles with a cell size of 1. Tiles added through Add point into
// blobs the fixture owns, so those blobs must live until the mesh is freed; gtest runs TearDown
// before the members are destroyed, which keeps that order.
class NavMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mesh = dtAllocNavMesh();
        ASSERT_NE(nullptr, mesh);
        dtNavMeshParams params;
        params.tileSize = 4;
        params.walkableHeight = 2;
        params.walkableRadius = 0.5f;
        params.walkableClimb = 0.5f;
        params.cellSize = 1;
        ASSERT_EQ(DT_SUCCESS, mesh->init(params));
    }

    void TearDown() override
    {
        // The count is taken after the mesh is gone, so a block still live at that point was not
        // given back by the mesh. A test that makes a second mesh has to free it itself before it
        // ends.
        dtFreeNavMesh(mesh);
        EXPECT_EQ(0, NavAllocCounting::LiveBlocks());
    }

    /// Adds a tile whose blob the test keeps (flags 0); its reference, or 0 on failure.
    dtPolygonRef Add(const std::vector<uint8_t>& bytes, int surfaceID = 1, dtQueryStatus* status = nullptr)
    {
        blobs.emplace_back(bytes);
        dtPolygonRef ref = 0;
        const dtQueryStatus s = mesh->addTile(blobs.back().data(), blobs.back().size(), 0, surfaceID, &ref);
        if (status)
            *status = s;
        return ref;
    }

    /// Adds a tile handed over to the mesh (flags DT_TILE_FREE_DATA).
    dtPolygonRef AddOwned(const std::vector<uint8_t>& bytes, int surfaceID = 1)
    {
        // The block comes from dtAlloc because DT_TILE_FREE_DATA makes the mesh free it with the
        // matching dtFree. After a successful add the test must neither free nor reuse the
        // pointer.
        unsigned char* data = (unsigned char*)dtAlloc((int)bytes.size());
        memcpy(data, bytes.data(), bytes.size());
        dtPolygonRef ref = 0;
        EXPECT_EQ(DT_SUCCESS, mesh->addTile(data, (int)bytes.size(), DT_TILE_FREE_DATA, surfaceID, &ref));
        return ref;
    }

    /// The links of a polygon leaving through one edge.
    std::vector<const dtLink*> LinksOnEdge(dtPolygonRef ref, int edge) const
    {
        // Walks the polygon's link chain until getLink yields null. The type check leaves out
        // links to off-mesh connections, so the count covers neighbouring ground polygons alone.
        std::vector<const dtLink*> result;
        for (const dtLink* link = mesh->getFirstLink(ref); link; link = mesh->getLink(link->next))
            if (link->edge == edge && dtDecodePolyIdType(link->ref) == DT_POLYTYPE_GROUND)
                result.push_back(link);
        return result;
    }

    // Tests one direction only; a two-way link needs a second call with the arguments swapped.
    // Either side may be an off-mesh connection reference, since those have link chains too.
    bool LinksTo(dtPolygonRef from, dtPolygonRef to) const
    {
        for (const dtLink* link = mesh->getFirstLink(from); link; link = mesh->getLink(link->next))
            if (link->ref == to)
                return true;
        return false;
    }

    // The half extents of 0.1 keep the box inside a 1-unit cell when x and z are its centre, so
    // there is one candidate. In height the box reaches from -1 to 1. The result is 0 if nothing
    // is there.
    dtPolygonRef PolyAt(float x, float z) const
    {
        const float centre[3] = { x, 0, z }, extents[3] = { 0.1f, 1, 0.1f };
        return mesh->findNearestPoly(centre, extents, nullptr);
    }

    NavAllocCounting hooks;
    dtNavMesh* mesh = nullptr;
    // A deque, since appending at its end leaves existing elements where they are. With a vector,
    // growth could move the blobs while the mesh still points to them.
    std::deque<NavTileBlob> blobs;
};

// Takes the blob by value and so edits a copy; the caller's good blob stays usable for the next
// case. The offset is in bytes from the start of the header.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> bytes, size_t offset, int32_t value)
{
    memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

TEST_F(NavMeshTest, AddTileStatusWords)
{
    const NavTestWorld world({ "....", "..#.", "....", "...." }, 4);
    const std::vector<uint8_t> good = world.BuildTile(0, 0, true);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        dtQueryStatus status;
    };
    std::vector<uint8_t> longer = good;
    // The contents stay valid and only the size disagrees with what the header's counts add up to,
    // so this case tests the exact size check.
    longer.resize(good.size() + 16);
    std::vector<uint8_t> badPoly = good;
    // The header takes 72 bytes. The 16 cells less one '#' give 15 polygons with 4 vertices of 12
    // bytes each, 720 bytes, and the count sits 28 bytes into a polygon: byte 820. Nine is more
    // than the six vertices a polygon can hold.
    badPoly[72 + 15 * 4 * 12 + 28] = 9; // first polygon's vertex count
    std::vector<uint8_t> negative = WithHeader(good, 24, -1);
    // The top bit means failure and the low bits give the detail: 1 for the magic, 2 for the
    // version, 8 for an invalid parameter. As the words are literals, the test also fails if one
    // of the DT_ constants changes its value.
    const Case cases[] = {
        { "wrong magic", WithHeader(good, 0, 0x12345678), 0x80000001 },
        { "wrong version", WithHeader(good, 4, 15), 0x80000002 },
        { "16 bytes too long", longer, 0x80000000 },
        { "shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 40), 0x80000000 },
        { "negative count", negative, 0x80000000 },
        { "malformed polygon", badPoly, 0x80000008 },
    };
    for (const Case& c : cases)
    {
        dtQueryStatus status = 0;
        EXPECT_EQ(0u, Add(c.bytes, 1, &status)) << c.what;
        EXPECT_EQ(c.status, status) << c.what;
    }
    // The rejected blobs must not leave a half-filled tile behind, or the good tile at the same
    // place would be refused next.
    EXPECT_EQ(0, mesh->getTileCount());
    dtQueryStatus status = 0;
    EXPECT_NE(0u, Add(good, 1, &status));
    EXPECT_EQ(DT_SUCCESS, status);
    // A tile is identified by its grid position together with the data set id. The same position
    // under id 1 is refused with the bare failure bit, while id 2 gets a tile of its own.
    EXPECT_EQ(0u, Add(good, 1, &status));
    EXPECT_EQ(0x80000000u, status);
    EXPECT_NE(0u, Add(good, 2, &status)) << "the same tile under another data set id";
    EXPECT_EQ(2, mesh->getTileCount());
}

TEST_F(NavMeshTest, OutOfMemoryFailsTheTileOrDropsLinks)
{
    const NavTestWorld world({ "....", "....", "....", "...." }, 4);
    // No tile slot can be had.
    NavAllocCounting::FailAfter(0);
    dtQueryStatus status = 0;
    EXPECT_EQ(0u, Add(world.BuildTile(0, 0), 1, &status));
    EXPECT_EQ(DT_FAILURE | DT_OUT_OF_MEMORY, status);
    // The slot array and the first-link array, then nothing: the tile is added without links.
    NavAllocCounting::FailAfter(2);
    // That this add succeeds also shows that the failed attempt before it did not leave position
    // (0,0) occupied.
    EXPECT_NE(0u, Add(world.BuildTile(0, 0), 1, &status));
    EXPECT_EQ(DT_SUCCESS, status);
    EXPECT_EQ(0, mesh->getUsedLinkCount());
    // No connection slot: 0.
    dtOffMeshConnectionParams params;
    memset(&params, 0, sizeof(params));
    EXPECT_EQ(0u, mesh->addOffMeshConnection(params));
    NavAllocCounting::FailAfter(-1);
}

TEST_F(NavMeshTest, BorderEdgesLinkOnceEachWayAcrossFourTiles)
{
    const NavTestWorld world({ "........", "...#....", "....#...", "..#.....", "....#...", "........", ".#......",
                               "........" },
                             4);
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx)
            ASSERT_NE(0u, Add(world.BuildTile(tx, ty)));

    // Counts directed links: a pair of cells facing each other across a border adds two, one from
    // each side.
    int borderLinks = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
    {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile->header)
            continue;
        // The polygon index fills the lowest bits of a reference, so OR-ing it onto the tile's
        // base gives the polygon's reference.
        const dtPolygonRef base = mesh->getPolyRefBase(tile);
        for (int p = 0; p < tile->header->polyCount; ++p)
        {
            const dtPoly& poly = tile->polys[p];
            for (int e = 0; e < poly.vertCount; ++e)
            {
                const std::vector<const dtLink*> links = LinksOnEdge(base | (dtPolygonRef)p, e);
                // Without DT_EXT_LINK the value is either 0 for a wall, which has no link, or an
                // inner neighbour, which has exactly one.
                if (!(poly.neis[e] & DT_EXT_LINK))
                {
                    EXPECT_EQ(poly.neis[e] ? 1u : 0u, links.size());
                    continue;
                }
                // This relies on BuildTile marking an edge DT_EXT_LINK only where a walkable cell
                // lies across the border. A marked edge at the rim of the world or facing a '#'
                // would have no link and fail here.
                ASSERT_EQ(1u, links.size()) << "tile " << i << " poly " << p << " edge " << e;
                // The low byte of the edge's neighbour value is the side it faces, and the link
                // carries the same number. Both cells are equally wide, so the link spans the
                // whole edge, 0 to 255.
                EXPECT_EQ(poly.neis[e] & 0xFF, links[0]->side);
                EXPECT_EQ(0, links[0]->bmin);
                EXPECT_EQ(255, links[0]->bmax);
                EXPECT_TRUE(LinksTo(links[0]->ref, base | (dtPolygonRef)p));
                borderLinks++;
            }
        }
    }
    // Walkable pairs across the two inner borders: 8 + 8, less the 3 + 2 pairs a '#' breaks.
    EXPECT_EQ(2 * (5 + 6), borderLinks);
}

TEST_F(NavMeshTest, DiagonalPortalsAndOtherDataSetsNeverLink)
{
    const NavTestWorld world({ "........", "........", "........", "........", "........", "........", "........",
                               "........" },
                             4);
    std::vector<uint8_t> a = world.BuildTile(0, 0);
    std::vector<uint8_t> b = world.BuildTile(1, 1);
    // Cell (3,3) of tile (0,0) is its last polygon; its +x edge (2) now claims side 1.
    const uint16_t diagonalA = 0x8001, diagonalB = 0x8005;
    // Past the 72-byte header and 64 vertices of 12 bytes, polygon 15 starts at 840 + 480 = 1320.
    // Its neighbour values follow 12 bytes of vertex indices, two bytes each, so edge 2 is at
    // 1336.
    memcpy(a.data() + 72 + 64 * 12 + 15 * 32 + 12 + 2 * 2, &diagonalA, 2);
    // Cell (4,4) is the first polygon of tile (1,1); its -x edge (0) claims side 5.
    memcpy(b.data() + 72 + 64 * 12 + 12, &diagonalB, 2);
    ASSERT_NE(0u, Add(a));
    ASSERT_NE(0u, Add(b));
    EXPECT_EQ(0u, LinksOnEdge(PolyAt(3.5f, 3.5f), 2).size());
    EXPECT_EQ(0u, LinksOnEdge(PolyAt(4.5f, 4.5f), 0).size());

    // Tile (1,0) under data set 2 does not link to tile (0,0) of set 1, but set 2's own (0,0) does.
    ASSERT_NE(0u, Add(world.BuildTile(1, 0), 2));
    const dtMeshTile* right = mesh->getTileAt(1, 0, 2);
    ASSERT_NE(nullptr, right);
    const dtPolygonRef rightBase = mesh->getPolyRefBase(right);
    EXPECT_EQ(0u, LinksOnEdge(rightBase, 0).size());
    ASSERT_NE(0u, Add(world.BuildTile(0, 0), 2));
    // The tile on the right was added first and still gains its link now: adding a tile also links
    // the neighbours already present back to it.
    EXPECT_EQ(1u, LinksOnEdge(rightBase, 0).size());
    const dtMeshTile* tiles[4];
    // Both lookups return the tiles of data sets 1 and 2 alike. Keeping the sets apart is
    // therefore up to the linking code, and a caller of these lookups has to compare the ids
    // itself.
    EXPECT_EQ(2, mesh->getTilesAt(0, 0, tiles, 4));
    EXPECT_EQ(2, mesh->getNeighbourTilesAt(1, 0, 4, tiles, 4));
}

TEST_F(NavMeshTest, WideEdgeFacingTwoNarrowCellsGetsTwoPartialLinks)
{
    const NavTestWorld world({ "........", "........", "........", "........" }, 4);
    // The last argument makes the cells 2 units wide, so one edge of this tile faces two edges of
    // the 1-unit cells next door.
    ASSERT_NE(0u, Add(world.BuildTile(0, 0, false, 2)));
    ASSERT_NE(0u, Add(world.BuildTile(1, 0)));
    // The 2-wide cell (2..4, 0..2): its +x edge runs from z 2 down to z 0.
    const std::vector<const dtLink*> wide = LinksOnEdge(PolyAt(3, 1), 2);
    ASSERT_EQ(2u, wide.size());
    // A set, because the order of the links in the chain is not part of what is tested.
    std::set<std::pair<int, int>> ranges;
    for (const dtLink* link : wide)
        ranges.insert({ link->bmin, link->bmax });
    // Each narrow cell covers half of the wide edge. The midpoint is 0.5 * 255 = 127.5, cut down
    // to 127, and both ranges share that value, so no gap opens between them.
    EXPECT_EQ((std::set<std::pair<int, int>>{ { 0, 127 }, { 127, 255 } }), ranges);
    for (float z : { 0.5f, 1.5f })
    {
        const std::vector<const dtLink*> narrow = LinksOnEdge(PolyAt(4.5f, z), 0);
        ASSERT_EQ(1u, narrow.size());
        // Link ranges are relative to the edge of the polygon that owns the link. The same portal
        // that is half of the wide edge is all of the narrow one.
        EXPECT_EQ(0, narrow[0]->bmin);
        EXPECT_EQ(255, narrow[0]->bmax);
        EXPECT_EQ(PolyAt(3, 1), narrow[0]->ref);
    }
}

TEST_F(NavMeshTest, HeightStepOfExactlyCellSizeConnects)
{
    for (float step : { 1.0f, 1.001f })
    {
        // SetUp overwrites the mesh pointer, so the old mesh has to be freed first; otherwise its
        // blocks would still be live in TearDown.
        dtFreeNavMesh(mesh);
        SetUp();
        NavTestWorld low({ "........" }, 4), high({ "........" }, 4);
        high.height = [step](float, float) { return step; };
        ASSERT_NE(0u, Add(low.BuildTile(0, 0)));
        ASSERT_NE(0u, Add(high.BuildTile(1, 0)));
        // The limit is inclusive: with a cell size of 1 a step of 1.0 links and 1.001 does not.
        // The exact comparison is sound because step is copied unchanged from the literals.
        EXPECT_EQ(step == 1.0f ? 1u : 0u, LinksOnEdge(PolyAt(3.5f, 0.5f), 2).size()) << step;
    }
}

TEST_F(NavMeshTest, RemoveTileReturnsLinksAndRetiresReferences)
{
    const NavTestWorld world({ "........", "........", "...#....", "........" }, 4);
    const dtPolygonRef left = Add(world.BuildTile(0, 0, true));
    // With just the left tile present these are its inner links. Removing the right tile must
    // bring the count back to this, which covers the right tile's own links and the border links
    // in both directions.
    const int before = mesh->getUsedLinkCount();
    blobs.emplace_back(world.BuildTile(1, 0, true));
    dtPolygonRef right = 0;
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(blobs.back().data(), blobs.back().size(), 0, 1, &right));
    const dtPolygonRef poly = PolyAt(5.5f, 0.5f);
    EXPECT_TRUE(mesh->isValidPolyRef(poly));
    EXPECT_GT(mesh->getUsedLinkCount(), before);

    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(right, &data, &size));
    // The tile was added with flags 0, so the mesh hands the caller's own pointer and size back
    // instead of freeing the memory. The same bytes are added again further down.
    EXPECT_EQ(blobs.back().data(), data);
    EXPECT_EQ(blobs.back().size(), size);
    EXPECT_EQ(before, mesh->getUsedLinkCount());
    EXPECT_FALSE(mesh->isValidPolyRef(poly));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->removeTile(right, nullptr, nullptr));
    const dtMeshTile* tile;
    const dtPoly* p;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->getTileAndPolyByRef(poly, &tile, &p));
    // For a stale reference this getter has no status to return and gives 0, which can't be told
    // apart from a polygon without flags.
    EXPECT_EQ(0u, mesh->getPolyFlags(poly));
    EXPECT_EQ(0u, LinksOnEdge(PolyAt(3.5f, 0.5f), 2).size()) << "no link across the removed border";

    // Added again, the tile gets the slot with a new salt.
    dtPolygonRef again = 0;
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(data, size, 0, 1, &again));
    EXPECT_EQ(dtDecodePolyIdTile(right), dtDecodePolyIdTile(again));
    // Slot and polygon index are the same as before, so the raised salt alone is what keeps the
    // old reference invalid.
    EXPECT_EQ(dtDecodePolyIdSalt(right) + 1, dtDecodePolyIdSalt(again));
    EXPECT_FALSE(mesh->isValidPolyRef(poly));
    EXPECT_EQ(1u, LinksOnEdge(PolyAt(3.5f, 0.5f), 2).size());
    EXPECT_EQ(DT_SUCCESS, mesh->removeTile(left, nullptr, nullptr));
    EXPECT_EQ(DT_SUCCESS, mesh->removeTile(again, nullptr, nullptr));
    EXPECT_EQ(0, mesh->getUsedLinkCount());
}

TEST_F(NavMeshTest, SaltWrapsToOne)
{
    const NavTestWorld world({ "." }, 4);
    blobs.emplace_back(world.BuildTile(0, 0));
    dtPolygonRef ref = 0;
    // Each removal raises the slot's salt by one. Starting from 1, 65534 rounds bring it to 65535
    // and the last one wraps it to 1, skipping 0. With salt 0, polygon 0 of tile 0 would have the
    // reference 0, which stands for failure.
    for (int i = 0; i < 65535; ++i)
    {
        ASSERT_EQ(DT_SUCCESS, mesh->addTile(blobs.back().data(), blobs.back().size(), 0, 1, &ref));
        ASSERT_EQ(DT_SUCCESS, mesh->removeTile(ref, nullptr, nullptr));
    }
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(blobs.back().data(), blobs.back().size(), 0, 1, &ref));
    EXPECT_EQ(1u, dtDecodePolyIdSalt(ref));
    EXPECT_EQ(0u, dtDecodePolyIdTile(ref));
}

TEST_F(NavMeshTest, OwnedBlobsAreFreedWithTheMesh)
{
    const NavTestWorld world({ "........", "........" }, 4);
    AddOwned(world.BuildTile(0, 0, true));
    const dtPolygonRef second = AddOwned(world.BuildTile(1, 0, true));
    for (int ty = 1; ty < 6; ++ty)
        AddOwned(NavTestWorld({ "....", "....", "....", "....", "....", "....", "....", "....", "....", "....",
                                "....", "....", "....", "....", "....", "....", "....", "....", "....", "...." },
                              4)
                     .BuildTile(0, ty));
    // Both start with values removeTile must overwrite, so the checks below can't pass by leaving
    // them untouched. A tile the mesh owns is freed by the mesh, and there is nothing to hand
    // back.
    unsigned char* data = (unsigned char*)1;
    int size = -1;
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(second, &data, &size));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0, size);
    EXPECT_GT(NavAllocCounting::LiveBlocks(), 0);
    // TearDown checks that nothing is left after dtFreeNavMesh.
}

// Records the size of each batch and the set of references. The set hides a polygon reported
// twice, but the batch sizes still count it, so comparing the two totals reveals duplicates.
class CollectCallback : public dtQueryCallback
{
public:
    void processPolygons(const dtMeshTile*, const dtPoly**, const dtPolygonRef* refs, int count) override
    {
        batches.push_back(count);
        refsFound.insert(refs, refs + count);
    }
    std::vector<int> batches;
    std::set<dtPolygonRef> refsFound;
};

TEST_F(NavMeshTest, BVTreeQueriesAreConservative)
{
    // The fixed seed gives the same world and the same boxes on each run with a given standard
    // library, so the box number in a failure message can be used to find the case again.
    std::mt19937 random(75);
    std::vector<std::string> rows(16, std::string(16, '.'));
    for (std::string& row : rows)
        for (char& c : row)
            c = (random() % 5 == 0) ? '#' : (char)('0' + random() % 3);
    NavTestWorld world(rows, 16);
    world.height = [](float x, float z) { return 0.3f * x - 0.2f * z + 0.05f * x * z; };
    // The fixture's mesh has 4-unit tiles, while this world is a single 16-unit tile. The
    // replacement goes into the same member, so TearDown frees it.
    dtFreeNavMesh(mesh);
    mesh = dtAllocNavMesh();
    dtNavMeshParams params = { 16, 2, 0.5f, 0.5f, 1 };
    ASSERT_EQ(DT_SUCCESS, mesh->init(params));
    // The reference mesh holds the same tile without a tree. Both meshes are new and put it in
    // their first slot, so their references are equal and can be compared directly.
    dtNavMesh* plain = dtAllocNavMesh();
    ASSERT_EQ(DT_SUCCESS, plain->init(params));
    ASSERT_NE(0u, Add(world.BuildTile(0, 0, true)));
    blobs.emplace_back(world.BuildTile(0, 0, false));
    ASSERT_EQ(DT_SUCCESS, plain->addTile(blobs.back().data(), blobs.back().size(), 0, 1, nullptr));

    // The tile spans 0 to 16, so centres from -2 to 18 also give boxes that cross its rim or miss
    // it altogether.
    std::uniform_real_distribution<float> position(-2, 18), extent(0, 3);
    for (int i = 0; i < 1000; ++i)
    {
        const float c[3] = { position(random), position(random) * 0.5f, position(random) };
        const float e[3] = { extent(random), extent(random) * 2, extent(random) };
        CollectCallback tree, brute;
        EXPECT_EQ(DT_SUCCESS, mesh->queryPolygons(c, e, &tree));
        EXPECT_EQ(DT_SUCCESS, plain->queryPolygons(c, e, &brute));
        // The one hard rule: the tree must not miss a polygon that the plain scan finds.
        for (dtPolygonRef ref : brute.refsFound)
            ASSERT_TRUE(tree.refsFound.count(ref)) << "box " << i;
        for (dtPolygonRef ref : tree.refsFound)
        {
            if (brute.refsFound.count(ref))
                continue;
            float verts[18];
            const int n = mesh->getPolyGeometry(ref, verts, nullptr, 0);
            ASSERT_GT(n, 0);
            float pmin[3] = { verts[0], verts[1], verts[2] }, pmax[3] = { verts[0], verts[1], verts[2] };
            for (int k = 1; k < n; ++k)
                for (int a = 0; a < 3; ++a)
                {
                    pmin[a] = std::min(pmin[a], verts[k * 3 + a]);
                    pmax[a] = std::max(pmax[a], verts[k * 3 + a]);
                }
            // The tree compares quantised bounds and may report polygons just outside the box.
            // Such an extra is accepted if its own bounds meet the box grown by 3 units on each
            // axis.
            for (int a = 0; a < 3; ++a)
            {
                EXPECT_LE(pmin[a], c[a] + e[a] + 3);
                EXPECT_GE(pmax[a], c[a] - e[a] - 3);
            }
        }
    }
    const float all[3] = { 8, 0, 8 }, big[3] = { 100, 100, 100 };
    CollectCallback everything;
    mesh->queryPolygons(all, big, &everything);
    EXPECT_EQ((size_t)mesh->getTile(0)->header->polyCount, everything.refsFound.size());
    int total = 0;
    for (size_t b = 0; b < everything.batches.size(); ++b)
    {
        // Each batch but the last must be full. For example, 200 polygons would arrive as six
        // batches of 32 and one of 8.
        if (b + 1 < everything.batches.size())
        {
            EXPECT_EQ(32, everything.batches[b]);
        }
        EXPECT_GE(32, everything.batches[b]);
        total += everything.batches[b];
    }
    EXPECT_EQ((int)everything.refsFound.size(), total);
    // A box whose tile range lies outside every tile: success, no callback.
    const float far[3] = { 100, 0, 100 }, small[3] = { 1, 1, 1 };
    CollectCallback none;
    EXPECT_EQ(DT_SUCCESS, mesh->queryPolygons(far, small, &none));
    EXPECT_TRUE(none.batches.empty());
    // TearDown frees only the fixture's mesh and then expects no live blocks, so this one has to
    // go here.
    dtFreeNavMesh(plain);
}

TEST_F(NavMeshTest, NearestPolyAndPolygonLookups)
{
    const NavTestWorld world({ "..3.", "....", "....", "...." }, 4);
    const dtPolygonRef tile = Add(world.BuildTile(0, 0));
    // The shared corner of four cells is exactly as near to each: the first found wins.
    const float corner[3] = { 1, 0, 1 }, extents[3] = { 0.5f, 0.5f, 0.5f };
    float nearest[3] = { -1, -1, -1 };
    const dtPolygonRef ref = mesh->findNearestPoly(corner, extents, nearest);
    // Polygons 0, 1, 4 and 5 meet at (1, 1), all at distance 0. A later candidate must be strictly
    // nearer to replace the first, so polygon 0 stays.
    EXPECT_EQ(tile | 0, ref);
    EXPECT_EQ(1.0f, nearest[0]);
    EXPECT_EQ(1.0f, nearest[2]);
    const float away[3] = { 40, 0, 40 };
    EXPECT_EQ(0u, mesh->findNearestPoly(away, extents, nearest));
    // A search that finds nothing still writes the point: the 1 left by the previous call is now
    // 0. Callers must test the reference, not the point.
    EXPECT_EQ(0.0f, nearest[0]);

    const dtPolygonRef area3 = tile | 2;
    // The flags are one bit shifted by the area: area 3 gives 1 << 3 = 8.
    EXPECT_EQ(8u, mesh->getPolyFlags(area3));
    EXPECT_EQ(3, mesh->getPolyArea(area3));
    float verts[18];
    // Two slots for each of the four edges; those of edge e start at e * 2, and unused ones are
    // set to 0.
    dtPolygonRef neighbours[4 * 2];
    // Polygon 5 is cell (1,1), as 1 * 4 + 1 = 5, and its first vertex is the corner (1, 1). Its
    // edges face -x, +z, +x and -z in turn, hence the neighbours 4, 9, 6 and 1.
    ASSERT_EQ(4, mesh->getPolyGeometry(tile | 5, verts, neighbours, 2));
    EXPECT_EQ(1.0f, verts[0]);
    EXPECT_EQ(1.0f, verts[2]);
    EXPECT_EQ(tile | 4, neighbours[0 * 2]);
    EXPECT_EQ(tile | 9, neighbours[1 * 2]);
    EXPECT_EQ(tile | 6, neighbours[2 * 2]);
    EXPECT_EQ(tile | 1, neighbours[3 * 2]);
    EXPECT_EQ(0u, neighbours[1]);
    // A connection reference is never taken for a tile polygon.
    const dtMeshTile* t;
    const dtPoly* p;
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM,
              mesh->getTileAndPolyByRef(dtEncodePolyId(1, 0, DT_POLYTYPE_OFFMESH_CONNECTION, 0), &t, &p));
    EXPECT_EQ(nullptr, t);
    EXPECT_EQ(nullptr, p);
    int tx, ty;
    const float pos[3] = { -0.5f, 0, 9 };
    // The division rounds down, not towards zero: -0.5 / 4 gives -1 and 9 / 4 gives 2. Truncation
    // would put positions just left of the origin into tile 0.
    mesh->calcTileLoc(pos, &tx, &ty);
    EXPECT_EQ(-1, tx);
    EXPECT_EQ(2, ty);
    EXPECT_EQ(tile, mesh->getTileRefAt(0, 0, 1));
    EXPECT_EQ(0u, mesh->getTileRefAt(0, 0, 2));
}

class NavMeshOffMeshTest : public NavMeshTest
{
protected:
    // The heights stay 0 from the memset, level with the flat test world. The radius of 0.5 is
    // also what the snap test measures against.
    dtOffMeshConnectionParams Params(float sx, float sz, float ex, float ez, bool bidirectional)
    {
        dtOffMeshConnectionParams params;
        memset(&params, 0, sizeof(params));
        params.startPos[0] = sx;
        params.startPos[2] = sz;
        params.endPos[0] = ex;
        params.endPos[2] = ez;
        params.radius = 0.5f;
        // The value the mesh itself stores when it is given a negative or NaN cost.
        params.costModifier = -1;
        params.direction = bidirectional ? 1 : 0;
        params.flags = 1;
        params.userID = 42;
        return params;
    }

    NavTestWorld world{ { "........", "........", "........", "........" }, 4 };
};

TEST_F(NavMeshOffMeshTest, OneWayConnectionLinksOnlyItsStart)
{
    // With no tile loaded neither end finds a polygon, and the connection is refused. One end on
    // the mesh is enough, as the snap test shows.
    EXPECT_EQ(0u, mesh->addOffMeshConnection(Params(0.5f, 0.5f, 6.5f, 0.5f, false)));
    Add(world.BuildTile(0, 0));
    Add(world.BuildTile(1, 0));
    const dtPolygonRef con = mesh->addOffMeshConnection(Params(0.5f, 0.5f, 6.5f, 0.5f, false));
    ASSERT_NE(0u, con);
    EXPECT_EQ(1u, dtDecodePolyIdType(con));
    EXPECT_TRUE(mesh->isValidPolyRef(con));
    // A one-way connection has three links: start polygon to connection, connection to start, and
    // connection to end. The end polygon gets none back, so a path can't enter there.
    EXPECT_TRUE(LinksTo(PolyAt(0.5f, 0.5f), con));
    EXPECT_FALSE(LinksTo(PolyAt(6.5f, 0.5f), con));
    EXPECT_TRUE(LinksTo(con, PolyAt(0.5f, 0.5f)));
    EXPECT_TRUE(LinksTo(con, PolyAt(6.5f, 0.5f)));
    unsigned int user = 0;
    EXPECT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionUserId(con, &user));
    EXPECT_EQ(42u, user);
    EXPECT_EQ(1u, mesh->getPolyFlags(con));

    // Through its end polygon (link edge 1) a bidirectional connection's end points come back swapped.
    const dtPolygonRef both = mesh->addOffMeshConnection(Params(1.5f, 1.5f, 6.5f, 2.5f, true));
    EXPECT_TRUE(LinksTo(PolyAt(6.5f, 2.5f), both));
    float start[3], end[3];
    // The first argument is the polygon the connection is entered from, and the points come back
    // in the order of travel. A polygon that isn't linked to the connection makes the call fail.
    ASSERT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionEndPoints(PolyAt(6.5f, 2.5f), both, start, end));
    EXPECT_EQ(6.5f, start[0]);
    EXPECT_EQ(1.5f, end[0]);
    ASSERT_EQ(DT_SUCCESS, mesh->getOffMeshConnectionEndPoints(PolyAt(1.5f, 1.5f), both, start, end));
    EXPECT_EQ(1.5f, start[0]);
    EXPECT_TRUE(dtStatusFailed(mesh->getOffMeshConnectionEndPoints(PolyAt(3.5f, 3.5f), both, start, end)));

    const int linksBefore = mesh->getUsedLinkCount();
    EXPECT_EQ(DT_SUCCESS, mesh->removeOffMeshConnection(con));
    EXPECT_FALSE(LinksTo(PolyAt(0.5f, 0.5f), con));
    // Exactly the three links of the one-way connection are released; those of the bidirectional
    // one stay.
    EXPECT_EQ(linksBefore - 3, mesh->getUsedLinkCount());
    EXPECT_FALSE(mesh->isValidPolyRef(con));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->removeOffMeshConnection(con));
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, mesh->setOffMeshConnectionFlags(con, 1));
    // A slot never handed out is not a connection to remove.
    EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM,
              mesh->removeOffMeshConnection(dtEncodePolyId(1, 0, DT_POLYTYPE_OFFMESH_CONNECTION, 3)));
}

TEST_F(NavMeshOffMeshTest, EndsConnectWithinTheSnapLimitsAndFollowTiles)
{
    Add(world.BuildTile(0, 0));
    // The tile ends at x = 4. An end at 4.49 is 0.49 away, within the radius of 0.5, and is mapped
    // onto the border at 4.0; one at 4.51 is 0.51 away and stays open.
    const dtPolygonRef inside = mesh->addOffMeshConnection(Params(1.5f, 1.5f, 4.49f, 1.5f, true));
    const dtPolygonRef beyond = mesh->addOffMeshConnection(Params(1.5f, 2.5f, 4.51f, 2.5f, true));
    EXPECT_NE(0u, mesh->getOffMeshConnection(inside)->endPoints[1].ref);
    EXPECT_FLOAT_EQ(4.0f, mesh->getOffMeshConnection(inside)->endPoints[1].mapped[0]);
    EXPECT_EQ(0u, mesh->getOffMeshConnection(beyond)->endPoints[1].ref);
    EXPECT_NE(0u, mesh->getOffMeshConnection(beyond)->endPoints[0].ref);

    blobs.emplace_back(world.BuildTile(1, 0));
    dtPolygonRef right = 0;
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(blobs.back().data(), blobs.back().size(), 0, 1, &right));
    // Adding a tile also retries the open ends of existing connections, so the reference obtained
    // earlier becomes complete without being added again.
    EXPECT_EQ(PolyAt(4.5f, 2.5f), mesh->getOffMeshConnection(beyond)->endPoints[1].ref);
    EXPECT_TRUE(LinksTo(PolyAt(4.5f, 2.5f), beyond));

    // Removing the tile under one end disconnects only that end; adding it back reconnects it.
    const int links = mesh->getUsedLinkCount();
    ASSERT_EQ(DT_SUCCESS, mesh->removeTile(right, nullptr, nullptr));
    EXPECT_EQ(0u, mesh->getOffMeshConnection(beyond)->endPoints[1].ref);
    EXPECT_NE(0u, mesh->getOffMeshConnection(beyond)->endPoints[0].ref);
    EXPECT_TRUE(LinksTo(PolyAt(1.5f, 2.5f), beyond));
    ASSERT_EQ(DT_SUCCESS, mesh->addTile(blobs.back().data(), blobs.back().size(), 0, 1, &right));
    EXPECT_EQ(PolyAt(4.5f, 2.5f), mesh->getOffMeshConnection(beyond)->endPoints[1].ref);
    // An equal count shows that the round trip neither loses links nor adds a second set to ends
    // that were still connected.
    EXPECT_EQ(links, mesh->getUsedLinkCount());
}

TEST_F(NavMeshOffMeshTest, RevisionCostAndClear)
{
    Add(world.BuildTile(0, 0));
    // The revision starts at 1, and adding a tile leaves it alone. The first connection makes it
    // 2, three cost changes 5, the flags 6, and adding and removing the second connection 8.
    EXPECT_EQ(1u, mesh->getOffMeshConnectionRevision());
    const dtPolygonRef a = mesh->addOffMeshConnection(Params(0.5f, 0.5f, 2.5f, 2.5f, true));
    EXPECT_EQ(2u, mesh->getOffMeshConnectionRevision());
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(a, -3));
    EXPECT_EQ(-1.0f, mesh->getOffMeshConnection(a)->costModifier);
    // NaN compares false with everything, so a plain "cost < 0" check would let it through; it has
    // to end up as -1 like a negative cost. Both calls still succeed and raise the revision.
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(a, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(-1.0f, mesh->getOffMeshConnection(a)->costModifier);
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionCostModifier(a, 2.5f));
    EXPECT_EQ(2.5f, mesh->getOffMeshConnection(a)->costModifier);
    EXPECT_EQ(5u, mesh->getOffMeshConnectionRevision());
    EXPECT_EQ(DT_SUCCESS, mesh->setOffMeshConnectionFlags(a, 0));
    EXPECT_EQ(6u, mesh->getOffMeshConnectionRevision());
    const dtPolygonRef b = mesh->addOffMeshConnection(Params(1.5f, 0.5f, 3.5f, 2.5f, false));
    EXPECT_EQ(DT_SUCCESS, mesh->removeOffMeshConnection(b));
    EXPECT_EQ(8u, mesh->getOffMeshConnectionRevision());
    Add(world.BuildTile(1, 0));
    EXPECT_EQ(8u, mesh->getOffMeshConnectionRevision());

    // The remaining connection is bidirectional with both ends on the mesh, which makes four
    // links: one each way at either end. The rest belong to the tiles and must survive the
    // clearing.
    const int tileLinks = mesh->getUsedLinkCount() - 4;
    mesh->clearAllOffMeshConnection();
    // Clearing leaves the revision as it was, unlike removing a single connection. Code that
    // watches this number alone will not notice that all connections have gone.
    EXPECT_EQ(8u, mesh->getOffMeshConnectionRevision());
    EXPECT_EQ(nullptr, mesh->getFirstOffMeshConnection());
    EXPECT_FALSE(mesh->isValidPolyRef(a));
    EXPECT_EQ(tileLinks, mesh->getUsedLinkCount());
}
} // namespace

// The tile blob: record sizes, references, status words, the two byte-order
// conversions and the structural checks the mesh runs before reading a tile.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/Tests/NavTestWorld.h"

namespace
{
NavTestWorld SmallWorld()
{
    NavTestWorld world({ "..#.", ".1..", "2..#", "...." }, 4);
    world.height = [](float x, float z) { return 0.25f * x - 0.5f * z; };
    return world;
}

dtTileHeader HeaderOf(const std::vector<uint8_t>& blob)
{
    dtTileHeader header;
    memcpy(&header, blob.data(), sizeof(header));
    return header;
}

TEST(NavMeshTileFormatTest, ReferencesRoundTripEveryFieldAtItsWidth)
{
    const dtPolygonRef ref = dtEncodePolyId(0xFFFF, 0xFFFFFFF, 0, 65535);
    uint32_t salt, tile, type, poly;
    dtDecodePolyId(ref, salt, tile, type, poly);
    EXPECT_EQ(0xFFFFu, salt);
    EXPECT_EQ(0xFFFFFFFu, tile);
    EXPECT_EQ(0u, type);
    EXPECT_EQ(65535u, poly);
    EXPECT_EQ(0xFFFFFFFFFFF0FFFFull, ref);
    const dtPolygonRef offMesh = dtEncodePolyId(3, 0, DT_POLYTYPE_OFFMESH_CONNECTION, 7);
    EXPECT_EQ((3ull << 48) | (1ull << 16) | 7ull, offMesh);
    EXPECT_EQ(1u, dtDecodePolyIdType(offMesh));
    // Fields are masked to their widths.
    EXPECT_EQ(dtEncodePolyId(1, 0, 0, 0), dtEncodePolyId(0x10001, 0x10000000, 0x10, 0x10000));
}

TEST(NavMeshTileFormatTest, StatusWords)
{
    EXPECT_EQ(0x80000000u, DT_FAILURE);
    EXPECT_EQ(0x40000000u, DT_SUCCESS);
    EXPECT_EQ(0x20000000u, DT_IN_PROGRESS);
    const dtQueryStatus details[] = { DT_WRONG_MAGIC, DT_WRONG_VERSION, DT_OUT_OF_MEMORY, DT_INVALID_PARAM,
                                      DT_BUFFER_TOO_SMALL, DT_OUT_OF_NODES, DT_PARTIAL_RESULT };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(1u << i, details[i]);
    EXPECT_TRUE(dtStatusFailed(DT_FAILURE | DT_INVALID_PARAM));
    EXPECT_LT((int32_t)(DT_FAILURE | DT_INVALID_PARAM), 0);
    EXPECT_TRUE(dtStatusSucceed(DT_SUCCESS | DT_PARTIAL_RESULT));
    EXPECT_TRUE(dtStatusDetail(DT_SUCCESS | DT_PARTIAL_RESULT, DT_PARTIAL_RESULT));
}

TEST(NavMeshTileFormatTest, WriterLaysOutTheDocumentedSections)
{
    const std::vector<uint8_t> blob = SmallWorld().BuildTile(0, 0, true);
    const dtTileHeader h = HeaderOf(blob);
    EXPECT_EQ(DT_NAVMESH_MAGIC, h.magic);
    EXPECT_EQ(0x56, blob[0]); // "VAND" in file order
    EXPECT_EQ(16, h.version);
    EXPECT_EQ(14, h.polyCount);
    EXPECT_EQ(56, h.vertCount);
    EXPECT_EQ(14, h.detailMeshCount);
    EXPECT_EQ(28, h.detailTriCount);
    EXPECT_EQ(27, h.bvNodeCount); // a binary tree of 14 leaves
    EXPECT_EQ((int64_t)blob.size(), dtCalcTileDataSize(h));
    NavTileBlob copy(blob);
    EXPECT_EQ(DT_SUCCESS, dtValidateTileData(copy.data(), copy.size()));

    // Polygon 0 is cell (0,0): its -x and -z edges face nothing, +z faces cell (0,1) = polygon 3 (index + 1 = 4).
    dtPoly poly;
    memcpy(&poly, blob.data() + 72 + 56 * 12, sizeof(poly));
    EXPECT_EQ(0, poly.neis[0]);
    EXPECT_EQ(4, poly.neis[1]);
    EXPECT_EQ(2, poly.neis[2]);
    EXPECT_EQ(0, poly.neis[3]);
    EXPECT_EQ(1u, poly.flags);
    // Polygon 4 (cell (1,1)) has area 1.
    memcpy(&poly, blob.data() + 72 + 56 * 12 + 4 * 32, sizeof(poly));
    EXPECT_EQ(1, poly.area);
    EXPECT_EQ(2u, poly.flags);
}

TEST(NavMeshTileFormatTest, BorderEdgesFacingWalkableCellsArePortals)
{
    NavTestWorld world({ "....", "....", "#...", "...." }, 2);
    const std::vector<uint8_t> blob = world.BuildTile(0, 0);
    dtPoly poly;
    // Cell (1,1) is polygon 3: +x faces (2,1), +z faces (1,2).
    memcpy(&poly, blob.data() + 72 + 16 * 12 + 3 * 32, sizeof(poly));
    EXPECT_EQ(0x8000 | 0, poly.neis[2]);
    EXPECT_EQ(0x8000 | 2, poly.neis[1]);
    // Cell (0,1) is polygon 2: its +z edge faces '#'.
    memcpy(&poly, blob.data() + 72 + 16 * 12 + 2 * 32, sizeof(poly));
    EXPECT_EQ(0, poly.neis[1]);
    // A 2-wide cell whose border faces one walkable and one blocked character is still a portal.
    NavTestWorld partial({ "..", "#.", "..", ".." }, 2);
    const std::vector<uint8_t> coarse = partial.BuildTile(0, 1, false, 2);
    memcpy(&poly, coarse.data() + 72 + 4 * 12, sizeof(poly));
    EXPECT_EQ(0, poly.neis[0]);
    EXPECT_EQ(0x8000 | 6, poly.neis[3]);
}

TEST(NavMeshTileFormatTest, SwapBothWaysRestoresTheBytes)
{
    const std::vector<uint8_t> original = SmallWorld().BuildTile(0, 0, true);
    NavTileBlob blob(original);
    // Native to foreign: data first (it needs the native counts), then the header.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data()));
    EXPECT_NE(0, memcmp(original.data(), blob.data(), original.size()));
    EXPECT_EQ(0x44, blob.data()[0]);
    // Every u16 and u32 field moved: the detail triangles' flags word 0x0005 reads 0x0500.
    const size_t triangles = 72 + 56 * 12 + 14 * 32 + 14 * 12;
    EXPECT_EQ(0x00, blob.data()[triangles + 6]);
    EXPECT_EQ(0x05, blob.data()[triangles + 7]);
    // The data swap refuses a foreign header and changes nothing.
    const std::vector<uint8_t> foreign(blob.data(), blob.data() + blob.size());
    EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_EQ(0, memcmp(foreign.data(), blob.data(), foreign.size()));
    // Back: header, then data.
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(blob.data()));
    const dtTileHeader h = HeaderOf(original);
    dtTileHeader read;
    memcpy(&read, blob.data(), sizeof(read));
    EXPECT_EQ(h.polyCount, read.polyCount);
    ASSERT_TRUE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    EXPECT_EQ(0, memcmp(original.data(), blob.data(), original.size()));
}

TEST(NavMeshTileFormatTest, SwapRefusesBadHeadersAndSizes)
{
    const std::vector<uint8_t> original = SmallWorld().BuildTile(0, 0);
    {
        // Counts promising more than the blob holds: refused, nothing written (ASan sees any overrun).
        std::vector<uint8_t> truncated(original.begin(), original.begin() + original.size() - 8);
        NavTileBlob blob(truncated);
        EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
        EXPECT_EQ(0, memcmp(truncated.data(), blob.data(), truncated.size()));
    }
    {
        NavTileBlob blob(original);
        EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), 71));
        EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size() + 4));
        dtTileHeader h = HeaderOf(original);
        h.detailVertCount = -1;
        memcpy(blob.data(), &h, sizeof(h));
        EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
        // A huge count must not wrap the size computation into agreement.
        h = HeaderOf(original);
        h.vertCount += 0x40000000;
        memcpy(blob.data(), &h, sizeof(h));
        EXPECT_FALSE(dtNavMeshDataSwapEndian(blob.data(), blob.size()));
    }
    {
        NavTileBlob blob(original);
        blob.data()[0] ^= 1;
        const std::vector<uint8_t> before(blob.data(), blob.data() + blob.size());
        EXPECT_FALSE(dtNavMeshHeaderSwapEndian(blob.data()));
        EXPECT_EQ(0, memcmp(before.data(), blob.data(), before.size()));
        blob.data()[0] ^= 1;
        blob.data()[4] = 15;
        EXPECT_FALSE(dtNavMeshHeaderSwapEndian(blob.data()));
    }
}

// Each malformed variant of a valid tile, made by one edit of its bytes.
TEST(NavMeshTileFormatTest, ValidationRefusesMalformedTiles)
{
    NavTestWorld world({ "...", "...", "..." }, 3);
    const std::vector<uint8_t> good = world.BuildTile(0, 0, true);
    const dtTileHeader h = HeaderOf(good);
    const size_t polys = 72 + (size_t)h.vertCount * 12;
    const size_t meshes = polys + (size_t)h.polyCount * 32;
    const size_t tris = meshes + (size_t)h.detailMeshCount * 12;
    const size_t nodes = tris + (size_t)h.detailTriCount * 8;
    struct Edit
    {
        const char* what;
        size_t offset;
        int bytes;
        uint32_t value;
    };
    const Edit edits[] = {
        { "vertex count 2", polys + 28, 1, 2 },
        { "vertex count 7", polys + 28, 1, 7 },
        { "vertex index out of range", polys + 2, 2, (uint32_t)h.vertCount },
        { "internal neighbour above the polygon count", polys + 12 + 4, 2, (uint32_t)h.polyCount + 1 },
        { "detail vertices beyond their section", meshes + 8, 2, 1 },
        { "detail triangles beyond their section", meshes + 4, 4, (uint32_t)h.detailTriCount - 1 },
        { "detail triangle index beyond the polygon", tris + 2, 2, 4 },
        { "BV leaf naming no polygon", nodes + 16 * 1 + 12, 4, (uint32_t)h.polyCount },
        { "BV escape past the last node", nodes + 12, 4, (uint32_t)-(h.bvNodeCount + 1) },
    };
    for (const Edit& edit : edits)
    {
        NavTileBlob blob(good);
        memcpy(blob.data() + edit.offset, &edit.value, edit.bytes);
        EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, dtValidateTileData(blob.data(), blob.size())) << edit.what;
    }
    {
        // One detail sub-mesh fewer than polygons (with the blob shortened to match).
        dtTileHeader shorter = h;
        shorter.detailMeshCount--;
        std::vector<uint8_t> bytes(good);
        memcpy(bytes.data(), &shorter, sizeof(shorter));
        bytes.erase(bytes.begin() + (long)tris - 12, bytes.begin() + (long)tris);
        NavTileBlob blob(bytes);
        EXPECT_EQ(DT_FAILURE | DT_INVALID_PARAM, dtValidateTileData(blob.data(), blob.size()));
    }
    // An internal code equal to the polygon count and an escape to the very end are fine.
    NavTileBlob edge(good);
    const uint16_t last = (uint16_t)h.polyCount;
    memcpy(edge.data() + polys + 12, &last, 2);
    EXPECT_EQ(DT_SUCCESS, dtValidateTileData(edge.data(), edge.size()));
    // A tile without polygons is valid.
    const std::vector<uint8_t> empty = NavTestWorld({ "###", "###", "###" }, 3).BuildTile(0, 0, true);
    NavTileBlob none(empty);
    EXPECT_EQ(72, none.size());
    EXPECT_EQ(DT_SUCCESS, dtValidateTileData(none.data(), none.size()));
}
} // namespace

// The navigation data asset: its class, its serialized form in both byte
// orders with the tile conversions, the parameter comparison and the purge
// on destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// The tests fill an asset, write it, read it into a second one and compare. Tiles are opaque bytes
// to the stream, so in the swapped tests their contents are converted apart from the other fields.
class NavMeshDataTest : public ObjectModelTest
{
protected:
    NavMeshData* Make() { return static_cast<NavMeshData*>(Produce(NavMeshData::GetClassIDStatic())); }

    // Copies into the 16-byte aligned array type that tiles are stored in.
    static dynamic_array<uint8_t, 16> Bytes(const std::vector<uint8_t>& v)
    {
        dynamic_array<uint8_t, 16> bytes;
        bytes.insert(bytes.end(), v.data(), v.data() + v.size());
        return bytes;
    }

    /// An asset with two writer tiles and one of each other record.
    NavMeshData* MakeFilled()
    {
        NavMeshData* data = Make();
        data->SetName("Level1");
        // 8 by 4 cells at tile size 4 give the two tiles built below.
        const NavTestWorld world({ "..#.....", "...1....", "........", ".....#.." }, 4);
        for (int tx = 0; tx < 2; ++tx)
        {
            NavMeshTileData tile;
            tile.m_MeshData = Bytes(world.BuildTile(tx, 0, tx == 1));
            data->m_NavMeshTiles.push_back(tile);
        }
        // The first value is the tile size and matches the 4 given to the world.
        data->m_NavMeshParams = { 4, 2, 0.5f, 0.4f, 0.2f };
        HeightmapData heightmap;
        heightmap.position = Vector3f(1, 2, 3);
        data->m_Heightmaps.push_back(heightmap);
        HeightMeshData height;
        height.m_Vertices.push_back(Vector3f(0, 1, 0));
        height.m_Vertices.push_back(Vector3f(1, 1, 0));
        height.m_Vertices.push_back(Vector3f(0, 1, 1));
        height.m_Indices.push_back(0);
        // The indices run 0, 2, 1 and not in rising order, so entries read out of place would show
        // up in ExpectSame.
        height.m_Indices.push_back(2);
        height.m_Indices.push_back(1);
        HeightMeshBVNode node;
        node.max = Vector3f(1, 1, 1);
        node.n = 1;
        height.m_Nodes.push_back(node);
        height.m_Bounds = AABB(Vector3f(0.5f, 1, 0.5f), Vector3f(0.5f, 0, 0.5f));
        data->m_HeightMeshes.push_back(height);
        AutoOffMeshLinkData link;
        link.m_Start = Vector3f(1, 0, 1);
        link.m_End = Vector3f(5, 1, 2);
        link.m_Radius = 0.5f;
        // The two bytes differ, so a swap that is left out or done twice would read 0x0201.
        link.m_LinkType = 0x0102;
        link.m_Area = 3;
        link.m_LinkDirection = 1;
        data->m_OffMeshLinks.push_back(link);
        return data;
    }

    // Name, tiles and parameters are compared between the two assets, but the other records are
    // checked against the numbers MakeFilled writes, so b has to hold a copy of such an asset. A
    // failed ASSERT ends only this helper, not the calling test.
    static void ExpectSame(const NavMeshData& a, const NavMeshData& b)
    {
        EXPECT_STREQ(a.GetName(), b.GetName());
        ASSERT_EQ(a.m_NavMeshTiles.size(), b.m_NavMeshTiles.size());
        for (size_t i = 0; i < a.m_NavMeshTiles.size(); ++i)
        {
            const auto& x = a.m_NavMeshTiles[i].m_MeshData;
            const auto& y = b.m_NavMeshTiles[i].m_MeshData;
            ASSERT_EQ(x.size(), y.size());
            // An empty tile may have no buffer, so memcmp is skipped for it.
            EXPECT_TRUE(x.empty() || memcmp(x.data(), y.data(), x.size()) == 0) << "tile " << i;
            // Tiles are used in place, so the copy has to keep the 16-byte alignment and not only
            // the bytes.
            EXPECT_EQ(0u, (uintptr_t)y.data() % 16);
        }
        // Bit for bit, which is stricter than CompareNavMeshParams: that one passes over the cell
        // size and allows a tolerance.
        EXPECT_EQ(0, memcmp(&a.m_NavMeshParams, &b.m_NavMeshParams, sizeof(NavMeshParams)));
        ASSERT_EQ(1u, b.m_Heightmaps.size());
        EXPECT_EQ(3.0f, b.m_Heightmaps[0].position.z);
        ASSERT_EQ(1u, b.m_HeightMeshes.size());
        const HeightMeshData& h = b.m_HeightMeshes[0];
        ASSERT_EQ(3u, h.m_Vertices.size());
        EXPECT_EQ(1.0f, h.m_Vertices[1].x);
        ASSERT_EQ(3u, h.m_Indices.size());
        EXPECT_EQ(2, h.m_Indices[1]);
        ASSERT_EQ(1u, h.m_Nodes.size());
        EXPECT_EQ(1, h.m_Nodes[0].n);
        EXPECT_EQ(0.5f, h.m_Bounds.GetExtent().z);
        ASSERT_EQ(1u, b.m_OffMeshLinks.size());
        EXPECT_EQ(0x0102, b.m_OffMeshLinks[0].m_LinkType);
        EXPECT_EQ(3, b.m_OffMeshLinks[0].m_Area);
        EXPECT_EQ(5.0f, b.m_OffMeshLinks[0].m_End.x);
    }
};

TEST_F(NavMeshDataTest, IsClass238OnNamedObject)
{
    EXPECT_EQ(238, NavMeshData::GetClassIDStatic());
    NavMeshData* data = Make();
    ASSERT_NE(nullptr, data);
    // 130 is the class ID of the named base, where the asset's name comes from.
    EXPECT_TRUE(data->IsDerivedFrom(130));
    EXPECT_EQ(0.0f, data->GetNavMeshParams().tileSize);
    EXPECT_TRUE(data->GetNavMeshTiles().empty());
}

TEST_F(NavMeshDataTest, NativeStreamRoundTrips)
{
    NavMeshData* data = MakeFilled();
    dynamic_array<uint8_t> bytes = WriteStreamed(*data);
    NavMeshData* copy = Make();
    // The reader has to use up exactly what was written; a field handled on one side only would
    // change the count.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    ExpectSame(*data, *copy);
}

TEST_F(NavMeshDataTest, SwappedStreamGivesNativeTiles)
{
    NavMeshData* native = MakeFilled();
    // The foreign asset: each tile converted data first, then header.
    NavMeshData* foreign = MakeFilled();
    for (NavMeshTileData& tile : foreign->m_NavMeshTiles)
    {
        // The data step takes its counts from the header, so it must run while the header is still
        // in native order. Reading goes the other way round: header first, then data.
        ASSERT_TRUE(dtNavMeshDataSwapEndian(tile.m_MeshData.data(), (int)tile.m_MeshData.size()));
        ASSERT_TRUE(dtNavMeshHeaderSwapEndian(tile.m_MeshData.data()));
    }
    // The writer swaps the plain fields but copies tile bytes as they are, which is why the tiles
    // were converted by hand above.
    dynamic_array<uint8_t> bytes = WriteStreamed<true>(*foreign);
    NavMeshData* copy = Make();
    testhelpers::ConsoleCapture console;
    EXPECT_EQ(bytes.size(), ReadStreamed<true>(bytes, *copy));
    EXPECT_TRUE(console.lines.empty()) << console.Text();
    // Compared with the native asset, as the tiles of the foreign one are still in swapped order.
    ExpectSame(*native, *copy);

    // The type-tree reader on a file flagged for byte swapping converts the same way.
    NavMeshData* safe = Make();
    const std::vector<uint8_t> stored(bytes.begin(), bytes.end());
    // The type tree only describes the layout, so the native asset can supply it for the swapped
    // bytes.
    EXPECT_EQ(stored.size(), ReadObjectSafe(GenerateTypeTree(*native), stored, *safe, kSwapByteOrder));
    EXPECT_TRUE(console.lines.empty()) << console.Text();
    ExpectSame(*native, *safe);
}

TEST_F(NavMeshDataTest, TilesArePaddedToFourAndBadTilesAreKept)
{
    NavMeshData* data = Make();
    // The size of an asset without tiles is the base line, so the sum below covers the tiles
    // alone.
    const dynamic_array<uint8_t> empty = WriteStreamed(*data);
    // The sizes cover each kind of padding: 6 needs two bytes, 12 none, 0 is just a count, and 1
    // needs three.
    for (size_t size : { 6, 12, 0, 1 })
    {
        NavMeshTileData tile;
        for (size_t i = 0; i < size; ++i)
            tile.m_MeshData.push_back((uint8_t)(0xA0 + i));
        data->m_NavMeshTiles.push_back(tile);
    }
    dynamic_array<uint8_t> bytes = WriteStreamed(*data);
    // Per tile its count, bytes and padding: (4+6+2) + (4+12) + 4 + (4+1+3).
    EXPECT_EQ(empty.size() + 12 + 16 + 4 + 8, bytes.size());

    // Read as a swapped stream: the three non-empty blobs fail the header conversion and stay.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*data);
    NavMeshData* copy = Make();
    testhelpers::ConsoleCapture console;
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *copy));
    int headerMessages = 0;
    for (const auto& line : console.lines)
        headerMessages += line.second.find("!dtNavMeshHeaderSwapEndian (&data[0])") != std::string::npos;
    EXPECT_EQ(3, headerMessages) << console.Text();
    ASSERT_EQ(4u, copy->m_NavMeshTiles.size());
    // Byte i was filled with 0xA0 + i, so 0xA5 at index 5 shows the rejected tile in its stored
    // order.
    EXPECT_EQ(0xA5, copy->m_NavMeshTiles[0].m_MeshData[5]);
    EXPECT_EQ(0u, copy->m_NavMeshTiles[2].m_MeshData.size());
}

TEST_F(NavMeshDataTest, SwappedTileFailuresLogAndKeepTheBytes)
{
    const std::vector<uint8_t> tile = NavTestWorld({ "....", "....", "....", "...." }, 4).BuildTile(0, 0);
    NavMeshData* data = Make();
    for (int k = 0; k < 2; ++k)
    {
        NavMeshTileData entry;
        entry.m_MeshData = Bytes(tile);
        // Both tiles start out as properly swapped ones, so each failure below comes from the one
        // change made to it.
        ASSERT_TRUE(dtNavMeshDataSwapEndian(entry.m_MeshData.data(), (int)entry.m_MeshData.size()));
        ASSERT_TRUE(dtNavMeshHeaderSwapEndian(entry.m_MeshData.data()));
        data->m_NavMeshTiles.push_back(entry);
    }
    // Tile 0: a corrupted magic. Tile 1: four bytes more than its counts promise.
    data->m_NavMeshTiles[0].m_MeshData[0] ^= 0xFF;
    // The header of this tile still converts; it is the data step that fails, when the size does
    // not match the counts.
    for (int i = 0; i < 4; ++i)
        data->m_NavMeshTiles[1].m_MeshData.push_back(0);
    // Copied after the damage and before the write, so these are the bytes exactly as they go into
    // the stream.
    const dynamic_array<uint8_t, 16> stored0 = data->m_NavMeshTiles[0].m_MeshData;
    const dynamic_array<uint8_t, 16> stored1 = data->m_NavMeshTiles[1].m_MeshData;
    dynamic_array<uint8_t> bytes = WriteStreamed<true>(*data);
    NavMeshData* copy = Make();
    testhelpers::ConsoleCapture console;
    ReadStreamed<true>(bytes, *copy);
    const std::string text = console.Text();
    EXPECT_NE(std::string::npos, text.find("!dtNavMeshHeaderSwapEndian (&data[0])")) << text;
    EXPECT_NE(std::string::npos, text.find("!dtNavMeshDataSwapEndian (&data[0], data.size ())")) << text;
    ASSERT_EQ(2u, copy->m_NavMeshTiles.size());
    EXPECT_EQ(0, memcmp(stored0.data(), copy->m_NavMeshTiles[0].m_MeshData.data(), stored0.size()));
    // For tile 1 the header had already been converted when the data step failed. Equality with
    // the stored bytes means that the header is back in its swapped form too, and not left half
    // converted.
    EXPECT_EQ(0, memcmp(stored1.data(), copy->m_NavMeshTiles[1].m_MeshData.data(), stored1.size()));
}

TEST(NavMeshParamsTest, CompareIgnoresCellSizeAndAllowsTheTolerance)
{
    struct Case
    {
        const char* what;
        NavMeshParams a, b;
        bool equal;
    };
    // The tolerance is inclusive. That case uses 0 and -1e-5 because their difference is exactly
    // 1e-5f, whereas next to 0.5 rounding would shift it.
    const Case cases[] = {
        { "cell size differs", { 4, 2, 0.5f, 0.4f, 0.1f }, { 4, 2, 0.5f, 0.4f, 0.3f }, true },
        { "exactly 1e-5 apart", { 4, 2, 0, 0.4f, 0.1f }, { 4, 2, -1e-5f, 0.4f, 0.1f }, true },
        { "tile size 3e-5 apart", { 4, 2, 0.5f, 0.4f, 0.1f }, { 4.00003f, 2, 0.5f, 0.4f, 0.1f }, false },
        { "climb 2e-5 apart", { 4, 2, 0.5f, 0.4f, 0.1f }, { 4, 2, 0.5f, 0.40002f, 0.1f }, false },
        { "height differs", { 4, 2, 0.5f, 0.4f, 0.1f }, { 4, 2.5f, 0.5f, 0.4f, 0.1f }, false },
    };
    // Each pair is compared both ways, since the sign of a difference must not matter.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.equal, CompareNavMeshParams(c.a, c.b)) << c.what;
        EXPECT_EQ(c.equal, CompareNavMeshParams(c.b, c.a)) << c.what;
    }
}

TEST_F(NavMeshDataTest, DestroyingAnAssetNoSceneLoadedLeavesTheMeshAlone)
{
    // A manager that knows nothing of the asset: destroying it changes nothing.
    if (GetNavMeshManager() == nullptr)
        InitializeNavMeshManager();
    ASSERT_NE(nullptr, GetNavMeshManager());
    // Produced directly, because this test destroys the object itself.
    Object* data = Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, data);
    // The delete runs between the lock and unlock of object creation, and the unlock has to follow
    // it.
    LockObjectCreation();
    delete_object_internal(data);
    UnlockObjectCreation();
    // Nothing was loaded before, so the purge may neither take the layer count below 0 nor bring a
    // mesh into being.
    EXPECT_EQ(0, GetNavMeshManager()->GetLoadedLayerCount());
    EXPECT_EQ(nullptr, GetNavMeshManager()->GetInternalNavMesh());
}
} // namespace

// The terrain asset: its class, the user set and its notifications, the
// physics height field, and the stored form of every record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/FileIO/Tests/AddressSpaceBudget.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainRecordsTransfer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Checks the terrain asset by filling its heightmap, splat, detail and tree records and watching
// three results: the messages its users receive, the height field handed to physics, and the bytes
// written and read back. TerrainMessages collects pairs of instance ID and change value in one
// shared record, which is why tests clear it between steps. The recording physics keeps the
// descriptions and patches it is given, and CountingShapeUser counts requests to recreate a
// collider's shape. The last tests spoil stored sizes and check that loading repairs them.
typedef TerrainTest TerrainDataTest;

TEST_F(TerrainDataTest, IsClass156OnNamedObjectAndTerrainIs218)
{
    EXPECT_EQ(156, TerrainData::GetClassIDStatic());
    TerrainData& data = NewTerrainData();
    EXPECT_TRUE(data.IsDerivedFrom(130));
    EXPECT_STREQ("TerrainData", data.GetClassName());
    // The detail database must point at the tree database of the same asset.
    EXPECT_EQ(&data.GetTreeDatabase(), data.GetDetailDatabase().GetTreeDatabase());
    // A new asset has no samples until SetResolution is called, so its width starts at 0.
    EXPECT_EQ(0, data.GetHeightmap().GetWidth());
    EXPECT_EQ(1.0f, data.GetHeightmap().GetThickness());
    EXPECT_EQ(512, data.GetSplatDatabase().m_AlphamapResolution);
    EXPECT_EQ(-1, data.GetSplatDatabase().m_ColorSpace);
    EXPECT_EQ(8, data.GetDetailDatabase().m_PatchSamples);
    EXPECT_EQ(218, Terrain::GetClassIDStatic());
    EXPECT_TRUE(NewObject(218)->IsDerivedFrom(8));
}

TEST_F(TerrainDataTest, UsersAreASortedSetNotifiedInOrder)
{
    TerrainData& data = NewTerrainData();
    Orvel::GameObject& a = NewGameObject("A");
    Orvel::GameObject& b = NewGameObject("B");
    Orvel::GameObject& c = NewGameObject("C");
    data.AddUser(&c);
    data.AddUser(&a);
    data.AddUser(&b);
    // A second add of the same object changes nothing: c, a, b, a leaves three users.
    data.AddUser(&a);
    ASSERT_EQ(3u, data.GetUsers().size());
    EXPECT_TRUE(data.HasUser(&b));
    EXPECT_FALSE(data.HasUser(nullptr));

    data.NotifyUsers(TerrainData::kChangedHeightmap);
    // Ascending instance IDs, whatever the order they were added in.
    std::vector<int> ids = { a.GetInstanceID(), b.GetInstanceID(), c.GetInstanceID() };
    std::sort(ids.begin(), ids.end());
    // The second number in each pair is the change value, here 1 for the heightmap.
    const std::vector<std::pair<int, int> > expected = { { ids[0], 1 }, { ids[1], 1 }, { ids[2], 1 } };
    EXPECT_EQ(expected, TerrainMessages());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], data.GetUsers()[i].GetInstanceID());

    // A null user is stored as 0 and skipped.
    data.AddUser(nullptr);
    // The same query was false above, before a null had been added, so null is looked up like any
    // other user.
    EXPECT_TRUE(data.HasUser(nullptr));
    ASSERT_EQ(4u, data.GetUsers().size());
    EXPECT_TRUE(std::is_sorted(data.GetUsers().begin(), data.GetUsers().end(),
                               [](const PPtr<Orvel::GameObject>& x, const PPtr<Orvel::GameObject>& y) {
                                   return x.GetInstanceID() < y.GetInstanceID();
                               }));
    data.RemoveUser(&b);
    // The second removal finds nothing: four users, counting the null, less b makes three.
    data.RemoveUser(&b);
    EXPECT_EQ(3u, data.GetUsers().size());
    TerrainMessages().clear();
    data.NotifyUsersOnTreeUpdated(7);
    std::vector<int> left = { a.GetInstanceID(), c.GetInstanceID() };
    std::sort(left.begin(), left.end());
    // The update arrives as change value 2, not as the 7 passed in, and the null user gets no
    // message.
    const std::vector<std::pair<int, int> > trees = { { left[0], 2 }, { left[1], 2 } };
    EXPECT_EQ(trees, TerrainMessages());
    TerrainMessages().clear();
    data.SetLightmapIndexOnUsers(3);
    // None of these users carries a Terrain, and setting the index sends no message.
    EXPECT_TRUE(TerrainMessages().empty());
}

TEST_F(TerrainDataTest, UsersWithATerrainAndAGoneUserAreHandled)
{
    TerrainData& data = NewTerrainData();
    Orvel::GameObject& withTerrain = NewGameObjectWith({ Terrain::GetClassIDStatic() });
    data.AddUser(&withTerrain);
    Orvel::GameObject& gone = NewGameObject("Gone");
    data.AddUser(&gone);
    // Read before the destruction, after which the reference must not be used.
    const int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone, true);
    data.NotifyUsers(TerrainData::kChangedDetails);
    const std::vector<std::pair<int, int> > expected = { { withTerrain.GetInstanceID(), 16 } };
    EXPECT_EQ(expected, TerrainMessages());
    // The destroyed user's entry stays in the set and is passed over when messages go out, so the
    // size of the set is not a count of live objects.
    EXPECT_EQ(2u, data.GetUsers().size());
    EXPECT_NE(0, goneID);
}

TEST_F(TerrainDataTest, CleanupTellsUsersFirstAndLoadingFlushesBeforeThePhysics)
{
    // Physics has to be in place before the load, which builds the height field through it.
    RecordingTerrainPhysics& physics = InstallPhysics();
    TerrainData& data = NewTerrainData();
    data.GetHeightmap().SetResolution(33);
    Orvel::GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    // Cleared so that the counts below cover the load alone.
    TerrainMessages().clear();
    data.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The tree prototypes' refresh tells the users, then the asset itself does.
    ASSERT_EQ(2u, TerrainMessages().size());
    EXPECT_EQ(8, TerrainMessages()[0].second);
    EXPECT_EQ(8, TerrainMessages()[1].second);
    // Loading builds the height field by itself, without a collider having asked for it.
    EXPECT_EQ(1, physics.m_CreateCalls);
    TerrainMessages().clear();
    data.MainThreadCleanup();
    ASSERT_EQ(1u, TerrainMessages().size());
    // Cleanup sends a single message, whose value 256 sets it apart from the changes reported
    // while loading.
    EXPECT_EQ(256, TerrainMessages()[0].second);
}

TEST_F(TerrainDataTest, PhysicsSamplesAndDescription)
{
    RecordingTerrainPhysics& physics = InstallPhysics();
    TerrainData& data = NewTerrainData();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(33);
    // With 33 samples over 32 units and a full height of 32766, a step is one unit along each
    // axis.
    heightmap.SetSize(Vector3f(32, 32766, 32));
    // Raw 16-bit samples written straight into the array: one that needs two bytes, a negative one
    // and a small one.
    heightmap.m_Heights[1] = 300;
    heightmap.m_Heights[2] = -1;
    heightmap.m_Heights[3] = 100;
    heightmap.SetThickness(2.5f);
    EXPECT_EQ(0, physics.m_CreateCalls) << "no height field yet: nothing to rebuild";
    // The first request builds the field from the current samples; setting resolution, size and
    // thickness beforehand created none.
    ASSERT_NE(nullptr, heightmap.GetPxHeightField());
    RecordingHeightField& field = *physics.Last();
    EXPECT_EQ(33u, field.getNbRows());
    EXPECT_EQ(33u, field.getNbColumns());
    // Physics receives the thickness negated: 2.5 is passed on as -2.5.
    EXPECT_EQ(-2.5f, field.getThickness());
    EXPECT_EQ(4.0f, field.getConvexEdgeThreshold());
    // A PhysX sample is a 16-bit height followed by two material bytes, four bytes in all.
    EXPECT_EQ(4u, field.m_Desc.samples.stride);
    EXPECT_EQ(physx::PxHeightFieldFormat::eS16_TM, field.m_Desc.format);
    ASSERT_EQ(33u * 33u, field.m_Samples.size());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(field.m_Samples.data());
    const uint8_t expected[] = { 0x00, 0x00, 0x80, 0x00, 0x2C, 0x01, 0x80, 0x00, 0xFF, 0xFF,
                                 0x80, 0x00, 0x64, 0x00, 0x80, 0x00 };
    // Comparing raw memory pins the order of the bytes as well as the values, and expects a
    // little-endian machine.
    EXPECT_EQ(0, memcmp(expected, bytes, sizeof(expected)));
    // A repeated request returns the same field instead of building another.
    EXPECT_EQ(&field, heightmap.GetPxHeightField());

    // A thickness change rebuilds it and tells the users once; the same value does nothing.
    Orvel::GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    // Joins the heightmap's colliders and counts how often it is asked to recreate its shape.
    CountingShapeUser collider(heightmap);
    TerrainMessages().clear();
    heightmap.SetThickness(2.5f);
    EXPECT_TRUE(TerrainMessages().empty());
    heightmap.SetThickness(3.0f);
    EXPECT_EQ(1u, TerrainMessages().size());
    // The old field is released and a second one created, so the reference to the first must not
    // be used from here on.
    EXPECT_EQ(1u, physics.m_Released.size());
    EXPECT_EQ(2, physics.m_CreateCalls);
    EXPECT_EQ(1, collider.m_Recreated);
}

TEST_F(TerrainDataTest, HeightChangesPatchTheHeightFieldInPlace)
{
    RecordingTerrainPhysics& physics = InstallPhysics();
    TerrainData& data = NewTerrainData();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(33);
    ASSERT_NE(nullptr, heightmap.GetPxHeightField());
    CountingShapeUser first(heightmap), second(heightmap);
    // Heights are passed as fractions of the full height, where 1 is raw 32766, so this value is
    // stored as 300.
    std::vector<float> block(10, 300.0f / 32766);
    heightmap.SetHeights(3, 7, 2, 5, block.data(), false);
    RecordingHeightField& field = *physics.Last();
    ASSERT_EQ(1u, field.m_Modifications.size());
    const RecordingHeightField::Modification& change = field.m_Modifications[0];
    // The block starts at x 3, y 7 and is 2 wide and 5 high. Physics takes x as its row and y as
    // its column, so it sees 2 rows from row 3 and 5 columns from column 7.
    EXPECT_EQ(7, change.startColumn);
    EXPECT_EQ(3, change.startRow);
    EXPECT_EQ(2, change.rows);
    EXPECT_EQ(5, change.columns);
    // The low 16 bits hold the height, 0x012C = 300. The bits above it must be written too,
    // because a patch replaces whole samples.
    EXPECT_EQ(0x80012Cu, change.samples[0]);
    EXPECT_EQ(1, first.m_Recreated);
    EXPECT_EQ(1, second.m_Recreated);
    // Still one creation, so the field was patched and not replaced, although both colliders had
    // to recreate their shapes.
    EXPECT_EQ(1, physics.m_CreateCalls);
}

TEST_F(TerrainDataTest, PhysicsFailuresAndAbsentPhysics)
{
    TerrainData& data = NewTerrainData();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(33);
    // Its count is checked at the very end, where 1 shows that the failed requests in between did
    // not call it.
    CountingShapeUser collider(heightmap);
    {
        RecordingTerrainPhysics& physics = InstallPhysics();
        // A static switch, so it affects other heightmaps as well until it is cleared below.
        Heightmap::SetForcePhysicsAllocationFailure(true);
        LogRecorder log;
        EXPECT_EQ(nullptr, heightmap.GetPxHeightField());
        // The failure is not remembered: a second request tries again and logs again.
        EXPECT_EQ(nullptr, heightmap.GetPxHeightField());
        ASSERT_EQ(2u, log.entries().size());
        // The size in the message is 33 * 33 samples of 4 bytes, 1089 * 4 = 4356.
        EXPECT_EQ("Insufficient memory for allocating terrain physics data of 4356 bytes", log.entries()[0].text);
        EXPECT_EQ(data.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_EQ(0, physics.m_CreateCalls);
        Heightmap::SetForcePhysicsAllocationFailure(false);
        physics.m_Refuse = true;
        EXPECT_EQ(nullptr, heightmap.GetPxHeightField());
        // With the switch off, physics is asked and refuses, and the null reaches the caller. The
        // count was 0 before, because the forced failure stops the request ahead of physics.
        EXPECT_EQ(1, physics.m_CreateCalls);
    }
    // Without a physics module nothing is made, and the colliders are still asked.
    RemovePhysics();
    EXPECT_EQ(nullptr, heightmap.GetPxHeightField());
    heightmap.AwakeFromLoad();
    EXPECT_EQ(1, collider.m_Recreated);
}

TEST_F(TerrainDataTest, TheDestructorUnlinksCollidersWithoutCallingThem)
{
    // Declared outside the inner scope and made with new, because it has to outlive the heightmap.
    CountingShapeUser* collider = nullptr;
    {
        Heightmap heightmap(nullptr);
        collider = new CountingShapeUser(heightmap);
        EXPECT_TRUE(collider->m_Link.IsLinked());
    }
    // The heightmap's destructor undoes the link; one left behind would refer to a heightmap that
    // no longer exists when the collider is deleted.
    EXPECT_FALSE(collider->m_Link.IsLinked());
    EXPECT_EQ(0, collider->m_Recreated);
    delete collider;
}

// The stored form.

TEST_F(TerrainDataTest, HeightmapAndSplatDatabaseWriteTheirLayout)
{
    Heightmap heightmap(nullptr);
    heightmap.SetResolution(65);
    heightmap.SetSize(Vector3f(64, 10, 64));
    const dynamic_array<uint8_t> bytes = WriteStreamed(heightmap);
    // The total is 8456 bytes for the samples with count and padding, 88 for 21 errors, 172 for 42
    // patch heights and 28 for the closing numbers. The offsets below rely on it, hence the
    // ASSERT.
    ASSERT_EQ(8744u, bytes.size());
    int32_t count = 0;
    memcpy(&count, &bytes[0], 4);
    EXPECT_EQ(4225, count);
    // The 65 * 65 = 4225 samples of two bytes take 8450 bytes, two short of a multiple of four, so
    // two zero bytes follow to align the next count.
    EXPECT_EQ(0, bytes[4 + 8450]);
    EXPECT_EQ(0, bytes[4 + 8451]);
    memcpy(&count, &bytes[4 + 8452], 4);
    // One error per patch over all levels: 64 steps make 4 patches of 16 a side, so 4 * 4 + 2 * 2
    // + 1 = 21.
    EXPECT_EQ(21, count);
    memcpy(&count, &bytes[4 + 8452 + 4 + 84], 4);
    // Two heights for each of the 21 patches.
    EXPECT_EQ(42, count);
    float thickness = 0;
    // Found from the end: the last 12 bytes are the scale, the level count comes before them and
    // the thickness before that.
    memcpy(&thickness, &bytes[8744 - 12 - 8], 4);
    EXPECT_EQ(1.0f, thickness);
    memcpy(&count, &bytes[8744 - 12 - 4], 4);
    EXPECT_EQ(2, count);

    SplatDatabase splats(nullptr);
    splats.m_Splats.resize(2);
    splats.m_AlphaTextures.resize(1);
    EXPECT_EQ(156u, WriteStreamed(splats).size());

    DetailPatch patch;
    patch.layerIndices = { 1, 2, 3 };
    // 24 fixed bytes, a 4-byte count, three layer indices, one byte of padding and the count of
    // the empty second array make 36.
    EXPECT_EQ(24u + 4 + 3 + 1 + 4, WriteStreamed(patch).size());
    TreeInstance tree;
    EXPECT_EQ(36u, WriteStreamed(tree).size());
}

/// An asset with something in every database.
TerrainData& FillTerrainData(TerrainData& data)
{
    data.SetName("Hill");
    Heightmap& heightmap = data.GetHeightmap();
    // Sizes the sample array, so it must come before the writes by index below.
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(100, 30, 100));
    heightmap.m_Heights[1] = 1; // stored bytes 01 00
    heightmap.m_Heights[40] = 12345;
    heightmap.SetThickness(2.0f);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_Splats.resize(3);
    // Setting fields on elements past the first means that a reader which repeated or shifted the
    // first one would be noticed.
    splats.m_Splats[1].tileSize = Vector2f(5, 6);
    splats.m_Splats[2].smoothness = 0.25f;
    splats.m_AlphaTextures.resize(1);
    splats.m_ColorSpace = 1;
    splats.m_MaterialRequiresSmoothness = false;
    DetailDatabase& details = data.GetDetailDatabase();
    details.m_Patches.resize(2);
    // The two lists differ in length and content, so a reader that mixed them up would fail.
    details.m_Patches[1].layerIndices = { 4, 5 };
    details.m_Patches[1].numberOfObjects = { 9 };
    details.m_DetailPrototypes.resize(1);
    details.m_DetailPrototypes[0].renderMode = 1;
    details.m_DetailPrototypes[0].dryColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    details.m_PatchCount = 2;
    details.m_RandomRotations.push_back(Vector3f(1, 2, 3));
    details.m_WavingGrassSpeed = 0.75f;
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.m_Instances.resize(2);
    trees.m_Instances[1].position = Vector3f(0.5f, 0, 0.25f);
    trees.m_Instances[1].color = ColorRGBA32(1, 2, 3, 4);
    trees.m_Instances[1].index = 1;
    trees.m_TreePrototypes.resize(2);
    trees.m_TreePrototypes[1].bendFactor = 3.0f;
    return data;
}

// Compares the name and heightmap of the two assets, but checks the other databases of b against
// the literals set by FillTerrainData, so it suits assets filled there. A failed ASSERT ends this
// function and not the calling test.
void ExpectSameTerrainData(TerrainData& a, TerrainData& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    const Heightmap& x = a.GetHeightmap();
    const Heightmap& y = b.GetHeightmap();
    ASSERT_EQ(x.m_Heights.size(), y.m_Heights.size());
    // Two bytes a sample, hence the doubled length; the ASSERT before it keeps the comparison
    // inside both arrays.
    EXPECT_EQ(0, memcmp(x.m_Heights.data(), y.m_Heights.data(), x.m_Heights.size() * 2));
    ASSERT_EQ(x.m_PrecomputedError.size(), y.m_PrecomputedError.size());
    // Index 4 is the last of the five patches of a 33 grid, and index 9 on the next line the last
    // of its ten patch heights.
    EXPECT_EQ(x.m_PrecomputedError[4], y.m_PrecomputedError[4]);
    EXPECT_EQ(x.m_MinMaxPatchHeights[9], y.m_MinMaxPatchHeights[9]);
    EXPECT_EQ(x.GetWidth(), y.GetWidth());
    EXPECT_EQ(x.GetMipLevels(), y.GetMipLevels());
    EXPECT_EQ(x.GetThickness(), y.GetThickness());
    EXPECT_EQ(x.GetScale().z, y.GetScale().z);
    EXPECT_EQ(3u, b.GetSplatDatabase().m_Splats.size());
    EXPECT_EQ(6.0f, b.GetSplatDatabase().m_Splats[1].tileSize.y);
    EXPECT_EQ(0.25f, b.GetSplatDatabase().m_Splats[2].smoothness);
    EXPECT_EQ(1, b.GetSplatDatabase().m_ColorSpace);
    EXPECT_FALSE(b.GetSplatDatabase().m_MaterialRequiresSmoothness);
    const DetailDatabase& details = b.GetDetailDatabase();
    ASSERT_EQ(2u, details.m_Patches.size());
    EXPECT_EQ(std::vector<uint8_t>({ 4, 5 }), details.m_Patches[1].layerIndices);
    EXPECT_EQ(std::vector<uint8_t>({ 9 }), details.m_Patches[1].numberOfObjects);
    ASSERT_EQ(1u, details.m_DetailPrototypes.size());
    EXPECT_EQ(1, details.m_DetailPrototypes[0].renderMode);
    EXPECT_EQ(0.4f, details.m_DetailPrototypes[0].dryColor.a);
    EXPECT_EQ(2, details.m_PatchCount);
    ASSERT_EQ(1u, details.m_RandomRotations.size());
    EXPECT_EQ(3.0f, details.m_RandomRotations[0].z);
    EXPECT_EQ(0.75f, details.m_WavingGrassSpeed);
    TreeDatabase& trees = b.GetTreeDatabase();
    ASSERT_EQ(2u, trees.m_Instances.size());
    EXPECT_EQ(0.25f, trees.m_Instances[1].position.z);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).GetUInt32(), trees.m_Instances[1].color.GetUInt32());
    EXPECT_EQ(1, trees.m_Instances[1].index);
    ASSERT_EQ(2u, trees.m_TreePrototypes.size());
    EXPECT_EQ(3.0f, trees.m_TreePrototypes[1].bendFactor);
}

TEST_F(TerrainDataTest, RoundTripsThroughEveryReader)
{
    TerrainData& data = FillTerrainData(NewTerrainData());
    const std::vector<uint8_t> bytes = WriteObject(data);

    TerrainData& native = NewTerrainData();
    // Goes by the running layout, while the next reader goes by the type tree. Both start from the
    // same bytes and have to reach the same content.
    EXPECT_EQ(bytes.size(), ReadObject(bytes, native));
    ExpectSameTerrainData(data, native);

    TerrainData& safe = NewTerrainData();
    const TypeTree tree = GenerateTypeTree(data);
    EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, safe));
    ExpectSameTerrainData(data, safe);

    // The swapped reader: the heightmap written in the other byte order.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(data.GetHeightmap());
    // Sample 1 starts after the 4-byte count and sample 0. Its value 1 is written high byte first
    // here, 00 01 instead of 01 00.
    EXPECT_EQ(0x00, swapped[4 + 2]);
    EXPECT_EQ(0x01, swapped[4 + 3]);
    Heightmap back(nullptr);
    // Reading with the same swap must undo it, for the samples and for the floats checked last.
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, back));
    EXPECT_EQ(1, back.m_Heights[1]);
    EXPECT_EQ(12345, back.m_Heights[40]);
    EXPECT_EQ(2.0f, back.GetThickness());
    EXPECT_EQ(data.GetHeightmap().GetScale().x, back.GetScale().x);
}

TEST_F(TerrainDataTest, TypeTreeCarriesNamesVersionsAndFlags)
{
    TerrainData& data = NewTerrainData();
    const std::string text = DescribeObject(data);
    for (const char* part : { "Base Type:TerrainData", "m_SplatDatabase Type:SplatDatabase",
                              "m_DetailDatabase Type:DetailDatabase", "m_Heightmap Type:Heightmap", "m_TreeInstances", "m_TreePrototypes", "WavingGrassTint",
                              "m_PreloadTextureAtlasData", "m_MaterialRequiresSmoothness", "usePrototypeMesh" })
        EXPECT_NE(std::string::npos, text.find(part)) << part;

    const TypeTree tree = GenerateTypeTree(data);
    // The checks inside the loop run when a matching node turns up; these flags make an absent
    // type fail instead of passing unnoticed.
    bool foundDetail = false, foundHeightmap = false;
    for (int i = 0; i < (int)tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        const TypeTreeIterator it(&tree, i);
        const std::string type = it.Type();
        if (type == "DetailDatabase")
        {
            foundDetail = true;
            EXPECT_EQ(2, node.m_Version);
            // One bit of the flags is tested and the others are left free.
            EXPECT_EQ(1u, node.m_MetaFlag & 1u);
        }
        if (type == "DetailPrototype")
        {
            EXPECT_EQ(2, node.m_Version);
        }
        if (type == "Heightmap")
            foundHeightmap = true;
        // Matched by name as well as type, because the type alone could fit other fields.
        if (type == "Vector3f" && std::string(it.Name()) == "m_Scale")
        {
            EXPECT_EQ(0x200000u, node.m_MetaFlag & 0x200000u);
        }
    }
    EXPECT_TRUE(foundDetail);
    EXPECT_TRUE(foundHeightmap);
}
} // namespace

namespace
{
TEST_F(TerrainDataTest, AStoredHeightmapThatDisagreesWithItsSizesIsRebuilt)
{
    struct Case
    {
        const char* what;
        // A sound 33 grid has 1089 samples, 5 errors and 1 level; the rows below depart from that
        // in one or more numbers.
        int heights, errors, width, levels;
    };
    for (const Case& c : { Case{ "short heights", 100, 5, 33, 1 }, Case{ "long heights", 5000, 5, 33, 1 },
                           Case{ "short errors", 1089, 4, 33, 1 }, Case{ "odd width", 1089, 5, 34, 1 },
                           Case{ "too many levels", 1089, 5, 33, 12 },
                           // The largest width asks for 32769 squared samples: a
                           // rebuild holds no more samples than were stored.
                           Case{ "largest width over few samples", 100, 5, 32769, 11 },
                           Case{ "width past every limit", 100, 5, std::numeric_limits<int>::max(), 11 } })
    {
        TerrainData& data = NewTerrainData();
        Heightmap& heightmap = data.GetHeightmap();
        heightmap.SetResolution(33);
        // The fields are written directly, past SetResolution, which would have kept them
        // consistent with one another.
        heightmap.m_Heights.resize_initialized(c.heights, 7);
        heightmap.m_PrecomputedError.resize_initialized(c.errors, 0.0f);
        heightmap.m_Width = c.width;
        heightmap.m_Levels = c.levels;
        LogRecorder log;
        // True means that something was rebuilt. The same call at the end of the loop returns
        // false, so one pass is enough.
        EXPECT_TRUE(heightmap.RepairAfterLoad()) << c.what;
        // All rows end on the 33 grid, whether the samples were too few or too many or the width
        // was impossible.
        EXPECT_EQ(33, heightmap.GetWidth()) << c.what;
        EXPECT_EQ(1, heightmap.GetMipLevels()) << c.what;
        EXPECT_EQ(1089u, heightmap.m_Heights.size()) << c.what;
        EXPECT_EQ(0, heightmap.m_Heights[0]) << c.what;
        EXPECT_EQ(5u, heightmap.m_PrecomputedError.size()) << c.what;
        // One message per repair, tied to the owning asset's instance ID, however many numbers
        // were wrong.
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        EXPECT_EQ(data.GetInstanceID(), log.entries()[0].instanceID);
        EXPECT_FALSE(heightmap.RepairAfterLoad()) << c.what;
    }
    Heightmap empty(nullptr);
    // A heightmap never given a resolution has width 0, which counts as consistent and needs no
    // repair.
    EXPECT_FALSE(empty.RepairAfterLoad());
}

TEST_F(TerrainDataTest, ARebuiltHeightmapKeepsTheStoredWidthWhenItsSamplesWereStored)
{
    // 129 x 129 samples stored with a short error array: the grid is kept at 129.
    TerrainData& data = NewTerrainData();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetResolution(129);
    // A 129 grid needs 8 * 8 + 4 * 4 + 2 * 2 + 1 = 85 errors, so 3 cannot be right, while the
    // samples still match the width.
    heightmap.m_PrecomputedError.resize_initialized(3, 0.0f);
    LogRecorder log;
    EXPECT_TRUE(heightmap.RepairAfterLoad());
    EXPECT_EQ(129, heightmap.GetWidth());
    // 128 steps are 8 patches of 16 a side, and halving 8 three times reaches the single top
    // patch.
    EXPECT_EQ(3, heightmap.GetMipLevels());
    EXPECT_EQ((size_t)heightmap.GetTotalPatchCount(), heightmap.m_PrecomputedError.size());
}

TEST_F(TerrainDataTest, TheSizeOfAStoredWidthOfAnyIntIsComputedWithoutOverflow)
{
    // A stored width is read before the heightmap is repaired (the loading
    // thread's base map asks for the size): INT_MIN - 1 is no int.
    Heightmap heightmap(nullptr);
    heightmap.m_Width = std::numeric_limits<int>::min();
    heightmap.m_Height = std::numeric_limits<int>::min();
    heightmap.m_Scale = Vector3f(1.0f, 2.0f, 0.5f);
    // Size is the width minus one, times the scale, so the subtraction must not be done in int.
    // Wrapped around, INT_MIN - 1 would turn into a large positive number and the size would
    // change sign.
    const Vector3f size = heightmap.GetSize();
    EXPECT_FLOAT_EQ(-2147483649.0f, size.x);
    // The vertical size comes from the scale alone, whatever the width.
    EXPECT_FLOAT_EQ(2.0f, size.y);
    EXPECT_FLOAT_EQ(-2147483649.0f * 0.5f, size.z);
}
} // namespace

namespace
{
TEST_F(TerrainDataTest, HostileStoredSizesLoadWithinSixtyFourMegabytes)
{
    // Assets of a few kilobytes whose stored sizes ask, as read, for a
    // heightmap of 32769 squared samples (2 GB), a detail grid of 10^8
    // patches (8 GB), alphamaps and a base map of 2^30 texels a side and 40
    // layers: read and awoken as the player loads them, each is repaired
    // within a 64 MB address-space budget.
    struct Case
    {
        const char* what;
        // Alters the asset after its valid setup and before it is written, so the bad sizes end up
        // in the stored bytes.
        std::function<void(TerrainData&)> spoil;
    };
    const Case cases[] = {
        { "heightmap width", [](TerrainData& d) {
              Heightmap& h = d.GetHeightmap();
              // The sample array keeps its 1089 entries, so the file stays small while claiming
              // 32769 samples a side.
              h.m_Width = h.m_Height = 32769;
              // 32768 steps are 2048 patches of 16, and 2048 is 2 to the 11th, so the level count
              // agrees with the false width and does not give it away.
              h.m_Levels = 11;
          } },
        { "detail count", [](TerrainData& d) { d.GetDetailDatabase().m_PatchCount = 10000; } },
        { "splat sizes", [](TerrainData& d) {
              d.GetSplatDatabase().Init(1 << 30, 1 << 30);
              d.GetSplatDatabase().m_Splats.resize(40);
          } },
    };
    // Filled in the parent process, before the memory limit applies, so that writing does not
    // count against the budget.
    std::vector<std::vector<uint8_t> > files;
    for (const Case& c : cases)
    {
        TerrainData& data = NewTerrainData();
        data.SetName("Hostile");
        data.GetHeightmap().SetResolution(33);
        c.spoil(data);
        files.push_back(WriteObject(data));
        // A small file shows that the large sizes are claims without content behind them.
        EXPECT_LT(files.back().size(), 100000u) << c.what;
    }
    // A child process takes the limit on address space with it when it ends, so the remaining
    // tests keep their memory. The budget is 64 << 20 = 67108864 bytes.
    EXPECT_IN_CHILD_PROCESS({
        testhelpers::ChildChecks checks;
        checks.Expect(!filestest::kAddressSpaceLimitsHold || filestest::LimitAddressSpaceGrowth(64u << 20),
                      "address space limited");
        for (size_t i = 0; i < files.size(); ++i)
        {
            const std::string what = cases[i].what;
            TerrainData& data = NewTerrainData();
            // The claimed sizes must not upset the read, which still has to consume the full file.
            checks.Expect(ReadObject(files[i], data) == files[i].size(), what + ": read whole");
            // The threaded half of loading runs before the main-thread half, so it has to cope
            // with sizes as they were stored.
            data.AwakeFromLoadThreaded();
            data.AwakeFromLoad(kDidLoadFromDisk);
            const Heightmap& heightmap = data.GetHeightmap();
            // Checked for all three cases, so repairing one part must not disturb a heightmap that
            // was sound.
            checks.Expect(heightmap.GetWidth() == 33 && heightmap.m_Heights.size() == 33u * 33u,
                          what + ": heightmap within the stored samples");
            // The file claimed a count of 10000 but held no patches, so the repaired grid is empty
            // instead of being allocated.
            checks.Expect(data.GetDetailDatabase().GetPatchCount() == 0 && data.GetDetailDatabase().m_Patches.empty(),
                          what + ": no detail grid the file never held");
            // The base map and layer count are held to upper limits, so 2^30 texels a side and 40
            // layers cannot decide how much is allocated.
            checks.Expect(data.GetSplatDatabase().GetBaseMapResolution() <= 512 &&
                              data.GetSplatDatabase().GetDepth() <= SplatDatabase::kMaxSplatLayers,
                          what + ": splat sizes within their limits");
        }
        checks.Exit();
    });
}
} // namespace

// Reading the terrain asset's records as older files stored them, arrays of
// another length than the object holds, and the order in which the asset's
// object references are visited.
#include <cstring>

#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Terrain/TerrainRecordsTransfer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Gives the tests here a suite name of their own while they still run on TerrainTest's SetUp,
// TearDown and object helpers.
typedef TerrainTest TerrainOlderRecordsTest;

/// The bytes a record's layout writes, as the safe reader takes them.
template<class T>
dynamic_array<uint8_t> StoredRecordBytes(T& layout)
{
    // WriteStruct returns a std::vector while the reader takes a dynamic_array, hence the copy.
    // ReadSafe makes sense of the bytes only through the tree passed with them, so both must come
    // from the same layout.
    const std::vector<uint8_t> written = WriteStruct(layout);
    dynamic_array<uint8_t> bytes;
    bytes.assign(written.data(), written.data() + written.size());
    return bytes;
}

/// A detail prototype as the first layout stored it: no "usePrototypeMesh".
struct FirstDetailPrototypeLayout
{
    // The defaults differ between neighbouring size fields (3, 4, 1, 2), so a value that lands in
    // the wrong field shows up as a wrong number instead of passing by chance.
    PPtr<Orvel::GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 3.0f, maxWidth = 4.0f, minHeight = 1.0f, maxHeight = 2.0f;
    float noiseSpread = 10.0f, bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(0.4f, 0.5f, 0.6f, 1.0f);
    float lightmapFactor = 1.0f;
    int renderMode = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored tree and the stored bytes both come from this one function, which keeps them
        // in step. The strings have to match the names DetailPrototype transfers, because the safe
        // reader pairs fields by name.
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(prototypeTexture, "prototypeTexture");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(maxWidth, "maxWidth");
        transfer.Transfer(minHeight, "minHeight");
        transfer.Transfer(maxHeight, "maxHeight");
        transfer.Transfer(noiseSpread, "noiseSpread");
        transfer.Transfer(bendFactor, "bendFactor");
        transfer.Transfer(healthyColor, "healthyColor");
        transfer.Transfer(dryColor, "dryColor");
        transfer.Transfer(lightmapFactor, "lightmapFactor");
        transfer.Transfer(renderMode, "renderMode");
    }
};

TEST_F(TerrainOlderRecordsTest, AFirstLayoutDetailPrototypeIsAMeshWhenItsGameObjectExists)
{
    Orvel::GameObject& grass = NewGameObject("Grass");
    struct Case
    {
        const char* what;
        // In each case presetFlag is the opposite of expected (0 before 1, 1 before 0), so a read
        // that left the flag untouched would fail.
        int instanceID, presetFlag, expected;
    };
    // The flag is decided by the reference alone, whatever the object held before.
    for (const Case& c : { Case{ "existing game object", grass.GetInstanceID(), 0, 1 },
                           Case{ "null reference", 0, 1, 0 },
                           Case{ "missing object", 0x7ffff00, 1, 0 } })
    {
        FirstDetailPrototypeLayout stored;
        stored.prototype.SetInstanceID(c.instanceID);
        // The tree is labelled version 1 under the current type name, so the reader sees an older
        // DetailPrototype rather than an unknown type.
        const TypeTree tree = GenerateStoredTypeTree(stored, "DetailPrototype", 1);
        dynamic_array<uint8_t> bytes = StoredRecordBytes(stored);

        DetailPrototype prototype;
        prototype.usePrototypeMesh = c.presetFlag;
        // The count returned must equal the stored size: the read has to consume the whole record
        // even though the object has one field more than the tree.
        EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, prototype)) << c.what;
        EXPECT_EQ(c.expected, prototype.usePrototypeMesh) << c.what;
        // The reference keeps its stored ID even when no object has it. For 0x7ffff00 the flag
        // becomes 0, but the ID is not reset to null.
        EXPECT_EQ(c.instanceID, prototype.prototype.GetInstanceID()) << c.what;
        EXPECT_EQ(3.0f, prototype.minWidth) << c.what;
        EXPECT_EQ(0, prototype.renderMode) << c.what;
        EXPECT_EQ(0.6f, prototype.dryColor.b) << c.what;
    }

    // The current layout keeps the stored flag.
    DetailPrototype current;
    // This is the combination that tells the two paths apart: the game object exists, so deriving
    // the flag from the reference would give 1, while the stored flag is 0.
    current.prototype = PPtr<Orvel::GameObject>(&grass);
    current.usePrototypeMesh = 0;
    TypeTree currentTree;
    {
        // The tree is generated from the object itself and not through GenerateStoredTypeTree, so
        // it carries the version that DetailPrototype declares today.
        ProxyTransfer proxy(currentTree, kNoTransferInstructionFlags, &current, (int)sizeof(current));
        proxy.Transfer(current, "Base");
    }
    dynamic_array<uint8_t> bytes = StoredRecordBytes(current);
    DetailPrototype back;
    // Starting at 1 makes the final 0 proof that the flag was really read from the bytes.
    back.usePrototypeMesh = 1;
    EXPECT_EQ(bytes.size(), ReadSafe(currentTree, bytes, back));
    EXPECT_EQ(0, back.usePrototypeMesh);
}

/// Sets the version of every node of type typeName.
void SetStoredVersion(TypeTree& tree, const char* typeName, int version)
{
    // Only the tree's label changes, not the layout or the bytes. The same written bytes can thus
    // be read as any version, and the number of bytes consumed stays the same. Names are compared
    // as std::string, by content and not by address.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::string(TypeTreeIterator(&tree, i).Type()) == typeName)
            tree.GetNode(i).m_Version = version;
    }
}

TEST_F(TerrainOlderRecordsTest, AnOldDetailDatabaseMakesTreesIgnoreTheirPrefabScale)
{
    TerrainData& data = NewTerrainData();
    data.GetHeightmap().SetResolution(33);
    data.GetTreeDatabase().m_TreePrototypes.resize(1);
    // Written once in the current layout and read again for each version below. Only the tree
    // differs from one pass to the next.
    const std::vector<uint8_t> bytes = WriteObject(data);
    // The versions straddle the limit: 2 must leave the flag false, while 1 and 0 must set it.
    for (int version : { 2, 1, 0 })
    {
        TypeTree tree = GenerateTypeTree(data);
        SetStoredVersion(tree, "DetailDatabase", version);
        // Each version gets a fresh asset. The flag survives later reads, so reusing one object
        // would let the result of one pass leak into the next.
        TerrainData& back = NewTerrainData();
        EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, back)) << version;
        EXPECT_EQ(version <= 1, back.GetTreeDatabase().m_IgnorePrototypeScale) << version;
        EXPECT_EQ(1u, back.GetTreeDatabase().m_TreePrototypes.size()) << version;

        // A current record read afterwards does not clear the flag.
        if (version <= 1)
        {
            // This tree keeps its generated versions, so the second read into the same object
            // takes the current path. The flag must still be true afterwards: reading may set it
            // but does not reset it.
            const TypeTree currentTree = GenerateTypeTree(data);
            EXPECT_EQ(bytes.size(), ReadObjectSafe(currentTree, bytes, back));
            EXPECT_TRUE(back.GetTreeDatabase().m_IgnorePrototypeScale);
        }
    }

    // The version of a detail prototype inside says nothing about the trees.
    TerrainData& withDetail = NewTerrainData();
    withDetail.GetHeightmap().SetResolution(33);
    // One prototype is needed so that the array has an element to read under the relabelled
    // version.
    withDetail.GetDetailDatabase().m_DetailPrototypes.resize(1);
    const std::vector<uint8_t> detailBytes = WriteObject(withDetail);
    TypeTree tree = GenerateTypeTree(withDetail);
    // Only the element type is relabelled and DetailDatabase keeps its current version. If the
    // check looked at the nested version 1, the tree flag would turn true here.
    SetStoredVersion(tree, "DetailPrototype", 1);
    TerrainData& back = NewTerrainData();
    EXPECT_EQ(detailBytes.size(), ReadObjectSafe(tree, detailBytes, back));
    EXPECT_FALSE(back.GetTreeDatabase().m_IgnorePrototypeScale);
    EXPECT_EQ(1u, back.GetDetailDatabase().m_DetailPrototypes.size());
}

/// A splat database as stored before the colour space was kept.
struct SplatDatabaseWithoutColorSpaceLayout
{
    // The members carry the names SplatDatabase uses, with m_ColorSpace absent, so the generated
    // tree has no node for it.
    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D> > m_AlphaTextures;
    int m_AlphamapResolution = 128;
    int m_BaseMapResolution = 256;
    bool m_MaterialRequiresMetallic = false;
    bool m_MaterialRequiresSmoothness = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Splats, "m_Splats");
        transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
        transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
        transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
        transfer.Transfer(m_MaterialRequiresMetallic, "m_MaterialRequiresMetallic");
        transfer.Transfer(m_MaterialRequiresSmoothness, "m_MaterialRequiresSmoothness");
        // The two bools take one byte each, which leaves the stream off its boundary. Align pads
        // it and must stay the last step, as padding anywhere else would shift the fields that
        // follow.
        transfer.Align();
    }
};

TEST_F(TerrainOlderRecordsTest, ASplatDatabaseStoredWithoutColorSpaceKeepsMinusOne)
{
    SplatDatabaseWithoutColorSpaceLayout stored;
    stored.m_Splats.resize(1);
    stored.m_Splats[0].smoothness = 0.5f;
    const TypeTree tree = GenerateStoredTypeTree(stored, "SplatDatabase");
    dynamic_array<uint8_t> bytes = StoredRecordBytes(stored);

    SplatDatabase splats(nullptr);
    ReadSafe(tree, bytes, splats);
    // The stored bytes hold no colour space, so -1 cannot have come from them. The checks below
    // show that the neighbouring fields were still read.
    EXPECT_EQ(-1, splats.m_ColorSpace);
    EXPECT_EQ(128, splats.m_AlphamapResolution);
    EXPECT_EQ(256, splats.m_BaseMapResolution);
    EXPECT_FALSE(splats.m_MaterialRequiresMetallic);
    EXPECT_FALSE(splats.m_MaterialRequiresSmoothness);
    // An assertion, not an expectation, because the next line indexes the first layer.
    ASSERT_EQ(1u, splats.m_Splats.size());
    EXPECT_EQ(0.5f, splats.m_Splats[0].smoothness);
}

/// A splat layer stored without its tile size and offset.
struct UntiledSplatPrototypeLayout
{
    PPtr<Texture2D> texture;
    PPtr<Texture2D> normalMap;
    float smoothness = 0.0f;

    // Names the element type in the generated tree. The elements are nested in a vector, so no
    // caller passes a name for them as GenerateStoredTypeTree's argument does for the outer
    // record.
    static const char* GetTypeString() { return "SplatPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(normalMap, "normalMap");
        transfer.Transfer(smoothness, "smoothness");
    }
};

struct UntiledSplatsLayout
{
    // The layers are the only field stored. The rest of the splat database is absent from the
    // tree, which leaves the test about layer counts alone.
    std::vector<UntiledSplatPrototypeLayout> m_Splats;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_Splats, "m_Splats"); }
};

TEST_F(TerrainOlderRecordsTest, StoredLayerCountsOtherThanTheObjectsResizeTheLayers)
{
    // Streamed: the stored count wins both ways.
    for (size_t stored : { 1u, 4u })
    {
        SplatDatabase source(nullptr);
        source.m_Splats.resize(stored);
        // The last layer carries the marker: layer 0 when one is stored, layer 3 when four are.
        // Finding it at the back of the target shows that reading reached the end of the array.
        source.m_Splats.back().smoothness = 0.75f;
        dynamic_array<uint8_t> bytes = WriteStreamed(source);
        SplatDatabase target(nullptr);
        target.m_Splats.resize(3);
        // A value the stored data must replace. The source never sets a tile size, so its default
        // of 15 is written and has to overwrite the 5.
        target.m_Splats[0].tileSize = Vector2f(5, 6);
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, target)) << stored;
        ASSERT_EQ(stored, target.m_Splats.size()) << stored;
        // Capacity equals the count in both directions, so going from 3 layers to 1 also gives up
        // the spare storage.
        EXPECT_EQ(stored, target.m_Splats.capacity()) << stored;
        EXPECT_EQ(0.75f, target.m_Splats.back().smoothness) << stored;
        EXPECT_EQ(15.0f, target.m_Splats[0].tileSize.x) << stored;
    }

    // Safe reads of layers stored without a tile size: the layers the object
    // held keep theirs, added ones start as default layers.
    for (size_t stored : { 1u, 3u })
    {
        UntiledSplatsLayout layout;
        layout.m_Splats.resize(stored);
        // Layers get 0.125, 0.25 and 0.375, exact binary fractions that differ, so a layer read
        // into the wrong slot is noticed.
        for (size_t i = 0; i < stored; ++i)
            layout.m_Splats[i].smoothness = 0.125f * (float)(i + 1);
        const TypeTree tree = GenerateStoredTypeTree(layout, "SplatDatabase");
        dynamic_array<uint8_t> bytes = StoredRecordBytes(layout);

        SplatDatabase target(nullptr);
        // Two held layers against one or three stored: the first case drops a layer, the second
        // adds one.
        target.m_Splats.resize(2);
        target.m_Splats[0].tileSize = Vector2f(5, 6);
        target.m_Splats[1].tileSize = Vector2f(7, 8);
        ReadSafe(tree, bytes, target);
        ASSERT_EQ(stored, target.m_Splats.size()) << stored;
        // Layer 0 exists before and after both reads, and its tile size has no counterpart in the
        // tree, so (5, 6) must survive while its smoothness is replaced.
        EXPECT_EQ(Vector2f(5, 6), target.m_Splats[0].tileSize) << stored;
        for (size_t i = 0; i < stored; ++i)
        {
            EXPECT_EQ(0.125f * (float)(i + 1), target.m_Splats[i].smoothness) << stored << " " << i;
        }
        if (stored == 3)
        {
            // With three stored, layer 1 was already held and keeps (7, 8). Layer 2 is new, so it
            // shows the defaults: tile size 15 by 15 and no offset.
            EXPECT_EQ(Vector2f(7, 8), target.m_Splats[1].tileSize);
            EXPECT_EQ(Vector2f(15, 15), target.m_Splats[2].tileSize);
            EXPECT_EQ(Vector2f(0, 0), target.m_Splats[2].tileOffset);
        }
    }
}

TEST_F(TerrainOlderRecordsTest, ReferencesAreVisitedDatabaseByDatabaseUnderTheirFlag)
{
    TerrainData& data = NewTerrainData();
    data.GetHeightmap().SetResolution(33);
    SplatDatabase& splats = data.GetSplatDatabase();
    splats.m_Splats.resize(2);
    // The tens digit tells the group: 10s splat layers, 20s alpha textures, 30s detail prototypes,
    // 40s tree prefabs, 50 the atlas. A wrong visiting order can be read straight from the
    // numbers.
    splats.m_Splats[0].texture.SetInstanceID(10);
    splats.m_Splats[0].normalMap.SetInstanceID(12);
    splats.m_Splats[1].texture.SetInstanceID(14);
    splats.m_Splats[1].normalMap.SetInstanceID(16);
    splats.m_AlphaTextures.resize(2);
    splats.m_AlphaTextures[0].SetInstanceID(20);
    splats.m_AlphaTextures[1].SetInstanceID(22);
    DetailDatabase& details = data.GetDetailDatabase();
    details.m_DetailPrototypes.resize(2);
    details.m_DetailPrototypes[0].prototype.SetInstanceID(30);
    details.m_DetailPrototypes[0].prototypeTexture.SetInstanceID(32);
    details.m_DetailPrototypes[1].prototype.SetInstanceID(34);
    details.m_DetailPrototypes[1].prototypeTexture.SetInstanceID(36);
    data.GetTreeDatabase().m_TreePrototypes.resize(2);
    data.GetTreeDatabase().m_TreePrototypes[0].prefab.SetInstanceID(40);
    data.GetTreeDatabase().m_TreePrototypes[1].prefab.SetInstanceID(42);
    details.m_PreloadTextureAtlasData.resize(1);
    details.m_PreloadTextureAtlasData[0].SetInstanceID(50);
    // The atlas texture belongs to the detail database yet comes last, after the tree prefabs, so
    // the 30s and the 50 are not adjacent. Within a layer or prototype the order is field by
    // field, then element by element.
    const std::vector<int> order = { 10, 12, 14, 16, 20, 22, 30, 32, 34, 36, 40, 42, 50 };

    // false has to run first. The pass with true writes the remapped IDs into the asset, and
    // another walk after it would see 1010 where the order list expects 10.
    for (bool readBack : { false, true })
    {
        RecordingRemapFunctor functor;
        for (int id : order)
            functor.remap.push_back(std::make_pair(id, id + 1000));
        RemapObject(data, functor, readBack);
        ASSERT_EQ(order.size(), functor.seen.size()) << readBack;
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_EQ(order[i], functor.seen[i].first) << readBack << " " << i;
            // The lowest bit of the recorded flags must be set for every reference, whichever
            // database it belongs to.
            EXPECT_EQ(1u, functor.seen[i].second & 1u) << readBack << " " << i;
        }
        // Without read-back the asset keeps its IDs; with it each is replaced by its mapped value,
        // for example 42 by 1042. One reference per group is checked.
        const int shift = readBack ? 1000 : 0;
        EXPECT_EQ(10 + shift, splats.m_Splats[0].texture.GetInstanceID()) << readBack;
        EXPECT_EQ(22 + shift, splats.m_AlphaTextures[1].GetInstanceID()) << readBack;
        EXPECT_EQ(36 + shift, details.m_DetailPrototypes[1].prototypeTexture.GetInstanceID()) << readBack;
        EXPECT_EQ(42 + shift, data.GetTreeDatabase().m_TreePrototypes[1].prefab.GetInstanceID()) << readBack;
        EXPECT_EQ(50 + shift, details.m_PreloadTextureAtlasData[0].GetInstanceID()) << readBack;
    }
}
} // namespace

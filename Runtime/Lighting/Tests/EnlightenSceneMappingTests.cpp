/*
 * Builds scene mappings from hand-made records and checks how a mapping answers look-ups, takes in
 * another scene, gives one up again and reports how atlas indices move. The records point at one
 * another by array index: a renderer at its system, a system at its run of renderers and its
 * atlas, an atlas or terrain chunk record at its first system. The append and erase tests follow
 * those indices as systems come and go. Small builders number the IDs and hashes, so that a wrong
 * index shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Renderers/BaseRenderer.h"

namespace
{
// Writes the number into the first word alone, so the tests can check a hash by reading u32[0] or
// by comparing it with another hash built here.
Hash128 HashNamed(uint32_t n)
{
    Hash128 h;
    h.hashData.u32[0] = n;
    return h;
}

// With the default hash of 0 a record cannot be told from a miss by its instance hash, since
// GetInstanceHash gives 0 for an unknown ID.
EnlightenRendererInformation RendererRecord(int instanceID, int systemId, uint32_t hash = 0)
{
    EnlightenRendererInformation r;
    r.renderer.SetInstanceID(instanceID);
    r.systemId = systemId;
    r.instanceHash = HashNamed(hash);
    return r;
}

// first and size mark the run of renderer records that belongs to the system. The tests give input
// and radiosity hashes different numbers, so a look-up among the wrong kind finds nothing.
EnlightenSystemInformation SystemRecord(unsigned first, unsigned size, int atlas, uint32_t input, uint32_t radiosity)
{
    EnlightenSystemInformation s;
    s.rendererIndex = first;
    s.rendererSize = size;
    s.atlasIndex = atlas;
    s.inputSystemHash = HashNamed(input);
    s.radiositySystemHash = HashNamed(radiosity);
    return s;
}

EnlightenSystemAtlasInformation AtlasRecord(int firstSystem)
{
    EnlightenSystemAtlasInformation a;
    a.atlasSize = 64;
    a.firstSystemId = firstSystem;
    return a;
}

/// A scene's mapping: `systems` systems of one renderer each (IDs idBase + i), two systems per atlas,
/// and a terrain chunk record on its first system when asked.
EnlightenSceneMapping SceneMapping(int systems, int idBase, bool terrain = false)
{
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> records;
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    dynamic_array<EnlightenTerrainChunksInformation> chunks;
    for (int i = 0; i < systems; ++i)
    {
        renderers.push_back(RendererRecord(idBase + i, i, idBase + i));
        // The numbers are spread by kind: with idBase 10, system 2 has renderer ID 12, input hash
        // 112, radiosity hash 212 and atlas 1.
        records.push_back(SystemRecord(i, 1, i / 2, idBase + 100 + i, idBase + 200 + i));
        // An atlas starts at each even system, so 3 systems make two atlases with first systems 0
        // and 2, the second holding one system.
        if (i % 2 == 0)
            atlases.push_back(AtlasRecord(i));
    }
    if (terrain)
    {
        EnlightenTerrainChunksInformation c;
        c.firstSystemId = 0;
        c.numChunksInX = 1;
        c.numChunksInY = 1;
        chunks.push_back(c);
    }
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, records, atlases, chunks, dynamic_array<Hash128>());
    return mapping;
}

// The least a concrete renderer needs. The tests change batch to switch between unbatched (0) and
// statically batched (1).
class BatchedRenderer : public BaseRenderer
{
public:
    BatchedRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    int GetStaticBatchIndex() const override { return batch; }
    void UpdateTransformInfo() override {}
    int batch = 0;
};
} // namespace

TEST(EnlightenSceneMappingTest, LookUpsFindTheFirstRecordAndMissQuietly)
{
    dynamic_array<EnlightenRendererInformation> renderers;
    renderers.push_back(RendererRecord(7, 0, 1));
    renderers.push_back(RendererRecord(-3, 1, 2));
    renderers.push_back(RendererRecord(7, 1, 3)); // recorded twice: the first record wins
    dynamic_array<EnlightenSystemInformation> systems;
    systems.push_back(SystemRecord(0, 1, 0, 10, 20));
    // This system's run is records 1 and 2, so it also owns the second record of instance 7, which
    // a look-up by ID does not reach.
    systems.push_back(SystemRecord(1, 2, 1, 11, 21));
    dynamic_array<EnlightenSystemAtlasInformation> atlases;
    atlases.push_back(AtlasRecord(0));
    atlases.push_back(AtlasRecord(1));
    dynamic_array<Hash128> probesets;
    probesets.push_back(HashNamed(99));
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(), probesets);

    ASSERT_NE(nullptr, mapping.GetRendererInformation(7));
    EXPECT_EQ(1u, mapping.GetRendererInformation(7)->instanceHash.hashData.u32[0]);
    // Goes from the ID to the first record, then to its system 0 and hash 10. Had the later record
    // won, this would be 11.
    EXPECT_EQ(10u, mapping.GetInputSystemHash(7).hashData.u32[0]);
    EXPECT_EQ(11u, mapping.GetInputSystemHash(-3).hashData.u32[0]);
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(8));
    // A miss gives a zero hash, and the line after shows the same for a null renderer, so callers
    // need no separate check before they ask.
    EXPECT_EQ(0u, mapping.GetInstanceHash(8).hashData.u32[0]);
    EXPECT_EQ(0u, mapping.GetRadiosityHashForRenderer(nullptr).hashData.u32[0]);

    // Compares addresses: the run starts inside the mapping's own array, at record 1, and is no
    // copy.
    EXPECT_EQ(&mapping.GetRenderers()[1], mapping.GetRenderersBegin(1));
    EXPECT_EQ(2u, mapping.GetRenderersSize(1));
    // The two values next to the valid system IDs 0 and 1, one on either side.
    for (int bad : {-1, 2})
    {
        EXPECT_EQ(nullptr, mapping.GetRenderersBegin(bad)) << bad;
        EXPECT_EQ(0u, mapping.GetRenderersSize(bad)) << bad;
    }

    EXPECT_EQ(1, mapping.GetSystemIdFromInputSystemHash(HashNamed(11)));
    EXPECT_EQ(-1, mapping.GetSystemIdFromInputSystemHash(HashNamed(12)));
    EXPECT_TRUE(mapping.RadiositySystemExists(HashNamed(20)));
    // 10 is the input hash of system 0, which must not count as a radiosity hash.
    EXPECT_FALSE(mapping.RadiositySystemExists(HashNamed(10)));
    EXPECT_EQ(&mapping.GetSystemAtlases()[1], mapping.GetSystemAtlasForInputSystemHash(HashNamed(11)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlasForInputSystemHash(HashNamed(12)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlas(nullptr));
    dynamic_array<Hash128> hashes;
    mapping.GetRadiositySystemHashes(hashes);
    ASSERT_EQ(2u, hashes.size());
    EXPECT_EQ(21u, hashes[1].hashData.u32[0]);
    // The array still holds the two radiosity hashes. A size of 1 afterwards shows that the call
    // replaces the contents instead of adding to them.
    mapping.GetProbesetHashes(hashes);
    ASSERT_EQ(1u, hashes.size());
    EXPECT_EQ(99u, hashes[0].hashData.u32[0]);
}

TEST(EnlightenSceneMappingTest, AppendShiftsTheAppendedIndicesAndRecordsARange)
{
    EnlightenSceneMapping empty;
    empty.Append(5, SceneMapping(2, 100));
    ASSERT_EQ(1u, empty.GetSceneRanges().size());
    EXPECT_EQ(5, empty.GetSceneRanges()[0].sceneHandle);
    EXPECT_EQ(0, empty.GetSceneRanges()[0].rangeStart);
    EXPECT_EQ(2, empty.GetSceneRanges()[0].rangeLength);
    EXPECT_EQ(1, empty.GetRenderers()[1].systemId) << "appending into an empty mapping shifts nothing";
    EXPECT_EQ(1u, empty.GetSystems()[1].rendererIndex);

    EnlightenSceneMapping mapping = SceneMapping(3, 10, true);
    // Gives the three systems already present a range of their own, so the appended scene becomes
    // range 1 and starts at system 3.
    mapping.SetSceneHandle(1);
    mapping.Append(2, SceneMapping(2, 20, true));
    EXPECT_EQ(5, mapping.GetSystemCount());
    // System and renderer indices move by the 3 systems and 3 renderers already there: the
    // appended records 0 and 1 become 3 and 4.
    EXPECT_EQ(3, mapping.GetRenderers()[3].systemId);
    EXPECT_EQ(4, mapping.GetRenderers()[4].systemId);
    EXPECT_EQ(4u, mapping.GetSystems()[4].rendererIndex);
    EXPECT_EQ(2, mapping.GetSystems()[3].atlasIndex) << "after the two atlases already there";
    EXPECT_EQ(3, mapping.GetSystemAtlases()[2].firstSystemId);
    EXPECT_EQ(3, mapping.GetTerrainChunks()[1].firstSystemId);
    EXPECT_EQ(0u, mapping.GetProbesets().size());
    ASSERT_NE(nullptr, mapping.GetRendererInformation(21));
    // ID 21 is the appended scene's second renderer, of local system 1, and 1 + 3 = 4.
    EXPECT_EQ(4, mapping.GetRendererInformation(21)->systemId);
    ASSERT_EQ(2u, mapping.GetSceneRanges().size());
    EXPECT_EQ(3, mapping.GetSceneRanges()[1].rangeStart);
    EXPECT_EQ(1, mapping.FindSceneIndex(2));
    EXPECT_EQ(-1, mapping.FindSceneIndex(3));

    mapping.Append(3, mapping); // onto itself: appended as it was before the call
    EXPECT_EQ(10, mapping.GetSystemCount());
    // Record 4 held system 4, so its copy holds 4 + 5 = 9. The instance ID is no index and stays
    // 21.
    EXPECT_EQ(9, mapping.GetRenderers()[9].systemId);
    EXPECT_EQ(21, mapping.GetRenderers()[9].renderer.GetInstanceID());
}

TEST(EnlightenSceneMappingTest, EraseRemovesAScenesPartAndSaysHowAtlasIndicesMove)
{
    // Scenes 1 (2 systems, 1 atlas), 2 (4 systems, 2 atlases, a terrain) and 3 (2 systems, 1 atlas, a terrain).
    EnlightenSceneMapping mapping = SceneMapping(2, 10);
    mapping.SetSceneHandle(1);
    mapping.Append(2, SceneMapping(4, 20, true));
    mapping.Append(3, SceneMapping(2, 30, true));
    ASSERT_EQ(4, mapping.GetAtlasCount());

    // Before this call the systems are 0-1, 2-5 and 6-7 and the atlases 0, 1-2 and 3. The erase
    // takes out four systems and two atlases from the middle.
    const RemapLightmapIndex middle = mapping.Erase(mapping.FindSceneIndex(2));
    EXPECT_EQ(3, middle.startIndex) << "one past the erased atlases 1 and 2";
    EXPECT_EQ(-2, middle.offset);
    EXPECT_EQ(4, mapping.GetSystemCount());
    EXPECT_EQ(2, mapping.GetAtlasCount());
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(21));
    ASSERT_NE(nullptr, mapping.GetRendererInformation(31));
    // ID 31 was in system 7, and four systems before it are gone: 7 - 4 = 3. Its atlas moves from
    // 3 to 1 in the same way.
    EXPECT_EQ(3, mapping.GetRendererInformation(31)->systemId);
    EXPECT_EQ(3u, mapping.GetSystems()[3].rendererIndex);
    EXPECT_EQ(1, mapping.GetSystems()[3].atlasIndex);
    // The atlas that was number 3 began at system 6, which is now system 2.
    EXPECT_EQ(2, mapping.GetSystemAtlases()[1].firstSystemId);
    ASSERT_EQ(1u, mapping.GetTerrainChunks().size()) << "the erased scene's terrain leaves";
    EXPECT_EQ(2, mapping.GetTerrainChunks()[0].firstSystemId);
    ASSERT_EQ(2u, mapping.GetSceneRanges().size());
    EXPECT_EQ(2, mapping.GetSceneRanges()[1].rangeStart);
    int system = -1;
    EXPECT_TRUE(mapping.GetTerrainMainChunkSystemId(system, 30));
    EXPECT_EQ(2, system);

    // The scene's index has dropped from 2 to 1, so it is looked up again by handle. No atlas
    // follows the last scene, and the result says that nothing moves.
    const RemapLightmapIndex last = mapping.Erase(mapping.FindSceneIndex(3));
    EXPECT_EQ(-1, last.startIndex);
    EXPECT_EQ(0, last.offset);
    EXPECT_EQ(2, mapping.GetSystemCount());
    EXPECT_EQ(0u, mapping.GetTerrainChunks().size());
}

TEST(EnlightenSceneMappingTest, RemappingNeverMovesTheReservedIndices)
{
    const RemapLightmapIndex remap(5, -2);
    EXPECT_EQ(3, remap.Apply(5));
    EXPECT_EQ(4, remap.Apply(4));
    // Both values lie above the start index 5, so plain arithmetic would turn them into 0xFFFC and
    // 0xFFFD. They must come through unchanged.
    EXPECT_EQ(0xFFFE, remap.Apply(0xFFFE));
    EXPECT_EQ(0xFFFF, remap.Apply(0xFFFF));
    EXPECT_EQ(9, RemapLightmapIndex().Apply(9));
}

TEST(EnlightenSceneMappingTest, TerrainChunksAndStaticBatchScaleOffset)
{
    // A terrain (instance 50) split into 2 x 3 chunk systems 0 to 5.
    dynamic_array<EnlightenRendererInformation> renderers;
    dynamic_array<EnlightenSystemInformation> systems;
    for (int k = 0; k < 6; ++k)
    {
        // All six chunks share instance ID 50, so the ID alone leads to chunk 0. The input hashes
        // 60 to 65 tell the chunks apart.
        renderers.push_back(RendererRecord(50, k, 500 + k));
        systems.push_back(SystemRecord(k, 1, 0, 60 + k, 70 + k));
    }
    dynamic_array<EnlightenTerrainChunksInformation> chunks;
    EnlightenTerrainChunksInformation c;
    c.firstSystemId = 0;
    c.numChunksInX = 2;
    c.numChunksInY = 3;
    chunks.push_back(c);
    EnlightenSceneMapping mapping;
    mapping.SetData(renderers, systems, dynamic_array<EnlightenSystemAtlasInformation>(), chunks,
                    dynamic_array<Hash128>());

    Vector4f st;
    // Hash 64 is chunk 4. With two chunks in a row that is column 0, row 2, so the scale is (1/2,
    // 1/3) and the offset (0, 2/3).
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(st, 50, HashNamed(64)));
    EXPECT_FLOAT_EQ(0.5f, st.x);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, st.y);
    EXPECT_FLOAT_EQ(0.0f, st.z);
    EXPECT_FLOAT_EQ(2.0f / 3.0f, st.w);
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 51, HashNamed(64)));
    // 66 is one past the last chunk's hash, 65.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 50, HashNamed(66)));
    int nx = 0, ny = 0;
    EXPECT_TRUE(mapping.GetTerrainNumChunks(nx, ny, HashNamed(60)));
    EXPECT_EQ(2, nx);
    EXPECT_EQ(3, ny);
    EXPECT_FALSE(mapping.GetTerrainNumChunks(nx, ny, HashNamed(61))) << "only the first chunk system names the terrain";
    int system = -1, x = 0, y = 0;
    // The two optional outputs receive the chunk counts, 2 and 3, not a chunk's position.
    EXPECT_TRUE(mapping.GetTerrainMainChunkSystemId(system, 50, &x, &y));
    EXPECT_EQ(0, system);
    EXPECT_EQ(3, y);
    EXPECT_EQ(500u, mapping.GetTerrainInstanceHash(50).hashData.u32[0]);

    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(0.2f, 0.2f, 0.1f, 0.1f);
    BatchedRenderer renderer;
    renderer.SetLightmapSTNoDirty(Vector4f(0.5f, 0.5f, 0.25f, 0.25f), kDynamicLightmap);
    Vector4f plain = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, record);
    EXPECT_FLOAT_EQ(0.2f, plain.x) << "not batched: the record as it is";
    renderer.batch = 1;
    // The renderer's own transform is taken out of the record: scale 0.2 / 0.5 = 0.4, offset 0.1 -
    // 0.25 * 0.4 = 0. Applying the renderer's transform and then this one gives the record's
    // again.
    const Vector4f batched = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(&renderer, record);
    EXPECT_FLOAT_EQ(0.4f, batched.x);
    EXPECT_FLOAT_EQ(0.4f, batched.y);
    EXPECT_NEAR(0.0f, batched.z, 1e-7f);
    EXPECT_NEAR(0.0f, batched.w, 1e-7f);
    plain = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(nullptr, record);
    EXPECT_FLOAT_EQ(0.1f, plain.z);
}

TEST(EnlightenSceneMappingTest, SceneRangeFunctions)
{
    dynamic_array<SceneRange> ranges;
    InitializeMainSceneRange(4, 0, ranges);
    EXPECT_EQ(0u, ranges.size()) << "length 0 leaves the array";
    AppendSceneRange(1, 0, 3, ranges);
    AppendSceneRange(2, 3, 2, ranges);
    EXPECT_EQ(1, FindSceneIndex(ranges, 2));
    EXPECT_EQ(-1, FindSceneIndex(ranges, 9));
    // Both ranges were appended without a GUID, so the default one matches both, and the first is
    // returned.
    EXPECT_EQ(&ranges[0], FindSceneRange(ranges, OrvelGUID()));
    EXPECT_EQ(nullptr, FindSceneRange(ranges, OrvelGUID(1, 2, 3, 4)));
    // With a length above 0 the two ranges already there are replaced by a single one starting at
    // 0.
    InitializeMainSceneRange(7, 5, ranges);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(7, ranges[0].sceneHandle);
    EXPECT_EQ(0, ranges[0].rangeStart);
    EXPECT_EQ(5, ranges[0].rangeLength);
}

// The terrain component: stored form, renderers per camera, lightmaps and the
// terrain manager it joins.
#include <cmath>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Exercises the terrain component and its manager through stored bytes, setters, culling and
// manager calls. The fixture remembers the global terrain manager, lets the module install its own
// and puts the old pointer back at teardown, so tests reach the manager through the global.
// NewAsset and NewTerrain supply an asset and a game object carrying the component; leaving the
// asset out gives a terrain without data. The culling tests further down derive from this fixture
// and add a time manager and cameras, since renderer entries age by frame count.
class TerrainComponentTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        m_Previous = GetITerrainManager();
        InitializeModule_Terrain();
    }
    void TearDown() override
    {
        TerrainTest::TearDown();
        CleanupModule_Terrain();
        // Cleanup leaves the global manager null, so the remembered pointer goes back after it,
        // not before.
        SetITerrainManager(m_Previous);
    }

    TerrainData& NewAsset(int resolution = 33, const Vector3f& size = Vector3f(100, 10, 100))
    {
        TerrainData& data = NewTerrainData();
        // Resolution goes in before size because the size is held as a scale per sample step: 100
        // units over 33 samples is 100 / 32 = 3.125.
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(size);
        return data;
    }
    Terrain& NewTerrain(TerrainData* data = nullptr, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = NewGameObjectWith({Terrain::GetClassIDStatic()});
        go.QueryComponentTransform()->SetPosition(position);
        // Index 0 is the transform, so the requested component sits at index 1.
        Terrain& terrain = *static_cast<Terrain*>(go.GetComponentPtrAtIndex(1));
        if (data != nullptr)
            terrain.SetTerrainData(PPtr<TerrainData>(data));
        return terrain;
    }
    ITerrainManager& Manager() { return *GetITerrainManager(); }
    /// Runs read (a read of another terrain's stored form onto terrain) and
    /// keeps terrain on its own game object: the stored form names the writer's.
    template<class Read>
    size_t ReadOnto(Terrain& terrain, Read read)
    {
        // Must be taken before the read, which replaces it. The byte count is passed through so
        // that callers can check its length.
        Orvel::GameObject* own = terrain.GetGameObjectPtr();
        const size_t consumed = read();
        terrain.SetGameObjectInternal(own);
        return consumed;
    }

private:
    ITerrainManager* m_Previous = nullptr;
};

bool SameVector(const Vector4f& a, const Vector4f& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f &&
           std::fabs(a.w - b.w) < 1e-6f;
}
}

TEST_F(TerrainComponentTest, DefaultsAndTheStoredFormRoundTrip)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    // Pins the byte size of the stored form, so a field added, dropped or resized shows up before
    // values are compared.
    EXPECT_EQ(168u, WriteObject(terrain).size());
    terrain.m_HeightmapPixelError = 7.5f;
    terrain.SetMaterialType(Terrain::kMaterialLegacySpecular);
    terrain.SetLightmapIndex(3, 0);
    terrain.SetLightmapST(Vector4f(2, 3, 4, 5), 1);
    const std::vector<uint8_t> bytes = WriteObject(terrain);

    // Created without data, so the equal data pointer checked below must come from the bytes.
    Terrain& native = NewTerrain();
    // This reader takes the bytes in the running layout, the next one walks the type tree
    // generated from the writer. Both must consume the full length.
    EXPECT_EQ(bytes.size(), ReadOnto(native, [&] { return ReadObject(bytes, native); }));
    Terrain& safe = NewTerrain();
    EXPECT_EQ(bytes.size(), ReadOnto(safe, [&] { return ReadObjectSafe(GenerateTypeTree(terrain), bytes, safe); }));
    for (Terrain* read : {&native, &safe})
    {
        EXPECT_EQ(terrain.GetTerrainData(), read->GetTerrainData());
        EXPECT_EQ(7.5f, read->m_HeightmapPixelError);
        EXPECT_EQ(Terrain::kMaterialLegacySpecular, read->GetMaterialType());
        EXPECT_EQ(3, read->GetLightmapIndex(0));
        EXPECT_TRUE(SameVector(Vector4f(2, 3, 4, 5), read->GetLightmapST(1)));
    }
    const std::string text = DescribeObject(terrain);
    EXPECT_NE(std::string::npos, text.find("m_LegacySpecular Type:ColorRGBA"));
}

TEST_F(TerrainComponentTest, LightmapIndicesAndScaleOffsets)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    const struct
    {
        int index;
        // Plain truncation to 16 bits would give 0 for 65536 and 4464 for 70000, which look like
        // real lightmaps; out-of-range input has to become 0xFFFF instead.
        uint16_t stored;
        bool logs;
    } cases[] = {{65534, 65534, false}, {65535, 65535, false}, {-1, 0xFFFF, false},
                 {65536, 0xFFFF, true},  {-7, 0xFFFF, true},     {70000, 0xFFFF, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        LogRecorder log;
        terrain.SetLightmapIndex(c.index, 0);
        EXPECT_EQ(c.stored, terrain.GetLightmapIndex(0));
        EXPECT_EQ(c.logs, !log.entries().empty());
        // A failed EXPECT does not stop the test, so the first entry is read only when there is
        // one.
        if (c.logs && !log.entries().empty())
        {
            EXPECT_EQ("Lightmap index must be less than 65535", log.entries()[0].text);
        }
    }
    terrain.SetLightmapST(Vector4f(2, 4, 0.1f, 0.2f), 1);
    terrain.SetDynamicUVST(Vector4f(0.5f, 0.25f, 0.5f, 0.25f), Vector4f(1, 1, 0, 0));
    // The dynamic rectangle is applied inside the lightmap's: scale is 2 * 0.5 = 1 and 4 * 0.25 =
    // 1, offset is 0.5 * 2 + 0.1 = 1.1 and 0.25 * 4 + 0.2 = 1.2.
    EXPECT_TRUE(SameVector(Vector4f(1, 1, 1.1f, 1.2f), terrain.GetLightmapSTConsideringDynamicUVRect(1)));
    terrain.SetLightmapST(Vector4f(2, 4, 0.1f, 0.2f), 0);
    EXPECT_TRUE(SameVector(Vector4f(2, 4, 0.1f, 0.2f), terrain.GetLightmapSTConsideringDynamicUVRect(0)));
}

TEST_F(TerrainComponentTest, SettersClampAndStoreNeighbours)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    // Input and expected result: values outside 0 to 1 are clamped to the nearer end.
    const float densities[][2] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& d : densities)
    {
        terrain.SetDetailObjectDensity(d[0]);
        EXPECT_EQ(d[1], terrain.GetDetailObjectDensity());
    }
    Terrain& other = NewTerrain();
    // Arguments run left, top, right, bottom. Neighbours are kept as instance IDs, with null
    // stored as 0.
    terrain.SetNeighbors(nullptr, &other, nullptr, &other);
    EXPECT_EQ(0, terrain.m_LeftNeighbor);
    EXPECT_EQ(other.GetInstanceID(), terrain.m_TopNeighbor);
    EXPECT_EQ(0, terrain.m_RightNeighbor);
    EXPECT_EQ(other.GetInstanceID(), terrain.m_BottomNeighbor);
}

TEST_F(TerrainComponentTest, ProxyMeshIsAUnitQuad)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    Mesh* mesh = terrain.GetEnlightenProxyMesh();
    ASSERT_NE(nullptr, mesh);
    EXPECT_EQ(mesh, terrain.GetEnlightenProxyMesh());
    EXPECT_EQ(61, mesh->GetHideFlags());
    EXPECT_EQ(4u, mesh->GetVertexData().GetVertexCount());
    // Masking with 9 requires bits 0 and 3 and leaves the other channels free.
    EXPECT_EQ(9u, mesh->GetVertexData().GetChannelMask() & 9u);
    std::vector<Vector3f> positions(4);
    mesh->ExtractVertexArray(positions.data());
    // The quad lies flat at y = 0 with x running fastest; the vertex order is part of the check.
    const std::vector<Vector3f> expected = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    EXPECT_EQ(expected, positions);
    terrain.Reset();
}

TEST_F(TerrainComponentTest, WithoutTerrainDataNothingIsBuilt)
{
    Terrain& terrain = NewTerrain();
    LogRecorder log;
    // A terrain without data answers 0 rather than failing, and logs one message carrying its own
    // instance ID.
    EXPECT_EQ(0.0f, terrain.SampleHeight(Vector3f(1, 2, 3)));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Terrain has no valid TerrainData!", log.entries()[0].text);
    EXPECT_EQ(terrain.GetInstanceID(), log.entries()[0].instanceID);
    // Even with creation requested, no entry is made without an asset.
    EXPECT_EQ(nullptr, terrain.GetRenderer(nullptr, true));
    terrain.FlushDirty();
    terrain.ApplyDelayedHeightmapModification();
    const AABB box = terrain.GetWorldAABB();
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
}

TEST_F(TerrainComponentTest, ChangesAreAppliedAtTheNextFlush)
{
    TerrainData& data = NewAsset();
    Terrain& terrain = NewTerrain(&data);
    Terrain::Renderers* entry = terrain.GetRenderer(nullptr, true);
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, entry->terrain);
    // An asset without tree prototypes: a tree renderer that draws nothing.
    ASSERT_NE(nullptr, entry->trees);
    EXPECT_EQ(nullptr, entry->trees->GetDatabase());
    EXPECT_NE(nullptr, entry->details);
    terrain.OnTerrainChanged(TerrainData::kChangedFlushEverything);
    // This flag acts at once: the entries are gone before any flush, so pointers taken from them
    // earlier must not be used again.
    EXPECT_TRUE(terrain.GetRenderers().empty());
    terrain.GetRenderer(nullptr, true);
    terrain.OnTerrainChanged(TerrainData::kChangedHeightmapDelayed);
    EXPECT_EQ(TerrainData::kChangedHeightmapDelayed, terrain.m_DirtyFlags);
    TerrainRenderer* renderer = terrain.GetRenderers()[0].terrain;
    // Cleared by hand so that the dirty bit found below must have been set by the flush.
    renderer->GetNodeAt(0).flags = 0;
    // The flush consumes the recorded flags and marks nodes in the existing renderer, so the
    // pointer taken above still serves.
    terrain.FlushDirty();
    EXPECT_EQ(0, terrain.m_DirtyFlags);
    EXPECT_NE(0, renderer->GetNodeAt(0).flags & QuadTreeNode::kNodeVerticesDirty);
    // A null camera's entry goes at the next collection.
    terrain.GarbageCollectRenderers();
    EXPECT_TRUE(terrain.GetRenderers().empty());
}

TEST_F(TerrainComponentTest, TheManagerListsEnabledTerrainsOnce)
{
    TerrainManager& manager = static_cast<TerrainManager&>(Manager());
    EXPECT_TRUE(GlobalCallbacks::Get().afterCullingOutputReady.Contains(&TerrainManager::AfterCullingOutputReady));
    EXPECT_EQ(nullptr, manager.GetActiveTerrain());
    // Creating a terrain with an asset lists it without a call to AddTerrain, so the add that
    // follows is a duplicate and must leave the count at 1.
    Terrain& terrain = NewTerrain(&NewAsset());
    EXPECT_EQ(&terrain, manager.GetActiveTerrain());
    manager.AddTerrain(&terrain);
    EXPECT_EQ(1u, manager.GetActiveTerrains().size());
    Terrain& unlisted = NewTerrain();
    manager.RemoveTerrain(&unlisted);
    // A repeated removal finds nothing and leaves the other entry and the active terrain alone.
    manager.RemoveTerrain(&unlisted);
    EXPECT_EQ(1u, manager.GetActiveTerrains().size());
    EXPECT_EQ(&terrain, manager.GetActiveTerrain());
}

TEST_F(TerrainComponentTest, InterpolatedHeightsCoverTheTerrainUpToItsFarEdge)
{
    TerrainData& data = NewAsset(33, Vector3f(512, 600, 512));
    std::vector<float> heights(33 * 33, 0.5f);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    const Vector3f origin(100, 5, -50);
    float height = 0.0f;
    // The point maps to (612 - 100) / 512 = 1 and (206 + 50) / 512 = 0.5, so it lies exactly on
    // the far x edge, which still counts as inside. The origin's y of 5 is added to the sampled
    // height.
    EXPECT_TRUE(Manager().GetInterpolatedHeight(&data, origin, Vector3f(612, 0, 206), height));
    EXPECT_NEAR(data.GetHeightmap().GetInterpolatedHeight(1.0f, 0.5f) + 5.0f, height, 1e-3f);
    EXPECT_FALSE(Manager().GetInterpolatedHeight(&data, origin, Vector3f(612.01f, 0, 206), height));
    EXPECT_FALSE(Manager().GetInterpolatedHeight(nullptr, origin, Vector3f(612, 0, 206), height));
    Terrain& notData = NewTerrain();
    // An object of another class must be refused instead of being read as an asset.
    EXPECT_FALSE(Manager().GetInterpolatedHeight(&notData, origin, Vector3f(612, 0, 206), height));
}

TEST_F(TerrainComponentTest, LightmapIndexShiftsSkipTheSpecialValues)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    // Two 16-bit indices share one word: 3 in the low half, the special value 0xFFFE in the high
    // half.
    terrain.SetLightmapIndices(3u | (0xFFFEu << 16));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(terrain, nullptr, false);
    // The low half moves from 3 to 3 + 2 = 5. The high half must stay, since adding 2 to 0xFFFE
    // would run past 16 bits.
    Manager().OffsetLightmapIndices(queue, 2, 5);
    EXPECT_EQ(5u | (0xFFFEu << 16), terrain.GetLightmapIndices());

    RemapLightmapIndex remap;
    // Indices below the start stay put, so 3 is kept while 6 becomes 5. Both special values lie
    // above the start yet must survive: 0xFFFF - 1 would turn one into the other.
    remap.startIndex = 4;
    remap.offset = -1;
    const struct
    {
        uint16_t before, after;
    } cases[] = {{3, 3}, {6, 5}, {0xFFFF, 0xFFFF}, {0xFFFE, 0xFFFE}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.before);
        // The same index goes into both halves and the same remap into both arguments, so the
        // halves must come out equal.
        terrain.SetLightmapIndices(c.before | (c.before << 16));
        Manager().OffsetLightmapIndices(remap, remap);
        EXPECT_EQ((uint32_t)c.after | ((uint32_t)c.after << 16), terrain.GetLightmapIndices());
    }
}

TEST_F(TerrainComponentTest, NewTerrainGameObjectsAndTheModule)
{
    // Null data is allowed: the object still comes out named and active, with a terrain whose data
    // reference is empty.
    Orvel::GameObject* go = Manager().CreateTerrainGameObject(nullptr);
    ASSERT_NE(nullptr, go);
    EXPECT_STREQ("Terrain", go->GetName());
    EXPECT_TRUE(go->IsActive());
    ASSERT_EQ(2, go->GetComponentCount());
    EXPECT_EQ(Terrain::GetClassIDStatic(), go->GetComponentClassIDAtIndex(1));
    EXPECT_EQ(0, static_cast<Terrain&>(go->GetComponentAtIndex(1)).GetTerrainData().GetInstanceID());
    DestroyObjectHighLevel(go, true);

    CleanupModule_Terrain();
    EXPECT_EQ(nullptr, GetITerrainManager());
    EXPECT_FALSE(GlobalCallbacks::Get().afterCullingOutputReady.Contains(&TerrainManager::AfterCullingOutputReady));
    // Started again so that TearDown finds the module running when it shuts it down.
    InitializeModule_Terrain();
    EXPECT_NE(nullptr, GetITerrainManager());
}

namespace
{
/// A camera seeing every layer, and the frame counter the component reads.
class TerrainCullingTest : public TerrainComponentTest
{
protected:
    void SetUp() override
    {
        TerrainComponentTest::SetUp();
        // Saved before the test's own time manager replaces it in the global context.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = static_cast<TimeManager*>(NewObject<Object>(TimeManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }
    void TearDown() override
    {
        // Restored before the base teardown, so that nothing there reaches the test's time manager
        // through the context.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        TerrainComponentTest::TearDown();
    }
    Camera& NewCamera(const Vector3f& position = Vector3f(50, 5, -50))
    {
        Orvel::GameObject& go = NewGameObject("Camera");
        go.QueryComponentTransform()->SetPosition(position);
        return *static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
    }
    CullingParameters AllLayers() const
    {
        CullingParameters parameters;
        parameters.cullingMask = 0xFFFFFFFFu;
        return parameters;
    }

    TimeManager* m_Time = nullptr;

private:
    Object* m_PreviousTime = nullptr;
};
}

TEST_F(TerrainCullingTest, StaleEntriesAreCollectedByUnsignedFrameDifference)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    Camera& old = NewCamera();
    Camera& later = NewCamera();
    m_Time->m_FrameCount = (int)0xFFFFFFF0u;
    ASSERT_NE(nullptr, terrain.GetRenderer(&old, true));
    m_Time->m_FrameCount = 80;
    ASSERT_NE(nullptr, terrain.GetRenderer(&later, true));
    m_Time->m_FrameCount = 84; // 100 frames after 0xFFFFFFF0
    terrain.GarbageCollectRenderers();
    ASSERT_EQ(2u, terrain.GetRenderers().size());
    // One frame later the difference is 101 and the entry goes, so the limit is exactly 100. The
    // subtraction has to be unsigned to survive the counter's wrap, 16 frames after 0xFFFFFFF0.
    // The later camera's entry, 5 frames old, stays.
    m_Time->m_FrameCount = 85;
    terrain.GarbageCollectRenderers();
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    EXPECT_EQ(&later, terrain.GetRenderers()[0].camera);

    old.SetCullingMask(0);
    // A camera whose mask shows no layer gets no entry, even when creation is requested.
    EXPECT_EQ(nullptr, terrain.GetRenderer(&old, true));
    EXPECT_EQ(1u, terrain.GetRenderers().size());
}

TEST_F(TerrainCullingTest, AnOlderStoredFormChoosesTheMaterialTypeFromItsTemplate)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    const struct
    {
        bool withTemplate;
        Terrain::MaterialType type;
    } cases[] = {{false, Terrain::kMaterialLegacyDiffuse}, {true, Terrain::kMaterialCustom}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.withTemplate);
        Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
        terrain.SetMaterialTemplate(c.withTemplate ? PPtr<Orvel::Material>(material) : PPtr<Orvel::Material>());
        // Neither expected type is the standard one, so a reader that kept the stored value would
        // fail both cases.
        terrain.SetMaterialType(Terrain::kMaterialStandard);
        const std::vector<uint8_t> bytes = WriteObject(terrain);
        TypeTree tree = GenerateTypeTree(terrain);
        // Lowering the root's version makes the reader treat the stream as an older form. The
        // bytes are untouched, so their full length is still consumed.
        tree.GetNode(0).m_Version = 2;
        Terrain& read = NewTerrain();
        EXPECT_EQ(bytes.size(), ReadOnto(read, [&] { return ReadObjectSafe(tree, bytes, read); }));
        EXPECT_EQ(c.type, read.GetMaterialType());
    }
}

TEST_F(TerrainCullingTest, HeightmapChangesRebuildAtTheNextFlush)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    Camera& camera = NewCamera();
    TerrainRenderer* renderer = terrain.GetRenderer(&camera, true)->terrain;
    // Set by hand as a marker: the change alone must leave it, and the rebuild during the flush
    // must reset it to hidden.
    renderer->GetNodeAt(0).mode = QuadTreeNode::kNodeDrawn;
    terrain.OnTerrainChanged(TerrainData::kChangedHeightmap);
    EXPECT_EQ(QuadTreeNode::kNodeDrawn, renderer->GetNodeAt(0).mode);
    terrain.FlushDirty();
    EXPECT_EQ(QuadTreeNode::kNodeHidden, renderer->GetNodeAt(0).mode);
    // Asked for without creation, so the same pointer shows that the renderer was rebuilt in
    // place.
    EXPECT_EQ(renderer, terrain.GetRenderer(&camera, false)->terrain);
}

TEST_F(TerrainCullingTest, CullingBuildsRenderersMovedTerrainsFlushAndOpenSidesStayOpen)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    Terrain& neighbour = NewTerrain(&NewAsset(), Vector3f(100, 0, 0));
    terrain.SetNeighbors(nullptr, nullptr, &neighbour, nullptr);
    Camera& camera = NewCamera();
    Manager().CullAllTerrains(&camera, AllLayers());
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    TerrainRenderer* renderer = terrain.GetRenderers()[0].terrain;
    // One cull builds renderers for both terrains and links them; the right neighbour, third in
    // SetNeighbors, lands in slot 1.
    EXPECT_EQ(neighbour.GetRenderers()[0].terrain, renderer->m_Neighbors[1]);

    // A neighbour that does not draw its heightmap must not be linked, so the shared side counts
    // as open.
    neighbour.m_DrawHeightmap = false;
    Manager().CullAllTerrains(&camera, AllLayers());
    EXPECT_EQ(nullptr, terrain.GetRenderers()[0].terrain->m_Neighbors[1]);

    terrain.GetGameObjectPtr()->QueryComponentTransform()->SetPosition(Vector3f(0, 1, 0));
    Manager().CullAllTerrains(&camera, AllLayers());
    ASSERT_EQ(1u, terrain.GetRenderers().size());
    // Fetched again from the list, because moving the terrain may have replaced the renderer seen
    // earlier.
    EXPECT_EQ(Vector3f(0, 1, 0), terrain.GetRenderers()[0].terrain->GetPosition());

    CullingParameters none;
    none.cullingMask = 0;
    Terrain& unseen = NewTerrain(&NewAsset(), Vector3f(0, 0, 500));
    // With no layer visible, the cull must not build a renderer for a terrain it meets for the
    // first time.
    Manager().CullAllTerrains(&camera, none);
    EXPECT_TRUE(unseen.GetRenderers().empty());
    camera.GetIntermediateRenderers().Clear(0);
}

TEST_F(TerrainCullingTest, OnlyTheHeightmapFlagAloneDrawsSplatMaterialsAtAnyDistance)
{
    Terrain& terrain = NewTerrain(&NewAsset());
    // About 5000 units away, so the near flag cannot come from distance.
    Camera& camera = NewCamera(Vector3f(50, 5, -5000));
    const struct
    {
        int flags;
        bool near;
    } cases[] = {{1, true}, {3, false}, {7, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // All three values contain bit 0, yet 1 alone forces the near flag: the whole value
        // counts, not the bit.
        terrain.m_EditorRenderFlags = c.flags;
        Manager().CullAllTerrains(&camera, AllLayers());
        TerrainRenderer* renderer = terrain.GetRenderers()[0].terrain;
        // The root is the last node in the array.
        const QuadTreeNode& root = renderer->GetNodeAt(renderer->GetNodeCount() - 1);
        EXPECT_EQ(QuadTreeNode::kNodeDrawn, root.mode);
        EXPECT_EQ(c.near, (root.flags & QuadTreeNode::kNodeNear) != 0);
        camera.GetIntermediateRenderers().Clear(0);
    }
}

TEST_F(TerrainCullingTest, AReflectionAnchorOnATerrainTakesItsWorldBounds)
{
    Terrain& terrain = NewTerrain(&NewAsset(33, Vector3f(100, 10, 60)), Vector3f(5, 0, 7));
    AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // No probe is found, but the box passed in is still replaced by the terrain's bounds.
    EXPECT_EQ(nullptr, FindProbeFromAnchor(terrain.GetGameObjectPtr()->QueryComponentTransform(), box));
    const AABB expected = terrain.GetWorldAABB();
    EXPECT_EQ(expected.GetCenter(), box.GetCenter());
    EXPECT_EQ(expected.GetExtent(), box.GetExtent());
    // Position plus half the size: 5 + 100 / 2 = 55 and 7 + 60 / 2 = 37. The height is taken from
    // the terrain because it depends on the samples.
    EXPECT_EQ(Vector3f(55, expected.GetCenter().y, 37), box.GetCenter());
}

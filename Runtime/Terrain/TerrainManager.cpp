/*
 * Keeps the list of active terrains and drives their renderers through the culling of each camera.
 * CullAllTerrains takes the heightmap renderers through three steps, links neighbours between the
 * first and second, then renders details and trees. Trees also have a second path:
 * CollectTreeRenderers gathers their scene nodes and clears one visibility flag per node, and
 * AfterCullingOutputReady, reached through a global callback, passes the culling result and those
 * flags to a tree renderer. Other methods shift lightmap indices, answer height queries and create
 * terrain objects. The module functions at the end own the instance and publish it through
 * SetITerrainManager.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
// ID 0 means no neighbour. A terrain that cannot be resolved, does not draw its heightmap or has
// no renderer for this camera counts as none too, so SetNeighbors gets null for that side.
Terrain* ResolveNeighborTerrain(int instanceID, const Camera* camera)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Terrain> reference;
    reference.SetInstanceID(instanceID);
    Terrain* terrain = reference;
    if (terrain == nullptr || !terrain->DrawsHeightmap() || terrain->GetRenderer(camera, false) == nullptr)
        return nullptr;
    return terrain;
}

// Accepts null so that the result of ResolveNeighborTerrain can be passed straight in.
TerrainRenderer* NeighborRenderer(Terrain* terrain, const Camera* camera)
{
    if (terrain == nullptr)
        return nullptr;
    Terrain::Renderers* renderers = terrain->GetRenderer(camera, false);
    return renderers != nullptr ? renderers->terrain : nullptr;
}

// Shared by CullAllTerrains, CollectTreeRenderers and CollectLODGroupManagers, so a terrain whose
// trees are switched off adds no scene nodes or LOD managers either. A tree distance of 0.001 or
// less counts as off.
bool DrawsTrees(const Terrain& terrain)
{
    return (terrain.m_EditorRenderFlags & Terrain::kRenderTrees) != 0 && terrain.m_DrawTreesAndFoliage &&
           terrain.m_TreeDistance > 0.001f;
}

/// The terrain's range in the light-probe set, or (-1, 0).
void TerrainTreeProbeRange(const Terrain& terrain, int& offset, int& size)
{
    // The empty range is written first, so each early return below leaves both outputs valid.
    offset = -1;
    size = 0;
    if (!terrain.m_BakeLightProbesForTrees || (TerrainData*)terrain.GetTerrainData() == nullptr)
        return;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    if (probes == nullptr)
        return;
    const Hash128 hash = settings->GetEnlightenSceneMapping().GetTerrainInstanceHash(terrain.GetInstanceID());
    const uint64_t range = probes->GetNonTetrahedralizedProbeSetIndexOffsetAndSize(hash);
    // The range packs the offset in the low 32 bits and the size in the high 32:
    // 0x0000000A00000014 gives offset 20 and size 10.
    offset = (int)(uint32_t)(range & 0xFFFFFFFFu);
    size = (int)(uint32_t)(range >> 32);
}

// The probe range is looked up and handed over on each call, before Render, so a change of probe
// set or of the bake setting reaches the trees at the next culling.
void RenderTerrainTrees(const Terrain& terrain, TreeRenderer& trees, Camera& camera, int layer)
{
    int offset = -1;
    int size = 0;
    TerrainTreeProbeRange(terrain, offset, size);
    trees.UpdateProbeIndex(offset, size);
    const LightManager::Lights lights = GetLightManager().GetLights(kLightDirectional, layer);
    trees.Render(camera, lights, terrain.m_TreeDistance, terrain.m_TreeBillboardDistance,
                 terrain.m_TreeCrossFadeLength, terrain.m_TreeMaximumFullLODCount, layer);
}

int TerrainLayer(const Terrain& terrain)
{
    const Orvel::GameObject* gameObject = terrain.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

// Values 0xFFFE and 0xFFFF are reserved and pass through unshifted. The mask keeps the result in
// 16 bits so it cannot spill into the other half of a packed pair: index 3 with offset 5 gives 8,
// and 0xFFFF stays 0xFFFF.
uint32_t ShiftLightmapIndex(uint32_t index, int offset)
{
    return index < 0xFFFE ? (uint32_t)((int)index + offset) & 0xFFFF : index;
}
}

TerrainManager::TerrainManager() : m_TreeRendererVisible(kMemTerrain)
{
    // The callback is a static function without an instance argument; it finds the manager through
    // GetITerrainManager when it runs.
    GlobalCallbacks::Get().afterCullingOutputReady.Register(&TerrainManager::AfterCullingOutputReady);
}

TerrainManager::~TerrainManager()
{
    GlobalCallbacks::Get().afterCullingOutputReady.Unregister(&TerrainManager::AfterCullingOutputReady);
}

physx::PxHeightField* TerrainManager::Heightmap_GetPxHeightField(Heightmap& heightmap)
{
    return heightmap.GetPxHeightField();
}

Vector3f TerrainManager::Heightmap_GetSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

bool TerrainManager::GetInterpolatedHeight(const Object* object, const Vector3f& origin, const Vector3f& position,
                                           float& height) const
{
    // The class test is what makes the cast below valid. On each path that returns false, height
    // keeps the caller's value.
    if (object == nullptr || !object->IsDerivedFrom(TerrainData::GetClassIDStatic()))
        return false;
    const Heightmap& heightmap = static_cast<const TerrainData*>(object)->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    // Maps the world position to 0..1 across the terrain: with size.x 1000 and origin.x 100,
    // position.x 350 gives u = 0.25. Rotation and scale play no part, only the origin.
    const float u = (1.0f / size.x) * (position.x - origin.x);
    const float v = (1.0f / size.z) * (position.z - origin.z);
    // Written as a negated range test so that NaN is rejected as well: a zero size makes the
    // factor infinite, and infinity times a zero distance is NaN, which fails every comparison.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = heightmap.GetInterpolatedHeight(u, v) + origin.y;
    return true;
}

// Works in separate passes because the terrains depend on one another: each one finishes
// RenderStep1 before any neighbours are linked, and all links are set before the first
// RenderStep2. Merging the loops would let a terrain reach a step while its neighbour is still
// behind.
void TerrainManager::CullAllTerrains(Camera* camera, const CullingParameters& parameters)
{
    dynamic_array<Terrain*> terrains(kMemTempAlloc);
    terrains.reserve(m_ActiveTerrains.size());
    for (Terrain* terrain : m_ActiveTerrains)
    {
        // The & 31 keeps the shift below the width of the mask. A terrain on layer 8 is kept when
        // bit 0x100 is set.
        if ((parameters.cullingMask & (1u << (TerrainLayer(*terrain) & 31))) == 0)
            continue;
        const Vector3f position = terrain->GetPosition();
        // The last position is stored on the terrain, not per camera, so a move causes one Flush
        // at the first camera that culls the terrain afterwards.
        if (!(position == terrain->m_LastPosition))
        {
            terrain->m_LastPosition = position;
            terrain->Flush();
        }
        terrain->GarbageCollectRenderers();
        terrain->FlushDirty();
        // Only terrains whose lookup succeeds here enter the temporary list; the neighbour and
        // RenderStep2 passes rely on that when they dereference the renderer without a test.
        Terrain::Renderers* renderers = terrain->GetRenderer(camera, true);
        if (renderers == nullptr)
            continue;
        terrains.push_back(terrain);
        if (TerrainData* data = terrain->GetTerrainData())
            data->GetSplatDatabase().RecalculateBasemapIfDirty();
        if (terrain->DrawsHeightmap())
        {
            // When the heightmap is the only part being rendered, the basemap distance is lifted
            // to the largest float instead of the terrain's own setting.
            const float basemapDistance = terrain->m_EditorRenderFlags == Terrain::kRenderHeightmap
                                              ? std::numeric_limits<float>::max()
                                              : terrain->m_SplatMapDistance;
            renderers->terrain->RenderStep1(camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                            basemapDistance);
        }
    }
    for (Terrain* terrain : terrains)
    {
        if (!terrain->DrawsHeightmap())
            continue;
        TerrainRenderer* left = NeighborRenderer(ResolveNeighborTerrain(terrain->m_LeftNeighbor, camera), camera);
        TerrainRenderer* right = NeighborRenderer(ResolveNeighborTerrain(terrain->m_RightNeighbor, camera), camera);
        TerrainRenderer* bottom = NeighborRenderer(ResolveNeighborTerrain(terrain->m_BottomNeighbor, camera), camera);
        TerrainRenderer* top = NeighborRenderer(ResolveNeighborTerrain(terrain->m_TopNeighbor, camera), camera);
        // The argument order is left, top, right, bottom, which differs from the order of the
        // lookups above.
        terrain->GetRenderer(camera, false)->terrain->SetNeighbors(left, top, right, bottom);
    }
    for (Terrain* terrain : terrains)
        if (terrain->DrawsHeightmap())
            terrain->GetRenderer(camera, false)->terrain->RenderStep2();
    dynamic_array<Orvel::Material*> materials(kMemTempAlloc);
    for (Terrain* terrain : terrains)
    {
        Terrain::Renderers* renderers = terrain->GetRenderer(camera, false);
        if (renderers == nullptr)
            continue;
        const int layer = TerrainLayer(*terrain);
        if (terrain->DrawsHeightmap())
        {
            // One array serves the whole loop, so it is emptied before each terrain fills it.
            materials.clear();
            terrain->GetMaterials(materials);
            // The anchor stays null when reflection probes are off or the terrain has no game
            // object.
            Transform* anchor = nullptr;
            if (terrain->m_ReflectionProbeUsage > 0 && terrain->GetGameObjectPtr() != nullptr)
                anchor = terrain->GetGameObjectPtr()->QueryComponentTransform();
            renderers->terrain->RenderStep3(camera, layer, terrain->m_CastShadows, terrain->m_ReflectionProbeUsage,
                                            anchor, materials, terrain->TryGetSplatBaseMaterial());
        }
        if ((terrain->m_EditorRenderFlags & Terrain::kRenderDetails) != 0 && terrain->m_DrawTreesAndFoliage &&
            terrain->m_DetailObjectDistance > 0.001f && renderers->details != nullptr)
            renderers->details->Render(camera, terrain->m_DetailObjectDistance, layer,
                                       terrain->GetDetailObjectDensity(), terrain->m_CollectDetailPatches);
        // RenderTerrainTrees takes the camera by reference, so a null camera has to be ruled out
        // here.
        if (camera != nullptr && DrawsTrees(*terrain) && renderers->trees != nullptr)
            RenderTerrainTrees(*terrain, *renderers->trees, *camera, layer);
    }
}

void TerrainManager::ClearLightmapsOnAllTerrains()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Terrain::GetClassIDStatic(), objects, false);
    for (Object* object : objects)
    {
        // Persistent terrains are skipped, so the reset leaves stored assets alone.
        if (object->IsPersistent())
            continue;
        Terrain* terrain = static_cast<Terrain*>(object);
        // Both lightmap types get index -1 and an identity scale and offset.
        for (int type = 0; type < 2; ++type)
        {
            terrain->SetLightmapIndex(-1, type);
            terrain->SetLightmapST(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), type);
        }
    }
}

void TerrainManager::AddTerrain(Terrain* terrain)
{
    // The search keeps each terrain in the list once however often it is added; a duplicate would
    // be culled and rendered twice per camera.
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(terrain);
}

void TerrainManager::RemoveTerrain(Terrain* terrain)
{
    m_ActiveTerrains.remove(terrain);
}

Terrain* TerrainManager::GetActiveTerrain() const
{
    // The front is the terrain that was added earliest among those still listed, since AddTerrain
    // appends.
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    // A terrain can hold several renderer sets, and a set may lack a heightmap renderer, hence the
    // inner loop and the null test.
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::Renderers& entry : terrain->GetRenderers())
            if (entry.terrain != nullptr)
                entry.terrain->UnloadFromGfxDevice();
}

void TerrainManager::ReloadTerrainsToGfxDevice()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const Terrain::Renderers& entry : terrain->GetRenderers())
            if (entry.terrain != nullptr)
                entry.terrain->ReloadToGfxDevice();
}

Orvel::Material* TerrainManager::TryGetSplatBaseMaterial(Terrain* terrain)
{
    return terrain->TryGetSplatBaseMaterial();
}

int TerrainManager::GetSplatBaseMaterialTextureName() const
{
    return SplatMaterials::GetMainTexPropertyName().index;
}

AABB TerrainManager::GetWorldAABB(Terrain* terrain)
{
    return terrain->GetWorldAABB();
}

// The cast is unchecked: the caller must pass a component that really is a Terrain.
AABB TerrainManager::GetWorldAABB(Orvel::Component* terrain)
{
    return static_cast<Terrain*>(terrain)->GetWorldAABB();
}

Mesh* TerrainManager::GetEnlightenProxyMesh(Terrain* terrain)
{
    return terrain->GetEnlightenProxyMesh();
}

void TerrainManager::CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, 8>& sceneNodes,
                                          dynamic_array<AABB>& bounds)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        Terrain::Renderers* renderers = terrain->GetRenderer(camera, false);
        if (renderers != nullptr && renderers->trees != nullptr)
            renderers->trees->CollectTreeRenderers(sceneNodes, bounds);
    }
    // There is one flag per scene node, at the same index. The loop afterwards clears them all, so
    // no flag from an earlier collection survives.
    m_TreeRendererVisible.resize_initialized(sceneNodes.size(), false);
    for (size_t i = 0; i < m_TreeRendererVisible.size(); ++i)
        m_TreeRendererVisible[i] = false;
}

// Fills a table indexed by manager ID. With count 4, IDs 0 to 3 are stored, while -1 or 4 is
// skipped. Slots without a matching manager are not written, so their content is up to the caller.
void TerrainManager::CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, size_t count)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        Terrain::Renderers* renderers = terrain->GetRenderer(camera, false);
        if (renderers == nullptr || renderers->trees == nullptr)
            continue;
        LODGroupManager& manager = renderers->trees->GetLODGroupManager();
        const int index = manager.GetManagerID();
        if (index >= 0 && (size_t)index < count)
            managers[index] = &manager;
    }
}

void TerrainManager::AfterCullingOutputReady(const IndexList* visible, const RendererCullData* cullData)
{
    // The interface pointer may be null, for instance after CleanupModule_Terrain, so it is tested
    // before the manager is used.
    TerrainManager* manager = static_cast<TerrainManager*>(GetITerrainManager());
    const IndexList& trees = visible[kTreeRenderers];
    if (manager == nullptr || trees.size == 0)
        return;
    // The scene nodes of every terrain's trees form one list; each node's
    // renderer asks its own tree renderer for its wind, so one pass serves all.
    const SceneNode* nodes = cullData[kTreeRenderers].nodes;
    for (Terrain* terrain : manager->m_ActiveTerrains)
    {
        for (const Terrain::Renderers& entry : terrain->GetRenderers())
        {
            if (entry.trees != nullptr)
            {
                entry.trees->WillRenderTrees(trees, nodes, manager->m_TreeRendererVisible);
                return;
            }
        }
    }
}

// Handles the terrains waiting in a load queue. The low 16 bits hold the baked index and the high
// 16 the dynamic one; each is shifted alone. With offset 3, 0xFFFF0002 becomes 0xFFFF0005: the
// dynamic half is reserved and stays.
void TerrainManager::OffsetLightmapIndices(AwakeFromLoadQueue& queue, int offset, int dynamicOffset)
{
    for (const AwakeFromLoadQueue::Item& item : queue.GetQueue(AwakeFromLoadQueue::kGameObjectAndComponentQueue))
    {
        Object* object = Object::IDToPointer(item.instanceID);
        if (object == nullptr || object->GetClassID() != Terrain::GetClassIDStatic())
            continue;
        Terrain* terrain = static_cast<Terrain*>(object);
        const Terrain::LightmapIndices indices = terrain->GetLightmapIndices();
        const uint32_t baked = ShiftLightmapIndex(indices & 0xFFFF, offset);
        const uint32_t dynamic = ShiftLightmapIndex(indices >> 16, dynamicOffset);
        terrain->SetLightmapIndices(baked | (dynamic << 16));
    }
}

// Handles active terrains, and moves only indices at or above the start index of their own remap.
// With start 4 and offset -2, index 5 becomes 3 while index 1 stays.
void TerrainManager::OffsetLightmapIndices(const RemapLightmapIndex& remap, const RemapLightmapIndex& dynamicRemap)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        const Terrain::LightmapIndices indices = terrain->GetLightmapIndices();
        uint32_t baked = indices & 0xFFFF, dynamic = indices >> 16;
        if ((int)baked >= remap.startIndex)
            baked = ShiftLightmapIndex(baked, remap.offset);
        if ((int)dynamic >= dynamicRemap.startIndex)
            dynamic = ShiftLightmapIndex(dynamic, dynamicRemap.offset);
        terrain->SetLightmapIndices(baked | (dynamic << 16));
    }
}

// Finds the new Terrain component by class ID and gives it the data. The collider is attached only
// when a physics module is present; without one the object is still returned.
Orvel::GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* terrainData)
{
    Orvel::GameObject& gameObject = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    gameObject.SetIsStaticDeprecated(true);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == Terrain::GetClassIDStatic())
            static_cast<Terrain&>(gameObject.GetComponentAtIndex(i)).SetTerrainData(PPtr<TerrainData>(terrainData));
    if (ITerrainPhysics* physics = GetITerrainPhysics())
        physics->AttachTerrainCollider(&gameObject, terrainData);
    return &gameObject;
}

void TerrainManager::ReconnectTerrainData()
{
    // Iterates over a copy, because taking a terrain out of the manager and putting it back
    // changes the live list.
    std::vector<Terrain*, stl_allocator<Terrain*, kMemTempAlloc, 16> > terrains(m_ActiveTerrains.begin(),
                                                                               m_ActiveTerrains.end());
    for (Terrain* terrain : terrains)
    {
        TerrainData* data = terrain->GetTerrainData();
        // Only terrains whose data does not list their game object as a user are taken out and
        // added again.
        if (data != nullptr && !data->HasUser(terrain->GetGameObjectPtr()))
        {
            terrain->RemoveFromManager();
            terrain->AddToManager();
        }
    }
}

namespace
{
TerrainManager* s_TerrainManager = nullptr;
}

// A repeated call keeps the existing instance and just publishes it again.
void InitializeModule_Terrain()
{
    if (s_TerrainManager == nullptr)
        s_TerrainManager = ORVEL_NEW(TerrainManager, kMemTerrain)();
    SetITerrainManager(s_TerrainManager);
}

void CleanupModule_Terrain()
{
    if (s_TerrainManager != nullptr)
        ORVEL_DELETE(s_TerrainManager, kMemTerrain);
    // Clearing the pointer lets a later InitializeModule_Terrain create a fresh manager.
    s_TerrainManager = nullptr;
    SetITerrainManager(nullptr);
}

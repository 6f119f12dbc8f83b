/*
 * Implements the ITerrainManager interface, through which other modules reach terrain without
 * knowing this class. Terrains enter and leave through AddTerrain and RemoveTerrain, and most
 * per-camera work loops over that list. For trees, CollectTreeRenderers must run before the
 * after-culling callback, because it sizes the flags that the callback passes on.
 */
#pragma once

// The one terrain manager: the list of enabled terrains and what the rest of
// the engine asks of terrain (culling and drawing per camera, bounds,
// lightmap index shifts, height queries, new terrain game objects).

#include "Runtime/Settings/ModuleInterfaces.h"

struct IndexList;
struct RendererCullData;

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;
    // Copying is barred because the constructor registers a global callback and the destructor
    // removes it; a copy's destructor would end the registration of the original.
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& heightmap) override;
    Vector3f Heightmap_GetSize(Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& origin, const Vector3f& position,
                               float& height) const override;
    void CullAllTerrains(Camera* camera, const CullingParameters& parameters) override;
    void ClearLightmapsOnAllTerrains() override;
    void AddTerrain(Terrain* terrain) override;
    void RemoveTerrain(Terrain* terrain) override;
    Terrain* GetActiveTerrain() const override;
    // Returns the live list by reference, so adding or removing terrains while looping over it
    // affects the loop.
    const TerrainList& GetActiveTerrains() const override { return m_ActiveTerrains; }
    void UnloadTerrainsFromGfxDevice() override;
    void ReloadTerrainsToGfxDevice() override;
    Orvel::Material* TryGetSplatBaseMaterial(Terrain* terrain) override;
    int GetSplatBaseMaterialTextureName() const override;
    AABB GetWorldAABB(Terrain* terrain) override;
    AABB GetWorldAABB(Orvel::Component* terrain) override;
    Mesh* GetEnlightenProxyMesh(Terrain* terrain) override;
    void CollectTreeRenderers(const Camera* camera, dynamic_array<SceneNode, 8>& sceneNodes,
                              dynamic_array<AABB>& bounds) override;
    void CollectLODGroupManagers(const Camera* camera, LODGroupManager** managers, size_t count) override;
    void OffsetLightmapIndices(AwakeFromLoadQueue& queue, int offset, int dynamicOffset) override;
    void OffsetLightmapIndices(const RemapLightmapIndex& remap, const RemapLightmapIndex& dynamicRemap) override;
    Orvel::GameObject* CreateTerrainGameObject(TerrainData* terrainData) override;
    void ReconnectTerrainData() override;

    /// The after-culling callback: hands the visible tree renderers to their terrains.
    static void AfterCullingOutputReady(const IndexList* visible, const RendererCullData* cullData);

private:
    // Holds plain pointers: a terrain must be removed before it is destroyed.
    TerrainList m_ActiveTerrains;
    // One flag per collected tree scene node, sized and cleared by CollectTreeRenderers and passed
    // to WillRenderTrees.
    dynamic_array<bool> m_TreeRendererVisible;
};

void InitializeModule_Terrain();
void CleanupModule_Terrain();

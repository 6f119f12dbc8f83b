#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Core/Allocator/MemoryPoolAllocator.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderRecords/RendererTypes.h"
#include "Runtime/Terrain/DetailDatabase.h"

class Camera;
class Mesh;
class TerrainData;
namespace Orvel
{
class Material;
}

/// One cached patch mesh of one render mode.
struct DetailPatchRender
{
    Mesh* mesh = nullptr;
    bool visible = false;
    bool meshEmpty = false;
    bool built = false;
    int lastFrame = 0;
    int patchX = 0;
    int patchZ = 0;
};

/// Draws the detail objects of one terrain for one camera: patch meshes built
/// on demand and cached per render mode, chosen around the camera, culled by
/// distance and frustum, and handed to the camera as intermediate renderers.
class DetailRenderer
{
public:
    typedef std::map<unsigned, DetailPatchRender, std::less<unsigned>,
                     memory_pool<std::pair<const unsigned, DetailPatchRender> > >
        PatchCache;

    DetailRenderer(PPtr<TerrainData> terrainData, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    void Render(Camera* camera, float viewDistance, int layer, float density, bool collectPatches);
    DetailPatchRender& GrabCachedPatch(int px, int pz, DetailRenderMode mode, float density);
    /// Empties the caches, destroying every mesh.
    void ReloadAllDetails();
    /// Erases the entries of patches the detail database reports dirty.
    void ReloadDirtyDetails();
    /// Destroys the materials and every mesh; the entries stay, unbuilt.
    void Cleanup();

    // Lightmaps, written by the terrain.
    void SetLightmapIndex(int index, LightmapType type) { m_LightmapIndices[type] = (uint16_t)index; }
    uint16_t GetLightmapIndex(LightmapType type) const { return m_LightmapIndices[type]; }
    void SetLightmapST(const Vector4f& scaleOffset, LightmapType type)
    {
        (type == kStaticLightmap ? m_LightmapST : m_DynamicLightmapST) = scaleOffset;
    }

    const PatchCache& GetPatchCache(DetailRenderMode mode) const { return m_PatchCache[mode]; }
    Orvel::Material* GetMaterial(DetailRenderMode mode) const { return m_DetailMaterials[mode]; }
    float GetWindTime() const { return m_WindTime; }
    int GetFrameIndex() const { return m_FrameIndex; }

    /// The patch range Render considers around a camera at c (terrain space).
    struct PatchRange
    {
        int minX, maxX, minZ, maxZ;
    };
    static PatchRange ComputePatchRange(const Vector3f& c, int patchCount, const Vector3f& size, float viewDistance);

private:
    void EraseEntries(PatchCache& cache, bool (*predicate)(const DetailPatchRender&, const void*), const void* context);

    Orvel::Material* m_DetailMaterials[kDetailRenderModeCount];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize;
    uint16_t m_LightmapIndices[2];
    Vector4f m_LightmapST;
    Vector4f m_DynamicLightmapST;
    PatchCache m_PatchCache[kDetailRenderModeCount];
    Vector3f m_TerrainPosition;
    int m_FrameIndex;
    float m_WindTime;
};

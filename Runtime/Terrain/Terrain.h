/*
 * Declares the component that stands for a terrain in the scene: it refers to a TerrainData asset,
 * carries the drawing, material and lightmap settings, and keeps an array with one entry of
 * renderers for each camera. Changes in the asset arrive from TerrainData through
 * OnTerrainChanged, OnTreeUpdated and SetLightmapIndex. The asset is held as a PPtr, whereas the
 * splat materials, the proxy mesh and the renderers are raw pointers that have to be released
 * explicitly. The settings in the public block can be written without passing through a setter, so
 * a write there triggers nothing by itself.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/RenderRecords/RendererTypes.h"

class AABB;
class Camera;
class DetailRenderer;
class Mesh;
class SplatMaterials;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;
struct TreeInstance;
namespace Orvel
{
class Material;
}

/// The terrain component (class 218): places a terrain asset at its game
/// object's position, holds how it is drawn, owns its splat materials while
/// enabled and one set of renderers per camera that sees it.
class Terrain : public Behaviour
{
    DECLARE_OBJECT_CLASS(Terrain, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Stored and set from scripts as any int (the splat materials take an
    /// unknown value as the legacy diffuse one): the fixed type makes every
    /// int a value of the enum.
    enum MaterialType : int
    {
        kMaterialStandard = 0,
        kMaterialLegacyDiffuse = 1,
        kMaterialLegacySpecular = 2,
        kMaterialCustom = 3
    };
    enum RenderFlags
    {
        // The first three values are single bits that can be combined in m_EditorRenderFlags.
        // kRenderAll is their sum, 1 + 2 + 4 = 7, and has to grow with any bit added here.
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
        kRenderAll = 7
    };
    /// The renderers of one camera. The tree renderer stays null until tree
    /// renderers exist.
    struct Renderers
    {
        // A raw pointer neither keeps the camera alive nor notices its destruction.
        const Camera* camera;
        TerrainRenderer* terrain;
        TreeRenderer* trees;
        DetailRenderer* details;
        uint32_t lastUsedFrame;
    };
    /// Baked index in the low half, realtime index in the high half.
    typedef uint32_t LightmapIndices;

    Terrain(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Terrain() override;

    void MainThreadCleanup() override;
    void Reset() override;
    void SmartReset() override;
    void SetDefaultValues();
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f GetPosition() const;
    AABB GetWorldAABB() const;
    float SampleHeight(const Vector3f& worldPosition) const;

    void SetTerrainData(const PPtr<TerrainData>& terrainData);
    // Returns the reference, not the loaded asset; the caller resolves it and has to expect that
    // it may point to nothing.
    PPtr<TerrainData> GetTerrainData() const { return m_TerrainData; }
    void SetMaterialTemplate(const PPtr<Orvel::Material>& material);
    PPtr<Orvel::Material> GetMaterialTemplate() const { return m_MaterialTemplate; }
    void SetMaterialType(MaterialType type);
    MaterialType GetMaterialType() const { return m_MaterialType; }
    void GetMaterials(dynamic_array<Orvel::Material*>& materials) const;
    Orvel::Material* TryGetSplatBaseMaterial() const;
    // Lends the pointer: the terrain remains the owner, so callers must not delete it or keep it
    // beyond the time the component is enabled.
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    void SetLegacySpecular(const ColorRGBA32& color);
    void SetLegacyShininess(float shininess);
    float GetLegacyShininess() const { return m_LegacyShininess; }
    ColorRGBA32 GetLegacySpecular() const { return m_LegacySpecular; }

    Renderers* GetRenderer(const Camera* camera, bool create);
    void GarbageCollectRenderers();
    void Flush();
    void FlushDirty();
    // TerrainData::NotifyUsers passes a mask of TerrainData::ChangedFlags, so test it bit by bit
    // rather than by equality. A mask with kChangedWillBeDestroyed comes before the asset cleans
    // up its databases, which is the last moment to read them.
    void OnTerrainChanged(int flags);
    // TerrainData::NotifyUsersOnTreeUpdated calls this in place of OnTerrainChanged, so a change
    // to one tree arrives with its index and without any flags.
    void OnTreeUpdated(int instanceIndex);
    void AddTreeInstance(const TreeInstance& instance);
    void RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    // This is the live array, not a copy. Entries are stored by value, so a pointer to one must
    // not be kept while entries can be added or removed.
    const dynamic_array<Renderers>& GetRenderers() const { return m_Renderers; }

    void SetLightmapIndex(int index, int lightmapType);
    // Sets both indices from one packed value: baked 3 with realtime 1 is 1 * 65536 + 3 = 65539.
    // Each half has 16 bits, the width of the two index fields.
    void SetLightmapIndices(LightmapIndices indices);
    LightmapIndices GetLightmapIndices() const;
    uint16_t GetLightmapIndex(int lightmapType) const;
    void SetLightmapST(const Vector4f& scaleOffset, int lightmapType);
    const Vector4f& GetLightmapST(int lightmapType) const;
    void UpdateTerrainRendererLightmapST(int lightmapType);
    void SetDynamicUVST(const Vector4f& dynamicUVST, const Vector4f& chunkDynamicUVST);
    const Vector4f& GetChunkDynamicUVST() const { return m_ChunkDynamicUVST; }
    Vector4f GetLightmapSTConsideringDynamicUVRect(int lightmapType) const;
    Mesh* GetEnlightenProxyMesh();

    void SetDetailObjectDensity(float density);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    // The order is left, top, right, bottom, while the fields below are declared left, right,
    // bottom, top. All four parameters have the same type, so swapped arguments still compile.
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    void ApplyDelayedHeightmapModification();

    // Both switches must agree. With m_EditorRenderFlags at 6 (trees and details), 6 & 1 is 0 and
    // the heightmap is not drawn, whatever m_DrawHeightmap says.
    bool DrawsHeightmap() const { return (m_EditorRenderFlags & kRenderHeightmap) != 0 && m_DrawHeightmap; }
    bool IsAddedToTerrainManager() const { return m_AddedToManager; }

    // Settings read by the terrain manager and the script interface.
    Vector3f m_LastPosition;
    float m_HeightmapPixelError;
    int m_HeightmapMaximumLOD;
    float m_SplatMapDistance;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    int m_ReflectionProbeUsage;
    bool m_BakeLightProbesForTrees;
    // Kept as ints although SetNeighbors takes pointers, so a destroyed neighbour leaves no
    // dangling pointer here.
    int m_LeftNeighbor, m_RightNeighbor, m_BottomNeighbor, m_TopNeighbor;
    int m_EditorRenderFlags;
    int m_DirtyFlags;

private:
    // Renderers has no destructor, so removing an entry from the array frees none of the renderers
    // it points to; they have to be deleted through the entry first.
    void DeleteRenderers(Renderers& entry);
    void ReloadAllDetails();
    void DestroyProxyMesh();
    void WriteLightmapIndicesToRenderers();
    void WriteLightmapSTToRenderers(int lightmapType);
    void ApplyReadMaterialTemplate(const PPtr<Orvel::Material>& material);

    bool m_AddedToManager;
    PPtr<TerrainData> m_TerrainData;
    float m_DetailObjectDensity;
    MaterialType m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    PPtr<Orvel::Material> m_MaterialTemplate;
    SplatMaterials* m_SplatMaterials;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    Mesh* m_EnlightenProxyMesh;
    dynamic_array<Renderers> m_Renderers;
};

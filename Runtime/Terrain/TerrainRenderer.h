#pragma once

// The patch renderer of one terrain for one camera: a quadtree of 17 x 17
// vertex patches over the heightmap (level 0 finest, the root last) whose
// patches are chosen by their screen-space height error, kept within one level
// of their neighbours (also across the borders of adjacent terrains), and
// drawn with one pooled draw-once renderer per patch and material.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class GfxBuffer;
class Heightmap;
class Matrix4x4f;
class Mesh;
class MeshVertexFormat;
class QuadTreeNodeRenderer;
class TerrainData;
class Transform;
struct StreamInfo;
namespace Orvel
{
class Material;
}

/// One patch of one level.
struct QuadTreeNode
{
    enum Mode
    {
        kNodeHidden = 0,
        kNodeSplit = 1,
        kNodeDrawn = 2
    };
    enum Flags
    {
        kNodeNear = 1,
        kNodeVerticesDirty = 2,
        kNodeIndicesDirty = 4
    };

    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource vertexStream = {nullptr, 0, 0};
    DrawBuffersRange drawRange = {};
    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    int edgeMask = -1;
    float maxHeightError = 1.0f;
    int mode = kNodeHidden;
    int oldMode = kNodeHidden;
    int x = 0, y = 0, level = 0;
    AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint8_t flags = 0;
};

class TerrainRenderer
{
public:
    /// What RenderStep3 hands down the quadtree.
    struct QuadTreeNodeParameters
    {
        Camera* camera;
        int layer;
        bool castShadows;
        int reflectionProbeUsage;
        Transform* probeAnchor;
        const dynamic_array<Orvel::Material*>& splatMaterials;
        Orvel::Material* basemapMaterial;
    };

    TerrainRenderer(int terrainInstanceID, PPtr<TerrainData> terrainData, const Vector3f& position);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    /// Stored as m_Neighbors [3], [0], [1], [2].
    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);

    void RebuildNodes();
    void ReloadPrecomputedError();
    void ReloadBounds();

    // Addressing.
    int GetIndex(int x, int y, int level) const;
    int GetNodeCount() const { return (int)m_Quadtree.size(); }
    QuadTreeNode* GetNode(int x, int y, int level);
    QuadTreeNode* GetNodeAndRenderer(int x, int y, int level, TerrainRenderer*& renderer);
    int GetPatchCountX(int level) const { return 1 << (m_Levels - level); }
    int GetPatchCountY(int level) const { return 1 << (m_Levels - level); }
    /// Directions: 0 (x-1), 1 (x+1), 2 (y+1), 3 (y-1).
    QuadTreeNode* FindNeighbor(QuadTreeNode& node, int direction);
    QuadTreeNode* FindNeighborAndRenderer(QuadTreeNode& node, int direction, TerrainRenderer*& renderer);
    QuadTreeNode* FindChild(QuadTreeNode& node, int index);
    QuadTreeNode* FindParent(QuadTreeNode& node);
    const Vector3f& GetNodePosition(QuadTreeNode&) const { return m_Position; }
    /// Bit d set: open border or a neighbour drawn at the same level or finer.
    int CalculateEdgeMask(QuadTreeNode& node);

    // Level of detail.
    void RenderStep1(const Camera* camera, int maxLodLevel, float pixelError, float basemapDistance);
    void RenderStep2();
    void RecursiveCalculateLod(QuadTreeNode& node);
    void EnforceLodTransitions(QuadTreeNode& node);
    void ForceSplitParent(QuadTreeNode& node);
    void MarkChildVisibilityRecurse(QuadTreeNode& node, int mode);

    // Patch meshes.
    void RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage, Transform* probeAnchor,
                     const dynamic_array<Orvel::Material*>& splatMaterials, Orvel::Material* basemapMaterial);
    void RecursiveRenderMeshes(QuadTreeNode& node, Heightmap& heightmap, const QuadTreeNodeParameters& parameters);
    void BuildRenderer(QuadTreeNode& node, bool rebuildVertices, int edgeMask);
    void CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix, Orvel::Material* material,
                                    const QuadTreeNodeParameters& parameters);
    void RemoveMesh(QuadTreeNode& node);
    void RecursiveRemoveMeshes(QuadTreeNode& node);
    void CleanupMeshes();
    VertexStreamSource GetPatchVertexStream(int x, int y, int level, unsigned int* vertexCount);
    void ReclaimPatchVertexBuffer(GfxBuffer* buffer);
    GfxBuffer* GetPatchIndexBuffer(int edgeMask, unsigned int* indexCount);
    MeshVertexFormat* GetPatchMeshVertexFormat();
    void UnloadFromGfxDevice();
    void ReloadToGfxDevice() {}
    void ReloadAll();
    /// The finest patches as standalone meshes (the caller owns them), y outer, x inner.
    std::vector<Mesh*> GetMeshPatches();

    /// The patch layout: channels 0, 1, 3 and 4 (= 3) interleaved in stream 0.
    static void BuildPatchMeshStreams(StreamInfo* streams, ChannelInfo* channels);

    TerrainData* GetTerrainData() const;
    int GetLevels() const { return m_Levels; }
    QuadTreeNode& GetNodeAt(int index) { return m_Quadtree[(size_t)index]; }
    const Vector3f& GetPosition() const { return m_Position; }
    float GetDistanceScale() const { return m_DistanceScale; }
    int GetMaxLodLevel() const { return m_MaxLodLevel; }

    /// The node renderers of this renderer still alive (each leaves in its destructor).
    List<ListNode<QuadTreeNodeRenderer> >& GetLiveNodeRenderers() { return m_LiveNodeRenderers; }

    // Read by the heightmap's neighbour-aware sampling; lightmap fields written by the component.
    TerrainRenderer* m_Neighbors[4];
    PPtr<TerrainData> m_TerrainData;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;

private:
    void SetNodeDrawn(QuadTreeNode& node, float sqrDistance);
    void DetachNodeRenderers();
    void ReleaseAllBuffers();

    Vector3f m_Scale;
    std::vector<QuadTreeNode> m_Quadtree;
    int m_Levels;
    Vector3f m_Position;
    Vector3f m_CameraPosition;
    int m_MaxLodLevel;
    float m_DistanceScale;
    float m_SqrBasemapDistance;
    dynamic_array<GfxBuffer*> m_FreeVertexBuffers;
    struct PatchIndexBuffer
    {
        uint32_t indexCount;
        GfxBuffer* buffer;
    };
    PatchIndexBuffer m_PatchIndexBuffers[16];
    ChannelInfo m_PatchChannels[8];
    MeshVertexFormat* m_PatchVertexFormat;
    int m_PatchVertexStride;
    List<ListNode<QuadTreeNodeRenderer> > m_LiveNodeRenderers;
};

/// A new standalone mesh of one patch (hide flags 61, 289 vertices, the strip of mask 15).
Mesh* GetMeshForPatch(int x, int y, int level, Heightmap& heightmap, TerrainRenderer* renderer);

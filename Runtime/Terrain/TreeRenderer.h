#pragma once

// Draws the trees of one terrain for one camera: per-tree renderers for the
// mesh trees and the LOD-group trees, their LOD groups, wind records and light
// probes, and the partition of the mesh trees.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Trees/SpeedTreeWind.h"

class BillboardAsset;
class Camera;
class ImposterRenderTexture;
class LODGroup;
class ShaderPropertySheet;
class SpeedTreeWindAsset;
struct SpeedTreeLocalWind;
struct TreeBinaryTree;
class TreeIntermediateRenderer;

class TreeRenderer
{
public:
    enum
    {
        kMaxTreesPerLeaf = 500,
        /// Four 16-bit-indexed vertices per billboard.
        kMaxBillboardsPerMesh = 65536 / 4
    };

    struct PrototypeRenderer
    {
        int renderer = 0;
        Matrix4x4f localMatrix;
        uint32_t lodMask = 0;
    };

    struct PrototypeInfo
    {
        Mesh* mesh = nullptr;
        std::vector<PrototypeRenderer> renderers;
        int windAssetID = 0;
        SpeedTreeWindAsset* windAsset = nullptr;
        int billboardAssetID = 0;
        BillboardAsset* billboardAsset = nullptr;
    };

    /// The wind of one LOD-group tree whose prototype has a wind asset.
    struct LODTreeInstanceData
    {
        enum
        {
            kComputedThisPass = 1,
            kHasLiveWind = 2
        };
        uint16_t flags = 0;
        uint16_t prototypeIndex = 0;
        AABB bounds;
        SpeedTreeWindAsset* windAsset = nullptr;
        SpeedTreeLocalWind* localWind = nullptr;
        SpeedTreeWindTimes windTimes;
        ShaderPropertySheet* meshWindProperties = nullptr;
        ShaderPropertySheet* billboardWindProperties = nullptr;
    };

    /// What the per-tree renderers receive from ComputeWindProperties.
    struct WindQuery
    {
        ShaderPropertySheet* properties = nullptr;
        bool active = false;
        float time = 0.0f;
    };

    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    /// The tree was just appended to the database.
    void InjectTree(const TreeInstance& instance);
    /// The database already removed them: the renderers are rebuilt at the next render.
    void RemoveTrees(const Vector3f& position, float radius, int prototypeIndex);
    void ReloadTrees() { ReloadTrees(kMaxTreesPerLeaf); }
    void ReloadTrees(int maxTreesPerLeaf);
    /// An existing tree changed scale, rotation or colour.
    void TreeUpdated(int instanceIndex);

    Vector3f GetTreePosition(const TreeInstance& instance) const;
    /// The prototype bounds scaled by (widthScale, heightScale, widthScale), not moved.
    AABB GetTreeBounds(const TreeInstance& instance) const;

    void UpdateProbeIndex(int probeSetOffset, int probeSetSize);

    void CollectTreeRenderers(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds);
    void WillRenderTrees(const IndexList& visible, const SceneNode* nodes, dynamic_array<bool>& done);
    WindQuery ComputeWindProperties(int windDataIndex, bool billboard);

    /// Brings the renderers up to date for a render of camera in layer.
    void Render(Camera& camera, const LightManager::Lights& lights, float treeDistance, float billboardDistance,
                float crossFadeLength, int maximumFullLODCount, int layer);
    /// Only the LOD-group settings and layer step of a render.
    void RenderLODTrees(Camera& camera, int layer);

    TreeDatabase* GetDatabase() const { return m_Database; }
    int GetLayer() const { return m_Layer; }
    LODGroupManager& GetLODGroupManager() { return m_LODGroupManager; }
    bool AreRenderersDirty() const { return m_RenderersDirty; }
    TreeBinaryTree* GetTreeBinaryTree() const { return m_TreeBinaryTree.get(); }
    Orvel::Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const dynamic_array<int>& GetInstanceRendererIndex() const { return m_InstanceRendererIndex; }
    const dynamic_array<SceneNode>& GetMeshTreeNodes() const { return m_MeshTreeNodes; }
    const dynamic_array<AABB>& GetMeshTreeBounds() const { return m_MeshTreeBounds; }
    const dynamic_array<SceneNode>& GetLODTreeNodes() const { return m_LODTreeNodes; }
    const dynamic_array<AABB>& GetLODTreeBounds() const { return m_LODTreeBounds; }
    const dynamic_array<LODTreeInstanceData>& GetLODTreeData() const { return m_LODTreeData; }
    const std::vector<PrototypeInfo>& GetPrototypeInfos() const { return m_PrototypeInfos; }
    dynamic_array<unsigned long>& GetMeshTrees() { return m_MeshTrees; }
    const ForwardLinearAllocator& GetRendererAllocator() const { return m_RendererAllocator; }
    const dynamic_array<TreeBinaryTree*>& GetBatches() const { return m_Batches; }
    Mesh* GetCloseBillboardMesh() const { return m_CloseBillboardMesh; }
    const ShaderPropertySheet& GetBillboardProperties() const { return *m_BillboardProperties; }
    ImposterRenderTexture* GetImposterTexture() const { return m_ImposterTexture.get(); }

    /// Four billboard vertices per tree (at most kMaxBillboardsPerMesh), their bounds, and with
    /// withIndices two triangles per tree in list order.
    void GenerateBillboardMesh(Mesh& mesh, const dynamic_array<unsigned long>& instances, bool withIndices) const;

private:
    void PopulateRenderers();
    void ClearRenderers();
    void InitializePrototypeInfos();
    void CreateMeshTreeRendererForTree(int index);
    void CreateLODRenderersForTree(int index, LODGroup& group);
    void PrepareWindRecord(LODTreeInstanceData& record);
    void AssignLightProbe(BaseRenderer& renderer, int instanceIndex) const;
    void RefreshAssetPointers();
    LODGroup* ResolveLODGroup(const TreeDatabase::Prototype& prototype) const;
    float LODGroupWorldSize(const TreeInstance& instance, const LODGroup& group) const;
    bool IsTreeDisabled(const TreeInstance& instance) const;
    void RebuildPartition(int maxTreesPerLeaf);
    /// Sorts the partition's trees by distance: near mesh trees into m_MeshTrees, straddling ones into closeBillboards.
    void RenderRecurse(TreeBinaryTree* node, const Plane* frustum, dynamic_array<unsigned long>& closeBillboards,
                       const Vector3f& cameraPosition, float fadeEndSqr, float maxSqr);
    /// Marks the leaf's batch mesh used by this render, building it when it has none.
    void RenderBatch(TreeBinaryTree& leaf, float sqrDistance);
    /// Rewrites the leaf mesh's indices to draw its trees along the sort direction of its camera cell.
    void SortBatchIndices(TreeBinaryTree& leaf);
    /// The billboard material's camera axes, position and distances of this render.
    void UpdateShaderProps(const Camera& camera, float treeDistance);
    void DestroyBatchMesh(TreeBinaryTree& leaf);
    void DrawBillboardMesh(Camera& camera, Mesh* mesh, int layer);
    bool ImpostersSupported() const;
    /// The near mesh trees' bend, tint, scale, squash and wind.
    void UpdateMeshTrees(const Camera& camera, float fadeEnd, float crossFade, int layer);

    TreeDatabase* m_Database;
    Orvel::Material* m_BillboardMaterial;
    ShaderPropertySheet* m_BillboardProperties;
    Vector3f m_TerrainSize;
    int m_Layer;
    Vector3f m_TerrainPosition;
    std::unique_ptr<TreeBinaryTree> m_TreeBinaryTree;
    dynamic_array<unsigned long> m_MeshTrees;
    dynamic_array<TreeBinaryTree*> m_Batches;
    std::unique_ptr<ImposterRenderTexture> m_ImposterTexture;
    Mesh* m_CloseBillboardMesh;
    int m_ColorSpace;
    ForwardLinearAllocator m_RendererAllocator;
    bool m_RenderersDirty;
    dynamic_array<int> m_InstanceRendererIndex;
    dynamic_array<SceneNode> m_MeshTreeNodes;
    dynamic_array<AABB> m_MeshTreeBounds;
    int m_ProbeSetOffset;
    int m_ProbeSetSize;
    LODGroupManager m_LODGroupManager;
    std::vector<PrototypeInfo> m_PrototypeInfos;
    dynamic_array<LODTreeInstanceData> m_LODTreeData;
    dynamic_array<SceneNode> m_LODTreeNodes;
    dynamic_array<AABB> m_LODTreeBounds;
};

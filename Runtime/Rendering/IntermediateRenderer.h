#pragma once

// The renderers without a game object that live for one frame: meshes drawn
// from code and the batches of canvases (their base is in Renderers/). Each
// sits in one list, a camera's (drawn by that camera only) or the renderer
// scene's (drawn by every camera that renders afterwards in the frame); the
// list owns and destroys them.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Camera;
class GfxBuffer;
class Mesh;
class MemoryPool;
class VertexDeclaration;

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override = default;

    /// Links into the mesh's users; an out-of-range submesh index becomes 0 (a null mesh keeps it).
    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Orvel::Material> material,
                    int layer, ShadowCastingMode castShadows, bool receiveShadows, int subMeshIndex);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels);
    int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag) override;
    bool AllowsBatching() const override { return m_Mesh != nullptr; }
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    Mesh* GetMesh() const override { return m_Mesh; }
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    static MemoryPool* s_Pool;

private:
    Mesh* m_Mesh = nullptr;
    int m_SubMeshIndex = 0;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer
{
public:
    /// One draw of the batch with its own properties (null for none).
    struct SubBatch
    {
        DrawBuffersRange range;
        const ShaderPropertySheet* properties;
    };

    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override = default;

    void Initialize(GfxBuffer* vertexBuffer, VertexDeclaration* declaration, uint32_t stride, GfxBuffer* indexBuffer,
                    const Matrix4x4f& matrix, uint16_t sortingPriority, const AABB& localBounds,
                    PPtr<Orvel::Material> material, int layer, ShadowCastingMode castShadows, bool receiveShadows);
    void AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetDistanceSortPriority() const override { return m_SortingPriority; }
    /// Frees the sub-batches: the batch draws nothing more.
    void OnAssetDeleted() override { m_SubBatches.clear_dealloc(); }
    const dynamic_array<SubBatch>& GetSubBatches() const { return m_SubBatches; }

    static void* operator new(size_t size);
    static void operator delete(void* block);
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    static MemoryPool* s_Pool;

private:
    uint16_t m_SortingPriority = 0;
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_Stride = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    dynamic_array<SubBatch> m_SubBatches;
};

/// A list of intermediate renderers with the scene nodes and world bounds that
/// culling reads; it owns the renderers.
class IntermediateRenderers
{
public:
    explicit IntermediateRenderers(MemLabelIdentifier label = kMemRenderer);
    ~IntermediateRenderers();
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    /// Appends the renderer's scene node and world bounds.
    void Add(IntermediateRenderer* renderer);
    /// Destroys the renderers from startIndex on and shrinks both arrays to startIndex.
    void Clear(uint64_t startIndex);

    const AABB* GetBoundingBoxes() const { return m_BoundingBoxes.data(); }
    const SceneNode* GetSceneNodes() const { return m_SceneNodes.data(); }
    size_t GetSceneNodeCount() const { return m_SceneNodes.size(); }

private:
    dynamic_array<SceneNode> m_SceneNodes;
    dynamic_array<AABB> m_BoundingBoxes;
};

/// A pooled mesh renderer for one frame, in camera's list (null: the renderer scene's).
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& bounds,
                                                      PPtr<Orvel::Material> material, int layer,
                                                      ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
/// The same with the mesh's local bounds (a zero box for a null mesh).
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                      PPtr<Orvel::Material> material, int layer,
                                                      ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
/// A pooled canvas batch for one frame; the caller adds its sub-batches.
CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(GfxBuffer* vertexBuffer,
                                                               VertexDeclaration* declaration, uint32_t stride,
                                                               GfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                               uint16_t sortingPriority, const AABB& bounds,
                                                               PPtr<Orvel::Material> material, int layer,
                                                               ShadowCastingMode castShadows, bool receiveShadows,
                                                               Camera* camera);
/// Adds a renderer the caller built to camera's list (null: the renderer scene's).
void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera);

#pragma once

// The renderer component that draws a mesh (class 23): the mesh filter pushes
// the mesh reference in; the renderer keeps the resolved mesh as a user of it
// and turns it into render nodes, draws and bounds.

#include <cstdint>
#include <vector>

#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Renderer.h"

class ChannelAssigns;
class GarbageCollectorThreadState;
class GfxBuffer;
class RenderNodeQueue;
struct RenderMultipleMeshData;
class Mesh;
class SharedMeshData;
class SharedMeshRenderingData;

/// What a mesh node's draw callbacks read: references to the mesh's (and the
/// additional-streams mesh's) thread-shared payload and device buffers.
struct MeshRenderingData
{
    SharedMeshData* sharedData;
    SharedMeshData* additionalSharedData;
    SharedMeshRenderingData* renderingData;
    SharedMeshRenderingData* additionalRenderingData;
    int32_t instanceID;
    GfxBuffer* overrideVertexBuffer;

    /// Takes one reference on each payload and device copy.
    void Init(Mesh& mesh, Mesh* additional, int instanceID, GfxBuffer* overrideVertexBuffer);
    /// Drops the references Init took (the optional ones only when present).
    void Release();
    /// The node form of Mesh::GetMeshBuffers: the device copies' streams, then
    /// default streams unless appendOnly; false when there is nothing to draw.
    bool ExtractMeshBuffers(uint32_t channelMask, MeshBuffers& buffers, bool appendOnly = false) const;
};

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    /// The three mesh message handlers.
    static void InitializeClass();
    /// For the unused-asset collection: marks the materials, the probe anchor
    /// and the additional vertex streams, none of them loaded on the way.
    void MarkDependencies(GarbageCollectorThreadState& state);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetMeshUsedForRendering() const { return m_CachedMesh; }
    /// Resolves the shared reference; a change leaves the static batch and dirties the bounds.
    void UpdateCachedMesh();
    Mesh* GetAdditionalVertexStreams() const;
    PPtr<Mesh> GetAdditionalVertexStreamsPPtr() const
    {
        return m_Rare != nullptr ? m_Rare->additionalVertexStreams : PPtr<Mesh>();
    }
    void SetAdditionalVertexStreams(Mesh* mesh);
    void DidModifyMeshBounds();
    void DidModifyMesh();
    void DidDeleteMesh() { m_CachedMesh = nullptr; }
    void SetBatchingDisabled(bool disabled) { m_BatchingDisabled = disabled; }

    bool AllowsBatching() const override { return !m_BatchingDisabled; }
    int GetStaticBatchIndex() const override { return GetMeshStaticBatchIndex(); }
    int GetMeshStaticBatchIndex() const;
    uint32_t GetMeshIDSmall() const override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels) override;
    int AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag) override;
    void UpdateLocalAABB() override;

    /// Nodes for renderers [start, end) (all mesh renderers); a null array passes -1.
    static void BatchConvertRenderers(RenderNodeQueue& queue, unsigned start, unsigned end,
                                      BaseRenderer** renderers, const int* callerValues1,
                                      const int* callerValues2, const int* tags);
    /// The local bounds of mesh as drawn by renderer (sub-meshes when statically batched).
    static void CalculateLocalAABB(AABB& out, const MeshRenderer& renderer, const Mesh& mesh);

private:
    int AddMeshNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag);

    ListNode<Object> m_MeshNode;
    Mesh* m_CachedMesh;
    PPtr<Mesh> m_Mesh;
    bool m_BatchingDisabled;
};

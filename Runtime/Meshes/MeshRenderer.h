#pragma once

// The renderer component that draws a mesh (class 23): the mesh filter pushes
// the mesh reference in; the renderer keeps the resolved mesh as a user of it
// and turns it into render nodes, draws and bounds.

#include <cstdint>
#include <vector>

#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Renderer.h"

class ChannelAssigns;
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

    /// Takes one reference on each payload (and device buffers, once meshes have them).
    void Init(Mesh& mesh, Mesh* additional, int instanceID, GfxBuffer* overrideVertexBuffer);
    /// Drops the references Init took.
    void Release();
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

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    Mesh* GetMeshUsedForRendering() const { return m_CachedMesh; }
    /// Resolves the shared reference; a change leaves the static batch and dirties the bounds.
    void UpdateCachedMesh();
    Mesh* GetAdditionalVertexStreams() const;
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
    PPtr<Mesh> m_AdditionalVertexStreams;
    bool m_BatchingDisabled;
};

namespace DrawUtil
{
/// Draws sub-mesh min(subsetIndex, sub-mesh count - 1) of mesh with the additional
/// streams. Meshes have no device buffers yet: this records the call only.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex, int instanceID, Mesh* additional);
/// The sub-meshes DrawMeshRaw was asked to draw, in order (what a device would draw).
std::vector<int>& GetDrawMeshRawRecord();
/// The node-queue form: draws one sub-set of a mesh node.
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, uint32_t nodeIndex, const ChannelAssigns& channels,
                              int subsetIndex);
/// Releases the node's MeshRenderingData references.
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, uint32_t nodeIndex);
}

/// Draws a batch of mesh nodes in one go. Least form until meshes have device
/// buffers: nothing is drawn.
void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                          const ChannelAssigns& channels);

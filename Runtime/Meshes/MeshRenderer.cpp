/*
 * Keeps a renderer attached to its mesh and turns the pair into draws, queue nodes and bounds.
 * UpdateCachedMesh is the hub: it resolves the mesh reference, stores the raw pointer that drawing
 * and bounds read, and links the renderer into the mesh's user list. Mesh messages then come back
 * through the static handlers to dirty the bounds or drop the pointer. For queued drawing,
 * AddMeshNode uploads dirty meshes and stores a MeshRenderingData in the queue, whose references
 * keep the shared data alive until Release.
 */
#include "Runtime/Meshes/MeshRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

// ---------------------------------------------------------------------------
// MeshRenderingData

void MeshRenderingData::Init(Mesh& mesh, Mesh* additional, int id, GfxBuffer* overrideBuffer)
{
    // Assigns all the fields without looking at their old values, so it can run on freshly
    // reserved queue bytes. For the same reason a second Init without a Release between them would
    // lose the first set of references.
    sharedData = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireSharedMeshRenderingData();
    additionalSharedData = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    additionalRenderingData = additional != nullptr ? additional->AcquireSharedMeshRenderingData() : nullptr;
    instanceID = id;
    overrideVertexBuffer = overrideBuffer;
}

void MeshRenderingData::Release()
{
    if (sharedData != nullptr)
        sharedData->Release();
    if (additionalSharedData != nullptr)
        additionalSharedData->Release();
    if (renderingData != nullptr)
        renderingData->Release();
    if (additionalRenderingData != nullptr)
        additionalRenderingData->Release();
    // With the pointers cleared, a repeated Release does nothing. The override buffer is left out
    // because Init takes no reference on it.
    sharedData = nullptr;
    additionalSharedData = nullptr;
    renderingData = nullptr;
    additionalRenderingData = nullptr;
}

bool MeshRenderingData::ExtractMeshBuffers(uint32_t channelMask, MeshBuffers& buffers, bool appendOnly) const
{
    const uint32_t vertexCount = sharedData != nullptr ? sharedData->m_VertexData.GetVertexCount() : 0;
    // With no device format or no vertices the output is reset even for appendOnly, so the caller
    // also loses streams it had gathered before.
    if (renderingData == nullptr || renderingData->m_VertexFormat == nullptr || vertexCount == 0)
    {
        buffers = MeshBuffers();
        return false;
    }
    // An appending call keeps the caller's index buffer and existing streams; a full call starts
    // the stream count again from zero.
    if (!appendOnly)
    {
        buffers.indexBuffer = renderingData->m_GfxIndexBuffer;
        buffers.vertexBufferCount = 0;
    }
    AppendVertexStreams(buffers, *renderingData);
    // A buffer of vertices made elsewhere (skinned or deformed) replaces the first stream.
    if (overrideVertexBuffer != nullptr && buffers.vertexBufferCount > 0)
        buffers.vertexBuffers[0].buffer = overrideVertexBuffer;
    // The mask collects what the real streams supply. The additional mesh's channels join it only
    // if at least one of its streams was appended, so that a channel without a buffer is not
    // counted as present.
    uint32_t available = sharedData->m_VertexData.GetChannelMask();
    const MeshVertexFormat* additionalFormat = nullptr;
    if (additionalRenderingData != nullptr && additionalRenderingData->m_VertexFormat != nullptr &&
        AppendVertexStreams(buffers, *additionalRenderingData) > 0)
    {
        available |= additionalSharedData != nullptr ? additionalSharedData->m_VertexData.GetChannelMask() : 0u;
        additionalFormat = additionalRenderingData->m_VertexFormat;
    }
    if (!appendOnly)
    {
        AddDefaultStreamsToMeshBuffers(GetGfxDevice(), buffers, vertexCount, channelMask, available);
        // The additional format is null unless its streams were appended, which keeps the
        // declaration in step with the buffers that are bound.
        buffers.vertexDecl = renderingData->m_VertexFormat->GetVertexDeclaration(channelMask, additionalFormat);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexBufferCount > 0;
}

// ---------------------------------------------------------------------------
// MeshRenderer

namespace
{
// The message system hands over an Object pointer as void, so the cast goes back through Object
// first; casting straight to MeshRenderer would skip any base-class pointer adjustment.
MeshRenderer* AsMeshRenderer(void* receiver)
{
    return static_cast<MeshRenderer*>(static_cast<Object*>(receiver));
}

void OnDidModifyMeshBounds(void* receiver, int, MessageData&)
{
    AsMeshRenderer(receiver)->DidModifyMeshBounds();
}

void OnDidModifyMesh(void* receiver, int, MessageData&)
{
    AsMeshRenderer(receiver)->DidModifyMesh();
}

void OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    // Clears only the raw pointer. The reference in m_Mesh stays, so a later UpdateCachedMesh can
    // resolve it again.
    AsMeshRenderer(receiver)->DidDeleteMesh();
}

// An instance ID of 0 means no mesh and returns null without trying to resolve the reference.
Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    return reference.GetInstanceID() != 0 ? static_cast<Mesh*>(reference) : nullptr;
}
}

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererMesh, label, mode)
    , m_MeshNode(this)
    , m_CachedMesh(nullptr)
    , m_BatchingDisabled(false)
{
    // The local bounds are the mesh's (or its sub-meshes' for the slots), and
    // a new mesh, a modified one and new slots all call BoundsChanged.
    m_LocalBoundsIgnoreTransform = true;
}

MeshRenderer::~MeshRenderer()
{
    // The list node is a member of this renderer, so it has to leave the mesh's user list before
    // its memory goes away.
    m_MeshNode.RemoveFromList();
}

namespace
{
void MarkMeshRendererFields(Object& object, GarbageCollectorThreadState& state)
{
    static_cast<MeshRenderer&>(object).MarkDependencies(state);
}
}

void MeshRenderer::MarkDependencies(GarbageCollectorThreadState& state)
{
    for (int i = 0; i < GetMaterialCount(); ++i)
        MarkInstanceIDAsRoot(GetMaterial(i).GetInstanceID(), state);
    MarkInstanceIDAsRoot(GetProbeAnchor().GetInstanceID(), state);
    MarkInstanceIDAsRoot(GetAdditionalVertexStreamsPPtr().GetInstanceID(), state);
}

void MeshRenderer::InitializeClass()
{
    const int classID = ClassTraits_MeshRenderer::kClassID;
    RegisterGarbageCollectorMarkFields(classID, &MarkMeshRendererFields);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyBounds, &OnDidModifyMeshBounds, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyMesh, &OnDidModifyMesh, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteMesh, &OnDidDeleteMesh, 0);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A renderer without the rare block stores no extra streams.
    RareFields standIn(GetMemoryLabel());
    RareFields& rare = m_Rare != nullptr ? *m_Rare : standIn;
    transfer.Transfer(rare.additionalVertexStreams, "m_AdditionalVertexStreams", (TransferMetaFlags)1);
    if (&rare == &standIn)
        AdoptRareFields(standIn);
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::MainThreadCleanup()
{
    m_MeshNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

// Compares resolved pointers, not references, so setting the same mesh again leaves the batch,
// bounds and user list untouched.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_Mesh);
    if (mesh == m_CachedMesh)
        return;
    // Subset indices describe sub-meshes of the old mesh and mean nothing for another one. When no
    // mesh was cached, as on the first resolve after loading, they are kept, so a loaded static
    // batch survives.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    // The pointer changes before the bounds are dirtied, because UpdateLocalAABB reads it to
    // compute the new box.
    m_CachedMesh = mesh;
    m_TransformDirty = true;
    BoundsChanged();
    // Unlinking comes first since the single node can belong to one mesh's list at a time. With a
    // null mesh it simply stays unlinked.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddObjectUser(m_MeshNode);
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const
{
    return ResolveMesh(GetAdditionalVertexStreamsPPtr());
}

void MeshRenderer::SetAdditionalVertexStreams(Mesh* mesh)
{
    // Clearing the streams of a renderer without the rare block has nothing to do, and skipping it
    // avoids creating a block just to hold an empty reference.
    if (mesh != nullptr || m_Rare != nullptr)
        GetRareFields().additionalVertexStreams = PPtr<Mesh>(mesh);
}

void MeshRenderer::DidModifyMeshBounds()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::DidModifyMesh()
{
    m_TransformDirty = true;
    BoundsChanged();
}

// Renderers batched into the same combined mesh return the same instance ID; 0 stands for no mesh
// or no static batch.
int MeshRenderer::GetMeshStaticBatchIndex() const
{
    return m_CachedMesh != nullptr && GetSubsetIndexCount() != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

uint32_t MeshRenderer::GetMeshIDSmall() const
{
    return m_CachedMesh != nullptr ? m_CachedMesh->GetMeshID() : 0;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_CachedMesh, subsetIndex, GetInstanceID(), GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels, true);
}

int MeshRenderer::AddMeshNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    Mesh* mesh = m_CachedMesh;
    // Returns before the queue is touched, so -1 means that no node was added.
    if (mesh == nullptr)
        return -1;
    // The node keeps the device copy as it is now: upload what is dirty first.
    if (mesh->GetIsReadable() && (mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)))
        mesh->CreateMesh();
    Mesh* additional = GetAdditionalVertexStreams();
    if (additional != nullptr && additional->GetIsReadable() &&
        (additional->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)))
        additional->CreateMesh();
    // The payload is addressed by its offset and the node is fetched by index after the
    // reservation, so no pointer into the queue is held across a call that may grow it.
    const int index = BaseRenderer::FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
    const uint32_t offset = queue.ReserveBytes(sizeof(MeshRenderingData));
    RenderNodeQueue::Node& node = queue.GetNode((uint32_t)index);
    node.rendererType = kRendererMesh;
    node.meshSmallID = mesh->GetMeshID();
    node.staticBatchIndex = GetSubsetIndexCount() == 0 ? 0u : (uint32_t)mesh->GetInstanceID();
    node.customDataOffset = (int32_t)offset;
    // Init's references outlive this call. The node carries a cleanup callback beside the draw
    // callback so that they can be dropped once the node is done with.
    queue.GetData<MeshRenderingData>(offset)->Init(*mesh, additional, GetInstanceID(), nullptr);
    node.drawCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}

int MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    return AddMeshNode(queue, callerValue1, callerValue2, tag);
}

// The arrays are indexed by the renderer's own position, not relative to start: a range of 4 to 6
// reads entries 4 and 5 of each. A renderer without a mesh adds no node, so the queue may gain
// fewer nodes than the range is long.
void MeshRenderer::BatchConvertRenderers(RenderNodeQueue& queue, unsigned start, unsigned end,
                                         BaseRenderer** renderers, const int* callerValues1,
                                         const int* callerValues2, const int* tags)
{
    for (unsigned i = start; i < end; ++i)
    {
        MeshRenderer& renderer = static_cast<MeshRenderer&>(*renderers[i]);
        renderer.AddMeshNode(queue, callerValues1 != nullptr ? callerValues1[i] : -1,
                             callerValues2 != nullptr ? callerValues2[i] : -1, tags != nullptr ? tags[i] : -1);
    }
}

void MeshRenderer::UpdateLocalAABB()
{
    if (m_CachedMesh != nullptr)
        CalculateLocalAABB(m_TransformInfo.localAABB, *this, *m_CachedMesh);
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

// Without subset indices the whole mesh's box is used. Otherwise each material slot names one
// sub-mesh of the combined mesh, and the result encloses just those, not the geometry of the other
// renderers in the batch.
void MeshRenderer::CalculateLocalAABB(AABB& out, const MeshRenderer& renderer, const Mesh& mesh)
{
    if (renderer.GetSubsetIndexCount() == 0)
    {
        out = mesh.GetLocalAABB();
        return;
    }
    const unsigned subMeshCount = mesh.GetSubMeshCount();
    // Returns false and leaves box alone when the slot's sub-mesh does not exist, so callers must
    // check the result before reading box.
    auto subMeshBox = [&](int slot, AABB& box) {
        const int subMesh = renderer.GetSubsetIndex(slot);
        if (subMesh < 0 || (unsigned)subMesh >= subMeshCount)
            return false;
        box = mesh.GetSubMeshFast((unsigned)subMesh).localAABB;
        return true;
    };
    const int materials = renderer.GetMaterialCount();
    AABB box;
    // One slot needs no merging, so its box is copied as it is, without the rounding of a trip
    // through corners and back.
    if (materials == 1)
    {
        out = subMeshBox(0, box) ? box : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // Starting from inverted infinities lets the first valid box set both corners. If none did,
    // the centre would be infinity minus infinity, which is not a number, hence the flag.
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf);
    Vector3f maximum(-inf, -inf, -inf);
    bool any = false;
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        if (!subMeshBox(i, box))
            continue;
        any = true;
        const Vector3f low = box.GetCenter() - box.GetExtent();
        const Vector3f high = box.GetCenter() + box.GetExtent();
        minimum = Vector3f(std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z));
        maximum = Vector3f(std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z));
    }
    // No material (or no valid sub-mesh): zero bounds rather than an inverted box.
    if (!any)
    {
        out = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    // Back from corners to centre and half size: boxes spanning 0 to 2 and 4 to 6 on x merge to 0
    // to 6, giving centre 3 and extent 3.
    out = AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
}

IMPLEMENT_OBJECT_CLASS(MeshRenderer, MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

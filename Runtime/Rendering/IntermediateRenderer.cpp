/*
 * Makes renderers that have no game object, each drawing one submesh or a run of canvas
 * sub-batches, and hands them to a list that owns them. The Add functions allocate from the
 * class's pool, initialise the renderer and only then append it, because the list copies its layer
 * and world bounds at that moment. A mesh is drawn directly through Render or through a queue node
 * filled by AddAsRenderNode; a canvas batch overrides only Render. Clearing a list deletes its
 * renderers, which returns their blocks to the pools.
 */
#include "Runtime/Rendering/IntermediateRenderer.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
/// Mesh nodes drawn together, their property sheets copied per draw.
void DrawSeveralMeshNodes(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                          const ChannelAssigns& channels)
{
    RenderMultipleMeshes(queue, data, channels, false);
}
}

// ---------------------------------------------------------------------------
// Pools

namespace
{
const int kPoolBubbleSize = 65536;

/// The pool of one renderer class, made on first use or at start-up.
void CreatePool(MemoryPool*& pool, const char* name, size_t blockSize)
{
    // Start-up and every operator new come through here, so an existing pool has to be kept:
    // blocks may already be in use from it.
    if (pool == nullptr)
        pool = ORVEL_NEW(MemoryPool, kMemPoolAlloc)(true, name, (int)blockSize, kPoolBubbleSize, kMemPoolAlloc, 16);
}

void DestroyPool(MemoryPool*& pool)
{
    if (pool != nullptr)
        ORVEL_DELETE(pool, kMemPoolAlloc);
    // Null lets a later CreatePool make a new pool and turns ReturnToPool into a no-op.
    pool = nullptr;
}

void ReturnToPool(MemoryPool* pool, void* block)
{
    if (pool != nullptr)
        pool->Deallocate(block);
}

RegisterRuntimeInitializeAndCleanup s_MeshIntermediatePool(&MeshIntermediateRenderer::StaticInitialize,
                                                           &MeshIntermediateRenderer::StaticDestroy);
RegisterRuntimeInitializeAndCleanup s_CanvasIntermediatePool(&CanvasBatchIntermediateRenderer::StaticInitialize,
                                                             &CanvasBatchIntermediateRenderer::StaticDestroy);
}

// Constant-initialised, so the pointer is already null before any dynamic initialiser in the
// program can allocate a renderer.
MemoryPool* MeshIntermediateRenderer::s_Pool = nullptr;
MemoryPool* CanvasBatchIntermediateRenderer::s_Pool = nullptr;

void MeshIntermediateRenderer::StaticInitialize(void*)
{
    CreatePool(s_Pool, "MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer));
}

void MeshIntermediateRenderer::StaticDestroy(void*)
{
    DestroyPool(s_Pool);
}

void* MeshIntermediateRenderer::operator new(size_t size)
{
    // Covers an allocation made before the start-up callback has run; afterwards this costs one
    // null check.
    StaticInitialize(nullptr);
    return s_Pool->Allocate(size);
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    ReturnToPool(s_Pool, block);
}

void CanvasBatchIntermediateRenderer::StaticInitialize(void*)
{
    CreatePool(s_Pool, "CanvasBatchIntermediateRenderer", sizeof(CanvasBatchIntermediateRenderer));
}

void CanvasBatchIntermediateRenderer::StaticDestroy(void*)
{
    DestroyPool(s_Pool);
}

void* CanvasBatchIntermediateRenderer::operator new(size_t size)
{
    StaticInitialize(nullptr);
    return s_Pool->Allocate(size);
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    ReturnToPool(s_Pool, block);
}

// ---------------------------------------------------------------------------
// MeshIntermediateRenderer

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Orvel::Material> material, int layer, ShadowCastingMode castShadows,
                                          bool receiveShadows, int subMeshIndex)
{
    // Leaves the users of a mesh from an earlier Initialize; with a null mesh the renderer then
    // stays unlinked.
    m_UserNode.RemoveFromList();
    m_Mesh = mesh;
    if (mesh != nullptr)
    {
        mesh->GetIntermediateUsers().Add(*this);
        // With 3 submeshes, 0 to 2 are kept while -1 and 3 become 0.
        if (subMeshIndex < 0 || subMeshIndex >= (int)mesh->GetSubMeshCount())
            subMeshIndex = 0;
    }
    m_SubMeshIndex = subMeshIndex;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    // The subset argument is ignored, since this renderer stands for the one submesh chosen in
    // Initialize.
    RenderSubMesh(m_SubMeshIndex, channels);
}

void MeshIntermediateRenderer::RenderSubMesh(int subMeshIndex, const ChannelAssigns& channels)
{
    // The mesh is null if Initialize got none or OnAssetDeleted cleared it; the renderer then
    // stays in its list but draws nothing.
    if (m_Mesh == nullptr)
        return;
    // The properties have to reach the device before the draw that uses them.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesCopied(*m_CustomProperties);
    DrawUtil::DrawMeshRaw(channels, *m_Mesh, subMeshIndex, m_Mesh->GetInstanceID(), nullptr);
}

int MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, int callerValue1, int callerValue2, int tag)
{
    // Tested before anything is added, so a renderer without a mesh leaves the queue untouched and
    // -1 tells the caller there is no node.
    if (m_Mesh == nullptr)
        return -1;
    // The base node carries exactly one material (GetMaterialCount) whose sub-set
    // is the submesh index (GetSubsetIndex).
    const int index = BaseRenderer::FlattenToRenderQueue(queue, *this, callerValue1, callerValue2, tag);
    // The node stores the offset of its mesh data rather than a pointer, so it does not depend on
    // where the queue keeps its bytes.
    const uint32_t offset = queue.ReserveBytes(sizeof(MeshRenderingData));
    RenderNodeQueue::Node& node = queue.GetNode((uint32_t)index);
    node.meshSmallID = m_Mesh->GetMeshID();
    node.customDataOffset = (int32_t)offset;
    queue.GetData<MeshRenderingData>(offset)->Init(*m_Mesh, nullptr, m_Mesh->GetInstanceID(), nullptr);
    // The callbacks are plain functions with no renderer to call into: DrawSeveralMeshNodes gets
    // just the queue, the batch data and the channels. What they need from the mesh is therefore
    // stored with the node above.
    node.drawCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.drawSeveralCallback = &DrawSeveralMeshNodes;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}

// Draws from data alone; this object's own mesh, submesh and custom properties are not read here.
void MeshIntermediateRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    RenderMultipleMeshes(data, channels, false);
}

// ---------------------------------------------------------------------------
// CanvasBatchIntermediateRenderer

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_SubBatches(kMemDynamicArray)
{
}

// Keeps plain pointers to the buffers and the declaration and never frees them, so they must stay
// alive until the last Render. Sub-batches from an earlier use are not cleared here.
void CanvasBatchIntermediateRenderer::Initialize(GfxBuffer* vertexBuffer, VertexDeclaration* declaration,
                                                 uint32_t stride, GfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                 uint16_t sortingPriority, const AABB& localBounds,
                                                 PPtr<Orvel::Material> material, int layer,
                                                 ShadowCastingMode castShadows, bool receiveShadows)
{
    m_VertexBuffer = vertexBuffer;
    m_VertexDeclaration = declaration;
    m_Stride = stride;
    m_IndexBuffer = indexBuffer;
    m_SortingPriority = sortingPriority;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties)
{
    // The range is copied but the property sheet is kept by pointer, so the sheet must outlive the
    // drawing.
    m_SubBatches.push_back(SubBatch{ range, properties });
}

void CanvasBatchIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream = { m_VertexBuffer, m_Stride, 0 };
    // Sub-batches are drawn in the order they were added and share the buffers, stride and
    // declaration; just the range and properties change. With none added, nothing is drawn.
    for (const SubBatch& batch : m_SubBatches)
    {
        if (batch.properties != nullptr)
            device.SetShaderPropertiesShared(*batch.properties);
        device.DrawBuffers(m_IndexBuffer, &stream, 1, &batch.range, 1, m_VertexDeclaration, channels);
    }
}

// ---------------------------------------------------------------------------
// IntermediateRenderers

IntermediateRenderers::IntermediateRenderers(MemLabelIdentifier label) : m_SceneNodes(MemLabel(label)), m_BoundingBoxes(MemLabel(label))
{
}

IntermediateRenderers::~IntermediateRenderers()
{
    Clear(0);
}

// Takes ownership, so a renderer may be added once and to one list only, or it would be deleted
// twice. It must be initialised already: layer and bounds are copied here, and later changes to
// the renderer do not reach the list.
void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = (uint32_t)renderer->GetLayer();
    m_SceneNodes.push_back(node);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    // Both arrays grow together, so index i means the same renderer in each.
    m_BoundingBoxes.push_back(bounds);
}

void IntermediateRenderers::Clear(uint64_t startIndex)
{
    const size_t count = m_SceneNodes.size();
    // With 5 renderers, Clear(3) deletes entries 3 and 4 and keeps 0 to 2, while Clear(5) does
    // nothing. An empty list returns here too.
    if (startIndex >= count)
        return;
    // The virtual destructor makes delete use the operator delete of the actual class, so each
    // block goes back to the pool it came from.
    for (size_t i = (size_t)startIndex; i < count; ++i)
        delete static_cast<IntermediateRenderer*>(m_SceneNodes[i].renderer);
    // The size only ever shrinks here, so no uninitialised entries appear.
    m_SceneNodes.resize_uninitialized((size_t)startIndex);
    m_BoundingBoxes.resize_uninitialized((size_t)startIndex);
}

// ---------------------------------------------------------------------------
// Adding

void AddIntermediateRenderer(IntermediateRenderer* renderer, Camera* camera)
{
    if (camera != nullptr)
        camera->GetIntermediateRenderers().Add(renderer);
    else
        Orvel::GetRendererScene().GetIntermediateRenderers().Add(renderer);
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh, const AABB& bounds,
                                                      PPtr<Orvel::Material> material, int layer,
                                                      ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMeshIndex);
    AddIntermediateRenderer(renderer, camera);
    // The list owns the renderer; the caller's pointer is valid only until that list is cleared
    // past it.
    return renderer;
}

MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                      PPtr<Orvel::Material> material, int layer,
                                                      ShadowCastingMode castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera)
{
    // A null mesh still gets a renderer in the list, and the zero box gives it bounds to store.
    const AABB bounds = mesh != nullptr ? mesh->GetLocalAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AddMeshIntermediateRenderer(matrix, mesh, bounds, material, layer, castShadows, receiveShadows,
                                       subMeshIndex, camera);
}

CanvasBatchIntermediateRenderer* AddCanvasIntermediateRenderer(GfxBuffer* vertexBuffer,
                                                               VertexDeclaration* declaration, uint32_t stride,
                                                               GfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                               uint16_t sortingPriority, const AABB& bounds,
                                                               PPtr<Orvel::Material> material, int layer,
                                                               ShadowCastingMode castShadows, bool receiveShadows,
                                                               Camera* camera)
{
    CanvasBatchIntermediateRenderer* renderer = new CanvasBatchIntermediateRenderer();
    renderer->Initialize(vertexBuffer, declaration, stride, indexBuffer, matrix, sortingPriority, bounds, material,
                         layer, castShadows, receiveShadows);
    AddIntermediateRenderer(renderer, camera);
    // Sub-batches can be added after the renderer is listed, because Add reads just its layer and
    // bounds.
    return renderer;
}


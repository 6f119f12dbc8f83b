/*
 * Draws one terrain patch per object, reading its geometry from a node that several draws can
 * share. Setup stores borrowed pointers to the terrain renderer and node; Render then forwards to
 * RenderWithSecondaryMesh, which rebuilds the node's vertex or index data if it is dirty or absent
 * before issuing the draw. The refreshed buffers and cleared flags stay on the node, so a later
 * draw of the same node can skip that work. Objects come from a static pool, and the destructor
 * unlinks each from the list that tracks live renderers.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Terrain/TerrainRenderer.h"

MemoryPool* QuadTreeNodeRenderer::s_Pool = nullptr;

namespace
{
RegisterRuntimeInitializeAndCleanup s_QuadTreeNodeRendererPool(&QuadTreeNodeRenderer::StaticInitialize,
                                                               &QuadTreeNodeRenderer::StaticDestroy, 0);
}

void QuadTreeNodeRenderer::StaticInitialize(void*)
{
    if (s_Pool == nullptr)
        s_Pool = ORVEL_NEW(MemoryPool, kMemPoolAlloc)(true, "QuadTreeNodeRenderer", (int)sizeof(QuadTreeNodeRenderer),
                                                       7200, kMemTerrain, 16);
}

// Resetting the pointer lets a later StaticInitialize build a new pool, and tells operator delete
// that there is no pool to return blocks to.
void QuadTreeNodeRenderer::StaticDestroy(void*)
{
    if (s_Pool != nullptr)
        ORVEL_DELETE(s_Pool, kMemPoolAlloc);
    s_Pool = nullptr;
}

void* QuadTreeNodeRenderer::operator new(size_t size)
{
    // Makes allocation work even if the registered start-up call has not run yet; once the pool
    // exists this does nothing.
    StaticInitialize();
    return s_Pool->Allocate(size);
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    if (s_Pool != nullptr)
        s_Pool->Deallocate(block);
}

QuadTreeNodeRenderer::QuadTreeNodeRenderer() : m_LiveNode(this), m_TerrainRenderer(nullptr), m_Node(nullptr) {}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer()
{
    m_LiveNode.RemoveFromList();
}

// Neither pointer is owned here. Both must stay valid until the draw, or be cleared through
// Detach, after which rendering returns early.
void QuadTreeNodeRenderer::Setup(TerrainRenderer* terrainRenderer, QuadTreeNode* node, int reflectionProbeUsage,
                                 Transform* probeAnchor)
{
    m_TerrainRenderer = terrainRenderer;
    m_Node = node;
    SetReflectionProbeUsage(reflectionProbeUsage);
    SetProbeAnchor(PPtr<Transform>(probeAnchor));
}

void QuadTreeNodeRenderer::SetLightmapParams(unsigned short index, const Vector4f& scaleOffset, LightmapType type)
{
    // 0xFFFF is the 16-bit "no lightmap" index and becomes -1; any other value is kept, so 3 stays
    // 3.
    SetLightmapIndexIntNoDirty(index == 0xFFFF ? -1 : (int)index, type);
    SetLightmapSTNoDirty(scaleOffset, type);
}

void QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    RenderWithSecondaryMesh(channels, nullptr);
}

void QuadTreeNodeRenderer::RenderWithSecondaryMesh(const ChannelAssigns& channels, Mesh* secondaryMesh)
{
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_CustomProperties != nullptr)
        device.SetShaderPropertiesCopied(*m_CustomProperties);
    QuadTreeNode& node = *m_Node;
    const bool refillVertices = (node.flags & QuadTreeNode::kNodeVerticesDirty) != 0 || node.vertexStream.buffer == nullptr;
    if (refillVertices)
    {
        // The old buffer goes back to the terrain renderer before the assignment below overwrites
        // the node's only reference to it here.
        if (node.vertexStream.buffer != nullptr)
            m_TerrainRenderer->ReclaimPatchVertexBuffer(node.vertexStream.buffer);
        node.vertexStream = m_TerrainRenderer->GetPatchVertexStream(node.x, node.y, node.level, &node.drawRange.vertexCount);
        node.drawRange.firstVertex = 0;
        node.flags &= ~QuadTreeNode::kNodeVerticesDirty;
    }
    if ((node.flags & QuadTreeNode::kNodeIndicesDirty) != 0 || node.indexBuffer == nullptr)
    {
        // The index buffer depends on the edge mask alone and is shared between patches, so the
        // old one is replaced without being reclaimed.
        node.indexBuffer = m_TerrainRenderer->GetPatchIndexBuffer(node.edgeMask, &node.drawRange.indexCount);
        node.drawRange.topology = kPrimitiveTriangles;
        node.drawRange.firstIndexByte = 0;
        node.flags &= ~QuadTreeNode::kNodeIndicesDirty;
    }

    MeshBuffers buffers;
    buffers.indexBuffer = node.indexBuffer;
    buffers.vertexBuffers[0] = node.vertexStream;
    buffers.vertexBufferCount = 1;
    MeshVertexFormat* format = m_TerrainRenderer->GetPatchMeshVertexFormat();
    const uint32_t requested = channels.GetSourceMap();
    uint32_t available = format->GetAvailableChannels();
    if (secondaryMesh != nullptr)
    {
        // The secondary mesh's own streams follow the patch stream.
        MeshBuffers secondary;
        if (secondaryMesh->GetMeshBuffers(secondary, requested, nullptr, true))
        {
            // Slot 0 holds the patch stream and the array is filled to four at most, so up to
            // three secondary streams fit.
            for (int i = 0; i < secondary.vertexBufferCount && buffers.vertexBufferCount < 4; ++i)
                buffers.vertexBuffers[buffers.vertexBufferCount++] = secondary.vertexBuffers[i];
            available |= secondaryMesh->GetVertexData().GetChannelMask();
        }
    }
    buffers.vertexDecl = format->GetVertexDeclaration(requested);
    // The available mask covers both meshes by now, so it must be complete before this call
    // compares it with the requested channels.
    AddDefaultStreamsToMeshBuffers(device, buffers, node.drawRange, requested, available);
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexBuffers, buffers.vertexBufferCount, &node.drawRange, 1,
                       buffers.vertexDecl, channels);
}

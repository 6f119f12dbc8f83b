// Drawing one mesh, mesh render node or text mesh with the caller's shader state.

#include <cstring>
#include <utility>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderNodeQueue.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/RenderStandIns.h"

namespace
{
uint8_t ColorComponentToByte(float value)
{
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return (uint8_t)(value * 255.0f + 0.5f);
}

void DrawRange(GfxDevice& device, const MeshBuffers& buffers, const DrawBuffersRange& range,
               const ChannelAssigns& channels)
{
    if (range.vertexCount == 0)
        return;
    // Indices to draw but no buffer holding them: nothing sensible to draw.
    if (range.indexCount != 0 && buffers.indexBuffer == nullptr)
        return;
    device.DrawBuffers(buffers.indexBuffer, buffers.vertexBuffers, buffers.vertexBufferCount, &range, 1,
                       buffers.vertexDecl, channels);
}
}

namespace DrawUtil
{
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex, int, Mesh* additional)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additional))
        return;
    DrawMeshBuffersRaw(buffers, mesh, channels, subsetIndex);
}

void DrawMeshBuffersRaw(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subsetIndex)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    const unsigned subset = ClampSubMeshIndex(mesh.GetSubMeshCount(), subsetIndex);
    GfxDevice& device = GetGfxDevice();
    DrawRange(device, buffers, mesh.GetSubMeshDrawBuffersRange((int)subset, IsTessellationActive(device)), channels);
}

void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, uint32_t nodeIndex, const ChannelAssigns& channels,
                              int subsetIndex)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    if (node.customDataOffset < 0)
        return;
    const MeshRenderingData& data = *queue.GetData<MeshRenderingData>((uint32_t)node.customDataOffset);
    if (data.sharedData == nullptr)
        return;
    MeshBuffers buffers;
    if (!data.ExtractMeshBuffers(channels.GetSourceMap(), buffers))
        return;
    const dynamic_array<SubMesh>& subMeshes = data.sharedData->m_SubMeshes;
    if (subMeshes.empty())
        return;
    const unsigned subset = ClampSubMeshIndex(subMeshes.size(), subsetIndex);
    GfxDevice& device = GetGfxDevice();
    const DrawBuffersRange range = GetSubMeshDrawRange(subMeshes[subset], IsTessellationActive(device));
    SetupObjectMatrix(node.worldMatrix, (int)node.transformType);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    DrawRange(device, buffers, range, channels);
}

void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    if (node.customDataOffset >= 0)
        queue.GetData<MeshRenderingData>((uint32_t)node.customDataOffset)->Release();
}

void DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, uint32_t channelMask)
{
    GfxDevice& device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGL && renderer != kGfxRendererD3D12)
    {
        DrawMeshRaw(channels, mesh, 0);
        return;
    }
    // These renderers take text through the dynamic vertex buffer: the mesh's
    // vertices (in the default layout of the mask) and indices are copied in.
    const VertexData& vertices = mesh.GetVertexData();
    const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedData().m_IndexBuffer;
    const uint32_t stride = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t indexCount = (uint32_t)(indexBytes.size() / 2);
    // Never read past the mesh's vertex bytes.
    if (vertices.GetDataPtr() == nullptr || (size_t)vertices.GetDataSize() < (size_t)stride * vertexCount)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle = vbo.AllocateHandle();
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    std::memcpy(handle.vertexData, vertices.GetDataPtr(), (size_t)stride * vertexCount);
    if (indexCount != 0)
        std::memcpy(handle.indexData, indexBytes.data(), (size_t)indexCount * 2);
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(channelMask);
    vbo.DrawChunk(handle, channels, format->GetAvailableChannels(), format->GetVertexDeclaration(channelMask),
                  nullptr);
}

void DrawMeshInternal(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex,
                      int transformType)
{
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    if (camera != nullptr)
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    SetupObjectMatrix(matrix, transformType);
    if (subsetIndex == -1)
    {
        for (unsigned subset = 0; subset < mesh.GetSubMeshCount(); ++subset)
            DrawMeshRaw(channels, mesh, (int)subset);
    }
    else
        DrawMeshRaw(channels, mesh, subsetIndex);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
              int subsetIndex)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshInternal(channels, mesh, matrix, subsetIndex, 0);
}

void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex)
{
    DrawMeshInternal(channels, mesh, matrix, subsetIndex, 1);
}

void DrawSpriteRaw(const ChannelAssigns& channels, Sprite& sprite, const ColorRGBAf& color)
{
    SpriteRenderData& renderData = sprite.GetRenderData(false);
    if (renderData.m_SharedRenderData == nullptr)
        renderData.m_SharedRenderData = new (kMemSprites, 16, __FILE__, __LINE__) SharedSpriteRenderData();
    const SharedSpriteRenderData& geometry = *renderData.m_SharedRenderData;
    if (geometry.indices.empty())
        return;
    const uint32_t channelMask = CalculateSpriteChannelMask(channels);
    const uint32_t stride = CalculateVertexSize(channelMask, VertexLayouts::kVertexChannelsDefault);
    const uint32_t vertexCount = (uint32_t)geometry.vertices.size();
    const uint32_t indexCount = (uint32_t)geometry.indices.size();
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle handle = vbo.AllocateHandle();
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    ColorRGBA32 packed(ColorComponentToByte(color.r), ColorComponentToByte(color.g), ColorComponentToByte(color.b),
                       ColorComponentToByte(color.a));
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(packed.r, packed.b);
    uint8_t* vertexCursor = handle.vertexData;
    uint16_t* indexCursor = reinterpret_cast<uint16_t*>(handle.indexData);
    TransformSprite(vertexCursor, indexCursor, channelMask, Matrix4x4f(),
                    vertexCount != 0 ? geometry.vertices.data() : nullptr, (int)vertexCount, geometry.indices.data(),
                    (int)indexCount, packed, 0);
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(channelMask);
    vbo.DrawChunk(handle, channels, format->GetAvailableChannels(), format->GetVertexDeclaration(channels.GetSourceMap()),
                  nullptr);
}
}

// Drawing one mesh, mesh render node or text mesh with the caller's shader state.

#include <cstring>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
// Null until a function is set; DrawMeshInternal then keeps the device's view matrix.
DrawUtil::CurrentCameraViewFunc* s_CurrentCameraView = nullptr;

// The common last step of the mesh and node paths: submits a single range, and drops empty ones
// before they reach the device.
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
void SetCurrentCameraViewFunc(CurrentCameraViewFunc* function)
{
    s_CurrentCameraView = function;
}

CurrentCameraViewFunc* GetCurrentCameraViewFunc()
{
    return s_CurrentCameraView;
}

// Draws with the matrices already set on the device. The unnamed int is ignored, and nothing is
// drawn when the mesh cannot supply buffers for the channels asked for.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex, int, Mesh* additional)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels.GetSourceMap(), additional))
        return;
    DrawMeshBuffersRaw(buffers, mesh, channels, subsetIndex);
}

// Takes buffers fetched beforehand, so a caller can draw several subsets with one fetch.
void DrawMeshBuffersRaw(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subsetIndex)
{
    // ClampSubMeshIndex needs at least one sub-mesh, as its count - 1 would wrap at 0. With 3
    // sub-meshes, both 7 and -1 select sub-mesh 2.
    if (mesh.GetSubMeshCount() == 0)
        return;
    const unsigned subset = ClampSubMeshIndex(mesh.GetSubMeshCount(), subsetIndex);
    GfxDevice& device = GetGfxDevice();
    DrawRange(device, buffers, mesh.GetSubMeshDrawBuffersRange((int)subset, IsTessellationActive(device)), channels);
}

// Draws from the data stored in the queue, without touching a Mesh object. Unlike DrawMeshRaw it
// sets the object matrix itself, from the node.
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, uint32_t nodeIndex, const ChannelAssigns& channels,
                              int subsetIndex)
{
    const RenderNodeQueue::Node& node = queue.GetNode(nodeIndex);
    // A negative offset marks a node without mesh data; it must be tested before the cast to
    // unsigned.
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
    // Set only after every check that can give up, so a node without drawable data leaves the
    // device's matrices and properties as they were.
    SetupObjectMatrix(node.worldMatrix, (int)node.transformType);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    DrawRange(device, buffers, range, channels);
}

// Gives up what the node's rendering data holds, so it belongs after the node's last draw. Nodes
// without data are skipped by the same offset test as in drawing.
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
    // Indices are 16-bit, two bytes each: 12 bytes make 6 indices, enough for two triangles.
    const uint32_t indexCount = (uint32_t)(indexBytes.size() / 2);
    // Never read past the mesh's vertex bytes.
    if (vertices.GetDataPtr() == nullptr || (size_t)vertices.GetDataSize() < (size_t)stride * vertexCount)
        return;
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle handle = vbo.AllocateHandle();
    // Without a chunk there is no memory to copy into, so the text is not drawn.
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &handle))
        return;
    std::memcpy(handle.vertexData, vertices.GetDataPtr(), (size_t)stride * vertexCount);
    if (indexCount != 0)
        std::memcpy(handle.indexData, indexBytes.data(), (size_t)indexCount * 2);
    // The chunk is filled, released with the counts really written, and only then drawn; the
    // copies must not move below this call.
    vbo.ReleaseChunk(handle, vertexCount, indexCount);
    // The default format describes the same layout that stride was computed from, so the
    // declaration matches the copied bytes.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetDefault(channelMask);
    vbo.DrawChunk(handle, channels, format->GetAvailableChannels(), format->GetVertexDeclaration(channelMask),
                  nullptr);
}

// Subset -1 means every sub-mesh here, whereas DrawMeshRaw would clamp it to the last one.
void DrawMeshInternal(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex,
                      int transformType)
{
    GfxDevice& device = GetGfxDevice();
    // Both matrices are kept by value and put back at the end, so the caller's later draws do not
    // see the ones set here.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f cameraView;
    // When the function returns false its matrix is not used and the current view stays.
    if (s_CurrentCameraView != nullptr && s_CurrentCameraView(cameraView))
        device.SetViewMatrix(cameraView);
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

// Builds the matrix from position and rotation alone, so the mesh is drawn without scaling; use
// the matrix overload for a scaled one.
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
}

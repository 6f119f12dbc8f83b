#pragma once

// Drawing meshes with the shader state the caller has set: one sub-mesh of a
// mesh or of a mesh render node, text meshes, meshes at a given placement,
// and batched lists of mesh draws (dynamic batches through the device's
// dynamic vertex buffer, static batches as index ranges of one draw).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;
class Matrix4x4f;
class Mesh;
class Quaternionf;
class RenderNodeQueue;
class SharedMeshData;
class Vector3f;
struct BatchInstanceData;
struct MeshBuffers;
struct MeshRenderingData;
struct RenderMultipleMeshData;
struct VertexBufferData;

namespace DrawUtil
{
/// The world-to-camera matrix of the camera rendering now: true with it, false
/// when no camera renders.
typedef bool CurrentCameraViewFunc(Matrix4x4f& worldToCamera);
/// Installed by the render manager while it exists (null removes it). Without
/// it DrawMesh draws under the device's view matrix as it finds it.
void SetCurrentCameraViewFunc(CurrentCameraViewFunc* function);
CurrentCameraViewFunc* GetCurrentCameraViewFunc();

/// Draws sub-mesh min(subsetIndex, last) (compared unsigned) of mesh, with the
/// additional streams, under the current world matrix.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int subsetIndex, int instanceID = 0,
                 Mesh* additional = nullptr);
/// The same with the buffers already fetched.
void DrawMeshBuffersRaw(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int subsetIndex);
/// Draws one sub-set of a mesh render node (its world matrix, transform type and property sheet).
void DrawMeshRawFromNodeQueue(const RenderNodeQueue& queue, uint32_t nodeIndex, const ChannelAssigns& channels,
                              int subsetIndex);
/// Releases the node's MeshRenderingData references.
void CleanupDrawMeshRawFromNodeQueue(RenderNodeQueue& queue, uint32_t nodeIndex);
/// Draws a text mesh: sub-mesh 0, or through the dynamic vertex buffer on the
/// legacy OpenGL and Direct3D 12 renderers.
void DrawTextMeshRaw(const ChannelAssigns& channels, Mesh& mesh, uint32_t channelMask);
/// Draws mesh at position and rotation; subset -1 draws every sub-mesh.
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
              int subsetIndex = -1);
/// Draws mesh under matrix; subset -1 draws every sub-mesh.
void DrawMesh(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex = -1);
/// Both DrawMesh forms: under the current camera's view (see SetCurrentCameraViewFunc), the
/// view and world restored afterwards.
void DrawMeshInternal(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex,
                      int transformType);
}

/// Draws a list of mesh draws (mesh and intermediate renderers; other types are
/// skipped), joining what it can into dynamic and static batches. shared: a
/// renderer's own properties are applied shared rather than copied.
void RenderMultipleMeshes(const RenderMultipleMeshData& data, const ChannelAssigns& channels, bool shared);
/// The same for a list built from a render-node queue: each record names its node.
void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleMeshData& data,
                          const ChannelAssigns& channels, bool shared);
/// Members of one static batch as one draw of count ranges (with static statistics).
void RenderStaticBatchDrawRanges(Mesh& mesh, const MeshBuffers& buffers, const BatchInstanceData* instances,
                                 uint32_t count, const ChannelAssigns& channels);
/// The render-node form: ranges from the sub-mesh records, no statistics.
void RenderStaticBatchCmdDrawRanges(const RenderNodeQueue& queue, uint32_t nodeIndex, const MeshRenderingData& data,
                                    const SharedMeshData& sharedData, const MeshBuffers& buffers,
                                    const BatchInstanceData* instances, uint32_t count,
                                    const ChannelAssigns& channels);
/// Fills out from the payload; userValue is not kept (the record has no field for it).
void GetVertexBufferData(const SharedMeshData& data, VertexBufferData& out, int userValue);

#pragma once

// The device side of meshes: the reference-counted device copy of a mesh
// (index buffer, vertex streams, vertex format), what one draw needs of it,
// and the vertex formats shared by every mesh and per-frame geometry.

#include <cstdint>
#include <map>

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"

class GfxBuffer;
class GfxDevice;
struct SubMesh;

/// A mesh's device copy. Copied bit for bit on write: a private copy names the
/// same device buffers as the one it came from and takes them over, so the old
/// copy (still held by a renderer) leaves them alone when it is destroyed.
/// Freed under "VertexData" with its last reference.
class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    SharedMeshRenderingData();
    /// Takes over source's buffers.
    explicit SharedMeshRenderingData(SharedMeshRenderingData& source);

    /// Deletes the index buffer and every stream buffer; forgets the format.
    void Unload();
    void UnloadIndexBuffer();
    void UnloadVertexStream(int stream);
    void CreateIndexBuffer();
    /// Bytes the device holds for the index buffer and the four streams.
    size_t GetRuntimeMemorySize() const;

    GfxBuffer* m_GfxIndexBuffer;
    VertexStreamSource m_GfxVertexStreams[4];
    /// Not owned: the vertex format manager keeps formats.
    MeshVertexFormat* m_VertexFormat;
    /// Cleared when a private copy took the buffers over.
    bool m_OwnsBuffers;

protected:
    ~SharedMeshRenderingData() override;
};

/// Appends data's vertex streams in order, stopping at the first empty one or
/// when four are used; returns how many were appended.
int AppendVertexStreams(MeshBuffers& buffers, const SharedMeshRenderingData& data);

/// The sub-mesh to draw for subsetIndex: past the last (a negative index too,
/// compared unsigned) the last one. subMeshCount must not be 0.
inline unsigned ClampSubMeshIndex(size_t subMeshCount, int subsetIndex)
{
    return (size_t)(unsigned)subsetIndex >= subMeshCount ? (unsigned)subMeshCount - 1 : (unsigned)subsetIndex;
}

/// A sub-mesh's draw range; its triangle-list form for strips when
/// stripsAsTriangles, for quads otherwise.
DrawBuffersRange GetSubMeshDrawRange(const SubMesh& subMesh, bool stripsAsTriangles);

/// A hull or domain program is active: strips go as triangles, quads as quads.
bool IsTessellationActive(const GfxDevice& device);

/// One MeshVertexFormat per distinct channel layout, numbered 1, 2, 3 ... in
/// creation order; a format keeps its address while the manager lives.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();
    ~MeshVertexFormatManager();
    MeshVertexFormat* GetMeshVertexFormat(const VertexChannelsInfo& channels);
    /// The format of the channels of mask interleaved in stream 0 in their default formats.
    MeshVertexFormat* GetDefault(uint32_t channelMask);
    /// Forgets every format's declarations; later requests make them again.
    void ReleaseAll();

private:
    std::map<VertexChannelsInfo, MeshVertexFormat*> m_Formats;
    uint32_t m_FormatCount;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();

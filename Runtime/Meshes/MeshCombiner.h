#pragma once

// Combining meshes: the vertices of several placed meshes one after another in
// a common space, their triangles re-indexed onto the merged vertices as one
// sub-mesh or one per input. Scripts combine meshes through CombineMeshes; the
// static batching utility makes one mesh of many static renderers with the two
// passes below, and the renderers then draw their ranges of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

/// One input of a combine.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    /// Channels of this mesh replace the mesh's channels of the same kind.
    Mesh* additionalVertexStreams = nullptr;
    int subMeshIndex = 0;
    Matrix4x4f transform;
    /// Scale x, scale y, offset x, offset y of texture coordinates 1.
    Vector4f lightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    /// The same for texture coordinates 2.
    Vector4f realtimeLightmapScaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    /// The input's first vertex in the combined mesh, when the index pass uses the inputs' offsets.
    uint32_t vertexOffset = 0;
};

typedef std::vector<CombineInstance> CombineInstances;

/// The most vertices a combined mesh may have: its indices are 16-bit.
const size_t kMaxCombinedVertexCount = 65535;

/// Combines the accepted inputs into target (logging why others are skipped), then
/// recalculates its bounds. Nothing changes when target is not readable, is among
/// the inputs or would get more than kMaxCombinedVertexCount vertices.
void CombineMeshes(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes, bool useMatrices);
/// Replaces target's vertices (and skin) by those of the usable inputs and names it.
/// Refuses (false, logged, target unchanged) more than kMaxCombinedVertexCount vertices.
bool CombineMeshVerticesForStaticBatching(const CombineInstances& inputs, const std::string& name, Mesh& target,
                                          bool useMatrices);
/// Replaces target's sub-meshes and indices: one sub-mesh of all usable inputs, or one
/// per input (empty for an unusable one).
void CombineMeshIndicesForStaticBatching(const CombineInstances& inputs, Mesh& target, bool mergeSubMeshes,
                                         bool useVertexOffsets);
/// Writes the input's triangles, offset by its base vertex, to out (in reverse order
/// for a mirroring transform); returns how many. vertexBase grows by the mesh's vertex count.
size_t ExtractMeshIndices(dynamic_array<uint32_t>& scratch, const CombineInstance& input, bool useVertexOffset,
                          uint32_t& vertexBase, uint16_t* out);
/// Whether both passes take the input: a mesh with vertex data, a valid sub-mesh and
/// additional streams (if any) of the same vertex count.
bool IsCombineInstanceUsable(const CombineInstance& input);

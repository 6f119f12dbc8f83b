#pragma once

// Merging of duplicate vertices: a tolerance weld over any channels that only
// computes the reduced numbering, and an exact in-place weld of a position
// array (with its bone influences) and its 16-bit index list.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/MeshTopology.h"

class VertexDataInfo;

/// One channel compared by the tolerance weld.
struct WeldVerticesChannel
{
    uint32_t format = 0;         ///< a VertexChannelFormat
    size_t dimension = 0;
    const uint8_t* data = nullptr; ///< the channel in vertex 0
    size_t stride = 0;           ///< bytes between vertices
    float tolerance = 0.0f;      ///< distance within which float channels match
};

struct WeldVerticesInput
{
    /// The first channel must be the positions, float x 3.
    dynamic_array<WeldVerticesChannel> channels;
    size_t vertexCount = 0;
};

struct WeldVerticesOutput
{
    /// The input index of each output vertex, in ascending order.
    dynamic_array<uint32_t> keptVertices;
    /// The output index of each input vertex.
    dynamic_array<uint32_t> remap;
};

/// Groups vertices whose positions lie within the first channel's tolerance
/// and whose other channels match (float channels within their tolerance,
/// colour and byte channels exactly; half-float channels are not compared and
/// log an error). Vertices are searched along one projection of the position,
/// and each group is formed around the first unplaced vertex of that order: a
/// vertex already placed may move into a later group that also matches it,
/// while the earlier group keeps the smallest index it recorded. Output
/// vertices are ordered by the smallest index recorded for their group.
/// Vertex data is not changed.
void WeldVertices(const WeldVerticesInput& input, WeldVerticesOutput& output);

/// The same over every present channel of vertex data (the first present
/// channel must be float x 3 positions) with one tolerance; when perVertex has
/// one value per vertex, vertices with different values never merge.
void WeldVertices(const VertexDataInfo& vertexData, const dynamic_array<uint32_t>& perVertex, float tolerance,
                  WeldVerticesOutput& output);

/// Merges positions that compare equal as floats (0.0 equals -0.0, NaN never
/// matches) and, when influences are given (empty otherwise), whose weights
/// lie within 1e-6 and whose bone indices are equal, keeping the first
/// occurrence: kept positions (and influences) move to the front in input
/// order, every index k becomes remap[k], and remap receives each input
/// position's new index. True when at least one position was merged; without
/// a merge positions, influences and indices are unchanged and remap is the
/// identity. At most 65536 positions, and every index below their count (the
/// caller's duty).
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& influences,
                     dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

#pragma once

// Sub-meshes and the index conversions between their topologies: triangle
// strips and quads into triangle lists.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Geometry/AABB.h"

/// A range of a mesh's 16-bit index buffer drawn with one topology. The first
/// seven fields are the device's draw range, in its order.
struct SubMesh
{
    GfxPrimitiveType topology = kPrimitiveTriangles;
    /// Byte offset of the first index in the mesh's index buffer.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    /// Lowest vertex used by the indices.
    uint32_t firstVertex = 0;
    /// Highest used vertex minus firstVertex plus 1 (0 without indices).
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    /// For strips and quads: where their triangle-list form lies in the uploaded index buffer.
    uint32_t trianglesFirstByte = 0;
    uint32_t trianglesIndexCount = 0;
    AABB localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

    /// The device's draw range: the first seven fields.
    const DrawBuffersRange& GetDrawBuffersRange() const { return *reinterpret_cast<const DrawBuffersRange*>(this); }
};
static_assert(offsetof(SubMesh, instanceCount) + sizeof(uint32_t) == sizeof(DrawBuffersRange),
              "a sub-mesh starts with the device's draw range");

/// The skin of one vertex: four weights, then four bone indices.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};
};

/// The skin of one vertex for two-bone skinning.
struct BoneInfluence2
{
    float weight[2] = {0, 0};
    int32_t boneIndex[2] = {0, 0};
};

/// Number of non-degenerate triangles of a strip (0 under 3 indices).
int CountTrianglesInStrip(const uint16_t* strip, int count);
int CountTrianglesInStrip(const uint32_t* strip, int count);

/// Appends the strip's triangles to triangles; odd positions swap their first
/// two indices so that every triangle keeps the strip's winding.
void Destripify(const uint16_t* strip, int count, dynamic_array<uint16_t>& triangles);
void Destripify(const uint16_t* strip, int count, dynamic_array<uint32_t>& triangles);
void Destripify(const uint32_t* strip, int count, dynamic_array<uint32_t>& triangles);
/// Writes the strip's triangles into out, which holds 3 x CountTrianglesInStrip entries.
void Destripify(const uint16_t* strip, int count, uint16_t* out, int outCount);
void Destripify(const uint16_t* strip, int count, uint32_t* out, int outCount);
void Destripify(const uint32_t* strip, int count, uint32_t* out, int outCount);
/// Turns a triangle list (indexCount / 3 triangles) into exactly one strip,
/// sized to its length; false (strip empty) for an empty list or when the
/// triangles do not join into a single strip.
bool Stripify(const uint32_t* triangles, int indexCount, dynamic_array<uint32_t>& strip);

/// Appends a, b, c, a, c, d for each quad a, b, c, d; left-over indices are ignored.
void QuadsToTriangles(const uint16_t* quads, int indexCount, dynamic_array<uint32_t>& triangles);

/// Appends the triangle-list form of every strip and quad sub-mesh to indices
/// (a copy of the mesh's index buffer) and records where it went.
void ConvertSubMeshesToTriangles(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);

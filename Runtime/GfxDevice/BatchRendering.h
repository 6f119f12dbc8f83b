#pragma once

// Preparing data for batched drawing: vertices transformed into world space,
// indices shifted into a shared vertex range and joined strips.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexTransform.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class BaseRenderer;
class Matrix4x4f;
struct VertexBufferData;

/// One draw of a batched list.
struct BatchInstanceData
{
    Matrix4x4f xform;
    BaseRenderer* renderer;
    /// The node in the render-node queue the list was built from, -1 without one.
    int32_t nodeIndex;
    int32_t subsetIndex;
    /// TransformType bits: 1 uniform, 2 non-uniform scale, 4 mirrored.
    int32_t transformType;
};

/// A list of draws that share a material and channel assignments.
struct RenderMultipleMeshData
{
    const BatchInstanceData* instances;
    uint32_t count;
    bool allowDynamicBatching;
};

/// Primitives drawn from n indices (or vertices) of the topology; quads count
/// two triangles each.
uint32_t GetPrimitiveCount(GfxPrimitiveType topology, uint32_t n);

/// One vertex of a sprite's shared geometry.
struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
};

/// Writes vertexCount vertices from firstVertex of the data's stream 0 into
/// destination: position, then normal and tangent when the mask has them, and
/// the mask's colour and texture-coordinate channels as one copied block.
/// Returns the number of vertices written.
size_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices,
                         uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t flags);

/// Copies count 16-bit indices from source + byteOffset, each moved by
/// destinationBaseVertex - firstVertex. A strip after others in the chunk
/// (destinationBaseVertex not 0) starts with two joining indices; an odd strip
/// gets its last index once more. Returns the number of indices written.
size_t TransformIndices(uint16_t* destination, const void* source, size_t byteOffset, size_t count,
                        size_t firstVertex, size_t destinationBaseVertex, bool strip);

/// Appends sourceCount indices at destination + count (no vertex offset), with
/// the strip joins of TransformIndices; returns and stores the new count.
int AppendMeshIndices(uint16_t* destination, int& count, const uint16_t* source, int sourceCount, bool strip);

/// Writes a sprite's vertices by the matrix (normal (0, 0, -1) and tangent
/// (1, 0, 0, -1) when the mask has them, the colour on every vertex) and its
/// indices plus indexOffset; advances both cursors.
void TransformSprite(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelMask, const Matrix4x4f& matrix,
                     const SpriteVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                     ColorRGBA32 color, int indexOffset);

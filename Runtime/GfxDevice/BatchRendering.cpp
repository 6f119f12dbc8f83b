/*
 * Turns mesh and sprite geometry into vertices and 16-bit indices that can be packed one piece
 * behind another in shared buffers. Vertex data goes through a matrix, and indices are shifted to
 * where their vertices land in the destination. The index routines for meshes also join triangle
 * strips, so that several pieces form one continuous strip. None of these functions checks the
 * room in a destination, so the caller has to size the buffers beforehand.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
enum
{
    kNormalBit = 1u << kShaderChannelNormal,
    kTangentBit = 1u << kShaderChannelTangent
};

// Bytes of one component by channel format: float, half, colour byte, byte.
unsigned ChannelFormatSize(uint8_t format)
{
    static const uint8_t kSizes[4] = {4, 2, 1, 1};
    // A format outside the table counts as 0 bytes, so it adds nothing to a block size.
    return format < 4 ? kSizes[format] : 0;
}

// Gives -1 for a channel that is not in the mask or not valid; 0 is a real offset and cannot mean
// absent.
int ChannelOffsetIfWanted(const VertexBufferData& vertices, uint32_t channelMask, int channel)
{
    const ChannelInfo& info = vertices.channels.channels[channel];
    return (channelMask & (1u << channel)) && info.IsValid() ? info.offset : -1;
}
}

// Incomplete primitives are dropped by the integer division: 7 quad indices give 7 / 4 * 2 = 2
// triangles. The strip cases test n first because the unsigned subtraction would wrap for short
// input.
uint32_t GetPrimitiveCount(GfxPrimitiveType topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return n / 4 * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    }
    return 0;
}

// Positions, normals and tangents are all read with the base and stride of stream 0. The result is
// the number of vertices, not of bytes.
size_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const VertexBufferData& vertices,
                         uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t flags)
{
    const uint8_t* stream0 = vertices.data + vertices.streamOffsets[0] + (size_t)firstVertex * vertices.streamStrides[0];
    const int normalOffset = ChannelOffsetIfWanted(vertices, channelMask, kShaderChannelNormal);
    const int tangentOffset = ChannelOffsetIfWanted(vertices, channelMask, kShaderChannelTangent);

    // Colour and texture coordinates travel as one block from the first of them.
    const uint8_t* block = nullptr;
    size_t blockStride = 0;
    size_t blockSize = 0;
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        const ChannelInfo& info = vertices.channels.channels[channel];
        if (!(channelMask & (1u << channel)) || !info.IsValid())
            continue;
        if (block == nullptr)
        {
            blockStride = vertices.streamStrides[info.stream & 3];
            block = vertices.data + vertices.streamOffsets[info.stream & 3] + info.offset +
                    (size_t)firstVertex * blockStride;
        }
        // Only the first channel found sets the block's start and stride, so the others must
        // follow it without gaps in the same stream. Four colour bytes and a two-float coordinate
        // give 4 + 8 = 12.
        blockSize += ChannelFormatSize(info.format) * info.dimension;
    }
    TransformVerticesStridedREF(destination, matrix, vertexCount, stream0, normalOffset, tangentOffset,
                                vertices.streamStrides[0], block, blockStride, blockSize, flags);
    return vertexCount;
}

size_t TransformIndices(uint16_t* destination, const void* source, size_t byteOffset, size_t count,
                        size_t firstVertex, size_t destinationBaseVertex, bool strip)
{
    // The difference may be negative; it then wraps modulo 65536 and the later addition wraps
    // back. With base 10 and first vertex 100, index 105 becomes 15.
    const uint16_t offset = (uint16_t)(destinationBaseVertex - firstVertex);
    const uint16_t* in = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(source) + byteOffset);
    size_t written = 0;
    if (strip && destinationBaseVertex != 0 && count != 0)
    {
        // Repeating the previous strip's last index and this one's first makes triangles without
        // area between them. This reads the element before destination, so the output must
        // directly follow the earlier indices.
        destination[0] = destination[-1];
        destination[1] = (uint16_t)(in[0] + offset);
        written = 2;
    }
    for (size_t i = 0; i < count; ++i)
        destination[written++] = (uint16_t)(in[i] + offset);
    // Padding to an even length lets the next strip start at an even position, which keeps its
    // winding. A strip can thus write up to count + 3 indices.
    if (strip && (count & 1) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

// Joins strips as TransformIndices does, but copies indices unshifted and tells a first piece by
// count being 0. Appending 5, 6, 7 to a strip of four ending in 3 adds 3, 5, 5, 6, 7, 7, and count
// becomes 10.
int AppendMeshIndices(uint16_t* destination, int& count, const uint16_t* source, int sourceCount, bool strip)
{
    int n = count;
    if (strip && n > 0 && sourceCount > 0)
    {
        destination[n] = destination[n - 1];
        destination[n + 1] = source[0];
        n += 2;
    }
    std::memcpy(destination + n, source, (size_t)sourceCount * sizeof(uint16_t));
    n += sourceCount;
    if (strip && (sourceCount & 1) != 0)
    {
        destination[n] = destination[n - 1];
        ++n;
    }
    count = n;
    return n;
}

// The index cursor moves past what was written, so consecutive calls pack sprites back to back;
// indexOffset is the number added to each index of this sprite.
void TransformSprite(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t channelMask, const Matrix4x4f& matrix,
                     const SpriteVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                     ColorRGBA32 color, int indexOffset)
{
    static const float kNormal[3] = {0.0f, 0.0f, -1.0f};
    static const float kTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    if ((channelMask & (kNormalBit | kTangentBit)) == 0)
    {
        // Position, colour and texture coordinate only: one tight loop writes
        // what the general transform writes for them.
        for (int v = 0; v < vertexCount; ++v)
        {
            const Vector3f p = matrix.MultiplyPoint3(vertices[v].pos);
            std::memcpy(vertexCursor, &p, 12);
            std::memcpy(vertexCursor + 12, &color, 4);
            std::memcpy(vertexCursor + 16, &vertices[v].uv, 8);
            vertexCursor += 24;
        }
    }
    else
    {
        const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices);
        // A stride of 0 makes every vertex read the same normal, colour and tangent; a null
        // pointer stands for a channel that is not wanted.
        TransformVerticesStridedSeparatePointersREF(
            vertexCursor, matrix, (uint32_t)vertexCount, base + offsetof(SpriteVertex, pos), sizeof(SpriteVertex),
            (channelMask & kNormalBit) ? reinterpret_cast<const uint8_t*>(kNormal) : nullptr, 0,
            reinterpret_cast<const uint8_t*>(&color), 0, base + offsetof(SpriteVertex, uv), sizeof(SpriteVertex),
            nullptr, 0, (channelMask & kTangentBit) ? reinterpret_cast<const uint8_t*>(kTangent) : nullptr, 0);
    }
    if (indexOffset == 0)
        std::memcpy(indexCursor, indices, (size_t)indexCount * sizeof(uint16_t));
    else
    {
        for (int i = 0; i < indexCount; ++i)
            indexCursor[i] = (uint16_t)(indices[i] + indexOffset);
    }
    indexCursor += indexCount;
}

/*
 * Transforms vertices on the CPU and packs them one behind the other into a destination buffer.
 * Small helpers move the channels, and each writer returns the address behind what it wrote, so
 * the layout of a vertex follows from the order of the calls. The interleaved entry point gathers
 * its arguments in one structure and picks an instance of a loop template, while the entry point
 * for separate arrays runs one loop that tests its pointers at each vertex. The caller must
 * provide room for count vertices with all the channels that get written.
 */
#include "Runtime/GfxDevice/VertexTransform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
Vector3f ReadVector3(const uint8_t* p)
{
    // Copying into a local array lets p have any alignment and avoids reading bytes through a
    // float pointer.
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

uint8_t* WriteFloats(uint8_t* destination, const float* values, int count)
{
    // count is in floats, not bytes: a count of 3 advances destination by 12.
    std::memcpy(destination, values, count * sizeof(float));
    return destination + count * sizeof(float);
}

uint8_t* WriteVector3(uint8_t* destination, const Vector3f& v)
{
    const float values[3] = {v.x, v.y, v.z};
    return WriteFloats(destination, values, 3);
}

uint8_t* WriteTangent(uint8_t* destination, const Matrix3x3f& turn, const uint8_t* tangent)
{
    // Only x, y and z turn with the matrix; w lies 12 bytes in, and the whole tangent takes 16
    // bytes.
    destination = WriteVector3(destination, turn.MultiplyVector3(ReadVector3(tangent)));
    std::memcpy(destination, tangent + 12, 4); // w bit for bit
    return destination + 4;
}
}

// The interleaved transform's per-vertex work, one instance per combination of
// source normals, source tangents and possible default channels, so that the
// vertex loop itself never asks which channels are present.
namespace
{
// The arguments of one call, in the form all loop instances share. The pointers are borrowed, the
// matrix included, so the structure must not outlive the call that filled it.
struct TransformVerticesLoopArgs
{
    uint8_t* destination;
    const Matrix4x4f* matrix;
    Matrix3x3f turn;       // upper-left 3x3 part, for tangents
    Matrix3x3f normalTurn; // the same or its inverse transpose, for normals
    uint32_t count;
    const uint8_t* source;
    int normalOffset;
    int tangentOffset;
    size_t stride;
    const uint8_t* extraSource;
    size_t extraStride;
    // Length of the copied block in 32-bit words; 0 turns the copy off.
    size_t extraWords;
    uint32_t flags;
};

template <bool kHasNormals, bool kHasTangents, bool kMayAddDefaults>
void TransformVerticesInnerLoop(const TransformVerticesLoopArgs& args)
{
    static const float kDefaultNormal[3] = {0.0f, 0.0f, 1.0f};
    static const float kDefaultTexCoord[2] = {0.0f, 0.0f};
    static const float kDefaultTangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // A source normal or tangent wins over its default flag. Without kMayAddDefaults all four are
    // false whatever the flags say.
    const bool addNormal = kMayAddDefaults && !kHasNormals && (args.flags & kGfxTransformDefaultNormal) != 0;
    const bool addColor = kMayAddDefaults && (args.flags & kGfxTransformDefaultColor) != 0;
    const bool addTexCoord = kMayAddDefaults && (args.flags & kGfxTransformDefaultTexCoord) != 0;
    const bool addTangent = kMayAddDefaults && !kHasTangents && (args.flags & kGfxTransformDefaultTangent) != 0;
    const Matrix4x4f& matrix = *args.matrix;
    const size_t extraBytes = args.extraWords * 4;
    uint8_t* destination = args.destination;
    const uint8_t* source = args.source;
    const uint8_t* extra = args.extraSource;
    for (uint32_t i = 0; i < args.count; ++i)
    {
        // The order of the writes is the output layout. With a source normal, the colour flag, an
        // 8-byte block and a source tangent, a vertex takes 12 + 12 + 4 + 8 + 16 = 52 bytes.
        destination = WriteVector3(destination, matrix.MultiplyPoint3(ReadVector3(source)));
        if (kHasNormals)
            destination = WriteVector3(destination, args.normalTurn.MultiplyVector3(ReadVector3(source + args.normalOffset)));
        if (kMayAddDefaults)
        {
            if (addNormal)
                destination = WriteFloats(destination, kDefaultNormal, 3);
            if (addColor)
            {
                std::memset(destination, 0xFF, 4);
                destination += 4;
            }
            if (addTexCoord)
                destination = WriteFloats(destination, kDefaultTexCoord, 2);
        }
        // extra is read and advanced only here, so it may be null when there is no block.
        if (extraBytes != 0)
        {
            std::memcpy(destination, extra, extraBytes);
            destination += extraBytes;
            extra += args.extraStride;
        }
        if (kHasTangents)
            destination = WriteTangent(destination, args.turn, source + args.tangentOffset);
        if (kMayAddDefaults && addTangent)
            destination = WriteFloats(destination, kDefaultTangent, 4);
        // The normal and tangent offsets count from the start of a source vertex, so one step by
        // the stride moves all three channels.
        source += args.stride;
    }
}
}

void TransformVerticesStridedREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count,
                                 const uint8_t* source, int normalOffset, int tangentOffset, size_t stride,
                                 const uint8_t* extraSource, size_t extraStride, size_t extraSize, uint32_t flags)
{
    TransformVerticesLoopArgs args;
    args.destination = destination;
    args.matrix = &matrix;
    args.turn = Matrix3x3f(matrix);
    args.normalTurn = Matrix3x3f(matrix);
    // Under a scale of (2, 1, 1) the inverse transpose scales normals by (0.5, 1, 1), which keeps
    // them perpendicular to the stretched surface. Tangents lie in the surface and keep the plain
    // 3x3 part.
    if (flags & kGfxTransformNormalsInverseTranspose)
        args.normalTurn.InvertTranspose();
    args.count = count;
    args.source = source;
    args.normalOffset = normalOffset;
    args.tangentOffset = tangentOffset;
    args.stride = stride;
    args.extraSource = extraSource;
    args.extraStride = extraStride;
    // A null extraSource gives 0 whatever extraSize says. Otherwise the division drops a
    // remainder: 10 bytes make 2 words, so 8 bytes are copied.
    args.extraWords = extraSource != nullptr ? extraSize / 4 : 0;
    args.flags = flags;

    const uint32_t kDefaultFlags =
        kGfxTransformDefaultNormal | kGfxTransformDefaultColor | kGfxTransformDefaultTexCoord | kGfxTransformDefaultTangent;
    // Bit 0 stands for source normals, bit 1 for source tangents, bit 2 for a requested default.
    // Normals at offset 12, no tangents and the colour flag give 1 | 0 | 4 = 5. An offset of 0
    // counts as present, and the inverse transpose flag alone leaves bit 2 unset.
    const int choice = (normalOffset >= 0 ? 1 : 0) | (tangentOffset >= 0 ? 2 : 0) | ((flags & kDefaultFlags) != 0 ? 4 : 0);
    switch (choice)
    {
    case 0: TransformVerticesInnerLoop<false, false, false>(args); break;
    case 1: TransformVerticesInnerLoop<true, false, false>(args); break;
    case 2: TransformVerticesInnerLoop<false, true, false>(args); break;
    case 3: TransformVerticesInnerLoop<true, true, false>(args); break;
    case 4: TransformVerticesInnerLoop<false, false, true>(args); break;
    case 5: TransformVerticesInnerLoop<true, false, true>(args); break;
    case 6: TransformVerticesInnerLoop<false, true, true>(args); break;
    // Only 7 arrives here, as three bits allow no higher value.
    default: TransformVerticesInnerLoop<true, true, true>(args); break;
    }
}

void TransformVerticesStridedSeparatePointersREF(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t count,
                                                 const uint8_t* positions, size_t positionStride,
                                                 const uint8_t* normals, size_t normalStride,
                                                 const uint8_t* colors, size_t colorStride,
                                                 const uint8_t* texCoords0, size_t texCoord0Stride,
                                                 const uint8_t* texCoords1, size_t texCoord1Stride,
                                                 const uint8_t* tangents, size_t tangentStride)
{
    // k undoes a uniform scale: a scale of 2 gives an x axis of length 2 and k = 0.5, so unit
    // normals stay unit length. The y and z axes are not measured, so a non-uniform scale can
    // still change lengths. The threshold keeps a collapsed axis from causing a division by zero.
    const Vector3f axis = matrix.GetColumn3(0);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float k = length > 1e-6f ? 1.0f / length : 1.0f;
    Matrix3x3f turn(matrix);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            turn.Get(row, column) *= k;
    for (uint32_t i = 0; i < count; ++i)
    {
        // destination is a reference, so consecutive calls append to the same buffer.
        destination = WriteVector3(destination, matrix.MultiplyPoint3(ReadVector3(positions)));
        positions += positionStride;
        if (normals != nullptr)
        {
            destination = WriteVector3(destination, turn.MultiplyVector3(ReadVector3(normals)));
            normals += normalStride;
        }
        if (colors != nullptr)
        {
            // Colours and texture coordinates are copied as raw bytes, 4 and 8 of them, without
            // conversion.
            std::memcpy(destination, colors, 4);
            destination += 4;
            colors += colorStride;
        }
        if (texCoords0 != nullptr)
        {
            std::memcpy(destination, texCoords0, 8);
            destination += 8;
            texCoords0 += texCoord0Stride;
        }
        if (texCoords1 != nullptr)
        {
            std::memcpy(destination, texCoords1, 8);
            destination += 8;
            texCoords1 += texCoord1Stride;
        }
        if (tangents != nullptr)
        {
            destination = WriteTangent(destination, turn, tangents);
            tangents += tangentStride;
        }
    }
}

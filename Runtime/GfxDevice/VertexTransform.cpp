#include "Runtime/GfxDevice/VertexTransform.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
Vector3f ReadVector3(const uint8_t* p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

uint8_t* WriteFloats(uint8_t* destination, const float* values, int count)
{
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
    destination = WriteVector3(destination, turn.MultiplyVector3(ReadVector3(tangent)));
    std::memcpy(destination, tangent + 12, 4); // w bit for bit
    return destination + 4;
}
}

void TransformVerticesStridedREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count,
                                 const uint8_t* source, int normalOffset, int tangentOffset, size_t stride,
                                 const uint8_t* extraSource, size_t extraStride, size_t extraSize, uint32_t flags)
{
    const Matrix3x3f turn(matrix);
    Matrix3x3f normalTurn(matrix);
    if (flags & kGfxTransformNormalsInverseTranspose)
        normalTurn.InvertTranspose();
    const size_t extraWords = extraSource != nullptr ? extraSize / 4 : 0;
    static const float kDefaultNormal[3] = {0.0f, 0.0f, 1.0f};
    static const float kDefaultTexCoord[2] = {0.0f, 0.0f};
    static const float kDefaultTangent[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < count; ++i)
    {
        destination = WriteVector3(destination, matrix.MultiplyPoint3(ReadVector3(source)));
        if (normalOffset >= 0)
            destination = WriteVector3(destination, normalTurn.MultiplyVector3(ReadVector3(source + normalOffset)));
        else if (flags & kGfxTransformDefaultNormal)
            destination = WriteFloats(destination, kDefaultNormal, 3);
        if (flags & kGfxTransformDefaultColor)
        {
            std::memset(destination, 0xFF, 4);
            destination += 4;
        }
        if (flags & kGfxTransformDefaultTexCoord)
            destination = WriteFloats(destination, kDefaultTexCoord, 2);
        if (extraWords != 0)
        {
            std::memcpy(destination, extraSource, extraWords * 4);
            destination += extraWords * 4;
            extraSource += extraStride;
        }
        if (tangentOffset >= 0)
            destination = WriteTangent(destination, turn, source + tangentOffset);
        else if (flags & kGfxTransformDefaultTangent)
            destination = WriteFloats(destination, kDefaultTangent, 4);
        source += stride;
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
    const Vector3f axis = matrix.GetColumn3(0);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float k = length > 1e-6f ? 1.0f / length : 1.0f;
    Matrix3x3f turn(matrix);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            turn.Get(row, column) *= k;
    for (uint32_t i = 0; i < count; ++i)
    {
        destination = WriteVector3(destination, matrix.MultiplyPoint3(ReadVector3(positions)));
        positions += positionStride;
        if (normals != nullptr)
        {
            destination = WriteVector3(destination, turn.MultiplyVector3(ReadVector3(normals)));
            normals += normalStride;
        }
        if (colors != nullptr)
        {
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

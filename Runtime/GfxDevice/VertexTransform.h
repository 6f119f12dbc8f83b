#pragma once

// The CPU vertex transforms of dynamic batching and sprite drawing. The
// interleaved form picks one of eight specialised loops once per call (source
// normals, source tangents, possible defaults), so the per-vertex work tests no
// channel presence; reads and writes need no alignment.

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

/// Flags of the vertex transforms: default channels for what the source lacks,
/// and how normals are transformed.
enum GfxTransformVerticesFlags
{
    kGfxTransformDefaultNormal = 1,   ///< write (0, 0, 1) when the source has no normal
    kGfxTransformDefaultColor = 2,    ///< write four 0xFF bytes
    kGfxTransformDefaultTexCoord = 4, ///< write the texture coordinate (0, 0)
    kGfxTransformDefaultTangent = 8,  ///< write (1, 0, 0, 1) when the source has no tangent
    kGfxTransformNormalsInverseTranspose = 16 ///< normals by the inverse transpose (non-uniform scale)
};

/// Writes count packed vertices: position (matrix), normal (3x3 part or its
/// inverse transpose under flag 16, not renormalised), the defaults of flags 2
/// and 4, the copied block (whole 32-bit words), tangent (3x3 part, w copied).
/// normalOffset/tangentOffset are byte offsets in a source vertex or -1. The
/// block is copied only when extraSource is given; positions keep x, y, z of
/// the product (no division by w).
void TransformVerticesStridedREF(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count,
                                 const uint8_t* source, int normalOffset, int tangentOffset, size_t stride,
                                 const uint8_t* extraSource, size_t extraStride, size_t extraSize, uint32_t flags);

/// Writes count vertices from separate strided arrays (a stride of 0 repeats
/// one value, a null array omits its channel): position, normal, colour, first
/// and second texture coordinates, tangent. Normals and tangents are turned by
/// the 3x3 part divided by the length of the matrix's x axis (by the plain 3x3
/// part when that length is at most 1e-6). Advances destination; a count of 0
/// leaves it where it was.
void TransformVerticesStridedSeparatePointersREF(uint8_t*& destination, const Matrix4x4f& matrix, uint32_t count,
                                                 const uint8_t* positions, size_t positionStride,
                                                 const uint8_t* normals, size_t normalStride,
                                                 const uint8_t* colors, size_t colorStride,
                                                 const uint8_t* texCoords0, size_t texCoord0Stride,
                                                 const uint8_t* texCoords1, size_t texCoord1Stride,
                                                 const uint8_t* tangents, size_t tangentStride);

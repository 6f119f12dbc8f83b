#pragma once

#include <cstddef>
#include <cstdint>

class Vector3f;

/// Smooth vertex normals of a triangle list: each triangle adds its unnormalised
/// face normal to its three vertices, then every non-zero sum is normalised.
void CalculateNormals(const uint8_t* positions, size_t positionStride, const uint32_t* triangles, int vertexCount,
                      int triangleCount, uint8_t* normals, size_t normalStride);

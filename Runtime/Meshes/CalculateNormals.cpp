/*
 * Uses the caller's normal buffer itself as the accumulator: it is zeroed, gathers a contribution
 * per triangle corner, then is scaled to unit length in place. Both arrays are addressed by byte
 * stride and copied with memcpy, so they may sit interleaved with other vertex data.
 */
#include "Runtime/Meshes/CalculateNormals.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Vector3.h"

void CalculateNormals(const uint8_t* positions, size_t positionStride, const uint32_t* triangles, int vertexCount,
                      int triangleCount, uint8_t* normals, size_t normalStride)
{
    const Vector3f zero(0, 0, 0);
    for (int v = 0; v < vertexCount; ++v)
        memcpy(normals + normalStride * v, &zero, sizeof(zero));
    auto position = [&](uint32_t i) {
        Vector3f p;
        memcpy(&p, positions + positionStride * i, sizeof(p));
        return p;
    };
    auto add = [&](uint32_t i, const Vector3f& n) {
        Vector3f sum;
        memcpy(&sum, normals + normalStride * i, sizeof(sum));
        sum = sum + n;
        memcpy(normals + normalStride * i, &sum, sizeof(sum));
    };
    for (int t = 0; t < triangleCount; ++t)
    {
        const uint32_t* tri = triangles + 3 * t;
        // Indices outside the vertices add nothing.
        if (tri[0] >= (uint32_t)vertexCount || tri[1] >= (uint32_t)vertexCount || tri[2] >= (uint32_t)vertexCount)
            continue;
        const Vector3f p0 = position(tri[0]);
        // Left unnormalised, so larger triangles weigh more: edges (2, 0, 0) and (0, 1, 0) give
        // (0, 0, 2), twice the area of 1.
        const Vector3f n = Cross(position(tri[1]) - p0, position(tri[2]) - p0);
        add(tri[0], n);
        add(tri[1], n);
        add(tri[2], n);
    }
    for (int v = 0; v < vertexCount; ++v)
    {
        Vector3f n;
        memcpy(&n, normals + normalStride * v, sizeof(n));
        const float squared = SqrMagnitude(n);
        // A vertex without a contribution keeps its zero normal, which avoids dividing by zero.
        if (squared == 0.0f)
            continue;
        n = n * (1.0f / std::sqrt(squared));
        memcpy(normals + normalStride * v, &n, sizeof(n));
    }
}

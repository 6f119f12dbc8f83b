/*
 * Estimates how much surface a unit of UV area covers by averaging the area ratios of a mesh's
 * usable triangles. A first pass over the triangle areas derives the smallest area worth counting,
 * and a second pass filters triangles by edge length, corner angle, world area and UV area before
 * collecting ratios. The result leans above the mean by the spread of the larger ratios, and falls
 * back to a value from the matrix, or 1, when no triangle qualifies. EvalTriUVUsingEdgeLen is a
 * separate measure for one triangle that uses edge lengths instead of areas.
 */
#include "Runtime/Meshes/UVDistributionMetric.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// Serves as the smallest edge length, in world and in UV space, and also as the floor of the world
// area threshold.
const float kUVMetricMinLength = 0.001f;
const float kUVMetricMinAngle = 0.08726647f; // 5 degrees

float UVMetricTriangleArea(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2)
{
    return 0.5f * Magnitude(Cross(p1 - p0, p2 - p0));
}

// Law of cosines for the corner between the two adjacent sides: sides 3 and 4 with 5 opposite give
// (9 + 16 - 25) / 24 = 0, a right angle. Both adjacent sides must be nonzero. The clamp matters
// because rounding can push c just past 1, where acos returns NaN.
float UVMetricCornerAngle(float adjacent0, float adjacent1, float opposite)
{
    const float c = (adjacent0 * adjacent0 + adjacent1 * adjacent1 - opposite * opposite) / (2.0f * adjacent0 * adjacent1);
    return std::acos(std::max(-1.0f, std::min(1.0f, c)));
}
}

float GetDefaultMetric(const Matrix4x4f& matrix)
{
    const float product =
        Magnitude(matrix.GetColumn3(0)) * Magnitude(matrix.GetColumn3(1)) * Magnitude(matrix.GetColumn3(2));
    return product * product;
}

float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0,
                            const Vector2f& uv1, const Vector2f& uv2, float, float)
{
    const Vector3f* worldEnds[3][2] = {{&p0, &p1}, {&p0, &p2}, {&p1, &p2}};
    const Vector2f* uvEnds[3][2] = {{&uv0, &uv1}, {&uv0, &uv2}, {&uv1, &uv2}};
    float best = 0.0f;
    for (int e = 0; e < 3; ++e)
    {
        const float world = Magnitude(*worldEnds[e][1] - *worldEnds[e][0]);
        const Vector2f d = *uvEnds[e][1] - *uvEnds[e][0];
        const float uv = std::sqrt(d.x * d.x + d.y * d.y);
        // Skipping short edges also keeps the division below away from zero. An edge of 2 world
        // units over 0.5 UV units gives a ratio of 4 and a squared ratio of 16.
        if (world >= kUVMetricMinLength && uv >= kUVMetricMinLength)
        {
            const float ratio = world / uv;
            best = std::max(best, ratio * ratio);
        }
    }
    return best;
}

float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float minUVArea,
                                int uvSet)
{
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    mesh.GetTriangles(indices);
    const size_t triangleCount = indices.size() / 3;
    const size_t vertexCount = mesh.GetVertexData().GetVertexCount();

    dynamic_array<Vector3f> positions(kMemTempAlloc);
    positions.resize_uninitialized(vertexCount);
    mesh.ExtractVertexArray(positions.data());
    // Transforming in place before anything is measured means that the length and area limits
    // apply to the transformed positions.
    if (matrix != nullptr && vertexCount != 0)
        TransformPoints3x4(*matrix, positions.data(), positions.data(), (int)vertexCount);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    uvs.resize_uninitialized(vertexCount);
    mesh.ExtractUvArray(uvSet, reinterpret_cast<float*>(uvs.data()), 2);
    if (uvScale.x != 1.0f || uvScale.y != 1.0f)
    {
        for (size_t i = 0; i < vertexCount; ++i)
            uvs[i] = Vector2f(uvs[i].x * uvScale.x, uvs[i].y * uvScale.y);
    }

    dynamic_array<float> areas(kMemTempAlloc);
    areas.resize_uninitialized(triangleCount);
    for (size_t t = 0; t < triangleCount; ++t)
        areas[t] = UVMetricTriangleArea(positions[indices[3 * t]], positions[indices[3 * t + 1]],
                                        positions[indices[3 * t + 2]]);
    // After sorting, areas[t] no longer belongs to triangle t, which is why the ratio loop
    // computes the world area again.
    std::sort(areas.begin(), areas.end());

    // Integer division: 25 triangles leave 23, and with nine or fewer none is dropped.
    const size_t examined = triangleCount - triangleCount / 10;
    float minArea = kUVMetricMinLength;
    if (examined != 0)
    {
        float mean = 0.0f;
        for (size_t i = 0; i < examined; ++i)
            mean += areas[i];
        mean /= (float)examined;
        float below = 0.0f;
        size_t belowCount = 0;
        for (size_t i = 0; i < examined; ++i)
        {
            if (areas[i] < mean)
            {
                below += (areas[i] - mean) * (areas[i] - mean);
                ++belowCount;
            }
        }
        // The spread counts the areas below the mean only. Areas 1, 1 and 4 have mean 2 and a
        // lower deviation of 1, so minArea becomes 1. A spread under 0.1 keeps the fixed minimum.
        const float deviation = belowCount != 0 ? std::sqrt(below / (float)belowCount) : 0.0f;
        if (deviation >= 0.1f)
            minArea = std::max(mean - deviation, kUVMetricMinLength);
    }

    dynamic_array<float> ratios(kMemTempAlloc);
    for (size_t t = 0; t < examined; ++t)
    {
        const uint32_t i0 = indices[3 * t], i1 = indices[3 * t + 1], i2 = indices[3 * t + 2];
        const Vector3f& p0 = positions[i0];
        const Vector3f& p1 = positions[i1];
        const Vector3f& p2 = positions[i2];
        const float a = Magnitude(p1 - p0), b = Magnitude(p2 - p0), c = Magnitude(p1 - p2);
        // This has to come before the angle test, which divides by the edge lengths.
        if (a < kUVMetricMinLength || b < kUVMetricMinLength || c < kUVMetricMinLength)
            continue;
        if (UVMetricCornerAngle(a, b, c) < kUVMetricMinAngle || UVMetricCornerAngle(b, c, a) < kUVMetricMinAngle ||
            UVMetricCornerAngle(a, c, b) < kUVMetricMinAngle)
            continue;
        const float worldArea = UVMetricTriangleArea(p0, p1, p2);
        if (worldArea < minArea)
            continue;
        const Vector2f e1 = uvs[i1] - uvs[i0], e2 = uvs[i2] - uvs[i0];
        // Half the absolute 2D cross product, so mirrored UVs count the same. A positive minUVArea
        // keeps the division below from meeting zero.
        const float uvArea = 0.5f * std::fabs(e1.x * e2.y - e1.y * e2.x);
        if (uvArea < minUVArea)
            continue;
        const float ratio = worldArea / uvArea;
        if (ratio > 0.001f)
            ratios.push_back(ratio);
    }

    float value = 0.0f;
    if (!ratios.empty())
    {
        float mean = 0.0f;
        for (float r : ratios)
            mean += r;
        mean /= (float)ratios.size();
        float above = 0.0f;
        size_t aboveCount = 0;
        for (float r : ratios)
        {
            if (r > mean)
            {
                above += (r - mean) * (r - mean);
                ++aboveCount;
            }
        }
        // Ratios 1, 1 and 4 have mean 2; the single one above it deviates by 2, so the value is 4.
        value = mean + (aboveCount != 0 ? std::sqrt(above / (float)aboveCount) : 0.0f);
    }
    if (value > 0.001f)
        return value;
    return matrix != nullptr ? GetDefaultMetric(*matrix) : 1.0f;
}

float ApproximateUVDistribution(const Mesh& mesh, int uvSet)
{
    return ApproximateUVDistribution(nullptr, mesh, Vector2f(1.0f, 1.0f), 1e-9f, uvSet);
}

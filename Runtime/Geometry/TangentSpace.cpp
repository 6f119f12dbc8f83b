/*
 * Accumulates, for each vertex, the unit directions in which u and v grow across the triangles
 * that use it, then normalizes the sums into a tangent frame. The normals pass through unchanged
 * and the axes are not made orthogonal to each other.
 */
#include "Runtime/Geometry/TangentSpace.h"

#include <cmath>
#include <vector>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/VectorOps.h"

void CreateTangentSpaceTangents(const Vector3f* vertices, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* outTangentSpace, int vertexCount, const int* indices, int triangleCount)
{
    if (vertexCount <= 0)
        return;
    std::vector<Vector3f> uSum((size_t)vertexCount, Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<Vector3f> vSum((size_t)vertexCount, Vector3f(0.0f, 0.0f, 0.0f));

    for (int t = 0; t < triangleCount; ++t)
    {
        const int a = indices[t * 3];
        const int b = indices[t * 3 + 1];
        const int c = indices[t * 3 + 2];
        if (a < 0 || b < 0 || c < 0 || a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        const Vector3f& pa = vertices[a];
        const Vector3f e1 = vertices[b] - pa;
        const Vector3f e2 = vertices[c] - pa;
        const float ua = uvs[a].x, va = uvs[a].y;
        const float du1 = uvs[b].x - ua, dv1 = uvs[b].y - va;
        const float du2 = uvs[c].x - ua, dv2 = uvs[c].y - va;
        const float det = du1 * dv2 - dv1 * du2;
        // det is twice the signed area in texture space and the limit is absolute, so very small
        // mappings are skipped too: edges of 0.0005 give 2.5e-7.
        if (std::fabs(det) < 1e-6f)
            continue;

        // The point of the triangle's plane with texture coordinate (u, v).
        auto at = [&](float u, float v) {
            // Solves for the edge weights by Cramer's rule. With du1 = dv2 = 0.5 and dv1 = du2 =
            // 0, det is 0.25 and a unit step in u gives s = 2, r = 0, hence twice e1.
            const float s = ((u - ua) * dv2 - (v - va) * du2) / det;
            const float r = ((v - va) * du1 - (u - ua) * dv1) / det;
            return pa + e1 * s + e2 * r;
        };
        const Vector3f p00 = at(0.0f, 0.0f);
        Vector3f uDir = at(1.0f, 0.0f) - p00;
        Vector3f vDir = at(0.0f, 1.0f) - p00;
        uDir = uDir / Magnitude(uDir);
        vDir = vDir / Magnitude(vDir);
        for (int corner : { a, b, c })
        {
            uSum[corner] += uDir;
            vSum[corner] += vDir;
        }
    }

    for (int i = 0; i < vertexCount; ++i)
    {
        const Vector3f& normal = normals[i];
        const Vector3f binormal = NormalizeRobust(vSum[i]);
        Vector3f tangent = uSum[i];
        // Opposing u directions, as at a mirrored seam, can cancel out. The tangent is then
        // rebuilt from the other two axes, which is why the binormal is computed first.
        if (SqrMagnitude(tangent) < 0.0001f)
            tangent = Cross(binormal, normal);
        tangent = NormalizeRobust(tangent);
        outTangentSpace[i].SetBasis(tangent, binormal, normal);
    }
}

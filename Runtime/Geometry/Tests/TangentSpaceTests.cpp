/*
 * Checks the per-vertex frames that CreateTangentSpaceTangents builds from positions, UVs, normals
 * and an index list. Columns 0, 1 and 2 are read as tangent, binormal and normal. The cases go
 * from a plain triangle, through vertices that get no usable UV data, to tangents that cancel out.
 */
#include <gtest/gtest.h>

#include "Runtime/Geometry/TangentSpace.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/VectorOps.h"

namespace
{
void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
}

TEST(TangentSpace, FramesOfSimpleTriangles)
{
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(5, 5, 5) };
    const Vector3f normals[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(1, 0, 0) };
    // Here u grows along x and v along y, so the three frames of the triangle must be the
    // identity.
    const Vector2f uvs[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(0, 0) };
    const int indices[3] = { 0, 1, 2 };
    Matrix3x3f frames[4];
    CreateTangentSpaceTangents(positions, uvs, normals, frames, 4, indices, 1);
    for (int i = 0; i < 3; ++i)
    {
        ExpectNear(Vector3f(1, 0, 0), frames[i].GetColumn(0));
        ExpectNear(Vector3f(0, 1, 0), frames[i].GetColumn(1));
        ExpectNear(Vector3f(0, 0, 1), frames[i].GetColumn(2));
    }
    // Vertex 3 belongs to no triangle: B = (0, 1, 0), T = normalise(B x N).
    ExpectNear(Vector3f(0, 1, 0), frames[3].GetColumn(1));
    // The product is (0, 0, -1); N x B would flip the sign.
    ExpectNear(NormalizeRobust(Cross(Vector3f(0, 1, 0), Vector3f(1, 0, 0))), frames[3].GetColumn(0));
    ExpectNear(Vector3f(1, 0, 0), frames[3].GetColumn(2));
}

TEST(TangentSpace, SkippedTrianglesAndNoTrianglesGiveTheDefaultFrame)
{
    const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
    const Vector3f normal(0, 0, 2); // used as given, not normalised
    const Vector3f normals[3] = { normal, normal, normal };
    // The UV area is 1 * 2 - 2 * 1 = 0, so no tangent can be solved from it.
    const Vector2f collinear[3] = { Vector2f(0, 0), Vector2f(1, 1), Vector2f(2, 2) };
    const int indices[3] = { 0, 1, 2 };
    for (int triangles : { 1, 0 })
    {
        SCOPED_TRACE(triangles);
        Matrix3x3f frames[3];
        CreateTangentSpaceTangents(positions, collinear, normals, frames, 3, indices, triangles);
        for (int i = 0; i < 3; ++i)
        {
            ExpectNear(Vector3f(0, 1, 0), frames[i].GetColumn(1));
            // B x N is (2, 0, 0) here, so a unit tangent shows that it was normalised while column
            // 2 kept its length of 2.
            ExpectNear(Vector3f(1, 0, 0), frames[i].GetColumn(0));
            ExpectNear(normal, frames[i].GetColumn(2));
        }
    }
}

TEST(TangentSpace, MirroredUVsThatCancelRebuildTheTangent)
{
    // Two triangles sharing the edge 1-2, the second mirrored in u.
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(2, 0, 0) };
    const Vector3f n(0, 0, 1);
    const Vector3f normals[4] = { n, n, n, n };
    const Vector2f uvs[4] = { Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 0) };
    // The second triangle yields tangent (-1, 0, 0) and the same binormal (0, 1, 0). Vertex 1 is a
    // 90 degree corner and vertex 2 a 45 degree corner in both triangles, so the tangents cancel
    // with or without angle weights.
    const int indices[6] = { 0, 1, 2, 3, 2, 1 };
    Matrix3x3f frames[4];
    CreateTangentSpaceTangents(positions, uvs, normals, frames, 4, indices, 2);
    // Vertices 1 and 2 get +u from one triangle and -u from the other.
    for (int i : { 1, 2 })
    {
        const Vector3f b = frames[i].GetColumn(1);
        ExpectNear(NormalizeRobust(Cross(b, n)), frames[i].GetColumn(0));
    }
    ExpectNear(Vector3f(1, 0, 0), frames[0].GetColumn(0));
    ExpectNear(Vector3f(-1, 0, 0), frames[3].GetColumn(0));
}

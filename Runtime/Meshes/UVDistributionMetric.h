#pragma once

// How much surface one unit of texture-coordinate area covers on a mesh.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;
class Mesh;

/// Squared world units per squared UV unit of one UV set, optionally with the
/// positions transformed by matrix (may be null) and the UVs scaled. Very
/// small, needle-like (a corner below 5 degrees) and degenerate triangles are
/// left out; the result is the mean ratio plus the deviation of the ratios
/// above it. The area statistics that pick the smallest usable triangle area
/// use the areas sorted ascending without their largest tenth; the ratios
/// come from the same number of triangles in index order. Without a usable
/// triangle the result is GetDefaultMetric(matrix), or 1 without a matrix.
float ApproximateUVDistribution(const Matrix4x4f* matrix, const Mesh& mesh, const Vector2f& uvScale, float minUVArea,
                                int uvSet);
/// No matrix, UV scale (1, 1), smallest UV area 1e-9.
float ApproximateUVDistribution(const Mesh& mesh, int uvSet);

/// The squared product of the lengths of the matrix's three axes.
float GetDefaultMetric(const Matrix4x4f& matrix);

/// The largest squared ratio of world to UV length over the triangle's edges
/// that are at least 0.001 long in both; 0 when none is. The last two
/// arguments are not used.
float EvalTriUVUsingEdgeLen(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector2f& uv0,
                            const Vector2f& uv1, const Vector2f& uv2, float, float);

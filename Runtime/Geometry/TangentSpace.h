#pragma once

class Vector2f;
class Vector3f;
class Matrix3x3f;

/// Builds a tangent frame per vertex: column 0 the direction of increasing u,
/// column 1 that of increasing v, column 2 the normal as given. Each triangle
/// adds unit directions (not weighted by area); triangles whose texture
/// coordinates are collinear add nothing. indices holds 3 x triangleCount entries.
void CreateTangentSpaceTangents(const Vector3f* vertices, const Vector2f* uvs, const Vector3f* normals,
                                Matrix3x3f* outTangentSpace, int vertexCount, const int* indices, int triangleCount);

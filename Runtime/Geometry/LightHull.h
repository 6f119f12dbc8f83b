#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

// Hull geometry for shadow and light culling.

class Matrix4x4f;
class MinMaxAABB;
class Plane;

/// Clips each polygon of the list (polygon i has vertexCounts[i] points, stored one
/// polygon after another) by the plane, maps the kept vertices by m with the divide by
/// w ((0, 0, 0) when |w| ≤ 1e-7) and grows bounds by them (bounds is not reset first).
/// Finally x and y of bounds are clamped to [−1, 1]; z is left as it is.
void CalcHullBounds(const Vector3f* points, const uint8_t* vertexCounts, uint8_t polygonCount,
    const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);

/// Appends to outPoints the points of the part of the frustum (eight corners) that lies
/// in sceneBounds, each followed by where the ray from it against lightDir leaves the
/// bounds. outPoints is left unchanged when no part of the frustum is in the bounds.
void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDir,
    const MinMaxAABB& sceneBounds, dynamic_array<Vector3f>& outPoints);

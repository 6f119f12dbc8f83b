#pragma once

#include "Runtime/Math/Vector3.h"

// Vector operations that need more care than component arithmetic. Vectors shorter
// than 1e-5 count as too short to normalise; directions whose cosine exceeds 0.99999
// count as parallel.

/// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVectorFast(const Vector3f& n);

/// Gram-Schmidt in place with no guard: a zero vector gives NaN.
void OrthoNormalizeFast(Vector3f* u, Vector3f* v, Vector3f* w);

/// Two-vector Gram-Schmidt in place; a short u becomes the x axis, a short v a perpendicular of u.
void OrthoNormalize(Vector3f* u, Vector3f* v);

/// Three-vector Gram-Schmidt in place, with the fallbacks of the two-vector form and w = u × v.
void OrthoNormalize(Vector3f* u, Vector3f* v, Vector3f* w);

/// current moved towards target by at most maxDistanceDelta.
Vector3f MoveTowards(const Vector3f& current, const Vector3f& target, float maxDistanceDelta);

/// current rotated towards target by at most maxRadiansDelta, its length moved by at
/// most maxMagnitudeDelta. Opposite vectors rotate by the full maxRadiansDelta.
Vector3f RotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);

/// Spherical interpolation of direction and linear interpolation of length; t not clamped.
Vector3f Slerp(const Vector3f& a, const Vector3f& b, float t);

/// a normalised without overflow or underflow; a zero vector gives (0, 1, 0).
Vector3f NormalizeRobust(const Vector3f& a);
/// As above; invLength = 1/|a| (0 for a zero vector).
Vector3f NormalizeRobust(const Vector3f& a, float& invLength);
/// As above; |a| = maxComponent/scale (scale 0 and maxComponent 1 for a zero vector).
Vector3f NormalizeRobust(const Vector3f& a, float& scale, float& maxComponent);

/// Each component within 1e-5 of a whole number becomes that number.
Vector3f MakeNice(const Vector3f& v);

#pragma once

// Frustum corners, slices of a frustum, bounding spheres around them, and the
// pyramid around a spot light's cone.

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

/// The eight clip-cube corners (x, y, z each ±1) mapped by clipToWorld with the divide
/// by w: 0 (−,−,−), 1 (+,−,−), 2 (+,+,−), 3 (−,+,−), then 4 to 7 the same at z = +1.
/// A corner whose |w| is not above 1e-7 becomes (0, 0, 0).
void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f outPoints[8]);

/// M·(p, 1) divided by its w; (0, 0, 0) when |w| is not above 1e-7.
Vector3f ProjectPointWithDivide(const Matrix4x4f& m, const Vector3f& p);

/// The slice between fractions nearSplit and farSplit of the way from the near to the
/// far corners, along each edge. outPoints must not overlap frustum.
void GetFrustumPortion(const Vector3f frustum[8], float nearSplit, float farSplit, Vector3f outPoints[8]);

/// A sphere around frustum corners 0, 3, 5 and 7: the sphere over the far diagonal
/// (5, 7) or the near one (0, 3) when it holds the other two corners, else the sphere
/// through all four.
void CalculateBoundingSphereFromFrustumPoints(const Vector3f frustum[8], Vector3f& outCenter, float& outRadius);

/// The sphere through four points (Cramer's rule). Four points on one plane have no
/// such sphere: they get the sphere about their average that reaches the farthest one.
void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);

/// The apex of a spot light's cone and the four far corners of the pyramid around it.
struct SpotLightBounds
{
    Vector3f points[5];
};

/// Apex = the translation of lightToWorld; corners = lightToWorld applied to
/// (∓r, ∓r, range) with r = range/cotanHalfAngle, in the order (−,−), (+,−), (+,+), (−,+).
void CalculateSpotLightBounds(float range, float cotanHalfAngle, const Matrix4x4f& lightToWorld, SpotLightBounds& outBounds);

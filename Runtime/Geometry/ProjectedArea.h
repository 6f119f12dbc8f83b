#pragma once

// Estimates of the area a box or a triangle covers on screen.

class Vector2f;
class Vector3f;

/// Signed area of the triangle (a, b, c) in the plane; (0,0), (1,0), (0,1) gives −0.5.
float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c);
/// The same using the x and y of each point.
float SignedTriangleArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c);
/// Area of the triangle in space.
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);

/// Total area of the six faces of a box projected on x and y (twice its silhouette).
/// Faces: (0,1,3,2), (2,3,7,6), (4,5,7,6), (0,1,5,4), (1,5,7,3), (0,4,6,2).
float CalculateProjectedBoxArea2D(const Vector3f points[8]);

/// Projected box area after the radial projection of a perspective view (fov in degrees).
float CalculateBoxAreaRadialFrustum(const Vector3f points[8], float fieldOfView, float zNear, float zFar, float scale);
/// As above with the projection terms a and b given directly.
float CalculateBoxAreaRadialFrustum2(const Vector3f points[8], float a, float b, float scale);
/// Projected triangle area after the radial projection of a perspective view (fov in degrees).
float CalculateTriangleAreaRadialFrustum(const Vector3f points[3], float fieldOfView, float zNear, float zFar, float scale);
/// As above with the projection terms a and b given directly.
float CalculateTriangleAreaRadialFrustum2(const Vector3f points[3], float a, float b, float scale);

/// Triangle area seen from viewer, scaled by sin²(fieldOfView/2) (radians), f1 and f2
/// and the cosine between the triangle's normal and the view direction, over the distance.
float CalculateTriangleAreaRotationless(const Vector3f points[3], float fieldOfView, float factor1, float factor2, const Vector3f& viewer);

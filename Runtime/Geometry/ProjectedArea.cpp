/*
 * Measures boxes and triangles by their area in x and y. The radial versions first scale each
 * point by a factor that depends on its distance from the origin, not on its depth, and then hand
 * the result to the flat area functions. The rotationless version projects nothing: it scales the
 * true area in space by angle and distance.
 */
#include "Runtime/Geometry/ProjectedArea.h"

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Each row walks the rim of a face, so neighbouring entries differ in one bit of the corner index.
// Corners must be numbered to match; a row that crossed the face diagonally would make parts of
// its area cancel.
const int kBoxFaces[6][4] = {
    {0, 1, 3, 2}, {2, 3, 7, 6}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 5, 7, 3}, {0, 4, 6, 2}};

// Trapezoid term of the edge from (ax, ay) to (bx, by).
inline float EdgeTerm(float ax, float ay, float bx, float by)
{
    // Twice the signed area between the edge and the x axis; summed round a closed loop, what lies
    // outside the loop cancels.
    return (ay + by) * (bx - ax);
}

// Scales x and y of each point by factor/(|p|·a + b), z unchanged.
void RadialProject(const Vector3f* in, Vector3f* out, int count, float a, float b, float factor)
{
    for (int i = 0; i < count; ++i)
    {
        // With a = 2, b = 3 and factor = 50, the point (0.6, 0, 0.8) has length 1, so s = 50/5 =
        // 10 and x becomes 6.
        const float s = factor / (Magnitude(in[i]) * a + b);
        out[i] = Vector3f(in[i].x * s, in[i].y * s, in[i].z);
    }
}

// The projection terms of a perspective view: false when near equals far (nothing
// can be seen, so the callers report no area).
bool RadialTerms(float fieldOfView, float zNear, float zFar, float scale, float& a, float& b, float& factor)
{
    if (zFar == zNear)
        return false;
    // Dividing by 360 turns degrees into radians and halves the angle at once: 90 gives π/4, whose
    // cotangent is 1, so factor is half of scale.
    const float halfAngle = fieldOfView * kPI / 360.0f;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    a = (zNear + zFar) / (zFar - zNear);
    b = 2.0f * zNear * zFar / (zFar - zNear);
    factor = 0.5f * scale * cotangent;
    return true;
}
}

float SignedTriangleArea2D(const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    return 0.5f * ((b.y + c.y) * (c.x - b.x) + (b.y + a.y) * (b.x - a.x) + (a.y + c.y) * (a.x - c.x));
}

float SignedTriangleArea2D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return SignedTriangleArea2D(Vector2f(a.x, a.y), Vector2f(b.x, b.y), Vector2f(c.x, c.y));
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

float CalculateProjectedBoxArea2D(const Vector3f points[8])
{
    float total = 0.0f;
    for (const int* face : kBoxFaces)
    {
        float sum = 0.0f;
        for (int e = 0; e < 4; ++e)
        {
            const Vector3f& p = points[face[e]];
            const Vector3f& q = points[face[(e + 1) & 3]];
            sum += EdgeTerm(p.x, p.y, q.x, q.y);
        }
        // The sign of sum depends on how the face winds in x and y, so it is removed per face;
        // otherwise faces of opposite sign would cancel. A unit cube aligned to the axes has two
        // faces with |sum| = 2, giving 0.5·4 = 2.
        total += Abs(sum);
    }
    return 0.5f * total;
}

float CalculateBoxAreaRadialFrustum(const Vector3f points[8], float fieldOfView, float zNear, float zFar, float scale)
{
    float a, b, factor;
    if (!RadialTerms(fieldOfView, zNear, zFar, scale, a, b, factor))
        return 0.0f;
    Vector3f projected[8];
    RadialProject(points, projected, 8, a, b, factor);
    return CalculateProjectedBoxArea2D(projected);
}

float CalculateBoxAreaRadialFrustum2(const Vector3f points[8], float a, float b, float scale)
{
    Vector3f projected[8];
    // Here scale is the whole factor: to match the version above, it must already include the half
    // and the cotangent.
    RadialProject(points, projected, 8, a, b, scale);
    return CalculateProjectedBoxArea2D(projected);
}

float CalculateTriangleAreaRadialFrustum(const Vector3f points[3], float fieldOfView, float zNear, float zFar, float scale)
{
    float a, b, factor;
    if (!RadialTerms(fieldOfView, zNear, zFar, scale, a, b, factor))
        return 0.0f;
    Vector3f projected[3];
    RadialProject(points, projected, 3, a, b, factor);
    return Abs(SignedTriangleArea2D(projected[0], projected[1], projected[2]));
}

float CalculateTriangleAreaRadialFrustum2(const Vector3f points[3], float a, float b, float scale)
{
    Vector3f projected[3];
    RadialProject(points, projected, 3, a, b, scale);
    return Abs(SignedTriangleArea2D(projected[0], projected[1], projected[2]));
}

float CalculateTriangleAreaRotationless(const Vector3f points[3], float fieldOfView, float factor1, float factor2, const Vector3f& viewer)
{
    const Vector3f normal = Normalize(Cross(points[0] - points[1], points[1] - points[2]));
    const float area = TriangleArea3D(points[0], points[1], points[2]);
    const Vector3f centroid = (points[0] + points[1] + points[2]) * (1.0f / 3.0f);
    const Vector3f v = viewer - centroid;
    const float d = Magnitude(v);
    const float s = std::sin(fieldOfView * 0.5f);
    // Dot/d is the cosine, made absolute so that winding does not matter; the second division is
    // the falloff, linear in distance. An area of 2 seen head-on from 4 away gives
    // 2·s²·factor1·factor2/4.
    return area * s * s * factor1 * factor2 * Abs(Dot(normal, v) / d) / d;
}

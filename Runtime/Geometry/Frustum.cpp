#include "Runtime/Geometry/Frustum.h"

#include "Runtime/Math/Matrix4x4.h"

namespace
{
const Vector3f kClipCubeCorners[8] = {
    Vector3f(-1.0f, -1.0f, -1.0f), Vector3f(1.0f, -1.0f, -1.0f), Vector3f(1.0f, 1.0f, -1.0f), Vector3f(-1.0f, 1.0f, -1.0f),
    Vector3f(-1.0f, -1.0f, 1.0f), Vector3f(1.0f, -1.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(-1.0f, 1.0f, 1.0f)};

// Does the sphere hold p? (squared distance not above the squared radius)
inline bool SphereHolds(const Vector3f& center, float sqrRadius, const Vector3f& p)
{
    return SqrMagnitude(p - center) <= sqrRadius;
}
}

Vector3f ProjectPointWithDivide(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector3f v = m.MultiplyPoint3(p);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (Abs(w) > 1.0e-7f)
        return v * (1.0f / w);
    return Vector3f(0.0f, 0.0f, 0.0f);
}

void GetFrustumPoints(const Matrix4x4f& clipToWorld, Vector3f outPoints[8])
{
    for (int i = 0; i < 8; ++i)
        outPoints[i] = ProjectPointWithDivide(clipToWorld, kClipCubeCorners[i]);
}

void GetFrustumPortion(const Vector3f frustum[8], float nearSplit, float farSplit, Vector3f outPoints[8])
{
    for (int i = 0; i < 4; ++i)
    {
        outPoints[i] = frustum[i] * (1.0f - nearSplit) + frustum[i + 4] * nearSplit;
        outPoints[i + 4] = frustum[i] * (1.0f - farSplit) + frustum[i + 4] * farSplit;
    }
}

void CalculateBoundingSphereFromFrustumPoints(const Vector3f frustum[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& a = frustum[0];
    const Vector3f& b = frustum[3];
    const Vector3f& c = frustum[5];
    const Vector3f& d = frustum[7];

    // The sphere over the far diagonal, if it holds the near corners.
    Vector3f center = (c + d) * 0.5f;
    float sqrRadius = SqrMagnitude(c - center);
    if (SphereHolds(center, sqrRadius, a) && SphereHolds(center, sqrRadius, b))
    {
        outCenter = center;
        outRadius = Sqrt(sqrRadius);
        return;
    }

    // The sphere over the near diagonal, if it holds the far corners.
    center = (a + b) * 0.5f;
    sqrRadius = SqrMagnitude(a - center);
    if (SphereHolds(center, sqrRadius, c) && SphereHolds(center, sqrRadius, d))
    {
        outCenter = center;
        outRadius = Sqrt(sqrRadius);
        return;
    }

    const Vector3f points[4] = {a, b, c, d};
    CalculateSphereFrom4Points(points, outCenter, outRadius);
}

void CalculateSphereFrom4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    // Rows of the four determinants, one per point.
    Matrix4x4f m0, mx, my, mz, mc;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float s = SqrMagnitude(p);
        const float rows[5][4] = {
            {p.x, p.y, p.z, 1.0f},
            {s, p.y, p.z, 1.0f},
            {p.x, s, p.z, 1.0f},
            {p.x, p.y, s, 1.0f},
            {s, p.x, p.y, p.z}};
        Matrix4x4f* mats[5] = {&m0, &mx, &my, &mz, &mc};
        for (int k = 0; k < 5; ++k)
            for (int c = 0; c < 4; ++c)
                mats[k]->Get(i, c) = rows[k][c];
    }

    const float d0 = m0.GetDeterminant();
    if (d0 != 0.0f)
    {
        const double dd0 = d0;
        const Vector3f center(
            static_cast<float>(0.5 * mx.GetDeterminant() / dd0),
            static_cast<float>(0.5 * my.GetDeterminant() / dd0),
            static_cast<float>(0.5 * mz.GetDeterminant() / dd0));
        const float sqrRadius = SqrMagnitude(center) - static_cast<float>(mc.GetDeterminant() / dd0);
        if (IsFinite(center) && sqrRadius >= 0.0f && IsFinite(sqrRadius))
        {
            outCenter = center;
            outRadius = Sqrt(sqrRadius);
            return;
        }
    }

    // Coplanar (or numerically hopeless) points: a sphere that still holds all four.
    const Vector3f center = (points[0] + points[1] + points[2] + points[3]) * 0.25f;
    float sqrRadius = 0.0f;
    for (int i = 0; i < 4; ++i)
        sqrRadius = FloatMax(sqrRadius, SqrMagnitude(points[i] - center));
    outCenter = center;
    outRadius = Sqrt(sqrRadius);
}

void CalculateSpotLightBounds(float range, float cotanHalfAngle, const Matrix4x4f& lightToWorld, SpotLightBounds& outBounds)
{
    const float r = range / cotanHalfAngle;
    outBounds.points[0] = lightToWorld.GetPosition();
    outBounds.points[1] = lightToWorld.MultiplyPoint3(Vector3f(-r, -r, range));
    outBounds.points[2] = lightToWorld.MultiplyPoint3(Vector3f(r, -r, range));
    outBounds.points[3] = lightToWorld.MultiplyPoint3(Vector3f(r, r, range));
    outBounds.points[4] = lightToWorld.MultiplyPoint3(Vector3f(-r, r, range));
}

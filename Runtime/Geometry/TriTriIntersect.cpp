#include "Runtime/Geometry/TriTriIntersect.h"

#include <cmath>

namespace
{
// Plane values below this (in double) count as lying on the plane.
constexpr double kPlaneEpsilon = 0.000001;

inline void Sub(float out[3], const float a[3], const float b[3])
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

inline void Cross(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

inline float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Copy(float out[3], const float a[3])
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

inline float SnapToPlane(float d)
{
    return std::fabs(static_cast<double>(d)) < kPlaneEpsilon ? 0.0f : d;
}

// Interval ends and edge points for the lone vertex L against the other two, A and B.
void LoneVertexInterval(const float L[3], const float A[3], const float B[3],
    float VVL, float VVA, float VVB, float DL, float DA, float DB,
    float* isect0, float* isect1, float isectpoint0[3], float isectpoint1[3])
{
    float t = DL / (DL - DA);
    *isect0 = VVL + (VVA - VVL) * t;
    for (int i = 0; i < 3; ++i)
        isectpoint0[i] = L[i] + (A[i] - L[i]) * t;

    t = DL / (DL - DB);
    *isect1 = VVL + (VVB - VVL) * t;
    for (int i = 0; i < 3; ++i)
        isectpoint1[i] = L[i] + (B[i] - L[i]) * t;
}

// Does the 2D segment from V0 along (ax, ay) cross the edge U0-U1? (i0, i1 name the axes kept.)
bool EdgeEdgeTest(const float V0[3], float ax, float ay, const float U0[3], const float U1[3], int i0, int i1)
{
    const float bx = U0[i0] - U1[i0];
    const float by = U0[i1] - U1[i1];
    const float cx = V0[i0] - U0[i0];
    const float cy = V0[i1] - U0[i1];
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
    {
        const float e = ax * cy - ay * cx;
        if (f > 0.0f)
        {
            if (e >= 0.0f && e <= f)
                return true;
        }
        else
        {
            if (e <= 0.0f && e >= f)
                return true;
        }
    }
    return false;
}

bool EdgeAgainstTriangleEdges(const float V0[3], const float V1[3], const float U0[3], const float U1[3], const float U2[3], int i0, int i1)
{
    const float ax = V1[i0] - V0[i0];
    const float ay = V1[i1] - V0[i1];
    return EdgeEdgeTest(V0, ax, ay, U0, U1, i0, i1)
        || EdgeEdgeTest(V0, ax, ay, U1, U2, i0, i1)
        || EdgeEdgeTest(V0, ax, ay, U2, U0, i0, i1);
}

// Is V0 strictly inside triangle (U0, U1, U2) in the 2D projection?
bool PointInTriangle(const float V0[3], const float U0[3], const float U1[3], const float U2[3], int i0, int i1)
{
    auto sideOf = [&](const float P[3], const float Q[3])
    {
        const float a = Q[i1] - P[i1];
        const float b = -(Q[i0] - P[i0]);
        const float c = -a * P[i0] - b * P[i1];
        return a * V0[i0] + b * V0[i1] + c;
    };
    const float d0 = sideOf(U0, U1);
    const float d1 = sideOf(U1, U2);
    const float d2 = sideOf(U2, U0);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

int CoplanarTriTri(const float N[3], const float V0[3], const float V1[3], const float V2[3],
    const float U0[3], const float U1[3], const float U2[3])
{
    // Project onto the axis plane that drops the largest component of the normal.
    const float a0 = std::fabs(N[0]);
    const float a1 = std::fabs(N[1]);
    const float a2 = std::fabs(N[2]);
    int i0, i1;
    if (a0 > a1)
    {
        if (a0 > a2) { i0 = 1; i1 = 2; }
        else { i0 = 0; i1 = 1; }
    }
    else
    {
        if (a2 > a1) { i0 = 0; i1 = 1; }
        else { i0 = 0; i1 = 2; }
    }

    if (EdgeAgainstTriangleEdges(V0, V1, U0, U1, U2, i0, i1)
        || EdgeAgainstTriangleEdges(V1, V2, U0, U1, U2, i0, i1)
        || EdgeAgainstTriangleEdges(V2, V0, U0, U1, U2, i0, i1))
        return 1;

    // One triangle wholly inside the other.
    if (PointInTriangle(V0, U0, U1, U2, i0, i1) || PointInTriangle(U0, V0, V1, V2, i0, i1))
        return 1;
    return 0;
}

// Orders a <= b; true when they were swapped.
inline bool Sort2(float& a, float& b)
{
    if (a > b)
    {
        const float t = a;
        a = b;
        b = t;
        return true;
    }
    return false;
}
}

int compute_intervals_isectline(const float VERT0[3], const float VERT1[3], const float VERT2[3],
    float VV0, float VV1, float VV2, float D0, float D1, float D2, float D0D1, float D0D2,
    float* isect0, float* isect1, float isectpoint0[3], float isectpoint1[3])
{
    if (D0D1 > 0.0f)
        LoneVertexInterval(VERT2, VERT0, VERT1, VV2, VV0, VV1, D2, D0, D1, isect0, isect1, isectpoint0, isectpoint1);
    else if (D0D2 > 0.0f)
        LoneVertexInterval(VERT1, VERT0, VERT2, VV1, VV0, VV2, D1, D0, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D1 * D2 > 0.0f || D0 != 0.0f)
        LoneVertexInterval(VERT0, VERT1, VERT2, VV0, VV1, VV2, D0, D1, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D1 != 0.0f)
        LoneVertexInterval(VERT1, VERT0, VERT2, VV1, VV0, VV2, D1, D0, D2, isect0, isect1, isectpoint0, isectpoint1);
    else if (D2 != 0.0f)
        LoneVertexInterval(VERT2, VERT0, VERT1, VV2, VV0, VV1, D2, D0, D1, isect0, isect1, isectpoint0, isectpoint1);
    else
        return 1; // coplanar
    return 0;
}

int tri_tri_intersect_with_isectline(const float V0[3], const float V1[3], const float V2[3],
    const float U0[3], const float U1[3], const float U2[3],
    int* coplanar, float isectpt1[3], float isectpt2[3])
{
    float e1[3], e2[3];

    // Plane of V; where do the vertices of U lie against it?
    float N1[3];
    Sub(e1, V1, V0);
    Sub(e2, V2, V0);
    Cross(N1, e1, e2);
    const float d1 = -Dot(N1, V0);
    const float du0 = SnapToPlane(Dot(N1, U0) + d1);
    const float du1 = SnapToPlane(Dot(N1, U1) + d1);
    const float du2 = SnapToPlane(Dot(N1, U2) + d1);
    const float du0du1 = du0 * du1;
    const float du0du2 = du0 * du2;
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return 0; // U wholly on one side

    // Plane of U against the vertices of V.
    float N2[3];
    Sub(e1, U1, U0);
    Sub(e2, U2, U0);
    Cross(N2, e1, e2);
    const float d2 = -Dot(N2, U0);
    const float dv0 = SnapToPlane(Dot(N2, V0) + d2);
    const float dv1 = SnapToPlane(Dot(N2, V1) + d2);
    const float dv2 = SnapToPlane(Dot(N2, V2) + d2);
    const float dv0dv1 = dv0 * dv1;
    const float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return 0; // V wholly on one side

    // Direction of the intersection line, and the axis it is projected on.
    float D[3];
    Cross(D, N1, N2);
    float largest = std::fabs(D[0]);
    int index = 0;
    if (std::fabs(D[1]) > largest)
    {
        largest = std::fabs(D[1]);
        index = 1;
    }
    if (std::fabs(D[2]) > largest)
        index = 2;

    const float vp0 = V0[index], vp1 = V1[index], vp2 = V2[index];
    const float up0 = U0[index], up1 = U1[index], up2 = U2[index];

    float isectV[2], isectU[2];
    float pointV0[3], pointV1[3], pointU0[3], pointU1[3];
    if (compute_intervals_isectline(V0, V1, V2, vp0, vp1, vp2, dv0, dv1, dv2, dv0dv1, dv0dv2,
            &isectV[0], &isectV[1], pointV0, pointV1))
    {
        *coplanar = 1;
        return CoplanarTriTri(N1, V0, V1, V2, U0, U1, U2);
    }
    *coplanar = 0;
    if (compute_intervals_isectline(U0, U1, U2, up0, up1, up2, du0, du1, du2, du0du1, du0du2,
            &isectU[0], &isectU[1], pointU0, pointU1))
    {
        // Only a degenerate V (no plane, so every value of U is 0) gets here; U's
        // interval cannot be had, and a triangle without area is taken to miss.
        return 0;
    }

    const bool swappedV = Sort2(isectV[0], isectV[1]);
    const bool swappedU = Sort2(isectU[0], isectU[1]);
    if (isectV[1] < isectU[0] || isectU[1] < isectV[0])
        return 0;

    const float* lowV = swappedV ? pointV1 : pointV0;
    const float* highV = swappedV ? pointV0 : pointV1;
    const float* lowU = swappedU ? pointU1 : pointU0;
    const float* highU = swappedU ? pointU0 : pointU1;
    if (isectU[0] < isectV[0])
    {
        Copy(isectpt1, lowV);
        Copy(isectpt2, isectU[1] < isectV[1] ? highU : highV);
    }
    else
    {
        Copy(isectpt1, lowU);
        Copy(isectpt2, isectV[1] < isectU[1] ? highV : highU);
    }
    return 1;
}

#pragma once

// Small geometry routines shared by the navigation mesh, its queries and the
// crowd. A point is three floats x, y, z with y up; routines named 2D work on
// x and z only. A polygon's edge j-i runs from vertex j = i - 1 (wrapping) to
// vertex i.

/// Closest point of triangle abc to p, in 3D.
void dtClosestPtPointTriangle(float* closest, const float* p, const float* a, const float* b, const float* c);
/// True if segment p0-p1 meets the convex polygon; entry/exit parameters and edges are always written.
bool dtIntersectSegmentPoly2D(const float* p0, const float* p1, const float* verts, int nverts, float& tmin,
                              float& tmax, int& segMin, int& segMax);
/// Squared 2D distance from p to segment ab; t receives the parameter of the closest point.
float dtDistancePtSegSqr2D(const float* pt, const float* p, const float* q, float& t);
/// Squared 3D distance from p to segment ab; t receives the parameter of the closest point.
float dtDistancePtSegSqr(const float* pt, const float* p, const float* q, float& t);
/// True if p lies over triangle abc in 2D (0.0001 barycentric slack); h receives its height there.
bool dtClosestHeightPointTriangle(const float* p, const float* a, const float* b, const float* c, float& h);
/// True if p lies inside or on the convex polygon, in 2D.
bool dtPointInPolygon(const float* pt, const float* verts, int nverts);
/// Crossing-rule inside test; per edge j the squared distance and closest-point parameter.
bool dtDistancePtPolyEdgesSqr(const float* pt, const float* verts, int nverts, float* ed, float* et);
/// True if two convex polygons overlap in 2D by more than 0.0001 on every axis.
bool dtOverlapPolyPoly2D(const float* polya, int npolya, const float* polyb, int npolyb);
/// Side 0-7 of the 2D box on which p lies outside, 255 inside.
unsigned char classifyPoint(const float* pt, const float* bmin, const float* bmax);
/// The 8 corners (24 floats) of an oriented box; corner bit 0 picks +x, bit 1 +y, bit 2 +z.
void CalculateOrientedBoxCorners(float* corners, const float* centre, const float* extents, const float* axisX,
                                 const float* axisY, const float* axisZ);
/// Euclidean distance from p to the box (0 inside).
float dtDistancePtAABB(const float* p, const float* bmin, const float* bmax);

inline float dtSqr(float a)
{
    return a * a;
}

template <class T>
inline T dtMin(T a, T b)
{
    return a < b ? a : b;
}

template <class T>
inline T dtMax(T a, T b)
{
    return a > b ? a : b;
}

template <class T>
inline T dtClamp(T v, T mn, T mx)
{
    return v < mn ? mn : (v > mx ? mx : v);
}

inline void dtVcopy(float* dest, const float* a)
{
    dest[0] = a[0];
    dest[1] = a[1];
    dest[2] = a[2];
}

inline void dtVsub(float* dest, const float* a, const float* b)
{
    dest[0] = a[0] - b[0];
    dest[1] = a[1] - b[1];
    dest[2] = a[2] - b[2];
}

inline float dtVdot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline float dtVdistSqr(const float* a, const float* b)
{
    return dtSqr(b[0] - a[0]) + dtSqr(b[1] - a[1]) + dtSqr(b[2] - a[2]);
}

inline void dtVadd(float* dest, const float* a, const float* b)
{
    dest[0] = a[0] + b[0];
    dest[1] = a[1] + b[1];
    dest[2] = a[2] + b[2];
}

/// dest = a + b * s.
inline void dtVmad(float* dest, const float* a, const float* b, float s)
{
    dest[0] = a[0] + b[0] * s;
    dest[1] = a[1] + b[1] * s;
    dest[2] = a[2] + b[2] * s;
}

/// dest = a + (b - a) * t.
inline void dtVlerp(float* dest, const float* a, const float* b, float t)
{
    dest[0] = a[0] + (b[0] - a[0]) * t;
    dest[1] = a[1] + (b[1] - a[1]) * t;
    dest[2] = a[2] + (b[2] - a[2]) * t;
}

/// Euclidean 3D distance.
float dtVdist(const float* a, const float* b);

inline float dtVdist2DSqr(const float* a, const float* b)
{
    return dtSqr(b[0] - a[0]) + dtSqr(b[2] - a[2]);
}

/// Points closer than 1/16384 in 3D count as equal.
inline bool dtVequal(const float* a, const float* b)
{
    static const float kThresholdSqr = dtSqr(1.0f / 16384.0f);
    return dtVdistSqr(a, b) < kThresholdSqr;
}

/// Twice the signed area of triangle abc on x/z.
inline float dtTriArea2D(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

inline void dtVmin(float* mn, const float* v)
{
    mn[0] = dtMin(mn[0], v[0]);
    mn[1] = dtMin(mn[1], v[1]);
    mn[2] = dtMin(mn[2], v[2]);
}

inline void dtVmax(float* mx, const float* v)
{
    mx[0] = dtMax(mx[0], v[0]);
    mx[1] = dtMax(mx[1], v[1]);
    mx[2] = dtMax(mx[2], v[2]);
}

/// Inclusive overlap of two boxes.
inline bool dtOverlapBounds(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] ||
             amin[2] > bmax[2] || amax[2] < bmin[2]);
}

/// Inclusive overlap of two quantised boxes.
inline bool dtOverlapQuantBounds(const unsigned short* amin, const unsigned short* amax, const unsigned short* bmin,
                                 const unsigned short* bmax)
{
    return !(amin[0] > bmax[0] || amax[0] < bmin[0] || amin[1] > bmax[1] || amax[1] < bmin[1] ||
             amin[2] > bmax[2] || amax[2] < bmin[2]);
}

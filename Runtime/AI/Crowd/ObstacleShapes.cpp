/*
 * Reduces boxes and capsules to flat outlines of the part that shares an agent's height range,
 * then measures how deep a circle reaches into them. The box route clips corners and edges to the
 * slab, builds a convex hull of the projected points, and returns the hull or passes it to the
 * wedge test. The capsule route cuts the core segment and radius instead, and needs only a point
 * to segment distance. Clockwise winding links the box steps: the offset normals and the inside
 * test both depend on it.
 */
#include "Runtime/AI/Crowd/ObstacleShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Box edges as corner pairs, in the order the slab points are collected.
const int kClippedBoxEdges[12][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 }, { 4, 5 }, { 5, 7 },
                                      { 7, 6 }, { 6, 4 }, { 0, 4 }, { 1, 5 }, { 2, 6 }, { 3, 7 } };

// The convex hull of the box's part within the slab, in caller-provided fixed buffers (12 slab points, 13 hull
// points: the chain holds one more point than its input before its last one is dropped).
void ClippedBoxHullInto(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points, const float* corners,
                        float minY, float maxY)
{
    // The cast relies on Vector3f being three packed floats and on corners holding 24 floats.
    dynamic_array<Vector3f> cornerArray;
    cornerArray.assign_external(const_cast<Vector3f*>(reinterpret_cast<const Vector3f*>(corners)), 8);
    CalculatePointsFromClippedBox(points, cornerArray, minY, maxY);
    CalculateConvexHull(hull, points);
}

// Points on the left of a -> b (cross product of the monotone chain); popping happens at <= 0.
inline float ObstacleHullTurn(const Vector2f& a, const Vector2f& b, const Vector2f& p)
{
    // Positive when p lies clockwise of a -> b with x to the right and z up. For a = (0, 0), b =
    // (0, 1), p = (1, 1) the result is 1, so the hull keeps b.
    return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
}
} // namespace

void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ)
{
    // Each world axis adds up how far the three half sizes reach along it; absolute values pick
    // the furthest corner whatever the axis signs. Half sizes (2, 1, 1) turned 45 degrees about y
    // reach 1.41 + 0.71 = 2.12 along x.
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisX[i]) * extents[0] + std::fabs(axisY[i]) * extents[1] + std::fabs(axisZ[i]) * extents[2];
}

void CalcCapsuleWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ)
{
    (void)axisX;
    (void)axisZ;
    // The caps reach r in every direction, so only the core depends on the axis. Extents (0.5, 2,
    // 0.5) lying along x give a core half length of 1.5 and a result of (2, 0.5, 0.5).
    const float r = std::max(extents[0], extents[2]);
    const float h = std::max(extents[1] - r, 0.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisY[i]) * h + r;
}

void FitCapsuleToExtents(float* radius, float* halfHeight, const float* extents)
{
    *radius = extents[2] > extents[0] ? extents[2] : extents[0];
    // Extents flatter than the radius would give a negative core; clamping turns them into a
    // sphere, which is then taller than the given extents.
    const float h = extents[1] - *radius;
    *halfHeight = h > 0.0f ? h : 0.0f;
}

void CalculatePointsFromClippedBox(dynamic_array<Vector2f>& out, const dynamic_array<Vector3f>& corners, float minY,
                                   float maxY)
{
    out.clear();
    out.reserve(12);
    if (corners.size() != 8)
        return;
    for (size_t k = 0; k < 8; ++k)
    {
        const Vector3f& c = corners[k];
        // A corner exactly on a plane adds no point here, and its edges do not strictly cross that
        // plane below either.
        if (minY < c.y && c.y < maxY)
            out.push_back(Vector2f(c.x, c.z));
    }
    for (const int* edge : kClippedBoxEdges)
    {
        const Vector3f* lo = &corners[edge[0]];
        const Vector3f* hi = &corners[edge[1]];
        // Ordering the ends by height lets one strict test serve edges of both directions.
        if (hi->y < lo->y)
            std::swap(lo, hi);
        const float levels[2] = { maxY, minY };
        for (float y : levels)
        {
            if (lo->y < y && y < hi->y)
            {
                // The strict test above makes the divisor positive, so level edges never get here.
                // An edge from y = 0 to y = 4 cut at y = 1 gives t = 0.25.
                const float t = (y - lo->y) / (hi->y - lo->y);
                out.push_back(Vector2f(lo->x + t * (hi->x - lo->x), lo->z + t * (hi->z - lo->z)));
            }
        }
    }
}

bool CompareVertices(const Vector2f& a, const Vector2f& b)
{
    // The tie-break on y matters: the chain below needs points of equal x in a fixed order too.
    return a.x < b.x || (a.x == b.x && a.y < b.y);
}

void CalculateConvexHull(dynamic_array<Vector2f>& hull, dynamic_array<Vector2f>& points)
{
    hull.clear();
    const size_t n = points.size();
    if (n == 0)
        return;
    hull.reserve(n + 1);
    std::sort(points.begin(), points.end(), CompareVertices);
    // Builds the side of larger z from left to right. The unit square sorts to (0,0), (0,1),
    // (1,0), (1,1); adding (1,1) pops (1,0), which leaves (0,0), (0,1), (1,1).
    for (size_t i = 0; i < n; ++i)
    {
        const Vector2f p = points[i];
        while (hull.size() >= 2 && ObstacleHullTurn(hull[hull.size() - 2], hull[hull.size() - 1], p) <= 0.0f)
            hull.pop_back();
        hull.push_back(p);
    }
    // Protects the finished first chain: the way back may pop only points it added itself, never
    // the rightmost point.
    const size_t t = hull.size() + 1;
    for (size_t i = n - 1; i-- > 0;)
    {
        const Vector2f p = points[i];
        while (hull.size() >= t && ObstacleHullTurn(hull[hull.size() - 2], hull[hull.size() - 1], p) <= 0.0f)
            hull.pop_back();
        hull.push_back(p);
    }
    // The way back ends on the starting point again, so the repeat is dropped. With a single point
    // this removes the only entry, hence the empty hull.
    hull.pop_back();
}

int CalculateClippedBoxConvexHull(float* out, const float* corners, float minY, float maxY)
{
    Vector2f pointBuffer[12];
    Vector2f hullBuffer[13];
    dynamic_array<Vector2f> points;
    dynamic_array<Vector2f> hull;
    points.assign_external(pointBuffer, 12);
    hull.assign_external(hullBuffer, 13);
    ClippedBoxHullInto(hull, points, corners, minY, maxY);
    for (size_t i = 0; i < hull.size(); ++i)
    {
        out[i * 3 + 0] = hull[i].x;
        out[i * 3 + 1] = minY;
        out[i * 3 + 2] = hull[i].y;
    }
    return (int)hull.size();
}

int CalculateExpandedClippedBoxConvexHull(float* segments, float* points, const float* corners, float minY, float maxY,
                                          float radius)
{
    Vector2f pointBuffer[12];
    Vector2f hullBuffer[13];
    dynamic_array<Vector2f> slab;
    dynamic_array<Vector2f> hull;
    slab.assign_external(pointBuffer, 12);
    hull.assign_external(hullBuffer, 13);
    ClippedBoxHullInto(hull, slab, corners, minY, maxY);
    const int n = (int)hull.size();
    // Fewer than three points enclose no area, so there is no outer side to move an edge to.
    if (n < 3)
        return 0;
    for (int j = 0; j < n; ++j)
    {
        const Vector2f& a = hull[j];
        const Vector2f& b = hull[(j + 1) % n];
        const Vector2f e = b - a;
        const float length = std::sqrt(e.x * e.x + e.y * e.y);
        Vector2f normal(0.0f, 0.0f);
        // For clockwise winding this normal points outwards: edge (0,0) -> (0,1) of the unit
        // square gets (-1, 0). An edge too short to have a direction keeps the zero normal and is
        // not moved.
        if (length > Vector2f::epsilon)
            normal = Vector2f(-e.y / length, e.x / length);
        segments[j * 4 + 0] = a.x + radius * normal.x;
        segments[j * 4 + 1] = a.y + radius * normal.y;
        segments[j * 4 + 2] = b.x + radius * normal.x;
        segments[j * 4 + 3] = b.y + radius * normal.y;
        points[j * 2 + 0] = a.x;
        points[j * 2 + 1] = a.y;
    }
    return n;
}

bool CircleHullOverlap(float* penetration, const dynamic_array<Vector2f>& hull, const Vector2f& centre, float radius)
{
    *penetration = 0.0f;
    const size_t n = hull.size();
    if (n == 0)
        return false;
    Vector2f c(0.0f, 0.0f);
    for (size_t k = 0; k < n; ++k)
        c += hull[k];
    // The mean of the hull points lies within the hull, so the wedges from it to the edges
    // surround it.
    c /= (float)n;
    const Vector2f& p = centre;
    for (size_t k = 0; k < n; ++k)
    {
        const Vector2f& a = hull[k == 0 ? n - 1 : k - 1];
        const Vector2f& b = hull[k];
        const float wedgeA = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
        const float wedgeB = (b.x - c.x) * (p.y - c.y) - (b.y - c.y) * (p.x - c.x);
        // The centre must lie clockwise of the ray to a and counterclockwise of the ray to b, or
        // on either. The first match decides, so a centre on a shared ray is judged against one
        // edge only.
        if (!(wedgeA <= 0.0f && wedgeB >= 0.0f))
            continue;
        const Vector2f ab = b - a;
        const Vector2f ap = p - a;
        const float abLength2 = ab.x * ab.x + ab.y * ab.y;
        float d2;
        if (abLength2 > 0.0f)
        {
            float t = (ap.x * ab.x + ap.y * ab.y) / abLength2;
            t = std::min(std::max(t, 0.0f), 1.0f);
            const Vector2f q(a.x + t * ab.x - p.x, a.y + t * ab.y - p.y);
            d2 = q.x * q.x + q.y * q.y;
        }
        else
        {
            // Both ends coincide, as in a one-point hull, so the distance to that point is used
            // and no division by zero occurs.
            d2 = ap.x * ap.x + ap.y * ap.y;
        }
        // Not negative on the outer side of the edge. For a square from -1 to 1 and a centre at
        // (-3, 0), the left edge gives side = 4 and d2 = 4: radius 2.5 penetrates by 0.5, radius 2
        // only touches and does not count.
        const float side = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
        if (side >= 0.0f)
        {
            if (!(d2 < radius * radius))
                return false;
            *penetration = radius - std::sqrt(d2);
            return true;
        }
        *penetration = std::sqrt(d2) + radius;
        return true;
    }
    return false;
}

bool AlignedCylinderOverlapsOrientedBox(float* penetration, const float* corners, const float* position, float radius,
                                        float minY, float maxY)
{
    *penetration = 0.0f;
    Vector2f pointBuffer[12];
    Vector2f hullBuffer[13];
    dynamic_array<Vector2f> slab;
    dynamic_array<Vector2f> hull;
    slab.assign_external(pointBuffer, 12);
    hull.assign_external(hullBuffer, 13);
    ClippedBoxHullInto(hull, slab, corners, minY, maxY);
    if (hull.size() < 3)
        return false;
    return CircleHullOverlap(penetration, hull, Vector2f(position[0], position[2]), radius);
}

int CalculateClippedCapsule(float* segment, float* radius, const float* position, const float* extents,
                            const float* axis, float minY, float maxY)
{
    float r, h;
    FitCapsuleToExtents(&r, &h, extents);
    Vector3f a(axis[0], axis[1], axis[2]);
    // Flipping the axis makes p0 the lower end and p1 the upper one, which the three cases below
    // depend on.
    if (a.y < 0.0f)
        a = -a;
    const Vector2f p0(position[0] - h * a.x, position[2] - h * a.z);
    const Vector2f p1(position[0] + h * a.x, position[2] + h * a.z);
    const float y0 = position[1] - h * a.y;
    const float y1 = position[1] + h * a.y;
    const float span = y1 - y0;
    // Shifts a cut further out along the core the flatter the capsule lies; it is 0 for an upright
    // one.
    const float lean = (1.0f - a.y) * r;
    auto lerp = [&](float t) {
        t = std::min(std::max(t, 0.0f), 1.0f);
        return Vector2f(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y));
    };
    auto write = [segment](int index, const Vector2f& v) {
        segment[index * 2 + 0] = v.x;
        segment[index * 2 + 1] = v.y;
    };

    if (y0 <= maxY && y1 >= minY)
    {
        // Each division runs only when an end lies beyond a plane the core reaches, so span is
        // positive. Upright from y0 = 0 to y1 = 4 with minY = 1, the cut starts at t = 0.25.
        write(0, y0 < minY ? lerp(((minY - y0) - lean) / span) : p0);
        write(1, y1 > maxY ? lerp(((maxY - y0) + lean) / span) : p1);
        *radius = r;
        return 2;
    }
    if (y1 < minY)
    {
        // Only the upper cap can reach the slab, and the cut is the circle where that sphere meets
        // minY: r = 0.5 and d = 0.3 give radius 0.4. When it falls short, radius is left
        // unwritten.
        const float d = minY - y1;
        if (r < d)
            return 0;
        write(0, p1);
        *radius = std::sqrt(r * r - d * d);
        if (a.y > 0.99f)
            return 1;
        // The segment starts at the end nearest the slab, here p1. The lower end is used whole if
        // its own cap reaches minY, otherwise the core is cut.
        write(1, r <= minY - y0 ? lerp(((minY - y0) - lean) / span) : p0);
        return 2;
    }
    // What remains is a core wholly above the slab, handled as the mirror image with p0 as the
    // near end.
    const float d = y0 - maxY;
    if (r < d)
        return 0;
    write(0, p0);
    *radius = std::sqrt(r * r - d * d);
    if (a.y > 0.99f)
        return 1;
    write(1, y1 - maxY < r ? p1 : lerp((lean + d) / span));
    return 2;
}

bool AlignedCylinderOverlapsOrientedCapsule(float* penetration, const float* capsulePosition,
                                            const float* capsuleExtents, const float* capsuleAxis,
                                            const float* position, float radius, float minY, float maxY)
{
    *penetration = 0.0f;
    float segment[4];
    float rho = 0.0f;
    const int n = CalculateClippedCapsule(segment, &rho, capsulePosition, capsuleExtents, capsuleAxis, minY, maxY);
    if (n == 0)
        return false;
    const Vector2f cylinder(position[0], position[2]);
    const Vector2f start(segment[0], segment[1]);
    Vector2f nearest = start;
    if (n == 2)
    {
        Vector2f u(segment[2] - start.x, segment[3] - start.y);
        const float length = std::sqrt(u.x * u.x + u.y * u.y);
        // A shorter segment keeps its tiny vector undivided; clamping s to length then leaves
        // nearest practically at start.
        if (length > 1e-5f)
            u /= length;
        float s = (cylinder.x - start.x) * u.x + (cylinder.y - start.y) * u.y;
        s = std::min(std::max(s, 0.0f), length);
        nearest = Vector2f(start.x + s * u.x, start.y + s * u.y);
    }
    const Vector2f delta = nearest - cylinder;
    // Two radii are taken off, the cut's and the cylinder's: distance 0.8 with 0.4 and 0.6 gives d
    // = -0.2, a penetration of 0.2. Exact contact counts as overlap with penetration 0, unlike in
    // the box test.
    const float d = std::sqrt(delta.x * delta.x + delta.y * delta.y) - rho - radius;
    if (d > 0.0f)
        return false;
    *penetration = -d;
    return true;
}

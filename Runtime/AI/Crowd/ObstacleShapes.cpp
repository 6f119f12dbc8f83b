#include "Runtime/AI/Crowd/ObstacleShapes.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Point2
{
    float x, z;
    bool operator<(const Point2& o) const { return x < o.x || (x == o.x && z < o.z); }
};

float Cross(const Point2& o, const Point2& a, const Point2& b)
{
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}
} // namespace

int CalculateClippedCapsule(float* points, float* radius, const float* centre, const float* extents,
                            const float* axis, float yMin, float yMax)
{
    const float r = std::max(extents[0], extents[2]);
    const float half = std::max(extents[1] - r, 0.0f);
    float a[3], b[3];
    for (int i = 0; i < 3; ++i)
    {
        a[i] = centre[i] - axis[i] * half;
        b[i] = centre[i] + axis[i] * half;
    }
    if (a[1] > b[1])
        std::swap(a, b);
    *radius = 0.0f;
    if (b[1] + r < yMin || a[1] - r > yMax)
        return 0;

    // Only a cap reaches the range: a circle of the sphere's cross-section at the nearer bound.
    if (b[1] < yMin || a[1] > yMax)
    {
        const float* end = b[1] < yMin ? b : a;
        const float dy = b[1] < yMin ? yMin - b[1] : a[1] - yMax;
        points[0] = end[0];
        points[1] = end[2];
        *radius = std::sqrt(std::max(r * r - dy * dy, 0.0f));
        return 1;
    }

    // Clip the core segment to the range.
    float lo[3], hi[3];
    const float dy = b[1] - a[1];
    const float t0 = dy > 1e-6f ? std::max((yMin - a[1]) / dy, 0.0f) : 0.0f;
    const float t1 = dy > 1e-6f ? std::min((yMax - a[1]) / dy, 1.0f) : 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = a[i] + (b[i] - a[i]) * t0;
        hi[i] = a[i] + (b[i] - a[i]) * t1;
    }
    *radius = r;
    const float dx = hi[0] - lo[0], dz = hi[2] - lo[2];
    if (dx * dx + dz * dz < 1e-8f)
    {
        points[0] = (lo[0] + hi[0]) * 0.5f;
        points[1] = (lo[2] + hi[2]) * 0.5f;
        return 1;
    }
    points[0] = lo[0];
    points[1] = lo[2];
    points[2] = hi[0];
    points[3] = hi[2];
    return 2;
}

int CalculateExpandedClippedBoxConvexHull(float* edges, float* hull, const float* corners, float yMin, float yMax,
                                          float radius)
{
    // Corners inside the span and the points where the box edges cross its bounds.
    Point2 pts[8 + 24];
    int n = 0;
    for (int k = 0; k < 8; ++k)
    {
        const float* c = &corners[k * 3];
        if (c[1] >= yMin && c[1] <= yMax)
            pts[n++] = { c[0], c[2] };
    }
    for (int k = 0; k < 8; ++k)
    {
        for (int bit = 1; bit < 8; bit <<= 1)
        {
            if (k & bit)
                continue;
            const float* a = &corners[k * 3];
            const float* b = &corners[(k | bit) * 3];
            const float bounds[2] = { yMin, yMax };
            for (float y : bounds)
            {
                if ((a[1] - y) * (b[1] - y) >= 0.0f || a[1] == b[1])
                    continue;
                const float t = (y - a[1]) / (b[1] - a[1]);
                pts[n++] = { a[0] + (b[0] - a[0]) * t, a[2] + (b[2] - a[2]) * t };
            }
        }
    }
    if (n < 3)
        return 0;

    // Monotone chain (counter-clockwise), then reversed.
    std::sort(pts, pts + n);
    Point2 ccw[64];
    int h = 0;
    for (int i = 0; i < n; ++i)
    {
        while (h >= 2 && Cross(ccw[h - 2], ccw[h - 1], pts[i]) <= 0.0f)
            --h;
        ccw[h++] = pts[i];
    }
    for (int i = n - 2, lower = h + 1; i >= 0; --i)
    {
        while (h >= lower && Cross(ccw[h - 2], ccw[h - 1], pts[i]) <= 0.0f)
            --h;
        ccw[h++] = pts[i];
    }
    --h; // the first point closes the chain
    if (h < 3)
        return 0;
    for (int i = 0; i < h; ++i)
    {
        hull[i * 2] = ccw[h - 1 - i].x;
        hull[i * 2 + 1] = ccw[h - 1 - i].z;
    }
    for (int k = 0; k < h; ++k)
    {
        const float* p = &hull[k * 2];
        const float* q = &hull[((k + 1) % h) * 2];
        const float dx = q[0] - p[0], dz = q[1] - p[1];
        const float len = std::sqrt(dx * dx + dz * dz);
        const float ox = len < 1e-5f ? 0.0f : -dz / len * radius;
        const float oz = len < 1e-5f ? 0.0f : dx / len * radius;
        edges[k * 4 + 0] = p[0] + ox;
        edges[k * 4 + 1] = p[1] + oz;
        edges[k * 4 + 2] = q[0] + ox;
        edges[k * 4 + 3] = q[1] + oz;
    }
    return h;
}

namespace
{
float DistPtSeg2D(float px, float pz, const float* a, const float* b)
{
    const float dx = b[0] - a[0], dz = b[1] - a[1];
    const float d = dx * dx + dz * dz;
    float t = d > 0.0f ? ((px - a[0]) * dx + (pz - a[1]) * dz) / d : 0.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);
    const float ex = a[0] + t * dx - px, ez = a[1] + t * dz - pz;
    return std::sqrt(ex * ex + ez * ez);
}
} // namespace

void CalcBoxWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY, const float* axisZ)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisX[i]) * extents[0] + std::fabs(axisY[i]) * extents[1] + std::fabs(axisZ[i]) * extents[2];
}

void CalcCapsuleWorldExtents(float* out, const float* extents, const float* axisX, const float* axisY,
                             const float* axisZ)
{
    (void)axisX;
    (void)axisZ;
    const float r = std::max(extents[0], extents[2]);
    const float h = std::max(extents[1] - r, 0.0f);
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(axisY[i]) * h + r;
}

bool AlignedCylinderOverlapsOrientedBox(float* depth, const float* corners, const float* position, float radius,
                                        float yMin, float yMax)
{
    *depth = 0.0f;
    float edges[32 * 4], hull[32 * 2];
    const int n = CalculateExpandedClippedBoxConvexHull(edges, hull, corners, yMin, yMax, 0.0f);
    if (n == 0)
        return false;
    // Clockwise hull seen from above: inside when on the inner side of every edge.
    bool inside = true;
    float nearest = 3.402823466e+38f;
    for (int k = 0; k < n; ++k)
    {
        const float* a = &hull[k * 2];
        const float* b = &hull[((k + 1) % n) * 2];
        if ((b[1] - a[1]) * (position[0] - a[0]) - (b[0] - a[0]) * (position[2] - a[1]) <= 0.0f)
            inside = false;
        nearest = std::min(nearest, DistPtSeg2D(position[0], position[2], a, b));
    }
    const float d = inside ? -nearest - radius : nearest - radius;
    if (d > 0.0f)
        return false;
    *depth = -d;
    return true;
}

bool AlignedCylinderOverlapsOrientedCapsule(float* depth, const float* centre, const float* extents,
                                            const float* axis, const float* position, float radius, float yMin,
                                            float yMax)
{
    *depth = 0.0f;
    float pts[4], r = 0.0f;
    const int n = CalculateClippedCapsule(pts, &r, centre, extents, axis, yMin, yMax);
    if (n == 0)
        return false;
    const float dist = n == 2 ? DistPtSeg2D(position[0], position[2], &pts[0], &pts[2])
                              : DistPtSeg2D(position[0], position[2], &pts[0], &pts[0]);
    const float d = dist - r - radius;
    if (d > 0.0f)
        return false;
    *depth = -d;
    return true;
}

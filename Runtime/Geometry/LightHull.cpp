#include "Runtime/Geometry/LightHull.h"

#include <utility>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/PolygonClipping.h"
#include "Runtime/Math/Matrix4x4.h"

void CalcHullBounds(const Vector3f* points, const uint8_t* vertexCounts, uint8_t polygonCount,
    const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    Vector3f clipped[kMaxClipPolygonVertices];
    Vector3f cuts[kMaxClipPolygonVertices];
    uint8_t cutCount = 0;

    const Vector3f* polygon = points;
    for (int i = 0; i < polygonCount; ++i)
    {
        uint8_t clippedCount = 0;
        ClipPolysByPlane(vertexCounts[i], polygon, plane, clippedCount, clipped, cutCount, cuts);
        for (int v = 0; v < clippedCount; ++v)
            bounds.Encapsulate(ProjectPointWithDivide(m, clipped[v]));
        polygon += vertexCounts[i];
        cutCount = 0; // the cut points are not needed here
    }

    bounds.m_Min.x = FloatMax(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = FloatMax(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = FloatMin(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = FloatMin(bounds.m_Max.y, 1.0f);
}

namespace
{
// A list of polygons stored one after another in a fixed pool. A convex frustum cut by
// six planes needs a few hundred points at most; a polygon that would not fit is
// dropped rather than written past the pool.
struct PolygonList
{
    static const int kMaxPolygons = 32;
    static const int kMaxPoints = 512;

    Vector3f points[kMaxPoints];
    uint8_t counts[kMaxPolygons];
    int polygonCount = 0;
    int pointCount = 0;

    void Clear()
    {
        polygonCount = 0;
        pointCount = 0;
    }

    void Add(const Vector3f* src, int count)
    {
        if (polygonCount >= kMaxPolygons || pointCount + count > kMaxPoints)
            return;
        for (int i = 0; i < count; ++i)
            points[pointCount + i] = src[i];
        counts[polygonCount++] = static_cast<uint8_t>(count);
        pointCount += count;
    }
};

// Directions within this of zero count as parallel to a slab.
constexpr float kParallelEpsilon = 1e-10f;
// The far end of the ray's starting interval.
constexpr float kFarAway = 1e30f;

// Where the ray p + t·dir (t ≥ 0) leaves the box, testing the slabs in z, y, x order;
// false when the ray misses the box or only meets it behind p.
bool FindExitPoint(const Vector3f& p, const Vector3f& dir, const MinMaxAABB& box, Vector3f& exitPoint)
{
    float tNear = 0.0f;
    float tFar = kFarAway;
    for (int a = 2; a >= 0; --a)
    {
        if (Abs(dir[a]) <= kParallelEpsilon)
        {
            if (!(box.m_Min[a] <= p[a] && p[a] <= box.m_Max[a]))
                return false;
            continue;
        }
        float t1 = (box.m_Min[a] - p[a]) / dir[a];
        float t2 = (box.m_Max[a] - p[a]) / dir[a];
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = FloatMax(tNear, t1);
        tFar = FloatMin(tFar, t2);
        if (tNear > tFar || tFar < 0.0f)
            return false;
    }
    if (!(tFar >= 0.0f))
        return false;
    exitPoint = p + dir * tFar;
    return true;
}
}

void CalculateFocusedLightHull(const Vector3f frustum[8], const Vector3f& lightDir,
    const MinMaxAABB& sceneBounds, dynamic_array<Vector3f>& outPoints)
{
    static const uint8_t kQuads[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

    // The scene bounds as six planes facing inwards.
    const Vector3f& mn = sceneBounds.m_Min;
    const Vector3f& mx = sceneBounds.m_Max;
    const Plane planes[6] = {
        Plane(Vector3f(0.0f, 1.0f, 0.0f), -mn.y), Plane(Vector3f(0.0f, -1.0f, 0.0f), mx.y),
        Plane(Vector3f(1.0f, 0.0f, 0.0f), -mn.x), Plane(Vector3f(-1.0f, 0.0f, 0.0f), mx.x),
        Plane(Vector3f(0.0f, 0.0f, 1.0f), -mn.z), Plane(Vector3f(0.0f, 0.0f, -1.0f), mx.z)};

    PolygonList lists[2];
    PolygonList* current = &lists[0];
    PolygonList* next = &lists[1];
    for (const uint8_t* quad : kQuads)
    {
        const Vector3f corners[4] = {frustum[quad[0]], frustum[quad[1]], frustum[quad[2]], frustum[quad[3]]};
        current->Add(corners, 4);
    }

    Vector3f clipped[kMaxClipPolygonVertices];
    Vector3f cuts[kMaxClipPolygonVertices];
    for (int p = 0; p < 6; ++p)
    {
        next->Clear();
        uint8_t cutCount = 0;
        const Vector3f* polygon = current->points;
        for (int i = 0; i < current->polygonCount; ++i)
        {
            uint8_t clippedCount = 0;
            if (ClipPolysByPlane(current->counts[i], polygon, planes[p], clippedCount, clipped, cutCount, cuts))
                next->Add(clipped, clippedCount);
            polygon += current->counts[i];
        }
        // The cut closes the polyhedron; the last plane's cut is not needed.
        if (p < 5 && cutCount > 0)
            next->Add(cuts, cutCount);
        std::swap(current, next);
    }

    if (current->pointCount == 0)
        return;

    outPoints.reserve(2 * static_cast<size_t>(current->pointCount));
    const Vector3f towardsLight = -lightDir;
    for (int i = 0; i < current->pointCount; ++i)
    {
        const Vector3f& p = current->points[i];
        outPoints.push_back(p);
        Vector3f exitPoint;
        if (FindExitPoint(p, towardsLight, sceneBounds, exitPoint))
            outPoints.push_back(exitPoint);
    }
}

/*
 * Cuts polygons by a plane in two ways, both walking the closed loop of edges once. One compares
 * distances with exactly zero, takes crossings from IntersectSegmentPlane and also gathers them in
 * a cut list that carries on across calls, so a caller can cap the cut of a whole solid. The other
 * sorts vertices into front, on and behind with a tolerance and interpolates crossings itself.
 */
#include "Runtime/Geometry/PolygonClipping.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"

bool ClipPolysByPlane(uint8_t vertexCount, const Vector3f* points, const Plane& plane,
    uint8_t& outVertexCount, Vector3f* outPoints, uint8_t& cutCount, Vector3f* cutPoints)
{
    if (vertexCount < 3)
    {
        outVertexCount = 0;
        return false;
    }

    int count = 0;
    auto emit = [&](const Vector3f& p)
    {
        if (count < kMaxClipPolygonVertices)
            outPoints[count++] = p;
    };
    auto addCut = [&](const Vector3f& p)
    {
        if (cutCount < kMaxClipPolygonVertices)
            cutPoints[cutCount++] = p;
    };

    // Each edge emits its end, not its start, so a polygon kept whole comes out rotated by one: 0,
    // 1, 2 becomes 1, 2, 0.
    for (int i = 0; i < vertexCount; ++i)
    {
        const Vector3f& start = points[i];
        const Vector3f& end = points[i + 1 < vertexCount ? i + 1 : 0];
        const bool startBehind = plane.GetDistanceToPoint(start) < 0.0f;
        const bool endBehind = plane.GetDistanceToPoint(end) < 0.0f;

        Vector3f crossing;
        if (!startBehind && !endBehind)
        {
            emit(end);
        }
        else if (!startBehind)
        {
            if (IntersectSegmentPlane(start, end, plane, crossing))
            {
                emit(crossing);
                addCut(crossing);
            }
        }
        else if (!endBehind)
        {
            if (IntersectSegmentPlane(start, end, plane, crossing))
            {
                emit(crossing);
                addCut(crossing);
            }
            emit(end);
        }
    }

    outVertexCount = static_cast<uint8_t>(count);
    return count != 0;
}

int ClipPolygonAgainstPlane(int vertexCount, const Vector3f* points, const Plane& plane, int8_t* sides, Vector3f* outPoints)
{
    bool anyBehind = false;
    bool anyFront = false;
    for (int i = 0; i < vertexCount; ++i)
    {
        const float d = plane.GetDistanceToPoint(points[i]);
        sides[i] = d > 0.001f ? 1 : (d < -0.001f ? -1 : 0);
        anyBehind |= sides[i] < 0;
        anyFront |= sides[i] > 0;
    }

    if (!anyBehind)
    {
        for (int i = 0; i < vertexCount; ++i)
            outPoints[i] = points[i];
        return vertexCount > 0 ? vertexCount : 0;
    }
    // Here some vertex is behind and none is in front, so a polygon that merely touches the plane
    // is dropped, on-plane vertices included.
    if (!anyFront)
        return 0;

    // Used only between a front and a behind vertex, so the distances differ in sign and the
    // divisor is not zero: 3 and −1 give 3/4 of the way.
    auto crossing = [&](int from, int to)
    {
        const float dFrom = plane.GetDistanceToPoint(points[from]);
        const float dTo = plane.GetDistanceToPoint(points[to]);
        return points[from] + (points[to] - points[from]) * (dFrom / (dFrom - dTo));
    };

    int count = 0;
    for (int i = 0; i < vertexCount; ++i)
    {
        const int previous = i == 0 ? vertexCount - 1 : i - 1;
        // An on-plane vertex is itself the cut, so a crossing is added only where an edge runs
        // from one strict side to the other.
        if (sides[i] >= 0)
        {
            if (sides[i] > 0 && sides[previous] < 0)
                outPoints[count++] = crossing(previous, i);
            outPoints[count++] = points[i];
        }
        else if (sides[previous] > 0)
        {
            outPoints[count++] = crossing(previous, i);
        }
    }
    return count;
}

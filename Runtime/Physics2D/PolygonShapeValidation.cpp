/*
 * Tests whether a small point set can serve as a solver polygon, without changing it. The points
 * are welded and wrapped into a convex hull, and the hull is checked for edge length and area. The
 * answer concerns the hull, so a point inside it does not fail the test.
 */
#include "Runtime/Physics2D/PolygonShapeValidation.h"

#include <cmath>

namespace
{
const int kMaxVertices = 8;
const float kValidationWeldDistanceSquared = 0.00000625f;
const float kFloatEpsilon = 1.1920929e-7f;
// The square of kFloatEpsilon, to match the squared edge lengths.
const float kEdgeLengthSquared = 1.4210855e-14f;
}

bool ValidatePolygonShape(const b2Vec2* points, int count)
{
    if (count < 3 || count > kMaxVertices)
        return false;
    // Weld points closer than the tolerance to one already kept.
    b2Vec2 kept[kMaxVertices];
    int keptCount = 0;
    for (int i = 0; i < count; ++i)
    {
        bool unique = true;
        // Compares with every kept point, not just the neighbour; a distance exactly at the
        // tolerance counts as distinct.
        for (int j = 0; j < keptCount && unique; ++j)
            unique = b2DistanceSquared(points[i], kept[j]) >= kValidationWeldDistanceSquared;
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;
    // Gift wrapping from the rightmost (then lowest) point.
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
    {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    }
    int hull[kMaxVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Ends a wrap that rounding keeps from returning to its start, before hull overflows.
        if (hullCount == kMaxVertices)
            return false;
        hull[hullCount++] = current;
        int candidate = current == 0 ? 1 : 0;
        for (int j = candidate + 1; j < keptCount; ++j)
        {
            if (j == current)
                continue;
            const b2Vec2 e = kept[candidate] - kept[current];
            const b2Vec2 v = kept[j] - kept[current];
            const float cross = b2Cross(e, v);
            // A negative cross product puts j to the right of the candidate edge, so j is further
            // out. On a tie the farther point wins, which drops points lying along an edge.
            if (cross < 0.0f || (cross == 0.0f && v.LengthSquared() > e.LengthSquared()))
                candidate = j;
        }
        current = candidate;
        if (current == start)
            break;
    }
    if (hullCount < 3)
        return false;
    // Edges longer than the epsilon and a positive area.
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const b2Vec2& a = kept[hull[i]];
        const b2Vec2& b = kept[hull[(i + 1) % hullCount]];
        if ((b - a).LengthSquared() <= kEdgeLengthSquared)
            return false;
        // Shoelace sum, positive for counter-clockwise order: the unit square adds 0, 0.5, 0.5 and
        // 0, giving 1.
        area += b2Cross(a, b) * 0.5f;
    }
    if (!std::isfinite(area))
        return false;
    return area > kFloatEpsilon;
}

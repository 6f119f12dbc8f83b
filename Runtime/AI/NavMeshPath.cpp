/*
 * Fills a surface-query result with its invalid values, constructs an empty, invalid path and
 * grows its polygon storage.
 */
#include "Runtime/AI/NavMeshPath.h"

#include <limits>

void InvalidateNavMeshHit(NavMeshHit* hit)
{
    const float inf = std::numeric_limits<float>::infinity();
    hit->position = Vector3f(inf, inf, inf);
    hit->normal = Vector3f(0.0f, 0.0f, 0.0f);
    hit->distance = inf;
    hit->mask = 0;
    hit->hit = 0;
}

NavMeshPath::NavMeshPath()
    : m_TimeStamp(0)
    , m_Status(kPathInvalid)
    , m_Polygons(kMemDynamicArray)
    , m_SourcePosition(0.0f, 0.0f, 0.0f)
    , m_TargetPosition(0.0f, 0.0f, 0.0f)
{
}

void NavMeshPath::ReservePolygons(size_t n)
{
    // Adding 31 before the integer division rounds up: 33 becomes 64, 32 stays 32 and 0 stays 0.
    const size_t rounded = (n + 31) / 32 * 32;
    if (rounded > m_Polygons.capacity())
        m_Polygons.reserve(rounded);
}

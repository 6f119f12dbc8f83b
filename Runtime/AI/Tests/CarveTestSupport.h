#pragma once

// Obstacle records and small geometry checks shared by the carving tests.

#include <cmath>

#include "Runtime/AI/Crowd/ObstacleShapes.h"
#include "Runtime/AI/NavMeshCarveData.h"
#include "Runtime/Core/Containers/dynamic_array.h"

/// A box record (shape 1) with its world bounds.
inline NavMeshCarveData MakeBoxRecord(const Vector3f& position, const Vector3f& extents,
                                      const Vector3f& xAxis = Vector3f(1, 0, 0),
                                      const Vector3f& yAxis = Vector3f(0, 1, 0),
                                      const Vector3f& zAxis = Vector3f(0, 0, 1))
{
    NavMeshCarveData data;
    data.m_Shape = 1;
    data.m_Position = position;
    data.m_Extents = extents;
    data.m_XAxis = xAxis;
    data.m_YAxis = yAxis;
    data.m_ZAxis = zAxis;
    Vector3f half;
    CalcBoxWorldExtents(half.GetPtr(), extents.GetPtr(), xAxis.GetPtr(), yAxis.GetPtr(), zAxis.GetPtr());
    data.m_Bounds = MinMaxAABB(position - half, position + half);
    return data;
}

/// Half the signed x-z area of a polygon (positive in the navigation mesh's clockwise winding).
inline float CarvePolygonArea(const dynamic_array<Vector3f>& poly)
{
    float area = 0.0f;
    for (size_t k = 0; k < poly.size(); ++k)
    {
        const Vector3f& a = poly[k];
        const Vector3f& b = poly[(k + 1) % poly.size()];
        area += a.z * b.x - a.x * b.z;
    }
    return area * 0.5f;
}

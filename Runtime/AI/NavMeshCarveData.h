#pragma once

// One carving obstacle's shape as the carving system copies it: a plain value.

#include <cmath>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"

struct NavMeshCarveData
{
    int m_Shape;          ///< NavMeshObstacleShape: 0 capsule, 1 box.
    Vector3f m_Position;  ///< World centre.
    Vector3f m_Extents;   ///< Half sizes along the shape's own axes, scaled by the world scale.
    Vector3f m_XAxis;     ///< The shape's unit axes in world space (columns of its rotation).
    Vector3f m_YAxis;     ///< A capsule's long axis.
    Vector3f m_ZAxis;
    MinMaxAABB m_Bounds;  ///< World-aligned bounds of the rotated shape.
};

/// Whether every number of the record is finite (a script can give an obstacle a NaN centre).
inline bool NavMeshCarveDataFinite(const NavMeshCarveData& d)
{
    const Vector3f* vectors[7] = { &d.m_Position, &d.m_Extents, &d.m_XAxis, &d.m_YAxis,
                                   &d.m_ZAxis, &d.m_Bounds.m_Min, &d.m_Bounds.m_Max };
    for (const Vector3f* v : vectors)
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return false;
    return true;
}

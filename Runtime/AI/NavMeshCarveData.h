#pragma once

// One carving obstacle's shape as the carving system copies it: a plain value.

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

#pragma once

// The result records that navigation queries fill for agents and scripts: a
// hit on the navigation surface and a polygon path.

#include <cstdint>

#include "Runtime/AI/NavMesh/NavMeshTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

/// What a surface query found (laid out as scripts read it).
struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    uint32_t mask; ///< Flags of the polygon concerned (bit n: area n).
    int32_t hit;   ///< 0 or 1.
};

/// The invalid hit: position and distance +infinity, normal zero, mask 0, no hit.
void InvalidateNavMeshHit(NavMeshHit* hit);

enum NavMeshPathStatus
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2
};

/// A polygon path between two points snapped onto the mesh.
class NavMeshPath
{
public:
    NavMeshPath();

    /// Capacity of at least n polygons rounded up to a multiple of 32; never shrinks, keeps the size.
    void ReservePolygons(size_t n);

    uint32_t GetTimeStamp() const { return m_TimeStamp; }
    int32_t GetStatus() const { return m_Status; }
    int GetPolygonCount() const { return (int)m_Polygons.size(); }
    const dtPolygonRef* GetPolygonPath() const { return m_Polygons.data(); }

    uint32_t m_TimeStamp; ///< The mesh's change counter when computed; 0: never computed.
    int32_t m_Status;     ///< NavMeshPathStatus.
    dynamic_array<dtPolygonRef, 8> m_Polygons;
    Vector3f m_SourcePosition;
    Vector3f m_TargetPosition;
};

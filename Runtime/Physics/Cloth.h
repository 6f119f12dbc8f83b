#pragma once

// The cloth component as the skinned mesh renderer sees it: the simulated
// world bounds that the renderer takes as its own after each cloth step.

#include "Runtime/Geometry/AABB.h"

namespace Orvel
{
class Cloth
{
public:
    Cloth() : m_WorldAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) {}

    /// The simulated particles' bounds in world space.
    const AABB& GetWorldAABB() const { return m_WorldAABB; }
    void SetWorldAABB(const AABB& bounds) { m_WorldAABB = bounds; }

private:
    AABB m_WorldAABB;
};
}

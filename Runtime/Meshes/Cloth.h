#pragma once

// The cloth component as the skinned mesh renderer sees it: the simulated
// world bounds that the renderer takes as its own after each cloth step. It
// sits with the renderer that reads it; the physics step fills it.

#include <cstddef>

#include "Runtime/Geometry/AABB.h"

namespace Orvel
{
class Cloth
{
public:
    Cloth() : m_WorldAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) {}

    /// Takes the skinned vertices of its renderer (normals and tangents may be
    /// null); the simulation writes its particles into them.
    void SetUpSkinnedBuffers(void* vertices, void* normals, void* tangents, size_t stride)
    {
        m_SkinnedVertices = vertices;
        m_SkinnedNormals = normals;
        m_SkinnedTangents = tangents;
        m_SkinnedStride = stride;
    }
    /// Reads the simulated particles back into its own vertex arrays (there
    /// is no simulation yet: nothing to read).
    void ReadBackSkinnedBuffers() {}
    void* GetSkinnedVertices() const { return m_SkinnedVertices; }
    size_t GetSkinnedStride() const { return m_SkinnedStride; }

    /// The simulated particles' bounds in world space.
    const AABB& GetWorldAABB() const { return m_WorldAABB; }
    void SetWorldAABB(const AABB& bounds) { m_WorldAABB = bounds; }

private:
    AABB m_WorldAABB;
    void* m_SkinnedVertices = nullptr;
    void* m_SkinnedNormals = nullptr;
    void* m_SkinnedTangents = nullptr;
    size_t m_SkinnedStride = 0;
};
}

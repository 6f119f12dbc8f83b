#pragma once

// A reflection probe as the deferred reflections read it, in its least form
// until the reflection probe component exists (it completes this class in
// place): importance, blend distance, box projection, the world box, the
// cubemap, its decode values and the position. Probes join the reflection
// probe manager's list through ReflectionProbes::AddProbe.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Texture;

class ReflectionProbe
{
public:
    int32_t m_Importance = 1;
    float m_BlendDistance = 1.0f;
    bool m_BoxProjection = false;

    /// The world box: centre and extents.
    const AABB& GetGlobalAABB() const { return m_GlobalAABB; }
    Vector3f GetGlobalExtents() const { return m_GlobalAABB.GetExtent(); }
    void SetGlobalAABB(const AABB& box) { m_GlobalAABB = box; }
    /// Null without a cubemap.
    Texture* GetTexture() const { return m_Texture; }
    void SetTexture(Texture* texture) { m_Texture = texture; }
    /// (intensity, 1, 0, 0) for the cubemaps of this player.
    Vector4f GetHDRDecodeValues() const { return m_HDRDecode; }
    void SetHDRDecodeValues(const Vector4f& values) { m_HDRDecode = values; }
    /// The probe's transform position.
    const Vector3f& GetPosition() const { return m_Position; }
    void SetPosition(const Vector3f& position) { m_Position = position; }

private:
    AABB m_GlobalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    Texture* m_Texture = nullptr;
    Vector4f m_HDRDecode = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector3f m_Position = Vector3f(0, 0, 0);
};

#pragma once

// A box telling where the camera may be when occlusion data is baked (class
// 192); in the player it is data with script access.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

class OcclusionArea : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    OcclusionArea(MemLabelIdentifier label, ObjectCreationMode mode);
    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    /// |world lossy scale × size × 0.5| per axis.
    Vector3f GetGlobalExtents() const;
    /// The centre in world space.
    Vector3f GetGlobalCenter() const;

    Vector3f m_Size;
    Vector3f m_Center;
    bool m_IsViewVolume;
};

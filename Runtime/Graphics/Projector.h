#pragma once

// A component that projects a material onto the scene through a frustum
// (class 119). So far its frustum, layer mask and material as scripts set
// them; the projection pass comes with the projector rendering code.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

namespace Orvel
{
class Material;
}

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour)
public:
    Projector(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Projector() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    uint32_t m_IgnoreLayers;
    PPtr<Orvel::Material> m_Material;
};

#pragma once

// The skybox component (class 45): a camera's game object may carry its own
// skybox material that replaces the scene's for that camera.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

namespace Orvel
{
class Material;
}

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Skybox() override;

    /// The skybox takes part in no behaviour manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// Stores the material's instance ID (0 for null).
    void SetMaterial(Orvel::Material* material);
    /// The custom material resolved, or null.
    Orvel::Material* GetMaterial() const;

    /// While non-zero the skybox sun colour is black (reflection-probe rendering raises it).
    static int m_DisableSun;

private:
    PPtr<Orvel::Material> m_CustomSkybox;
};

#pragma once

// The base of the 3D joint components as far as the physics manager needs it:
// the connector that the joint's constraint carries as its external reference
// (through it a broken constraint names its joint) and the constraint's
// current forces. The joint kinds and their constraints come with the joint
// components.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

namespace Orvel
{
/// Class 57 (abstract).
class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Orvel::Component)
public:
    /// What a joint's constraint carries as external reference: the joint's
    /// instance ID, resolved again when the constraint breaks.
    struct Connector
    {
        int jointInstanceID = 0;
    };

    Joint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// The constraint's current linear force and torque; zero without a constraint.
    virtual void GetCurrentForces(Vector3f& force, Vector3f& torque) const;

    Connector& GetConnector();

private:
    Connector m_Connector;
};
}

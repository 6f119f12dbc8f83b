#include "Runtime/Physics/Joint.h"

#include "Runtime/Objects/ObjectImplement.h"

namespace Orvel
{
Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

Joint::~Joint() {}

void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    force = Vector3f(0.0f, 0.0f, 0.0f);
    torque = Vector3f(0.0f, 0.0f, 0.0f);
}

Joint::Connector& Joint::GetConnector()
{
    // The instance ID is assigned after construction, so it is taken when asked for.
    m_Connector.jointInstanceID = GetInstanceID();
    return m_Connector;
}
}

IMPLEMENT_OBJECT_CLASS(Orvel::Joint, Joint)

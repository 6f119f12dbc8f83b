#pragma once

// The constant force component (class 75): pushes the rigid body of its own
// game object every fixed step with a world force, a body-frame force, a
// world torque and a body-frame torque.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

class ConstantForce : public Behaviour
{
    DECLARE_OBJECT_CLASS(ConstantForce, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConstantForce() override;

    void Reset() override;
    /// The four pushes, in the order force, relative force, torque, relative torque.
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Vector3f m_Force;
    Vector3f m_RelativeForce;
    Vector3f m_Torque;
    Vector3f m_RelativeTorque;

private:
    BehaviourListNode m_FixedUpdateNode;
};

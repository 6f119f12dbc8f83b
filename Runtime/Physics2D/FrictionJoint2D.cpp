/*
 * Creates a friction solver joint from two stored limits and keeps both sides equal when a limit
 * changes. The limits share one clamp, used on load, in the setters and in the consistency check.
 * Create copies them into the definition, while the setters write to an existing solver joint, so
 * no rebuild is needed.
 */
#include "Runtime/Physics2D/FrictionJoint2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2FrictionJoint.h"

namespace
{
// One range for force and torque: -5 becomes 0, which means no friction, and 2000000 becomes
// 1000000.
float ClampFrictionLimit(float value)
{
    return ClampJoint2DValue(value, 0.0f, 1000000.0f);
}
}

FrictionJoint2D::FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_MaxForce(1.0f), m_MaxTorque(1.0f)
{
}

FrictionJoint2D::~FrictionJoint2D()
{
}

void FrictionJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampFrictionLimit(m_MaxForce);
    m_MaxTorque = ClampFrictionLimit(m_MaxTorque);
}

void FrictionJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2FrictionJointDef definition;
    // The anchors come back in body space with the transform scale applied, and the call may also
    // rewrite the stored connected anchor.
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    definition.maxForce = m_MaxForce;
    definition.maxTorque = m_MaxTorque;
    FinalizeCreateJoint(&definition);
}

void FrictionJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampFrictionLimit(force);
    if (m_Joint != nullptr)
        static_cast<b2FrictionJoint*>(m_Joint)->SetMaxForce(m_MaxForce);
}

void FrictionJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = ClampFrictionLimit(torque);
    if (m_Joint != nullptr)
        static_cast<b2FrictionJoint*>(m_Joint)->SetMaxTorque(m_MaxTorque);
}

void FrictionJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // Passing the fields through their own setters clamps them again and updates the solver joint
    // if it exists.
    SetMaxForce(m_MaxForce);
    SetMaxTorque(m_MaxTorque);
}

template<class TransferFunction>
void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass deals with object references, and this class adds none to those of its base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}

IMPLEMENT_OBJECT_CLASS(FrictionJoint2D, FrictionJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(FrictionJoint2D)

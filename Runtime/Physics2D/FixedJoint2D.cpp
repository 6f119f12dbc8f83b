/*
 * Builds the weld solver joint that holds two bodies at their anchors and keeps its spring
 * settings in step with the component. Create fills the definition and leaves body choice and
 * registration to FinalizeCreateJoint in the base. The setters store a clamped value first, then
 * copy it into the solver joint if there is one. Cleanup and Create work as a pair: the first may
 * save the reference angle, the second reuses it.
 */
#include "Runtime/Physics2D/FixedJoint2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2WeldJoint.h"

FixedJoint2D::FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_DampingRatio(0.0f), m_Frequency(0.0f), m_HasSavedReferenceAngle(false), m_SavedReferenceAngle(0.0f)
{
}

FixedJoint2D::~FixedJoint2D()
{
}

void FixedJoint2D::Reset()
{
    Super::Reset();
    m_DampingRatio = 0.0f;
    m_Frequency = 0.0f;
}

void FixedJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_DampingRatio = ClampJoint2DValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJoint2DValue(m_Frequency, 0.0f, 1000000.0f);
}

b2WeldJoint* FixedJoint2D::GetWeldJoint() const
{
    return static_cast<b2WeldJoint*>(m_Joint);
}

void FixedJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2WeldJointDef definition;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    // A saved angle wins over a fresh measurement. Bodies at 0.2 and 0.7 rad give 0.5; if they
    // have been pushed to a difference of 0.4 by the time the joint is rebuilt, measuring again
    // would make 0.4 the new rest pose.
    if (m_HasSavedReferenceAngle)
        definition.referenceAngle = m_SavedReferenceAngle;
    else
        definition.referenceAngle = FetchBodyB()->GetAngle() - FetchBodyA()->GetAngle();
    definition.frequencyHz = m_Frequency;
    definition.dampingRatio = m_DampingRatio;
    FinalizeCreateJoint(&definition);
}

void FixedJoint2D::Cleanup(bool reset)
{
    if (reset)
        m_HasSavedReferenceAngle = false;
    else if (b2Joint* joint = GetHeldJoint())
    {
        // The angle has to be read before the base Cleanup, which destroys the solver joint.
        // Without a held joint, an angle saved earlier stays valid.
        m_SavedReferenceAngle = static_cast<b2WeldJoint*>(joint)->referenceAngle;
        m_HasSavedReferenceAngle = true;
    }
    Super::Cleanup(reset);
}

void FixedJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJoint2DValue(ratio, 0.0f, 1.0f);
    if (b2WeldJoint* joint = GetWeldJoint())
        joint->dampingRatio = m_DampingRatio;
}

void FixedJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJoint2DValue(frequency, 0.0f, 1000000.0f);
    if (b2WeldJoint* joint = GetWeldJoint())
        joint->frequencyHz = m_Frequency;
}

float FixedJoint2D::GetReferenceAngle() const
{
    const b2WeldJoint* joint = GetWeldJoint();
    return joint != nullptr ? joint->referenceAngle * kJoint2DRadiansToDegrees : 0.0f;
}

void FixedJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 0x10) == 0)
        return;
    // Where the base awake leaves the solver joint standing, these setters carry the loaded values
    // into it.
    SetDampingRatio(m_DampingRatio);
    SetFrequency(m_Frequency);
}

template<class TransferFunction>
void FixedJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

IMPLEMENT_OBJECT_CLASS(FixedJoint2D, FixedJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(FixedJoint2D)

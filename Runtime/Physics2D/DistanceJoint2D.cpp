/*
 * Builds and updates the solver joint that holds two anchors at a distance. Create settles the
 * anchors, then the distance, and picks a rope or a rigid distance joint from m_MaxDistanceOnly.
 * Later distance changes are written straight into the live joint, while a change of kind needs a
 * new joint. m_Distance is clamped when it is measured, set or checked, and Create passes it on as
 * it stands.
 */
#include "Runtime/Physics2D/DistanceJoint2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"
#include "Runtime/Physics2D/solver/b2RopeJoint.h"

namespace
{
float ClampJointDistance(float distance)
{
    return ClampJoint2DValue(distance, 0.005f, 1000000.0f);
}
}

DistanceJoint2D::DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Distance(1.0f), m_MaxDistanceOnly(false), m_AutoConfigureDistance(true)
{
}

DistanceJoint2D::~DistanceJoint2D()
{
}

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_AutoConfigureDistance = true;
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampJointDistance(m_Distance);
}

void DistanceJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2Vec2 anchorA, anchorB;
    ConfigureAnchors(anchorA, anchorB);
    // Measuring needs the anchors from ConfigureAnchors, so it comes after that call. It
    // overwrites the stored distance, and is skipped once the joint has been configured in play so
    // that a re-creation keeps the current value.
    if (m_AutoConfigureDistance && !m_ConfiguredInPlay)
        m_Distance = ClampJointDistance(ConfigureDistance(anchorA, anchorB));
    if (m_MaxDistanceOnly)
    {
        b2RopeJointDef definition;
        definition.localAnchorA = anchorA;
        definition.localAnchorB = anchorB;
        // The rope only sets an upper limit: with 2 the anchors may come closer than 2 but not
        // move further apart.
        definition.maxLength = m_Distance;
        FinalizeCreateJoint(&definition);
        return;
    }
    b2DistanceJointDef definition;
    definition.localAnchorA = anchorA;
    definition.localAnchorB = anchorB;
    definition.length = m_Distance;
    // A frequency of zero turns off the spring in Box2D's distance joint and makes it rigid, so
    // the damping ratio has no effect.
    definition.frequencyHz = 0.0f;
    definition.dampingRatio = 1.0f;
    FinalizeCreateJoint(&definition);
}

void DistanceJoint2D::WriteDistanceToJoint()
{
    if (m_Joint == nullptr)
        return;
    // The live joint's own type decides the cast, because the length sits in a different field of
    // each solver class.
    if (m_Joint->GetType() == ropeJoint)
        static_cast<b2RopeJoint*>(m_Joint)->maxLength = m_Distance;
    else if (m_Joint->GetType() == distanceJoint)
        static_cast<b2DistanceJoint*>(m_Joint)->length = m_Distance;
}

void DistanceJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJointDistance(distance);
    WriteDistanceToJoint();
}

void DistanceJoint2D::SetMaxDistanceOnly(bool maxOnly)
{
    if (maxOnly == m_MaxDistanceOnly)
        return;
    // The flag must be stored before ReCreate, since Create reads it to choose the kind of joint.
    m_MaxDistanceOnly = maxOnly;
    if (m_Joint != nullptr)
        ReCreate(false);
}

void DistanceJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loads without this mode bit leave the live joint's length alone.
    if ((mode & 0x10) == 0)
        return;
    // Loaded data may lie outside the range: a stored 0 becomes 0.005 before it reaches the joint.
    m_Distance = ClampJointDistance(m_Distance);
    WriteDistanceToJoint();
}

template<class TransferFunction>
void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_MaxDistanceOnly, "m_MaxDistanceOnly");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Data of version 3 or older always ends with auto-configuration off, whatever was read
        // above, so Create uses its stored distance instead of measuring a new one.
        if (transfer.IsVersionSmallerOrEqual(3))
            m_AutoConfigureDistance = false;
    }
}

IMPLEMENT_OBJECT_CLASS(DistanceJoint2D, DistanceJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(DistanceJoint2D)

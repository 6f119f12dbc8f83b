#include "Runtime/Physics2D/SpringJoint2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2DistanceJoint.h"

namespace
{
const float kSpringMaxValue = 1000000.0f;
const float kSpringMinDistance = 0.005f;
/// The awake mode that re-applies the stored values to the live joint.
const int kSpringReapplyMode = 0x10;
}

SpringJoint2D::SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Distance(1.0f), m_DampingRatio(0.0f), m_Frequency(1.0f), m_AutoConfigureDistance(true)
{
}

SpringJoint2D::~SpringJoint2D()
{
}

void SpringJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
    m_AutoConfigureDistance = true;
}

void SpringJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Distance = ClampJoint2DValue(m_Distance, kSpringMinDistance, kSpringMaxValue);
    m_DampingRatio = ClampJoint2DValue(m_DampingRatio, 0.0f, 1.0f);
    m_Frequency = ClampJoint2DValue(m_Frequency, 0.0f, kSpringMaxValue);
}

void SpringJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2DistanceJointDef definition;
    definition.length = 1.0f;
    definition.frequencyHz = 0.0f;
    definition.dampingRatio = 0.0f;
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    if (m_AutoConfigureDistance && !m_ConfiguredInPlay)
        m_Distance = ClampJoint2DValue(ConfigureDistance(definition.localAnchorA, definition.localAnchorB),
                                       kSpringMinDistance, kSpringMaxValue);
    definition.length = m_Distance;
    definition.frequencyHz = m_Frequency;
    definition.dampingRatio = m_DampingRatio;
    FinalizeCreateJoint(&definition);
}

void SpringJoint2D::SetDistance(float distance)
{
    m_Distance = ClampJoint2DValue(distance, kSpringMinDistance, kSpringMaxValue);
    if (m_Joint != nullptr)
        static_cast<b2DistanceJoint*>(m_Joint)->length = m_Distance;
}

void SpringJoint2D::SetDampingRatio(float ratio)
{
    m_DampingRatio = ClampJoint2DValue(ratio, 0.0f, 1.0f);
    if (m_Joint != nullptr)
        static_cast<b2DistanceJoint*>(m_Joint)->dampingRatio = m_DampingRatio;
}

void SpringJoint2D::SetFrequency(float frequency)
{
    m_Frequency = ClampJoint2DValue(frequency, 0.0f, kSpringMaxValue);
    if (m_Joint != nullptr)
        static_cast<b2DistanceJoint*>(m_Joint)->frequencyHz = m_Frequency;
}

void SpringJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kSpringReapplyMode) == 0)
        return;
    SetDistance(m_Distance);
    SetDampingRatio(m_DampingRatio);
    SetFrequency(m_Frequency);
}

template<class TransferFunction>
void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureDistance, "m_AutoConfigureDistance");
    transfer.Align();
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
            m_AutoConfigureDistance = false;
    }
}

IMPLEMENT_OBJECT_CLASS(SpringJoint2D, SpringJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint2D)

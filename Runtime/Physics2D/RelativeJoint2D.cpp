/*
 * Keeps the settings of the joint and mirrors them into a live solver joint. Create fills a
 * definition from the stored fields; after that each setter stores its value and also hands it to
 * the joint if there is one, and the offset getters prefer the joint's value. Angles are degrees
 * on this side and radians in the solver, so they are converted at every crossing.
 */
#include "Runtime/Physics2D/RelativeJoint2D.h"

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/JointMotor2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2MotorJoint.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
// Shared by CheckConsistency and the setters, so force and torque obey one range whether they are
// loaded or set.
float ClampRelativeLimit(float value)
{
    return ClampJoint2DValue(value, 0.0f, 1000000.0f);
}
}

RelativeJoint2D::RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_MaxForce(10000.0f)
    , m_MaxTorque(10000.0f)
    , m_CorrectionScale(0.3f)
    , m_LinearOffset(0.0f, 0.0f)
    , m_AngularOffset(0.0f)
    , m_AutoConfigureOffset(true)
{
}

RelativeJoint2D::~RelativeJoint2D()
{
}

void RelativeJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 10000.0f;
    m_MaxTorque = 10000.0f;
    m_CorrectionScale = 0.3f;
    m_AutoConfigureOffset = true;
    m_LinearOffset = Vector2f(0.0f, 0.0f);
    m_AngularOffset = 0.0f;
}

void RelativeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = ClampRelativeLimit(m_MaxForce);
    m_MaxTorque = ClampRelativeLimit(m_MaxTorque);
    m_CorrectionScale = ClampJoint2DValue(m_CorrectionScale, 0.0f, 1.0f);
    // One non-finite axis resets both, so no half of a broken offset survives.
    if (!IsFinite(m_LinearOffset.x) || !IsFinite(m_LinearOffset.y))
        m_LinearOffset = Vector2f(0.0f, 0.0f);
    if (!IsFinite(m_AngularOffset))
        m_AngularOffset = 0.0f;
}

b2MotorJoint* RelativeJoint2D::GetMotorJoint() const
{
    // The cast holds because Create passes a b2MotorJointDef to FinalizeCreateJoint; without a
    // joint the result is null, which the callers test.
    return static_cast<b2MotorJoint*>(m_Joint);
}

void RelativeJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2MotorJointDef definition;
    definition.maxForce = m_MaxForce;
    definition.maxTorque = m_MaxTorque;
    definition.correctionFactor = m_CorrectionScale;
    // Takes the present pose of the two bodies as the target, so the joint starts with nothing to
    // correct. Once m_ConfiguredInPlay is set, the stored offsets are used instead, and a
    // re-created joint keeps its earlier target.
    if (m_AutoConfigureOffset && !m_ConfiguredInPlay)
    {
        const b2Body* bodyA = FetchBodyA();
        const b2Body* bodyB = FetchBodyB();
        // The inverse rotation turns the world difference into body A's frame: with A turned 90
        // degrees and B two units above it, the offset is (2, 0).
        const b2Vec2 offset = b2MulT(bodyA->GetTransform().q, bodyB->GetPosition() - bodyA->GetPosition());
        m_LinearOffset = Vector2f(offset.x, offset.y);
        // The difference is not wrapped, so full turns between the bodies are kept: 370 degrees
        // stays 370.
        m_AngularOffset = (bodyB->GetAngle() - bodyA->GetAngle()) * kJoint2DRadiansToDegrees;
    }
    definition.linearOffset = b2Vec2(m_LinearOffset.x, m_LinearOffset.y);
    definition.angularOffset = m_AngularOffset * kJoint2DDegreesToRadians;
    FinalizeCreateJoint(&definition);
}

void RelativeJoint2D::SetMaxForce(float force)
{
    m_MaxForce = ClampRelativeLimit(force);
    if (b2MotorJoint* joint = GetMotorJoint())
        joint->SetMaxForce(m_MaxForce);
}

void RelativeJoint2D::SetMaxTorque(float torque)
{
    m_MaxTorque = ClampRelativeLimit(torque);
    if (b2MotorJoint* joint = GetMotorJoint())
        joint->SetMaxTorque(m_MaxTorque);
}

void RelativeJoint2D::SetCorrectionScale(float scale)
{
    m_CorrectionScale = ClampJoint2DValue(scale, 0.0f, 1.0f);
    if (b2MotorJoint* joint = GetMotorJoint())
        joint->SetCorrectionFactor(m_CorrectionScale);
}

Vector2f RelativeJoint2D::GetLinearOffset() const
{
    if (const b2MotorJoint* joint = GetMotorJoint())
        return Vector2f(joint->GetLinearOffset().x, joint->GetLinearOffset().y);
    return m_LinearOffset;
}

void RelativeJoint2D::SetLinearOffset(const Vector2f& offset)
{
    m_LinearOffset = offset;
    if (b2MotorJoint* joint = GetMotorJoint())
        joint->SetLinearOffset(b2Vec2(offset.x, offset.y));
}

float RelativeJoint2D::GetAngularOffset() const
{
    if (const b2MotorJoint* joint = GetMotorJoint())
        return joint->GetAngularOffset() * kJoint2DRadiansToDegrees;
    return m_AngularOffset;
}

void RelativeJoint2D::SetAngularOffset(float degrees)
{
    m_AngularOffset = degrees;
    if (b2MotorJoint* joint = GetMotorJoint())
        joint->SetAngularOffset(degrees * kJoint2DDegreesToRadians);
}

Vector2f RelativeJoint2D::GetTarget() const
{
    // The target depends on the live body B and the joint's offsets, so the stored fields cannot
    // answer without a joint.
    b2MotorJoint* joint = GetMotorJoint();
    if (joint == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Body* bodyB = joint->GetBodyB();
    // Solves the joint's pose for body A. At the target B's angle is A's angle plus the angular
    // offset, and B's position is A's position plus the linear offset turned by A's angle, so the
    // angle has to come first. With B at (5, 0), no rotation and an offset of (2, 0), the result
    // is (3, 0).
    const b2Rotation rotation(bodyB->GetAngle() - joint->GetAngularOffset());
    const b2Vec2 target = bodyB->GetPosition() - b2Mul(rotation, joint->GetLinearOffset());
    return Vector2f(target.x, target.y);
}

void RelativeJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only a mode with this bit pushes the fields on; going through the setters clamps the force,
    // torque and scale again and updates a live joint.
    if ((mode & 0x10) == 0)
        return;
    SetMaxForce(m_MaxForce);
    SetMaxTorque(m_MaxTorque);
    SetCorrectionScale(m_CorrectionScale);
    SetLinearOffset(m_LinearOffset);
    SetAngularOffset(m_AngularOffset);
}

template<class TransferFunction>
void RelativeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionScale, "m_CorrectionScale");
    transfer.Transfer(m_AutoConfigureOffset, "m_AutoConfigureOffset");
    // The bool takes one byte, so the stream is aligned before the floats that follow. The order
    // of these calls is the stored layout.
    transfer.Align();
    transfer.Transfer(m_LinearOffset, "m_LinearOffset");
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
}

IMPLEMENT_OBJECT_CLASS(RelativeJoint2D, RelativeJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(RelativeJoint2D)

/*
 * Keeps a wheel joint's stored settings in step with the solver joint built from them. Create
 * turns suspension, motor and anchors into a solver definition, with degrees changed to radians
 * and anchors scaled, and passes it to FinalizeCreateJoint. From then on m_Joint decides what a
 * change does: with a live joint the motor setters write straight to it and a suspension change
 * rebuilds it, while without one the fields wait for the next Create. The read-outs go the other
 * way, from the solver joint to the caller.
 */
#include "Runtime/Physics2D/WheelJoint2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2WheelJoint.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
const float kWheelMaxValue = 1000000.0f;
/// The awake mode that re-applies the stored values to the live joint.
const int kWheelReapplyMode = 0x10;
const float kWheelPi = 3.14159265358979f;

// Solver transforms hold position and rotation but no scale, so the scale is put into the anchor:
// (0.5, -1) under scale (2, 3) becomes (1, -3). A negative scale mirrors the anchor.
b2Vec2 ScaledWheelAnchor(const Vector2f& anchor, const Orvel::Component& component)
{
    const Vector3f scale = component.GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    return b2Vec2(anchor.x * scale.x, anchor.y * scale.y);
}
}

template<class TransferFunction>
void JointSuspension2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The old form kept the axis as a vector; an unusable one means upwards.
            Vector2f axis(std::numeric_limits<float>::quiet_NaN(), 0.0f);
            transfer.Transfer(axis, "m_LocalAxis");
            // An axis of (0, 1) gives 90 and (1, 0) gives 0. The NaN start value makes an axis
            // that the read leaves untouched end up at 90 as well.
            m_Angle = std::isfinite(axis.x) && std::isfinite(axis.y) ? std::atan2(axis.y, axis.x) * (180.0f / kWheelPi) : 90.0f;
            return;
        }
    }
    transfer.Transfer(m_Angle, "m_Angle");
}

WheelJoint2D::WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Suspension(0.7f, 2.0f, 90.0f), m_UseMotor(false), m_Motor(0.0f, 10000.0f)
{
}

WheelJoint2D::~WheelJoint2D()
{
}

// Repeats the constructor's defaults, so a changed default has to be edited in both places.
void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Suspension = JointSuspension2D(0.7f, 2.0f, 90.0f);
    m_UseMotor = false;
    m_Motor = JointMotor2D(0.0f, 10000.0f);
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A ratio of 1 is critical damping, where the spring settles without oscillating.
    m_Suspension.m_DampingRatio = ClampJoint2DValue(m_Suspension.m_DampingRatio, 0.0f, 1.0f);
    m_Suspension.m_Frequency = ClampJoint2DValue(m_Suspension.m_Frequency, 0.0f, kWheelMaxValue);
    m_Suspension.m_Angle = ClampJoint2DValue(m_Suspension.m_Angle, -kWheelMaxValue, kWheelMaxValue);
    m_Motor.m_MotorSpeed = ClampJoint2DValue(m_Motor.m_MotorSpeed, -kWheelMaxValue, kWheelMaxValue);
    m_Motor.m_MaximumMotorForce = ClampJoint2DValue(m_Motor.m_MaximumMotorForce, 0.0f, kWheelMaxValue);
}

void WheelJoint2D::Create()
{
    // An unset reference has instance ID 0. The second test catches an ID that no longer resolves,
    // or a body without a game object, whose transform the anchor scaling needs.
    if (!CanCreateJoint() || m_ConnectedRigidBody.GetInstanceID() == 0)
        return;
    Rigidbody2D* connected = m_ConnectedRigidBody;
    if (connected == nullptr || connected->GetGameObjectPtr() == nullptr)
        return;
    b2WheelJointDef definition;
    definition.enableMotor = m_UseMotor;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegreesToRadians;
    definition.frequencyHz = m_Suspension.m_Frequency;
    definition.dampingRatio = m_Suspension.m_DampingRatio;
    // An angle of 90 becomes half of pi and the axis (0, 1). Building the axis from cosine and
    // sine keeps it at unit length.
    const float radians = m_Suspension.m_Angle / 360.0f * 2.0f * kWheelPi;
    definition.localAxisA = b2Vec2(std::cos(radians), std::sin(radians));
    definition.localAnchorA = ScaledWheelAnchor(m_Anchor, *this);
    // The connected anchor takes the scale of the connected body's object, not of this one.
    definition.localAnchorB = ScaledWheelAnchor(m_ConnectedAnchor, *connected);
    FinalizeCreateJoint(&definition);
}

void WheelJoint2D::SetSuspension(const JointSuspension2D& suspension)
{
    m_Suspension = suspension;
    // The axis angle reaches the solver through the definition in Create, so a rebuild is what
    // carries it over.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void WheelJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = motor;
    m_UseMotor = true;
    if (b2WheelJoint* joint = static_cast<b2WheelJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void WheelJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        static_cast<b2WheelJoint*>(m_Joint)->EnableMotor(use);
}

float WheelJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? static_cast<const b2WheelJoint*>(m_Joint)->GetJointTranslation() : 0.0f;
}

float WheelJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? static_cast<const b2WheelJoint*>(m_Joint)->GetJointSpeed() * kJoint2DRadiansToDegrees : 0.0f;
}

float WheelJoint2D::GetMotorTorque(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return 0.0f;
    // The solver expects the inverse step: 0.02 seconds becomes 50. The guard above also turns
    // away zero and negative steps.
    return static_cast<const b2WheelJoint*>(m_Joint)->GetMotorTorque(1.0f / timeStep);
}

void WheelJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kWheelReapplyMode) == 0 || m_Joint == nullptr)
        return;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(m_Joint);
    // The motor is on while speed and torque are written; the last call then sets the stored on or
    // off state.
    joint->EnableMotor(true);
    joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegreesToRadians);
    joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    joint->EnableMotor(m_UseMotor);
}

template<class TransferFunction>
void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that only remaps references can stop
    // here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Suspension, "m_Suspension");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // Pads the stream after the bool so that m_Motor starts aligned; removing it would change the
    // serialized layout.
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
}

IMPLEMENT_OBJECT_CLASS(WheelJoint2D, WheelJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(WheelJoint2D)

/*
 * Connects two bodies with a revolute solver joint and translates between the component's degrees
 * and the solver's radians. Settings are held clamped in the component, so they survive while no
 * solver joint exists; Create hands them over in one definition and the setters update a joint
 * that is already there. SetMotor and SetLimits also switch their feature on, which AwakeFromLoad
 * has to undo. The reference angle is carried from Cleanup to the next Create so that the zero of
 * the joint angle does not move. The getters read the solver joint and answer 0 without one.
 */
#include "Runtime/Physics2D/HingeJoint2D.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2RevoluteJoint.h"

namespace
{
const float kHingeMaxSpeed = 1000000.0f;
const float kHingeMaxForce = 1000000.0f;
const float kHingeMaxAngle = 1000000.0f;
/// The awake mode that re-applies the stored values to the live joint.
const int kHingeReapplyMode = 0x10;

// The speed may have either sign, as it gives the direction of turn; the force is a magnitude and
// is held at 0 or above.
JointMotor2D ClampHingeMotor(const JointMotor2D& motor)
{
    return JointMotor2D(ClampJoint2DValue(motor.m_MotorSpeed, -kHingeMaxSpeed, kHingeMaxSpeed),
                        ClampJoint2DValue(motor.m_MaximumMotorForce, 0.0f, kHingeMaxForce));
}

// Clamps each angle by itself and does not order them. A pair such as 90 and -30 is stored as
// given and sorted when it goes to the solver.
JointAngleLimits2D ClampHingeLimits(const JointAngleLimits2D& limits)
{
    return JointAngleLimits2D(ClampJoint2DValue(limits.m_LowerAngle, -kHingeMaxAngle, kHingeMaxAngle),
                              ClampJoint2DValue(limits.m_UpperAngle, -kHingeMaxAngle, kHingeMaxAngle));
}
}

HingeJoint2D::HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Motor(0.0f, 10000.0f)
    , m_AngleLimits(0.0f, 359.0f)
    , m_UseMotor(false)
    , m_UseLimits(false)
    , m_HasSavedReferenceAngle(false)
    , m_SavedReferenceAngle(0.0f)
{
}

HingeJoint2D::~HingeJoint2D()
{
}

// The saved reference angle is not touched here; it is dropped by Cleanup with reset set.
void HingeJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_Motor = JointMotor2D(0.0f, 10000.0f);
    m_UseLimits = false;
    m_AngleLimits = JointAngleLimits2D(0.0f, 359.0f);
}

void HingeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Motor = ClampHingeMotor(m_Motor);
    m_AngleLimits = ClampHingeLimits(m_AngleLimits);
}

b2RevoluteJoint* HingeJoint2D::GetRevoluteJoint() const
{
    return static_cast<b2RevoluteJoint*>(m_Joint);
}

void HingeJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2RevoluteJointDef definition;
    definition.enableMotor = m_UseMotor;
    // Speed and torque are passed even when the motor is off, so SetUseMotor can later switch it
    // on without sending them again. A speed of 180 degrees per second arrives as about 3.14
    // radians per second; the torque needs no conversion.
    definition.motorSpeed = m_Motor.m_MotorSpeed * kJoint2DDegreesToRadians;
    definition.maxMotorTorque = m_Motor.m_MaximumMotorForce;
    definition.enableLimit = m_UseLimits;
    float lower = m_AngleLimits.m_LowerAngle * kJoint2DDegreesToRadians;
    float upper = m_AngleLimits.m_UpperAngle * kJoint2DDegreesToRadians;
    // The solver expects lower not to exceed upper. Stored limits of 90 and -30 degrees reach it
    // as about -0.52 and 1.57, while the component keeps its own order.
    if (lower > upper)
    {
        const float swapped = lower;
        lower = upper;
        upper = swapped;
    }
    definition.lowerAngle = lower;
    definition.upperAngle = upper;
    // Limits are measured from the reference angle. With a reference of 0.5 rad and bodies now 1.2
    // apart, the joint angle is 0.7; measuring afresh on a rebuild would make it 0 and shift the
    // allowed range by 0.7.
    if (m_HasSavedReferenceAngle)
        definition.referenceAngle = m_SavedReferenceAngle;
    else
        definition.referenceAngle = FetchBodyB()->GetAngle() - FetchBodyA()->GetAngle();
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    FinalizeCreateJoint(&definition);
}

void HingeJoint2D::Cleanup(bool reset)
{
    if (reset)
        m_HasSavedReferenceAngle = false;
    else if (b2Joint* joint = GetHeldJoint())
    {
        // Read while the solver joint still exists, since the base Cleanup destroys it. The lookup
        // through GetHeldJoint avoids reading from a joint that the world no longer lists.
        m_SavedReferenceAngle = static_cast<b2RevoluteJoint*>(joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Super::Cleanup(reset);
}

void HingeJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = ClampHingeMotor(motor);
    m_UseMotor = true;
    if (b2RevoluteJoint* joint = GetRevoluteJoint())
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed * kJoint2DDegreesToRadians);
        joint->SetMaxMotorTorque(m_Motor.m_MaximumMotorForce);
    }
}

void HingeJoint2D::SetLimits(const JointAngleLimits2D& limits)
{
    m_AngleLimits = ClampHingeLimits(limits);
    m_UseLimits = true;
    if (b2RevoluteJoint* joint = GetRevoluteJoint())
    {
        const float a = m_AngleLimits.m_LowerAngle * kJoint2DDegreesToRadians;
        const float b = m_AngleLimits.m_UpperAngle * kJoint2DDegreesToRadians;
        joint->EnableLimit(true);
        // Same ordering as in Create, done on local values so that GetLimits returns the angles as
        // the caller gave them, apart from clamping.
        joint->SetLimits(a < b ? a : b, a < b ? b : a);
    }
}

void HingeJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (b2RevoluteJoint* joint = GetRevoluteJoint())
        joint->EnableMotor(use);
}

void HingeJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (b2RevoluteJoint* joint = GetRevoluteJoint())
        joint->EnableLimit(use);
}

int HingeJoint2D::GetLimitState() const
{
    const b2RevoluteJoint* joint = GetRevoluteJoint();
    return joint != nullptr ? (int)joint->limitState : 0;
}

float HingeJoint2D::GetReferenceAngle() const
{
    const b2RevoluteJoint* joint = GetRevoluteJoint();
    return joint != nullptr ? joint->GetReferenceAngle() * kJoint2DRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetJointAngle() const
{
    const b2RevoluteJoint* joint = GetRevoluteJoint();
    return joint != nullptr ? joint->GetJointAngle() * kJoint2DRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetJointSpeed() const
{
    const b2RevoluteJoint* joint = GetRevoluteJoint();
    return joint != nullptr ? joint->GetJointSpeed() * kJoint2DRadiansToDegrees : 0.0f;
}

float HingeJoint2D::GetMotorTorque(float timeStep) const
{
    const b2RevoluteJoint* joint = GetRevoluteJoint();
    // The solver wants the inverse step, so a step of 0.02 is passed as 50. The cut-off prevents a
    // division by zero and keeps the factor at or below about 10000.
    if (timeStep < 0.0001f || joint == nullptr)
        return 0.0f;
    return joint->GetMotorTorque(1.0f / timeStep);
}

void HingeJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kHingeReapplyMode) == 0)
        return;
    // Pushing the motor and the limits turns both on: the flags as they were come back afterwards.
    const bool useMotor = m_UseMotor;
    const bool useLimits = m_UseLimits;
    // Fetched after the base awake, which may destroy and rebuild the solver joint. The pointer
    // then stays good to the end, because SetMotor and SetLimits change the joint in place.
    b2RevoluteJoint* joint = GetRevoluteJoint();
    const bool motorEnabled = joint != nullptr && joint->IsMotorEnabled();
    const bool limitEnabled = joint != nullptr && joint->IsLimitEnabled();
    SetMotor(m_Motor);
    SetLimits(m_AngleLimits);
    m_UseMotor = useMotor;
    m_UseLimits = useLimits;
    if (joint != nullptr)
    {
        joint->EnableMotor(motorEnabled);
        joint->EnableLimit(limitEnabled);
    }
}

template<class TransferFunction>
void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // Pads after the single bool so that the next field starts aligned. The order of fields and
    // Align calls is the binary layout, so moving one changes how stored data is read.
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

IMPLEMENT_OBJECT_CLASS(HingeJoint2D, HingeJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(HingeJoint2D)

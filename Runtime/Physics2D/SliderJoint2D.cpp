#include "Runtime/Physics2D/SliderJoint2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2PrismaticJoint.h"

namespace
{
const float kSliderMaxValue = 1000000.0f;
/// The awake mode that re-applies the stored values to the live joint.
const int kSliderReapplyMode = 0x10;

JointMotor2D ClampSliderMotor(const JointMotor2D& motor)
{
    return JointMotor2D(ClampJoint2DValue(motor.m_MotorSpeed, -kSliderMaxValue, kSliderMaxValue),
                        ClampJoint2DValue(motor.m_MaximumMotorForce, 0.0f, kSliderMaxValue));
}

JointTranslationLimits2D ClampSliderLimits(const JointTranslationLimits2D& limits)
{
    const float lower = ClampJoint2DValue(limits.m_LowerTranslation, -kSliderMaxValue, kSliderMaxValue);
    const float upper = ClampJoint2DValue(limits.m_UpperTranslation, -kSliderMaxValue, kSliderMaxValue);
    return JointTranslationLimits2D(lower, std::max(lower, upper));
}
}

SliderJoint2D::SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Angle(0.0f)
    , m_Motor(0.0f, 10000.0f)
    , m_UseMotor(false)
    , m_UseLimits(false)
    , m_AutoConfigureAngle(true)
    , m_SavedReferenceAngle(0.0f)
    , m_HasSavedReferenceAngle(false)
{
}

SliderJoint2D::~SliderJoint2D()
{
}

void SliderJoint2D::Reset()
{
    Super::Reset();
    m_AutoConfigureConnectedAnchor = false;
    m_Angle = 0.0f;
    m_Motor = JointMotor2D(0.0f, 10000.0f);
    m_TranslationLimits = JointTranslationLimits2D(0.0f, 0.0f);
    m_UseMotor = false;
    m_UseLimits = false;
    m_AutoConfigureAngle = true;
}

void SliderJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = ClampJoint2DValue(m_Angle, -kSliderMaxValue, kSliderMaxValue);
    m_Motor = ClampSliderMotor(m_Motor);
    m_TranslationLimits = ClampSliderLimits(m_TranslationLimits);
    Super::CheckConsistency();
}

void SliderJoint2D::Create()
{
    if (!CanCreateJoint())
        return;
    b2Body* bodyA = FetchBodyA();
    b2Body* bodyB = FetchBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    b2PrismaticJointDef definition;
    definition.localAxisA = b2Vec2(1.0f, 0.0f);
    definition.enableLimit = m_UseLimits;
    definition.lowerTranslation = std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.upperTranslation = std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    definition.enableMotor = m_UseMotor;
    definition.maxMotorForce = m_Motor.m_MaximumMotorForce;
    definition.motorSpeed = m_Motor.m_MotorSpeed;
    definition.referenceAngle = m_HasSavedReferenceAngle ? m_SavedReferenceAngle : bodyB->GetAngle() - bodyA->GetAngle();
    ConfigureAnchors(definition.localAnchorA, definition.localAnchorB);
    if (m_AutoConfigureAngle && !m_ConfiguredInPlay)
    {
        const b2Vec2 delta = bodyB->GetWorldPoint(definition.localAnchorB) - bodyA->GetWorldPoint(definition.localAnchorA);
        m_Angle = ClampJoint2DValue(std::atan2(delta.y, delta.x) * kJoint2DRadiansToDegrees, -kSliderMaxValue, kSliderMaxValue);
    }
    const float radians = m_Angle * kJoint2DDegreesToRadians;
    definition.localAxisA = b2Vec2(std::cos(radians), std::sin(radians));
    FinalizeCreateJoint(&definition);
}

void SliderJoint2D::Cleanup(bool reset)
{
    if (reset)
        m_HasSavedReferenceAngle = false;
    else if (b2Joint* joint = GetHeldJoint())
    {
        m_SavedReferenceAngle = static_cast<b2PrismaticJoint*>(joint)->GetReferenceAngle();
        m_HasSavedReferenceAngle = true;
    }
    Super::Cleanup(reset);
}

void SliderJoint2D::SetAngle(float degrees)
{
    m_Angle = ClampJoint2DValue(degrees, -kSliderMaxValue, kSliderMaxValue);
    if (m_Joint != nullptr)
        ReCreate(true);
}

void SliderJoint2D::SetMotor(const JointMotor2D& motor)
{
    m_Motor = ClampSliderMotor(motor);
    m_UseMotor = true;
    if (b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableMotor(true);
        joint->SetMotorSpeed(m_Motor.m_MotorSpeed);
        joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    }
}

void SliderJoint2D::SetLimits(const JointTranslationLimits2D& limits)
{
    m_TranslationLimits = ClampSliderLimits(limits);
    m_UseLimits = true;
    if (b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint))
    {
        joint->EnableLimit(true);
        joint->SetLimits(std::min(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation),
                         std::max(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation));
    }
}

void SliderJoint2D::SetUseMotor(bool use)
{
    m_UseMotor = use;
    if (m_Joint != nullptr)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableMotor(use);
}

void SliderJoint2D::SetUseLimits(bool use)
{
    m_UseLimits = use;
    if (m_Joint != nullptr)
        static_cast<b2PrismaticJoint*>(m_Joint)->EnableLimit(use);
}

int SliderJoint2D::GetLimitState() const
{
    return m_Joint != nullptr ? (int)static_cast<const b2PrismaticJoint*>(m_Joint)->limitState : 0;
}

float SliderJoint2D::GetReferenceAngle() const
{
    return m_Joint != nullptr ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetReferenceAngle() * kJoint2DRadiansToDegrees
                              : 0.0f;
}

float SliderJoint2D::GetJointTranslation() const
{
    return m_Joint != nullptr ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetJointTranslation() : 0.0f;
}

float SliderJoint2D::GetJointSpeed() const
{
    return m_Joint != nullptr ? static_cast<const b2PrismaticJoint*>(m_Joint)->GetJointSpeed() : 0.0f;
}

float SliderJoint2D::GetMotorForce(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return 0.0f;
    return static_cast<const b2PrismaticJoint*>(m_Joint)->GetMotorForce(1.0f / timeStep);
}

void SliderJoint2D::PushMotorAndLimits()
{
    b2PrismaticJoint* joint = static_cast<b2PrismaticJoint*>(m_Joint);
    m_Motor = ClampSliderMotor(m_Motor);
    joint->EnableMotor(true);
    joint->SetMotorSpeed(m_Motor.m_MotorSpeed);
    joint->SetMaxMotorForce(m_Motor.m_MaximumMotorForce);
    m_TranslationLimits = ClampSliderLimits(m_TranslationLimits);
    joint->EnableLimit(true);
    joint->SetLimits(m_TranslationLimits.m_LowerTranslation, m_TranslationLimits.m_UpperTranslation);
    joint->EnableMotor(m_UseMotor);
    joint->EnableLimit(m_UseLimits);
}

void SliderJoint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kSliderReapplyMode) != 0 && m_Joint != nullptr)
        PushMotorAndLimits();
}

template<class TransferFunction>
void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureAngle, "m_AutoConfigureAngle");
    transfer.Align();
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    if constexpr (TransferFunction::IsReading())
    {
        // Older sliders measured the angle from the vertical, and older
        // motors ran in degrees per second.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_Angle -= 90.0f;
        else if (transfer.IsVersionSmallerOrEqual(3))
        {
            m_AutoConfigureAngle = false;
            m_Motor.m_MotorSpeed *= kJoint2DDegreesToRadians;
        }
    }
}

IMPLEMENT_OBJECT_CLASS(SliderJoint2D, SliderJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(SliderJoint2D)

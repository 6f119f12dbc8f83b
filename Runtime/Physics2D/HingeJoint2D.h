#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointMotor2D.h"

class b2RevoluteJoint;

/// Class 233: a revolute solver joint between the two anchors, with an
/// optional motor and optional angle limits (degrees in the component).
class HingeJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(HingeJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~HingeJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;
    /// Without reset, a live joint's reference angle is kept for the next creation.
    void Cleanup(bool reset) override;

    const JointMotor2D& GetMotor() const { return m_Motor; }
    /// Stores the motor clamped and turns it on.
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }
    /// Stores the limits clamped and turns them on; the solver gets the smaller angle as lower.
    void SetLimits(const JointAngleLimits2D& limits);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);

    /// The live joint's limit state (0 inactive, 1 at lower, 2 at upper, 3 equal); 0 without a joint.
    int GetLimitState() const;
    /// Degrees; 0 without a joint.
    float GetReferenceAngle() const;
    float GetJointAngle() const;
    /// Degrees per second; 0 without a joint.
    float GetJointSpeed() const;
    /// 0 for a time step below 0.0001 or without a joint.
    float GetMotorTorque(float timeStep) const;

private:
    b2RevoluteJoint* GetRevoluteJoint() const;

    JointMotor2D m_Motor;
    JointAngleLimits2D m_AngleLimits;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_HasSavedReferenceAngle;
    /// Radians.
    float m_SavedReferenceAngle;
};

#pragma once

// The hinge joint (class 59): the connected body (or the world) turns about
// the joint axis, with optional angle limits, a spring towards a target angle
// or a motor towards a target speed. A revolute layer joint carries limits and
// motor; while the spring is on without the motor, a D6 joint whose twist
// drive is the spring takes its place. Angles in degrees.

#include "Runtime/Physics/Joint.h"

namespace Orvel
{
class HingeJoint : public Joint
{
    DECLARE_OBJECT_CLASS(HingeJoint, Orvel::Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    HingeJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~HingeJoint() override;

    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int frameFlags) override;

    const JointLimits& GetLimits() const { return m_Limits; }
    const JointSpring& GetSpring() const { return m_Spring; }
    const JointMotor& GetMotor() const { return m_Motor; }
    void SetLimits(const JointLimits& limits);
    void SetSpring(const JointSpring& spring);
    void SetMotor(const JointMotor& motor);
    bool GetUseLimits() const { return m_UseLimits; }
    bool GetUseMotor() const { return m_UseMotor; }
    bool GetUseSpring() const { return m_UseSpring; }
    void SetUseLimits(bool value);
    void SetUseMotor(bool value);
    void SetUseSpring(bool value);
    /// The angle of the own body relative to the connected one since Create, in (-180, 180].
    float GetAngle() const;
    /// The own body's angular speed relative to the connected one about the axis, degrees per second.
    float GetVelocity() const;

    /// The layer limit angles: lower = -clamp(max), upper = -clamp(min), in radians.
    void GetClampedLimits(float& lower, float& upper) const;
    bool BuildUseSpringInternal() const { return !m_UseMotor && m_UseSpring; }
    bool PxJointSupportsInternalState() const;
    bool CanWriteMotor() const { return !IsD6(); }
    bool CanWriteSpring() const { return IsD6(); }
    bool IsD6() const;

    JointLimits m_Limits;
    JointSpring m_Spring;
    JointMotor m_Motor;
    Quaternionf m_ReferenceRotation;
    bool m_UseLimits;
    bool m_UseMotor;
    bool m_UseSpring;
    bool m_UseSpringInternal;

private:
    void WriteJointLimits();
    void WriteUseLimits();
    void WriteJointSpring();
    void WriteJointMotor();
    void WriteUseMotor();
    void GetLocalFrames(physx::PxTransform& frame0, physx::PxTransform& frame1) const;
    void ReleaseAndCreateJoint();
    void WriteStateOnNewJoint(const physx::PxTransform& frame0, const physx::PxTransform& frame1);
    void ReplaceJoint();
};
} // namespace Orvel

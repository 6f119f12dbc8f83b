/*
 * Holds the D6 settings as plain public fields with a setter for each, and hooks into the life
 * cycle of Joint through virtual methods. On an active game object Joint::AwakeFromLoad and
 * Joint::SetConnectedBody call Create, and Joint::SetupAxes asks CalculateGlobalHingeSpace for the
 * axes from which it builds the two local frames. A direct write to a field changes the stored
 * value alone and does not reach the layer joint by itself.
 */
#pragma once

// The configurable joint (class 153): the general six-degree-of-freedom joint.
// Each linear and angular axis is locked, limited or free; limits carry
// bounce, contact distance and a spring; drives pull towards a target
// position, rotation, velocity and angular velocity. One D6 layer joint.

#include <cstdint>

#include "Runtime/Physics/Joint.h"

namespace Orvel
{
class ConfigurableJoint : public Joint
{
    DECLARE_OBJECT_CLASS(ConfigurableJoint, Orvel::Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConfigurableJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConfigurableJoint() override;

    void Reset() override;
    void CheckConsistency() override;
    // Joint::SetupAxes hands the axis and normal to JointFrameRotation, which takes them as two
    // columns of a rotation matrix and crosses them for the third. They must therefore come back
    // as unit vectors at right angles, in world space.
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    // Joint::SetConnectedBody calls this even when the body stays the same, so it has to cope with
    // a layer joint that exists already.
    void Create() override;
    // The flags say which part of the local frames is out of date: Joint::SetAxis passes
    // rotations, the anchor setters pass positions, and SetAutoConfigureConnectedAnchor passes
    // both.
    void ApplySetupAxesToDesc(int frameFlags) override;
    virtual void SetSecondaryAxis(const Vector3f& axis);

    void SetXMotion(int motion);
    void SetYMotion(int motion);
    void SetZMotion(int motion);
    void SetAngularXMotion(int motion);
    void SetAngularYMotion(int motion);
    void SetAngularZMotion(int motion);
    void SetLinearLimit(const SoftJointLimit& limit);
    void SetLowAngularXLimit(const SoftJointLimit& limit);
    void SetHighAngularXLimit(const SoftJointLimit& limit);
    void SetAngularYLimit(const SoftJointLimit& limit);
    void SetAngularZLimit(const SoftJointLimit& limit);
    void SetLinearLimitSpring(const SoftJointLimitSpring& spring);
    void SetAngularXLimitSpring(const SoftJointLimitSpring& spring);
    void SetAngularYZLimitSpring(const SoftJointLimitSpring& spring);
    void SetXDrive(const JointDrive& drive);
    void SetYDrive(const JointDrive& drive);
    void SetZDrive(const JointDrive& drive);
    void SetAngularXDrive(const JointDrive& drive);
    void SetAngularYZDrive(const JointDrive& drive);
    void SetSlerpDrive(const JointDrive& drive);
    void SetRotationDriveMode(int mode);
    void SetProjectionMode(int mode);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float degrees);
    void SetConfiguredInWorldSpace(bool value);
    void SetSwapBodies(bool value);
    void SetTargetPosition(const Vector3f& position);
    void SetTargetRotation(const Quaternionf& rotation);
    void SetTargetVelocity(const Vector3f& velocity);
    void SetTargetAngularVelocity(const Vector3f& velocity);

    /// The whole D6 configuration to the layer joint (which must exist).
    void SetupD6();
    void FinalizeCreateD6();
    void ApplyKeepConfigurationSpace();
    void ApplyRebuildConfigurationSpace();

    // The motions are plain integers here and in the setters, so the type does not keep out a
    // value beyond locked, limited and free.
    int32_t m_XMotion;
    int32_t m_YMotion;
    int32_t m_ZMotion;
    int32_t m_AngularXMotion;
    int32_t m_AngularYMotion;
    int32_t m_AngularZMotion;
    SoftJointLimitSpring m_LinearLimitSpring;
    SoftJointLimit m_LinearLimit;
    SoftJointLimitSpring m_AngularXLimitSpring;
    // The X axis has a limit for each end, so its range can be lopsided; Y and Z have one limit
    // each.
    SoftJointLimit m_LowAngularXLimit;
    SoftJointLimit m_HighAngularXLimit;
    SoftJointLimitSpring m_AngularYZLimitSpring;
    SoftJointLimit m_AngularYLimit;
    SoftJointLimit m_AngularZLimit;
    JointDrive m_XDrive;
    JointDrive m_YDrive;
    JointDrive m_ZDrive;
    JointDrive m_AngularYZDrive;
    JointDrive m_AngularXDrive;
    JointDrive m_SlerpDrive;
    int32_t m_ProjectionMode;
    float m_ProjectionDistance;
    float m_ProjectionAngle;
    int32_t m_RotationDriveMode;
    bool m_ConfiguredInWorldSpace;
    bool m_SwapBodies;
    Vector3f m_TargetPosition;
    Quaternionf m_TargetRotation;
    Vector3f m_TargetVelocity;
    Vector3f m_TargetAngularVelocity;
    Vector3f m_SecondaryAxis;

private:
    void ApplyIfCreated();
    template<class TransferFunction>
    void TransferOldLimits(TransferFunction& transfer);
};
} // namespace Orvel

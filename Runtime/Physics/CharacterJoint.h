#pragma once

// The character joint (class 144): the ragdoll joint. A ball and socket whose
// twist about the axis is limited by a low and a high angle and whose swing
// away from it by two angles, each group with an optional limit spring, with
// optional projection; on a D6 layer joint with the linear axes locked.

#include "Runtime/Physics/Joint.h"

namespace Orvel
{
class CharacterJoint : public Joint
{
    DECLARE_OBJECT_CLASS(CharacterJoint, Orvel::Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    CharacterJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CharacterJoint() override;

    void Reset() override;
    void CheckConsistency() override;
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
    void Create() override;
    void ApplySetupAxesToDesc(int frameFlags) override;
    virtual void SetSwingAxis(const Vector3f& axis);

    void SetLowTwistLimit(const SoftJointLimit& limit);
    void SetHighTwistLimit(const SoftJointLimit& limit);
    void SetSwing1Limit(const SoftJointLimit& limit);
    void SetSwing2Limit(const SoftJointLimit& limit);
    void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
    void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
    void SetEnableProjection(bool value);
    void SetProjectionDistance(float distance);
    void SetProjectionAngle(float degrees);

    // The rotation drive of this joint keeps no state.
    void SetTargetRotation(const Quaternionf&) {}
    void SetTargetAngularVelocity(const Vector3f&) {}
    void SetRotationDrive(const JointDrive&) {}
    void UpdateTargetRotation() {}
    JointDrive GetRotationDrive() const { return JointDrive(); }

    Vector3f m_SwingAxis;
    SoftJointLimitSpring m_TwistLimitSpring;
    SoftJointLimit m_LowTwistLimit;
    SoftJointLimit m_HighTwistLimit;
    SoftJointLimitSpring m_SwingLimitSpring;
    SoftJointLimit m_Swing1Limit;
    SoftJointLimit m_Swing2Limit;
    bool m_EnableProjection;
    float m_ProjectionDistance;
    float m_ProjectionAngle;

private:
    void WriteSwingLimit(const SoftJointLimit& limit, bool first);
    template<class TransferFunction>
    void TransferOldLimits(TransferFunction& transfer);
};
} // namespace Orvel

#pragma once

#include "Runtime/Physics2D/Joint2D.h"

/// Class 256: resists the relative motion of the two bodies up to a maximum
/// force and torque (a friction solver joint).
class FrictionJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(FrictionJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    FrictionJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FrictionJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;

    float GetMaxForce() const { return m_MaxForce; }
    /// Stores it clamped to [0, 1000000] and hands it to a live joint.
    void SetMaxForce(float force);
    float GetMaxTorque() const { return m_MaxTorque; }
    void SetMaxTorque(float torque);

private:
    float m_MaxForce;
    float m_MaxTorque;
};

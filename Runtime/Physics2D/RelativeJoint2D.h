#pragma once

#include "Runtime/Physics2D/Joint2D.h"

class b2MotorJoint;

/// Class 254: drives the connected body to a pose relative to the own body
/// with bounded force and torque (a motor solver joint). Offsets are in the
/// own body's frame; the angular offset in degrees.
class RelativeJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(RelativeJoint2D, Joint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    RelativeJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RelativeJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;

    float GetMaxForce() const { return m_MaxForce; }
    /// Stores it clamped to [0, 1000000] and hands it to a live joint.
    void SetMaxForce(float force);
    float GetMaxTorque() const { return m_MaxTorque; }
    void SetMaxTorque(float torque);
    float GetCorrectionScale() const { return m_CorrectionScale; }
    /// Stores it clamped to [0, 1] and hands it to a live joint.
    void SetCorrectionScale(float scale);
    bool GetAutoConfigureOffset() const { return m_AutoConfigureOffset; }
    void SetAutoConfigureOffset(bool configure) { m_AutoConfigureOffset = configure; }
    /// The live joint's offset, else the stored one.
    Vector2f GetLinearOffset() const;
    void SetLinearOffset(const Vector2f& offset);
    /// Degrees: the live joint's offset, else the stored one.
    float GetAngularOffset() const;
    void SetAngularOffset(float degrees);
    /// The world point the own body is driven to; (0, 0) without a joint.
    Vector2f GetTarget() const;

private:
    b2MotorJoint* GetMotorJoint() const;

    float m_MaxForce;
    float m_MaxTorque;
    float m_CorrectionScale;
    Vector2f m_LinearOffset;
    /// Degrees.
    float m_AngularOffset;
    bool m_AutoConfigureOffset;
};

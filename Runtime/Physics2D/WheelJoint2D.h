#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointMotor2D.h"

/// A wheel's suspension: a spring of m_Frequency hertz and m_DampingRatio
/// along the axis at m_Angle degrees in the own body's frame.
struct JointSuspension2D
{
    float m_DampingRatio;
    float m_Frequency;
    float m_Angle;

    JointSuspension2D() : m_DampingRatio(0.7f), m_Frequency(2.0f), m_Angle(90.0f) {}
    JointSuspension2D(float dampingRatio, float frequency, float angle)
        : m_DampingRatio(dampingRatio), m_Frequency(frequency), m_Angle(angle)
    {
    }

    static const char* GetTypeString() { return "JointSuspension2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// Class 235: the connected body rolls on a sprung axis of the own body; a
/// wheel solver joint with an optional motor (degrees per second, torque).
/// It needs a connected body.
class WheelJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(WheelJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    WheelJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~WheelJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;

    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    /// Stored as given; a live joint is re-created with its kept state.
    void SetSuspension(const JointSuspension2D& suspension);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    /// Stored as given; turns the motor on.
    void SetMotor(const JointMotor2D& motor);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);

    // Read-outs of the live joint; 0 without one.
    float GetJointTranslation() const;
    /// Degrees per second.
    float GetJointSpeed() const;
    /// 0 for a time step below 0.0001.
    float GetMotorTorque(float timeStep) const;

private:
    JointSuspension2D m_Suspension;
    bool m_UseMotor;
    JointMotor2D m_Motor;
};

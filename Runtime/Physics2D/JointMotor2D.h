#pragma once

// The value records of the 2D joint components' motors and angle limits:
// plain two-float structures stored inside the joints and passed by value to
// and from scripts.

/// A motor's target speed (degrees per second) and its maximum force (the
/// maximum torque of a hinge).
struct JointMotor2D
{
    float m_MotorSpeed;
    float m_MaximumMotorForce;

    JointMotor2D() : m_MotorSpeed(0.0f), m_MaximumMotorForce(0.0f) {}
    JointMotor2D(float speed, float force) : m_MotorSpeed(speed), m_MaximumMotorForce(force) {}

    static const char* GetTypeString() { return "JointMotor2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

/// Rotation limits in degrees.
struct JointAngleLimits2D
{
    float m_LowerAngle;
    float m_UpperAngle;

    JointAngleLimits2D() : m_LowerAngle(0.0f), m_UpperAngle(0.0f) {}
    JointAngleLimits2D(float lower, float upper) : m_LowerAngle(lower), m_UpperAngle(upper) {}

    static const char* GetTypeString() { return "JointAngleLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

/// The degree-radian conversions of the 2D joint components.
const float kJoint2DDegreesToRadians = 0.017453292f;
const float kJoint2DRadiansToDegrees = 57.29578f;

/// value clamped to [low, high]; NaN, which no range holds, becomes low.
inline float ClampJoint2DValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

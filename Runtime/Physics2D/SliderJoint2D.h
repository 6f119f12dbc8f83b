#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointMotor2D.h"

/// A slider's travel limits in world units along its axis.
struct JointTranslationLimits2D
{
    float m_LowerTranslation;
    float m_UpperTranslation;

    JointTranslationLimits2D() : m_LowerTranslation(0.0f), m_UpperTranslation(0.0f) {}
    JointTranslationLimits2D(float lower, float upper) : m_LowerTranslation(lower), m_UpperTranslation(upper) {}

    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

/// Class 234: keeps the connected body on a line through the own anchor at
/// m_Angle (degrees, in the own body's frame) with the relative rotation
/// locked; a prismatic solver joint with optional motor (world units per
/// second, force) and travel limits.
class SliderJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(SliderJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    SliderJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SliderJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    /// Also turns the connected anchor's auto-configuration off.
    void Reset() override;
    void Create() override;
    /// Keeps the solver joint's reference angle for the next creation unless reset.
    void Cleanup(bool reset) override;

    float GetAngle() const { return m_Angle; }
    /// Stores it clamped; a live joint is re-created with the current relative angle.
    void SetAngle(float degrees);
    bool GetAutoConfigureAngle() const { return m_AutoConfigureAngle; }
    void SetAutoConfigureAngle(bool configure) { m_AutoConfigureAngle = configure; }
    const JointMotor2D& GetMotor() const { return m_Motor; }
    /// Stores it clamped and turns the motor on.
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    /// Stores them clamped (upper at least lower) and turns the limits on.
    void SetLimits(const JointTranslationLimits2D& limits);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);

    // Read-outs of the live joint; 0 without one.
    int GetLimitState() const;
    /// Degrees.
    float GetReferenceAngle() const;
    float GetJointTranslation() const;
    float GetJointSpeed() const;
    /// 0 for a time step below 0.0001.
    float GetMotorForce(float timeStep) const;

private:
    void PushMotorAndLimits();

    float m_Angle;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor;
    bool m_UseLimits;
    bool m_AutoConfigureAngle;
    float m_SavedReferenceAngle;
    bool m_HasSavedReferenceAngle;
};

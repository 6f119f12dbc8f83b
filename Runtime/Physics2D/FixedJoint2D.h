#pragma once

#include "Runtime/Physics2D/Joint2D.h"

class b2WeldJoint;

/// Class 255: glues the two bodies together at the anchors (a weld solver
/// joint), its angular part optionally softened by a frequency and damping ratio.
class FixedJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(FixedJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~FixedJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Create() override;
    /// Without reset, a live joint's reference angle is kept for the next creation.
    void Cleanup(bool reset) override;

    float GetDampingRatio() const { return m_DampingRatio; }
    /// Stores it clamped to [0, 1] and writes it into a live joint.
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    /// Stores it clamped to [0, 1000000] and writes it into a live joint.
    void SetFrequency(float frequency);
    /// Degrees; 0 without a joint.
    float GetReferenceAngle() const;

private:
    b2WeldJoint* GetWeldJoint() const;

    float m_DampingRatio;
    float m_Frequency;
    bool m_HasSavedReferenceAngle;
    /// Radians.
    float m_SavedReferenceAngle;
};

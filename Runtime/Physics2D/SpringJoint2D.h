#pragma once

#include "Runtime/Physics2D/Joint2D.h"

/// Class 231: a soft distance joint pulling the two anchors towards m_Distance
/// with a spring of m_Frequency hertz and m_DampingRatio.
class SpringJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(SpringJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpringJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpringJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    /// Also turns the connected anchor's auto-configuration off.
    void Reset() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    /// Clamped to [0.005, 1000000]; a live joint takes it at once.
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    /// Clamped to [0, 1].
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    /// Clamped to [0, 1000000] hertz.
    void SetFrequency(float frequency);
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    void SetAutoConfigureDistance(bool configure) { m_AutoConfigureDistance = configure; }

private:
    float m_Distance;
    float m_DampingRatio;
    float m_Frequency;
    bool m_AutoConfigureDistance;
};

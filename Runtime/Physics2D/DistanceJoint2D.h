#pragma once

#include "Runtime/Physics2D/Joint2D.h"

/// Class 232: keeps the two anchors at a distance, rigidly (a distance solver
/// joint) or only as a maximum (a rope solver joint).
class DistanceJoint2D : public AnchoredJoint2D
{
    DECLARE_OBJECT_CLASS(DistanceJoint2D, AnchoredJoint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    DistanceJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~DistanceJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    /// Also turns the connected anchor's auto-configuration off.
    void Reset() override;
    void Create() override;

    float GetDistance() const { return m_Distance; }
    /// Stores it clamped to [0.005, 1000000] and writes it into a live joint.
    void SetDistance(float distance);
    bool GetAutoConfigureDistance() const { return m_AutoConfigureDistance; }
    void SetAutoConfigureDistance(bool configure) { m_AutoConfigureDistance = configure; }
    bool GetMaxDistanceOnly() const { return m_MaxDistanceOnly; }
    /// A change re-creates a live joint as the other kind.
    void SetMaxDistanceOnly(bool maxOnly);

private:
    void WriteDistanceToJoint();

    float m_Distance;
    bool m_MaxDistanceOnly;
    bool m_AutoConfigureDistance;
};

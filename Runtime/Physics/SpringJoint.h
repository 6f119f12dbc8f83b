#pragma once

// The spring joint (class 145): keeps the distance between its anchor and the
// connected anchor between a minimum and a maximum and pulls it back with a
// spring and damper, on a distance layer joint.

#include "Runtime/Physics/Joint.h"

namespace Orvel
{
class SpringJoint : public Joint
{
    DECLARE_OBJECT_CLASS(SpringJoint, Orvel::Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    SpringJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SpringJoint() override;

    void Reset() override;
    void CheckConsistency() override;
    void Create() override;
    void ApplySetupAxesToDesc(int frameFlags) override;

    void SetSpring(float spring);
    void SetDamper(float damper);
    void SetTolerance(float tolerance);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    float GetSpring() const { return m_Spring; }
    float GetDamper() const { return m_Damper; }
    float GetTolerance() const { return m_Tolerance; }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }

    float m_MinDistance;
    float m_MaxDistance;
    float m_Spring;
    float m_Damper;
    float m_Tolerance;

private:
    /// Minimum and maximum to the layer, in an order that never crosses them on the way.
    void WriteDistance();
};
} // namespace Orvel

#pragma once

#include "Runtime/Physics2D/Joint2D.h"

class b2MouseJoint;

/// Class 257: pulls a point of the own body towards a world target with a
/// soft spring of bounded force (a mouse solver joint from the ground body).
/// It has no connected body and its collision flag stays on.
class TargetJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(TargetJoint2D, Joint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    TargetJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TargetJoint2D() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Also forces no connected body and collision on.
    void CheckConsistency() override;
    void Reset() override;
    /// The target becomes the transform's world position.
    void SmartReset() override;
    void Create() override;
    bool SwapBodies() const override { return true; }
    bool UseConnectedBody() const override { return false; }

    const Vector2f& GetAnchor() const { return m_Anchor; }
    /// Stores it; a live joint is re-created.
    void SetAnchor(const Vector2f& anchor);
    const Vector2f& GetTarget() const { return m_Target; }
    void SetTarget(const Vector2f& target);
    bool GetAutoConfigureTarget() const { return m_AutoConfigureTarget; }
    void SetAutoConfigureTarget(bool configure) { m_AutoConfigureTarget = configure; }
    /// The target becomes the transform's world position.
    void AutoConfigureTarget();
    float GetMaxForce() const { return m_MaxForce; }
    /// Stores it clamped to [0, 1000000] and hands it to a live joint.
    void SetMaxForce(float force);
    float GetDampingRatio() const { return m_DampingRatio; }
    /// Stores it clamped to [0, 1] and hands it to a live joint.
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    /// Stores it clamped to [0, 1000000] and hands it to a live joint.
    void SetFrequency(float frequency);

private:
    b2MouseJoint* GetMouseJoint() const;

    Vector2f m_Anchor;
    Vector2f m_Target;
    float m_MaxForce;
    float m_DampingRatio;
    float m_Frequency;
    bool m_AutoConfigureTarget;
};

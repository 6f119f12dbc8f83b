#pragma once

// The surface effector (class 252): conveyor surfaces. Each fixed step it
// moves the velocity of every dynamic body touching its colliders towards a
// surface speed along the contact's tangent; it can also switch off friction
// and bounce on its contacts.

#include "Runtime/Physics2D/Effector2D.h"

class SurfaceEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(SurfaceEffector2D, Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SurfaceEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;

    /// Zeroes the beginning contact's friction and restitution as configured.
    void BeginContactCallback(EffectorContact& contact) override;
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return false; }
    bool DesignedForNonTrigger() const override { return true; }

    /// Gives every current contact the mixed or zero friction and restitution of the settings.
    void UpdateFrictionBounceContacts();

    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetSpeedVariation() const { return m_SpeedVariation; }
    void SetSpeedVariation(float variation);
    float GetForceScale() const { return m_ForceScale; }
    void SetForceScale(float scale);
    bool GetUseContactForce() const { return m_UseContactForce; }
    void SetUseContactForce(bool use) { m_UseContactForce = use; }
    bool GetUseFriction() const { return m_UseFriction; }
    void SetUseFriction(bool use);
    bool GetUseBounce() const { return m_UseBounce; }
    void SetUseBounce(bool use);

    Rand m_Random;
    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;
};

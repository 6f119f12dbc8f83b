/*
 * Declares an effector that does its work in the contact update alone: the begin and pre-solve
 * hooks are empty and UseContactUpdate returns true. It is meant for trigger colliders, as the two
 * DesignedFor answers state. The fields below are read on every update, so a changed setting takes
 * effect at the next one.
 */
#pragma once

// The area effector (class 249): one force of a chosen magnitude and direction
// on every body touching its colliders, with linear and angular damping.

#include "Runtime/Physics2D/Effector2D.h"

class AreaEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(AreaEffector2D, Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AreaEffector2D() override;

    /// Registers the former name of the force angle.
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void CheckConsistency() override;

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceAngle() const { return m_ForceAngle; }
    void SetForceAngle(float angle);
    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = (uint8_t)target; }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }
    void SetUseGlobalAngle(bool global) { m_UseGlobalAngle = global; }

    Rand m_Random;
    // In degrees; measured from the object's own turn about Z unless m_UseGlobalAngle is set.
    float m_ForceAngle;
    float m_ForceMagnitude;
    // Multiplied by the random number and added to m_ForceMagnitude, so 0 gives a constant force.
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    // Selects between a push at a point of the touching collider and one at the body's centre.
    uint8_t m_ForceTarget;
    bool m_UseGlobalAngle;
};

/*
 * Declares the settings and solver hooks of the effector. The begin and pre-solve hooks are empty,
 * so its work hangs on ContactUpdateCallback, which it asks for by returning true from
 * UseContactUpdate. The setters for magnitude, variation, scale and drag live in the source file,
 * while those for source, target and mode just store a byte.
 */
#pragma once

// The point effector (class 250): pushes every body touching its colliders
// away from (positive magnitude) or towards a source point, with a constant
// force or one that falls off with distance, and damps their velocities.

#include "Runtime/Physics2D/Effector2D.h"

class PointEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PointEffector2D, Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PointEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    // Together with the next override this declares the effector as meant for trigger colliders
    // and not for solid ones.
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetForceMagnitude() const { return m_ForceMagnitude; }
    void SetForceMagnitude(float magnitude);
    float GetForceVariation() const { return m_ForceVariation; }
    void SetForceVariation(float variation);
    float GetDistanceScale() const { return m_DistanceScale; }
    void SetDistanceScale(float scale);
    float GetDrag() const { return m_Drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    int GetForceSource() const { return m_ForceSource; }
    // The int is narrowed to a byte, so only 0 to 255 come back unchanged from the getter; the
    // target and mode setters narrow the same way.
    void SetForceSource(int source) { m_ForceSource = (uint8_t)source; }
    int GetForceTarget() const { return m_ForceTarget; }
    void SetForceTarget(int target) { m_ForceTarget = (uint8_t)target; }
    int GetForceMode() const { return m_ForceMode; }
    void SetForceMode(int mode) { m_ForceMode = (uint8_t)mode; }

    // Held per effector, so drawing from it does not advance the sequence of another effector.
    Rand m_Random;
    float m_ForceMagnitude;
    float m_ForceVariation;
    float m_DistanceScale;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceSource;
    uint8_t m_ForceTarget;
    uint8_t m_ForceMode;
};

#pragma once

// The 2D behaviours that act once per fixed step (class 246) and the constant
// force on a 2D rigid body (class 247): a world force, a body-frame force and
// a torque in degrees added in every fixed step.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"

/// Class 246 (abstract): listed in the fixed behaviour manager while enabled and active.
class PhysicsUpdateBehaviour2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(PhysicsUpdateBehaviour2D, Behaviour)
public:
    PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsUpdateBehaviour2D() override;

    void AddToManager() override;
    void RemoveFromManager() override;

protected:
    BehaviourListNode m_FixedUpdateNode;
};

/// Class 247.
class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
    DECLARE_OBJECT_CLASS(ConstantForce2D, PhysicsUpdateBehaviour2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ConstantForce2D() override;

    void Reset() override;
    /// Non-finite stored values become zero.
    void CheckConsistency() override;
    /// Adds the force, the relative force and the torque to the game object's 2D body.
    void FixedUpdate() override;

    void SetForce(const Vector2f& force) { m_Force = force; }
    const Vector2f& GetForce() const { return m_Force; }
    void SetRelativeForce(const Vector2f& force) { m_RelativeForce = force; }
    const Vector2f& GetRelativeForce() const { return m_RelativeForce; }
    void SetTorque(float torque) { m_Torque = torque; }
    float GetTorque() const { return m_Torque; }

    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};

#pragma once

// The base of the 2D joint components as far as the simulation step needs
// it: the break limits, the reactions of its solver joint and the node of the
// manager's joint-break list. The joint kinds and their solver joints come
// with the 2D joint components.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class b2Joint;

/// Class 230 (abstract).
class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
public:
    Joint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void AddToManager() override;
    void RemoveFromManager() override;

    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    /// Joins the joint-break list while either limit is finite, leaves it when both are infinite.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);

    /// (0, 0) for a time step below 0.0001 or without a solver joint; else the
    /// solver joint's reaction force for the inverse time step.
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

    b2Joint* GetSolverJoint() const { return m_Joint; }
    /// Hands the joint its solver joint (it destroys it with the component).
    void SetSolverJoint(b2Joint* joint) { m_Joint = joint; }

    ListNode<Joint2D> m_JointBreakNode;

private:
    void UpdateJointBreakListing();

    b2Joint* m_Joint;
    float m_BreakForce;
    float m_BreakTorque;
};

/// Whether a joint with these limits breaks under these reactions: force limit
/// finite and |force| greater than it, or else torque limit finite and |torque| greater.
bool ShouldBreakJoint2D(float breakForce, float breakTorque, const Vector2f& reactionForce, float reactionTorque);

#pragma once

// The rigid-body component of 2D physics as far as the simulation step needs
// it: its solver body, interpolation mode, depth-list node and movement state.
// Mass, constraints, forces, moves and serialization come with the full
// component.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"

class b2Body;
class Collider2D;
class Rigidbody2D;

enum RigidbodyInterpolation2D
{
    kRigidbodyInterpolationNone2D = 0,
    kRigidbodyInterpolate2D = 1,
    kRigidbodyExtrapolate2D = 2
};

/// The poses 2D physics keeps of one rigidbody: before the latest step (start
/// of interpolation), after it (end of interpolation, base of extrapolation)
/// and as last written to the transform. The record is its own node of the
/// manager's interpolation list.
class RigidbodyMovementState2D : public ListNode<RigidbodyMovementState2D>
{
public:
    explicit RigidbodyMovementState2D(Rigidbody2D* owner);

    /// Previous pose := step pose; the previous pose is valid.
    void SetInterpolationState();
    /// The previous pose is no longer valid; with resetPoses also step and previous pose := written pose.
    void ResetInterpolationState(bool resetPoses);
    /// End a position or rotation move of the last step (none are made yet).
    void ResetLinearMoveState() {}
    void ResetAngularMoveState() {}

    Rigidbody2D* m_Owner;
    Vector3f m_PreviousPosition;
    Quaternionf m_PreviousRotation;
    Vector3f m_WrittenPosition;
    Quaternionf m_WrittenRotation;
    Vector3f m_StepPosition;
    Quaternionf m_StepRotation;
    /// Set while 2D physics writes the transform.
    bool m_WritingTransform;
    bool m_InterpolationSet;
};

/// Class 50: a body of the 2D world driving its game object's transform.
class Rigidbody2D : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Orvel::Component)
public:
    Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    /// Creates a dynamic body at the transform's pose when there is none and
    /// joins the manager's update lists.
    void Create();
    /// Leaves the update lists and destroys the body.
    void Cleanup();

    /// The game object's exact Rigidbody2D when it is not ignore and the game
    /// object is active, else the first such one up the parent chain; null when none.
    static Rigidbody2D* FindRigidbody(const Orvel::GameObject& gameObject, Rigidbody2D* ignore);
    /// Appends every collider with a fixture on the body, each once (in no
    /// particular order); returns how many were appended.
    int GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;
    /// Refilters the contacts of the enabled attached colliders not used by an
    /// effector, then wakes the body; nothing without a body.
    void RecalculateContacts();
    /// Puts the body to sleep (stopping it) or wakes it; nothing without a body.
    void SetSleeping(bool sleeping);

    b2Body* GetBody() const { return m_Body; }
    RigidbodyInterpolation2D GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(RigidbodyInterpolation2D mode) { m_Interpolate = mode; }
    /// The body exists and is active.
    bool GetSimulated() const;
    /// The body exists and is not awake.
    bool IsSleeping() const;
    /// World units per second.
    Vector2f GetVelocity() const;
    /// Degrees per second.
    float GetAngularVelocity() const;
    /// Puts a body with a non-finite state back at the origin, angle 0, at rest.
    void CorrectBodyState();
    /// The kTransformChanged handler: a change of parent moves the rigidbody to
    /// its new depth list; changes made by 2D physics itself are ignored.
    void TransformChanged(int changeMask);

    /// The fixtures' densities give the mass.
    bool m_UseAutoMass;
    ListNode<Rigidbody2D> m_DepthNode;
    RigidbodyMovementState2D m_MovementState;

private:
    b2Body* m_Body;
    RigidbodyInterpolation2D m_Interpolate;
};

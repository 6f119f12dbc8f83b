#pragma once

// The 2D rigid-body component. While its game object is active it owns one
// solver body in the 2D world; the colliders of its game object and of the
// children without a body of their own put their fixtures on it. The
// serialized settings are the truth: the body is built from them and every
// setter pushes its change into the live body. The movement state carries the
// interpolation poses and the scripted moves of one fixed step.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Physics2D/solver/b2Body.h"

class b2Joint;
class Collider2D;
class Rigidbody2D;
struct RootMotionData;

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum RigidbodyInterpolation2D : int
{
    kRigidbodyInterpolationNone2D = 0,
    kRigidbodyInterpolate2D = 1,
    kRigidbodyExtrapolate2D = 2
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum RigidbodySleepMode2D : int
{
    kRigidbodyNeverSleep2D = 0,
    kRigidbodyStartAwake2D = 1,
    kRigidbodyStartAsleep2D = 2
};

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum CollisionDetectionMode2D : int
{
    kCollisionDetectionDiscrete2D = 0,
    kCollisionDetectionContinuous2D = 1
};

/// 0 a force acting over the next step; any other value an impulse. Every
/// int is a value of this type, held and compared as the integer it is.
enum ForceMode2D : int
{
    kForceMode2DForce = 0,
    kForceMode2DImpulse = 1
};

/// The poses 2D physics keeps of one rigidbody: before the latest step (start
/// of interpolation), after it (end of interpolation, base of extrapolation)
/// and as last written to the transform; and the scripted moves that drive
/// the body through the coming step. The record is its own node of the
/// manager's interpolation list.
class RigidbodyMovementState2D : public ListNode<RigidbodyMovementState2D>
{
public:
    explicit RigidbodyMovementState2D(Rigidbody2D* owner);

    /// Previous pose := step pose; the previous pose is valid.
    void SetInterpolationState();
    /// The previous pose is no longer valid; with resetPoses also step and previous pose := written pose.
    void ResetInterpolationState(bool resetPoses);
    /// Drives the body to target over the next fixed step: its own velocity is
    /// kept aside and its linear damping is 0 meanwhile. Needs a body.
    void SetLinearMoveState(const Vector2f& target);
    /// Ends a pending linear move: the kept velocity and the drag come back.
    void ResetLinearMoveState();
    /// Turns the body the shortest way to angle (radians) over the next fixed step.
    void SetAngularMoveState(float angleRadians);
    void ResetAngularMoveState();

    Rigidbody2D* m_Owner;
    Vector3f m_PreviousPosition;
    Quaternionf m_PreviousRotation;
    Vector3f m_WrittenPosition;
    Quaternionf m_WrittenRotation;
    Vector3f m_StepPosition;
    Quaternionf m_StepRotation;
    /// The body's own velocities while a move is pending (radians per second for the angle).
    Vector2f m_SavedLinearVelocity;
    float m_SavedAngularVelocity;
    /// Set while 2D physics writes the transform.
    bool m_WritingTransform;
    bool m_InterpolationSet;
    bool m_LinearMovePending;
    bool m_AngularMovePending;
};

/// Class 50: a body of the 2D world driving its game object's transform.
class Rigidbody2D : public Orvel::Component, public b2BodyMassSettings
{
    DECLARE_OBJECT_CLASS(Rigidbody2D, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Bit flags of m_Constraints; every int is a value of this type (scripts
    /// set any number), held and compared as the integer it is.
    enum RigidbodyConstraints : int
    {
        kFreezeNone = 0,
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };

    Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    /// Registers the transform, layer and root-motion handlers and the solver's mass-settings hook.
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;

    /// Creates the body at the transform's pose from the settings when there
    /// is none, joins the manager's update lists and moves the colliders at
    /// and below the game object that already have fixtures onto it.
    void Create();
    /// Hands the colliders on, drops the freeze and attached joints, destroys
    /// the body and leaves the update lists; nothing without a body.
    void Cleanup(Orvel::DeactivateOperation operation = Orvel::kNormalDeactivate);
    /// Applies m_Constraints: the fixed-rotation flag and the freeze joints
    /// (rebuilt unless destroyOnly). Nothing without a body.
    void UpdateConstraints(bool destroyOnly) override;

    /// The game object's exact Rigidbody2D when it is not ignore and the game
    /// object is active, else the first such one up the parent chain; null when none.
    static Rigidbody2D* FindRigidbody(const Orvel::GameObject& gameObject, Rigidbody2D* ignore);
    /// Appends every collider with a fixture on the body, each once (in no
    /// particular order); returns how many were appended.
    int GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const;
    /// Refilters the contacts of the enabled attached colliders not used by an
    /// effector, then wakes the body; nothing without a body.
    void RecalculateContacts();
    /// Re-creates the joint components on the body (keeping their carried state in play).
    void RecreateJoints();
    /// Re-creates the enabled colliders of the game object and its active children.
    void InformCollidersOfNewBody();
    void LayerChanged();

    b2Body* GetBody() const { return m_Body; }
    b2Joint* GetFreezeJointX() const { return m_FreezeJointX; }
    b2Joint* GetFreezeJointY() const { return m_FreezeJointY; }

    // Settings (clamped as CheckConsistency does, pushed into a live body).
    float GetMass() const override { return m_Mass; }
    void SetMass(float mass);
    float GetDrag() const { return m_LinearDrag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetIsKinematic(bool kinematic);
    RigidbodyInterpolation2D GetInterpolation() const { return (RigidbodyInterpolation2D)m_Interpolate; }
    void SetInterpolation(RigidbodyInterpolation2D mode);
    RigidbodySleepMode2D GetSleepMode() const { return (RigidbodySleepMode2D)m_SleepingMode; }
    void SetSleepMode(RigidbodySleepMode2D mode);
    CollisionDetectionMode2D GetCollisionDetectionMode() const { return (CollisionDetectionMode2D)m_CollisionDetection; }
    void SetCollisionDetectionMode(CollisionDetectionMode2D mode);
    bool GetUseAutoMass() const override { return m_UseAutoMass; }
    void SetUseAutoMass(bool useAutoMass);
    int GetConstraints() const { return m_Constraints; }
    void SetConstraints(int constraints);
    bool GetFreezeRotation() const { return (m_Constraints & kFreezeRotation) != 0; }
    void SetFreezeRotation(bool freeze);
    /// Local centre of mass of the body; zero without one.
    Vector2f GetCenterOfMass() const;
    /// Only with a body: a custom centre of mass from now on.
    void SetCenterOfMass(const Vector2f& center);
    Vector2f GetWorldCenterOfMass() const;
    /// The custom inertia when one was set, else the body's about its centre; 0 without a body.
    float GetInertia() const;
    /// Only with a body: a custom inertia (clamped to 0.0001 .. 1000000) from now on.
    void SetInertia(float inertia);

    // Pose, moves and velocities (degrees for angles).
    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    float GetRotation() const;
    void SetRotation(float degrees);
    void MovePosition(const Vector2f& position);
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    // Forces: only dynamic bodies move.
    void AddForce(const Vector2f& force, ForceMode2D mode);
    void AddRelativeForce(const Vector2f& force, ForceMode2D mode);
    void AddForceAtPosition(const Vector2f& force, const Vector2f& worldPoint, ForceMode2D mode);
    void AddTorque(float torque, ForceMode2D mode);

    // Conversions between world and body frames; zero without a body.
    Vector2f GetPoint(const Vector2f& world) const;
    Vector2f GetRelativePoint(const Vector2f& local) const;
    Vector2f GetVector(const Vector2f& world) const;
    Vector2f GetRelativeVector(const Vector2f& local) const;
    Vector2f GetPointVelocity(const Vector2f& world) const;
    Vector2f GetRelativePointVelocity(const Vector2f& local) const;

    /// The body exists and is not awake.
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }
    /// Puts the body to sleep (stopping it) or wakes it; nothing without a body.
    void SetSleeping(bool sleeping);
    /// The body exists and is active.
    bool GetSimulated() const;
    void SetSimulated(bool simulated);
    bool IsTouching(Collider2D* collider) const;
    bool IsTouchingLayers(int layerMask) const;
    /// Puts a body with a non-finite state back at the origin, angle 0, at rest.
    void CorrectBodyState();

    /// The kTransformChanged handler.
    void TransformChanged(int changeMask);
    /// The kAnimatorMoveBuiltin handler.
    void ApplyRootMotionBuiltin(RootMotionData* data);

    // b2BodyMassSettings.
    void SetAutoMassResult(float mass) override { m_Mass = mass; }
    bool HasExplicitInertia() const override { return m_UseCustomInertia; }
    float GetExplicitInertia() const override { return m_CustomInertia; }
    bool HasExplicitCenterOfMass() const override { return m_UseCustomCenterOfMass; }
    b2Vec2 GetExplicitCenterOfMass() const override { return b2Vec2(m_CustomCenterOfMass.x, m_CustomCenterOfMass.y); }

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    /// The fixtures' densities give the mass.
    bool m_UseAutoMass;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int m_Constraints;

    ListNode<Rigidbody2D> m_DepthNode;
    RigidbodyMovementState2D m_MovementState;

private:
    /// Pushes the drags, gravity scale, kinematic flag and the flags of a live
    /// body again from the settings (AwakeFromLoad outside loading and cloning).
    void ReapplySettings();
    b2Joint* CreateFreezeJoint(const b2Vec2& axis);

    b2Body* m_Body;
    b2Joint* m_FreezeJointX;
    b2Joint* m_FreezeJointY;
    Vector2f m_CustomCenterOfMass;
    float m_CustomInertia;
    bool m_UseCustomCenterOfMass;
    bool m_UseCustomInertia;
};

#pragma once

// The bases of the 2D joint components. A joint lives on a game object with a
// Rigidbody2D (its own body) and optionally names a second Rigidbody2D, the
// connected body; without one it connects to the world's static ground body.
// The concrete class fills a solver joint definition in Create and hands it to
// FinalizeCreateJoint, which supplies the bodies, the collision flag and the
// user data and creates the joint in the world. Breakable joints (a finite
// break force or torque) sit on the manager's joint-break list, which the 2D
// step walks.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

class b2Body;
class b2Joint;
struct b2JointDef;
struct b2Vec2;
class Rigidbody2D;

/// Class 230 (abstract).
class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Joint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint2D() override;
    /// Takes the solver joint out of the world and the joint off the break list (main thread).
    void MainThreadCleanup() override;

    /// Lets "m_CollideConnected" load into "m_EnableCollision" for every joint class.
    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Builds the solver joint from the stored settings.
    virtual void Create() = 0;
    /// Destroys the solver joint; reset forgets the state a class keeps across re-creation.
    virtual void Cleanup(bool reset);
    /// True when the connected body is solver body A and the own body body B.
    virtual bool SwapBodies() const { return false; }
    /// False for a class that has no connected body.
    virtual bool UseConnectedBody() const { return true; }

    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    /// Stores the body and re-creates the joint, forgetting its kept state; a
    /// warning for a class without a connected body.
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetEnableCollision() const { return m_EnableCollision; }
    /// Stores the flag and re-creates the joint; a warning for a class without a connected body.
    void SetEnableCollision(bool enable);

    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    /// Negative values are stored as 0. The joint is on the joint-break list
    /// while either limit is finite.
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    /// Puts the joint on the joint-break list or takes it off, by its limits.
    void AddBreakLimitsUpdate();

    /// (0, 0) for a time step below 0.0001 or without a solver joint; else the
    /// solver joint's reaction force for the inverse time step.
    Vector2f GetReactionForce(float timeStep) const;
    float GetReactionTorque(float timeStep) const;

    /// Cleanup with the flag, then Create when the game object is active and the joint enabled.
    void ReCreate(bool reset);
    /// The own body (created on demand); null without a Rigidbody2D on the game object.
    b2Body* FetchBodyA() const;
    /// The connected rigidbody's body (created on demand) when the reference
    /// resolves; otherwise the ground body.
    b2Body* FetchBodyB() const;

    b2Joint* GetSolverJoint() const { return m_Joint; }
    /// Hands the joint a solver joint (it destroys it with the component).
    void SetSolverJoint(b2Joint* joint) { m_Joint = joint; }
    bool GetConfiguredInPlay() const { return m_ConfiguredInPlay; }

protected:
    /// Whether a concrete Create may build a joint now: the game object is
    /// active, has a Rigidbody2D, and a connected body that resolves lies on an
    /// active game object.
    bool CanCreateJoint() const;
    /// Creates the solver joint of the filled definition between the bodies.
    void FinalizeCreateJoint(b2JointDef* definition);
    /// The game object exists, is active and the joint is enabled.
    bool IsActiveAndEnabled() const;
    /// The solver joint while the world still holds it (a body's destruction
    /// takes its joints along); null otherwise.
    b2Joint* GetHeldJoint() const;

    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_EnableCollision;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_ConfiguredInPlay;
    PPtr<Rigidbody2D> m_LastConnectedRigidBody;
    b2Joint* m_Joint;

public:
    ListNode<Joint2D> m_JointBreakNode;
};

/// Class 229 (abstract): a joint between an anchor on each body.
class AnchoredJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    void CheckConsistency() override;
    void Reset() override;

    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    /// Store; a live joint is re-created with its kept state.
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    void SetAutoConfigureConnectedAnchor(bool configure);

    /// The solver's local anchors: the stored ones scaled by each transform's
    /// lossy scale; with auto-configuration (before the joint was configured in
    /// play) the connected anchor is placed on the own anchor's world point and stored.
    void ConfigureAnchors(b2Vec2& anchorA, b2Vec2& anchorB);
    /// The world distance between the two local anchors on their bodies.
    float ConfigureDistance(const b2Vec2& anchorA, const b2Vec2& anchorB) const;

protected:
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
    bool m_AutoConfigureConnectedAnchor;
};

/// Whether a joint with these limits breaks under these reactions: force limit
/// finite and |force| greater than it, or else torque limit finite and |torque| greater.
bool ShouldBreakJoint2D(float breakForce, float breakTorque, const Vector2f& reactionForce, float reactionTorque);

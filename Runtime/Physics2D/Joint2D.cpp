/*
 * Ties a joint component to a joint in the 2D physics world, from creation to destruction, and
 * adds anchors for the kinds that need them. Derived classes implement Create: they test
 * CanCreateJoint, fill a definition and pass it to FinalizeCreateJoint, which picks the bodies and
 * stores the result in m_Joint. Awake, manager and setter paths run Cleanup before Create, so an
 * old solver joint is gone before a new one is made. The reset argument tells derived classes
 * whether to forget saved pose data. Break limits live in the component, and a joint with a finite
 * one is registered with the physics manager.
 */
#include "Runtime/Physics2D/Joint2D.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

namespace
{
/// The meta flag of the fields that only a class with a connected body shows.
const TransferMetaFlags kJoint2DConnectedFieldFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kJoint2DHiddenFlags = kHiddenFieldFlag;

/// The rigidbody of the exact class on the game object, or null.
Rigidbody2D* OwnRigidbodyOf(const Orvel::Component& component)
{
    Orvel::GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    // The cast relies on the exact-type query: a component of a class derived from Rigidbody2D is
    // not matched.
    return static_cast<Rigidbody2D*>(go->QueryComponentExactTypeImplementation(ClassTraits_Rigidbody2D::kClassID));
}

void WakeJointBody(b2Body* body)
{
    if (body != nullptr && !body->IsAwake())
        body->SetAwake(true);
}
}

// Infinity stands for unbreakable, since the break test and the manager registration look at
// finite limits alone.
Joint2D::Joint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_EnableCollision(false)
    , m_BreakForce(std::numeric_limits<float>::infinity())
    , m_BreakTorque(std::numeric_limits<float>::infinity())
    , m_ConfiguredInPlay(false)
    , m_Joint(nullptr)
    , m_JointBreakNode(this)
{
}

Joint2D::~Joint2D()
{
    // What the main thread owns went in MainThreadCleanup: the destructor may
    // run on the batch-delete thread.
}

void Joint2D::MainThreadCleanup()
{
    // The manager entry and the list node go first, so neither still refers to this joint once its
    // solver joint is destroyed.
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveJointBreakLimitUpdates(this);
    m_JointBreakNode.RemoveFromList();
    // A joint found here proves that the world exists, so the world pointer needs no test of its
    // own.
    if (b2Joint* joint = GetHeldJoint())
        GetPhysicsWorld2D()->DestroyJoint(joint);
    m_Joint = nullptr;
    Super::MainThreadCleanup();
}

void Joint2D::InitializeClass()
{
    // Data saved under the name m_CollideConnected is read into m_EnableCollision, for derived
    // joint types too.
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnected", "m_EnableCollision");
}

// Restores the fields alone; an existing solver joint is not rebuilt here.
void Joint2D::Reset()
{
    Super::Reset();
    m_LastConnectedRigidBody = PPtr<Rigidbody2D>();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_EnableCollision = false;
    m_BreakForce = std::numeric_limits<float>::infinity();
    m_BreakTorque = std::numeric_limits<float>::infinity();
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN limits compare false with 0 and stay: a NaN limit never breaks.
    if (m_BreakForce < 0.0f)
        m_BreakForce = 0.0f;
    if (m_BreakTorque < 0.0f)
        m_BreakTorque = 0.0f;
}

bool Joint2D::IsActiveAndEnabled() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive() && GetEnabled();
}

void Joint2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The solver joint is rebuilt for the default mode and for instantiation or creation from
    // code. Other modes just note the connected body, so that a later rebuild does not mistake it
    // for a change.
    if (mode != kDefaultAwakeFromLoad && (mode & kInstantiateOrCreateFromCodeAwakeFromLoad) == 0)
    {
        m_LastConnectedRigidBody = m_ConnectedRigidBody;
        return;
    }
    // A different connected body makes the saved pose data meaningless, so it is dropped; with the
    // same body it is kept. The comparison must come before m_LastConnectedRigidBody is updated
    // below.
    Cleanup(m_ConnectedRigidBody != m_LastConnectedRigidBody);
    if (IsActiveAndEnabled())
        Create();
    m_LastConnectedRigidBody = m_ConnectedRigidBody;
    if (mode == kDefaultAwakeFromLoad)
    {
        // The joint may change whether the two bodies collide.
        if (Rigidbody2D* own = OwnRigidbodyOf(*this))
            own->RecalculateContacts();
        if (m_ConnectedRigidBody.GetInstanceID() != 0)
        {
            Rigidbody2D* connected = m_ConnectedRigidBody;
            if (connected != nullptr && connected->GetGameObjectPtr() != nullptr)
            {
                if (Rigidbody2D* body = OwnRigidbodyOf(*connected))
                    body->RecalculateContacts();
            }
        }
    }
}

void Joint2D::AddToManager()
{
    // Removes a solver joint that awake may already have made, so the component never owns two,
    // and keeps the saved pose data for the new one.
    Cleanup(false);
    if (IsActiveAndEnabled())
        Create();
}

void Joint2D::RemoveFromManager()
{
    // A joint that leaves the managers (disabled, or its game object
    // deactivated) configures itself afresh when it comes back.
    m_ConfiguredInPlay = false;
    Cleanup(false);
}

void Joint2D::Deactivate(Orvel::DeactivateOperation operation)
{
    m_ConfiguredInPlay = false;
    // Saved pose data is discarded when the component or its game object is about to be destroyed.
    // A plain deactivation keeps it, so the joint returns with the same reference angle.
    Cleanup(operation == Orvel::kWillDestroySingleComponentDeactivate ||
            operation == Orvel::kWillDestroyGameObjectDeactivate);
    Super::Deactivate(operation);
}

// Returns m_Joint if the world still lists it, otherwise null. The solver deletes a body's joints
// along with the body, so the stored pointer can outlive its joint; it is therefore compared by
// address and not dereferenced. The walk is linear in the number of joints in the world.
b2Joint* Joint2D::GetHeldJoint() const
{
    if (m_Joint == nullptr)
        return nullptr;
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return nullptr;
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (joint == m_Joint)
            return joint;
    }
    return nullptr;
}

// The base has no use for reset; overrides read it to keep or drop what they saved, and must do so
// before calling this. The pointer is cleared even if the world no longer had the joint.
void Joint2D::Cleanup(bool reset)
{
    (void)reset;
    if (b2Joint* joint = GetHeldJoint())
        GetPhysicsWorld2D()->DestroyJoint(joint);
    m_Joint = nullptr;
}

void Joint2D::ReCreate(bool reset)
{
    Cleanup(reset);
    if (IsActiveAndEnabled())
        Create();
}

void Joint2D::SetConnectedBody(PPtr<Rigidbody2D> body)
{
    if (!UseConnectedBody())
    {
        DebugStringToFile(Format("The connected body for the '%s' type cannot be set.", GetClassName()).c_str(), 0,
                          __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_ConnectedRigidBody = body;
    // Both references are set together, so the next awake sees no change of body. The rebuild
    // resets because a saved angle belonged to the previous pair.
    m_LastConnectedRigidBody = body;
    ReCreate(true);
}

void Joint2D::SetEnableCollision(bool enable)
{
    if (!UseConnectedBody())
    {
        DebugStringToFile(Format("The enable collision flag for the '%s' type cannot be changed.", GetClassName()).c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_EnableCollision = enable;
    // The solver takes this flag from the definition at creation, so a change needs a new joint.
    // The pair of bodies is the same, so saved pose data is kept.
    ReCreate(false);
}

void Joint2D::SetBreakForce(float force)
{
    // Negative input becomes 0, a limit that breaks on any force above zero. The solver joint
    // needs no rebuild, as it knows nothing of break limits.
    m_BreakForce = force < 0.0f ? 0.0f : force;
    AddBreakLimitsUpdate();
}

void Joint2D::SetBreakTorque(float torque)
{
    m_BreakTorque = torque < 0.0f ? 0.0f : torque;
    AddBreakLimitsUpdate();
}

void Joint2D::AddBreakLimitsUpdate()
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    // One finite limit is enough to be registered: force 100 with infinite torque is added, both
    // infinite is removed. Setting a limit back to infinity therefore also ends the per-joint
    // checking.
    if (std::isfinite(m_BreakForce) || std::isfinite(m_BreakTorque))
        manager->AddJointBreakLimitUpdates(this);
    else
        manager->RemoveJointBreakLimitUpdates(this);
}

Vector2f Joint2D::GetReactionForce(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The solver keeps impulses and multiplies them by the inverse step. With a step of 0.02, an
    // impulse of 2 is reported as a force of 100.
    const b2Vec2 force = m_Joint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float Joint2D::GetReactionTorque(float timeStep) const
{
    if (timeStep < 0.0001f || m_Joint == nullptr)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / timeStep);
}

b2Body* Joint2D::FetchBodyA() const
{
    Rigidbody2D* own = OwnRigidbodyOf(*this);
    if (own == nullptr)
        return nullptr;
    // Create precedes GetBody so that the joint does not depend on its rigidbody having awoken
    // first.
    own->Create();
    return own->GetBody();
}

// Picks the other end of the joint: the connected rigidbody's body if the reference resolves,
// otherwise the world's ground body, which pins the joint to a fixed place.
b2Body* Joint2D::FetchBodyB() const
{
    if (m_ConnectedRigidBody.GetInstanceID() != 0)
    {
        if (Rigidbody2D* connected = m_ConnectedRigidBody)
        {
            connected->Create();
            return connected->GetBody();
        }
    }
    return GetPhysicsGroundBody2D();
}

// Tells whether Create may go on. The enabled flag is not tested here; the callers in the base
// check IsActiveAndEnabled before they call Create. An inactive connected body blocks the joint,
// whereas an unset one means the ground.
bool Joint2D::CanCreateJoint() const
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || GetPhysicsWorld2D() == nullptr)
        return false;
    // Without a rigidbody of its own the joint stays without a solver joint, silently.
    if (OwnRigidbodyOf(*this) == nullptr)
        return false;
    if (m_ConnectedRigidBody.GetInstanceID() != 0)
    {
        // A reference that does not resolve at all falls back to the ground body.
        Rigidbody2D* connected = m_ConnectedRigidBody;
        if (connected != nullptr && (connected->GetGameObjectPtr() == nullptr || !connected->GetGameObject().IsActive()))
            return false;
    }
    return true;
}

// Last step of each Create: completes the shared part of a definition whose type-specific part is
// already filled. On an early return m_Joint is left as it was, which is null after Cleanup.
void Joint2D::FinalizeCreateJoint(b2JointDef* definition)
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    b2World* world = GetPhysicsWorld2D();
    b2Body* own = FetchBodyA();
    b2Body* connected = FetchBodyB();
    if (world == nullptr || own == nullptr || connected == nullptr)
        return;
    // Happens when the connected rigidbody is the joint's own. The solver requires two distinct
    // bodies, so the joint is refused with a warning.
    if (own == connected)
    {
        DebugStringToFile(Format("Cannot create 2D joint on '%s' as it connects to itself.\n", GetGameObject().GetName())
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    const bool swap = SwapBodies();
    // Only the bodies trade places here. The anchors stay as the derived class wrote them, so a
    // class that swaps has to fill them to match.
    definition->bodyA = swap ? connected : own;
    definition->bodyB = swap ? own : connected;
    definition->collideConnected = m_EnableCollision;
    // Leads from the solver joint back to its component.
    definition->userData = this;
    m_Joint = world->CreateJoint(definition);
    // Sleeping bodies are not simulated, so without this the new constraint would have no effect
    // until something else woke them.
    WakeJointBody(own);
    WakeJointBody(connected);
    AddBreakLimitsUpdate();
    // Once set, later rebuilds during play use the stored connected anchor instead of measuring it
    // again from the current pose.
    m_ConfiguredInPlay = IsWorldPlaying();
}

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version set here is the one AnchoredJoint2D::Transfer tests after calling its base.
    transfer.SetVersion(4);
    const TransferMetaFlags flags = UseConnectedBody() ? kJoint2DConnectedFieldFlags : kJoint2DHiddenFlags;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The connected body is the one reference to remap, so the plain values are skipped.
        transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", flags);
        return;
    }
    transfer.Transfer(m_EnableCollision, "m_EnableCollision", flags);
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody", flags);
    transfer.Transfer(m_BreakForce, "m_BreakForce", kJoint2DHiddenFlags);
    transfer.Transfer(m_BreakTorque, "m_BreakTorque", kJoint2DHiddenFlags);
}

AnchoredJoint2D::AnchoredJoint2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f), m_AutoConfigureConnectedAnchor(true)
{
}

AnchoredJoint2D::~AnchoredJoint2D()
{
}

void AnchoredJoint2D::Reset()
{
    Super::Reset();
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
}

void AnchoredJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad axis discards the whole anchor: (NaN, 3) becomes (0, 0), not (0, 3).
    if (!IsFinite(m_Anchor.x) || !IsFinite(m_Anchor.y))
        m_Anchor = Vector2f(0.0f, 0.0f);
    if (!IsFinite(m_ConnectedAnchor.x) || !IsFinite(m_ConnectedAnchor.y))
        m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void AnchoredJoint2D::SetAnchor(const Vector2f& anchor)
{
    m_Anchor = anchor;
    // Anchors enter the solver through the definition, so an existing joint is rebuilt. Without
    // one, the value waits for the next Create.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void AnchoredJoint2D::SetConnectedAnchor(const Vector2f& anchor)
{
    m_ConnectedAnchor = anchor;
    // With automatic configuration on and no creation during play yet, the rebuild measures the
    // anchor again and replaces the value just stored.
    if (m_Joint != nullptr)
        ReCreate(false);
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool configure)
{
    m_AutoConfigureConnectedAnchor = configure;
    if (m_Joint != nullptr)
        ReCreate(false);
}

// Outputs both anchors in body space with scale applied, as solver bodies have none. Example:
// anchor (1, 0) at scale 2 gives anchorA (2, 0); with its unrotated body at (5, 0) the world point
// is (7, 0). A connected body at (4, 0) with scale (3, 1) sees that point at (3, 0): anchorB is
// (3, 0) and m_ConnectedAnchor is stored unscaled as (1, 0).
void AnchoredJoint2D::ConfigureAnchors(b2Vec2& anchorA, b2Vec2& anchorB)
{
    const Vector3f scaleA = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    anchorA = b2Vec2(m_Anchor.x * scaleA.x, m_Anchor.y * scaleA.y);
    const bool connectedSet = m_ConnectedRigidBody.GetInstanceID() != 0;
    Rigidbody2D* connected = connectedSet ? (Rigidbody2D*)m_ConnectedRigidBody : nullptr;
    Vector3f scaleB(1.0f, 1.0f, 1.0f);
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr)
        scaleB = connected->GetGameObject().GetComponentTransform().GetWorldScaleLossy();

    // Measuring overwrites m_ConnectedAnchor, so it stops after a creation in play; otherwise each
    // rebuild would accept the current drift between the bodies as the intended pose.
    if (m_AutoConfigureConnectedAnchor && !m_ConfiguredInPlay)
    {
        b2Body* bodyA = FetchBodyA();
        const b2Vec2 world = bodyA != nullptr ? bodyA->GetWorldPoint(anchorA) : anchorA;
        b2Body* bodyB = connected != nullptr ? FetchBodyB() : nullptr;
        if (bodyB != nullptr)
        {
            const b2Vec2 local = bodyB->GetLocalPoint(world);
            // A zero scale has no unscaled anchor: that axis is stored as 0.
            m_ConnectedAnchor = Vector2f(scaleB.x != 0.0f ? local.x / scaleB.x : 0.0f,
                                         scaleB.y != 0.0f ? local.y / scaleB.y : 0.0f);
            anchorB = local;
        }
        else
        {
            // On the ground body, in world coordinates.
            m_ConnectedAnchor = Vector2f(world.x, world.y);
            anchorB = world;
        }
        return;
    }
    // Without a connected body scaleB is still 1, so the stored anchor is used unchanged as a
    // world point.
    anchorB = b2Vec2(m_ConnectedAnchor.x * scaleB.x, m_ConnectedAnchor.y * scaleB.y);
}

// Expects the scaled anchors that ConfigureAnchors returns, in the order own body, connected body.
// The result is 0 when either body is missing.
float AnchoredJoint2D::ConfigureDistance(const b2Vec2& anchorA, const b2Vec2& anchorB) const
{
    b2Body* bodyA = FetchBodyA();
    b2Body* bodyB = FetchBodyB();
    if (bodyA == nullptr || bodyB == nullptr)
        return 0.0f;
    return b2Distance(bodyA->GetWorldPoint(anchorA), bodyB->GetWorldPoint(anchorB));
}

template<class TransferFunction>
void AnchoredJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor");
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    if constexpr (TransferFunction::IsReading())
    {
        // Data of version 3 or older has the flag forced off, so its stored connected anchor is
        // used and not replaced by a measured one. This must follow the transfer of the flag
        // above.
        if (transfer.IsVersionSmallerOrEqual(3))
            m_AutoConfigureConnectedAnchor = false;
    }
}

// Either limit alone can break the joint, and both tests are strict. A force of (3, 4) has length
// 5: a limit of 5 holds, 4.9 breaks. Torque is compared by size, so its direction does not matter;
// infinite or NaN limits are skipped.
bool ShouldBreakJoint2D(float breakForce, float breakTorque, const Vector2f& reactionForce, float reactionTorque)
{
    if (std::isfinite(breakForce) &&
        std::sqrt(reactionForce.x * reactionForce.x + reactionForce.y * reactionForce.y) > breakForce)
        return true;
    return std::isfinite(breakTorque) && std::fabs(reactionTorque) > breakTorque;
}

IMPLEMENT_OBJECT_CLASS(Joint2D, Joint2D)
IMPLEMENT_OBJECT_SERIALIZE(Joint2D)
IMPLEMENT_OBJECT_CLASS(AnchoredJoint2D, AnchoredJoint2D)
IMPLEMENT_OBJECT_SERIALIZE(AnchoredJoint2D)

/*
 * Carries what the joints share: the layer joint in m_Joint, its local frames, its break values
 * and flags, and its release. A subclass makes the PhysX joint in Create and then calls
 * FinalizeCreate, which sets the shared properties, hands over the bodies' current actors and has
 * SetupAxes build the frames where needed. SetupAxes takes anchor and axis through world space
 * into the space of each body. Finished joints stand in one list, through which
 * MoveJointsToReplacedActor redirects them when a body gets another actor. Cleanup releases the
 * layer joint and marks the frames to be built again.
 */
#include "Runtime/Physics/Joint.h"

#include <cmath>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/VectorOps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/JointSupport.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace Orvel
{
namespace
{
const TransferMetaFlags kJointFieldFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kJointVectorFlags = (TransferMetaFlags)(0x800 | 0x200000);

/// The joints that hold a layer joint (main thread). Never destroyed: joints
/// may leave it while the process ends.
List<ListNode<Joint> >& JointsWithLayerJoints()
{
    static List<ListNode<Joint> >* joints = new List<ListNode<Joint> >();
    return *joints;
}
}

// Turns the rotation matrix with columns x, y and x cross y into a unit quaternion. The two inputs
// must be unit vectors at right angles, or the matrix is no rotation.
PxQuat JointFrameRotation(const Vector3f& x, const Vector3f& y)
{
    const Vector3f z = Cross(x, y);
    // m[row][column]: the columns are x, y and z.
    const float m00 = x.x, m01 = y.x, m02 = z.x;
    const float m10 = x.y, m11 = y.y, m12 = z.y;
    const float m20 = x.z, m21 = y.z, m22 = z.z;
    PxQuat q;
    const float trace = m00 + m11 + m22;
    // Here w is at least 0.5, so dividing by it is harmless. For the identity the trace is 3, s is
    // 2, w becomes 1 and the other parts 0.
    if (trace >= 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        s = 0.5f / s;
        q.x = (m21 - m12) * s;
        q.y = (m02 - m20) * s;
        q.z = (m10 - m01) * s;
    }
    else
    {
        // With a negative trace w may be close to zero, so the largest diagonal element picks the
        // part to solve first and divide by. Half a turn about x has the diagonal 1, -1, -1: the
        // trace is -1, s is 2 and x becomes 1, where the branch above would have divided by zero.
        int i = 0;
        if (m11 > m00)
            i = 1;
        if (m22 > (i == 0 ? m00 : m11))
            i = 2;
        if (i == 0)
        {
            float s = std::sqrt(m00 - m11 - m22 + 1.0f);
            q.x = 0.5f * s;
            s = 0.5f / s;
            q.y = (m01 + m10) * s;
            q.z = (m02 + m20) * s;
            q.w = (m21 - m12) * s;
        }
        else if (i == 1)
        {
            float s = std::sqrt(m11 - m22 - m00 + 1.0f);
            q.y = 0.5f * s;
            s = 0.5f / s;
            q.z = (m12 + m21) * s;
            q.x = (m10 + m01) * s;
            q.w = (m02 - m20) * s;
        }
        else
        {
            float s = std::sqrt(m22 - m00 - m11 + 1.0f);
            q.z = 0.5f * s;
            s = 0.5f / s;
            q.x = (m20 + m02) * s;
            q.y = (m21 + m12) * s;
            q.w = (m10 - m01) * s;
        }
    }
    // Removes the rounding error left by the steps above. A zero or non-finite length is passed on
    // undivided.
    const float length = std::sqrt(q.magnitudeSquared());
    if (length > 0.0f && std::isfinite(length))
        q = PxQuat(q.x / length, q.y / length, q.z / length, q.w / length);
    return q;
}

Joint::Joint(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Joint(nullptr), m_AutoConfigureConnectedAnchor(true), m_Anchor(0.0f, 0.0f, 0.0f),
      m_ConnectedAnchor(0.0f, 0.0f, 0.0f), m_Axis(1.0f, 0.0f, 0.0f), m_NeedsSetupAxes(true),
      m_BreakForce(std::numeric_limits<float>::infinity()), m_BreakTorque(std::numeric_limits<float>::infinity()),
      m_EnableCollision(false), m_EnablePreprocessing(true), m_LayerJointNode(this)
{
}

Joint::~Joint()
{
    // The list outlives the joint, so the node has to leave it before the component's memory goes.
    m_LayerJointNode.RemoveFromList();
    // Clean-up released the layer joint; a joint destroyed without it lets it go here.
    if (m_Joint != nullptr)
    {
        m_Joint->release();
        m_Joint = nullptr;
    }
}

bool Joint::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

Rigidbody* Joint::GetOwnRigidbody() const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(GetGameObject().QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID));
}

Rigidbody* Joint::GetConnectedRigidbody() const
{
    // Resolves the stored reference anew on each call. Null means that the joint is tied to the
    // world.
    return m_ConnectedBody;
}

void Joint::WakeBothActors() const
{
    if (m_Joint == nullptr)
        return;
    PxRigidActor* actors[2];
    m_Joint->getActors(actors[0], actors[1]);
    // Only the bodies' current actors: an actor replaced since the joint was set up is gone.
    const Rigidbody* own = GetOwnRigidbody();
    const Rigidbody* connected = GetConnectedRigidbody();
    for (PxRigidActor* actor : actors)
        if (actor != nullptr && ((own != nullptr && actor == own->m_Actor) || (connected != nullptr && actor == connected->m_Actor)))
            Rigidbody::WakeupPxActorIfPossible(actor);
}

// Fails if the own body, the physics SDK or the own actor is missing. The connected body is not
// asked to create its actor here, so actor1 can be null, which ties the new joint to the world;
// FinalizeCreate then creates the actor of an active connected body and puts it in.
bool GetJointCreationActors(Joint& joint, PxRigidActor*& actor0, PxRigidActor*& actor1)
{
    actor0 = actor1 = nullptr;
    Rigidbody* own = joint.GetOwnRigidbody();
    if (own == nullptr || GetDynamicsSDK() == nullptr)
        return false;
    own->Create(true);
    actor0 = own->m_Actor;
    if (Rigidbody* connected = joint.GetConnectedRigidbody())
        actor1 = connected->m_Actor;
    return actor0 != nullptr;
}

// ---- setters ---------------------------------------------------------------------

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    // The virtual call lets the subclass decide whether its layer joint can take the change now;
    // without one, the value waits for the frames to be built.
    ApplySetupAxesToDesc(kJointFrameRotations);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ApplySetupAxesToDesc(kJointFramePositions);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    // Lasts only while auto-configuration is off: otherwise the next SetupAxes overwrites it with
    // a point worked out from m_Anchor.
    m_ConnectedAnchor = anchor;
    ApplySetupAxesToDesc(kJointFramePositions);
}

void Joint::SetAutoConfigureConnectedAnchor(bool value)
{
    m_AutoConfigureConnectedAnchor = value;
    // Turning this on computes the connected anchor at once if the layer joint can be updated;
    // turning it off keeps the last computed point as the fixed value.
    ApplySetupAxesToDesc(kJointFrameBoth);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // PhysX takes force and torque in one call, so the unchanged one is passed along.
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
}

void Joint::SetEnableCollision(bool value)
{
    m_EnableCollision = value;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, value);
}

void Joint::SetEnablePreprocessing(bool value)
{
    m_EnablePreprocessing = value;
    if (m_Joint != nullptr)
    {
        // The PhysX flag has the opposite sense of the field. The response threshold goes with it
        // and must match the values set in FinalizeCreate.
        m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !value);
        m_Joint->getConstraint()->setMinResponseThreshold(value ? 0.0f : 1e-8f);
    }
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    // Instance IDs are compared and not pointers, so a reference that does not resolve can still
    // be stored. A joint to the own body is refused with an error, and the former connection
    // stays.
    if (body.GetInstanceID() != m_ConnectedBody.GetInstanceID())
    {
        Rigidbody* resolved = body;
        if (resolved != nullptr && resolved == GetOwnRigidbody())
            ErrorStringObject("It is illegal for a joint to connect a rigid body to itself.", GetInstanceID());
        else
            m_ConnectedBody.SetInstanceID(body.GetInstanceID());
    }
    // Runs even when the body is unchanged, so a hinge gets a new layer joint on each call.
    if (IsGameObjectActive())
        Create();
}

void Joint::GetCurrentForces(Vector3f& force, Vector3f& torque) const
{
    force = Vector3f(0.0f, 0.0f, 0.0f);
    torque = Vector3f(0.0f, 0.0f, 0.0f);
    if (m_Joint == nullptr)
        return;
    PxVec3 linear, angular;
    m_Joint->getConstraint()->getForce(linear, angular);
    force = FromPx(linear);
    torque = FromPx(angular);
}

// ---- frames ----------------------------------------------------------------------

void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f a = m_Axis;
    // A near-zero axis has no direction to normalize, so x is used in its place; m_Axis itself is
    // not changed.
    if (SqrMagnitude(a) < Vector3f::epsilon)
        a = Vector3f(1.0f, 0.0f, 0.0f);
    const Transform& transform = GetGameObject().GetComponentTransform();
    anchor = transform.TransformPoint(m_Anchor);
    // Axis (1, 0, 0) and anchor (0, 1, 0) give the normal (0, 0, 1). If the anchor is zero or lies
    // along the axis, the product is zero and the choice of a normal is left to OrthoNormalize.
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(&a, &n);
    axis = transform.TransformDirection(a);
    normal = transform.TransformDirection(n);
}

// Not only a query: with autoConfigure it stores a new m_ConnectedAnchor, placed so that both
// anchors meet at the present world position. For an unrotated, unscaled object at (0, 5, 0) with
// anchor (0, 1, 0), that is (0, 6, 0) when tied to the world.
Vector3f Joint::CalculateGlobalConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = GetConnectedRigidbody();
    const Transform* tc = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                              ? &connected->GetGameObject().GetComponentTransform()
                              : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetGameObject().GetComponentTransform().TransformPoint(m_Anchor);
        m_ConnectedAnchor = tc != nullptr ? tc->InverseTransformPoint(world) : world;
    }
    return tc != nullptr ? tc->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::SetupAxes(int frameFlags)
{
    if (m_Joint == nullptr)
        return;
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateGlobalConnectedAnchor(m_AutoConfigureConnectedAnchor);
    const Transform& t0 = GetGameObject().GetComponentTransform();
    Rigidbody* connected = GetConnectedRigidbody();
    const Transform* t1 = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                              ? &connected->GetGameObject().GetComponentTransform()
                              : nullptr;

    // Starting from the present pose keeps the part that frameFlags leaves out.
    PxTransform frame0 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR0);
    // The world offset is only turned back into the body's directions and not divided by its
    // scale, because actor poses have none. With a scale of 2, an anchor of (0, 1, 0) therefore
    // lies at (0, 2, 0) in the frame.
    if (frameFlags & kJointFramePositions)
        frame0.p = ToPx(t0.InverseTransformDirection(anchor - t0.GetPosition()));
    if (frameFlags & kJointFrameRotations)
        frame0.q = JointFrameRotation(t0.InverseTransformDirection(axis), t0.InverseTransformDirection(normal));
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR0, frame0);

    PxTransform frame1 = m_Joint->getLocalPose(PxJointActorIndex::eACTOR1);
    if (t1 != nullptr)
    {
        if (frameFlags & kJointFramePositions)
            frame1.p = ToPx(t1->InverseTransformDirection(connectedAnchor - t1->GetPosition()));
        if (frameFlags & kJointFrameRotations)
            frame1.q = JointFrameRotation(t1->InverseTransformDirection(axis), t1->InverseTransformDirection(normal));
    }
    else
    {
        // Without a connected body the second frame is relative to the world, so world values go
        // in unchanged.
        if (frameFlags & kJointFramePositions)
            frame1.p = ToPx(connectedAnchor);
        if (frameFlags & kJointFrameRotations)
            frame1.q = JointFrameRotation(axis, normal);
    }
    m_Joint->setLocalPose(PxJointActorIndex::eACTOR1, frame1);
}

// Called by the subclasses at the end of creation, for a new layer joint as well as one they kept.
// It can be repeated: the node enters the list once, and actors are set again only if they differ.
// swapBodies puts the own body in the second actor slot instead of the first.
void Joint::FinalizeCreate(bool swapBodies)
{
    if (m_Joint == nullptr)
        return;
    if (!m_LayerJointNode.IsInList())
        JointsWithLayerJoints().push_back(m_LayerJointNode);
    m_Joint->setBreakForce(ToNovodexInfinity(m_BreakForce), ToNovodexInfinity(m_BreakTorque));
    m_Joint->userData = this;
    m_Joint->setConstraintFlag(PxConstraintFlag::eDISABLE_PREPROCESSING, !m_EnablePreprocessing);
    m_Joint->getConstraint()->setMinResponseThreshold(m_EnablePreprocessing ? 0.0f : 1e-8f);
    m_Joint->setConstraintFlag(PxConstraintFlag::eCOLLISION_ENABLED, m_EnableCollision);
    m_Joint->setConstraintFlag(PxConstraintFlag::eVISUALIZATION, PhysicsManager::GetPvdVisualizeConstraints());

    // Both bodies take over their transforms' poses before the frames are built, since SetupAxes
    // works from the transforms and the layer joint from the actors.
    Rigidbody* own = GetOwnRigidbody();
    if (own != nullptr)
    {
        own->Create(true);
        own->FetchPoseFromTransform();
    }
    PxRigidActor* actors[2];
    m_Joint->getActors(actors[0], actors[1]);
    const int ownSlot = swapBodies ? 1 : 0;
    const int otherSlot = 1 - ownSlot;
    bool changed = false;
    PxRigidActor* ownActor = own != nullptr ? own->m_Actor : nullptr;
    if (actors[ownSlot] != ownActor)
    {
        actors[ownSlot] = ownActor;
        changed = true;
    }
    Rigidbody* connected = GetConnectedRigidbody();
    if (connected != nullptr && connected->GetGameObjectPtr() != nullptr && connected->GetGameObject().IsActive())
    {
        connected->Create(true);
        connected->FetchPoseFromTransform();
        if (actors[otherSlot] != connected->m_Actor)
        {
            actors[otherSlot] = connected->m_Actor;
            changed = true;
        }
    }
    else if (actors[otherSlot] != nullptr)
    {
        actors[otherSlot] = nullptr;
        changed = true;
    }
    // Local frames are relative to the actors, so new actors make the old frames meaningless and
    // both parts are built again.
    if (changed)
    {
        m_Joint->setActors(actors[0], actors[1]);
        SetupAxes(kJointFrameBoth);
    }
    // A joint created with the right actors has not changed above, yet its frames are still
    // provisional; this flag makes sure they are built once after construction or Cleanup.
    if (m_NeedsSetupAxes)
    {
        SetupAxes(kJointFrameBoth);
        m_NeedsSetupAxes = false;
    }
}

// ---- life ------------------------------------------------------------------------

void Joint::MoveJointsToReplacedActor(PxRigidActor* old, PxRigidActor* replacement)
{
    // Redirects the layer joints that use the old actor to its replacement by a walk through the
    // whole list, so the cost grows with the number of joints and not with those on this body.
    if (old == nullptr || replacement == nullptr || old == replacement)
        return;
    List<ListNode<Joint> >& joints = JointsWithLayerJoints();
    for (List<ListNode<Joint> >::iterator it = joints.begin(); it != joints.end(); ++it)
    {
        PxJoint* joint = it->GetData()->m_Joint;
        if (joint == nullptr)
            continue;
        PxRigidActor* actors[2];
        joint->getActors(actors[0], actors[1]);
        if (actors[0] != old && actors[1] != old)
            continue;
        // Taken by reference, so that the array handed to setActors is what changes; the slot of
        // the other body keeps its actor.
        for (PxRigidActor*& actor : actors)
            if (actor == old)
                actor = replacement;
        // The local frames stay: the new actor starts at the pose of the old one.
        joint->setActors(actors[0], actors[1]);
        // WakeBothActors skips actors that no body of the joint holds, so the replacement is woken
        // only if the body's m_Actor already points to it.
        it->GetData()->WakeBothActors();
    }
}

// Can be called repeatedly: without a layer joint it ends before any body is woken.
void Joint::Cleanup()
{
    m_LayerJointNode.RemoveFromList();
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    // The next layer joint starts with provisional frames, so FinalizeCreate has to build them
    // again.
    m_NeedsSetupAxes = true;
    // A body at rest because the joint held it would stay asleep in mid-air after the release, so
    // both are woken. Bodies without an actor have nothing to wake.
    if (Rigidbody* connected = GetConnectedRigidbody())
        if (connected->m_Actor != nullptr)
            connected->WakeUp();
    if (Rigidbody* own = GetOwnRigidbody())
        if (own->m_Actor != nullptr)
            own->WakeUp();
}

void Joint::MainThreadCleanup()
{
    Cleanup();
    Super::MainThreadCleanup();
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Cleanup();
    Super::Deactivate(operation);
}

void Joint::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The activity of the game object decides: an active one gets its layer joint made or
    // refreshed from the loaded values, an inactive one gives up the joint it may still have.
    if (IsGameObjectActive())
        Create();
    else
        Cleanup();
}

void Joint::Reset()
{
    Super::Reset();
    AABB bounds;
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    // Puts the anchor at the height of the top of the object's local bounds: a centre at y = 0.5
    // with an extent of 0.5 gives (0, 1, 0). Without a game object or bounds it stays at the
    // origin.
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0f, bounds.GetCenter().y + bounds.GetExtent().y, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    Rigidbody* connected = GetConnectedRigidbody();
    // Loaded data does not pass through SetConnectedBody, so a reference to the own body is
    // dropped here; the joint is then tied to the world.
    if (connected != nullptr && connected == GetOwnRigidbody())
        m_ConnectedBody = PPtr<Rigidbody>();
}

// ---- stored form -----------------------------------------------------------------

template<class TransferFunction>
void Joint::JointTransferPre(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, and subclasses add their own fields after it.
    // Align follows the single flag so that the vector after it is aligned.
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kJointVectorFlags);
    transfer.Transfer(m_Axis, "m_Axis", kJointVectorFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointFieldFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kJointVectorFlags);
}

template<class TransferFunction>
void Joint::JointTransferPreNoAxis(TransferFunction& transfer)
{
    // The layout of JointTransferPre without the axis; a change to the shared fields has to be
    // made in both.
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kJointFieldFlags);
    transfer.Transfer(m_Anchor, "m_Anchor", kJointVectorFlags);
    transfer.Transfer(m_AutoConfigureConnectedAnchor, "m_AutoConfigureConnectedAnchor", kJointFieldFlags);
    transfer.Align();
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", kJointVectorFlags);
}

template<class TransferFunction>
void Joint::JointTransferPost(TransferFunction& transfer)
{
    // Subclasses call this last, so these fields close the stored form of the joint.
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}
} // namespace Orvel

IMPLEMENT_OBJECT_CLASS(Orvel::Joint, Joint)

// The stored pieces for every transfer kind: the subclasses in other files use them.
#define ORVEL_JOINT_TRANSFER_PIECES(unused, kind, overridable)                    \
    template void Orvel::Joint::JointTransferPre<kind>(kind & transfer);           \
    template void Orvel::Joint::JointTransferPreNoAxis<kind>(kind & transfer);     \
    template void Orvel::Joint::JointTransferPost<kind>(kind & transfer);
ORVEL_TRANSFER_KINDS(ORVEL_JOINT_TRANSFER_PIECES, unused)
#undef ORVEL_JOINT_TRANSFER_PIECES

/*
 * Keeps one PhysX dynamic actor in step with a component's stored settings. The main settings live
 * both in fields and on the actor, so they can be set or loaded before an actor exists and be
 * applied when Create makes one. Going into or out of the scene replaces the actor: Create reads
 * the old actor's state, CleanupInternal detaches the colliders and wheels and releases it, and
 * the state goes onto the new one. Changes to the centre of mass or the constraints run through
 * UpdateMassDistribution, which derives the inertia from the shapes and then lets ApplyConstraints
 * freeze axes. AwakeFromLoad ties these steps together after a load or an activation.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <cfloat>
#include <vector>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/WheelCollider.h"

using namespace physx;

namespace
{
// SetMass and ApplyMass clamp to this range, so a requested mass of 0 becomes 1e-7 and the actor
// is not given a zero mass by them.
const float kMinMass = 1e-7f;
const float kMaxMass = 1e9f;
const TransferMetaFlags kRigidbodySettingFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kConstraintFlags = (TransferMetaFlags)0x400001;
/// Shape buffers of n x 8 + 15 bytes stay on the stack up to this size.
const size_t kStackShapeBytes = 1999;
// The three rotation bits together: 16 (x) + 32 (y) + 64 (z). The position bits are 2, 4 and 8 for
// x, y and z.
const int kFreezeRotation = 112;

void OnRigidbodyTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->TransformChanged(data.GetInt());
}

void OnAnimatorMoveBuiltin(void* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->ApplyRootMotionBuiltin(reinterpret_cast<RootMotionData*>(data.data));
}

/// The shapes of an actor, in a buffer from the stack when it is small.
class ShapeList
{
public:
    // Up to 248 shapes fit the stack array: 248 * 8 + 15 = 1999 is not above the limit, while 249
    // shapes give 2007 and go to the vector. m_Data points into whichever of the two was filled,
    // so the list must be used where it was built.
    explicit ShapeList(const PxRigidActor& actor)
    {
        const PxU32 count = actor.getNbShapes();
        PxShape** buffer = m_Stack;
        if (count * 8 + 15 > kStackShapeBytes)
        {
            m_Heap.resize(count);
            buffer = m_Heap.data();
        }
        m_Count = actor.getShapes(buffer, count, 0);
        m_Data = buffer;
    }
    PxU32 size() const { return m_Count; }
    PxShape* operator[](PxU32 i) const { return m_Data[i]; }

private:
    PxShape* m_Stack[(kStackShapeBytes - 15) / 8];
    std::vector<PxShape*> m_Heap;
    PxShape** m_Data;
    PxU32 m_Count;
};
}

// No actor is made here. A vehicle index of -1 means the body has no vehicle, and the mass stays 0
// until Reset, a load or SetMass supplies one.
Rigidbody::Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_SortedNode(this), m_Actor(nullptr), m_Vehicle(nullptr), m_VehicleWheelQueryResults(nullptr),
      m_VehicleIndex(-1), m_Mass(0.0f), m_Drag(0.0f), m_AngularDrag(0.0f), m_ActorInScene(false), m_ImplicitTensor(true),
      m_ImplicitCenterOfMass(true), m_UseGravity(false), m_IsKinematic(false), m_Constraints(0), m_CollisionDetection(0),
      m_AppliedCollisionDetection(0), m_DetectCollisions(true), m_AppliedDetectCollisions(true), m_Interpolate(0),
      m_TransformDrivesPose(false), m_InterpolationInfo(nullptr)
{
}

// The actor is not released here; MainThreadCleanup has to run first for that. The wheel result
// array belongs to the body, and both list nodes must be unlinked before their memory goes away.
Rigidbody::~Rigidbody()
{
    delete[] m_VehicleWheelQueryResults;
    FreeInterpolationInfo();
    m_SortedNode.RemoveFromList();
}

void Rigidbody::InitializeClass()
{
    const int classID = ClassTraits_Rigidbody::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnRigidbodyTransformChanged, MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin, 0);
}

// Finds the colliders through the user data of the actor's shapes and skips shapes without one.
// There is no check for duplicates. Callers take this snapshot first because recreating a collider
// changes the very shape list being walked.
void Rigidbody::CollectColliders(dynamic_array<Collider*>& out) const
{
    if (m_Actor == nullptr)
        return;
    ShapeList shapes(*m_Actor);
    for (PxU32 i = 0; i < shapes.size(); ++i)
        if (Collider* collider = static_cast<Collider*>(shapes[i]->userData))
            out.push_back(collider);
}

void Rigidbody::BroadcastForceRecreateCollider()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MessageData data;
    GetGameObject().GetComponentTransform().BroadcastMessageAny(kForceRecreateCollider, data);
}

// The node is unlinked before the delete, as the physics manager's interpolation list would
// otherwise keep a link into freed memory.
void Rigidbody::FreeInterpolationInfo()
{
    if (m_InterpolationInfo == nullptr)
        return;
    m_InterpolationInfo->node.RemoveFromList();
    delete m_InterpolationInfo;
    m_InterpolationInfo = nullptr;
}

// Makes the actor, or replaces it when the wanted scene state differs from the present one; a call
// that changes nothing returns at once. The new actor is created before the old one is touched, so
// if creation fails the body keeps what it had.
void Rigidbody::Create(bool isActive)
{
    if (m_Actor != nullptr && m_ActorInScene == isActive)
        return;
    if (gPhysicsSDK == nullptr)
        return;
    PxRigidDynamic* actor = gPhysicsSDK->createRigidDynamic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f), PxQuat(0.0f, 0.0f, 0.0f, 1.0f)));
    if (actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager the fallbacks are 6 position iterations and a sleep threshold of 0.005.
    // Velocity iterations are set to 1 wherever this class sets them.
    actor->setSolverIterationCounts(manager != nullptr ? manager->GetSolverIterationCount() : 6, 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;

    if (m_Actor != nullptr)
    {
        // All state to be carried over is read now, since CleanupInternal releases the old actor.
        PxRigidDynamic* old = m_Actor;
        const PxTransform oldMassPose = old->getCMassLocalPose();
        const PxVec3 oldTensor = old->getMassSpaceInertiaTensor();
        PxVec3 linear = old->getLinearVelocity();
        PxVec3 angular = old->getAngularVelocity();
        PxU32 positionIterations, velocityIterations;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->getSleepThreshold();

        CleanupInternal(true);
        // Set only after the clean-up, which uses the old value to decide whether the old actor
        // has to be taken out of the scene.
        m_ActorInScene = isActive;
        m_Actor = actor;

        // Only a tensor or centre set by hand is carried over. Implicit ones are computed again
        // from the shapes by UpdateMassDistribution.
        if (!m_ImplicitTensor)
        {
            PxTransform pose = actor->getCMassLocalPose();
            // The mass pose holds two separate settings: q is the rotation of the inertia axes, p
            // the centre of mass. Each is copied alone so that an explicit tensor does not also
            // pin the centre.
            pose.q = oldMassPose.q;
            actor->setCMassLocalPose(pose);
            if (oldTensor.x > FLT_EPSILON && oldTensor.y > FLT_EPSILON && oldTensor.z > FLT_EPSILON)
                actor->setMassSpaceInertiaTensor(oldTensor);
            else
                ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        }
        if (!m_ImplicitCenterOfMass)
        {
            PxTransform pose = actor->getCMassLocalPose();
            pose.p = oldMassPose.p;
            actor->setCMassLocalPose(pose);
            UpdateMassDistribution();
        }
        // Velocity along or about a frozen axis is dropped. With constraints 2 + 64 = 66, for
        // example, linear.x and angular.z become 0 and the other four components are kept.
        if (m_Constraints & 2) linear.x = 0.0f;
        if (m_Constraints & 4) linear.y = 0.0f;
        if (m_Constraints & 8) linear.z = 0.0f;
        if (m_Constraints & 16) angular.x = 0.0f;
        if (m_Constraints & 32) angular.y = 0.0f;
        if (m_Constraints & 64) angular.z = 0.0f;
        actor->setLinearVelocity(linear, true);
        actor->setAngularVelocity(angular, true);
        actor->setSolverIterationCounts(positionIterations, 1);
        actor->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        ApplyMass();
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        if (m_UseGravity)
            WakeUp();
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        // The joints that named the released actor go onto this one (they
        // would silently stop acting until their next creation otherwise).
        Orvel::Joint::MoveJointsToReplacedActor(old, actor);
    }
    else
    {
        m_ActorInScene = isActive;
        m_Actor = actor;
        // A first actor has no earlier state to take over, so it starts with a unit tensor and the
        // stored settings.
        actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
    }

    // The actor joins the scene only once it is fully set up. The report flags are then written to
    // the shapes it holds.
    if (isActive && gPhysicsScene != nullptr)
    {
        gPhysicsScene->addActor(*m_Actor);
        if (GetGameObjectPtr() != nullptr)
            SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    }
    // Replacing an actor frees the interpolation record in CleanupInternal, so it is made again
    // here if it is still wanted.
    UpdateInterpolationNode();
}

// Releases the actor after detaching whatever hangs on it. Colliders and wheels are gathered into
// local lists first, because their Cleanup and the release remove the shapes and the actor they
// were found through. With recreateColliders the colliders are rebuilt afterwards; the wheels are
// told to rebuild in either case.
void Rigidbody::CleanupInternal(bool recreateColliders)
{
    if (m_Actor != nullptr)
    {
        dynamic_array<Collider*> colliders(kMemTempAlloc);
        CollectColliders(colliders);
        // The wheels of the body's vehicle leave it first and look for another body afterwards.
        WheelCollider* wheels[physx::PX_MAX_NB_WHEELS];
        PxU32 wheelCount = 0;
        if (m_Vehicle != nullptr)
            for (PxU32 slot = 0; slot < m_Vehicle->mWheelsSimData.mNbActiveWheels && wheelCount < physx::PX_MAX_NB_WHEELS; ++slot)
                if (WheelCollider* wheel = static_cast<WheelCollider*>(m_Vehicle->mWheelsDynData.getUserData(slot)))
                    wheels[wheelCount++] = wheel;
        for (PxU32 i = 0; i < wheelCount; ++i)
            wheels[i]->Cleanup();
        for (Collider* collider : colliders)
            collider->Cleanup();
        if (m_ActorInScene && gPhysicsScene != nullptr)
            gPhysicsScene->removeActor(*m_Actor, true);
        m_Actor->release();
        // Cleared before the colliders and wheels are recreated, so that none of them can reach
        // the released actor through this body.
        m_Actor = nullptr;
        if (recreateColliders)
            for (Collider* collider : colliders)
                collider->RecreateCollider(this);
        for (PxU32 i = 0; i < wheelCount; ++i)
            wheels[i]->RecreateCollider(this);
        FreeInterpolationInfo();
        // With no actor left, no shapes carry an older mode, so the applied values are brought
        // level with the wanted ones.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_SortedNode.RemoveFromList();
}

// Clamps the stored mass and applies it: with an implicit tensor the inertia is derived again for
// the new mass, with an explicit one only the mass changes.
void Rigidbody::ApplyMass()
{
    // NaN passes unchanged, as in SetMass: the layer refuses it on the actor
    // (with its invalid-parameter error), so the simulated mass stays as it was.
    m_Mass = m_Mass < kMinMass ? kMinMass : (m_Mass > kMaxMass ? kMaxMass : m_Mass);
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else if (m_Actor != nullptr)
        m_Actor->setMass(m_Mass);
}

// Create returns early when the actor already matches the active state, so settings changed by a
// load into a live body would not reach it. For modes other than a load from disk they are
// therefore pushed onto the actor one by one.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
    Create(active);
    if ((mode & kDidLoadFromDisk) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        ApplyMass();
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        if (m_UseGravity)
            WakeUp();
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        // The loaded mode is compared with the applied one, which still describes the existing
        // shapes, so colliders are recreated only if the two differ.
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    // Must follow the kinematic update, as the pose is handed over differently for a kinematic
    // actor. That path also sets m_TransformDrivesPose, which is cleared again below for a body
    // that is not kinematic.
    if (active)
        FetchPoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDrivesPose = false;
    if (mode & kActivateAwakeFromLoad)
        BroadcastForceRecreateCollider();
    UpdateSortedBody();
}

// Files the body under its depth in the hierarchy: 0 for a root object, 2 for a grandchild. It
// unlinks first, so a repeated call moves the node, and a body outside the scene ends up in no
// list.
void Rigidbody::UpdateSortedBody()
{
    m_SortedNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!m_ActorInScene || manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    int depth = 0;
    for (const Transform* t = GetGameObject().GetComponentTransform().GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    manager->AddBody(depth, m_SortedNode);
}

void Rigidbody::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    // A deactivated body keeps an actor outside the scene, with its state carried over. When the
    // game object is being destroyed that replacement would be wasted, and the actor is left for
    // MainThreadCleanup to release.
    if (operation != Orvel::kWillDestroyGameObjectDeactivate)
        Create(false);
    m_SortedNode.RemoveFromList();
}

void Rigidbody::MainThreadCleanup()
{
    CleanupInternal(false);
    Super::MainThreadCleanup();
}

void Rigidbody::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    // Without an actor, writing the fields is enough, because Create applies them later. With one,
    // the setters below are used so that actor and fields change together.
    if (m_Actor == nullptr)
    {
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
        m_Interpolate = 0;
        return;
    }
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(1.0f);
    SetAngularDrag(0.05f);
    SetDrag(0.0f);
    if (m_Constraints != 0)
    {
        // The wake-up comes first because a sleeping body would not react to the axes being
        // released.
        WakeUp();
        m_Constraints = 0;
        UpdateMassDistribution();
    }
    SetIsKinematic(false);
    WakeUp();
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
    m_Interpolate = 0;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, for which every ordered comparison is false; a
    // plain less-than test would let it through.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
}

// Rewrites the report flags on the actor's shapes when the object's set of handled messages
// changes. The low byte of word0 is kept and the bits above it are replaced.
void Rigidbody::SupportedMessagesDidChange(int supportedMessages)
{
    if (m_Actor == nullptr)
        return;
    const uint32_t flags = Collider::ReportFlagsFromMessages(supportedMessages);
    if (supportedMessages & 0x200)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    PxShape* shapes[8];
    // Shapes are read in batches of 8 until one comes back short. With 16 shapes the reads return
    // 8, 8 and 0, and the last one ends the loop.
    for (PxU32 start = 0;; start += 8)
    {
        const PxU32 count = m_Actor->getShapes(shapes, 8, start);
        for (PxU32 i = 0; i < count; ++i)
        {
            PxFilterData data = shapes[i]->getSimulationFilterData();
            data.word0 = (data.word0 & 0xFFu) | flags;
            shapes[i]->setSimulationFilterData(data);
        }
        if (count < 8)
            break;
    }
}

// A record exists only while interpolation is on and the actor is in the scene. Calling it again
// is harmless: an existing record is kept, so the body is not listed twice.
void Rigidbody::UpdateInterpolationNode()
{
    if (m_Interpolate != 0 && m_ActorInScene)
    {
        if (m_InterpolationInfo != nullptr)
            return;
        m_InterpolationInfo = new RigidbodyInterpolationInfo();
        m_InterpolationInfo->body = this;
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->m_InterpolationList.push_back(m_InterpolationInfo->node);
    }
    else
        FreeInterpolationInfo();
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation mode)
{
    m_Interpolate = (uint8_t)mode;
    UpdateInterpolationNode();
}

void Rigidbody::FetchPoseFromTransform()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform& transform = GetGameObject().GetComponentTransform();
    const Vector3f p = transform.GetPosition();
    const Quaternionf q = transform.GetRotation();
    const PxTransform pose(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
    // PhysX accepts a kinematic target only for an actor in a scene, hence the inner test. The
    // pose is also set directly below, so the actor is at the new place at once and not only after
    // the next step.
    if (m_IsKinematic)
    {
        if (m_ActorInScene)
            m_Actor->setKinematicTarget(pose);
        m_TransformDrivesPose = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

// PhysX allows wakeUp only on a dynamic, non-kinematic actor that is in a scene. The other cases,
// null included, are ignored, so callers need not test for them.
void Rigidbody::WakeupPxActorIfPossible(PxActor* actor)
{
    if (actor == nullptr || actor->getConcreteType() != PxConcreteType::eRIGID_DYNAMIC || actor->getScene() == nullptr)
        return;
    PxRigidDynamic* dynamic = static_cast<PxRigidDynamic*>(actor);
    if ((dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
        dynamic->wakeUp();
}

Vector3f Rigidbody::GetPosition() const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const PxVec3 p = m_Actor->getGlobalPose().p;
    return Vector3f(p.x, p.y, p.z);
}

Quaternionf Rigidbody::GetRotation() const
{
    if (m_Actor == nullptr)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const PxQuat q = m_Actor->getGlobalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

Vector3f Rigidbody::GetVelocity() const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const PxVec3 v = m_Actor->getLinearVelocity();
    return Vector3f(v.x, v.y, v.z);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    if (m_Actor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const PxVec3 v = m_Actor->getAngularVelocity();
    return Vector3f(v.x, v.y, v.z);
}

void Rigidbody::WakeUp()
{
    WakeupPxActorIfPossible(m_Actor);
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr)
        m_Actor->putToSleep();
}

// A body without an actor counts as sleeping.
bool Rigidbody::IsSleeping() const
{
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::InvalidateAssociatedVehicle()
{
    if (m_VehicleIndex == -1)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InvalidateVehicle(m_VehicleIndex);
}

void Rigidbody::UpdateVehicleMass()
{
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateVehicleSpringCMOffsetsAndMasses(this, m_Vehicle, GetMass());
}

// Brings the actor's mass, centre of mass and inertia in line with the fields and the current
// shapes. It has three cases: a kinematic actor gets only the mass, one without a simulation shape
// gets fixed defaults, and the rest have their values computed from the shapes.
void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    if ((m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    bool anySimulationShape = false;
    {
        ShapeList shapes(*m_Actor);
        for (PxU32 i = 0; i < shapes.size() && !anySimulationShape; ++i)
            anySimulationShape = (shapes[i]->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) == 0;
    }
    // Covers an actor with no shapes as well as one with triggers only. There is no volume to
    // derive anything from, so the centre goes to the origin and the tensor to (1, 1, 1).
    if (!anySimulationShape)
    {
        m_Actor->setMass(m_Mass);
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.p = PxVec3(0.0f, 0.0f, 0.0f);
        m_Actor->setCMassLocalPose(pose);
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1.0f, 1.0f, 1.0f));
        if (m_Constraints != 0)
            ApplyConstraints();
        UpdateVehicleMass();
        return;
    }
    // The PhysX call below overwrites both the tensor and the rotation of the inertia axes, so
    // explicit ones are saved here and put back afterwards. A null centre lets PhysX compute it
    // from the shapes; the final false leaves out non-simulation shapes.
    const PxTransform saved = m_Actor->getCMassLocalPose();
    const PxVec3 savedTensor = m_Actor->getMassSpaceInertiaTensor();
    PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCenterOfMass ? nullptr : &saved.p, false);
    if (!m_ImplicitTensor)
    {
        PxTransform pose = m_Actor->getCMassLocalPose();
        pose.q = saved.q;
        m_Actor->setCMassLocalPose(pose);
        m_Actor->setMassSpaceInertiaTensor(savedTensor);
    }
    UpdateVehicleMass();
    // Has to come last: freezing an axis zeroes its moment of inertia, and computing or restoring
    // the tensor afterwards would undo that.
    if (m_Constraints != 0)
        ApplyConstraints();
}

// Reads the actor where there is one, since SetDensity changes the actor's mass without writing
// m_Mass.
float Rigidbody::GetMass() const
{
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.p = ToPx(center);
    m_Actor->setCMassLocalPose(pose);
    // Cleared before the mass update, which would otherwise replace the new centre by one computed
    // from the shapes. The separate vehicle update after it covers kinematic actors, for which
    // UpdateMassDistribution returns early.
    m_ImplicitCenterOfMass = false;
    UpdateMassDistribution();
    UpdateVehicleMass();
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return FromPx(m_Actor->getCMassLocalPose().p);
}

void Rigidbody::ResetCenterOfMass()
{
    m_ImplicitCenterOfMass = true;
    UpdateMassDistribution();
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    // The stored centre is relative to the actor, so the actor's world pose is applied to it.
    return FromPx(m_Actor->getGlobalPose().transform(m_Actor->getCMassLocalPose().p));
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitTensor = false;
    // A tensor with a component at or below FLT_EPSILON, or NaN, is reported as an error and the
    // actor's present tensor stays.
    if (tensor.x > FLT_EPSILON && tensor.y > FLT_EPSILON && tensor.z > FLT_EPSILON)
        m_Actor->setMassSpaceInertiaTensor(ToPx(tensor));
    else
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return FromPx(m_Actor->getMassSpaceInertiaTensor());
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitTensor = false;
    PxTransform pose = m_Actor->getCMassLocalPose();
    pose.q = PxQuat(rotation.x, rotation.y, rotation.z, rotation.w);
    m_Actor->setCMassLocalPose(pose);
    UpdateVehicleMass();
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    const PxQuat q = m_Actor->getCMassLocalPose().q;
    return Quaternionf(q.x, q.y, q.z, q.w);
}

void Rigidbody::ResetInertiaTensor()
{
    m_ImplicitTensor = true;
    UpdateMassDistribution();
}

void Rigidbody::SetDensity(float density)
{
    if (m_Actor != nullptr)
        PxRigidBodyExt::updateMassAndInertia(*m_Actor, density, nullptr, false);
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body only if some axis is released. Going from 112 to 16 leaves 112 & ~16 = 96, so
    // it wakes; going from 16 to 112 leaves 0, so it does not.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    // Position bits survive: 2 becomes 114 when frozen and 2 again when released. Single rotation
    // bits set earlier are cleared by a release too.
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

bool Rigidbody::GetFreezeRotation() const
{
    // True only if all three axes are frozen; 48 (x and y) gives false.
    return (m_Constraints & kFreezeRotation) == kFreezeRotation;
}

// Enforces the frozen axes on the actor. A frozen position axis takes the world centre of mass
// from the Transform and loses its velocity, while a frozen rotation axis gets zero inertia, which
// PhysX treats as infinite resistance to turning. It needs an actor and a game object; the callers
// here run it only with constraints set.
void Rigidbody::ApplyConstraints()
{
    const int c = m_Constraints;
    Transform& transform = GetGameObject().GetComponentTransform();
    const PxVec3 tp = ToPx(transform.GetPosition());
    const Quaternionf tr = transform.GetRotation();
    const PxQuat tq(tr.x, tr.y, tr.z, tr.w);
    const PxTransform massPose = m_Actor->getCMassLocalPose();
    const PxTransform actorPose = m_Actor->getGlobalPose();
    PxVec3 v = m_Actor->getLinearVelocity();

    const PxVec3 fromTransform = tp + tq.rotate(massPose.p);
    const PxVec3 fromActor = actorPose.p + actorPose.q.rotate(massPose.p);
    PxVec3 g = fromActor;
    if (c & 2) { g.x = fromTransform.x; v.x = 0.0f; }
    if (c & 4) { g.y = fromTransform.y; v.y = 0.0f; }
    if (c & 8) { g.z = fromTransform.z; v.z = 0.0f; }
    // PhysX does not accept velocities on a kinematic actor, so both velocity writes are skipped
    // for one.
    const bool kinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (!kinematic)
        m_Actor->setLinearVelocity(v, false);

    const PxQuat wq = actorPose.q * massPose.q;
    if (c & kFreezeRotation)
    {
        // The spin is turned into the frame of the inertia axes, where the tensor is diagonal, so
        // each bit matches one moment. The axes frozen are therefore those of the mass frame.
        PxVec3 wl = wq.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 inertia = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        float* moments[3] = {&inertia.x, &inertia.y, &inertia.z};
        float* spins[3] = {&wl.x, &wl.y, &wl.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // 16 << axis gives 16, 32 and 64 for x, y and z. A moment that is already 0 is
            // skipped, so an axis frozen earlier causes no new write and no wake-up.
            if ((c & (16 << axis)) != 0 && *moments[axis] > 0.0f)
            {
                *moments[axis] = 0.0f;
                *spins[axis] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(inertia);
            if (!kinematic)
                m_Actor->setAngularVelocity(wq.rotate(wl), true);
        }
    }
    // Converts the centre-of-mass pose back into an actor pose by applying the inverse of the
    // local mass pose. With no rotation, a local centre of (0, 1, 0) and a world centre of (5, 3,
    // 0), the actor goes to (5, 2, 0). If no position axis is frozen this gives back the present
    // pose.
    const PxQuat cqInv = massPose.q.getConjugate();
    m_Actor->setGlobalPose(PxTransform(g + wq.rotate(cqInv.rotate(-massPose.p)), wq * cqInv), false);
}

void Rigidbody::SetMass(float mass)
{
    // NaN passes unchanged (CheckConsistency repairs a stored one).
    m_Mass = mass < kMinMass ? kMinMass : (mass > kMaxMass ? kMaxMass : mass);
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else if (m_Actor != nullptr)
        m_Actor->setMass(m_Mass);
    // Needed for the cases in which UpdateMassDistribution was not called or returned early for a
    // kinematic actor.
    UpdateVehicleMass();
}

float Rigidbody::GetDrag() const
{
    return m_Actor != nullptr ? m_Actor->getLinearDamping() : m_Drag;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor != nullptr ? m_Actor->getAngularDamping() : m_AngularDrag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

bool Rigidbody::GetUseGravity() const
{
    if (m_Actor == nullptr)
        return m_UseGravity;
    // PhysX stores the opposite sense, a flag that disables gravity, so the value is inverted on
    // reading and writing.
    return (m_Actor->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) == 0;
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    // A sleeping body is not simulated and would stay hanging in place, so it is woken when
    // gravity comes on.
    if (useGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !useGravity);
    m_UseGravity = useGravity;
}

// Switches the actor and everything that depends on the mode. Without an actor only the field is
// stored, for Create to apply; if the actor is already in the wanted mode nothing else happens.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    if (kinematic)
    {
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        if (m_ActorInScene)
            BroadcastForceRecreateCollider();
    }
    else
    {
        // The order is the reverse of the branch above, so the colliders are rebuilt while the
        // actor is still kinematic. PhysX does not support simulated triangle-mesh shapes on a
        // non-kinematic dynamic actor, so the flag may be cleared only after the rebuild.
        if (m_ActorInScene)
            BroadcastForceRecreateCollider();
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, false);
    }
    UpdateInterpolationNode();
    // Comes after the flag change, because a kinematic actor is given only its mass and one that
    // has just become dynamic needs its inertia computed.
    UpdateMassDistribution();
    // Read back from the actor, so the field shows the mode PhysX really took.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_TransformDrivesPose = false;
    if (!m_IsKinematic)
        WakeUp();
}

// Compares with the mode the shapes were built with, not with the stored setting, which a load may
// already have overwritten. The new mode is stored before the colliders are recreated, so they can
// read it from the body.
void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    CollectColliders(colliders);
    for (Collider* collider : colliders)
        collider->ReCreate();
}

int Rigidbody::GetSolverIterationCount() const
{
    PxU32 position = 0, velocity = 0;
    if (m_Actor != nullptr)
        m_Actor->getSolverIterationCounts(position, velocity);
    return (int)position;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    if (m_Actor != nullptr)
        m_Actor->setSolverIterationCounts((PxU32)count, 1);
}

float Rigidbody::GetSleepThreshold() const
{
    return m_Actor != nullptr ? m_Actor->getSleepThreshold() : 0.0f;
}

void Rigidbody::SetSleepThreshold(float threshold)
{
    if (m_Actor != nullptr)
        m_Actor->setSleepThreshold(threshold);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxAngularVelocity() : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float value)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxAngularVelocity(value);
}

float Rigidbody::GetMaxDepenetrationVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getMaxDepenetrationVelocity() : 0.0f;
}

void Rigidbody::SetMaxDepenetrationVelocity(float value)
{
    if (m_Actor != nullptr)
        m_Actor->setMaxDepenetrationVelocity(value);
}

// The order of the calls is the order of the serialized data, so fields must not be moved. A pass
// that only remaps object references stops after the base class, as no field here is a reference.
template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Mass, "m_Mass", kRigidbodySettingFlags);
    transfer.Transfer(m_Drag, "m_Drag", kRigidbodySettingFlags);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kRigidbodySettingFlags);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kRigidbodySettingFlags);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Pads after the small fields above so that the constraints start on an aligned position.
    transfer.Align();
    bool constraintsRead = false;
    if constexpr (TransferFunction::IsReading() && TransferFunction::NeedsTypeTree())
    {
        // Version 1 data had a single freeze flag in place of the constraint bits: true becomes
        // 112, all rotation axes, and false becomes 0. The newer field is then not read, which
        // would overwrite the converted value.
        if (transfer.IsOldVersion(1))
        {
            bool freezeRotation = false;
            transfer.Transfer(freezeRotation, "m_FreezeRotation");
            m_Constraints = freezeRotation ? 112 : 0;
            constraintsRead = true;
        }
    }
    if (!constraintsRead)
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintFlags);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

IMPLEMENT_OBJECT_CLASS(Rigidbody, Rigidbody)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
// The layers a body's sweeps test against: its layer's row of the collision
// matrix, or every layer but "Ignore Raycast" for a layer outside 0-31.
int SweepLayerMask(const Rigidbody& body)
{
    const int layer = body.GetGameObject().GetLayer();
    if (layer < 0 || layer > 31)
        return (int)0xFFFFFFFBu;
    return (int)GetPhysicsManager().GetLayerCollisionMask(layer);
}
}

bool Rigidbody::SweepTest(const Vector3f& direction, float distance, QueryTriggerInteraction qti, RaycastHit& hit)
{
    // Without an actor there is nothing to sweep: the result is false and hit is left untouched.
    if (m_Actor == nullptr)
        return false;
    return GetPhysicsManager().SweepRigidbodyTest(*m_Actor, direction, distance, hit, SweepLayerMask(*this), qti);
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float distance, QueryTriggerInteraction qti)
{
    PhysicsManager& manager = GetPhysicsManager();
    if (m_Actor == nullptr)
    {
        // The result is a reference to the manager's own hit list, not a copy. It is emptied here
        // so that a body without an actor does not return the hits of an earlier query.
        manager.m_Query.m_HitResults.clear();
        return manager.m_Query.m_HitResults;
    }
    return manager.SweepRigidbodyTestAll(*m_Actor, direction, distance, SweepLayerMask(*this), qti);
}

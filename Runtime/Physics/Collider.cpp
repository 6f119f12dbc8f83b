/*
 * Ties one scene collider component to one PhysX shape, held in m_Shape; a null m_Shape means
 * nothing exists in the physics scene, and many methods then return early. FinalizeCreate picks
 * the owner: the nearest active rigidbody's actor, or else a static actor made for this collider
 * alone, told apart later by whether the actor's userData is set. CreateShapeInternal writes
 * layer, message flags and the collider's own address into the shape's filter words, which later
 * setters patch in place. Cleanup undoes creation and has to run before a shape is rebuilt.
 * Messages about layer, transform and forced recreation enter through handlers registered in
 * InitializeClass.
 */
#include "Runtime/Physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
const char* const kActorError = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
// Starting flags only. CreateShapeInternal runs them through ApplyTriggerRule and sets the result
// once the filter data is in place.
const PxShapeFlags kCreateFlags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION;
const TransferMetaFlags kFieldFlags = (TransferMetaFlags)2048;
const TransferMetaFlags kEnabledFlags = (TransferMetaFlags)257;

void OnLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->SetupLayer();
}

void OnForceRecreateCollider(void* receiver, int, MessageData&)
{
    Collider* collider = static_cast<Collider*>(receiver);
    // The pointer is tested first because GetGameObject returns a reference, which a component
    // without a game object cannot supply.
    if (collider->GetGameObjectPtr() != nullptr && collider->GetGameObject().IsActive() && collider->GetEnabled())
        collider->Create(nullptr);
}

void OnTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

// Carries rotation and position only, as PxTransform has no scale. The callers therefore build
// their matrices without scale, so that the quaternion comes from a pure rotation.
PxTransform MatrixToPose(const Matrix4x4f& m)
{
    Quaternionf q;
    MatrixToQuaternion(m, q);
    const Vector3f p = m.GetPosition();
    return PxTransform(PxVec3(p.x, p.y, p.z), PxQuat(q.x, q.y, q.z, q.w));
}

/// The geometry of a box, sphere, capsule or mesh shape.
struct ShapeGeometry
{
    PxBoxGeometry box;
    PxSphereGeometry sphere;
    PxCapsuleGeometry capsule;
    PxConvexMeshGeometry convex;
    PxTriangleMeshGeometry triangles;
    // Copies the shape's geometry into the member of the matching type and returns a pointer into
    // this holder, so the holder must outlive the pointer. Other types, such as planes and height
    // fields, give null, which callers have to handle.
    const PxGeometry* Of(const PxShape& shape)
    {
        switch (shape.getGeometryType())
        {
            case PxGeometryType::eBOX: return shape.getBoxGeometry(box) ? &box : nullptr;
            case PxGeometryType::eSPHERE: return shape.getSphereGeometry(sphere) ? &sphere : nullptr;
            case PxGeometryType::eCAPSULE: return shape.getCapsuleGeometry(capsule) ? &capsule : nullptr;
            case PxGeometryType::eCONVEXMESH: return shape.getConvexMeshGeometry(convex) ? &convex : nullptr;
            case PxGeometryType::eTRIANGLEMESH: return shape.getTriangleMeshGeometry(triangles) ? &triangles : nullptr;
            default: return nullptr;
        }
    }
};
}

// Translates a hit triangle of the cooked mesh into the triangle index of the source mesh. A null
// shape or one that is not a triangle mesh yields 0xFFFFFFFF, meaning no face.
uint32_t SourceFaceIndex(const PxShape* shape, uint32_t faceIndex)
{
    PxTriangleMeshGeometry geometry;
    if (shape == nullptr || !shape->getTriangleMeshGeometry(geometry) || geometry.triangleMesh == nullptr)
        return 0xFFFFFFFFu;
    // The cooked mesh drops degenerate triangles: its remap names the source one.
    const PxU32* remap = geometry.triangleMesh->getTrianglesRemap();
    // Without a remap table, or with an index past the end, the index is passed through unchanged
    // rather than read out of bounds. With a table of {0, 2, 3}, a hit on cooked triangle 1
    // returns source triangle 2.
    if (remap == nullptr || faceIndex >= geometry.triangleMesh->getNbTriangles())
        return faceIndex;
    return remap[faceIndex];
}

void PxLocationHitToRaycastHit(const PxLocationHit& from, RaycastHit& to)
{
    // CreateShapeInternal stores the collider in the shape's userData, which is what makes this
    // cast valid.
    to.collider = from.shape != nullptr ? static_cast<Collider*>(from.shape->userData) : nullptr;
    to.point = Vector3f(from.position.x, from.position.y, from.position.z);
    to.normal = Vector3f(from.normal.x, from.normal.y, from.normal.z);
    to.faceID = SourceFaceIndex(from.shape, from.faceIndex);
    to.distance = from.distance;
}

void PxToRaycastHit(const PxRaycastHit& from, RaycastHit& to)
{
    PxLocationHitToRaycastHit(from, to);
    to.barycentricUV = Vector2f(from.u, from.v);
}

void PxToRaycastHit(const PxSweepHit& from, RaycastHit& to)
{
    PxLocationHitToRaycastHit(from, to);
    to.barycentricUV = Vector2f(0.0f, 0.0f);
    // Has to follow the shared conversion, which has already written a position into the point.
    // The negated comparison also catches a NaN distance.
    if (!(from.distance > 0.0f))
        to.point = Vector3f(0.0f, 0.0f, 0.0f);  // started in overlap: no contact point
}

Collider::Collider(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Shape(nullptr), m_IsTrigger(false), m_Enabled(true), m_IgnoreList(MemLabel(GetMemoryLabel())),
      m_ContactOffset(0.0f)
{
    // Without a physics manager the offset keeps the 0 from the initializer list.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider()
{
}

namespace
{
void MarkColliderFields(Object& object, GarbageCollectorThreadState& state)
{
    static_cast<Collider&>(object).MarkDependencies(state);
}
}

// The material is held by instance ID, so it is marked as a root here to keep the collection from
// dropping it while the collider refers to it.
void Collider::MarkDependencies(GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(m_Material.GetInstanceID(), state);
}

void Collider::InitializeClass()
{
    const int classID = ClassTraits_Collider::kClassID;
    // The collection scans box colliders by their own class (65) only.
    RegisterGarbageCollectorMarkFields(ClassTraits_BoxCollider::kClassID, &MarkColliderFields);
    Orvel::GameObject::RegisterMessageHandler(classID, kLayerChanged, &OnLayerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kForceRecreateCollider, &OnForceRecreateCollider, 0);
    // The parameter type must match what the handler reads: OnTransformChanged calls GetInt, while
    // the other two handlers ignore their data.
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnTransformChanged, MessageData::kInt);
}

bool Collider::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

// Filter data words are 32 bits wide, so the address is split in two. 0x00007F1234567890 becomes
// low 0x34567890 and high 0x00007F12; WordsToPointer joins them again.
void Collider::SelfPointerToWords(uint32_t& low, uint32_t& high) const
{
    const uint64_t address = (uint64_t)(uintptr_t)this;
    low = (uint32_t)address;
    high = (uint32_t)(address >> 32);
}

Collider* Collider::WordsToPointer(uint32_t low, uint32_t high)
{
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return (Collider*)(uintptr_t)(((uint64_t)high << 32) | low);
}

// Bit 1 takes precedence over bit 2, so a mask of 3 gives 0x21C00, 2 gives 0x21400 and 4 gives 0.
// Each result leaves the low eight bits clear, which is where word0 keeps the layer.
uint32_t Collider::ReportFlagsFromMessages(int supportedMessages)
{
    if (supportedMessages & 1)
        return 0x21C00u;
    if (supportedMessages & 2)
        return 0x21400u;
    return 0u;
}

// Works out shape flags without touching the shape, leaving bits other than simulation, query and
// trigger as they came. PhysX does not allow a shape to be both simulated and a trigger, so one is
// cleared whenever the other is set. Creation flags of 11 become 14 for a trigger, and 14 goes
// back to 11 when the trigger is switched off.
PxShapeFlags Collider::ApplyTriggerRule(PxShapeFlags flags, bool trigger, const PxRigidActor& actor, PxGeometryType::Enum type)
{
    if (trigger)
        return (flags & ~7u) | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eTRIGGER_SHAPE;
    const bool dynamicNotKinematic = actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC &&
                                     (static_cast<const PxRigidDynamic&>(actor).getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0;
    // PhysX cannot simulate triangle meshes or height fields on a dynamic actor that is not
    // kinematic. Such a shape loses its simulation flag but still answers scene queries.
    if (dynamicNotKinematic && (type == PxGeometryType::eTRIANGLEMESH || type == PxGeometryType::eHEIGHTFIELD))
        flags &= ~(PxU32)PxShapeFlag::eSIMULATION_SHAPE;
    else
        flags |= PxShapeFlag::eSIMULATION_SHAPE;
    flags |= PxShapeFlag::eSCENE_QUERY_SHAPE;
    flags &= ~(PxU32)PxShapeFlag::eTRIGGER_SHAPE;
    return flags;
}

// Gives the body the shape is attached to now, read from the actor, whereas
// FindNewAttachedRigidbody gives the one the hierarchy calls for. Null means either no shape or a
// static actor, whose userData FinalizeCreate sets to null.
Rigidbody* Collider::GetRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// Searches the collider's own game object first, then each parent upwards, and returns the first
// body that qualifies. An inactive body or the ignored one does not end the search, so a
// grandparent's body can be chosen over an inactive parent's.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignoreRigidbody) const
{
    if (GetGameObjectPtr() == nullptr)
        return nullptr;
    auto qualifying = [ignoreRigidbody](const Orvel::GameObject& go) -> Rigidbody* {
        Rigidbody* body = static_cast<Rigidbody*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID));
        if (body != nullptr && body->GetGameObjectPtr() != nullptr && body->GetGameObject().IsActive() && body != ignoreRigidbody)
            return body;
        return nullptr;
    };
    if (Rigidbody* body = qualifying(GetGameObject()))
        return body;
    const Transform* transform = GetGameObject().QueryComponentTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (parent->GetGameObjectPtr() == nullptr)
            continue;
        if (Rigidbody* body = qualifying(parent->GetGameObject()))
            return body;
    }
    return nullptr;
}

// Null covers both an unassigned material, whose instance ID is 0, and a reference that does not
// resolve. Callers then fall back to the manager's default material.
PxMaterial* Collider::GetPxMaterial() const
{
    if (m_Material.GetInstanceID() == 0)
        return nullptr;
    PhysicMaterial* material = m_Material;
    return material != nullptr ? material->GetPxMaterial() : nullptr;
}

// Attaches the geometry to a rigidbody's actor or to a new static one. Success shows only in
// m_Shape, as nothing is returned.
void Collider::FinalizeCreate(const PxGeometry& geometry, const Rigidbody* ignoreRigidbody)
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    if (Rigidbody* body = FindNewAttachedRigidbody(ignoreRigidbody))
    {
        // The body's actor is needed before the shape, because the shape is created directly on
        // it.
        body->Create(true);
        PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            ErrorStringObject(kActorError, GetInstanceID());
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, mode == 1 || mode == 2);
        CreateShapeInternal(geometry, *actor, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Matrix4x4f relative;
        // The pose is relative to the body, since the actor follows the body and not this
        // collider. A non-finite result has already been reported and is kept away from PhysX.
        if (GetRelativePositionAndRotation(body->GetGameObject().GetComponentTransform(), relative))
            m_Shape->setLocalPose(MatrixToPose(relative));
        // Runs after the local pose is set because the inertia depends on where the shape sits.
        // Triggers and kinematic bodies are skipped, and the last argument leaves shapes that are
        // not simulated out of the calculation.
        if (body->m_ImplicitTensor && (m_Shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) != 0 &&
            (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            PxRigidBodyExt::setMassAndUpdateInertia(*actor, body->GetMass(), nullptr, false);
        body->InvalidateAssociatedVehicle();
        return;
    }

    PxRigidStatic* actor = gPhysicsSDK->createRigidStatic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f), PxQuat(0.0f, 0.0f, 0.0f, 1.0f)));
    if (actor == nullptr)
    {
        ErrorStringObject(kActorError, GetInstanceID());
        return;
    }
    // Null userData marks the actor as this collider's own: GetRigidbody reads it as no body, and
    // Cleanup releases the whole actor.
    actor->userData = nullptr;
    CreateShapeInternal(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // No shape refers to the actor yet, so this is the last point at which it can be released.
        actor->release();
        return;
    }
    // The pose is set through m_Shape's actor, so the shape must exist, and it comes before
    // addActor so that the actor enters the scene in the right place.
    FetchPoseFromTransform();
    gPhysicsScene->addActor(*actor);
    SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// Creates the shape and fills in its filter data, flags and offsets. Callers check m_Shape
// afterwards to learn whether it worked.
void Collider::CreateShapeInternal(const PxGeometry& geometry, PxRigidActor& actor, int collisionDetectionMode,
                                   bool disableCollision)
{
    PxMaterial* material = GetPxMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetDefaultPxMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material, kCreateFlags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;

    const PxShapeFlags flags = ApplyTriggerRule(m_Shape->getFlags(), m_IsTrigger, actor, geometry.getType());

    // Messages handled by either the collider's object or the body's object count, so a script on
    // the body alone still turns on contact reports.
    int messages = GetGameObject().GetSupportedMessages();
    Rigidbody* body = static_cast<Rigidbody*>(actor.userData);
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        messages |= body->GetGameObject().GetSupportedMessages();
    uint32_t low, high;
    SelfPointerToWords(low, high);
    PxFilterData simulation;
    // The low eight bits hold the layer and the report flags sit above them: layer 5 with message
    // bit 1 set gives 0x21C05. SetupLayer and SupportedMessagesDidChange each replace one of the
    // two parts and rely on this split.
    simulation.word0 = (uint32_t)GetGameObject().GetLayer() | ReportFlagsFromMessages(messages);
    simulation.word1 = low;
    // Word2 holds 2 for a dynamic actor or 1 for a static one, plus bits for the detection mode
    // and for disabled collision. A dynamic actor in mode 2 with collision disabled gives 2 + 12 +
    // 16 = 30.
    simulation.word2 = actor.getConcreteType() == PxConcreteType::eRIGID_DYNAMIC ? 2u : 1u;
    if (collisionDetectionMode == 1)
        simulation.word2 |= 4u;
    else if (collisionDetectionMode == 2)
        simulation.word2 |= 12u;
    if (disableCollision)
        simulation.word2 |= 16u;
    simulation.word3 = high;
    // Queries get the same layer, flags and address, but word2 stays 0, so it tells nothing about
    // actor type or collision mode.
    const PxFilterData query(simulation.word0, low, 0u, high);

    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
    SetDisableCollision(disableCollision);
}

// Changes only bit 16 of the simulation word2 and leaves the query data alone. Without a shape
// nothing is remembered here; FinalizeCreate takes the setting from the body when it builds one.
void Collider::SetDisableCollision(bool disable)
{
    if (m_Shape == nullptr)
        return;
    PxFilterData data = m_Shape->getSimulationFilterData();
    if (disable)
        data.word2 |= 16u;
    else
        data.word2 &= ~16u;
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // Has to be stored before the calls below, since CreatePhysXObjIfNeeded reads it: disabling
    // then ends after Cleanup, while enabling builds a new shape.
    m_Enabled = enabled;
    if (!enabled)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->RemoveFromTriggerEnterCacheIfRequired(this);
    Cleanup();
    CreatePhysXObjIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    // Kept even without a shape, because CreateShapeInternal applies it when one is made.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlags(ApplyTriggerRule(m_Shape->getFlags(), trigger, *m_Shape->getActor(), m_Shape->getGeometryType()));
    // Switching the trigger state changes whether the shape is simulated, and with it what counts
    // towards the body's mass distribution.
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        ErrorStringObject(std::string("Setting the Material property is not supported for Colliders of type ") + GetClassName() + ".",
                          GetInstanceID());
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PxMaterial* px = GetPxMaterial();
    // Same fallback as in CreateShapeInternal. If there is no default either, the shape keeps the
    // material it has.
    if (px == nullptr)
        px = PhysicsManager::GetDefaultPxMaterial();
    if (px != nullptr)
        m_Shape->setMaterials(&px, 1);
}

void Collider::SetContactOffset(float offset)
{
    if (m_Shape == nullptr)
        return;
    // PhysX requires the contact offset to exceed the rest offset, which CreateShapeInternal sets
    // to 0. The negated comparison rejects NaN as well.
    if (!(offset > 0.0f))
    {
        ErrorStringObject("Contact offset must be greater than zero", GetInstanceID());
        return;
    }
    m_ContactOffset = offset;
    m_Shape->setContactOffset(offset);
}

// Keeps the list sorted by address and free of duplicates, which the binary search in
// ShouldIgnoreCollision depends on; adding twice or removing an absent entry does nothing. Only
// this collider's list changes. Deactivate finds the other lists through this one, so a pair
// should be recorded on both sides.
void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    if (&other == this)
        return;
    Collider** end = m_IgnoreList.begin() + m_IgnoreList.size();
    Collider** at = std::lower_bound(m_IgnoreList.begin(), end, &other);
    const bool present = at != end && *at == &other;
    if (ignore && !present)
        m_IgnoreList.insert(at, &other);
    else if (!ignore && present)
        m_IgnoreList.erase(at);
}

bool Collider::ShouldIgnoreCollision(const Collider& other) const
{
    // The const_cast only matches the list's element type; nothing is written through the pointer.
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.begin() + m_IgnoreList.size(), const_cast<Collider*>(&other));
}

// Unlike ReCreate, this does not need an existing shape, and it lets the caller exclude one
// rigidbody from the search for an owner.
void Collider::RecreateCollider(const Rigidbody* ignoreRigidbody)
{
    if (IsGameObjectActive() && m_Enabled)
        Create(ignoreRigidbody);
}

void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    // Cleanup finds the old actor through m_Shape, which creation overwrites, so the old shape has
    // to go first.
    Cleanup();
    Create(nullptr);
}

// Does nothing when a shape already exists, so it can be called repeatedly.
void Collider::CreatePhysXObjIfNeeded()
{
    if (m_Shape == nullptr && IsGameObjectActive() && m_Enabled)
        Create(nullptr);
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetWheelQueriesTouchingCollider(this);
    PxRigidActor* actor = m_Shape->getActor();
    // A rigidbody's actor may carry other shapes and belongs to the body, so only this shape is
    // detached, which also frees it because the actor held its one reference. A static actor was
    // made for this collider and is released together with its shape.
    if (actor->userData != nullptr)
        actor->detachShape(*m_Shape, true);
    else
        actor->release();
    m_Shape = nullptr;
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsGameObjectActive() && m_Enabled)
    {
        if (m_Shape != nullptr)
        {
            // Passing the member to its own setter is deliberate: loading may have changed the
            // field directly, and the setter pushes it to the existing shape. SetIsTrigger below
            // does the same.
            if (SupportsMaterial())
                SetMaterial(m_Material);
            SetIsTrigger(m_IsTrigger);
        }
        CreatePhysXObjIfNeeded();
        // Null for a static collider or when creation produced no shape.
        if (Rigidbody* body = GetRigidbody())
            body->UpdateMassDistribution();
    }
    else
        Cleanup();
}

void Collider::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RemoveFromTriggerEnterCacheIfRequired(this);
    Cleanup();
    // The lists hold raw pointers, so the others must forget this collider before it can be
    // destroyed. Each call edits the other collider's list and not this one, which keeps the
    // iteration valid; this list is emptied afterwards.
    for (Collider* other : m_IgnoreList)
        if (other != this)
            other->IgnoreCollision(*this, false);
    m_IgnoreList.clear();
}

void Collider::TransformChanged(int changeMask)
{
    if ((changeMask & 0x20) == 0 || m_Shape == nullptr)
        return;
    // Rebuilds only if the hierarchy now leads to a different body. For a collider that stays
    // static both sides are null, and the shape is kept.
    if (FindNewAttachedRigidbody(nullptr) != GetRigidbody())
        ReCreate();
}

void Collider::SupportedMessagesDidChange(int mask)
{
    // On a rigidbody, word0 also includes the messages of the body's object, which this mask alone
    // would overwrite.
    if (m_Shape == nullptr || GetRigidbody() != nullptr)
        return;
    const uint32_t flags = ReportFlagsFromMessages(mask);
    if (mask & 512)
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->AddToTriggerStayStatesIfRequired(this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer and replaces the rest: 0x21C05 with a mask of 2 becomes 0x21405.
    data.word0 = (data.word0 & 0xFFu) | flags;
    m_Shape->setSimulationFilterData(data);
}

void Collider::SetupLayer()
{
    if (m_Shape == nullptr)
        return;
    PxFilterData simulation = m_Shape->getSimulationFilterData();
    PxFilterData query = m_Shape->getQueryFilterData();
    // Replaces only the layer byte: 0x21C05 moved to layer 9 becomes 0x21C09. The layer is not
    // masked, so it must fit in eight bits. Word2 is left out below because it differs between
    // simulation and query data.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (uint32_t)GetGameObject().GetLayer();
    uint32_t low, high;
    SelfPointerToWords(low, high);
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = low;
    simulation.word3 = query.word3 = high;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}

void Collider::RigidbodyMassDistributionChanged()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::GetPositionAndRotation(const Transform& transform, Matrix4x4f& out) const
{
    out.SetTR(transform.GetPosition(), transform.GetRotation());
}

void Collider::GetPositionAndRotationUtility(const Transform& transform, const Vector3f& center, Matrix4x4f& out) const
{
    // TransformPoint applies the object's scale to the centre offset, while the matrix itself
    // stays free of scale.
    out.SetTR(transform.TransformPoint(center), transform.GetRotation());
}

void Collider::FetchPoseFromTransform()
{
    FetchPoseFromTransformUtility(Vector3f(0.0f, 0.0f, 0.0f));
}

void Collider::FetchPoseFromTransformUtility(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    Matrix4x4f pose;
    GetPositionAndRotationUtility(GetGameObject().GetComponentTransform(), center, pose);
    // Moves the whole actor, not just the shape within it. That suits only a static actor owned by
    // this collider; on a rigidbody it would drag the body and its other shapes along.
    m_Shape->getActor()->setGlobalPose(MatrixToPose(pose), true);
}

void SetShapeLocalPoseAndWakeUpActor(PxShape& shape, PxRigidActor* actor, const Matrix4x4f& pose)
{
    shape.setLocalPose(MatrixToPose(pose));
    // Changing a local pose does not wake a sleeping body, so it is woken here. PhysX permits
    // wakeUp only on a dynamic actor that is in a scene and not kinematic.
    if (actor == nullptr || actor->getConcreteType() != PxConcreteType::eRIGID_DYNAMIC || actor->getScene() == nullptr)
        return;
    PxRigidDynamic* body = static_cast<PxRigidDynamic*>(actor);
    if ((body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
        body->wakeUp();
}

void Collider::UpdateShapeFromTransform(int changeMask)
{
    if (m_Shape == nullptr)
        return;
    if (changeMask & 8)
        ScaleChanged();
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        FetchPoseFromTransform();
        return;
    }
    Matrix4x4f relative;
    if (GetRelativePositionAndRotation(body->GetGameObject().GetComponentTransform(), relative))
        SetShapeLocalPoseAndWakeUpActor(*m_Shape, m_Shape->getActor(), relative);
    // A collider on the body's own object keeps its place relative to the body when both move, so
    // plain movement needs no new mass distribution. One on a child object may have shifted
    // against the body and gets the update on every call.
    if ((changeMask & 8) != 0 || (changeMask & 0x80000000) != 0 || body->GetGameObjectPtr() != GetGameObjectPtr())
        RigidbodyMassDistributionChanged();
}

// Uses the inverse without scale, so distances stay in world units: a collider at x = 3 under an
// unrotated body at x = 1 gets x = 2. The output is filled before it is tested, so callers must
// not use it when false is returned.
bool Collider::GetRelativePositionAndRotation(const Transform& relativeTo, Matrix4x4f& out) const
{
    Matrix4x4f own;
    GetPositionAndRotation(GetGameObject().GetComponentTransform(), own);
    out = relativeTo.GetWorldToLocalMatrixNoScale();
    out *= own;
    static const int kTested[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    for (int index : kTested)
    {
        if (!std::isfinite(out[index]))
        {
            ErrorStringObject(std::string("Infinity or NaN floating point numbers appear when calculating the transform "
                                          "matrix for a Collider. ") +
                                  GetSceneHierarchyPathDescriptive(const_cast<Collider*>(this)),
                              GetInstanceID());
            return false;
        }
    }
    return true;
}

// Requires a shape, as m_Shape is dereferenced untested. Geometry that ShapeGeometry does not
// cover yields a box of zero size at the shape's position.
PxBounds3 Collider::ShapeWorldBounds() const
{
    ShapeGeometry holder;
    const PxGeometry* geometry = holder.Of(*m_Shape);
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    if (geometry == nullptr)
        return PxBounds3{pose.p, pose.p};
    // A factor of 1 keeps the bounds at their exact size instead of inflating them.
    return PxGeometryQuery::getWorldBounds(*geometry, pose, 1.0f);
}

AABB Collider::GetBounds()
{
    if (m_Shape == nullptr)
        return AABB(GetGameObject().GetComponentTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    const PxBounds3 b = ShapeWorldBounds();
    const PxVec3 center = (b.minimum + b.maximum) * 0.5f;
    // AABB takes a centre and half sizes: a minimum of (1, 0, 0) and a maximum of (3, 2, 4) give
    // centre (2, 1, 2) and extent (1, 1, 2).
    const PxVec3 extent = (b.maximum - b.minimum) * 0.5f;
    return AABB(Vector3f(center.x, center.y, center.z), Vector3f(extent.x, extent.y, extent.z));
}

void Collider::ClosestPointOnBounds(const Vector3f& point, Vector3f& outPoint, float& outSqrDistance)
{
    outSqrDistance = std::numeric_limits<float>::infinity();
    if (m_Shape == nullptr)
    {
        // With no shape the transform's position stands in for the bounds. The distance is
        // squared, so a point 3 and 4 units away along two axes gives 25.
        outPoint = GetGameObject().GetComponentTransform().GetPosition();
        const Vector3f d = point - outPoint;
        outSqrDistance = d.x * d.x + d.y * d.y + d.z * d.z;
        return;
    }
    const PxBounds3 b = ShapeWorldBounds();
    const PxVec3 center = (b.minimum + b.maximum) * 0.5f;
    const PxVec3 extent = (b.maximum - b.minimum) * 0.5f;
    CalculateClosestPoint(point, AABB(Vector3f(center.x, center.y, center.z), Vector3f(extent.x, extent.y, extent.z)),
                          outPoint, outSqrDistance);
}

// Tests the ray against this shape's geometry alone, so the scene, layers and filter data play no
// part.
bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit)
{
    if (m_Shape == nullptr)
        return false;
    if (maxDistance == std::numeric_limits<float>::infinity())
        maxDistance = std::numeric_limits<float>::max();
    ShapeGeometry holder;
    const PxGeometry* geometry = holder.Of(*m_Shape);
    if (geometry == nullptr)
        return false;
    const PxTransform pose = m_Shape->getActor()->getGlobalPose() * m_Shape->getLocalPose();
    PxRaycastHit pxHit;
    pxHit.distance = std::numeric_limits<float>::max();
    const Vector3f& o = ray.GetOrigin();
    const Vector3f& d = ray.GetDirection();
    const PxU32 hits = PxGeometryQuery::raycast(PxVec3(o.x, o.y, o.z), PxVec3(d.x, d.y, d.z), *geometry, pose, maxDistance,
                                                0x0F, 1, &pxHit);
    // A distance of 0, as when the ray starts inside the shape, counts as a miss.
    if (hits != 1 || !(pxHit.distance > 0.0f))
        return false;
    // A geometry query knows nothing of shapes, so the shape is filled in by hand; the conversion
    // takes the collider from it.
    pxHit.shape = m_Shape;
    PxToRaycastHit(pxHit, hit);
    // Replaces whatever face the conversion found, so this path reports no face even for a
    // triangle mesh.
    hit.faceID = 0xFFFFFFFFu;
    return true;
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass deals only with object references, and the material is the one such field here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        if (SupportsMaterial())
            transfer.Transfer(m_Material, "m_Material", kFieldFlags);
        return;
    }
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kFieldFlags);
    if (SupportsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kFieldFlags);
    // Written for every collider type, unlike the material and trigger fields. Field order and the
    // closing Align define the stored layout; the contact offset and ignore list are not stored
    // here.
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledFlags);
    transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(Collider, Collider)
IMPLEMENT_OBJECT_SERIALIZE(Collider)

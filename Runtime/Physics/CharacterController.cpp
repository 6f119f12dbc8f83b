/*
 * Moves a capsule through the scene with the PhysX character controller instead of simulating a
 * rigid body. Create builds the controller from the serialized fields, and Move is the centre of
 * everything: SimpleMove and ApplyRootMotionBuiltin add gravity and then call it. During a move
 * PhysX asks the filters what may block and reports contacts to one shared hit report; Move sends
 * these to scripts afterwards and then writes the new position to the transform. Controllers
 * belong to one global manager tied to the physics scene, so no controller can be created before
 * the manager. PhysX finds its way back to the component through userData pointers.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Physics/PhysXConversions.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

using namespace physx;

namespace
{
const TransferMetaFlags kControllerSettingFlags = (TransferMetaFlags)0x800;
const TransferMetaFlags kCenterFlags = (TransferMetaFlags)0x200000;
const float kControllerMinExtent = 0.00001f;
const uint32_t kCollisionBelow = PxControllerCollisionFlag::eCOLLISION_DOWN;
// Size of the header in front of a managed object's fields; Move copies the hit's fields in behind
// it.
const size_t kHitObjectHeaderSize = 16;

// Shared by all controllers. While it is null, Create ends without a controller.
PxControllerManager* gControllerManager = nullptr;
// One report serves every controller. It fills up during a move and Move empties it straight
// afterwards.
ControllerHitReport gControllerHitReport;
ControllerFilterCallback gControllerFilterCallback;

/// The fields of a managed ControllerColliderHit after its object header.
struct ScriptingControllerColliderHit
{
    MonoObject* controller;
    MonoObject* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
    int32_t push;
};
// Move fills the managed object with a raw memory copy, so these offsets must match the script
// class. With 8-byte pointers the collider follows at 16 + 8 = 24, and each vector adds 12: 32,
// 44, 56, 68.
static_assert(offsetof(ScriptingControllerColliderHit, collider) + kHitObjectHeaderSize == 24, "collider at 24");
static_assert(offsetof(ScriptingControllerColliderHit, point) + kHitObjectHeaderSize == 32, "point at 32");
static_assert(offsetof(ScriptingControllerColliderHit, normal) + kHitObjectHeaderSize == 44, "normal at 44");
static_assert(offsetof(ScriptingControllerColliderHit, moveDirection) + kHitObjectHeaderSize == 56, "direction at 56");
static_assert(offsetof(ScriptingControllerColliderHit, moveLength) + kHitObjectHeaderSize == 68, "length at 68");
static_assert(offsetof(ScriptingControllerColliderHit, push) + kHitObjectHeaderSize == 72, "int32 at 72");

void OnAnimatorMoveBuiltin(void* receiver, int, MessageData& data)
{
    // Passes on the sender's own structure, not a copy, so that didApply can be reported back
    // through it.
    static_cast<CharacterController*>(receiver)->ApplyRootMotionBuiltin(reinterpret_cast<RootMotionData*>(data.data));
}

void LogWarning(const char* text, int instanceID)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

MonoObject* WrapperOrNull(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

PxShape* FirstShape(const PxController& controller)
{
    // Stays null when the controller has no actor or the actor has no shape, so callers have to
    // test the result.
    PxShape* shape = nullptr;
    if (PxRigidDynamic* actor = controller.getActor())
        actor->getShapes(&shape, 1, 0);
    return shape;
}
} // namespace

// ---- the filters and the hit report -------------------------------------------------

PxQueryHitType::Enum ControllerContactFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                                                        PxHitFlags&)
{
    // The sweep starts inside the controller's own shape, which would otherwise block every move.
    if (shape == m_CharacterControllerShape)
        return PxQueryHitType::eNONE;
    if (shape == nullptr)
        return PxQueryHitType::eBLOCK;
    const PxFilterData shapeData = shape->getQueryFilterData();
    // The low 8 bits of word0 hold the layer: 0x0305 gives layer 5.
    const int layer = (int)(filterData.word0 & 0xFFu);
    const int shapeLayer = (int)(shapeData.word0 & 0xFFu);
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        // One of three reasons is enough to pass through: the layer mask, an ignored pair of
        // layers or an ignored pair of colliders. For layer 9 the mask is tested with 1 << 9 =
        // 0x200; the & 31 keeps the shift within the width of the mask.
        if ((manager->GetLayerCollisionMask(layer) & (1u << (shapeLayer & 31))) == 0 ||
            manager->GetIgnoreCollision(layer, shapeLayer) || manager->GetIgnoreCollision(&filterData, &shapeData))
            return PxQueryHitType::eNONE;
    }
    // Colliders on the controller's game object or below it never block it.
    const Collider* collider = Collider::WordsToPointer(shapeData.word1, shapeData.word3);
    // Create stores the component in the shape's userData, which lets the filter get from the
    // shape back to its owner.
    const CharacterController* self =
        m_CharacterControllerShape != nullptr ? static_cast<const CharacterController*>(m_CharacterControllerShape->userData) : nullptr;
    if (collider != nullptr && self != nullptr && collider->GetGameObjectPtr() != nullptr && self->GetGameObjectPtr() != nullptr)
    {
        const Transform* own = &self->GetGameObject().GetComponentTransform();
        // Climbs from the collider to the root. A collider on a hand under an arm under the
        // character reaches the character's transform on the third step and is skipped.
        for (const Transform* t = &collider->GetGameObject().GetComponentTransform(); t != nullptr; t = t->GetParent())
            if (t == own)
                return PxQueryHitType::eNONE;
    }
    return PxQueryHitType::eBLOCK;
}

PxQueryHitType::Enum ControllerContactFilter::postFilter(const PxFilterData&, const PxQueryHit&)
{
    // Move requests pre-filtering only, so its queries are decided by preFilter; this override
    // completes the interface.
    return PxQueryHitType::eBLOCK;
}

void ControllerHitReport::onShapeHit(const PxControllerShapeHit& hit)
{
    onHit(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const PxControllersHit& hit)
{
    // userData was stored as a CharacterController pointer, so it is cast back to exactly that
    // type before it is converted to the base class.
    onHit(hit, hit.other != nullptr ? static_cast<Collider*>(static_cast<CharacterController*>(hit.other->userData)) : nullptr);
}

void ControllerHitReport::onObstacleHit(const PxControllerObstacleHit&)
{
}

void ControllerHitReport::onHit(const PxControllerHit& hit, Collider* collider)
{
    CharacterController* controller = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->userData) : nullptr;
    // Hits that no handler on the game object would receive are dropped here, which saves
    // recording them and creating script objects.
    if (controller == nullptr || controller->GetGameObjectPtr() == nullptr ||
        !controller->GetGameObject().WillHandleMessage(kControllerColliderHit))
        return;
    // This runs inside the PhysX move, where scripts must not change the scene. The hit is
    // therefore only copied, and Move sends it once PhysX has returned.
    RecordedControllerColliderHit recorded;
    recorded.collider = collider;
    recorded.point = Vector3f((float)hit.worldPos.x, (float)hit.worldPos.y, (float)hit.worldPos.z);
    recorded.normal = FromPx(hit.worldNormal);
    recorded.moveDirection = FromPx(hit.dir);
    recorded.moveLength = hit.length;
    m_RecordedHits.push_back(recorded);
}

// Decides whether two controllers collide; true means they do. If a component, its game object or
// the physics manager is missing, they collide.
bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    const CharacterController* first = static_cast<const CharacterController*>(a.userData);
    const CharacterController* second = static_cast<const CharacterController*>(b.userData);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (first == nullptr || second == nullptr || manager == nullptr || first->GetGameObjectPtr() == nullptr ||
        second->GetGameObjectPtr() == nullptr)
        return true;
    const int layerA = first->GetGameObject().GetLayer();
    const int layerB = second->GetGameObject().GetLayer();
    if ((manager->GetLayerCollisionMask(layerA) & (1u << (layerB & 31))) == 0)
        return false;
    PxShape* shapeA = FirstShape(a);
    PxShape* shapeB = FirstShape(b);
    // Layer pairs are checked even when a shape is missing; the check for a single pair of
    // colliders needs the filter data of both shapes.
    bool ignored = manager->GetIgnoreCollision(layerA, layerB);
    if (shapeA != nullptr && shapeB != nullptr)
    {
        const PxFilterData dataA = shapeA->getQueryFilterData();
        const PxFilterData dataB = shapeB->getQueryFilterData();
        ignored = ignored || manager->GetIgnoreCollision(&dataA, &dataB);
    }
    return !ignored;
}

// ---- the component ---------------------------------------------------------------------

CharacterController::CharacterController(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Height(2.0f), m_Radius(0.3f), m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_SkinWidth(0.08f),
      m_MinMoveDistance(0.001f), m_Center(0.0f, 0.0f, 0.0f), m_Controller(nullptr), m_DetectCollisions(true),
      m_VerticalSpeed(0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_SimpleMoveVelocity(0.0f, 0.0f, 0.0f), m_CollisionFlags(0),
      m_LastMoveTime(0.0)
{
}

CharacterController::~CharacterController()
{
    ReleaseController();
}

void CharacterController::InitializeClass()
{
    // Routes the animator's builtin move message to ApplyRootMotionBuiltin for game objects that
    // carry this component.
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_CharacterController::kClassID, kAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin,
                                              0);
}

void CharacterController::CreateControllerManager()
{
    // Without a scene the manager stays null.
    if (PxScene* scene = GetDynamicsScene())
        gControllerManager = PxCreateControllerManager(*scene);
}

namespace
{
/// Releases the manager; components whose controllers go with it forget them.
void ReleaseControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    // Releasing the manager destroys its controllers too, so each owner has to drop its pointers
    // first or it would release a dead controller later.
    for (PxU32 i = 0; i < gControllerManager->getNbControllers(); ++i)
        if (CharacterController* owner = static_cast<CharacterController*>(gControllerManager->getController(i)->userData))
            owner->ForgetController();
    gControllerManager->release();
    gControllerManager = nullptr;
}
}

void CharacterController::ForgetController()
{
    // Only clears pointers. ReleaseController is the counterpart for a controller that this
    // component still has to release itself.
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.setCharacterControllerShape(nullptr);
}

void CharacterController::UpdateControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    // The manager is bound to one scene, so it is rebuilt for the current one. Components lose
    // their controllers here and have none until their Create runs again.
    ReleaseControllerManager();
    CreateControllerManager();
}

void CharacterController::CleanupControllerManager()
{
    ReleaseControllerManager();
}

PxControllerManager* CharacterController::GetControllerManager()
{
    return gControllerManager;
}

ControllerHitReport& CharacterController::GetHitReport()
{
    return gControllerHitReport;
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.001f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        // Measured from the local origin to the far side of the bounds, since the centre is not
        // set here: bounds centred at x 0.2 with extent 0.5 reach 0.7, and the larger of X and Z
        // becomes the radius.
        SetRadius(std::max(c.z + e.z, c.x + e.x));
        SetHeight(2.0f * (c.y + e.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void CharacterController::ScaledCapsule(float& r, float& h) const
{
    const Vector3f s = GetGameObject().GetComponentTransform().GetWorldScaleLossy();
    // The capsule stands along Y, so X and Z scale the radius and Y the height. r has no floor
    // here; callers that need a positive radius apply it themselves.
    r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius;
    h = std::max(kControllerMinExtent, std::fabs(m_Height * s.y));
}

Vector2f CharacterController::GetGlobalExtents() const
{
    float r, h;
    ScaledCapsule(r, h);
    // Radius and straight part, the latter without the caps. Radius 0.5 and height 2 at scale 1
    // give (0.5, 1); with X scaled by 2 the caps use up the height and the straight part drops to
    // the floor.
    return Vector2f(std::max(kControllerMinExtent, r), std::max(kControllerMinExtent, h - 2.0f * r));
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    return GetGameObject().GetComponentTransform().TransformPoint(m_Center);
}

bool CharacterController::ArePropertiesValidExplainErrors()
{
    // Every check runs even after one has failed, so a single call reports all the settings that
    // are out of range.
    bool valid = true;
    const int id = GetInstanceID();
    if (m_SlopeLimit > 90.0f)
    {
        ErrorStringObject("Slope Limit must be smaller than 90 degrees.", id);
        valid = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        LogWarning("Slope Limit should be positive or zero, clamping to zero.", id);
        valid = false;
    }
    if (m_SkinWidth <= 0.0f)
    {
        ErrorStringObject("Skin Width must be positive.", id);
        valid = false;
    }
    if (m_StepOffset <= 0.0f)
    {
        ErrorStringObject("Step Offset must be positive.", id);
        valid = false;
    }
    float r, h;
    ScaledCapsule(r, h);
    const float height = std::max(kControllerMinExtent, h - 2.0f * r);
    const float radius = std::max(r, kControllerMinExtent);
    // The limit is the full scaled height, straight part plus both caps: 1 + 2 * 0.5 = 2 for
    // radius 0.5 and height 2.
    if (m_StepOffset > height + 2.0f * radius)
    {
        ErrorStringObject("Step Offset must be less or equal to " + std::to_string(height) + " + " + std::to_string(radius) + " * 2", id);
        valid = false;
    }
    return valid;
}

void CharacterController::ReleaseController()
{
    if (m_Controller != nullptr)
        m_Controller->release();
    // Clearing the pointers makes a second call harmless. The filter has to let go of the shape
    // too, because preFilter reads userData through it.
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.setCharacterControllerShape(nullptr);
}

void CharacterController::Create(const Rigidbody*)
{
    PxCapsuleControllerDesc desc;
    // The position PhysX keeps is the centre of the capsule, not the origin of the transform.
    const Vector3f position = GetWorldCenterPosition();
    desc.position = PxExtendedVec3(position.x, position.y, position.z);
    desc.upDirection = PxVec3(0.0f, 1.0f, 0.0f);
    // PhysX takes the limit as the cosine of the steepest angle: 45 degrees give about 0.707.
    // Angles past 90 have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * 2.0f * 3.14159265358979f / 360.0f));
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    const Vector2f extents = GetGlobalExtents();
    desc.radius = extents.x;
    // For a capsule controller the height is the distance between the centres of the two caps,
    // which is the straight part from GetGlobalExtents.
    desc.height = extents.y;
    // Keeps the round lower cap from climbing obstacles higher than the step offset.
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;
    desc.material = PhysicsManager::GetDefaultPxMaterial();
    desc.reportCallback = &gControllerHitReport;
    // The hit report and the controller filter use this pointer to find the component.
    desc.userData = this;

    // The old controller goes before the new settings are checked, so invalid settings leave the
    // component without one and Move then does nothing.
    ReleaseController();
    if (!desc.isValid())
    {
        // The specific messages are tried first; the general one is for a description that PhysX
        // rejects although each of those checks passes.
        if (ArePropertiesValidExplainErrors())
            ErrorStringObject("Uncaught error", GetInstanceID());
        return;
    }
    if (gControllerManager == nullptr)
        return;
    m_Controller = static_cast<PxCapsuleController*>(gControllerManager->createController(desc));
    if (m_Controller == nullptr)
        return;
    m_Shape = FirstShape(*m_Controller);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    SetupLayer();
    // A new shape knows nothing of an earlier SetDetectCollisions, so the stored flag is applied
    // again on each creation.
    SetDisableCollision(!m_DetectCollisions);
    m_ContactFilter.setCharacterControllerShape(m_Shape);
}

void CharacterController::Cleanup()
{
    ReleaseController();
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Create replaces an existing controller, so loading new values over an active object rebuilds
    // it with them.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

int CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    // Kept so that the velocity can be taken from the distance really covered.
    const PxExtendedVec3 oldPosition = m_Controller->getPosition();
    // Drops the geometry PhysX remembers from the last move, so that this one sees colliders that
    // have changed since.
    m_Controller->invalidateCache();

    // A local copy, which must live until the move is over because the filters only hold its
    // address.
    const PxFilterData filterData = m_Shape->getQueryFilterData();
    PxControllerFilters filters(&filterData, &m_ContactFilter, &gControllerFilterCallback);
    // Without the pre-filter flag PhysX would not call ControllerContactFilter, and the controller
    // would run into its own shape and its children.
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;

    PhysicsManager* manager = GetPhysicsManagerPtr();
    const double now = manager != nullptr ? manager->GetSimulationTime() : 0.0;
    // Simulation time since the previous move, for example 1.02 - 1.00 = 0.02. It is 0 on the
    // first move and for a second move within the same simulation time.
    const float elapsed = m_LastMoveTime > 0.0 ? (float)(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    const PxControllerCollisionFlags flags = m_Controller->move(PxVec3(displacement.x, displacement.y, displacement.z),
                                                                m_MinMoveDistance, elapsed, filters, nullptr);

    // Each recorded hit goes to the game object; a handler may destroy or
    // disable the controller, which ends the dispatch.
    const bool destructionWasDisabled = GetDisableImmediateDestruction();
    // Scripts run inside the loop, so immediate destruction is held off until it ends. Both ways
    // out restore the earlier setting, which matters when moves are nested.
    SetDisableImmediateDestruction(true);
    std::vector<ControllerHitReport::RecordedControllerColliderHit> hits;
    // The shared list is emptied before any script runs. A handler that calls Move again thus
    // records into a fresh list and cannot disturb the one being walked.
    hits.swap(gControllerHitReport.m_RecordedHits);
    for (const ControllerHitReport::RecordedControllerColliderHit& hit : hits)
    {
        MonoClass* klass = GetPhysicsScriptingClasses().controllerColliderHit;
        // If the class or the object is missing, the message is still sent, with a null object.
        MonoObject* object = klass != nullptr ? scripting_object_new(klass) : nullptr;
        if (object != nullptr)
        {
            ScriptingControllerColliderHit fields;
            // Zeroed as a whole because the copy below takes the padding bytes along.
            std::memset(static_cast<void*>(&fields), 0, sizeof(fields));
            fields.controller = WrapperOrNull(this);
            fields.collider = WrapperOrNull(hit.collider);
            fields.point = hit.point;
            fields.normal = hit.normal;
            fields.moveDirection = hit.moveDirection;
            fields.moveLength = hit.moveLength;
            fields.push = 0;
            std::memcpy(reinterpret_cast<char*>(object) + kHitObjectHeaderSize, &fields, sizeof(fields));
        }
        MessageData data;
        data.SetScriptingObjectData(object);
        SendMessageAny(kControllerColliderHit, data);
        // With the controller gone there is no position to read, so velocity, stored flags and
        // transform keep their earlier values.
        if (m_Controller == nullptr)
        {
            SetDisableImmediateDestruction(destructionWasDisabled);
            return (int)flags;
        }
    }
    SetDisableImmediateDestruction(destructionWasDisabled);

    m_CollisionFlags = flags;
    // Touching ground ends the fall, or gravity would go on adding up while standing. An upward
    // speed is left alone.
    if ((flags & kCollisionBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;

    const PxExtendedVec3 newPosition = m_Controller->getPosition();
    // Uses the distance covered, not the one requested: 0.1 in a frame of 0.02 seconds gives 0.1 *
    // 50 = 5, and a fully blocked move gives 0.
    const float invDeltaTime = GetTimeManager().GetInvDeltaTime();
    m_Velocity = Vector3f((float)(newPosition.x - oldPosition.x), (float)(newPosition.y - oldPosition.y),
                          (float)(newPosition.z - oldPosition.z)) *
                 invDeltaTime;

    // Our own transform move must not come back to this controller.
    MessageHandler& messages = Orvel::GameObject::GetMessageHandler();
    const int classID = ClassTraits_CharacterController::kClassID;
    // Otherwise TransformChanged would answer this write by setting the controller's position
    // again and clearing m_VerticalSpeed, and falling would never speed up. The switch acts on the
    // whole class, so it must be turned back on right after the write.
    messages.SetMessageSupported(classID, kTransformChanged.messageID, false);
    // PhysX reports the capsule's centre, so m_Center goes along to place the transform itself.
    GetGameObject().GetComponentTransform().SetPositionWithLocalOffset(
        Vector3f((float)newPosition.x, (float)newPosition.y, (float)newPosition.z), m_Center);
    messages.SetMessageSupported(classID, kTransformChanged.messageID, true);
    return (int)flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = GetTimeManager().GetDeltaTime();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const float gravity = manager != nullptr ? manager->GetGravity().y : 0.0f;
    // Gravity adds up over calls: -9.81 with a step of 0.02 adds about -0.196 each time, until
    // Move finds ground and clears the sum.
    m_VerticalSpeed += gravity * dt;
    float x, z;
    // Ground contact is known from the previous Move. On the ground the requested X and Z apply;
    // in the air the last velocity from the ground is kept, so there is no steering. The Y of
    // speed is ignored in both cases.
    if ((m_CollisionFlags & kCollisionBelow) != 0)
    {
        x = speed.x;
        z = speed.z;
        m_SimpleMoveVelocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
    }
    else
    {
        x = m_SimpleMoveVelocity.x;
        z = m_SimpleMoveVelocity.z;
    }
    // Speeds become a displacement here, as Move expects a distance. It also refreshes
    // m_CollisionFlags, which the return value reads.
    Move(Vector3f(x, m_VerticalSpeed, z) * dt);
    return (m_CollisionFlags & kCollisionBelow) != 0;
}

void CharacterController::ApplyRootMotionBuiltin(RootMotionData* rootMotion)
{
    if (rootMotion == nullptr || !m_Enabled)
        return;
    const float dt = GetTimeManager().GetDeltaTime();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    m_VerticalSpeed += (manager != nullptr ? manager->GetGravity().y : 0.0f) * dt;
    // Limited to 0..1 so the blend below stays between its two sources.
    const float w = std::min(1.0f, std::max(0.0f, rootMotion->gravityWeight));
    Vector3f displacement = rootMotion->deltaPosition;
    // Blends animated height with falling: 0.1 from the animation, a speed of -2, a step of 0.02
    // and weight 0.25 give 0.1 * 0.75 - 0.04 * 0.25 = 0.065.
    displacement.y = displacement.y * (1.0f - w) + m_VerticalSpeed * dt * w;
    Move(displacement);
    // Tested again after Move, whose hit messages may have run scripts that removed the component
    // from its object.
    if (GetGameObjectPtr() != nullptr)
        GetGameObject().GetComponentTransform().SetRotation(rootMotion->targetRotation);
    // Tells the sender that the motion has been dealt with; the early return above leaves it
    // untouched.
    rootMotion->didApply = true;
}

void CharacterController::Resize()
{
    if (m_Controller == nullptr)
        return;
    // Radius and height can change on a live controller, so it keeps its position and need not be
    // created again.
    const Vector2f extents = GetGlobalExtents();
    m_Controller->setRadius(extents.x);
    m_Controller->setHeight(extents.y);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    Resize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    Resize();
}

void CharacterController::ScaleChanged()
{
    Resize();
}

void CharacterController::TransformChanged(int changeMask)
{
    if (m_Controller == nullptr)
        return;
    // The size is updated before the position, so a change that carries both bits places a capsule
    // of the right dimensions.
    if (changeMask & 8)
        Resize();
    if (changeMask & 1)
    {
        const Vector3f p = GetWorldCenterPosition();
        // Places the controller directly, without a sweep, so nothing blocks it on the way. The
        // fall speed is cleared because a fall from the old place should not go on at the new one.
        m_Controller->setPosition(PxExtendedVec3(p.x, p.y, p.z));
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // Rebuilding applies the cosine conversion and the validity checks in Create; a limit that
    // fails them leaves no controller.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The centre goes into the start position that Create computes, so the controller is rebuilt
    // around the new one.
    if (m_Controller != nullptr)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    // Out of range values are reported and then clamped, not refused: with a height of 2, an
    // offset of 3 becomes 2 and -1 becomes 0. The limit is the unscaled m_Height.
    if (offset < 0.0f)
    {
        ErrorStringObject("Step offset can't be negative", GetInstanceID());
        offset = 0.0f;
    }
    if (offset > m_Height)
    {
        ErrorStringObject("Step offset can't be greater than the height of the character controller", GetInstanceID());
        offset = m_Height;
    }
    m_StepOffset = offset;
    if (m_Controller != nullptr)
        m_Controller->setStepOffset(offset);
}

void CharacterController::SetSkinWidth(float width)
{
    if (width < 0.0f)
    {
        ErrorStringObject("Skin width can't be negative", GetInstanceID());
        width = 0.0f;
    }
    // Stored even without a controller, for the next Create to use as its contact offset.
    m_SkinWidth = width;
    if (m_Controller != nullptr)
        m_Controller->setContactOffset(width);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Remembered first, so the choice outlives the shape and Create can apply it to the next one.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr && m_Shape != nullptr)
        SetDisableCollision(!detect);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // Whatever is asked for, the flag ends up false; only a request for true is reported.
    m_IsTrigger = false;
}

AABB CharacterController::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    float r, h;
    ScaledCapsule(r, h);
    const Vector2f extents = GetGlobalExtents();
    const float R = extents.x;
    // Half of the straight part, with half the minimum extent when the caps fill the height.
    // Radius 0.5 and height 2 give 0.5, and the cap on top makes the vertical extent 1. No
    // rotation is involved, as the capsule stays upright.
    const float halfHeight = h - 2.0f * r < kControllerMinExtent ? 0.000005f : extents.y * 0.5f;
    return AABB(GetWorldCenterPosition(), Vector3f(R, halfHeight + R, R));
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", kControllerSettingFlags);
    transfer.Transfer(m_Radius, "m_Radius", kControllerSettingFlags);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kControllerSettingFlags);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kControllerSettingFlags);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kControllerSettingFlags);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center", kCenterFlags);
    // Data of version 1 is held to 45 degrees: a stored 60 becomes 45, while 30 stays as it is.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

IMPLEMENT_OBJECT_CLASS(CharacterController, CharacterController)
IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

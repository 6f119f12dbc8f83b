/*
 * Owns the solver body of a game object and keeps settings, pose, colliders and joints in step
 * with it. Create builds the body from the stored fields and the transform and pulls existing
 * colliders onto it; Cleanup hands the colliders on, drops the joints and gives the body up.
 * MovePosition and MoveRotation borrow the body's velocity, while the real velocity waits in the
 * movement state until the matching reset. Transform messages carry outside pose changes into the
 * body, and those caused by physics itself are mostly filtered out. Calls made without a body do
 * nothing or return a neutral value, unless a stored field or the transform can answer.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/RootMotion/RootMotionData.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2WheelJoint.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const float kBodyRadiansToDegrees = 57.29578f;
const float kBodyDegreesToRadians = 0.017453292f;
// Above zero, so a clamped mass or inertia can be divided by.
const float kBodyMinMass = 0.0001f;
const float kBodyMaxValue = 1000000.0f;
/// Transform change bits.
const int kBodyPositionChanged = 0x1;
const int kBodyRotationChanged = 0x2;
const int kBodyScaleChanged = 0x8;
const int kBodyParentingChanged = 0x20;
/// Awake modes: read by the persistent manager, cloned, and the live re-push.
const int kBodyAwakeLoaded = 1;
const int kBodyAwakeCloned = 4;
const int kBodyAwakeLivePush = 16;
/// How far (each axis) a script's write-back of the interpolated pose may lie from it.
const float kBodyTeleportTolerance = 0.0001f;
const TransferMetaFlags kBodyMassFlags = (TransferMetaFlags)0x1;
const TransferMetaFlags kBodyConstraintFlags = (TransferMetaFlags)0x400001;

float ClampBodyValue(float value, float low, float high)
{
    // NaN fails every ordered comparison, so the negated test sends it to low; a plain value < low
    // would let it through.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

/// The twist about the world Z axis of a rotation (w made non-negative first), radians.
float BodyAngleOfRotation(const Quaternionf& rotation)
{
    float z = rotation.z, w = rotation.w;
    // A quaternion and its negative are the same rotation. Making w non-negative keeps the result
    // between -pi and pi: z = 0.7071 with w = -0.7071 would give 270 degrees, and after the flip
    // it gives -90.
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

bool BodyHasActiveGameObject(const Orvel::Component& component)
{
    const Orvel::GameObject* go = component.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

float BodyFixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager a step of 0.02 seconds is assumed, that is 50 steps a second.
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

void OnRigidbody2DTransformChanged(void* receiver, int /*messageID*/, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

void OnRigidbody2DLayerChanged(void* receiver, int /*messageID*/, MessageData& /*data*/)
{
    static_cast<Rigidbody2D*>(receiver)->LayerChanged();
}

void OnRigidbody2DAnimatorMove(void* receiver, int /*messageID*/, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotionBuiltin(reinterpret_cast<RootMotionData*>(data.data));
}

b2BodyMassSettings* Rigidbody2DMassSettings(void* userData)
{
    // Create stores the component as the body's user data. Casting back to that exact type first
    // lets the conversion to the base class adjust the address correctly.
    return static_cast<Rigidbody2D*>(userData);
}

/// The joint components whose solver joints hang on the body.
void CollectBodyJoints(b2Body& body, dynamic_array<Joint2D*>& joints)
{
    for (b2JointLink* link = body.jointList; link != nullptr; link = link->next)
    {
        // Joints without user data name no component and are left out; the freeze joints made by
        // CreateFreezeJoint are of this kind.
        if (link->joint != nullptr && link->joint->GetUserData() != nullptr)
            joints.push_back(static_cast<Joint2D*>(link->joint->GetUserData()));
    }
    // Sorting brings equal pointers together for unique, so a component with several solver joints
    // on this body is handled once.
    std::sort(joints.begin(), joints.end());
    joints.resize_uninitialized((size_t)(std::unique(joints.begin(), joints.end()) - joints.begin()));
}

/// Re-creates the colliders at and below transform that have fixtures, so they
/// move onto the nearest body.
void RecreateFixturedCollidersBelow(Transform& transform)
{
    Orvel::GameObject& go = transform.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        // Components are walked by index, and a collider without fixtures is passed over, since it
        // has nothing to move.
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(ClassTraits_Collider2D::kClassID) && static_cast<Collider2D*>(component)->GetShapeCount() > 0)
            static_cast<Collider2D*>(component)->RecreateCollider(false, nullptr);
    }
    // The walk does not stop at a child that has a body of its own; fixtured colliders below it
    // are re-created as well.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecreateFixturedCollidersBelow(transform.GetChild(i));
}
}

// ---------------------------------------------------------------------------
// Movement state

RigidbodyMovementState2D::RigidbodyMovementState2D(Rigidbody2D* owner)
    : ListNode<RigidbodyMovementState2D>(this)
    , m_Owner(owner)
    , m_PreviousPosition(0.0f, 0.0f, 0.0f)
    , m_PreviousRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_WrittenPosition(0.0f, 0.0f, 0.0f)
    , m_WrittenRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_StepPosition(0.0f, 0.0f, 0.0f)
    , m_StepRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_SavedLinearVelocity(0.0f, 0.0f)
    , m_SavedAngularVelocity(0.0f)
    , m_WritingTransform(false)
    , m_InterpolationSet(false)
    , m_LinearMovePending(false)
    , m_AngularMovePending(false)
{
}

// Makes the pose of the last step the start of the next blend. It has to run before a newer step
// pose is stored, or both ends would be the same.
void RigidbodyMovementState2D::SetInterpolationState()
{
    m_PreviousPosition = m_StepPosition;
    m_PreviousRotation = m_StepRotation;
    m_InterpolationSet = true;
}

// With resetPoses all poses collapse onto the one last written, so nothing is left to blend from
// an old place. Without it only the flag falls.
void RigidbodyMovementState2D::ResetInterpolationState(bool resetPoses)
{
    m_InterpolationSet = false;
    if (resetPoses)
    {
        m_StepPosition = m_PreviousPosition = m_WrittenPosition;
        m_StepRotation = m_PreviousRotation = m_WrittenRotation;
    }
}

void RigidbodyMovementState2D::SetLinearMoveState(const Vector2f& target)
{
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    // Only the first of several moves saves the velocity. A second call before the reset would
    // otherwise save the speed that the first one made up, and the real velocity would be lost.
    if (!m_LinearMovePending)
    {
        const b2Vec2& velocity = body->GetLinearVelocity();
        m_SavedLinearVelocity = Vector2f(velocity.x, velocity.y);
    }
    const float dt = BodyFixedDeltaTime();
    if (body->GetType() != b2_staticBody && dt > 0.0f)
    {
        const b2Vec2 position = body->GetPosition();
        // The speed that covers the gap in one fixed step: from x = 1 to x = 1.5 with a step of
        // 0.02 it is 25 units a second.
        body->SetLinearVelocity(b2Vec2((target.x - position.x) / dt, (target.y - position.y) / dt));
    }
    // Damping would slow the body during the step and make it stop short of the target.
    // ResetLinearMoveState puts the drag back.
    body->linearDamping = 0.0f;
    m_LinearMovePending = true;
}

// Ends a linear move and gives back velocity and drag. The drag is read from the owner at this
// moment, so a SetDrag made during the move takes effect here.
void RigidbodyMovementState2D::ResetLinearMoveState()
{
    if (!m_LinearMovePending)
        return;
    // Cleared before the body is tested, so a component that has lost its body does not stay in a
    // pending move.
    m_LinearMovePending = false;
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody)
        body->SetLinearVelocity(b2Vec2(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y));
    body->linearDamping = m_Owner->m_LinearDrag;
}

void RigidbodyMovementState2D::SetAngularMoveState(float angleRadians)
{
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    const float turn = angleRadians - body->GetAngle();
    // Wraps the turn into -pi to pi, so the body takes the short way: from 350 to 10 degrees it
    // turns by +20, not by -340.
    const float shortest = std::atan2(std::sin(turn), std::cos(turn));
    if (!m_AngularMovePending)
        m_SavedAngularVelocity = body->GetAngularVelocity();
    const float dt = BodyFixedDeltaTime();
    // A body that cannot turn gets no speed, yet the move is still marked as pending, so the reset
    // restores the damping cleared below.
    if (body->GetType() != b2_staticBody && !body->IsFixedRotation() && dt > 0.0f)
        body->SetAngularVelocity(shortest / dt);
    body->angularDamping = 0.0f;
    m_AngularMovePending = true;
}

void RigidbodyMovementState2D::ResetAngularMoveState()
{
    if (!m_AngularMovePending)
        return;
    m_AngularMovePending = false;
    b2Body* body = m_Owner->GetBody();
    if (body == nullptr)
        return;
    if (body->GetType() != b2_staticBody && !body->IsFixedRotation())
        body->SetAngularVelocity(m_SavedAngularVelocity);
    // As in the linear case the drag is read now, so changes made during the move count.
    body->angularDamping = m_Owner->m_AngularDrag;
}

// ---------------------------------------------------------------------------
// Life cycle and settings

Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Mass(1.0f)
    , m_LinearDrag(0.0f)
    , m_AngularDrag(0.05f)
    , m_GravityScale(1.0f)
    , m_IsKinematic(false)
    , m_UseAutoMass(false)
    , m_Interpolate(kRigidbodyInterpolationNone2D)
    , m_SleepingMode(kRigidbodyStartAwake2D)
    , m_CollisionDetection(kCollisionDetectionDiscrete2D)
    , m_Constraints(kFreezeNone)
    , m_DepthNode(this)
    , m_MovementState(this)
    , m_Body(nullptr)
    , m_FreezeJointX(nullptr)
    , m_FreezeJointY(nullptr)
    , m_CustomCenterOfMass(0.0f, 0.0f)
    , m_CustomInertia(1.0f)
    , m_UseCustomCenterOfMass(false)
    , m_UseCustomInertia(false)
{
}

Rigidbody2D::~Rigidbody2D()
{
    // The object model deactivates a component before destroying it; this
    // only matters for one that never had a game object.
    Cleanup(Orvel::kWillDestroySingleComponentDeactivate);
}

void Rigidbody2D::InitializeClass()
{
    const int classID = ClassTraits_Rigidbody2D::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnRigidbody2DTransformChanged, MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kLayerChanged, &OnRigidbody2DLayerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kAnimatorMoveBuiltin, &OnRigidbody2DAnimatorMove, 0);
    // The setters here store mass, centre or inertia and then call ResetMassData without passing a
    // value; this hook is the link from a body back to those stored settings.
    b2SetBodyMassSettingsHook(&Rigidbody2DMassSettings);
}

// Changes stored fields only; a live body is not touched here and takes the values on through
// ReapplySettings.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_UseAutoMass = false;
    m_Interpolate = kRigidbodyInterpolationNone2D;
    m_SleepingMode = kRigidbodyStartAwake2D;
    m_CollisionDetection = kCollisionDetectionDiscrete2D;
    m_Constraints = kFreezeNone;
}

// Repairs values that did not pass through the setters. Numbers are clamped to the ranges the
// setters use, and a mode beyond the last known one falls back to the default. The mode fields are
// unsigned bytes, so only the upper end needs a test.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampBodyValue(m_Mass, kBodyMinMass, kBodyMaxValue);
    m_LinearDrag = ClampBodyValue(m_LinearDrag, 0.0f, kBodyMaxValue);
    m_AngularDrag = ClampBodyValue(m_AngularDrag, 0.0f, kBodyMaxValue);
    m_GravityScale = ClampBodyValue(m_GravityScale, -kBodyMaxValue, kBodyMaxValue);
    if (m_Interpolate > kRigidbodyExtrapolate2D)
        m_Interpolate = kRigidbodyInterpolationNone2D;
    if (m_SleepingMode > kRigidbodyStartAsleep2D)
        m_SleepingMode = kRigidbodyStartAwake2D;
    if (m_CollisionDetection > kCollisionDetectionContinuous2D)
        m_CollisionDetection = kCollisionDetectionDiscrete2D;
}

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A remap pass visits object references only, and none of the fields below is one.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass", kBodyMassFlags);
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass", kBodyMassFlags);
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    // The order of these calls is the stored layout: the four small fields above are packed
    // together, and this brings the wider m_Constraints back to an aligned place.
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kBodyConstraintFlags);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Older records kept the frozen rotation as its own flag; a record
            // without it leaves the bit as it is.
            bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
}

void Rigidbody2D::Create()
{
    b2World* world = GetPhysicsWorld2D();
    // The solver cannot create a body while it steps, so a locked world leaves m_Body null, and a
    // later AwakeFromLoad on an active object tries again. The first test makes a repeated call
    // harmless to an existing body.
    if (m_Body != nullptr || world == nullptr || world->IsLocked())
        return;
    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    // Two separate switches: never-sleep forbids sleeping but starts awake, while start-asleep
    // allows sleeping and begins in it.
    definition.allowSleep = m_SleepingMode != kRigidbodyNeverSleep2D;
    definition.awake = m_SleepingMode != kRigidbodyStartAsleep2D;
    definition.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    definition.bullet = m_CollisionDetection == kCollisionDetectionContinuous2D;
    definition.active = true;
    // The way back from the body to this component, on which the mass settings hook depends.
    definition.userData = this;
    const bool active = BodyHasActiveGameObject(*this);
    if (active)
    {
        const Transform& transform = GetGameObject().GetComponentTransform();
        const Vector3f position = transform.GetPosition();
        const Quaternionf rotation = transform.GetRotation();
        definition.position = b2Vec2(position.x, position.y);
        definition.angle = BodyAngleOfRotation(rotation);
        // All poses begin equal, so a first blend cannot start from the zero pose set by the
        // constructor.
        m_MovementState.m_WrittenPosition = m_MovementState.m_StepPosition = m_MovementState.m_PreviousPosition = position;
        m_MovementState.m_WrittenRotation = m_MovementState.m_StepRotation = m_MovementState.m_PreviousRotation = rotation;
    }
    m_Body = world->CreateBody(&definition);
    if (m_Body == nullptr)
        return;
    // Recomputing the mass data leads back into UpdateConstraints, which does nothing until m_Body
    // is assigned. Create builds no freeze joints by itself.
    m_Body->ResetMassData();
    m_MovementState.m_InterpolationSet = false;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddRigidbodyUpdates(this);
    // Colliders made before this body (activation order, or a body added
    // later) move onto it; those not yet created make themselves.
    if (active && GetGameObject().QueryComponentTransform() != nullptr)
        RecreateFixturedCollidersBelow(GetGameObject().GetComponentTransform());
}

// Takes the body down in a fixed order: colliders, collision records, freeze joints, joint
// components, then the body. A second call finds m_Body null and returns, so the destructor may
// run after Deactivate.
void Rigidbody2D::Cleanup(Orvel::DeactivateOperation operation)
{
    if (m_Body == nullptr)
        return;
    if (m_Body->fixtureCount > 0)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        // Gathered into an array first, because re-creating a collider changes the fixture list
        // that a direct walk would follow.
        GetAttachedColliders(colliders);
        const bool active = BodyHasActiveGameObject(*this);
        for (Collider2D* collider : colliders)
        {
            // This rigidbody is passed as the one to ignore, so the collider looks for another
            // body and does not come back to the one being removed.
            if (active)
                collider->RecreateCollider(false, this);
            // Catches colliders that are still attached, as on an inactive object. Destroying the
            // body destroys its fixtures, and the collider would be left holding pointers to them.
            if (collider->GetAttachedBody() == m_Body)
                collider->Cleanup(false);
        }
    }
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->DestroyRigidbodyCollisions(this);
    // Removes the freeze joints while the body still exists. Destroying the body destroys the
    // joints on it, which would leave both members dangling.
    UpdateConstraints(true);

    dynamic_array<Joint2D*> joints(kMemTempAlloc);
    // Again a copy, since cleaning up a joint takes it out of the body's list.
    CollectBodyJoints(*m_Body, joints);
    const bool destroying = operation != Orvel::kNormalDeactivate;
    for (Joint2D* joint : joints)
        joint->Cleanup(destroying);

    // Inside a callback of the step the solver destroys no body: the manager
    // does it when the step is over, and the body names this component no more.
    if (b2World* world = GetPhysicsWorld2D())
    {
        Physics2DManager* manager = GetPhysicsManager2D();
        if (world->IsLocked() && manager != nullptr)
            manager->DestroyBodyAfterStep(m_Body);
        else
            world->DestroyBody(m_Body);
    }
    m_Body = nullptr;
    m_FreezeJointX = m_FreezeJointY = nullptr;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveRigidbodyUpdates(this);
    // Both nodes are unlinked, so no list goes on pointing at a component that has no body.
    m_DepthNode.RemoveFromList();
    m_MovementState.RemoveFromList();
}

void Rigidbody2D::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup(operation);
}

// A wheel joint to the ground body holds the centre of mass on the line through its present place
// along axis; sliding along that line and turning stay free. The caller must have a body. The
// result is null when there is no world or no ground body.
b2Joint* Rigidbody2D::CreateFreezeJoint(const b2Vec2& axis)
{
    b2Body* ground = GetPhysicsGroundBody2D();
    b2World* world = GetPhysicsWorld2D();
    if (ground == nullptr || world == nullptr)
        return nullptr;
    b2WheelJointDef definition;
    definition.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
    // Otherwise the joint would switch off collisions between this body and anything on the ground
    // body.
    definition.collideConnected = true;
    definition.enableMotor = false;
    definition.motorSpeed = 0.0f;
    definition.maxMotorTorque = 0.0f;
    // Zero turns off the spring along the axis, so the free direction feels no pull back to the
    // start.
    definition.frequencyHz = 0.0f;
    definition.dampingRatio = 0.7f;
    return world->CreateJoint(&definition);
}

// Freeze joints are rebuilt, not adjusted, because each is anchored at the centre of mass of the
// moment it was made. After a teleport an old joint would drag the body back to its former line.
void Rigidbody2D::UpdateConstraints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    b2World* world = GetPhysicsWorld2D();
    // A change of the flag recomputes the mass data, which comes back here
    // and rebuilds the joints; the steps below then run once more.
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    if (world != nullptr)
    {
        if (m_FreezeJointX != nullptr)
            world->DestroyJoint(m_FreezeJointX);
        if (m_FreezeJointY != nullptr)
            world->DestroyJoint(m_FreezeJointY);
    }
    // Cleared straight after the joints are destroyed, so a later call cannot destroy them again.
    m_FreezeJointX = m_FreezeJointY = nullptr;
    if (destroyOnly)
        return;
    // The axis given is the one that stays free, so freezing X passes the Y axis and freezing Y
    // passes the X axis.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeJointX = CreateFreezeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeJointY = CreateFreezeJoint(b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (BodyHasActiveGameObject(*this) && m_Body == nullptr)
        Create();
    // For modes without the loaded or cloned bit a body may already exist with older settings, so
    // the fields are pushed to it again.
    if ((mode & (kBodyAwakeLoaded | kBodyAwakeCloned)) == 0)
        ReapplySettings();
    if ((mode & kBodyAwakeCloned) != 0)
        InformCollidersOfNewBody();
    // The default mode is compared as a whole value, the other two as bits. This comes last, when
    // the colliders are already attached.
    if (mode == kDefaultAwakeFromLoad || (mode & (kBodyAwakeCloned | kBodyAwakeLivePush)) != 0)
        RecalculateContacts();
}

void Rigidbody2D::ReapplySettings()
{
    // During a move the body's damping belongs to that move. The stored drag is still clamped and
    // kept, and the matching reset puts it on the body.
    const bool linearMove = m_MovementState.m_LinearMovePending;
    const bool angularMove = m_MovementState.m_AngularMovePending;
    // SetMass refuses a value under auto mass, so the stored mass is not treated as user input
    // here either.
    if (!m_UseAutoMass)
        m_Mass = ClampBodyValue(m_Mass, kBodyMinMass, kBodyMaxValue);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
    m_LinearDrag = ClampBodyValue(m_LinearDrag, 0.0f, kBodyMaxValue);
    if (m_Body != nullptr && !linearMove)
        m_Body->linearDamping = m_LinearDrag;
    m_AngularDrag = ClampBodyValue(m_AngularDrag, 0.0f, kBodyMaxValue);
    if (m_Body != nullptr && !angularMove)
        m_Body->angularDamping = m_AngularDrag;
    m_GravityScale = ClampBodyValue(m_GravityScale, -kBodyMaxValue, kBodyMaxValue);
    if (m_Body != nullptr && !linearMove)
    {
        m_Body->gravityScale = m_GravityScale;
        // A sleeping body would not react to the new gravity; with a scale of zero there is
        // nothing to react to.
        if (m_GravityScale != 0.0f)
            m_Body->SetAwake(true);
    }
    // Feeds the field through its own setter to apply the body type. For a kinematic body this
    // also clears the velocities.
    SetIsKinematic(m_IsKinematic);
    m_MovementState.m_InterpolationSet = false;
    if (m_Body != nullptr)
    {
        m_Body->SetBullet(m_CollisionDetection == kCollisionDetectionContinuous2D);
        m_Body->SetSleepingAllowed(m_SleepingMode != kRigidbodyNeverSleep2D);
    }
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        DebugStringToFile("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__, 512,
                          GetInstanceID());
        return;
    }
    // Clamped first, so the mass data is recomputed from a value within range: a mass of 0 becomes
    // 0.0001.
    m_Mass = ClampBodyValue(mass, kBodyMinMass, kBodyMaxValue);
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetDrag(float drag)
{
    m_LinearDrag = ClampBodyValue(drag, 0.0f, kBodyMaxValue);
    // During a linear move the body's damping is held at zero; the new drag waits in the field
    // until the move is reset.
    if (m_Body != nullptr && !m_MovementState.m_LinearMovePending)
        m_Body->linearDamping = m_LinearDrag;
}

void Rigidbody2D::SetAngularDrag(float drag)
{
    m_AngularDrag = ClampBodyValue(drag, 0.0f, kBodyMaxValue);
    // Deferred in the same way while an angular move is pending.
    if (m_Body != nullptr && !m_MovementState.m_AngularMovePending)
        m_Body->angularDamping = m_AngularDrag;
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = ClampBodyValue(scale, -kBodyMaxValue, kBodyMaxValue);
    // The scale is stored in any case, but a body in a linear move keeps the gravity it has.
    if (m_Body == nullptr || m_MovementState.m_LinearMovePending)
        return;
    m_Body->gravityScale = m_GravityScale;
    if (m_GravityScale != 0.0f)
        m_Body->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    m_Body->SetType(kinematic ? b2_kinematicBody : b2_dynamicBody);
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    // While a move is pending the body's velocity is the one made for the move. The saved
    // velocities are zeroed instead, so the move can finish and its reset brings back zero.
    if (m_MovementState.m_LinearMovePending || m_MovementState.m_AngularMovePending)
    {
        m_MovementState.m_SavedLinearVelocity = Vector2f(0.0f, 0.0f);
        m_MovementState.m_SavedAngularVelocity = 0.0f;
        return;
    }
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
}

void Rigidbody2D::SetInterpolation(RigidbodyInterpolation2D mode)
{
    m_Interpolate = (uint8_t)mode;
    // Drops the running blend, so the new mode does not start from poses gathered under the old
    // one.
    m_MovementState.m_InterpolationSet = false;
}

void Rigidbody2D::SetCollisionDetectionMode(CollisionDetectionMode2D mode)
{
    m_CollisionDetection = (uint8_t)mode;
    if (m_Body != nullptr)
        m_Body->SetBullet(mode == kCollisionDetectionContinuous2D);
}

void Rigidbody2D::SetSleepMode(RigidbodySleepMode2D mode)
{
    m_SleepingMode = (uint8_t)mode;
    // Only the never-sleep choice reaches a live body. Start-asleep is read by Create, so choosing
    // it later permits sleep but does not put the body to sleep.
    if (m_Body != nullptr)
        m_Body->SetSleepingAllowed(mode != kRigidbodyNeverSleep2D);
}

void Rigidbody2D::SetUseAutoMass(bool useAutoMass)
{
    m_UseAutoMass = useAutoMass;
    // The mass must be worked out anew, as the setting decides whether m_Mass is the user's value.
    if (m_Body != nullptr)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetCenterOfMass(const Vector2f& center)
{
    // Without a body the call is dropped and nothing is remembered for a later one.
    if (m_Body == nullptr)
        return;
    m_CustomCenterOfMass = center;
    m_UseCustomCenterOfMass = true;
    m_Body->ResetMassData();
}

void Rigidbody2D::SetInertia(float inertia)
{
    if (m_Body == nullptr)
        return;
    // Clamped like a mass, so an inertia of 0 becomes 0.0001.
    m_CustomInertia = ClampBodyValue(inertia, kBodyMinMass, kBodyMaxValue);
    m_UseCustomInertia = true;
    m_Body->ResetMassData();
}

void Rigidbody2D::SetFreezeRotation(bool freeze)
{
    const int constraints = freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    // An unchanged mask returns early, so existing freeze joints keep their anchors and are not
    // rebuilt at the present position.
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints(false);
}

void Rigidbody2D::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    m_Constraints = constraints;
    UpdateConstraints(false);
}

Vector2f Rigidbody2D::GetCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2& center = m_Body->GetLocalCenter();
    return Vector2f(center.x, center.y);
}

Vector2f Rigidbody2D::GetWorldCenterOfMass() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2& center = m_Body->GetWorldCenter();
    return Vector2f(center.x, center.y);
}

float Rigidbody2D::GetInertia() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // A custom inertia is returned as stored, not read back from the body.
    return m_UseCustomInertia ? m_CustomInertia : m_Body->I;
}

// ---------------------------------------------------------------------------
// Colliders, joints and contacts

Rigidbody2D* Rigidbody2D::FindRigidbody(const Orvel::GameObject& gameObject, Rigidbody2D* ignore)
{
    const int classID = ClassTraits_Rigidbody2D::kClassID;
    Rigidbody2D* own = static_cast<Rigidbody2D*>(gameObject.QueryComponentExactTypeImplementation(classID));
    // An own body wins over those of the ancestors, which are tried nearest first. An ignored or
    // inactive one is passed over and the search goes on upwards: if the parent's body is ignored,
    // the grandparent's is returned.
    if (own != nullptr && own != ignore && gameObject.IsActive())
        return own;
    const Transform* transform = gameObject.QueryComponentTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        const Orvel::GameObject& go = parent->GetGameObject();
        Rigidbody2D* found = static_cast<Rigidbody2D*>(go.QueryComponentExactTypeImplementation(classID));
        if (found != nullptr && found != ignore && go.IsActive())
            return found;
    }
    return nullptr;
}

// Appends to colliders, keeping what is already there, and returns just the number added. A
// collider with several fixtures, such as a polygon cut into pieces, is found once per fixture, so
// the list is sorted and reduced first. The order is by address and carries no meaning.
int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    if (m_Body == nullptr || m_Body->fixtureCount == 0)
        return 0;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    found.reserve((size_t)m_Body->fixtureCount);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetUserData() != nullptr)
            found.push_back(static_cast<Collider2D*>(fixture->GetUserData()));
    }
    std::sort(found.begin(), found.end());
    Collider2D** end = std::unique(found.begin(), found.end());
    colliders.insert(colliders.end(), found.begin(), end);
    return (int)(end - found.begin());
}

void Rigidbody2D::RecalculateContacts()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* collider : colliders)
    {
        // Disabled colliders, those used by an effector and those without fixtures are passed
        // over.
        if (collider->GetEnabled() && !collider->GetUsedByEffector() && collider->GetShapeCount() > 0)
            collider->RecalculateContacts();
    }
    // Woken so that the next step works on the changed contacts; a body without colliders returned
    // above and sleeps on.
    m_Body->SetAwake(true);
}

void Rigidbody2D::RecreateJoints()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Joint2D*> joints(kMemTempAlloc);
    // Collected before the loop, since re-creating a joint changes the list on the body.
    CollectBodyJoints(*m_Body, joints);
    const bool reset = !IsWorldPlaying();
    for (Joint2D* joint : joints)
        joint->ReCreate(reset);
}

// Re-creates each enabled collider in the hierarchy, with or without fixtures, whereas the pass in
// Create takes only those that already have some.
void Rigidbody2D::InformCollidersOfNewBody()
{
    Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    dynamic_array<Orvel::Component*> colliders(kMemTempAlloc);
    GetComponentsInChildren(*go, false, ClassTraits_Collider2D::kClassID, colliders);
    for (Orvel::Component* component : colliders)
    {
        Collider2D* collider = static_cast<Collider2D*>(component);
        if (collider->GetEnabled())
            collider->RecreateCollider(false, nullptr);
    }
}

void Rigidbody2D::LayerChanged()
{
    // A sleeping body is left out of the step, so it is woken for the new layer to make a
    // difference.
    if (m_Body != nullptr)
        m_Body->SetAwake(true);
}

// ---------------------------------------------------------------------------
// Pose, moves and velocities

Vector2f Rigidbody2D::GetPosition() const
{
    // The body's position comes first, because under interpolation the transform can show a pose
    // that differs from it.
    if (m_Body != nullptr)
        return Vector2f(m_Body->GetPosition().x, m_Body->GetPosition().y);
    const Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponentTransform() == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector3f position = go->GetComponentTransform().GetPosition();
    return Vector2f(position.x, position.y);
}

void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    const b2Vec2 clamped(ClampBodyValue(position.x, -kBodyMaxValue, kBodyMaxValue),
                         ClampBodyValue(position.y, -kBodyMaxValue, kBodyMaxValue));
    m_Body->SetTransform(clamped, m_Body->GetAngle());
    m_Body->SetAwake(true);
    // A teleport ends a pending MovePosition. Otherwise the body would go on with a speed worked
    // out from its old place. Clearing the interpolation flag keeps the jump from being smeared
    // across frames.
    m_MovementState.ResetLinearMoveState();
    m_MovementState.m_InterpolationSet = false;
}

float Rigidbody2D::GetRotation() const
{
    if (m_Body != nullptr)
        return m_Body->GetAngle() * kBodyRadiansToDegrees;
    const Orvel::GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->QueryComponentTransform() == nullptr)
        return 0.0f;
    return BodyAngleOfRotation(go->GetComponentTransform().GetRotation()) * kBodyRadiansToDegrees;
}

void Rigidbody2D::SetRotation(float degrees)
{
    if (m_Body == nullptr)
        return;
    // Clamped in degrees and not wrapped, so 720 remains two full turns.
    const float radians = ClampBodyValue(degrees, -kBodyMaxValue, kBodyMaxValue) * kBodyDegreesToRadians;
    m_Body->SetTransform(m_Body->GetPosition(), radians);
    m_Body->SetAwake(true);
    // Ends a pending MoveRotation for the same reason as in SetPosition; a linear move goes on.
    m_MovementState.ResetAngularMoveState();
    m_MovementState.m_InterpolationSet = false;
}

// Does not shift the body now: it sets the velocity that reaches the position over one fixed step.
void Rigidbody2D::MovePosition(const Vector2f& position)
{
    if (m_Body != nullptr)
        m_MovementState.SetLinearMoveState(position);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (m_Body != nullptr)
        m_MovementState.SetAngularMoveState(degrees * kBodyDegreesToRadians);
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    // During a move the body's velocity is artificial, so the caller is shown the saved one, which
    // returns after the move.
    if (m_MovementState.m_LinearMovePending)
        return m_MovementState.m_SavedLinearVelocity;
    const b2Vec2& velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr)
        return;
    if (m_MovementState.m_LinearMovePending)
    {
        // Writing to the body now would spoil the move; the reset applies this value instead.
        m_MovementState.m_SavedLinearVelocity = velocity;
        return;
    }
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // Chosen as in GetVelocity; both sources are in radians and are converted once at the end.
    const float radians =
        m_MovementState.m_AngularMovePending ? m_MovementState.m_SavedAngularVelocity : m_Body->GetAngularVelocity();
    return radians * kBodyRadiansToDegrees;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    if (m_Body == nullptr)
        return;
    const float radians = degreesPerSecond * kBodyDegreesToRadians;
    if (m_MovementState.m_AngularMovePending)
    {
        // Stored without a test for frozen rotation, because ResetAngularMoveState makes that test
        // before it applies the value.
        m_MovementState.m_SavedAngularVelocity = radians;
        return;
    }
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(radians);
}

// ---------------------------------------------------------------------------
// Forces

void Rigidbody2D::AddForce(const Vector2f& force, ForceMode2D mode)
{
    // Only dynamic bodies respond to forces, so static and kinematic ones are left alone and not
    // woken.
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    const b2Vec2 f(force.x, force.y);
    // A force acts over the step, an impulse changes the velocity at once. With a mass of 2, an
    // impulse of 4 adds a speed of 2, while a force of 4 over a step of 0.02 adds 0.04.
    if (mode == kForceMode2DForce)
        m_Body->ApplyForceToCenter(f);
    else
        m_Body->ApplyLinearImpulse(f, m_Body->GetWorldCenter());
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, ForceMode2D mode)
{
    if (m_Body == nullptr)
        return;
    // The force is turned with the body and not shifted by its position; AddForce then checks the
    // body type.
    const b2Vec2 world = m_Body->GetWorldVector(b2Vec2(force.x, force.y));
    AddForce(Vector2f(world.x, world.y), mode);
}

void Rigidbody2D::AddForceAtPosition(const Vector2f& force, const Vector2f& worldPoint, ForceMode2D mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    // Away from the centre of mass both variants also turn the body: a force of (0, 10) applied
    // one unit to its right gives a torque of 10.
    const b2Vec2 f(force.x, force.y), p(worldPoint.x, worldPoint.y);
    if (mode == kForceMode2DForce)
        m_Body->ApplyForce(f, p);
    else
        m_Body->ApplyLinearImpulse(f, p);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    // As with AddForce, a torque acts over the step and an impulse changes the spin at once.
    if (mode == kForceMode2DForce)
        m_Body->ApplyTorque(torque);
    else
        m_Body->ApplyAngularImpulse(torque);
}

// ---------------------------------------------------------------------------
// Conversions and queries

Vector2f Rigidbody2D::GetPoint(const Vector2f& world) const
{
    // Goes from world to body space; GetRelativePoint is the inverse. For a body at (3, 0) turned
    // by 90 degrees, the world point (3, 2) becomes (2, 0).
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 local = m_Body->GetLocalPoint(b2Vec2(world.x, world.y));
    return Vector2f(local.x, local.y);
}

Vector2f Rigidbody2D::GetRelativePoint(const Vector2f& local) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 world = m_Body->GetWorldPoint(b2Vec2(local.x, local.y));
    return Vector2f(world.x, world.y);
}

Vector2f Rigidbody2D::GetVector(const Vector2f& world) const
{
    // Directions are only turned, so the body's position plays no part, unlike in GetPoint.
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 local = m_Body->GetLocalVector(b2Vec2(world.x, world.y));
    return Vector2f(local.x, local.y);
}

Vector2f Rigidbody2D::GetRelativeVector(const Vector2f& local) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2 world = m_Body->GetWorldVector(b2Vec2(local.x, local.y));
    return Vector2f(world.x, world.y);
}

Vector2f Rigidbody2D::GetPointVelocity(const Vector2f& world) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2& v = m_Body->GetLinearVelocity();
    const float w = m_Body->GetAngularVelocity();
    const b2Vec2& c = m_Body->GetWorldCenter();
    // The linear velocity plus the part due to spin around the centre of mass. With a velocity of
    // (1, 0), a spin of 2 radians a second and a point one unit above the centre, the result is
    // (-1, 0).
    return Vector2f(v.x - w * (world.y - c.y), v.y + w * (world.x - c.x));
}

Vector2f Rigidbody2D::GetRelativePointVelocity(const Vector2f& local) const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    return GetPointVelocity(GetRelativePoint(local));
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleeping);
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body != nullptr && m_Body->IsActive();
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    // Acts on the live body and stores nothing, so a body made later by Create starts out active
    // again.
    if (m_Body != nullptr)
        m_Body->SetActive(simulated);
}

bool Rigidbody2D::IsTouching(Collider2D* collider) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (collider == nullptr || manager == nullptr)
        return false;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // Without a body the list stays empty and the answer is false; otherwise the first touching
    // collider settles it.
    GetAttachedColliders(colliders);
    for (Collider2D* own : colliders)
    {
        if (manager->IsTouching(own, collider))
            return true;
    }
    return false;
}

bool Rigidbody2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return false;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* own : colliders)
    {
        if (manager->IsTouchingLayers(own, layerMask))
            return true;
    }
    return false;
}

// Puts the body at the origin without rotation and at rest. The joints come last, because creating
// one may measure the poses of its bodies, as RelativeJoint2D does.
void Rigidbody2D::CorrectBodyState()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() != b2_staticBody)
    {
        m_Body->linearVelocity.SetZero();
        if (!m_Body->IsFixedRotation())
            m_Body->angularVelocity = 0.0f;
    }
    RecreateJoints();
}

// ---------------------------------------------------------------------------
// Messages

void Rigidbody2D::TransformChanged(int changeMask)
{
    if (m_Body == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    // Physics switches transform messages off while it writes poses, yet the call still arrives
    // here; this flag tells such writes from those made by scripts.
    const bool physicsWriting = manager != nullptr && !manager->GetTransformMessageEnabled();
    if (physicsWriting)
    {
        // Our own write, or a dynamic awake body that the step drives anyway.
        if (m_MovementState.m_WritingTransform)
            return;
        if (!m_IsKinematic && m_Body->IsAwake())
            return;
    }
    // A new parent changes the object's place in the hierarchy, so the body is registered with the
    // manager again.
    if ((changeMask & kBodyParentingChanged) != 0 && manager != nullptr)
        manager->AddRigidbodyUpdates(this);

    const Transform& transform = GetGameObject().GetComponentTransform();
    const bool positionChanged = (changeMask & kBodyPositionChanged) != 0;
    const bool rotationChanged = (changeMask & kBodyRotationChanged) != 0;
    bool teleport = positionChanged;
    // Under interpolation the transform shows a blended pose that may differ from the body's. A
    // script that reads it and writes it back must not pull the body there, so a position close to
    // the last written one is no teleport: with 2.0 written, 2.00005 leaves the body alone and
    // 2.001 moves it.
    if (positionChanged && m_MovementState.m_InterpolationSet && m_Interpolate == kRigidbodyInterpolate2D)
    {
        const Vector3f position = transform.GetPosition();
        if (std::fabs(position.x - m_MovementState.m_WrittenPosition.x) <= kBodyTeleportTolerance &&
            std::fabs(position.y - m_MovementState.m_WrittenPosition.y) <= kBodyTeleportTolerance)
            teleport = false;
    }
    if (positionChanged || rotationChanged)
    {
        const Vector3f position = transform.GetPosition();
        const Quaternionf rotation = transform.GetRotation();
        m_MovementState.m_WrittenPosition = position;
        m_MovementState.m_WrittenRotation = rotation;
        // A part that did not change is taken from the body, because the transform may hold a
        // blended value for it.
        const b2Vec2 bodyPosition = positionChanged ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
        const float bodyAngle = rotationChanged ? BodyAngleOfRotation(rotation) : m_Body->GetAngle();
        if (rotationChanged || teleport)
        {
            m_Body->SetTransform(bodyPosition, bodyAngle);
            // After a jump the old contacts no longer fit, and the freeze joints are still
            // anchored at the former place, so both are renewed.
            RecalculateContacts();
            UpdateConstraints(false);
        }
    }
    // Only an outside change ends interpolation and pending moves; when physics itself writes,
    // they must go on.
    if (!physicsWriting)
    {
        // Copies the written pose into the others, so it relies on the written pose having been
        // updated above.
        if (teleport)
            m_MovementState.ResetInterpolationState(true);
        if (positionChanged)
            m_MovementState.ResetLinearMoveState();
        if (rotationChanged)
            m_MovementState.ResetAngularMoveState();
    }
    // Scale counts too, as joint anchors may depend on it. A change of parent alone does not
    // re-create the joints.
    if ((changeMask & (kBodyPositionChanged | kBodyRotationChanged | kBodyScaleChanged)) != 0)
        RecreateJoints();
}

void Rigidbody2D::ApplyRootMotionBuiltin(RootMotionData* data)
{
    // The didApply flag lets the motion be applied once; it is set at the end, so a call that
    // leaves here does not claim it.
    if (data == nullptr || m_Body == nullptr || data->didApply || GetGameObjectPtr() == nullptr)
        return;
    if (m_IsKinematic)
    {
        // A kinematic body is placed at the new pose directly, with no velocity and no share for
        // gravity.
        const b2Vec2 position = m_Body->GetPosition() + b2Vec2(data->deltaPosition.x, data->deltaPosition.y);
        m_Body->SetTransform(position, BodyAngleOfRotation(data->targetRotation));
    }
    else
    {
        const float gravityWeight = data->gravityWeight;
        if (m_GravityScale > 0.0f && m_Body->GetType() == b2_dynamicBody)
        {
            m_Body->SetAwake(true);
            const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
            const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f);
            // Offsets the part of gravity that the animation replaces. With a weight of 0, a mass
            // of 2, a scale of 1 and gravity of -9.81, share is -2 and the force is 19.62 upwards;
            // with a weight of 1 it is zero.
            const float share = -(1.0f - gravityWeight) * m_Mass * m_GravityScale;
            m_Body->ApplyForceToCenter(b2Vec2(share * gravity.x, share * gravity.y));
        }
        TimeManager* time = GetTimeManagerPtr();
        const float invDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // Turns the movement of one frame into a velocity: 0.1 units at an inverse frame time of
        // 50 is 5 units a second.
        const Vector3f desired = data->deltaPosition * invDeltaTime;
        // A pending move has replaced the body's velocity, so the saved one is used as the real
        // current velocity.
        const Vector2f current2D = m_MovementState.m_LinearMovePending
                                       ? m_MovementState.m_SavedLinearVelocity
                                       : Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
        const Vector3f current(current2D.x, current2D.y, 0.0f);
        const Quaternionf rotation = GetGameObject().GetComponentTransform().GetRotation();
        Matrix3x3f toWorld, toLocal;
        QuaternionToMatrix(rotation, toWorld);
        QuaternionToMatrix(Conjugate(rotation), toLocal);
        // The mix concerns the object's own up axis, so both velocities are turned into its local
        // frame, only y is mixed, and the result is turned back. With a weight of 0.25, an
        // animation speed of 4 and a body speed of -8, y becomes 3 - 2 = 1.
        Vector3f local = toLocal.MultiplyVector3(desired);
        const Vector3f kept = toLocal.MultiplyVector3(current);
        local.y = (1.0f - gravityWeight) * local.y + gravityWeight * kept.y;
        const Vector3f velocity = toWorld.MultiplyVector3(local);
        m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        // The rotation is reached through angular velocity over a step rather than set at once;
        // MoveRotation expects degrees, hence the conversion.
        MoveRotation(BodyAngleOfRotation(data->targetRotation) * kBodyRadiansToDegrees);
    }
    m_Body->SetAwake(true);
    data->didApply = true;
}

IMPLEMENT_OBJECT_CLASS(Rigidbody2D, Rigidbody2D)
IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

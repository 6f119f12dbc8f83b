/*
 * Drives 2D physics from the player loop. The fixed update runs effectors, steps the solver,
 * copies body poses to the transforms, breaks overloaded joints and then reports collisions; the
 * dynamic update moves interpolated bodies between steps. The global state, which holds the world,
 * the ground body, the listener, the filter and a pointer to the manager, must be set up before
 * the hooks do anything and is torn down world first. Bodies are filed by transform depth so that
 * write-back goes from parents to children. That same write-back refills the interpolation list
 * whenever adding or removing a body has marked it dirty, and the dynamic update then walks it.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <new>
#include <algorithm>
#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Null before InitializePhysicsManager2D and after CleanupPhysicsManager2D, so the accessors at
// the end of the file test it and return null outside that span.
Physics2DState* gPhysics2DState = nullptr;

// The hooks stay installed after clean-up; they then find no state.
void Physics2DFixedUpdateHook()
{
    if (gPhysics2DState != nullptr && gPhysics2DState->m_Manager != nullptr)
        gPhysics2DState->m_Manager->FixedUpdate();
}

void Physics2DDynamicUpdateHook()
{
    if (gPhysics2DState != nullptr && gPhysics2DState->m_Manager != nullptr)
        gPhysics2DState->m_Manager->DynamicUpdate();
}
}

// The pair map reserves two key values for itself: one marks a free slot, the other an erased one.
// Both must be set before the first insertion or erase, and neither may equal a real pair. An
// address with all bits set cannot belong to a collider, so it serves as the erased key.
Physics2DManager::Physics2DManager()
    : m_ColliderClassIDs(kMemPhysics), m_FixturesAfterStep(kMemPhysics), m_BodiesAfterStep(kMemPhysics), m_IgnoredPairs(32), m_TransformMessageEnabled(true), m_InterpolationListDirty(true)
{
    m_IgnoredPairs.set_empty_key(Collider2D::ColliderPair());
    Collider2D::ColliderPair deleted;
    deleted.first = deleted.second = reinterpret_cast<Collider2D*>(~(uintptr_t)0);
    m_IgnoredPairs.set_deleted_key(deleted);
    dynamic_array<ClassIDType> classes(kMemTempAlloc);
    // Gathered once here because transform messages are switched per class: SetTransformMessages
    // has to name each collider class in turn.
    Object::FindAllDerivedClasses(ClassTraits_Collider2D::kClassID, classes, true);
    for (ClassIDType classID : classes)
        m_ColliderClassIDs.push_back((int)classID);
}

Physics2DManager::~Physics2DManager()
{
    // The list nodes are members of the components, so they are unlinked before the list heads go
    // away; otherwise a component removing its node later would write into freed memory.
    for (int depth = 0; depth < kRigidbodyDepthLists; ++depth)
        m_RigidbodyDepthLists[depth].UnlinkAll();
    m_EffectorList.UnlinkAll();
    m_JointBreakList.UnlinkAll();
    m_InterpolationList.UnlinkAll();
}

// Files the body under the depth of its transform, or under 0 without a game object or transform.
// The depth is read only here, so it is the depth at filing time that decides the place in the
// write-back order.
void Physics2DManager::AddRigidbodyUpdates(Rigidbody2D* body)
{
    int depth = 0;
    if (body->GetGameObjectPtr() != nullptr && body->GetGameObject().QueryComponentTransform() != nullptr)
        depth = GetTransformDepth(body->GetGameObject().GetComponentTransform());
    // Deeper bodies share the last list, which keeps the index in range: with n lists, depth n + 3
    // goes into list n - 1.
    if (depth > kRigidbodyDepthLists - 1)
        depth = kRigidbodyDepthLists - 1;
    m_RigidbodyDepthLists[depth].push_back(body->m_DepthNode);
    m_BodiesMayBeFiled = true;
    // The body is not put on the interpolation list here; the next WriteBackPoses does that if its
    // mode asks for it.
    m_InterpolationListDirty = true;
}

void Physics2DManager::RemoveRigidbodyUpdates(Rigidbody2D* body)
{
    body->m_DepthNode.RemoveFromList();
    // The movement state is a part of the body, so it must leave the interpolation list at once
    // and not wait for the rebuild: DynamicUpdate may walk the list before the next fixed step.
    body->m_MovementState.RemoveFromList();
    m_InterpolationListDirty = true;
}

void Physics2DManager::AddEffectorUpdates(Effector2D* effector)
{
    m_EffectorList.push_back(effector->m_EffectorNode);
}

void Physics2DManager::RemoveEffectorUpdates(Effector2D* effector)
{
    effector->m_EffectorNode.RemoveFromList();
}

void Physics2DManager::AddJointBreakLimitUpdates(Joint2D* joint)
{
    m_JointBreakList.push_back(joint->m_JointBreakNode);
}

void Physics2DManager::RemoveJointBreakLimitUpdates(Joint2D* joint)
{
    joint->m_JointBreakNode.RemoveFromList();
}

// The map is used as a set: the presence of the pair means ignored, and the stored 1 is not read.
// Null colliders and a collider paired with itself are passed over. After a change both colliders
// recalculate their contacts, so that a pair already in contact follows the new rule too.
void Physics2DManager::IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore)
{
    if (collider1 == nullptr || collider2 == nullptr || collider1 == collider2)
        return;
    const Collider2D::ColliderPair key(collider1, collider2);
    if (ignore)
        m_IgnoredPairs[key] = 1;
    else
    {
        // Lifting an ignore that was not set returns early and spares both colliders the contact
        // recalculation.
        IgnoredPairs::iterator it = m_IgnoredPairs.find(key);
        if (it == m_IgnoredPairs.end())
            return;
        m_IgnoredPairs.erase(it);
    }
    key.first->RecalculateContacts();
    key.second->RecalculateContacts();
}

bool Physics2DManager::GetIgnoreCollision(Collider2D* collider1, Collider2D* collider2) const
{
    if (collider1 == nullptr || collider2 == nullptr || collider1 == collider2)
        return false;
    return m_IgnoredPairs.find(Collider2D::ColliderPair(collider1, collider2)) != m_IgnoredPairs.end();
}

// The keys are raw pointers, so a dying collider's pairs must go with it; a new collider allocated
// at the same address would otherwise inherit them.
void Physics2DManager::DestroyColliderIgnoreCollisions(Collider2D* collider)
{
    if (collider == nullptr)
        return;
    for (IgnoredPairs::iterator it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end(); ++it)
    {
        // Erasing only marks the slot with the erased key and moves no other entry, so the
        // iterator stays usable for the increment.
        if (it->first.first == collider || it->first.second == collider)
            m_IgnoredPairs.erase(it);
    }
}

// Stores the rule in the settings, then has the solver reconsider the existing pairs, since
// changing the settings alone would leave running contacts as they are.
void Physics2DManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        settings->IgnoreLayerCollision(layer1, layer2, ignore);
    b2World* world = GetPhysicsWorld2D();
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Two static bodies never collide, so a pair has at least one body that is not static, and
        // refiltering from that side is enough. Bodies without user data, such as those queued by
        // DestroyBodyAfterStep, have no rigidbody to ask for a layer.
        if (body->GetType() == b2_staticBody || body->GetUserData() == nullptr)
            continue;
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetUserData());
        if (rigidbody->GetGameObjectPtr() == nullptr)
            continue;
        const int layer = rigidbody->GetGameObject().GetLayer();
        if (layer != layer1 && layer != layer2)
            continue;
        // Refilter flags the fixture's contacts and touches its broad-phase proxies; the filter is
        // asked again in the next step, not here.
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->Refilter();
    }
}

bool Physics2DManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->GetIgnoreLayerCollision(layer1, layer2);
}

void Physics2DManager::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    // Without the global state there is no listener and the call does nothing; the touching
    // queries below answer false in that case.
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->SetColliderCollisions(collider, mode);
}

void Physics2DManager::DestroyColliderCollisions(Collider2D* collider)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DestroyColliderCollisions(collider);
}

void Physics2DManager::DestroyRigidbodyCollisions(Rigidbody2D* rigidbody)
{
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->DestroyRigidbodyCollisions(rigidbody);
}

bool Physics2DManager::IsTouching(Collider2D* collider, Collider2D* other) const
{
    CollisionListener2D* listener = GetCollisionListener2D();
    return listener != nullptr && listener->IsTouching(collider, other);
}

bool Physics2DManager::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    CollisionListener2D* listener = GetCollisionListener2D();
    return listener != nullptr && listener->IsTouchingLayers(collider, layerMask);
}

MonoObject* Physics2DManager::ConvertCollision2DToScripting(void* collision)
{
    // The leading scope operator picks the free function; without it the method would call itself.
    // The pointer must really be a Collision2D, as the cast checks nothing.
    return ::ConvertCollision2DToScripting(static_cast<Collision2D*>(collision));
}

// Switches the transform-changed message for whole classes, so while it is off no collider of
// these classes hears of any move, whoever makes it. The member keeps the last request even when
// there is no message handler; FixedUpdate reads it to decide whether it may skip the write-back.
void Physics2DManager::SetTransformMessages(bool enabled, bool includingRigidbodies)
{
    m_TransformMessageEnabled = enabled;
    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (handler == nullptr)
        return;
    const int messageID = kTransformChanged.messageID;
    for (int classID : m_ColliderClassIDs)
        handler->SetMessageSupported(classID, messageID, enabled);
    if (includingRigidbodies)
        handler->SetMessageSupported(ClassTraits_Rigidbody2D::kClassID, messageID, enabled);
}

void Physics2DManager::SetTransformMessageEnabled(bool enabled)
{
    SetTransformMessages(enabled, false);
}

// Does nothing without a world. The order matters: interpolation start poses are taken before
// write-back replaces the step poses, and break checks read the reactions of the step just made.
void Physics2DManager::FixedUpdate()
{
    if (gPhysics2DState == nullptr || gPhysics2DState->m_World == nullptr)
        return;
    // The fixed time step.
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;

    // Effectors working on their current contacts.
    for (List<ListNode<Effector2D> >::iterator it = m_EffectorList.begin(); it != m_EffectorList.end();)
    {
        Effector2D* effector = it->GetData();
        // Advanced before the callback, so the callback may take this effector off the list.
        ++it;
        if (!effector->m_EffectorContacts.empty())
            effector->ContactUpdateCallback(dt);
    }

    // Interpolation start poses.
    for (List<ListNode<RigidbodyMovementState2D> >::iterator it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        RigidbodyMovementState2D* state = it->GetData();
        Rigidbody2D* body = state->m_Owner;
        if (!body->GetSimulated())
            continue;
        // The list is rebuilt only when dirty, so a body whose mode has since become none can
        // still be on it; its state is reset instead of prepared.
        if (body->GetInterpolation() != kRigidbodyInterpolationNone2D)
            state->SetInterpolationState();
        else
            state->ResetInterpolationState(false);
    }

    // The solver step, with the settings' iteration counts (their reset values before the settings exist),
    // at most kMaxStepIterations each: a script's huge count must not stall the step for seconds.
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const int velocityIterations = settings != nullptr ? std::min(settings->m_VelocityIterations, (int)kMaxStepIterations) : 8;
    const int positionIterations = settings != nullptr ? std::min(settings->m_PositionIterations, (int)kMaxStepIterations) : 3;
    gPhysics2DState->m_World->Step(dt, velocityIterations, positionIterations);
    // The solver's world is locked while it steps and cannot destroy fixtures or bodies then, so
    // those queued meanwhile go now, before anything else looks at the world.
    DestroyFixturesLeftByTheStep();

    // Poses back to the transforms, with the colliders deaf to the moves physics
    // makes. Without a body nothing moves, and the muting would be undone
    // before anything could see it.
    if (m_InterpolationListDirty)
        m_InterpolationList.UnlinkAll();
    // When messages were switched off through SetTransformMessageEnabled, the block runs even
    // without bodies, because its last call switches them on again. Skipping it would leave the
    // colliders deaf.
    if (!m_TransformMessageEnabled || HasBodies())
    {
        SetTransformMessages(false, false);
        WriteBackPoses();
        SetTransformMessages(true, false);
    }
    // Cleared only after the write-back, which reads the flag to know whether to refill the list.
    // If the write-back was skipped there were no bodies, and the emptied list is already right.
    m_InterpolationListDirty = false;

    // Joints whose reaction exceeds their limits.
    BreakJoints(dt);

    // Collision and trigger messages, with immediate destruction refused meanwhile.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // Reported last, so that message handlers find the transforms at this step's poses.
    gPhysics2DState->m_CollisionListener.ReportCollisions();
    SetDisableImmediateDestruction(disabled);
}

// For a fixture that has to go while the solver steps. Clearing the user data cuts it from its
// collider at once, but the fixture itself stays allocated until the step ends, so nothing else
// may destroy it meanwhile.
void Physics2DManager::DestroyFixtureAfterStep(b2Fixture* fixture)
{
    fixture->userData = nullptr;
    m_FixturesAfterStep.push_back(fixture);
}

void Physics2DManager::DestroyBodyAfterStep(b2Body* body)
{
    body->userData = nullptr;
    m_BodiesAfterStep.push_back(body);
}

// Fixtures go before bodies: destroying a body frees its fixtures too, so in the reverse order a
// queued fixture of a queued body would be touched after it was freed.
void Physics2DManager::DestroyFixturesLeftByTheStep()
{
    // Their contacts end here; the listener skips them, as they name no collider.
    for (b2Fixture* fixture : m_FixturesAfterStep)
        fixture->GetBody()->DestroyFixture(fixture, true);
    m_FixturesAfterStep.clear_dealloc();
    // Then the bodies, with the joints and contacts still attached to them
    // (their components forgot them while the step ran).
    for (b2Body* body : m_BodiesAfterStep)
        body->GetWorld()->DestroyBody(body);
    // Both queues must be empty afterwards, or the next step would destroy the same objects a
    // second time.
    m_BodiesAfterStep.clear_dealloc();
}

// Removing a body does not touch the flag; the next call notices. After the last body leaves, one
// call walks the empty lists and clears the flag, and later calls return at once until a body is
// added.
bool Physics2DManager::HasBodies() const
{
    // Bodies are filed only by AddRigidbodyUpdates: until it runs again after
    // a walk that found none, there are none.
    if (!m_BodiesMayBeFiled)
        return false;
    for (const List<ListNode<Rigidbody2D> >& list : m_RigidbodyDepthLists)
        if (!list.empty())
            return true;
    m_BodiesMayBeFiled = false;
    return false;
}

// Moving a parent transform carries its children along, so shallow lists come first: a child at
// depth 1 is dragged by its parent at depth 0 and then set to its own body's pose. In the reverse
// order the parent's move would spoil a pose already written.
void Physics2DManager::WriteBackPoses()
{
    for (int depth = 0; depth < kRigidbodyDepthLists; ++depth)
    {
        List<ListNode<Rigidbody2D> >& list = m_RigidbodyDepthLists[depth];
        for (List<ListNode<Rigidbody2D> >::iterator it = list.begin(); it != list.end(); ++it)
        {
            Rigidbody2D* rigidbody = it->GetData();
            if (!rigidbody->GetSimulated())
                continue;
            RigidbodyMovementState2D& state = rigidbody->m_MovementState;
            // Done before the sleep test, so the move states of a sleeping body are reset as well.
            state.ResetLinearMoveState();
            state.ResetAngularMoveState();
            // FixedUpdate has emptied the list when the flag is set, so each state is added once.
            // Bodies that are not simulated were passed over above and stay off the list until a
            // later rebuild.
            if (m_InterpolationListDirty && rigidbody->GetInterpolation() != kRigidbodyInterpolationNone2D)
                m_InterpolationList.push_back(state);

            b2Body* body = rigidbody->GetBody();
            if (rigidbody->IsSleeping() || body == nullptr || rigidbody->GetGameObjectPtr() == nullptr)
                continue;
            b2Vec2 position = body->GetPosition();
            float angle = body->GetAngle();
            if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
            {
                // A NaN or infinite pose must not reach the transform, where it would spread to
                // the children; the body is corrected first and its pose read again.
                rigidbody->CorrectBodyState();
                position = body->GetPosition();
                angle = body->GetAngle();
            }
            Transform& transform = rigidbody->GetGameObject().GetComponentTransform();
            // The solver knows only x, y and one angle. The transform keeps its own z, and
            // RotationWithTwistAboutZ keeps its tilt out of the plane.
            Vector3f newPosition = transform.GetPosition();
            newPosition.x = position.x;
            newPosition.y = position.y;
            const Quaternionf newRotation = RotationWithTwistAboutZ(transform.GetRotation(), angle);

            // The flag is up just while physics itself writes, which sets these moves apart from
            // those made by others.
            state.m_WritingTransform = true;
            transform.SetPositionAndRotationSafe(newPosition, newRotation);
            // Two copies are kept because they part later: DynamicUpdate replaces the written pose
            // each frame with the one it shows, while the step pose stays as the fixed end it
            // computes from.
            state.m_WrittenPosition = state.m_StepPosition = newPosition;
            state.m_WrittenRotation = state.m_StepRotation = newRotation;
            state.m_WritingTransform = false;
        }
    }
}

// Walks only joints with a finite limit. The comparison is strict: with a break force of 10, a
// reaction of 10 holds and 10.5 breaks.
void Physics2DManager::BreakJoints(float fixedDeltaTime)
{
    for (List<ListNode<Joint2D> >::iterator it = m_JointBreakList.begin(); it != m_JointBreakList.end();)
    {
        Joint2D* joint = it->GetData();
        ++it;
        if (!ShouldBreakJoint2D(joint->GetBreakForce(), joint->GetBreakTorque(),
                                joint->GetReactionForce(fixedDeltaTime), joint->GetReactionTorque(fixedDeltaTime)))
            continue;
        // Noted before the message, because a handler may destroy the joint and leave the pointer
        // stale.
        const int instanceID = joint->GetInstanceID();
        SetDisableImmediateDestruction(true);
        if (joint->GetGameObjectPtr() != nullptr)
        {
            MessageData data;
            // Sent under the base class's ID, so handlers receive a Joint2D whichever concrete
            // class broke.
            data.SetData(joint, ClassTraits_Joint2D::kClassID);
            joint->GetGameObject().SendMessageAny(kJointBreak2D, data);
        }
        SetDisableImmediateDestruction(false);
        if (instanceID == 0)
            continue;
        PPtr<Object> reference;
        reference.SetInstanceID(instanceID);
        // Looks the joint up again by its ID. The result is null if it is gone, and the class test
        // guards the cast; a joint is destroyed only if it is still there and still on a game
        // object.
        Object* object = reference;
        Joint2D* still = object != nullptr && object->IsDerivedFrom(ClassTraits_Joint2D::kClassID)
                             ? static_cast<Joint2D*>(object)
                             : nullptr;
        if (still != nullptr && still->GetGameObjectPtr() != nullptr)
        {
            // The successor may be this joint's neighbour that the handler
            // destroyed: the walk goes on from the list as it is now.
            DestroyObjectHighLevel(still, true);
        }
    }
}

// Shows poses between fixed steps. With a step of 0.02, a fixed time of 1.00 and a frame time of
// 1.005, elapsed is 0.005 and the factor 0.25, so an interpolated body stands a quarter of the way
// from its previous to its latest step pose.
void Physics2DManager::DynamicUpdate()
{
    if (m_InterpolationList.empty())
        return;
    // Rigidbodies are muted along with the colliders here, unlike in the write-back, because these
    // poses are for display and differ from the solver's.
    SetTransformMessages(false, true);

    TimeManager* time = GetTimeManagerPtr();
    const float frameTime = time != nullptr ? (float)time->GetCurTime() : 0.0f;
    const float fixedTime = time != nullptr ? (float)time->GetFixedTime() : 0.0f;
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    const float elapsed = frameTime - fixedTime;
    // A zero step would divide by zero; 1 shows the latest step pose instead. The factor is held
    // to 0 to 1, so a late frame with a fraction of 1.5 stops at the step pose.
    const float fraction = dt > 0.0f ? elapsed / dt : 1.0f;
    const float factor = fraction < 0.0f ? 0.0f : (fraction < 1.0f ? fraction : 1.0f);

    for (List<ListNode<RigidbodyMovementState2D> >::iterator it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        RigidbodyMovementState2D& state = *it->GetData();
        Rigidbody2D* rigidbody = state.m_Owner;
        const RigidbodyInterpolation2D mode = rigidbody->GetInterpolation();
        // The mode is read afresh, as it may have changed since the list was built, and a state
        // without a start pose has nothing to blend from.
        if (!rigidbody->GetSimulated() || mode == kRigidbodyInterpolationNone2D || !state.m_InterpolationSet ||
            rigidbody->IsSleeping() || rigidbody->GetGameObjectPtr() == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (mode == kRigidbodyExtrapolate2D)
        {
            const Vector2f velocity = rigidbody->GetVelocity();
            // Extrapolation uses the unclamped elapsed time: at a velocity of 4 along x, 0.005
            // seconds add 0.02 to the step position.
            position = state.m_StepPosition + Vector3f(velocity.x * elapsed, velocity.y * elapsed, 0.0f);
            rotation = state.m_StepRotation;
            // The step rotation turned about world z by what the angular velocity covers meanwhile.
            const float angularVelocity = rigidbody->GetAngularVelocity();
            if (std::fabs(angularVelocity) > 0.000001f)
            {
                // A quaternion holds half the angle, in radians, while the angular velocity is in
                // degrees per second. At 90 degrees per second, 0.02 seconds turn 1.8 degrees, so
                // half is 0.9 degrees or about 0.0157.
                const float half = 0.5f * angularVelocity * elapsed * 0.017453292f;
                rotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * state.m_StepRotation;
            }
        }
        else
        {
            position = state.m_PreviousPosition * (1.0f - factor) + state.m_StepPosition * factor;
            rotation = Slerp(state.m_PreviousRotation, state.m_StepRotation, factor);
        }
        Transform& transform = rigidbody->GetGameObject().GetComponentTransform();
        // Depth is left to the transform, so a z set by others since the last step survives.
        position.z = transform.GetPosition().z;
        state.m_WritingTransform = true;
        transform.SetPositionAndRotationSafe(position, rotation);
        state.m_WrittenPosition = position;
        state.m_WrittenRotation = rotation;
        state.m_WritingTransform = false;
    }

    SetTransformMessages(true, true);
}

// Replaces the turn about world z by the given angle in radians and keeps the remaining tilt. A
// rotation of 30 degrees about z with a target of 90 has a twist of 30; the missing 60 are applied
// from the left, as a half angle of 30.
Quaternionf RotationWithTwistAboutZ(const Quaternionf& rotation, float angle)
{
    Quaternionf q = rotation;
    // q and -q are the same rotation; choosing w not below 0 keeps the twist within half a turn
    // either way.
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    const float twist = 2.0f * std::atan2(q.z, q.w);
    const float half = (angle - twist) * 0.5f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * q;
}

// The registered 2D physics interface must already be this manager class, as the cast is
// unchecked. The world starts with a default gravity; RecreateWorld later takes the one from the
// settings.
void Physics2DState::Initialize()
{
    m_Manager = static_cast<Physics2DManager*>(GetIPhysics2D());
    CreateWorld(Vector2f(0.0f, -9.81f));
    gPlayerLoopCallbacks.Physics2DFixedUpdate = &Physics2DFixedUpdateHook;
    gPlayerLoopCallbacks.Physics2DUpdate = &Physics2DDynamicUpdateHook;
}

void Physics2DState::CreateWorld(const Vector2f& gravity)
{
    m_World = new b2World(b2Vec2(gravity.x, gravity.y));
    // The world keeps plain pointers to these two members, so it must be destroyed before they
    // are.
    m_World->SetContactListener(&m_CollisionListener);
    m_World->SetContactFilter(&m_ContactFilter);
    // A default definition gives a static body at the origin, and it gets no user data, which
    // tells it apart from a rigidbody's body.
    b2BodyDef ground;
    m_GroundBody = m_World->CreateBody(&ground);
}

// Replaces the world only while it is unused, since components hold pointers to their bodies,
// fixtures and joints. The ground body counts as one, hence the test for more than 1, and it must
// carry no fixtures or joints itself.
void Physics2DState::RecreateWorld()
{
    if (m_World == nullptr || m_World->GetBodyCount() > 1 || m_World->GetJointCount() != 0)
        return;
    if (m_GroundBody != nullptr && (m_GroundBody->GetFixtureList() != nullptr || m_GroundBody->GetJointList() != nullptr))
        return;
    DestroyWorld();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    CreateWorld(settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, -9.81f));
}

// Nulling both pointers makes a repeated call harmless and lets the accessors report that there is
// no world.
void Physics2DState::DestroyWorld()
{
    if (m_World != nullptr)
    {
        if (m_GroundBody != nullptr)
            m_World->DestroyBody(m_GroundBody);
        delete m_World;
    }
    m_World = nullptr;
    m_GroundBody = nullptr;
}

void Physics2DState::Cleanup()
{
    DestroyWorld();
    // The manager is only forgotten here, not deleted.
    m_Manager = nullptr;
}

// The memory is raw and no constructor of the whole state runs: the pointers are assigned and the
// two objects constructed in place. A member added to Physics2DState must be set up here too, and
// taken down in CleanupPhysicsManager2D if it has a destructor.
void InitializePhysicsManager2D()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemPhysics, sizeof(Physics2DState), alignof(Physics2DState));
    Physics2DState* state = static_cast<Physics2DState*>(memory);
    state->m_Manager = nullptr;
    state->m_World = nullptr;
    state->m_GroundBody = nullptr;
    new (&state->m_CollisionListener) CollisionListener2D();
    new (&state->m_ContactFilter) ContactFilter2D();
    gPhysics2DState = state;
    state->Initialize();
}

// Requires an earlier InitializePhysicsManager2D. The world goes first because its destruction can
// still call the listener; the objects built in place then need explicit destructor calls before
// the memory is freed.
void CleanupPhysicsManager2D()
{
    Physics2DState* state = gPhysics2DState;
    state->Cleanup();
    state->m_CollisionListener.Cleanup();
    state->m_CollisionListener.~CollisionListener2D();
    state->m_ContactFilter.~ContactFilter2D();
    ORVEL_FREE(kMemPhysics, state);
    gPhysics2DState = nullptr;
}

void RecreatePhysicsWorld2D()
{
    if (gPhysics2DState != nullptr)
        gPhysics2DState->RecreateWorld();
}

// RecreatePhysicsWorld2D can replace the world and its ground body, so callers should fetch both
// anew instead of keeping the pointers.
b2World* GetPhysicsWorld2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_World : nullptr;
}

b2Body* GetPhysicsGroundBody2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_GroundBody : nullptr;
}

CollisionListener2D* GetCollisionListener2D()
{
    return gPhysics2DState != nullptr ? &gPhysics2DState->m_CollisionListener : nullptr;
}

Physics2DManager* GetPhysicsManager2D()
{
    return gPhysics2DState != nullptr ? gPhysics2DState->m_Manager : nullptr;
}

// The physics manager's contact, trigger and joint-break reports: recorded
// while the scene fetches its results, dispatched as engine messages after the
// fixed step wrote the poses back.

#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

namespace
{
// The cast is unchecked, so a shape's userData must be null or a Collider. A null result is not an
// error here: the dispatch methods drop reports and receivers that are null.
Collider* ColliderOf(const PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

Vector3f LinearVelocityOf(const PxRigidActor* actor)
{
    // A missing or static actor counts as standing still. The type test also makes the cast below
    // valid, since only a dynamic actor has a velocity to read.
    if (actor == nullptr || actor->getConcreteType() != PxConcreteType::eRIGID_DYNAMIC)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const PxVec3 v = static_cast<const PxRigidDynamic*>(actor)->getLinearVelocity();
    return Vector3f(v.x, v.y, v.z);
}

/// The live state of key, or null when it is absent or flagged.
TriggerStayState* FindLive(PhysicsManager::TriggerStateMap& states, const ShapePair& key)
{
    PhysicsManager::TriggerStateMap::iterator it = states.find(key);
    // A flagged entry stays in the map until ExecuteErase runs, so finding the key alone does not
    // mean that the pair is still touching.
    if (it == states.end() || it->second.erasePending != 0)
        return nullptr;
    return &it->second;
}

// Marks the entry instead of erasing it, so this can be called while the map is being iterated.
// The flag and the list entry belong together: ExecuteErase visits only listed keys and erases
// only flagged ones.
void FlagForErase(TriggerStayState& state, const ShapePair& key, dynamic_array<ShapePair>& eraseList)
{
    state.erasePending = 1;
    eraseList.push_back(key);
}

/// Flags the live state of key; true when there was one.
bool FlagIfLive(PhysicsManager::TriggerStateMap& states, const ShapePair& key, dynamic_array<ShapePair>& eraseList)
{
    TriggerStayState* state = FindLive(states, key);
    if (state == nullptr)
        return false;
    FlagForErase(*state, key, eraseList);
    return true;
}

/// Inserts key when absent and makes its state live with the given colliders.
void Revive(PhysicsManager::TriggerStateMap& states, const ShapePair& key, Collider* trigger, Collider* other)
{
    // The index operator creates the entry when the key is new. An entry flagged earlier keeps its
    // place in the erase list, but with the flag cleared ExecuteErase passes over it.
    TriggerStayState& state = states[key];
    state.erasePending = 0;
    state.trigger = trigger;
    state.other = other;
}

/// The component that receives a collider's messages: its body, else itself.
Orvel::Component* ReceiverOf(Collider* collider)
{
    if (Rigidbody* body = collider->GetRigidbody())
        return body;
    return collider;
}

// Asks the game object's message mask, so the answer covers the whole object and not just this
// component.
bool WantsTriggerStay(const Orvel::Component* component)
{
    return component != nullptr && component->GetGameObjectPtr() != nullptr &&
           (component->GetGameObject().GetSupportedMessages() & Orvel::kSupportsTriggerStay) != 0;
}

void SendToComponent(Orvel::Component* receiver, const MessageIdentifier& message, MessageData& data)
{
    // ProcessContacts passes null here when a side has neither a body nor a collider.
    if (receiver != nullptr && receiver->GetGameObjectPtr() != nullptr)
        receiver->SendMessageAny(message, data);
}

// Turns a stored ID back into a joint. The result is null once the object is gone or when the ID
// names something that is not a joint, so look it up again after running code that could destroy
// it.
Orvel::Joint* ResolveJoint(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(ClassTraits_Joint::kClassID))
        return nullptr;
    return static_cast<Orvel::Joint*>(object);
}

// A key may be listed twice: a pair lost, found and lost again is erased by its first entry, and
// the second finds nothing. A pair lost and then found is listed but no longer flagged, so it
// survives. Must not run while the map is being iterated.
void ExecuteErase(PhysicsManager::TriggerStateMap& states, dynamic_array<ShapePair>& eraseList)
{
    for (const ShapePair& key : eraseList)
    {
        PhysicsManager::TriggerStateMap::iterator it = states.find(key);
        if (it != states.end() && it->second.erasePending != 0)
            states.erase(it);
    }
    eraseList.clear();
}
}

// ---- recording (inside fetchResults) ------------------------------------------------

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    // The pointers of a removed actor may no longer be valid, so the whole header is dropped
    // before any userData is read. No message, not even an exit, comes from it.
    if (header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1))
        return;
    // An actor's userData must be null or a Rigidbody. With null, ProcessContacts addresses the
    // collider of that side instead.
    Rigidbody* bodyA = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
    Rigidbody* bodyB = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        // Drops only this pair; the header's other pairs are still recorded.
        if (pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1))
            continue;
        m_ContactReports.emplace_back();
        // The reference points into the list, so nothing may be appended until this record is
        // complete.
        Collision& collision = m_ContactReports.back();
        // A bit mask that can carry several events at once; ProcessContacts tests them one by one.
        collision.status = pair.events;
        collision.bodyA = bodyA;
        collision.bodyB = bodyB;
        collision.colliderA = ColliderOf(pair.shapes[0]);
        collision.colliderB = ColliderOf(pair.shapes[1]);
        if (pair.contactCount != 0)
        {
            PxContactPairPoint points[Collision::kMaxContactPoints];
            // At most kMaxContactPoints are extracted, so got can be lower than the pair's contact
            // count. The impulse below then sums only the extracted points.
            const PxU32 got = pair.extractContacts(points, Collision::kMaxContactPoints);
            const bool hasImpulses = (pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
            collision.contacts.reserve(got);
            for (PxU32 p = 0; p < got; ++p)
            {
                ContactPoint point;
                point.thisCollider = collision.colliderA;
                point.otherCollider = collision.colliderB;
                point.point = Vector3f(points[p].position.x, points[p].position.y, points[p].position.z);
                point.normal = Vector3f(points[p].normal.x, points[p].normal.y, points[p].normal.z);
                collision.contacts.push_back(point);
                // Impulse values are read only when the pair says it has them. Points with (0, 3,
                // 0) and (0, 2, 0) add (0, 5, 0) to the record.
                if (hasImpulses)
                    collision.impulse += Vector3f(points[p].impulse.x, points[p].impulse.y, points[p].impulse.z);
            }
        }
        // A's velocity minus B's: a body moving at (3, 0, 0) against a static collider gives (3,
        // 0, 0), and two bodies moving alike give zero.
        collision.relativeVelocity = LinearVelocityOf(header.actors[0]) - LinearVelocityOf(header.actors[1]);
    }
}

// An ordinary pair is only recorded here, and the state maps change at dispatch. A pair with a
// removed shape is flagged at once: its shape pointers are not followed, they only serve as the
// key to the stored state.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        const uint32_t status = (uint32_t)pair.status;
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) == 0)
        {
            m_TriggerReports.push_back(TriggerReport{ status, ColliderOf(pair.triggerShape), ColliderOf(pair.otherShape) });
            continue;
        }
        // A removed shape: only a pair with a live state is reported, with the colliders it remembers.
        const ShapePair key{ pair.triggerShape, pair.otherShape };
        TriggerReport report{ status, nullptr, nullptr };
        bool found = false;
        // Both maps are searched because CopyCachedStatesToStay leaves the cached entry in place,
        // so one pair can be live in both. It still produces a single report.
        for (int map = 0; map < 2; ++map)
        {
            TriggerStateMap& states = map == 0 ? m_TriggerStayStates : m_TriggerEnterCache;
            dynamic_array<ShapePair>& eraseList = map == 0 ? m_TriggerStayErase : m_TriggerEnterErase;
            if (TriggerStayState* state = FindLive(states, key))
            {
                report.trigger = state->trigger;
                report.other = state->other;
                FlagForErase(*state, key, eraseList);
                found = true;
            }
        }
        if (found)
            m_TriggerReports.push_back(report);
    }
}

void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        // The external reference is the layer joint; its user data the joint component.
        const PxJoint* pxJoint = static_cast<const PxJoint*>(constraints[i].externalReference);
        const Orvel::Joint* joint = pxJoint != nullptr ? static_cast<const Orvel::Joint*>(pxJoint->userData) : nullptr;
        // The ID is recorded, not the pointer, so that ProcessJointBreaks can tell whether the
        // joint still exists when its turn comes.
        if (joint != nullptr && ResolveJoint(joint->GetInstanceID()) != nullptr)
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

// ---- dispatch ------------------------------------------------------------------------

void PhysicsManager::SendTriggerEvent(Collider* trigger, Collider* other, const MessageIdentifier& message)
{
    MessageData toTrigger;
    toTrigger.SetData(other, ClassTraits_Collider::kClassID);
    MessageData toOther;
    toOther.SetData(trigger, ClassTraits_Collider::kClassID);

    SendToComponent(trigger, message, toTrigger);
    Orvel::Component* receiver = ReceiverOf(other);
    SendToComponent(receiver, message, toOther);
    // A trigger on the other side hears it on its own game object as well.
    if (receiver->GetGameObjectPtr() != other->GetGameObjectPtr() && other->GetIsTrigger())
        SendToComponent(other, message, toOther);
    // The body of a trigger on a child object is told too.
    Rigidbody* triggerBody = trigger->GetRigidbody();
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger->GetGameObjectPtr())
        SendToComponent(triggerBody, message, toTrigger);
}

void PhysicsManager::ProcessTriggerEnterExits()
{
    // By index: a message handler may not grow the list, but the copy keeps the record safe anyway.
    for (size_t i = 0; i < m_TriggerReports.size(); ++i)
    {
        const TriggerReport report = m_TriggerReports[i];
        // A collider that has lost its shape since the recording gets neither an exit nor an enter
        // message from this report.
        if (report.trigger == nullptr || report.other == nullptr || report.trigger->m_Shape == nullptr ||
            report.other->m_Shape == nullptr)
            continue;
        // The current shapes, not the reported ones.
        const ShapePair key{ report.trigger->m_Shape, report.other->m_Shape };
        // Lost is handled before found, so a record with both bits sends exit, then enter, and
        // leaves the pair live.
        if (report.status & PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // The results are ignored on purpose: onTrigger may already have flagged the state of
            // a removed shape, and the exit message must go out all the same.
            FlagIfLive(m_TriggerStayStates, key, m_TriggerStayErase);
            FlagIfLive(m_TriggerEnterCache, key, m_TriggerEnterErase);
            SendTriggerEvent(report.trigger, report.other, kExitTrigger);
        }
        if (report.status & PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // Only pairs with an interested receiver enter the map that ProcessTriggerStays walks;
            // the others wait in the enter cache. The bodies are asked too, as they can sit on
            // another game object than the collider.
            const bool wantsStay = WantsTriggerStay(report.trigger) || WantsTriggerStay(report.other) ||
                                   WantsTriggerStay(ReceiverOf(report.trigger)) || WantsTriggerStay(ReceiverOf(report.other));
            // The state is stored before the message goes out, so a handler that leads to the
            // pair's removal finds a live state to flag.
            Revive(wantsStay ? m_TriggerStayStates : m_TriggerEnterCache, key, report.trigger, report.other);
            SendTriggerEvent(report.trigger, report.other, kEnterTrigger);
        }
    }
    m_TriggerReports.clear();
}

void PhysicsManager::ProcessTriggerStays()
{
    for (TriggerStateMap::iterator it = m_TriggerStayStates.begin(); it != m_TriggerStayStates.end(); ++it)
    {
        TriggerStayState& state = it->second;
        if (state.erasePending != 0)
            continue;
        const ShapePair& key = it->first;
        // The key holds the shapes the pair was stored with. If a collider has since lost or
        // replaced its shape, the state is stale and is flagged without any message.
        const bool current = state.trigger != nullptr && state.other != nullptr && state.trigger->m_Shape != nullptr &&
                             state.other->m_Shape != nullptr && state.trigger->m_Shape == key.trigger &&
                             state.other->m_Shape == key.other;
        if (current)
            SendTriggerEvent(state.trigger, state.other, kStayTrigger);
        else
            FlagForErase(state, key, m_TriggerStayErase);
    }
}

void PhysicsManager::ProcessContacts()
{
    // The entries of the two arrays belong together by index. Their order is also the send order,
    // so a record with found and persists sends enter before stay.
    const MessageIdentifier* messages[3] = { &kEnterContact, &kExitContact, &kStayContact };
    const uint32_t events[3] = { PxPairFlag::eNOTIFY_TOUCH_FOUND, PxPairFlag::eNOTIFY_TOUCH_LOST,
                                 PxPairFlag::eNOTIFY_TOUCH_PERSISTS };
    for (size_t i = 0; i < m_ContactReports.size(); ++i)
    {
        for (int e = 0; e < 3; ++e)
        {
            if ((m_ContactReports[i].status & events[e]) == 0)
                continue;
            for (int side = 0; side < 2; ++side)
            {
                // The record is fetched again for each side instead of being held across messages.
                // Both sides share it and differ only in the flipped flag, and the message carries
                // a pointer to it, which is invalid once the list is cleared.
                Collision& collision = m_ContactReports[i];
                collision.flipped = side == 1;
                Rigidbody* body = side == 0 ? collision.bodyA : collision.bodyB;
                Collider* collider = side == 0 ? collision.colliderA : collision.colliderB;
                Orvel::Component* receiver = body != nullptr ? static_cast<Orvel::Component*>(body) : collider;
                MessageData data;
                data.SetData(&collision, MessageData::kCollision);
                SendToComponent(receiver, *messages[e], data);
            }
        }
    }
    m_ContactReports.clear();
}

void PhysicsManager::ProcessJointBreaks()
{
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        const int instanceID = m_BrokenJoints[i];
        Orvel::Joint* joint = ResolveJoint(instanceID);
        // An inactive game object gets no message, but its broken joint is still destroyed below.
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive())
        {
            Vector3f force, torque;
            joint->GetCurrentForces(force, torque);
            MessageData data;
            // Only the length of the force is sent: (3, 4, 0) arrives as 5. The torque is not
            // passed on.
            data.SetData(Magnitude(force));
            joint->GetGameObject().SendMessageAny(kJointBreak, data);
        }
        // The handler may have destroyed it already.
        joint = ResolveJoint(instanceID);
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // Immediate destruction is allowed just for this one call. It is then disabled again
            // whatever the state was before, so callers must expect it to be disabled on return.
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
    m_BrokenJoints.clear();
}

// Call this only when neither map is being iterated. Until it runs, flagged pairs remain in the
// maps but FindLive hides them.
void PhysicsManager::ExecuteDeferredTriggerErase()
{
    ExecuteErase(m_TriggerStayStates, m_TriggerStayErase);
    ExecuteErase(m_TriggerEnterCache, m_TriggerEnterErase);
}

// The erase lists name entries of the maps, so all four are emptied together. No exit messages are
// sent for the dropped pairs.
void PhysicsManager::ClearTriggerStates()
{
    m_TriggerStayStates.clear();
    m_TriggerEnterCache.clear();
    m_TriggerStayErase.clear();
    m_TriggerEnterErase.clear();
}

// ---- trigger-state upkeep --------------------------------------------------------------

namespace
{
// Copies live cached pairs with a matching collider into the stay map, so they get stay messages
// from then on. The cache itself is not changed, which keeps the iteration valid. The key uses the
// current shapes; if one is null, ProcessTriggerStays flags the entry on its next pass.
template<class Match>
void CopyCachedStatesToStay(PhysicsManager& manager, Match matches)
{
    for (PhysicsManager::TriggerStateMap::iterator it = manager.m_TriggerEnterCache.begin();
         it != manager.m_TriggerEnterCache.end(); ++it)
    {
        const TriggerStayState& cached = it->second;
        if (cached.erasePending != 0 || cached.trigger == nullptr || cached.other == nullptr)
            continue;
        if (!matches(cached.trigger) && !matches(cached.other))
            continue;
        const ShapePair key{ cached.trigger->m_Shape, cached.other->m_Shape };
        Revive(manager.m_TriggerStayStates, key, cached.trigger, cached.other);
    }
}

// Ends the matching pairs without an exit message. Entries are only flagged, so the loop's
// iterator stays valid, and the predicate must accept a null collider.
template<class Match>
void FlagMatchingStates(PhysicsManager::TriggerStateMap& states, dynamic_array<ShapePair>& eraseList, Match matches)
{
    for (PhysicsManager::TriggerStateMap::iterator it = states.begin(); it != states.end(); ++it)
    {
        TriggerStayState& state = it->second;
        if (state.erasePending == 0 && (matches(state.trigger) || matches(state.other)))
            FlagForErase(state, it->first, eraseList);
    }
}

/// Whether a (possibly null) collider's body is body.
struct HasBody
{
    const Rigidbody* body;
    // With a null body this would match each collider that has no body, so the callers return on
    // null first.
    bool operator()(const Collider* collider) const { return collider != nullptr && collider->GetRigidbody() == body; }
};

struct IsCollider
{
    const Collider* collider;
    bool operator()(const Collider* candidate) const { return candidate == collider; }
};
}

void PhysicsManager::AddToTriggerStayStatesIfRequired(const Rigidbody* body)
{
    if (body != nullptr)
        CopyCachedStatesToStay(*this, HasBody{ body });
}

void PhysicsManager::AddToTriggerStayStatesIfRequired(const Collider* collider)
{
    if (collider != nullptr)
        CopyCachedStatesToStay(*this, IsCollider{ collider });
}

// Despite the name, pairs in the stay map are flagged as well, because a pair may be in either map
// or in both.
void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body)
{
    if (body == nullptr)
        return;
    FlagMatchingStates(m_TriggerEnterCache, m_TriggerEnterErase, HasBody{ body });
    FlagMatchingStates(m_TriggerStayStates, m_TriggerStayErase, HasBody{ body });
}

void PhysicsManager::RemoveFromTriggerEnterCacheIfRequired(const Collider* collider)
{
    if (collider == nullptr)
        return;
    FlagMatchingStates(m_TriggerEnterCache, m_TriggerEnterErase, IsCollider{ collider });
    FlagMatchingStates(m_TriggerStayStates, m_TriggerStayErase, IsCollider{ collider });
}

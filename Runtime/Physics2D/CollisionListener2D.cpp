/*
 * Merges the solver's contact callbacks, which come per pair of fixtures, into one record per pair
 * of colliders, and turns the records into enter, stay and exit messages. BeginContact, PreSolve
 * and EndContact only update m_Collisions; ReportCollisions then copies what is due into m_Reports
 * and Dispatch sends it. Handlers may call back into the Set and Destroy methods, which therefore
 * edit both containers. Records hold raw collider and rigidbody pointers, so the matching Destroy
 * method must run before such an object goes. The conversion at the end builds the managed
 * Collision2D from the receiver's point of view.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/Physics2DManager.h"

namespace
{
const size_t kInitialBuckets = 32;

// The user data must have been stored as a Collider2D pointer, because the cast from void* adjusts
// nothing. Null is a valid result that the solver callbacks test for.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

// The game object pointer is tested first because the activity check needs an object to ask.
bool IsLive(const Collider2D* collider)
{
    return collider->GetGameObjectPtr() != nullptr && collider->GetGameObject().IsActive() && collider->GetEnabled();
}

// No rigidbody counts as not awake, so a pair in which neither side has one yields no stay
// reports.
bool IsAwakeRigidbody(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && !rigidbody->IsSleeping();
}

/// The body whose motion a collider follows: its rigidbody's, else the ground body.
b2Body* MotionBody(Rigidbody2D* rigidbody)
{
    if (rigidbody != nullptr && rigidbody->GetBody() != nullptr)
        return rigidbody->GetBody();
    return GetPhysicsGroundBody2D();
}

// Adds the spin's share to the linear velocity: with w = 2 and r = (1, 0) the point gains (0, 2).
// The arm r starts at the centre of mass, not at the body's origin. A null body counts as at rest.
b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0f, 0.0f);
    const b2Vec2 r = point - body->GetWorldCenter();
    const float w = body->GetAngularVelocity();
    return body->GetLinearVelocity() + b2Vec2(-w * r.y, w * r.x);
}

// Items are queued as Enter, Stay or Exit; the Set and Destroy methods turn them to None when a
// handler changes one of their objects.
bool ReceivesAnything(const Collision2D& item)
{
    return item.m_ContactMode != Collision2D::kContactNone && item.m_ContactMode != Collision2D::kContactRecreate;
}
}

CollisionListener2D::CollisionListener2D()
    : m_Collisions(kInitialBuckets), m_Reports(kMemPhysics)
{
    // The hash table reserves two keys that no real pair may equal. The null pair can mark empty
    // buckets because BeginContact turns away null colliders.
    m_Collisions.set_empty_key(ColliderPair());
    // The key for erased buckets is filled in by hand: the two-argument constructor orders by
    // instance ID and would have to read it through these invalid pointers. The table needs this
    // key before the first erase.
    ColliderPair deleted;
    deleted.first = deleted.second = reinterpret_cast<Collider2D*>(~(uintptr_t)0);
    m_Collisions.set_deleted_key(deleted);
}

CollisionListener2D::~CollisionListener2D()
{
}

// Starts a record or counts one more touching fixture pair on it. The key is ordered by instance
// ID, so either order of A and B finds the same record, while the record's own fields keep the
// order of the contact that started it.
void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    // A fixture without a collider (made on the solver directly, or left by a
    // collider that went during the step) has no pair to report.
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    Effector2D::BeginContact(contact);
    // Read after the effector has had its turn, so that a change it makes to the contact is
    // recorded.
    const bool enabled = contact->IsEnabled();
    CollisionMap::iterator it = m_Collisions.find(ColliderPair(colliderA, colliderB));
    bool held = false;
    if (it == m_Collisions.end())
    {
        Collision2D zero = {};
        it = m_Collisions.insert(std::make_pair(ColliderPair(colliderA, colliderB), zero)).first;
    }
    else
    {
        Collision2D& existing = it->second;
        existing.m_Enabled = enabled;
        if (existing.m_ContactMode == Collision2D::kContactEnter || existing.m_ContactMode == Collision2D::kContactStay)
        {
            // Colliders with several fixtures can have several contacts at once. Two touching
            // fixture pairs bring the count to 2, and the pair ends only when EndContact has
            // brought it back to 0.
            existing.m_TouchCount += 1;
            return;
        }
        // The pair was touching before its fixtures were re-created. It goes on as Stay with
        // m_EnterReported kept, so handlers see no exit and second enter.
        held = existing.m_ContactMode == Collision2D::kContactRecreate;
    }
    Collision2D& record = it->second;
    record.m_Rigidbody = colliderA->GetAttachedRigidbody(false);
    record.m_OtherRigidbody = colliderB->GetAttachedRigidbody(false);
    record.m_Collider = colliderA;
    record.m_OtherCollider = colliderB;
    record.m_TouchCount = 1;
    record.m_Flipped = false;
    // One sensor fixture is enough to make the pair a trigger; Dispatch picks the message family
    // and the payload by this flag.
    record.m_IsTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    record.m_Enabled = enabled;
    record.m_ContactCount = 0;
    record.m_RelativeVelocity = Vector2f(0.0f, 0.0f);
    if (held)
        record.m_ContactMode = Collision2D::kContactStay;
    else
    {
        // Also reached when a pair ended and touches again before the next report: it starts over
        // as Enter, replacing the pending exit.
        record.m_EnterReported = false;
        record.m_ContactMode = Collision2D::kContactEnter;
    }
}

// Counts a fixture pair off and ends the collider pair with the last one. The record stays in the
// table, since ReportCollisions still has to report and erase it.
void CollisionListener2D::EndContact(b2Contact* contact)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    const bool colliders = colliderA != nullptr && colliderB != nullptr;
    if (colliders)
        Effector2D::EndContact(contact);
    // The solver keeps a contact object while the fixtures' boxes overlap, so the same contact may
    // touch again. Resetting both flags keeps this touch's disabled state out of the next one.
    contact->flags &= ~b2Contact::keepDisabledFlag;
    contact->flags |= b2Contact::enabledFlag;
    if (!colliders)
        return;
    CollisionMap::iterator it = m_Collisions.find(ColliderPair(colliderA, colliderB));
    if (it == m_Collisions.end())
        return;
    Collision2D& record = it->second;
    const int before = record.m_TouchCount;
    record.m_TouchCount -= 1;
    // Only the step from 1 to 0 ends the pair; going from 2 to 1 leaves another fixture pair
    // touching.
    if (before != 1)
        return;
    if (IsLive(colliderA) && IsLive(colliderB))
    {
        // An enter not yet reported becomes EnterExit, so a touch that begins and ends between two
        // reports still gives both messages. Recreate is left alone because it waits for the new
        // fixtures to touch. If either side is no longer live, None makes ReportCollisions drop
        // the record silently.
        if (record.m_ContactMode != Collision2D::kContactNone && record.m_ContactMode != Collision2D::kContactRecreate)
            record.m_ContactMode = record.m_EnterReported ? Collision2D::kContactExit : Collision2D::kContactEnterExit;
    }
    else
        record.m_ContactMode = Collision2D::kContactNone;
}

// Runs before the contact is solved, so the velocities taken here are those from before the
// collision response. With several contacts in a pair, the last call decides the manifold,
// velocity and enabled state.
void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    const bool colliders = colliderA != nullptr && colliderB != nullptr;
    // The solver enables a contact again on each update, so a contact that is to stay disabled
    // must be disabled anew each time. The effector is then not asked.
    if ((contact->flags & b2Contact::keepDisabledFlag) != 0)
        contact->SetEnabled(false);
    else if (colliders)
        Effector2D::PreSolveContact(contact);
    if (!colliders)
        return;
    CollisionMap::iterator it = m_Collisions.find(ColliderPair(colliderA, colliderB));
    if (it == m_Collisions.end())
        return;
    Collision2D& record = it->second;
    record.m_Enabled = contact->IsEnabled();
    const Collision2D::ContactMode mode = record.m_ContactMode;
    // A pair that has ended keeps the manifold and velocity of its last touch for the exit report.
    if (mode != Collision2D::kContactEnter && mode != Collision2D::kContactStay && mode != Collision2D::kContactRecreate)
        return;
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    record.m_ContactCount = contact->GetManifold()->pointCount;
    record.m_WorldManifold.Initialize(contact->GetManifold(), fixtureA->GetBody()->GetTransform(),
                                      fixtureA->GetShape()->m_radius, fixtureB->GetBody()->GetTransform(),
                                      fixtureB->GetShape()->m_radius);
    // The solver calls PreSolve only for touching contacts, so there is at least one point. The
    // velocity is B's minus A's at that point; the conversion flips it for receivers on side A.
    const b2Vec2 point = record.m_WorldManifold.points[0];
    const b2Vec2 relative = PointVelocity(MotionBody(colliderB->GetAttachedRigidbody(false)), point) -
                            PointVelocity(MotionBody(colliderA->GetAttachedRigidbody(false)), point);
    record.m_RelativeVelocity = Vector2f(relative.x, relative.y);
}

// Works in two passes: the table is walked and copies are queued, then the copies are sent. No
// handler thus runs during the walk, and later edits of a record leave the queued copy's data as
// it was.
void CollisionListener2D::ReportCollisions()
{
    // The table's walk visits every bucket, empty ones too: a step without
    // contacts has nothing to report and skips it.
    if (m_Collisions.empty() && m_Reports.empty())
        return;
    for (CollisionMap::iterator it = m_Collisions.begin(); it != m_Collisions.end(); ++it)
    {
        Collision2D& record = it->second;
        switch (record.m_ContactMode)
        {
            case Collision2D::kContactNone:
                // Erasing only marks the bucket with the deleted key, so the iterator can still
                // advance. The record must not be used afterwards.
                m_Collisions.erase(it);
                break;
            case Collision2D::kContactEnter:
                // The queued copy says Enter while the record moves on to Stay, so a later end
                // becomes a plain Exit.
                record.m_EnterReported = true;
                m_Reports.push_back(record);
                record.m_ContactMode = Collision2D::kContactStay;
                break;
            case Collision2D::kContactStay:
                record.m_EnterReported = true;
                // One awake rigidbody is enough; when both sleep, stay messages pause but the
                // record remains.
                if (IsAwakeRigidbody(record.m_Rigidbody) || IsAwakeRigidbody(record.m_OtherRigidbody))
                    m_Reports.push_back(record);
                break;
            case Collision2D::kContactEnterExit:
                // Queues two copies of the record, first as Enter and then as Exit, so Dispatch
                // never meets EnterExit itself.
                record.m_ContactMode = Collision2D::kContactEnter;
                m_Reports.push_back(record);
                record.m_ContactMode = Collision2D::kContactExit;
                m_Reports.push_back(record);
                m_Collisions.erase(it);
                break;
            case Collision2D::kContactExit:
                m_Reports.push_back(record);
                m_Collisions.erase(it);
                break;
            case Collision2D::kContactRecreate:
                // No new fixture took up the touch since the re-creation, so the pair has really
                // ended.
                record.m_ContactMode = Collision2D::kContactExit;
                m_Reports.push_back(record);
                m_Collisions.erase(it);
                break;
        }
    }
    // Handlers may change the modes of later items (through the report list) but add none.
    for (size_t i = 0; i < m_Reports.size(); ++i)
        Dispatch(m_Reports[i]);
    m_Reports.clear_dealloc();
}

// Offers the item to up to four receivers: side A's rigidbody, side A's collider, then the same
// for side B. The message is chosen once, before the first send, so mode changes made by handlers
// can stop later turns but not alter the message.
void CollisionListener2D::Dispatch(Collision2D& item)
{
    const MessageIdentifier* message;
    const Collision2D::ContactMode mode = item.m_ContactMode;
    if (item.m_IsTrigger)
        message = mode == Collision2D::kContactEnter ? &kTriggerEnter2D
                  : mode == Collision2D::kContactExit ? &kTriggerExit2D
                                                       : &kTriggerStay2D;
    else
        message = mode == Collision2D::kContactEnter ? &kCollisionEnter2D
                  : mode == Collision2D::kContactExit ? &kCollisionExit2D
                                                       : &kCollisionStay2D;
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool changeStops = settings != nullptr && settings->m_ChangeStopsCallbacks;

    for (int turn = 0; turn < 4; ++turn)
    {
        // Handlers of earlier turns may have set the item to None; with m_ChangeStopsCallbacks on,
        // the remaining receivers are then left out.
        if (turn > 0 && changeStops && !ReceivesAnything(item))
            return;
        const bool sideA = turn < 2;
        Rigidbody2D* rigidbody = sideA ? item.m_Rigidbody : item.m_OtherRigidbody;
        Collider2D* collider = sideA ? item.m_Collider : item.m_OtherCollider;
        Object* receiver;
        // Messages go to the whole game object, so a collider on its rigidbody's own object is
        // skipped to avoid a second delivery. A collider on a child object gets its own message
        // besides the rigidbody's.
        if (turn % 2 == 0)
            receiver = rigidbody;
        else
            receiver = rigidbody != nullptr && collider != nullptr &&
                               rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr()
                           ? nullptr
                           : collider;
        if (receiver == nullptr)
            continue;
        Orvel::Component* component = static_cast<Orvel::Component*>(receiver);
        if (component->GetGameObjectPtr() == nullptr)
            continue;
        MessageData data;
        if (item.m_IsTrigger)
            data.SetData(sideA ? item.m_OtherCollider : item.m_Collider, ClassTraits_Collider2D::kClassID);
        else
        {
            // Set anew before each send because all receivers share this item. Side A needs the
            // flipped view to see B as the other side.
            item.m_Flipped = sideA;
            data.SetData(&item, MessageData::kCollision2D);
        }
        component->GetGameObject().SendMessageAny(*message, data);
    }
}

// Moves the collider's records to the given mode; with Recreate they wait for BeginContact to
// resume them. Records at None are not revived. Touch counts stay as they are, and queued items
// become None whatever the mode.
void CollisionListener2D::SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode)
{
    for (CollisionMap::iterator it = m_Collisions.begin(); it != m_Collisions.end(); ++it)
    {
        if (it->second.m_ContactMode != Collision2D::kContactNone &&
            (it->first.first == collider || it->first.second == collider))
            it->second.m_ContactMode = mode;
    }
    for (Collision2D& item : m_Reports)
    {
        if (item.m_Collider == collider || item.m_OtherCollider == collider)
            item.m_ContactMode = Collision2D::kContactNone;
    }
}

// Erases the records outright, so no exit will be reported from them. Queued items are only
// marked, not removed, because ReportCollisions may be looping over the queue by index.
void CollisionListener2D::DestroyColliderCollisions(Collider2D* collider)
{
    for (CollisionMap::iterator it = m_Collisions.begin(); it != m_Collisions.end(); ++it)
    {
        if (it->first.first == collider || it->first.second == collider)
            m_Collisions.erase(it);
    }
    for (Collision2D& item : m_Reports)
    {
        if (item.m_Collider == collider || item.m_OtherCollider == collider)
            item.m_ContactMode = Collision2D::kContactNone;
    }
}

// Matches the rigidbodies stored when the touch began, not the ones the colliders are attached to
// now.
void CollisionListener2D::DestroyRigidbodyCollisions(Rigidbody2D* rigidbody)
{
    for (CollisionMap::iterator it = m_Collisions.begin(); it != m_Collisions.end(); ++it)
    {
        if (it->second.m_Rigidbody == rigidbody || it->second.m_OtherRigidbody == rigidbody)
            m_Collisions.erase(it);
    }
    for (Collision2D& item : m_Reports)
    {
        if (item.m_Rigidbody == rigidbody || item.m_OtherRigidbody == rigidbody)
            item.m_ContactMode = Collision2D::kContactNone;
    }
}

// Answers from the record alone. Pairs that have ended, wait for re-creation or are disabled, for
// instance by an effector, do not count as touching.
bool CollisionListener2D::IsTouching(Collider2D* collider, Collider2D* other) const
{
    if (collider == other || collider == nullptr || other == nullptr)
        return false;
    CollisionMap::const_iterator it = m_Collisions.find(ColliderPair(collider, other));
    if (it == m_Collisions.end())
        return false;
    const Collision2D::ContactMode mode = it->second.m_ContactMode;
    return it->second.m_Enabled && (mode == Collision2D::kContactEnter || mode == Collision2D::kContactStay);
}

// Walks the whole table, since records are keyed by pair and not by single collider. The mask is
// tested against the other side's layer: layer 8 needs bit 256.
bool CollisionListener2D::IsTouchingLayers(Collider2D* collider, int layerMask) const
{
    for (CollisionMap::const_iterator it = m_Collisions.begin(); it != m_Collisions.end(); ++it)
    {
        const Collision2D& record = it->second;
        if (!record.m_Enabled ||
            (record.m_ContactMode != Collision2D::kContactEnter && record.m_ContactMode != Collision2D::kContactStay))
            continue;
        Collider2D* other;
        if (it->first.first == collider)
            other = it->first.second;
        else if (it->first.second == collider)
            other = it->first.first;
        else
            continue;
        if (other->GetGameObjectPtr() != nullptr && (layerMask & (1 << other->GetGameObject().GetLayer())) != 0)
            return true;
    }
    return false;
}

// Drops records and queued reports without sending any message.
void CollisionListener2D::Cleanup()
{
    m_Collisions.clear();
    m_Reports.clear_dealloc();
}

namespace
{
/// The managed ContactPoint2D value.
struct ScriptingContactPoint2D
{
    // This layout is copied bytewise into the managed array, so the order and size of the fields
    // must match the managed struct: two vectors and two 8-byte references make 32.
    Vector2f point;
    Vector2f normal;
    MonoObject* collider;
    MonoObject* otherCollider;
};
static_assert(sizeof(ScriptingContactPoint2D) == 32, "ContactPoint2D is 32 bytes");

/// The fields of a managed Collision2D after its object header.
struct ScriptingCollision2D
{
    MonoObject* rigidbody;
    MonoObject* collider;
    MonoArray* contacts;
    Vector2f relativeVelocity;
    bool enabled;
};

const size_t kScriptingObjectHeaderSize = 16;

MonoObject* WrapperFor(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

/// The value with its sign bit flipped (so 0 becomes -0 and NaN stays NaN).
float FlipSign(float value)
{
    // Going through memcpy keeps to the aliasing rules. For 1.5 the bits 0x3FC00000 become
    // 0xBFC00000, which is -1.5.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    bits ^= 0x80000000u;
    memcpy(&value, &bits, sizeof(bits));
    return value;
}
}

// Returns null without a collision, without the managed class or when allocation fails. All data
// is copied, so the managed object does not depend on the queued item afterwards.
MonoObject* ConvertCollision2DToScripting(Collision2D* collision)
{
    if (collision == nullptr)
        return nullptr;
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(classes.collision2D);
    if (object == nullptr)
        return nullptr;

    // The receiver always sees the other side as "collider" and "rigidbody".
    const bool flipped = collision->m_Flipped;
    MonoObject* rigidbody = WrapperFor(flipped ? collision->m_OtherRigidbody : collision->m_Rigidbody);
    MonoObject* collider = WrapperFor(flipped ? collision->m_OtherCollider : collision->m_Collider);
    MonoObject* other = WrapperFor(flipped ? collision->m_Collider : collision->m_OtherCollider);
    Vector2f normal(collision->m_WorldManifold.normal.x, collision->m_WorldManifold.normal.y);
    Vector2f relativeVelocity = collision->m_RelativeVelocity;
    if (flipped)
    {
        // The solver's normal points from A to B. Flipped for a receiver on side A, it points
        // towards the receiver on both sides, and the velocity is always the receiver's relative
        // to the other.
        normal = Vector2f(FlipSign(normal.x), FlipSign(normal.y));
        relativeVelocity = Vector2f(FlipSign(relativeVelocity.x), FlipSign(relativeVelocity.y));
    }

    // Keeps the loop within the manifold's fixed point array; a count of 0 gives an empty array,
    // not null.
    const int contactCount = std::min(std::max(collision->m_ContactCount, 0), (int)b2_maxManifoldPoints);
    MonoArray* contacts = nullptr;
    if (classes.contactPoint2D != nullptr)
    {
        contacts = scripting_array_new(classes.contactPoint2D, sizeof(ScriptingContactPoint2D), (uint32_t)contactCount);
        for (int i = 0; contacts != nullptr && i < contactCount; ++i)
        {
            ScriptingContactPoint2D point;
            point.point = Vector2f(collision->m_WorldManifold.points[i].x, collision->m_WorldManifold.points[i].y);
            point.normal = normal;
            // As in the collision itself, "collider" is the other side and "otherCollider" the
            // receiver's own.
            point.collider = collider;
            point.otherCollider = other;
            memcpy(scripting_array_element_ptr(contacts, i, sizeof(ScriptingContactPoint2D)), &point, sizeof(point));
        }
    }

    const ScriptingCollision2D fields = { rigidbody, collider, contacts, relativeVelocity, collision->m_Enabled };
    // Copies up to and including the flag, 32 + 1 = 33 bytes, and leaves out the struct's tail
    // padding, which would otherwise overwrite whatever follows the flag in the managed object.
    memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &fields,
           offsetof(ScriptingCollision2D, enabled) + sizeof(bool));
    return object;
}

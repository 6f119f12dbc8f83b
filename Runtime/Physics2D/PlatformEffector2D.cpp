/*
 * Decides, when a contact with the platform begins, whether it is disabled for life, loses
 * friction or bounce as a side contact, or stays ordinary. CalculateContactState compares the
 * contact normal with the platform's up and side directions and writes the verdict into the
 * contact's flags, friction and restitution. As that happens once per contact, the setters call
 * RecalculateContacts, which destroys the listed contacts so they can be judged again under the
 * new settings.
 */
#include "Runtime/Physics2D/PlatformEffector2D.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/EffectorForces2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
const float kPlatformMaxSurfaceArc = 360.0f;
const float kPlatformMaxSideArc = 180.0f;
// Arcs are full widths in degrees, while the tests measure from the arc's middle. This factor
// halves and converts in one step: 180 becomes about 1.5708 radians, a quarter turn to either
// side.
const float kPlatformHalfDegreesToRadians = 0.5f * 0.0174532924f;
const float kPlatformEpsilon = 1.1920929e-07f;

/// Disables a contact until it ends: the enabled flag cleared and the lifetime flag set in one write.
void DisablePlatformContactForLife2D(b2Contact* contact)
{
    contact->flags = (contact->flags & ~(uint32)b2Contact::enabledFlag) | (uint32)b2Contact::keepDisabledFlag;
}

// Loaded arcs may be NaN or infinite; these become 0, other values are clamped to [0, high].
float RepairedPlatformArc2D(float arc, float high)
{
    return std::isfinite(arc) ? ClampEffectorValue2D(arc, 0.0f, high) : 0.0f;
}

// The collider must both be marked as used by an effector and resolve to this very platform. A
// null fixture or one without a collider doesn't match.
bool FixtureRoutesToPlatform2D(const b2Fixture* fixture, const Effector2D* platform)
{
    const Collider2D* collider = fixture != nullptr ? static_cast<const Collider2D*>(fixture->GetUserData()) : nullptr;
    return collider != nullptr && collider->GetUsedByEffector() && collider->GetEffector() == platform;
}
}

PlatformEffector2D::PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_UseOneWay(true), m_UseOneWayGrouping(false), m_UseSideFriction(false),
      m_UseSideBounce(false), m_SurfaceArc(180.0f), m_SideArc(1.0f)
{
}

PlatformEffector2D::~PlatformEffector2D() = default;

// The last name in each call is the one Transfer uses, so the two must be changed together.
void PlatformEffector2D::InitializeClass()
{
    RegisterAllowNameConversion("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
    RegisterAllowNameConversion("PlatformEffector2D", "m_SideAngleVariance", "m_SideArc");
}

void PlatformEffector2D::Reset()
{
    Super::Reset();
    m_UseOneWay = true;
    m_UseOneWayGrouping = false;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
    m_SideArc = 1.0f;
}

// Only repairs the values; unlike the setters, it leaves existing contacts as they were judged.
void PlatformEffector2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_SurfaceArc = RepairedPlatformArc2D(m_SurfaceArc, kPlatformMaxSurfaceArc);
    m_SideArc = RepairedPlatformArc2D(m_SideArc, kPlatformMaxSideArc);
}

void PlatformEffector2D::SetUseOneWay(bool use)
{
    m_UseOneWay = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetUseOneWayGrouping(bool use)
{
    m_UseOneWayGrouping = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetUseSideFriction(bool use)
{
    m_UseSideFriction = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetUseSideBounce(bool use)
{
    m_UseSideBounce = use;
    RecalculateContacts();
}

void PlatformEffector2D::SetSurfaceArc(float arc)
{
    m_SurfaceArc = ClampEffectorValue2D(arc, 0.0f, kPlatformMaxSurfaceArc);
    RecalculateContacts();
}

void PlatformEffector2D::SetSideArc(float arc)
{
    m_SideArc = ClampEffectorValue2D(arc, 0.0f, kPlatformMaxSideArc);
    RecalculateContacts();
}

// Looks through the other body's contacts for one with this platform that is already disabled for
// life, and gives the new contact the same fate. Only the new contact is changed: one judged
// ordinary earlier stays so even if a later one is disabled.
void PlatformEffector2D::GroupOneWayContact(EffectorContact& record)
{
    if (record.otherBody == nullptr)
        return;
    for (b2ContactLink* link = record.otherBody->GetContactList(); link != nullptr; link = link->next)
    {
        const b2Contact* contact = link->contact;
        if ((contact->flags & b2Contact::keepDisabledFlag) == 0)
            continue;
        if (FixtureRoutesToPlatform2D(contact->fixtureA, this) || FixtureRoutesToPlatform2D(contact->fixtureB, this))
        {
            DisablePlatformContactForLife2D(record.contact);
            return;
        }
    }
}

void PlatformEffector2D::CalculateContactState(EffectorContact& record)
{
    b2Contact* contact = record.contact;
    // With one-way off and both side effects kept, no rule below could change the contact.
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    if (m_UseOneWayGrouping)
        GroupOneWayContact(record);
    // Set by the grouping above or by an earlier verdict; either way the decision is final.
    if ((contact->flags & b2Contact::keepDisabledFlag) != 0)
        return;
    // An empty arc accepts no direction. Deciding this before the normal is read also covers
    // contacts that have none.
    if (m_UseOneWay && m_SurfaceArc < kPlatformEpsilon)
    {
        DisablePlatformContactForLife2D(contact);
        return;
    }

    // A contact without manifold points (a trigger pair) has no normal to judge.
    b2WorldManifold worldManifold;
    b2Vec2 normal;
    if (!EffectorContactNormal2D(record, worldManifold, normal))
        return;
    Vector3f up(0.0f, 1.0f, 0.0f);
    if (record.effectorCollider != nullptr && record.effectorCollider->GetGameObjectPtr() != nullptr)
        up = record.effectorCollider->GetGameObject().GetComponentTransform().TransformVector(up);
    // Angle of the platform's up direction, measured from world up. The sine and cosine then give
    // a unit up vector (sin theta, cos theta), so the transform's scale doesn't affect the tests.
    const float theta = std::atan2(up.x, up.y);
    const float s = std::sin(-theta);
    const float c = std::cos(theta);

    // The right side is the cosine of the angle between normal and up. With an arc of 180 the
    // limit is about 0, so a normal 120 degrees from up gives -0.5 and the contact is disabled,
    // while one 60 degrees away gives 0.5 and passes.
    if (m_UseOneWay && std::cos(m_SurfaceArc * kPlatformHalfDegreesToRadians) > c * normal.y - s * normal.x)
    {
        DisablePlatformContactForLife2D(contact);
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // The normal's component along the platform's right direction, near 1 or -1 on its sides. The
    // default side arc of 1 sets the limit at cos(0.5 degrees), about 0.99996, so only almost
    // exactly sideways normals count.
    const float along = c * normal.x + s * normal.y;
    const float side = std::cos(m_SideArc * kPlatformHalfDegreesToRadians);
    if (along < -side || along > side)
    {
        if (!m_UseSideFriction)
            contact->friction = 0.0f;
        if (!m_UseSideBounce)
            contact->restitution = 0.0f;
    }
    else
    {
        contact->ResetFriction();
        contact->ResetRestitution();
    }
}

// The pointers are copied first, so the destroying loop doesn't walk m_EffectorContacts while
// contacts are ending. Without a world only the base class's step runs.
void PlatformEffector2D::RecalculateContacts()
{
    dynamic_array<b2Contact*> contacts(kMemTempAlloc);
    contacts.reserve(m_EffectorContacts.size());
    for (const EffectorContact& record : m_EffectorContacts)
        contacts.push_back(record.contact);
    if (b2World* world = GetPhysicsWorld2D())
    {
        for (b2Contact* contact : contacts)
            world->contactManager.Destroy(contact);
    }
    Super::RecalculateContacts();
}

// Order and alignment are part of the binary layout: each pair of bools is padded before the float
// that follows.
template<class TransferFunction>
void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
    transfer.Transfer(m_SideArc, "m_SideArc");
}

IMPLEMENT_OBJECT_CLASS(PlatformEffector2D, PlatformEffector2D)
IMPLEMENT_OBJECT_SERIALIZE(PlatformEffector2D)

/*
 * Routes solver contacts to the effectors of the colliders involved and decides which colliders an
 * effector accepts. The static entry points read both colliders from the contact and call the
 * effector on each side that has one, which builds a record seen from its own side. Effectors that
 * use contact updates keep these records in m_EffectorContacts from begin to end of the contact.
 * Changing the mask settings, or loading in certain modes, recalculates the contacts of the game
 * object's colliders and wakes the bodies in the kept records.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"

namespace
{
Collider2D* EffectorSideCollider(b2Fixture* fixture)
{
    return fixture != nullptr ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

/// Builds the record of one side; false when the collider routes nothing to an effector.
bool BuildEffectorContactRecord(bool isFixtureB, Collider2D* collider, Collider2D* other, b2Contact* contact,
                                Effector2D::EffectorContact& record)
{
    // This check comes before the record is filled, so on false its fields are not set and callers
    // must not use it.
    if (!collider->GetUsedByEffector() || collider->GetEffector() == nullptr)
        return false;
    record.effectorBody = collider->GetAttachedBody();
    record.effectorCollider = collider;
    record.otherBody = other->GetAttachedBody();
    record.otherCollider = other;
    if (!isFixtureB)
    {
        record.effectorFixture = contact->GetFixtureA();
        record.effectorChildIndex = contact->GetChildIndexA();
        record.otherFixture = contact->GetFixtureB();
        record.otherChildIndex = contact->GetChildIndexB();
    }
    else
    {
        record.effectorFixture = contact->GetFixtureB();
        record.effectorChildIndex = contact->GetChildIndexB();
        record.otherFixture = contact->GetFixtureA();
        record.otherChildIndex = contact->GetChildIndexA();
    }
    record.contact = contact;
    // This keeps the original fixture order, which the swapped fields above no longer show; a
    // callback needs it to read data the solver stores from A to B, such as the manifold normal.
    record.effectorIsFixtureA = !isFixtureB;
    return true;
}
}

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_EffectorContacts(kMemPhysics2D), m_UseColliderMask(true), m_ColliderMask(0xFFFFFFFFu),
      m_EffectorNode(this)
{
}

Effector2D::~Effector2D()
{
    // The node must be out of the manager's list before this object's memory goes.
    m_EffectorNode.RemoveFromList();
}

void Effector2D::Reset()
{
    Super::Reset();
    m_UseColliderMask = true;
    m_ColliderMask = BitField(0xFFFFFFFFu);
}

void Effector2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loads in other modes leave the existing contacts as they are.
    if (mode == kDefaultAwakeFromLoad || (mode & 0x04) != 0 || (mode & 0x10) != 0)
        RecalculateContacts();
}

void Effector2D::MainThreadCleanup()
{
    m_EffectorNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void Effector2D::AddToManager()
{
    // AddToManager and RemoveFromManager ask the same question, so UseContactUpdate has to give
    // the same answer for both calls; if it turned false in between, the removal would be skipped.
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddEffectorUpdates(this);
}

void Effector2D::RemoveFromManager()
{
    if (!UseContactUpdate())
        return;
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveEffectorUpdates(this);
}

void Effector2D::ProcessBeginContact(bool isFixtureB, Collider2D* collider, Collider2D* other, b2Contact* contact)
{
    EffectorContact record;
    if (!BuildEffectorContactRecord(isFixtureB, collider, other, contact, record))
        return;
    // The record is kept even while the effector is disabled, so the list still matches the
    // touching pairs when it is enabled later. Only the callback depends on the enabled state.
    if (UseContactUpdate())
        m_EffectorContacts.push_back(record);
    if (GetEnabled())
        BeginContactCallback(record);
}

void Effector2D::ProcessPreSolveContact(bool isFixtureB, Collider2D* collider, Collider2D* other, b2Contact* contact)
{
    EffectorContact record;
    if (!BuildEffectorContactRecord(isFixtureB, collider, other, contact, record))
        return;
    // The record is a local built for this call and is not added to the list.
    if (GetEnabled())
        PreSolveContactCallback(record);
}

void Effector2D::ProcessEndContact(Collider2D* /*collider*/, b2Contact* contact)
{
    // There is no test of the enabled state, since a stale record would hold a pointer to a
    // contact that has ended. If none was kept, nothing happens.
    RemoveContact(contact);
}

void Effector2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = EffectorSideCollider(contact->GetFixtureA());
    Collider2D* b = EffectorSideCollider(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    if (a->GetUsedByEffector() && a->GetEffector() != nullptr)
        a->GetEffector()->ProcessBeginContact(false, a, b, contact);
    // Both sides are served independently, so two effectors can act on one contact, each seeing
    // itself as the effector side.
    if (b->GetUsedByEffector() && b->GetEffector() != nullptr)
        b->GetEffector()->ProcessBeginContact(true, b, a, contact);
}

void Effector2D::PreSolveContact(b2Contact* contact)
{
    Collider2D* a = EffectorSideCollider(contact->GetFixtureA());
    Collider2D* b = EffectorSideCollider(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    if (a->GetUsedByEffector() && a->GetEffector() != nullptr)
        a->GetEffector()->ProcessPreSolveContact(false, a, b, contact);
    if (b->GetUsedByEffector() && b->GetEffector() != nullptr)
        b->GetEffector()->ProcessPreSolveContact(true, b, a, contact);
}

void Effector2D::EndContact(b2Contact* contact)
{
    // Whatever the collider's flag says now: the flag may have changed since the contact began.
    Collider2D* a = EffectorSideCollider(contact->GetFixtureA());
    Collider2D* b = EffectorSideCollider(contact->GetFixtureB());
    if (a != nullptr && a->GetEffector() != nullptr)
        a->GetEffector()->ProcessEndContact(a, contact);
    if (b != nullptr && b->GetEffector() != nullptr)
        b->GetEffector()->ProcessEndContact(b, contact);
}

bool Effector2D::ProcessCheckEffectorColliderMask(Collider2D* collider, Collider2D* other)
{
    // A collider not routed to an effector sets no condition of its own.
    if (!collider->GetUsedByEffector())
        return true;
    Effector2D* effector = collider->GetEffector();
    // A collider marked for an effector but lacking one is refused, as is one whose effector
    // ignores contacts.
    if (effector == nullptr || effector->IgnoreContacts())
        return false;
    const int layer = other->GetGameObjectPtr() != nullptr ? other->GetGameObject().GetLayer() : 0;
    // The other collider's layer picks one bit: layer 8 tests 256, so a mask of 256 accepts layer
    // 8 alone. The modulo keeps the shift below 32, as a larger one would be undefined.
    if ((effector->m_ColliderMask.m_Bits & (1u << ((unsigned)layer % 32u))) == 0)
        return false;
    b2Body* body = other->GetAttachedBody();
    // A collider attached to a static body is refused even when its layer is in the mask; one
    // without a body passes.
    return body == nullptr || body->GetType() != b2_staticBody;
}

bool Effector2D::CheckEffectorColliderMask(Collider2D* a, Collider2D* b)
{
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // Each collider is checked as the effector side in turn, and one refusal is enough to reject
    // the pair.
    return ProcessCheckEffectorColliderMask(a, b) && ProcessCheckEffectorColliderMask(b, a);
}

void Effector2D::RemoveContact(b2Contact* contact)
{
    for (size_t i = 0; i < m_EffectorContacts.size(); ++i)
    {
        if (m_EffectorContacts[i].contact == contact)
        {
            // One record goes per call, and returning at once avoids using the index on the
            // shifted list. If both sides share one effector, EndContact calls twice and so
            // removes both records.
            m_EffectorContacts.erase(m_EffectorContacts.begin() + i);
            return;
        }
    }
}

void Effector2D::WakeAllContacts()
{
    for (EffectorContact& record : m_EffectorContacts)
    {
        if (record.otherBody != nullptr)
            record.otherBody->SetAwake(true);
    }
}

void Effector2D::RecalculateContacts()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    const Orvel::GameObject& go = GetGameObject();
    // The colliders are gathered first, so the component list is not being walked while contacts
    // are recalculated.
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->IsDerivedFrom(ClassTraits_Collider2D::kClassID))
            colliders.push_back(static_cast<Collider2D*>(component));
    }
    for (Collider2D* collider : colliders)
    {
        // Colliders that are disabled, not routed to the effector or without shapes have no
        // effector contacts to work out again.
        if (collider->GetEnabled() && collider->GetUsedByEffector() && collider->GetShapeCount() > 0)
            collider->RecalculateContacts();
    }
    // Box2D skips contacts between sleeping bodies, so the touching bodies are woken for the new
    // settings to act on them.
    if (!colliders.empty())
        WakeAllContacts();
}

void Effector2D::SetUseColliderMask(bool use)
{
    m_UseColliderMask = use;
    // The new setting has to be stored first, because the contacts are then filtered again with
    // it.
    RecalculateContacts();
}

void Effector2D::SetColliderMask(int mask)
{
    m_ColliderMask = BitField((uint32_t)mask);
    RecalculateContacts();
}

template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    // The padding after the flag is part of the stored layout, so the field order and this call
    // must stay together.
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}

IMPLEMENT_OBJECT_CLASS(Effector2D, Effector2D)
IMPLEMENT_OBJECT_SERIALIZE(Effector2D)

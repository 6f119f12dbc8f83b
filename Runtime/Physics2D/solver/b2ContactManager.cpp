/*
 * Keeps the set of contacts in step with the broad phase. FindNewContacts has the broad phase call
 * AddPair for new proxy pairs, which creates a contact and links it into the world's list and both
 * bodies' lists. Collide walks the world's list, updates active pairs whose boxes still overlap
 * and destroys those that fail a filter or have drifted apart. Destroy undoes all three links
 * before the memory is freed, so the lists and contactCount stay in agreement.
 */
#include "Runtime/Physics2D/solver/b2ContactManager.h"

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();

    // A shared non-zero group decides alone, whatever the masks say: positive collides, negative
    // does not.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;

    // Both directions must match. Category 2 with mask 4 against category 4 with mask 1 fails: 4 &
    // 4 is non-zero, but 2 & 1 is 0.
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactManager::b2ContactManager()
{
    contactList = nullptr;
    contactCount = 0;
    contactFilter = &b2_defaultFilter;
    contactListener = &b2_defaultListener;
    // Has to be set before the first pair arrives, since AddPair allocates from it.
    allocator = nullptr;
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->fixtureA;
    b2Fixture* fixtureB = c->fixtureB;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    // Reported while the contact is still linked and its memory valid.
    if (contactListener && c->IsTouching())
        contactListener->EndContact(c);

    // Remove from the world's list.
    if (c->prev)
        c->prev->next = c->next;
    if (c->next)
        c->next->prev = c->prev;
    if (c == contactList)
        contactList = c->next;

    // Remove from body A.
    if (c->linkA.prev)
        c->linkA.prev->next = c->linkA.next;
    if (c->linkA.next)
        c->linkA.next->prev = c->linkA.prev;
    if (&c->linkA == bodyA->contactList)
        bodyA->contactList = c->linkA.next;

    // Remove from body B.
    if (c->linkB.prev)
        c->linkB.prev->next = c->linkB.next;
    if (c->linkB.next)
        c->linkB.next->prev = c->linkB.prev;
    if (&c->linkB == bodyB->contactList)
        bodyB->contactList = c->linkB.next;

    b2Contact::Destroy(c, allocator);
    --contactCount;
}

void b2ContactManager::Collide(bool flaggedOnly)
{
    b2Contact* c = contactList;
    while (c)
    {
        // The tests below use this copy, so a contact still counts as new in the pass that clears
        // its newFlag.
        uint32 flags = c->flags;
        c->flags &= ~b2Contact::newFlag;

        if (flaggedOnly && (flags & (b2Contact::newFlag | b2Contact::filterFlag)) == 0)
        {
            c = c->next;
            continue;
        }

        b2Fixture* fixtureA = c->fixtureA;
        b2Fixture* fixtureB = c->fixtureB;
        int32 indexA = c->indexA;
        int32 indexB = c->indexB;
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();

        if (flags & b2Contact::filterFlag)
        {
            if (bodyB->ShouldCollide(bodyA) == false)
            {
                // The next pointer must be read before Destroy frees the contact.
                b2Contact* cNuke = c;
                c = cNuke->next;
                Destroy(cNuke);
                continue;
            }
            if (contactFilter && contactFilter->ShouldCollide(fixtureA, fixtureB) == false)
            {
                b2Contact* cNuke = c;
                c = cNuke->next;
                Destroy(cNuke);
                continue;
            }
            // Cleared once both filters have passed, so the contact is not filtered again until it
            // is flagged anew.
            c->flags &= ~b2Contact::filterFlag;
        }

        // A static body counts as inactive even when awake. This comes after filtering, so a
        // sleeping pair can still be removed by a filter change.
        bool activeA = bodyA->IsAwake() && bodyA->type != b2_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->type != b2_staticBody;

        // A resting pair keeps its contact and its state.
        if (activeA == false && activeB == false)
        {
            c = c->next;
            continue;
        }

        int32 proxyIdA = fixtureA->proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->proxies[indexB].proxyId;
        // The broad-phase boxes, and not the shapes, decide how long a contact lives; it may exist
        // without touching.
        if (broadPhase.TestOverlap(proxyIdA, proxyIdB) == false)
        {
            b2Contact* cNuke = c;
            c = cNuke->next;
            Destroy(cNuke);
            continue;
        }

        c->Update(contactListener);
        c = c->next;
    }
}

void b2ContactManager::FindNewContacts()
{
    broadPhase.UpdatePairs(this);
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    b2ChildProxy* proxyA = (b2ChildProxy*)proxyUserDataA;
    b2ChildProxy* proxyB = (b2ChildProxy*)proxyUserDataB;

    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    int32 indexA = proxyA->childIndex;
    int32 indexB = proxyB->childIndex;

    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
        return;

    // Does a contact already exist?
    for (b2ContactLink* edge = bodyB->contactList; edge; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        b2Fixture* fA = edge->contact->fixtureA;
        b2Fixture* fB = edge->contact->fixtureB;
        int32 iA = edge->contact->indexA;
        int32 iB = edge->contact->indexB;
        // Create may have swapped the fixtures of the existing contact, so both orders are
        // compared, each index along with its fixture.
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }

    if (bodyB->ShouldCollide(bodyA) == false)
        return;

    if (contactFilter && contactFilter->ShouldCollide(fixtureA, fixtureB) == false)
        return;

    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, allocator);
    if (c == nullptr)
        return;

    // Lets a flaggedOnly pass of Collide pick up this contact.
    c->flags |= b2Contact::newFlag;

    // The factory may have swapped the fixtures.
    fixtureA = c->fixtureA;
    fixtureB = c->fixtureB;
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();

    c->prev = nullptr;
    c->next = contactList;
    if (contactList != nullptr)
        contactList->prev = c;
    contactList = c;

    // Each link sits in the list of its own body and names the body at the other end; the
    // duplicate search above relies on that.
    c->linkA.contact = c;
    c->linkA.other = bodyB;
    c->linkA.prev = nullptr;
    c->linkA.next = bodyA->contactList;
    if (bodyA->contactList != nullptr)
        bodyA->contactList->prev = &c->linkA;
    bodyA->contactList = &c->linkA;

    c->linkB.contact = c;
    c->linkB.other = bodyA;
    c->linkB.prev = nullptr;
    c->linkB.next = bodyB->contactList;
    if (bodyB->contactList != nullptr)
        bodyB->contactList->prev = &c->linkB;
    bodyB->contactList = &c->linkB;

    if (fixtureA->IsSensor() == false && fixtureB->IsSensor() == false)
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }

    ++contactCount;
}

#pragma once

#include "Runtime/Physics2D/solver/b2BroadPhase.h"

class b2Contact;
class b2ContactFilter;
class b2ContactListener;
class b2BlockAllocator;

/// Owns the broad phase and the world's contacts: creates contacts for new
/// proxy pairs, filters, updates and destroys them.
class b2ContactManager
{
public:
    b2ContactManager();

    b2ContactManager(const b2ContactManager&) = delete;
    b2ContactManager& operator=(const b2ContactManager&) = delete;

    /// Broad-phase callback: creates the contact of a new pair when allowed.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);
    /// Creates the contacts of the new proxy pairs.
    void FindNewContacts();
    /// Reports EndContact for a touching contact, unlinks and frees it.
    void Destroy(b2Contact* contact);
    /// Filters, tests and updates the contacts; flaggedOnly limits the pass to
    /// new and re-filtered contacts.
    void Collide(bool flaggedOnly);

    b2BroadPhase broadPhase;
    b2Contact* contactList;
    int32 contactCount;
    b2ContactFilter* contactFilter;
    b2ContactListener* contactListener;
    b2BlockAllocator* allocator;
};

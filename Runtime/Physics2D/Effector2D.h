#pragma once

// The base of the 2D effectors as far as the simulation step and the contact
// filter need it: the current effector contacts, the per-step callback, the
// collider mask and the contact hooks of the collision listener. The effector
// kinds come with the effector components.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class b2Contact;
class Collider2D;

/// Class 248 (abstract).
class Effector2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
public:
    Effector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Effector2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// Joins or leaves the manager's effector list when the effector works on its contacts each step.
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Whether the effector needs ContactUpdateCallback each fixed step.
    virtual bool UseContactUpdate() const { return false; }
    /// The per-step work on the current contacts.
    virtual void ContactUpdateCallback(float /*fixedDeltaTime*/) {}
    /// Whether the effector takes no contacts at all.
    virtual bool IgnoreContacts() const { return false; }

    /// Bookkeeping of a contact that starts or stops touching (the effector kinds keep none yet).
    static void BeginContact(b2Contact*) {}
    static void EndContact(b2Contact*) {}
    /// May disable a contact for this step (no effector kind does yet).
    static void PreSolveContact(b2Contact*) {}
    /// Whether two colliders, one or both used by an effector, may touch by
    /// the effectors' collider masks.
    static bool CheckEffectorColliderMask(Collider2D* a, Collider2D* b);

    bool m_UseColliderMask;
    int m_ColliderMask;
    dynamic_array<b2Contact*> m_EffectorContacts;
    ListNode<Effector2D> m_EffectorNode;
};

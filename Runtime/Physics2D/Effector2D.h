#pragma once

// The base of the 2D effectors as far as the simulation step needs it: the
// current effector contacts and the per-step callback. The effector kinds come
// with the effector components.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class b2Contact;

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

    bool m_UseColliderMask;
    dynamic_array<b2Contact*> m_EffectorContacts;
    ListNode<Effector2D> m_EffectorNode;
};

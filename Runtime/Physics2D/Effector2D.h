#pragma once

// The base of the 2D effectors: the link between an effector's colliders and
// the contacts they take part in, the records of the current contacts, the
// per-step update list of the 2D physics manager, the collider-mask rule of
// the contact filter and the random generator of the variation settings.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

/// Where an effector takes a point of a body: its rigid body or the collider.
enum EffectorSelection2D
{
    kEffectorSelectionRigidbody2D = 0,
    kEffectorSelectionCollider2D = 1
};

/// How a point effector's force falls off with distance.
enum EffectorForceMode2D
{
    kEffectorForceModeConstant2D = 0,
    kEffectorForceModeInverseLinear2D = 1,
    kEffectorForceModeInverseSquared2D = 2
};

/// Class 248 (abstract).
class Effector2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Effector2D, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// One touching fixture pair between one of the effector's colliders and another collider.
    struct EffectorContact
    {
        b2Body* effectorBody;
        Collider2D* effectorCollider;
        b2Fixture* effectorFixture;
        int32_t effectorChildIndex;
        b2Body* otherBody;
        Collider2D* otherCollider;
        b2Fixture* otherFixture;
        int32_t otherChildIndex;
        b2Contact* contact;
        bool effectorIsFixtureA;
    };

    /// The xorshift generator of the variation settings (seed 0), never reseeded.
    using Rand = ::Rand;

    Effector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Effector2D() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    /// Joins or leaves the manager's effector list when the effector works on its contacts each step.
    void AddToManager() override;
    void RemoveFromManager() override;

    // What each effector kind answers.
    virtual void BeginContactCallback(EffectorContact& contact) = 0;
    virtual void PreSolveContactCallback(EffectorContact& contact) = 0;
    /// The per-step work on the current contacts.
    virtual void ContactUpdateCallback(float fixedDeltaTime) = 0;
    /// Whether the effector keeps records and needs ContactUpdateCallback each fixed step.
    virtual bool UseContactUpdate() const = 0;
    /// Whether the effector takes no contacts at all.
    virtual bool IgnoreContacts() const { return false; }
    virtual bool RequiresCollider() const { return true; }
    virtual bool DesignedForTrigger() const = 0;
    virtual bool DesignedForNonTrigger() const = 0;
    /// Re-filters the contacts of the game object's colliders used by the effector.
    virtual void RecalculateContacts();

    /// The listener's calls for a contact that begins, is about to be solved, or ends.
    static void BeginContact(b2Contact* contact);
    static void PreSolveContact(b2Contact* contact);
    static void EndContact(b2Contact* contact);
    /// Whether two colliders, one or both used by an effector, may touch by
    /// the effectors' collider masks.
    static bool CheckEffectorColliderMask(Collider2D* a, Collider2D* b);

    /// The steps of the statics for one side of the contact.
    void ProcessBeginContact(bool isFixtureB, Collider2D* collider, Collider2D* other, b2Contact* contact);
    void ProcessPreSolveContact(bool isFixtureB, Collider2D* collider, Collider2D* other, b2Contact* contact);
    void ProcessEndContact(Collider2D* collider, b2Contact* contact);
    /// The mask rule for one side: true when the collider is not used by an effector.
    static bool ProcessCheckEffectorColliderMask(Collider2D* collider, Collider2D* other);

    /// Removes the first record of the contact, keeping the order of the rest.
    void RemoveContact(b2Contact* contact);
    /// Wakes the other body of every record.
    void WakeAllContacts();

    bool GetUseColliderMask() const { return m_UseColliderMask; }
    void SetUseColliderMask(bool use);
    int GetColliderMask() const { return (int)m_ColliderMask.m_Bits; }
    void SetColliderMask(int mask);

    dynamic_array<EffectorContact> m_EffectorContacts;
    bool m_UseColliderMask;
    BitField m_ColliderMask;
    ListNode<Effector2D> m_EffectorNode;
};

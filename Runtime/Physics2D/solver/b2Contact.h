#pragma once

#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Shape.h"

class b2Body;
class b2Contact;
class b2BlockAllocator;
class b2ContactListener;

typedef b2Contact* b2ContactCreateFcn(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                                      b2BlockAllocator* allocator);
typedef void b2ContactDestroyFcn(b2Contact* contact, b2BlockAllocator* allocator);

/// One entry of the contact class table.
struct b2ContactRegister
{
    b2ContactCreateFcn* createFcn;
    b2ContactDestroyFcn* destroyFcn;
    /// True when the entry's shape order is the class's own order.
    bool primary;
};

/// One end of a contact in a body's contact list.
struct b2ContactLink
{
    b2Body* other;
    b2Contact* contact;
    b2ContactLink* prev;
    b2ContactLink* next;
};

/// Mixed friction: the geometric mean.
inline float b2MixFriction(float friction1, float friction2)
{
    return b2Sqrt(friction1 * friction2);
}

/// Mixed restitution: the larger.
inline float b2MixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

/// The pair of two fixture children whose fat boxes overlap.
class b2Contact
{
public:
    enum
    {
        islandFlag = 0x0001,
        touchingFlag = 0x0002,
        enabledFlag = 0x0004,
        filterFlag = 0x0008,
        toiFlag = 0x0020,
        keepDisabledFlag = 0x0040,
        newFlag = 0x0080
    };

    /// Fills the manifold for the two shapes at the given body transforms.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() {}

    b2Manifold* GetManifold() { return &manifold; }
    const b2Manifold* GetManifold() const { return &manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (flags & touchingFlag) != 0; }
    bool IsEnabled() const { return (flags & enabledFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            flags |= enabledFlag;
        else
            flags &= ~enabledFlag;
    }
    void FlagForFiltering() { flags |= filterFlag; }
    b2Contact* GetNext() { return next; }
    b2Fixture* GetFixtureA() { return fixtureA; }
    b2Fixture* GetFixtureB() { return fixtureB; }
    int32 GetChildIndexA() const { return indexA; }
    int32 GetChildIndexB() const { return indexB; }
    void ResetFriction() { friction = b2MixFriction(fixtureA->friction, fixtureB->friction); }
    void ResetRestitution() { restitution = b2MixRestitution(fixtureA->restitution, fixtureB->restitution); }

    static void AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type type1,
                        b2Shape::Type type2);
    static void InitializeRegisters();
    /// The contact of the pair, or null for an unsupported pair of shape types.
    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);

    /// Re-evaluates the manifold and reports begin, end and pre-solve events.
    void Update(b2ContactListener* listener);

    static b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
    static bool s_initialized;

    uint32 flags;
    b2Contact* prev;
    b2Contact* next;
    b2ContactLink linkA;
    b2ContactLink linkB;
    b2Fixture* fixtureA;
    b2Fixture* fixtureB;
    int32 indexA;
    int32 indexB;
    b2Manifold manifold;
    int32 toiCount;
    float toi;
    float friction;
    float restitution;
    float tangentSpeed;

protected:
    b2Contact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB);
};

// The concrete contact classes, one per supported pair of shape types.
#define B2_DECLARE_CONTACT(Name)                                                                                  \
    class Name : public b2Contact                                                                                 \
    {                                                                                                             \
    public:                                                                                                       \
        Name(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB);                               \
        static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,            \
                                 b2BlockAllocator* allocator);                                                    \
        static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);                                    \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;             \
    };

B2_DECLARE_CONTACT(b2CircleContact)
B2_DECLARE_CONTACT(b2PolygonAndCircleContact)
B2_DECLARE_CONTACT(b2PolygonContact)
B2_DECLARE_CONTACT(b2EdgeAndCircleContact)
B2_DECLARE_CONTACT(b2EdgeAndPolygonContact)
B2_DECLARE_CONTACT(b2ChainAndCircleContact)
B2_DECLARE_CONTACT(b2ChainAndPolygonContact)

#undef B2_DECLARE_CONTACT

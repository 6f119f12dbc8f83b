/*
 * Builds, refreshes and frees the contact between two fixture children, choosing the concrete
 * class from a table indexed by both shape types. Create fills the table on first use and swaps
 * fixtures that arrive in the reverse of the class's order, so each Evaluate can cast its shapes
 * without a check. Update runs Evaluate at the current body transforms, carries impulses over from
 * the previous manifold and tells the listener what changed. Destroy finds the free function
 * through the same table, so a fixture's shape type has to stay the same while its contact lives.
 */
#include "Runtime/Physics2D/solver/b2Contact.h"

#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

// Static storage starts out zeroed, so an entry that AddType has not written holds a null
// createFcn, which Create reads as an unsupported pair.
b2ContactRegister b2Contact::s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool b2Contact::s_initialized = false;

// Every contact class has the same size: one block class serves them all.
#define B2_DEFINE_CONTACT_FACTORY(Name)                                                                          \
    b2Contact* Name::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,                \
                            b2BlockAllocator* allocator)                                                         \
    {                                                                                                            \
        static_assert(sizeof(Name) == sizeof(b2Contact), "contact classes add no fields");                       \
        void* memory = allocator->Allocate(sizeof(Name));                                                        \
        return new (memory) Name(fixtureA, indexA, fixtureB, indexB);                                            \
    }                                                                                                            \
    void Name::Destroy(b2Contact* contact, b2BlockAllocator* allocator)                                          \
    {                                                                                                            \
        ((Name*)contact)->~Name();                                                                               \
        allocator->Free(contact, sizeof(Name));                                                                  \
    }

// Create uses placement new in a block from the allocator, so Destroy has to call the destructor
// by hand and then free the block with the size it was allocated with.
B2_DEFINE_CONTACT_FACTORY(b2CircleContact)
B2_DEFINE_CONTACT_FACTORY(b2PolygonAndCircleContact)
B2_DEFINE_CONTACT_FACTORY(b2PolygonContact)
B2_DEFINE_CONTACT_FACTORY(b2EdgeAndCircleContact)
B2_DEFINE_CONTACT_FACTORY(b2EdgeAndPolygonContact)
B2_DEFINE_CONTACT_FACTORY(b2ChainAndCircleContact)
B2_DEFINE_CONTACT_FACTORY(b2ChainAndPolygonContact)

#undef B2_DEFINE_CONTACT_FACTORY

b2CircleContact::b2CircleContact(b2Fixture* fixtureA, int32, b2Fixture* fixtureB, int32)
    : b2Contact(fixtureA, 0, fixtureB, 0)
{
    // Evaluate casts the shapes unchecked, so the types are verified here, once per contact.
    b2Assert(fixtureA->GetType() == b2Shape::e_circle && fixtureB->GetType() == b2Shape::e_circle);
}

void b2CircleContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideCircles(m, (b2CircleShape*)fixtureA->shape, xfA, (b2CircleShape*)fixtureB->shape, xfB);
}

// Both child indices are dropped and stored as 0: a polygon and a circle each have a single child,
// and AddPair compares the stored indices with those of the proxies.
b2PolygonAndCircleContact::b2PolygonAndCircleContact(b2Fixture* fixtureA, int32, b2Fixture* fixtureB, int32)
    : b2Contact(fixtureA, 0, fixtureB, 0)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_polygon && fixtureB->GetType() == b2Shape::e_circle);
}

void b2PolygonAndCircleContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygonAndCircle(m, (b2PolygonShape*)fixtureA->shape, xfA, (b2CircleShape*)fixtureB->shape, xfB);
}

b2PolygonContact::b2PolygonContact(b2Fixture* fixtureA, int32, b2Fixture* fixtureB, int32)
    : b2Contact(fixtureA, 0, fixtureB, 0)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_polygon && fixtureB->GetType() == b2Shape::e_polygon);
}

void b2PolygonContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygons(m, (b2PolygonShape*)fixtureA->shape, xfA, (b2PolygonShape*)fixtureB->shape, xfB);
}

// The edge has to be fixture A; when it arrives second, b2Contact::Create swaps the pair before
// this constructor runs.
b2EdgeAndCircleContact::b2EdgeAndCircleContact(b2Fixture* fixtureA, int32, b2Fixture* fixtureB, int32)
    : b2Contact(fixtureA, 0, fixtureB, 0)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_edge && fixtureB->GetType() == b2Shape::e_circle);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndCircle(m, (b2EdgeShape*)fixtureA->shape, xfA, (b2CircleShape*)fixtureB->shape, xfB);
}

b2EdgeAndPolygonContact::b2EdgeAndPolygonContact(b2Fixture* fixtureA, int32, b2Fixture* fixtureB, int32)
    : b2Contact(fixtureA, 0, fixtureB, 0)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_edge && fixtureB->GetType() == b2Shape::e_polygon);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndPolygon(m, (b2EdgeShape*)fixtureA->shape, xfA, (b2PolygonShape*)fixtureB->shape, xfB);
}

// A chain has one child per segment, so its index is kept: the same two fixtures can have several
// contacts at once, one per segment near the circle.
b2ChainAndCircleContact::b2ChainAndCircleContact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB,
                                                 int32 indexB)
    : b2Contact(fixtureA, indexA, fixtureB, indexB)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_chain && fixtureB->GetType() == b2Shape::e_circle);
}

void b2ChainAndCircleContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2ChainShape* chain = (b2ChainShape*)fixtureA->shape;
    // The segment chosen by indexA is written into a temporary edge on the stack, which lets the
    // chain share the edge collision routine. It is rebuilt on each call and not kept between
    // updates.
    b2EdgeShape edge;
    chain->GetChildEdge(&edge, indexA);
    b2CollideEdgeAndCircle(m, &edge, xfA, (b2CircleShape*)fixtureB->shape, xfB);
}

b2ChainAndPolygonContact::b2ChainAndPolygonContact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB,
                                                   int32 indexB)
    : b2Contact(fixtureA, indexA, fixtureB, indexB)
{
    b2Assert(fixtureA->GetType() == b2Shape::e_chain && fixtureB->GetType() == b2Shape::e_polygon);
}

void b2ChainAndPolygonContact::Evaluate(b2Manifold* m, const b2Transform& xfA, const b2Transform& xfB)
{
    b2ChainShape* chain = (b2ChainShape*)fixtureA->shape;
    b2EdgeShape edge;
    chain->GetChildEdge(&edge, indexA);
    b2CollideEdgeAndPolygon(m, &edge, xfA, (b2PolygonShape*)fixtureB->shape, xfB);
}

void b2Contact::InitializeRegisters()
{
    // The type order in each call decides which shape becomes fixture A and has to agree with the
    // class's asserts and casts. Pairs made up of edges and chains alone are not registered, so
    // Create returns null for them.
    AddType(b2CircleContact::Create, b2CircleContact::Destroy, b2Shape::e_circle, b2Shape::e_circle);
    AddType(b2PolygonAndCircleContact::Create, b2PolygonAndCircleContact::Destroy, b2Shape::e_polygon,
            b2Shape::e_circle);
    AddType(b2PolygonContact::Create, b2PolygonContact::Destroy, b2Shape::e_polygon, b2Shape::e_polygon);
    AddType(b2EdgeAndCircleContact::Create, b2EdgeAndCircleContact::Destroy, b2Shape::e_edge, b2Shape::e_circle);
    AddType(b2EdgeAndPolygonContact::Create, b2EdgeAndPolygonContact::Destroy, b2Shape::e_edge,
            b2Shape::e_polygon);
    AddType(b2ChainAndCircleContact::Create, b2ChainAndCircleContact::Destroy, b2Shape::e_chain,
            b2Shape::e_circle);
    AddType(b2ChainAndPolygonContact::Create, b2ChainAndPolygonContact::Destroy, b2Shape::e_chain,
            b2Shape::e_polygon);
}

// Registers the same functions for both orders of a pair and marks the given order as primary. For
// polygon and circle, [polygon][circle] gets primary true and [circle][polygon] gets false.
void b2Contact::AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type type1,
                        b2Shape::Type type2)
{
    s_registers[type1][type2].createFcn = createFcn;
    s_registers[type1][type2].destroyFcn = destroyFcn;
    s_registers[type1][type2].primary = true;

    // For two equal types the mirrored entry is the entry itself; writing it again would turn
    // primary to false and make Create swap the fixtures for no gain.
    if (type1 != type2)
    {
        s_registers[type2][type1].createFcn = createFcn;
        s_registers[type2][type1].destroyFcn = destroyFcn;
        s_registers[type2][type1].primary = false;
    }
}

b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator)
{
    if (s_initialized == false)
    {
        InitializeRegisters();
        s_initialized = true;
    }

    b2Shape::Type type1 = fixtureA->GetType();
    b2Shape::Type type2 = fixtureB->GetType();

    b2ContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
    if (createFcn == nullptr)
        return nullptr;
    if (s_registers[type1][type2].primary)
        return createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // Each index moves with its fixture. A circle in A and a polygon in B hit the entry with
    // primary false, so the polygon is passed first and becomes the contact's fixture A; callers
    // must read the fixtures back from the contact.
    return createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

// Frees the contact's memory but does not unlink it; b2ContactManager::Destroy takes it out of the
// lists first, as the links live inside the contact.
void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Assert(s_initialized);

    b2Fixture* fixtureA = contact->fixtureA;
    b2Fixture* fixtureB = contact->fixtureB;

    // Bodies that pressed on each other may lose their support, so both are woken. Sensors exert
    // no force and leave sleeping bodies asleep.
    if (contact->manifold.pointCount > 0 && fixtureA->IsSensor() == false && fixtureB->IsSensor() == false)
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }

    b2Shape::Type typeA = fixtureA->GetType();
    b2Shape::Type typeB = fixtureB->GetType();
    b2ContactDestroyFcn* destroyFcn = s_registers[typeA][typeB].destroyFcn;
    destroyFcn(contact, allocator);
}

b2Contact::b2Contact(b2Fixture* fA, int32 indexAIn, b2Fixture* fB, int32 indexBIn)
{
    // touchingFlag starts clear, so the first Update that finds a touch reports BeginContact.
    flags = enabledFlag;

    fixtureA = fA;
    fixtureB = fB;
    indexA = indexAIn;
    indexB = indexBIn;

    // With a zero count the first Update finds no old points to match.
    manifold.pointCount = 0;

    prev = nullptr;
    next = nullptr;

    linkA.contact = nullptr;
    linkA.prev = nullptr;
    linkA.next = nullptr;
    linkA.other = nullptr;

    linkB.contact = nullptr;
    linkB.prev = nullptr;
    linkB.next = nullptr;
    linkB.other = nullptr;

    toiCount = 0;
    toi = 0.0f;

    // Mixed here at creation; after a later change to a fixture's values, ResetFriction and
    // ResetRestitution mix them anew. Frictions 0.2 and 0.8 give sqrt(0.16) = 0.4; restitutions
    // 0.1 and 0.5 give 0.5.
    friction = b2MixFriction(fixtureA->friction, fixtureB->friction);
    restitution = b2MixRestitution(fixtureA->restitution, fixtureB->restitution);
    tangentSpeed = 0.0f;
}

// The stored manifold is in local coordinates, so the world points follow the bodies' present
// transforms and not those of the last Update.
void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    worldManifold->Initialize(&manifold, bodyA->GetTransform(), fixtureA->shape->m_radius, bodyB->GetTransform(),
                              fixtureB->shape->m_radius);
}

void b2Contact::Update(b2ContactListener* listener)
{
    // Copied before Evaluate overwrites the manifold: the old points supply the impulses below,
    // and PreSolve receives the copy.
    b2Manifold oldManifold = manifold;

    // A disabled contact is re-enabled by every update unless it is kept disabled.
    if ((flags & keepDisabledFlag) == 0)
        flags |= enabledFlag;

    bool touching = false;
    bool wasTouching = (flags & touchingFlag) == touchingFlag;

    bool sensorA = fixtureA->IsSensor();
    bool sensorB = fixtureB->IsSensor();
    bool sensor = sensorA || sensorB;

    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();

    if (sensor)
    {
        const b2Shape* shapeA = fixtureA->GetShape();
        const b2Shape* shapeB = fixtureB->GetShape();
        touching = b2TestOverlap(shapeA, indexA, shapeB, indexB, xfA, xfB);

        // Sensors produce no manifold.
        manifold.pointCount = 0;
    }
    else
    {
        Evaluate(&manifold, xfA, xfB);
        touching = manifold.pointCount > 0;

        // Match the new points to the old ones by their ids for warm starting.
        for (int32 i = 0; i < manifold.pointCount; ++i)
        {
            // A point without an old match starts from zero. With old ids 5 and 9 holding normal
            // impulses 2 and 3, new ids 9 and 12 get 3 and 0.
            b2ManifoldPoint* mp2 = manifold.points + i;
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            b2ContactId id2 = mp2->id;

            for (int32 j = 0; j < oldManifold.pointCount; ++j)
            {
                b2ManifoldPoint* mp1 = oldManifold.points + j;
                if (mp1->id.key == id2.key)
                {
                    mp2->normalImpulse = mp1->normalImpulse;
                    mp2->tangentImpulse = mp1->tangentImpulse;
                    break;
                }
            }
        }

        // Gaining or losing contact changes the forces on both bodies, so sleeping ones must be
        // simulated again.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    // Set before the callbacks, so a listener that calls IsTouching sees the new state.
    if (touching)
        flags |= touchingFlag;
    else
        flags &= ~touchingFlag;

    if (wasTouching == false && touching == true && listener)
        listener->BeginContact(this);

    if (wasTouching == true && touching == false && listener)
        listener->EndContact(this);

    // Called on each update while the pair touches, after the enabled flag was restored, so a
    // SetEnabled(false) made in the callback holds until the next Update.
    if (sensor == false && touching && listener)
        listener->PreSolve(this, &oldManifold);
}

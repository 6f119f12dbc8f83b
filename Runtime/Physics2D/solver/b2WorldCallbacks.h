#pragma once

// The interfaces through which the world reports to its owner: contact events,
// contact filtering, implicit destruction and query results.

#include "Runtime/Physics2D/solver/b2Settings.h"

struct b2Vec2;
struct b2Manifold;
class b2Fixture;
class b2Joint;
class b2Contact;

/// Called for the joints and fixtures that b2World::DestroyBody destroys implicitly.
class b2DestructionListener
{
public:
    virtual ~b2DestructionListener() {}
    virtual void JointDestroyed(b2Joint* joint) = 0;
    virtual void FixtureDestroyed(b2Fixture* fixture) = 0;
};

/// Decides whether two fixtures may collide. The base rule: a shared non-zero
/// group decides alone (positive collides, negative never); otherwise each
/// fixture's mask must accept the other's category.
class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() {}
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

/// The impulses the solver applied at a contact's points in one step.
struct b2ContactImpulse
{
    float normalImpulses[b2_maxManifoldPoints];
    float tangentImpulses[b2_maxManifoldPoints];
    int32 count;
};

/// Contact events, delivered inside b2World::Step while the world is locked.
/// The base implementation ignores every event.
class b2ContactListener
{
public:
    virtual ~b2ContactListener() {}
    virtual void BeginContact(b2Contact* contact) { (void)contact; }
    virtual void EndContact(b2Contact* contact) { (void)contact; }
    virtual void PreSolve(b2Contact* contact, const b2Manifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }
    virtual void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

/// Box query results: return false to stop the query.
class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() {}
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

/// Ray-cast results: the returned value is the new maximum fraction of the ray
/// (0 ends the cast, a negative value ignores the fixture).
class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() {}
    virtual float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) = 0;
};

extern b2ContactFilter b2_defaultFilter;
extern b2ContactListener b2_defaultListener;

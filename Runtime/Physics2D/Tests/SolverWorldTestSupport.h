/*
 * Steps a b2World while counting what it reports, so a test can say both that an event came and in
 * which step. SetUp points the solver's mass-settings hook at the doubles, CreateBody stores a
 * double in a dynamic body's userData, and the hook turns that pointer back into the interface.
 * Step raises the listener's step number before it advances the world, so events recorded in the
 * first step carry 1. The world takes the listener's address and the bodies hold addresses of
 * doubles, so TearDown deletes the world while both are still alive.
 */
#pragma once

// The scenario fixture of the solver world tests: a world with the usual
// gravity and step, builders for grounds, boxes and circles, the mass-settings
// double every dynamic body carries and a listener that records contact events.

#include <deque>
#include <map>
#include <vector>

#include "Runtime/Physics2D/Tests/SolverTestHelpers.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2World.h"

/// Stands in for the rigid-body component's mass settings and records its
/// UpdateConstraints calls.
class MassSettingsDouble : public b2BodyMassSettings
{
public:
    bool GetUseAutoMass() const override { return useAutoMass; }
    float GetMass() const override { return m_Mass; }
    // Overwrites the field that GetMass reads, so a mass set by a test is lost once automatic mass
    // reports its result.
    void SetAutoMassResult(float mass) override { m_Mass = mass; }
    bool HasExplicitInertia() const override { return hasExplicitInertia; }
    float GetExplicitInertia() const override { return explicitInertia; }
    bool HasExplicitCenterOfMass() const override { return hasExplicitCenter; }
    b2Vec2 GetExplicitCenterOfMass() const override { return explicitCenter; }
    void UpdateConstraints(bool destroyOnly) override { updateConstraintsCalls.push_back(destroyOnly); }

    bool useAutoMass = true;
    float m_Mass = 1.0f;
    bool hasExplicitInertia = false;
    float explicitInertia = 1.0f;
    bool hasExplicitCenter = false;
    b2Vec2 explicitCenter;
    std::vector<bool> updateConstraintsCalls;
};

/// Counts the events of each contact and keeps the PostSolve impulses of each step.
class RecordingListener : public b2ContactListener
{
public:
    // The step numbers hold the latest event, since a second begin overwrites the first; -1 means
    // that the event has not come.
    struct Counts
    {
        int begin = 0;
        int end = 0;
        int preSolve = 0;
        int postSolve = 0;
        int beginStep = -1;
        int endStep = -1;
    };
    // The contact pointer serves as an identity: the contact may be gone by the time a test reads
    // the record.
    struct Impulse
    {
        int step;
        b2Contact* contact;
        b2ContactImpulse impulse;
    };

    void BeginContact(b2Contact* contact) override
    {
        // The map makes a zeroed entry on first use. Its key is the address, so a contact created
        // where a destroyed one lay adds to the old entry.
        Counts& c = counts[contact];
        ++c.begin;
        c.beginStep = step;
        ++totalBegin;
        // The callback runs after the counters are raised, so it sees its own event counted.
        if (onBegin)
            onBegin(contact);
    }
    void EndContact(b2Contact* contact) override
    {
        Counts& c = counts[contact];
        ++c.end;
        c.endStep = step;
        ++totalEnd;
    }
    void PreSolve(b2Contact* contact, const b2Manifold*) override
    {
        ++counts[contact].preSolve;
        ++totalPreSolve;
        if (onPreSolve)
            onPreSolve(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override
    {
        ++counts[contact].postSolve;
        ++totalPostSolve;
        impulses.push_back({step, contact, *impulse});
    }

    std::map<b2Contact*, Counts> counts;
    std::vector<Impulse> impulses;
    int totalBegin = 0, totalEnd = 0, totalPreSolve = 0, totalPostSolve = 0;
    int step = 0;
    void (*onBegin)(b2Contact*) = nullptr;
    void (*onPreSolve)(b2Contact*) = nullptr;
};

// The cast from void* is valid only if userData was stored as a MassSettingsDouble*; a null
// userData stays null.
inline b2BodyMassSettings* MassSettingsOfDouble(void* userData)
{
    return static_cast<MassSettingsDouble*>(userData);
}

struct ShapeOptions
{
    float density = 1.0f;
    float friction = 0.6f;
    float restitution = 0.0f;
    bool isSensor = false;
};

/// The world of the scenario suite: gravity (0, -10), 1/60 s steps with 8
/// velocity and 3 position iterations, the initial tunables.
class SolverScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetTunables();
        previousHook = b2SetBodyMassSettingsHook(MassSettingsOfDouble);
        world = new b2World(b2Vec2(0.0f, -10.0f));
        world->SetContactListener(&listener);
    }
    void TearDown() override
    {
        delete world;
        b2SetBodyMassSettingsHook(previousHook);
        ResetTunables();
    }

    b2Body* CreateBody(b2BodyType type, const b2Vec2& position, float angle = 0.0f)
    {
        b2BodyDef bd;
        bd.type = type;
        bd.position = position;
        bd.angle = angle;
        if (type == b2_dynamicBody)
        {
            // A deque keeps its elements in place when it grows at the end, so the addresses held
            // by earlier bodies stay valid; a vector could move them.
            doubles.emplace_back();
            bd.userData = &doubles.back();
        }
        return world->CreateBody(&bd);
    }
    static b2Fixture* AddShape(b2Body* body, const b2Shape& shape, const ShapeOptions& options = ShapeOptions())
    {
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = options.density;
        fd.friction = options.friction;
        fd.restitution = options.restitution;
        fd.isSensor = options.isSensor;
        return body->CreateFixture(&fd, true);
    }
    /// The static box of half (50, 0.5) whose core's top face is y = 0.
    b2Body* AddGround(const ShapeOptions& options = ShapeOptions())
    {
        // The top face is at -0.5 + 0.5 = 0, so a unit box centred at y = 0.52 starts with a gap
        // of 0.02 between the cores.
        b2Body* ground = CreateBody(b2_staticBody, b2Vec2(0.0f, -0.5f));
        AddShape(ground, Box(50.0f, 0.5f), options);
        return ground;
    }
    b2Body* AddBox(const b2Vec2& position, float angle = 0.0f, const ShapeOptions& options = ShapeOptions(),
                   b2BodyType type = b2_dynamicBody)
    {
        b2Body* body = CreateBody(type, position, angle);
        AddShape(body, Box(0.5f, 0.5f), options);
        return body;
    }
    b2Body* AddCircle(const b2Vec2& position, float radius, const ShapeOptions& options = ShapeOptions(),
                      b2BodyType type = b2_dynamicBody)
    {
        b2Body* body = CreateBody(type, position);
        AddShape(body, Circle(radius), options);
        return body;
    }
    // Valid for bodies whose userData holds a double, as CreateBody arranges for dynamic ones.
    MassSettingsDouble* DoubleOf(b2Body* body) { return static_cast<MassSettingsDouble*>(body->userData); }

    void Step(int count = 1, float dt = 1.0f / 60.0f, int velocityIterations = 8, int positionIterations = 3)
    {
        for (int i = 0; i < count; ++i)
        {
            ++listener.step;
            world->Step(dt, velocityIterations, positionIterations);
        }
    }

    b2World* world = nullptr;
    RecordingListener listener;
    std::deque<MassSettingsDouble> doubles;
    b2BodyMassSettingsHook previousHook = nullptr;
};

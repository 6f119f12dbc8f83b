#pragma once

// The 2D physics module's manager and its world state: one solver world with
// a static ground body, the collision listener and the contact filter.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"
#include "Runtime/Player/ModuleInterfaces.h"

class b2Body;
class b2World;

/// Receives the solver's contact events and reports collisions to scripts.
/// Holds no contacts yet: reporting arrives with the 2D colliders.
class CollisionListener2D : public b2ContactListener
{
public:
    /// Sends the collision and trigger messages gathered during the step.
    void ReportCollisions() {}
    /// Releases the stored contacts.
    void Cleanup() {}
};

/// Decides which fixture pairs may touch. Accepts every pair until the 2D
/// colliders bring the layer and ignore rules.
class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture*, b2Fixture*) override { return true; }
};

/// The module's interface object, registered with SetIPhysics2D.
class Physics2DManager : public IPhysics2D
{
public:
    Physics2DManager();
    ~Physics2DManager() override;

    /// One fixed step of the world.
    void FixedUpdate();
    /// Per-frame movement of interpolating bodies between fixed steps.
    void DynamicUpdate();
};

/// The global world state. The accessors below answer null while it is absent.
struct Physics2DState
{
    Physics2DManager* m_Manager;
    b2World* m_World;
    b2Body* m_GroundBody;
    CollisionListener2D m_CollisionListener;
    ContactFilter2D m_ContactFilter;

    void Initialize();
    void CreateWorld(const Vector2f& gravity);
    /// Replaces a world that holds nothing but the bare ground body by one
    /// with the settings' gravity; any other world is kept.
    void RecreateWorld();
    void DestroyWorld();
    void Cleanup();
};

void InitializePhysicsManager2D();
void CleanupPhysicsManager2D();
void RecreatePhysicsWorld2D();
b2World* GetPhysicsWorld2D();
b2Body* GetPhysicsGroundBody2D();
Physics2DManager* GetPhysicsManager2D();

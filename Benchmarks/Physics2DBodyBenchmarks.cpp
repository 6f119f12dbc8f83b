// The 2D rigid-body component in the module's step. 1000 game objects with a
// Rigidbody2D and a BoxCollider2D resting on an edge ground, one fixed update
// of the manager (write-back and collision reports with no receivers),
// against a solver step of a world built directly with the same bodies,
// shapes and iteration counts: the ratio is the module's overhead. A third
// benchmark times the per-frame pose update of 1000 moving interpolated bodies.
#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
const int kBodyCount2D = 1000;
const float kBodyStep2D = 0.02f;
const int kSettleSteps2D = 300;

// Four rows of 250 boxes: i = 501 is the second box of the third row, at (-188.5, 2.7). The last
// column is at x = 183.5, inside the 400 m ground. Rows are 1.1 apart, so the unit boxes start
// with a gap of 0.1 and have to settle.
Vector2f BodyPlace2D(int i)
{
    return Vector2f(-190.0f + (float)(i % 250) * 1.5f, 0.5f + (float)(i / 250) * 1.1f);
}

void DestroyAll2D(std::vector<Orvel::GameObject*>& objects)
{
    for (Orvel::GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    // The pointers are dead after the loop, so the list is emptied with them.
    objects.clear();
}

/// The edge ground and 1000 unit boxes with rigid bodies, settled.
std::vector<Orvel::GameObject*> MakeRestingComponents2D()
{
    std::vector<Orvel::GameObject*> objects;
    Orvel::GameObject& ground = CreateGameObject("Ground", "Transform", nullptr);
    EdgeCollider2D* edge = static_cast<EdgeCollider2D*>(AddComponent(ground, "EdgeCollider2D", nullptr));
    const Vector2f points[2] = {Vector2f(-200.0f, 0.0f), Vector2f(200.0f, 0.0f)};
    edge->SetPoints(points, 2);
    objects.push_back(&ground);
    for (int i = 0; i < kBodyCount2D; ++i)
    {
        Orvel::GameObject& go = CreateGameObject("Body", "Transform", nullptr);
        const Vector2f place = BodyPlace2D(i);
        // The position is set before the body and collider are added, so they are never added to
        // an object at the origin, where all 1000 would coincide.
        go.GetComponentTransform().SetPosition(Vector3f(place.x, place.y, 0.0f));
        AddComponent(go, "Rigidbody2D", nullptr);
        AddComponent(go, "BoxCollider2D", nullptr);
        objects.push_back(&go);
    }
    // 300 updates, 6 s at a step of 0.02 s, let the rows drop onto each other; the caller's timed
    // loop then starts from resting bodies.
    for (int i = 0; i < kSettleSteps2D; ++i)
        GetPhysicsManager2D()->FixedUpdate();
    return objects;
}

// Setup goes from object model to module to manager, and teardown runs backwards: the game objects
// are destroyed while the manager still exists.
void BM_Physics2DFixedUpdateRestingComponents(benchmark::State& state)
{
    EnsurePhysics2DObjectModelForBenchmarks();
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    std::vector<Orvel::GameObject*> objects = MakeRestingComponents2D();
    Physics2DManager* manager = GetPhysicsManager2D();
    for (auto _ : state)
        manager->FixedUpdate();
    // Counts bodies, not steps, so the rate reads as bodies per second and compares directly with
    // the plain world's.
    state.SetItemsProcessed(state.iterations() * kBodyCount2D);
    DestroyAll2D(objects);
    CleanupPhysicsManager2D();
    CleanupModule_Physics2D();
}
BENCHMARK(BM_Physics2DFixedUpdateRestingComponents);

void BM_b2WorldStepSameRestingBodies(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2EdgeShape edge;
    edge.Set(b2Vec2(-200.0f, 0.0f), b2Vec2(200.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    b2PolygonShape box;
    // Half extents, so a 1 x 1 box; with density 1 its mass is 1.
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < kBodyCount2D; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.angularDamping = 0.05f;
        const Vector2f place = BodyPlace2D(i);
        def.position.Set(place.x, place.y);
        // The world clones the shape into the fixture, so one local box serves every body.
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    // 8 velocity and 3 position iterations, the same in the settling and the timed loop. The world
    // owns its bodies and frees them when it goes out of scope.
    for (int i = 0; i < kSettleSteps2D; ++i)
        world.Step(kBodyStep2D, 8, 3);
    for (auto _ : state)
        world.Step(kBodyStep2D, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBodyCount2D);
}
BENCHMARK(BM_b2WorldStepSameRestingBodies);

void BM_Physics2DDynamicUpdateInterpolatedBodies(benchmark::State& state)
{
    EnsurePhysics2DObjectModelForBenchmarks();
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    // Without gravity the bodies keep the velocity given below instead of falling away.
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    std::vector<Orvel::GameObject*> objects;
    for (int i = 0; i < kBodyCount2D; ++i)
    {
        Orvel::GameObject& go = CreateGameObject("Body", "Transform", nullptr);
        // A grid 40 wide and 25 high, 2 m apart: i = 85 goes to (10, 4). All bodies move at the
        // same velocity, so the spacing holds, and it exceeds the 1.41 diagonal of a turning unit
        // box, so none touch.
        go.GetComponentTransform().SetPosition(Vector3f((float)(i % 40) * 2.0f, (float)(i / 40) * 2.0f, 0.0f));
        Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, "Rigidbody2D", nullptr));
        AddComponent(go, "BoxCollider2D", nullptr);
        body->SetInterpolation(kRigidbodyInterpolate2D);
        // A sleeping body would stop moving and no longer stand for the moving case.
        body->SetSleepMode(kRigidbodyNeverSleep2D);
        body->SetVelocity(Vector2f(0.5f, 0.25f));
        body->SetAngularVelocity(30.0f);
        objects.push_back(&go);
    }
    Physics2DManager* manager = GetPhysicsManager2D();
    // The first step lists the interpolated bodies, the second gives them both poses.
    manager->FixedUpdate();
    manager->FixedUpdate();
    // No fixed update runs inside the loop, so every iteration works from the same pair of poses
    // and the solver is not timed.
    for (auto _ : state)
        manager->DynamicUpdate();
    state.SetItemsProcessed(state.iterations() * kBodyCount2D);
    DestroyAll2D(objects);
    CleanupPhysicsManager2D();
    CleanupModule_Physics2D();
}
BENCHMARK(BM_Physics2DDynamicUpdateInterpolatedBodies);
}

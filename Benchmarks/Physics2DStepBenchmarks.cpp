// The 2D fixed step of the module against a bare solver step of the same
// world: 1000 boxes resting on a ground box. The ratio is what the module's
// own work around the solver step costs. A second pair does the same with
// 1000 moving rigidbody components, whose poses the step writes back to their
// transforms.
#include <benchmark/benchmark.h>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"

#include <vector>

namespace
{
// Times whole steps in two settings, each once through the manager's FixedUpdate and once through
// b2World::Step. In the first, FillRestingWorld puts the same settled boxes into either world. In
// the second, the bodies move at one shared velocity, made as components for the module and from
// body definitions for the bare world. Setup, settling and teardown stay outside the timed loops.
// The grids, shapes and velocities of a pair must be changed together, or its ratio stops meaning
// anything.
const int kBodies = 1000;
const float kFixedDeltaTime = 0.02f;

/// Lays 1000 boxes in rows on a ground box and lets them come to rest.
void FillRestingWorld(b2World& world, b2Body* ground)
{
    b2PolygonShape floor;
    // Half extents of 200 and 1 around y = -1 put the top of the floor at y = 0.
    floor.SetAsBox(200.0f, 1.0f, b2Vec2(0.0f, -1.0f), 0.0f);
    ground->CreateFixture(&floor, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    for (int i = 0; i < kBodies; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // 250 columns in 4 layers. The boxes are 0.5 high and the layers 0.6 apart, so each starts
        // 0.1 above the one below and drops into a stack of four; x ends at 183.5, still on the
        // floor.
        def.position.Set(-190.0f + (float)(i % 250) * 1.5f, 0.25f + (float)(i / 250) * 0.6f);
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    // 300 steps of 0.02 are 6 simulated seconds, run before timing so that the drop is not
    // measured.
    for (int i = 0; i < 300; ++i)
        world.Step(kFixedDeltaTime, 8, 3);
}

void BM_Physics2DFixedUpdate(benchmark::State& state)
{
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    FillRestingWorld(*GetPhysicsWorld2D(), GetPhysicsGroundBody2D());
    Physics2DManager* manager = GetPhysicsManager2D();
    for (auto _ : state)
        manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kBodies);
    for (b2Body* body = GetPhysicsWorld2D()->GetBodyList(); body != nullptr;)
    {
        // Read before DestroyBody, which frees the body and its link with it.
        b2Body* next = body->GetNext();
        // The ground body came from the module and not from this benchmark, so it is left for the
        // module's cleanup.
        if (body != GetPhysicsGroundBody2D())
            GetPhysicsWorld2D()->DestroyBody(body);
        body = next;
    }
    CleanupPhysicsManager2D();
    CleanupModule_Physics2D();
}
BENCHMARK(BM_Physics2DFixedUpdate);

void BM_b2WorldStepSameWorld(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef groundDef;
    FillRestingWorld(world, world.CreateBody(&groundDef));
    for (auto _ : state)
        world.Step(kFixedDeltaTime, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_b2WorldStepSameWorld);

/// 1000 rigidbodies on game objects drifting without gravity, each with a box.
std::vector<Orvel::GameObject*> MakeMovingRigidbodies()
{
    std::vector<Orvel::GameObject*> objects;
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    for (int i = 0; i < kBodies; ++i)
    {
        Orvel::GameObject& go = CreateGameObject("Body", "Transform", "Rigidbody2D", nullptr);
        go.GetComponentTransform().SetPosition(Vector3f((float)(i % 40) * 2.0f, (float)(i / 40) * 2.0f, 0.0f));
        Rigidbody2D* body = go.QueryComponent<Rigidbody2D>();
        // Makes the solver body now, since the lines below use GetBody directly.
        body->Create();
        body->GetBody()->CreateFixture(&box, 1.0f);
        // One velocity for all keeps the grid rigid: boxes of 0.5 stay 2 apart and never touch, so
        // the step has no contacts to solve. Each body shifts by 0.01 in x a step, so there is a
        // new pose to write back every time.
        body->GetBody()->SetLinearVelocity(b2Vec2(0.5f, 0.25f));
        body->GetBody()->SetSleepingAllowed(false);
        objects.push_back(&go);
    }
    return objects;
}

void BM_Physics2DFixedUpdateWritingBackRigidbodies(benchmark::State& state)
{
    EnsurePhysics2DObjectModelForBenchmarks();
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
    std::vector<Orvel::GameObject*> objects = MakeMovingRigidbodies();
    Physics2DManager* manager = GetPhysicsManager2D();
    for (auto _ : state)
        manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kBodies);
    for (Orvel::GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
    CleanupPhysicsManager2D();
    CleanupModule_Physics2D();
}
BENCHMARK(BM_Physics2DFixedUpdateWritingBackRigidbodies);

void BM_b2WorldStepSameMovingBodies(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    for (int i = 0; i < kBodies; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set((float)(i % 40) * 2.0f, (float)(i / 40) * 2.0f);
        def.linearVelocity.Set(0.5f, 0.25f);
        // Matches SetSleepingAllowed(false) on the component side, so both worlds keep all 1000
        // bodies awake.
        def.allowSleep = false;
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    for (auto _ : state)
        world.Step(kFixedDeltaTime, 8, 3);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_b2WorldStepSameMovingBodies);
}

// The 2D fixed step of the module against a bare solver step of the same
// world: 1000 boxes resting on a ground box. The ratio is what the module's
// own work around the solver step costs.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
const int kBodies = 1000;
const float kFixedDeltaTime = 0.02f;

/// Lays 1000 boxes in rows on a ground box and lets them come to rest.
void FillRestingWorld(b2World& world, b2Body* ground)
{
    b2PolygonShape floor;
    floor.SetAsBox(200.0f, 1.0f, b2Vec2(0.0f, -1.0f), 0.0f);
    ground->CreateFixture(&floor, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.25f);
    for (int i = 0; i < kBodies; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(-190.0f + (float)(i % 250) * 1.5f, 0.25f + (float)(i / 250) * 0.6f);
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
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
        b2Body* next = body->GetNext();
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
}

// The 2D effectors' per-step work on their contacts. 1000 bodies inside one
// area effector (each with drag), and 1000 boxes wholly inside one buoyancy
// effector, against hand-written loops over the same solver bodies that add
// the same forces and drag (for the fluid, with the submerged areas known in
// advance): the ratios are the cost of the effectors' records and rules.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
// Times effector callbacks on contacts that are set up once, outside the timed loops. A scene
// object builds the world, runs one fixed step to fill the effector's contact list and lends out
// raw body pointers. Each benchmark then alternates Restart with either ContactUpdateCallback or
// its own loop over those bodies. The solver does not step inside the timed loops, so positions
// and contacts stay as built, and forces stay on the bodies until Restart zeroes them. Restart is
// timed in both halves of a pair, so it adds the same work to each.
const int kEffectorBodyCount2D = 1000;
const float kEffectorStep2D = 0.02f;

/// The 2D state, one trigger box of size 200 used by an effector of the class
/// (added before the box, so that the box finds it), and 1000 unit boxes with
/// rigid bodies inside it, their contacts begun.
struct EffectorBenchmarkScene2D
{
    std::vector<Orvel::GameObject*> objects;
    // Borrowed from the Rigidbody2D components, in creation order; use them only while the game
    // objects above exist.
    std::vector<b2Body*> bodies;
    Effector2D* effector = nullptr;

    explicit EffectorBenchmarkScene2D(const char* effectorClass)
    {
        EnsurePhysics2DObjectModelForBenchmarks();
        InitializeModule_Physics2D();
        InitializePhysicsManager2D();
        // Without gravity the setup step below leaves the bodies where the grid puts them.
        GetPhysicsWorld2D()->SetGravity(b2Vec2(0.0f, 0.0f));
        Orvel::GameObject& area = CreateGameObject("Area", "Transform", nullptr);
        effector = static_cast<Effector2D*>(AddComponent(area, effectorClass, nullptr));
        BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(area, "BoxCollider2D", nullptr));
        box->SetSize(Vector2f(200.0f, 200.0f));
        box->SetIsTrigger(true);
        box->SetUsedByEffector(true);
        objects.push_back(&area);
        for (int i = 0; i < kEffectorBodyCount2D; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Body", "Transform", nullptr);
            // A grid of 40 columns and 25 rows: x runs from -60 to 57 and y from -60 to 12, well
            // within the area's 100 units to each side. The spacing of 3 keeps unit boxes 2 apart,
            // so they touch the trigger but not each other.
            go.GetComponentTransform().SetPosition(Vector3f(-60.0f + (float)(i % 40) * 3.0f, -60.0f + (float)(i / 40) * 3.0f, 0.0f));
            Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(go, "Rigidbody2D", nullptr));
            AddComponent(go, "BoxCollider2D", nullptr);
            body->SetSleepMode(kRigidbodyNeverSleep2D);
            objects.push_back(&go);
            bodies.push_back(body->GetBody());
        }
        // The contacts begin in this step. Without it m_EffectorContacts would not hold the 1000
        // records that the benchmarks check for.
        GetPhysicsManager2D()->FixedUpdate();
    }

    ~EffectorBenchmarkScene2D()
    {
        // The objects go before the manager and the module, while the world that their bodies live
        // in still exists.
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }

    /// Gives every body the same motion again, so that each pass damps the same velocities.
    void Restart()
    {
        for (b2Body* body : bodies)
        {
            body->linearVelocity = b2Vec2(1.0f, 0.5f);
            body->angularVelocity = 1.0f;
            // No solver step runs between passes to clear the forces, so they would otherwise grow
            // with the iteration count.
            body->force.SetZero();
            body->torque = 0.0f;
        }
    }
};

void BM_AreaEffector2DContactUpdate1000Records(benchmark::State& state)
{
    EffectorBenchmarkScene2D scene("AreaEffector2D");
    // The cast is unchecked: the class name given to the scene must match this type.
    AreaEffector2D& area = *static_cast<AreaEffector2D*>(scene.effector);
    area.SetUseGlobalAngle(true);
    area.SetForceAngle(30.0f);
    area.SetDrag(0.5f);
    area.SetAngularDrag(0.5f);
    // After SkipWithError the timed loop below runs no iterations, so a wrong setup reports an
    // error and not a time.
    if (area.m_EffectorContacts.size() != (size_t)kEffectorBodyCount2D)
        state.SkipWithError("the bodies are not all in the area");
    for (auto _ : state)
    {
        scene.Restart();
        area.ContactUpdateCallback(kEffectorStep2D);
        benchmark::DoNotOptimize(scene.bodies.front()->force);
    }
    state.SetItemsProcessed(state.iterations() * kEffectorBodyCount2D);
}
BENCHMARK(BM_AreaEffector2DContactUpdate1000Records);

void BM_HandLoopAreaForceAndDrag1000Bodies(benchmark::State& state)
{
    EffectorBenchmarkScene2D scene("AreaEffector2D");
    const float angle = 30.0f * 0.0174532924f;
    const b2Vec2 force(std::cos(angle) * 10.0f, std::sin(angle) * 10.0f);
    // The implicit form of drag, which stays between 0 and 1 for any positive drag: here 1 / (1 +
    // 0.5 * 0.02) = 0.990, about 1% of the velocity lost a pass.
    const float damping = 1.0f / (1.0f + 0.5f * kEffectorStep2D);
    for (auto _ : state)
    {
        scene.Restart();
        for (b2Body* body : scene.bodies)
        {
            body->force += force;
            body->linearVelocity = damping * body->linearVelocity;
            body->angularVelocity *= damping;
        }
        benchmark::DoNotOptimize(scene.bodies.front()->force);
    }
    state.SetItemsProcessed(state.iterations() * kEffectorBodyCount2D);
}
BENCHMARK(BM_HandLoopAreaForceAndDrag1000Bodies);

void BM_BuoyancyEffector2DContactUpdate1000SubmergedBoxes(benchmark::State& state)
{
    EffectorBenchmarkScene2D scene("BuoyancyEffector2D");
    BuoyancyEffector2D& fluid = *static_cast<BuoyancyEffector2D*>(scene.effector);
    // Level with the top of the 200-unit area; the highest boxes are centred at y = 12, so all lie
    // far below the surface.
    fluid.SetSurfaceLevel(100.0f);
    if (fluid.m_EffectorContacts.size() != (size_t)kEffectorBodyCount2D)
        state.SkipWithError("the boxes are not all in the fluid");
    for (auto _ : state)
    {
        scene.Restart();
        fluid.ContactUpdateCallback(kEffectorStep2D);
        benchmark::DoNotOptimize(scene.bodies.front()->force);
    }
    state.SetItemsProcessed(state.iterations() * kEffectorBodyCount2D);
}
BENCHMARK(BM_BuoyancyEffector2DContactUpdate1000SubmergedBoxes);

void BM_HandLoopBuoyancyPrecomputedAreas1000Boxes(benchmark::State& state)
{
    EffectorBenchmarkScene2D scene("BuoyancyEffector2D");
    std::vector<float> areas;
    // Reads the first fixture of each body, which is enough because each has a single box. Done
    // before timing, so the loop pays nothing for finding areas.
    for (b2Body* body : scene.bodies)
        areas.push_back(body->GetFixtureList()->massData.area);
    const b2Vec2 gravity(0.0f, -9.81f);
    const float density = 2.0f, linearDrag = 5.0f, angularDrag = 5.0f, invDt = 1.0f / kEffectorStep2D;
    for (auto _ : state)
    {
        scene.Restart();
        for (size_t i = 0; i < scene.bodies.size(); ++i)
        {
            b2Body* body = scene.bodies[i];
            const float area = areas[i];
            // Lift is the weight of the displaced fluid turned upwards: for area 1, 2 * 9.81 =
            // 19.62. Drag is capped at mass / step, the value that would stop the body in one
            // step, so it cannot reverse the motion. With mass 1 and area 1 that is min(50, 5) =
            // 5.
            const b2Vec2 force = (-density * area) * gravity - std::min(body->mass * invDt, linearDrag * area) * body->linearVelocity;
            body->force += force;
            body->torque -= std::min(body->I * invDt, angularDrag * area) * body->angularVelocity;
        }
        benchmark::DoNotOptimize(scene.bodies.front()->force);
    }
    state.SetItemsProcessed(state.iterations() * kEffectorBodyCount2D);
}
BENCHMARK(BM_HandLoopBuoyancyPrecomputedAreas1000Boxes);
}

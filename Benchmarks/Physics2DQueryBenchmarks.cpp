// The 2D world queries over a row of 1,000 static box colliders, 100 of which
// a 100-unit path along the row crosses. RaycastAll against a hand-written
// loop that ray casts every fixture's shape, keeps one hit per collider and
// sorts them (what the broad phase and the query object save or cost), and
// CircleCastAll against a loop of the time of impact over every fixture (what
// the swept-box search and the contact-built hits add). Compare each pair's
// times in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"

namespace
{
// Times the manager's queries and hand-written equivalents on the same row of colliders. Each
// benchmark builds its own QueryRowScene, which sets up the module, the manager, the settings
// object and the boxes, and tears them down when the benchmark returns. The queries go through the
// manager, while the manual loops walk the scene's collider list down to the fixtures. All four
// use the same path at y = 0.1 and publish a hits counter from their last pass, so a pair can be
// checked for equal results before its times are compared.
const int kRowColliders = 1000;
const float kRowSpacing = 1.0f;
// The path ends at x = 99.5, short of the box at x = 100, whose left side is at 99.75.
const float kRowPath = 100.0f;  // from x = -0.5: crosses the boxes at x = 0 .. 99
// Small enough to keep both ends of the sweep clear: the circle starts with its edge at x = -0.3,
// 0.05 before the first box, and stops with it at 99.7, 0.05 before the box at 100.
const float kCastRadius = 0.2f;

/// 1,000 boxes of 0.5 along y = 0, one a unit.
struct QueryRowScene
{
    QueryRowScene()
    {
        EnsurePhysics2DObjectModelForBenchmarks();
        InitializeModule_Physics2D();
        InitializePhysicsManager2D();
        settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        // Registered before any collider is made, so the settings are in the context for all the
        // work that follows.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        for (int i = 0; i < kRowColliders; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(Vector3f((float)i * kRowSpacing, 0.0f, 0.0f));
            BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(go, "BoxCollider2D", nullptr));
            box->SetSize(Vector2f(0.5f, 0.5f));
            colliders.push_back(box);
            objects.push_back(&go);
        }
    }

    ~QueryRowScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        // Takes the pointer out of the context before the object is destroyed, so that the context
        // does not keep a dangling one.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }

    // Made by the constructor and destroyed by the destructor; the context holds a second pointer
    // to it in between.
    Physics2DSettings* settings = nullptr;
    std::vector<Orvel::GameObject*> objects;
    std::vector<Collider2D*> colliders;
};

const float kQueryBenchInf = std::numeric_limits<float>::infinity();

void BM_Physics2DRaycastAllAcrossRow(benchmark::State& state)
{
    QueryRowScene scene;
    Physics2DManager* manager = GetPhysicsManager2D();
    // Lives outside the timed loop, so its storage can be reused from pass to pass.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    for (auto _ : state)
    {
        hits.clear();
        manager->RaycastAll(Vector2f(-0.5f, 0.1f), Vector2f(1, 0), kRowPath, -1, -kQueryBenchInf, kQueryBenchInf,
                            false, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = (double)hits.size();
}
BENCHMARK(BM_Physics2DRaycastAllAcrossRow);

/// Every fixture's own ray cast, one hit per collider, sorted by fraction.
void BM_Physics2DRaycastEveryFixtureByHand(benchmark::State& state)
{
    QueryRowScene scene;
    b2RayCastInput input;
    input.p1.Set(-0.5f, 0.1f);
    // The solver's ray is given by two end points, so a fraction of 1 means the full 100 units.
    input.p2.Set(-0.5f + kRowPath, 0.1f);
    input.maxFraction = 1.0f;
    std::vector<RaycastHit2D> hits;
    // There is at most one hit per collider, so push_back does not reallocate during the timing.
    hits.reserve(kRowColliders);
    for (auto _ : state)
    {
        hits.clear();
        for (Collider2D* collider : scene.colliders)
        {
            RaycastHit2D best;
            // Above the ray's maxFraction of 1, so the first real hit replaces it. A collider that
            // is missed keeps its null pointer and is dropped below.
            best.fraction = 2.0f;
            for (int s = 0; s < collider->GetShapeCount(); ++s)
            {
                b2Fixture* fixture = collider->GetShape(s);
                for (int child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
                {
                    b2RayCastOutput output;
                    // Keeps the nearest hit over all shapes and their children; on a tie the
                    // earlier one stays.
                    if (fixture->RayCast(&output, input, child) && output.fraction < best.fraction)
                    {
                        // The first box is entered at x = -0.25, which gives a fraction of 0.25 /
                        // 100 = 0.0025 and a distance of 0.25.
                        const b2Vec2 point = (1.0f - output.fraction) * input.p1 + output.fraction * input.p2;
                        best.centroid = best.point = Vector2f(point.x, point.y);
                        best.normal = Vector2f(output.normal.x, output.normal.y);
                        best.fraction = output.fraction;
                        best.distance = output.fraction * kRowPath;
                        best.collider = collider;
                    }
                }
            }
            if (best.collider != nullptr)
                hits.push_back(best);
        }
        // The colliders are visited in creation order, so the order along the ray is made explicit
        // here, as a general query would have to do.
        std::sort(hits.begin(), hits.end(),
                  [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = (double)hits.size();
}
BENCHMARK(BM_Physics2DRaycastEveryFixtureByHand);

void BM_Physics2DCircleCastAllAcrossRow(benchmark::State& state)
{
    QueryRowScene scene;
    Physics2DManager* manager = GetPhysicsManager2D();
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    for (auto _ : state)
    {
        manager->CircleCastAll(Vector2f(-0.5f, 0.1f), kCastRadius, Vector2f(1, 0), kRowPath, -1, -kQueryBenchInf,
                               kQueryBenchInf, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = (double)hits.size();
}
BENCHMARK(BM_Physics2DCircleCastAllAcrossRow);

/// The time of impact of the circle's sweep against every fixture, the touched ones sorted.
void BM_Physics2DTimeOfImpactEveryFixtureByHand(benchmark::State& state)
{
    QueryRowScene scene;
    b2CircleShape circle;
    circle.m_radius = kCastRadius;
    b2TOIInput input;
    // The proxy refers to the circle's own data, so the circle has to outlive the input.
    input.proxyA.Set(&circle, 0);
    // With a zero local centre the sweep moves the shape's origin itself, so c0 and c are simply
    // the two ends of the path.
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.Set(-0.5f, 0.1f);
    input.sweepA.c.Set(-0.5f + kRowPath, 0.1f);
    input.sweepA.a0 = input.sweepA.a = 0.0f;
    input.sweepA.alpha0 = 0.0f;
    std::vector<std::pair<float, Collider2D*> > touched;
    touched.reserve(kRowColliders);
    for (auto _ : state)
    {
        touched.clear();
        for (Collider2D* collider : scene.colliders)
        {
            // One shape and one child are enough for a box collider; a collider with more shapes
            // would need the nested loops of the ray cast above.
            b2Fixture* fixture = collider->GetShape(0);
            const b2Body* body = fixture->GetBody();
            input.proxyB.Set(fixture->GetShape(), 0);
            input.sweepB.localCenter.SetZero();
            // Equal start and end poses make the box stand still, so the time found is the
            // circle's alone, as a fraction of its path.
            input.sweepB.c0 = input.sweepB.c = body->GetTransform().p;
            input.sweepB.a0 = input.sweepB.a = body->GetAngle();
            input.sweepB.alpha0 = 0.0f;
            input.tMax = 1.0f;
            b2TOIOutput output;
            b2TimeOfImpact(&output, &input);
            // Shapes that overlap at the start get a different state and would not be counted;
            // here the circle starts clear of the first box.
            if (output.state == b2TOIOutput::e_touching)
                touched.push_back(std::make_pair(output.t, collider));
        }
        std::sort(touched.begin(), touched.end(),
                  [](const std::pair<float, Collider2D*>& a, const std::pair<float, Collider2D*>& b) {
                      return a.first < b.first;
                  });
        benchmark::DoNotOptimize(touched.data());
    }
    state.counters["hits"] = (double)touched.size();
}
BENCHMARK(BM_Physics2DTimeOfImpactEveryFixtureByHand);
}

// Polygon colliders and contact filtering. ExtractConvexShapes of a 64-vertex
// concave outline against the bare tessellation of the same outline into
// triangles: the difference is the merge into pieces of up to 8 vertices,
// their validation and their solver shapes. ShouldCollide over 10,000 fixture
// pairs of dynamic colliders with no ignored pairs, and with every other pair
// ignored (5,000 entries in the manager's map).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Platform/libtess2/tesselator.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"

namespace
{
const int kOutlineVertices = 64;
const int kFilterColliders = 200;
// Has to stay within the 200 * 199 / 2 = 19,900 distinct pairs the colliders can form, or the
// scene would hold fewer.
const int kFilterPairs = 10000;

/// A star of 32 spikes: 64 vertices, concave at every inner one.
Polygon2D::TPath StarOutline()
{
    Polygon2D::TPath path(kMemDynamicArray);
    for (int i = 0; i < kOutlineVertices; ++i)
    {
        const float angle = 6.2831853f * (float)i / (float)kOutlineVertices;
        // Even corners are tips at radius 4, odd ones are notches at 2.5: corner 0 is (4, 0),
        // corner 1 lies on the inner circle. The points run counter-clockwise, and the first is
        // not repeated at the end.
        const float radius = (i % 2) == 0 ? 4.0f : 2.5f;
        path.push_back(Vector2f(std::cos(angle) * radius, std::sin(angle) * radius));
    }
    return path;
}

void BM_PolygonExtractConvexShapes64(benchmark::State& state)
{
    EnsurePhysics2DObjectModelForBenchmarks();
    // The collider is produced on its own, with no game object or physics world, since the
    // extraction is given its matrix directly.
    PolygonCollider2D* collider = static_cast<PolygonCollider2D*>(
        Object::Produce(PolygonCollider2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    collider->Reset();
    collider->GetPoly().SetPath(0, StarOutline());
    Matrix4x4f matrix;
    matrix.SetIdentity();
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    size_t pieces = 0;
    for (auto _ : state)
    {
        void* block = collider->ExtractConvexShapes(shapes, matrix);
        // Read before the shapes are freed. The block and the array go back together in
        // FreeConvexShapes, once for each extraction, and the array is then used again.
        pieces = shapes.size();
        PolygonCollider2D::FreeConvexShapes(block, shapes);
    }
    state.counters["pieces"] = (double)pieces;
    DestroySingleObject(collider);
}
BENCHMARK(BM_PolygonExtractConvexShapes64);

void BM_GluTriangulationSameOutline(benchmark::State& state)
{
    const Polygon2D::TPath path = StarOutline();
    int triangles = 0;
    for (auto _ : state)
    {
        // Creating and deleting the tessellator is timed too, as each iteration starts from
        // nothing.
        TESStesselator* tess = tessNewTess(nullptr);
        tessAddContour(tess, 2, path.data(), sizeof(Vector2f), (int)path.size());
        // Polygons of at most 3 corners with 2 coordinates each; the null normal lets the library
        // work out the plane. A simple outline of 64 corners splits into 64 - 2 = 62 triangles.
        tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, 3, 2, nullptr);
        triangles = tessGetElementCount(tess);
        benchmark::DoNotOptimize(tessGetElements(tess));
        tessDeleteTess(tess);
    }
    state.counters["triangles"] = (double)triangles;
}
BENCHMARK(BM_GluTriangulationSameOutline);

/// 200 boxes on dynamic rigidbodies, far apart, and 10,000 of their fixture pairs.
struct FilterScene
{
    FilterScene()
    {
        EnsurePhysics2DObjectModelForBenchmarks();
        InitializeModule_Physics2D();
        InitializePhysicsManager2D();
        settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        // The settings are registered before the first body or collider is created, so the whole
        // scene is built with them in place.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        for (int i = 0; i < kFilterColliders; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Body", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(Vector3f((float)i * 3.0f, 0.0f, 0.0f));
            static_cast<Rigidbody2D*>(AddComponent(go, "Rigidbody2D", nullptr))->Create();
            colliders.push_back(static_cast<Collider2D*>(AddComponent(go, "BoxCollider2D", nullptr)));
            objects.push_back(&go);
        }
        // Takes each pair once, with i below j, and both loops test the limit so that the list
        // stops at exactly 10,000. The first 58 colliders give 9,889 pairs, and collider 58 adds
        // the last 111, ending at (58, 169).
        for (int i = 0; i < kFilterColliders && (int)pairs.size() < kFilterPairs; ++i)
        {
            for (int j = i + 1; j < kFilterColliders && (int)pairs.size() < kFilterPairs; ++j)
                pairs.push_back(Pair{ i, j });
        }
    }

    ~FilterScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        // The context lets go of the settings before they are destroyed, so it never points at a
        // dead object. The game objects go first, while settings and manager still exist.
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }

    struct Pair
    {
        // Indices into colliders, not into objects.
        int a, b;
    };
    Physics2DSettings* settings = nullptr;
    std::vector<Orvel::GameObject*> objects;
    std::vector<Collider2D*> colliders;
    std::vector<Pair> pairs;
};

void RunShouldCollide(benchmark::State& state, bool withIgnoredPairs)
{
    FilterScene scene;
    if (withIgnoredPairs)
    {
        // Every second entry, so 5,000 of the 10,000: (0, 1), (0, 3) and so on. This happens
        // before the timed loop, which measures lookups and not insertions.
        for (size_t p = 0; p < scene.pairs.size(); p += 2)
            GetPhysicsManager2D()->IgnoreCollision(scene.colliders[scene.pairs[p].a], scene.colliders[scene.pairs[p].b], true);
    }
    ContactFilter2D filter;
    int colliding = 0;
    for (auto _ : state)
    {
        // Starts again at zero, so the counter reported at the end is the number of colliding
        // pairs in one pass, whatever the iteration count.
        colliding = 0;
        // The filter is called directly on the first fixture of each collider; no physics step
        // runs, so neither broadphase nor solver is in the time.
        for (const FilterScene::Pair& pair : scene.pairs)
            colliding += filter.ShouldCollide(scene.colliders[pair.a]->GetShape(0), scene.colliders[pair.b]->GetShape(0));
        benchmark::DoNotOptimize(colliding);
    }
    state.counters["colliding"] = (double)colliding;
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.pairs.size());
}

void BM_ContactFilterShouldCollide10000Pairs(benchmark::State& state)
{
    RunShouldCollide(state, false);
}
BENCHMARK(BM_ContactFilterShouldCollide10000Pairs);

void BM_ContactFilterShouldCollide10000PairsHalfIgnored(benchmark::State& state)
{
    RunShouldCollide(state, true);
}
BENCHMARK(BM_ContactFilterShouldCollide10000PairsHalfIgnored);
}

// Scene queries through the physics manager against Bullet called directly on
// the same boxes: 10,000 closest-hit raycasts and 10,000 sphere overlaps over
// 1,000 static boxes (PhysicsQuery against btCollisionWorld::rayTest and
// contactTest), and one batch of 10,000 rays through the engine raycast
// interface against 10,000 bare rayTest calls. The ratios are the cost of the
// filter, the hit conversion and the layer's broad-phase walk.
#include <benchmark/benchmark.h>

#include "Benchmarks/PhysicsBoxField.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Physics/PhysXRaycast.h"

namespace
{
using BoxField::BoxCentre;
using BoxField::kBoxes;
using BoxField::RayOf;
using QueryScene = BoxField::ManagerScene;
using BulletScene = BoxField::BulletScene;

// Runs the same number of queries through the engine and through Bullet on shared inputs: RayOf
// for the rays, SphereCentre for the spheres. Each benchmark builds its scene before the timed
// loop and keeps it until the function returns. Totals restart with each timed pass, so a counter
// reports one pass of 10,000 queries whatever the iteration count.
const int kQueries = 10000;

Vector3f SphereCentre(int i)
{
    // 97 and 89 share no factor, so the centres repeat only after 8,633 queries. They sweep x from
    // 0 to 96 and z from 0 to 96.8 at the boxes' height; query 100 lands at (3, 0, 12.1), inside
    // the box centred at (3, 0, 12).
    return Vector3f((float)(i % 97) * 1.0f, 0.0f, (float)(i % 89) * 1.1f);
}

void BM_PhysicsQueryRaycast10000(benchmark::State& state)
{
    QueryScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kQueries; ++i)
        {
            Vector3f from, to;
            RayOf(i, from, to);
            const Vector3f d = to - from;
            // The manager takes a unit direction and a distance where Bullet takes two end points,
            // so the length, about 105, ends both rays at the same place. It cannot be zero, since
            // x runs from -5 to 100.
            const float length = Magnitude(d);
            RaycastHit hit;
            hits += scene.manager->Raycast(Ray(from, d / length), length, hit, -1, kQueryTriggersGlobalSetting) ? 1 : 0;
        }
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysicsQueryRaycast10000)->Unit(benchmark::kMillisecond);

void BM_BulletRayTest10000(benchmark::State& state)
{
    BulletScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kQueries; ++i)
            hits += scene.RayTest(i) ? 1 : 0;
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BulletRayTest10000)->Unit(benchmark::kMillisecond);

void BM_PhysicsQueryOverlapSphere10000(benchmark::State& state)
{
    QueryScene scene;
    size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (int i = 0; i < kQueries; ++i)
            found += scene.manager->OverlapSphere(SphereCentre(i), 0.8f, -1, kQueryTriggersGlobalSetting).size();
    }
    state.counters["found"] = (double)found;
}
BENCHMARK(BM_PhysicsQueryOverlapSphere10000)->Unit(benchmark::kMillisecond);

// Bullet calls back once for each contact point, so the total counts points, while the
// OverlapSphere benchmark counts returned entries.
struct CountContacts : btCollisionWorld::ContactResultCallback
{
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                             int) override
    {
        ++count;
        return 0;
    }
    size_t count = 0;
};

void BM_BulletContactTest10000(benchmark::State& state)
{
    BulletScene scene;
    btSphereShape sphere(0.8f);
    // The probe is never added to the world; contactTest takes it as it stands, so moving it needs
    // no broad-phase update.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    size_t found = 0;
    for (auto _ : state)
    {
        CountContacts contacts;
        for (int i = 0; i < kQueries; ++i)
        {
            const Vector3f c = SphereCentre(i);
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            scene.world.contactTest(&probe, contacts);
        }
        found = contacts.count;
    }
    state.counters["found"] = (double)found;
}
BENCHMARK(BM_BulletContactTest10000)->Unit(benchmark::kMillisecond);

void BM_PhysXRaycastBatchIntersect10000(benchmark::State& state)
{
    QueryScene scene;
    dynamic_array<BatchedRaycast, 4> rays;
    for (int i = 0; i < kQueries; ++i)
    {
        Vector3f from, to;
        RayOf(i, from, to);
        rays.push_back(BatchedRaycast{(uint32_t)i, from, to, 0.0f});
    }
    // One result slot for each ray, reused by every pass, so neither array is built inside the
    // timed loop.
    dynamic_array<BatchedRaycastResult, 4> results(rays.size(), BatchedRaycastResult());
    IRaycast* raycast = GetRaycastInterface();
    int hits = 0;
    for (auto _ : state)
        hits = raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, true, kBoxes, kQueryTriggersGlobalSetting, false);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysXRaycastBatchIntersect10000)->Unit(benchmark::kMillisecond);
}

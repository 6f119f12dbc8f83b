// Scene queries through the physics manager against Bullet called directly on
// the same boxes: 10,000 closest-hit raycasts and 10,000 sphere overlaps over
// 1,000 static boxes (PhysicsQuery against btCollisionWorld::rayTest and
// contactTest), and one batch of 10,000 rays through the engine raycast
// interface against 10,000 bare rayTest calls. The ratios are the cost of the
// filter, the hit conversion and the layer's broad-phase walk.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
const int kBoxes = 1000;
const int kRow = 32;
const int kQueries = 10000;

Vector3f BoxCentre(int i)
{
    return Vector3f((float)(i % kRow) * 3.0f, 0.0f, (float)(i / kRow) * 3.0f);
}

// Ray i runs along x over row i % 31, at heights that hit about two rays in three.
void RayOf(int i, Vector3f& from, Vector3f& to)
{
    const float z = (float)(i % 31) * 3.0f + (float)(i % 7) * 0.1f;
    const float y = (float)(i % 3) * 0.4f - 0.2f;
    from = Vector3f(-5.0f, y, z);
    to = Vector3f(100.0f, y + 0.5f, z);
}

Vector3f SphereCentre(int i)
{
    return Vector3f((float)(i % 97) * 1.0f, 0.0f, (float)(i % 89) * 1.1f);
}

struct QueryScene
{
    std::vector<Orvel::GameObject*> objects;
    PhysicsManager* manager = nullptr;
    Object* previousManager = nullptr;

    QueryScene()
    {
        EnsurePhysicsObjectModelForBenchmarks();
        previousManager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int i = 0; i < kBoxes; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(BoxCentre(i));
            AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
            objects.push_back(&go);
        }
    }

    ~QueryScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousManager);
        manager->MainThreadCleanup();
        DestroySingleObject(manager);
    }
};

/// The same boxes in a bare Bullet collision world.
struct BulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BulletScene()
    {
        box.setMargin(0.0f);
        for (int i = 0; i < kBoxes; ++i)
        {
            objects.emplace_back(new btCollisionObject);
            const Vector3f c = BoxCentre(i);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            objects.back()->setCollisionShape(&box);
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BulletScene()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
    bool RayTest(int i)
    {
        Vector3f from, to;
        RayOf(i, from, to);
        btCollisionWorld::ClosestRayResultCallback hit(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
        world.rayTest(hit.m_rayFromWorld, hit.m_rayToWorld, hit);
        return hit.hasHit();
    }
};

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
    dynamic_array<BatchedRaycastResult, 4> results(rays.size(), BatchedRaycastResult());
    IRaycast* raycast = GetRaycastInterface();
    int hits = 0;
    for (auto _ : state)
        hits = raycast->BatchIntersect(rays, results, 0xFFFFFFFFu, true, kBoxes, kQueryTriggersGlobalSetting, false);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysXRaycastBatchIntersect10000)->Unit(benchmark::kMillisecond);
}

// 10,000 closest-hit raycasts from a C# script (Physics.Raycast, through the
// internal call and the physics manager's query) over 1,000 static boxes,
// against 10,000 bare Bullet btCollisionWorld::rayTest calls on the same
// boxes: the ratio is the cost of the script call, the unit direction, the
// query's filter and the hit's conversion into the script's record.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
const int kBindingBoxes = 1000;
const int kBindingRow = 32;
const int kBindingRays = 10000;

Vector3f BindingBoxCentre(int i)
{
    return Vector3f((float)(i % kBindingRow) * 3.0f, 0.0f, (float)(i / kBindingRow) * 3.0f);
}

// The rays of the script's loop (PhysicsCallScripts.Calls.RaycastMany): ray i
// along x over row i % 31, at heights that hit about two rays in three.
void BindingRayOf(int i, Vector3f& from, Vector3f& to)
{
    const float z = (float)(i % 31) * 3.0f + (float)(i % 7) * 0.1f;
    const float y = (float)(i % 3) * 0.4f - 0.2f;
    from = Vector3f(-5.0f, y, z);
    to = Vector3f(100.0f, y + 0.5f, z);
}

/// The boxes as colliders of the physics manager's scene.
struct BindingQueryScene
{
    std::vector<Orvel::GameObject*> objects;
    PhysicsManager* manager = nullptr;

    BindingQueryScene()
    {
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        for (int i = 0; i < kBindingBoxes; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(BindingBoxCentre(i));
            AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr);
            objects.push_back(&go);
        }
    }
    ~BindingQueryScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        manager->MainThreadCleanup();
        DestroySingleObject(manager);
    }
};

/// The same boxes in a bare Bullet collision world.
struct BindingBulletScene
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    BindingBulletScene()
    {
        box.setMargin(0.0f);
        for (int i = 0; i < kBindingBoxes; ++i)
        {
            objects.emplace_back(new btCollisionObject);
            const Vector3f c = BindingBoxCentre(i);
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            objects.back()->setCollisionShape(&box);
            world.addCollisionObject(objects.back().get());
        }
        world.updateAabbs();
    }
    ~BindingBulletScene()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
    }
};

void BM_ScriptPhysicsRaycast10000(benchmark::State& state)
{
    BindingQueryScene scene;
    MonoMethod* loop =
        mono_class_get_method_from_name(TestClass("PhysicsCallScripts", "Calls"), "RaycastMany", 1);
    if (loop == nullptr)
    {
        state.SkipWithError("no script loop");
        return;
    }
    int count = kBindingRays;
    void* arguments[] = {&count};
    int hits = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr || result == nullptr)
        {
            state.SkipWithError("the script's loop raised");
            return;
        }
        hits = *static_cast<int*>(mono_object_unbox(result));
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ScriptPhysicsRaycast10000)->Unit(benchmark::kMillisecond);

void BM_BareBulletRayTest10000(benchmark::State& state)
{
    BindingBulletScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kBindingRays; ++i)
        {
            Vector3f from, to;
            BindingRayOf(i, from, to);
            btCollisionWorld::ClosestRayResultCallback hit(btVector3(from.x, from.y, from.z), btVector3(to.x, to.y, to.z));
            scene.world.rayTest(hit.m_rayFromWorld, hit.m_rayToWorld, hit);
            hits += hit.hasHit() ? 1 : 0;
        }
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BareBulletRayTest10000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    EnsurePhysicsObjectModelForBenchmarks();
    // The colliders' managed classes, now that their engine classes exist.
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        scripting->RebuildClassIDToScriptingClass();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

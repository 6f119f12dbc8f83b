// The 3D physics manager's fixed step against the physics layer's bare step
// of the same scene: 1000 boxes resting on a floor, kept awake, each on a game
// object whose component wants collision-stay messages. The manager's step
// adds the pose write-back, the constraints and the dispatch of the stay
// reports; the ratio of the two is the manager's own cost. Also the manager's
// step of an empty scene with the player's worker threads waiting.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
const int kBodies = 1000;
const int kRow = 40;

/// A component that asks for collision-stay reports, as a script handling "OnCollisionStay" does.
class StayListener : public Orvel::Component
{
public:
    StayListener() : Orvel::Component(kMemBaseObject, kCreateObjectDefault) {}
    int CalculateSupportedMessages() override { return Orvel::kSupportsCollisionStay; }
};

struct RestingScene
{
    std::vector<Orvel::GameObject*> objects;
    PhysicsManager* manager = nullptr;
    TimeManager* time = nullptr;
    Object* previousManager = nullptr;
    Object* previousTime = nullptr;

    RestingScene()
    {
        EnsurePhysicsObjectModelForBenchmarks();
        previousManager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        time = static_cast<TimeManager*>(Object::Produce(ClassTraits_TimeManager::kClassID, 0, kMemBaseObject,
                                                         kCreateObjectDefault));
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);

        Orvel::GameObject& floor = CreateGameObject("Floor", "Transform", nullptr);
        floor.GetComponentTransform().SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        static_cast<BoxCollider*>(AddComponentUnchecked(floor, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
            ->SetSize(Vector3f(200.0f, 1.0f, 200.0f));
        objects.push_back(&floor);
        for (int i = 0; i < kBodies; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
            go.GetComponentTransform().SetPosition(
                Vector3f((float)(i % kRow) * 1.5f - 30.0f, 0.25f, (float)(i / kRow) * 1.5f - 20.0f));
            Rigidbody* body =
                static_cast<Rigidbody*>(AddComponentUnchecked(go, ClassTraits_Rigidbody::kClassID, nullptr, nullptr));
            static_cast<BoxCollider*>(AddComponentUnchecked(go, ClassTraits_BoxCollider::kClassID, nullptr, nullptr))
                ->SetSize(Vector3f(0.5f, 0.5f, 0.5f));
            go.AddComponentInternal(static_cast<StayListener*>(
                Object::AllocateAndAssignInstanceID(ORVEL_NEW(StayListener, kMemBaseObject)())));
            body->AwakeFromLoad(kDefaultAwakeFromLoad);
            body->SetConstraints(16 | 64);  // some constraint work on every write-back
            body->GetActor()->setSleepThreshold(0.0f);  // resting, yet awake
            objects.push_back(&go);
        }
        for (int i = 0; i < 50; ++i)
            manager->FixedUpdate();
    }

    ~RestingScene()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousManager);
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
        manager->MainThreadCleanup();
        DestroySingleObject(manager);
        DestroySingleObject(time);
    }
};

void BM_PhysicsManagerFixedUpdateResting(benchmark::State& state)
{
    RestingScene scene;
    for (auto _ : state)
        scene.manager->FixedUpdate();
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_PhysicsManagerFixedUpdateResting)->Unit(benchmark::kMicrosecond);

/// The same scene stepped through the physics layer alone: no reports recorded, nothing written back.
void BM_PhysicsLayerStepSameScene(benchmark::State& state)
{
    RestingScene scene;
    scene.manager->CleanupReports();
    physx::PxScene* physicsScene = GetDynamicsScene();
    for (auto _ : state)
    {
        s_SceneCompletionTask.Reset(physicsScene);
        physicsScene->simulate(0.02f, &s_SceneCompletionTask, nullptr, 0, true);
        s_SceneCompletionTask.RemoveReferenceAndWait();
        physicsScene->fetchResults(true);
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
    scene.manager->CreateReports();
}
BENCHMARK(BM_PhysicsLayerStepSameScene)->Unit(benchmark::kMicrosecond);

/// The manager's fixed step of a scene without bodies or colliders, with the
/// player's worker threads (cores - 1, at least 1) in the job queue: what every
/// frame of a game without 3D physics pays for the step.
void BM_PhysicsManagerFixedUpdateEmptyScene(benchmark::State& state)
{
    const bool ownQueue = !JobQueueCreated();
    if (ownQueue)
    {
        const unsigned cores = std::thread::hardware_concurrency();
        CreateJobQueueWithWorkerCountForTests(cores > 1 ? cores - 1 : 1);
    }
    EnsurePhysicsObjectModelForBenchmarks();
    Object* previousManager = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
    PhysicsManager* manager = static_cast<PhysicsManager*>(
        Object::Produce(ClassTraits_PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    for (auto _ : state)
        manager->FixedUpdate();
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousManager);
    manager->MainThreadCleanup();
    DestroySingleObject(manager);
    if (ownQueue)
        DestroyJobQueue();
}
BENCHMARK(BM_PhysicsManagerFixedUpdateEmptyScene)->Unit(benchmark::kMicrosecond);
}

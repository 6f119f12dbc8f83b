// The cost of the agent components per frame: the navigation manager's crowd
// update with N NavMeshAgent components (the crowd update, the transform
// write-back jobs and the transform messages) against the crowd update alone
// on a crowd holding the same N agents with the same parameters and targets,
// both on a 100 x 100-cell map loaded through the manager. Agents per second
// for each; the ratio of the pair is the components' overhead.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Benchmarks/NavBenchmarkData.h"
#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshData.h"
#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/Tests/NavTestWorld.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const float kNavBenchDeltaTime = 0.05f;

Object* NavBenchMake(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return object;
}

/// The manager with the map loaded, a time manager and the world playing, while it lives; the agents'
/// message handler is installed for its lifetime and the program's tables come back afterwards.
struct NavBenchWorld
{
    NavMeshManager* manager = nullptr;
    NavMeshData* data = nullptr;
    TimeManager* time = nullptr;
    Object* previousTime = nullptr;
    MessageHandler savedHandlers;
    bool wasPlaying = false;

    NavBenchWorld()
    {
        EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_AI, ClassTraits_NavMeshAgent::kClassID);
        savedHandlers = Orvel::GameObject::GetMessageHandler();
        Orvel::GameObject::InitializeMessageIdentifiers();
        NavMeshAgent::InitializeClass();
        NavMeshObstacle::InitializeClass();
        Orvel::GameObject::InitializeMessageHandlers();
        CreateJobQueueWithWorkerCountForTests(3);
        wasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = static_cast<TimeManager*>(NavBenchMake(ClassTraits_TimeManager::kClassID));
        time->SetDeltaTimeHack(kNavBenchDeltaTime);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        CleanupNavMeshManager();
        manager = new NavMeshManager();
        const int cells = 100, tile = 50;
        const NavTestWorld world(std::vector<std::string>(cells, std::string(cells, '.')), tile);
        data = static_cast<NavMeshData*>(NavBenchMake(ClassTraits_NavMeshData::kClassID));
        FillNavBenchmarkData(*data, world, cells, tile, 0.5f);
        manager->LoadData(data);
        manager->SetPathfindingIterationsPerFrame(100000);
    }

    ~NavBenchWorld()
    {
        delete manager;
        InitializeNavMeshManager();
        DestroySingleObject(data);
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
        DestroySingleObject(time);
        SetIsWorldPlaying(wasPlaying);
        DestroyJobQueue();
        Orvel::GameObject::GetMessageHandler() = savedHandlers;
    }

    /// Serves every path request, so that the measured updates are the walking ones.
    void ServePaths(void (*step)(NavBenchWorld&))
    {
        dtCrowd* crowd = manager->GetCrowdSystem();
        for (int i = 0; i < 500 && (i < 5 || crowd->getMoveRequestCount() > 0); ++i)
            step(*this);
        manager->SetPathfindingIterationsPerFrame(100);
    }
};

/// Seeded starts and targets, the same for both halves of the pair.
std::vector<Vector3f> NavBenchPoints(int count)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(1.0f, 99.0f);
    std::vector<Vector3f> points;
    for (int i = 0; i < 2 * count; ++i)
    {
        const float x = coord(rng);
        points.push_back(Vector3f(x, 0.0f, coord(rng)));
    }
    return points;
}

void BM_NavMeshAgentsUpdateCrowdSystem(benchmark::State& state)
{
    const int count = (int)state.range(0);
    NavBenchWorld world;
    const std::vector<Vector3f> points = NavBenchPoints(count);
    std::vector<Orvel::GameObject*> objects;
    for (int i = 0; i < count; ++i)
    {
        Orvel::GameObject* go = NewBenchmarkGameObject();
        go->GetComponentTransform().SetPosition(points[2 * i]);
        NavMeshAgent* agent =
            static_cast<NavMeshAgent*>(AddComponentUnchecked(*go, ClassTraits_NavMeshAgent::kClassID, nullptr, nullptr));
        go->Activate();
        agent->SetDestination(points[2 * i + 1]);
        objects.push_back(go);
    }
    world.ServePaths([](NavBenchWorld& w) { w.manager->UpdateCrowdSystem(); });
    for (auto _ : state)
        world.manager->UpdateCrowdSystem();
    state.SetItemsProcessed(state.iterations() * count);
    for (Orvel::GameObject* go : objects)
        DestroyObjectHighLevel(go);
}
BENCHMARK(BM_NavMeshAgentsUpdateCrowdSystem)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NavMeshCrowdUpdateSameAgents(benchmark::State& state)
{
    const int count = (int)state.range(0);
    NavBenchWorld world;
    const std::vector<Vector3f> points = NavBenchPoints(count);
    dtCrowd* crowd = world.manager->GetCrowdSystem();
    // The parameters a default agent of scale 1 sends, and the filter it starts with.
    NavMeshAgent* probe = static_cast<NavMeshAgent*>(NavBenchMake(ClassTraits_NavMeshAgent::kClassID));
    dtCrowdAgentParams params;
    probe->FillAgentParams(params);
    DestroySingleObject(probe);
    for (int i = 0; i < count; ++i)
    {
        dtCrowdHandle handle = -1;
        if (crowd->addAgent(handle, points[2 * i].GetPtr(), &params))
            crowd->requestMoveTarget(handle, points[2 * i + 1].GetPtr());
    }
    world.ServePaths([](NavBenchWorld& w) { w.manager->GetCrowdSystem()->update(kNavBenchDeltaTime, nullptr, 0); });
    for (auto _ : state)
        crowd->update(kNavBenchDeltaTime, nullptr, 0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NavMeshCrowdUpdateSameAgents)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

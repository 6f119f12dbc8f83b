// Destroying a hierarchy of 10,000 objects (5,000 game objects with a
// Transform each, four children per game object): the main thread's time with
// the batch delete, against deleting every object completely on the main
// thread. And one collection of unused assets over 100,000 loaded objects,
// half of them kept, with the phase times its report prints.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Support/CaptureStandardOutput.h"

namespace
{
const int kGameObjectCount = 5000;
const size_t kChildrenPerGameObject = 4;

/// 5,000 game objects in a tree, breadth first; returns the game objects, root first.
std::vector<Orvel::GameObject*> MakeHierarchy()
{
    std::vector<Orvel::GameObject*> gameObjects;
    gameObjects.push_back(NewBenchmarkGameObject());
    for (size_t parent = 0; gameObjects.size() < (size_t)kGameObjectCount; ++parent)
    {
        Transform& father = gameObjects[parent]->GetComponentTransform();
        for (size_t i = 0; i < kChildrenPerGameObject && gameObjects.size() < (size_t)kGameObjectCount; ++i)
        {
            Orvel::GameObject* child = NewBenchmarkGameObject();
            Transform& transform = child->GetComponentTransform();
            transform.m_Father = &father;
            father.m_Children.push_back(&transform);
            gameObjects.push_back(child);
        }
    }
    gameObjects[0]->Activate();
    return gameObjects;
}

void BM_DestroyHierarchyWithBatchDelete(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    InitializeBatchDelete();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Orvel::GameObject*> gameObjects = MakeHierarchy();
        state.ResumeTiming();
        DestroyGameObjectHierarchy(*gameObjects[0]);
    }
    // The thread finishes every command before it exits.
    CleanupBatchDelete();
    state.SetItemsProcessed(state.iterations() * 2 * kGameObjectCount);
}
BENCHMARK(BM_DestroyHierarchyWithBatchDelete)->Unit(benchmark::kMillisecond);

void BM_DestroyHierarchyOnTheMainThread(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Orvel::GameObject*> gameObjects = MakeHierarchy();
        state.ResumeTiming();
        LockObjectCreation();
        // Children before their fathers: the tree was built breadth first.
        for (size_t i = gameObjects.size(); i-- > 0;)
        {
            Orvel::GameObject& gameObject = *gameObjects[i];
            Transform& transform = gameObject.GetComponentTransform();
            transform.m_Children.clear();
            transform.m_Father = nullptr;
            gameObject.GetComponentContainerInternal().clear();
            delete_object_internal(&transform);
            delete_object_internal(&gameObject);
        }
        UnlockObjectCreation();
    }
    state.SetItemsProcessed(state.iterations() * 2 * kGameObjectCount);
}
BENCHMARK(BM_DestroyHierarchyOnTheMainThread)->Unit(benchmark::kMillisecond);

std::string CollectAndCapture()
{
    return CaptureStandardOutput([]() { GarbageCollectSharedAssets(true); });
}

/// The number after "label: " in the report; 0 when absent.
double PhaseTime(const std::string& report, const char* label)
{
    const size_t at = report.find(label);
    return at == std::string::npos ? 0.0 : std::atof(report.c_str() + at + strlen(label));
}

void BM_GarbageCollectSharedAssets100k(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    InitializeBatchDelete();
    const int kObjectCount = 100000;
    std::vector<int> kept;
    for (int i = 0; i < kObjectCount / 2; ++i)
    {
        Object* object = Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        object->SetHideFlags(32);
        kept.push_back(object->GetInstanceID());
    }
    double find = 0, mapping = 0, mark = 0, remove = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kObjectCount / 2; ++i)
            Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        state.ResumeTiming();
        const std::string report = CollectAndCapture();
        find += PhaseTime(report, "FindLiveObjects: ");
        mapping += PhaseTime(report, "CreateObjectMapping: ");
        mark += PhaseTime(report, "MarkObjects: ");
        remove += PhaseTime(report, "DeleteObjects: ");
    }
    const double iterations = (double)state.iterations();
    state.counters["FindLiveObjects_ms"] = find / iterations;
    state.counters["CreateObjectMapping_ms"] = mapping / iterations;
    state.counters["MarkObjects_ms"] = mark / iterations;
    state.counters["DeleteObjects_ms"] = remove / iterations;
    for (int id : kept)
        DestroySingleObject(Object::IDToPointer(id));
    CleanupBatchDelete();
}
BENCHMARK(BM_GarbageCollectSharedAssets100k)->Unit(benchmark::kMillisecond);
}

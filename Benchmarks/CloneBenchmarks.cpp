// Cloning a hierarchy of 1,000 objects (500 game objects with a Transform
// each, four children per game object) against producing the same number of
// objects without copying anything: time per object, and the most temporary
// memory (label TempAlloc) one clone takes.

#include <benchmark/benchmark.h>

#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const int kGameObjectCount = 500;
const int kObjectCount = 2 * kGameObjectCount;
const size_t kChildrenPerGameObject = 4;

/// 500 active game objects in a tree: each has up to four children, breadth first.
Orvel::GameObject* MakeHierarchy()
{
    std::vector<Orvel::GameObject*> gameObjects;
    gameObjects.push_back(NewBenchmarkGameObject());
    for (int i = 1; i < kGameObjectCount; ++i)
    {
        Orvel::GameObject* child = NewBenchmarkGameObject();
        Transform& parent = gameObjects[(size_t)(i - 1) / kChildrenPerGameObject]->GetComponentTransform();
        Transform& transform = child->GetComponentTransform();
        transform.m_Father = &parent;
        parent.m_Children.push_back(&transform);
        gameObjects.push_back(child);
    }
    for (Orvel::GameObject* gameObject : gameObjects)
        gameObject->AwakeFromLoad(kDefaultAwakeFromLoad);
    gameObjects[0]->Activate();
    return gameObjects[0];
}

/// The calling thread's temporary allocator.
BaseAllocator* ThreadTempAllocator()
{
    return GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
}

void BM_CloneHierarchy(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    Orvel::GameObject* root = MakeHierarchy();
    BaseAllocator* temp = ThreadTempAllocator();
    const size_t tempBefore = temp != nullptr ? temp->GetAllocatedMemorySize() : 0;
    for (auto _ : state)
    {
        Object* clone = CloneObject(*root);
        benchmark::DoNotOptimize(clone);
        state.PauseTiming();
        DestroyObjectHighLevel(clone, true);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    // The stack allocator keeps its high-water mark: what one clone took beyond the level before.
    if (temp != nullptr)
        state.counters["TempAllocPeakBytes"] = (double)(temp->GetPeakAllocatedMemorySize() - tempBefore);
    DestroyObjectHighLevel(root, true);
}

void BM_ProduceSameNumberOfObjects(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    std::vector<Object*> objects;
    objects.reserve(kObjectCount);
    for (auto _ : state)
    {
        LockObjectCreation();
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            objects.push_back(Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject,
                                              kCreateObjectDefaultNoLock));
            objects.push_back(Object::Produce(ClassTraits_Transform::kClassID, 0, kMemBaseObject,
                                              kCreateObjectDefaultNoLock));
        }
        UnlockObjectCreation();
        state.PauseTiming();
        for (Object* object : objects)
            DestroySingleObject(object);
        objects.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
}

BENCHMARK(BM_CloneHierarchy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProduceSameNumberOfObjects)->Unit(benchmark::kMicrosecond);

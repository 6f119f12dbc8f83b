// Reflection sample selection: ReflectionProbes::GetSample for 10,000 objects
// spread over a grid with 32 and 128 cube probes (items per second: 1e9 over
// it is the time per object in ns), against the
// path of objects that no probe reaches (the default sample copied). The
// allocation counter reports heap requests per object (the temporary ranking
// list of each query). The render-node form answers the same query per node.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

namespace
{
const int kObjects = 10000;

struct ProbeScene
{
    std::vector<ReflectionProbe*> probes;
    std::vector<AABB> objects;

    explicit ProbeScene(int probeCount)
    {
        // Another benchmark of the program may have set the registry up already.
        if (Object::ClassIDToRTTI(1) == nullptr)
        {
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
            RegisterAllClasses();
            Object::InitializeAllClasses();
        }
        if (GetReflectionProbes() == nullptr)
            ReflectionProbes::InitializeClass();
        for (int i = 0; i < probeCount; ++i)
        {
            ReflectionProbe* probe =
                new (kMemBaseObject, 16, __FILE__, __LINE__) ReflectionProbe(kMemBaseObject, kCreateObjectDefault);
            Object::AllocateAndAssignInstanceID(probe);
            probe->Reset();
            probe->SetBoxOffset(Vector3f((float)(i % 8) * 12.5f, 0.0f, (float)(i / 8) * 6.0f));
            probe->SetBoxSize(Vector3f(20.0f, 10.0f, 12.0f));
            probe->SetImportance(1 + i % 2);
            GetReflectionProbes()->AddProbe(probe);
            probes.push_back(probe);
        }
        GetReflectionProbes()->UpdateSampleData();
        for (int o = 0; o < kObjects; ++o)
            objects.push_back(AABB(Vector3f((float)(o % 100), 0.0f, (float)(o / 100)), Vector3f(0.5f, 1.0f, 0.5f)));
    }
    ~ProbeScene()
    {
        for (ReflectionProbe* probe : probes)
        {
            GetReflectionProbes()->RemoveProbe(probe);
            DestroySingleObject(probe);
        }
        GetReflectionProbes()->UpdateSampleData();
    }
};

void RunSamples(benchmark::State& state, int probeCount)
{
    ProbeScene scene(probeCount);
    const ReflectionProbes& manager = *GetReflectionProbes();
    ReflectionSample sample;
    uint64_t requests = 0;
    for (auto _ : state)
    {
        const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
        for (const AABB& bounds : scene.objects)
        {
            manager.GetSample(bounds, bounds, ReflectionProbe::kNoSlot, 1, kUsageBlendProbes, sample);
            benchmark::DoNotOptimize(sample.blend);
        }
        requests += MemoryManager::GetThreadAllocationRequestCount() - before;
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.counters["allocations_per_object"] =
        benchmark::Counter((double)requests / ((double)state.iterations() * kObjects));
}

void BM_ReflectionProbes_GetSample32(benchmark::State& state)
{
    RunSamples(state, 32);
}
BENCHMARK(BM_ReflectionProbes_GetSample32)->Unit(benchmark::kMicrosecond);

void BM_ReflectionProbes_GetSample128(benchmark::State& state)
{
    RunSamples(state, 128);
}
BENCHMARK(BM_ReflectionProbes_GetSample128)->Unit(benchmark::kMicrosecond);

// The render loops' per-node form: the same query through 10,000 render nodes without anchors.
void BM_ReflectionProbes_RenderNodeSample32(benchmark::State& state)
{
    ProbeScene scene(32);
    RenderNodeQueue queue(kMemTempAlloc);
    for (const AABB& bounds : scene.objects)
    {
        RenderNodeQueue::Node& node = queue.GetNode(queue.AddNode());
        node.reflectionProbeUsage = kUsageBlendProbes;
        node.anchorProbeID = ReflectionProbe::kNoSlot;
        node.anchorProbeIndex = -1;
        node.worldAABB = bounds;
        node.renderer = nullptr;
        node.cleanupCallback = nullptr;
        node.customProperties = nullptr;
        node.materialCount = 0;
        node.materialsOffset = 0;
    }
    const ReflectionSample defaultSample = GetReflectionProbes()->GetDefaultSample();
    ReflectionSample sample;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            GetReflectionSample(queue, i, queue.GetNode(i).worldAABB, defaultSample, sample);
            benchmark::DoNotOptimize(sample.blend);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    queue.Cleanup();
}
BENCHMARK(BM_ReflectionProbes_RenderNodeSample32)->Unit(benchmark::kMicrosecond);

void BM_ReflectionProbes_DefaultSampleWithoutProbes(benchmark::State& state)
{
    RunSamples(state, 0);
}
BENCHMARK(BM_ReflectionProbes_DefaultSampleWithoutProbes)->Unit(benchmark::kMicrosecond);
} // namespace

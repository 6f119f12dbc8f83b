// 10,000 NavMesh.SamplePosition calls from a C# script (the internal call, the
// filter it makes of every area at cost 1, the manager's query and the hit's
// record) against 10,000 calls of NavMeshManager::SamplePosition with the same
// filter at the same points, on the 64 x 64-cell maze: the ratio is the
// binding's overhead per call.
#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Benchmarks/NavManagerMaze.h"
#include "Runtime/AI/NavMeshPath.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
const int kSampleCells = 64;
const int kSampleTileCells = 16;
const int kSamples = 10000;

void BM_ScriptNavMeshSamplePosition10000(benchmark::State& state)
{
    ManagerMaze maze(kSampleCells, kSampleTileCells);
    if (!maze.Ready(state))
        return;
    MonoMethod* loop =
        mono_class_get_method_from_name(TestClass("NavigationCallScripts", "Calls"), "SamplePositionMany", 2);
    if (loop == nullptr)
    {
        state.SkipWithError("no script loop");
        return;
    }
    int count = kSamples, cells = kSampleCells;
    void* arguments[] = {&count, &cells};
    int found = 0;
    if (!RunScriptLoop(state, loop, arguments, found))
        return;
    state.counters["found"] = found;
}
BENCHMARK(BM_ScriptNavMeshSamplePosition10000)->Unit(benchmark::kMillisecond);

void BM_NavManagerSamplePosition10000(benchmark::State& state)
{
    ManagerMaze maze(kSampleCells, kSampleTileCells);
    if (!maze.Ready(state))
        return;
    // The script call's filter: every area, each at cost 1.
    dtQueryFilter filter;
    filter.setIncludeFlags(~0u);
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        NavMeshHit hit;
        for (int i = 0; i < kSamples; ++i)
        {
            const Vector3f at(0.5f + (float)(i % (kSampleCells - 1)), 0.5f,
                              0.5f + (float)((i * 37) % (kSampleCells - 1)));
            found += maze.manager->SamplePosition(&hit, at, filter, 2.0f) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_NavManagerSamplePosition10000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv, [] {
        EnsurePhysicsObjectModelForBenchmarks();
        EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_AI, ClassTraits_NavMeshData::kClassID);
    });
}

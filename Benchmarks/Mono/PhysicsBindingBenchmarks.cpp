// 10,000 closest-hit raycasts from a C# script (Physics.Raycast, through the
// internal call and the physics manager's query) over 1,000 static boxes,
// against 10,000 bare Bullet btCollisionWorld::rayTest calls on the same
// boxes: the ratio is the cost of the script call, the unit direction, the
// query's filter and the hit's conversion into the script's record.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsBoxField.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
// The rays of the script's loop (PhysicsCallScripts.Calls.RaycastMany) are
// BoxField::RayOf's.
const int kBindingRays = 10000;

void BM_ScriptPhysicsRaycast10000(benchmark::State& state)
{
    BoxField::ManagerScene scene;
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
    BoxField::BulletScene scene;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kBindingRays; ++i)
            hits += scene.RayTest(i) ? 1 : 0;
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

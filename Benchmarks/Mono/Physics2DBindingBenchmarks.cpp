// The 2D queries from a C# script against the 2D physics manager called
// natively with the same arguments on the same world: a field of 20 x 20 unit
// boxes a unit apart. 10,000 Physics2D.RaycastNonAlloc calls (through the
// internal call, into a 4-hit array, so the 20 boxes on the ray are cut to the
// nearest 4) against 10,000 Physics2DManager::Raycast calls into a native
// 4-hit buffer; and 10,000 Physics2D.OverlapCircleAll calls (a new script
// array of the 4 boxes each time) against 10,000 Physics2DManager::
// OverlapCircleAll calls into a reused native array. Each pair's ratio is the
// binding's cost: the script call, the native hit buffer, the wrappers and
// the script arrays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <limits>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/RaycastHit2D.h"

namespace
{
const int kBindingCalls2D = 10000;
const int kFieldSide2D = 20;
// The ray along the row y = 10 from x = -1; the circle touching the four
// boxes around (5.5, 5.5).
const Vector2f kRayOrigin2D(-1.0f, 10.0f);
const Vector2f kRayDirection2D(1.0f, 0.0f);
const float kRayDistance2D = 100.0f;
const Vector2f kCircleCentre2D(5.5f, 5.5f);
const float kCircleRadius2D = 0.4f;
const float kBindingBenchInf2D = std::numeric_limits<float>::infinity();

/// The box field with its own 2D world state and settings while it lives.
struct BoxField2D
{
    BoxField2D()
    {
        EnsurePhysics2DObjectModelForBenchmarks();
        InitializeModule_Physics2D();
        InitializePhysicsManager2D();
        settings = static_cast<Physics2DSettings*>(
            Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        for (int y = 0; y < kFieldSide2D; ++y)
        {
            for (int x = 0; x < kFieldSide2D; ++x)
            {
                Orvel::GameObject& go = CreateGameObject("Box", "Transform", nullptr);
                go.GetComponentTransform().SetPosition(Vector3f((float)x, (float)y, 0.0f));
                BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(go, "BoxCollider2D", nullptr));
                box->SetSize(Vector2f(0.5f, 0.5f));
                objects.push_back(&go);
            }
        }
        manager = GetPhysicsManager2D();
    }

    ~BoxField2D()
    {
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        DestroySingleObject(settings);
        CleanupPhysicsManager2D();
        CleanupModule_Physics2D();
    }

    Physics2DSettings* settings = nullptr;
    Physics2DManager* manager = nullptr;
    std::vector<Orvel::GameObject*> objects;
};

/// Runs the script's loop once per iteration; the count it returns.
void RunScriptLoop2D(benchmark::State& state, const char* method, std::vector<void*> arguments)
{
    MonoMethod* loop = mono_class_get_method_from_name(TestClass("Physics2DQueryScripts", "Rounds"), method,
                                                       (int)arguments.size());
    if (loop == nullptr)
    {
        state.SkipWithError("no script loop");
        return;
    }
    int found = 0;
    if (!RunScriptLoop(state, loop, arguments.data(), found))
        return;
    state.counters["found"] = found;
}

void BM_ScriptPhysics2DRaycastNonAlloc10000(benchmark::State& state)
{
    BoxField2D field;
    int count = kBindingCalls2D;
    float x = kRayOrigin2D.x, y = kRayOrigin2D.y, dx = kRayDirection2D.x, dy = kRayDirection2D.y;
    RunScriptLoop2D(state, "RaycastNonAllocMany", {&count, &x, &y, &dx, &dy});
}
BENCHMARK(BM_ScriptPhysics2DRaycastNonAlloc10000)->Unit(benchmark::kMillisecond);

void BM_NativePhysics2DRaycast10000(benchmark::State& state)
{
    BoxField2D field;
    RaycastHit2D hits[4];
    int found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (int i = 0; i < kBindingCalls2D; ++i)
            found += field.manager->Raycast(kRayOrigin2D, kRayDirection2D, kRayDistance2D, -1, -kBindingBenchInf2D,
                                            kBindingBenchInf2D, false, hits, 4);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_NativePhysics2DRaycast10000)->Unit(benchmark::kMillisecond);

void BM_ScriptPhysics2DOverlapCircleAll10000(benchmark::State& state)
{
    BoxField2D field;
    int count = kBindingCalls2D;
    float x = kCircleCentre2D.x, y = kCircleCentre2D.y, radius = kCircleRadius2D;
    RunScriptLoop2D(state, "OverlapCircleAllMany", {&count, &x, &y, &radius});
}
BENCHMARK(BM_ScriptPhysics2DOverlapCircleAll10000)->Unit(benchmark::kMillisecond);

void BM_NativePhysics2DOverlapCircleAll10000(benchmark::State& state)
{
    BoxField2D field;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    int total = 0;
    for (auto _ : state)
    {
        total = 0;
        for (int i = 0; i < kBindingCalls2D; ++i)
        {
            found.clear();
            total += field.manager->OverlapCircleAll(kCircleCentre2D, kCircleRadius2D, -1, -kBindingBenchInf2D,
                                                     kBindingBenchInf2D, found);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = total;
}
BENCHMARK(BM_NativePhysics2DOverlapCircleAll10000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    // The colliders' managed classes are mapped once their engine classes exist.
    return RunManagedBenchmarks(argc, argv, &EnsurePhysics2DObjectModelForBenchmarks);
}

// ParticleSystem.GetParticles from C#: one call of the managed method copies
// the system's live particles into a managed array of Particle records (the
// store's separate arrays gathered into 112-byte records, straight into the
// array's storage), against a memcpy of the same number of 112-byte records.
// At 1000, 10 000 and 100 000 particles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ParticleModuleSetup.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
/// The managed ParticleSystem's nested class of that name.
MonoClass* ParticleSystemNestedClass(const char* name)
{
    MonoClass* owner = TestClass("OrvelEngine", "ParticleSystem");
    // Mono keeps its place in the nested-class list through this pointer, which has to start as
    // null. The loop ends when the list runs out, and a missing owner ends it at once, so both
    // cases return null.
    void* iterator = nullptr;
    while (MonoClass* nested = owner ? mono_class_get_nested_types(owner, &iterator) : nullptr)
        if (std::string(mono_class_get_name(nested)) == name)
            return nested;
    return nullptr;
}

/// A particle system on a game object holding count live particles.
struct ParticleBindingScene
{
    Orvel::GameObject* go = nullptr;
    ParticleSystem* system = nullptr;

    explicit ParticleBindingScene(int count)
    {
        EnsureParticleClassesForBenchmarks();
        go = NewBenchmarkGameObject();
        system = static_cast<ParticleSystem*>(
            AddComponentUnchecked(*go, ClassTraits_ParticleSystem::kClassID, nullptr, nullptr));
        // The limit is set to count before the records are handed over, so that all of them fit
        // within it.
        system->SetMaxNumParticles(count);
        std::vector<ParticleSystemParticle> records((size_t)count);
        for (int i = 0; i < count; ++i)
        {
            ParticleSystemParticle& record = records[(size_t)i];
            record = ParticleSystemParticle();
            // The three moduli share no factor, so a position repeats only after 97 * 89 * 83 =
            // 716,539 particles and all 100,000 of the largest run differ. Particle 100, for
            // example, sits at (3, 11, 17).
            record.position = Vector3f((float)(i % 97), (float)(i % 89), (float)(i % 83));
            record.velocity = Vector3f(0.0f, 1.0f, 0.0f);
            record.size = 1.0f;
            record.lifetime = 4.0f;
            record.startLifetime = 5.0f;
            record.randomSeed = (uint32_t)i;
        }
        system->SetParticlesExternal(records.data(), count);
    }
    ~ParticleBindingScene() { DestroyObjectHighLevel(go, true); }
};

// Builds the scene and the managed array once, outside the timed loop, so an iteration measures
// the invocation, the copy and the small check of its answer.
void BM_ScriptParticleSystemGetParticles(benchmark::State& state)
{
    const int count = (int)state.range(0);
    ParticleBindingScene scene(count);
    MonoClass* systemClass = TestClass("OrvelEngine", "ParticleSystem");
    MonoMethod* getParticles = systemClass ? mono_class_get_method_from_name(systemClass, "GetParticles", 1) : nullptr;
    MonoClass* particleClass = ParticleSystemNestedClass("Particle");
    MonoObject* self = Scripting::ScriptingWrapperFor(scene.system);
    // The native particle count is checked too, since a system holding fewer than count would make
    // the run look faster than it is.
    if (getParticles == nullptr || particleClass == nullptr || self == nullptr ||
        scene.system->GetParticleCount() != (size_t)count)
    {
        state.SkipWithError("no managed GetParticles, no wrapper or no particles");
        return;
    }
    // An array is a reference type, so its pointer goes into the arguments as it is, where an int
    // would be passed by address. Each iteration overwrites the same elements.
    MonoArray* particles = mono_array_new(mono_domain_get(), particleClass, (uintptr_t)count);
    void* arguments[] = {particles};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(getParticles, self, arguments, &exception);
        // The exception is tested first because a call that raised has no answer to unbox. The
        // answer is a boxed int that must equal count, so a partial copy ends the benchmark with
        // an error.
        if (exception != nullptr || result == nullptr || *static_cast<int*>(mono_object_unbox(result)) != count)
        {
            state.SkipWithError("GetParticles raised or copied another count");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * count * (int64_t)sizeof(ParticleSystemParticle));
}
BENCHMARK(BM_ScriptParticleSystemGetParticles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MemcpyParticleRecords(benchmark::State& state)
{
    const size_t count = (size_t)state.range(0);
    // Both vectors are filled before timing starts, so the loop does not pay for allocation or
    // first touch of the memory.
    std::vector<ParticleSystemParticle> from(count, ParticleSystemParticle());
    std::vector<ParticleSystemParticle> to(count);
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(to.data()), from.data(), count * sizeof(ParticleSystemParticle));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
    state.SetItemsProcessed(state.iterations() * (int64_t)count);
    state.SetBytesProcessed(state.iterations() * (int64_t)(count * sizeof(ParticleSystemParticle)));
}
// The sizes match those of the script benchmark, so rows with the same argument can be compared
// directly.
BENCHMARK(BM_MemcpyParticleRecords)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // Passing the function here makes it run before the managed classes are mapped again; the
    // scene's own call comes after that. It therefore runs repeatedly and must tolerate it.
    return RunManagedBenchmarks(argc, argv, &EnsureParticleClassesForBenchmarks);
}

/*
 * Times a managed loop of SetFloat and GetFloat pairs and a managed loop of empty internal calls,
 * so that the difference between the two rows is the work done inside the block. main brings up
 * memory, the file system, the object model and Mono in that order, then stores the script
 * assembly's image in gScripts. BlockMethod finds the C# loops through that image, so the
 * benchmarks can run only after main has set it.
 */
#include <benchmark/benchmark.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Files/FileSystem/FileSystem.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// A property block's SetFloat + GetFloat round trip from a script (two
// internal calls, each finding the name in the block's sheet), against two
// internal calls that do nothing. Each iteration runs kCalls round trips in
// one managed loop, so the cost of entering managed code is shared.

namespace
{
MonoImage* gScripts = nullptr;
const int kCalls = 1000;

void TestProbe_CUSTOM_Empty() {}

void ExportEmptyCall()
{
    scripting_add_internal_call("OrvelEngine.TestProbe::Empty", ORVEL_ICALL(TestProbe_CUSTOM_Empty));
}

MonoMethod* BlockMethod(const char* name, int arguments)
{
    // The parameter count is part of the look-up and must match the C# signature: 0 for NewBlock,
    // 2 for RoundTrips, 1 for EmptyCalls.
    return mono_class_get_method_from_name(mono_class_from_name(gScripts, "GraphicsTableCalls", "Blocks"), name,
                                           arguments);
}

void PropertyBlockSetGetRoundTrip(benchmark::State& state)
{
    MonoObject* block = mono_runtime_invoke(BlockMethod("NewBlock", 0), nullptr, nullptr, nullptr);
    MonoMethod* call = BlockMethod("RoundTrips", 2);
    int count = kCalls;
    // Mono takes a reference argument as the object itself and a value argument as a pointer to
    // it, hence block beside &count.
    void* arguments[] = {block, &count};
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(call, nullptr, arguments, nullptr));
    // An item is one round trip, not one invocation: 10 iterations count as 10,000 items.
    state.SetItemsProcessed((int64_t)state.iterations() * kCalls);
}
BENCHMARK(PropertyBlockSetGetRoundTrip);

void TwoEmptyInternalCalls(benchmark::State& state)
{
    MonoMethod* call = BlockMethod("EmptyCalls", 1);
    int count = kCalls;
    void* arguments[] = {&count};
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(call, nullptr, arguments, nullptr));
    // Counted per loop pass like the round trips, so the two per-item times can be subtracted
    // directly.
    state.SetItemsProcessed((int64_t)state.iterations() * kCalls);
}
BENCHMARK(TwoEmptyInternalCalls);
}

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    EnsureObjectModelForBenchmarks();
    ModuleManager::Get().AddFunction(ModuleManager::kRegisterICallsList, &ExportEmptyCall);
    const std::string managed = ORVEL_MANAGED_FIXTURE_DIR "/Managed";
    if (!InitializeMonoFromMain({managed}, ORVEL_MANAGED_FIXTURE_DIR "/etc", argc, const_cast<const char**>(argv)))
        return 1;
    mono_domain_assembly_open(mono_domain_get(), (managed + "/OrvelEngine.dll").c_str());
    MonoAssembly* scripts = mono_domain_assembly_open(mono_domain_get(), (managed + "/ManagedTestScripts.dll").c_str());
    if (scripts == nullptr)
        return 1;
    gScripts = mono_assembly_get_image(scripts);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

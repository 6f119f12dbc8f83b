#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Files/FileSystem/FileSystem.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingBindings/GraphicsMeshBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// Reading a mesh's vertices from a script: the internal call that makes the
// array at its final length and copies the channel into it, against a plain
// copy of the same bytes.

namespace
{
MonoImage* gScripts = nullptr;
const int kVertexCount = 60000;

void ExportMeshRows()
{
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/GraphicsMeshBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallRegistration.h"
}

MonoMethod* BenchMethod(const char* name, int arguments)
{
    return mono_class_get_method_from_name(mono_class_from_name(gScripts, "GraphicsCalls", "Bench"), name, arguments);
}

void MeshGetVerticesFromScript(benchmark::State& state)
{
    MonoMethod* call = BenchMethod("ReadVertices", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(mono_runtime_invoke(call, nullptr, nullptr, nullptr));
    state.SetBytesProcessed((int64_t)state.iterations() * kVertexCount * (int64_t)sizeof(Vector3f));
}
BENCHMARK(MeshGetVerticesFromScript);

void MemcpyOfTheChannelBytes(benchmark::State& state)
{
    std::vector<Vector3f> source(kVertexCount, Vector3f(1, 2, 3));
    std::vector<Vector3f> destination(kVertexCount);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(Vector3f));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kVertexCount * (int64_t)sizeof(Vector3f));
}
BENCHMARK(MemcpyOfTheChannelBytes);
}

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    FileSystem::Start();
    EnsureObjectModelForBenchmarks();
    ModuleManager::Get().AddFunction(ModuleManager::kRegisterICallsList, &ExportMeshRows);
    const std::string managed = ORVEL_MANAGED_FIXTURE_DIR "/Managed";
    if (!InitializeMonoFromMain({managed}, ORVEL_MANAGED_FIXTURE_DIR "/etc", argc, const_cast<const char**>(argv)))
        return 1;
    mono_domain_assembly_open(mono_domain_get(), (managed + "/OrvelEngine.dll").c_str());
    MonoAssembly* scripts = mono_domain_assembly_open(mono_domain_get(), (managed + "/ManagedTestScripts.dll").c_str());
    if (scripts == nullptr)
        return 1;
    gScripts = mono_assembly_get_image(scripts);
    int count = kVertexCount;
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(BenchMethod("Setup", 1), nullptr, arguments, &exception);
    if (exception != nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

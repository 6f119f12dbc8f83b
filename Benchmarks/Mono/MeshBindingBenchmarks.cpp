#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"

// Reading a mesh's vertices from a script: the internal call that makes the
// array at its final length and copies the channel into it, against a plain
// copy of the same bytes, with the scripting runtime started on the managed
// test fixture.

namespace
{
const int kVertexCount = 60000;

void RegisterMeshRows()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

ManagedTestInternalCalls gMeshRows(&RegisterMeshRows);

MonoMethod* BenchMethod(const char* name, int arguments)
{
    MonoAssembly* scripts =
        mono_domain_assembly_open(mono_domain_get(), ORVEL_MANAGED_FIXTURE_DIR "/Managed/ManagedTestScripts.dll");
    MonoClass* bench = mono_class_from_name(mono_assembly_get_image(scripts), "GraphicsCalls", "Bench");
    return mono_class_get_method_from_name(bench, name, arguments);
}

/// The scripts' mesh with kVertexCount vertices, made once; the call that reads them.
MonoMethod* ReadVerticesOfTheBenchmarkMesh()
{
    static MonoMethod* read = nullptr;
    if (read != nullptr)
        return read;
    EnsureObjectModelForBenchmarks();
    int count = kVertexCount;
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(BenchMethod("Setup", 1), nullptr, arguments, &exception);
    if (exception == nullptr)
        read = BenchMethod("ReadVertices", 0);
    return read;
}

void MeshGetVerticesFromScript(benchmark::State& state)
{
    MonoMethod* call = ReadVerticesOfTheBenchmarkMesh();
    if (call == nullptr)
    {
        state.SkipWithError("the benchmark mesh could not be made");
        return;
    }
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
    return RunManagedBenchmarks(argc, argv);
}

// TextGenerator.Populate of a 2,000-character wrapped rich-text paragraph
// called from a C# script through the binding, against the native generator
// laying out the same text with its Setup and ProcessString called directly:
// the ratio is the binding's conversion of the settings and its copy of the
// results into the script generator's records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/TextBenchmarkFont.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

using namespace TextBenchmarks;

namespace
{
void BM_ScriptTextGeneratorPopulate2000(benchmark::State& state)
{
    Font* font = NewBenchmarkFont();
    MonoClass* bench = TestClass("TextGeneratorBench", "Bench");
    MonoMethod* populate = bench != nullptr ? mono_class_get_method_from_name(bench, "Populate", 2) : nullptr;
    if (populate == nullptr)
    {
        state.SkipWithError("no script method");
        return;
    }
    const std::string paragraph = Paragraph2000();
    MonoString* text = mono_string_new(mono_domain_get(), paragraph.c_str());
    void* arguments[] = {text, Scripting::ScriptingWrapperFor(font)};
    int vertices = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* boxed = mono_runtime_invoke(populate, nullptr, arguments, &exception);
        if (exception != nullptr || boxed == nullptr)
        {
            state.SkipWithError("the script raised");
            return;
        }
        vertices = *static_cast<int*>(mono_object_unbox(boxed));
    }
    state.counters["vertices"] = vertices;
    state.SetItemsProcessed(state.iterations() * (int64_t)paragraph.size());
}
BENCHMARK(BM_ScriptTextGeneratorPopulate2000)->Unit(benchmark::kMicrosecond);

void BM_NativeTextGeneratorSetupAndProcess2000(benchmark::State& state)
{
    RunNativeLayoutOfParagraph2000(state);
}
BENCHMARK(BM_NativeTextGeneratorSetupAndProcess2000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    EnsureObjectModelForBenchmarks();
    if (ScriptingManager* scripting = GetScriptingManagerPtr())
        scripting->RebuildClassIDToScriptingClass();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

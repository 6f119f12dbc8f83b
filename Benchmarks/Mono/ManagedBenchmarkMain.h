#pragma once
// The main of the benchmark programs that run scripts (the managed test
// runtime first, then what the program's classes need, after which the
// engine classes are mapped to their managed twins again, then the
// benchmarks), and the timed run of a script loop they share.

#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

/// Runs a static script loop once per iteration, keeping the unboxed answer of
/// the last run in result; false, with the benchmark skipped, when the loop
/// raises or answers nothing.
template<class T>
bool RunScriptLoop(benchmark::State& state, MonoMethod* loop, void** arguments, T& result)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* answer = mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr || answer == nullptr)
        {
            state.SkipWithError("the script's loop raised");
            return false;
        }
        result = *static_cast<T*>(mono_object_unbox(answer));
    }
    return true;
}

inline int RunManagedBenchmarks(int argc, char** argv, void (*prepareClasses)() = nullptr)
{
    if (!StartManagedTestRuntime())
    {
        std::fprintf(stderr, "the scripting runtime did not start\n");
        return 1;
    }
    if (prepareClasses != nullptr)
    {
        prepareClasses();
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

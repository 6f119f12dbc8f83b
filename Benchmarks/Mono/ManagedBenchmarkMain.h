#pragma once
// The main of the benchmark programs that run scripts: the managed test
// runtime first, then what the program's classes need (after which the
// engine classes are mapped to their managed twins again), then the
// benchmarks.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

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

// DebugStringToFile writing to a log file, by stack trace log type. With None
// and ScriptOnly no stack trace is taken; Full takes a native stack trace for
// every message, which dominates its cost.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Makes a temporary file the console for the benchmark's lifetime while the
// benchmark's own report keeps using standard output and standard error.
void UseFileConsole()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char path[] = "/tmp/orvel-log-bench-XXXXXX";
    int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    int savedStderr = dup(STDERR_FILENO);
    LogOutputToSpecificFile(path);
    ResetStdout();
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    unlink(path);
}

void BM_DebugStringToFile(benchmark::State& state)
{
    UseFileConsole();
    const StackTraceLogType previous = GetStackTraceLogType();
    SetStackTraceLogType((StackTraceLogType)state.range(0));
    for (auto _ : state)
        DebugStringToFile("Benchmark message with a little text", 0, "LoggingBenchmarks.cpp", 42, 4);
    SetStackTraceLogType(previous);
    state.SetLabel(state.range(0) == 0 ? "None" : state.range(0) == 1 ? "ScriptOnly" : "Full");
}
}

BENCHMARK(BM_DebugStringToFile)->Arg(kStackTraceLogNone)->Arg(kStackTraceLogScriptOnly)->Arg(kStackTraceLogFull);

// Gradient.Evaluate from a C# script against GradientNEW::Evaluate called
// natively on the same black-to-white gradient: 100,000 evaluations each, at
// times stepping through 0..1. The pair's ratio is the binding's cost: the
// script call, the receiver's native pointer and the colour written back.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Benchmarks/Mono/ManagedBenchmarkMain.h"

namespace
{
const int kGradientEvaluations = 100000;

/// The managed gradient of the scripts' probes and its native gradient (the first field).
MonoObject* ScriptGradient()
{
    return InvokeStatic("PeripheralCalls", "Probes", "BlackToWhite");
}

GradientNEW* NativeGradientOf(MonoObject* gradient)
{
    return *reinterpret_cast<GradientNEW**>(reinterpret_cast<char*>(gradient) + 16);
}

void BM_ScriptGradientEvaluate100000(benchmark::State& state)
{
    MonoObject* gradient = ScriptGradient();
    MonoMethod* loop = mono_class_get_method_from_name(TestClass("PeripheralCalls", "Probes"), "EvaluateMany", 2);
    if (gradient == nullptr || loop == nullptr)
    {
        state.SkipWithError("no script gradient");
        return;
    }
    int count = kGradientEvaluations;
    void* arguments[] = {gradient, &count};
    float sum = 0.0f;
    if (!RunScriptLoop(state, loop, arguments, sum))
        return;
    state.counters["sum"] = sum;
}
BENCHMARK(BM_ScriptGradientEvaluate100000)->Unit(benchmark::kMillisecond);

void BM_NativeGradientEvaluate100000(benchmark::State& state)
{
    MonoObject* gradient = ScriptGradient();
    if (gradient == nullptr)
    {
        state.SkipWithError("no script gradient");
        return;
    }
    const GradientNEW& native = *NativeGradientOf(gradient);
    float sum = 0.0f;
    for (auto _ : state)
    {
        sum = 0.0f;
        for (int i = 0; i < kGradientEvaluations; ++i)
            sum += native.Evaluate(i / (float)kGradientEvaluations).r;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["sum"] = sum;
}
BENCHMARK(BM_NativeGradientEvaluate100000)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}

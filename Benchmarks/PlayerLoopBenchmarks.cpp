#include <benchmark/benchmark.h>

#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerServices.h"

// One batch-mode frame with every hook slot empty and every engine service
// answering at once (so the time manager's frame-rate hold does not wait).
static void BM_PlayerLoopBatchFrame(benchmark::State& state)
{
    gPlayerServices = PlayerServices::Fallbacks();
    gPlayerLoopCallbacks = PlayerLoopCallbacks();
    for (auto _ : state)
        PlayerLoop(true, true);
    gPlayerServices = PlayerServices::Defaults();
}
BENCHMARK(BM_PlayerLoopBatchFrame);

// The baseline: 45 null-checked indirect calls.
static void BM_PlayerLoopBaselineNullCheckedCalls(benchmark::State& state)
{
    typedef void (*Hook)();
    Hook hooks[kPlayerLoopCallbackCount] = {};
    Hook* volatile table = hooks;
    for (auto _ : state)
    {
        for (int i = 0; i < kPlayerLoopCallbackCount; ++i)
            if (table[i] != nullptr)
                table[i]();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlayerLoopBaselineNullCheckedCalls);

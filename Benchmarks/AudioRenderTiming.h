#pragma once

// The audio benchmarks' timing of the kit's mixer on its capture output.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

/// One block rendered per iteration of state on system, whose capture is
/// emptied outside the timing; the seconds spent mixing, per block.
inline double TimedRenderBlockSeconds(benchmark::State& state, FMOD::System* system)
{
    std::vector<float> capture;
    double mixSeconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        FMOD::KitTest::Render(system, 1);
        mixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        FMOD::KitTest::TakeCapture(system, &capture);
        state.ResumeTiming();
    }
    return state.iterations() > 0 ? mixSeconds / (double)state.iterations() : 0.0;
}

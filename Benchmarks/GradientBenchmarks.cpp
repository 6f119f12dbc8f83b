// Gradient evaluation by the integer rule (two channels per 32-bit operation) and the
// cost of building the merged key list. Evaluating the merged list per particle belongs
// to the particle system and is not measured here.

#include <benchmark/benchmark.h>

#include "Runtime/Math/Gradient.h"

namespace
{
const int kSamples = 1000000;

GradientNEW MakeGradient(int keyCount)
{
    GradientNEW::ColorKey colors[GradientNEW::kMaxNumKeys];
    GradientNEW::AlphaKey alphas[GradientNEW::kMaxNumKeys];
    for (int i = 0; i < keyCount; ++i)
    {
        const float t = (float)i / (float)(keyCount - 1);
        colors[i].m_Color = ColorRGBAf(t, 1.0f - t, 0.5f * t, 1.0f);
        colors[i].m_Time = t;
        alphas[i].m_Alpha = 1.0f - 0.5f * t;
        alphas[i].m_Time = t * 0.9f + 0.05f;
    }
    GradientNEW gradient;
    gradient.SetKeys(colors, keyCount, alphas, keyCount);
    return gradient;
}

void BM_GradientEvaluate(benchmark::State& state)
{
    const GradientNEW gradient = MakeGradient((int)state.range(0));
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (int i = 0; i < kSamples; ++i)
            sum += gradient.EvaluateColorRGBA32((float)i * (1.0f / kSamples)).GetUInt32();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_GradientInitializeOptimized(benchmark::State& state)
{
    const GradientNEW gradient = MakeGradient((int)state.range(0));
    OptimizedGradient optimized;
    for (auto _ : state)
    {
        gradient.InitializeOptimized(optimized);
        benchmark::DoNotOptimize(optimized);
    }
}
}

BENCHMARK(BM_GradientEvaluate)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GradientInitializeOptimized)->Arg(2)->Arg(8);

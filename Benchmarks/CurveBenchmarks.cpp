// Cached curve evaluation against uncached evaluation over monotonic runs of
// samples: dense runs stay inside one segment (a range test and one cubic per sample),
// sparse runs move a segment or more per sample (the near search, then the binary
// search).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"

namespace
{
const int kSamples = 1000000;

AnimationCurve MakeCurve(int keyCount)
{
    AnimationCurve curve;
    uint32_t state = 12345;
    for (int i = 0; i < keyCount; ++i)
    {
        state = state * 1664525u + 1013904223u;
        Keyframe key((float)i, (float)(state >> 8) / 16777216.0f);
        key.inSlope = key.outSlope = 0.5f;
        curve.GetArray().push_back(key);
    }
    return curve;
}

// kSamples times sweeping the key range state.range(1) times, each sweep monotonic.
std::vector<float> SampleTimes(const benchmark::State& state, int keyCount)
{
    const float length = (float)(keyCount - 1);
    const double step = (double)length * (double)state.range(1) / kSamples;
    std::vector<float> times(kSamples);
    for (int i = 0; i < kSamples; ++i)
        times[i] = (float)std::fmod(i * step, (double)length);
    return times;
}

void BM_CurveEvaluateCached(benchmark::State& state)
{
    const int keyCount = (int)state.range(0);
    const AnimationCurve curve = MakeCurve(keyCount);
    const std::vector<float> times = SampleTimes(state, keyCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
            sum += curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_CurveEvaluateWithoutCache(benchmark::State& state)
{
    const int keyCount = (int)state.range(0);
    const AnimationCurve curve = MakeCurve(keyCount);
    const std::vector<float> times = SampleTimes(state, keyCount);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : times)
        {
            float v;
            curve.EvaluateWithoutCache(t, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Arguments: key count, then sweeps over the key range per 10^6 samples: 1 is dense
// (about 10^6 / keys samples per segment), kSamples / keys moves one segment per sample.
void CurveArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int keys : { 8, 64, 1024 })
    {
        benchmark->Args({ keys, 1 });
        benchmark->Args({ keys, kSamples / keys });
    }
}
}

BENCHMARK(BM_CurveEvaluateCached)->Apply(CurveArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurveEvaluateWithoutCache)->Apply(CurveArguments)->Unit(benchmark::kMillisecond);

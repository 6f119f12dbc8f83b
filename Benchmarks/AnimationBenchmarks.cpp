/*
 * Times clip evaluation, value blending and small allocations, pairing each with a simple baseline
 * that does a comparable amount of work. Inputs are prepared before each timed loop. Both clip
 * evaluators step the same 60 Hz clock over the same number of curves and report time per curve,
 * while the other pairs report bytes or items per second. Benchmarks that use the engine's
 * allocators call MemoryManager::StaticInitialize first, before any of those allocators is
 * constructed.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Tests/ClipFixture.h"
#include "Runtime/Animation/kinetra/Clip.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Core/Allocator/MemoryManager.h"

// The animation runtime's hot paths against plain baselines:
//   EvaluateClip at 60 Hz forward playback (ns per curve) against a naive
//   evaluator that binary-searches each curve's keys; ValueArrayBlendNode over
//   1,000 positions and quaternions against memcpy of the same bytes;
//   ChainedAllocator::Allocate of 10,000 small records against malloc.

namespace
{
using namespace kinetra;

// 300 + 100 + 50 gives 450 curves. The naive evaluator is built with the same total, and the
// per-curve counters divide by it, so a change to any part carries through to both sides.
const uint32_t kStreamed = 300, kDense = 100, kConstant = 50;
const uint32_t kCurves = kStreamed + kDense + kConstant;
const float kLength = 2.0f;

// A cubic over one key interval, highest power first. Its variable is the time since the segment's
// start, so coeff[3] is the value at the start itself.
struct Segment
{
    float time;
    float coeff[4];
};

/// Every curve as its own sorted segment array, evaluated by binary search.
struct NaiveClip
{
    std::vector<std::vector<Segment> > curves;

    // A curve of n keys gives n - 1 segments, stored in key order so that the binary search can
    // rely on sorted start times. Evaluate needs at least one segment per curve, hence at least
    // two keys.
    explicit NaiveClip(uint32_t count)
    {
        curves.resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const AnimationCurve curve = test::MakeWaveCurve(kLength, 1.0f / 30.0f, 1.0f + 0.01f * i, (float)i);
            for (int k = 0; k + 1 < curve.GetKeyCount(); ++k)
            {
                AnimationCurve::Cache cache;
                curve.CalculateCacheData(cache, k, k + 1, 0.0f);
                Segment s = {curve.GetKey(k).time, {cache.coeff[0], cache.coeff[1], cache.coeff[2], cache.coeff[3]}};
                curves[i].push_back(s);
            }
        }
    }
    void Evaluate(float t, float* values) const
    {
        for (size_t i = 0; i < curves.size(); ++i)
        {
            const std::vector<Segment>& keys = curves[i];
            // upper_bound finds the first segment starting after t, so the one before it covers t.
            // With starts at 0, 1/30 and 2/30 and t = 0.05, it finds 2/30 and steps back to 1/30,
            // leaving x at about 0.0167. A time before the first start uses the first segment with
            // a negative x, and a time past the last key extends the last cubic.
            auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Segment& s) { return v < s.time; });
            const Segment& s = it == keys.begin() ? keys.front() : *(it - 1);
            const float x = t - s.time;
            // Horner's form: three multiplications and three additions, with no powers computed.
            values[i] = ((s.coeff[0] * x + s.coeff[1]) * x + s.coeff[2]) * x + s.coeff[3];
        }
    }
};

void BM_EvaluateClipForward60Hz(benchmark::State& state)
{
    MemoryManager::StaticInitialize();
    memory::KinetraAllocator alloc(kMemAnimation);
    animation::Clip* clip = test::MakeTestClip(kStreamed, kDense, kConstant, alloc, kLength);
    // The clip memory is created once and passed to every evaluation, so whatever EvaluateClip
    // keeps there carries over from frame to frame.
    animation::ClipMemory* memory = animation::CreateClipMemory(clip, alloc);
    animation::ClipOutput* output = animation::CreateClipOutput(clip, alloc);
    float t = 0.0f;
    for (auto _ : state)
    {
        animation::ClipInput input = {t};
        animation::EvaluateClip(clip, &input, memory, output);
        benchmark::DoNotOptimize(output->m_Values[0]);
        // The clock wraps after the step, so the evaluated time never exceeds kLength. One pass
        // over the two seconds takes about 120 iterations before playback jumps back to zero.
        t += 1.0f / 60.0f;
        if (t > kLength)
            t = 0.0f;
    }
    // Seconds per curve, printed with its SI prefix (n: nanoseconds).
    state.counters["time_per_curve"] = benchmark::Counter(kCurves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The output and memory were created from the clip, so the clip is destroyed last.
    animation::DestroyClipOutput(output, alloc);
    animation::DestroyClipMemory(memory, alloc);
    animation::DestroyClip(clip, alloc);
}

void BM_NaiveBinarySearchEvaluator(benchmark::State& state)
{
    const NaiveClip naive(kCurves);
    std::vector<float> values(kCurves);
    float t = 0.0f;
    for (auto _ : state)
    {
        // Takes the same sequence of times as the clip benchmark; the output vector is reused, so
        // the loop allocates nothing.
        naive.Evaluate(t, values.data());
        benchmark::DoNotOptimize(values[0]);
        t += 1.0f / 60.0f;
        if (t > kLength)
            t = 0.0f;
    }
    // Seconds per curve, printed with its SI prefix (n: nanoseconds).
    state.counters["time_per_curve"] = benchmark::Counter(kCurves, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Owns the layout, arrays, weights and masks of one blend. The memory manager must be initialised
// before an instance is made, since the constructor allocates at once.
struct BlendSetup
{
    memory::KinetraAllocator alloc{kMemAnimation};
    ValueArrayConstant* constant;
    ValueArray* accumulator;
    ValueArray* source;
    ValueArrayWeight* weight;
    ValueArrayMask* accumulatorMask;
    ValueArrayMask* sourceMask;

    BlendSetup()
    {
        // Positions take the first 1000 entries and quaternions the other 1000. Everything below
        // is created from this one layout, which is why the destructor releases the layout last.
        std::vector<uint32_t> types(2000);
        for (size_t i = 0; i < types.size(); ++i)
            types[i] = i < 1000 ? kValuePosition : kValueQuaternion;
        constant = CreateValueArrayConstant(types.data(), (uint32_t)types.size(), alloc);
        accumulator = CreateValueArray(constant, alloc);
        source = CreateValueArray(constant, alloc);
        weight = CreateValueArrayWeight(constant, alloc);
        accumulatorMask = CreateValueArrayMask(constant, alloc);
        sourceMask = CreateValueArrayMask(constant, alloc);
        SetValueMask(sourceMask, true);
        SetValueMask(accumulatorMask, true);
    }
    ~BlendSetup()
    {
        DestroyValueArrayMask(sourceMask, alloc);
        DestroyValueArrayMask(accumulatorMask, alloc);
        DestroyValueArrayWeight(weight, alloc);
        DestroyValueArray(source, alloc);
        DestroyValueArray(accumulator, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }
};

void BM_ValueArrayBlendNode(benchmark::State& state)
{
    MemoryManager::StaticInitialize();
    BlendSetup setup;
    for (auto _ : state)
    {
        ValueArrayBlendNode(setup.accumulator, setup.weight, setup.accumulatorMask, setup.source, setup.sourceMask, 0.5f);
        benchmark::DoNotOptimize(setup.accumulator->m_PositionValues[0].x);
    }
    // 2000 values of 16 bytes make 32,000 bytes per iteration. The memcpy baseline reports the
    // same figure, so the two throughputs compare directly.
    state.SetBytesProcessed((int64_t)state.iterations() * 2000 * 16);
}

void BM_MemcpyOfTheBlendedBytes(benchmark::State& state)
{
    std::vector<math::_float4> from(2000), to(2000);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(math::_float4));
        benchmark::DoNotOptimize(to[0].x);
        // Makes the compiler treat the whole destination as observed, not just the one element
        // passed to DoNotOptimize.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * 2000 * 16);
}

const int kRecords = 10000;

void BM_ChainedAllocatorAllocate(benchmark::State& state)
{
    MemoryManager::StaticInitialize();
    memory::ChainedAllocator chained(4096);
    for (auto _ : state)
    {
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(chained.Allocate(24, 8));
        // Releases the round's 10,000 records together, so requests of 240,000 bytes do not pile
        // up with each iteration. This cost is inside the timing, as the frees are in the malloc
        // baseline.
        chained.Reset();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kRecords);
}

void BM_GlibcMalloc(benchmark::State& state)
{
    std::vector<void*> records(kRecords);
    for (auto _ : state)
    {
        // All records stay live until the second loop, so malloc cannot serve each request from
        // the block just freed.
        for (int i = 0; i < kRecords; ++i)
        {
            records[i] = std::malloc(24);
            benchmark::DoNotOptimize(records[i]);
        }
        for (int i = 0; i < kRecords; ++i)
            std::free(records[i]);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kRecords);
}
}

BENCHMARK(BM_EvaluateClipForward60Hz);
BENCHMARK(BM_NaiveBinarySearchEvaluator);
BENCHMARK(BM_ValueArrayBlendNode);
BENCHMARK(BM_MemcpyOfTheBlendedBytes);
BENCHMARK(BM_ChainedAllocatorAllocate);
BENCHMARK(BM_GlibcMalloc);

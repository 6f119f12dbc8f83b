// The audio kit's built-in effects, each processing one 1024-frame stereo
// block, against a memcpy of the block (counter: the effect's time relative
// to the copy). The SFX reverb also runs on a tail that has decayed for a
// while: without the flushing of tiny values its state would be denormal.

#include "Platform/FMOD/Effects.h"
#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitInternal.h"
#include "Platform/FMOD/KitTest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Calls the kit's effect processing directly, without the mixer around it. EffectBench sets up a
// system with one effect and finds the internal unit behind its public handle; RunEffect feeds
// that unit blocks of a sine, or silence after an impulse, and sums the time of the calls. The
// copy is measured after the loop on the same buffers, and the counter is the quotient of the two
// times per block. The benchmarks at the end differ in the effect they pick and in whether the
// tail is decayed first.
const unsigned kFrames = 1024;
const int kOutputChannels = 2;

// Fills 2048 interleaved samples. The phase advances per sample, not per frame, so the second
// channel runs 0.01 radians ahead of the first.
std::vector<float> Block()
{
    std::vector<float> block(kFrames * kOutputChannels);
    for (unsigned i = 0; i < block.size(); ++i)
        block[i] = 0.5f * (float)std::sin(0.01 * i);
    return block;
}

// Averages 20000 copies, since one copy of 8192 bytes is too short for a single pair of clock
// reads. The two barriers in the loop keep the compiler from merging or dropping the repeated
// copies.
double CopySeconds(const std::vector<float>& in, std::vector<float>& out)
{
    const int repeats = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        std::memcpy(out.data(), in.data(), sizeof(float) * in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// Holds the system for one benchmark run. The setup is configured before the system is created,
// and the destructor releases the system before it resets that configuration for the next
// benchmark.
struct EffectBench
{
    FMOD::System* system = nullptr;
    FMOD::DSP* dsp = nullptr;
    kit::Unit* unit = nullptr;

    explicit EffectBench(FMOD_DSP_TYPE type)
    {
        FMOD::KitTest::OutputSetup setup;
        FMOD::KitTest::Configure(setup);
        FMOD::System_Create(&system);
        system->init(4, FMOD_INIT_NORMAL, nullptr);
        system->createDSPByType(type, &dsp);
        kit::SystemImpl* s = kit::ResolveSystem(system);
        // The DSP pointer is a handle, not the address of the unit: it decodes to a slot and a
        // generation, and the lookup needs both. RunEffect tests the result for null before using
        // it.
        const kit::HandleParts parts = kit::DecodeHandle(dsp);
        unit = s->units.Find(parts.slot, parts.generation);
    }
    ~EffectBench()
    {
        system->release();
        FMOD::KitTest::ResetConfiguration();
    }
};

void RunEffect(benchmark::State& state, FMOD_DSP_TYPE type, bool decayedTail)
{
    EffectBench bench(type);
    std::vector<float> in = Block(), out(in.size());
    if (!bench.unit)
    {
        // Reports the error and leaves before the timed loop; the return also runs the destructor
        // of bench.
        state.SkipWithError("no such effect");
        return;
    }
    if (type == kit::kEffectEcho)
        bench.dsp->setParameter(0, 20.0f);  // echoes within the block run
    if (decayedTail)
    {
        // An impulse, then silence until the tail would be deep in denormal range.
        bench.dsp->setParameter(kit::kReverbDecayTime, 0.1f);
        std::vector<float> impulse(in.size(), 0.0f);
        // The first frame gets 1.0 in both channels and the rest of the block is silent.
        impulse[0] = impulse[1] = 1.0f;
        kit::ProcessEffect(bench.unit, impulse.data(), out.data(), kFrames, kOutputChannels);
        // The input stays zero in the timed loop too, so what gets processed there is the reverb's
        // own tail. The 400 blocks below move it on by 409600 frames.
        std::fill(in.begin(), in.end(), 0.0f);
        for (int block = 0; block < 400; ++block)
            kit::ProcessEffect(bench.unit, in.data(), out.data(), kFrames, kOutputChannels);
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        kit::ProcessEffect(bench.unit, in.data(), out.data(), kFrames, kOutputChannels);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double copy = CopySeconds(in, out);
    // Time per block over time per copy: 1000 iterations in 10 ms are 10 microseconds each, and
    // against a copy of 0.5 microseconds the ratio is 20.
    state.counters["ratio_to_memcpy"] = seconds / (double)state.iterations() / copy;
}
}

static void BM_AudioEffect_Memcpy(benchmark::State& state)
{
    std::vector<float> in = Block(), out(in.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), sizeof(float) * in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioEffect_Memcpy);

static void BM_AudioEffect_Lowpass(benchmark::State& state)
{
    RunEffect(state, kit::kEffectLowpass, false);
}
BENCHMARK(BM_AudioEffect_Lowpass);

static void BM_AudioEffect_Highpass(benchmark::State& state)
{
    RunEffect(state, kit::kEffectHighpass, false);
}
BENCHMARK(BM_AudioEffect_Highpass);

static void BM_AudioEffect_Echo(benchmark::State& state)
{
    RunEffect(state, kit::kEffectEcho, false);
}
BENCHMARK(BM_AudioEffect_Echo);

static void BM_AudioEffect_Distortion(benchmark::State& state)
{
    RunEffect(state, kit::kEffectDistortion, false);
}
BENCHMARK(BM_AudioEffect_Distortion);

static void BM_AudioEffect_Chorus(benchmark::State& state)
{
    RunEffect(state, kit::kEffectChorus, false);
}
BENCHMARK(BM_AudioEffect_Chorus);

static void BM_AudioEffect_SfxReverb(benchmark::State& state)
{
    RunEffect(state, kit::kEffectSfxReverb, false);
}
BENCHMARK(BM_AudioEffect_SfxReverb);

// Compare with BM_AudioEffect_SfxReverb: a clearly slower run here would point to arithmetic on
// denormal values.
static void BM_AudioEffect_SfxReverbDecayedTail(benchmark::State& state)
{
    RunEffect(state, kit::kEffectSfxReverb, true);
}
BENCHMARK(BM_AudioEffect_SfxReverbDecayedTail);

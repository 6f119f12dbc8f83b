// The sound layer. SetData/GetData of 1 M samples on a 16-bit sound against a
// hand-written float <-> int16 loop over a std::vector, with memcpy as the
// floor; and SoundManager::Update with 1000 live channels against a plain
// loop calling SoundChannelInstance::Update on the same instances.

#include "Benchmarks/ObjectModelSetup.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Compares the sound layer with plain loops doing similar work: sample conversion in both
// directions, with a memcpy as the floor, and the per-frame update of many channels. The
// benchmarks that touch real sounds share one SoundBench, built on first use and kept until the
// process ends, so samples written by one are still there for the next.
const unsigned kSamples = 1u << 20;  // stereo: half as many frames

struct SoundBench
{
    AudioManager* manager = nullptr;
    SoundHandle sound;
    std::vector<SoundChannel> channels;

    // The order counts: the output is configured before InitFMOD uses it, and the manager is
    // registered before GetSoundManager is asked for.
    SoundBench()
    {
        EnsureObjectModelForBenchmarks();
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nosound";
        FMOD::KitTest::Configure(setup);
        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->InitFMOD();
        // Two bytes per sample make 2,097,152 bytes of 16-bit stereo silence.
        const std::vector<uint8_t> wav = kittest::WriteWav(2, 48000, 16, std::vector<uint8_t>(kSamples * 2, 0));
        FMOD_CREATESOUNDEXINFO info;
        std::memset(&info, 0, sizeof(info));
        // FMOD requires cbsize to be filled in, and with FMOD_OPENMEMORY it learns the size of the
        // data from length. That flag makes FMOD copy the buffer, so wav may go out of scope
        // afterwards.
        info.cbsize = sizeof(info);
        info.length = (unsigned)wav.size();
        if (SoundManager* sounds = GetSoundManager())
            sounds->CreateSoundInternal(reinterpret_cast<const char*>(wav.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, sound, 0, nullptr);
        // If the sound could not be created, no channels are added and the list stays empty.
        for (int i = 0; i < 1000 && sound.IsValid(); ++i)
            channels.push_back(SoundChannel::Create(sound, false));
    }
};

SoundBench& Bench()
{
    static SoundBench bench;
    return bench;
}

// A repeating ramp from -1000/1001 to 1000/1001. Staying below 1 matters to the hand-written
// conversion: the largest value times 32768 is about 32,735, which still fits an int16_t.
std::vector<float> Ramp()
{
    std::vector<float> values(kSamples);
    for (unsigned i = 0; i < kSamples; ++i)
        values[i] = (float)((int)(i % 2001) - 1000) / 1001.0f;
    return values;
}

void BM_SoundSetData16(benchmark::State& state)
{
    SoundBench& bench = Bench();
    const std::vector<float> values = Ramp();
    // Lengths are passed in frames, so kSamples / 2 stereo frames cover all the samples.
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.sound->SetData(values.data(), kSamples / 2, 0));
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SoundSetData16);

void BM_SoundGetData16(benchmark::State& state)
{
    SoundBench& bench = Bench();
    std::vector<float> values(kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.sound->GetData(values.data(), kSamples / 2, 0));
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SoundGetData16);

void BM_HandFloatToInt16(benchmark::State& state)
{
    const std::vector<float> values = Ramp();
    std::vector<int16_t> out(kSamples);
    for (auto _ : state)
    {
        for (unsigned i = 0; i < kSamples; ++i)
            out[i] = (int16_t)(values[i] * 32768.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_HandFloatToInt16);

void BM_HandInt16ToFloat(benchmark::State& state)
{
    const std::vector<int16_t> in(kSamples, 1234);
    std::vector<float> out(kSamples);
    for (auto _ : state)
    {
        // Dividing by 32768 maps the int16_t range to -1 up to just below 1; 1234 becomes about
        // 0.0377.
        for (unsigned i = 0; i < kSamples; ++i)
            out[i] = (float)in[i] / 32768.0f;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_HandInt16ToFloat);

void BM_MemcpySamples16(benchmark::State& state)
{
    const std::vector<int16_t> in(kSamples, 1234);
    std::vector<int16_t> out(kSamples);
    for (auto _ : state)
    {
        // Moves 2 MiB with no conversion, the least that any 16-bit transfer of this size has to
        // cost.
        std::memcpy(out.data(), in.data(), kSamples * sizeof(int16_t));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_MemcpySamples16);

void BM_SoundManagerUpdate1000Channels(benchmark::State& state)
{
    SoundBench& bench = Bench();
    SoundManager* sounds = GetSoundManager();
    for (auto _ : state)
        sounds->Update();
    // Counts the channels that were really created, so the rate stays per channel if there are
    // fewer than 1000.
    state.SetItemsProcessed(state.iterations() * (int64_t)bench.channels.size());
}
BENCHMARK(BM_SoundManagerUpdate1000Channels);

void BM_HandChannelUpdateLoop1000(benchmark::State& state)
{
    SoundBench& bench = Bench();
    // The handles are resolved to instances before the loop, so only the Update calls are timed.
    // The raw pointers rely on Bench keeping its channel handles.
    std::vector<SoundChannelInstance*> instances;
    for (SoundChannel& channel : bench.channels)
        instances.push_back(channel.Get());
    for (auto _ : state)
        for (SoundChannelInstance* instance : instances)
            instance->Update();
    state.SetItemsProcessed(state.iterations() * (int64_t)instances.size());
}
BENCHMARK(BM_HandChannelUpdateLoop1000);
}

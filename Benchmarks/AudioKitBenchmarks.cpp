// The audio kit's mixer: one 1024-frame stereo block of 32 channels, each
// through its own group with one pass-through unit, against a plain loop
// summing the same 32 buffers. Counters: the block's share of its real-time
// budget (1024 frames at 48 kHz = 21.3 ms) and its cost relative to the loop.

#include "Benchmarks/AudioRenderTiming.h"
#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
// Measures what the mixer's graph costs beyond the bare additions. Each of the 32 voices is a DSP
// unit that copies a prepared buffer, so there is no decoding or resampling in the figure. The
// voice plays into a group of its own, whose added unit copies the signal once more before the
// mixer sums it. The hand loop adds up the same buffers and gives the reference for the ratio.
const int kChannels = 32;
const unsigned kFrames = 1024;
const unsigned kSamples = kFrames * 2;

// Gives each channel different values between -0.5 and about 0.49. For channel 1 and sample 50,
// 100 % 97 is 3, and 3 / 97 - 0.5 is about -0.47.
std::vector<std::vector<float>> MakeBuffers()
{
    std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(kSamples));
    for (int c = 0; c < kChannels; ++c)
        for (unsigned i = 0; i < kSamples; ++i)
            buffers[c][i] = (float)((i * (c + 1)) % 97) / 97.0f - 0.5f;
    return buffers;
}

void HandSum(const std::vector<std::vector<float>>& buffers, float* out)
{
    // The loop below accumulates, so the sums of the block before must be cleared first.
    std::memset(out, 0, sizeof(float) * kSamples);
    for (const auto& buffer : buffers)
        for (unsigned i = 0; i < kSamples; ++i)
            out[i] += buffer[i];
}

// Finds its buffer through the user data set in the description and delivers the same block on
// each call. The length counts frames, so 1024 frames of 2 channels copy 8192 bytes, exactly one
// buffer; a longer block or more channels would read past its end.
FMOD_RESULT CopySource(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    std::memcpy(out, data, sizeof(float) * length * outchannels);
    return FMOD_OK;
}

// Copies by the input channel count, which presumes that the output has as many channels.
FMOD_RESULT PassThrough(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * inchannels);
    return FMOD_OK;
}

double HandSumSeconds(const std::vector<std::vector<float>>& buffers)
{
    std::vector<float> out(kSamples);
    const int repeats = 2000;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        HandSum(buffers, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}
}

static void BM_AudioKit_HandSum32(benchmark::State& state)
{
    auto buffers = MakeBuffers();
    std::vector<float> out(kSamples);
    for (auto _ : state)
    {
        HandSum(buffers, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AudioKit_HandSum32);

static void BM_AudioKit_MixBlock32(benchmark::State& state)
{
    auto buffers = MakeBuffers();
    FMOD::KitTest::OutputSetup setup;
    FMOD::KitTest::Configure(setup);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // FMOD wants the number of software channels set before init.
    system->setSoftwareChannels(kChannels);
    system->init(kChannels, FMOD_INIT_NORMAL, nullptr);
    for (int c = 0; c < kChannels; ++c)
    {
        // The empty braces zero the description, so the callbacks not set here stay null.
        FMOD_DSP_DESCRIPTION source{};
        source.read = CopySource;
        source.userdata = buffers[c].data();
        FMOD_DSP_DESCRIPTION pass{};
        pass.read = PassThrough;
        FMOD::DSP* sourceUnit = nullptr;
        FMOD::DSP* passUnit = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        FMOD::Channel* channel = nullptr;
        system->createDSP(&source, &sourceUnit);
        system->createDSP(&pass, &passUnit);
        system->createChannelGroup("voice", &group);
        group->addDSP(passUnit, nullptr);
        system->playDSP(FMOD_CHANNEL_FREE, sourceUnit, false, &channel);
        // The voice starts on the free channel the system picks and is then moved into its group,
        // where the pass-through unit handles it.
        channel->setChannelGroup(group);
    }
    const double blockSeconds = TimedRenderBlockSeconds(state, system);
    const double handSeconds = HandSumSeconds(buffers);
    // The source units point into buffers, so the system goes while buffers is still alive.
    system->release();
    FMOD::KitTest::ResetConfiguration();
    state.counters["block_ms"] = blockSeconds * 1e3;
    // The budget is 1024 / 48000 = 0.0213 seconds, so a block that takes 0.5 ms uses a share of
    // about 0.023.
    state.counters["budget_share"] = blockSeconds / ((double)kFrames / 48000.0);
    state.counters["ratio_to_hand_loop"] = blockSeconds / handSeconds;
}
BENCHMARK(BM_AudioKit_MixBlock32);

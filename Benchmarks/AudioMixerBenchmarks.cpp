// The audio mixer's hot paths, each against a plain loop doing the same
// arithmetic (counter ratio_to_hand_loop, or ratio_to_memcmp):
// - 64 voices of one sample through a mixer group with its fader and a
//   low-pass effect, one 1024-frame stereo block rendered on the capture
//   output, against a loop summing the 64 voices at the group's gain through
//   the same biquad (budget_share: the block's share of its 21.3 ms);
// - the mixer's fader over 1024 frames of 8 channels with metering on,
//   against a gain loop over the same buffer;
// - the mixer's update at rest with 1000 values, against a memcmp of two
//   1000-float arrays (at rest it makes one pass over the values and no kit
//   call).

#include "Benchmarks/AudioRenderTiming.h"
#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioEffectInterface.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Audio/mixer/AudioMixerRecords.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUpdate.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

using namespace audio::mixer;

namespace
{
// Sets up three comparisons that share a small mixer: a master group, a music group below it and a
// low-pass. For the voices, the kit plays a looped sample 64 times at staggered positions into the
// music group, while the hand loop reads the same sample at the same offsets through a biquad of
// its own. The fader is called directly on a prepared record, with no system behind it. For the
// update, the mixer is brought to rest first and then stepped with nothing changing. The
// references are averaged over many repeats after the measured loop has ended.
const unsigned kMixerBenchFrames = 1024;
const int kMixerBenchVoices = 64;
const int kMixerBenchRate = 48000;
const float kMixerBenchCutoff = 1000.0f;
const float kMixerBenchVolume = -6.0f;

/// Master -> Music with a low-pass on Music, one snapshot of valueCount
/// values: Music at the bench volume, the cutoff, resonance 1.
AudioMixerConstant* MakeMixerBenchConstant(kinetra::memory::Allocator& allocator, uint32_t valueCount)
{
    audiotest::MasterMusicRows rows;
    // Slots 0, 2 and 4 are overwritten below, so valueCount must be at least 5; the callers pass 6
    // and 1000. The other slots keep 1.0.
    std::vector<float> values(valueCount, 1.0f);
    values[0] = 0.0f;
    values[2] = kMixerBenchVolume;
    values[4] = kMixerBenchCutoff;
    rows.snapshotValues = {values};
    rows.lowPass = true;
    // The result belongs to the caller, which hands it back to DestroyAudioMixerConstant with the
    // same allocator.
    return audiotest::MakeMasterMusicConstant(allocator, rows);
}

/// A system on the capture output with room for the voices.
FMOD::System* MixerBenchSystem()
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nrt";
    setup.controlPanelRate = kMixerBenchRate;
    // The output and rate are configured before the system is created.
    FMOD::KitTest::Configure(setup);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // Buffer size and channel count must be set before init. With 1024 frames per buffer, one
    // rendered block covers the same stretch as one call of MixerBenchHandLoop.
    system->setDSPBufferSize(kMixerBenchFrames, 4);
    system->setSoftwareChannels(kMixerBenchVoices);
    system->init(kMixerBenchVoices, FMOD_INIT_NORMAL, nullptr);
    // The caller releases the system and resets the test configuration afterwards.
    return system;
}

/// The voices' sample: one second of a mono sawtooth.
std::vector<int16_t> MixerBenchSample()
{
    std::vector<int16_t> values(kMixerBenchRate);
    // The ramp stays between -8000 and 7992, well within 16 bits; for i = 1 it is 37 * 8 - 8000 =
    // -7704. The pattern repeats after 2000 samples and 48000 is 24 times that, so the sample
    // loops without a jump.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int16_t)((int)(i * 37 % 2000) * 8 - 8000);
    return values;
}

/// The same sample as the kit reads it.
std::vector<float> MixerBenchSampleFloats()
{
    std::vector<float> sample;
    // Dividing by 32768 maps 16-bit values to the range from -1 to just below 1; -8000 becomes
    // about -0.244.
    for (int16_t value : MixerBenchSample())
        sample.push_back(value / 32768.0f);
    return sample;
}

/// The kit's low-pass as a direct-form biquad (cutoff, Q 1/sqrt(2)).
struct MixerBenchBiquad
{
    float b0, b1, b2, a1, a2;
    // The last two inputs and outputs, kept apart for the two stereo channels. They start at zero,
    // so the filter begins from silence.
    float x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};
    explicit MixerBenchBiquad(float cutoff)
    {
        // The angle per sample at the cutoff: 1000 Hz at 48000 Hz gives about 0.131 radians, and
        // alpha comes to about 0.092.
        const double w = 2.0 * M_PI * cutoff / kMixerBenchRate;
        const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5));
        const double a0 = 1.0 + alpha;
        // The coefficients are divided by a0 here so that Step needs no division. At 1000 Hz, b0
        // is about 0.0039, a1 about -1.815 and a2 about 0.831; the three b values add up to the
        // same as 1 + a1 + a2, so a constant signal passes at gain 1.
        b0 = (float)((1.0 - std::cos(w)) / 2.0 / a0);
        b1 = (float)((1.0 - std::cos(w)) / a0);
        b2 = b0;
        a1 = (float)(-2.0 * std::cos(w) / a0);
        a2 = (float)((1.0 - alpha) / a0);
    }
    float Step(int c, float x)
    {
        const float y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
        // The older value moves first: writing x1 before x2 would lose the previous input. The
        // same holds for y2 and y1.
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        return y;
    }
};

/// 64 voices summed, at the gain, through the biquad, into a stereo block.
void MixerBenchHandLoop(const std::vector<float>& sample, unsigned& position, MixerBenchBiquad& filter, float gain, float* out)
{
    for (unsigned f = 0; f < kMixerBenchFrames; ++f)
    {
        float sum = 0.0f;
        // Voice v reads v samples ahead of voice 0, and both indices wrap at the end of the
        // sample: at 47990, voice 20 reads index 10.
        const unsigned at = (position + f) % (unsigned)sample.size();
        for (int v = 0; v < kMixerBenchVoices; ++v)
            sum += sample[(at + (unsigned)v) % sample.size()];
        // The mono sum goes to both channels, but each passes through its own filter state.
        for (int c = 0; c < 2; ++c)
            out[f * 2 + c] = filter.Step(c, sum) * gain;
    }
    // Carries the position over to the next call, reduced so that it stays inside the sample.
    position = (position + kMixerBenchFrames) % (unsigned)sample.size();
}

// Averages 400 consecutive blocks; the filter state and the position carry on from one block to
// the next, as they do in a running mixer.
double MixerBenchHandLoopSeconds()
{
    const std::vector<float> sample = MixerBenchSampleFloats();
    MixerBenchBiquad filter(kMixerBenchCutoff);
    std::vector<float> out(kMixerBenchFrames * 2);
    unsigned position = 0;
    const int repeats = 400;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        MixerBenchHandLoop(sample, position, filter, DecibelsToGain(kMixerBenchVolume), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

/// A fader record at 48000 Hz applying gain with its meters on.
ChannelGroupData& MeteringFaderData(ChannelGroupData& data)
{
    // Clears the record before the coefficients are set, since clearing it afterwards would wipe
    // them out.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    SetupChannelGroupDataCoefficients(data, (float)kMixerBenchRate);
    data.flags = ChannelGroupData::kApplyGain | ChannelGroupData::kMetering;
    data.gain = 0.5f;
    // The current gain starts equal to the target gain, so there is no distance to ramp over.
    data.currentGain = 0.5f;
    return data;
}

// Holds 1024 frames for the given channel count, 8192 floats for 8 channels, filled with one sine
// that runs on through the interleaved samples.
std::vector<float> FaderBenchBlock(int channels)
{
    std::vector<float> block(kMixerBenchFrames * (unsigned)channels);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.5f * (float)std::sin(0.003 * (double)i);
    return block;
}

// Expects out to be at least as long as in; the callers size it from in.
void FaderBenchGainLoop(const std::vector<float>& in, std::vector<float>& out, float gain)
{
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = in[i] * gain;
}

// Uses the gain of 0.5 that MeteringFaderData sets, so both sides do the same multiplication.
double FaderBenchGainLoopSeconds(const std::vector<float>& in, std::vector<float>& out)
{
    const int repeats = 20000;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        FaderBenchGainLoop(in, out, 0.5f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

const uint32_t kRestBenchValues = 1000;

// Expects arrays of equal length, as the length is taken from a alone. With equal contents memcmp
// has to go through all 4000 bytes, where a difference could end it early.
double RestBenchMemcmpSeconds(const std::vector<float>& a, const std::vector<float>& b)
{
    const int repeats = 200000;
    int equal = 0;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        benchmark::DoNotOptimize(a.data());
        equal += std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0 ? 1 : 0;
        // Makes the compiler assume that memory has changed, so the comparison is not done once
        // and its result reused.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(equal);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}
} // namespace

// The reference loop under the framework's own clock, so its absolute time can be read beside that
// of the mixer.
static void BM_AudioMixer_HandLoop64Voices(benchmark::State& state)
{
    const std::vector<float> sample = MixerBenchSampleFloats();
    MixerBenchBiquad filter(kMixerBenchCutoff);
    std::vector<float> out(kMixerBenchFrames * 2);
    unsigned position = 0;
    for (auto _ : state)
    {
        MixerBenchHandLoop(sample, position, filter, DecibelsToGain(kMixerBenchVolume), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AudioMixer_HandLoop64Voices);

static void BM_AudioMixer_GroupBlock64Voices(benchmark::State& state)
{
    FMOD::System* system = MixerBenchSystem();
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    AudioMixerConstant* constant = MakeMixerBenchConstant(allocator, 6);
    AudioMixerMemory* memory = CreateAudioMixerMemory(*constant, system, allocator, 0, false);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    // The order of the tests matters: memory is known to be non-null before its channelGroups are
    // read.
    if (!memory || !master || master->addGroup(memory->channelGroups[0]) != FMOD_OK)
    {
        state.SkipWithError("the mixer's graph was not built");
        return;
    }
    const std::vector<uint8_t> wav = kittest::WriteWav(1, kMixerBenchRate, 16, kittest::Pcm16(MixerBenchSample()));
    FMOD_CREATESOUNDEXINFO info{};
    // With FMOD_OPENMEMORY the sound is given as a bare pointer, so the length must come from this
    // structure, and cbsize tells FMOD how large the structure is.
    info.cbsize = sizeof(info);
    info.length = (unsigned)wav.size();
    FMOD::Sound* sound = nullptr;
    // The one-second sample lasts about 47 blocks, so it has to loop for the voices to keep
    // sounding through the whole measurement.
    system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, &info, &sound);
    for (int v = 0; v < kMixerBenchVoices; ++v)
    {
        FMOD::Channel* channel = nullptr;
        // The voice starts paused, so that it is in its group and at its offset before any of it
        // is mixed.
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        if (!channel)
            continue;
        channel->setChannelGroup(memory->channelGroups[1]);
        // Starts voice v at sample v, the same stagger that MixerBenchHandLoop uses.
        channel->setPosition((unsigned)v, FMOD_TIMEUNIT_PCM);
        channel->setPaused(false);
    }
    std::vector<float> capture;
    FMOD::KitTest::Render(system, 2);  // past the fader's first ramp
    // Empties the warm-up blocks out of the capture before timing begins.
    FMOD::KitTest::TakeCapture(system, &capture);
    const double blockSeconds = TimedRenderBlockSeconds(state, system);
    const double handSeconds = MixerBenchHandLoopSeconds();
    // Teardown runs from the dependent to the depended on: the mixer's memory needs both the
    // constant and the system to be taken apart, so these two go after it.
    DestroyAudioMixerMemory(memory, *constant, system, allocator);
    DestroyAudioMixerConstant(constant, allocator);
    if (sound)
        sound->release();
    system->release();
    FMOD::KitTest::ResetConfiguration();
    state.counters["block_ms"] = blockSeconds * 1e3;
    // The budget is 1024 / 48000 seconds; a block of 1 ms takes a share of about 0.047.
    state.counters["budget_share"] = blockSeconds / ((double)kMixerBenchFrames / kMixerBenchRate);
    state.counters["ratio_to_hand_loop"] = blockSeconds / handSeconds;
}
BENCHMARK(BM_AudioMixer_GroupBlock64Voices);

static void BM_AudioMixer_GainLoop8Channels(benchmark::State& state)
{
    const std::vector<float> in = FaderBenchBlock(8);
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        FaderBenchGainLoop(in, out, 0.5f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioMixer_GainLoop8Channels);

static void BM_AudioMixer_FaderMetering8Channels(benchmark::State& state)
{
    ChannelGroupData data;
    MeteringFaderData(data);
    OrvelAudioEffectState effect;
    // Fields that are not set below stay zero; the fader's record is reached through effectData.
    std::memset(&effect, 0, sizeof(effect));
    effect.sampleRate = kMixerBenchRate;
    effect.effectData = &data;
    std::vector<float> in = FaderBenchBlock(8);
    std::vector<float> out(in.size());
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        AudioMixerFaderProcessCallback(&effect, in.data(), out.data(), kMixerBenchFrames, 8, 8);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One clock span around the whole loop is enough here, since nothing in the loop has to be
    // left out of the timing.
    const double faderSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (double)state.iterations();
    // The reference runs on the same input and overwrites out, which is no longer needed.
    state.counters["ratio_to_hand_loop"] = faderSeconds / FaderBenchGainLoopSeconds(in, out);
}
BENCHMARK(BM_AudioMixer_FaderMetering8Channels);

// The comparison under the framework's own clock; the count in equal is used after the loop, so
// the calls cannot be dropped as unused.
static void BM_AudioMixer_Memcmp1000Values(benchmark::State& state)
{
    const std::vector<float> a(kRestBenchValues, 1.0f), b(kRestBenchValues, 1.0f);
    int equal = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.data());
        equal += std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0 ? 1 : 0;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(equal);
}
BENCHMARK(BM_AudioMixer_Memcmp1000Values);

static void BM_AudioMixer_UpdateAtRest1000Values(benchmark::State& state)
{
    FMOD::System* system = MixerBenchSystem();
    kinetra::memory::KinetraAllocator allocator(kMemAudio);
    AudioMixerConstant* constant = MakeMixerBenchConstant(allocator, kRestBenchValues);
    AudioMixerMemory* memory = CreateAudioMixerMemory(*constant, system, allocator, 0, false);
    if (!memory)
    {
        state.SkipWithError("the mixer's memory was not built");
        return;
    }
    // The first update runs outside the timing, so any work it does to apply the starting values
    // stays out of the at-rest figure.
    UpdateAudioMixerMemory(*constant, *memory, 0.02f, system, 0.0f);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        UpdateAudioMixerMemory(*constant, *memory, 0.02f, system, 0.0f);
        benchmark::ClobberMemory();
    }
    const double updateSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (double)state.iterations();
    // Two equal arrays with as many floats as the mixer has values, so both sides cover the same
    // amount of data.
    const std::vector<float> a(kRestBenchValues, 1.0f), b(kRestBenchValues, 1.0f);
    const double memcmpSeconds = RestBenchMemcmpSeconds(a, b);
    DestroyAudioMixerMemory(memory, *constant, system, allocator);
    DestroyAudioMixerConstant(constant, allocator);
    system->release();
    FMOD::KitTest::ResetConfiguration();
    state.counters["ratio_to_memcmp"] = updateSeconds / memcmpSeconds;
}
BENCHMARK(BM_AudioMixer_UpdateAtRest1000Values);

// The audio kit's sounds. Decoding 10 s of stereo Ogg Vorbis as a stream,
// block by block on the non-real-time output, against libvorbisfile's
// ov_read_float over the same bytes; and mixing 32 resampled sound channels
// into one 1024-frame stereo block against a hand-written loop of the same
// linear interpolation and sum. Counters give the kit's cost relative to the
// plain code.

#include "Benchmarks/AudioRenderTiming.h"
#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/OggWriter.h"
#include "Platform/FMOD/Tests/SoundWriters.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace
{
// Compares two of the kit's sound paths with plain code doing the same job. The Ogg file is
// generated on the first call and kept for the whole run, so both decoding benchmarks read
// identical bytes. For streaming, each iteration opens the file anew and renders past its end, and
// one plain decode afterwards gives the reference. For mixing, the kit's channel frequencies and
// the hand loop's step widths come from the same list, so both resample at the same rates.
// NrtSystem supplies the system in both cases.
const std::vector<uint8_t>& TenSecondsOfOgg()
{
    static const std::vector<uint8_t> bytes = kittest::WriteOggSines({440.0f}, 48000, 10.0f, 2);
    return bytes;
}

// A read cursor over bytes owned elsewhere, which must outlive the decoder that reads through it.
struct Memory
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};
// Follows the contract of fread: it copies whole items and returns their number. With 1000 bytes
// left and 4096 items of size 1 requested it copies 1000, and the next call returns 0, which
// libvorbisfile takes as the end of the data. A size of 0 would divide by zero.
size_t MemoryRead(void* buffer, size_t size, size_t count, void* source)
{
    Memory* memory = static_cast<Memory*>(source);
    const size_t left = (memory->bytes->size() - memory->position) / size;
    const size_t items = count < left ? count : left;
    std::memcpy(buffer, memory->bytes->data() + memory->position, items * size);
    memory->position += items * size;
    return items;
}

/// Seconds ov_read_float takes to decode the whole file.
double ReadFloatSeconds(const std::vector<uint8_t>& bytes)
{
    auto start = std::chrono::steady_clock::now();
    // The clock already runs, so opening the file and reading its headers count as decoding time;
    // the streaming benchmark likewise includes createSound.
    Memory memory{&bytes, 0};
    // With no seek function libvorbisfile treats the source as unseekable and reads it from front
    // to back; with no close function it leaves the memory alone.
    ov_callbacks callbacks{MemoryRead, nullptr, nullptr, nullptr};
    OggVorbis_File file;
    // A file that cannot be opened gives 0.0, which the streaming benchmark checks before
    // dividing.
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return 0.0;
    float** pcm = nullptr;
    int section = 0;
    long frames = 0;
    // Returns up to 1024 frames per call, 0 at the end and a negative value on an error, so either
    // of the last two ends the loop. The samples stay in the decoder's own buffers, one array per
    // channel.
    while ((frames = ov_read_float(&file, &pcm, 1024, &section)) > 0)
        benchmark::DoNotOptimize(pcm[0][frames - 1]);
    ov_clear(&file);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Creates a system that mixes when Render is called. The caller releases it and then resets the
// test configuration.
FMOD::System* NrtSystem(int channels)
{
    FMOD::KitTest::OutputSetup setup;
    FMOD::KitTest::Configure(setup);
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setSoftwareChannels(channels);
    system->init(channels, FMOD_INIT_NORMAL, nullptr);
    return system;
}
}

static void BM_AudioSound_OggReadFloat10s(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = TenSecondsOfOgg();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFloatSeconds(bytes));
}
BENCHMARK(BM_AudioSound_OggReadFloat10s)->Unit(benchmark::kMillisecond);

static void BM_AudioSound_OggStream10s(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = TenSecondsOfOgg();
    FMOD::System* system = NrtSystem(4);
    std::vector<float> capture;
    double streamSeconds = 0.0;
    for (auto _ : state)
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.length = (unsigned)bytes.size();
        FMOD::Sound* sound = nullptr;
        // Opening the stream and starting playback belong to the measured time.
        auto start = std::chrono::steady_clock::now();
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &exinfo, &sound);
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        // 10 s at 48 kHz in 1024-frame blocks, and one more.
        for (int block = 0; block < 470; ++block)
        {
            // Ten seconds are 480000 frames or 468.75 blocks, so 469 blocks cover the sound and
            // the 470th runs past its end.
            FMOD::KitTest::Render(system, 1);
            // Emptied after each block so that the capture does not grow to the full ten seconds;
            // unlike in TimedRenderBlockSeconds, this falls inside the timed span.
            FMOD::KitTest::TakeCapture(system, &capture);
        }
        streamSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each iteration releases its own sound, so the next one decodes from the start again.
        sound->release();
    }
    const double plain = ReadFloatSeconds(bytes);
    system->release();
    FMOD::KitTest::ResetConfiguration();
    const double perRun = streamSeconds / (double)state.iterations();
    state.counters["ratio_to_ov_read_float"] = plain > 0.0 ? perRun / plain : 0.0;
}
BENCHMARK(BM_AudioSound_OggStream10s)->Unit(benchmark::kMillisecond);

namespace
{
const int kChannels = 32;
const unsigned kFrames = 1024;

// The users below treat these values as interleaved stereo at 48000 Hz.
std::vector<int16_t> SourceValues()
{
    return kittest::RampValues(48000, 2);
}

/// The same work by hand: each channel steps through its PCM16 source at
/// its own rate, interpolating linearly, summed into one stereo block.
void HandMix(const std::vector<int16_t>& source, const std::vector<double>& steps, std::vector<double>& cursors, float* out)
{
    std::memset(out, 0, sizeof(float) * kFrames * 2);
    const unsigned frames = (unsigned)(source.size() / 2);
    for (size_t c = 0; c < steps.size(); ++c)
    {
        // Works on a local copy and writes it back after the block, so the next call continues
        // where this one stopped.
        double cursor = cursors[c];
        for (unsigned f = 0; f < kFrames; ++f)
        {
            // The cursor is not negative, so the cast rounds down: 10.25 gives frame 10 and a
            // fraction of 0.25, a quarter of the way to frame 11.
            const unsigned i = (unsigned)cursor;
            const float frac = (float)(cursor - i);
            // The last frame blends into frame 0, which makes the loop seamless.
            const unsigned next = i + 1 < frames ? i + 1 : 0;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float a = source[i * 2 + ch] / 32768.0f, b = source[next * 2 + ch] / 32768.0f;
                out[f * 2 + ch] += a + (b - a) * frac;
            }
            cursor += steps[c];
            // One subtraction is enough because a step of at most 1.1125 is far shorter than the
            // source. It keeps the index inside the source for the next frame.
            if (cursor >= frames)
                cursor -= frames;
        }
        cursors[c] = cursor;
    }
}

// Source frames per output frame, from 44100 / 48000 = 0.91875 for channel 0 to 53400 / 48000 =
// 1.1125 for channel 31. Channel 13 comes out at 1.0 and needs no interpolation.
std::vector<double> Steps()
{
    std::vector<double> steps;
    for (int c = 0; c < kChannels; ++c)
        steps.push_back((44100.0 + 300.0 * c) / 48000.0);
    return steps;
}
}

static void BM_AudioSound_HandResampleMix32(benchmark::State& state)
{
    const std::vector<int16_t> source = SourceValues();
    const std::vector<double> steps = Steps();
    std::vector<double> cursors(kChannels, 0.0);
    std::vector<float> out(kFrames * 2);
    for (auto _ : state)
    {
        HandMix(source, steps, cursors, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AudioSound_HandResampleMix32);

static void BM_AudioSound_ResampledChannels32(benchmark::State& state)
{
    const std::vector<int16_t> source = SourceValues();
    const std::vector<uint8_t> wav = kittest::WriteWav(2, 48000, 16, kittest::Pcm16(source));
    FMOD::System* system = NrtSystem(kChannels);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)wav.size();
    FMOD::Sound* sound = nullptr;
    // Looping keeps the 32 channels sounding for as many blocks as the framework asks for.
    system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL, &exinfo, &sound);
    const std::vector<double> steps = Steps();
    for (int c = 0; c < kChannels; ++c)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        // Turns the step back into a frequency: 0.91875 * 48000 is 44100 Hz.
        channel->setFrequency((float)(steps[(size_t)c] * 48000.0));
    }
    const double block = TimedRenderBlockSeconds(state, system);
    std::vector<double> cursors(kChannels, 0.0);
    std::vector<float> out(kFrames * 2);
    // The 500 blocks are 512000 output frames, so the cursors pass the end of a one-second source
    // several times and the wrap is part of the measured work.
    const int repeats = 500;
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r)
    {
        HandMix(source, steps, cursors, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    const double hand = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
    system->release();
    FMOD::KitTest::ResetConfiguration();
    state.counters["block_ms"] = block * 1e3;
    // Both figures are seconds per block of 32 channels, so 1.0 would mean that the kit costs no
    // more than the plain loop.
    state.counters["ratio_to_hand_loop"] = block / hand;
}
BENCHMARK(BM_AudioSound_ResampledChannels32);

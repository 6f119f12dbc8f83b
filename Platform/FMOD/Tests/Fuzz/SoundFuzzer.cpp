// Fuzz entry of sound creation from memory. The first input byte picks the
// suggested type (bits 0-1: unknown, WAV, Ogg Vorbis, raw), sample or stream
// (bit 2), a compressed sample (bit 3) and, for raw data, the format (bits
// 4-6); the rest are the sound's bytes. Unknown bytes are probed as every
// format the kit reads (WAV, Ogg Vorbis, MPEG, AIFF, tracker modules). An opened sound plays two blocks on the non-real-time output, its
// whole sample is locked and unlocked, and it is released.
// Properties: nothing crashes, hangs or reads outside the bytes given; an
// opened sound reports a length its lock agrees with.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/OggWriter.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
FMOD::System* KitSystem()
{
    static FMOD::System* system = [] {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        FMOD::KitTest::Configure(setup);
        FMOD::System* created = nullptr;
        if (FMOD::System_Create(&created) != FMOD_OK || created->init(8, FMOD_INIT_NORMAL, nullptr) != FMOD_OK)
            abort();
        return created;
    }();
    return system;
}

const FMOD_SOUND_TYPE kTypes[4] = {FMOD_SOUND_TYPE_UNKNOWN, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_TYPE_OGGVORBIS, FMOD_SOUND_TYPE_RAW};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 2 || size > (1u << 24))
        return 0;
    FMOD::System* system = KitSystem();
    const uint8_t control = data[0];
    // The sound's bytes in a block of exactly their size, so over-reads are caught.
    std::vector<uint8_t> bytes(data + 1, data + size);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)bytes.size();
    exinfo.suggestedsoundtype = kTypes[control & 3];
    exinfo.format = (FMOD_SOUND_FORMAT)((control >> 4) & 7);
    exinfo.numchannels = 1 + (control >> 7);
    exinfo.defaultfrequency = 44100;
    const FMOD_MODE mode = FMOD_OPENMEMORY | ((control & 4) ? FMOD_CREATESTREAM : (control & 8) ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE);
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &exinfo, &sound) != FMOD_OK)
        return 0;
    FMOD::Channel* channel = nullptr;
    system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
    FMOD::KitTest::Render(system, 2);
    std::vector<float> discard;
    FMOD::KitTest::TakeCapture(system, &discard);
    unsigned bytesLength = 0;
    sound->getLength(&bytesLength, FMOD_TIMEUNIT_PCMBYTES);
    void *p1 = nullptr, *p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    if (bytesLength > 0 && sound->lock(0, bytesLength, &p1, &p2, &l1, &l2) == FMOD_OK)
    {
        if (l1 + l2 != bytesLength)
        {
            fprintf(stderr, "lock of %u bytes gave %u + %u\n", bytesLength, l1, l2);
            abort();
        }
        volatile uint8_t sum = 0;
        for (unsigned i = 0; i < l1; ++i)
            sum += static_cast<uint8_t*>(p1)[i];
        (void)sum;
        sound->unlock(p1, p2, l1, l2);
    }
    if (sound->release() != FMOD_OK)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        uint8_t control;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> floatSamples(64 * 4);
    for (int i = 0; i < 64; ++i)
    {
        const float v = (float)i / 64.0f;
        std::memcpy(&floatSamples[(size_t)i * 4], &v, 4);
    }
    const std::vector<uint8_t> pcm16 = kittest::Pcm16(kittest::RampValues(256, 2));
    const Seed seeds[] = {
        {"wav16", 0, kittest::WriteWav(2, 48000, 16, pcm16)},
        {"wav16-typed", 1, kittest::WriteWav(2, 48000, 16, pcm16)},
        {"wav16-stream", 4, kittest::WriteWav(2, 48000, 16, pcm16)},
        {"wav8", 0, kittest::WriteWav(1, 22050, 8, std::vector<uint8_t>(300, 0x90))},
        {"wav24", 0, kittest::WriteWav(1, 44100, 24, std::vector<uint8_t>(300, 0x11))},
        {"wavfloat", 0, kittest::WriteWav(1, 44100, 32, floatSamples, 3)},
        {"raw16", 3 | (2 << 4), pcm16},
        {"rawfloat", 3 | (5 << 4) | 0x80, floatSamples},
        {"ogg", 0, kittest::WriteOggSines({440.0f}, 22050, 0.1f)},
        {"ogg-typed-stereo", 2, kittest::WriteOggSines({220.0f}, 22050, 0.1f, 2)},
        {"ogg-chained", 4, kittest::WriteOggSines({220.0f, 880.0f}, 22050, 0.05f)},
        {"ogg-compressed", 8, kittest::WriteOggSines({440.0f}, 22050, 0.1f)},
        {"aiff16", 0, kittest::WriteAiff(2, 44100, 16, pcm16)},
        {"aiff24-stream", 4, kittest::WriteAiff(1, 22050, 24, std::vector<uint8_t>(300, 0x21))},
        {"mod", 0, kittest::WriteMod()},
        {"mod-stream", 4, kittest::WriteMod()},
        {"mp3", 0, kittest::EncodeMp3Sine(22050, 0.1f)},
        {"mp3-stream", 4, kittest::EncodeMp3Sine(22050, 0.1f)},
        {"mp3-compressed", 8, kittest::EncodeMp3Sine(22050, 0.1f)},
    };
    for (const Seed& seed : seeds)
    {
        if (seed.bytes.empty())
            continue;  // an encoder that is not installed
        std::vector<uint8_t> input(1, seed.control);
        input.insert(input.end(), seed.bytes.begin(), seed.bytes.end());
        FuzzEntrySupport::WriteSeed(folder, seed.name, input.data(), input.size());
    }
}

// Sounds with more channels than the output: each channel is heard where its
// speaker is, in the channel order of the sound's codec.

#include "Platform/FMOD/Downmix.h"
#include "Platform/FMOD/Tests/KitFixture.h"
#include "Platform/FMOD/Tests/OggWriter.h"
#include "Platform/FMOD/Tests/SoundWriters.h"

#include <cmath>
#include <string>

using namespace kittest;

namespace
{
const float kHalfPower = 0.70710678f;

enum class Codec
{
    Wav,
    WavMask,
    Vorbis
};

/// The channel index of a 5.1 speaker in each codec's order.
int ChannelOf(Codec codec, kit::Speaker speaker)
{
    // WAV (and a mask of the six usual bits): L R C LFE BL BR. Vorbis: L C R BL BR LFE.
    static const kit::Speaker kWave[] = {kit::kSpeakerFrontLeft, kit::kSpeakerFrontRight, kit::kSpeakerFrontCenter,
                                         kit::kSpeakerLowFrequency, kit::kSpeakerBackLeft, kit::kSpeakerBackRight};
    static const kit::Speaker kVorbis[] = {kit::kSpeakerFrontLeft, kit::kSpeakerFrontCenter, kit::kSpeakerFrontRight,
                                           kit::kSpeakerBackLeft,  kit::kSpeakerBackRight,   kit::kSpeakerLowFrequency};
    const kit::Speaker* order = codec == Codec::Vorbis ? kVorbis : kWave;
    for (int c = 0; c < 6; ++c)
        if (order[c] == speaker)
            return c;
    return -1;
}

/// One second of a 5.1 file whose only sounding channel is speaker's, a
/// 440 Hz sine of amplitude 0.5.
std::vector<uint8_t> SurroundFile(Codec codec, kit::Speaker speaker)
{
    std::vector<float> amplitudes(6, 0.0f);
    amplitudes[(size_t)ChannelOf(codec, speaker)] = 0.5f;
    if (codec == Codec::Vorbis)
        return WriteOggChannelSines({440.0f}, 48000, 1.0f, amplitudes);
    const std::vector<uint8_t> pcm = Pcm16(ChannelSineValues(48000, 48000, 440.0f, amplitudes));
    return codec == Codec::WavMask ? WriteWavExtensible(6, 48000, pcm, 0x3F) : WriteWav(6, 48000, 16, pcm);
}

struct Case
{
    const char* name;
    Codec codec;
    kit::Speaker speaker;
    float left, right;  // the amplitude reaching each side of a stereo output
};

class DownmixTest : public KitFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(DownmixTest, EachChannelIsHeardAtItsSpeakerOnAStereoOutput)
{
    const Case& c = GetParam();
    Init();
    const std::vector<uint8_t> bytes = SurroundFile(c.codec, c.speaker);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)bytes.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &exinfo,
                                           &sound));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    const std::vector<float> out = Render(30);
    // A sine of amplitude a has energy a² / 2; Vorbis is lossy: within 0.5 dB,
    // and a silent side stays 40 dB below the tone.
    const std::vector<float> rightSide(out.begin() + 1, out.end());
    const double sides[2] = {Energy(out, 4096, 16384, 2), Energy(rightSide, 4096, 16384, 2)};
    const float expected[2] = {c.left, c.right};
    const double tone = 0.125;
    for (int side = 0; side < 2; ++side)
    {
        const double want = (double)expected[side] * expected[side] / 2.0;
        if (want == 0.0)
            EXPECT_LT(sides[side], tone * 1e-4) << c.name << " side " << side;
        else
            EXPECT_LT(std::fabs(10.0 * std::log10(sides[side] / want)), 0.5) << c.name << " side " << side << ": " << sides[side];
    }
    EXPECT_EQ(FMOD_OK, sound->release());
}

const Case kCases[] = {
    {"WavCentre", Codec::Wav, kit::kSpeakerFrontCenter, 0.5f * kHalfPower, 0.5f * kHalfPower},
    {"WavRight", Codec::Wav, kit::kSpeakerFrontRight, 0.0f, 0.5f},
    {"WavLowFrequency", Codec::Wav, kit::kSpeakerLowFrequency, 0.5f * kHalfPower, 0.5f * kHalfPower},
    {"WavBackLeft", Codec::Wav, kit::kSpeakerBackLeft, 0.5f * kHalfPower, 0.0f},
    {"WavMaskBackRight", Codec::WavMask, kit::kSpeakerBackRight, 0.0f, 0.5f * kHalfPower},
    {"WavMaskCentre", Codec::WavMask, kit::kSpeakerFrontCenter, 0.5f * kHalfPower, 0.5f * kHalfPower},
    {"VorbisCentre", Codec::Vorbis, kit::kSpeakerFrontCenter, 0.5f * kHalfPower, 0.5f * kHalfPower},
    {"VorbisRight", Codec::Vorbis, kit::kSpeakerFrontRight, 0.0f, 0.5f},
    {"VorbisLeft", Codec::Vorbis, kit::kSpeakerFrontLeft, 0.5f, 0.0f},
    {"VorbisBackRight", Codec::Vorbis, kit::kSpeakerBackRight, 0.0f, 0.5f * kHalfPower},
};

INSTANTIATE_TEST_SUITE_P(SurroundFiles, DownmixTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DownmixGains, OutputsWithTheSpeakersGetTheirChannelsAsTheyAre)
{
    // A 5.1 WAV on a 5.1 output and a stereo sound on stereo: plain copies;
    // mono feeds every channel; a 5.1 Vorbis sound on 5.1 is reordered.
    kit::Downmix wave = kit::MakeDownmix(kit::WaveDefaultLayout(6), FMOD_SPEAKERMODE_5POINT1, 6);
    ASSERT_TRUE(wave.direct);
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(o, wave.source[o]);
    kit::Downmix stereo = kit::MakeDownmix(kit::WaveDefaultLayout(2), FMOD_SPEAKERMODE_STEREO, 2);
    EXPECT_TRUE(stereo.direct);
    kit::Downmix mono = kit::MakeDownmix(kit::WaveDefaultLayout(1), FMOD_SPEAKERMODE_5POINT1, 6);
    ASSERT_TRUE(mono.direct);
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(0, mono.source[o]);
    kit::Downmix vorbis = kit::MakeDownmix(kit::VorbisLayout(6), FMOD_SPEAKERMODE_5POINT1, 6);
    ASSERT_TRUE(vorbis.direct);
    const int expected[6] = {0, 2, 1, 5, 3, 4};  // L R C LFE BL BR from L C R BL BR LFE
    for (int o = 0; o < 6; ++o)
        EXPECT_EQ(expected[o], vorbis.source[o]) << o;
    // An output without speaker positions plays channel n on channel n.
    kit::Downmix raw = kit::MakeDownmix(kit::VorbisLayout(6), FMOD_SPEAKERMODE_RAW, 4);
    ASSERT_TRUE(raw.direct);
    for (int o = 0; o < 4; ++o)
        EXPECT_EQ(o, raw.source[o]);
}

TEST(DownmixGains, MissingSpeakersGoToTheirNeighbours)
{
    // 7.1 Vorbis (L C R SL SR BL BR LFE) on quad (FL FR BL BR): the sides join
    // the backs, the centre and the low frequency both fronts.
    const kit::Downmix quad = kit::MakeDownmix(kit::VorbisLayout(8), FMOD_SPEAKERMODE_QUAD, 4);
    EXPECT_FALSE(quad.direct);
    const float expected[4][8] = {{1, kHalfPower, 0, 0, 0, 0, 0, kHalfPower},
                                  {0, kHalfPower, 1, 0, 0, 0, 0, kHalfPower},
                                  {0, 0, 0, 1, 0, 1, 0, 0},
                                  {0, 0, 0, 0, 1, 0, 1, 0}};
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(expected[o][i], quad.gain[o][i]) << o << " " << i;
    // Stereo on mono: both sides at equal power.
    const kit::Downmix mono = kit::MakeDownmix(kit::WaveDefaultLayout(2), FMOD_SPEAKERMODE_MONO, 1);
    EXPECT_FLOAT_EQ(kHalfPower, mono.gain[0][0]);
    EXPECT_FLOAT_EQ(kHalfPower, mono.gain[0][1]);
    // WAV's 6.1 back centre on 5.1: both backs.
    const kit::Downmix seven = kit::MakeDownmix(kit::WaveDefaultLayout(7), FMOD_SPEAKERMODE_5POINT1, 6);
    EXPECT_FLOAT_EQ(kHalfPower, seven.gain[4][4]);
    EXPECT_FLOAT_EQ(kHalfPower, seven.gain[5][4]);
}

TEST(DownmixGains, AChannelMaskNamesTheSpeakersInBitOrder)
{
    // Front left, front right and the two sides (bits 0, 1, 9, 10).
    const kit::SpeakerLayout sides = kit::WaveMaskLayout(0x603, 4);
    ASSERT_EQ(4, sides.channels);
    EXPECT_EQ(kit::kSpeakerSideLeft, sides.speakers[2]);
    EXPECT_EQ(kit::kSpeakerSideRight, sides.speakers[3]);
    // A mask naming another number of speakers than the file has channels:
    // the default order.
    const kit::SpeakerLayout wrong = kit::WaveMaskLayout(0x7, 4);
    EXPECT_EQ(kit::kSpeakerBackLeft, wrong.speakers[2]);
    EXPECT_EQ(kit::kSpeakerBackRight, wrong.speakers[3]);
}
}

// The mixer's own effects on hand-made blocks: the fader's gain ramp, its
// meters and suspension detector, ducking, send and receive.

#include "Runtime/Audio/mixer/AudioMixerEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace audio::mixer;

namespace
{
struct FaderFixture
{
    FaderFixture()
    {
        std::memset(&state, 0, sizeof(state));
        std::memset(static_cast<void*>(&data), 0, sizeof(data));
        state.sampleRate = 48000;
        state.effectData = &data;
    }
    int Process(std::vector<float>& in, std::vector<float>& out, unsigned frames, int channels)
    {
        return AudioMixerFaderProcessCallback(&state, in.data(), out.data(), frames, channels, channels);
    }
    OrvelAudioEffectState state;
    ChannelGroupData data;
};

TEST(AudioMixerEffects, FaderRampsToItsTargetOverOneBlock)
{
    FaderFixture f;
    f.data.flags = ChannelGroupData::kApplyGain;
    f.data.currentGain = 1.0f;
    f.data.gain = 0.2f;
    std::vector<float> in(10, 1.0f), out(10, 0.0f);
    EXPECT_EQ(0, f.Process(in, out, 5, 2));
    const float expected[] = {1.0f, 0.84f, 0.68f, 0.52f, 0.36f};
    for (int frame = 0; frame < 5; ++frame)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(expected[frame], out[frame * 2 + c], 1e-6f) << frame;
    EXPECT_EQ(0.2f, f.data.currentGain);

    // A target within 0.001 of 1 copies the block, whatever the ramp state.
    f.data.gain = 1.0005f;
    std::vector<float> tone = {0.1f, -0.2f, 0.3f, -0.4f};
    std::vector<float> copy(4, 9.0f);
    f.Process(tone, copy, 2, 2);
    EXPECT_EQ(tone, copy);
    EXPECT_EQ(0.2f, f.data.currentGain);

    // Without flag 1 the gain is not applied; in place works too.
    f.data.flags = 0;
    f.data.gain = 0.5f;
    std::vector<float> inPlace = {0.5f, 0.5f};
    AudioMixerFaderProcessCallback(&f.state, inPlace.data(), inPlace.data(), 1, 2, 2);
    EXPECT_EQ(0.5f, inPlace[0]);

    // No frames: nothing moves.
    f.data.flags = ChannelGroupData::kApplyGain;
    f.Process(in, out, 0, 2);
    EXPECT_EQ(0.2f, f.data.currentGain);
}

TEST(AudioMixerEffects, MeterHoldStaysThenFalls)
{
    FaderFixture f;
    f.data.flags = ChannelGroupData::kMetering;
    f.data.rmsCoefficient = 1.0f;  // the mean square follows each sample at once
    f.data.peakReleaseFactor = 0.5f;
    f.data.holdFallFactor = 0.5f;
    f.data.holdSamples = 3;
    std::vector<float> block = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // mono
    std::vector<float> out(block.size());
    f.Process(block, out, 6, 1);
    const ChannelLevel& level = f.data.levels[0];
    // Held through three samples after the maximum, then halved on each of the next two.
    EXPECT_NEAR(0.25f, level.meanSquareHold, 1e-6f);
    EXPECT_NEAR(0.25f, level.peakHold, 1e-6f);
    EXPECT_NEAR(1.0f / 32.0f, level.peak, 1e-6f);  // released by half per sample
    EXPECT_NEAR(f.data.levels[8].peak, level.peak, 1e-9f);
    EXPECT_NEAR(f.data.levels[8].meanSquareHold, level.meanSquareHold, 1e-9f);
    EXPECT_FLOAT_EQ(0.5f, f.data.GetMeasuredPeakLevel(0));

    // Two channels: record 8 keeps the larger of each frame.
    FaderFixture two;
    two.data.flags = ChannelGroupData::kMetering;
    two.data.rmsCoefficient = 1.0f;
    two.data.holdSamples = 100;
    std::vector<float> stereo = {0.5f, -0.25f};
    std::vector<float> stereoOut(2);
    two.Process(stereo, stereoOut, 1, 2);
    EXPECT_NEAR(0.25f, two.data.levels[8].meanSquare, 1e-6f);
    EXPECT_NEAR(0.5f, two.data.levels[8].peak, 1e-6f);
    EXPECT_NEAR(0.5f, two.data.GetMeasuredVULevel(8), 1e-6f);

    // No channels: the maxima read 0.
    two.data.levels[8].peak = 3.0f;
    std::vector<float> none;
    two.Process(none, none, 4, 0);
    EXPECT_EQ(0.0f, two.data.levels[8].peak);
    EXPECT_EQ(0.0f, two.data.levels[8].meanSquareHold);
}

TEST(AudioMixerEffects, SuspensionLevelAndCountdown)
{
    FaderFixture f;
    f.data.flags = ChannelGroupData::kMeasureSuspendLevel;
    f.data.rmsCoefficient = 0.5f;
    f.data.suspendCountdown = 3;
    std::vector<float> block = {0.5f, -1.0f, 0.0f, 0.0f};
    std::vector<float> out(4);
    f.Process(block, out, 2, 2);
    // First frame: (1 - 0) * 0.5; second: (0 - 0.5) * 0.5 more.
    EXPECT_NEAR(0.25f, f.data.suspendLevel.load(), 1e-6f);
    EXPECT_EQ(1, f.data.suspendCountdown.load());
    f.Process(block, out, 2, 2);
    EXPECT_EQ(0, f.data.suspendCountdown.load());  // not below 0
    f.data.suspendCountdown = -1;  // suspended: stays
    f.Process(block, out, 2, 2);
    EXPECT_EQ(-1, f.data.suspendCountdown.load());
    // With no channels the level decays towards 0.
    const float before = f.data.suspendLevel.load();
    std::vector<float> none;
    f.Process(none, none, 2, 0);
    EXPECT_LT(f.data.suspendLevel.load(), before);
}

TEST(AudioMixerEffects, SendAddsItsRampIntoTheSlotAndReceiveAddsTheSlot)
{
    EffectMemory send;
    std::memset(static_cast<void*>(&send), 0, sizeof(send));
    send.wetLevel = 0.8f;
    std::vector<float> slot(4, 0.0f);
    send.sideChainBuffer = slot.data();
    send.sideChainLength = 4;
    OrvelAudioEffectState state;
    std::memset(&state, 0, sizeof(state));
    state.effectData = &send;
    state.sideChainBuffer = slot.data();
    std::vector<float> in = {1.0f, 1.0f, 1.0f, 1.0f}, out(4);
    AudioMixerSendProcessCallback(&state, in.data(), out.data(), 4, 1, 1);
    EXPECT_EQ(in, out);
    const float weights[] = {0.0f, 0.2f, 0.4f, 0.6f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(weights[i], slot[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(0.8f, send.sendLevel);

    // A second send into the same slot adds to it; a receive outputs input plus slot.
    AudioMixerSendProcessCallback(&state, in.data(), out.data(), 4, 1, 1);
    EffectMemory receive;
    std::memset(static_cast<void*>(&receive), 0, sizeof(receive));
    receive.sideChainLength = 4;
    OrvelAudioEffectState receiveState = state;
    receiveState.effectData = &receive;
    std::vector<float> dry = {0.5f, 0.5f, 0.5f, 0.5f}, mixed(4);
    AudioMixerReceiveProcessCallback(&receiveState, dry.data(), mixed.data(), 4, 1, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(0.5f + weights[i] + 0.8f, mixed[i], 1e-6f) << i;

    // A block longer than the slot: nothing past the slot is read or written.
    std::vector<float> longIn(8, 1.0f), longOut(8);
    AudioMixerReceiveProcessCallback(&receiveState, longIn.data(), longOut.data(), 8, 1, 1);
    EXPECT_EQ(1.0f, longOut[7]);
    AudioMixerSendProcessCallback(&state, longIn.data(), longOut.data(), 4, 2, 2);
    EXPECT_EQ(longIn, longOut);
}

TEST(AudioMixerEffects, DuckingWithoutKneeSwitchesAtTheThreshold)
{
    EffectMemory effect;
    std::memset(static_cast<void*>(&effect), 0, sizeof(effect));
    effect.sideChainLength = 4;
    OrvelAudioEffectState state;
    std::memset(&state, 0, sizeof(state));
    state.sampleRate = 48000;
    state.effectData = &effect;
    ASSERT_EQ(0, AudioMixerDuckingCreateCallback(&state));
    ASSERT_NE(nullptr, state.effectData);
    ASSERT_NE(static_cast<void*>(&effect), state.effectData);
    const float parameters[] = {-20.0f, 4.0f, 0.0f, 0.0f, 6.0f, 0.0f, 1.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(0, AudioMixerDuckingSetParameterCallback(&state, i, parameters[i]));
    EXPECT_EQ(0, AudioMixerDuckingSetParameterCallback(&state, 7, 1.0f));  // ignored
    const float makeup = std::pow(10.0f, 0.3f);

    struct Case
    {
        float key;
        float gain;
    };
    // Threshold -20 dB on the power: 0.01. Just below and at it: the make-up
    // gain; above: the ratio curve (power 0.04 is 6 dB over; the gain falls by
    // 3/4 of it). Without a knee even 1 dB over is on the curve already, where
    // a soft knee would still be near the make-up gain.
    const float overOneDecibel = 0.01f * std::pow(10.0f, 0.1f);
    const Case cases[] = {
        {std::sqrt(0.0099f), makeup},
        {0.1f, makeup},
        {std::sqrt(overOneDecibel), std::pow(overOneDecibel / 0.01f, (1.0f / 4.0f - 1.0f) * 0.5f) * makeup},
        {0.2f, std::pow(4.0f, (1.0f / 4.0f - 1.0f) * 0.5f) * makeup},
    };
    for (const Case& c : cases)
    {
        std::vector<float> key(4, c.key);
        state.sideChainBuffer = key.data();
        std::vector<float> in(4, 0.5f), out(4);
        AudioMixerDuckingProcessCallback(&state, in.data(), out.data(), 4, 1, 1);
        EXPECT_NEAR(0.5f * c.gain, out[3], 1e-3f) << c.key;
        float buffer[2];
        EXPECT_EQ(0, AudioMixerDuckingGetFloatBufferCallback(&state, "", buffer, 2));
        const DuckingState* ducking = static_cast<const DuckingState*>(state.effectData);
        EXPECT_FLOAT_EQ(10.0f * std::log10(ducking->level), buffer[0]);
        EXPECT_FLOAT_EQ(20.0f * std::log10(ducking->gain), buffer[1]);
    }
    EXPECT_EQ(0, AudioMixerDuckingDestroyCallback(&state));
    EXPECT_EQ(nullptr, state.effectData);
}

TEST(AudioMixerEffects, DefinitionsOfTheFourEffects)
{
    const OrvelAudioEffectDefinition duck = GetBuiltinMixerEffectDefinition(kMixerEffectDuckVolume);
    EXPECT_STREQ("Duck Volume", duck.name);
    EXPECT_EQ(136u, duck.size);
    EXPECT_EQ(64u, duck.parameterSize);
    EXPECT_EQ(1u, duck.flags);
    EXPECT_EQ(7u, duck.parameterCount);
    EXPECT_NE(nullptr, duck.create);
    EXPECT_NE(nullptr, duck.reserved3);
    const OrvelAudioParameterDefinition* p = GetDuckingParameterDefinitions();
    EXPECT_STREQ("Threshold", p[0].name);
    EXPECT_EQ(-10.0f, p[0].defaultValue);
    EXPECT_STREQ("Attack Time", p[2].name);
    EXPECT_EQ(3.0f, p[2].displayExponent);
    EXPECT_STREQ("Sidechain Mix", p[6].name);
    EXPECT_EQ(100.0f, p[6].displayScale);
    EXPECT_STREQ("Make-up Gain", p[4].name);
    EXPECT_EQ(40.0f, p[4].max);
    EXPECT_STREQ("Receive", GetBuiltinMixerEffectDefinition(kMixerEffectReceive).name);
    EXPECT_EQ(1u, GetBuiltinMixerEffectDefinition(kMixerEffectReceive).flags);
    EXPECT_EQ(0u, GetBuiltinMixerEffectDefinition(kMixerEffectSend).flags);
    EXPECT_STREQ("EmbeddedFader", GetBuiltinMixerEffectDefinition(kMixerEffectEmbeddedFader).name);
    EXPECT_STREQ("VUFader", GetBuiltinMixerEffectDefinition(kMixerEffectVUFader).name);
    EXPECT_EQ(0u, GetBuiltinMixerEffectDefinition(kMixerEffectVUFader).parameterCount);
    uint32_t bits;
    std::memcpy(&bits, &UNINITIALIZED_SNAPSHOT, 4);
    EXPECT_EQ(0xFF800000u, bits);
}
}

#include "Runtime/Audio/AudioHooks.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"

namespace
{
TEST(AudioMixerMath, DecibelsBecomeGainsThroughTheApproximation)
{
    struct Case
    {
        float decibels;
        float gain;
    };
    const Case cases[] = {{-10.0f, 0.31684f}, {-3.0f, 0.71106f}, {6.0f, 1.99592f}, {-6.0f, 0.50106f},
                          {-20.0f, 0.10047f}, {-80.0f, 0.0f},     {-90.0f, 0.0f},   {0.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.gain, DecibelsToGain(c.decibels), 1e-5f) << c.decibels;
    // The suspension threshold of -80 dB as a power ratio.
    EXPECT_NEAR(9.975e-9f, DecibelsToPowerRatio(-80.0f), 0.005e-9f);
    EXPECT_NEAR(kFastLog2Of10, FastLog2(10.0f), 1e-6f);
    EXPECT_EQ(0.0f, FastExp2(-500.0f));  // held at -127: the exponent bits are 0
    EXPECT_EQ(8.0f, FastExp2(3.0f));
    // The meters' coefficients at 48000 Hz (through the approximations: the
    // rms coefficient reads 3.04e-4 where the exact power gives 3.20e-4).
    const float rate = 48000.0f;
    EXPECT_NEAR(3.2e-4f, AudioMeasurement_GetTimeConstant(0.99f, 0.3f * rate), 0.2e-4f);
    EXPECT_NEAR(0.99997f, 1.0f - AudioMeasurement_GetTimeConstant(0.9f, 1.7f * rate), 1e-5f);
    EXPECT_NEAR(0.99998f, FastExp2(-0.5f / rate * kFastLog2Of10), 1e-5f);
}

// A stored mixer's levels are any float: 2^x past the float's range is
// infinity (from an exponent of 128 on, where the biased exponent would be
// 255), below -127 it is 0, and no exponent is ever converted to an integer
// it does not fit (the sanitizer trees stop on such a conversion).
TEST(AudioMixerMath, FastExp2IsDefinedForEveryFloat)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float largest = std::numeric_limits<float>::max();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float belowTop = std::nextafter(128.0f, 0.0f);
    const float twoTo127 = std::ldexp(1.0f, 127);
    struct Case
    {
        const char* what;
        float x;
        float expected;  // exactly, or infinity
    };
    const Case cases[] = {
        {"+inf", inf, inf},
        {"the largest float", largest, inf},
        {"a stored level of 2.69593e+31 (a fuzzed mixer's)", 2.69593e31f, inf},
        {"2^31, past every int", 2147483648.0f, inf},
        {"2^31 - 128, the largest float below 2^31", 2147483520.0f, inf},
        {"1e10", 1e10f, inf},
        {"255: the biased exponent 382", 255.0f, inf},
        {"128: the biased exponent 255", 128.0f, inf},
        {"127: the largest power", 127.0f, twoTo127},
        {"-127: held there", -127.0f, 0.0f},
        {"-500", -500.0f, 0.0f},
        {"the lowest float", -largest, 0.0f},
        {"-inf", -inf, 0.0f},
        {"NaN: not above -127, so held there", nan, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FastExp2(c.x)) << c.what;
    // Just below 128 the power is the largest finite one times the quadratic.
    const float top = FastExp2(belowTop);
    EXPECT_TRUE(std::isfinite(top)) << top;
    EXPECT_GT(top, 1.99f * twoTo127);
    // The same values through the decibel conversions: a gain of infinity, not
    // of whatever an out-of-range conversion left in the exponent bits.
    EXPECT_EQ(inf, DecibelsToGain(1e30f));
    EXPECT_EQ(inf, DecibelsToPowerRatio(largest));
    EXPECT_EQ(inf, DecibelsToGain(inf));
    EXPECT_EQ(0.0f, DecibelsToGain(-inf));
}
}

// Built-in effect DSPs, the global reverb with the channels' sends, and 3D
// reverbs.

#include "Platform/FMOD/Tests/KitFixture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace kittest;

namespace
{
// Checks effect units by rendering known signals through them and comparing the samples with
// values worked out by hand. The filter, echo, distortion, chorus and SFX reverb tests go through
// Run, which puts the unit on the master group, plays a generator into it and takes both away
// again. The reverb send tests instead read the computed send gain or measure the energy passing a
// tap below the master head. Sample indexes assume interleaved stereo at 48000 Hz in blocks of
// 1024 frames, and Init has to come first in each test.
const double kPi = 3.14159265358979323846;

/// A generator of a sine (or, with frequency 0, one impulse of 1 at its
/// first frame); an optional non-finite frame.
struct Signal
{
    double frequency = 0.0;
    float amplitude = 1.0f;
    // Runs on across read calls, so a sine has no phase jump at block borders and the impulse
    // sounds once. A second run needs a new Signal to start at frame 0 again.
    uint64_t frame = 0;
    // The default is the largest 64-bit value, which a render never reaches, so no frame is
    // spoiled unless a test asks for it.
    uint64_t badFrame = ~0ull;
};

FMOD_RESULT SignalRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    // The generator has no state of its own: the Signal arrives as the unit's user data and
    // belongs to the test, so it must outlive the playback.
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    Signal* signal = static_cast<Signal*>(data);
    for (unsigned f = 0; f < length; ++f, ++signal->frame)
    {
        float value;
        if (signal->frequency > 0.0)
            value = signal->amplitude * (float)std::sin(2.0 * kPi * signal->frequency * (double)signal->frame / 48000.0);
        else
            value = signal->frame == 0 ? signal->amplitude : 0.0f;
        // Replaces one frame on every output channel and leaves the counter alone, so the sine
        // goes on in phase afterwards.
        if (signal->frame == signal->badFrame)
            value = std::numeric_limits<float>::quiet_NaN();
        for (int c = 0; c < outchannels; ++c)
            out[f * outchannels + c] = value;
    }
    return FMOD_OK;
}

/// Peak of the left channel over frames [first, first + count).
float Peak(const std::vector<float>& samples, size_t first, size_t count)
{
    float peak = 0.0f;
    // Even indexes are the left samples of a stereo render. The caller must have rendered at least
    // first + count frames, as nothing here checks the size.
    for (size_t f = first; f < first + count; ++f)
        peak = std::max(peak, std::fabs(samples[f * 2]));
    return peak;
}

/// Passes its input on, adding up its energy.
FMOD_RESULT EnergyTap(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    // The user data is a double owned by the test. It grows over calls and sums every channel, so
    // an impulse of 1 on both sides of a stereo signal adds 2.
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    for (unsigned i = 0; i < length * (unsigned)inchannels; ++i)
    {
        out[i] = in[i];
        *static_cast<double*>(data) += (double)in[i] * in[i];
    }
    return FMOD_OK;
}

// Takes a ratio of amplitudes, not of energies: 0.1 gives -20 dB. Energies need a factor of 10, as
// in the reverb decay test.
double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

class EffectTest : public KitFixture
{
protected:
    FMOD::DSP* Effect(FMOD_DSP_TYPE type, std::initializer_list<std::pair<int, float>> parameters = {})
    {
        FMOD::DSP* dsp = nullptr;
        EXPECT_EQ(FMOD_OK, system->createDSPByType(type, &dsp));
        // Parameters are set in list order by index, and the rest keep their defaults.
        for (const auto& parameter : parameters)
            EXPECT_EQ(FMOD_OK, dsp->setParameter(parameter.first, parameter.second));
        return dsp;
    }
    /// The effect on the master group fed by signal for blocks blocks.
    std::vector<float> Run(FMOD::DSP* effect, Signal* signal, unsigned blocks)
    {
        // The effect is in place before the generator starts, so it sees the signal from frame 0;
        // the echo and chorus tests count their delays from there.
        EXPECT_EQ(FMOD_OK, master->addDSP(effect, nullptr));
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, MakeDSP(SignalRead, signal), false, &channel));
        std::vector<float> out = Render(blocks);
        // Stopping the generator and removing the effect leaves the master group as it was, so one
        // test can call Run several times without effects piling up.
        EXPECT_EQ(FMOD_OK, channel->stop());
        EXPECT_EQ(FMOD_OK, effect->remove());
        return out;
    }
    /// Steady-state gain in dB of the effect for a sine of frequency.
    double SineGain(FMOD_DSP_TYPE type, std::initializer_list<std::pair<int, float>> parameters, double frequency)
    {
        Signal signal;
        signal.frequency = frequency;
        signal.amplitude = 0.25f;
        // Twenty blocks are rendered and the first ten ignored, which gives the filter time to
        // settle. The peak is taken over frames 10240 to 19455.
        const std::vector<float> out = Run(Effect(type, parameters), &signal, 20);
        // A sampled peak equals the true one if a frame falls on the crest, which holds for the
        // frequencies used here: 10000 Hz at 48000 Hz has done 1.25 cycles at frame 6.
        return Db(Peak(out, 10 * 1024, 9 * 1024) / 0.25);
    }
    /// Moves the global "SFX Reverb" unit two levels below the master head, as
    /// the audio manager does; a unit added on the master group sees it.
    FMOD::DSP* RouteGlobalReverbUnderMaster(FMOD_DSP_READCALLBACK read = nullptr, void* userdata = nullptr)
    {
        // With no callback given, the tap is just a unit in the chain. With one, it can measure
        // what leaves the master group, reverb included.
        FMOD::DSP* tap = MakeDSP(read, userdata, "Master Unit");
        EXPECT_EQ(FMOD_OK, master->addDSP(tap, nullptr));
        EXPECT_EQ(FMOD_OK, system->update());
        // One step up from the head finds the parent, whose inputs are searched for the reverb.
        // Two steps down through input 0 find the unit that takes the reverb as a further input.
        FMOD::DSP *head = nullptr, *parent = nullptr, *target = nullptr;
        EXPECT_EQ(FMOD_OK, master->getDSPHead(&head));
        EXPECT_EQ(FMOD_OK, head->getOutput(0, &parent, nullptr));
        EXPECT_EQ(FMOD_OK, head->getInput(0, &target, nullptr));
        EXPECT_EQ(FMOD_OK, target->getInput(0, &target, nullptr));
        int inputs = 0;
        EXPECT_EQ(FMOD_OK, parent->getNumInputs(&inputs));
        for (int n = 0; n < inputs; ++n)
        {
            FMOD::DSP* candidate = nullptr;
            EXPECT_EQ(FMOD_OK, parent->getInput(n, &candidate, nullptr));
            char name[32] = {};
            EXPECT_EQ(FMOD_OK, candidate->getInfo(name, nullptr, nullptr, nullptr, nullptr));
            // Eleven bytes take in the terminating zero, so the whole name must match and a longer
            // name with the same start does not.
            if (std::memcmp(name, "SFX Reverb", 11) == 0)
            {
                // Cuts the outputs and keeps the inputs, so whatever feeds the reverb stays
                // connected while its output moves to the target.
                EXPECT_EQ(FMOD_OK, candidate->disconnectAll(false, true));
                EXPECT_EQ(FMOD_OK, target->addInput(candidate, nullptr));
                // The disconnect has changed the parent's input list, so the count and the indexes
                // read before it no longer hold.
                break;
            }
        }
        return tap;
    }
};

TEST_F(EffectTest, BuiltInTypesDescribeTheirParameters)
{
    Init();
    struct Type
    {
        FMOD_DSP_TYPE type;
        // A name's position is its parameter index, the number the other tests pass to
        // setParameter.
        std::vector<std::string> names;
    };
    const Type types[] = {
        {3, {"Cutoff freq", "Resonance"}},
        {5, {"Cutoff freq", "Resonance"}},
        {6, {"Delay", "Decay", "Max channels", "Drymix", "Wetmix"}},
        {8, {"Level"}},
        {12, {"Dry mix", "Wet mix tap 1", "Wet mix tap 2", "Wet mix tap 3", "Delay", "Rate", "Depth", "Feedback"}},
        {17,
         {"Dry Level", "Room", "Room HF", "Decay Time", "Decay HF Ratio", "Reflections", "Reflect Delay", "Reverb", "Reverb Delay",
          "Diffusion", "Density", "HF Reference", "Room LF", "LF Reference"}},
    };
    for (const Type& type : types)
    {
        SCOPED_TRACE(type.type);
        FMOD::DSP* dsp = Effect(type.type);
        ASSERT_NE(nullptr, dsp);
        char name[32] = {};
        ASSERT_EQ(FMOD_OK, dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr));
        // The prefix tells a created reverb from the global unit, which
        // RouteGlobalReverbUnderMaster finds by its exact name.
        EXPECT_EQ(0, std::strncmp(name, "FMOD ", 5)) << name;
        EXPECT_STRNE("SFX Reverb", name);
        int count = 0;
        ASSERT_EQ(FMOD_OK, dsp->getNumParameters(&count));
        ASSERT_EQ((int)type.names.size(), count);
        for (int i = 0; i < count; ++i)
        {
            char parameter[16] = {}, label[16] = {}, description[256] = {};
            float min = 0, max = 0, value = 0;
            ASSERT_EQ(FMOD_OK, dsp->getParameterInfo(i, parameter, label, description, sizeof(description), &min, &max));
            EXPECT_EQ(type.names[(size_t)i], parameter);
            ASSERT_EQ(FMOD_OK, dsp->getParameter(i, &value, nullptr, 0));
            EXPECT_GE(value, min);
            EXPECT_LE(value, max);
        }
        float value = 0;
        // Valid indexes run from 0 to count - 1, so count itself is the first one refused.
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->getParameter(count, &value, nullptr, 0));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(count, 0.0f));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->getParameterInfo(count, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
        // Non-finite values are refused and the parameter keeps its value.
        float before = 0, after = 0;
        ASSERT_EQ(FMOD_OK, dsp->getParameter(0, &before, nullptr, 0));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, std::numeric_limits<float>::quiet_NaN()));
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, std::numeric_limits<float>::infinity()));
        ASSERT_EQ(FMOD_OK, dsp->getParameter(0, &after, nullptr, 0));
        EXPECT_EQ(before, after);
        EXPECT_EQ(FMOD_OK, dsp->release());
    }

    FMOD::DSP* lowpass = Effect(3);
    char parameter[16] = {}, label[16] = {};
    float min = 0, max = 0, value = 0;
    ASSERT_EQ(FMOD_OK, lowpass->getParameterInfo(0, parameter, label, nullptr, 0, &min, &max));
    EXPECT_STREQ("Cutoff freq", parameter);
    EXPECT_STREQ("hz", label);
    EXPECT_EQ(10.0f, min);
    EXPECT_EQ(22000.0f, max);
    ASSERT_EQ(FMOD_OK, lowpass->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(5000.0f, value);
    // Values out of range are clamped.
    EXPECT_EQ(FMOD_OK, lowpass->setParameter(0, 1e6f));
    ASSERT_EQ(FMOD_OK, lowpass->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(22000.0f, value);
    // Clamping applies at creation time settings too: index 13 is "LF Reference", and 5000 is
    // brought down to its maximum of 1000.
    FMOD::DSP* reverb = Effect(17, {{13, 5000.0f}});
    ASSERT_EQ(FMOD_OK, reverb->getParameter(13, &value, nullptr, 0));
    EXPECT_EQ(1000.0f, value);

    for (FMOD_DSP_TYPE unknown : {0, 1, 7, 999, 65536})
    {
        // Starts as a non-null pointer that is never followed, so the null check below proves that
        // the failed call wrote the result.
        FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(&value);
        EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->createDSPByType(unknown, &dsp)) << unknown;
        EXPECT_EQ(nullptr, dsp);
    }
}

TEST_F(EffectTest, LowAndHighPassFiltersShapeSines)
{
    Init();
    // -30 dB leaves about 3% of the amplitude: the 0.25 sine must come out below 0.008.
    EXPECT_LE(SineGain(3, {{0, 1000.0f}, {1, 1.0f}}, 10000.0), -30.0);
    EXPECT_NEAR(0.0, SineGain(3, {{0, 1000.0f}, {1, 1.0f}}, 200.0), 0.5);
    // At the cutoff itself a resonance of 10 must boost: 10 dB is a factor of about 3.16, taking
    // 0.25 to 0.79 or more.
    EXPECT_GE(SineGain(3, {{0, 1000.0f}, {1, 10.0f}}, 1000.0), 10.0);
    EXPECT_LE(SineGain(5, {{0, 2000.0f}, {1, 1.0f}}, 200.0), -30.0);
    EXPECT_NEAR(0.0, SineGain(5, {{0, 2000.0f}, {1, 1.0f}}, 15000.0), 0.5);
    // Bypassed, the filter passes everything.
    FMOD::DSP* lowpass = Effect(3, {{0, 100.0f}});
    // The tone lies at 10000 Hz and the cutoff at 100 Hz, so an amplitude of 0.25 can come through
    // only if the bypass works.
    ASSERT_EQ(FMOD_OK, lowpass->setBypass(true));
    Signal signal;
    signal.frequency = 10000.0;
    signal.amplitude = 0.25f;
    EXPECT_NEAR(0.25f, Peak(Run(lowpass, &signal, 4), 1024, 2048), 1e-3f);
}

TEST_F(EffectTest, EchoRepeatsAnImpulseAtItsDelay)
{
    Init();
    Signal impulse;
    // A delay of 250 ms is 12000 frames. The first repeat has the wet level 0.5, and each later
    // one is multiplied by the decay 0.4: 0.5, 0.2, 0.08. The next would fall on frame 48000,
    // after the checked range.
    const std::vector<float> out = Run(Effect(6, {{0, 250.0f}, {1, 0.4f}, {3, 1.0f}, {4, 0.5f}}), &impulse, 40);
    for (size_t f = 0; f < 40000; ++f)
    {
        float expected = 0.0f;
        if (f == 0)
            expected = 1.0f;
        else if (f == 12000)
            expected = 0.5f;
        else if (f == 24000)
            expected = 0.2f;
        else if (f == 36000)
            expected = 0.08f;
        ASSERT_NEAR(expected, out[f * 2], 1e-6f) << f;
    }
}

TEST_F(EffectTest, DistortionLevelZeroIsTheIdentityAndHalfSoftClips)
{
    Init();
    Signal sine;
    sine.frequency = 440.0;
    std::vector<float> out = Run(Effect(8, {{0, 0.0f}}), &sine, 4);
    for (size_t f = 0; f < 4096; ++f)
        ASSERT_NEAR(std::sin(2.0 * kPi * 440.0 * f / 48000.0), out[f * 2], 1e-6) << f;
    // A new Signal restarts the phase at frame 0, which the comparison with x below relies on.
    Signal loud;
    loud.frequency = 440.0;
    out = Run(Effect(8, {{0, 0.5f}}), &loud, 4);
    double energy = 0.0;
    float peak = 0.0f;
    for (size_t f = 0; f < 4096; ++f)
    {
        const double x = std::sin(2.0 * kPi * 440.0 * f / 48000.0);
        const float y = out[f * 2];
        // Close to a zero crossing rounding can decide the sign, so those frames are left out of
        // the sign check.
        if (std::fabs(x) > 1e-3)
        {
            ASSERT_EQ(x > 0.0, y > 0.0f) << f;
        }
        energy += (double)y * y;
        peak = std::max(peak, std::fabs(y));
    }
    // Peak over RMS. Flattened tops raise the RMS relative to the peak, so a clipped sine falls
    // below 1.414; the test wants less than about 1.364.
    const double crest = peak / std::sqrt(energy / 4096.0);
    EXPECT_LT(crest, std::sqrt(2.0) - 0.05);  // a sine's crest factor is sqrt(2)
}

TEST_F(EffectTest, ChorusWithoutModulationIsAPureDelay)
{
    Init();
    Signal sine;
    sine.frequency = 1000.0;
    // Dry signal, taps 2 and 3 and depth are zero, which leaves tap 1 at full level with a fixed
    // delay: 10 ms is 480 frames.
    const std::vector<float> out =
        Run(Effect(12, {{0, 0.0f}, {1, 1.0f}, {2, 0.0f}, {3, 0.0f}, {6, 0.0f}, {4, 10.0f}}), &sine, 4);
    // Exact zeros are expected until the delay has passed, so any leak of the dry signal fails
    // here.
    for (size_t f = 0; f < 480; ++f)
        ASSERT_EQ(0.0f, out[f * 2]) << f;
    for (size_t f = 480; f < 4096; ++f)
        ASSERT_NEAR(std::sin(2.0 * kPi * 1000.0 * (double)(f - 480) / 48000.0), out[f * 2], 1e-6) << f;
}

TEST_F(EffectTest, SfxReverbTailFallsSixtyDecibelsInItsDecayTime)
{
    Init();
    Signal impulse;
    // With both the dry level and the room at -10000, the output must be exactly zero and not
    // merely quiet.
    std::vector<float> out = Run(Effect(17, {{0, -10000.0f}, {1, -10000.0f}}), &impulse, 10);
    for (float sample : out)
        ASSERT_EQ(0.0f, sample);

    Signal again;
    // Dry signal and reflections are off, so what is measured is the late tail. 150 blocks are 3.2
    // seconds, longer than the 2 second decay, so the -60 dB point lies well inside the render.
    out = Run(Effect(17, {{0, -10000.0f}, {1, 0.0f}, {7, 0.0f}, {5, -10000.0f}, {3, 2.0f}}), &again, 150);
    // The energy decay curve, integrated backwards from the end.
    std::vector<double> curve(out.size() / 2 + 1, 0.0);
    // Each entry is the energy still to come from that frame on. The extra last entry stays 0 and
    // starts the sum, and the test before the decrement lets the unsigned index reach 0 and stop.
    for (size_t f = out.size() / 2; f-- > 0;)
        curve[f] = curve[f + 1] + (double)out[f * 2] * out[f * 2];
    ASSERT_GT(curve[0], 0.0);
    size_t at = 0;
    // The curve never rises, so the first frame at or below -60 dB is the decay time. The 1e-30
    // keeps the logarithm finite once the remaining energy is 0.
    while (at < curve.size() - 1 && 10.0 * std::log10(curve[at] / curve[0] + 1e-30) > -60.0)
        ++at;
    const double seconds = at / 48000.0;
    EXPECT_NEAR(2.0, seconds, 0.4);
}

TEST_F(EffectTest, SfxReverbSoundsAsItsLastParametersWhateverCameBefore)
{
    Init();
    // Each history ends on the same settings; its output is that of an effect made with them.
    const std::initializer_list<std::pair<int, float>> last = {{0, -10000.0f}, {1, 0.0f}, {7, 0.0f}, {3, 0.5f}, {8, 0.02f}};
    // Settings that are not in last are not reapplied, so a history that touches one must restore
    // it itself, as the third does by ending index 10 on 100.
    const std::vector<std::vector<std::pair<int, float>>> histories = {
        {{3, 2.0f}, {3, 0.5f}},                         // a coefficient changed and back
        {{3, 0.5f}, {3, 0.5f}, {3, 0.5f}},              // the same value again and again
        {{8, 0.05f}, {3, 4.0f}, {10, 50.0f}, {8, 0.02f}, {3, 0.5f}, {10, 100.0f}},  // three interleaved
        {{1, -10000.0f}, {1, 0.0f}},                    // the room silenced and heard again
    };
    Signal impulse;
    const std::vector<float> expected = Run(Effect(17, last), &impulse, 12);
    for (size_t h = 0; h < histories.size(); ++h)
    {
        // Each history gets a new effect, so no tail or state carries over from the one before.
        FMOD::DSP* effect = Effect(17, last);
        for (const auto& setting : histories[h])
            ASSERT_EQ(FMOD_OK, effect->setParameter(setting.first, setting.second));
        for (const auto& setting : last)
            ASSERT_EQ(FMOD_OK, effect->setParameter(setting.first, setting.second));
        Signal again;
        // Compares every sample for equality with no tolerance, so even a rounding difference left
        // by the history fails.
        EXPECT_EQ(expected, Run(effect, &again, 12)) << "history " << h;
    }
}

TEST_F(EffectTest, NonFiniteInputResetsTheFilterState)
{
    Init();
    Signal sine;
    sine.frequency = 200.0;
    sine.amplitude = 0.25f;
    // A single NaN in the first block. In a recursive filter it would feed back through the state
    // and spoil every later sample.
    sine.badFrame = 100;
    const std::vector<float> out = Run(Effect(3, {{0, 1000.0f}}), &sine, 8);
    // Checking starts two blocks in, well after the bad frame, so the output around the NaN itself
    // is left open.
    for (size_t f = 2048; f < 8192; ++f)
        ASSERT_TRUE(std::isfinite(out[f * 2])) << f;
    // Finite samples alone could also be silence; the level shows that the filter passes the 200
    // Hz sine again.
    EXPECT_NEAR(0.25f, Peak(out, 4096, 4096), 0.01f);
}

TEST_F(EffectTest, ChannelSendsFeedTheGlobalReverb)
{
    Init();
    double seen = 0.0;  // what the unit on the master group saw
    RouteGlobalReverbUnderMaster(EnergyTap, &seen);
    // A room at the listener gives the global reverb a tail.
    FMOD::Reverb* room = nullptr;
    ASSERT_EQ(FMOD_OK, system->createReverb(&room));
    // Reads the current properties first, so the fields not set below keep valid values.
    FMOD_REVERB_PROPERTIES properties{};
    ASSERT_EQ(FMOD_OK, room->getProperties(&properties));
    properties.Room = 0;
    properties.RoomHF = 0;
    properties.DecayTime = 1.0f;
    properties.Reverb = 0;
    properties.Diffusion = properties.Density = 100.0f;
    ASSERT_EQ(FMOD_OK, room->setProperties(&properties));
    const FMOD_VECTOR origin = {0, 0, 0};
    ASSERT_EQ(FMOD_OK, room->set3DAttributes(&origin, 10.0f, 20.0f));
    ASSERT_EQ(FMOD_OK, system->update());

    // The closed send goes first. The open one leaves a reverb tail ringing, which would spoil the
    // exact zeros expected from the closed one.
    for (int roomLevel : {-10000, 0})
    {
        SCOPED_TRACE(roomLevel);
        Signal impulse;
        FMOD::Channel* channel = nullptr;
        // Starts paused so that the send is set before the impulse, which sounds in the
        // generator's very first frame.
        ASSERT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, MakeDSP(SignalRead, &impulse), true, &channel));
        FMOD_REVERB_CHANNELPROPERTIES send{};
        send.Room = roomLevel;
        ASSERT_EQ(FMOD_OK, channel->setReverbProperties(&send));
        float gain = -1.0f;
        ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetReverbSendGain(channel, &gain));
        EXPECT_EQ(roomLevel == 0 ? 1.0f : 0.0f, gain);
        ASSERT_EQ(FMOD_OK, channel->setPaused(false));
        // Reset right before the render, so the sum covers the same blocks as out and the two can
        // be compared.
        seen = 0.0;
        const std::vector<float> out = Render(20);
        EXPECT_EQ(1.0f, out[0]);
        double tail = 0.0;
        // Index 2 skips both samples of frame 0, the dry impulse, and leaves what the reverb
        // added.
        for (size_t i = 2; i < out.size(); ++i)
            tail += (double)out[i] * out[i];
        if (roomLevel == 0)
        {
            EXPECT_GT(tail, 1e-4);
            EXPECT_NEAR(2.0 + tail, seen, 1e-6);  // the impulse on both sides, and the tail
        }
        else
        {
            EXPECT_EQ(0.0, tail);
            // The tap sees just the dry impulse, 1 squared on two sides.
            EXPECT_EQ(2.0, seen);
        }
        ASSERT_EQ(FMOD_OK, channel->stop());
    }
    EXPECT_EQ(FMOD_OK, room->release());
}

TEST_F(EffectTest, SendGainFollowsRoomLevelAndGroupVolumes)
{
    Init();
    Ramp ramp;
    FMOD::Channel* channel = PlayRamp(&ramp);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("sfx", &group));
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(group));
    FMOD_REVERB_CHANNELPROPERTIES send{};
    // The room level is in hundredths of a decibel: -2000 is -20 dB, a gain of 0.1.
    send.Room = -2000;
    ASSERT_EQ(FMOD_OK, channel->setReverbProperties(&send));
    float gain = 0.0f;
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetReverbSendGain(channel, &gain));
    EXPECT_FLOAT_EQ(0.1f, gain);
    ASSERT_EQ(FMOD_OK, group->setVolume(0.5f));
    ASSERT_EQ(FMOD_OK, master->setVolume(0.5f));
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetReverbSendGain(channel, &gain));
    // The send follows the volumes of the channel's group and of the master above it: 0.1 * 0.5 *
    // 0.5 = 0.025.
    EXPECT_FLOAT_EQ(0.025f, gain);
    ASSERT_EQ(FMOD_OK, group->setMute(true));
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetReverbSendGain(channel, &gain));
    EXPECT_EQ(0.0f, gain);
}

TEST_F(EffectTest, ThreeDReverbsMorphIntoTheGlobalReverb)
{
    Init();
    FMOD::Reverb* reverb = nullptr;
    ASSERT_EQ(FMOD_OK, system->createReverb(&reverb));
    // Preset row 4.
    FMOD_REVERB_PROPERTIES row{0, 3, 1.0f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f,
                               5000.0f, 250.0f, 100.0f, 60.0f, 0x3F};
    ASSERT_EQ(FMOD_OK, reverb->setProperties(&row));
    const FMOD_VECTOR origin = {0, 0, 0};
    ASSERT_EQ(FMOD_OK, reverb->set3DAttributes(&origin, 10.0f, 15.0f));
    // The update between moving the listener and reading makes the system work out the reverb for
    // the new distance.
    auto globalAt = [&](float distance, float* values) {
        const FMOD_VECTOR position = {distance, 0, 0}, zero = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
        ASSERT_EQ(FMOD_OK, system->set3DListenerAttributes(0, &position, &zero, &forward, &up));
        ASSERT_EQ(FMOD_OK, system->update());
        ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetGlobalReverbParameters(system, values));
    };
    float values[14];
    globalAt(5.0f, values);
    // In the order of the SFX reverb's parameter indexes, which differs from the field order of
    // the row above. At distance 5, inside the minimum of 10, the preset applies in full.
    const float expected[14] = {-10000, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60, 5000, 0, 250};
    for (int i = 0; i < 14; ++i)
        EXPECT_NEAR(expected[i], values[i], 1e-4f) << i;
    globalAt(12.0f, values);
    // Between the two distances the weight falls linearly: (15 - 12) / (15 - 10) = 0.6. As a level
    // that is 2000 * log10(0.6) = -443.7, added to the preset's -1000.
    EXPECT_NEAR(-1000.0 + 2000.0 * std::log10(0.6), values[1], 0.05);
    EXPECT_NEAR(-1443.7, values[1], 0.05);
    // Distance lowers the room level, while the decay time stays that of the preset.
    EXPECT_NEAR(1.49f, values[3], 1e-4f);
    globalAt(20.0f, values);
    EXPECT_EQ(-10000.0f, values[1]);
    // Coming back restores the full level, so the result depends on the present position and not
    // on the path.
    globalAt(5.0f, values);
    EXPECT_EQ(-1000.0f, values[1]);
    ASSERT_EQ(FMOD_OK, reverb->setActive(false));
    // An inactive reverb counts for nothing even with the listener inside it, the same result as
    // being out of range.
    globalAt(5.0f, values);
    EXPECT_EQ(-10000.0f, values[1]);

    // Bad distances, and a released reverb.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, reverb->set3DAttributes(&origin, -1.0f, 5.0f));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, reverb->set3DAttributes(&origin, 5.0f, 4.0f));
    float min = 0, max = 0;
    // The refused calls changed nothing: the distances are still those set at the start. The
    // position may be null when it is not wanted.
    ASSERT_EQ(FMOD_OK, reverb->get3DAttributes(nullptr, &min, &max));
    EXPECT_EQ(10.0f, min);
    EXPECT_EQ(15.0f, max);
    ASSERT_EQ(FMOD_OK, reverb->release());
    bool active = true;
    // A released reverb answers with an error code, for reads and writes alike.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, reverb->getActive(&active));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, reverb->setProperties(&row));
}
}

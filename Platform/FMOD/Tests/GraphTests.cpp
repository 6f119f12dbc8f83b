/*
 * Checks how units, groups and connections behave in the mixing graph by rendering blocks and
 * comparing the samples with hand-computed values. The small read callbacks at the top act as
 * source, effect or probe, and reach a test's local state through the unit's user data. A test
 * calls Init, builds its part of the graph, then renders; Render returns interleaved stereo, 1024
 * frames or 2048 floats per block. Playback position, unit state and ramp values carry over from
 * one Render to the next, so later expectations depend on how many blocks were mixed before. Other
 * tests read back handles, parameters and error codes without rendering.
 */
#include "Platform/FMOD/Tests/KitFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>

using kittest::KitFixture;
using kittest::Ramp;

namespace
{
// State of a ConstantRead unit. It lives on the test's stack, so it has to outlast the rendering
// that uses it.
struct Constant
{
    // Stays the first member, because the tests fill it by position, as in Constant{0.5f}.
    float value;
    // Counts callback runs, not samples, so a unit pulled twice within one block would show up as
    // 2.
    int reads = 0;
};

// Source callback that ignores its input. The user data must point to a Constant, as it is
// dereferenced without a null check.
FMOD_RESULT ConstantRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    // state->instance is the unit itself, so its user data leads a plain function back to the
    // state of the test.
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    Constant* constant = static_cast<Constant*>(data);
    ++constant->reads;
    for (unsigned i = 0; i < length * (unsigned)outchannels; ++i)
        out[i] = constant->value;
    return FMOD_OK;
}

// Doubles its input.
FMOD_RESULT DoubleRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    // The run counter is optional: tests that just need the gain pass null as user data.
    if (data)
        ++*static_cast<int*>(data);
    // The sample count comes from the input channels, so this relies on the output block having as
    // many channels as the input.
    for (unsigned i = 0; i < length * (unsigned)inchannels; ++i)
        out[i] = in[i] * 2.0f;
    return FMOD_OK;
}

// Writes 7 into the first half of its block, then fails.
FMOD_RESULT FailingRead(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int outchannels)
{
    // With 1024 stereo frames this fills floats 0 to 1023, which is frames 0 to 511 on both
    // channels, and leaves the rest of the block untouched.
    for (unsigned i = 0; i < length * (unsigned)outchannels / 2; ++i)
        out[i] = 7.0f;
    return FMOD_ERR_INTERNAL;
}

// What CountRead saw on its latest run. The zero defaults make a test fail if the callback never
// ran.
struct ChannelCount
{
    int inChannels = 0, outChannels = 0;
    unsigned length = 0;
};
FMOD_RESULT CountRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    ChannelCount* count = static_cast<ChannelCount*>(data);
    count->inChannels = inchannels;
    count->outChannels = outchannels;
    count->length = length;
    // Passes the signal through unchanged, so the probe can sit in a group without altering the
    // mix.
    std::memcpy(out, in, sizeof(float) * length * inchannels);
    return FMOD_OK;
}

// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which a
// function returning a string does not allow.
std::string NameOf(FMOD::DSP* dsp)
{
    char name[32] = {};
    EXPECT_EQ(FMOD_OK, dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr));
    return name;
}
}

TEST_F(KitFixture, RampAppearsSampleForSample)
{
    Init();
    Ramp ramp;
    FMOD::Channel* channel = PlayRamp(&ramp);
    ASSERT_NE(nullptr, channel);
    std::vector<float> samples = Render(3);
    ASSERT_EQ(3u * 1024 * 2, samples.size());
    // Frame n of the ramp carries n + 1 on both channels: frame 0 is 1 and frame 3071 is 3072.
    // Floats hold such whole numbers exactly, so a lost, repeated or rescaled frame breaks strict
    // equality.
    for (size_t frame = 0; frame < 3 * 1024; ++frame)
    {
        ASSERT_EQ((float)(frame + 1), samples[frame * 2]) << frame;
        ASSERT_EQ((float)(frame + 1), samples[frame * 2 + 1]) << frame;
    }
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(3u * 1024, position);
}

// Applies one gain change after another to a single signal path. Each expected value builds on the
// state left by the steps before it, so the order of the steps matters.
TEST_F(KitFixture, GroupVolumeMuteBypassAndConnectionMix)
{
    Init();
    Constant constant{0.5f};
    FMOD::DSP* source = MakeDSP(ConstantRead, &constant);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, source, false, &channel));
    FMOD::ChannelGroup* parent = nullptr;
    FMOD::ChannelGroup* child = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("parent", &parent));
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("child", &child));
    ASSERT_EQ(FMOD_OK, parent->addGroup(child));
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(child));
    FMOD::DSP* doubler = MakeDSP(DoubleRead, nullptr);
    ASSERT_EQ(FMOD_OK, child->addDSP(doubler, nullptr));
    FMOD::DSP* childHead = nullptr;
    ASSERT_EQ(FMOD_OK, child->getDSPHead(&childHead));
    FMOD::DSPConnection* childToParent = nullptr;
    // The child head's first output is its link to the parent group; its mix is a gain separate
    // from the child's volume.
    ASSERT_EQ(FMOD_OK, childHead->getOutput(0, nullptr, &childToParent));

    // The assertions inside return from the lambda alone, so after a mismatch the test still runs
    // its later steps.
    auto expectAll = [&](float expected, const char* what) {
        std::vector<float> samples = Render(1);
        ASSERT_EQ(2048u, samples.size());
        for (float sample : samples)
            ASSERT_FLOAT_EQ(expected, sample) << what;
    };
    // The source gives 0.5 and the doubler makes it 1.0. From there volume 0.5 gives 0.5,
    // bypassing the doubler gives 0.25, and connection mix 0.25 gives 0.0625.
    expectAll(1.0f, "the doubler");
    ASSERT_EQ(FMOD_OK, child->setVolume(0.5f));
    expectAll(0.5f, "volume 0.5 halves");
    ASSERT_EQ(FMOD_OK, doubler->setBypass(true));
    expectAll(0.25f, "bypass passes the input");
    ASSERT_EQ(FMOD_OK, childToParent->setMix(0.25f));
    expectAll(0.0625f, "connection mix scales its path");
    ASSERT_EQ(FMOD_OK, parent->setMute(true));
    expectAll(0.0f, "muted parent");
    bool mute = false;
    ASSERT_EQ(FMOD_OK, parent->getMute(&mute));
    EXPECT_TRUE(mute);
    // The mix reads back as 0.25 while the parent is muted, so muting leaves the connection's own
    // gain alone.
    float mix = 0;
    ASSERT_EQ(FMOD_OK, childToParent->getMix(&mix));
    EXPECT_EQ(0.25f, mix);
}

TEST_F(KitFixture, GroupUnitsSeeTheSpeakerChannelCount)
{
    Init();
    ChannelCount count;
    FMOD::DSP* unit = MakeDSP(CountRead, &count);
    ASSERT_EQ(FMOD_OK, master->addDSP(unit, nullptr));
    Render(1);
    EXPECT_EQ(2, count.inChannels);
    EXPECT_EQ(2, count.outChannels);
    EXPECT_EQ(1024u, count.length);
}

TEST_F(KitFixture, InactiveMasterHeadStopsItsChannels)
{
    Init();
    Ramp ramp;
    FMOD::Channel* channel = PlayRamp(&ramp);
    Render(1);
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, master->getDSPHead(&head));
    // Switching off the head stops the pull on everything below it, which is more than silence:
    // the channel does not advance either.
    ASSERT_EQ(FMOD_OK, head->setActive(false));
    std::vector<float> samples = Render(2);
    for (float sample : samples)
        ASSERT_EQ(0.0f, sample);
    unsigned position = 0;
    ASSERT_EQ(FMOD_OK, channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // Three blocks have been rendered by now, but the position counts just the first, since the
    // two silent ones consumed no ramp frames.
    EXPECT_EQ(1024u, position);
    ASSERT_EQ(FMOD_OK, head->setActive(true));
    samples = Render(1);
    EXPECT_EQ(1025.0f, samples[0]);  // goes on where it stopped
}

// The mix unit feeds two consumers here. It must run once per block and hand both the same result;
// a second run would also advance a real source twice.
TEST_F(KitFixture, UnitWithWetAndDryOutputsIsProcessedOncePerBlock)
{
    Init();
    Constant constant{0.25f};
    FMOD::DSP* source = MakeDSP(ConstantRead, &constant);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, source, false, &channel));
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("mixer group", &group));
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(group));
    // head -> effect -> mix; a dry path from the effect's consumer to the mix.
    int effectReads = 0;
    FMOD::DSP* effect = MakeDSP(DoubleRead, &effectReads);
    FMOD::DSP* after = MakeDSP(nullptr, nullptr);
    ASSERT_EQ(FMOD_OK, group->addDSP(effect, nullptr));
    ASSERT_EQ(FMOD_OK, group->addDSP(after, nullptr));  // head -> after -> effect -> mix
    FMOD::DSP* mix = nullptr;
    // The unit at the bottom of the group is reached as the effect's input, so this has to follow
    // the addDSP calls that place the effect.
    ASSERT_EQ(FMOD_OK, effect->getInput(0, &mix, nullptr));
    FMOD::DSPConnection* dry = nullptr;
    ASSERT_EQ(FMOD_OK, after->addInput(mix, &dry));
    int outputs = 0;
    ASSERT_EQ(FMOD_OK, mix->getNumOutputs(&outputs));
    EXPECT_EQ(2, outputs);
    std::vector<float> samples = Render(1);
    // Both counters stand at 1 after one block, although the source's signal arrives by two paths.
    EXPECT_EQ(1, effectReads);
    EXPECT_EQ(1, constant.reads);
    EXPECT_FLOAT_EQ(0.25f * 2 + 0.25f, samples[0]);  // wet plus dry
    // Silencing the dry link leaves the wet path alone: 0.25 * 2 = 0.5.
    ASSERT_EQ(FMOD_OK, dry->setMix(0.0f));
    samples = Render(1);
    EXPECT_FLOAT_EQ(0.5f, samples[0]);
}

TEST_F(KitFixture, AddDSPAndTheGlobalReverbUnitRouting)
{
    Init();
    Ramp ramp;
    PlayRamp(&ramp);
    FMOD::DSP* x = MakeDSP(nullptr, nullptr, "Master Unit");
    ASSERT_EQ(FMOD_OK, master->addDSP(x, nullptr));
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, master->getDSPHead(&head));
    FMOD::DSP* below = nullptr;
    ASSERT_EQ(FMOD_OK, head->getInput(0, &below, nullptr));
    EXPECT_EQ(x, below);
    FMOD::DSP* mixUnit = nullptr;
    ASSERT_EQ(FMOD_OK, x->getInput(0, &mixUnit, nullptr));
    std::vector<float> before = Render(1);

    // The routine the audio manager runs: move "SFX Reverb" two levels below the head.
    ASSERT_EQ(FMOD_OK, system->update());
    FMOD::DSP* parent = nullptr;
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &parent, nullptr));
    FMOD::DSP* target = nullptr;
    ASSERT_EQ(FMOD_OK, head->getInput(0, &target, nullptr));
    // Steps one level further down: target is first the unit under the head and is then
    // overwritten by that unit's own input.
    ASSERT_EQ(FMOD_OK, target->getInput(0, &target, nullptr));
    EXPECT_EQ(mixUnit, target);
    int inputs = 0;
    ASSERT_EQ(FMOD_OK, parent->getNumInputs(&inputs));
    int moved = 0;
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* candidate = nullptr;
        ASSERT_EQ(FMOD_OK, parent->getInput(n, &candidate, nullptr));
        char name[32] = {};
        ASSERT_EQ(FMOD_OK, candidate->getInfo(name, nullptr, nullptr, nullptr, nullptr));
        // Comparing 11 bytes takes in the terminating zero, so a longer name that merely starts
        // this way does not match.
        if (std::memcmp(name, "SFX Reverb", 11) == 0)
        {
            // Drops the outputs and keeps the inputs. Without this the unit would go on feeding
            // its old parent as well as the new target.
            ASSERT_EQ(FMOD_OK, candidate->disconnectAll(false, true));
            ASSERT_EQ(FMOD_OK, target->addInput(candidate, nullptr));
            ++moved;
            // The disconnect shortened the parent's input list, so the count and index of this
            // loop no longer fit it.
            break;
        }
    }
    EXPECT_EQ(1, moved);
    ASSERT_EQ(FMOD_OK, parent->getNumInputs(&inputs));
    EXPECT_EQ(1, inputs);
    // The ramp goes on where it was: the reverb stand-in adds nothing.
    std::vector<float> after = Render(1);
    const float lastBefore = before[before.size() - 1];
    // The first block ended at 1024 and update consumed the ramp up to 2048, so this block starts
    // at 2049.
    EXPECT_EQ(lastBefore + 1024.0f + 1.0f, after[0]);  // one block was mixed by update
    EXPECT_EQ("Master Unit", NameOf(x));
}

TEST_F(KitFixture, CreateAndReleaseCallbacks)
{
    Init();
    // Static, so that the callbacks can use them without capturing; a lambda with captures does
    // not convert to a plain function pointer.
    static void* seenInCreate;
    static int releases;
    // Statics outlive the test body, so they are reset in case the test is repeated in the same
    // process.
    seenInCreate = nullptr;
    releases = 0;
    FMOD_DSP_PARAMETERDESC parameters[1] = {};
    parameters[0].min = 0;
    parameters[0].max = 10;
    parameters[0].defaultval = 3;
    std::strcpy(parameters[0].name, "Amount");
    std::strcpy(parameters[0].label, "dB");
    parameters[0].description = "How much";
    FMOD_DSP_DESCRIPTION description{};
    std::strcpy(description.name, "Plugin");
    description.numparameters = 1;
    description.paramdesc = parameters;
    description.userdata = &releases;
    description.create = [](FMOD_DSP_STATE* state) -> FMOD_RESULT {
        // Shows that the user data can already be read while the create callback runs, before
        // createDSP has returned.
        reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&seenInCreate);
        state->plugindata = &seenInCreate;
        return FMOD_OK;
    };
    description.release = [](FMOD_DSP_STATE* state) -> FMOD_RESULT {
        // The pointer stored by the create callback must come back unchanged in the release
        // callback.
        EXPECT_EQ(&seenInCreate, state->plugindata);
        ++releases;
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSP(&description, &dsp));
    EXPECT_EQ(&releases, seenInCreate);
    int count = 0;
    ASSERT_EQ(FMOD_OK, dsp->getNumParameters(&count));
    EXPECT_EQ(1, count);
    float value = 0;
    ASSERT_EQ(FMOD_OK, dsp->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(3.0f, value);
    // The declared range is 0 to 10, so 11 is refused, not clamped.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, dsp->setParameter(0, 11.0f));
    ASSERT_EQ(FMOD_OK, dsp->setParameter(0, 4.0f));
    char name[16], label[16], text[64];
    float min, max;
    ASSERT_EQ(FMOD_OK, dsp->getParameterInfo(0, name, label, text, sizeof(text), &min, &max));
    EXPECT_STREQ("Amount", name);
    EXPECT_STREQ("dB", label);
    EXPECT_STREQ("How much", text);
    FMOD::System* systemObject = nullptr;
    ASSERT_EQ(FMOD_OK, dsp->getSystemObject(&systemObject));
    EXPECT_EQ(system, systemObject);
    ASSERT_EQ(FMOD_OK, dsp->release());
    EXPECT_EQ(1, releases);
    // A stale handle is reported as an error, and the release callback does not run a second time.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, dsp->release());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, dsp->setBypass(true));
    EXPECT_EQ(1, releases);
}

TEST_F(KitFixture, BadGraphCallsAreRefused)
{
    Init();
    FMOD::DSP* a = MakeDSP(nullptr, nullptr);
    FMOD::DSP* b = MakeDSP(nullptr, nullptr);
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->createDSP(nullptr, &dsp));
    // From here b feeds a, so the reverse link tried next would close a loop.
    ASSERT_EQ(FMOD_OK, a->addInput(b, nullptr));
    // A loop, or a unit fed by itself, is refused and the graph stays as it was.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, b->addInput(a, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->addInput(a, nullptr));
    int count = 0;
    ASSERT_EQ(FMOD_OK, b->getNumInputs(&count));
    EXPECT_EQ(0, count);
    ASSERT_EQ(FMOD_OK, a->getNumInputs(&count));
    EXPECT_EQ(1, count);
    FMOD::DSP* other = nullptr;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getInput(1, &other, nullptr));
    // Nothing consumes a yet, so even output index 0 is out of range.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getOutput(0, &other, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getInput(-1, &other, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getNumInputs(nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, a->getUserData(nullptr));
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->createDSPByType(1, &dsp));
    // The group's own units cannot be released or added elsewhere.
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(FMOD_OK, master->getDSPHead(&head));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, head->release());
    // Handles of another kind or made up are refused.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, reinterpret_cast<FMOD::DSP*>(master)->setBypass(true));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, reinterpret_cast<FMOD::DSP*>(0x1234)->setBypass(true));
    // remove splices the unit out: a's input goes straight to a's outputs.
    FMOD::DSP* top = MakeDSP(nullptr, nullptr);
    ASSERT_EQ(FMOD_OK, top->addInput(a, nullptr));
    ASSERT_EQ(FMOD_OK, a->remove());
    ASSERT_EQ(FMOD_OK, top->getInput(0, &other, nullptr));
    EXPECT_EQ(b, other);
}

TEST_F(KitFixture, FailingReadLeavesItsBlockAndMixingGoesOn)
{
    Init();
    Ramp ramp;
    PlayRamp(&ramp);
    FMOD::DSP* failing = MakeDSP(FailingRead, nullptr);
    ASSERT_EQ(FMOD_OK, master->addDSP(failing, nullptr));
    std::vector<float> samples = Render(2);
    // First half as the callback left it, second half the input it was given.
    EXPECT_EQ(7.0f, samples[0]);
    EXPECT_EQ(7.0f, samples[1023]);
    EXPECT_EQ(513.0f, samples[1024]);
    // Frame 512 of the second block still carries ramp value 1537, so the failed callback did not
    // hold up the source below it.
    EXPECT_EQ(1024.0f + 513.0f, samples[2048 + 1024]);
}

TEST_F(KitFixture, SpectrumAndWaveData)
{
    Init();
    struct Sine
    {
        // Kept between callbacks so that the tone runs on without a jump at block borders.
        double phase = 0;
    } sine;
    FMOD_DSP_DESCRIPTION description{};
    description.userdata = &sine;
    description.read = [](FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels) -> FMOD_RESULT {
        void* data = nullptr;
        reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
        Sine* s = static_cast<Sine*>(data);
        for (unsigned f = 0; f < length; ++f)
        {
            out[f * outchannels] = (float)std::sin(s->phase);
            // The right channel gets a constant, so a read of the wrong channel is easy to tell
            // from the sine. This write needs at least two output channels.
            out[f * outchannels + 1] = -1.0f;
            s->phase += 2.0 * M_PI * 1000.0 / 48000.0;
        }
        return FMOD_OK;
    };
    FMOD::DSP* dsp = nullptr;
    ASSERT_EQ(FMOD_OK, system->createDSP(&description, &dsp));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel));
    std::vector<float> spectrum(1024);
    // The first request starts keeping the group's output.
    ASSERT_EQ(FMOD_OK, master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING));
    Render(20);
    ASSERT_EQ(FMOD_OK, master->getSpectrum(spectrum.data(), 1024, 0, FMOD_DSP_FFT_WINDOW_HANNING));
    size_t peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    // At 48000 Hz, 1024 entries span 24000 Hz, about 23.4 Hz each. 1000 / 23.4 is about 42.7,
    // which lies between entries 42 and 43.
    EXPECT_TRUE(peak == 42 || peak == 43) << peak;
    EXPECT_NEAR(1.0f, spectrum[peak], 0.5f);
    for (FMOD_DSP_FFT_WINDOW window = 0; window < FMOD_DSP_FFT_WINDOW_MAX; ++window)
    {
        ASSERT_EQ(FMOD_OK, master->getSpectrum(spectrum.data(), 64, 0, window));
        // The search stops at 64 because the rest of the vector still holds values from the
        // 1024-entry request.
        peak = std::max_element(spectrum.begin(), spectrum.begin() + 64) - spectrum.begin();
        // 1000 / 375 is about 2.7, so entry 3 is nearest whichever window shape is used.
        EXPECT_EQ(3u, peak) << window;  // 375 Hz per entry at 64 values
    }

    std::vector<float> wave(256);
    ASSERT_EQ(FMOD_OK, master->getWaveData(wave.data(), 256, 1));
    for (float value : wave)
        ASSERT_EQ(-1.0f, value);
    std::vector<float> last = Render(1);
    ASSERT_EQ(FMOD_OK, master->getWaveData(wave.data(), 256, 0));
    // Wave data is the newest part of the block: entry 0 matches frame 768, at float 1536, and
    // entry 255 matches frame 1023.
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(last[(1024 - 256 + i) * 2], wave[i]) << i;

    // 100 is not a power of two and the others lie outside the accepted sizes. 16384 also exceeds
    // the 1024-entry vector, so it must be refused before anything is written.
    const int badCounts[] = {0, 32, 100, 16384};
    for (int count : badCounts)
        EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), count, 0, FMOD_DSP_FFT_WINDOW_RECT)) << count;
    // The output is stereo, so channel offsets 0 and 1 exist and 2 is the first one past the end.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), 64, 2, FMOD_DSP_FFT_WINDOW_RECT));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getSpectrum(spectrum.data(), 64, 0, FMOD_DSP_FFT_WINDOW_MAX));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getWaveData(nullptr, 64, 0));
}

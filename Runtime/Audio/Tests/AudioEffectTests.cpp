// Native audio effects: wrapping definitions as kit DSPs, the callbacks'
// state handling (host values, side chains, results), the built-in type
// wrapper, the registry scan and the master DSP.

#include "Platform/FMOD/Tests/KitFixture.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/NativePluginEffects.h"
#include "Runtime/Objects/Tests/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace kittest;

namespace
{
// Wraps plug-in records and kit effects as kit DSP units and checks what the host hands to the
// callbacks and what it does with their results. The callbacks are plain functions with no link to
// a test, so they record what they see in an Observed reached through the global Seen, which the
// fixture sets before each test and clears last. Tests drive a unit either by rendering through
// the mixer or by calling its read callback directly at a chosen tick. The tick, sample rate and
// flags come from the shared g_AudioMasterDSPInternal, so they must be set before the step that
// reads them.
struct Observed
{
    int creates = 0, releases = 0, resets = 0;
    int processResult = 0;
    float gain = 0.5f;
    std::vector<float> sideChainSeen;  // the side-chain buffer's first value at each process
    OrvelAudioEffectState* lastState = nullptr;
    int lastIndex = -1;
    float lastValue = 0.0f;
};
Observed* Seen = nullptr;

int Create(OrvelAudioEffectState* state)
{
    Seen->creates++;
    // With several instances this is the state of the one created last.
    Seen->lastState = state;
    return 0;
}
int Release(OrvelAudioEffectState*)
{
    Seen->releases++;
    return 0;
}
int Reset(OrvelAudioEffectState*)
{
    Seen->resets++;
    return 0;
}
// The sample count is frames times input channels, and the output is filled to the same count, so
// the callback relies on equal input and output channels. 1024 stereo frames give 2048 samples.
int Process(OrvelAudioEffectState* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    // The value is taken during the callback because the host may clear the buffer before or after
    // it.
    if (state->sideChainBuffer)
        Seen->sideChainSeen.push_back(state->sideChainBuffer[0]);
    for (unsigned i = 0; i < length * (unsigned)inchannels; ++i)
        out[i] = in[i] * Seen->gain;
    return Seen->processResult;
}
int SetFloat(OrvelAudioEffectState*, int index, float value)
{
    Seen->lastIndex = index;
    Seen->lastValue = value;
    // Index 0 is accepted and any other index reports a failure, matching the single parameter of
    // GainParameter.
    return index == 0 ? 0 : 1;
}

OrvelAudioParameterDefinition GainParameter()
{
    OrvelAudioParameterDefinition parameter{};
    std::strcpy(parameter.name, "Level");
    std::strcpy(parameter.unit, "dB");
    parameter.description = "How loud";
    parameter.min = -80.0f;
    parameter.max = 20.0f;
    parameter.defaultValue = 0.0f;
    parameter.displayScale = parameter.displayExponent = 1.0f;
    return parameter;
}

// The record keeps the caller's parameters pointer rather than a copy, so the array must still
// exist when a definition is built from the record.
OrvelAudioEffectDefinition Definition(const char* name, uint64_t flags, OrvelAudioParameterDefinition* parameters, uint32_t count)
{
    OrvelAudioEffectDefinition definition{};
    // The record states its own size and that of one parameter.
    definition.size = sizeof(definition);
    definition.parameterSize = sizeof(OrvelAudioParameterDefinition);
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name));
    definition.create = Create;
    definition.release = Release;
    definition.reset = Reset;
    definition.process = Process;
    definition.setFloatParameter = SetFloat;
    definition.parameters = parameters;
    definition.parameterCount = count;
    return definition;
}

class AudioEffectTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        Seen = &observed;
        // The master state is global, so it is reset to keep one test's tick, rate and flags out
        // of the next.
        g_AudioMasterDSPInternal = AudioMasterDSPInternal{};
    }
    void TearDown() override
    {
        // Registered definitions go first, while the kit is still up, because dropping one also
        // releases its DSP instances.
        CleanupAudioEffectDefinitions();
        SetInProcessAudioPlugins(nullptr, 0);
        SetAudioEffectSystem(nullptr);
        KitFixture::TearDown();
        // Seen is cleared last: releasing a unit runs Release, which writes through this pointer.
        Seen = nullptr;
    }
    /// Runs an instance's read callback as the mixer would, at tick.
    FMOD_RESULT Read(AudioEffectInternalDefinition& definition, FMOD::DSP* dsp, uint64_t tick, float* in, float* out, unsigned length)
    {
        // The read callback takes no time argument. It gets the tick from the master state, so the
        // tick has to be in place before the call.
        g_AudioMasterDSPInternal.dspTick = tick;
        FMOD_DSP_STATE state{};
        state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
        // The channel counts are fixed at two in and two out, so both buffers need length * 2
        // floats.
        return definition.m_Description->fmod.read(&state, in, out, length, 2, 2);
    }
    Observed observed;
};

TEST_F(AudioEffectTest, PluginEffectRunsAsAKitUnitWithItsState)
{
    Init();
    // These values are set before CreateDSP, and the checks below find them in the new instance's
    // state.
    g_AudioMasterDSPInternal.flags = 1;
    g_AudioMasterDSPInternal.sampleRate = 48000;
    g_AudioMasterDSPInternal.dspBufferSize = 1024;
    OrvelAudioParameterDefinition parameter = GainParameter();
    AudioEffectInternalDefinition definition(Definition("Half", 0, &parameter, 1), true);
    ASSERT_FALSE(definition.m_Failed);
    EXPECT_STREQ("Half", definition.m_Description->fmod.name);
    EXPECT_EQ(1, definition.m_Description->fmod.numparameters);
    EXPECT_STREQ("dB", definition.m_Description->fmod.paramdesc[0].label);
    EXPECT_STREQ("How loud", definition.m_Description->fmod.paramdesc[0].description);
    // Only the address matters: the state must carry this pointer through unchanged.
    int data = 7;
    FMOD::DSP* dsp = definition.CreateDSP(system, &data, nullptr);
    ASSERT_NE(nullptr, dsp);
    ASSERT_EQ(1, observed.creates);
    const OrvelAudioEffectState* state = observed.lastState;
    EXPECT_EQ(80u, state->size);
    EXPECT_EQ(0x010300u, state->hostVersion);
    EXPECT_EQ(&data, state->effectData);
    EXPECT_EQ(&g_AudioMasterDSPInternal, state->internal);
    EXPECT_EQ(48000u, state->sampleRate);
    EXPECT_EQ(1024u, state->dspBufferSize);
    EXPECT_EQ(1u, state->flags);
    // The definition has no spatializer flag, so its state gets no spatializer data.
    EXPECT_EQ(nullptr, state->spatializerData);
    // The plug-in's state lies at the start of the host's instance, so both have the same address.
    // With one instance created, it is also the head of the definition's list.
    EXPECT_EQ(definition.m_Instances, reinterpret_cast<const void*>(state));

    // Parameters and resets pass through; a plug-in's failure is 80 to the kit.
    EXPECT_EQ(FMOD_OK, dsp->setParameter(0, 3.0f));
    EXPECT_EQ(3.0f, observed.lastValue);
    EXPECT_EQ(FMOD_OK, dsp->reset());
    EXPECT_EQ(1, observed.resets);

    // Played on a channel: the unit's output is its process callback's.
    Ramp ramp;
    ramp.value = 0.25f;
    // A step of zero turns the ramp into a constant 0.25, which the gain of 0.5 halves to 0.125
    // from the first to the last sample of the block.
    ramp.step = 0.0f;
    FMOD::Channel* channel = PlayRamp(&ramp);
    ASSERT_NE(nullptr, channel);
    ASSERT_EQ(FMOD_OK, master->addDSP(dsp, nullptr));
    std::vector<float> out = Render(1);
    EXPECT_FLOAT_EQ(0.125f, out[0]);
    EXPECT_FLOAT_EQ(0.125f, out[2047]);

    std::vector<float> in(64, 1.0f), result(64, 0.0f);
    // The failure is switched on after rendering, so the mixer run above sees a successful process
    // call. The buffers of 64 floats hold 32 stereo frames.
    observed.processResult = 1;
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, Read(definition, dsp, 0, in.data(), result.data(), 32));

    // Releasing the unit runs the plug-in's release and drops the instance.
    ASSERT_EQ(FMOD_OK, dsp->release());
    EXPECT_EQ(1, observed.releases);
    EXPECT_EQ(nullptr, definition.m_Instances);
}

TEST_F(AudioEffectTest, DestroyingATrackingDefinitionReleasesItsInstances)
{
    Init();
    // The pointer is kept outside the scope so that it can be tried after the definition has
    // released the unit behind it.
    FMOD::DSP* first = nullptr;
    {
        AudioEffectInternalDefinition definition(Definition("Tracked", 0, nullptr, 0), true);
        first = definition.CreateDSP(system, nullptr, nullptr);
        ASSERT_NE(nullptr, first);
        ASSERT_NE(nullptr, definition.CreateDSP(system, nullptr, nullptr));
        EXPECT_EQ(2, observed.creates);
    }
    // The test releases neither unit itself, so both release calls come from the definition's
    // destruction.
    EXPECT_EQ(2, observed.releases);
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, first->setBypass(true));
}

TEST_F(AudioEffectTest, SideChainBufferIsClearedAroundProcessing)
{
    Init();
    AudioEffectInternalDefinition definition(Definition("Ducker", kOrvelAudioEffectSideChainTarget, nullptr, 0), true);
    // One block of 1024 stereo frames, the same size as the blocks processed below.
    std::vector<float> sideChain(2048, 1.0f);
    FMOD::DSP* dsp = definition.CreateDSP(system, nullptr, sideChain.data());
    ASSERT_NE(nullptr, dsp);
    EXPECT_EQ(8u, observed.lastState->flags & 8u);
    std::vector<float> in(2048, 1.0f), out(2048, 0.0f);
    struct Step
    {
        uint64_t tick;
        float seen;  // the side chain's value at process
    };
    // A first block, a block right after it, then one after a skipped block.
    const Step steps[] = {{2048, 0.0f}, {3072, 1.0f}, {5120, 0.0f}, {6144, 1.0f}};
    for (const Step& step : steps)
    {
        // Refilling stands in for a sender writing new data before each block. Without it the
        // buffer would still be zero from the previous step.
        std::fill(sideChain.begin(), sideChain.end(), 1.0f);
        ASSERT_EQ(FMOD_OK, Read(definition, dsp, step.tick, in.data(), out.data(), 1024));
        EXPECT_EQ(step.seen, observed.sideChainSeen.back()) << step.tick;
        // The last sample is checked to show that clearing covers the buffer to its end.
        EXPECT_EQ(0.0f, sideChain[2047]) << step.tick;  // cleared before or after
        EXPECT_EQ(step.tick, observed.lastState->previousTick);
    }
    dsp->release();
}

TEST_F(AudioEffectTest, UntrustedRecordsAreCutOrRefused)
{
    Init();
    OrvelAudioParameterDefinition parameter = GainParameter();
    // Filling the whole array leaves no terminating zero, so the wrapper must stop at the field's
    // size instead of searching for an end.
    std::memset(parameter.name, 'n', sizeof(parameter.name));
    std::memset(parameter.unit, 'u', sizeof(parameter.unit));
    OrvelAudioEffectDefinition record = Definition("", 0, &parameter, 1);
    std::memset(record.name, 'x', sizeof(record.name));
    AudioEffectInternalDefinition cut(record, true);
    ASSERT_FALSE(cut.m_Failed);
    // The copy keeps 31 characters of the effect name and 15 of a parameter's name or unit, which
    // leaves room for the terminator in fields of 32 and 16.
    EXPECT_EQ(std::string(31, 'x'), cut.GetName());
    EXPECT_EQ(std::string(15, 'n'), cut.GetDefinition()->parameters[0].name);
    EXPECT_EQ(std::string(15, 'u'), cut.GetDefinition()->parameters[0].unit);
    EXPECT_EQ(std::string(15, 'n'), cut.m_Description->fmod.paramdesc[0].name);

    struct Case
    {
        OrvelAudioParameterDefinition* parameters;
        uint32_t count;
        bool refused;
    };
    // No parameters at all is valid, but a count without an array is not. The last row claims 1025
    // records where one exists, so it must be refused on the count alone, before the array is
    // read.
    const Case cases[] = {{nullptr, 0, false}, {nullptr, 3, true}, {&parameter, 1025, true}};
    for (const Case& c : cases)
    {
        AudioEffectInternalDefinition definition(Definition("Odd", 0, c.parameters, c.count), true);
        EXPECT_EQ(c.refused, definition.m_Failed) << c.count;
        // A refused definition still exists as an object, but it yields no unit. Callers see this
        // as a null DSP.
        EXPECT_EQ(c.refused, definition.CreateDSP(system, nullptr, nullptr) == nullptr) << c.count;
    }
}

TEST_F(AudioEffectTest, BuiltInTypeIsWrappedWithTheHostsDisplayRules)
{
    Init();
    // This constructor asks the kit for its built-in type and derives the record from it. The
    // kit's own name, checked further down, is "FMOD Lowpass", and the wrapper drops the prefix.
    AudioEffectInternalDefinition lowpass(system, 3);
    ASSERT_FALSE(lowpass.m_Failed);
    EXPECT_STREQ("Lowpass", lowpass.GetName());
    EXPECT_STREQ("Lowpass", lowpass.m_Description->fmod.name);
    const OrvelAudioEffectDefinition* definition = lowpass.GetDefinition();
    ASSERT_EQ(2u, definition->parameterCount);
    EXPECT_EQ(136u, definition->size);
    EXPECT_EQ(64u, definition->parameterSize);
    const OrvelAudioParameterDefinition& cutoff = definition->parameters[0];
    EXPECT_STREQ("Cutoff freq", cutoff.name);
    EXPECT_STREQ("Hz", cutoff.unit);
    // The kit supplies no display curve, so the host picks one from the unit: Hz gets exponent 3,
    // as does the MS parameter below.
    EXPECT_EQ(3.0f, cutoff.displayExponent);
    EXPECT_EQ(1.0f, cutoff.displayScale);
    EXPECT_EQ(5000.0f, cutoff.defaultValue);
    EXPECT_EQ(22000.0f, cutoff.max);
    // A built-in type is processed by the kit itself, so there is no read callback to install.
    EXPECT_EQ(nullptr, lowpass.m_Description->fmod.read);
    FMOD::DSP* dsp = lowpass.CreateDSP(system, nullptr, nullptr);
    ASSERT_NE(nullptr, dsp);
    char name[32] = {};
    ASSERT_EQ(FMOD_OK, dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("FMOD Lowpass", name);
    dsp->release();

    // A kit description: its name and parameters, the host's callbacks.
    FMOD_DSP_PARAMETERDESC parameters[2] = {};
    // A percent parameter with a maximum of 1 gets display scale 100, so 0 to 1 is shown as 0 to
    // 100.
    parameters[0].max = 1.0f;
    std::strcpy(parameters[0].name, "Wet");
    std::strcpy(parameters[0].label, "%");
    parameters[1].max = 2000.0f;
    std::strcpy(parameters[1].name, "Delay");
    std::strcpy(parameters[1].label, "MS");
    FMOD_DSP_DESCRIPTION description{};
    std::strcpy(description.name, "Host Effect");
    description.numparameters = 2;
    description.paramdesc = parameters;
    AudioEffectInternalDefinition host(description);
    EXPECT_STREQ("Host Effect", host.GetName());
    EXPECT_EQ(100.0f, host.GetDefinition()->parameters[0].displayScale);
    EXPECT_EQ(3.0f, host.GetDefinition()->parameters[1].displayExponent);
    // The description above left read null, so this callback was put in by the wrapper.
    EXPECT_NE(nullptr, host.m_Description->fmod.read);

    // A type the kit cannot make.
    LogCapture log;
    AudioEffectInternalDefinition missing(system, 99);
    EXPECT_TRUE(missing.m_Failed);
    // The message is counted before the registry tries the same type again below.
    EXPECT_EQ(1, log.Count("Instantiation of FMOD effect type 99 failed"));
    SetAudioEffectSystem(system);
    EXPECT_EQ(nullptr, RegisterAudioEffectType(99));
    // A type that fails is not kept, so the registry stays empty instead of holding an unusable
    // entry.
    EXPECT_EQ(0u, GetAudioEffectInternalDefinitions().size());
}

TEST_F(AudioEffectTest, RegistryScanKeepsFirstNamesAndDropsWhatIsGone)
{
    Init();
    OrvelAudioEffectDefinition gainA = Definition("Gain", 0, nullptr, 0);
    OrvelAudioEffectDefinition gainB = Definition("Gain", 0, nullptr, 0);
    // Removing the process callback makes the two Gain records distinguishable, so the pointer
    // shows later which of them was kept.
    gainB.process = nullptr;
    OrvelAudioEffectDefinition space = Definition("Space", kOrvelAudioEffectSpatializer, nullptr, 0);
    OrvelAudioEffectDefinition echo = Definition("Echoes", 0, nullptr, 0);
    OrvelAudioEffectDefinition* first[] = {&gainA, &echo};
    OrvelAudioEffectDefinition* second[] = {&gainB, &space};
    InProcessAudioPlugin plugins[] = {{first, 2}, {second, 2}};

    // The count starts at -1 to show that it is written even when no list is returned.
    int count = -1;
    SetInProcessAudioPlugins(plugins, 2);
    EXPECT_EQ(nullptr, GetAudioEffectDefinitions(count));  // audio disabled
    EXPECT_EQ(0, count);
    SetAudioEffectSystem(system);
    // The built-in type is registered before the first scan that finds plug-ins, which puts it in
    // slot 0.
    ASSERT_NE(nullptr, RegisterAudioEffectType(3));
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(count);
    // One built-in type and four offered records make five, less the duplicate Gain.
    ASSERT_EQ(4, count);
    EXPECT_STREQ("Lowpass", definitions[0]->GetName());
    EXPECT_STREQ("Gain", definitions[1]->GetName());
    EXPECT_EQ(&Process, definitions[1]->GetDefinition()->process);  // the first plug-in's
    EXPECT_STREQ("Echoes", definitions[2]->GetName());
    EXPECT_STREQ("Space", definitions[3]->GetName());
    EXPECT_EQ(definitions[2], GetAudioEffectDefinition("Echoes"));
    // Names are matched with case.
    EXPECT_EQ(nullptr, GetAudioEffectDefinition("echoes"));

    dynamic_array<AudioEffectInternalDefinition*> spatializers;
    GetAudioSpatializerDefinitions(spatializers);
    ASSERT_EQ(1u, spatializers.size());
    EXPECT_STREQ("Space", spatializers[0]->GetName());
    OrvelAudioSpatializerData* data = nullptr;
    // The fourth argument receives the spatializer data, so the caller can fill in positions for
    // this unit.
    FMOD::DSP* dsp = spatializers[0]->CreateDSP(system, nullptr, nullptr, &data);
    ASSERT_NE(nullptr, dsp);
    ASSERT_NE(nullptr, data);
    // The matrices start as identity: the diagonal elements 0 and 15 are 1, and the off-diagonal
    // element 1 is 0.
    EXPECT_EQ(1.0f, data->listenerMatrix[0]);
    EXPECT_EQ(1.0f, data->sourceMatrix[15]);
    EXPECT_EQ(0.0f, data->sourceMatrix[1]);

    // The first plug-in is gone: Echoes goes and the last entry moves into
    // its slot; Gain stays with its first definition, since the second
    // plug-in still offers the name; the built-in type stays.
    InProcessAudioPlugin remaining[] = {{second, 2}};
    SetInProcessAudioPlugins(remaining, 1);
    // The list is fetched again after the offer changes, because this call brings the registry up
    // to date and may reorder entries.
    definitions = GetAudioEffectDefinitions(count);
    ASSERT_EQ(3, count);
    EXPECT_STREQ("Lowpass", definitions[0]->GetName());
    EXPECT_STREQ("Gain", definitions[1]->GetName());
    EXPECT_EQ(&Process, definitions[1]->GetDefinition()->process);
    EXPECT_STREQ("Space", definitions[2]->GetName());
    // Nothing offered: only the built-in type; releasing an entry released its instance.
    SetInProcessAudioPlugins(nullptr, 0);
    definitions = GetAudioEffectDefinitions(count);
    ASSERT_EQ(1, count);
    EXPECT_STREQ("Lowpass", definitions[0]->GetName());
    EXPECT_EQ(1, observed.releases);  // the spatializer's instance
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, dsp->setBypass(true));
}

TEST_F(AudioEffectTest, MasterDspPassesItsInputAndCountsTheBlocks)
{
    Init();
    OrvelAudioEffectDefinition record = Definition("MasterDSP", 0, nullptr, 0);
    // A record may leave these callbacks null. The unit is still created, reset and released by
    // the kit, with process alone doing the work.
    record.create = record.release = record.reset = nullptr;
    record.setFloatParameter = nullptr;
    record.process = AudioMasterDSPProcessCallback;
    AudioEffectInternalDefinition definition(record, false);
    FMOD::DSP* dsp = definition.CreateDSP(system, nullptr, nullptr);
    ASSERT_NE(nullptr, dsp);
    ASSERT_EQ(FMOD_OK, master->addDSP(dsp, nullptr));
    Ramp ramp;
    PlayRamp(&ramp);
    // Starting at 500 shows that the callback advances the tick rather than setting it: three
    // blocks of 1024 bring it to 3572.
    g_AudioMasterDSPInternal.dspTick = 500;
    const std::vector<float> out = Render(3);
    EXPECT_EQ(500u + 3 * 1024, g_AudioMasterDSPInternal.dspTick);
    // Samples are interleaved, so f * 2 is the first channel of frame f. The ramp must come out as
    // 1, 2, 3 and so on, unchanged and without a gap between blocks.
    for (size_t f = 0; f < 3 * 1024; ++f)
        ASSERT_EQ(1.0f + (float)f, out[f * 2]) << f;
    EXPECT_TRUE(OrvelAudioSupportsPositiveGains());
    // This definition was built with tracking off, so the test releases the unit itself.
    dsp->release();
}
}

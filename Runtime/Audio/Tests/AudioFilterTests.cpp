// Script filters on the mixer path (through a native invoker of the filter
// callback) and their arrays, and a source with a spatializer plug-in.

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/NativePluginEffects.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

#include <cmath>

namespace
{
// Keeps what the native invoker was handed in one call, so that a test can count the calls and
// check the block's shape. A test clears the log, renders blocks through Level, and then reads the
// entries. The invoker appends an entry before it touches the samples, so a call that "throws" is
// logged too.
struct FilterCall
{
    // Counts samples over all channels, not frames: a stereo block of 256 frames arrives as 512.
    int length;
    int channels;
};
std::vector<FilterCall> g_FilterCalls;
bool g_Throw = false;

/// Doubles every sample, or "throws" (leaves the block) while g_Throw is set.
bool DoublingFilter(DizoDadurized&, MonoArray*, float* data, int length, int channels)
{
    g_FilterCalls.push_back(FilterCall{length, channels});
    for (int i = 0; i < length; ++i)
        data[i] *= 2.0f;
    // True reports an exception to the caller. The samples have been doubled by then, so the dry
    // level the test expects while g_Throw is set shows that the caller drops the changed array
    // instead of copying it back.
    return g_Throw;
}

// Builds a real signal path for the filters: PlayConstant supplies a steady tone, ConnectedFilter
// hangs a script filter on a channel group, and Level renders and measures. Tests call Restart
// first, because it shuts the kit down and starts it again.
class ScriptFilterTest : public soundtest::SoundLayerTest
{
protected:
    void SetUp() override
    {
        // The log and the flag are globals that outlive a test, so they are reset here rather than
        // trusted to be empty.
        g_FilterCalls.clear();
        g_Throw = false;
        SetAudioFilterReadInvoker(&DoublingFilter);
        SoundLayerTest::SetUp();
    }
    void TearDown() override
    {
        // The filters go before the game objects, because each one was built on a script component
        // that the objects own. The invoker is removed only after both are gone.
        for (AudioCustomFilter* filter : m_Filters)
            delete filter;
        m_Filters.clear();
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectHighLevel(m_Objects[i], true);
        m_Objects.clear();
        SetAudioFilterReadInvoker(nullptr);
        SoundLayerTest::TearDown();
    }
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        // The output renders only when a test asks for blocks, so the number of filter calls can
        // be predicted exactly.
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        // Read when the output is set up, so a derived fixture has to choose its mode before it
        // runs this class's SetUp.
        setup.driverSpeakerMode = m_DriverMode;
        return setup;
    }
    /// Starts the kit again with this buffer length and speaker mode.
    void Restart(int bufferLength, int speakerMode)
    {
        // Both settings are written before the restart, which is what puts them into effect.
        manager->m_DSPBufferSize = bufferLength;
        manager->m_DefaultSpeakerMode = speakerMode;
        manager->ShutdownReinitializeAndReload();
        // The fixture's pointers are fetched again, since those taken before the restart may
        // belong to the system that was shut down.
        system = manager->GetFMODSystem();
        sounds = GetSoundManager();
    }
    /// A script component with a custom filter whose DSP sits on "FX_IgnoreVol".
    AudioCustomFilter* ConnectedFilter()
    {
        Orvel::GameObject& go = CreateGameObject("Filtered", "Transform", nullptr);
        m_Objects.push_back(&go);
        DizoDadurized* script = static_cast<DizoDadurized*>(AddComponent(go, ClassTraits_DizoDadurized::kClassID, nullptr, nullptr));
        AudioCustomFilter* filter = new AudioCustomFilter(script);
        m_Filters.push_back(filter);
        FMOD::DSP* dsp = filter->GetOrCreateDSP();
        EXPECT_NE(nullptr, dsp);
        bool bypass = false;
        dsp->getBypass(&bypass);
        EXPECT_TRUE(bypass);  // made bypassed: its users apply the enable state
        EXPECT_EQ(FMOD_OK, manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr));
        // Without this the DSP stays bypassed and no block would reach the invoker.
        dsp->setBypass(false);
        return filter;
    }
    /// A 2D source playing a constant mono clip (looping).
    AudioSource* PlayConstant(int16_t value)
    {
        // One second of a single repeated value. The signal has no shape of its own, so peaks
        // taken from different blocks can be compared directly.
        const std::string path =
            WriteFile("c.wav", kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(48000, value))));
        AudioClip* clip = NewClip("c");
        // The clip's fields are filled in by hand and have to agree with the WAV written above:
        // one channel, and 48000 samples at 48000 Hz, which is 1.0 second.
        clip->m_Resource = Resource(path);
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        Orvel::GameObject& go = CreateGameObject("Source", "Transform", nullptr);
        m_Objects.push_back(&go);
        AudioSource* source = static_cast<AudioSource*>(AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        // A blend of 0 keeps distance and direction out of the level, so these tests need no
        // listener.
        source->SetSpatialBlendMix(0.0f);
        source->SetLoop(true);
        source->Play();
        // No frame loop runs here, so one update of the manager and of the sound layer is made by
        // hand before the caller renders.
        manager->Update();
        sounds->Update();
        return source;
    }
    // Renders the given number of blocks, takes the captured output and returns its largest
    // absolute sample over all channels. An empty capture gives 0, which is why a test first
    // checks that the dry level is above silence.
    float Level(unsigned blocks)
    {
        std::vector<float> samples;
        FMOD::KitTest::Render(system, blocks);
        FMOD::KitTest::TakeCapture(system, &samples);
        float peak = 0.0f;
        for (float sample : samples)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }

    FMOD_SPEAKERMODE m_DriverMode = FMOD_SPEAKERMODE_STEREO;
    std::vector<AudioCustomFilter*> m_Filters;
    std::vector<Orvel::GameObject*> m_Objects;
};

TEST_F(ScriptFilterTest, StereoBlocksReachTheScriptAndItsChangesAreHeard)
{
    Restart(256, FMOD_SPEAKERMODE_STEREO);
    PlayConstant(8000);
    // Measured before the filter exists, as the reference for all later levels.
    const float dry = Level(4);
    ASSERT_GT(dry, 0.05f);
    AudioCustomFilter* filter = ConnectedFilter();
    ASSERT_NE(nullptr, manager->GetScriptBufferManager());
    // 256 frames times 8 channels gives 2048 floats, although the stereo path uses only 512 of
    // them.
    EXPECT_EQ(256 * 8, manager->GetScriptBufferManager()->GetDSPFilterArrayCapacity());  // eight input channels at most
    g_FilterCalls.clear();
    const float wet = Level(4);
    // One call for each rendered block: four blocks, four calls.
    ASSERT_EQ(4u, g_FilterCalls.size());
    EXPECT_EQ(512, g_FilterCalls[0].length);
    EXPECT_EQ(2, g_FilterCalls[0].channels);
    EXPECT_NEAR(2.0f * dry, wet, 1e-4f);

    // A script that throws leaves the block as it came; mixing goes on.
    g_Throw = true;
    EXPECT_NEAR(dry, Level(2), 1e-4f);
    g_Throw = false;
    EXPECT_NEAR(2.0f * dry, Level(2), 1e-4f);

    // A disabled behaviour is not called and its block passes unchanged.
    filter->m_Behaviour->SetEnabled(false);
    // Cleared so that an empty log proves the disabled script was skipped, and not merely that its
    // changes were dropped.
    g_FilterCalls.clear();
    EXPECT_NEAR(dry, Level(2), 1e-4f);
    EXPECT_TRUE(g_FilterCalls.empty());
    filter->m_Behaviour->SetEnabled(true);
}

class ScriptFilterSurroundTest : public ScriptFilterTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which creates the output with this mode.
        m_DriverMode = FMOD_SPEAKERMODE_5POINT1;
        ScriptFilterTest::SetUp();
    }
};

TEST_F(ScriptFilterSurroundTest, SurroundBlocksFitTheArray)
{
    Restart(1024, FMOD_SPEAKERMODE_5POINT1);
    PlayConstant(8000);
    ConnectedFilter();
    AudioScriptBufferManager* buffers = manager->GetScriptBufferManager();
    EXPECT_EQ(1024 * 8, buffers->GetDSPFilterArrayCapacity());
    g_FilterCalls.clear();
    // Only the rendering of one block matters here, so the level is ignored.
    Level(1);
    ASSERT_EQ(1u, g_FilterCalls.size());
    // 1024 frames times 6 channels gives 6144 samples, which fits the capacity of 8192.
    EXPECT_EQ(6144, g_FilterCalls[0].length);
    EXPECT_EQ(6, g_FilterCalls[0].channels);
    // A count above the capacity is never served by one array.
    EXPECT_EQ(nullptr, buffers->GetDSPFilterArray(1024 * 8 + 1));
}

// A spatializer plug-in that records the distance callback's use.
int g_SpatializerCreated = 0;
// Handed out by ZeroDistance whatever distances it is given, so a test can tell the callback's
// answer from the built-in curve.
float g_DistanceAnswer = -1.0f;
int ZeroDistance(OrvelAudioEffectState*, float, float, float* out)
{
    *out = g_DistanceAnswer;
    return 0;
}
int CreateSpace(OrvelAudioEffectState*)
{
    ++g_SpatializerCreated;
    return 0;
}
int PassThrough(OrvelAudioEffectState*, float* in, float* out, unsigned length, int inchannels, int)
{
    // The length counts frames here, unlike in DoublingFilter, so it is multiplied by the channel
    // count to get the samples to copy.
    std::memcpy(out, in, sizeof(float) * length * (unsigned)inchannels);
    return 0;
}

class SpatializerTest : public ScriptFilterTest
{
};

TEST_F(SpatializerTest, SpatializerTakesOverPanningAndAttenuation)
{
    // Value-initialised, so every callback not set below is null.
    OrvelAudioEffectDefinition space{};
    space.size = sizeof(space);
    space.parameterSize = sizeof(OrvelAudioParameterDefinition);
    space.flags = kOrvelAudioEffectSpatializer;
    space.create = &CreateSpace;
    space.process = &PassThrough;
    std::strcpy(space.name, "Space");
    OrvelAudioEffectDefinition* definitions[] = {&space};
    InProcessAudioPlugin plugin = {definitions, 1};
    SetInProcessAudioPlugins(&plugin, 1);
    // The plug-in is chosen by name, so this has to match the definition's name.
    manager->m_SpatializerPlugin = "Space";

    Orvel::GameObject& ears = CreateGameObject("Ears", "Transform", nullptr);
    m_Objects.push_back(&ears);
    AddComponent(ears, ClassTraits_AudioListener::kClassID, nullptr, nullptr);
    AudioSource* source = PlayConstant(8000);
    source->GetGameObject().GetComponentTransform().SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    source->SetMinDistance(2.0f);  // logarithmic: 0.2 at 10
    source->SetSpatialBlendMix(0.5f);
    source->SetSpatialize(true);
    ASSERT_NE(nullptr, source->GetSpatializerDSP());
    OrvelAudioSpatializerData* data = source->GetSpatializerData();
    ASSERT_NE(nullptr, data);
    source->SetSpread(90.0f);
    source->SetStereoPan(0.25f);
    source->SetReverbZoneMix(0.75f);
    // The values set above all differ from one another, so a field written to the wrong place
    // would show in the checks below.
    source->UpdateParameters();

    SoundChannelInstance* channel = source->m_Channel.Get();
    ASSERT_NE(nullptr, channel);
    // The kit's own panning is neutralised: the channel gets 0, 180 and 0 although the source
    // holds a blend of 0.5, a spread of 90 and a pan of 0.25. Those go to the plug-in's data
    // instead.
    EXPECT_EQ(0.0f, channel->GetParameterBuffer().panLevel);
    EXPECT_EQ(180.0f, channel->GetParameterBuffer().spread);
    EXPECT_EQ(0.0f, channel->GetParameterBuffer().pan);
    // Read by byte offset rather than by field name, to pin the layout a plug-in relies on. The
    // source matrix starts at byte 64 and holds 16 floats, so it ends at 128, where the single
    // values begin.
    const char* bytes = reinterpret_cast<const char*>(data);
    auto at = [&](size_t offset) { return *reinterpret_cast<const float*>(bytes + offset); };
    EXPECT_EQ(0.5f, at(128));
    EXPECT_EQ(0.75f, at(132));
    EXPECT_EQ(90.0f, at(136));
    EXPECT_EQ(0.25f, at(140));
    EXPECT_EQ(10.0f, at(64 + 14 * 4));  // the source matrix's translation z
    EXPECT_NEAR(0.6f, channel->m_SourceVolume, 1e-5f);  // 1 × (1 + 0.5 × (0.2 − 1))

    // The callback's answer replaces the logarithmic curve, which would keep the result below 1 at
    // this distance.
    data->distanceAttenuationCallback = &ZeroDistance;
    g_DistanceAnswer = 1.0f;
    EXPECT_NEAR(1.0f, source->CalculateDistanceAttenuation(), 1e-6f);

    // Switching off drops the DSP and its data together, so the data pointer taken above must not
    // be used from here on.
    source->SetSpatialize(false);
    EXPECT_EQ(nullptr, source->GetSpatializerDSP());
    EXPECT_EQ(nullptr, source->GetSpatializerData());
    source->Stop(true);
    manager->m_SpatializerPlugin.clear();
    // The definitions live on this test's stack, so they are unregistered before it returns, after
    // the source has stopped.
    SetInProcessAudioPlugins(nullptr, 0);
}
}

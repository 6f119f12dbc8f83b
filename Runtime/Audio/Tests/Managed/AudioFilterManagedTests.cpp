// Script filters with the scripting runtime started: OnAudioFilterRead of a
// C# component runs on the mixer path with the shared float array, its
// changes are heard, an exception is logged against the component and leaves
// the block as it came, the bypass follows the component across a restart,
// and a source without a clip plays its script filter.

#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptCacheTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Attaches script components of the managed classes Doubler and Quiet to game objects and watches
// them from the native side. Two channels of evidence are used: static fields of Doubler, read and
// written through Mono, and console messages collected in g_Log. Both outlive a single test, so
// SetUp resets them. The fixture builds an AudioManager on the non-real-time output; a test
// registers its script classes, adds components, plays, runs a Frame and then calls Level, which
// renders blocks and returns their peak.
const int kScript = ClassTraits_DizoDadurized::kClassID;

MonoClass* Fixture(const char* name)
{
    return FixtureAssemblyClass(ORVEL_AUDIO_TEST_SCRIPTS, "AudioFixtures", name);
}

// Mono copies the field's raw bytes into value, so the managed field must be a 32-bit int.
int StaticInt(const char* name)
{
    MonoClass* klass = Fixture("Doubler");
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    int value = 0;
    // Static fields belong to a class within a domain, hence the vtable looked up for the current
    // domain.
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
    return value;
}

// For a value type Mono expects the address of the value, so callers pass a pointer to a local
// whose width matches the field: an int for calls, a one-byte bool for throwNext.
void SetStatic(const char* name, void* value)
{
    MonoClass* klass = Fixture("Doubler");
    mono_field_static_set_value(mono_class_vtable(mono_domain_get(), klass), mono_class_get_field_from_name(klass, name), value);
}

// The instance ID is kept beside the text so that a test can tell which component a message was
// logged against.
struct Logged
{
    std::string text;
    int instanceID;
};
// Global because Hook is a plain function with no place for a fixture pointer.
std::vector<Logged> g_Log;
void Hook(const std::string& text, int, const char*, int, int, int instanceID, int, CppLogCallback)
{
    g_Log.push_back(Logged{text, instanceID});
}

class AudioFilterManagedTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // These come before the audio setup: without the runtime or the script assembly, SetUp
        // returns here and no manager is made.
        ASSERT_TRUE(ManagedRuntimeStarted());
        ASSERT_NE(nullptr, Fixture("Doubler"));
        // The output has to be configured before InitFMOD brings the system up. The rate of 48000
        // equals that of the test clip.
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        ASSERT_TRUE(FMOD::KitTest::Configure(setup));
        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitFMOD());
        SetIAudio(&module);
        // The managed statics keep their values from test to test, so the call count and the throw
        // switch are put back by hand.
        int zero = 0;
        SetStatic("calls", &zero);
        bool no = false;
        SetStatic("throwNext", &no);
        g_Log.clear();
        RegisterLogToConsole(&Hook);
    }
    void TearDown() override
    {
        UnregisterLogToConsole(&Hook);
        // The base teardown runs while the audio module and manager are still registered, since
        // sources and script filters hold channels and DSPs of the manager's system.
        GameObjectTest::TearDown();
        SetIAudio(nullptr);
        manager->MainThreadCleanup();
        // The context lets go of the pointer before the object behind it is destroyed.
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroySingleObject(manager);
        FMOD::KitTest::ResetConfiguration();
        // Null pool and callbacks return FMOD to its own memory functions. FMOD takes this call
        // only outside the life of a system, so it stays behind the manager's cleanup.
        FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }
    // Makes a script object for the fixture class and registers it. Tests call this before they
    // add a component of that class.
    MonoScript& Script(const char* className)
    {
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassTraits_MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Track(script);
        script->InitializeAndRegisterScript(Fixture(className));
        script->SetName(className);
        ForceScriptCache(*script, Fixture(className), kScriptTypeDizoDadurizedDerived);
        GetMonoScriptManager().RegisterRuntimeScript(*script);
        return *script;
    }
    // One second of a constant sample, 8000 of 32768 or about 0.24. With a flat signal the peak
    // does not depend on which part is rendered, so two levels can be divided to get a gain.
    AudioClip* ConstantClip()
    {
        std::string path;
        const int fd = testsupport::MakeTemporaryFile("orvel-filter", path);
        const std::vector<uint8_t> wav = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(48000, 8000)));
        EXPECT_EQ((ssize_t)wav.size(), write(fd, wav.data(), wav.size()));
        close(fd);
        // Remembered at once, so TearDown removes the file even if the test stops early.
        m_Files.push_back(path);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        Track(clip);
        clip->m_Resource.m_Source = path;
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = wav.size();
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        return clip;
    }
    // Flat, looping and not started by itself: distance does not change the level, the one-second
    // clip does not run out, and the test chooses when playback begins. The clip may be null.
    AudioSource* Source(Orvel::GameObject& go, AudioClip* clip)
    {
        AudioSource* source = static_cast<AudioSource*>(AddComponentUnchecked(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->SetSpatialBlendMix(0.0f);
        source->SetLoop(true);
        return source;
    }
    void Frame()
    {
        manager->Update();
        GetSoundManager()->Update();
    }
    // Takes the capture after rendering, so the next call measures only its own blocks. The peak
    // is absolute; an empty capture gives 0.
    float Level(unsigned blocks)
    {
        std::vector<float> samples;
        FMOD::KitTest::Render(manager->GetFMODSystem(), blocks);
        FMOD::KitTest::TakeCapture(manager->GetFMODSystem(), &samples);
        float peak = 0.0f;
        for (float sample : samples)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }
    // The component must already have a DSP; it is used without a test. It is fetched anew each
    // time, which matters after a restart has replaced it.
    static bool Bypassed(DizoDadurized& behaviour)
    {
        bool bypass = false;
        static_cast<FMOD::DSP*>(behaviour.GetDSP())->getBypass(&bypass);
        return bypass;
    }

    AudioModule module;
    AudioManager* manager = nullptr;
    std::vector<std::string> m_Files;
};

TEST_F(AudioFilterManagedTest, ScriptSeesTheBlockAndItsChangesAreHeard)
{
    Script("Doubler");
    Orvel::GameObject& go = NewGameObject("Filtered");
    AudioSource* source = Source(go, ConstantClip());
    DizoDadurized* script = static_cast<DizoDadurized*>(AddComponent(go, kScript, Fixture("Doubler"), nullptr));
    ASSERT_NE(nullptr, script);
    ASSERT_NE(nullptr, script->GetDSP());
    EXPECT_FALSE(Bypassed(*script));
    source->Play();
    Frame();
    // Measured with the filter active. The later levels are compared with this one and with the
    // dry one.
    const float wet = Level(2);
    EXPECT_GE(StaticInt("calls"), 2);
    EXPECT_EQ(2048, StaticInt("lastLength"));  // 1024 frames in stereo
    EXPECT_EQ(2, StaticInt("lastChannels"));

    // Disabled: bypassed and not called.
    script->SetEnabled(false);
    EXPECT_TRUE(Bypassed(*script));
    const int calls = StaticInt("calls");
    const float dry = Level(2);
    EXPECT_EQ(calls, StaticInt("calls"));
    // Guards the division below: with silence on both sides the ratio would mean nothing.
    ASSERT_GT(dry, 0.05f);
    EXPECT_NEAR(2.0f, wet / dry, 1e-3f);

    // An exception is logged against the component; the block passes as it came.
    script->SetEnabled(true);
    bool yes = true;
    // The switch stays on until the test clears it, so the block rendered next is the one whose
    // callback throws.
    SetStatic("throwNext", &yes);
    EXPECT_NEAR(dry, Level(1), 1e-4f);
    bool logged = false;
    for (const Logged& line : g_Log)
        if (line.text.find("filter failed") != std::string::npos)
        {
            logged = true;
            EXPECT_EQ(script->GetInstanceID(), line.instanceID);
        }
    EXPECT_TRUE(logged);
    bool no = false;
    SetStatic("throwNext", &no);
    EXPECT_NEAR(wet, Level(1), 1e-4f);  // mixing went on
}

TEST_F(AudioFilterManagedTest, BypassFollowsTheComponentAcrossARestart)
{
    Script("Doubler");
    Orvel::GameObject& go = NewGameObject("Filtered");
    DizoDadurized* on = static_cast<DizoDadurized*>(AddComponent(go, kScript, Fixture("Doubler"), nullptr));
    DizoDadurized* off = static_cast<DizoDadurized*>(AddComponent(go, kScript, Fixture("Doubler"), nullptr));
    ASSERT_NE(nullptr, on);
    ASSERT_NE(nullptr, off);
    // One of two equal components is disabled, so a restart that reset bypass to a single value
    // for all would fail one of the two checks.
    off->SetEnabled(false);
    EXPECT_TRUE(Bypassed(*off));
    EXPECT_FALSE(Bypassed(*on));
    manager->ShutdownReinitializeAndReload();
    // The restart must have made a DSP again before its bypass can be asked for.
    ASSERT_NE(nullptr, off->GetDSP());
    EXPECT_TRUE(Bypassed(*off));
    EXPECT_FALSE(Bypassed(*on));
}

TEST_F(AudioFilterManagedTest, SourceWithoutClipPlaysItsScriptFilter)
{
    Script("Doubler");
    Script("Quiet");
    Orvel::GameObject& go = NewGameObject("Generator");
    AudioSource* source = Source(go, nullptr);
    // Added before Doubler, so the source has to pass over a script without a DSP to find the one
    // it plays.
    AddComponent(go, kScript, Fixture("Quiet"), nullptr);  // no callback: no DSP
    DizoDadurized* script = static_cast<DizoDadurized*>(AddComponent(go, kScript, Fixture("Doubler"), nullptr));
    ASSERT_NE(nullptr, script);
    source->Play();
    ASSERT_NE(nullptr, source->m_Channel.Get());
    EXPECT_EQ(script->GetDSP(), source->m_PlayingDSP);
    Frame();
    Level(1);
    EXPECT_GE(StaticInt("calls"), 1);

    // The listener leaves a filter that a source plays.
    AddComponentUnchecked(go, ClassTraits_AudioListener::kClassID, nullptr, nullptr);
    bool warned = false;
    for (const Logged& line : g_Log)
        warned |= line.text.find("already used by its AudioSource") != std::string::npos;
    EXPECT_TRUE(warned);
    // Stopping must also drop the source's reference to the filter.
    source->Stop(true);
    EXPECT_EQ(nullptr, source->m_PlayingDSP);

    // The other way round: a filter the listener took is not played by a source.
    Orvel::GameObject& both = NewGameObject("Both");
    AddComponentUnchecked(both, ClassTraits_AudioListener::kClassID, nullptr, nullptr);
    AudioSource* second = Source(both, nullptr);
    AddComponent(both, kScript, Fixture("Doubler"), nullptr);
    second->Play();
    EXPECT_EQ(nullptr, second->m_Channel.Get());
    warned = false;
    // g_Log still holds the earlier warning, but its text differs, so it cannot satisfy this
    // search.
    for (const Logged& line : g_Log)
        warned |= line.text.find("GameObject has both an AudioSource and an AudioListener attached.") != std::string::npos;
    EXPECT_TRUE(warned);
}
}

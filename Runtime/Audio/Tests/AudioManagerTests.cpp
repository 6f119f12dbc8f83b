// The audio manager: start-up on the kit (groups, master DSP, speaker modes,
// rates, fallbacks), device changes and the scripts' configuration callback,
// settings and their limits.

#include "Platform/FMOD/KitTest.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One entry per observer call, in call order, holding the flag passed in. Tests check both size
// and content, and clear it between phases so that each count stands for one step.
std::vector<bool> ConfigurationCalls;
AudioManager* Reconfigure = nullptr;  // set: each callback changes the configuration again

// The call is recorded before the manager is entered again, so nested calls land in the vector in
// the order they began. With Reconfigure set this function never ends the recursion itself; it
// relies on the manager refusing a further SetConfiguration.
void RecordConfigurationCall(bool deviceWasChanged)
{
    ConfigurationCalls.push_back(deviceWasChanged);
    if (Reconfigure)
        Reconfigure->SetConfiguration(Reconfigure->GetConfiguration());
}

// Make leaves the manager produced but not started. Tests set its fields first and call InitFMOD
// themselves, since the settings are taken up at the start.
class AudioManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Both variables are globals that outlive a test, so a failed test could otherwise leave
        // its calls or its manager to the next one.
        ConfigurationCalls.clear();
        Reconfigure = nullptr;
        SetAudioConfigurationChangedObserver(RecordConfigurationCall);
    }
    void TearDown() override
    {
        // The manager is cleaned up first, while its slot, the observer and the kit's
        // configuration are still in place. Tests that clean it up or delete it themselves set the
        // pointer to null so that this is skipped.
        if (manager)
            manager->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        SetAudioConfigurationChangedObserver(nullptr);
        FMOD::KitTest::ResetConfiguration();
        // Null callbacks and a null pool put FMOD back on its default allocator. FMOD accepts this
        // only while no system object exists, which is why it follows the manager's clean-up.
        FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL);
        ObjectModelTest::TearDown();
    }
    // The kit is configured before the manager exists, so InitFMOD meets the wanted drivers and
    // refusals. A second call overwrites the pointer without cleaning up the old manager: a caller
    // that has started one must run MainThreadCleanup on it first.
    AudioManager* Make(const FMOD::KitTest::OutputSetup& setup)
    {
        EXPECT_TRUE(FMOD::KitTest::Configure(setup));
        manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        return manager;
    }
    // The buffer starts zeroed, so the result is a terminated string even if getName writes
    // nothing; a failure then shows up as a mismatch with the expected name.
    static std::string GroupName(FMOD::ChannelGroup* group)
    {
        char name[64] = {};
        group->getName(name, sizeof(name));
        return name;
    }
    AudioManager* manager = nullptr;
};

// The look-up answers the manager its slot holds, and nothing while the slot
// is empty or holds an object of another class; a manager destroyed and one
// made in its place (often at its address) is answered as the new one.
TEST_F(AudioManagerTest, TheLookUpAnswersOnlyTheManagerItsSlotHolds)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    setup.numDrivers = 0;
    Make(setup);
    EXPECT_EQ(manager, GetAudioManagerPtr());
    // Asked twice on purpose: an answer remembered from the first look-up has to agree with the
    // slot as well.
    EXPECT_EQ(manager, GetAudioManagerPtr());
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    EXPECT_EQ(nullptr, GetAudioManagerPtr());
    // A live object of the wrong class. The slot takes any Object, so the look-up has to check the
    // class before it answers with an AudioManager pointer.
    Object* clip = Produce(AudioClip::GetClassIDStatic());
    ASSERT_NE(nullptr, clip);
    SetManagerPtrInContext(ManagerContext::kAudioManager, clip);
    EXPECT_EQ(nullptr, GetAudioManagerPtr());
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    EXPECT_EQ(manager, GetAudioManagerPtr());

    for (int i = 0; i < 3; ++i)
    {
        // The slot is emptied before the delete so that it never holds a dangling pointer, and the
        // look-up after the delete has to notice the change without touching the old object.
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        Forget(manager);
        LockObjectCreation();
        delete_object_internal(manager);
        UnlockObjectCreation();
        // TearDown calls through this pointer whenever it is not null, so it must not keep the
        // address of a deleted object.
        manager = nullptr;
        EXPECT_EQ(nullptr, GetAudioManagerPtr());
        Make(setup);
        EXPECT_EQ(manager, GetAudioManagerPtr());
        SetManagerPtrInContext(ManagerContext::kAudioManager, clip);
        EXPECT_EQ(nullptr, GetAudioManagerPtr());
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        EXPECT_EQ(manager, GetAudioManagerPtr());
    }
}

// Walks the kit's own graph instead of trusting the manager's getters. The expected tree has two
// branches under the master: FX_IgnoreVol holding FX_UseVol, and NoFX_IgnoreVol holding
// NoFX_UseVol.
TEST_F(AudioManagerTest, StartsOnTheNullOutputWithItsGroupTreeAndMasterDsp)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    setup.numDrivers = 0;
    Make(setup);
    EXPECT_EQ(manager, GetAudioManagerPtr());
    ASSERT_TRUE(manager->InitFMOD());
    FMOD::System* system = manager->GetFMODSystem();
    ASSERT_NE(nullptr, system);
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    ASSERT_EQ(FMOD_OK, system->getOutput(&output));
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
    FMOD::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(nullptr, master);
    int children = 0;
    ASSERT_EQ(FMOD_OK, master->getNumGroups(&children));
    // Fatal on a mismatch, because the look-ups at index 0 and 1 below depend on both children
    // being there.
    ASSERT_EQ(2, children);
    FMOD::ChannelGroup* child = nullptr;
    ASSERT_EQ(FMOD_OK, master->getGroup(0, &child));
    EXPECT_EQ("FX_IgnoreVol", GroupName(child));
    EXPECT_EQ(child, manager->GetChannelGroup_FX_IgnoreVolume());
    FMOD::ChannelGroup* grandchild = nullptr;
    ASSERT_EQ(FMOD_OK, child->getGroup(0, &grandchild));
    EXPECT_EQ("FX_UseVol", GroupName(grandchild));
    ASSERT_EQ(FMOD_OK, master->getGroup(1, &child));
    EXPECT_EQ("NoFX_IgnoreVol", GroupName(child));
    ASSERT_EQ(FMOD_OK, child->getGroup(0, &grandchild));
    EXPECT_EQ("NoFX_UseVol", GroupName(grandchild));
    EXPECT_NE(nullptr, manager->GetSoundManager());

    // The master DSP heads the master group's chain, the SFX reverb below it.
    FMOD::DSP* head = nullptr;
    // Signal flows from a unit's inputs to its outputs, so going down through input 0 moves away
    // from the speakers: head, then master DSP, then the unit that mixes the groups.
    ASSERT_EQ(FMOD_OK, master->getDSPHead(&head));
    FMOD::DSP* first = nullptr;
    ASSERT_EQ(FMOD_OK, head->getInput(0, &first, nullptr));
    EXPECT_EQ(manager->GetMasterDSP(), first);
    FMOD::DSP* mix = nullptr;
    ASSERT_EQ(FMOD_OK, first->getInput(0, &mix, nullptr));
    // The reverb is searched by name over all inputs, as its index among them is not part of what
    // is tested.
    bool reverbBelowMix = false;
    int inputs = 0;
    mix->getNumInputs(&inputs);
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        char name[32] = {};
        if (mix->getInput(i, &input, nullptr) == FMOD_OK && input->getInfo(name, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
            reverbBelowMix = reverbBelowMix || std::strcmp(name, "SFX Reverb") == 0;
    }
    EXPECT_TRUE(reverbBelowMix);
    // The opposite check, one step towards the speakers. A reverb feeding the same unit as the
    // head would run beside the master DSP and its sound would miss that DSP.
    FMOD::DSP* top = nullptr;
    ASSERT_EQ(FMOD_OK, head->getOutput(0, &top, nullptr));
    top->getNumInputs(&inputs);
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        char name[32] = {};
        if (top->getInput(i, &input, nullptr) == FMOD_OK && input->getInfo(name, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
        {
            EXPECT_STRNE("SFX Reverb", name);
        }
    }
}

TEST_F(AudioManagerTest, SpeakerModesRatesAndOutputFallbacks)
{
    struct Case
    {
        int requested;
        int reachesKit;
    };
    // The driver offers quad, which is mode 3. A request for 6 is brought down to 3 and a request
    // for 2 stays. Mode 7 also stays although its number is higher: it needs two speakers, as the
    // speaker counts in the settings test show, so a plain numeric limit would be wrong.
    for (const Case& c : {Case{6, 3}, Case{7, 7}, Case{2, 2}})
    {
        FMOD::KitTest::OutputSetup setup;
        setup.driverSpeakerMode = FMOD_SPEAKERMODE_QUAD;
        Make(setup);
        manager->m_DefaultSpeakerMode = c.requested;
        ASSERT_TRUE(manager->InitFMOD()) << c.requested;
        // Starts on a value that none of the cases expects, so a call that writes nothing cannot
        // pass.
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        ASSERT_EQ(FMOD_OK, manager->GetFMODSystem()->getSpeakerMode(&mode));
        EXPECT_EQ(c.reachesKit, (int)mode) << c.requested;
        EXPECT_EQ(c.requested, manager->GetActiveSettings().speakerMode);
        // Make is about to replace the pointer and reconfigure the kit, so this system has to be
        // gone before the next round.
        manager->MainThreadCleanup();
        manager = nullptr;
    }

    // A refused speaker mode and a refused rate.
    FMOD::KitTest::OutputSetup setup;
    // The driver itself reports 5.1, so the request is not lowered beforehand. The stereo result
    // can then come only from the kit refusing the mode.
    setup.driverSpeakerMode = FMOD_SPEAKERMODE_5POINT1;
    setup.refusedSpeakerModes = {FMOD_SPEAKERMODE_5POINT1};
    setup.refusedRates = {44100};
    Make(setup);
    manager->m_DefaultSpeakerMode = FMOD_SPEAKERMODE_5POINT1;
    manager->m_SampleRate = 44100;
    LogCapture log;
    ASSERT_TRUE(manager->InitFMOD());
    EXPECT_EQ(1, log.Count("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo."));
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    manager->GetFMODSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(FMOD_SPEAKERMODE_STEREO, mode);
    int rate = 0;
    manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(48000, rate);
    // The fallback from 44100 to 48000 is silent, unlike the one for the speaker mode, which logs
    // exactly one message.
    EXPECT_EQ(0, log.Count("rate"));
    // The active settings keep the mode asked for.
    EXPECT_EQ(FMOD_SPEAKERMODE_5POINT1, manager->GetActiveSettings().speakerMode);
}

TEST_F(AudioManagerTest, ValidateKeepsTheKitsText)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    LogCapture log;
    EXPECT_TRUE(manager->ValidateFMODResult(FMOD_OK, "nothing "));
    EXPECT_FALSE(manager->ValidateFMODResult(FMOD_ERR_FILE_NOTFOUND, "FMOD failed to initialize ... "));
    // The logged line is the caller's prefix followed directly by the kit's text, hence the
    // trailing space in each prefix. The last error string keeps the kit's text without the
    // prefix.
    EXPECT_EQ(1, log.Count("FMOD failed to initialize ... File not found. "));
    EXPECT_EQ("File not found. ", manager->GetLastErrorString());
    EXPECT_EQ(23, manager->GetLastFMODErrorResult());
    // 96 lies outside the kit's result codes, so the text falls back to a fixed one instead of
    // failing the look-up.
    EXPECT_FALSE(manager->ValidateFMODResult((FMOD_RESULT)96, "x "));
    EXPECT_EQ("Unknown error.", manager->GetLastErrorString());
}

// A device change is only noted when it is raised; the next Update acts on it. The scripts then
// hear of it once with true, and a second Update has nothing left to report.
TEST_F(AudioManagerTest, DeviceChangesReachTheScriptsOrResetTheSystem)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    ASSERT_TRUE(manager->InitFMOD());
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::RaiseDeviceListChange(manager->GetFMODSystem()));
    FMOD::DSP* masterDsp = manager->GetMasterDSP();
    manager->Update();
    EXPECT_EQ(std::vector<bool>{true}, ConfigurationCalls);
    EXPECT_EQ(masterDsp, manager->GetMasterDSP());  // no reset
    manager->Update();
    EXPECT_EQ(1u, ConfigurationCalls.size());

    // setDriver fails: the warning, and the same Update rebuilds everything.
    ConfigurationCalls.clear();
    LogCapture log;
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::RaiseDeviceListChange(manager->GetFMODSystem(), true));
    // Kept for comparing addresses only. The reset replaces the groups, so nothing may be called
    // through this pointer after Update.
    FMOD::ChannelGroup* before = manager->GetChannelGroup_FX_UseVolume();
    manager->Update();
    EXPECT_EQ(1, log.Count("Default audio device was changed, but the audio system failed to initialize it ("));
    EXPECT_EQ(1, log.Count("Attempting to reset sound system."));
    ASSERT_NE(nullptr, manager->GetChannelGroup_FX_UseVolume());
    EXPECT_NE(before, manager->GetChannelGroup_FX_UseVolume());
    EXPECT_NE(nullptr, manager->GetMasterDSP());
    EXPECT_EQ(1u, ConfigurationCalls.size());

    // A callback that always reconfigures: called twice, then refused once.
    ConfigurationCalls.clear();
    Reconfigure = manager;
    LogCapture recursion;
    // The outer call triggers callback 1, which sets the configuration and triggers callback 2,
    // which tries again and is refused with the logged message. That gives two recorded calls,
    // while the outer call still succeeds.
    EXPECT_TRUE(manager->SetConfiguration(manager->GetConfiguration()));
    // Cleared before the checks, so that no later callback, such as one during clean-up, enters
    // the manager again.
    Reconfigure = nullptr;
    EXPECT_EQ(2u, ConfigurationCalls.size());
    EXPECT_EQ(1, recursion.Count("It appears that OnAudioConfigurationChanged is being called recursively"));
}

TEST_F(AudioManagerTest, SettingsAreClampedAndNeutralWithoutASystem)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    const AudioConfigurationScripting zero = manager->GetConfiguration();
    EXPECT_EQ(0, zero.speakerMode + zero.dspBufferSize + zero.sampleRate + zero.realVoiceCount + zero.virtualVoiceCount);
    // Without a running system there is nothing to reconfigure, so the call is refused; the
    // getters answer neutral values, with stereo as the speaker count.
    EXPECT_FALSE(manager->SetConfiguration(zero));
    EXPECT_EQ(2, manager->GetSpeakerCount());
    EXPECT_EQ(0.0f, manager->GetCPUUsage());

    // Each value lies just outside its range and must land on the nearest limit: 12 becomes 10, -1
    // becomes 0, a volume of 2 becomes 1, mode 0 becomes 1 and a rate of -5 becomes 0.
    manager->m_RolloffScale = 12.0f;
    manager->m_DopplerFactor = -1.0f;
    manager->m_Volume = 2.0f;
    manager->m_DefaultSpeakerMode = 0;
    manager->m_SampleRate = -5;
    manager->CheckConsistency();
    EXPECT_EQ(10.0f, manager->m_RolloffScale);
    EXPECT_EQ(0.0f, manager->m_DopplerFactor);
    EXPECT_EQ(1.0f, manager->m_Volume);
    EXPECT_EQ(1, manager->m_DefaultSpeakerMode);
    EXPECT_EQ(0, manager->m_SampleRate);

    // The sample rate setting is 0 here, so no rate is asked for, and the configuration read back
    // reports the 48000 the system really runs at.
    ASSERT_TRUE(manager->InitFMOD());
    AudioConfigurationScripting config = manager->GetConfiguration();
    EXPECT_EQ(48000, config.sampleRate);
    // Out-of-range requests are clamped, not refused: 9000 becomes 8192, 0 real voices become 1
    // and 5000 virtual voices become 4095. The results are read from the settings fields, which
    // SetConfiguration updates.
    config.dspBufferSize = 9000;
    config.realVoiceCount = 0;
    config.virtualVoiceCount = 5000;
    EXPECT_TRUE(manager->SetConfiguration(config));
    EXPECT_EQ(8192, manager->m_DSPBufferSize);
    EXPECT_EQ(1, manager->m_RealVoiceCount);
    EXPECT_EQ(4095, manager->m_VirtualVoiceCount);
    for (int mode = 0; mode <= 8; ++mode)
    {
        // Read afresh each round, so the speaker mode is the one field that differs from what is
        // already active.
        config = manager->GetConfiguration();
        config.speakerMode = mode;
        manager->SetConfiguration(config);
        // Modes 0 and 8 are clamped to 1 and 7 first.
        const int expected[] = {1, 1, 2, 4, 5, 6, 8, 2, 2};
        EXPECT_EQ(expected[mode], manager->GetSpeakerCount()) << mode;
    }
}

TEST_F(AudioManagerTest, SettingsRoundTripWithTheVolumesMetaFlag)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    // The numbers all differ from one another, so two fields swapped between writing and reading
    // would show up.
    manager->m_Volume = 0.5f;
    manager->m_RolloffScale = 2.0f;
    manager->m_DopplerFactor = 3.0f;
    manager->m_DefaultSpeakerMode = 5;
    manager->m_SampleRate = 44100;
    manager->m_DSPBufferSize = 512;
    manager->m_VirtualVoiceCount = 100;
    manager->m_RealVoiceCount = 16;
    manager->m_SpatializerPlugin = "Space";
    manager->m_DisableAudio = true;
    dynamic_array<uint8_t> bytes = WriteStreamed(*manager);
    // The copy is never started and never put in the slot, so it needs no MainThreadCleanup;
    // TearDown looks after the fixture's manager alone.
    AudioManager* copy = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(0.5f, copy->m_Volume);
    EXPECT_EQ(2.0f, copy->m_RolloffScale);
    EXPECT_EQ(3.0f, copy->m_DopplerFactor);
    EXPECT_EQ(5, copy->m_DefaultSpeakerMode);
    EXPECT_EQ(44100, copy->m_SampleRate);
    EXPECT_EQ(512, copy->m_DSPBufferSize);
    EXPECT_EQ(100, copy->m_VirtualVoiceCount);
    EXPECT_EQ(16, copy->m_RealVoiceCount);
    EXPECT_EQ("Space", copy->m_SpatializerPlugin);
    EXPECT_TRUE(copy->m_DisableAudio);
    // The five characters of the string and the single bool do not add up to a multiple of four,
    // so this holds only if the stream is padded.
    EXPECT_EQ(0u, bytes.size() % 4);

    TypeTree tree;
    GenerateTypeTree(*manager, &tree);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        names.push_back(field.Name());
        // The name is pushed first, so a size of 1 means the first field. Bit 2048 must be set on
        // the volume and clear on every other field.
        EXPECT_EQ(names.size() == 1 ? 2048u : 0u, field.GetNode().m_MetaFlag & 2048u) << field.Name();
    }
    // Names and order are compared exactly, spaces included, so a field renamed, moved or added in
    // the transfer function fails here.
    EXPECT_EQ((std::vector<std::string>{"m_Volume", "Rolloff Scale", "Doppler Factor", "Default Speaker Mode", "m_SampleRate",
                                        "m_DSPBufferSize", "m_VirtualVoiceCount", "m_RealVoiceCount", "m_SpatializerPlugin",
                                        "m_DisableAudio"}),
              names);
}

// The listener pause and the application pause overlap, and time must stop for their union. Each
// round renders one block under the first pause, one under both and one under the remaining one:
// 3072 ticks in all. Adding up the two pauses separately would give 4096 and count the shared
// block twice.
TEST_F(AudioManagerTest, PausedSpansAreLeftOutOfDspTimeOnce)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    EXPECT_EQ(0.0, manager->GetDSPTime());
    ASSERT_TRUE(manager->InitFMOD());
    FMOD::System* system = manager->GetFMODSystem();
    const uint64_t start = manager->GetRealDSPTime();
    // DSP time is in seconds; multiplying by the rate and rounding gives whole ticks again, so the
    // comparisons can be exact in spite of floating point.
    auto ticks = [&] { return (uint64_t)std::llround(manager->GetDSPTime() * 48000.0); };
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::Render(system, 2));
    // Two rendered blocks move the clock by 2048, so one block is 1024 ticks.
    EXPECT_EQ(start + 2048, ticks());
    for (bool listenerFirstOut : {true, false})
    {
        const uint64_t before = ticks();
        manager->SetListenerPause(true);
        FMOD::KitTest::Render(system, 1);
        manager->SetApplicationPause(true);
        manager->SetApplicationPause(true);  // the same state twice changes nothing
        FMOD::KitTest::Render(system, 1);
        // Even a source that passes true is held here, because the application pause applies to it
        // too.
        EXPECT_TRUE(manager->ShouldSourcePause(true));
        if (listenerFirstOut)
            manager->SetListenerPause(false);
        else
            manager->SetApplicationPause(false);
        FMOD::KitTest::Render(system, 1);
        EXPECT_EQ(before, ticks());  // stopped at the first pause
        if (listenerFirstOut)
            manager->SetApplicationPause(false);
        else
            manager->SetListenerPause(false);
        EXPECT_EQ(before, ticks());
        FMOD::KitTest::Render(system, 1);
        EXPECT_EQ(before + 1024, ticks());  // on from the last resume
    }
    EXPECT_FALSE(manager->ShouldSourcePause(false));
    // With the listener pause alone, a source passing false stops and one passing true plays on:
    // the argument exempts a source from the listener pause.
    manager->SetListenerPause(true);
    EXPECT_TRUE(manager->ShouldSourcePause(false));
    EXPECT_FALSE(manager->ShouldSourcePause(true));
}

// Zero means at once, a negative time is a delay counted from now, and a positive time is a point
// in DSP time to which the paused span is added. NaN and huge values must be caught before the
// conversion, since casting a double that does not fit into an integer is undefined in C++.
TEST_F(AudioManagerTest, ScheduledStartsFromTimesWithSaturation)
{
    const uint64_t kMax = ~(uint64_t)0;
    struct Case
    {
        double time;
        uint64_t now, paused, start;
    };
    // Worked at 48000 ticks a second: -0.25 is 12000 ticks after the clock's 7000, while 3.0 is
    // 144000 plus the 2048 paused ticks and ignores the clock's 9000.
    const Case cases[] = {
        {0.0, 5000, 0, 0},                              // at once
        {-0.25, 7000, 0, 7000 + 12000},                 // a delay from the clock read now
        {3.0, 9000, 2048, 144000 + 2048},               // DSP time, paused span added back
        {std::nan(""), 5000, 0, 0},                     // NaN starts at once
        {1e300, 0, 0, kMax},                            // beyond 2^64 saturates
        {-1e300, 100, 0, kMax},
        {384307168202282.3, 0, 100, kMax},              // the sum saturates too
        {-std::numeric_limits<double>::infinity(), 1, 0, kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start, AudioManager::ScheduledStartTick(c.time, 48000, c.now, c.paused)) << c.time;
}

// The flag is set before InitFMOD, which then returns false and creates nothing, so the getters
// must cope with a missing system. TearDown also runs MainThreadCleanup on this manager that never
// started.
TEST_F(AudioManagerTest, DisabledAudioNeverStarts)
{
    FMOD::KitTest::OutputSetup setup;
    Make(setup);
    manager->m_DisableAudio = true;
    EXPECT_FALSE(manager->InitFMOD());
    EXPECT_EQ(nullptr, manager->GetFMODSystem());
    EXPECT_EQ(nullptr, manager->GetSoundManager());
    EXPECT_EQ(nullptr, manager->GetChannelGroup_FX_UseVolume());
}
}

TEST_F(AudioManagerTest, EachUpdateHandsTheEffectsTheSystemsRateThroughReconfigurations)
{
    Make(FMOD::KitTest::OutputSetup{});
    manager->m_SampleRate = 44100;
    ASSERT_TRUE(manager->InitFMOD());
    // Asks the running system for its rate, not the setting, and fetches the system pointer on
    // each call because a restart may replace it.
    auto systemRate = [this]() {
        int rate = 0;
        manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    };
    ASSERT_EQ(44100, systemRate());
    for (int frame = 0; frame < 3; ++frame)
    {
        // Overwritten with a value no system here runs at, so each Update has to write the rate
        // again; one left over from an earlier frame cannot pass.
        g_AudioMasterDSPInternal.sampleRate = 1;
        manager->Update();
        EXPECT_EQ(44100u, g_AudioMasterDSPInternal.sampleRate) << frame;
    }

    // A new rate from the scripts restarts the system on it.
    AudioConfigurationScripting config = manager->GetConfiguration();
    config.sampleRate = 22050;
    ASSERT_TRUE(manager->SetConfiguration(config));
    ASSERT_EQ(22050, systemRate());
    g_AudioMasterDSPInternal.sampleRate = 1;
    manager->Update();
    EXPECT_EQ(22050u, g_AudioMasterDSPInternal.sampleRate);

    // And a restart on the settings' rate.
    manager->m_SampleRate = 32000;
    // The changed field is picked up by InitFMOD, so the running system is closed first and then
    // started again.
    manager->CloseFMOD();
    ASSERT_TRUE(manager->InitFMOD());
    g_AudioMasterDSPInternal.sampleRate = 1;
    manager->Update();
    // Compared with the rate the system reports, not with 32000, because the effects must follow
    // what the system really runs at.
    EXPECT_EQ((uint32_t)systemRate(), g_AudioMasterDSPInternal.sampleRate);
}

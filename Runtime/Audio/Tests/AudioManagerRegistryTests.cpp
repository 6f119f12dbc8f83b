// The audio manager's registries: sources, listeners and scheduled starts on
// the DSP clock, the per-frame and fixed-step walks, pause fan-out, stopping
// and sound creation for other classes.

#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/NativePluginEffects.h"
#include "Runtime/Audio/Tests/SoundLayerFixture.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/WebRequest/WWW.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Collects the calls made on the recording classes below as "name:Method" strings. They all write
// to this one log, so a single comparison checks both which objects were reached and in what
// order. Tests clear it right before the step they examine.
std::vector<std::string> g_Calls;

// Logs the calls the manager makes without passing them on to AudioSource, so the source does
// nothing by itself and only the manager's walk is tested.
struct RecordingSource : AudioSource
{
    explicit RecordingSource(const char* name = "source") : AudioSource(kMemBaseObject, kCreateObjectDefault), name(name) {}
    void Update() override { g_Calls.push_back(name + ":Update"); }
    void FixedUpdate() override { g_Calls.push_back(name + ":FixedUpdate"); }
    void UpdateParameters() override { g_Calls.push_back(name + ":UpdateParameters"); }
    void UpdatePauseState() override { g_Calls.push_back(name + ":UpdatePauseState"); }
    std::string name;
};

// Logs Init and Cleanup besides Update, so a test can see where zones come in a restart.
struct RecordingZone : AudioReverbZone
{
    RecordingZone() : AudioReverbZone(kMemBaseObject, kCreateObjectDefault) {}
    void Update() override { g_Calls.push_back("zone:Update"); }
    void Init() override { g_Calls.push_back("zone:Init"); }
    void Cleanup() override { g_Calls.push_back("zone:Cleanup"); }
};

// Logs a mixer's part in the frame, in play mode changes and in a restart. The time passed to
// Update is not recorded.
struct RecordingMixer : AudioMixer
{
    RecordingMixer() : AudioMixer(kMemBaseObject, kCreateObjectDefault) {}
    void Update(float) override { g_Calls.push_back("mixer:Update"); }
    void SetupGroups() override { g_Calls.push_back("mixer:SetupGroups"); }
    void CleanupMemory() override { g_Calls.push_back("mixer:CleanupMemory"); }
    void OnEnterPlayModePreStart() override { g_Calls.push_back("mixer:OnEnterPlayModePreStart"); }
    void OnExitPlayMode() override { g_Calls.push_back("mixer:OnExitPlayMode"); }
};

/// A mixer that answers its output itself: a group of another mixer, or nothing.
struct RoutedMixer : AudioMixer
{
    explicit RoutedMixer(std::string name) : AudioMixer(kMemBaseObject, kCreateObjectDefault), name(std::move(name)) {}
    void Cleanup() override
    {
        g_Calls.push_back(name + ":Cleanup");
        // Leaves the manager's list in the middle of its walk, so the walk must not depend on this
        // node after the call.
        m_Node.RemoveFromList();
    }
    bool ResolveOutputGroup(AudioMixer** owner, OrvelGUID* groupID) const override
    {
        // With no owner the answer is false and both results stay untouched, so a caller may read
        // them only after true.
        if (!outputOwner)
            return false;
        *owner = outputOwner;
        *groupID = outputGroup;
        return true;
    }
    std::string name;
    AudioMixer* outputOwner = nullptr;
    OrvelGUID outputGroup;
};

/// A download holding bytes, with the progress the test sets; counts its locks.
class BytesDownload : public WWW
{
public:
    explicit BytesDownload(std::vector<uint8_t> bytes) : WWW(false, Hash128(), 0), bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return bytes.data(); }
    const uint8_t* GetPartialData() const override { return bytes.data(); }
    size_t GetSize() override { return bytes.size(); }
    // Kept apart from the full size, so a test can stop the download at any byte.
    size_t GetPartialSize() const override { return partial; }
    double GetETA() const override { return 0.0; }
    // Goes up with each lock and down with each unlock, so a value of 0 afterwards shows that they
    // were paired.
    void LockPartialData() override { ++locks; }
    void UnlockPartialData() override { --locks; }
    void Cancel() override {}
    float GetProgress() const override { return progress; }
    float GetUploadProgress() const override { return 1.0f; }
    const char* GetUrl() const override { return "http://127.0.0.1/sound.wav"; }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    bool IsDownloadingDone() const override { return partial == bytes.size(); }
    std::vector<uint8_t> bytes;
    size_t partial = 0;
    float progress = 1.0f;
    int locks = 0;
};

class AudioManagerRegistryTest : public soundtest::SoundLayerTest
{
protected:
    void SetUp() override
    {
        SoundLayerTest::SetUp();
        // Cleared after the base set-up, so whatever that step caused is not counted.
        g_Calls.clear();
    }
    FMOD::KitTest::OutputSetup Output() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        setup.controlPanelRate = 48000;
        return setup;
    }
    /// The start delay buffered on source's (waiting) channel.
    static uint64_t Delay(AudioSource& source)
    {
        // The kit hands over its 64-bit clock as two 32-bit halves.
        unsigned hi = 0, lo = 0;
        source.m_Channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // The upper half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        return ((uint64_t)hi << 32) | lo;
    }
    // Gives the source a channel without any sound, which is enough to hold a buffered delay.
    static void GiveChannel(AudioSource& source) { source.m_Channel = SoundChannel::Create(SoundHandle(), true); }
    // Deletes the channel made by GiveChannel, since nothing here plays it to an end. A source
    // whose channel is already gone is left alone.
    static void DropChannel(AudioSource& source)
    {
        if (SoundChannelInstance* channel = source.m_Channel.Get())
            ORVEL_DELETE(channel, kMemAudio);
    }
};

TEST_F(AudioManagerRegistryTest, ScheduledStartsBecomeDspClockDelays)
{
    int rate = 0;
    ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    // The expected delays below are worked out for this rate, so another one would make them
    // meaningless.
    ASSERT_EQ(48000, rate);
    RecordingSource now("now"), soon("soon"), absolute("absolute"), nan("nan");
    for (RecordingSource* source : {&now, &soon, &absolute, &nan})
        GiveChannel(*source);

    // A listener pause of two blocks: absolute times leave it out.
    manager->SetListenerPause(true);
    // Advances the clock by two blocks of 1024 samples, 2048 in all, while the listener is paused.
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::Render(system, 2));
    manager->SetListenerPause(false);

    // The sign selects the meaning of the time: 0 starts at once, a negative value is a delay from
    // now, and a positive one is an absolute time in seconds. NaN is treated like 0.
    manager->ScheduleSource(&now, 0.0);
    manager->ScheduleSource(&soon, -0.25);
    manager->ScheduleSource(&absolute, 3.0);
    manager->ScheduleSource(&nan, std::numeric_limits<double>::quiet_NaN());
    // Nothing is rendered between this and the processing, so both see the same clock.
    const uint64_t clock = manager->GetRealDSPTime();
    g_Calls.clear();
    manager->ProcessScheduledSources();
    EXPECT_EQ(0u, Delay(now));
    EXPECT_FALSE(now.m_HasScheduledStartDelay);
    // 0.25 seconds at 48000 Hz is 12000 samples after the current clock.
    EXPECT_EQ(clock + 12000, Delay(soon));
    EXPECT_TRUE(soon.m_HasScheduledStartDelay);
    // 3 seconds are 144000 samples, and the 2048 that passed during the pause are added, because
    // scheduled time does not run while the listener is paused.
    EXPECT_EQ(144000u + 2048u, Delay(absolute));
    EXPECT_EQ(0u, Delay(nan));
    // The sources are handled in the order they were scheduled, and each one gets its parameters
    // and then its pause state before the next one's turn.
    EXPECT_EQ((std::vector<std::string>{"now:UpdateParameters", "now:UpdatePauseState", "soon:UpdateParameters", "soon:UpdatePauseState",
                                        "absolute:UpdateParameters", "absolute:UpdatePauseState", "nan:UpdateParameters",
                                        "nan:UpdatePauseState"}),
              g_Calls);
    // Processing moves the source from the scheduled list to the ordinary one, from where the
    // frame updates reach it.
    EXPECT_FALSE(now.m_ScheduledNode.IsInList());
    EXPECT_TRUE(now.m_Node.IsInList());
    for (RecordingSource* source : {&now, &soon, &absolute, &nan})
        DropChannel(*source);
}

TEST_F(AudioManagerRegistryTest, UpdatesWalkSourcesInOrder)
{
    RecordingSource a("a"), b("b");
    manager->AddAudioSource(&a);
    manager->AddAudioSource(&b);
    manager->AddAudioSource(&a);  // moves to the end
    manager->Update();
    // Adding a source that is already in the list neither fails nor lists it twice; it is only
    // moved behind the others.
    EXPECT_EQ((std::vector<std::string>{"b:Update", "a:Update"}), g_Calls);
    g_Calls.clear();
    manager->FixedUpdate();
    EXPECT_EQ((std::vector<std::string>{"b:FixedUpdate", "a:FixedUpdate"}), g_Calls);

    // Pause changes reach every source once; the same pause again does not.
    g_Calls.clear();
    manager->SetApplicationPause(true);
    manager->SetApplicationPause(true);
    // Two calls with the same state leave one entry for each source, so the manager tells the
    // sources only when the state changes.
    EXPECT_EQ((std::vector<std::string>{"b:UpdatePauseState", "a:UpdatePauseState"}), g_Calls);
    manager->SetApplicationPause(false);

    // Scheduled on purpose right before the removal, to show that removing a source also cancels a
    // start that is still waiting.
    manager->ScheduleSource(&b, 1.0);
    manager->RemoveAudioSource(&b);
    EXPECT_FALSE(b.m_Node.IsInList());
    EXPECT_FALSE(b.m_ScheduledNode.IsInList());
}

TEST_F(AudioManagerRegistryTest, MixersAndReverbZonesTakePartInTheFrame)
{
    RecordingSource source("source");
    RecordingZone zone;
    RecordingMixer mixer;
    manager->AddAudioSource(&source);
    manager->AddAudioReverbZone(&zone);
    manager->AddAudioMixer(&mixer);
    // Registering may call into the objects as well, so the log is emptied to leave only the
    // frame.
    g_Calls.clear();
    manager->Update();
    // Mixers come first, then sources, then reverb zones, although the source was registered
    // before the mixer.
    EXPECT_EQ((std::vector<std::string>{"mixer:Update", "source:Update", "zone:Update"}), g_Calls);

    g_Calls.clear();
    manager->OnMixerChanged();
    manager->OnEnterPlayModePreStart();
    manager->OnExitPlayMode();
    EXPECT_EQ((std::vector<std::string>{"mixer:SetupGroups", "mixer:OnEnterPlayModePreStart", "mixer:OnExitPlayMode"}), g_Calls);

    g_Calls.clear();
    manager->ShutdownReinitializeAndReload();
    // The zones are cleaned up before the mixers and set up again only after the restart. The
    // order matters because a zone's set-up needs the new system, while its clean-up has to happen
    // before the old one goes.
    EXPECT_EQ((std::vector<std::string>{"zone:Cleanup", "mixer:CleanupMemory", "zone:Init"}), g_Calls);

    manager->RemoveAudioReverbZone(&zone);
    manager->RemoveAudioMixer(&mixer);
    g_Calls.clear();
    manager->Update();
    // After their removal the frame no longer reaches the zone or the mixer, while the source goes
    // on as before.
    EXPECT_EQ((std::vector<std::string>{"source:Update"}), g_Calls);
    manager->RemoveAudioSource(&source);
}

TEST_F(AudioManagerRegistryTest, StopSourcesAndPlayingCount)
{
    SoundHandle handle = Open(WriteWav16("a.wav", 1, 48000, 48000));
    // Plain sources are used here instead of recording ones, because their own stopping code has
    // to run.
    AudioSource playing(kMemBaseObject, kCreateObjectDefault), idle(kMemBaseObject, kCreateObjectDefault);
    // The channel is set directly instead of through Play, so the test needs no clip.
    playing.m_Channel = handle.CreateChannel(false);
    manager->AddAudioSource(&playing);
    manager->AddAudioSource(&idle);
    // The idle source is registered too but has no channel, so it does not count.
    EXPECT_EQ(1, manager->GetPlayingSourceCount());
    manager->StopSources();
    // Stopping also takes the sources out of the manager's list, the idle one included.
    EXPECT_FALSE(playing.m_Node.IsInList());
    EXPECT_FALSE(idle.m_Node.IsInList());
    EXPECT_EQ(nullptr, playing.m_Channel.Get());
    EXPECT_EQ(0, manager->GetPlayingSourceCount());

    // The main channel ending unbinds itself and leaves the schedule.
    playing.m_Channel = handle.CreateChannel(false);
    // This link leads from the channel back to its source; through it the end of the channel can
    // reach the source.
    playing.m_Channel->m_BoundSource = &playing;
    manager->ScheduleSource(&playing, 0.0);
    playing.m_Channel->Stop();
    // The reference itself has been dropped, not just the channel behind it.
    EXPECT_EQ(nullptr, playing.m_Channel.GetSharedData());
    EXPECT_FALSE(playing.m_ScheduledNode.IsInList());
}

// The manager's walks over its mixers, driven by what each mixer's
// ResolveOutputGroup answers. The mixers here answer for themselves: the least
// AudioMixer resolves no output group yet (its m_OutputGroup is stored, never
// resolved), so no real mixer is routed into another until the mixer asset
// (issue audio-6) resolves the group through its owning mixer; its tests then
// route real mixers through these same walks.
TEST_F(AudioManagerRegistryTest, DependentMixerWalksFollowEachMixersResolvedOutput)
{
    // master <- music, master <- voices (a second group), music <- stingers;
    // solo outputs to the device.
    RoutedMixer master("master"), music("music"), voices("voices"), stingers("stingers"), solo("solo");
    // Builds two levels of routing. Music and voices feed different groups of master, and stingers
    // reach master only by way of music.
    music.outputOwner = &master;
    music.outputGroup = OrvelGUID(1, 0, 0, 0);
    voices.outputOwner = &master;
    voices.outputGroup = OrvelGUID(2, 0, 0, 0);
    stingers.outputOwner = &music;
    stingers.outputGroup = OrvelGUID(3, 0, 0, 0);
    // The mixers are registered in this order, and the clean-up walk below visits them in the same
    // order.
    for (RoutedMixer* mixer : {&master, &music, &voices, &stingers, &solo})
        manager->AddAudioMixer(mixer);

    // Group 2 is the output of voices. The question is answered by asking the registered mixers
    // for their outputs, so group 4, which none of them names, has no dependents.
    EXPECT_TRUE(manager->GroupGUIDHasDependentMixers(OrvelGUID(2, 0, 0, 0)));
    EXPECT_TRUE(manager->GroupGUIDHasDependentMixers(OrvelGUID(3, 0, 0, 0)));
    EXPECT_FALSE(manager->GroupGUIDHasDependentMixers(OrvelGUID(4, 0, 0, 0)));
    EXPECT_FALSE(manager->GroupGUIDHasDependentMixers(OrvelGUID()));  // solo's null output is no group

    // Only the mixers routed straight into master; a clean-up that leaves the
    // list does not stop the walk.
    g_Calls.clear();
    // Stingers is missing from the log: it outputs to music, and the walk goes only one level
    // deep.
    manager->CleanupDependentMixers(&master);
    EXPECT_EQ((std::vector<std::string>{"music:Cleanup", "voices:Cleanup"}), g_Calls);
    g_Calls.clear();
    manager->CleanupDependentMixers(&solo);
    EXPECT_TRUE(g_Calls.empty());
    // Music was the one mixer using group 1, and its clean-up took it out of the list, so the
    // group has no dependents left.
    EXPECT_FALSE(manager->GroupGUIDHasDependentMixers(OrvelGUID(1, 0, 0, 0)));
}

TEST_F(AudioManagerRegistryTest, RegisteringAndSchedulingAllocateNothing)
{
    // All sources are created before the counter is read, so neither they nor the growth of this
    // vector is counted.
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < 100; ++i)
        sources.emplace_back(new AudioSource(kMemBaseObject, kCreateObjectDefault));
    // Linking needs no memory, because each source carries its own list nodes, m_Node and
    // m_ScheduledNode.
    const uint64_t before = MemoryManager::GetThreadAllocationRequestCount();
    for (auto& source : sources)
        manager->AddAudioSource(source.get());
    // These sources have no channel, so processing them also covers a scheduled source without
    // anything to delay.
    for (auto& source : sources)
        manager->ScheduleSource(source.get(), -0.5);
    manager->ProcessScheduledSources();
    for (auto& source : sources)
        manager->RemoveAudioSource(source.get());
    // An unchanged count covers the whole cycle for 100 sources: adding, scheduling, processing
    // and removing.
    EXPECT_EQ(before, MemoryManager::GetThreadAllocationRequestCount());
}

TEST_F(AudioManagerRegistryTest, DownloadedSoundsAreReadThroughTheClipsWebCallbacks)
{
    BytesDownload* www = new BytesDownload(kittest::WriteWav(1, 48000, 16, kittest::Pcm16(kittest::RampValues(480, 1))));
    // The whole file counts as arrived, so the sound can be created from it at once.
    www->partial = www->bytes.size();
    SoundHandle::Instance* instance =
        manager->CreateFMODSoundFromWWW(www, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16, 48000, 1, false, false, nullptr);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(0, www->locks);  // every lock released
    FMOD_MODE mode = 0;
    instance->m_FSB->getMode(&mode);
    // The sound was created as a loaded sample and not as a stream.
    EXPECT_EQ(0u, mode & FMOD_CREATESTREAM);
    SoundHandle handle = sounds->GetHandleFromFMODSound(instance, 0, nullptr);
    // The length matches the 480 values written to the WAV, so the header and data were read
    // through the callbacks correctly.
    EXPECT_EQ(480u, handle->GetLengthPCM());
    handle.Release();

    // The callbacks one by one: nothing downloaded yet, a partial download,
    // reads and seeks within and past what has arrived.
    unsigned size = 0;
    void* file = nullptr;
    void* record = nullptr;
    www->partial = 0;
    // The name argument carries the download object itself instead of a path. With no bytes there
    // yet the answer is "not ready", which differs from the invalid parameter reported for null.
    EXPECT_EQ(FMOD_ERR_NOTREADY, AudioClip::WWWOpen(reinterpret_cast<const char*>(www), 0, &size, &file, &record));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWOpen(nullptr, 0, &size, &file, &record));
    www->partial = 100;
    www->progress = 0.25f;
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(reinterpret_cast<const char*>(www), 0, &size, &file, &record));
    // The final size is estimated from the progress: 100 bytes at 0.25 give 100 / 0.25 = 400.
    EXPECT_EQ(400u, size);
    // The download serves as the file handle too, so the later callbacks get the same object back.
    EXPECT_EQ(www, file);
    uint8_t buffer[64];
    unsigned read = 0;
    EXPECT_EQ(FMOD_OK, AudioClip::WWWRead(file, buffer, 64, &read, record));
    EXPECT_EQ(64u, read);
    EXPECT_EQ(0, std::memcmp(buffer, www->bytes.data(), 64));
    // Of the 100 bytes 64 have been read, so 36 are left. They are delivered together with the
    // end-of-file result.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::WWWRead(file, buffer, 64, &read, record));
    EXPECT_EQ(36u, read);
    EXPECT_EQ(FMOD_OK, AudioClip::WWWSeek(file, 10, record));
    // The limit is what has arrived, not the estimated size: 101 lies beyond the 100 bytes
    // present, although 400 are expected.
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::WWWSeek(file, 101, record));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, AudioClip::WWWRead(nullptr, buffer, 1, &read, record));
    EXPECT_EQ(FMOD_OK, AudioClip::WWWClose(file, record));
    // Checked after refused and short calls as well, so those paths give back their locks too.
    EXPECT_EQ(0, www->locks);
    // A progress of 0 gives no ratio: the bytes so far are the estimate.
    www->progress = 0.0f;
    ASSERT_EQ(FMOD_OK, AudioClip::WWWOpen(reinterpret_cast<const char*>(www), 0, &size, &file, &record));
    EXPECT_EQ(100u, size);
    AudioClip::WWWClose(file, record);

    // A download the kit cannot read gives no sound: the refusal names the
    // download's address (never the object's pointer), and the manager keeps
    // the kit's error for the caller.
    www->bytes.assign(64, 'x');
    // Has to follow the new content's size, since the callbacks take this count as the bytes that
    // can be read.
    www->partial = 64;
    www->progress = 1.0f;
    soundtest::MessageCapture log;
    EXPECT_EQ(nullptr, manager->CreateFMODSoundFromWWW(www, FMOD_SOUND_TYPE_WAV, FMOD_SOUND_FORMAT_PCM16, 48000, 1, true, false, nullptr));
    // The opening words are counted twice: here with the address, and below without it. One match
    // for both means that no second message was logged.
    EXPECT_EQ(1, log.Count("Error: Cannot create FMOD::Sound instance for resource http://127.0.0.1/sound.wav, ("));
    EXPECT_EQ(1, log.Count("Cannot create FMOD::Sound instance"));
    EXPECT_EQ(FMOD_ERR_FORMAT, manager->GetLastFMODErrorResult());
    EXPECT_EQ(FMOD_ErrorString(FMOD_ERR_FORMAT), manager->GetLastErrorString());
    // Comes last, after the final call that uses the download. The object is let go through
    // Release and not by delete.
    www->Release();
}

TEST_F(AudioManagerRegistryTest, AllocationBoundSoundsComeFromTheSoundLayer)
{
    const std::vector<uint8_t> wav = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(kittest::RampValues(100, 1)));
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof(info));
    // The kit uses this size to recognise the structure, so it has to be set after the zeroing.
    info.cbsize = sizeof(info);
    // A memory block has no end the kit could find by itself, so its length must be given.
    info.length = (unsigned)wav.size();
    SoundHandle::Instance* instance = nullptr;
    // With FMOD_OPENMEMORY the name argument points to the file's bytes instead of a path.
    ASSERT_EQ(FMOD_OK, manager->CreateAllocationBoundSound(reinterpret_cast<const char*>(wav.data()), FMOD_CREATESAMPLE | FMOD_OPENMEMORY,
                                                           &info, &instance, nullptr));
    ASSERT_NE(nullptr, instance);
    // The call writes into the caller's structure: the user data now points into the instance, so
    // the structure does not come back as it was passed.
    EXPECT_EQ(&instance->m_UserData, info.userdata);
    SoundHandle handle = sounds->GetHandleFromFMODSound(instance, 0, nullptr);
    EXPECT_EQ(100u, handle->GetLengthPCM());

    soundtest::MessageCapture log;
    const std::vector<uint8_t> junk(64, 'x');
    // The structure is reused with only its length changed. The instance pointer still holds the
    // earlier result, so the null check below proves that a failure resets it.
    info.length = (unsigned)junk.size();
    EXPECT_EQ(FMOD_ERR_FORMAT, manager->CreateAllocationBoundSound(reinterpret_cast<const char*>(junk.data()),
                                                                   FMOD_CREATESAMPLE | FMOD_OPENMEMORY, &info, &instance, nullptr));
    EXPECT_EQ(nullptr, instance);
    // The manager keeps the failure after the call returns, both as a code and as text.
    EXPECT_EQ(FMOD_ERR_FORMAT, manager->GetLastFMODErrorResult());
    EXPECT_EQ("Unsupported file or audio format. ", manager->GetLastErrorString());
}

TEST_F(AudioManagerRegistryTest, CurrentSpatializerIsTheDefinitionNamedInTheSettings)
{
    OrvelAudioEffectDefinition space{};
    space.size = sizeof(space);
    space.parameterSize = sizeof(OrvelAudioParameterDefinition);
    space.flags = kOrvelAudioEffectSpatializer;
    std::strcpy(space.name, "Space");
    // A copy that differs only in its flags and name, so a refusal of "Plain" can come only from
    // the missing spatializer flag.
    OrvelAudioEffectDefinition plain = space;
    plain.flags = 0;
    std::strcpy(plain.name, "Plain");
    // The ordinary effect stands first, so the search has to go past a definition that does not
    // fit.
    OrvelAudioEffectDefinition* definitions[] = {&plain, &space};
    InProcessAudioPlugin plugin = {definitions, 2};
    SetInProcessAudioPlugins(&plugin, 1);
    EXPECT_EQ(nullptr, manager->GetCurrentSpatializerDefinition());  // none named
    manager->m_SpatializerPlugin = "Space";
    AudioEffectInternalDefinition* current = manager->GetCurrentSpatializerDefinition();
    ASSERT_NE(nullptr, current);
    EXPECT_STREQ("Space", current->GetName());
    // The comparison is case-sensitive, so the lower-case spelling finds nothing.
    manager->m_SpatializerPlugin = "space";
    EXPECT_EQ(nullptr, manager->GetCurrentSpatializerDefinition());
    manager->m_SpatializerPlugin = "Plain";  // not a spatializer
    EXPECT_EQ(nullptr, manager->GetCurrentSpatializerDefinition());
    // The definitions and the plug-in are locals of this test, so the registration is withdrawn
    // before they go out of scope.
    SetInProcessAudioPlugins(nullptr, 0);
}
}

// The audio profiler's capture over the real kit: the listener alone with no
// sound, no audio system at all, a source playing a 3D clip under a mixer
// group beside a 2D one-shot, channels the sound layer did not make, and a
// kit query failing at each place the capture reads one.

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioProfiler.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/SoundSceneFixture.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <cstring>
#include <string>

namespace
{
class AudioProfilerTest : public soundtest::SoundSceneTest
{
protected:
    void TearDown() override
    {
        FMOD::KitTest::ClearForcedCallResults();
        soundtest::SoundSceneTest::TearDown();
    }
    void Capture()
    {
        AudioProfiler::CaptureFrame(infos, names);
    }
    std::string Name(int offset) const
    {
        if (offset < 0 || (size_t)offset >= names.size())
            return "<out of the table>";
        return std::string(names.data() + offset);
    }
    std::string Table() const { return std::string(names.data(), names.size()); }
    /// The record of the group or source named name, or null.
    const AudioProfilerInfo* Find(const std::string& name) const
    {
        for (const AudioProfilerInfo& info : infos)
            if (Name(info.objectNameOffset) == name)
                return &info;
        return nullptr;
    }
    size_t CountChannels() const
    {
        size_t count = 0;
        for (const AudioProfilerInfo& info : infos)
            count += (info.flags & kAudioProfilerGroup) ? 0 : 1;
        return count;
    }
    static int GroupID(FMOD::ChannelGroup* group) { return (int)(((uint32_t)(uintptr_t)group & 0x7FFFFFF0u) | 1u); }
    static int ChannelID(FMOD::Channel* channel) { return (int)(((uint32_t)(uintptr_t)channel & 0x7FFFFFF0u) | 2u); }

    /// A mono clip at 48 kHz, one second of a constant.
    AudioClip* Clip(const char* name)
    {
        const std::string path =
            WriteFile(std::string(name) + ".wav", kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(48000, 8000))));
        AudioClip* clip = NewClip(name);
        clip->m_Resource = Resource(path);
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->m_Length = 1.0f;
        return clip;
    }
    AudioSource* Source(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = NewObject(name);
        go.GetComponentTransform().SetPosition(position);
        return static_cast<AudioSource*>(AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
    }
    void Frame()
    {
        manager->Update();
        sounds->Update();
    }

    /// The scene of the tests below: a listener at (1, 0, 0); "Music Source"
    /// at (1, 0, 5) playing the 3D clip "tune" through the Music group of the
    /// mixer "SampleMixer"; "Chime" at the origin playing a 2D one-shot of the
    /// same clip; half a second mixed.
    void PlayScene()
    {
        Orvel::GameObject& ears = NewObject("Ears");
        ears.GetComponentTransform().SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        ASSERT_NE(nullptr, AddComponent(ears, AudioListener::GetClassIDStatic(), nullptr, nullptr));
        mixer = &AddTwoGroupMixer("SampleMixer", 0x100);
        clip = Clip("tune");

        music = Source("Music Source", Vector3f(1.0f, 0.0f, 5.0f));
        music->SetAudioClip(clip);
        music->m_OutputAudioMixerGroup = static_cast<AudioMixerGroup*>(mixer->m_MasterGroup->m_Children[0]);
        music->SetSpatialBlendMix(1.0f);
        music->SetMinDistance(2.0f);
        music->SetMaxDistance(40.0f);
        music->SetLoop(true);
        music->Play();

        chime = Source("Chime", Vector3f(0.0f, 0.0f, 0.0f));
        chime->SetSpatialBlendMix(0.0f);
        Frame();
        chime->PlayOneShot(*clip, 0.5f);
        Frame();
        FMOD::KitTest::Render(system, 24);  // 24 blocks of 1024 frames: 0.512 s
        Frame();

        ASSERT_NE(nullptr, music->m_Channel.Get());
        musicChannel = music->m_Channel.Get()->GetFMODChannel();
        ASSERT_NE(nullptr, musicChannel);
        ASSERT_EQ(FMOD_OK, musicChannel->getCurrentSound(&musicSound));
        ASSERT_NE(nullptr, musicSound);
        musicGroup = mixer->GetMixerMemory()->channelGroups[1];
    }

    dynamic_array<AudioProfilerInfo> infos;
    dynamic_array<char> names;
    AudioMixer* mixer = nullptr;
    AudioClip* clip = nullptr;
    AudioSource* music = nullptr;
    AudioSource* chime = nullptr;
    FMOD::Channel* musicChannel = nullptr;
    FMOD::Sound* musicSound = nullptr;
    FMOD::ChannelGroup* musicGroup = nullptr;
};

// With no sound the listener is the one record: the kit's master group under
// its own name, the manager's four groups folded into it. Whatever the arrays
// held before is gone.
TEST_F(AudioProfilerTest, WithNoSoundTheListenerIsTheOneRecord)
{
    FMOD::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    char kitName[64] = {};
    ASSERT_EQ(FMOD_OK, master->getName(kitName, sizeof(kitName)));
    EXPECT_STREQ("FMOD master group", kitName);

    infos.push_back(AudioProfilerInfo{});
    names.push_back('x');
    Capture();
    EXPECT_EQ(std::string("\0UNKNOWN\0Audio Listener\0", 24), Table());
    ASSERT_EQ(1u, infos.size());
    const AudioProfilerInfo& listener = infos[0];
    EXPECT_EQ(9, listener.objectNameOffset);
    EXPECT_EQ((uint32_t)kAudioProfilerGroup, listener.flags);
    EXPECT_EQ(0, listener.parentId);
    EXPECT_EQ(GroupID(master), listener.uniqueId);
    EXPECT_EQ(1.0f, listener.volume);
    EXPECT_EQ(1.0f, listener.frequency);  // the group's pitch
    EXPECT_EQ(0, listener.assetInstanceId);
    EXPECT_EQ(0, listener.objectInstanceId);
    EXPECT_EQ(0, listener.assetNameOffset);
    EXPECT_EQ(0u, listener.playCount);
    EXPECT_EQ(0.0f, listener.distance);
    EXPECT_EQ(0.0f, listener.minDist);
    EXPECT_EQ(0.0f, listener.duration);

    // A muted and paused master says so.
    ASSERT_EQ(FMOD_OK, master->setMute(true));
    ASSERT_EQ(FMOD_OK, master->setPaused(true));
    ASSERT_EQ(FMOD_OK, master->setVolume(0.5f));
    Capture();
    ASSERT_EQ(1u, infos.size());
    EXPECT_EQ((uint32_t)(kAudioProfilerGroup | kAudioProfilerMuted | kAudioProfilerPaused), infos[0].flags);
    EXPECT_EQ(0.5f, infos[0].volume);
    master->setMute(false);
    master->setPaused(false);
    master->setVolume(1.0f);

    AudioProfiler::CaptureContext context;
    context.infos = &infos;
    context.names = &names;
    EXPECT_EQ(0, AudioProfiler::CaptureChannelGroup(master, context, 0));
    EXPECT_EQ(0, AudioProfiler::CaptureChannelGroup(nullptr, context, 0));
}

// Without an audio system (no manager, or a manager whose system is gone) the
// capture is the two fixed names padded to 12 bytes and no record.
TEST_F(AudioProfilerTest, WithoutAnAudioSystemOnlyTheFixedNamesRemain)
{
    const std::string empty("\0UNKNOWN\0\0\0\0", 12);
    infos.push_back(AudioProfilerInfo{});
    SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
    Capture();
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    EXPECT_EQ(0u, infos.size());
    EXPECT_EQ(empty, Table());

    // The master group cannot be had: the same.
    FMOD::KitTest::ForceCallResult(system, "getMasterChannelGroup", FMOD_ERR_INVALID_HANDLE);
    infos.push_back(AudioProfilerInfo{});
    Capture();
    EXPECT_EQ(0u, infos.size());
    EXPECT_EQ(empty, Table());
}

// A source playing a 3D clip through a mixer group, and a 2D one-shot of the
// same clip: every field of both channel records, and the groups between.
TEST_F(AudioProfilerTest, ASourceUnderAMixerGroupAndATwoDOneShot)
{
    PlayScene();
    Capture();
    ASSERT_EQ(0u, names.size() % 4);

    const AudioProfilerInfo* listener = Find("Audio Listener");
    const AudioProfilerInfo* muteGroup = Find("MuteGroup");
    const AudioProfilerInfo* master = Find("Master");
    const AudioProfilerInfo* musicRecord = Find("Music");
    ASSERT_TRUE(listener && muteGroup && master && musicRecord);
    EXPECT_EQ(0, listener->parentId);
    // The mixer's groups sit below the manager's folded groups: under the listener.
    EXPECT_EQ(listener->uniqueId, muteGroup->parentId);
    EXPECT_EQ((uint32_t)(kAudioProfilerGroup | kAudioProfilerMuted), muteGroup->flags);
    EXPECT_EQ(muteGroup->uniqueId, master->parentId);
    EXPECT_EQ(master->uniqueId, musicRecord->parentId);
    EXPECT_EQ(GroupID(musicGroup), musicRecord->uniqueId);
    for (const AudioProfilerInfo& info : infos)
    {
        const std::string name = Name(info.objectNameOffset);
        if (info.flags & kAudioProfilerGroup)
        {
            EXPECT_FALSE(name == "ASrcDryGroup" || name == "ASrcWetGroup" || name.find("FX_") != std::string::npos) << name;
        }
    }
    EXPECT_EQ(6u, infos.size());  // listener, MuteGroup, Master, Music and two channels
    ASSERT_EQ(2u, CountChannels());

    // The music: below its source's dry and wet groups, reported under Music.
    const AudioProfilerInfo* tune = Find("Music Source");
    ASSERT_NE(nullptr, tune);
    EXPECT_EQ(musicRecord->uniqueId, tune->parentId);
    EXPECT_EQ(ChannelID(musicChannel), tune->uniqueId);
    EXPECT_EQ(clip->GetInstanceID(), tune->assetInstanceId);
    EXPECT_EQ(music->GetGameObject().GetInstanceID(), tune->objectInstanceId);
    EXPECT_EQ("tune", Name(tune->assetNameOffset));
    EXPECT_EQ((uint32_t)(kAudioProfilerIs3D | kAudioProfilerLoop), tune->flags);  // clips open looping; no stream, not in memory
    EXPECT_EQ(2u, tune->playCount);                                              // the main channel and the one-shot
    EXPECT_FLOAT_EQ(5.0f, tune->distance);
    EXPECT_EQ(2.0f, tune->minDist);
    EXPECT_EQ(40.0f, tune->maxDist);
    float volume = -1.0f, audibility = -1.0f, frequency = -1.0f;
    ASSERT_EQ(FMOD_OK, musicChannel->getVolume(&volume));
    ASSERT_EQ(FMOD_OK, musicChannel->getAudibility(&audibility));
    ASSERT_EQ(FMOD_OK, musicChannel->getFrequency(&frequency));
    EXPECT_EQ(volume, tune->volume);
    EXPECT_EQ(audibility, tune->audibility);
    EXPECT_EQ(48000.0f, tune->frequency);
    unsigned int ms = 0;
    ASSERT_EQ(FMOD_OK, musicChannel->getPosition(&ms, FMOD_TIMEUNIT_MS));
    EXPECT_GT(ms, 400u);
    EXPECT_FLOAT_EQ((float)ms * 0.001f, tune->time);
    EXPECT_FLOAT_EQ(1.0f, tune->duration);

    // The one-shot: 2D, so no distance; its source's name, flagged as a one-shot.
    const AudioProfilerInfo* chimeRecord = Find("Chime");
    ASSERT_NE(nullptr, chimeRecord);
    EXPECT_EQ(listener->uniqueId, chimeRecord->parentId);
    EXPECT_EQ(clip->GetInstanceID(), chimeRecord->assetInstanceId);
    EXPECT_EQ(chime->GetGameObject().GetInstanceID(), chimeRecord->objectInstanceId);
    EXPECT_EQ("tune", Name(chimeRecord->assetNameOffset));
    EXPECT_EQ((uint32_t)(kAudioProfilerOneShot | kAudioProfilerLoop), chimeRecord->flags);
    EXPECT_EQ(-1.0f, chimeRecord->distance);
    EXPECT_EQ(1000000.0f, chimeRecord->minDist);
    EXPECT_EQ(1000000.0f, chimeRecord->maxDist);
    EXPECT_EQ(2u, chimeRecord->playCount);

    // The walk's count: both channels from the top, the music from its group.
    AudioProfiler::CaptureContext context;
    dynamic_array<AudioProfilerInfo> more;
    dynamic_array<char> moreNames;
    moreNames.push_back('\0');
    context.infos = &more;
    context.names = &moreNames;
    EXPECT_EQ(2, AudioProfiler::CaptureChannelGroup(manager->GetChannelGroup_FMODMaster(), context, 0));
    more.clear();
    EXPECT_EQ(1, AudioProfiler::CaptureChannelGroup(musicGroup, context, 77));
    ASSERT_EQ(2u, more.size());
    EXPECT_EQ(77, more[0].parentId);
    EXPECT_EQ(more[0].uniqueId, more[1].parentId);
}

// Channels the sound layer did not make: without user data a channel is not
// shown; with user data of another type it is shown with "UNKNOWN" names, no
// clip and no owner, and with what the kit knows of its sound.
TEST_F(AudioProfilerTest, ChannelsOfOtherOwnersShowWhatTheKitKnows)
{
    const std::string path =
        WriteFile("plain.wav", kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(24000, 100))));
    FMOD::Sound* sound = nullptr;
    FMOD::Sound* sample = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_LOOP_BIDI | FMOD_2D, nullptr, &sound));
    ASSERT_EQ(FMOD_OK, system->createSound(path.c_str(), FMOD_CREATESAMPLE | FMOD_2D, nullptr, &sample));
    FMOD::Channel* bare = nullptr;
    FMOD::Channel* tagged = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sample, false, &bare));
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, true, &tagged));
    SoundUserDataGeneric other;
    other.m_Type = 12345;
    ASSERT_EQ(FMOD_OK, tagged->setUserData(&other));
    ASSERT_EQ(FMOD_OK, tagged->setMute(true));

    Capture();
    ASSERT_EQ(2u, infos.size());
    const AudioProfilerInfo& channel = infos[1];
    EXPECT_EQ(ChannelID(tagged), channel.uniqueId);
    EXPECT_EQ(infos[0].uniqueId, channel.parentId);
    EXPECT_EQ(1, channel.assetNameOffset);
    EXPECT_EQ(1, channel.objectNameOffset);
    EXPECT_EQ("UNKNOWN", Name(channel.objectNameOffset));
    EXPECT_EQ(0, channel.assetInstanceId);
    EXPECT_EQ(0, channel.objectInstanceId);
    EXPECT_EQ(0u, channel.playCount);
    EXPECT_EQ((uint32_t)(kAudioProfilerPaused | kAudioProfilerMuted | kAudioProfilerStream | kAudioProfilerLoop), channel.flags);
    EXPECT_FLOAT_EQ(0.5f, channel.duration);
    EXPECT_EQ(-1.0f, channel.distance);
    EXPECT_EQ(std::string("\0UNKNOWN\0Audio Listener\0", 24), Table());

    // A clip's own sound played by another owner does not name the clip.
    AudioClip* clip = Clip("borrowed");
    clip->LoadBaseSound();
    ASSERT_NE(nullptr, clip->m_Sound.GetInstance());
    FMOD::Sound* clipSound = clip->m_Sound.GetInstance()->m_Sound;
    ASSERT_NE(nullptr, clipSound);
    FMOD::Channel* borrowed = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, clipSound, false, &borrowed));
    ASSERT_EQ(FMOD_OK, borrowed->setUserData(&other));
    Capture();
    ASSERT_EQ(3u, infos.size());
    const AudioProfilerInfo& record = infos[2];
    EXPECT_EQ(ChannelID(borrowed), record.uniqueId);
    EXPECT_EQ(0, record.assetInstanceId);
    EXPECT_EQ(1, record.assetNameOffset);
    EXPECT_EQ(1, record.objectNameOffset);
    EXPECT_EQ(0u, record.playCount);
    EXPECT_FLOAT_EQ(1.0f, record.duration);
    EXPECT_EQ(std::string("\0UNKNOWN\0Audio Listener\0", 24), Table());

    borrowed->stop();
    bare->stop();
    tagged->stop();
    sound->release();
    sample->release();
}

// A kit query failing at each place the capture reads one. A group's own
// queries drop it with everything below it; a channel's state queries drop
// the channel; what it plays leaves the fields it would fill and the record
// is made.
TEST_F(AudioProfilerTest, AKitQueryFailingAtEachStep)
{
    PlayScene();
    Capture();
    const dynamic_array<AudioProfilerInfo> whole = infos;
    const AudioProfilerInfo* full = Find("Music Source");
    ASSERT_NE(nullptr, full);
    const AudioProfilerInfo tune = *full;
    ASSERT_EQ(6u, whole.size());

    FMOD::ChannelGroup* dry = music->GetDryGroup();
    ASSERT_NE(nullptr, dry);

    // Group queries: Music (shown) drops itself and the music; the source's
    // dry group (folded) drops only the music.
    struct GroupCase
    {
        bool folded;
        const char* call;
    };
    const GroupCase groupCases[] = {{false, "getName"}, {false, "getVolume"}, {false, "getPitch"}, {false, "getMute"},
                                    {false, "getPaused"}, {true, "getName"},  {true, "getPaused"}};
    for (const GroupCase& c : groupCases)
    {
        FMOD::KitTest::ForceCallResult(c.folded ? dry : musicGroup, c.call, FMOD_ERR_INVALID_HANDLE);
        Capture();
        FMOD::KitTest::ClearForcedCallResults();
        EXPECT_EQ(c.folded ? 5u : 4u, infos.size()) << c.call << (c.folded ? " on the dry group" : " on Music");
        EXPECT_EQ(nullptr, Find("Music Source")) << c.call;
        EXPECT_NE(nullptr, Find("Chime")) << c.call;
        EXPECT_EQ(c.folded, Find("Music") != nullptr) << c.call;
        EXPECT_NE(nullptr, Find("Master")) << c.call;
        EXPECT_EQ(0u, names.size() % 4);
    }
    {
        AudioProfiler::CaptureContext context;
        context.infos = &infos;
        context.names = &names;
        FMOD::KitTest::ForceCallResult(musicGroup, "getMute", FMOD_ERR_INTERNAL);
        EXPECT_EQ(0, AudioProfiler::CaptureChannelGroup(musicGroup, context, 0));
        FMOD::KitTest::ClearForcedCallResults();
    }

    // The channel's state: any failure and the channel is not shown.
    const char* const stateCalls[] = {"getMode", "get3DPanLevel", "get3DAttributes", "get3DMinMaxDistance", "getVolume", "getAudibility",
                                      "isPlaying", "getPaused", "isVirtual", "getMute", "getUserData"};
    for (const char* call : stateCalls)
    {
        FMOD::KitTest::ForceCallResult(musicChannel, call, FMOD_ERR_INVALID_HANDLE);
        Capture();
        FMOD::KitTest::ClearForcedCallResults();
        EXPECT_EQ(5u, infos.size()) << call;
        EXPECT_EQ(nullptr, Find("Music Source")) << call;
        EXPECT_NE(nullptr, Find("Music")) << call;
        EXPECT_NE(nullptr, Find("Chime")) << call;
    }

    // What it plays: the fields stay as they start, the record is made.
    struct PlaybackCase
    {
        bool onSound;
        const char* call;
        float time, frequency, duration;
        bool hasClip;
        uint32_t flags;
    };
    const uint32_t threeD = kAudioProfilerIs3D;
    const uint32_t all = threeD | kAudioProfilerLoop;
    const PlaybackCase playbackCases[] = {
        {false, "getPosition", 0.0f, tune.frequency, tune.duration, true, all},
        {false, "getFrequency", tune.time, 0.0f, tune.duration, true, all},
        {false, "getCurrentSound", tune.time, tune.frequency, 0.0f, false, threeD},
        {true, "getMode", tune.time, tune.frequency, tune.duration, true, threeD},
        {true, "getUserData", tune.time, tune.frequency, tune.duration, false, all},
        {true, "getLength", tune.time, tune.frequency, 0.0f, true, all},
    };
    for (const PlaybackCase& c : playbackCases)
    {
        FMOD::KitTest::ForceCallResult(c.onSound ? (const void*)musicSound : (const void*)musicChannel, c.call, FMOD_ERR_NOTREADY);
        Capture();
        FMOD::KitTest::ClearForcedCallResults();
        ASSERT_EQ(6u, infos.size()) << c.call;
        const AudioProfilerInfo* record = Find("Music Source");
        ASSERT_NE(nullptr, record) << c.call;
        EXPECT_FLOAT_EQ(c.time, record->time) << c.call;
        EXPECT_EQ(c.frequency, record->frequency) << c.call;
        EXPECT_FLOAT_EQ(c.duration, record->duration) << c.call;
        EXPECT_EQ(c.flags, record->flags) << c.call;
        EXPECT_EQ(c.hasClip ? tune.assetInstanceId : 0, record->assetInstanceId) << c.call;
        EXPECT_EQ(c.hasClip ? "tune" : "UNKNOWN", Name(record->assetNameOffset)) << c.call;
        EXPECT_EQ(c.hasClip ? 2u : 0u, record->playCount) << c.call;
        // The owner does not depend on the sound.
        EXPECT_EQ(tune.objectInstanceId, record->objectInstanceId) << c.call;
        EXPECT_EQ(tune.distance, record->distance) << c.call;
    }

    // The listener cannot be read: distances are measured from the origin.
    FMOD::KitTest::ForceCallResult(system, "get3DListenerAttributes", FMOD_ERR_INTERNAL);
    Capture();
    FMOD::KitTest::ClearForcedCallResults();
    ASSERT_NE(nullptr, Find("Music Source"));
    EXPECT_FLOAT_EQ(std::sqrt(26.0f), Find("Music Source")->distance);

    // Once the faults are gone the capture is whole again.
    Capture();
    ASSERT_EQ(whole.size(), infos.size());
    for (size_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&whole[i], &infos[i], sizeof(AudioProfilerInfo))) << i;
}
}

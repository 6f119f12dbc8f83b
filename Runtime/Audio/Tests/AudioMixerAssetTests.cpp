// The mixer asset over its runtime: start snapshot, routing between mixers
// and its refusals, exposed values and snapshots by name, audio disabled,
// clean-up of dependent mixers and the stored form without a constant.

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Audio/Tests/SoundSceneFixture.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace audio::mixer;

namespace
{
// Adds what these tests share to the scene fixture: a measured peak, a ready mixer, and lookups of
// a group and of a channel group's parent.
class MixerAssetRuntimeTest : public soundtest::SoundSceneTest
{
protected:
    /// The largest magnitude of the next blocks rendered.
    float RenderPeak(unsigned blocks)
    {
        // Tests also call this and drop the result, to let blocks pass before the ones they
        // measure.
        std::vector<float> samples;
        FMOD::KitTest::Render(system, blocks);
        FMOD::KitTest::TakeCapture(system, &samples);
        float peak = 0.0f;
        for (float sample : samples)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }
    /// The two-group mixer (TwoGroupMixer.h), awake.
    AudioMixer* NewMixer(const char* name, uint32_t base) { return &AddTwoGroupMixer(name, base); }
    // A negative child stands for the master group itself. Other values index the master's direct
    // children unchecked; in the two-group mixer 0 is Music.
    AudioMixerGroup* Group(AudioMixer& mixer, int child)
    {
        AudioMixerGroup* master = mixer.m_MasterGroup;
        return child < 0 ? master : static_cast<AudioMixerGroup*>(master->m_Children[child]);
    }
    // Stays null when FMOD reports no parent.
    static FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        group->getParentGroup(&parent);
        return parent;
    }
};

TEST_F(MixerAssetRuntimeTest, StartSnapshotRoutingAndItsRefusals)
{
    // The second argument offsets the first word of the group GUIDs, which keeps the three mixers'
    // groups apart: Master is base + 1 and Music base + 2.
    AudioMixer* a = NewMixer("A", 0);
    AudioMixer* b = NewMixer("B", 10);
    AudioMixer* c = NewMixer("C", 20);

    // An unresolvable start snapshot becomes the first entry.
    a->m_StartSnapshot = PPtr<AudioMixerSnapshot>();
    a->CheckConsistency();
    EXPECT_EQ(a->m_Snapshots[0], a->m_StartSnapshot);

    // Null output: "FX_UseVol".
    ASSERT_TRUE(a->EnsureValidRuntime());
    a->SetupGroups();
    EXPECT_EQ(manager->GetChannelGroup_FX_UseVolume(), Parent(a->GetMixerMemory()->channelGroups[0]));

    // A into B's Music, B into C's Music: the master channel groups follow.
    a->SetOutputAudioMixerGroup(Group(*b, 0));
    b->SetOutputAudioMixerGroup(Group(*c, 0));
    // 12 is B's base 10 plus 2, so this is B's Music group. Routing B onwards into C must not
    // disturb the parent A already has.
    EXPECT_EQ(b->GetFMODChannelGroup(OrvelGUID(12, 0, 0, 0)), Parent(a->GetMixerMemory()->channelGroups[0]));

    // C into A's group would loop: refused, the old output stays.
    soundtest::MessageCapture log;
    // A already flows into B and B into C, so this step would close A -> B -> C -> A.
    c->SetOutputAudioMixerGroup(Group(*a, -1));
    EXPECT_EQ(1, log.Count("Cannot set Output Mixer for AudioMixer: C, creates curcular routing."));
    // C never had an output before, so the one it keeps is null.
    EXPECT_EQ(nullptr, static_cast<AudioMixerGroup*>(c->m_OutputGroup));

    // A chain that loops without reaching the mixer asked about ends false.
    c->m_OutputGroup = Group(*b, -1);  // B -> C -> B
    // The direct write to m_OutputGroup passes by the check in SetOutputAudioMixerGroup, which is
    // how a loop can exist here. The search from B's Music has to end by itself, since it never
    // meets Other.
    AudioMixer* other = NewMixer("Other", 30);
    EXPECT_FALSE(AudioMixer::CheckForCyclicReferences(other, Group(*b, 0)));
    // C's output leads into B, the mixer asked about, so the same loop gives true here. A null
    // mixer gives false.
    EXPECT_TRUE(AudioMixer::CheckForCyclicReferences(b, Group(*c, 0)));
    EXPECT_FALSE(AudioMixer::CheckForCyclicReferences(nullptr, Group(*c, 0)));
}

TEST_F(MixerAssetRuntimeTest, ExposedValuesAndSnapshotsByName)
{
    AudioMixer* mixer = NewMixer("SampleMixer", 0);
    // Starts at a number the mixer would not return, so the 0 below shows that GetFloat wrote it.
    float value = 5.0f;
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", &value));
    EXPECT_EQ(0.0f, value);  // the snapshot's value, not overridden
    soundtest::MessageCapture log;
    EXPECT_FALSE(mixer->SetFloat("Nothing", 1.0f));
    const soundtest::MessageCapture::Message warning = log.Find("Exposed name does not exist: Nothing");
    // The warning carries the mixer's own instance ID, which ties the message to the asset that
    // was asked.
    EXPECT_EQ(mixer->GetInstanceID(), warning.instanceID);
    EXPECT_EQ(kLogModeWarning, warning.mode);

    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -20.0f));
    mixer->Update(0.02f);
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", &value));
    EXPECT_EQ(-20.0f, value);
    // Clearing hands MusicVolume back to the snapshots. With the override still in place, the read
    // after the transition would not show Muffled's value.
    EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));

    PPtr<AudioMixerSnapshot> muffled = mixer->FindSnapshotFromName("Muffled");
    ASSERT_NE(nullptr, static_cast<AudioMixerSnapshot*>(muffled));
    mixer->TransitionToSnapshot(muffled, 0.5f);
    // 25 steps of 0.02 s make up the 0.5 s of the transition. The tolerance below allows for the
    // rounding of the summed steps.
    for (int i = 0; i < 25; ++i)
        mixer->Update(0.02f);
    ASSERT_TRUE(mixer->GetFloat("MusicVolume", &value));
    EXPECT_NEAR(-10.0f, value, 1e-4f);

    // This snapshot belongs to no mixer. GetSnapshotIndex answers 0 for it, which is also a valid
    // index, so only the logged message tells the two cases apart.
    AudioMixerSnapshot* stranger = static_cast<AudioMixerSnapshot*>(Produce(AudioMixerSnapshot::GetClassIDStatic()));
    stranger->SetName("Elsewhere");
    EXPECT_EQ(0, mixer->GetSnapshotIndex(*stranger));
    EXPECT_EQ(1, log.Count("Snapshot name does not exist: Elsewhere"));
    EXPECT_EQ("/Master/Music", mixer->GetGroupPathFromGUID(OrvelGUID(2, 0, 0, 0)));
    dynamic_array<PPtr<AudioMixerGroup>> found(kMemTempAlloc);
    // "Mus" occurs in "/Master/Music" but not in the master's own name, hence a single match.
    mixer->FindGroupsWithPartialPath("Mus", found);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(Group(*mixer, 0), static_cast<AudioMixerGroup*>(found[0]));
}

TEST_F(MixerAssetRuntimeTest, WithAudioDisabledEveryRequestAnswersNothing)
{
    AudioMixer* mixer = NewMixer("Quiet", 0);
    manager->m_DisableAudio = true;
    soundtest::MessageCapture log;
    // A refused GetFloat must leave the caller's variable alone, so the 3 has to survive to the
    // end.
    float value = 3.0f;
    EXPECT_FALSE(mixer->EnsureValidRuntime());
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", 1.0f));
    EXPECT_FALSE(mixer->ClearFloat("MusicVolume"));
    EXPECT_FALSE(mixer->GetFloat("MusicVolume", &value));
    EXPECT_EQ(nullptr, mixer->GetFMODChannelGroup(OrvelGUID(1, 0, 0, 0)));
    // A mixer without runtime memory counts as suspended.
    EXPECT_TRUE(mixer->IsSuspended());
    mixer->Update(0.02f);
    mixer->SetupGroups();
    mixer->ResumeProcessing();
    EXPECT_EQ(3.0f, value);
    EXPECT_EQ(nullptr, mixer->GetMixerMemory());
    EXPECT_TRUE(log.messages.empty());
    // The checks above are all EXPECTs, so a failure among them does not skip this reset.
    manager->m_DisableAudio = false;
}

TEST_F(MixerAssetRuntimeTest, DestroyingAMixerLeavesThoseRoutedIntoItUninitialized)
{
    AudioMixer* target = NewMixer("Target", 0);
    AudioMixer* routed = NewMixer("Routed", 10);
    routed->SetOutputAudioMixerGroup(Group(*target, 0));
    // Makes sure there is memory to lose; otherwise the null checks below would pass without
    // showing anything.
    ASSERT_NE(nullptr, routed->GetMixerMemory());
    // Only the target is cleaned up. The routed mixer's master channel group hangs below the
    // target's Music group, so it has to give up its runtime and its constant too.
    target->MainThreadCleanup();
    EXPECT_EQ(nullptr, routed->GetMixerMemory());
    EXPECT_EQ(nullptr, routed->GetMixerConstant());
    soundtest::MessageCapture log;
    float value = 0.0f;
    // With audio enabled a mixer without a runtime logs an error message, whereas with audio
    // disabled the same call fails silently.
    EXPECT_FALSE(routed->GetFloat("MusicVolume", &value));
    EXPECT_EQ(1, log.Count("Mixer is not initialized"));
}

TEST_F(MixerAssetRuntimeTest, WrittenWithoutAConstantStoresAZeroedOne)
{
    // Produced directly and not through NewMixer, so it never receives a constant.
    AudioMixer* mixer = static_cast<AudioMixer*>(Produce(AudioMixer::GetClassIDStatic()));
    mixer->SetName("Empty");
    soundtest::MessageCapture log;
    dynamic_array<uint8_t> bytes = WriteStreamed(*mixer);
    EXPECT_EQ(1, log.Count("Unable to generate valid runtime data for serialization of AudioMixer: Empty."));
    AudioMixer* copy = static_cast<AudioMixer*>(Produce(AudioMixer::GetClassIDStatic()));
    // Equal sizes show that the zeroed constant is stored completely and the reader stays in step
    // with the fields around it.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    ASSERT_NE(nullptr, copy->GetMixerConstant());
    EXPECT_EQ(0u, copy->GetMixerConstant()->numGroups);
    EXPECT_FALSE(copy->EnsureValidRuntime());  // nothing to build from
    EXPECT_EQ(-80.0f, copy->m_SuspendThreshold);
    EXPECT_TRUE(copy->m_EnableSuspend);
    m_Mixers.push_back(copy);
}

TEST_F(MixerAssetRuntimeTest, ASourceIntoAGroupIsMixedAtTheGroupsVolume)
{
    AudioMixer* mixer = NewMixer("SampleMixer", 0);
    Orvel::GameObject& go = NewObject("Music Source");
    AudioSource* source = static_cast<AudioSource*>(AddComponent(go, AudioSource::GetClassIDStatic(), nullptr, nullptr));
    ASSERT_NE(nullptr, source);
    // One second at 48000 Hz. Each sample is 16384 / 32768 = 0.5, a constant signal, so the peak
    // of any block depends on the gain and not on a waveform's phase.
    const unsigned frames = 48000;
    const std::string path = WriteFile("half.wav", kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(frames, 16384))));
    AudioClip* clip = NewClip("half");
    clip->m_Resource = Resource(path);
    // These fields are set by hand and must agree with the file written above: 48000 frames /
    // 48000 Hz = 1 s.
    clip->m_Channels = 1;
    clip->m_Frequency = 48000;
    clip->m_Length = 1.0f;
    source->SetAudioClip(clip);
    source->m_OutputAudioMixerGroup = Group(*mixer, 0);
    // The clip lasts only a second; looping keeps the signal present through all the measurements.
    source->SetLoop(true);
    source->Play();
    manager->Update();
    sounds->Update();
    ASSERT_FALSE(mixer->IsSuspended());
    RenderPeak(2);
    const float open = RenderPeak(2);
    // Guards the division below and proves that the source is audible at all.
    ASSERT_GT(open, 0.1f);

    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -10.0f));
    manager->Update();
    RenderPeak(1);  // the fader's ramp
    // Dividing by the open peak cancels every other constant gain on the way. 0.31684 is the
    // approximated gain for -10 dB; the exact 0.31623 would miss the tolerance.
    EXPECT_NEAR(0.31684f, RenderPeak(2) / open, 1e-4f);

    ASSERT_TRUE(mixer->SetFloat("MusicVolume", -80.0f));
    manager->Update();
    RenderPeak(1);
    // Exactly silent: -80 dB is treated as zero gain, not as the 0.0001 that the formula gives.
    EXPECT_EQ(0.0f, RenderPeak(2));

    // Stopped, the mixer waits for one second of processed audio (and its
    // level to fall below -80 dB) before it suspends.
    ASSERT_TRUE(mixer->ClearFloat("MusicVolume"));
    manager->Update();
    RenderPeak(2);
    source->Stop(true);
    // The limit of 400 ends the loop should the mixer never suspend, so the test fails and does
    // not hang.
    int blocks = 0;
    // Each manager update mixes one block on this output.
    while (!mixer->IsSuspended() && blocks < 400)
    {
        manager->Update();
        sounds->Update();
        ++blocks;
    }
    EXPECT_TRUE(mixer->IsSuspended());
    // The second of samples was re-armed before the last three blocks played.
    unsigned int length = 0;
    ASSERT_EQ(FMOD_OK, system->getDSPBufferSize(&length, nullptr));
    ASSERT_GT(length, 0u);
    // For a block of 1024 frames the bound is (48000 - 3072) / 1024, or 43 whole blocks.
    EXPECT_GE(blocks, (int)((48000 - 3 * length) / length));
    EXPECT_LT(blocks, 400);

    // Playing again wakes it.
    source->Play();
    manager->Update();
    EXPECT_FALSE(mixer->IsSuspended());
    source->Stop(true);
}

TEST_F(MixerAssetRuntimeTest, SoloRoutesTheOtherGroupsToTheMutedGroup)
{
    AudioMixer* mixer = NewMixer("Solo", 0);
    // The flag goes into the constant before EnsureValidRuntime, and the groupMuted entries
    // checked below reflect it.
    mixer->GetMixerConstant()->groups[1].solo = true;  // Music
    ASSERT_TRUE(mixer->EnsureValidRuntime());
    AudioMixerMemory* memory = mixer->GetMixerMemory();
    EXPECT_EQ(1, memory->groupMuted[0]);
    EXPECT_EQ(0, memory->groupMuted[1]);
    // Sources of the master go to "MuteGroup"; Music's signal still flows through the master.
    EXPECT_EQ(memory->muteGroup, mixer->GetFMODChannelGroup(OrvelGUID(1, 0, 0, 0)));
    EXPECT_EQ(memory->channelGroups[1], mixer->GetFMODChannelGroup(OrvelGUID(2, 0, 0, 0)));
    // Only the lookup for sources is redirected. The channel groups keep their hierarchy, or Music
    // would fall silent along with the master.
    EXPECT_EQ(memory->channelGroups[0], Parent(memory->channelGroups[1]));
    EXPECT_EQ(manager->GetChannelGroup_FX_UseVolume(), Parent(memory->channelGroups[0]));

    // Without solo, a muted group mutes its children.
    AudioMixer* muted = NewMixer("Muted", 10);
    // The flag is set on the master (0) and checked on Music (1).
    muted->GetMixerConstant()->groups[0].mute = true;
    ASSERT_TRUE(muted->EnsureValidRuntime());
    EXPECT_EQ(1, muted->GetMixerMemory()->groupMuted[1]);
}
}

/*
 * Drives channels and channel groups through the public FMOD calls and checks the mixed samples,
 * handle states and end reports that follow. A test starts the system with Init, plays ramp units
 * with PlayRamp, advances the mixer with Render, and reads the returned interleaved stereo floats,
 * where a block is 1024 frames. Since the ramp's value tells how many frames a unit has produced,
 * sample values show exactly when a channel started, paused or resumed. Ends go through RecordEnd
 * into a shared list that is emptied before each test, and they arrive on update, stop or close,
 * not during Render.
 */
#include "Platform/FMOD/Tests/KitFixture.h"

#include <pthread.h>

#include <vector>

using kittest::KitFixture;
using kittest::Ramp;

namespace
{
// One call of the end callback, kept so that a test can check it after the FMOD call that caused
// it has returned.
struct EndRecord
{
    FMOD_CHANNEL* channel;
    FMOD_CHANNEL_CALLBACKTYPE type;
    // Compared with the test's own thread to prove that the callback did not run on a mixer
    // thread.
    pthread_t thread;
    void* userData;
};
// Filled by RecordEnd in call order, so indexes also show the order of reports. It has no lock,
// which relies on callbacks arriving on the thread that reads it.
std::vector<EndRecord> g_Ends;

// Reads the user data through the handle during the callback, because the handle is invalid once
// the end has been reported. It uses EXPECT, as the ASSERT macros return without a value and so
// need a void function.
FMOD_RESULT RecordEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    void* userData = nullptr;
    // The handle is still valid inside the callback.
    EXPECT_EQ(FMOD_OK, reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&userData));
    g_Ends.push_back({channel, type, pthread_self(), userData});
    return FMOD_OK;
}

// Index of the first frame whose left sample is not zero, or -1.
long FirstSounding(const std::vector<float>& samples)
{
    // Steps over left and right pairs, so sample index 3000 is frame 1500.
    for (size_t i = 0; i < samples.size(); i += 2)
        if (samples[i] != 0.0f)
            return (long)(i / 2);
    return -1;
}

// Index of the last frame whose left sample is not zero, or -1. Together with FirstSounding it
// bounds the audible part of a render.
long LastSounding(const std::vector<float>& samples)
{
    // Counts down with i one pair past the frame looked at, which keeps the unsigned index from
    // wrapping below zero. With 2048 samples the first look is at samples[2046], frame 1023.
    for (size_t i = samples.size(); i >= 2; i -= 2)
        if (samples[i - 2] != 0.0f)
            return (long)(i / 2 - 1);
    return -1;
}

struct KitChannels : KitFixture
{
    void SetUp() override
    {
        KitFixture::SetUp();
        // The list outlives a fixture, so reports from an earlier test would otherwise upset the
        // counts here.
        g_Ends.clear();
    }
    // Sets a delay at an absolute DSP clock, not at a distance from now; callers add Clock()
    // themselves.
    void SetDelay(FMOD::Channel* channel, FMOD_DELAYTYPE type, uint64_t clock)
    {
        // FMOD takes the 64-bit clock as two 32-bit halves, high half first. Clock 2524 goes in as
        // 0 and 2524.
        ASSERT_EQ(FMOD_OK, channel->setDelay(type, (unsigned)(clock >> 32), (unsigned)clock));
    }
};
}

TEST_F(KitChannels, DelaysLandOnTheExactFrame)
{
    Init();
    // Moves the clock off zero, so that a delay wrongly taken as relative to now would land on
    // another frame.
    Render(1);
    const uint64_t clock = Clock();
    ASSERT_EQ(1024u, clock);

    Ramp startRamp;
    // Starts paused, so that no frame can be mixed before the start delay is in place.
    FMOD::Channel* start = PlayRamp(&startRamp, true);
    SetDelay(start, FMOD_DELAYTYPE_DSPCLOCK_START, clock + 1500);
    // The high half begins at 1 so that the 0 expected below must have been written by getDelay.
    unsigned hi = 1, lo = 0;
    ASSERT_EQ(FMOD_OK, start->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo));
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(clock + 1500, lo);
    ASSERT_EQ(FMOD_OK, start->setPaused(false));
    // Three blocks are 3072 frames from clock 1024, so a start at 2524 falls inside the second
    // block, at frame 1500, and not on a block edge.
    std::vector<float> samples = Render(3);
    EXPECT_EQ(1500, FirstSounding(samples));
    EXPECT_EQ(1.0f, samples[1500 * 2]);  // the unit starts producing at that frame
    // Silences this ramp, as its samples would add to those of the next channel.
    ASSERT_EQ(FMOD_OK, start->stop());

    const uint64_t now = Clock();
    Ramp endRamp;
    FMOD::Channel* end = PlayRamp(&endRamp);
    // The end clock is exclusive: frames 0 to 1499 sound and frame 1500 is silent.
    SetDelay(end, FMOD_DELAYTYPE_DSPCLOCK_END, now + 1500);
    samples = Render(3);
    EXPECT_EQ(0, FirstSounding(samples));
    EXPECT_EQ(1499, LastSounding(samples));
    bool playing = true;
    // An ended channel still answers with a valid handle until update retires it; only then does
    // the same call give FMOD_ERR_INVALID_HANDLE.
    ASSERT_EQ(FMOD_OK, end->isPlaying(&playing));
    EXPECT_FALSE(playing);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, end->isPlaying(&playing));

    const uint64_t later = Clock();
    Ramp pauseRamp;
    FMOD::Channel* pause = PlayRamp(&pauseRamp);
    // Frames 0 to 699 play, carrying the values 1 to 700, and then the channel pauses itself.
    SetDelay(pause, FMOD_DELAYTYPE_DSPCLOCK_PAUSE, later + 700);
    samples = Render(2);
    EXPECT_EQ(699, LastSounding(samples));
    bool paused = false;
    ASSERT_EQ(FMOD_OK, pause->getPaused(&paused));
    EXPECT_TRUE(paused);
    // The unit is not read while paused, so the silent rest of the two blocks uses up no ramp
    // values and the next one is 701.
    ASSERT_EQ(FMOD_OK, pause->setPaused(false));
    samples = Render(1);
    EXPECT_EQ(701.0f, samples[0]);  // resumes where it paused

    // A start already past begins at once.
    Ramp pastRamp;
    FMOD::Channel* past = PlayRamp(&pastRamp, true);
    SetDelay(past, FMOD_DELAYTYPE_DSPCLOCK_START, 5);
    // Stopped before the next render so that samples[0] holds the new ramp alone.
    ASSERT_EQ(FMOD_OK, pause->stop());
    ASSERT_EQ(FMOD_OK, past->setPaused(false));
    samples = Render(1);
    EXPECT_EQ(1.0f, samples[0]);
    // FMOD_DELAYTYPE_MAX is the count of delay types, the first value out of range.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, past->setDelay(FMOD_DELAYTYPE_MAX, 0, 0));
}

TEST_F(KitChannels, EndsAreReportedOnceOnTheCallingThread)
{
    Init();
    Ramp ramp;
    FMOD::Channel* ending = PlayRamp(&ramp);
    int tag = 1;
    ASSERT_EQ(FMOD_OK, ending->setUserData(&tag));
    ASSERT_EQ(FMOD_OK, ending->setCallback(RecordEnd));
    // The clock of a fresh system starts at 0, so 100 falls within the first block.
    SetDelay(ending, FMOD_DELAYTYPE_DSPCLOCK_END, 100);
    Render(1);
    EXPECT_TRUE(g_Ends.empty());  // never from the mixer
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(1u, g_Ends.size());
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(ending), g_Ends[0].channel);
    EXPECT_EQ(FMOD_CHANNEL_CALLBACKTYPE_END, g_Ends[0].type);
    EXPECT_TRUE(pthread_equal(pthread_self(), g_Ends[0].thread));
    EXPECT_EQ(&tag, g_Ends[0].userData);
    // A second update must not report the same end again.
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1u, g_Ends.size());

    // stop reports before it returns, also for a channel that ended but was not reported yet.
    FMOD::Channel* stopped = PlayRamp(&ramp);
    ASSERT_EQ(FMOD_OK, stopped->setCallback(RecordEnd));
    ASSERT_EQ(FMOD_OK, stopped->stop());
    // No update has run since stop, so the report must have come from within stop itself.
    ASSERT_EQ(2u, g_Ends.size());
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(stopped), g_Ends[1].channel);
    bool playing;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, stopped->isPlaying(&playing));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, stopped->stop());

    FMOD::Channel* endedUnreported = PlayRamp(&ramp);
    ASSERT_EQ(FMOD_OK, endedUnreported->setCallback(RecordEnd));
    // Ends within the next block, but no update follows before stop, which leaves the report
    // pending for stop to deliver.
    SetDelay(endedUnreported, FMOD_DELAYTYPE_DSPCLOCK_END, Clock() + 10);
    Render(1);
    ASSERT_EQ(FMOD_OK, endedUnreported->stop());
    EXPECT_EQ(3u, g_Ends.size());
    // The report given by stop also settles the pending one; update must not add a fourth.
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(3u, g_Ends.size());

    // Channels still playing at close end with a report too.
    FMOD::Channel* open = PlayRamp(&ramp);
    ASSERT_EQ(FMOD_OK, open->setCallback(RecordEnd));
    // close makes the report without any update, and afterwards the handle is refused like that of
    // a stopped channel.
    ASSERT_EQ(FMOD_OK, system->close());
    EXPECT_EQ(4u, g_Ends.size());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, open->isPlaying(&playing));
}

TEST_F(KitChannels, EndsAreFoundInEverySlotWhateverWasFreedBefore)
{
    Init(8);
    Ramp ramp;
    // Slots 0 to 4; the first three are freed again, and slot 0 is taken anew.
    FMOD::Channel* channels[5];
    for (FMOD::Channel*& channel : channels)
    {
        channel = PlayRamp(&ramp);
        ASSERT_EQ(FMOD_OK, channel->setCallback(RecordEnd));
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(FMOD_OK, channels[i]->stop());
    // Drops the three reports made by the stops above, so that the indexes below count from zero.
    g_Ends.clear();
    FMOD::Channel* reused = PlayRamp(&ramp);
    ASSERT_EQ(FMOD_OK, reused->setCallback(RecordEnd));
    int playing = 0;
    // Two of the first five channels are left, in slots 3 and 4, plus the new one in slot 0.
    ASSERT_EQ(FMOD_OK, system->getChannelsPlaying(&playing));
    EXPECT_EQ(3, playing);

    // The last slot in use ends first, then the other two together: slot order.
    SetDelay(channels[4], FMOD_DELAYTYPE_DSPCLOCK_END, Clock() + 10);
    Render(1);
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(1u, g_Ends.size());
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(channels[4]), g_Ends[0].channel);
    // The delay for slot 3 is set before that for slot 0, yet slot 0 must be reported first, so
    // the order cannot come from the order of the calls.
    SetDelay(channels[3], FMOD_DELAYTYPE_DSPCLOCK_END, Clock() + 10);
    SetDelay(reused, FMOD_DELAYTYPE_DSPCLOCK_END, Clock() + 10);
    Render(1);
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(3u, g_Ends.size());
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(reused), g_Ends[1].channel);
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(channels[3]), g_Ends[2].channel);
    ASSERT_EQ(FMOD_OK, system->getChannelsPlaying(&playing));
    EXPECT_EQ(0, playing);

    // A system initialised again starts with no channel in use; ends are still found.
    ASSERT_EQ(FMOD_OK, system->close());
    // The second run has a smaller pool than the first, so slot records left from the pool of
    // eight would show up here.
    Init(4);
    g_Ends.clear();
    FMOD::Channel* again = PlayRamp(&ramp);
    ASSERT_EQ(FMOD_OK, again->setCallback(RecordEnd));
    SetDelay(again, FMOD_DELAYTYPE_DSPCLOCK_END, Clock() + 10);
    Render(1);
    ASSERT_EQ(FMOD_OK, system->update());
    ASSERT_EQ(1u, g_Ends.size());
    EXPECT_EQ(reinterpret_cast<FMOD_CHANNEL*>(again), g_Ends[0].channel);
}

TEST_F(KitChannels, PrioritiesChooseTheVirtualChannels)
{
    // Set before Init. Only two channels can be mixed, so one of the three below has to be
    // virtual.
    ASSERT_EQ(FMOD_OK, system->setSoftwareChannels(2));
    Init();
    Ramp ramps[3];
    // A lower number is more important: of 30, 10 and 20 the channel at 30 loses its place.
    const int priorities[3] = {30, 10, 20};
    FMOD::Channel* channels[3];
    for (int i = 0; i < 3; ++i)
    {
        channels[i] = PlayRamp(&ramps[i]);
        ASSERT_EQ(FMOD_OK, channels[i]->setPriority(priorities[i]));
    }
    bool isVirtual[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(FMOD_OK, channels[i]->isVirtual(&isVirtual[i]));
    EXPECT_TRUE(isVirtual[0]);
    EXPECT_FALSE(isVirtual[1]);
    EXPECT_FALSE(isVirtual[2]);
    // A virtual channel advances without being heard.
    std::vector<float> samples = Render(1);
    // Each ramp begins at 1, so two heard channels add up to 2; a third would make 3.
    EXPECT_EQ(2.0f, samples[0]);  // two ramps at 1
    unsigned position = 0;
    // The position has moved a full block although the channel was not in the mix, so it could
    // come back at the right place.
    ASSERT_EQ(FMOD_OK, channels[0]->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(1024u, position);
    // Equal priorities: the more audible channel is mixed.
    ASSERT_EQ(FMOD_OK, channels[0]->setPriority(10));
    ASSERT_EQ(FMOD_OK, channels[2]->setPriority(10));
    // All three now have priority 10, which leaves volume to decide: 0.1 against 1 makes this
    // channel the virtual one.
    ASSERT_EQ(FMOD_OK, channels[1]->setVolume(0.1f));
    ASSERT_EQ(FMOD_OK, channels[0]->setPriority(10));
    ASSERT_EQ(FMOD_OK, channels[1]->isVirtual(&isVirtual[1]));
    EXPECT_TRUE(isVirtual[1]);
    // 256 is the highest priority accepted, as the next test sets it.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channels[0]->setPriority(257));
}

// With every slot in use, playDSP fails and leaves the playing channels alone, whatever their
// priority.
TEST_F(KitChannels, FullPoolRefusesWithoutStealing)
{
    Init(2);
    Ramp ramp;
    FMOD::Channel* a = PlayRamp(&ramp);
    FMOD::Channel* b = PlayRamp(&ramp);
    // The least important priority there is, which makes this channel the likeliest one to be
    // stolen.
    ASSERT_EQ(FMOD_OK, a->setPriority(256));
    FMOD::DSP* dsp = MakeDSP(kittest::RampRead, &ramp);
    FMOD::Channel* c = nullptr;
    EXPECT_EQ(FMOD_ERR_CHANNEL_ALLOC, system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &c));
    bool playing = false;
    ASSERT_EQ(FMOD_OK, a->isPlaying(&playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(FMOD_OK, b->isPlaying(&playing));
    EXPECT_TRUE(playing);
    // The pool is still full, yet the answer is the parameter error: arguments are checked before
    // a free slot is looked for.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->playDSP(FMOD_CHANNEL_FREE, dsp, false, nullptr));
    // An explicit channel index must lie within the pool; with two channels only 0 and 1 exist.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->playDSP(3, dsp, false, &c));
}

TEST_F(KitChannels, ChannelPropertiesAndPan)
{
    Init();
    Ramp ramp;
    // Without a step the unit gives 1 in every frame, so each sample read below is the gain
    // itself.
    ramp.step = 0.0f;
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = PlayRamp(&ramp, false, &dsp);
    // A pointer that is not null, so that the null expected below must have been written by the
    // call. A channel playing a unit has no sound.
    FMOD::Sound* sound = reinterpret_cast<FMOD::Sound*>(1);
    ASSERT_EQ(FMOD_OK, channel->getCurrentSound(&sound));
    EXPECT_EQ(nullptr, sound);
    FMOD::DSP* current = nullptr;
    ASSERT_EQ(FMOD_OK, channel->getCurrentDSP(&current));
    EXPECT_EQ(dsp, current);
    float frequency = 0;
    ASSERT_EQ(FMOD_OK, channel->getFrequency(&frequency));
    EXPECT_EQ(48000.0f, frequency);
    ASSERT_EQ(FMOD_OK, channel->setMode(FMOD_LOOP_NORMAL | FMOD_3D));
    FMOD_MODE mode = 0;
    ASSERT_EQ(FMOD_OK, channel->getMode(&mode));
    // Only the loop bits are compared, as the mode set also carries FMOD_3D.
    EXPECT_EQ(FMOD_LOOP_NORMAL, mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL));

    // Pan lowers the far side and leaves the near side at full level: left is min(1, 1 - pan) and
    // right is min(1, 1 + pan). A pan of -0.25 gives 1 and 0.75, and the centre gives 1 on both
    // sides.
    const struct
    {
        float pan, left, right;
    } pans[] = {{0.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 1.0f}, {-0.25f, 1.0f, 0.75f}};
    for (const auto& p : pans)
    {
        ASSERT_EQ(FMOD_OK, channel->setPan(p.pan));
        std::vector<float> samples = Render(1);
        // The first frame after setPan already has the new gains, so there is no fade from the
        // previous pan.
        EXPECT_FLOAT_EQ(p.left, samples[0]) << p.pan;
        EXPECT_FLOAT_EQ(p.right, samples[1]) << p.pan;
    }
    ASSERT_EQ(FMOD_OK, channel->setPan(0.0f));
    ASSERT_EQ(FMOD_OK, channel->setVolume(0.5f));
    float audibility = 0;
    // Audibility multiplies the channel's volume by that of its group: 0.5 × 0.5 = 0.25.
    ASSERT_EQ(FMOD_OK, master->setVolume(0.5f));
    ASSERT_EQ(FMOD_OK, channel->getAudibility(&audibility));
    EXPECT_FLOAT_EQ(0.25f, audibility);
    ASSERT_EQ(FMOD_OK, channel->setMute(true));
    EXPECT_EQ(0.0f, Render(1)[0]);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->getVolume(nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, channel->isPlaying(nullptr));
}

TEST_F(KitChannels, GroupTreeAndRelease)
{
    Init();
    FMOD::ChannelGroup* fx = nullptr;
    FMOD::ChannelGroup* fxUse = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("FX_IgnoreVol", &fx));
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("FX_UseVol", &fxUse));
    ASSERT_EQ(FMOD_OK, master->addGroup(fx));
    ASSERT_EQ(FMOD_OK, fx->addGroup(fxUse));
    FMOD::ChannelGroup* parent = nullptr;
    ASSERT_EQ(FMOD_OK, fxUse->getParentGroup(&parent));
    EXPECT_EQ(fx, parent);
    int groups = 0;
    ASSERT_EQ(FMOD_OK, master->getNumGroups(&groups));
    // Only direct children count; fxUse sits below fx and is not included.
    EXPECT_EQ(1, groups);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, fxUse->addGroup(fx));  // would be its own ancestor
    char name[64];
    ASSERT_EQ(FMOD_OK, fxUse->getName(name, sizeof(name)));
    EXPECT_STREQ("FX_UseVol", name);

    Ramp ramp;
    FMOD::Channel* channel = PlayRamp(&ramp);
    // Puts the channel in a group other than the master, so that the release below has something
    // to move.
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(fx));
    int channels = 0;
    ASSERT_EQ(FMOD_OK, fx->getNumChannels(&channels));
    EXPECT_EQ(1, channels);
    FMOD::Channel* listed = nullptr;
    ASSERT_EQ(FMOD_OK, fx->getChannel(0, &listed));
    EXPECT_EQ(channel, listed);

    // Releasing a group hands its channels and children to the master group.
    ASSERT_EQ(FMOD_OK, fx->release());
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, fx->getNumChannels(&channels));
    FMOD::ChannelGroup* now = nullptr;
    ASSERT_EQ(FMOD_OK, channel->getChannelGroup(&now));
    EXPECT_EQ(master, now);
    ASSERT_EQ(FMOD_OK, fxUse->getParentGroup(&parent));
    EXPECT_EQ(master, parent);
    // The channel is still heard after its group is gone, and its ramp begins at 1 because nothing
    // was rendered earlier.
    EXPECT_EQ(1.0f, Render(1)[0]);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->release());
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getName(nullptr, 10));
    // The master has one child by now, fxUse, so index 5 is out of range.
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, master->getGroup(5, &parent));
}

// The master group carries the name the engine's tree gives it.
TEST_F(KitChannels, MasterGroupName)
{
    Init();
    char name[64] = {};
    ASSERT_EQ(FMOD_OK, master->getName(name, sizeof(name)));
    EXPECT_STREQ("FMOD master group", name);
}

// A forced result answers only the call named, on the handle named (or on
// every handle), and does nothing; FMOD_OK and the clearing end it.
TEST_F(KitChannels, ForcedCallResults)
{
    Init();
    Ramp ramp;
    FMOD::Channel* channel = PlayRamp(&ramp);
    FMOD::ChannelGroup* other = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("Other", &other));

    FMOD::KitTest::ForceCallResult(master, "setVolume", FMOD_ERR_INTERNAL);
    EXPECT_EQ(FMOD_ERR_INTERNAL, master->setVolume(0.5f));
    // Starts at 0 so that the 1 expected below must come from getVolume.
    float volume = 0.0f;
    ASSERT_EQ(FMOD_OK, master->getVolume(&volume));
    EXPECT_EQ(1.0f, volume);  // the forced call changed nothing
    // The result was forced on the master's handle alone, so another group's setVolume still
    // works.
    EXPECT_EQ(FMOD_OK, other->setVolume(0.5f));

    // A null handle means every handle, across types: both a group and a channel get the forced
    // result.
    FMOD::KitTest::ForceCallResult(nullptr, "getVolume", FMOD_ERR_NOTREADY);
    EXPECT_EQ(FMOD_ERR_NOTREADY, other->getVolume(&volume));
    EXPECT_EQ(FMOD_ERR_NOTREADY, channel->getVolume(&volume));
    FMOD::KitTest::ForceCallResult(nullptr, "getVolume", FMOD_OK);
    EXPECT_EQ(FMOD_OK, channel->getVolume(&volume));

    FMOD::KitTest::ForceCallResult(system, "getMasterChannelGroup", FMOD_ERR_INVALID_HANDLE);
    FMOD::ChannelGroup* group = nullptr;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, system->getMasterChannelGroup(&group));
    // Also lifts the setVolume result forced on the master at the start, which no FMOD_OK has
    // ended; the last call of the test shows it gone.
    FMOD::KitTest::ClearForcedCallResults();
    EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&group));
    EXPECT_EQ(master, group);
    EXPECT_EQ(FMOD_OK, master->setVolume(0.5f));
}

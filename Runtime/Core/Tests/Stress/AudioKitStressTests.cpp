/*
 * Plays short-lived DSP channels from several threads while FMOD's mixer thread pulls the same
 * graph, using an output that needs no sound device. Each round has its own Voice, which both the
 * DSP and its channel carry as user data, so the callbacks can count reads and ends without a
 * lookup table. The voices are created before the workers start and outlive the system's release.
 * After the join, the ends are compared with the number of channels played.
 */
#include <gtest/gtest.h>

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Voice
{
    // Atomic because callbacks on the mixer thread and calls on the workers run at the same time.
    std::atomic<int> ends{0};
    std::atomic<int> reads{0};
};

FMOD_RESULT CountingRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    // Reached on the mixer thread while other threads call into the kit.
    void* data = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    if (dsp->getUserData(&data) == FMOD_OK && data)
        static_cast<Voice*>(data)->reads++;
    FMOD::System* system = nullptr;
    // The result is not used; the call is here to run on the mixer thread against the workers'
    // calls.
    dsp->getSystemObject(&system);
    // The output is interleaved, so length counts frames: 256 frames of 2 channels are 512
    // samples.
    for (unsigned i = 0; i < length * (unsigned)outchannels; ++i)
        out[i] = 0.01f;
    return FMOD_OK;
}

FMOD_RESULT CountEnd(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE, void*, void*)
{
    void* data = nullptr;
    if (reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&data) == FMOD_OK && data)
        static_cast<Voice*>(data)->ends++;
    return FMOD_OK;
}
}

// Threads play, reshape and stop channels, move them between groups and
// edit the graph while the mixer thread pulls it; every channel's end is
// reported exactly once.
TEST(AudioKitStress, ChannelsAndGraphEditsAgainstTheMixerThread)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    // The buffer size and the number of software channels have to be set before init.
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    const unsigned threads = stress::Threads(4);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(400, 80), 4);
    ASSERT_EQ(FMOD_OK, system->setSoftwareChannels((int)threads));  // some voices go virtual
    ASSERT_EQ(FMOD_OK, system->init((int)threads * 3, FMOD_INIT_NORMAL, nullptr));
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));

    std::vector<std::unique_ptr<Voice>> voices(threads * rounds);
    for (auto& voice : voices)
        voice.reset(new Voice);
    std::atomic<int> played{0};
    std::atomic<int> failures{0};

    auto worker = [&](unsigned index) {
        FMOD::ChannelGroup* group = nullptr;
        if (system->createChannelGroup("worker", &group) != FMOD_OK)
        {
            failures++;
            return;
        }
        for (unsigned round = 0; round < rounds; ++round)
        {
            // Each worker has its own stretch of the vector: with 80 rounds, worker 2 in round 5
            // uses slot 165. No two rounds share a Voice, so an end can be traced to one channel.
            Voice* voice = voices[index * rounds + round].get();
            FMOD_DSP_DESCRIPTION description{};
            description.read = CountingRead;
            description.userdata = voice;
            FMOD::DSP* dsp = nullptr;
            if (system->createDSP(&description, &dsp) != FMOD_OK)
            {
                failures++;
                continue;
            }
            FMOD::Channel* channel = nullptr;
            // Started paused, so that the user data, callback, group and end time are in place
            // before the channel can run. An end that came before setCallback would not be
            // counted.
            if (system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel) == FMOD_OK)
            {
                played++;
                channel->setUserData(voice);
                channel->setCallback(CountEnd);
                channel->setChannelGroup(round % 2 ? group : master);
                channel->setPriority((int)(round % 256));
                channel->setVolume(0.5f);
                unsigned hi = 0, lo = 0;
                system->getDSPClock(&hi, &lo);
                // 300 samples is little more than one mix block of 256, so these channels may end
                // on their own before the stop below.
                if (round % 3 == 0)
                    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, hi, lo + 300);
                channel->setPaused(false);
                if (round % 5 == 0)
                {
                    FMOD::DSP* effect = nullptr;
                    FMOD_DSP_DESCRIPTION pass{};
                    if (system->createDSP(&pass, &effect) == FMOD_OK)
                    {
                        // Links and unlinks an effect without a read callback while the mixer may
                        // be walking the group. It is taken out of the graph before it is
                        // released.
                        group->addDSP(effect, nullptr);
                        std::this_thread::yield();
                        effect->remove();
                        effect->release();
                    }
                }
                // Let the mixer thread pull the graph now and then.
                if (round % 8 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                else
                    std::this_thread::yield();
                system->update();
                bool playing = false;
                channel->isPlaying(&playing);
                // Stopped, or already ended by its own clock: reported either way.
                FMOD_RESULT stopped = channel->stop();
                // An invalid handle is expected when the channel's own end came first, so it is no
                // failure.
                if (stopped != FMOD_OK && stopped != FMOD_ERR_INVALID_HANDLE)
                    failures++;
            }
            // Outside the branch above, so the DSP is also released when it could not be played.
            dsp->release();
        }
        group->release();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);
    for (auto& thread : pool)
        thread.join();
    ASSERT_EQ(FMOD_OK, system->update());

    EXPECT_EQ(0, failures.load());
    EXPECT_GT(played.load(), 0);
    int ends = 0, reads = 0;
    for (auto& voice : voices)
    {
        // The sum alone would not do: one voice reported twice and another not at all would cancel
        // out. At most one end per voice, with the total equal to the channels played, means
        // exactly one for each.
        EXPECT_LE(voice->ends.load(), 1);
        ends += voice->ends.load();
        reads += voice->reads.load();
    }
    EXPECT_EQ(played.load(), ends);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(FMOD_OK, system->release());
    // The output setup is kept outside the system, so it is put back for the tests that follow.
    FMOD::KitTest::ResetConfiguration();
}

/*
 * Drives the audio kit from several threads at once while its mixer, loader and stream threads
 * run, and checks that handles, callbacks and shutdown still behave. The three tests share one
 * shape: configure the "nosound" output, create and set up a system, init it, run a pool of
 * workers, join them, check the totals, then release the system and reset the configuration.
 * Workers never assert; they add to atomic counters that the main thread compares after the join.
 * In the second and third tests an extra thread keeps pausing and resuming a kit thread until the
 * workers are done. The callbacks and file hooks defined here run inside the kit and reach test
 * data through user data, a handle or a file-level pointer.
 */
#include <gtest/gtest.h>

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Runtime/Core/Tests/Stress/StressScale.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Tally for one played unit. The same object is user data of both the DSP and its channel, so
// CountingRead and CountEnd update it from whatever thread the kit calls them on, hence the
// atomics. It has to outlive the system that may still call back into it.
struct Voice
{
    std::atomic<int> ends{0};
    std::atomic<int> reads{0};
};

// Fills the block with a constant and counts the call in the Voice found through the DSP's user
// data.
FMOD_RESULT CountingRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    // Reached on the mixer thread while other threads call into the kit.
    void* data = nullptr;
    FMOD::DSP* dsp = reinterpret_cast<FMOD::DSP*>(state->instance);
    if (dsp->getUserData(&data) == FMOD_OK && data)
        static_cast<Voice*>(data)->reads++;
    // The pointer is not read afterwards; the call itself matters, as it enters the kit from
    // inside a read callback while workers are calling it too.
    FMOD::System* system = nullptr;
    dsp->getSystemObject(&system);
    // Samples are interleaved, so the count is frames times channels: a 256-frame stereo block
    // takes 512 floats.
    for (unsigned i = 0; i < length * (unsigned)outchannels; ++i)
        out[i] = 0.01f;
    return FMOD_OK;
}

// Adds one end to the channel's Voice. The callback type is not looked at, so whatever callback
// reaches this function is counted.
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
    // Has to come before init, since the block size is fixed once the mixer runs. Small blocks
    // make the mixer pull the graph more often, which gives more chances to collide with the
    // workers.
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    const unsigned threads = stress::Threads(4);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(400, 80), 4);
    ASSERT_EQ(FMOD_OK, system->setSoftwareChannels((int)threads));  // some voices go virtual
    ASSERT_EQ(FMOD_OK, system->init((int)threads * 3, FMOD_INIT_NORMAL, nullptr));
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));

    // One slot per thread and round, all allocated before the threads start, so workers index the
    // vector without a lock. Worker 2 in round 5 of 80 uses slot 2 * 80 + 5 = 165, which no other
    // worker touches. The unique_ptr is needed because a struct with atomics cannot be moved.
    std::vector<std::unique_ptr<Voice>> voices(threads * rounds);
    for (auto& voice : voices)
        voice.reset(new Voice);
    std::atomic<int> played{0};
    std::atomic<int> failures{0};

    // One worker's life: it makes its own group, then in each round creates a unit, plays it,
    // edits it and stops it. A failed createDSP skips the round; a failed createChannelGroup ends
    // the worker.
    auto worker = [&](unsigned index) {
        FMOD::ChannelGroup* group = nullptr;
        if (system->createChannelGroup("worker", &group) != FMOD_OK)
        {
            failures++;
            return;
        }
        for (unsigned round = 0; round < rounds; ++round)
        {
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
            // Started paused so that the user data, callback and end delay are in place before the
            // channel can run. If it started at once it could end before CountEnd was attached,
            // and the final comparison of played and ended channels would be off by one.
            if (system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &channel) == FMOD_OK)
            {
                played++;
                channel->setUserData(voice);
                channel->setCallback(CountEnd);
                // Odd rounds use the worker's own group and even rounds the master group, which
                // all workers share.
                channel->setChannelGroup(round % 2 ? group : master);
                // The modulus keeps the priority in 0 to 255; round 300 gives 44.
                channel->setPriority((int)(round % 256));
                channel->setVolume(0.5f);
                unsigned hi = 0, lo = 0;
                system->getDSPClock(&hi, &lo);
                // Every third channel gets an end time 300 frames ahead, a little over one
                // 256-frame block. It can therefore end by itself on the mixer's side while this
                // thread is about to stop it.
                if (round % 3 == 0)
                    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, hi, lo + 300);
                channel->setPaused(false);
                // Every fifth round inserts a unit with an empty description into the group and
                // takes it out again, so the graph changes while it is being pulled. The unit is
                // removed from the graph before it is released.
                if (round % 5 == 0)
                {
                    FMOD::DSP* effect = nullptr;
                    FMOD_DSP_DESCRIPTION pass{};
                    if (system->createDSP(&pass, &effect) == FMOD_OK)
                    {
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
                // The answer is not checked, because the channel may end at any moment; only the
                // call runs against the mixer.
                bool playing = false;
                channel->isPlaying(&playing);
                // Stopped, or already ended by its own clock: reported either way.
                FMOD_RESULT stopped = channel->stop();
                if (stopped != FMOD_OK && stopped != FMOD_ERR_INVALID_HANDLE)
                    failures++;
            }
            // Pairs with createDSP and also runs when playDSP failed, so a refused play does not
            // leak the unit.
            dsp->release();
        }
        group->release();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);
    for (auto& thread : pool)
        thread.join();
    // FMOD raises callbacks for channels that ended on their own from update, so one more call is
    // made before the ends are counted.
    ASSERT_EQ(FMOD_OK, system->update());

    EXPECT_EQ(0, failures.load());
    EXPECT_GT(played.load(), 0);
    int ends = 0, reads = 0;
    for (auto& voice : voices)
    {
        // This bound and the total below work together. If one voice reported two ends and another
        // none, the total would still match, and only this check would notice.
        EXPECT_LE(voice->ends.load(), 1);
        ends += voice->ends.load();
        reads += voice->reads.load();
    }
    EXPECT_EQ(played.load(), ends);
    // Shows that the mixer really pulled the units; without it the test could pass with no
    // contention at all.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();
}

#include "Platform/FMOD/Tests/OggWriter.h"
#include "Platform/FMOD/Tests/SoundWriters.h"

// Threads open sounds without blocking (the loader thread decodes them) and
// poll, play, stream and release them, some while still loading, while the
// mixer thread pulls the channels and another thread holds and releases the
// loader's queue. Every open ends READY and plays, or was released first.
TEST(AudioKitStress, NonBlockingOpensAgainstTheLoaderAndMixerThreads)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    const unsigned threads = stress::Threads(3);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(120, 30), 3);
    ASSERT_EQ(FMOD_OK, system->init((int)threads * 4, FMOD_INIT_NORMAL, nullptr));
    const std::vector<uint8_t> wav = kittest::WriteWav(2, 48000, 16, kittest::Pcm16(kittest::RampValues(3000, 2)));
    const std::vector<uint8_t> ogg = kittest::WriteOggSines({440.0f}, 22050, 0.1f);
    // Two frequencies in one file. The workers ask for subsound 1 of any sound that reports
    // subsounds, so such a sound must hold at least two.
    const std::vector<uint8_t> chained = kittest::WriteOggSines({220.0f, 880.0f}, 22050, 0.05f);
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::atomic<bool> done{false};

    // One worker's rounds: open without blocking, then either release at once or poll until
    // loaded, play, seek and release. The byte vectors are shared by all workers and only read.
    auto worker = [&](unsigned index) {
        for (unsigned round = 0; round < rounds; ++round)
        {
            const std::vector<uint8_t>& bytes = round % 3 == 0 ? wav : round % 3 == 1 ? ogg : chained;
            FMOD_CREATESOUNDEXINFO exinfo{};
            exinfo.cbsize = sizeof(exinfo);
            exinfo.length = (unsigned)bytes.size();
            // Adding the index shifts the open mode per worker. The data alone follows round % 3,
            // so worker 0 always opens the WAV data as a stream, worker 1 opens it as a compressed
            // sample and worker 2 as a plain sample; three workers cover all nine pairs of data
            // and mode.
            const FMOD_MODE kind = (round + index) % 3 == 0 ? FMOD_CREATESTREAM : (round + index) % 3 == 1 ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
            FMOD::Sound* sound = nullptr;
            // With FMOD_OPENMEMORY the name argument is the data pointer, so the size has to come
            // from exinfo.length.
            if (system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_NONBLOCKING | kind, &exinfo, &sound) != FMOD_OK)
            {
                failures++;
                continue;
            }
            if (round % 4 == 3)
            {
                // Released while (perhaps) still loading.
                if (sound->release() != FMOD_OK)
                    failures++;
                continue;
            }
            FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
            // A deadline so that a load that never finishes is counted as a failure instead of
            // hanging the test: the state is then still LOADING and fails the READY check after
            // the loop.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (state == FMOD_OPENSTATE_LOADING && std::chrono::steady_clock::now() < limit)
            {
                if (sound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK)
                    failures++;
                std::this_thread::yield();
            }
            if (state != FMOD_OPENSTATE_READY)
                failures++;
            else
                ready++;
            int subSounds = 0;
            sound->getNumSubSounds(&subSounds);
            // A sound with subsounds is played through its second one; other sounds are played
            // directly.
            FMOD::Sound* target = sound;
            if (subSounds > 0 && sound->getSubSound(1, &target) != FMOD_OK)
                failures++;
            FMOD::Channel* channel = nullptr;
            const FMOD_RESULT played = system->playSound(FMOD_CHANNEL_FREE, target, false, &channel);
            // Seek and position results are ignored, so a channel that has already ended does not
            // fail the round. Of the failed plays, only "not ready" and "no free channel" are
            // accepted.
            if (played == FMOD_OK)
            {
                std::this_thread::yield();
                channel->setPosition(10, FMOD_TIMEUNIT_PCM);
                unsigned position = 0;
                channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
            }
            else if (played != FMOD_ERR_NOTREADY && played != FMOD_ERR_CHANNEL_ALLOC)
                failures++;
            // Releases the opened sound, not the subsound in target, and does not stop the channel
            // first, so the mixer may still be pulling from it.
            if (sound->release() != FMOD_OK)
                failures++;
        }
    };
    // Holds and frees the loader's queue for as long as workers run. The flag is tested only at
    // the top of the loop, so the thread always leaves with the queue free.
    std::thread holder([&] {
        while (!done.load())
        {
            FMOD::KitTest::HoldNonBlockingOpens(system, true);
            std::this_thread::yield();
            FMOD::KitTest::HoldNonBlockingOpens(system, false);
            system->update();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);
    for (auto& thread : pool)
        thread.join();
    // Set only after the workers have joined, so the holder is active for their whole run. It is
    // joined before the final hold below, as it would otherwise free the queue again.
    done = true;
    holder.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(ready.load(), 0);
    // Closing with opens queued and held is safe too.
    FMOD::KitTest::HoldNonBlockingOpens(system, true);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = (unsigned)ogg.size();
    // Never polled or released by the test. The hold is still on when the system is released, so
    // release must get rid of a queued open without waiting for the loader to finish it.
    FMOD::Sound* pending = nullptr;
    EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_NONBLOCKING, &exinfo, &pending));
    EXPECT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();
}

namespace
{
/// A file served from memory through the file hooks; each open has its own cursor.
struct StressFile
{
    // Borrowed, not owned; closing the file leaves the bytes alone.
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};
// What StressOpen serves. It is set before the system can open files and cleared after the system
// is released, so the kit's threads read it without a lock.
const std::vector<uint8_t>* StressFileBytes = nullptr;

// Ignores the name, so any path opens the same bytes. The cursor is allocated here and freed by
// StressClose.
FMOD_RESULT StressOpen(const char*, int, unsigned int* size, void** handle, void**)
{
    StressFile* file = new StressFile;
    file->bytes = StressFileBytes;
    *size = (unsigned)file->bytes->size();
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT StressClose(void* handle, void*)
{
    delete static_cast<StressFile*>(handle);
    return FMOD_OK;
}
// Copies what is left, up to size. With 100 bytes, the cursor at 80 and a request for 50, it
// copies 20, reports 20 and answers end of file; a read that ends exactly at the last byte still
// answers OK. The subtraction needs position never to pass the size, which this function and
// StressSeek both keep.
FMOD_RESULT StressRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    StressFile* file = static_cast<StressFile*>(handle);
    const size_t n = std::min((size_t)size, file->bytes->size() - file->position);
    std::memcpy(buffer, file->bytes->data() + file->position, n);
    file->position += n;
    *read = (unsigned)n;
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
// A target past the end is clamped to the end and still succeeds; the next non-empty read then
// reports end of file with 0 bytes.
FMOD_RESULT StressSeek(void* handle, unsigned int pos, void*)
{
    StressFile* file = static_cast<StressFile*>(handle);
    file->position = std::min((size_t)pos, file->bytes->size());
    return FMOD_OK;
}
}

// Threads open streams (from memory and through the file hooks, blocking and
// not), play them (retrying while the stream thread has not filled the first
// buffer), seek, loop, change loop points, stop and release them, while the
// mixer thread takes frames from the rings, the stream thread fills them and
// another thread holds and releases the stream thread.
TEST(AudioKitStress, StreamsAgainstTheStreamAndMixerThreads)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(256, 4));
    // A small stream buffer, 1024 frames of 16-bit stereo, so the stream thread has to refill
    // often.
    ASSERT_EQ(FMOD_OK, system->setStreamBufferSize(4096, FMOD_TIMEUNIT_RAWBYTES));
    const std::vector<uint8_t> wav = kittest::WriteWav(2, 48000, 16, kittest::Pcm16(kittest::RampValues(6000, 2)));
    const std::vector<uint8_t> ogg = kittest::WriteOggSines({440.0f}, 22050, 0.2f);
    StressFileBytes = &wav;
    ASSERT_EQ(FMOD_OK, system->setFileSystem(StressOpen, StressClose, StressRead, StressSeek, nullptr, nullptr, -1));
    const unsigned threads = stress::Threads(3);
    const unsigned rounds = stress::Items(ORVEL_STRESS_SCALE(150, 30), 3);
    ASSERT_EQ(FMOD_OK, system->init((int)threads * 2, FMOD_INIT_NORMAL, nullptr));
    std::atomic<int> failures{0};
    std::atomic<int> played{0};
    std::atomic<bool> done{false};

    auto worker = [&](unsigned index) {
        for (unsigned round = 0; round < rounds; ++round)
        {
            FMOD_CREATESOUNDEXINFO exinfo{};
            exinfo.cbsize = sizeof(exinfo);
            // Cycles through 256, 512 and 1024.
            exinfo.decodebuffersize = 256u << (round % 3);
            FMOD_MODE mode = FMOD_CREATESTREAM | ((round + index) % 2 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
            const char* source = "stress.wav";
            // Rounds 1, 4, 7 and so on open from memory: odd ones use the Ogg data, even ones the
            // WAV data. The other rounds go through the file hooks by name.
            if (round % 3 == 1)
            {
                const std::vector<uint8_t>& bytes = round % 2 ? ogg : wav;
                source = reinterpret_cast<const char*>(bytes.data());
                exinfo.length = (unsigned)bytes.size();
                mode |= FMOD_OPENMEMORY;
            }
            // Rounds 2, 6, 10 and so on open without blocking. These are even, so the Ogg data is
            // always opened blocking here.
            if (round % 4 == 2)
                mode |= FMOD_NONBLOCKING;
            FMOD::Sound* sound = nullptr;
            if (system->createSound(source, mode, &exinfo, &sound) != FMOD_OK)
            {
                failures++;
                continue;
            }
            if (round % 7 == 6)
            {
                // Released before (perhaps) it ever played.
                if (sound->release() != FMOD_OK)
                    failures++;
                continue;
            }
            FMOD::Channel* channel = nullptr;
            // Starts as "not ready" so that the loop runs at least once. If the deadline passes,
            // the value is unchanged and is counted as a failure further down.
            FMOD_RESULT result = FMOD_ERR_NOTREADY;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (result == FMOD_ERR_NOTREADY && std::chrono::steady_clock::now() < limit)
            {
                result = system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
                if (result == FMOD_ERR_NOTREADY)
                    std::this_thread::yield();
            }
            if (result == FMOD_OK)
            {
                played++;
                for (int step = 0; step < 6; ++step)
                {
                    std::this_thread::yield();
                    // The step and worker index spread the targets, all below 2000; step 5 of
                    // worker 2 seeks to 1655 + 34 = 1689. An invalid handle is accepted because a
                    // channel that is not looping may already have ended.
                    const FMOD_RESULT seek = channel->setPosition((unsigned)(step * 331 + index * 17) % 2000, FMOD_TIMEUNIT_PCM);
                    if (seek != FMOD_OK && seek != FMOD_ERR_NOTREADY && seek != FMOD_ERR_INVALID_HANDLE)
                        failures++;
                    unsigned position = 0;
                    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
                    channel->setMode(step % 2 ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
                    // The end moves from 100 at step 0 to 1100 at step 5. Step 0 gives a start
                    // equal to the end, and the result is left unchecked.
                    sound->setLoopPoints(100, FMOD_TIMEUNIT_PCM, 100 + (unsigned)step * 200, FMOD_TIMEUNIT_PCM);
                    bool starving = false;
                    unsigned percent = 0;
                    sound->getOpenState(nullptr, &percent, &starving, nullptr);
                    if (percent > 100)
                        failures++;
                    system->update();
                }
                // Even rounds leave the channel alone, so their sound is released while it may
                // still be playing.
                if (round % 2)
                    channel->stop();
            }
            else if (result != FMOD_ERR_CHANNEL_ALLOC)
                failures++;
            if (sound->release() != FMOD_OK)
                failures++;
        }
    };
    // Stalls the stream thread for about 100 microseconds and lets it run for about 300, so rings
    // can run low but still get filled. As with the loader, the loop always leaves the thread
    // running.
    std::thread holder([&] {
        while (!done.load())
        {
            FMOD::KitTest::HoldStreamThread(system, true);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            FMOD::KitTest::HoldStreamThread(system, false);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);
    for (auto& thread : pool)
        thread.join();
    done = true;
    holder.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_GT(played.load(), 0);
    // Closing with streams still open and filling is safe too.
    FMOD::Sound* open = nullptr;
    EXPECT_EQ(FMOD_OK, system->createSound("stress.wav", FMOD_CREATESTREAM, nullptr, &open));
    EXPECT_EQ(FMOD_OK, system->release());
    // Cleared only after release, because the stream left open above still uses the hooks, and the
    // pointer refers to a local vector.
    StressFileBytes = nullptr;
    FMOD::KitTest::ResetConfiguration();
}

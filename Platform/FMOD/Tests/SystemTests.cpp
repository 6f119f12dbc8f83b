/*
 * Checks the behaviour of the kit's system object: error texts, settings before and after init,
 * the mix clock, drivers, callbacks, outputs, memory hooks and dead handles. Tests built on
 * KitFixture use its system, start it with Init and advance it with Render or update, so block
 * counts are exact. The others handle the whole cycle themselves: Configure, System_Create, init,
 * release, then ResetConfiguration. The order matters, because many settings are refused once the
 * mixer runs, and the memory hooks can change only while the kit holds no memory. File-level
 * counters and a lock-based gate let the callbacks report back to the tests.
 */
#include "Platform/FMOD/Tests/KitFixture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <string>

using kittest::KitFixture;
using kittest::Ramp;

TEST(KitErrorText, QuotedTextsAndRange)
{
    // The trailing space is part of each text, as EXPECT_STREQ compares the whole string.
    const struct
    {
        FMOD_RESULT code;
        const char* text;
    } cases[] = {
        {19, "Error loading file. "},
        {23, "File not found. "},
        {25, "Unsupported file or audio format. "},
        {37, "An invalid parameter was passed to this function. "},
        {79, "This command failed because System::init or System::setDriver was not called. "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, FMOD_ErrorString(c.code)) << c.code;
    // Each code below the count needs a text, while 96 and -1 must give null; both can hold only
    // if FMOD_RESULT_COUNT is at most 96.
    for (FMOD_RESULT code = 0; code < FMOD_RESULT_COUNT; ++code)
        ASSERT_NE(nullptr, FMOD_ErrorString(code)) << code;
    EXPECT_EQ(nullptr, FMOD_ErrorString(96));
    EXPECT_EQ(nullptr, FMOD_ErrorString(-1));
}

TEST_F(KitFixture, CallsBeforeInitAnswerUninitialized)
{
    Ramp ramp;
    FMOD_DSP_DESCRIPTION description{};
    FMOD::DSP* dsp = nullptr;
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->update());
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->createDSP(&description, &dsp));
    // The unit is still null here because createDSP was refused, so the missing init has to be
    // reported ahead of any complaint about the argument.
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel));
    (void)ramp;
}

TEST_F(KitFixture, DefaultsAndFormatChoices)
{
    unsigned length = 0;
    int buffers = 0;
    ASSERT_EQ(FMOD_OK, system->getDSPBufferSize(&length, &buffers));
    EXPECT_EQ(1024u, length);
    EXPECT_EQ(4, buffers);
    int rate = 0, outChannels = 0;
    // Null may be passed for values the caller does not want.
    ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(&rate, nullptr, &outChannels, nullptr, nullptr, nullptr));
    EXPECT_EQ(48000, rate);
    EXPECT_EQ(2, outChannels);

    // Output channels follow the speaker mode unless given.
    const struct
    {
        // Each mode is set and read back without init. The SRS matrix mode carries surround
        // encoded in a stereo pair, hence 2 channels.
        FMOD_SPEAKERMODE mode;
        int channels;
    } modes[] = {{FMOD_SPEAKERMODE_MONO, 1}, {FMOD_SPEAKERMODE_STEREO, 2}, {FMOD_SPEAKERMODE_QUAD, 4},
                 {FMOD_SPEAKERMODE_SURROUND, 5}, {FMOD_SPEAKERMODE_5POINT1, 6}, {FMOD_SPEAKERMODE_7POINT1, 8},
                 {FMOD_SPEAKERMODE_SRS5_1_MATRIX, 2}};
    for (const auto& m : modes)
    {
        ASSERT_EQ(FMOD_OK, system->setSpeakerMode(m.mode));
        ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(nullptr, nullptr, &outChannels, nullptr, nullptr, nullptr));
        EXPECT_EQ(m.channels, outChannels) << m.mode;
    }
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSpeakerMode(FMOD_SPEAKERMODE_MAX));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDSPBufferSize(0, 4));
    // The loop ended on the SRS mode, so stereo is set again before init.
    ASSERT_EQ(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(512, 2));
    Init();
    // Settings of the mixer are fixed once it runs.
    EXPECT_EQ(FMOD_ERR_INITIALIZED, system->setDSPBufferSize(1024, 4));
    EXPECT_EQ(FMOD_ERR_INITIALIZED, system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    // Three blocks of 512 stereo frames make 3072 samples, which also shows that the refused calls
    // above changed nothing.
    EXPECT_EQ(512u * 2 * 3, Render(3).size());
}

TEST_F(KitFixture, ClockCountsMixedFramesAndRestartsAfterClose)
{
    Init();
    EXPECT_EQ(0u, Clock());
    Render(1);
    EXPECT_EQ(1024u, Clock());
    ASSERT_EQ(FMOD_OK, system->update());  // one block per update on this output
    EXPECT_EQ(2048u, Clock());
    // One block from the first Render, one from update and five here make 7 * 1024 = 7168 frames.
    Render(5);
    EXPECT_EQ(7u * 1024, Clock());
    // The same system object is closed and started again; the clock must not carry over.
    ASSERT_EQ(FMOD_OK, system->close());
    Init();
    EXPECT_EQ(0u, Clock());
}

namespace
{
// Fixture whose output has two drivers and turns down one sample rate and one speaker mode, so
// tests can tell an accepted setting from a refused one.
struct Refusals : KitFixture
{
    FMOD::KitTest::OutputSetup OutputChoice() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.numDrivers = 2;
        setup.caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16;
        setup.controlPanelRate = 44100;
        setup.driverSpeakerMode = FMOD_SPEAKERMODE_5POINT1;
        setup.refusedRates = {22050};
        setup.refusedSpeakerModes = {FMOD_SPEAKERMODE_7POINT1};
        return setup;
    }
};

// Device list changes seen, per system. There is no lock, as the test using it expects delivery
// inside its own update calls.
std::map<FMOD::System*, int> g_SystemCallbacks;
FMOD_RESULT CountSystemCallback(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_SystemCallbacks[reinterpret_cast<FMOD::System*>(system)];
    return FMOD_OK;
}
}

TEST_F(Refusals, DriversCapsAndRefusedSettings)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(2, drivers);
    FMOD_CAPS caps = 0;
    int rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    // With two drivers, index 1 is the last valid one and 2 is out of range. The variables start
    // with other values, so matching results must have been written by the call.
    ASSERT_EQ(FMOD_OK, system->getDriverCaps(1, &caps, &rate, &mode));
    EXPECT_EQ(FMOD_CAPS_OUTPUT_FORMAT_PCM16, caps);
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(FMOD_SPEAKERMODE_5POINT1, mode);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->getDriverCaps(2, &caps, nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setDriver(5));

    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSoftwareFormat(22050, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_NE(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_7POINT1));
    // A refused rate must not block later changes: 44100 is accepted and read back.
    ASSERT_EQ(FMOD_OK, system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    ASSERT_EQ(FMOD_OK, system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(44100, rate);
}

TEST_F(Refusals, DeviceListChangeIsDeliveredInsideUpdate)
{
    Init();
    ASSERT_EQ(FMOD_OK, system->setCallback(CountSystemCallback));
    g_SystemCallbacks.clear();
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::RaiseDeviceListChange(system, true));
    // Raising the change only queues it. The first update delivers it once, and the second must
    // not repeat it.
    EXPECT_EQ(0, g_SystemCallbacks[system]);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1, g_SystemCallbacks[system]);
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1, g_SystemCallbacks[system]);
    // Index 1 is a valid driver here, so the refusal is not about the range.
    EXPECT_NE(FMOD_OK, system->setDriver(1));
}

TEST(KitOutputs, NoSoundHasNoDriverAndMixesOnItsOwnThread)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    // Starts at -1 so that the expected 0 must come from the call.
    int drivers = -1;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(0, drivers);
    FMOD_CAPS caps = 0;
    EXPECT_EQ(FMOD_OK, system->getDriverCaps(0, &caps, nullptr, nullptr));  // the null output answers
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
    unsigned hi = 0, lo = 0;
    // Nothing here calls update, so the clock can advance only through the output's own thread.
    // The loop waits 1 ms per turn for up to 2000 turns, about two seconds, and stops at the first
    // mixed block.
    for (int i = 0; i < 2000 && lo == 0; ++i)
    {
        system->getDSPClock(&hi, &lo);
        struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    EXPECT_GT(lo, 0u);
    // The clock moves by whole blocks of the default 1024 frames.
    EXPECT_EQ(0u, lo % 1024);
    EXPECT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();
    // An unknown output name is refused by Configure itself, before any system exists.
    EXPECT_FALSE(FMOD::KitTest::Configure([] {
        FMOD::KitTest::OutputSetup bad;
        bad.output = "speakers";
        return bad;
    }()));
}

TEST(KitOutputs, WavOutputWritesFloatBlocks)
{
    std::string path = testsupport::TemporaryRoot() + "/kit_output.wav";
    // setup.output is only a character pointer, so this string has to stay alive while the setup
    // is in use.
    std::string name = "wav:" + path;
    FMOD::KitTest::OutputSetup setup;
    setup.output = name.c_str();
    setup.blocksPerUpdate = 2;
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
    Ramp ramp;
    FMOD::DSP* dsp = kittest::CreateDSP(system, kittest::RampRead, &ramp);
    ASSERT_NE(nullptr, dsp);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, dsp, false, &channel));
    ASSERT_EQ(FMOD_OK, system->update());
    // Release comes before the file is read, so that the output has finished writing it.
    ASSERT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::vector<unsigned char> bytes(1 << 16);
    size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A 44-byte header, then 2 blocks * 1024 frames * 2 channels * 4 bytes = 16384, or 16428 in
    // all. The read buffer holds 65536 bytes, so extra blocks would show up as a larger size.
    ASSERT_EQ(44u + 2 * 1024 * 2 * 4, size);
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    uint16_t format = 0, channels = 0;
    uint32_t dataBytes = 0;
    // In a 44-byte WAV header the format tag is at offset 20, the channel count at 22 and the data
    // size at 40. Tag 3 means IEEE float.
    std::memcpy(&format, &bytes[20], 2);
    std::memcpy(&channels, &bytes[22], 2);
    std::memcpy(&dataBytes, &bytes[40], 4);
    EXPECT_EQ(3, format);
    EXPECT_EQ(2, channels);
    EXPECT_EQ(2u * 1024 * 2 * 4, dataBytes);
    float last = 0;
    std::memcpy(&last, &bytes[size - 4], 4);
    // The last sample equals the number of frames mixed, 2 * 1024, so a lost or repeated block
    // would change it.
    EXPECT_EQ(2048.0f, last);
    std::remove(path.c_str());
}

namespace
{
// Bytes requested per memory type. The sums only grow; frees are not subtracted.
std::atomic<long long> g_HookBytes[16];
// Blocks allocated and not yet freed; it must be back at 0 once the system is gone.
std::atomic<int> g_HookLive{0};
std::atomic<int> g_HookDSPBuffers{0};
// Maps a type to a slot: normal memory to 0, otherwise the lowest set bit plus one, so a value of
// 8 gives 3 + 1 = 4. Normal is zero in FMOD and is handled first because __builtin_ctz is
// undefined for zero.
int TypeIndex(FMOD_MEMORY_TYPE type)
{
    return type == FMOD_MEMORY_NORMAL ? 0 : (int)__builtin_ctz(type) + 1;
}
void* HookAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    g_HookLive++;
    if (type == FMOD_MEMORY_DSP_OUTPUTBUFFER)
        g_HookDSPBuffers++;
    g_HookBytes[TypeIndex(type)] += size;
    return std::malloc(size);
}
// A resized block is still one block, so the live count stays as it is.
void* HookRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE)
{
    return std::realloc(p, size);
}
void HookFree(void* p, FMOD_MEMORY_TYPE)
{
    g_HookLive--;
    std::free(p);
}
}

TEST(KitMemory, HooksSeeTypedAllocationsAndEveryFree)
{
    ASSERT_TRUE(FMOD::KitTest::Configure(FMOD::KitTest::OutputSetup()));
    // Installed before the system is created, so that its first allocations are counted as well.
    ASSERT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, HookAlloc, HookRealloc, HookFree, FMOD_MEMORY_ALL));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    // Hooks cannot change while the kit holds memory.
    EXPECT_NE(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
    ASSERT_EQ(FMOD_OK, system->init(4, FMOD_INIT_NORMAL, nullptr));
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(FMOD_OK, system->createChannelGroup("g", &group));
    Ramp ramp;
    FMOD::DSP* dsp = kittest::CreateDSP(system, kittest::RampRead, &ramp);
    ASSERT_NE(nullptr, dsp);
    EXPECT_GT(g_HookDSPBuffers.load(), 0);
    int current = 0, max = 0;
    ASSERT_EQ(FMOD_OK, FMOD::Memory_GetStats(&current, &max));
    EXPECT_GT(current, 0);
    EXPECT_GE(max, current);
    ASSERT_EQ(FMOD_OK, system->release());
    // The group and the unit were never released by the test, so this also shows that releasing
    // the system frees what it still owns.
    EXPECT_EQ(0, g_HookLive.load());
    ASSERT_EQ(FMOD_OK, FMOD::Memory_GetStats(&current, nullptr));
    EXPECT_EQ(0, current);
    // Accepted now that nothing is allocated; it takes the test's hooks out again for later tests.
    EXPECT_EQ(FMOD_OK, FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL));
    FMOD::KitTest::ResetConfiguration();
}

TEST_F(KitFixture, ReleasedSystemAnswersInvalidHandle)
{
    Init();
    FMOD::System* stale = system;
    ASSERT_EQ(FMOD_OK, system->release());
    // Keeps the fixture from holding on to the dead handle.
    system = nullptr;
    // The old pointer is only a handle: the kit has to find out that it is dead and answer with an
    // error, for a second release too.
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, stale->update());
    unsigned hi, lo;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, stale->getDSPClock(&hi, &lo));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, stale->release());
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, FMOD::System_Create(nullptr));
}

namespace
{
// Lets a test park the mixer thread inside a callback: the test holds lock, sets armed, and sees
// waiting once the callback has arrived.
struct Gate
{
    std::mutex lock;
    std::atomic<bool> armed{false};
    std::atomic<bool> waiting{false};
};

// Passes straight through until the gate is armed. After that it announces itself first and then
// blocks on the lock, so waiting is already true while the thread is parked.
FMOD_RESULT WaitAtGate(FMOD_DSP_STATE* state, float*, float*, unsigned int, int, int)
{
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    Gate* gate = static_cast<Gate*>(data);
    if (!gate->armed)
        return FMOD_OK;
    gate->waiting = true;
    std::lock_guard<std::mutex> hold(gate->lock);
    return FMOD_OK;
}
}

// A read callback on the mixer thread waits for a lock the main thread holds
// while it configures units: those calls must not wait for the mixer.
TEST(KitOutputs, CallbackSideCallsDoNotWaitForTheMixer)
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_EQ(FMOD_OK, system->init(4, FMOD_INIT_NORMAL, nullptr));
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    Gate gate;
    FMOD::DSP* waiting = kittest::CreateDSP(system, WaitAtGate, &gate);
    ASSERT_EQ(FMOD_OK, master->addDSP(waiting, nullptr));
    // The lock is taken before arming; the other way round, the callback could find it free and
    // run through without stopping.
    std::unique_lock<std::mutex> held(gate.lock);
    gate.armed = true;
    while (!gate.waiting)
        std::this_thread::yield();
    // The mixer now holds the graph lock and waits for ours.
    FMOD::DSP* other = kittest::CreateDSP(system, nullptr, nullptr);
    ASSERT_NE(nullptr, other);
    // From here until the unlock, the mixer cannot move. A call that waited for it would never
    // return, so a regression shows up as a hang, not as a failed check.
    EXPECT_EQ(FMOD_OK, other->setBypass(true));
    bool bypass = false;
    EXPECT_EQ(FMOD_OK, other->getBypass(&bypass));
    EXPECT_TRUE(bypass);
    void* data = nullptr;
    EXPECT_EQ(FMOD_OK, waiting->getUserData(&data));
    EXPECT_EQ(&gate, data);
    FMOD::System* owner = nullptr;
    EXPECT_EQ(FMOD_OK, waiting->getSystemObject(&owner));
    EXPECT_EQ(system, owner);
    unsigned hi, lo;
    EXPECT_EQ(FMOD_OK, system->getDSPClock(&hi, &lo));
    // Has to come before release, which could not finish while the mixer thread is stuck in the
    // callback. The gate stays armed, but later callbacks find the lock free.
    held.unlock();
    EXPECT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();
}

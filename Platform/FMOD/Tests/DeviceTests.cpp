// The device output and the record drivers over the test interface's fake
// sound devices (and the WAV-file record driver), and spread in the 3D pan.

#include "Platform/FMOD/Tests/KitFixture.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Misc/Sanitizers.h"
#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using FMOD::KitTest::FakeSoundDevices;
using kit::Direction;
using kittest::Ramp;

std::mutex g_LinesLock;
std::vector<std::string> g_Lines;

bool KeepLine(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::mutex> lock(g_LinesLock);
    g_Lines.push_back(line);
    return false;
}

std::vector<std::string> TakeLines()
{
    std::lock_guard<std::mutex> lock(g_LinesLock);
    std::vector<std::string> lines;
    lines.swap(g_Lines);
    return lines;
}

std::map<FMOD_SYSTEM*, int> g_DeviceListChanges;

FMOD_RESULT CountDeviceListChanges(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_DeviceListChanges[system];
    return FMOD_OK;
}

/// Polls until done() holds, for at most timeout.
template <class Done>
bool Within(std::chrono::milliseconds timeout, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/// The device output over fake devices: "default" (stereo) and a 5.1 card
/// that plays at most 96 kHz.
class KitDevices : public kittest::KitFixture
{
protected:
    void SetUp() override
    {
        devices.Add(Direction::Output, "default", "Fake Default");
        devices.Add(Direction::Output, "hw:CARD=Fake,DEV=0", "Fake Card", 6).caps.maxRate = 96000;
        FMOD::KitTest::UseSoundDevices(&devices);
        SetLogEntryHandler(KeepLine);
        TakeLines();
        g_DeviceListChanges.clear();
        KitFixture::SetUp();
    }
    void TearDown() override
    {
        KitFixture::TearDown();
        FMOD::KitTest::UseSoundDevices(nullptr);
        SetLogEntryHandler(nullptr);
    }
    FMOD::KitTest::OutputSetup OutputChoice() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "alsa";
        return setup;
    }
    /// A playing channel of a constant value.
    void PlayConstant(float value)
    {
        ramp.value = value;
        ramp.step = 0.0f;
        PlayRamp(&ramp);
    }
    uint64_t ClockNow() { return Clock(); }

    FakeSoundDevices devices;
    Ramp ramp;
};

TEST_F(KitDevices, DriversAreTheDevicesThatOpenWithTheirCapabilities)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    ASSERT_EQ(2, drivers);
    char name[64];
    ASSERT_EQ(FMOD_OK, system->getDriverInfo(0, name, sizeof(name), nullptr));
    EXPECT_STREQ("Fake Default", name);
    ASSERT_EQ(FMOD_OK, system->getDriverInfo(1, name, sizeof(name), nullptr));
    EXPECT_STREQ("Fake Card", name);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->getDriverInfo(2, name, sizeof(name), nullptr));

    const struct
    {
        int driver;
        FMOD_SPEAKERMODE mode;
        int rate;
    } expected[] = {{0, FMOD_SPEAKERMODE_STEREO, 48000}, {1, FMOD_SPEAKERMODE_5POINT1, 48000}};
    for (const auto& e : expected)
    {
        FMOD_CAPS caps = 0;
        int rate = 0;
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        ASSERT_EQ(FMOD_OK, system->getDriverCaps(e.driver, &caps, &rate, &mode));
        EXPECT_EQ(FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, caps) << e.driver;
        EXPECT_EQ(e.mode, mode) << e.driver;
        EXPECT_EQ(e.rate, rate) << e.driver;
    }

    // The stereo device takes no 5.1; the card takes it, and no rate above its 96 kHz.
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    ASSERT_EQ(FMOD_OK, system->setDriver(1));
    EXPECT_EQ(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, system->setSpeakerMode(FMOD_SPEAKERMODE_7POINT1));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->setSoftwareFormat(192000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    EXPECT_EQ(FMOD_OK, system->setSoftwareFormat(96000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));

    // The null output lists nothing.
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(0, drivers);
}

TEST_F(KitDevices, TheDeviceGetsTheMixAtTheOutputsRateAndChannels)
{
    ASSERT_EQ(FMOD_OK, system->setDriver(1));
    ASSERT_EQ(FMOD_OK, system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1));
    ASSERT_EQ(FMOD_OK, system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR));
    ASSERT_EQ(FMOD_OK, system->setDSPBufferSize(512, 3));
    Init();
    const FakeSoundDevices::Opened opened = devices.LastOutput();
    EXPECT_EQ("hw:CARD=Fake,DEV=0", opened.id);
    EXPECT_EQ(44100, opened.rate);
    EXPECT_EQ(6, opened.channels);
    EXPECT_EQ(512u, opened.periodFrames);
    EXPECT_EQ(3u, opened.periods);

    PlayConstant(0.25f);
    devices.TakeWritten();
    ASSERT_TRUE(devices.WaitForFrames(4096, std::chrono::seconds(5)));
    const std::vector<float> written = devices.TakeWritten();
    ASSERT_GE(written.size(), 4096u * 6);
    // The last frames written all carry the channel's value on every speaker.
    for (size_t i = written.size() - 512 * 6; i < written.size(); ++i)
        ASSERT_FLOAT_EQ(0.25f, written[i]) << i;
    EXPECT_GE(ClockNow(), 4096u);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(KitDevices, AnUnderrunIsRecoveredAndTheMixGoesOn)
{
    Init();
    PlayConstant(0.5f);
    ASSERT_TRUE(devices.WaitForFrames(2048, std::chrono::seconds(5)));
    devices.Underrun();
    devices.TakeWritten();
    ASSERT_TRUE(devices.WaitForFrames(4096, std::chrono::seconds(5)));
    unsigned recoveries = 0;
    ASSERT_EQ(FMOD_OK, FMOD::KitTest::GetDeviceRecoveries(system, &recoveries));
    EXPECT_EQ(1u, recoveries);
    ASSERT_EQ(FMOD_OK, system->setCallback(CountDeviceListChanges));
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(0, g_DeviceListChanges[reinterpret_cast<FMOD_SYSTEM*>(system)]);
    EXPECT_TRUE(TakeLines().empty());
}

// A device that disappears, and one that stops taking frames: the kit plays on
// unheard with one line, and the next update tells of a changed device list.
TEST_F(KitDevices, ALostDeviceLeavesTheMixUnheardAndIsReportedAtTheNextUpdate)
{
    const struct
    {
        const char* how;
        bool stall;
    } cases[] = {{"stalls", true}, {"disappears", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        FMOD::System* kit = nullptr;
        ASSERT_EQ(FMOD_OK, FMOD::System_Create(&kit));
        // Released however the case ends: a system left alive would hold the kit's memory hooks.
        std::unique_ptr<FMOD::System, FMOD_RESULT (*)(FMOD::System*)> owner(kit, [](FMOD::System* system) { return system->release(); });
        ASSERT_EQ(FMOD_OK, kit->init(8, FMOD_INIT_NORMAL, nullptr));
        ASSERT_EQ(FMOD_OK, kit->setCallback(CountDeviceListChanges));
        ASSERT_TRUE(devices.WaitForFrames(2048, std::chrono::seconds(5)));
        if (c.stall)
            devices.Stall(true);
        else
            devices.Remove("default");
        ASSERT_TRUE(Within(std::chrono::seconds(10), [&] { return devices.OpenStreams() == 0; }));
        std::vector<std::string> lines = TakeLines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("The audio output device stopped working")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find("the output is now FMOD_OUTPUTTYPE_NOSOUND")) << lines[0];
        // The kit has switched itself to the no-sound output, and says so.
        FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
        ASSERT_EQ(FMOD_OK, kit->getOutput(&output));
        EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
        // The mix goes on in real time.
        unsigned hi = 0, before = 0, after = 0;
        kit->getDSPClock(&hi, &before);
        EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
            kit->getDSPClock(&hi, &after);
            return after > before;
        }));
        FMOD_SYSTEM* key = reinterpret_cast<FMOD_SYSTEM*>(kit);
        EXPECT_EQ(0, g_DeviceListChanges[key]);
        ASSERT_EQ(FMOD_OK, kit->update());
        EXPECT_EQ(1, g_DeviceListChanges[key]);
        ASSERT_EQ(FMOD_OK, kit->update());
        EXPECT_EQ(1, g_DeviceListChanges[key]);
        // The devices are listed again; choosing one starts it.
        int drivers = 0;
        ASSERT_EQ(FMOD_OK, kit->getNumDrivers(&drivers));
        EXPECT_EQ(c.stall ? 2 : 1, drivers);
        devices.Stall(false);
        devices.TakeWritten();
        ASSERT_EQ(FMOD_OK, kit->setDriver(0));
        EXPECT_EQ(c.stall ? "default" : "hw:CARD=Fake,DEV=0", devices.LastOutput().id);
        EXPECT_TRUE(devices.WaitForFrames(1024, std::chrono::seconds(5)));
        EXPECT_TRUE(TakeLines().empty());
        // Back on a device: the output type is the device output's again.
        ASSERT_EQ(FMOD_OK, kit->getOutput(&output));
        EXPECT_EQ(FMOD_OUTPUTTYPE_AUTODETECT, output);
        ASSERT_EQ(FMOD_OK, owner.release()->release());
    }
}

TEST_F(KitDevices, ClosingNeverWaitsOnAStalledDevice)
{
    Init();
    ASSERT_TRUE(devices.WaitForFrames(1024, std::chrono::seconds(5)));
    devices.Stall(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(FMOD_OK, system->close());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(0, devices.OpenStreams());
}

TEST_F(KitDevices, ADeviceThatRefusesFailsInitAndTheNullOutputStarts)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    ASSERT_EQ(2, drivers);
    devices.Remove("default");  // gone between the listing and the start
    EXPECT_EQ(FMOD_ERR_OUTPUT_INIT, system->init(8, FMOD_INIT_NORMAL, nullptr));
    ASSERT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
    Init();
    EXPECT_EQ(0, devices.OpenStreams());
}

// ---- recording --------------------------------------------------------------------

/// A mono 16-bit user sample of frames frames at rate.
FMOD::Sound* MakeRecordSound(FMOD::System* system, unsigned frames, int rate, FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16)
{
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = (int)sizeof(exinfo);
    exinfo.numchannels = 1;
    exinfo.format = format;
    exinfo.defaultfrequency = rate;
    exinfo.length = frames * (format == FMOD_SOUND_FORMAT_PCM16 ? 2u : 4u);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_3D | FMOD_SOFTWARE | FMOD_OPENUSER, &exinfo, &sound));
    return sound;
}

std::vector<int16_t> SoundValues(FMOD::Sound* sound)
{
    unsigned bytes = 0;
    EXPECT_EQ(FMOD_OK, sound->getLength(&bytes, FMOD_TIMEUNIT_PCMBYTES));
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    EXPECT_EQ(FMOD_OK, sound->lock(0, bytes, &p1, &p2, &l1, &l2));
    std::vector<int16_t> values(l1 / 2);
    std::memcpy(values.data(), p1, values.size() * 2);
    sound->unlock(p1, p2, l1, l2);
    return values;
}

class KitFileRecording : public kittest::KitFixture
{
protected:
    void SetUp() override
    {
        // A folder of the test's own: the cases run side by side, each writing and removing its file.
        folder = testsupport::MakeTemporaryFolder("orvel-kit-record");
        ASSERT_FALSE(folder.empty());
        path = folder + "/kit_record_source.wav";
        // 1000 frames at 48 kHz: value k × 16 at frame k.
        std::vector<int16_t> values(1000);
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = (int16_t)(k * 16);
        const std::vector<uint8_t> bytes = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(values));
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        input = "wav:" + path;
        KitFixture::SetUp();
    }
    void TearDown() override
    {
        KitFixture::TearDown();
        testsupport::RemoveTree(folder);
    }
    FMOD::KitTest::OutputSetup OutputChoice() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.input = input.c_str();
        return setup;
    }
    unsigned Position(int driver = 0)
    {
        unsigned position = 0;
        EXPECT_EQ(FMOD_OK, system->getRecordPosition(driver, &position));
        return position;
    }
    bool Recording(int driver = 0)
    {
        bool recording = false;
        EXPECT_EQ(FMOD_OK, system->isRecording(driver, &recording));
        return recording;
    }

    std::string folder, path, input;
};

TEST_F(KitFileRecording, TheFileDriverIsNamedAfterItsFileAndRecordsAsTheMixGoesOn)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getRecordNumDrivers(&drivers));
    ASSERT_EQ(1, drivers);
    char name[64];
    ASSERT_EQ(FMOD_OK, system->getRecordDriverInfo(0, name, sizeof(name), nullptr));
    EXPECT_STREQ("kit_record_source.wav", name);
    FMOD_CAPS caps = 0;
    int minimum = 0, maximum = 0;
    ASSERT_EQ(FMOD_OK, system->getRecordDriverCaps(0, &caps, &minimum, &maximum));
    EXPECT_EQ(FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT, caps);
    EXPECT_EQ(8000, minimum);
    EXPECT_EQ(192000, maximum);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->getRecordDriverInfo(1, name, sizeof(name), nullptr));

    Init();
    // Each case: the sound's rate, whether it loops, and the file frame that sound frame f holds.
    const struct
    {
        int rate;
        bool loop;
        unsigned step;
    } cases[] = {{48000, false, 1}, {24000, false, 2}, {48000, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << (c.loop ? " looping" : ""));
        const unsigned frames = (unsigned)c.rate;  // one second
        FMOD::Sound* sound = MakeRecordSound(system, frames, c.rate);
        ASSERT_EQ(FMOD_OK, system->recordStart(0, sound, c.loop));
        EXPECT_TRUE(Recording());
        EXPECT_EQ(0u, Position());
        Render(10);
        EXPECT_EQ(10u * 1024u / c.step, Position());
        Render(40);  // past the sound's second
        const std::vector<int16_t> values = SoundValues(sound);
        ASSERT_EQ(frames, values.size());
        for (unsigned f = 0; f < 4000 / c.step; ++f)
            ASSERT_EQ((int16_t)(((f * c.step) % 1000) * 16), values[f]) << f;
        if (c.loop)
        {
            EXPECT_TRUE(Recording());
            EXPECT_EQ((50u * 1024u) % frames, Position());
        }
        else
        {
            EXPECT_FALSE(Recording());
            EXPECT_EQ(frames, Position());
        }
        EXPECT_EQ(FMOD_OK, system->recordStop(0));
        EXPECT_FALSE(Recording());
        EXPECT_EQ(FMOD_OK, sound->release());
    }
}

TEST_F(KitFileRecording, RefusalsAndTheEndOfAReleasedSound)
{
    FMOD::Sound* early = nullptr;
    EXPECT_EQ(FMOD_ERR_UNINITIALIZED, system->recordStart(0, early, false));
    Init();
    FMOD::Sound* sound = MakeRecordSound(system, 48000, 48000);
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->recordStart(1, sound, false));
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->recordStart(-1, sound, false));
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, system->recordStart(0, nullptr, false));
    bool recording = true;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->isRecording(0, nullptr));
    EXPECT_EQ(FMOD_OK, system->recordStop(0));  // nothing to stop
    ASSERT_EQ(FMOD_OK, system->isRecording(0, &recording));
    EXPECT_FALSE(recording);

    ASSERT_EQ(FMOD_OK, system->recordStart(0, sound, true));
    Render(2);
    ASSERT_EQ(FMOD_OK, sound->release());
    Render(1);
    ASSERT_EQ(FMOD_OK, system->isRecording(0, &recording));
    EXPECT_FALSE(recording);

    // A missing file records nothing.
    std::remove(path.c_str());
    FMOD::Sound* other = MakeRecordSound(system, 48000, 48000);
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, system->recordStart(0, other, false));
    EXPECT_EQ(FMOD_OK, other->release());
}

class KitDeviceRecording : public kittest::KitFixture
{
protected:
    void SetUp() override
    {
        devices.Add(Direction::Input, "default", "Fake Microphone", 1);
        devices.Add(Direction::Input, "hw:CARD=Fake,DEV=0", "Fake Microphone", 2);
        FMOD::KitTest::UseSoundDevices(&devices);
        KitFixture::SetUp();
    }
    void TearDown() override
    {
        KitFixture::TearDown();
        FMOD::KitTest::UseSoundDevices(nullptr);
    }
    FMOD::KitTest::OutputSetup OutputChoice() override
    {
        FMOD::KitTest::OutputSetup setup;
        setup.input = "alsa";
        return setup;
    }
    FakeSoundDevices devices;
};

TEST_F(KitDeviceRecording, ACaptureDeviceFillsTheSoundUntilItDisappears)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getRecordNumDrivers(&drivers));
    ASSERT_EQ(2, drivers);
    char name[64];
    ASSERT_EQ(FMOD_OK, system->getRecordDriverInfo(1, name, sizeof(name), nullptr));
    EXPECT_STREQ("Fake Microphone", name);
    // 0.25 then -0.25, repeated.
    devices.SetInputSignal({0.25f, -0.25f});
    Init();
    FMOD::Sound* sound = MakeRecordSound(system, 48000 * 4, 48000, FMOD_SOUND_FORMAT_PCMFLOAT);
    ASSERT_EQ(FMOD_OK, system->recordStart(0, sound, false));
    EXPECT_EQ(48000, devices.LastInput().rate);
    EXPECT_EQ(1, devices.LastInput().channels);
    unsigned position = 0;
    ASSERT_TRUE(Within(std::chrono::seconds(5), [&] {
        system->getRecordPosition(0, &position);
        return position >= 4096;
    }));
    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_EQ(FMOD_OK, sound->lock(0, 4096 * 4, &p1, &p2, &l1, &l2));
    const float* values = static_cast<const float*>(p1);
    for (unsigned f = 0; f < 4096; ++f)
        ASSERT_FLOAT_EQ(f % 2 ? -0.25f : 0.25f, values[f]) << f;
    sound->unlock(p1, p2, l1, l2);

    devices.Remove("default");
    bool recording = true;
    EXPECT_TRUE(Within(std::chrono::seconds(5), [&] {
        system->isRecording(0, &recording);
        return !recording;
    }));
    ASSERT_EQ(FMOD_OK, system->recordStop(0));
    EXPECT_EQ(0, devices.OpenStreams());
    EXPECT_EQ(FMOD_OK, sound->release());
}

// ---- spread -------------------------------------------------------------------------

class KitSpread : public kittest::KitFixture
{
};

TEST_F(KitSpread, SpreadNarrowsAThreeDSourcesSideTowardTheCentre)
{
    Init();
    const FMOD_VECTOR origin = {0, 0, 0}, forward = {0, 0, 1}, up = {0, 1, 0};
    ASSERT_EQ(FMOD_OK, system->set3DListenerAttributes(0, &origin, &origin, &forward, &up));
    // A mono 3D sample of 0.5 throughout, looped.
    const std::vector<uint8_t> bytes = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(std::vector<int16_t>(48000, 16384)));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = (int)sizeof(exinfo);
    exinfo.length = (unsigned)bytes.size();
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(bytes.data()),
                                           FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_3D | FMOD_LOOP_NORMAL, &exinfo, &sound));
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel));
    // At the listener's right, within the minimum distance: full volume.
    const FMOD_VECTOR right = {1, 0, 0};
    ASSERT_EQ(FMOD_OK, channel->set3DAttributes(&right, &origin));
    const struct
    {
        float spread, left, right;
    } cases[] = {{0.0f, 0.0f, 1.0f},   {90.0f, 1.0f - 0.70710678f, 1.0f}, {180.0f, 1.0f, 1.0f},
                 {270.0f, 1.0f, 1.0f - 0.70710678f}, {360.0f, 1.0f, 0.0f}};
    const float value = 16384.0f / 32768.0f;
    for (const auto& c : cases)
    {
        ASSERT_EQ(FMOD_OK, channel->set3DSpread(c.spread));
        const std::vector<float> samples = Render(1);
        EXPECT_NEAR(c.left * value, samples[2046], 1e-5) << c.spread;
        EXPECT_NEAR(c.right * value, samples[2047], 1e-5) << c.spread;
    }
    // The same source in front is in the centre whatever the spread.
    const FMOD_VECTOR ahead = {0, 0, 1};
    ASSERT_EQ(FMOD_OK, channel->set3DAttributes(&ahead, &origin));
    ASSERT_EQ(FMOD_OK, channel->set3DSpread(0.0f));
    const std::vector<float> samples = Render(1);
    EXPECT_NEAR(value, samples[2046], 1e-5);
    EXPECT_NEAR(value, samples[2047], 1e-5);
    EXPECT_EQ(FMOD_OK, sound->release());
}
}

namespace
{
/// The name of the user's PulseAudio runtime link: the machine's id, as the
/// sound server's clients read it.
std::string MachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    {
        char id[128] = {};
        if (FILE* file = std::fopen(path, "r"))
        {
            const bool read = std::fgets(id, sizeof(id), file) != nullptr;
            std::fclose(file);
            std::string text = read ? id : "";
            while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            if (!text.empty())
                return text;
        }
    }
    char host[256] = {};
    gethostname(host, sizeof(host) - 1);
    return host;
}

void ProbeAlsaErrorLines();

std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(folder);
    }
    return names;
}

// ALSA's own error lines (a device that does not exist): into the log only
// with a debug level above 0, and never while devices are probed. The probe
// reaches ALSA's sound-server plug-in, whose check for a running server must
// leave the user's files as they were: here a home whose PulseAudio runtime
// link points at a folder gone since (such folders sit in the temporary root,
// which a reboot empties), which a client that follows it replaces with a new
// folder in the temporary root, repointing the link.
TEST(KitAlsa, ItsErrorLinesReachTheLogOnlyWhenAsked)
{
    // ALSA keeps its configuration and plug-ins for the process: the sanitizer
    // trees, which would see them as the library's own leaks, leave it alone.
    if (ORVEL_ANY_SANITIZER)
        GTEST_SKIP() << "ALSA's own blocks and threads are not the tree's";
    testsupport::TemporaryFolder user("orvel-alsa-user");
    ASSERT_FALSE(user.Path().empty());
    for (const char* folder : {"home", "home/.config", "home/.config/pulse", "tmp"})
        ASSERT_EQ(0, mkdir((user / folder).c_str(), 0700)) << folder;
    const std::string link = user / ("home/.config/pulse/" + MachineId() + "-runtime");
    const std::string gone = user / "gone";
    ASSERT_EQ(0, symlink(gone.c_str(), link.c_str()));
    {
        ScopedEnv home("HOME", (user / "home").c_str());
        ScopedEnv temporary("TMPDIR", (user / "tmp").c_str());
        ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        ScopedEnv config("XDG_CONFIG_HOME", nullptr);
        kittest::PrivatePulseRuntime pulse;
        // ALSA reads its configuration (and asks whether a sound server runs) anew.
        snd_config_update_free_global();
        ProbeAlsaErrorLines();
    }
    char target[4096] = {};
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    EXPECT_EQ(gone, std::string(target, length > 0 ? (size_t)length : 0)) << "the user's runtime link was repointed";
    std::string left;
    for (const std::string& name : FolderEntries(user / "tmp"))
        left += " " + name;
    EXPECT_EQ("", left) << "left in the temporary folder";
    struct stat info;
    EXPECT_NE(0, lstat(gone.c_str(), &info)) << "the gone folder was made again";
}

void ProbeAlsaErrorLines()
{
    FMOD::KitTest::UseSoundDevices(nullptr);
    kit::SoundDevices& alsa = kit::CurrentSoundDevices();
    SetLogEntryHandler(KeepLine);
    TakeLines();
    const char* missing = "hw:CARD=OrvelNoSuchCard,DEV=0";
    for (unsigned level : {0u, 1u})
    {
        FMOD::Debug_SetLevel(level);
        EXPECT_EQ(nullptr, alsa.Open(Direction::Output, missing, 48000, 2, 1024, 4));
        const std::vector<std::string> lines = TakeLines();
        if (level == 0)
            EXPECT_TRUE(lines.empty()) << lines[0];
        else
        {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(0u, lines[0].find("ALSA lib ")) << lines[0];
        }
        kit::DeviceCaps caps;
        EXPECT_FALSE(alsa.Caps(Direction::Output, missing, &caps));
        kit::DeviceEntry entries[4];
        alsa.List(Direction::Output, entries, 4);
        EXPECT_TRUE(TakeLines().empty()) << level;
    }
    FMOD::Debug_SetLevel(0);
    SetLogEntryHandler(nullptr);
}
}

namespace
{
// Fake devices that count their output listings and note the thread of the last one.
class CountingSoundDevices : public FakeSoundDevices
{
public:
    int List(Direction direction, kit::DeviceEntry* list, int capacity) override
    {
        if (direction == Direction::Output)
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            ++m_Listings;
            m_LastThread = std::this_thread::get_id();
        }
        return FakeSoundDevices::List(direction, list, capacity);
    }
    int Listings()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Listings;
    }
    bool LastListedHere()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_LastThread == std::this_thread::get_id();
    }

private:
    std::mutex m_Lock;
    int m_Listings = 0;
    std::thread::id m_LastThread;
};

/// The drivers a new system over the device output reports, by name.
std::vector<std::string> DriverNames()
{
    FMOD::KitTest::OutputSetup setup;
    setup.output = "alsa";
    EXPECT_TRUE(FMOD::KitTest::Configure(setup));
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD_OK, FMOD::System_Create(&system));
    std::vector<std::string> names;
    int drivers = 0;
    EXPECT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    for (int i = 0; i < drivers; ++i)
    {
        char name[64] = {};
        EXPECT_EQ(FMOD_OK, system->getDriverInfo(i, name, sizeof(name), nullptr));
        names.push_back(name);
    }
    EXPECT_EQ(FMOD_OK, system->release());
    FMOD::KitTest::ResetConfiguration();
    return names;
}

// The output devices listed early, on a thread of their own (once a process,
// so every step is in this one test): the first system's drivers are that
// list, the same as a listing of its own would give; later systems list again.
TEST(KitEarlyListing, TheFirstSystemTakesTheDevicesListedBeforeItAndLaterOnesListAgain)
{
    CountingSoundDevices devices;
    devices.Add(Direction::Output, "default", "Fake Default");
    devices.Add(Direction::Output, "hw:CARD=Fake,DEV=0", "Fake Card", 6);
    // A run of the test before this one in the process listed already.
    kit::ForgetEarlyOutputListing();
    FMOD::KitTest::UseSoundDevices(&devices);
    const std::vector<std::string> expected = {"Fake Default", "Fake Card"};

    // Without the device output nothing is listed early: the system lists itself.
    FMOD::KitTest::OutputSetup nosound;
    nosound.output = "nosound";
    ASSERT_TRUE(FMOD::KitTest::Configure(nosound));
    kit::StartListingOutputDevices();
    FMOD::KitTest::ResetConfiguration();
    EXPECT_EQ(expected, DriverNames());
    EXPECT_EQ(1, devices.Listings());
    EXPECT_TRUE(devices.LastListedHere());

    FMOD::KitTest::OutputSetup alsa;
    alsa.output = "alsa";
    ASSERT_TRUE(FMOD::KitTest::Configure(alsa));
    kit::StartListingOutputDevices();
    kit::StartListingOutputDevices();  // once: no second thread
    FMOD::KitTest::ResetConfiguration();
    EXPECT_EQ(expected, DriverNames());
    EXPECT_EQ(2, devices.Listings());
    EXPECT_FALSE(devices.LastListedHere());

    // The early list is taken once: a device added since shows in the next system.
    devices.Add(Direction::Output, "hw:CARD=Late,DEV=0", "Fake Late");
    EXPECT_EQ((std::vector<std::string>{"Fake Default", "Fake Card", "Fake Late"}), DriverNames());
    EXPECT_EQ(3, devices.Listings());
    EXPECT_TRUE(devices.LastListedHere());
    kit::ForgetEarlyOutputListing();
    FMOD::KitTest::UseSoundDevices(nullptr);
}
}

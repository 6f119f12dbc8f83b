// The audio manager's recordings: record drivers listed by unique names, their
// capabilities, recordings into a clip "Microphone" through the kit's WAV-file
// and (fake) capture drivers with the refusals and their messages, and a
// sound device lost while the game plays.

#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
using FMOD::KitTest::FakeSoundDevices;
using kit::Direction;

// Each entry is the argument of one observer call, in call order. The list outlives a test, so
// SetUp empties it before the observer is installed.
std::vector<bool> g_RecordingConfigurationCalls;

void NoteDeviceConfigurationCall(bool deviceWasChanged)
{
    g_RecordingConfigurationCalls.push_back(deviceWasChanged);
}

// Ignores its arguments and answers false for each line. The lost-device test installs it before
// its Start and takes it out in its last statement.
bool DropDeviceConsoleLine(LogType, const char*, va_list)
{
    return false;
}

// Each test starts with a half-second WAV file and an empty list of fake sound devices, adds the
// devices it needs and then makes the manager, through Start or by hand when fields must be set
// before InitFMOD. What Record starts is remembered by id for TearDown.
class AudioRecordingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        g_RecordingConfigurationCalls.clear();
        // Installed before a manager exists, so a call made during the start would be recorded
        // too. The lost-device test depends on this when it expects an empty list before its first
        // Update.
        SetAudioConfigurationChangedObserver(NoteDeviceConfigurationCall);
        // The kit is handed the address of a fixture member, so TearDown has to withdraw it before
        // the fixture is destroyed.
        FMOD::KitTest::UseSoundDevices(&devices);
        // A folder of the test's own: the cases run side by side, and one deletes its file.
        wavFolder = testsupport::MakeTemporaryFolder("orvel-microphone");
        // With an empty folder name the path below would become a file in the root directory, so
        // SetUp stops here.
        ASSERT_FALSE(wavFolder.empty());
        wavPath = wavFolder + "/microphone_source.wav";
        // 0.5 s of 48 kHz mono 16-bit: 1000 × (k mod 30) at frame k.
        std::vector<int16_t> values(24000);
        // The largest value is 29 × 1000 = 29000, which fits 16 bits. Neighbouring frames differ
        // by at least 1000, so a recording shifted by one frame shows up in the comparison.
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = (int16_t)(1000 * (k % 30));
        const std::vector<uint8_t> bytes = kittest::WriteWav(1, 48000, 16, kittest::Pcm16(values));
        FILE* file = std::fopen(wavPath.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // The "wav:" prefix given to Start as input selects the kit's file driver, which lists
        // this file as its one record device.
        wavInput = "wav:" + wavPath;
    }
    void TearDown() override
    {
        // Clips go while the manager and its system are still up. An id may already have lost its
        // object, hence the check before the pointer is looked up.
        for (int id : clips)
            if (IsObjectAvailable(id))
                DestroySingleObject(Object::IDToPointer(id));
        // The pointer is still null when a test stopped before making a manager. The manager shuts
        // down before the context pointer, the kit's configuration and the device list are taken
        // from under it.
        if (manager)
            manager->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        SetAudioConfigurationChangedObserver(nullptr);
        FMOD::KitTest::ResetConfiguration();
        FMOD::KitTest::UseSoundDevices(nullptr);
        // Null pool and null callbacks give FMOD its own allocator back. This stands after the
        // manager's clean-up, because FMOD's memory set-up belongs to the time when no system
        // exists.
        FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL);
        std::remove(wavPath.c_str());
        testsupport::RemoveTree(wavFolder);
        ObjectModelTest::TearDown();
    }
    // The kit is configured first because InitFMOD opens whatever output and input are set at that
    // moment. The checks are EXPECT and not ASSERT since an ASSERT cannot be used in a function
    // that returns a value.
    AudioManager* Start(const char* output, const char* input)
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = output;
        setup.input = input;
        EXPECT_TRUE(FMOD::KitTest::Configure(setup));
        manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        EXPECT_TRUE(manager->InitFMOD());
        return manager;
    }
    // StartRecord answers id 0 when it refuses, which becomes a null pointer here. Any other id is
    // kept so that TearDown can destroy the clip.
    AudioClip* Record(int device, bool loop, int seconds, int frequency)
    {
        const int id = manager->StartRecord(device, loop, seconds, frequency);
        if (id != 0)
            clips.push_back(id);
        return id != 0 ? static_cast<AudioClip*>(Object::IDToPointer(id)) : nullptr;
    }

    FakeSoundDevices devices;
    std::string wavFolder, wavPath, wavInput;
    AudioManager* manager = nullptr;
    std::vector<int> clips;
};

TEST_F(AudioRecordingTest, DevicesOfOneNameAreMadeUniqueAndUnknownNamesAreDriverZero)
{
    devices.Add(Direction::Input, "default", "USB Mic");
    devices.Add(Direction::Input, "hw:CARD=A,DEV=0", "USB Mic");
    devices.Add(Direction::Input, "hw:CARD=B,DEV=0", "USB Mic");
    devices.Add(Direction::Input, "hw:CARD=C,DEV=0", "Line In");
    Start("nrt", "alsa");
    // The first of a shared name keeps it and the later ones get " 1" and " 2" in device order.
    // "Line In" is already unique and stays as it is, and the position in this list is the driver
    // number looked up below.
    EXPECT_EQ((std::vector<std::string>{"USB Mic", "USB Mic 1", "USB Mic 2", "Line In"}), manager->GetRecordDevices());
    EXPECT_EQ(2, manager->GetMicrophoneDeviceIDFromName("USB Mic 2"));
    EXPECT_EQ(3, manager->GetMicrophoneDeviceIDFromName("Line In"));
    // A caller cannot tell an unknown name from the first device by the number alone.
    EXPECT_EQ(0, manager->GetMicrophoneDeviceIDFromName("Rear"));
}

TEST_F(AudioRecordingTest, CapabilitiesAndTheRefusalsInTheirOrder)
{
    // 44100 is both the maximum reported below and the limit that makes the start at 96000 fail
    // further down. The minimum of 8000 is the fake device's own default.
    devices.Add(Direction::Input, "default", "Mic").caps.maxRate = 44100;
    Start("nrt", "alsa");
    int minimum = -1, maximum = -1;
    manager->GetDeviceCaps(0, &minimum, &maximum);
    EXPECT_EQ(8000, minimum);
    EXPECT_EQ(44100, maximum);
    {
        LogCapture log;
        // Both are set to -1 again so that a value written by the failing call would be noticed.
        minimum = maximum = -1;
        manager->GetDeviceCaps(3, &minimum, &maximum);
        EXPECT_EQ(-1, minimum);
        EXPECT_EQ(1, log.Count("Failed to get record driver caps. result=37 (An invalid parameter was passed to this function. )"));
    }
    // The rows show the order of the checks. With length and frequency both zero just the length
    // is reported, so it is tested first, then the frequency, and the device number last. A
    // negative length counts like zero.
    const struct
    {
        int device, seconds, frequency;
        const char* message;
    } refusals[] = {
        {0, 0, 0, "Length of the recording must be greater than zero (0)"},
        {0, 1, 0, "Frequency must be greater than zero (0)"},
        {0, -3, 44100, "Length of the recording must be greater than zero (0)"},
        {5, 1, 44100, "Failed to get record driver caps. result=37"},
    };
    for (const auto& r : refusals)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, Record(r.device, false, r.seconds, r.frequency)) << r.message;
        // One message means the refusal ends at the first failed check. It also has to hold before
        // Messages()[0] is used in the next line's failure text.
        ASSERT_EQ(1u, log.Messages().size()) << r.message;
        EXPECT_EQ(1, log.Count(r.message)) << log.Messages()[0].first;
    }
    // A frequency the device does not take: the kit refuses the start.
    {
        LogCapture log;
        // 96000 passes the manager's own argument checks and fails in the kit, so the message is
        // that of the start and not one from the table above.
        EXPECT_EQ(nullptr, Record(0, false, 1, 96000));
        EXPECT_EQ(1, log.Count("Starting Microphone failed. result="));
    }
    // A refused start must not leave a clip object behind, so the object registry is searched for
    // any AudioClip.
    dynamic_array<Object*> left;
    Object::FindObjectsOfType(AudioClip::GetClassIDStatic(), left, false);
    EXPECT_EQ(0u, left.size());
    EXPECT_TRUE(manager->EndRecord(0));  // nothing records: still true
    EXPECT_FALSE(manager->IsRecording(0));
}

TEST_F(AudioRecordingTest, TheFileDriverRecordsIntoAClipNamedMicrophone)
{
    Start("nrt", wavInput.c_str());
    // The device is named after the file without its folder.
    ASSERT_EQ(std::vector<std::string>{"microphone_source.wav"}, manager->GetRecordDevices());
    AudioClip* clip = Record(manager->GetMicrophoneDeviceIDFromName("microphone_source.wav"), false, 1, 44100);
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ("Microphone", clip->GetName());
    EXPECT_EQ(44100, clip->GetFrequency());
    EXPECT_EQ(1, clip->GetChannelCount());
    // The clip's size follows from the request, 1 s × 44100 Hz, and not from the file, which has
    // 24000 frames at 48 kHz.
    EXPECT_EQ(44100, clip->GetSampleCount());
    EXPECT_EQ(16, clip->GetBitsPerSample());  // one second of 16-bit mono: 88200 bytes
    EXPECT_TRUE(manager->IsRecording(0));
    EXPECT_EQ(0u, manager->GetRecordPosition(0));
    for (int i = 0; i < 20; ++i)
        manager->Update();  // one 1024-frame block of the mix each
    const unsigned position = manager->GetRecordPosition(0);
    // 20 × 1024 = 20480 mixed frames at 48 kHz are 18816 frames at 44.1 kHz. The tolerance of one
    // frame leaves room for rounding in the resampler.
    EXPECT_NEAR(20.0 * 1024.0 * 44100.0 / 48000.0, (double)position, 1.0);
    // The file at 48 kHz, resampled to 44.1 kHz: frame f holds the file at f × 48000 / 44100.
    std::vector<float> data(2000);
    // The first 2000 frames lie far behind the record position of about 18816, so they are already
    // written. They cover about 2177 frames of the file, less than its 24000.
    ASSERT_TRUE(clip->GetData(data.data(), 2000, 0));
    for (unsigned f = 0; f < 2000; ++f)
    {
        const double at = f * 48000.0 / 44100.0;
        const size_t k = (size_t)at;
        const double a = 1000.0 * (k % 30), b = 1000.0 * ((k + 1) % 30);
        // Linear interpolation between two file frames. For f = 27, at is 29.388, so k = 29, a =
        // 29000 and b = 0 because the pattern wraps, which gives about 17755 / 32768. Two 16-bit
        // steps of error are allowed.
        ASSERT_NEAR((a + (at - k) * (b - a)) / 32768.0, data[f], 2.0 / 32768.0) << f;
    }
    // A second takes 48000 / 1024 = 46.9 blocks, so 27 more updates are enough after the first 20.
    // The limit of 30 keeps a recording that does not end from hanging the test.
    for (int i = 0; i < 30 && manager->IsRecording(0); ++i)
        manager->Update();
    EXPECT_FALSE(manager->IsRecording(0));  // a second, not looping: ended by itself
    // After the recording has ended by itself the position stays at the clip's full length instead
    // of returning to 0.
    EXPECT_EQ(44100u, manager->GetRecordPosition(0));
    EXPECT_TRUE(manager->EndRecord(0));

    // Looping goes round the clip; EndRecord stops it.
    AudioClip* looped = Record(0, true, 1, 48000);
    ASSERT_NE(nullptr, looped);
    for (int i = 0; i < 50; ++i)
        manager->Update();
    EXPECT_TRUE(manager->IsRecording(0));
    // Clip and mix share one rate, so the position is exact: 51200 frames written into a clip of
    // 48000 leave it at 3200 in the second round.
    EXPECT_EQ((50u * 1024u) % 48000u, manager->GetRecordPosition(0));
    EXPECT_TRUE(manager->EndRecord(0));
    EXPECT_FALSE(manager->IsRecording(0));
}

TEST_F(AudioRecordingTest, AMissingFileFailsTheStartAndLeavesNoClip)
{
    Start("nrt", wavInput.c_str());
    // The file goes after the manager has started, so the device number is still accepted and the
    // failure comes from opening the file.
    std::remove(wavPath.c_str());
    LogCapture log;
    EXPECT_EQ(nullptr, Record(0, false, 1, 48000));
    EXPECT_EQ(1, log.Count("Starting Microphone failed. result=23 (File not found. )"));
    dynamic_array<Object*> left;
    Object::FindObjectsOfType(AudioClip::GetClassIDStatic(), left, false);
    EXPECT_EQ(0u, left.size());
}

TEST_F(AudioRecordingTest, WithoutASystemNothingIsListedOrRecorded)
{
    devices.Add(Direction::Input, "default", "Mic");
    // The kit is configured as usual but InitFMOD is not called, so the manager exists without a
    // system.
    FMOD::KitTest::OutputSetup setup;
    setup.input = "alsa";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    LogCapture log;
    EXPECT_TRUE(manager->GetRecordDevices().empty());
    // Length and frequency of zero would each be reported by a running manager. The empty log
    // below shows that the missing system is noticed before the arguments are looked at.
    EXPECT_EQ(nullptr, Record(0, false, 0, 0));
    // False here, whereas a running manager with nothing recording answers true.
    EXPECT_FALSE(manager->EndRecord(0));
    EXPECT_FALSE(manager->IsRecording(0));
    EXPECT_EQ(0u, manager->GetRecordPosition(0));
    EXPECT_TRUE(log.Messages().empty());
}

// The sound device disappears while the game plays: the kit plays on unheard,
// the next update runs the device callback, which moves to the device left
// and tells the scripts; the game's updates go on throughout.
TEST_F(AudioRecordingTest, ALostOutputDeviceRunsTheDeviceCallbackAndTheGamePlaysOn)
{
    devices.Add(Direction::Output, "default", "Speakers");
    devices.Add(Direction::Output, "hw:CARD=Usb,DEV=0", "Headset");
    SetLogEntryHandler(DropDeviceConsoleLine);
    Start("alsa", "none");
    ASSERT_NE(nullptr, manager->GetFMODSystem());
    // The sound output runs on its own time, so the test waits until frames really arrive before
    // it removes the device. Five seconds is the limit for a slow machine.
    ASSERT_TRUE(devices.WaitForFrames(2048, std::chrono::seconds(5)));
    devices.Remove("default");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The stream is closed outside this thread, so its count is polled every 2 ms until the
    // deadline.
    while (devices.OpenStreams() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(0, devices.OpenStreams());
    // Losing the device does not call the observer by itself. The call comes from the manager's
    // Update, on the thread that runs the game.
    EXPECT_TRUE(g_RecordingConfigurationCalls.empty());
    manager->Update();
    EXPECT_EQ(std::vector<bool>{true}, g_RecordingConfigurationCalls);
    EXPECT_EQ("hw:CARD=Usb,DEV=0", devices.LastOutput().id);
    devices.TakeWritten();
    EXPECT_TRUE(devices.WaitForFrames(1024, std::chrono::seconds(5)));
    // The last device goes too: no driver is left, the callback ends there and the game goes on.
    devices.Remove("hw:CARD=Usb,DEV=0");
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (devices.OpenStreams() != 0 && std::chrono::steady_clock::now() < later)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int i = 0; i < 3; ++i)
        manager->Update();
    // Still the one call from before: with no device to move to the observer is not told again,
    // however many updates follow.
    EXPECT_EQ(1u, g_RecordingConfigurationCalls.size());
    EXPECT_NE(nullptr, manager->GetFMODSystem());
    SetLogEntryHandler(nullptr);
}
}

namespace
{
// The start on a sound device: the project's speaker mode lowered to what a
// 5.1 card plays, a rate it refuses replaced by the current one without a
// word, and the device opened with the result; without any device, the null
// output, silently.
TEST_F(AudioRecordingTest, TheSoundDeviceNegotiatesTheSpeakerModeAndTheRate)
{
    devices.Add(Direction::Output, "hw:CARD=Card,DEV=0", "Card", 6).caps.maxRate = 48000;
    // Start is not used here, because the speaker mode and the rate have to be set between making
    // the manager and InitFMOD.
    FMOD::KitTest::OutputSetup setup;
    setup.output = "alsa";
    ASSERT_TRUE(FMOD::KitTest::Configure(setup));
    manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    // Both wishes exceed the card: 7.1 needs eight channels where it has six, and 96000 is above
    // its maximum of 48000.
    manager->m_DefaultSpeakerMode = FMOD_SPEAKERMODE_7POINT1;
    manager->m_SampleRate = 96000;
    LogCapture log;
    ASSERT_TRUE(manager->InitFMOD());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(FMOD_SPEAKERMODE_5POINT1, manager->GetSpeakerModeCaps());
    const FakeSoundDevices::Opened opened = devices.LastOutput();
    EXPECT_EQ(6, opened.channels);
    EXPECT_EQ(48000, opened.rate);
    // The active settings keep the mode that was asked for. What the device plays is read from
    // GetSpeakerModeCaps instead.
    EXPECT_EQ(FMOD_SPEAKERMODE_7POINT1, manager->GetActiveSettings().speakerMode);
    // The pointer is about to be replaced and TearDown cleans up just the manager it holds then,
    // so the first one is shut down here.
    manager->MainThreadCleanup();

    devices.Remove("hw:CARD=Card,DEV=0");
    manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
    SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
    LogCapture silent;
    ASSERT_TRUE(manager->InitFMOD());
    // Starts as a value other than the expected one, so a getOutput that wrote nothing would fail
    // the comparison.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
    // The channel groups exist on the null output too, so sources can be routed without a device.
    EXPECT_NE(nullptr, manager->GetChannelGroup_FX_UseVolume());
    EXPECT_TRUE(silent.Messages().empty());
}
}

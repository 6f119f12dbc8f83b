// The kit on a real sound device: ALSA's default device, led to a PulseAudio
// server of the test's own (pulse_server.py) whose null sink's monitor is the
// default capture device. A known WAV played through the device is recorded
// back through the monitor; a server killed while the kit plays leaves the
// mix unheard with one line, and the next update reports the device list
// changed. Skipped unless pulse_server.py runs the test.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Core/Logging/Console.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kRate = 48000;
const double kToneHertz = 440.0;
const double kToneAmplitude = 0.5;

// Both KeepPulseLine and TakeLines take this lock, so a line logged from another thread cannot
// touch the vector while the test swaps it out.
std::mutex g_PulseLinesLock;
std::vector<std::string> g_PulseLines;

// Formats each entry into a fixed buffer, so a line longer than 511 characters is cut, and appends
// it to the shared list. The formatting is done before the lock is taken, which keeps the locked
// stretch down to the append.
bool KeepPulseLine(LogType, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    std::lock_guard<std::mutex> lock(g_PulseLinesLock);
    g_PulseLines.push_back(line);
    return false;
}

// Counts across the whole file, so a test that reads it sets it back to 0 first. Other callback
// types leave it as it is.
int g_PulseDeviceListChanges = 0;

FMOD_RESULT CountPulseDeviceListChanges(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_PulseDeviceListChanges;
    return FMOD_OK;
}

/// The energy of frequency in samples, as a share of their whole energy (Goertzel).
double ShareAt(const std::vector<double>& samples, double frequency)
{
    // The Goertzel recurrence runs at this angle per sample, so the result only makes sense for
    // samples taken at kRate.
    const double w = 2.0 * M_PI * frequency / kRate;
    double s1 = 0.0, s2 = 0.0, total = 0.0;
    for (double x : samples)
    {
        const double s = x + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
        total += x * x;
    }
    const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
    // Scaled so that a pure sine gives about 1: with amplitude A over N samples the power is
    // (A*N/2)^2 and the total is N*A*A/2, and twice the first over N times the second is 1. Empty
    // or silent input gives 0 instead of dividing by zero.
    return total > 0.0 ? 2.0 * power / ((double)samples.size() * total) : 0.0;
}

class PulseDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the variable the test is skipped before a system exists. TearDown still runs
        // after a skip, which is why it checks system for null.
        const char* sink = std::getenv("ORVEL_TEST_PULSE_SINK");
        if (!sink)
            GTEST_SKIP() << "needs a PulseAudio server of its own: run through Platform/FMOD/Tests/pulse_server.py";
        FMOD::KitTest::OutputSetup setup;
        setup.output = "alsa";
        setup.input = "alsa";
        ASSERT_TRUE(FMOD::KitTest::Configure(setup));
        // The handler is in place before the system is created, so lines logged while it is
        // created or opened are kept too.
        SetLogEntryHandler(KeepPulseLine);
        ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    }
    void TearDown() override
    {
        if (system)
        {
            EXPECT_EQ(FMOD_OK, system->release());
        }
        SetLogEntryHandler(nullptr);
        FMOD::KitTest::ResetConfiguration();
    }
    // Swaps the list out under the lock, so each call returns only the lines logged since the call
    // before.
    static std::vector<std::string> TakeLines()
    {
        std::lock_guard<std::mutex> lock(g_PulseLinesLock);
        std::vector<std::string> lines;
        lines.swap(g_PulseLines);
        return lines;
    }
    // Builds a mono 16-bit tone in the member wav and opens it from there. At 1.5 s that is 72000
    // samples with a peak of 16384. A second call replaces the bytes of the first.
    FMOD::Sound* Tone(float seconds, bool loop)
    {
        std::vector<int16_t> values((size_t)(seconds * kRate));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (int16_t)std::lround(kToneAmplitude * 32767.0 * std::sin(2.0 * M_PI * kToneHertz * (double)i / kRate));
        wav = kittest::WriteWav(1, kRate, 16, kittest::Pcm16(values));
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = (int)sizeof(exinfo);
        // An in-memory open gets only a pointer, so the byte count has to travel in exinfo.
        exinfo.length = (unsigned)wav.size();
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(wav.data()),
                                               FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_2D | (loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF),
                                               &exinfo, &sound));
        return sound;
    }
    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        system->getDSPClock(&hi, &lo);
        // Joined to 64 bits so that comparing two readings still works once the low half has
        // wrapped.
        return ((uint64_t)hi << 32) | lo;
    }

    FMOD::System* system = nullptr;
    std::vector<uint8_t> wav;
};

TEST_F(PulseDevice, AKnownWavPlayedThroughTheDefaultDeviceIsRecordedBackThroughTheMonitor)
{
    int drivers = 0;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    ASSERT_GE(drivers, 1);
    char name[256];
    ASSERT_EQ(FMOD_OK, system->getDriverInfo(0, name, sizeof(name), nullptr));
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(FMOD_OK, system->getDriverCaps(0, &caps, nullptr, &mode));
    EXPECT_NE(0u, caps & FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT) << name;
    ASSERT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));

    int recordDrivers = 0;
    ASSERT_EQ(FMOD_OK, system->getRecordNumDrivers(&recordDrivers));
    ASSERT_GE(recordDrivers, 1);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = (int)sizeof(exinfo);
    exinfo.numchannels = 1;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    exinfo.defaultfrequency = kRate;
    // Three seconds of mono 16-bit samples: 3 * 48000 * 2 = 288000 bytes. That leaves room for the
    // 1.5 s tone and the delay of the trip through the device.
    exinfo.length = 3 * kRate * 2;
    FMOD::Sound* recording = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(nullptr, FMOD_3D | FMOD_SOFTWARE | FMOD_OPENUSER, &exinfo, &recording));
    // Recording starts before the tone does, so the tone's beginning is captured. It does not
    // loop, so it ends by itself once the buffer is full, which is what the wait below looks for.
    ASSERT_EQ(FMOD_OK, system->recordStart(0, recording, false));

    FMOD::Sound* tone = Tone(1.5f, false);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, tone, false, &channel));
    bool recordingOn = true;
    // The deadline turns a stalled capture device into a failure instead of a test that never
    // ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (recordingOn && std::chrono::steady_clock::now() < deadline)
    {
        system->update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(FMOD_OK, system->isRecording(0, &recordingOn));
    }
    ASSERT_FALSE(recordingOn) << "three seconds of recording took longer than 15 s";

    void* p1 = nullptr;
    void* p2 = nullptr;
    unsigned l1 = 0, l2 = 0;
    ASSERT_EQ(FMOD_OK, recording->lock(0, exinfo.length, &p1, &p2, &l1, &l2));
    // l1 counts bytes and a sample has two, hence the division.
    std::vector<double> heard(l1 / 2);
    for (size_t i = 0; i < heard.size(); ++i)
        heard[i] = static_cast<const int16_t*>(p1)[i] / 32768.0;
    recording->unlock(p1, p2, l1, l2);

    // The tone is where the recording is loud: measured over the middle half of that span.
    size_t first = heard.size(), last = 0;
    // The threshold is half the tone's peak. A 440 Hz sine at 48000 Hz has about 109 samples per
    // period and reaches half its peak after a twelfth of one, some 9 samples, so the span found
    // is short by far less than the 0.1 s allowed.
    for (size_t i = 0; i < heard.size(); ++i)
        if (std::fabs(heard[i]) > 0.25)
        {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "nothing loud came back through the monitor";
    const double span = (double)(last - first) / kRate;
    EXPECT_NEAR(1.5, span, 0.1) << "the tone lasts 1.5 s";
    // Dropping a quarter at each end leaves about 0.75 s from the middle, clear of the tone's
    // start and stop.
    const size_t quarter = (last - first) / 4;
    const std::vector<double> middle(heard.begin() + (std::ptrdiff_t)(first + quarter), heard.begin() + (std::ptrdiff_t)(last - quarter));
    double energy = 0.0;
    for (double x : middle)
        energy += x * x;
    const double rms = std::sqrt(energy / (double)middle.size());
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, and 5 percent either way
    // is allowed.
    EXPECT_NEAR(kToneAmplitude / std::sqrt(2.0), rms, 0.05 * kToneAmplitude / std::sqrt(2.0));
    // Level alone would not tell the tone from noise or distortion, so most of the energy must sit
    // at 440 Hz and little of it at the second harmonic, 880 Hz.
    EXPECT_GT(ShareAt(middle, kToneHertz), 0.9);
    EXPECT_LT(ShareAt(middle, 2.0 * kToneHertz), 0.05);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(FMOD_OK, tone->release());
    EXPECT_EQ(FMOD_OK, recording->release());
}

TEST_F(PulseDevice, AKilledServerLeavesTheMixUnheardWithOneLineAndTheNextUpdateTellsOfIt)
{
    const char* pid = std::getenv("ORVEL_TEST_PULSE_PID");
    ASSERT_NE(nullptr, pid);
    ASSERT_EQ(FMOD_OK, system->init(32, FMOD_INIT_NORMAL, nullptr));
    ASSERT_EQ(FMOD_OK, system->setCallback(CountPulseDeviceListChanges));
    g_PulseDeviceListChanges = 0;
    FMOD::Sound* tone = Tone(1.0f, true);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, tone, false, &channel));
    const auto playing = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for 24000 mixed frames, half a second, without calling update, so the clock must be
    // advancing by itself before the server is killed.
    while (Clock() < (uint64_t)kRate / 2 && std::chrono::steady_clock::now() < playing)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(Clock(), (uint64_t)kRate / 2);
    system->update();
    // No change may be counted yet, or the count of 1 further down would not be the kill's doing.
    EXPECT_EQ(0, g_PulseDeviceListChanges);

    ASSERT_EQ(0, ::kill((pid_t)std::atoi(pid), SIGKILL));
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the log without calling update, so both the line and the switch of output checked
    // below must come about before the next update.
    while (lines.empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = TakeLines();
    }
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("The audio output device stopped working")) << lines[0];
    // The kit switched itself to the no-sound output, and says so.
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    ASSERT_EQ(FMOD_OK, system->getOutput(&output));
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
    // The mix goes on in real time, unheard.
    const uint64_t before = Clock();
    // Real time here is worth about 9600 frames, but the check asks only that the clock moved.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(Clock(), before);
    ASSERT_EQ(FMOD_OK, system->update());
    // The first update after the loss reports the change once, and the second one below must not
    // report it again.
    EXPECT_EQ(1, g_PulseDeviceListChanges);
    int drivers = -1;
    ASSERT_EQ(FMOD_OK, system->getNumDrivers(&drivers));
    EXPECT_EQ(0, drivers);  // the default device no longer opens
    ASSERT_EQ(FMOD_OK, system->update());
    EXPECT_EQ(1, g_PulseDeviceListChanges);
    EXPECT_TRUE(TakeLines().empty());
    EXPECT_EQ(FMOD_OK, tone->release());
}
}

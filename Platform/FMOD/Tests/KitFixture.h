#pragma once

// Shared set-up of the audio kit tests: a system on the capture output at
// 48000 Hz stereo with 1024-frame blocks, and small generator units.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/KitTest.h"
#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace kittest
{
/// For a test that opens ALSA's own devices: the sound server's client
/// library, which ALSA's server plug-in loads to ask whether a server runs,
/// looks for its server in a folder of the test's own (removed, and the
/// variables put back, when this goes) and nowhere else. So it neither
/// follows the user's runtime link (a client that finds it pointing at a
/// folder gone since makes a new folder in the temporary root and repoints
/// the link), nor reaches the user's server, nor starts one.
class PrivatePulseRuntime
{
public:
    PrivatePulseRuntime()
        : m_Folder("orvel-pulse-runtime"), m_Runtime("PULSE_RUNTIME_PATH", (m_Folder / "runtime").c_str()),
          m_Server("PULSE_SERVER", ("unix:" + (m_Folder / "runtime/native")).c_str())
    {
    }

private:
    testsupport::TemporaryFolder m_Folder;  // made first, removed last
    ScopedEnv m_Runtime;
    ScopedEnv m_Server;
};

/// A generator: each frame gets value (then value += step) on every channel.
struct Ramp
{
    float value = 1.0f;
    float step = 1.0f;
};

inline FMOD_RESULT RampRead(FMOD_DSP_STATE* state, float*, float* out, unsigned int length, int, int outchannels)
{
    void* data = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&data);
    Ramp* ramp = static_cast<Ramp*>(data);
    for (unsigned f = 0; f < length; ++f)
    {
        for (int c = 0; c < outchannels; ++c)
            out[f * outchannels + c] = ramp->value;
        ramp->value += ramp->step;
    }
    return FMOD_OK;
}

/// A unit running read with userdata, or null when the system refuses it.
inline FMOD::DSP* CreateDSP(FMOD::System* system, FMOD_DSP_READCALLBACK read, void* userdata, const char* name = "Test Unit")
{
    FMOD_DSP_DESCRIPTION description{};
    std::snprintf(description.name, sizeof(description.name), "%s", name);
    description.read = read;
    description.userdata = userdata;
    FMOD::DSP* dsp = nullptr;
    EXPECT_EQ(FMOD_OK, system->createDSP(&description, &dsp));
    return dsp;
}

/// The mean square of count samples of one channel of interleaved samples:
/// from frame first on, every stride-th value.
inline double Energy(const std::vector<float>& samples, size_t first, size_t count, size_t stride)
{
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += (double)samples[(first + i) * stride] * samples[(first + i) * stride];
    return sum / (double)count;
}

class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FMOD::KitTest::Configure(OutputChoice()));
        ASSERT_EQ(FMOD_OK, FMOD::System_Create(&system));
    }
    void TearDown() override
    {
        if (system)
        {
            EXPECT_EQ(FMOD_OK, system->release());
        }
        FMOD::KitTest::ResetConfiguration();
    }
    virtual FMOD::KitTest::OutputSetup OutputChoice() { return FMOD::KitTest::OutputSetup(); }

    void Init(int maxchannels = 32)
    {
        ASSERT_EQ(FMOD_OK, system->init(maxchannels, FMOD_INIT_NORMAL, nullptr));
        ASSERT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    }

    /// Mixes blocks now and returns their interleaved samples (only theirs:
    /// blocks mixed earlier by System::update are dropped).
    std::vector<float> Render(unsigned blocks)
    {
        std::vector<float> samples;
        EXPECT_EQ(FMOD_OK, FMOD::KitTest::TakeCapture(system, &samples));
        EXPECT_EQ(FMOD_OK, FMOD::KitTest::Render(system, blocks));
        EXPECT_EQ(FMOD_OK, FMOD::KitTest::TakeCapture(system, &samples));
        return samples;
    }

    uint64_t Clock()
    {
        unsigned hi = 0, lo = 0;
        EXPECT_EQ(FMOD_OK, system->getDSPClock(&hi, &lo));
        return ((uint64_t)hi << 32) | lo;
    }

    FMOD::DSP* MakeDSP(FMOD_DSP_READCALLBACK read, void* userdata, const char* name = "Test Unit")
    {
        return CreateDSP(system, read, userdata, name);
    }

    /// A playing channel fed by a ramp generator.
    FMOD::Channel* PlayRamp(Ramp* ramp, bool paused = false, FMOD::DSP** dspOut = nullptr)
    {
        FMOD::DSP* dsp = MakeDSP(RampRead, ramp);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playDSP(FMOD_CHANNEL_FREE, dsp, paused, &channel));
        if (dspOut)
            *dspOut = dsp;
        return channel;
    }

    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
};
}

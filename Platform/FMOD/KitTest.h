#pragma once

// Test interface of the audio kit: choose the output and what its drivers
// report, render blocks on demand and read what was mixed, and raise the
// events a sound card would.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/SoundDevices.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace FMOD
{
namespace KitTest
{
struct OutputSetup
{
    /// "nosound", "nrt", "wav:<path>" or "alsa" (the sound devices: ALSA's, or
    /// those of UseSoundDevices).
    const char* output = "nrt";
    /// The record drivers: "none", "wav:<path>" (one driver playing the file,
    /// looped, as the mix goes on) or "alsa" (the capture devices).
    const char* input = "none";
    /// Drivers of the non-real-time outputs (the device output lists its devices).
    int numDrivers = 1;
    FMOD_CAPS caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    int controlPanelRate = 48000;
    FMOD_SPEAKERMODE driverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    /// Rates setSoftwareFormat refuses (FMOD_ERR_INVALID_PARAM).
    std::vector<int> refusedRates;
    /// Speaker modes setSpeakerMode refuses.
    std::vector<FMOD_SPEAKERMODE> refusedSpeakerModes;
    /// Blocks each System::update mixes on the non-real-time outputs.
    unsigned blocksPerUpdate = 1;
};

/// Systems created from now on use setup; false (and nothing changes) when
/// the output name is unknown or a list is too long.
bool Configure(const OutputSetup& setup);
/// Back to the environment's choice of output.
void ResetConfiguration();

/// Mixes blocks now, whatever the output, appending them to the capture.
FMOD_RESULT Render(System* system, unsigned blocks);
/// Moves the interleaved samples mixed so far into samples.
FMOD_RESULT TakeCapture(System* system, std::vector<float>* samples);
/// The next System::update reports a device-list change; with failSetDriver,
/// setDriver fails from now on.
FMOD_RESULT RaiseDeviceListChange(System* system, bool failSetDriver = false);
/// The next System::playSound answers result (FMOD_ERR_NOTREADY or
/// FMOD_ERR_CHANNEL_ALLOC) and starts no channel.
FMOD_RESULT ForceNextPlaySound(System* system, FMOD_RESULT result);

/// With hold, non-blocking opens (and their sub-sounds) stay LOADING until
/// called again without it.
FMOD_RESULT HoldNonBlockingOpens(System* system, bool hold);
/// The next non-blocking open fails with result (its sound reads ERROR).
FMOD_RESULT FailNextNonBlockingOpen(System* system, FMOD_RESULT result);
/// The next Channel::setPosition of a stream answers FMOD_ERR_NOTREADY.
FMOD_RESULT ForceNextStreamSeekNotReady(System* system);
/// With hold, the stream thread decodes nothing (and the non-real-time
/// outputs stop waiting for it) until called again without it.
FMOD_RESULT HoldStreamThread(System* system, bool hold);

/// What the file hooks saw while a sound was opened and played.
struct HookCounts
{
    unsigned opens = 0, closes = 0, reads = 0, seeks = 0;
    unsigned long long bytesRead = 0;
    unsigned largestRead = 0;
    unsigned lowestOffset = 0xFFFFFFFFu;  // of any byte asked for
    unsigned endOffset = 0;               // one past the highest byte asked for
};
FMOD_RESULT GetHookCounts(Sound* sound, HookCounts* counts);

/// The global reverb's 14 parameters as they stand (the SFX reverb's order).
FMOD_RESULT GetGlobalReverbParameters(System* system, float values[14]);
/// The gain of a channel's reverb send (its Room level times its groups' volumes).
FMOD_RESULT GetReverbSendGain(Channel* channel, float* gain);

/// With on, every Channel call is logged per channel handle with its
/// arguments, in order ("setMute(1)", "setPosition(500, MS)",
/// "set3DMinMaxDistance(5, 5)"); turning it off drops the logs.
void LogChannelCalls(bool on);
/// Moves the calls logged for channel so far into calls.
void TakeChannelCalls(Channel* channel, std::vector<std::string>* calls);

/// With on, the calls that change the mix graph are logged in the order made,
/// each with the group's or unit's name: "ChannelGroup::setVolume Music",
/// "ChannelGroup::setPitch", "ChannelGroup::setAudibilityFactor",
/// "ChannelGroup::setMute", "ChannelGroup::release", "DSP::setParameter
/// Lowpass 1" (with the index), "DSP::setBypass", "DSP::setActive",
/// "DSP::release", "DSPConnection::setMix" and "System::update". Turning it
/// off drops the log.
void LogGraphCalls(bool on);
/// Moves the graph calls logged so far into calls.
void TakeGraphCalls(std::vector<std::string>* calls);
/// From now on the kit call named call (the member function's name:
/// "getVolume", "getName", "getLength", ...) on handle (a system, channel
/// group, channel or sound; null for every handle) answers result and does
/// nothing; FMOD_OK ends that choice. For a kit query failing where real
/// hardware or a lost handle would make it fail.
void ForceCallResult(const void* handle, const char* call, FMOD_RESULT result);
/// Ends every choice of ForceCallResult.
void ClearForcedCallResults();
/// The next System::createReverb answers result and makes no reverb.
FMOD_RESULT ForceNextCreateReverb(System* system, FMOD_RESULT result);

/// The sound devices from now on (the "alsa" output and record drivers):
/// devices, or ALSA's again with null.
void UseSoundDevices(kit::SoundDevices* devices);
/// Device faults the mixer thread recovered from (underruns) since the system started.
FMOD_RESULT GetDeviceRecoveries(System* system, unsigned* recoveries);

/// Sound devices of a test: outputs that keep what they are given at the
/// pace of real time and inputs that deliver a chosen signal, each of which
/// may be made to underrun, stall or disappear.
class FakeSoundDevices : public kit::SoundDevices
{
public:
    struct Device
    {
        kit::Direction direction;
        std::string id;
        std::string name;
        kit::DeviceCaps caps;
        bool present = true;
    };
    /// What was opened last, and with what.
    struct Opened
    {
        std::string id;
        int rate = 0;
        int channels = 0;
        unsigned periodFrames = 0;
        unsigned periods = 0;
    };

    /// A device of 16-bit and float frames, 8000 to 192000 Hz, up to channels channels.
    Device& Add(kit::Direction direction, const std::string& id, const std::string& name, int channels = 2);
    /// The device leaves the list, and its open stream fails from now on (ENODEV).
    void Remove(const std::string& id);
    /// The open output's next write answers an underrun (EPIPE).
    void Underrun();
    /// While stalled the open output takes no frames.
    void Stall(bool stalled);
    /// The inputs deliver these mono frames, looped (silence when empty).
    void SetInputSignal(std::vector<float> mono);
    /// Waits (at most timeout) until the open output holds frames frames; false when it ran out.
    bool WaitForFrames(size_t frames, std::chrono::milliseconds timeout);
    /// The interleaved frames written to outputs so far (the last minute at most), taken.
    std::vector<float> TakeWritten();
    Opened LastOutput();
    Opened LastInput();
    int OpenStreams();

    int List(kit::Direction direction, kit::DeviceEntry* list, int capacity) override;
    bool Caps(kit::Direction direction, const char* id, kit::DeviceCaps* caps) override;
    kit::DeviceStream* Open(kit::Direction direction, const char* id, int rate, int channels, unsigned periodFrames,
                            unsigned periods) override;
    long Write(kit::DeviceStream* stream, const float* frames, unsigned count, int timeoutMs) override;
    long Read(kit::DeviceStream* stream, float* frames, unsigned count, int timeoutMs) override;
    int Recover(kit::DeviceStream* stream, int error) override;
    void Close(kit::DeviceStream* stream) override;

private:
    struct Stream;
    Device* Find(kit::Direction direction, const std::string& id);
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::unique_ptr<Device>> m_Devices;
    std::vector<Stream*> m_Streams;
    std::vector<float> m_Written;
    std::vector<float> m_Signal;
    size_t m_SignalAt = 0;
    bool m_Underrun = false;
    bool m_Stalled = false;
    Opened m_LastOutput, m_LastInput;
};
}
}

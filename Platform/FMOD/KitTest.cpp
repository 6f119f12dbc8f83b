/*
 * Lets tests choose the audio kit's output, steer a running system, read its internal state and
 * stand in for its sound devices. The chosen configuration, the call logs and the forced results
 * are global, each behind its own lock, because they are not tied to one system. Functions that
 * take a system handle resolve it first and then lock the record they find, where they set a flag
 * or read a value for the mixing code to share. The fake devices have a single mutex for devices
 * and streams, and each stream is paced by a steady clock, so the mixer meets the timing, timeouts
 * and errors of a real device without hardware.
 */
#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/KitInternal.h"
#include "Platform/FMOD/Decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <cstring>
#include <utility>

namespace
{
// Guards the two variables below, so a system created on one thread cannot copy a half-written
// configuration from another.
Mutex g_ConfigLock;
bool g_HasConfig = false;
kit::OutputConfig g_Config;

kit::SystemImpl* Resolve(FMOD::System* system)
{
    // Takes no lock on the record found; each caller locks it before touching fields that are not
    // atomic.
    return kit::ResolveSystem(system);
}

/// Runs change on the system's record under its lock; FMOD_ERR_INVALID_HANDLE
/// when system is not a live system.
template<class Change>
FMOD_RESULT ChangeUnderLock(FMOD::System* system, Change change)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    Mutex::AutoLock lock(s->lock);
    change(s);
    return FMOD_OK;
}
}

namespace kit
{
// Writes to config only once a name has matched, so after false the caller still has its earlier
// values and can fall back on them.
bool ParseOutput(const char* text, OutputConfig& config)
{
    if (!text)
        return false;
    if (std::strcmp(text, "nosound") == 0)
    {
        config.kind = OutputKind::NoSound;
        config.numDrivers = 0;
        return true;
    }
    if (std::strcmp(text, "alsa") == 0)
    {
        config.kind = OutputKind::Device;
        config.numDrivers = 0;  // as many as the device list holds
        return true;
    }
    if (std::strcmp(text, "nrt") == 0)
    {
        config.kind = OutputKind::NonRealTime;
        config.numDrivers = 1;
        return true;
    }
    // A bare "wav:" is refused because it holds no path. The length test leaves room for the
    // terminator: with 512 bytes the longest path is 511 characters, which is what makes the
    // strcpy below fit.
    if (std::strncmp(text, "wav:", 4) == 0 && text[4] && std::strlen(text + 4) < sizeof(config.wavPath))
    {
        config.kind = OutputKind::Wav;
        config.numDrivers = 1;
        std::strcpy(config.wavPath, text + 4);
        return true;
    }
    return false;
}

bool ParseInput(const char* text, OutputConfig& config)
{
    if (!text)
        return false;
    if (std::strcmp(text, "none") == 0)
    {
        config.inputKind = InputKind::None;
        return true;
    }
    if (std::strcmp(text, "alsa") == 0)
    {
        config.inputKind = InputKind::Device;
        return true;
    }
    // The same limits as for the output path: at least one character, and short enough to keep its
    // terminator.
    if (std::strncmp(text, "wav:", 4) == 0 && text[4] && std::strlen(text + 4) < sizeof(config.inputWavPath))
    {
        config.inputKind = InputKind::Wav;
        std::strcpy(config.inputWavPath, text + 4);
        return true;
    }
    return false;
}

void CurrentOutputConfig(OutputConfig& config)
{
    Mutex::AutoLock lock(g_ConfigLock);
    // A test's configuration replaces everything, so neither environment variable is read while
    // one is set.
    if (g_HasConfig)
    {
        config = g_Config;
        return;
    }
    // Starts from the defaults, so a variable that is unset leaves its half of the configuration
    // at the device setting.
    config = OutputConfig();
    const char* output = std::getenv("ORVEL_AUDIO_OUTPUT");
    if (output && !ParseOutput(output, config))
        ParseOutput("nosound", config);
    const char* input = std::getenv("ORVEL_AUDIO_INPUT");
    if (input && !ParseInput(input, config))
        config.inputKind = InputKind::None;
}

void SimulateUpdateBlocks(SystemImpl* s, unsigned blocks);

// Read without a lock by KIT_LOG_CALL, so calls cost one relaxed load while logging is off.
std::atomic<bool> g_LogChannelCalls(false);
Mutex g_ChannelLogLock;
// Logged lines in call order, by the handle's value or by the address of g_GraphLogKey. Guarded by
// g_ChannelLogLock.
std::map<const void*, std::vector<std::string>> g_ChannelLogs;

void AppendLoggedCall(const void* key, const char* format, va_list args)
{
    // A line keeps at most 159 characters; vsnprintf cuts off the rest and still terminates it.
    // The formatting is done before the lock is taken, to hold that lock briefly.
    char line[160];
    std::vsnprintf(line, sizeof(line), format, args);
    Mutex::AutoLock lock(g_ChannelLogLock);
    g_ChannelLogs[key].push_back(line);
}

void LogChannelCall(const void* channel, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendLoggedCall(channel, format, args);
    va_end(args);
}

// The graph calls share the channels' log under a key no handle takes.
std::atomic<bool> g_LogGraphCalls(false);
// Only its address matters, as a map key; the value is never read.
const char g_GraphLogKey = 0;

void LogGraphCall(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendLoggedCall(&g_GraphLogKey, format, args);
    va_end(args);
}

// True exactly while g_ForcedResults has entries. It is stored under the lock but read without it,
// so KIT_FORCED_RESULT can skip the map lookup in the usual case.
std::atomic<bool> g_HasForcedResults(false);
Mutex g_ForcedResultsLock;
// Keyed by handle and member function name; a null handle stands for every handle. FMOD_OK is
// never stored, since it means that nothing is forced.
std::map<std::pair<const void*, std::string>, FMOD_RESULT> g_ForcedResults;

FMOD_RESULT ForcedCallResult(const void* handle, const char* call)
{
    Mutex::AutoLock lock(g_ForcedResultsLock);
    // The entry for this very handle wins over the one for all handles. With a result A under
    // (channel, "stop") and B under (null, "stop"), that channel answers A and the others answer
    // B.
    for (const void* key : {handle, static_cast<const void*>(nullptr)})
    {
        auto found = g_ForcedResults.find(std::make_pair(key, std::string(call)));
        if (found != g_ForcedResults.end())
            return found->second;
    }
    return FMOD_OK;
}

/// Moves the calls logged under key into calls.
void TakeLoggedCalls(const void* key, std::vector<std::string>* calls)
{
    if (!calls)
        return;
    // Cleared before the lookup, so a key without a log gives an empty list and not the caller's
    // old contents.
    calls->clear();
    Mutex::AutoLock lock(g_ChannelLogLock);
    auto found = g_ChannelLogs.find(key);
    if (found == g_ChannelLogs.end())
        return;
    // Hands over the strings without copying them; the emptied vector left in the map goes with
    // the erase.
    calls->swap(found->second);
    g_ChannelLogs.erase(found);
}
}

namespace FMOD
{
namespace KitTest
{
// Builds the whole configuration in a local and publishes it at the end, so a refused setup leaves
// the previous one in force.
bool Configure(const OutputSetup& setup)
{
    kit::OutputConfig config;
    if (!kit::ParseOutput(setup.output, config) || !kit::ParseInput(setup.input, config))
        return false;
    // The refused lists go into fixed arrays of 16 rates and 8 speaker modes. The loops below do
    // no bounds check of their own and depend on this one.
    if (setup.refusedRates.size() > sizeof(config.refusedRates) / sizeof(config.refusedRates[0]) ||
        setup.refusedSpeakerModes.size() > sizeof(config.refusedSpeakerModes) / sizeof(config.refusedSpeakerModes[0]) ||
        setup.numDrivers < 0)
        return false;
    // Replaces the driver count ParseOutput chose. The setup's number counts for the "nrt" and
    // "wav:" outputs; "nosound" and "alsa" stay at 0 whatever it says.
    config.numDrivers = config.kind == kit::OutputKind::NoSound || config.kind == kit::OutputKind::Device ? 0 : setup.numDrivers;
    config.caps = setup.caps;
    config.controlPanelRate = setup.controlPanelRate;
    config.driverSpeakerMode = setup.driverSpeakerMode;
    for (int rate : setup.refusedRates)
        config.refusedRates[config.refusedRateCount++] = rate;
    for (FMOD_SPEAKERMODE mode : setup.refusedSpeakerModes)
        config.refusedSpeakerModes[config.refusedSpeakerModeCount++] = mode;
    config.blocksPerUpdate = setup.blocksPerUpdate;
    Mutex::AutoLock lock(g_ConfigLock);
    g_Config = config;
    g_HasConfig = true;
    return true;
}

void ResetConfiguration()
{
    Mutex::AutoLock lock(g_ConfigLock);
    // g_Config keeps its old contents, which nobody reads until Configure writes it again and sets
    // the flag.
    g_HasConfig = false;
}

FMOD_RESULT Render(System* system, unsigned blocks)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // Held across all the blocks, so no other holder of the graph lock gets in between two of
    // them.
    Mutex::AutoLock lock(s->lock);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    kit::SimulateUpdateBlocks(s, blocks);
    return FMOD_OK;
}

FMOD_RESULT TakeCapture(System* system, std::vector<float>* samples)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!samples)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
    // Copies instead of swapping because the two vectors have different allocators. Copy and clear
    // happen under one lock, so no sample is lost or returned twice.
    samples->assign(s->capture.begin(), s->capture.end());
    s->capture.clear();
    return FMOD_OK;
}

FMOD_RESULT RaiseDeviceListChange(System* system, bool failSetDriver)
{
    // Both fields change under one lock, so a reader holding it sees them together. Passing false
    // also withdraws an earlier failSetDriver.
    return ChangeUnderLock(system, [failSetDriver](kit::SystemImpl* s) {
        s->deviceListChanged = true;
        s->failSetDriver = failSetDriver;
    });
}
FMOD_RESULT ForceNextPlaySound(System* system, FMOD_RESULT result)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // Accepts these two results alone. FMOD_OK is refused as well, so a pending result cannot be
    // withdrawn through this function.
    if (result != FMOD_ERR_NOTREADY && result != FMOD_ERR_CHANNEL_ALLOC)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
    s->forcedPlayResult = result;
    return FMOD_OK;
}

FMOD_RESULT ForceNextCreateReverb(System* system, FMOD_RESULT result)
{
    // Takes any result; FMOD_OK puts the field back to its initial value.
    return ChangeUnderLock(system, [result](kit::SystemImpl* s) { s->forcedCreateReverbResult = result; });
}

FMOD_RESULT HoldNonBlockingOpens(System* system, bool hold)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // FMOD_OK as the last argument means that no open is made to fail.
    return kit::HoldLoads(s, hold, FMOD_OK);
}

FMOD_RESULT FailNextNonBlockingOpen(System* system, FMOD_RESULT result)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // FMOD_OK is what HoldLoads takes for "no failure", so it cannot be asked for as one.
    if (result == FMOD_OK)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
    // HoldLoads sets the hold and the failure together. Reading the current hold and passing it
    // back arms the failure without holding or freeing the queue.
    bool held = false;
    kit::LoaderHeld(s, &held);
    return kit::HoldLoads(s, held, result);
}

FMOD_RESULT ForceNextStreamSeekNotReady(System* system)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    Mutex::AutoLock lock(s->lock);
    s->forcedSeekNotReady = true;
    return FMOD_OK;
}

FMOD_RESULT HoldStreamThread(System* system, bool hold)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    return kit::HoldStreams(s, hold);
}

FMOD_RESULT GetHookCounts(Sound* sound, HookCounts* counts)
{
    if (!counts)
        return FMOD_ERR_INVALID_PARAM;
    // The handle is a packed number, not an address, so it is decoded and never dereferenced.
    kit::HandleParts parts = kit::DecodeHandle(sound);
    // A sound handle carries the system's index but not its generation, hence the 0, as in Locked.
    // The kind is tested first so that another object's handle is not looked up as a sound.
    kit::SystemImpl* s = parts.kind == kit::kKindSound ? kit::FindSystem(parts.system, 0) : nullptr;
    kit::IoCounts io;
    if (!s || !kit::SoundIoCounts(s, sound, &io))
        return FMOD_ERR_INVALID_HANDLE;
    counts->opens = io.opens;
    counts->closes = io.closes;
    counts->reads = io.reads;
    counts->seeks = io.seeks;
    counts->bytesRead = io.bytes;
    counts->largestRead = io.largestRead;
    counts->lowestOffset = io.lowest;
    counts->endOffset = io.highest;
    return FMOD_OK;
}

FMOD_RESULT GetGlobalReverbParameters(System* system, float values[14])
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!values)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
    // The reverb may not exist yet, and the loop below reads 14 parameters without checking, so
    // both are settled here.
    if (!s->reverb || s->reverb->parameters.size() != 14)
        return FMOD_ERR_UNINITIALIZED;
    for (int i = 0; i < 14; ++i)
        values[i] = s->reverb->parameters[(size_t)i];
    return FMOD_OK;
}

FMOD_RESULT GetReverbSendGain(Channel* channel, float* gain)
{
    if (!gain)
        return FMOD_ERR_INVALID_PARAM;
    kit::HandleParts parts = kit::DecodeHandle(channel);
    kit::SystemImpl* s = parts.kind == kit::kKindChannel ? kit::FindSystem(parts.system, 0) : nullptr;
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    Mutex::AutoLock lock(s->lock);
    // A handle's slot field has 22 bits and can exceed the number of voices, so it is checked
    // before indexing.
    if (parts.slot >= s->voices.size())
        return FMOD_ERR_INVALID_HANDLE;
    const kit::Voice& voice = s->voices[parts.slot];
    // Voices live in a plain vector and not in a Table, so the stale handle test is done by hand:
    // a slot taken again by a later channel has another generation.
    if (!voice.inUse || voice.generation != parts.generation)
        return FMOD_ERR_INVALID_HANDLE;
    *gain = kit::ReverbSendGain(voice);
    return FMOD_OK;
}

void LogChannelCalls(bool on)
{
    Mutex::AutoLock lock(kit::g_ChannelLogLock);
    kit::g_LogChannelCalls.store(on);
    if (!on)
    {
        // Drops the channels' logs but steps over the graph log, which shares the map and has its
        // own switch. erase returns the next iterator, so the loop header does not advance.
        for (auto it = kit::g_ChannelLogs.begin(); it != kit::g_ChannelLogs.end();)
            it = it->first == &kit::g_GraphLogKey ? std::next(it) : kit::g_ChannelLogs.erase(it);
    }
}

void LogGraphCalls(bool on)
{
    Mutex::AutoLock lock(kit::g_ChannelLogLock);
    kit::g_LogGraphCalls.store(on);
    if (!on)
        kit::g_ChannelLogs.erase(&kit::g_GraphLogKey);
}

void TakeGraphCalls(std::vector<std::string>* calls)
{
    kit::TakeLoggedCalls(&kit::g_GraphLogKey, calls);
}

void TakeChannelCalls(Channel* channel, std::vector<std::string>* calls)
{
    // The handle is just a key here and is never resolved, so the calls of a channel that has
    // already ended can still be taken.
    kit::TakeLoggedCalls(channel, calls);
}

void ForceCallResult(const void* handle, const char* call, FMOD_RESULT result)
{
    if (!call)
        return;
    Mutex::AutoLock lock(kit::g_ForcedResultsLock);
    const auto key = std::make_pair(handle, std::string(call));
    // FMOD_OK removes the entry instead of storing it, which keeps the flag below truthful and
    // lets the entry for all handles apply again.
    if (result == FMOD_OK)
        kit::g_ForcedResults.erase(key);
    else
        kit::g_ForcedResults[key] = result;
    // Recomputed under the lock after each change, so removing the last entry turns the lookups
    // off again.
    kit::g_HasForcedResults.store(!kit::g_ForcedResults.empty());
}

void ClearForcedCallResults()
{
    Mutex::AutoLock lock(kit::g_ForcedResultsLock);
    kit::g_ForcedResults.clear();
    kit::g_HasForcedResults.store(false);
}

}
}

namespace FMOD
{
namespace KitTest
{
void UseSoundDevices(kit::SoundDevices* devices)
{
    kit::SetSoundDevices(devices);
}

FMOD_RESULT GetDeviceRecoveries(System* system, unsigned* recoveries)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!recoveries)
        return FMOD_ERR_INVALID_PARAM;
    *recoveries = s->deviceRecoveries.load();
    return FMOD_OK;
}

// The fake's streams: each keeps its own clock, so that an output takes (and an
// input gives) frames no faster than real time, beyond one buffer.
struct FakeSoundDevices::Stream : kit::DeviceStream
{
    // Apart from start, rate and bufferFrames, which set the pace, a stream's state is what has
    // moved and whether its device is gone.
    kit::Direction direction;
    std::string id;
    int rate = 0;
    int channels = 0;
    size_t bufferFrames = 0;
    std::chrono::steady_clock::time_point start;
    // Frames written or read since start, compared with Due to find how many may move now.
    size_t moved = 0;
    // Set by Remove. The stream itself stays allocated until Close, so the mixer's pointer remains
    // valid while it learns of the loss.
    bool gone = false;

    // Frames a real device would have moved since start: at 48000 Hz, half a second gives 24000.
    // It counts from the opening and not from the last call, so rounding does not add up.
    size_t Due() const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return (size_t)(seconds * rate);
    }
};

FakeSoundDevices::Device& FakeSoundDevices::Add(kit::Direction direction, const std::string& id, const std::string& name, int channels)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::unique_ptr<Device> device(new Device());
    device->direction = direction;
    device->id = id;
    device->name = name;
    device->caps.caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    device->caps.minRate = 8000;
    device->caps.maxRate = 192000;
    device->caps.maxChannels = channels;
    m_Devices.push_back(std::move(device));
    // The reference survives later calls of Add: the vector holds pointers, so its growth does not
    // move the devices, and Remove merely marks them absent.
    return *m_Devices.back();
}

// The caller must hold m_Mutex. Locking it here would deadlock, since Caps and Open call this with
// it held and the mutex is not recursive.
FakeSoundDevices::Device* FakeSoundDevices::Find(kit::Direction direction, const std::string& id)
{
    for (auto& device : m_Devices)
        if (device->present && device->direction == direction && device->id == id)
            return device.get();
    return nullptr;
}

void FakeSoundDevices::Remove(const std::string& id)
{
    // Matches by id alone, so an input and an output with the same id both disappear. Their open
    // streams answer -ENODEV from the next pass of Write or Read.
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& device : m_Devices)
        if (device->id == id)
            device->present = false;
    for (Stream* stream : m_Streams)
        if (stream->id == id)
            stream->gone = true;
}

void FakeSoundDevices::Underrun()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Used up by the next Write that finds its device present, whichever stream that is.
    m_Underrun = true;
}

void FakeSoundDevices::Stall(bool stalled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Affects Write alone: while stalled it finds no room and times out with 0. Read goes on.
    m_Stalled = stalled;
}

void FakeSoundDevices::SetInputSignal(std::vector<float> mono)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Signal = std::move(mono);
    // Playback of the new signal starts at its first sample.
    m_SignalAt = 0;
}

bool FakeSoundDevices::WaitForFrames(size_t frames, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [&] {
        // m_Written counts samples, so it is divided by the channels of the last output opened:
        // 2048 samples in stereo are 1024 frames. The 1 avoids a division by zero before any
        // output was opened.
        const int channels = m_LastOutput.channels > 0 ? m_LastOutput.channels : 1;
        return m_Written.size() / (size_t)channels >= frames;
    });
}

std::vector<float> FakeSoundDevices::TakeWritten()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<float> written;
    written.swap(m_Written);
    return written;
}

FakeSoundDevices::Opened FakeSoundDevices::LastOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastOutput;
}

FakeSoundDevices::Opened FakeSoundDevices::LastInput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastInput;
}

int FakeSoundDevices::OpenStreams()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Counts streams opened and not yet closed, including those whose device was removed.
    return (int)m_Streams.size();
}

int FakeSoundDevices::List(kit::Direction direction, kit::DeviceEntry* list, int capacity)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (auto& device : m_Devices)
    {
        if (count >= capacity || !device->present || device->direction != direction)
            continue;
        // snprintf cuts a long id or name to fit the entry and always terminates it.
        std::snprintf(list[count].id, sizeof(list[count].id), "%s", device->id.c_str());
        std::snprintf(list[count].name, sizeof(list[count].name), "%s", device->name.c_str());
        ++count;
    }
    return count;
}

bool FakeSoundDevices::Caps(kit::Direction direction, const char* id, kit::DeviceCaps* caps)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Device* device = id ? Find(direction, id) : nullptr;
    if (!device)
        return false;
    *caps = device->caps;
    return true;
}

kit::DeviceStream* FakeSoundDevices::Open(kit::Direction direction, const char* id, int rate, int channels, unsigned periodFrames,
                                          unsigned periods)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Device* device = id ? Find(direction, id) : nullptr;
    if (!device || channels < 1 || channels > device->caps.maxChannels || rate < device->caps.minRate || rate > device->caps.maxRate)
        return nullptr;
    // Owned by the caller until it passes the stream to Close; m_Streams holds a plain pointer for
    // Remove and OpenStreams.
    Stream* stream = new Stream();
    stream->direction = direction;
    stream->id = id;
    stream->rate = rate;
    stream->channels = channels;
    stream->bufferFrames = (size_t)periodFrames * periods;
    stream->start = std::chrono::steady_clock::now();
    m_Streams.push_back(stream);
    Opened& opened = direction == kit::Direction::Output ? m_LastOutput : m_LastInput;
    opened.id = id;
    opened.rate = rate;
    opened.channels = channels;
    opened.periodFrames = periodFrames;
    opened.periods = periods;
    return stream;
}

// Returns the frames taken, which may be fewer than count, 0 when the time runs out, or a negative
// errno value.
long FakeSoundDevices::Write(kit::DeviceStream* handle, const float* frames, unsigned count, int timeoutMs)
{
    Stream* stream = static_cast<Stream*>(handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // Tested before the underrun, so a removed device reports its loss and leaves the pending
        // underrun for another stream.
        if (stream->gone)
            return -ENODEV;
        if (m_Underrun)
        {
            m_Underrun = false;
            return -EPIPE;
        }
        // What has been played plus one buffer, less what was already taken. At 48000 Hz with 4
        // periods of 1024, after 0.1 seconds and 8000 frames written, room is 4800 + 4096 - 8000 =
        // 896, so a write of 1024 takes 896.
        const size_t room = m_Stalled ? 0 : stream->Due() + stream->bufferFrames - stream->moved;
        if ((long)room > 0)
        {
            const size_t taken = room < count ? room : count;
            // Sixty seconds of samples. Beyond that the older half is dropped, so a long run that
            // never calls TakeWritten does not grow without end.
            const size_t limit = (size_t)stream->rate * stream->channels * 60;
            if (m_Written.size() + taken * stream->channels > limit)
                m_Written.erase(m_Written.begin(), m_Written.begin() + (std::ptrdiff_t)(m_Written.size() / 2));
            m_Written.insert(m_Written.end(), frames, frames + taken * stream->channels);
            stream->moved += taken;
            m_Changed.notify_all();
            return (long)taken;
        }
        // Tested after the attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        // Room appears as time passes, which notifies nobody, so the wait is cut into steps of at
        // most 5 ms. It releases the mutex meanwhile, letting Remove or Stall in.
        m_Changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
    }
}

long FakeSoundDevices::Read(kit::DeviceStream* handle, float* frames, unsigned count, int timeoutMs)
{
    Stream* stream = static_cast<Stream*>(handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        if (stream->gone)
            return -ENODEV;
        // An input has no buffer limit here: a late reader finds all frames since its last read,
        // handed out count at a time.
        const size_t due = stream->Due();
        if (due > stream->moved)
        {
            const size_t given = due - stream->moved < count ? due - stream->moved : count;
            for (size_t f = 0; f < given; ++f)
            {
                // The mono signal repeats from its start and goes to every channel alike; without
                // one the input is silent. The position belongs to the device set, so two open
                // inputs would share out the samples between them.
                const float value = m_Signal.empty() ? 0.0f : m_Signal[m_SignalAt++ % m_Signal.size()];
                for (int c = 0; c < stream->channels; ++c)
                    frames[f * stream->channels + c] = value;
            }
            stream->moved += given;
            return (long)given;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return 0;
        m_Changed.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
    }
}

int FakeSoundDevices::Recover(kit::DeviceStream* handle, int error)
{
    Stream* stream = static_cast<Stream*>(handle);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only an underrun on a device still present can be recovered. Any other error comes back
    // unchanged, which tells the caller that the stream is lost.
    return error == -EPIPE && !stream->gone ? 0 : error;
}

void FakeSoundDevices::Close(kit::DeviceStream* handle)
{
    Stream* stream = static_cast<Stream*>(handle);
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Taken off the list before the delete and under the same lock, so Remove never reaches a
    // freed stream.
    m_Streams.erase(std::remove(m_Streams.begin(), m_Streams.end(), stream), m_Streams.end());
    delete stream;
}
}
}

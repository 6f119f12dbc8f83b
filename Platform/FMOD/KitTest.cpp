#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/KitInternal.h"
#include "Platform/FMOD/Decoders.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <cstring>

namespace
{
Mutex g_ConfigLock;
bool g_HasConfig = false;
kit::OutputConfig g_Config;

kit::SystemImpl* Resolve(FMOD::System* system)
{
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
    if (std::strcmp(text, "nrt") == 0)
    {
        config.kind = OutputKind::NonRealTime;
        config.numDrivers = 1;
        return true;
    }
    if (std::strncmp(text, "wav:", 4) == 0 && text[4] && std::strlen(text + 4) < sizeof(config.wavPath))
    {
        config.kind = OutputKind::Wav;
        config.numDrivers = 1;
        std::strcpy(config.wavPath, text + 4);
        return true;
    }
    return false;
}

void CurrentOutputConfig(OutputConfig& config)
{
    Mutex::AutoLock lock(g_ConfigLock);
    if (g_HasConfig)
    {
        config = g_Config;
        return;
    }
    config = OutputConfig();
    ParseOutput(std::getenv("ORVEL_AUDIO_OUTPUT"), config);
}

void SimulateUpdateBlocks(SystemImpl* s, unsigned blocks);

std::atomic<bool> g_LogChannelCalls(false);
Mutex g_ChannelLogLock;
std::map<const void*, std::vector<std::string>> g_ChannelLogs;

void AppendLoggedCall(const void* key, const char* format, va_list args)
{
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
const char g_GraphLogKey = 0;

void LogGraphCall(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendLoggedCall(&g_GraphLogKey, format, args);
    va_end(args);
}

/// Moves the calls logged under key into calls.
void TakeLoggedCalls(const void* key, std::vector<std::string>* calls)
{
    if (!calls)
        return;
    calls->clear();
    Mutex::AutoLock lock(g_ChannelLogLock);
    auto found = g_ChannelLogs.find(key);
    if (found == g_ChannelLogs.end())
        return;
    calls->swap(found->second);
    g_ChannelLogs.erase(found);
}
}

namespace FMOD
{
namespace KitTest
{
bool Configure(const OutputSetup& setup)
{
    kit::OutputConfig config;
    if (!kit::ParseOutput(setup.output, config))
        return false;
    if (setup.refusedRates.size() > sizeof(config.refusedRates) / sizeof(config.refusedRates[0]) ||
        setup.refusedSpeakerModes.size() > sizeof(config.refusedSpeakerModes) / sizeof(config.refusedSpeakerModes[0]) ||
        setup.numDrivers < 0)
        return false;
    config.numDrivers = config.kind == kit::OutputKind::NoSound ? 0 : setup.numDrivers;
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
    g_HasConfig = false;
}

FMOD_RESULT Render(System* system, unsigned blocks)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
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
    samples->assign(s->capture.begin(), s->capture.end());
    s->capture.clear();
    return FMOD_OK;
}

FMOD_RESULT RaiseDeviceListChange(System* system, bool failSetDriver)
{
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
    if (result != FMOD_ERR_NOTREADY && result != FMOD_ERR_CHANNEL_ALLOC)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
    s->forcedPlayResult = result;
    return FMOD_OK;
}

FMOD_RESULT ForceNextCreateReverb(System* system, FMOD_RESULT result)
{
    return ChangeUnderLock(system, [result](kit::SystemImpl* s) { s->forcedCreateReverbResult = result; });
}

FMOD_RESULT HoldNonBlockingOpens(System* system, bool hold)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    return kit::HoldLoads(s, hold, FMOD_OK);
}

FMOD_RESULT FailNextNonBlockingOpen(System* system, FMOD_RESULT result)
{
    kit::SystemImpl* s = Resolve(system);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (result == FMOD_OK)
        return FMOD_ERR_INVALID_PARAM;
    Mutex::AutoLock lock(s->lock);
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
    kit::HandleParts parts = kit::DecodeHandle(sound);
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
    if (parts.slot >= s->voices.size())
        return FMOD_ERR_INVALID_HANDLE;
    const kit::Voice& voice = s->voices[parts.slot];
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
    kit::TakeLoggedCalls(channel, calls);
}

}
}

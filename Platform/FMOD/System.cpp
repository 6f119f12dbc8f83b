// The kit's system object: configuration, start-up and shut-down, the
// outputs (a real-time mixer thread writing to the sound device or
// discarding, or mixing on update into a capture buffer or a WAV file) and
// the calls that create graph objects.

#include "Platform/FMOD/Effects.h"
#include "Platform/FMOD/KitInternal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

using kit::SystemImpl;

namespace
{
// Each slot holds one live system, and null marks it free. System_Create and release change slots
// under g_SystemsLock, but FindSystem reads them without it, which is why the entries are atomic.
std::atomic<SystemImpl*> g_Systems[kit::kMaxSystems];
Mutex g_SystemsLock;

// Linear search through a refusal list from the output configuration. A count of 0 refuses
// nothing.
bool Refused(const int* list, int count, int value)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == value)
            return true;
    return false;
}

// Runs twice for each WAV file: init writes a header for 0 frames to reserve the 44 bytes, and
// StopOutput writes it again over the same bytes once the frame count is known. The samples
// appended in between are raw floats, which is what the format fields describe.
void WriteWavHeader(FILE* file, int rate, int channels, uint64_t frames)
{
    // The product is taken in 64 bits, at 4 bytes per float sample, and then capped so that adding
    // 36 below cannot wrap a 32-bit size. One second of 48 kHz stereo gives 48000 * 2 * 4 = 384000
    // data bytes and a RIFF size of 384036.
    uint64_t dataBytes64 = frames * (uint64_t)channels * 4;
    uint32_t dataBytes = dataBytes64 > 0xffffffffull - 36 ? 0xffffffffu - 36 : (uint32_t)dataBytes64;
    // The 36 bytes are what follows the RIFF size field before the samples: 4 for "WAVE", 24 for
    // the format chunk with its own header, and 8 for the data chunk header.
    uint32_t riffBytes = 36 + dataBytes;
    uint16_t formatTag = 3;  // IEEE float
    uint16_t channelCount = (uint16_t)channels;
    uint32_t sampleRate = (uint32_t)rate;
    uint32_t byteRate = sampleRate * channels * 4;
    uint16_t blockAlign = (uint16_t)(channels * 4);
    uint16_t bitsPerSample = 32;
    uint32_t formatBytes = 16;
    std::fseek(file, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file);
    std::fwrite(&riffBytes, 4, 1, file);
    std::fwrite("WAVEfmt ", 1, 8, file);
    std::fwrite(&formatBytes, 4, 1, file);
    std::fwrite(&formatTag, 2, 1, file);
    std::fwrite(&channelCount, 2, 1, file);
    std::fwrite(&sampleRate, 4, 1, file);
    std::fwrite(&byteRate, 4, 1, file);
    std::fwrite(&blockAlign, 2, 1, file);
    std::fwrite(&bitsPerSample, 2, 1, file);
    std::fwrite("data", 1, 4, file);
    std::fwrite(&dataBytes, 4, 1, file);
    // Leaves the position after any samples already written, so the next fwrite appends and does
    // not overwrite them.
    std::fseek(file, 0, SEEK_END);
}

// The no-sound type chosen through setOutput overrides the configured kind. With any other type
// the configuration decides, so code that depends on the output asks here and not config.kind.
kit::OutputKind EffectiveOutput(const SystemImpl* s)
{
    return s->outputType == FMOD_OUTPUTTYPE_NOSOUND ? kit::OutputKind::NoSound : s->config.kind;
}

// These outputs have no mixer thread. Their blocks are made inside System::update, so their clock
// moves only when the game calls it.
bool MixesOnUpdate(const SystemImpl* s)
{
    const kit::OutputKind kind = EffectiveOutput(s);
    return kind == kit::OutputKind::NonRealTime || kind == kit::OutputKind::Wav;
}

/// The drivers the output reports (graph lock held).
int DriverCount(SystemImpl* s)
{
    switch (EffectiveOutput(s))
    {
        case kit::OutputKind::NoSound:
            return 0;
        case kit::OutputKind::Device:
            // The list is brought up before outputCount is read, because LoseDevice can have
            // marked it stale.
            kit::ListDevices(s, kit::Direction::Output);
            return s->outputCount;
        default:
            return s->config.numDrivers;
    }
}

/// What driver can do; a device that no longer opens answers as 16-bit or
/// float stereo at 48 kHz, so that the start goes on to its own failure.
kit::DeviceCaps DriverCaps(SystemImpl* s, int driver)
{
    kit::DeviceCaps caps;
    // The range test comes before the index into outputs. A failed query, or a device that reports
    // no channels, falls through to the stereo answer below.
    if (EffectiveOutput(s) == kit::OutputKind::Device && driver >= 0 && driver < s->outputCount &&
        kit::CurrentSoundDevices().Caps(kit::Direction::Output, s->outputs[driver].id, &caps) && caps.maxChannels > 0)
        return caps;
    caps.caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    caps.minRate = 8000;
    caps.maxRate = 192000;
    caps.maxChannels = 2;
    return caps;
}

/// The widest speaker mode a device of channels channels plays.
FMOD_SPEAKERMODE SpeakerModeForChannels(int channels)
{
    // Counts between two layouts round down to the one that fits: 7 channels give 5.1 and 3 give
    // stereo. A count of 0 also ends as stereo.
    if (channels >= 8)
        return FMOD_SPEAKERMODE_7POINT1;
    if (channels >= 6)
        return FMOD_SPEAKERMODE_5POINT1;
    if (channels == 5)
        return FMOD_SPEAKERMODE_SURROUND;
    if (channels == 4)
        return FMOD_SPEAKERMODE_QUAD;
    return channels == 1 ? FMOD_SPEAKERMODE_MONO : FMOD_SPEAKERMODE_STEREO;
}

/// The output type getOutput answers: a device output without its device
/// (lost, or a driver chosen since that did not open) has switched itself to
/// the no-sound output, which is what it then does, until a driver opens.
FMOD_OUTPUTTYPE ReportedOutput(const SystemImpl* s)
{
    // outputType itself is left alone when a device is lost, so the chosen type is reported again
    // as soon as OpenDeviceStream succeeds and clears deviceLost.
    return s->deviceLost ? FMOD_OUTPUTTYPE_NOSOUND : s->outputType;
}

const char* OutputTypeName(FMOD_OUTPUTTYPE type)
{
    switch (type)
    {
        case FMOD_OUTPUTTYPE_AUTODETECT:
            return "FMOD_OUTPUTTYPE_AUTODETECT";
        case FMOD_OUTPUTTYPE_NOSOUND:
            return "FMOD_OUTPUTTYPE_NOSOUND";
        case FMOD_OUTPUTTYPE_WAVWRITER:
            return "FMOD_OUTPUTTYPE_WAVWRITER";
        case FMOD_OUTPUTTYPE_NOSOUND_NRT:
            return "FMOD_OUTPUTTYPE_NOSOUND_NRT";
        case FMOD_OUTPUTTYPE_WAVWRITER_NRT:
            return "FMOD_OUTPUTTYPE_WAVWRITER_NRT";
        default:
            return "an unknown output";
    }
}

/// The device stopped taking frames: its stream closes, the system switches
/// to the no-sound output (the mix goes on unheard, in real time), and the
/// next System::update reports a changed device list, whose drivers the
/// output can move to.
void LoseDevice(SystemImpl* s, int error)
{
    // Runs on the mixer thread, from WriteToDevice, and must be entered without the graph lock
    // because it takes that lock itself. The flags change under the lock; the warning and the
    // closing of the stream come after it, so other callers do not wait for them.
    FMOD_OUTPUTTYPE now;
    {
        Mutex::AutoLock lock(s->lock);
        s->deviceLost = true;
        s->outputsListed = false;
        s->inputsListed = false;
        s->deviceListChanged = true;
        now = ReportedOutput(s);
    }
    // error is a negated errno value such as -ETIMEDOUT, so the sign is turned back for strerror.
    InternalWarningConsole("The audio output device stopped working (%s): the output is now %s and the game plays on without sound.\n",
                           std::strerror(-error), OutputTypeName(now));
    kit::CurrentSoundDevices().Close(s->deviceStream);
    // The null stream is what sends MixerThreadEntry to its timed, discarding branch on the next
    // round.
    s->deviceStream = nullptr;
}

/// Hands one mixed block to the device; false when the device was lost.
bool WriteToDevice(SystemImpl* s, const float* block)
{
    // Runs without the graph lock, so calls from the game are not held up while the device drains.
    // The return value speaks only of the device: stopping because mixerQuit was set still answers
    // true, with part of the block possibly unwritten.
    typedef std::chrono::steady_clock Clock;
    // A device that takes nothing for this long is taken as gone. A sound
    // server may hold a new stream for a second or two before it plays it.
    const auto stallLimit = std::chrono::seconds(5);
    kit::SoundDevices& devices = kit::CurrentSoundDevices();
    unsigned done = 0;
    auto progress = Clock::now();
    // The quit flag is tested between writes, so StopMixerThread need not wait for a whole block
    // to be accepted.
    while (done < s->blockFrames && !s->mixerQuit.load())
    {
        const auto asked = Clock::now();
        // done counts frames while block holds interleaved samples, hence the multiplication. If a
        // 1024-frame stereo block has had 400 frames taken, the next write starts at sample 800
        // and offers 624 frames.
        const long moved = devices.Write(s->deviceStream, block + (size_t)done * s->channels, s->blockFrames - done, 50);
        if (moved > 0)
        {
            done += (unsigned)moved;
            progress = Clock::now();
            continue;
        }
        if (moved == 0)
        {
            // The stall is measured from the last accepted frame, not from this call, so repeated
            // empty writes add up to the limit while any accepted frame starts the count again.
            const auto now = Clock::now();
            if (now - progress > stallLimit)
            {
                LoseDevice(s, -ETIMEDOUT);
                return false;
            }
            // A write that returned at once with nothing would make this loop spin, so it sleeps
            // for a millisecond. A write that already waited for longer goes straight round again.
            if (now - asked < std::chrono::milliseconds(1))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Negative results are error codes. After a successful recovery the loop goes on from
        // done, so the frames already accepted are not sent twice.
        if (devices.Recover(s->deviceStream, (int)moved) == 0)
        {
            s->deviceRecoveries.fetch_add(1);
            continue;
        }
        LoseDevice(s, (int)moved);
        return false;
    }
    return true;
}

// Mixes in real time: into the device while it has a stream (the device's
// pace), else one block per block period, discarded.
void* MixerThreadEntry(void* data)
{
    SystemImpl* s = static_cast<SystemImpl*>(data);
    typedef std::chrono::steady_clock Clock;
    // The real time one block lasts: 1024 frames at 48000 Hz make about 21.3 ms.
    const auto blockTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>((double)s->blockFrames / (double)s->sampleRate));
    // Allocated once for the thread's life. That works because blockFrames is refused a change
    // after init and channels is set only by init, while no mixer runs.
    kit::Vector<float> block((size_t)s->blockFrames * s->channels);
    auto next = Clock::now();
    while (!s->mixerQuit.load())
    {
        // Looked at on every round, since LoseDevice may have cleared the stream during the last
        // write.
        if (s->deviceStream)
        {
            {
                // The graph lock covers only the mixing. Holding it through the device write would
                // block every call into the system for about as long as the device takes.
                Mutex::AutoLock lock(s->lock);
                kit::MixBlock(s, block.data());
            }
            // While the device set the pace, next was not advanced, so the timed schedule begins
            // afresh from the moment the device went.
            if (!WriteToDevice(s, block.data()))
                next = Clock::now();
            continue;
        }
        // The deadline moves on from the previous deadline, not from the current time, so the time
        // spent mixing does not add up into drift.
        next += blockTime;
        {
            Mutex::AutoLock lock(s->lock);
            kit::MixBlock(s, nullptr);
        }
        auto now = Clock::now();
        if (next > now)
        {
            // Waits on a condition variable and not in a plain sleep, so StopMixerThread can end
            // the wait early. The predicate sends spurious wake-ups back to waiting and catches a
            // quit that was set before the wait began.
            std::unique_lock<std::mutex> wait(s->mixerWaitLock);
            s->mixerWait.wait_until(wait, next, [s] { return s->mixerQuit.load(); });
        }
        else
            next = now;  // fell behind: do not try to catch up
    }
    return nullptr;
}

bool StartMixerThread(SystemImpl* s)
{
    // Must be cleared before the thread runs: an earlier StopMixerThread leaves the flag true, and
    // a new thread would end at once.
    s->mixerQuit.store(false);
    s->mixer = kit::New<Thread>();
    if (!s->mixer)
        return false;
    s->mixer->SetName("Audio Mixer");
    s->mixer->Run(MixerThreadEntry, s);
    return true;
}

// Call this without the graph lock. The mixer takes that lock for every block, so joining the
// thread while holding it could wait forever. Does nothing when no mixer exists, which lets close
// run on a system that never started one.
void StopMixerThread(SystemImpl* s)
{
    if (!s->mixer)
        return;
    {
        // Setting the flag under mixerWaitLock keeps it from falling between the mixer's predicate
        // test and its sleep. Otherwise the notification could be missed and the thread would
        // sleep on to its deadline.
        std::lock_guard<std::mutex> wake(s->mixerWaitLock);
        s->mixerQuit.store(true);
    }
    s->mixerWait.notify_all();
    // The thread must have ended before its object is deleted and before callers touch the device
    // stream.
    s->mixer->WaitForExit(true);
    kit::Delete(s->mixer);
    s->mixer = nullptr;
}

/// Opens the stream of the current driver's device (graph lock not needed:
/// no mixer thread runs).
bool OpenDeviceStream(SystemImpl* s)
{
    // Also covers an empty device list: setDriver accepts driver 0 when there are no drivers, and
    // that index has no entry here.
    if (s->driver < 0 || s->driver >= s->outputCount)
        return false;
    s->deviceStream = kit::CurrentSoundDevices().Open(kit::Direction::Output, s->outputs[s->driver].id, s->sampleRate, s->channels,
                                                      s->blockFrames, (unsigned)s->numBuffers);
    // A failed open counts as a lost device, so getOutput then answers no-sound. A successful one
    // clears the state.
    s->deviceLost = s->deviceStream == nullptr;
    return s->deviceStream != nullptr;
}

// Mixes the blocks one update owes on the non-real-time outputs.
void MixOnUpdate(SystemImpl* s, unsigned blocks)
{
    // Appends each block to the capture buffer and, for the WAV output, writes the same samples to
    // the file. System::update calls this with the graph lock held, which covers both the mix and
    // the buffer.
    const size_t blockSamples = (size_t)s->blockFrames * s->channels;
    for (unsigned b = 0; b < blocks; ++b)
    {
        // At 48 kHz stereo the limit is 48000 * 2 * 60 = 5,760,000 samples. When the next block
        // would pass it, the older half goes in one step, so the costly move of the remaining
        // samples happens rarely and not on every block.
        const size_t limit = (size_t)s->sampleRate * s->channels * 60;  // keep the last minute at most
        if (s->capture.size() + blockSamples > limit)
            s->capture.erase(s->capture.begin(), s->capture.begin() + s->capture.size() / 2);
        // The old size is kept as an offset because resize may move the storage. A pointer taken
        // before it could dangle.
        size_t old = s->capture.size();
        s->capture.resize(old + blockSamples);
        kit::MixBlock(s, s->capture.data() + old);
        if (s->wavFile)
        {
            std::fwrite(s->capture.data() + old, sizeof(float), blockSamples, static_cast<FILE*>(s->wavFile));
            // Counted for the final header, which StopOutput writes from this number.
            s->wavFrames += s->blockFrames;
        }
    }
}

// Takes down whatever output is running and may be called when nothing was started. The mixer goes
// first because it writes to deviceStream without a lock, so the stream can be closed only after
// the thread has ended.
void StopOutput(SystemImpl* s)
{
    StopMixerThread(s);
    if (s->deviceStream)
    {
        kit::CurrentSoundDevices().Close(s->deviceStream);
        s->deviceStream = nullptr;
    }
    s->deviceLost = false;  // the next init opens its device afresh
    if (s->wavFile)
    {
        FILE* file = static_cast<FILE*>(s->wavFile);
        // Puts the real sizes in place of the zero-length header from init. This has to happen
        // before the file closes.
        WriteWavHeader(file, s->sampleRate, s->channels, s->wavFrames);
        std::fclose(file);
        s->wavFile = nullptr;
    }
}
}

namespace kit
{
// Generation 0 accepts whatever system is in the slot. Any other value must match, so a handle to
// a released system does not reach a later one that took over its slot.
SystemImpl* FindSystem(unsigned index, uint32_t generation)
{
    if (index >= kMaxSystems)
        return nullptr;
    SystemImpl* s = g_Systems[index].load();
    if (!s || (generation != 0 && s->generation != generation))
        return nullptr;
    return s;
}

SystemImpl* ResolveSystem(const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    // The kind is checked as well, so a handle of another object type passed as a system resolves
    // to null.
    return handle && parts.kind == kKindSystem ? FindSystem(parts.slot, parts.generation) : nullptr;
}

int SpeakerModeChannels(FMOD_SPEAKERMODE mode)
{
    // Indexed by the speaker mode's enum value, so the entries must stay in that order: 5.1 gives
    // 6 and 7.1 gives 8. Values outside the enum count as stereo.
    static const int kChannels[FMOD_SPEAKERMODE_MAX] = {2, 1, 2, 4, 5, 6, 8, 2};
    return mode >= 0 && mode < FMOD_SPEAKERMODE_MAX ? kChannels[mode] : 2;
}

void* HandleOf(SystemImpl* s)
{
    return EncodeHandle(kKindSystem, 0, s->index, s->generation);
}

void SimulateUpdateBlocks(SystemImpl* s, unsigned blocks)
{
    // Uses the same mixing path as System::update, but with a block count chosen by the caller in
    // place of blocksPerUpdate.
    MixOnUpdate(s, blocks);
}
}

// Opens most System methods. It declares guard and s in the calling function and returns early
// when the handle does not resolve. The graph lock is then held until the function returns or
// calls guard.Release(), which is needed before joining a thread or running user callbacks.
#define KIT_SYSTEM()                                   \
    KIT_FORCED_RESULT();                               \
    kit::Locked guard(this, kit::kKindSystem);         \
    if (guard.result != FMOD_OK)                       \
        return guard.result;                           \
    SystemImpl* s = guard.system;                      \
    (void)s

// For settings that init builds on, such as the block size and the sample rate. It uses s, so it
// must come after KIT_SYSTEM.
#define KIT_BEFORE_INIT()          \
    if (s->initialized)            \
        return FMOD_ERR_INITIALIZED

#define KIT_AFTER_INIT()            \
    if (!s->initialized)            \
        return FMOD_ERR_UNINITIALIZED

namespace FMOD
{
FMOD_RESULT System_Create(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    // The caller never gets this pointer. It receives an encoded slot and generation, so inside
    // System methods this is a handle and has to be resolved before use.
    SystemImpl* s = kit::New<SystemImpl>();
    if (!s)
        return FMOD_ERR_MEMORY;
    // The output configuration is copied at creation, and later decisions about the output use
    // this system's own copy.
    kit::CurrentOutputConfig(s->config);
    Mutex::AutoLock lock(g_SystemsLock);
    for (unsigned i = 0; i < kit::kMaxSystems; ++i)
    {
        if (!g_Systems[i].load())
        {
            // Index and generation are filled in before the store, because a slot becomes visible
            // to FindSystem, which takes no lock, at the moment it is stored.
            s->index = i;
            s->generation = kit::NextGeneration();
            g_Systems[i].store(s);
            *system = reinterpret_cast<System*>(kit::HandleOf(s));
            return FMOD_OK;
        }
    }
    // Every slot is taken, so the new object is dropped and the caller's pointer stays null.
    kit::Delete(s);
    return FMOD_ERR_MEMORY;
}

FMOD_RESULT System::release()
{
    // close ends the threads and empties the graph, so only the bare object is left to remove. It
    // also works on a system that was never initialised.
    FMOD_RESULT result = close();
    if (result != FMOD_OK)
        return result;
    SystemImpl* s = kit::ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    {
        Mutex::AutoLock lock(g_SystemsLock);
        // The slot is emptied before the object is deleted, so later lookups of this handle fail
        // and do not find freed memory.
        g_Systems[s->index].store(nullptr);
    }
    kit::Delete(s);
    return FMOD_OK;
}

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    if (maxchannels < 0 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    // An explicit channel count from setSoftwareFormat wins. With 0 the count follows the speaker
    // mode, for example 6 for 5.1. It is fixed here first because the sends buffer, the device
    // stream and the WAV header all use it.
    s->channels = s->requestedOutputChannels ? s->requestedOutputChannels : kit::SpeakerModeChannels(s->speakerMode);
    s->maxChannels = maxchannels;
    s->voices.clear();
    s->voicesInUse = 0;
    s->voices.resize((size_t)maxchannels);
    for (int i = 0; i < maxchannels; ++i)
    {
        s->voices[i].slot = (unsigned)i;
        // Every init gives the voices new generations, so none carries over from an earlier run of
        // the same system.
        s->voices[i].generation = kit::NextGeneration();
    }
    s->ranking.reserve((size_t)maxchannels);
    s->clock.store(0);
    s->blockIndex = 0;
    s->output = kit::CreateUnit(s, kit::UnitKind::Output, "System Output");
    s->reverb = kit::CreateUnit(s, kit::UnitKind::Reverb, "SFX Reverb");
    s->master = kit::CreateGroup(s, "FMOD master group");
    s->sends.assign((size_t)s->blockFrames * s->channels, 0.0f);
    if (!s->output || !s->reverb || !s->master || !kit::MakeGlobalReverb(s, s->reverb))
    {
        // close takes the graph lock itself and joins threads that need it, so each failure path
        // here releases the guard before calling it.
        guard.Release();
        close();  // undoes what was made; the system can init again
        return FMOD_ERR_MEMORY;
    }
    kit::Connect(s->output, s->master->head, nullptr);
    kit::Connect(s->output, s->reverb, nullptr);
    // Set once the graph is complete. The lock is still held, so a mixer thread started below
    // cannot mix its first block until init returns.
    s->initialized = true;

    switch (EffectiveOutput(s))
    {
        case kit::OutputKind::Device:
            // OpenDeviceStream checks the driver against outputCount, so the devices have to be
            // listed before it is called.
            kit::ListDevices(s, kit::Direction::Output);
            if (!OpenDeviceStream(s))
            {
                guard.Release();
                close();
                return FMOD_ERR_OUTPUT_INIT;
            }
            [[fallthrough]];  // the mixer thread writes to it
        case kit::OutputKind::NoSound:
            if (!StartMixerThread(s))
            {
                guard.Release();
                close();
                return FMOD_ERR_MEMORY;
            }
            break;
        case kit::OutputKind::Wav:
        {
            FILE* file = std::fopen(s->config.wavPath, "wb");
            if (!file)
            {
                guard.Release();
                close();
                return FMOD_ERR_OUTPUT_INIT;
            }
            s->wavFile = file;
            s->wavFrames = 0;
            // Reserves the header's place, so the samples written by MixOnUpdate start right after
            // it.
            WriteWavHeader(file, s->sampleRate, s->channels, 0);
            break;
        }
        case kit::OutputKind::NonRealTime:
            break;
    }
    return FMOD_OK;
}

// Does not open with KIT_SYSTEM, because the threads must be joined while the graph lock is free.
// It also undoes a half-finished init, so each step copes with objects that were never made.
FMOD_RESULT System::close()
{
    SystemImpl* s = kit::ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // Recordings and the mixer thread take the graph lock: stop them first.
    kit::StopRecordings(s);
    StopOutput(s);
    kit::StopLoader(s);
    kit::StopStreamThread(s);
    // Channels still alive end now, reported as usual.
    {
        // Ending is split from reporting: the voices are marked under the lock, then ReportEnds
        // runs without it, as it does in System::update. The voices are freed only after that.
        Mutex::AutoLock lock(s->lock);
        for (kit::Voice& voice : s->voices)
            if (voice.inUse)
                voice.ended = true;
    }
    kit::ReportEnds(s);
    Mutex::AutoLock lock(s->lock);
    for (kit::Voice& voice : s->voices)
        if (voice.inUse)
            kit::FreeVoice(s, &voice);
    kit::DestroySounds(s);
    kit::DestroyReverbs(s);
    // Groups first (their units go with them), then every remaining unit.
    for (unsigned slot = 0; slot < s->groups.count; ++slot)
    {
        // The master group is skipped here and destroyed after the others, so it outlasts every
        // other group.
        kit::Group* group = s->groups.At(slot).object.load();
        if (group && group != s->master)
            kit::DestroyGroup(group, false);
    }
    if (s->master)
        kit::DestroyGroup(s->master, false);
    s->master = nullptr;
    for (unsigned slot = 0; slot < s->units.count; ++slot)
    {
        kit::Unit* unit = s->units.At(slot).object.load();
        if (!unit)
            continue;
        // The release callback receives a pointer into the unit, so it must run before
        // DestroyUnit.
        if ((unit->kind == kit::UnitKind::Custom || unit->kind == kit::UnitKind::Reverb) && unit->description.release)
            unit->description.release(&unit->state);
        kit::DestroyUnit(unit);
    }
    // The loop above destroyed these two units along with the rest. Clearing the pointers keeps
    // them from dangling until the next init.
    s->output = nullptr;
    s->reverb = nullptr;
    s->voices.clear();
    s->voicesInUse = 0;
    s->voices.shrink_to_fit();
    s->ranking.clear();
    s->ranking.shrink_to_fit();
    s->capture.clear();
    s->capture.shrink_to_fit();
    s->initialized = false;
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    KIT_SYSTEM();
    KIT_AFTER_INIT();
    KIT_LOG_GRAPH("System::update");
    if (MixesOnUpdate(s))
        MixOnUpdate(s, s->config.blocksPerUpdate);
    // Read and cleared under the lock, so one change is reported once. Without a callback set, the
    // notice is dropped and not kept for later.
    bool deviceListChanged = s->deviceListChanged;
    s->deviceListChanged = false;
    FMOD_SYSTEM_CALLBACK callback = s->systemCallback;
    if (s->voicesInUse == 0 && !(deviceListChanged && callback))
    {
        // No voice to ask a rolloff of or to report the end of, and no
        // callback that could start one: only the reverb mix, under the lock
        // already held (most frames of a game with nothing playing).
        kit::UpdateReverbs(s);
        return FMOD_OK;
    }
    // From here user callbacks may run. The lock is dropped so that the mixer is not held up by
    // them, and it is taken again only for the reverb update.
    guard.Release();
    if (deviceListChanged && callback)
        callback(reinterpret_cast<FMOD_SYSTEM*>(this), FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    kit::RunRolloffCallbacks(s);
    {
        Mutex::AutoLock lock(s->lock);
        kit::UpdateReverbs(s);
    }
    kit::ReportEnds(s);
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    // Only these two can be chosen. Autodetect leaves the choice to the configured output kind, so
    // the writer and non-real-time outputs come from the configuration and not from this call.
    if (output != FMOD_OUTPUTTYPE_AUTODETECT && output != FMOD_OUTPUTTYPE_NOSOUND)
        return FMOD_ERR_UNSUPPORTED;
    s->outputType = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    KIT_SYSTEM();
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    *output = ReportedOutput(s);
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    KIT_SYSTEM();
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = DriverCount(s);
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    KIT_SYSTEM();
    if (!driver)
        return FMOD_ERR_INVALID_PARAM;
    *driver = s->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    KIT_SYSTEM();
    const int count = DriverCount(s);
    // With no drivers, index 0 is still accepted and stands for the null output. With 3 drivers
    // the range is 0 to 2. getDriverInfo and getDriverCaps use the same rule.
    if (driver < 0 || driver >= (count > 0 ? count : 1))
        return FMOD_ERR_INVALID_PARAM;
    if (s->failSetDriver)
        return FMOD_ERR_OUTPUT_INIT;
    s->driver = driver;
    if (!s->initialized || EffectiveOutput(s) != kit::OutputKind::Device)
        return FMOD_OK;
    // A running device output moves to the driver's device; without it the
    // mix goes on unheard.
    guard.Release();
    // The guard was released just before, since the mixer needs the graph lock to finish its
    // block. With the thread gone, the stream can be swapped without a lock.
    StopMixerThread(s);
    if (s->deviceStream)
        kit::CurrentSoundDevices().Close(s->deviceStream);
    s->deviceStream = nullptr;
    const bool opened = count > 0 && OpenDeviceStream(s);
    // The mixer restarts even when the device did not open. It then takes the timed branch, so the
    // mix and its clock go on while the caller gets the error.
    if (!StartMixerThread(s))
        return FMOD_ERR_MEMORY;
    return opened ? FMOD_OK : FMOD_ERR_OUTPUT_INIT;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, void*)
{
    KIT_SYSTEM();
    const int count = DriverCount(s);
    if (id < 0 || id >= (count > 0 ? count : 1))
        return FMOD_ERR_INVALID_PARAM;
    // A null name only checks the id. snprintf cuts the text to namelen and ends it with a zero.
    // Outside the device output, driver 1 is called "Output 1"; without drivers the name is "No
    // sound" and id goes unused.
    if (name && namelen > 0)
    {
        if (EffectiveOutput(s) == kit::OutputKind::Device && count > 0)
            std::snprintf(name, (size_t)namelen, "%s", s->outputs[id].name);
        else
            std::snprintf(name, (size_t)namelen, count > 0 ? "Output %d" : "No sound", id);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    KIT_SYSTEM();
    const int count = DriverCount(s);
    if (id < 0 || id >= (count > 0 ? count : 1))
        return FMOD_ERR_INVALID_PARAM;
    if (EffectiveOutput(s) == kit::OutputKind::Device && count > 0)
    {
        // The device's own formats, and the widest speaker mode its channels allow.
        const kit::DeviceCaps device = DriverCaps(s, id);
        if (caps)
            *caps = device.caps;
        // Answers 48000 when the device can play it, else the nearest end of its range: a device
        // from 8000 to 44100 Hz gives 44100.
        if (controlpaneloutputrate)
            *controlpaneloutputrate = 48000 < device.minRate ? device.minRate : (48000 > device.maxRate ? device.maxRate : 48000);
        if (controlpanelspeakermode)
            *controlpanelspeakermode = SpeakerModeForChannels(device.maxChannels);
        return FMOD_OK;
    }
    // Without a driver the null output answers: float or 16-bit stereo at 48 kHz.
    if (caps)
        *caps = count > 0 ? s->config.caps : (FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT);
    if (controlpaneloutputrate)
        *controlpaneloutputrate = count > 0 ? s->config.controlPanelRate : 48000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = count > 0 ? s->config.driverSpeakerMode : FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    if (speakermode < FMOD_SPEAKERMODE_MONO || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    // Modes refused by the configuration answer unsupported, unlike values outside the enum, which
    // are invalid parameters.
    if (Refused((const int*)s->config.refusedSpeakerModes, s->config.refusedSpeakerModeCount, speakermode))
        return FMOD_ERR_UNSUPPORTED;
    // The device takes no more channels than it has.
    if (EffectiveOutput(s) == kit::OutputKind::Device && DriverCount(s) > 0 &&
        kit::SpeakerModeChannels(speakermode) > DriverCaps(s, s->driver).maxChannels)
        return FMOD_ERR_UNSUPPORTED;
    s->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    KIT_SYSTEM();
    if (!speakermode)
        return FMOD_ERR_INVALID_PARAM;
    *speakermode = s->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    // At 48 kHz, 1024 frames with 4 buffers come to about 85 ms. blockFrames also sets the mixer's
    // period and the size of each captured block, while numBuffers is passed on when the device
    // stream opens.
    if (bufferlength < 64 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->blockFrames = bufferlength;
    s->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    KIT_SYSTEM();
    if (bufferlength)
        *bufferlength = s->blockFrames;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                      FMOD_DSP_RESAMPLER resamplemethod, int bits)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    // Everything is checked before anything is stored, so a refused call leaves the earlier format
    // whole.
    if (samplerate < 8000 || samplerate > 192000 || Refused(s->config.refusedRates, s->config.refusedRateCount, samplerate))
        return FMOD_ERR_INVALID_PARAM;
    if (EffectiveOutput(s) == kit::OutputKind::Device && DriverCount(s) > 0)
    {
        const kit::DeviceCaps device = DriverCaps(s, s->driver);
        if (samplerate < device.minRate || samplerate > device.maxRate)
            return FMOD_ERR_INVALID_PARAM;
    }
    if (format < FMOD_SOUND_FORMAT_PCM8 || format > FMOD_SOUND_FORMAT_PCMFLOAT)
        return FMOD_ERR_INVALID_PARAM;
    if (numoutputchannels < 0 || numoutputchannels > kit::kMaxOutputChannels || maxinputchannels < 0 || maxinputchannels > 16)
        return FMOD_ERR_INVALID_PARAM;
    if (resamplemethod < FMOD_DSP_RESAMPLER_NOINTERP || resamplemethod > FMOD_DSP_RESAMPLER_SPLINE || bits < 0)
        return FMOD_ERR_INVALID_PARAM;
    s->sampleRate = samplerate;
    s->format = format;
    // Zero is stored here and means that init takes the count from the speaker mode. For
    // maxinputchannels and bits, zero keeps the current value instead.
    s->requestedOutputChannels = numoutputchannels;
    if (maxinputchannels > 0)
        s->maxInputChannels = maxinputchannels;
    s->resampler = resamplemethod;
    if (bits > 0)
        s->bits = bits;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                      FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    KIT_SYSTEM();
    if (samplerate)
        *samplerate = s->sampleRate;
    if (format)
        *format = s->format;
    // Before init there is no fixed channel count, so this works out the one init would choose
    // from the current settings.
    if (numoutputchannels)
        *numoutputchannels = s->initialized ? s->channels
                                            : (s->requestedOutputChannels ? s->requestedOutputChannels
                                                                          : kit::SpeakerModeChannels(s->speakerMode));
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    if (bits)
        *bits = s->bits;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    KIT_SYSTEM();
    KIT_BEFORE_INIT();
    if (numsoftwarechannels < 0 || numsoftwarechannels > 4093)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    KIT_SYSTEM();
    if (!numsoftwarechannels)
        return FMOD_ERR_INVALID_PARAM;
    *numsoftwarechannels = s->softwareChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    KIT_SYSTEM();
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM &&
                                filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES && filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES))
        return FMOD_ERR_INVALID_PARAM;
    s->streamBufferSize = filebuffersize;
    s->streamBufferUnit = filebuffersizetype;
    return FMOD_OK;
}

FMOD_RESULT System::getStreamBufferSize(unsigned int* filebuffersize, FMOD_TIMEUNIT* filebuffersizetype)
{
    KIT_SYSTEM();
    if (filebuffersize)
        *filebuffersize = s->streamBufferSize;
    if (filebuffersizetype)
        *filebuffersizetype = s->streamBufferUnit;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                                  FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK, FMOD_FILE_ASYNCCANCELCALLBACK,
                                  int blockalign)
{
    KIT_SYSTEM();
    // The callbacks are stored as given, null included, and may be set before or after init. The
    // two asynchronous ones are accepted in the signature but not kept.
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    s->fileBlockAlign = blockalign;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    KIT_SYSTEM();
    s->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    KIT_SYSTEM();
    s->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    KIT_SYSTEM();
    // Written as negated comparisons so that NaN is refused too, since every comparison with it is
    // false. The distance factor must be above zero, while the other two may be zero.
    if (!(dopplerscale >= 0.0f) || !(distancefactor > 0.0f) || !(rolloffscale >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    KIT_SYSTEM();
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DNumListeners(int numlisteners)
{
    KIT_SYSTEM();
    if (numlisteners < 1 || numlisteners > 4)
        return FMOD_ERR_INVALID_PARAM;
    s->numListeners = numlisteners;
    return FMOD_OK;
}

FMOD_RESULT System::get3DNumListeners(int* numlisteners)
{
    KIT_SYSTEM();
    if (!numlisteners)
        return FMOD_ERR_INVALID_PARAM;
    *numlisteners = s->numListeners;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                            const FMOD_VECTOR* up)
{
    KIT_SYSTEM();
    // The index is checked against the four stored listeners, not against numListeners, so a
    // listener can be placed before the count is raised to include it.
    if (listener < 0 || listener >= 4)
        return FMOD_ERR_INVALID_PARAM;
    // The array order is the storage order in listener: 0 position, 1 velocity, 2 forward, 3 up. A
    // null pointer leaves that vector as it was.
    const FMOD_VECTOR* values[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (values[i])
            s->listener[listener][i] = *values[i];
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up)
{
    KIT_SYSTEM();
    if (listener < 0 || listener >= 4)
        return FMOD_ERR_INVALID_PARAM;
    FMOD_VECTOR* values[4] = {pos, vel, forward, up};
    for (int i = 0; i < 4; ++i)
        if (values[i])
            *values[i] = s->listener[listener][i];
    return FMOD_OK;
}

FMOD_RESULT System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    KIT_SYSTEM();
    // Only the mixing load is measured. The stream, geometry and update figures are reported as
    // zero, so the total equals the dsp value.
    float usage = s->dspUsage.load();
    if (dsp)
        *dsp = usage;
    if (stream)
        *stream = 0.0f;
    if (geometry)
        *geometry = 0.0f;
    if (update)
        *update = 0.0f;
    if (total)
        *total = usage;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    // Read without the graph lock: the clock is atomic.
    SystemImpl* s = kit::ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (!hi || !lo)
        return FMOD_ERR_INVALID_PARAM;
    // Loaded once, so both halves come from the same moment. A clock of 0x100000005 gives hi 1 and
    // lo 5.
    uint64_t clock = s->clock.load();
    *hi = (unsigned)(clock >> 32);
    *lo = (unsigned)clock;
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* channels)
{
    KIT_SYSTEM();
    if (!channels)
        return FMOD_ERR_INVALID_PARAM;
    int count = 0;
    // Voices that have ended but still wait for ReportEnds are in use, yet they are not counted as
    // playing.
    for (const kit::Voice& voice : s->voices)
        if (voice.inUse && !voice.ended)
            ++count;
    *channels = count;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    KIT_SYSTEM();
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    // The master group exists only between init and close, so without this check a null group
    // would be turned into a handle.
    KIT_AFTER_INIT();
    *channelgroup = static_cast<ChannelGroup*>(kit::HandleOf(s->master));
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    KIT_SYSTEM();
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    *channelgroup = nullptr;
    KIT_AFTER_INIT();
    // A missing name becomes an empty string. The caller's pointer was set to null before the
    // checks that can still fail, so an error never leaves an old value in it.
    kit::Group* group = kit::CreateGroup(s, name ? name : "");
    if (!group)
        return FMOD_ERR_MEMORY;
    *channelgroup = static_cast<ChannelGroup*>(kit::HandleOf(group));
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    KIT_SYSTEM();
    s->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    KIT_SYSTEM();
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = s->userData;
    return FMOD_OK;
}
}

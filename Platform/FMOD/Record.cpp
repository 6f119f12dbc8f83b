// Record drivers: the capture devices (SoundDevices.h), or one driver that
// plays a WAV file, and recordings into a user sample. A recording writes
// mono frames at the sound's rate into its data, from the start, wrapping
// when it loops and ending at the sound's end otherwise. A device recording
// reads on a thread of its own; a file recording moves on with the mix (one
// block of the output's frames at a time), so that on the non-real-time
// outputs what it records does not depend on timing.

#include "Platform/FMOD/SoundInternal.h"
#include "Runtime/Core/Threads/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace kit
{
struct Recording
{
    SystemImpl* system = nullptr;
    void* sound = nullptr;  // the handle: resolved at every write, so a released sound ends the recording
    bool loop = false;
    std::atomic<bool> active{true};
    std::atomic<unsigned> position{0};
    // A device recording.
    DeviceStream* stream = nullptr;
    int channels = 1;
    Thread* thread = nullptr;
    std::atomic<bool> quit{false};
    // A file recording: the file's frames, mono, at its rate, played looped.
    Vector<float> file;
    double fileRate = 0.0;
    double cursor = 0.0;  // in file frames
    double owed = 0.0;    // sound frames due from the blocks mixed
};
}

using namespace kit;

namespace
{
/// Writes count mono frames at the recording's position (graph lock held).
void WriteFrames(SystemImpl* s, Recording* r, const float* mono, unsigned count)
{
    SoundImpl* sound = FindSound(s, r->sound);
    if (!sound || !sound->data || sound->frames == 0)
    {
        r->active.store(false);
        return;
    }
    unsigned position = r->position.load();
    for (unsigned i = 0; i < count && r->active.load(); ++i)
    {
        if (position >= sound->frames)
        {
            if (!r->loop)
            {
                r->active.store(false);
                break;
            }
            position = 0;
        }
        for (int c = 0; c < sound->channels; ++c)
            StoreSample(sound->format, sound->channels, sound->data, position, c, mono[i]);
        ++position;
        if (position >= sound->frames && !r->loop)
            r->active.store(false);
    }
    r->position.store(position);
}

void* DeviceRecordEntry(void* data)
{
    Recording* r = static_cast<Recording*>(data);
    SystemImpl* s = r->system;
    SoundDevices& devices = CurrentSoundDevices();
    const unsigned period = 1024;
    Vector<float> frames((size_t)period * r->channels);
    Vector<float> mono(period);
    typedef std::chrono::steady_clock Clock;
    auto progress = Clock::now();
    while (!r->quit.load() && r->active.load())
    {
        const long got = devices.Read(r->stream, frames.data(), period, 50);
        if (got > 0)
        {
            for (long f = 0; f < got; ++f)
            {
                float sum = 0.0f;
                for (int c = 0; c < r->channels; ++c)
                    sum += frames[(size_t)f * r->channels + c];
                mono[(size_t)f] = sum / (float)r->channels;
            }
            Mutex::AutoLock lock(s->lock);
            WriteFrames(s, r, mono.data(), (unsigned)got);
            progress = Clock::now();
        }
        else if (got == 0)
        {
            // A device that delivers nothing for this long is taken as gone.
            if (Clock::now() - progress > std::chrono::seconds(2))
                r->active.store(false);
        }
        else if (devices.Recover(r->stream, (int)got) != 0)
            r->active.store(false);
    }
    r->active.store(false);
    return nullptr;
}

/// Reads a WAV file whole into mono frames; false when it does not open or decode.
bool LoadFile(const char* path, Recording* r)
{
    ByteReader* reader = nullptr;
    if (OpenFileReader(PlainFileHooks(), path, 0, 0, 65536, FMOD_MEMORY_STREAM_FILE, nullptr, &reader) != FMOD_OK)
        return false;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = (int)sizeof(exinfo);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_WAV;
    Decoder* decoder = nullptr;
    if (OpenDecoder(reader, FMOD_DEFAULT, &exinfo, 48000, &decoder) != FMOD_OK)
        return false;
    // At most ten minutes of a file are kept.
    const uint64_t limit = (uint64_t)decoder->frequency * 600;
    const unsigned piece = 4096;
    Vector<uint8_t> buffer((size_t)piece * decoder->FrameBytes());
    bool ok = decoder->frequency > 0 && decoder->channels > 0;
    while (ok && r->file.size() < limit)
    {
        unsigned got = 0;
        if (decoder->Read(buffer.data(), piece, &got) != FMOD_OK || got == 0)
            break;
        for (unsigned f = 0; f < got; ++f)
        {
            float sum = 0.0f;
            for (int c = 0; c < decoder->channels; ++c)
                sum += SampleAt(decoder->format, decoder->channels, buffer.data(), f, c);
            r->file.push_back(sum / (float)decoder->channels);
        }
    }
    r->fileRate = (double)decoder->frequency;
    Delete(decoder);
    return ok && !r->file.empty();
}

int RecordDriverCount(SystemImpl* s)
{
    ListDevices(s, Direction::Input);
    return s->inputCount;
}

Recording* TakeRecording(SystemImpl* s, int id)
{
    Mutex::AutoLock lock(s->lock);
    Recording* r = s->recordings[id];
    s->recordings[id] = nullptr;
    return r;
}

void EndRecording(Recording* r)
{
    if (!r)
        return;
    r->quit.store(true);
    if (r->thread)
    {
        r->thread->WaitForExit(true);
        Delete(r->thread);
    }
    if (r->stream)
        CurrentSoundDevices().Close(r->stream);
    Delete(r);
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
}

namespace
{
// The output devices listed on a thread of their own while the player starts
// (StartListingOutputDevices): the first listing of a system takes them,
// once, when the devices they were listed from are still the current ones.
// Leaked on purpose: a process that ends early may end with the thread still
// listing.
struct EarlyOutputListing
{
    std::mutex lock;
    std::condition_variable listed;
    bool started = false;
    bool done = false;
    bool taken = false;
    kit::SoundDevices* devices = nullptr;
    kit::DeviceEntry entries[kit::kMaxDevices];
    int count = 0;
};

EarlyOutputListing& Early()
{
    static EarlyOutputListing* early = new EarlyOutputListing;
    return *early;
}

/// Waits for the early listing, when one runs: the devices are never asked
/// two things at once. Takes its list into entries when it may be used.
bool TakeEarlyOutputListing(kit::SoundDevices& current, kit::DeviceEntry* entries, int* count)
{
    EarlyOutputListing& early = Early();
    std::unique_lock<std::mutex> lock(early.lock);
    if (!early.started)
        return false;
    early.listed.wait(lock, [&] { return early.done; });
    if (entries == nullptr || early.taken || early.devices != &current)
        return false;
    early.taken = true;
    std::memcpy(entries, early.entries, sizeof(early.entries));
    *count = early.count;
    return true;
}
}

namespace kit
{
void StartListingOutputDevices()
{
    OutputConfig config;
    CurrentOutputConfig(config);
    if (config.kind != OutputKind::Device)
        return;
    EarlyOutputListing& early = Early();
    {
        std::lock_guard<std::mutex> lock(early.lock);
        if (early.started)
            return;
        early.started = true;
        early.devices = &CurrentSoundDevices();
    }
    auto list = [&early] {
        const int count = early.devices->List(Direction::Output, early.entries, kMaxDevices);
        std::lock_guard<std::mutex> lock(early.lock);
        early.count = count;
        early.done = true;
        early.listed.notify_all();
    };
    try
    {
        std::thread(list).detach();
    }
    catch (const std::system_error&)
    {
        list();  // no thread to spare: listed now
    }
}

void ForgetEarlyOutputListing()
{
    EarlyOutputListing& early = Early();
    std::unique_lock<std::mutex> lock(early.lock);
    if (early.started)
        early.listed.wait(lock, [&] { return early.done; });
    early.started = early.done = early.taken = false;
    early.devices = nullptr;
    early.count = 0;
}

void ListDevices(SystemImpl* s, Direction direction)
{
    SoundDevices& devices = CurrentSoundDevices();
    if (direction == Direction::Output)
    {
        if (!s->outputsListed && !TakeEarlyOutputListing(devices, s->outputs, &s->outputCount))
            s->outputCount = devices.List(Direction::Output, s->outputs, kMaxDevices);
        s->outputsListed = true;
        return;
    }
    TakeEarlyOutputListing(devices, nullptr, nullptr);
    if (s->inputsListed)
        return;
    s->inputCount = 0;
    if (s->config.inputKind == InputKind::Device)
        s->inputCount = devices.List(Direction::Input, s->inputs, kMaxDevices);
    else if (s->config.inputKind == InputKind::Wav)
    {
        std::snprintf(s->inputs[0].id, sizeof(s->inputs[0].id), "wav");
        std::snprintf(s->inputs[0].name, sizeof(s->inputs[0].name), "%.*s", (int)sizeof(s->inputs[0].name) - 1,
                      BaseName(s->config.inputWavPath));
        s->inputCount = 1;
    }
    s->inputsListed = true;
}

void AdvanceFileRecordings(SystemImpl* s, unsigned frames)
{
    for (Recording* r : s->recordings)
    {
        if (!r || r->file.empty() || !r->active.load())
            continue;
        SoundImpl* sound = FindSound(s, r->sound);
        if (!sound || !(sound->frequency > 0.0f))
        {
            r->active.store(false);
            continue;
        }
        r->owed += (double)frames * sound->frequency / (double)s->sampleRate;
        float mono[256];
        const double step = r->fileRate / sound->frequency;
        const size_t length = r->file.size();
        while (r->owed >= 1.0 && r->active.load())
        {
            unsigned count = r->owed > 256.0 ? 256u : (unsigned)r->owed;
            for (unsigned i = 0; i < count; ++i)
            {
                const size_t at = (size_t)r->cursor;
                const float t = (float)(r->cursor - (double)at);
                mono[i] = r->file[at] + t * (r->file[(at + 1) % length] - r->file[at]);
                r->cursor += step;
                while (r->cursor >= (double)length)
                    r->cursor -= (double)length;
            }
            WriteFrames(s, r, mono, count);
            r->owed -= count;
        }
    }
}

void StopRecordings(SystemImpl* s)
{
    for (int id = 0; id < kMaxDevices; ++id)
        EndRecording(TakeRecording(s, id));
}
}

#define KIT_RECORD_SYSTEM()                    \
    kit::Locked guard(this, kit::kKindSystem); \
    if (guard.result != FMOD_OK)               \
        return guard.result;                   \
    SystemImpl* s = guard.system

namespace FMOD
{
FMOD_RESULT System::getRecordNumDrivers(int* numdrivers)
{
    KIT_RECORD_SYSTEM();
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    *numdrivers = RecordDriverCount(s);
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverInfo(int id, char* name, int namelen, void*)
{
    KIT_RECORD_SYSTEM();
    if (id < 0 || id >= RecordDriverCount(s))
        return FMOD_ERR_INVALID_PARAM;
    if (name && namelen > 0)
        std::snprintf(name, (size_t)namelen, "%s", s->inputs[id].name);
    return FMOD_OK;
}

FMOD_RESULT System::getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency)
{
    KIT_RECORD_SYSTEM();
    if (id < 0 || id >= RecordDriverCount(s))
        return FMOD_ERR_INVALID_PARAM;
    DeviceCaps found;
    if (s->config.inputKind == InputKind::Wav)
    {
        // The file is resampled to whatever the recording asks for.
        found.caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
        found.minRate = 8000;
        found.maxRate = 192000;
    }
    else if (!CurrentSoundDevices().Caps(Direction::Input, s->inputs[id].id, &found))
        return FMOD_ERR_OUTPUT_INIT;
    if (caps)
        *caps = found.caps;
    if (minfrequency)
        *minfrequency = found.minRate;
    if (maxfrequency)
        *maxfrequency = found.maxRate;
    return FMOD_OK;
}

FMOD_RESULT System::recordStart(int id, Sound* sound, bool loop)
{
    int rate = 0;
    char device[sizeof(OutputConfig::inputWavPath)] = {};
    InputKind kind = InputKind::None;
    {
        KIT_RECORD_SYSTEM();
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        if (id < 0 || id >= RecordDriverCount(s))
            return FMOD_ERR_INVALID_PARAM;
        SoundImpl* impl = FindSound(s, sound);
        if (!impl)
            return FMOD_ERR_INVALID_HANDLE;
        if (impl->openState != FMOD_OPENSTATE_READY)
            return FMOD_ERR_NOTREADY;
        // Recordings go into a sample held in memory.
        if (impl->stream || !impl->data || impl->frames == 0 || !(impl->frequency >= 1.0f))
            return FMOD_ERR_INVALID_PARAM;
        rate = (int)impl->frequency;
        kind = s->config.inputKind;
        std::memcpy(device, kind == InputKind::Wav ? s->config.inputWavPath : s->inputs[id].id,
                    kind == InputKind::Wav ? sizeof(device) : sizeof(DeviceEntry::id));
    }
    SystemImpl* s = ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    EndRecording(TakeRecording(s, id));
    Recording* r = New<Recording>();
    if (!r)
        return FMOD_ERR_MEMORY;
    r->system = s;
    r->sound = sound;
    r->loop = loop;
    if (kind == InputKind::Wav)
    {
        if (!LoadFile(device, r))
        {
            Delete(r);
            return FMOD_ERR_FILE_NOTFOUND;
        }
    }
    else
    {
        SoundDevices& devices = CurrentSoundDevices();
        // Mono when the device gives it, else its first two channels mixed.
        r->stream = devices.Open(Direction::Input, device, rate, 1, 1024, 4);
        if (!r->stream)
        {
            r->channels = 2;
            r->stream = devices.Open(Direction::Input, device, rate, 2, 1024, 4);
        }
        r->thread = r->stream ? New<Thread>() : nullptr;
        if (!r->thread)
        {
            EndRecording(r);
            return FMOD_ERR_OUTPUT_INIT;
        }
    }
    {
        Mutex::AutoLock lock(s->lock);
        s->recordings[id] = r;
    }
    if (r->thread)
    {
        r->thread->SetName("Audio Record");
        r->thread->Run(DeviceRecordEntry, r);
    }
    return FMOD_OK;
}

FMOD_RESULT System::recordStop(int id)
{
    SystemImpl* s = ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (id < 0 || id >= kMaxDevices)
        return FMOD_ERR_INVALID_PARAM;
    EndRecording(TakeRecording(s, id));
    return FMOD_OK;
}

FMOD_RESULT System::getRecordPosition(int id, unsigned int* position)
{
    KIT_RECORD_SYSTEM();
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    if (id < 0 || id >= kMaxDevices)
        return FMOD_ERR_INVALID_PARAM;
    *position = s->recordings[id] ? s->recordings[id]->position.load() : 0;
    return FMOD_OK;
}

FMOD_RESULT System::isRecording(int id, bool* recording)
{
    KIT_RECORD_SYSTEM();
    if (!recording)
        return FMOD_ERR_INVALID_PARAM;
    if (id < 0 || id >= kMaxDevices)
        return FMOD_ERR_INVALID_PARAM;
    *recording = s->recordings[id] && s->recordings[id]->active.load();
    return FMOD_OK;
}
}

#pragma once

// Internal state of the audio kit: handle tables, the DSP graph, groups and
// voices. Everything here is guarded by the owning system's graph lock.

#include "Platform/FMOD/FMOD.h"
#include "Platform/FMOD/SoundDevices.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

class Thread;

namespace kit
{
// ---- memory --------------------------------------------------------------
void* Alloc(size_t size, FMOD_MEMORY_TYPE type);
void Free(void* ptr, FMOD_MEMORY_TYPE type);

template <class T>
struct Allocator
{
    typedef T value_type;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = Alloc(n * sizeof(T), FMOD_MEMORY_NORMAL);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Free(p, FMOD_MEMORY_NORMAL); }
    template <class U>
    bool operator==(const Allocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const { return false; }
};
template <class T>
using Vector = std::vector<T, Allocator<T>>;

template <class T, class... Args>
T* New(Args&&... args)
{
    void* p = Alloc(sizeof(T), FMOD_MEMORY_NORMAL);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void Delete(T* p)
{
    if (p)
    {
        p->~T();
        Free(p, FMOD_MEMORY_NORMAL);
    }
}

// ---- handles -------------------------------------------------------------
enum Kind : unsigned
{
    kKindSystem = 1,
    kKindGroup = 2,
    kKindChannel = 3,
    kKindDSP = 4,
    kKindConnection = 5,
    kKindSound = 6,
    kKindReverb = 7
};
const unsigned kMaxSystems = 64;
const unsigned kSlotBits = 22;

inline void* EncodeHandle(Kind kind, unsigned system, unsigned slot, uint32_t generation)
{
    uint64_t value = ((uint64_t)generation << 32) | ((uint64_t)kind << 28) | ((uint64_t)system << kSlotBits) | slot;
    return reinterpret_cast<void*>((uintptr_t)value);
}

struct HandleParts
{
    Kind kind;
    unsigned system;
    unsigned slot;
    uint32_t generation;
};
inline HandleParts DecodeHandle(const void* handle)
{
    uint64_t value = (uint64_t)(uintptr_t)handle;
    HandleParts parts;
    parts.generation = (uint32_t)(value >> 32);
    parts.kind = (Kind)((value >> 28) & 0xf);
    parts.system = (unsigned)((value >> kSlotBits) & 0x3f);
    parts.slot = (unsigned)(value & ((1u << kSlotBits) - 1));
    return parts;
}

/// Generations come from one counter for every table of every system, so a
/// handle of a released system never resolves in a later one.
uint32_t NextGeneration();

/// Objects of one kind, addressed by slot and generation. A freed slot's
/// generation moves on, so old handles stop resolving. Entries live in chunks
/// that never move: Find takes no lock (Add and Remove are serialised by the
/// caller), so callbacks can resolve handles while another thread holds the
/// graph lock.
template <class T>
struct Table
{
    static const unsigned kChunk = 1024;
    static const unsigned kChunks = (1u << kSlotBits) / kChunk;
    struct Entry
    {
        std::atomic<T*> object{nullptr};
        std::atomic<uint32_t> generation{0};
    };
    std::atomic<Entry*> chunks[kChunks] = {};
    unsigned count = 0;
    Vector<unsigned> freeSlots;

    ~Table()
    {
        for (auto& chunk : chunks)
        {
            Entry* entries = chunk.load();
            if (entries)
            {
                for (unsigned i = 0; i < kChunk; ++i)
                    entries[i].~Entry();
                Free(entries, FMOD_MEMORY_NORMAL);
            }
        }
    }

    /// The slot of a new object, or -1 when out of memory or slots.
    int Add(T* object)
    {
        unsigned slot;
        if (!freeSlots.empty())
        {
            slot = freeSlots.back();
            freeSlots.pop_back();
        }
        else
        {
            if (count >= kChunk * kChunks)
                return -1;
            slot = count;
            if (slot % kChunk == 0)
            {
                void* memory = Alloc(sizeof(Entry) * kChunk, FMOD_MEMORY_NORMAL);
                if (!memory)
                    return -1;
                Entry* entries = static_cast<Entry*>(memory);
                for (unsigned i = 0; i < kChunk; ++i)
                    new (&entries[i]) Entry();
                chunks[slot / kChunk].store(entries);
            }
            ++count;
        }
        Entry& entry = At(slot);
        entry.generation.store(NextGeneration());
        entry.object.store(object);
        return (int)slot;
    }
    void Remove(unsigned slot)
    {
        Entry& entry = At(slot);
        entry.object.store(nullptr);
        entry.generation.store(NextGeneration());
        freeSlots.push_back(slot);
    }
    T* Find(unsigned slot, uint32_t generation) const
    {
        if (slot >= kChunk * kChunks)
            return nullptr;
        Entry* entries = chunks[slot / kChunk].load();
        if (!entries)
            return nullptr;
        Entry& entry = entries[slot % kChunk];
        T* object = entry.object.load();
        return entry.generation.load() == generation ? object : nullptr;
    }
    uint32_t Generation(unsigned slot) const { return At(slot).generation.load(); }
    Entry& At(unsigned slot) const { return chunks[slot / kChunk].load()[slot % kChunk]; }
};

// ---- graph ---------------------------------------------------------------
struct SystemImpl;
struct Unit;
struct Group;
struct Voice;
struct SoundImpl;
struct ReverbImpl;

struct Connection
{
    Unit* input = nullptr;   // the unit pulled
    Unit* output = nullptr;  // the unit that pulls
    float mix = 1.0f;
    unsigned slot = 0;
};

enum class UnitKind
{
    Custom,
    Head,
    Mix,
    Output,
    Reverb,
};

struct Unit
{
    SystemImpl* system = nullptr;
    UnitKind kind = UnitKind::Custom;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    std::atomic<void*> userData{nullptr};
    std::atomic<float> cpuUsage{0.0f};
    // Set without the graph lock (a thread may set them while holding a lock
    // that a read callback waits for).
    std::atomic<bool> bypass{false};
    std::atomic<bool> active{true};
    Vector<Connection*> inputs;
    Vector<Connection*> outputs;
    float* in = nullptr;   // sum of the inputs, one block
    float* out = nullptr;  // the unit's output, one block
    uint64_t processedBlock = ~0ull;
    Group* group = nullptr;  // head and mix units
    unsigned slot = 0;
    Vector<float> parameters;
    bool builtin = false;  // a built-in effect: its parameters clamp
};

struct Group
{
    SystemImpl* system = nullptr;
    char name[64] = {};
    Group* parent = nullptr;
    Vector<Group*> children;
    Vector<Voice*> voices;
    Unit* head = nullptr;
    Unit* mix = nullptr;
    float volume = 1.0f;
    float pitch = 1.0f;
    float audibilityFactor = 1.0f;
    bool mute = false;
    bool paused = false;
    void* userData = nullptr;
    unsigned slot = 0;
    // The head's recent output, kept once wave or spectrum data was asked for.
    float* history = nullptr;
    unsigned historyWrite = 0;  // next frame written
};

struct StreamState;

struct Voice
{
    uint32_t generation = 1;
    unsigned slot = 0;
    bool inUse = false;
    bool ended = false;      // finished; the end is reported by update or stop
    bool reporting = false;  // the end callback is running
    bool isVirtual = false;
    Unit* dsp = nullptr;
    Group* group = nullptr;
    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 48000.0f;
    int priority = 128;
    FMOD_MODE mode = FMOD_LOOP_OFF | FMOD_2D | FMOD_SOFTWARE;
    uint64_t delay[FMOD_DELAYTYPE_MAX] = {};
    bool hasDelay[FMOD_DELAYTYPE_MAX] = {};
    void* userData = nullptr;
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    uint64_t position = 0;  // frames played
    uint64_t order = 0;     // play order, the last ranking key
    // 3D channels (stored on every channel; used when mode has FMOD_3D).
    FMOD_VECTOR position3D = {};
    FMOD_VECTOR velocity3D = {};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f, dopplerLevel = 1.0f, spread = 0.0f;
    FMOD_VECTOR coneOrientation = {0.0f, 0.0f, 1.0f};
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float rolloff = 1.0f;  // the rolloff callback's last answer
    bool hasRolloff = false;
    FMOD_REVERB_CHANNELPROPERTIES reverb[4] = {};
    SoundImpl* sound = nullptr;  // sound channels: the sound played
    double cursor = 0.0;         // sound channels: the read position in frames
    StreamState* stream = nullptr;  // compressed samples: this channel's decoder
};

enum class OutputKind
{
    NoSound,
    NonRealTime,
    Wav,
    Device,  // the sound device (SoundDevices.h), in real time
};

/// Where the record drivers come from.
enum class InputKind
{
    None,
    Device,  // the capture devices (SoundDevices.h)
    Wav,     // one driver playing a WAV file, clocked by the mix
};

struct OutputConfig
{
    OutputKind kind = OutputKind::Device;
    char wavPath[512] = {};
    InputKind inputKind = InputKind::Device;
    char inputWavPath[512] = {};
    int numDrivers = 0;
    FMOD_CAPS caps = FMOD_CAPS_OUTPUT_FORMAT_PCM16 | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    int controlPanelRate = 48000;
    FMOD_SPEAKERMODE driverSpeakerMode = FMOD_SPEAKERMODE_STEREO;
    int refusedRates[16] = {};
    int refusedRateCount = 0;
    FMOD_SPEAKERMODE refusedSpeakerModes[8] = {};
    int refusedSpeakerModeCount = 0;
    unsigned blocksPerUpdate = 1;
};

const unsigned kHistoryFrames = 16384;
const int kMaxOutputChannels = 8;
const int kMaxDevices = 32;

struct Recording;

struct SystemImpl
{
    unsigned index = 0;
    uint32_t generation = 0;
    Mutex lock;       // the graph lock (recursive)
    Mutex tableLock;  // adds and removes of units (never held around a callback)
    bool initialized = false;
    OutputConfig config;
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned blockFrames = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    int requestedOutputChannels = 0;
    int maxInputChannels = 6;
    FMOD_DSP_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int bits = 16;
    int softwareChannels = 64;
    int maxChannels = 0;
    int channels = 2;  // output channel count, fixed at init
    unsigned streamBufferSize = 16384;
    FMOD_TIMEUNIT streamBufferUnit = FMOD_TIMEUNIT_RAWBYTES;
    FMOD_FILE_OPENCALLBACK fileOpen = nullptr;
    FMOD_FILE_CLOSECALLBACK fileClose = nullptr;
    FMOD_FILE_READCALLBACK fileRead = nullptr;
    FMOD_FILE_SEEKCALLBACK fileSeek = nullptr;
    int fileBlockAlign = -1;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    int numListeners = 1;
    FMOD_VECTOR listener[4][4] = {};
    void* userData = nullptr;

    bool deviceListChanged = false;
    bool failSetDriver = false;
    FMOD_RESULT forcedPlayResult = FMOD_OK;  // test interface: the next playSound's answer
    FMOD_RESULT forcedCreateReverbResult = FMOD_OK;  // test interface: the next createReverb's answer
    bool forcedSeekNotReady = false;         // test interface: the next stream seek answers 54
    struct Loader* loader = nullptr;         // the non-blocking open thread, once started
    struct Streamer* streamer = nullptr;     // the stream thread, once started

    Table<Unit> units;
    Table<Group> groups;
    Table<Connection> connections;
    Table<SoundImpl> sounds;
    Table<ReverbImpl> reverbs;
    // Reverb sends of the channels mixed since the global reverb last ran.
    Vector<float> sends;
    uint64_t sendsTakenBlock = 0;
    Vector<float> soundScratch;  // one block of a sound channel, resampled
    Vector<Voice> voices;
    unsigned voicesInUse = 0;  // voices with inUse set; the scans below stop after the last
    Vector<Voice*> ranking;
    uint64_t playOrder = 0;

    Group* master = nullptr;
    Unit* output = nullptr;
    Unit* reverb = nullptr;

    std::atomic<uint64_t> clock{0};
    uint64_t blockIndex = 0;
    std::atomic<float> dspUsage{0.0f};

    Vector<float> capture;
    void* wavFile = nullptr;
    uint64_t wavFrames = 0;

    // The device output: the devices listed (again after a device was lost)
    // and the stream the mixer thread writes while it runs.
    DeviceEntry outputs[kMaxDevices];
    int outputCount = 0;
    bool outputsListed = false;
    DeviceEntry inputs[kMaxDevices];
    int inputCount = 0;
    bool inputsListed = false;
    DeviceStream* deviceStream = nullptr;
    bool deviceLost = false;  // the stream failed; the mix goes on unheard
    std::atomic<unsigned> deviceRecoveries{0};
    // One recording per record driver at most.
    Recording* recordings[kMaxDevices] = {};

    Thread* mixer = nullptr;
    std::atomic<bool> mixerQuit{false};
    /// The mixer thread waits for its next block on this, so that a stop
    /// wakes it at once instead of after the rest of a block's time.
    std::mutex mixerWaitLock;
    std::condition_variable mixerWait;
};

// ---- shared helpers (graph lock held) --------------------------------------
/// The output configuration a new system starts with: the test interface's
/// when one is set, else the ORVEL_AUDIO_OUTPUT environment variable
/// ("alsa", "nosound", "nrt" or "wav:<path>"; alsa when unset, nosound when
/// unknown) and ORVEL_AUDIO_INPUT ("alsa", "none" or "wav:<path>"; alsa when
/// unset, none when unknown).
void CurrentOutputConfig(OutputConfig& config);
/// Parses an output name into config; false when it names no output.
bool ParseOutput(const char* text, OutputConfig& config);
/// Parses a record driver source into config; false when it names none.
bool ParseInput(const char* text, OutputConfig& config);
SystemImpl* FindSystem(unsigned index, uint32_t generation);
/// The system a system handle names, without taking its lock.
SystemImpl* ResolveSystem(const void* handle);
int SpeakerModeChannels(FMOD_SPEAKERMODE mode);

Unit* CreateUnit(SystemImpl* system, UnitKind kind, const char* name);
void DestroyUnit(Unit* unit);
FMOD_RESULT Connect(Unit* output, Unit* input, Connection** connection);
void Disconnect(Connection* connection);
void DisconnectAll(Unit* unit, bool inputs, bool outputs);
bool Reaches(Unit* from, Unit* target);
void* HandleOf(Unit* unit);
void* HandleOf(Group* group);
void* HandleOf(Connection* connection);
void* HandleOf(SystemImpl* system);
void* HandleOf(SystemImpl* system, Voice* voice);

Group* CreateGroup(SystemImpl* system, const char* name);
void DestroyGroup(Group* group, bool moveToMaster);
void AttachGroup(Group* parent, Group* child);
void DetachVoice(Voice* voice);
void AttachVoice(Group* group, Voice* voice);

/// Calls visit(voice) for the voices in use, in slot order, until it returns
/// true; stops after the last one in use instead of walking every slot.
template <class Visit>
void VisitVoicesInUse(SystemImpl* system, Visit&& visit)
{
    unsigned unseen = system->voicesInUse;
    for (Voice& voice : system->voices)
    {
        if (unseen == 0)
            return;
        if (!voice.inUse)
            continue;
        --unseen;
        if (visit(voice))
            return;
    }
}

/// Mixes one block of blockFrames frames; dst (optional) receives the
/// interleaved output.
void MixBlock(SystemImpl* system, float* dst);
void RankVoices(SystemImpl* system);
float Audibility(const Voice& voice);
void FreeVoice(SystemImpl* system, Voice* voice);
/// A free voice taken and attached to the master group, or null when every
/// channel is in use.
Voice* StartVoice(SystemImpl* system, bool paused, float frequency);

/// Fills frames of out (interleaved, the output's channel count) from a sound
/// channel's sound, resampled; marks the voice ended at the sound's end.
void ReadSoundVoice(SystemImpl* system, Voice* voice, float* out, unsigned frames);
void* SoundHandle(SoundImpl* sound);
FMOD_RESULT SoundPosition(const Voice* voice, unsigned* position, FMOD_TIMEUNIT unit);
FMOD_RESULT SetSoundPosition(Voice* voice, unsigned position, FMOD_TIMEUNIT unit);
struct Placement
{
    float gain = 1.0f;   // times the channel volume
    float pan = 0.0f;    // replaces the channel pan
    float pitch = 1.0f;  // Doppler factor
};
/// Where a 3D voice sits for the listener (2D voices: their own pan).
Placement Place(const SystemImpl* system, const Voice& voice);
/// Asks the rolloff callback for every playing 3D channel (lock not held).
void RunRolloffCallbacks(SystemImpl* system);

/// The gain of a channel's reverb send: its Room level times its groups' volumes.
float ReverbSendGain(const Voice& voice);
/// Sets the global reverb from the active 3D reverbs and listener 0.
void UpdateReverbs(SystemImpl* system);
/// Releases every 3D reverb of a closing system.
void DestroyReverbs(SystemImpl* system);

/// Releases every sound of a closing system (its channels are gone).
void DestroySounds(SystemImpl* system);
/// Frees a compressed sample channel's decoder (graph lock held).
void ReleaseVoiceStream(Voice* voice);
/// Stops the loader thread of a closing system (graph lock not held); opens
/// still queued end in the error state.
void StopLoader(SystemImpl* system);
/// Test interface: holds the loader's queue (starting the loader), and makes
/// its next open fail with failNext when that is not FMOD_OK.
FMOD_RESULT HoldLoads(SystemImpl* system, bool hold, FMOD_RESULT failNext);
void LoaderHeld(SystemImpl* system, bool* held);
/// Stops the stream thread of a closing system (graph lock not held; after the loader).
void StopStreamThread(SystemImpl* system);
/// Test interface: the stream thread (started if need be) serves nothing while held.
FMOD_RESULT HoldStreams(SystemImpl* system, bool hold);
struct IoCounts;
bool SoundIoCounts(SystemImpl* system, const void* sound, IoCounts* counts);

/// Reports ended voices' ends on the calling thread (graph lock not held).
void ReportEnds(SystemImpl* system);

// ---- devices and recordings (Devices.cpp, Record.cpp) --------------------------
/// Lists the devices of direction when not listed yet (graph lock held).
void ListDevices(SystemImpl* system, Direction direction);
/// Moves the file recordings on by the frames of one mixed block (graph lock held).
void AdvanceFileRecordings(SystemImpl* system, unsigned frames);
/// Ends every recording of a closing system (graph lock not held).
void StopRecordings(SystemImpl* system);

// Resolution of a handle under the owning system's lock.
template <class T>
struct Access;

struct Locked
{
    SystemImpl* system = nullptr;
    FMOD_RESULT result = FMOD_ERR_INVALID_HANDLE;
    explicit Locked(const void* handle, Kind kind)
    {
        HandleParts parts = DecodeHandle(handle);
        if (!handle || parts.kind != kind)
            return;
        if (kind == kKindSystem)
            system = FindSystem(parts.slot, parts.generation);
        else
            system = FindSystem(parts.system, 0);
        if (!system)
            return;
        system->lock.Lock();
        result = FMOD_OK;
    }
    ~Locked()
    {
        if (system)
            system->lock.Unlock();
    }
    void Release()
    {
        if (system)
            system->lock.Unlock();
        system = nullptr;
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

/// The call log of KitTest::LogChannelCalls: off unless a test turns it on.
extern std::atomic<bool> g_LogChannelCalls;
void LogChannelCall(const void* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// The call log of KitTest::LogGraphCalls: off unless a test turns it on.
extern std::atomic<bool> g_LogGraphCalls;
/// The results KitTest::ForceCallResult chose: none unless a test chooses one.
extern std::atomic<bool> g_HasForcedResults;
/// The result chosen for call (a member function's name) on handle, FMOD_OK when none.
FMOD_RESULT ForcedCallResult(const void* handle, const char* call);
void LogGraphCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const char* TimeUnitName(FMOD_TIMEUNIT unit)
{
    switch (unit)
    {
        case FMOD_TIMEUNIT_MS: return "MS";
        case FMOD_TIMEUNIT_PCM: return "PCM";
        case FMOD_TIMEUNIT_PCMBYTES: return "PCMBYTES";
        case FMOD_TIMEUNIT_RAWBYTES: return "RAWBYTES";
        default: return "?";
    }
}
}

#define KIT_LOG_CALL(channel, ...)                                        \
    do                                                                    \
    {                                                                     \
        if (kit::g_LogChannelCalls.load(std::memory_order_relaxed))       \
            kit::LogChannelCall(channel, __VA_ARGS__);                    \
    } while (0)

/// Answers the result a test chose for this call on this handle, if any.
#define KIT_FORCED_RESULT()                                               \
    do                                                                    \
    {                                                                     \
        if (kit::g_HasForcedResults.load(std::memory_order_relaxed))      \
        {                                                                 \
            const FMOD_RESULT forced = kit::ForcedCallResult(this, __func__); \
            if (forced != FMOD_OK)                                        \
                return forced;                                            \
        }                                                                 \
    } while (0)

#define KIT_LOG_GRAPH(...)                                                \
    do                                                                    \
    {                                                                     \
        if (kit::g_LogGraphCalls.load(std::memory_order_relaxed))         \
            kit::LogGraphCall(__VA_ARGS__);                               \
    } while (0)

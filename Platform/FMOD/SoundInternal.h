#pragma once

// The sound records shared by sound playback (Sound.cpp) and sound opening
// with its loader thread (SoundOpen.cpp).

#include "Platform/FMOD/Decoders.h"
#include "Platform/FMOD/KitInternal.h"

#include <mutex>

namespace kit
{
/// Where a stream (or one channel of a compressed sample) stands: a decode
/// buffer refilled from a decoder or the caller's read callback.
struct StreamState
{
    Decoder* decoder = nullptr;  // null: the sound's pcmreadcallback
    uint8_t* decode = nullptr;
    unsigned decodeFrames = 0;
    unsigned decodeValid = 0;   // frames in the buffer
    unsigned decodeRead = 0;    // frames taken from it
    unsigned silentFrames = 0;  // silence owed for a read that was not ready
    bool ended = false;
    uint64_t frame = 0;  // source frame of the next frame taken
    float current[kMaxOutputChannels] = {};
    float next[kMaxOutputChannels] = {};
};

struct StreamRing;

struct SoundImpl
{
    SystemImpl* system = nullptr;
    unsigned slot = 0;
    FMOD_MODE mode = 0;
    FMOD_OPENSTATE openState = FMOD_OPENSTATE_READY;
    FMOD_RESULT openResult = FMOD_OK;  // why a non-blocking open failed
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;  // of the decoded frames
    int channels = 0;
    SpeakerLayout layout;  // where each channel is heard
    Downmix downmix;       // its channels into the output's, set when a channel starts (graph lock held)
    int bits = 0;
    float frequency = 0.0f;
    int musicChannels = -1;
    uint8_t* data = nullptr;  // the sample, stored format, interleaved
    unsigned bytes = 0;       // of data (PCM samples)
    unsigned rawBytes = 0;    // of the source
    unsigned frames = 0;
    unsigned loopStart = 0;
    unsigned loopEnd = 0;  // inclusive
    void* userData = nullptr;
    bool locked = false;
    void* lockPtr1 = nullptr;
    void* lockPtr2 = nullptr;
    unsigned lockLen1 = 0;
    unsigned lockLen2 = 0;
    // User sounds filled by a read callback.
    FMOD_SOUND_PCMREADCALLBACK pcmRead = nullptr;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmSetPosition = nullptr;
    bool endless = false;
    // Streams: one channel at a time reads on through play.
    bool stream = false;
    StreamState play;
    // A stream of a file or memory: the stream thread decodes into play.decode
    // as a ring; play only tracks what the channel took.
    StreamRing* ring = nullptr;
    // Compressed samples: the encoded bytes; each channel decodes them.
    uint8_t* compressed = nullptr;
    unsigned compressedBytes = 0;
    // A stream opened from memory with FMOD_OPENMEMORY reads its own copy.
    uint8_t* memoryCopy = nullptr;
    IoCounts io;
    Vector<SoundImpl*> subSounds;  // a container's sounds
    SoundImpl* parent = nullptr;
};

/// The parameters of one open, kept by the loader until it runs.
struct OpenRequest
{
    const char* name = nullptr;  // a file name, the data, or the user hooks' opaque pointer
    Vector<char> nameCopy;       // a non-blocking open's file name
    FMOD_MODE mode = 0;
    bool hasExinfo = false;
    FMOD_CREATESOUNDEXINFO exinfo{};
    FileHooks hooks;
    bool userHooks = false;
    unsigned streamBufferBytes = 0;
    int outputRate = 48000;
};

unsigned FrameBytes(const SoundImpl* sound);
/// Frees what a sound holds (not the sound itself, not its sub-sounds).
void FreeContents(SoundImpl* sound);
/// Frees a sound and its sub-sounds and their handles (graph lock held).
void DestroySound(SystemImpl* system, SoundImpl* sound);
SoundImpl* FindSound(SystemImpl* system, const void* handle);
void SetCommon(SoundImpl* impl, SystemImpl* system, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo);
/// Adds impl to the system's table; false (impl destroyed) when full.
bool Register(SystemImpl* system, SoundImpl* impl);
/// A sound whose samples come from the caller (see SoundOpen.cpp).
FMOD_RESULT OpenUserSound(SoundImpl* impl, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo);
/// Fills a user sample through its callback, one decode buffer at a time.
void FillUserSample(SoundImpl* impl, const FMOD_CREATESOUNDEXINFO* exinfo);
/// The open itself: a reader over the source, a decoder, then a sample, a
/// compressed sample or a stream in impl; sub-sounds start in subState.
FMOD_RESULT OpenSound(SystemImpl* system, SoundImpl* impl, const OpenRequest& request, FMOD_OPENSTATE subState);
/// Everything decoder gives, as impl's sample (data, bytes, frames); on
/// failure impl holds nothing.
FMOD_RESULT DecodeSample(SoundImpl* impl, Decoder* decoder);
/// A channel's own decoder over a compressed sample's bytes.
FMOD_RESULT StartCompressedVoice(SoundImpl* sound, Voice* voice);

/// Float value of one sample of interleaved frames in format.
float SampleAt(FMOD_SOUND_FORMAT format, int channels, const uint8_t* data, unsigned frame, int channel);
/// Stores value (clamped to -1..1; NaN as 0) as one sample of interleaved frames in format.
void StoreSample(FMOD_SOUND_FORMAT format, int channels, uint8_t* data, unsigned frame, int channel, float value);

// ---- the stream thread (Streams.cpp) ----------------------------------------------------
/// Makes an opened stream with a decoder in impl->play a ring stream (the
/// decoder moves to the ring).
FMOD_RESULT MakeStreamRing(SoundImpl* impl);
/// Hands a registered ring stream to the system's stream thread, started on
/// first use (graph lock held).
FMOD_RESULT StartStreaming(SystemImpl* system, SoundImpl* sound);
/// Takes a ring stream back from the stream thread (waiting out a fill in
/// flight) and frees its ring and decoder; the decode buffer stays.
void StopStreaming(SoundImpl* sound);
/// The lock of a ring stream's ring, held by a channel across one block of
/// reads (empty for other sounds).
std::unique_lock<std::mutex> LockRing(SoundImpl* sound);
/// The next frame of a ring stream for the channel playing it (graph lock
/// held, and ring when given); frame gets silence while the ring is empty.
/// False at the end.
bool PullRingFrame(SoundImpl* sound, StreamState* st, bool loop, float* frame, std::unique_lock<std::mutex>* ring = nullptr);
/// Whether a frame can be taken now (false while starving).
bool RingHasFrame(SoundImpl* sound, std::unique_lock<std::mutex>* ring = nullptr);
/// Queues a seek of a ring stream; FMOD_ERR_NOTREADY while one is served.
FMOD_RESULT SeekRing(SoundImpl* sound, uint64_t frame);
/// Before playSound starts a ring stream: an ended stream starts over, and
/// FMOD_ERR_NOTREADY until its first decode buffer is filled.
FMOD_RESULT PrepareRingPlay(SoundImpl* sound);
/// The loop points changed (graph lock held).
void SetRingLoop(SoundImpl* sound);
/// Starving (ring empty before its end) and percent of the ring filled.
void RingState(SoundImpl* sound, bool* starving, unsigned* percent);

struct Loader;
/// The system's loader thread, started on first use; null when out of memory.
Loader* StartLoader(SystemImpl* system);
/// Queues a non-blocking open of a registered LOADING sound (the loader owns request).
void QueueLoad(Loader* loader, SoundImpl* sound, OpenRequest* request);
/// Waits until the loader is done with sound (and its sub-sounds), dropping their queued opens.
void ForgetLoad(SystemImpl* system, SoundImpl* sound);
}

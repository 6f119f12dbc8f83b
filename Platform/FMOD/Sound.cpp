// Sounds: creation from files (through the file hooks), memory, raw PCM or
// the caller's callbacks; samples, compressed samples and streams; the loader
// thread of non-blocking opens; and the sound channels that play a sound
// resampled to the output rate.

#include "Platform/FMOD/Decoders.h"
#include "Platform/FMOD/KitInternal.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

using namespace kit;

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
    // Compressed samples: the encoded bytes; each channel decodes them.
    uint8_t* compressed = nullptr;
    unsigned compressedBytes = 0;
    // A stream opened from memory with FMOD_OPENMEMORY reads its own copy.
    uint8_t* memoryCopy = nullptr;
    IoCounts io;
    Vector<SoundImpl*> subSounds;  // a container's sounds
    SoundImpl* parent = nullptr;
};

void* SoundHandle(SoundImpl* sound)
{
    return EncodeHandle(kKindSound, sound->system->index, sound->slot, sound->system->sounds.Generation(sound->slot));
}

namespace
{
float SampleAt(FMOD_SOUND_FORMAT format, int channels, const uint8_t* data, unsigned frame, int channel)
{
    const int width = BytesPerSample(format);
    const uint8_t* p = data + ((size_t)frame * channels + channel) * width;
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return (float)(int8_t)p[0] / 128.0f;
        case FMOD_SOUND_FORMAT_PCM16:
        {
            int16_t v;
            std::memcpy(&v, p, 2);
            return (float)v / 32768.0f;
        }
        case FMOD_SOUND_FORMAT_PCM24:
        {
            int32_t v = (int32_t)((uint32_t)p[0] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 24) >> 8;
            return (float)v / 8388608.0f;
        }
        case FMOD_SOUND_FORMAT_PCM32:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            return (float)((double)v / 2147483648.0);
        }
        case FMOD_SOUND_FORMAT_PCMFLOAT:
        {
            float v;
            std::memcpy(&v, p, 4);
            return std::isfinite(v) ? v : 0.0f;
        }
        default: return 0.0f;
    }
}

float SampleAt(const SoundImpl* sound, const uint8_t* data, unsigned frame, int channel)
{
    return SampleAt(sound->format, sound->channels, data, frame, channel);
}

bool Looping(const Voice* voice)
{
    return (voice->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
}

/// The frame after frame, following the loop when the channel loops.
bool NextFrame(const SoundImpl* sound, bool loop, unsigned frame, unsigned* next)
{
    if (loop && frame == sound->loopEnd)
    {
        *next = sound->loopStart;
        return true;
    }
    if (frame + 1 >= sound->frames)
        return false;
    *next = frame + 1;
    return true;
}

unsigned FrameBytes(const SoundImpl* sound)
{
    return (unsigned)(sound->channels * BytesPerSample(sound->format));
}

void ResetStream(StreamState* st, uint64_t frame)
{
    st->decodeValid = st->decodeRead = st->silentFrames = 0;
    st->ended = false;
    st->frame = frame;
}

/// Refills the decode buffer; false once the source ended.
bool RefillStream(SoundImpl* sound, StreamState* st, bool loop)
{
    const unsigned bytes = st->decodeFrames * (st->decoder ? st->decoder->FrameBytes() : FrameBytes(sound));
    // Bytes a callback leaves unwritten play as silence, never as old data.
    std::memset(st->decode, 0, bytes);
    if (!st->decoder)
    {
        const FMOD_RESULT result = sound->pcmRead(static_cast<FMOD_SOUND*>(SoundHandle(sound)), st->decode, bytes);
        if (result == FMOD_ERR_NOTREADY)
        {
            // Silence for this buffer; the same data is asked for again after it.
            st->silentFrames = st->decodeFrames;
            return true;
        }
        if (result != FMOD_OK)
            return false;
        st->decodeValid = st->decodeFrames;
        st->decodeRead = 0;
        return true;
    }
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        unsigned got = 0;
        if (st->decoder->Read(st->decode, st->decodeFrames, &got) != FMOD_OK)
            return false;
        if (got > 0)
        {
            st->decodeValid = got;
            st->decodeRead = 0;
            return true;
        }
        if (!loop || st->decoder->Seek(sound->loopStart) != FMOD_OK)
            return false;
        st->frame = sound->loopStart;
    }
    return false;
}

/// Takes the stream's next frame into frame; false once the stream ended.
bool PullStreamFrame(SoundImpl* sound, StreamState* st, bool loop, float* frame)
{
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = 0.0f;
    if (st->ended)
        return false;
    if (st->decoder && loop && sound->loopEnd + 1 < sound->frames && st->frame > sound->loopEnd)
    {
        // Back to the loop start before the end of the file.
        if (st->decoder->Seek(sound->loopStart) == FMOD_OK)
            ResetStream(st, sound->loopStart);
    }
    if (st->silentFrames > 0)
    {
        --st->silentFrames;
        return true;
    }
    if (st->decodeRead >= st->decodeValid)
    {
        if (!RefillStream(sound, st, loop))
        {
            st->ended = true;
            return false;
        }
        if (st->silentFrames > 0)
        {
            --st->silentFrames;
            return true;
        }
    }
    // Compressed samples decode to PCM16 whatever format they report.
    const FMOD_SOUND_FORMAT format = st->decoder ? st->decoder->format : sound->format;
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = SampleAt(format, sound->channels, st->decode, st->decodeRead, c);
    ++st->decodeRead;
    ++st->frame;
    return true;
}

StreamState* StreamOf(Voice* voice)
{
    return voice->stream ? voice->stream : &voice->sound->play;
}

void ReadStreamVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames, double step)
{
    SoundImpl* sound = voice->sound;
    StreamState* st = StreamOf(voice);
    const bool loop = Looping(voice);
    const int outChannels = s->channels;
    // The cursor of a stream channel is 1 + the fraction between the frames
    // held; 0 before the first read.
    if (voice->cursor == 0.0)
    {
        PullStreamFrame(sound, st, loop, st->current);
        PullStreamFrame(sound, st, loop, st->next);
        voice->cursor = 1.0;
    }
    double frac = voice->cursor - 1.0;
    for (unsigned f = 0; f < frames; ++f)
    {
        float* target = out + (size_t)f * outChannels;
        for (int c = 0; c < outChannels; ++c)
        {
            const int source = sound->channels == 1 ? 0 : c;
            if (source >= sound->channels)
                continue;
            const float a = st->current[source];
            const float b = st->next[source];
            target[c] = frac == 0.0 ? a : a + (b - a) * (float)frac;
        }
        frac += step;
        while (frac >= 1.0)
        {
            std::memcpy(st->current, st->next, sizeof(st->current));
            if (!PullStreamFrame(sound, st, loop, st->next))
            {
                voice->ended = true;
                break;
            }
            frac -= 1.0;
        }
        if (voice->ended)
            break;
    }
    voice->cursor = 1.0 + frac;
}

bool PlaysThroughDecoder(const SoundImpl* sound)
{
    return sound->stream || sound->compressed;
}
}

void ReadSoundVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames)
{
    const int outChannels = s->channels;
    std::memset(out, 0, sizeof(float) * frames * outChannels);
    SoundImpl* sound = voice->sound;
    float pitch = Place(s, *voice).pitch;
    for (const Group* group = voice->group; group; group = group->parent)
        pitch *= group->pitch;
    const double step = (double)voice->frequency * pitch / (double)s->sampleRate;
    if (PlaysThroughDecoder(sound))
    {
        if (sound->compressed && !voice->stream)
        {
            voice->ended = true;
            return;
        }
        ReadStreamVoice(s, voice, out, frames, step);
        return;
    }
    if (!sound->data || sound->frames == 0)
    {
        voice->ended = true;
        return;
    }
    const bool loop = Looping(voice);
    double cursor = voice->cursor;
    for (unsigned f = 0; f < frames; ++f)
    {
        if (cursor < 0.0)
            cursor = 0.0;
        const unsigned frame = (unsigned)cursor;
        if (frame >= sound->frames)
        {
            voice->ended = true;
            break;
        }
        const float frac = (float)(cursor - frame);
        unsigned next = frame;
        const bool hasNext = NextFrame(sound, loop, frame, &next);
        float* target = out + (size_t)f * outChannels;
        for (int c = 0; c < outChannels; ++c)
        {
            // Mono feeds every output channel; wider sounds map channel to channel.
            const int source = sound->channels == 1 ? 0 : c;
            if (source >= sound->channels)
                continue;
            const float a = SampleAt(sound, sound->data, frame, source);
            const float b = hasNext ? SampleAt(sound, sound->data, next, source) : 0.0f;
            target[c] = frac == 0.0f ? a : a + (b - a) * frac;
        }
        cursor += step;
        if (loop && sound->loopEnd >= sound->loopStart)
        {
            const double loopLength = (double)sound->loopEnd + 1.0 - sound->loopStart;
            while (cursor >= (double)sound->loopEnd + 1.0 && loopLength > 0.0)
                cursor -= loopLength;
        }
    }
    voice->cursor = cursor;
}

FMOD_RESULT SoundPosition(const Voice* voice, unsigned* position, FMOD_TIMEUNIT unit)
{
    const SoundImpl* sound = voice->sound;
    // A stream holds two frames ahead of the one playing.
    const StreamState* st = voice->stream ? voice->stream : &sound->play;
    const uint64_t frame = PlaysThroughDecoder(sound) ? (st->frame >= 2 ? st->frame - 2 : 0) : (uint64_t)voice->cursor;
    if (unit == FMOD_TIMEUNIT_PCM)
        *position = (unsigned)frame;
    else if (unit == FMOD_TIMEUNIT_MS)
        *position = (unsigned)(frame * 1000 / (uint64_t)sound->frequency);
    else if (unit == FMOD_TIMEUNIT_PCMBYTES)
        *position = (unsigned)(frame * sound->channels * BytesPerSample(sound->format));
    else
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT SetSoundPosition(Voice* voice, unsigned position, FMOD_TIMEUNIT unit)
{
    SoundImpl* sound = voice->sound;
    uint64_t frame;
    if (unit == FMOD_TIMEUNIT_PCM)
        frame = position;
    else if (unit == FMOD_TIMEUNIT_MS)
        frame = (uint64_t)position * (uint64_t)sound->frequency / 1000;
    else
        return FMOD_ERR_INVALID_PARAM;
    if (frame >= sound->frames && !sound->endless)
        return FMOD_ERR_INVALID_PARAM;
    if (PlaysThroughDecoder(sound))
    {
        StreamState* st = StreamOf(voice);
        if (sound->stream && sound->system->forcedSeekNotReady)
        {
            sound->system->forcedSeekNotReady = false;
            return FMOD_ERR_NOTREADY;  // a seek still being served
        }
        if (!st->decoder && sound->pcmSetPosition)
        {
            const FMOD_RESULT result = sound->pcmSetPosition(static_cast<FMOD_SOUND*>(SoundHandle(sound)), 0, position, unit);
            if (result != FMOD_OK)
                return result;
        }
        if (st->decoder)
        {
            const FMOD_RESULT result = st->decoder->Seek(frame);
            if (result != FMOD_OK)
                return result;
        }
        ResetStream(st, frame);
        PullStreamFrame(sound, st, Looping(voice), st->current);
        PullStreamFrame(sound, st, Looping(voice), st->next);
        voice->cursor = 1.0;
        return FMOD_OK;
    }
    voice->cursor = (double)frame;
    return FMOD_OK;
}

namespace
{
void FreeStream(StreamState* st)
{
    Delete(st->decoder);
    st->decoder = nullptr;
    Free(st->decode, FMOD_MEMORY_STREAM_DECODE);
    st->decode = nullptr;
}

/// Frees what a sound holds (not the sound itself, not its sub-sounds).
void FreeContents(SoundImpl* sound)
{
    Free(sound->data, FMOD_MEMORY_SAMPLEDATA);
    sound->data = nullptr;
    Free(sound->compressed, FMOD_MEMORY_SAMPLEDATA);
    sound->compressed = nullptr;
    FreeStream(&sound->play);
    Free(sound->memoryCopy, FMOD_MEMORY_STREAM_FILE);
    sound->memoryCopy = nullptr;
}

void DestroySound(SystemImpl* s, SoundImpl* sound)
{
    for (SoundImpl* sub : sound->subSounds)
        DestroySound(s, sub);
    FreeContents(sound);
    s->sounds.Remove(sound->slot);
    Delete(sound);
}
}

void ReleaseVoiceStream(Voice* voice)
{
    if (voice->stream)
    {
        FreeStream(voice->stream);
        Delete(voice->stream);
        voice->stream = nullptr;
    }
}

void DestroySounds(SystemImpl* s)
{
    for (unsigned slot = 0; slot < s->sounds.count; ++slot)
    {
        SoundImpl* sound = s->sounds.At(slot).object.load();
        if (sound && !sound->parent)
            DestroySound(s, sound);
    }
}
}

// ---- opening ---------------------------------------------------------------------------

namespace
{
SoundImpl* FindSound(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    return s->sounds.Find(parts.slot, parts.generation);
}

void SetCommon(SoundImpl* impl, SystemImpl* s, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    impl->system = s;
    impl->mode = mode;
    if (!(mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)))
        impl->mode |= FMOD_LOOP_OFF;
    impl->userData = exinfo ? exinfo->userdata : nullptr;
}

/// Adds impl to the system's table; false (impl destroyed) when full.
bool Register(SystemImpl* s, SoundImpl* impl)
{
    Mutex::AutoLock lock(s->lock);
    const int slot = s->sounds.Add(impl);
    if (slot < 0)
    {
        FreeContents(impl);
        Delete(impl);
        return false;
    }
    impl->slot = (unsigned)slot;
    return true;
}

const unsigned kDefaultDecodeFrames = 4096;
const size_t kMaxDecodedBytes = (size_t)1 << 30;

bool AllocDecodeBuffer(SoundImpl* impl, StreamState* st, unsigned frames)
{
    const unsigned frameBytes = FrameBytes(impl);
    if (frames == 0)
        frames = kDefaultDecodeFrames;
    if (frames > (64u << 20) / frameBytes)
        frames = (64u << 20) / frameBytes;
    st->decodeFrames = frames;
    st->decode = static_cast<uint8_t*>(Alloc((size_t)frames * frameBytes, FMOD_MEMORY_STREAM_DECODE));
    return st->decode != nullptr;
}

/// A sound whose samples come from the caller: a stream pulled through its
/// read callback, or a sample filled by it at open (zeroed without one).
/// impl is registered already when the open is non-blocking.
FMOD_RESULT OpenUserSound(SoundImpl* impl, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (!exinfo || exinfo->length == 0 || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0 ||
        BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    const bool stream = (mode & FMOD_CREATESTREAM) != 0;
    if (stream && !exinfo->pcmreadcallback)
        return FMOD_ERR_INVALID_PARAM;
    impl->type = FMOD_SOUND_TYPE_USER;
    impl->format = exinfo->format;
    impl->channels = exinfo->numchannels;
    impl->bits = BytesPerSample(impl->format) * 8;
    impl->frequency = (float)exinfo->defaultfrequency;
    impl->pcmRead = exinfo->pcmreadcallback;
    impl->pcmSetPosition = exinfo->pcmsetposcallback;
    impl->endless = exinfo->length == 0xFFFFFFFFu;
    const unsigned frameBytes = FrameBytes(impl);
    impl->frames = impl->endless ? 0xFFFFFFFFu : exinfo->length / frameBytes;
    impl->bytes = impl->endless ? 0xFFFFFFFFu : impl->frames * frameBytes;
    impl->rawBytes = impl->bytes;
    impl->loopEnd = impl->frames ? impl->frames - 1 : 0;
    if (stream)
    {
        impl->stream = true;
        return AllocDecodeBuffer(impl, &impl->play, exinfo->decodebuffersize) ? FMOD_OK : FMOD_ERR_MEMORY;
    }
    if (impl->endless || impl->bytes == 0)
        return FMOD_ERR_INVALID_PARAM;  // a sample needs a size
    impl->data = static_cast<uint8_t*>(Alloc(impl->bytes, FMOD_MEMORY_SAMPLEDATA));
    if (!impl->data)
        return FMOD_ERR_MEMORY;
    std::memset(impl->data, 0, impl->bytes);
    return FMOD_OK;
}

/// Fills a user sample through its callback, one decode buffer at a time.
void FillUserSample(SoundImpl* impl, const FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (impl->stream || !impl->pcmRead)
        return;
    const unsigned frames = exinfo->decodebuffersize ? exinfo->decodebuffersize : kDefaultDecodeFrames;
    const unsigned piece = frames * FrameBytes(impl);
    FMOD_SOUND* handle = static_cast<FMOD_SOUND*>(SoundHandle(impl));
    for (unsigned done = 0; done < impl->bytes;)
    {
        const unsigned count = impl->bytes - done < piece ? impl->bytes - done : piece;
        if (impl->pcmRead(handle, impl->data + done, count) != FMOD_OK)
            break;
        done += count;
    }
}

/// Everything a decoder gives, into the sound's sample buffer.
FMOD_RESULT DecodeSample(SoundImpl* impl, Decoder* decoder)
{
    const unsigned frameBytes = decoder->FrameBytes();
    Vector<uint8_t> pcm;
    const uint64_t expected = decoder->frames * frameBytes;
    pcm.reserve(expected < (64u << 20) ? (size_t)expected : (64u << 20));
    uint8_t buffer[16384];
    const unsigned piece = (unsigned)sizeof(buffer) / frameBytes;
    for (;;)
    {
        unsigned got = 0;
        const FMOD_RESULT result = decoder->Read(buffer, piece, &got);
        if (result != FMOD_OK)
            return result;
        if (got == 0)
            break;
        if (pcm.size() + (size_t)got * frameBytes > kMaxDecodedBytes)
            return FMOD_ERR_FORMAT;
        pcm.insert(pcm.end(), buffer, buffer + (size_t)got * frameBytes);
    }
    impl->bytes = (unsigned)pcm.size();
    impl->frames = impl->bytes / frameBytes;
    if (impl->bytes)
    {
        impl->data = static_cast<uint8_t*>(Alloc(impl->bytes, FMOD_MEMORY_SAMPLEDATA));
        if (!impl->data)
            return FMOD_ERR_MEMORY;
        std::memcpy(impl->data, pcm.data(), impl->bytes);
    }
    return FMOD_OK;
}

void TakeFormat(SoundImpl* impl, const Decoder* decoder)
{
    impl->type = decoder->type;
    impl->format = decoder->format;
    impl->channels = decoder->channels;
    impl->bits = BytesPerSample(decoder->format) * 8;
    impl->frequency = (float)decoder->frequency;
    impl->musicChannels = decoder->musicChannels;
    impl->frames = decoder->frames > 0xFFFFFFF0u ? 0xFFFFFFF0u : (unsigned)decoder->frames;
}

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

bool IsCompressedType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_OGGVORBIS || type == FMOD_SOUND_TYPE_MPEG;
}

/// The open itself: a reader over the source, a decoder, then a sample, a
/// compressed sample or a stream in impl (not yet visible to anyone else,
/// or held LOADING). Sub-sounds are registered with their parent impl.
FMOD_RESULT OpenSound(SystemImpl* s, SoundImpl* impl, const OpenRequest& request, FMOD_OPENSTATE subState)
{
    const FMOD_CREATESOUNDEXINFO* exinfo = request.hasExinfo ? &request.exinfo : nullptr;
    const FMOD_MODE mode = request.mode;
    if (mode & FMOD_OPENUSER)
        return OpenUserSound(impl, mode, exinfo);
    const bool stream = (mode & FMOD_CREATESTREAM) != 0;
    ByteReader* reader = nullptr;
    if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT))
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(request.name);
        if (stream && (mode & FMOD_OPENMEMORY) && !(mode & FMOD_OPENMEMORY_POINT))
        {
            // The caller's bytes are theirs only during this call; a stream reads them later.
            impl->memoryCopy = static_cast<uint8_t*>(Alloc(exinfo->length, FMOD_MEMORY_STREAM_FILE));
            if (!impl->memoryCopy)
                return FMOD_ERR_MEMORY;
            std::memcpy(impl->memoryCopy, bytes, exinfo->length);
            bytes = impl->memoryCopy;
        }
        reader = NewMemoryReader(bytes, exinfo->length);
    }
    else
    {
        const FMOD_RESULT result = OpenFileReader(request.hooks, request.name, exinfo ? exinfo->fileoffset : 0, exinfo ? exinfo->length : 0,
                                                  stream ? request.streamBufferBytes : 65536u,
                                                  stream ? FMOD_MEMORY_STREAM_FILE : FMOD_MEMORY_NORMAL, &impl->io, &reader);
        if (result != FMOD_OK)
            return result;
    }
    if (!reader)
        return FMOD_ERR_MEMORY;
    impl->rawBytes = reader->Size();
    Decoder* decoder = nullptr;
    FMOD_RESULT result = OpenDecoder(reader, mode, exinfo, request.outputRate, &decoder);
    if (result != FMOD_OK)
        return result;
    TakeFormat(impl, decoder);
    if (decoder->subSounds > 0)
    {
        // A container: each sub-sound is decoded as a sample of its own.
        impl->frames = 0;
        for (int i = 0; i < decoder->subSounds && result == FMOD_OK; ++i)
        {
            SoundImpl* sub = New<SoundImpl>();
            if (!sub)
            {
                result = FMOD_ERR_MEMORY;
                break;
            }
            SetCommon(sub, s, mode & ~(FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE), exinfo);
            sub->openState = subState;
            sub->parent = impl;
            result = decoder->SelectSubSound(i);
            if (result == FMOD_OK)
            {
                TakeFormat(sub, decoder);
                result = DecodeSample(sub, decoder);
            }
            sub->loopEnd = sub->frames ? sub->frames - 1 : 0;
            if (result != FMOD_OK)
            {
                FreeContents(sub);
                Delete(sub);
                break;
            }
            if (!Register(s, sub))
            {
                result = FMOD_ERR_MEMORY;
                break;
            }
            Mutex::AutoLock lock(s->lock);
            impl->subSounds.push_back(sub);
        }
        Delete(decoder);
        return result;
    }
    if (stream)
    {
        impl->stream = true;
        impl->play.decoder = decoder;
        if (!AllocDecodeBuffer(impl, &impl->play, exinfo ? exinfo->decodebuffersize : 0))
            return FMOD_ERR_MEMORY;
    }
    else if ((mode & FMOD_CREATECOMPRESSEDSAMPLE) && IsCompressedType(decoder->type))
    {
        // The encoded bytes stay in memory; every channel decodes them.
        impl->compressedBytes = decoder->reader->Size();
        impl->compressed = static_cast<uint8_t*>(Alloc(impl->compressedBytes ? impl->compressedBytes : 1, FMOD_MEMORY_SAMPLEDATA));
        unsigned got = 0;
        if (!impl->compressed)
            result = FMOD_ERR_MEMORY;
        else if ((result = decoder->reader->Seek(0)) == FMOD_OK)
            result = decoder->reader->Read(impl->compressed, impl->compressedBytes, &got);
        if (result == FMOD_OK && got != impl->compressedBytes)
            result = FMOD_ERR_FILE_BAD;
        impl->format = decoder->type == FMOD_SOUND_TYPE_MPEG ? FMOD_SOUND_FORMAT_MPEG : FMOD_SOUND_FORMAT_VORBIS;
        impl->bits = 16;
        Delete(decoder);
    }
    else
    {
        result = DecodeSample(impl, decoder);
        Delete(decoder);
    }
    impl->loopStart = 0;
    impl->loopEnd = impl->frames ? impl->frames - 1 : 0;
    return result;
}

/// A channel's own decoder over a compressed sample's bytes.
FMOD_RESULT StartCompressedVoice(SoundImpl* sound, Voice* voice)
{
    StreamState* st = New<StreamState>();
    if (!st)
        return FMOD_ERR_MEMORY;
    voice->stream = st;
    ByteReader* reader = NewMemoryReader(sound->compressed, sound->compressedBytes);
    if (!reader)
        return FMOD_ERR_MEMORY;
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = sound->type;
    FMOD_RESULT result = OpenDecoder(reader, 0, &exinfo, sound->system->sampleRate, &st->decoder);
    if (result != FMOD_OK)
        return result;
    // Decoded frames come out as PCM16.
    const FMOD_SOUND_FORMAT kept = sound->format;
    sound->format = FMOD_SOUND_FORMAT_PCM16;
    const bool allocated = AllocDecodeBuffer(sound, st, 0);
    sound->format = kept;
    return allocated ? FMOD_OK : FMOD_ERR_MEMORY;
}
}

// ---- the loader thread ------------------------------------------------------------------

namespace kit
{
struct Loader
{
    SystemImpl* system = nullptr;
    Thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    struct Job
    {
        SoundImpl* sound = nullptr;
        OpenRequest* request = nullptr;  // null: a sub-sound that only becomes ready
        SoundImpl* container = nullptr;  // a sub-sound's container
    };
    std::deque<Job> queue;
    SoundImpl* current = nullptr;
    SoundImpl* currentContainer = nullptr;
    bool quit = false;
    bool hold = false;                  // test interface
    FMOD_RESULT failNext = FMOD_OK;     // test interface
};
}

namespace
{
/// Moves what the loader opened into the sound the caller holds; it stays
/// LOADING with keepLoading.
void Publish(SystemImpl* s, SoundImpl* target, SoundImpl* opened, FMOD_RESULT result, bool keepLoading)
{
    Mutex::AutoLock lock(s->lock);
    if (result == FMOD_OK)
    {
        const unsigned slot = target->slot;
        void* userData = target->userData;
        *target = *opened;
        target->slot = slot;
        target->userData = userData;
        for (SoundImpl* sub : target->subSounds)
            sub->parent = target;
        opened->subSounds.clear();
        opened->data = nullptr;
        opened->compressed = nullptr;
        opened->memoryCopy = nullptr;
        opened->play.decoder = nullptr;
        opened->play.decode = nullptr;
        target->openState = keepLoading ? FMOD_OPENSTATE_LOADING : FMOD_OPENSTATE_READY;
    }
    else
    {
        target->openState = FMOD_OPENSTATE_ERROR;
        target->openResult = result;
        if (opened)
            target->io = opened->io;
    }
}

void RunJob(Loader* loader, Loader::Job& job, FMOD_RESULT forced)
{
    SystemImpl* s = loader->system;
    if (!job.request)
    {
        // A container's sub-sound, decoded with it.
        Mutex::AutoLock lock(s->lock);
        job.sound->openState = forced == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
        job.sound->openResult = forced;
        return;
    }
    const OpenRequest& request = *job.request;
    const bool user = (request.mode & FMOD_OPENUSER) != 0;
    SoundImpl* opened = New<SoundImpl>();
    FMOD_RESULT result = opened ? forced : FMOD_ERR_MEMORY;
    if (result == FMOD_OK)
    {
        SetCommon(opened, s, request.mode, request.hasExinfo ? &request.exinfo : nullptr);
        opened->slot = job.sound->slot;  // callbacks during the open see the caller's handle
        result = OpenSound(s, opened, request, FMOD_OPENSTATE_LOADING);
    }
    Publish(s, job.sound, opened, result, user);
    if (result == FMOD_OK && user)
    {
        // Filled through the caller's sound, which no one else touches while it loads.
        FillUserSample(job.sound, &request.exinfo);
        Mutex::AutoLock lock(s->lock);
        job.sound->openState = FMOD_OPENSTATE_READY;
    }
    if (result == FMOD_OK)
    {
        // Sub-sounds open after their container, each through the loader too.
        Mutex::AutoLock lock(s->lock);
        std::lock_guard<std::mutex> guard(loader->mutex);
        for (SoundImpl* sub : job.sound->subSounds)
            loader->queue.push_back(Loader::Job{sub, nullptr, job.sound});
    }
    if (opened)
    {
        if (result != FMOD_OK)
            for (SoundImpl* sub : opened->subSounds)
            {
                Mutex::AutoLock lock(s->lock);
                DestroySound(s, sub);
            }
        FreeContents(opened);
        Delete(opened);
    }
}

void* LoaderMain(void* data)
{
    Loader* loader = static_cast<Loader*>(data);
    std::unique_lock<std::mutex> lock(loader->mutex);
    for (;;)
    {
        loader->wake.wait(lock, [&] { return loader->quit || (!loader->queue.empty() && !loader->hold); });
        if (loader->quit)
            break;
        Loader::Job job = loader->queue.front();
        loader->queue.pop_front();
        loader->current = job.sound;
        loader->currentContainer = job.container;
        const FMOD_RESULT forced = loader->failNext;
        loader->failNext = FMOD_OK;
        lock.unlock();
        RunJob(loader, job, forced);
        if (job.request)
            Delete(job.request);
        lock.lock();
        loader->current = nullptr;
        loader->currentContainer = nullptr;
        loader->wake.notify_all();
    }
    return nullptr;
}

Loader* StartLoader(SystemImpl* s)
{
    Mutex::AutoLock lock(s->lock);
    if (!s->loader)
    {
        Loader* loader = New<Loader>();
        if (!loader)
            return nullptr;
        loader->system = s;
        loader->thread.SetName("Audio Loader");
        loader->thread.Run(LoaderMain, loader);
        s->loader = loader;
    }
    return s->loader;
}

/// Waits until the loader is done with sound, dropping its queued job.
void ForgetLoad(SystemImpl* s, SoundImpl* sound)
{
    Loader* loader = nullptr;
    {
        Mutex::AutoLock lock(s->lock);
        loader = s->loader;
    }
    if (!loader)
        return;
    std::unique_lock<std::mutex> lock(loader->mutex);
    // An open under way may queue its sub-sounds before it ends: drop those too.
    for (;;)
    {
        for (size_t i = 0; i < loader->queue.size();)
        {
            Loader::Job& job = loader->queue[i];
            if (job.sound == sound || job.container == sound)
            {
                Delete(job.request);
                loader->queue.erase(loader->queue.begin() + (std::ptrdiff_t)i);
            }
            else
                ++i;
        }
        if (loader->current != sound && loader->currentContainer != sound)
            break;
        loader->wake.wait(lock);
    }
}
}

namespace kit
{
void StopLoader(SystemImpl* s)
{
    Loader* loader = nullptr;
    {
        Mutex::AutoLock lock(s->lock);
        loader = s->loader;
        s->loader = nullptr;
    }
    if (!loader)
        return;
    {
        std::lock_guard<std::mutex> guard(loader->mutex);
        loader->quit = true;
        loader->hold = false;
        loader->wake.notify_all();
    }
    loader->thread.WaitForExit(false);
    Mutex::AutoLock lock(s->lock);
    for (Loader::Job& job : loader->queue)
    {
        job.sound->openState = FMOD_OPENSTATE_ERROR;
        job.sound->openResult = FMOD_ERR_NOTREADY;
        Delete(job.request);
    }
    Delete(loader);
}

FMOD_RESULT HoldLoads(SystemImpl* s, bool hold, FMOD_RESULT failNext)
{
    Loader* loader = StartLoader(s);
    if (!loader)
        return FMOD_ERR_MEMORY;
    std::lock_guard<std::mutex> guard(loader->mutex);
    loader->hold = hold;
    if (failNext != FMOD_OK)
        loader->failNext = failNext;
    loader->wake.notify_all();
    return FMOD_OK;
}

void LoaderHeld(SystemImpl* s, bool* held)
{
    *held = false;
    Loader* loader = StartLoader(s);
    if (!loader)
        return;
    std::lock_guard<std::mutex> guard(loader->mutex);
    *held = loader->hold;
}

bool SoundIoCounts(SystemImpl* s, const void* handle, IoCounts* counts)
{
    Mutex::AutoLock lock(s->lock);
    SoundImpl* sound = FindSound(s, handle);
    if (!sound)
        return false;
    *counts = sound->io;
    return true;
}
}

// ---- System::createSound / playSound ----------------------------------------------------

#define KIT_SOUND()                                     \
    kit::Locked guard(this, kit::kKindSound);           \
    if (guard.result != FMOD_OK)                        \
        return guard.result;                            \
    SystemImpl* s = guard.system;                       \
    SoundImpl* sound = FindSound(s, this);              \
    if (!sound)                                         \
        return FMOD_ERR_INVALID_HANDLE;                 \
    (void)s

/// A sound still opening answers FMOD_ERR_NOTREADY; one whose open failed,
/// the failure.
#define KIT_SOUND_READY()                               \
    KIT_SOUND();                                        \
    if (sound->openState == FMOD_OPENSTATE_LOADING)     \
        return FMOD_ERR_NOTREADY;                       \
    if (sound->openState == FMOD_OPENSTATE_ERROR)       \
        return sound->openResult

namespace FMOD
{
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    SystemImpl* s = kit::ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    if (exinfo && exinfo->cbsize != (int)sizeof(FMOD_CREATESOUNDEXINFO))
        return FMOD_ERR_INVALID_PARAM;
    if (exinfo && exinfo->suggestedsoundtype == FMOD_SOUND_TYPE_FSB)
        return FMOD_ERR_FORMAT;

    OpenRequest* request = kit::New<OpenRequest>();
    if (!request)
        return FMOD_ERR_MEMORY;
    request->name = name_or_data;
    request->mode = mode;
    if (exinfo)
    {
        request->hasExinfo = true;
        request->exinfo = *exinfo;
    }
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    FMOD_RESULT result = FMOD_OK;
    if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT))
    {
        if (!name_or_data || !exinfo || exinfo->length == 0)
            result = FMOD_ERR_INVALID_PARAM;
    }
    else if (!(mode & FMOD_OPENUSER))
    {
        request->hooks = kit::PlainFileHooks();
        if (exinfo && exinfo->useropen && exinfo->userread)
        {
            // The name is the hooks' opaque pointer: never read here.
            request->userHooks = true;
            request->hooks.open = exinfo->useropen;
            request->hooks.close = exinfo->userclose;
            request->hooks.read = exinfo->userread;
            request->hooks.seek = exinfo->userseek;
        }
        else if (!name_or_data)
            result = FMOD_ERR_INVALID_PARAM;
        else
        {
            Mutex::AutoLock lock(s->lock);
            if (s->fileOpen && s->fileRead)
            {
                request->hooks.open = s->fileOpen;
                request->hooks.close = s->fileClose;
                request->hooks.read = s->fileRead;
                request->hooks.seek = s->fileSeek;
            }
        }
    }
    {
        Mutex::AutoLock lock(s->lock);
        // The stream buffer size is a byte count here whatever its unit.
        request->streamBufferBytes = s->streamBufferSize < 2048 ? 2048 : s->streamBufferSize;
        request->outputRate = s->sampleRate;
    }
    if (result != FMOD_OK)
    {
        kit::Delete(request);
        return result;
    }

    SoundImpl* impl = kit::New<SoundImpl>();
    if (!impl)
    {
        kit::Delete(request);
        return FMOD_ERR_MEMORY;
    }
    SetCommon(impl, s, mode, exinfo);
    if (nonBlocking)
    {
        if (!(mode & (FMOD_OPENMEMORY_POINT | FMOD_OPENUSER)) && !request->userHooks)
        {
            // Memory and names are the caller's only during this call.
            const size_t size = (mode & FMOD_OPENMEMORY) ? exinfo->length : std::strlen(name_or_data) + 1;
            request->nameCopy.assign(name_or_data, name_or_data + size);
            request->name = request->nameCopy.data();
        }
        impl->openState = FMOD_OPENSTATE_LOADING;
        Loader* loader = StartLoader(s);
        if (!loader || !Register(s, impl))
        {
            if (!loader)
                kit::Delete(impl);
            kit::Delete(request);
            return FMOD_ERR_MEMORY;
        }
        *sound = static_cast<Sound*>(kit::SoundHandle(impl));
        std::lock_guard<std::mutex> guard(loader->mutex);
        loader->queue.push_back(Loader::Job{impl, request});
        loader->wake.notify_all();
        return FMOD_OK;
    }
    if (mode & FMOD_OPENUSER)
    {
        // Registered first: the read callback may ask the sound for its user data.
        result = OpenUserSound(impl, mode, exinfo);
        if (result != FMOD_OK)
        {
            FreeContents(impl);
            kit::Delete(impl);
        }
        else if (!Register(s, impl))
            result = FMOD_ERR_MEMORY;
        else
        {
            FillUserSample(impl, exinfo);
            *sound = static_cast<Sound*>(kit::SoundHandle(impl));
        }
        kit::Delete(request);
        return result;
    }
    result = OpenSound(s, impl, *request, FMOD_OPENSTATE_READY);
    kit::Delete(request);
    if (result != FMOD_OK)
    {
        for (SoundImpl* sub : impl->subSounds)
        {
            Mutex::AutoLock lock(s->lock);
            DestroySound(s, sub);
        }
        FreeContents(impl);
        kit::Delete(impl);
        return result;
    }
    if (!Register(s, impl))
        return FMOD_ERR_MEMORY;
    *sound = static_cast<Sound*>(kit::SoundHandle(impl));
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    kit::Locked guard(this, kit::kKindSystem);
    if (guard.result != FMOD_OK)
        return guard.result;
    SystemImpl* s = guard.system;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (!channel || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    if (kit::DecodeHandle(sound).kind != kit::kKindSound || kit::DecodeHandle(sound).system != s->index)
        return FMOD_ERR_INVALID_HANDLE;
    SoundImpl* impl = FindSound(s, sound);
    if (!impl)
        return FMOD_ERR_INVALID_HANDLE;
    if (s->forcedPlayResult != FMOD_OK)
    {
        const FMOD_RESULT forced = s->forcedPlayResult;
        s->forcedPlayResult = FMOD_OK;
        return forced;
    }
    if (impl->openState == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (impl->openState == FMOD_OPENSTATE_ERROR)
        return impl->openResult;
    if (impl->stream)
        for (const Voice& other : s->voices)
            if (other.inUse && other.sound == impl)
                return FMOD_ERR_CHANNEL_ALLOC;  // a stream plays on one channel at a time
    Voice* voice = kit::StartVoice(s, paused, impl->frequency);
    if (!voice)
        return FMOD_ERR_CHANNEL_ALLOC;  // every channel is taken; none is stolen
    voice->sound = impl;
    if (impl->compressed)
    {
        const FMOD_RESULT result = StartCompressedVoice(impl, voice);
        if (result != FMOD_OK)
        {
            kit::FreeVoice(s, voice);
            kit::RankVoices(s);
            return result;
        }
    }
    else if (impl->stream && impl->play.ended)
    {
        // A stream that played to its end starts again.
        if (!impl->play.decoder || impl->play.decoder->Seek(0) == FMOD_OK)
            ResetStream(&impl->play, 0);
    }
    const FMOD_MODE loopBits = FMOD_LOOP_OFF | FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI;
    voice->mode = (voice->mode & ~loopBits) | (impl->mode & loopBits);
    if (impl->mode & FMOD_3D)
        voice->mode = (voice->mode & ~FMOD_2D) | FMOD_3D;
    *channel = static_cast<Channel*>(kit::HandleOf(s, voice));
    return FMOD_OK;
}

// ---- Sound -------------------------------------------------------------------------

FMOD_RESULT Sound::release()
{
    SystemImpl* system = nullptr;
    kit::Vector<void*> channels;
    {
        SoundImpl* loading = nullptr;
        {
            KIT_SOUND();
            system = s;
            loading = sound;
        }
        // An open still running finishes (or is dropped) first.
        ForgetLoad(system, loading);
    }
    {
        KIT_SOUND();
        for (Voice& voice : s->voices)
            if (voice.inUse && voice.sound && (voice.sound == sound || voice.sound->parent == sound))
                channels.push_back(kit::HandleOf(s, &voice));
    }
    // Its channels stop first, each reporting its end here.
    for (void* channel : channels)
        static_cast<Channel*>(channel)->stop();
    Mutex::AutoLock lock(system->lock);
    SoundImpl* sound = FindSound(system, this);
    if (!sound)
        return FMOD_ERR_INVALID_HANDLE;
    for (Voice& voice : system->voices)
        if (voice.inUse && voice.sound && (voice.sound == sound || voice.sound->parent == sound))
            kit::FreeVoice(system, &voice);  // started again from an end callback
    kit::RankVoices(system);
    if (SoundImpl* parent = sound->parent)
    {
        // A sub-sound released alone leaves its container.
        for (size_t i = 0; i < parent->subSounds.size(); ++i)
            if (parent->subSounds[i] == sound)
                parent->subSounds.erase(parent->subSounds.begin() + (std::ptrdiff_t)i);
    }
    kit::DestroySound(system, sound);
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    KIT_SOUND();
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = static_cast<System*>(kit::HandleOf(s));
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    KIT_SOUND_READY();
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    if (sound->endless)
    {
        *length = 0xFFFFFFFFu;
        return FMOD_OK;
    }
    switch (lengthtype)
    {
        case FMOD_TIMEUNIT_PCM: *length = sound->frames; break;
        case FMOD_TIMEUNIT_MS: *length = (unsigned)((uint64_t)sound->frames * 1000 / (uint64_t)sound->frequency); break;
        case FMOD_TIMEUNIT_PCMBYTES:
        {
            // Compressed samples count the PCM16 frames they decode to.
            const uint64_t frameBytes = sound->compressed ? (uint64_t)sound->channels * 2 : FrameBytes(sound);
            *length = (unsigned)std::min<uint64_t>((uint64_t)sound->frames * frameBytes, 0xFFFFFFFFu);
            break;
        }
        case FMOD_TIMEUNIT_RAWBYTES: *length = sound->rawBytes; break;
        default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    KIT_SOUND_READY();
    if (type)
        *type = sound->type;
    if (format)
        *format = sound->format;
    if (channels)
        *channels = sound->channels;
    if (bits)
        *bits = sound->bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    KIT_SOUND_READY();
    if (frequency)
        *frequency = sound->frequency;
    if (volume)
        *volume = 1.0f;
    if (pan)
        *pan = 0.0f;
    if (priority)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    KIT_SOUND_READY();
    if (!numsubsounds)
        return FMOD_ERR_INVALID_PARAM;
    *numsubsounds = (int)sound->subSounds.size();
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    KIT_SOUND_READY();
    if (!subsound)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (index < 0 || (size_t)index >= sound->subSounds.size())
        return FMOD_ERR_INVALID_PARAM;
    // A sub-sound of a non-blocking container has its own open state.
    *subsound = static_cast<Sound*>(kit::SoundHandle(sound->subSounds[(size_t)index]));
    return FMOD_OK;
}

namespace
{
bool ToFrames(const SoundImpl* sound, unsigned value, FMOD_TIMEUNIT unit, unsigned* frames)
{
    if (unit == FMOD_TIMEUNIT_PCM)
        *frames = value;
    else if (unit == FMOD_TIMEUNIT_MS)
        *frames = (unsigned)((uint64_t)value * (uint64_t)sound->frequency / 1000);
    else
        return false;
    return true;
}
bool FromFrames(const SoundImpl* sound, unsigned frames, FMOD_TIMEUNIT unit, unsigned* value)
{
    if (unit == FMOD_TIMEUNIT_PCM)
        *value = frames;
    else if (unit == FMOD_TIMEUNIT_MS)
        *value = (unsigned)((uint64_t)frames * 1000 / (uint64_t)sound->frequency);
    else
        return false;
    return true;
}
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    KIT_SOUND_READY();
    unsigned start = 0, end = 0;
    if (!ToFrames(sound, loopstart, loopstarttype, &start) || !ToFrames(sound, loopend, loopendtype, &end))
        return FMOD_ERR_INVALID_PARAM;
    if (start > end || end >= sound->frames)
        return FMOD_ERR_INVALID_PARAM;
    sound->loopStart = start;
    sound->loopEnd = end;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype)
{
    KIT_SOUND_READY();
    unsigned value = 0;
    if (loopstart)
    {
        if (!FromFrames(sound, sound->loopStart, loopstarttype, &value))
            return FMOD_ERR_INVALID_PARAM;
        *loopstart = value;
    }
    if (loopend)
    {
        if (!FromFrames(sound, sound->loopEnd, loopendtype, &value))
            return FMOD_ERR_INVALID_PARAM;
        *loopend = value;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2)
{
    KIT_SOUND_READY();
    if (!ptr1 || !ptr2 || !len1 || !len2)
        return FMOD_ERR_INVALID_PARAM;
    *ptr1 = *ptr2 = nullptr;
    *len1 = *len2 = 0;
    if (sound->stream || !sound->data)
        return FMOD_ERR_UNSUPPORTED;
    if (offset >= sound->bytes || length == 0)
        return FMOD_ERR_INVALID_PARAM;
    if (length > sound->bytes)
        length = sound->bytes;
    const unsigned first = sound->bytes - offset < length ? sound->bytes - offset : length;
    *ptr1 = sound->data + offset;
    *len1 = first;
    if (first < length)
    {
        // The rest wraps to the sound's start.
        *ptr2 = sound->data;
        *len2 = length - first;
    }
    sound->locked = true;
    sound->lockPtr1 = *ptr1;
    sound->lockPtr2 = *ptr2;
    sound->lockLen1 = *len1;
    sound->lockLen2 = *len2;
    return FMOD_OK;
}

FMOD_RESULT Sound::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    KIT_SOUND_READY();
    if (!sound->locked || ptr1 != sound->lockPtr1 || ptr2 != sound->lockPtr2 || len1 != sound->lockLen1 ||
        len2 != sound->lockLen2)
        return FMOD_ERR_INVALID_PARAM;
    sound->locked = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryused, void*)
{
    KIT_SOUND_READY();
    if (!memoryused)
        return FMOD_ERR_INVALID_PARAM;
    *memoryused = (unsigned)sizeof(SoundImpl) + (sound->data ? sound->bytes : 0) + sound->compressedBytes +
                  (sound->play.decode ? sound->play.decodeFrames * FrameBytes(sound) : 0);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    KIT_SOUND();
    if (openstate)
        *openstate = sound->openState;
    if (percentbuffered)
        *percentbuffered = sound->openState == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = sound->stream && sound->play.ended;
    if (diskbusy)
        *diskbusy = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMusicNumChannels(int* numchannels)
{
    KIT_SOUND_READY();
    if (numchannels)
        *numchannels = sound->musicChannels > 0 ? sound->musicChannels : 0;
    return sound->musicChannels >= 0 ? FMOD_OK : FMOD_ERR_FORMAT;  // only tracker modules have music channels
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    KIT_SOUND();
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    *mode = sound->mode;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    KIT_SOUND();
    sound->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    KIT_SOUND();
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = sound->userData;
    return FMOD_OK;
}
}

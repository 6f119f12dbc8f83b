// Sounds: creation from files (through the file hooks), memory or raw PCM,
// the WAV decoder, the sample buffer and its locks, and the sound channels
// that play a sound resampled to the output rate.

#include "Platform/FMOD/KitInternal.h"
#include "Platform/FMOD/OggDecoder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace kit;

namespace kit
{
struct SoundImpl
{
    SystemImpl* system = nullptr;
    unsigned slot = 0;
    FMOD_MODE mode = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int bits = 0;
    float frequency = 0.0f;
    uint8_t* data = nullptr;  // the sample, stored format, interleaved
    unsigned bytes = 0;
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
    // Streams: a decode buffer refilled as the one channel playing it reads on.
    bool stream = false;
    uint8_t* decode = nullptr;
    unsigned decodeFrames = 0;
    unsigned decodeValid = 0;  // frames in the buffer
    unsigned decodeRead = 0;   // frames taken from it
    unsigned silentFrames = 0; // silence owed for a read that was not ready
    bool streamEnded = false;
    uint64_t streamFrame = 0;  // frames taken since the start (or the last seek)
    float current[kMaxOutputChannels] = {};
    float next[kMaxOutputChannels] = {};
    Vector<SoundImpl*> subSounds;  // a container's sounds
    SoundImpl* parent = nullptr;
};

void* SoundHandle(SoundImpl* sound)
{
    return EncodeHandle(kKindSound, sound->system->index, sound->slot, sound->system->sounds.Generation(sound->slot));
}

namespace
{
int BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return 1;
        case FMOD_SOUND_FORMAT_PCM16: return 2;
        case FMOD_SOUND_FORMAT_PCM24: return 3;
        case FMOD_SOUND_FORMAT_PCM32:
        case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
        default: return 0;
    }
}

float SampleAt(const SoundImpl* sound, const uint8_t* data, unsigned frame, int channel)
{
    const int width = BytesPerSample(sound->format);
    const uint8_t* p = data + ((size_t)frame * sound->channels + channel) * width;
    switch (sound->format)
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
}

namespace
{
unsigned FrameBytes(const SoundImpl* sound)
{
    return (unsigned)(sound->channels * BytesPerSample(sound->format));
}

/// Takes the stream's next frame into frame; false once the stream ended.
bool PullStreamFrame(SoundImpl* sound, float* frame)
{
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = 0.0f;
    if (sound->streamEnded)
        return false;
    if (sound->silentFrames > 0)
    {
        --sound->silentFrames;
        return true;
    }
    if (sound->decodeRead >= sound->decodeValid)
    {
        const unsigned bytes = sound->decodeFrames * FrameBytes(sound);
        // Bytes a callback leaves unwritten play as silence, never as old data.
        std::memset(sound->decode, 0, bytes);
        const FMOD_RESULT result = sound->pcmRead(static_cast<FMOD_SOUND*>(SoundHandle(sound)), sound->decode, bytes);
        if (result == FMOD_ERR_NOTREADY)
        {
            // Silence for this buffer; the same data is asked for again after it.
            sound->silentFrames = sound->decodeFrames - 1;
            return true;
        }
        if (result != FMOD_OK)
        {
            sound->streamEnded = true;
            return false;
        }
        sound->decodeValid = sound->decodeFrames;
        sound->decodeRead = 0;
    }
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = SampleAt(sound, sound->decode, sound->decodeRead, c);
    ++sound->decodeRead;
    ++sound->streamFrame;
    return true;
}

void ReadStreamVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames, double step)
{
    SoundImpl* sound = voice->sound;
    const int outChannels = s->channels;
    // The cursor of a stream channel is 1 + the fraction between the frames
    // held; 0 before the first read.
    if (voice->cursor == 0.0)
    {
        PullStreamFrame(sound, sound->current);
        PullStreamFrame(sound, sound->next);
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
            const float a = sound->current[source];
            const float b = sound->next[source];
            target[c] = frac == 0.0 ? a : a + (b - a) * (float)frac;
        }
        frac += step;
        while (frac >= 1.0)
        {
            std::memcpy(sound->current, sound->next, sizeof(sound->current));
            if (!PullStreamFrame(sound, sound->next))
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
}

void ReadSoundVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames)
{
    const int outChannels = s->channels;
    std::memset(out, 0, sizeof(float) * frames * outChannels);
    SoundImpl* sound = voice->sound;
    if (sound->stream)
    {
        float pitch = Place(s, *voice).pitch;
        for (const Group* group = voice->group; group; group = group->parent)
            pitch *= group->pitch;
        ReadStreamVoice(s, voice, out, frames, (double)voice->frequency * pitch / (double)s->sampleRate);
        return;
    }
    if (!sound->data || sound->frames == 0)
    {
        voice->ended = true;
        return;
    }
    float pitch = Place(s, *voice).pitch;
    for (const Group* group = voice->group; group; group = group->parent)
        pitch *= group->pitch;
    const double step = (double)voice->frequency * pitch / (double)s->sampleRate;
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
    const uint64_t frame = sound->stream ? (sound->streamFrame >= 2 ? sound->streamFrame - 2 : 0) : (uint64_t)voice->cursor;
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
    const SoundImpl* sound = voice->sound;
    uint64_t frame;
    if (unit == FMOD_TIMEUNIT_PCM)
        frame = position;
    else if (unit == FMOD_TIMEUNIT_MS)
        frame = (uint64_t)position * (uint64_t)sound->frequency / 1000;
    else
        return FMOD_ERR_INVALID_PARAM;
    if (frame >= sound->frames && !sound->endless)
        return FMOD_ERR_INVALID_PARAM;
    if (sound->stream)
    {
        SoundImpl* target = voice->sound;
        if (target->pcmSetPosition)
        {
            const FMOD_RESULT result = target->pcmSetPosition(static_cast<FMOD_SOUND*>(SoundHandle(target)), 0, position, unit);
            if (result != FMOD_OK)
                return result;
        }
        target->decodeValid = target->decodeRead = target->silentFrames = 0;
        target->streamEnded = false;
        target->streamFrame = frame;
        PullStreamFrame(target, target->current);
        PullStreamFrame(target, target->next);
        voice->cursor = 1.0;
        return FMOD_OK;
    }
    voice->cursor = (double)frame;
    return FMOD_OK;
}

namespace
{
void DestroySound(SystemImpl* s, SoundImpl* sound)
{
    for (SoundImpl* sub : sound->subSounds)
        DestroySound(s, sub);
    Free(sound->data, FMOD_MEMORY_SAMPLEDATA);
    Free(sound->decode, FMOD_MEMORY_STREAM_DECODE);
    s->sounds.Remove(sound->slot);
    Delete(sound);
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

// ---- reading the source ------------------------------------------------------

namespace
{
/// Every byte a sound is made from, read through the hooks in force.
struct Source
{
    Vector<uint8_t> bytes;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct PlainFile
{
    FILE* file = nullptr;
};

FMOD_RESULT PlainOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return FMOD_ERR_FILE_NOTFOUND;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size < 0 || size > 0x7fffffffL || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return FMOD_ERR_FILE_BAD;
    }
    *filesize = (unsigned)size;
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT PlainClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

FMOD_RESULT PlainRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = (unsigned)std::fread(buffer, 1, size, static_cast<FILE*>(handle));
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT PlainSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), (long)pos, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

struct Hooks
{
    FMOD_FILE_OPENCALLBACK open;
    FMOD_FILE_CLOSECALLBACK close;
    FMOD_FILE_READCALLBACK read;
    FMOD_FILE_SEEKCALLBACK seek;
};

/// Reads [offset, offset + length) of a file (length 0: to its end).
FMOD_RESULT ReadFile(const Hooks& hooks, const char* name, unsigned offset, unsigned length, Source& source)
{
    unsigned fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    FMOD_RESULT result = hooks.open(name, 0, &fileSize, &handle, &userData);
    if (result != FMOD_OK)
        return result;
    if (offset > fileSize)
        result = FMOD_ERR_FILE_BAD;
    unsigned want = 0;
    if (result == FMOD_OK)
    {
        want = fileSize - offset;
        if (length != 0 && length < want)
            want = length;
        if (offset != 0 && hooks.seek)
            result = hooks.seek(handle, offset, userData);
    }
    if (result == FMOD_OK)
    {
        source.bytes.resize(want);
        unsigned done = 0;
        while (done < want)
        {
            unsigned got = 0;
            const unsigned piece = want - done < 65536u ? want - done : 65536u;
            FMOD_RESULT r = hooks.read(handle, source.bytes.data() + done, piece, &got, userData);
            if (got > piece)
                got = piece;
            done += got;
            if (r == FMOD_ERR_FILE_EOF || (r == FMOD_OK && got == 0))
                break;
            if (r != FMOD_OK)
            {
                result = r;
                break;
            }
        }
        source.bytes.resize(done);
    }
    if (hooks.close)
        hooks.close(handle, userData);
    source.data = source.bytes.data();
    source.size = source.bytes.size();
    return result;
}

// ---- decoders ------------------------------------------------------------------

uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

struct Decoded
{
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int frequency = 0;
    const uint8_t* pcm = nullptr;  // stored samples inside the source
    size_t pcmBytes = 0;
    bool unsignedBytes = false;  // 8-bit samples stored unsigned
    OggPcm ogg;                  // decoded Ogg Vorbis samples, when pcm points here
};

bool IsWav(const uint8_t* data, size_t size)
{
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

FMOD_RESULT ParseWav(const uint8_t* data, size_t size, Decoded& out)
{
    if (!IsWav(data, size))
        return FMOD_ERR_FORMAT;
    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const uint32_t chunkSize = Le32(data + pos + 4);
        const uint8_t* body = data + pos + 8;
        size_t available = size - pos - 8;
        if (std::memcmp(data + pos, "fmt ", 4) == 0)
        {
            fmt = body;
            fmtSize = chunkSize < available ? chunkSize : available;
        }
        else if (std::memcmp(data + pos, "data", 4) == 0)
        {
            // A data chunk claiming more than is there keeps what is there.
            out.pcm = body;
            out.pcmBytes = chunkSize < available ? chunkSize : available;
        }
        if (chunkSize >= available)
            break;
        pos += 8 + (size_t)chunkSize + (chunkSize & 1);
    }
    if (!fmt || fmtSize < 16 || !out.pcm)
        return FMOD_ERR_FORMAT;
    unsigned tag = Le16(fmt);
    const int channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const unsigned blockAlign = Le16(fmt + 12);
    const unsigned bits = Le16(fmt + 14);
    if (tag == 0xFFFE)
    {
        if (fmtSize < 26)
            return FMOD_ERR_FORMAT;
        tag = Le16(fmt + 24);  // the sub-format's first two bytes
    }
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    if (tag == 1)
    {
        switch (bits)
        {
            case 8: format = FMOD_SOUND_FORMAT_PCM8; break;
            case 16: format = FMOD_SOUND_FORMAT_PCM16; break;
            case 24: format = FMOD_SOUND_FORMAT_PCM24; break;
            case 32: format = FMOD_SOUND_FORMAT_PCM32; break;
            default: break;
        }
    }
    else if (tag == 3 && bits == 32)
        format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (format == FMOD_SOUND_FORMAT_NONE || channels < 1 || channels > 8 || rate == 0 || rate > 1000000 ||
        blockAlign != (unsigned)(channels * BytesPerSample(format)))
        return FMOD_ERR_FORMAT;
    out.type = FMOD_SOUND_TYPE_WAV;
    out.format = format;
    out.channels = channels;
    out.frequency = (int)rate;
    out.pcmBytes -= out.pcmBytes % blockAlign;
    out.unsignedBytes = format == FMOD_SOUND_FORMAT_PCM8;
    return FMOD_OK;
}

FMOD_RESULT ParseRaw(const uint8_t* data, size_t size, const FMOD_CREATESOUNDEXINFO* exinfo, Decoded& out)
{
    if (!exinfo || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0 ||
        BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    out.type = FMOD_SOUND_TYPE_RAW;
    out.format = exinfo->format;
    out.channels = exinfo->numchannels;
    out.frequency = exinfo->defaultfrequency;
    out.pcm = data;
    const size_t frameBytes = (size_t)out.channels * BytesPerSample(out.format);
    out.pcmBytes = size - size % frameBytes;
    return FMOD_OK;
}

FMOD_RESULT Decode(const uint8_t* data, size_t size, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, Decoded& out)
{
    const FMOD_SOUND_TYPE suggested = exinfo ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    if ((mode & FMOD_OPENRAW) || suggested == FMOD_SOUND_TYPE_RAW)
        return ParseRaw(data, size, exinfo, out);
    if (suggested == FMOD_SOUND_TYPE_WAV || (suggested == FMOD_SOUND_TYPE_UNKNOWN && IsWav(data, size)))
        return ParseWav(data, size, out);
    if (suggested == FMOD_SOUND_TYPE_OGGVORBIS || (suggested == FMOD_SOUND_TYPE_UNKNOWN && IsOgg(data, size)))
    {
        const FMOD_RESULT result = DecodeOgg(data, size, out.ogg);
        if (result != FMOD_OK)
            return result;
        out.type = FMOD_SOUND_TYPE_OGGVORBIS;
        out.format = FMOD_SOUND_FORMAT_PCM16;
        // A chained file is a container: its bitstreams are the sub-sounds.
        const OggLink& first = out.ogg.links[0];
        out.channels = first.channels;
        out.frequency = first.frequency;
        if (out.ogg.links.size() == 1)
        {
            out.pcm = first.pcm.data();
            out.pcmBytes = first.pcm.size();
        }
        return FMOD_OK;
    }
    return FMOD_ERR_FORMAT;  // unknown bytes, or a demanded type the bytes are not
}
}

// ---- System::createSound / playSound ----------------------------------------------
}

namespace
{
SoundImpl* FindSound(SystemImpl* s, const void* handle)
{
    HandleParts parts = DecodeHandle(handle);
    return s->sounds.Find(parts.slot, parts.generation);
}
}

#define KIT_SOUND()                                     \
    kit::Locked guard(this, kit::kKindSound);           \
    if (guard.result != FMOD_OK)                        \
        return guard.result;                            \
    SystemImpl* s = guard.system;                       \
    SoundImpl* sound = FindSound(s, this);              \
    if (!sound)                                         \
        return FMOD_ERR_INVALID_HANDLE;                 \
    (void)s

namespace
{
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
        Free(impl->data, FMOD_MEMORY_SAMPLEDATA);
        Free(impl->decode, FMOD_MEMORY_STREAM_DECODE);
        Delete(impl);
        return false;
    }
    impl->slot = (unsigned)slot;
    return true;
}

const unsigned kDefaultDecodeFrames = 4096;

/// A sound whose samples come from the caller: a stream pulled through its
/// read callback, or a sample filled by it at open (zeroed without one).
FMOD_RESULT CreateUserSound(SystemImpl* s, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound** out)
{
    if (!exinfo || exinfo->length == 0 || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0 ||
        BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    const bool stream = (mode & FMOD_CREATESTREAM) != 0;
    if (stream && !exinfo->pcmreadcallback)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* impl = New<SoundImpl>();
    if (!impl)
        return FMOD_ERR_MEMORY;
    SetCommon(impl, s, mode, exinfo);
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
    impl->loopEnd = impl->frames ? impl->frames - 1 : 0;
    impl->decodeFrames = exinfo->decodebuffersize ? exinfo->decodebuffersize : kDefaultDecodeFrames;
    if (stream)
    {
        impl->stream = true;
        if (impl->decodeFrames > (64u << 20) / frameBytes)
            impl->decodeFrames = (64u << 20) / frameBytes;
        impl->decode = static_cast<uint8_t*>(Alloc((size_t)impl->decodeFrames * frameBytes, FMOD_MEMORY_STREAM_DECODE));
        if (!impl->decode)
        {
            Delete(impl);
            return FMOD_ERR_MEMORY;
        }
    }
    else
    {
        if (impl->endless || impl->bytes == 0)
        {
            Delete(impl);
            return FMOD_ERR_INVALID_PARAM;  // a sample needs a size
        }
        impl->data = static_cast<uint8_t*>(Alloc(impl->bytes, FMOD_MEMORY_SAMPLEDATA));
        if (!impl->data)
        {
            Delete(impl);
            return FMOD_ERR_MEMORY;
        }
        std::memset(impl->data, 0, impl->bytes);
    }
    if (!Register(s, impl))
        return FMOD_ERR_MEMORY;
    FMOD::Sound* handle = static_cast<FMOD::Sound*>(SoundHandle(impl));
    if (!stream && impl->pcmRead)
    {
        // Filled at open, one decode buffer at a time.
        const unsigned piece = impl->decodeFrames * frameBytes;
        for (unsigned done = 0; done < impl->bytes;)
        {
            const unsigned count = impl->bytes - done < piece ? impl->bytes - done : piece;
            const FMOD_RESULT result = impl->pcmRead(reinterpret_cast<FMOD_SOUND*>(handle), impl->data + done, count);
            if (result != FMOD_OK)
                break;
            done += count;
        }
    }
    *out = handle;
    return FMOD_OK;
}
}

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

    Source source;
    FMOD_RESULT result = FMOD_OK;
    if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT))
    {
        if (!name_or_data || !exinfo || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        source.data = reinterpret_cast<const uint8_t*>(name_or_data);
        source.size = exinfo->length;
    }
    else if (mode & FMOD_OPENUSER)
        return CreateUserSound(s, mode, exinfo, sound);
    else
    {
        Hooks hooks{PlainOpen, PlainClose, PlainRead, PlainSeek};
        if (exinfo && exinfo->useropen && exinfo->userread)
            hooks = Hooks{exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek};
        else
        {
            if (!name_or_data)
                return FMOD_ERR_INVALID_PARAM;
            Mutex::AutoLock lock(s->lock);
            if (s->fileOpen && s->fileRead)
                hooks = Hooks{s->fileOpen, s->fileClose, s->fileRead, s->fileSeek};
        }
        result = ReadFile(hooks, name_or_data, exinfo ? exinfo->fileoffset : 0, exinfo ? exinfo->length : 0, source);
        if (result != FMOD_OK)
            return result;
    }

    Decoded decoded;
    result = Decode(source.data, source.size, mode, exinfo, decoded);
    if (result != FMOD_OK)
        return result;
    if (decoded.pcmBytes > 0xFFFFFFF0u)
        return FMOD_ERR_FORMAT;

    SoundImpl* impl = kit::New<SoundImpl>();
    if (!impl)
        return FMOD_ERR_MEMORY;
    SetCommon(impl, s, mode, exinfo);
    impl->type = decoded.type;
    impl->format = decoded.format;
    impl->channels = decoded.channels;
    impl->bits = BytesPerSample(decoded.format) * 8;
    impl->frequency = (float)decoded.frequency;
    impl->bytes = (unsigned)decoded.pcmBytes;
    impl->frames = impl->bytes / (unsigned)(decoded.channels * BytesPerSample(decoded.format));
    impl->loopStart = 0;
    impl->loopEnd = impl->frames ? impl->frames - 1 : 0;
    if (impl->bytes)
    {
        impl->data = static_cast<uint8_t*>(kit::Alloc(impl->bytes, FMOD_MEMORY_SAMPLEDATA));
        if (!impl->data)
        {
            kit::Delete(impl);
            return FMOD_ERR_MEMORY;
        }
        std::memcpy(impl->data, decoded.pcm, impl->bytes);
        // 8-bit samples are kept signed: silence reads 0.
        if (decoded.unsignedBytes)
            for (unsigned i = 0; i < impl->bytes; ++i)
                impl->data[i] = (uint8_t)(impl->data[i] ^ 0x80);
    }
    if (!Register(s, impl))
        return FMOD_ERR_MEMORY;
    if (decoded.ogg.links.size() > 1)
    {
        for (const kit::OggLink& link : decoded.ogg.links)
        {
            SoundImpl* sub = kit::New<SoundImpl>();
            if (!sub)
                break;
            SetCommon(sub, s, mode, exinfo);
            sub->type = FMOD_SOUND_TYPE_OGGVORBIS;
            sub->format = FMOD_SOUND_FORMAT_PCM16;
            sub->channels = link.channels;
            sub->bits = 16;
            sub->frequency = (float)link.frequency;
            sub->bytes = (unsigned)link.pcm.size();
            sub->frames = sub->bytes / (unsigned)(link.channels * 2);
            sub->loopEnd = sub->frames ? sub->frames - 1 : 0;
            sub->parent = impl;
            if (sub->bytes)
            {
                sub->data = static_cast<uint8_t*>(kit::Alloc(sub->bytes, FMOD_MEMORY_SAMPLEDATA));
                if (!sub->data)
                {
                    kit::Delete(sub);
                    break;
                }
                std::memcpy(sub->data, link.pcm.data(), sub->bytes);
            }
            if (!Register(s, sub))
                break;
            Mutex::AutoLock lock(s->lock);
            impl->subSounds.push_back(sub);
        }
    }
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
    if (impl->stream)
        for (const Voice& other : s->voices)
            if (other.inUse && other.sound == impl)
                return FMOD_ERR_CHANNEL_ALLOC;  // a stream plays on one channel at a time
    Voice* voice = kit::StartVoice(s, paused, impl->frequency);
    if (!voice)
        return FMOD_ERR_CHANNEL_ALLOC;  // every channel is taken; none is stolen
    voice->sound = impl;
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
        KIT_SOUND();
        system = s;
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
    KIT_SOUND();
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
        case FMOD_TIMEUNIT_RAWBYTES: *length = sound->bytes; break;
        default: return FMOD_ERR_INVALID_PARAM;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    KIT_SOUND();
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
    KIT_SOUND();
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
    KIT_SOUND();
    if (!numsubsounds)
        return FMOD_ERR_INVALID_PARAM;
    *numsubsounds = (int)sound->subSounds.size();
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    KIT_SOUND();
    if (!subsound)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    if (index < 0 || (size_t)index >= sound->subSounds.size())
        return FMOD_ERR_INVALID_PARAM;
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
    KIT_SOUND();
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
    KIT_SOUND();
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
    KIT_SOUND();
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
    KIT_SOUND();
    if (!sound->locked || ptr1 != sound->lockPtr1 || ptr2 != sound->lockPtr2 || len1 != sound->lockLen1 ||
        len2 != sound->lockLen2)
        return FMOD_ERR_INVALID_PARAM;
    sound->locked = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryused, void*)
{
    KIT_SOUND();
    if (!memoryused)
        return FMOD_ERR_INVALID_PARAM;
    *memoryused = (unsigned)sizeof(SoundImpl) + (sound->data ? sound->bytes : 0) + (sound->decode ? sound->decodeFrames * FrameBytes(sound) : 0);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    KIT_SOUND();
    if (openstate)
        *openstate = FMOD_OPENSTATE_READY;
    if (percentbuffered)
        *percentbuffered = 100;
    if (starving)
        *starving = false;
    if (diskbusy)
        *diskbusy = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMusicNumChannels(int* numchannels)
{
    KIT_SOUND();
    if (numchannels)
        *numchannels = 0;
    return FMOD_ERR_FORMAT;  // only tracker modules have music channels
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

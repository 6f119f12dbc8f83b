// Sounds: the sound channels that play a sound resampled to the output rate
// (samples, compressed samples and streams), System::createSound and
// playSound, and the Sound object. Opening and the loader thread of
// non-blocking opens are in SoundOpen.cpp.

#include "Platform/FMOD/SoundInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kit;

namespace kit
{
// Stereo PCM16 gives 2 * 2 = 4 bytes. This follows the format the sound reports; for decoded data
// the decoder's own frame size has to be used, as RefillStream does.
unsigned FrameBytes(const SoundImpl* sound)
{
    return (unsigned)(sound->channels * BytesPerSample(sound->format));
}

// Reads the sound's slot and that slot's generation, so the sound must already be registered for
// the handle to be found again.
void* SoundHandle(SoundImpl* sound)
{
    return EncodeHandle(kKindSound, sound->system->index, sound->slot, sound->system->sounds.Generation(sound->slot));
}

// Reads one sample from interleaved PCM and scales it to about -1 to 1. No bounds are checked: the
// caller must pass a frame and channel that lie within the data.
float SampleAt(FMOD_SOUND_FORMAT format, int channels, const uint8_t* data, unsigned frame, int channel)
{
    const int width = BytesPerSample(format);
    // For stereo PCM16, frame 3 of channel 1 starts at byte (3 * 2 + 1) * 2 = 14. The cast widens
    // the product before it is multiplied out.
    const uint8_t* p = data + ((size_t)frame * channels + channel) * width;
    switch (format)
    {
        // 8-bit samples are taken as signed. Dividing by 128 maps -128 to exactly -1, and 127 to
        // about 0.992.
        case FMOD_SOUND_FORMAT_PCM8: return (float)(int8_t)p[0] / 128.0f;
        case FMOD_SOUND_FORMAT_PCM16:
        {
            int16_t v;
            // Copied instead of read through a cast pointer, since the byte data need not be
            // aligned for the type.
            std::memcpy(&v, p, 2);
            return (float)v / 32768.0f;
        }
        case FMOD_SOUND_FORMAT_PCM24:
        {
            // The three bytes go into the top of the word so that the shift back down carries the
            // sign: FF FF FF becomes FFFFFF00 and then -1.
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
            // A NaN or infinity in the data would spread through interpolation and mixing, so it
            // plays as silence.
            return std::isfinite(v) ? v : 0.0f;
        }
        default: return 0.0f;
    }
}

// The counterpart of SampleAt, with the same interleaved layout. It scales by the largest positive
// value so that 1.0 fits, which makes a round trip slightly inexact: 1.0 is stored as 32767 in
// PCM16 and reads back as 32767 / 32768.
void StoreSample(FMOD_SOUND_FORMAT format, int channels, uint8_t* data, unsigned frame, int channel, float value)
{
    const int width = BytesPerSample(format);
    uint8_t* p = data + ((size_t)frame * channels + channel) * width;
    // NaN is the one value not equal to itself. It has to go before lrint, which has no meaningful
    // result for it.
    if (!(value == value))
        value = 0.0f;
    // Float data is stored without clamping, so levels above 1 are kept.
    if (format == FMOD_SOUND_FORMAT_PCMFLOAT)
    {
        std::memcpy(p, &value, 4);
        return;
    }
    // Clamping prevents integer overflow below. The double matters for PCM32: in float, 2147483647
    // would round up to 2147483648, which does not fit an int32_t.
    const double v = value > 1.0f ? 1.0 : (value < -1.0f ? -1.0 : (double)value);
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: p[0] = (uint8_t)(int8_t)std::lrint(v * 127.0); break;
        case FMOD_SOUND_FORMAT_PCM16:
        {
            const int16_t s = (int16_t)std::lrint(v * 32767.0);
            std::memcpy(p, &s, 2);
            break;
        }
        case FMOD_SOUND_FORMAT_PCM24:
        {
            const int32_t s = (int32_t)std::lrint(v * 8388607.0);
            // Low byte first, the order in which SampleAt puts them together again.
            p[0] = (uint8_t)s;
            p[1] = (uint8_t)(s >> 8);
            p[2] = (uint8_t)(s >> 16);
            break;
        }
        case FMOD_SOUND_FORMAT_PCM32:
        {
            const int32_t s = (int32_t)std::lrint(v * 2147483647.0);
            std::memcpy(p, &s, 4);
            break;
        }
        default: break;
    }
}

namespace
{
float SoundSample(const SoundImpl* sound, const uint8_t* data, unsigned frame, int channel)
{
    return SampleAt(sound->format, sound->channels, data, frame, channel);
}

// Taken from the channel's mode, which playSound fills from the sound, so channels playing the
// same sound can differ. Both loop flags lead to the same reading path.
bool Looping(const Voice* voice)
{
    return (voice->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
}

/// The frame after frame, following the loop when the channel loops.
bool NextFrame(const SoundImpl* sound, bool loop, unsigned frame, unsigned* next)
{
    // loopEnd is the last frame played, not one past it. With a loop from 100 to 199, frame 199 is
    // followed by 100.
    if (loop && frame == sound->loopEnd)
    {
        *next = sound->loopStart;
        return true;
    }
    // No frame follows the last one, and next is left unwritten. A frame already past loopEnd also
    // runs on to here.
    if (frame + 1 >= sound->frames)
        return false;
    *next = frame + 1;
    return true;
}

// Forgets buffered frames and the ended mark and sets the position counter. It neither moves the
// source nor touches current and next, so callers seek the source themselves and fetch those two
// frames anew.
void ResetStream(StreamState* st, uint64_t frame)
{
    st->decodeValid = st->decodeRead = st->silentFrames = 0;
    st->ended = false;
    st->frame = frame;
}

/// Refills the decode buffer; false once the source ended.
bool RefillStream(SoundImpl* sound, StreamState* st, bool loop)
{
    // Decoded data can have another frame size than the format the sound reports, so the decoder's
    // size wins when there is one.
    const unsigned bytes = st->decodeFrames * (st->decoder ? st->decoder->FrameBytes() : FrameBytes(sound));
    // Bytes a callback leaves unwritten play as silence, never as old data.
    std::memset(st->decode, 0, bytes);
    if (!st->decoder)
    {
        // The callback gets the public handle, not the internal pointer, so it can call Sound
        // methods with it.
        const FMOD_RESULT result = sound->pcmRead(static_cast<FMOD_SOUND*>(SoundHandle(sound)), st->decode, bytes);
        if (result == FMOD_ERR_NOTREADY)
        {
            // Silence for this buffer; the same data is asked for again after it.
            st->silentFrames = st->decodeFrames;
            return true;
        }
        // Any other failure counts as the end of the stream.
        if (result != FMOD_OK)
            return false;
        st->decodeValid = st->decodeFrames;
        st->decodeRead = 0;
        return true;
    }
    // The first pass may find the source at its end and go back to the loop start; the second then
    // reads from there. If that yields nothing either, the stream ends instead of looping forever
    // on an empty source.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        unsigned got = 0;
        if (st->decoder->Read(st->decode, st->decodeFrames, &got) != FMOD_OK)
            return false;
        if (got > 0)
        {
            // A decoder may return fewer frames than asked for, so the valid count is what it
            // delivered, not the buffer size.
            st->decodeValid = got;
            st->decodeRead = 0;
            return true;
        }
        if (!loop || st->decoder->Seek(sound->loopStart) != FMOD_OK)
            return false;
        // Keeps the position counter in step with the source after the jump.
        st->frame = sound->loopStart;
    }
    return false;
}

/// Takes the stream's next frame into frame; false once the stream ended.
bool PullStreamFrame(SoundImpl* sound, StreamState* st, bool loop, float* frame, std::unique_lock<std::mutex>* ring = nullptr)
{
    // Just the sound's own stream is served from the ring; a channel with a private stream decodes
    // for itself below. The lock pointer lets a caller that already holds the ring's lock pass it
    // along.
    if (sound->ring && st == &sound->play)
        return PullRingFrame(sound, st, loop, frame, ring);
    // Cleared first, so that the early returns for ended and silent streams leave silence behind.
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = 0.0f;
    if (st->ended)
        return false;
    // Needed when the loop ends before the file does; a loop that reaches the last frame is
    // handled by RefillStream when the source runs dry. st->frame is the next frame to read, so
    // with a loop end of 199 the jump happens once it is 200. If the seek fails, the stream plays
    // on.
    if (st->decoder && loop && sound->loopEnd + 1 < sound->frames && st->frame > sound->loopEnd)
    {
        // Back to the loop start before the end of the file.
        if (st->decoder->Seek(sound->loopStart) == FMOD_OK)
            ResetStream(st, sound->loopStart);
    }
    // Silent frames do not advance st->frame, so the reported position stands still while the
    // callback has no data.
    if (st->silentFrames > 0)
    {
        --st->silentFrames;
        return true;
    }
    if (st->decodeRead >= st->decodeValid)
    {
        if (!RefillStream(sound, st, loop))
        {
            // Remembered, so later pulls return at once and do not ask the source again until
            // ResetStream clears it.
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

// A channel of a compressed sound has its own stream state; otherwise the one inside the sound is
// used, which has a single read position.
StreamState* StreamOf(Voice* voice)
{
    return voice->stream ? voice->stream : &voice->sound->play;
}

// Resamples by linear interpolation between two held frames, st->current and st->next, with frac
// as the place between them. The caller has already zeroed out, so returning or stopping early
// leaves the rest of the block silent.
void ReadStreamVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames, double step)
{
    SoundImpl* sound = voice->sound;
    StreamState* st = StreamOf(voice);
    const bool loop = Looping(voice);
    const int outChannels = s->channels;
    // The cursor of a stream channel is 1 + the fraction between the frames
    // held; 0 before the first read.
    // A ring stream's ring stays locked for the block (one lock, not one a frame).
    std::unique_lock<std::mutex> ring = voice->stream ? std::unique_lock<std::mutex>() : LockRing(sound);
    if (voice->cursor == 0.0)
    {
        // A ring stream starts (or resumes after a seek) once it has data.
        if (sound->ring && !voice->stream && !RingHasFrame(sound, &ring))
            return;
        // Fills both held frames before interpolation starts. The results are not checked here: a
        // stream that ends stays marked as ended, and the loop below meets that on its next pull.
        PullStreamFrame(sound, st, loop, st->current, &ring);
        PullStreamFrame(sound, st, loop, st->next, &ring);
        voice->cursor = 1.0;
    }
    double frac = voice->cursor - 1.0;
    const Downmix& mix = sound->downmix;
    for (unsigned f = 0; f < frames; ++f)
    {
        float* target = out + (size_t)f * outChannels;
        if (mix.direct)
        {
            for (int c = 0; c < outChannels; ++c)
            {
                const int source = mix.source[c];
                // An output channel without a source stays silent.
                if (source < 0)
                    continue;
                const float a = st->current[source];
                const float b = st->next[source];
                // At a whole position the sample is passed on unchanged, so playback at the output
                // rate adds no rounding.
                target[c] = frac == 0.0 ? a : a + (b - a) * (float)frac;
            }
        }
        else
        {
            float in[kMaxSoundChannels];
            for (int i = 0; i < sound->channels; ++i)
                in[i] = frac == 0.0 ? st->current[i] : st->current[i] + (st->next[i] - st->current[i]) * (float)frac;
            ApplyDownmix(mix, in, target);
        }
        frac += step;
        // Each pass moves on by one source frame. With frac 0.5 and a step of 2, frac becomes 2.5,
        // two frames are pulled and 0.5 remains. A step below 1 often pulls none.
        while (frac >= 1.0)
        {
            std::memcpy(st->current, st->next, sizeof(st->current));
            if (!PullStreamFrame(sound, st, loop, st->next, &ring))
            {
                voice->ended = true;
                break;
            }
            frac -= 1.0;
        }
        if (voice->ended)
            break;
    }
    // The added 1 keeps the cursor away from 0, which would make the next block fetch both frames
    // again and skip audio.
    voice->cursor = 1.0 + frac;
}

// Also true for streams fed by a read callback, whose StreamState has no decoder.
bool PlaysThroughDecoder(const SoundImpl* sound)
{
    return sound->stream || sound->compressed;
}
}

// Produces one block of a channel at the output rate and channel count. Sounds held as PCM are
// read here by a fractional cursor; streams and compressed sounds go to ReadStreamVoice. Running
// out of data sets voice->ended and leaves the rest of the block silent.
void ReadSoundVoice(SystemImpl* s, Voice* voice, float* out, unsigned frames)
{
    const int outChannels = s->channels;
    std::memset(out, 0, sizeof(float) * frames * outChannels);
    SoundImpl* sound = voice->sound;
    float pitch = Place(s, *voice).pitch;
    for (const Group* group = voice->group; group; group = group->parent)
        pitch *= group->pitch;
    // Source frames per output frame. A channel at 24000 Hz with pitch 1 on a 48000 Hz output
    // steps by 0.5, so every source frame covers two output frames.
    const double step = (double)voice->frequency * pitch / (double)s->sampleRate;
    if (PlaysThroughDecoder(sound))
    {
        // The shared stream in the sound is not used for compressed sounds; without a stream of
        // its own the channel has nothing to decode from.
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
        // A negative step can take the cursor below 0, and converting a negative double to
        // unsigned is undefined. The channel then holds at the first frame.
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
        // At the last frame of a channel that does not loop there is no next one, and the code
        // below interpolates towards 0 instead.
        const bool hasNext = NextFrame(sound, loop, frame, &next);
        float* target = out + (size_t)f * outChannels;
        const Downmix& mix = sound->downmix;
        if (mix.direct)
        {
            // Each output channel copies one channel of the sound (mono feeds them all).
            for (int c = 0; c < outChannels; ++c)
            {
                const int source = mix.source[c];
                if (source < 0)
                    continue;
                const float a = SoundSample(sound, sound->data, frame, source);
                const float b = hasNext ? SoundSample(sound, sound->data, next, source) : 0.0f;
                target[c] = frac == 0.0f ? a : a + (b - a) * frac;
            }
        }
        else
        {
            float in[kMaxSoundChannels];
            for (int i = 0; i < sound->channels; ++i)
            {
                const float a = SoundSample(sound, sound->data, frame, i);
                const float b = hasNext ? SoundSample(sound, sound->data, next, i) : 0.0f;
                in[i] = frac == 0.0f ? a : a + (b - a) * frac;
            }
            ApplyDownmix(mix, in, target);
        }
        cursor += step;
        // The test comes before the unsigned loop points are used as a range.
        if (loop && sound->loopEnd >= sound->loopStart)
        {
            // Both loop points are played, hence the extra 1. For a loop from 100 to 199 the
            // length is 100, and a cursor of 200.25 goes back to 100.25, keeping its fraction.
            const double loopLength = (double)sound->loopEnd + 1.0 - sound->loopStart;
            // Repeats because a large step can pass a short loop more than once in a single output
            // frame.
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
    // Before its first read (or after a seek) nothing is held.
    const uint64_t held = voice->cursor == 0.0 ? 0 : 2;
    // st->frame counts frames already pulled: 1002 with two held means frame 1000 is playing. Just
    // after a jump to a loop start at 0 the counter can be smaller than 2, and the subtraction
    // would wrap, so the result is then 0.
    const uint64_t frame = PlaysThroughDecoder(sound) ? (st->frame >= held ? st->frame - held : 0) : (uint64_t)voice->cursor;
    // Frames are 64-bit here so that multiplying by 1000 does not overflow. Fractions of a
    // millisecond are dropped.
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

// Moves a channel by one of four routes: a ring stream, a callback stream, a decoder, or PCM in
// memory, where setting the cursor is enough. Just frames and milliseconds are accepted; 10 ms at
// 44100 Hz is frame 441.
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
    // An endless sound has no last frame to check against.
    if (frame >= sound->frames && !sound->endless)
        return FMOD_ERR_INVALID_PARAM;
    if (PlaysThroughDecoder(sound))
    {
        StreamState* st = StreamOf(voice);
        // A forced refusal lasts for one call: it is cleared here, and the next seek is carried
        // out.
        if (sound->stream && sound->system->forcedSeekNotReady)
        {
            sound->system->forcedSeekNotReady = false;
            return FMOD_ERR_NOTREADY;  // a seek still being served
        }
        if (sound->ring && st == &sound->play)
        {
            // The stream thread serves the seek; the channel waits for it.
            const FMOD_RESULT result = SeekRing(sound, frame);
            // Returning before the reset leaves the channel's buffers and cursor as they were.
            if (result != FMOD_OK)
                return result;
            ResetStream(st, frame);
            // Marks the held frames as stale. ReadStreamVoice then outputs silence until the ring
            // has data and fetches both frames anew.
            voice->cursor = 0.0;
            return FMOD_OK;
        }
        if (!st->decoder && sound->pcmSetPosition)
        {
            // The callback receives the caller's position in the caller's unit, not the frame
            // computed above.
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
        // Has to come after the source has moved and before the two pulls, which would otherwise
        // return frames buffered from the old position.
        ResetStream(st, frame);
        PullStreamFrame(sound, st, Looping(voice), st->current);
        PullStreamFrame(sound, st, Looping(voice), st->next);
        // Both frames are now held, so the cursor stands at 1 plus a fraction of 0.
        voice->cursor = 1.0;
        return FMOD_OK;
    }
    voice->cursor = (double)frame;
    return FMOD_OK;
}

namespace
{
// Frees what the state owns but not the state itself, because sound->play is a member of its
// sound. ReleaseVoiceStream deletes a channel's separate state in addition.
void FreeStream(StreamState* st)
{
    Delete(st->decoder);
    st->decoder = nullptr;
    Free(st->decode, FMOD_MEMORY_STREAM_DECODE);
    st->decode = nullptr;
}
}

void FreeContents(SoundImpl* sound)
{
    // Streaming stops before anything is freed, since the stream thread works on the decoder and
    // buffers released below.
    StopStreaming(sound);
    Free(sound->data, FMOD_MEMORY_SAMPLEDATA);
    sound->data = nullptr;
    Free(sound->compressed, FMOD_MEMORY_SAMPLEDATA);
    sound->compressed = nullptr;
    FreeStream(&sound->play);
    Free(sound->memoryCopy, FMOD_MEMORY_STREAM_FILE);
    sound->memoryCopy = nullptr;
}

// Destroys sub-sounds before their container. It does not take the sound out of its parent's list,
// nor does it free voices: callers see to both first, because either would otherwise keep a
// pointer to deleted memory.
void DestroySound(SystemImpl* s, SoundImpl* sound)
{
    for (SoundImpl* sub : sound->subSounds)
        DestroySound(s, sub);
    FreeContents(sound);
    s->sounds.Remove(sound->slot);
    Delete(sound);
}

// Does nothing for a channel without a stream of its own, and leaves the stream inside the sound
// alone.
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
        // Starts from sounds without a parent, as each takes its sub-sounds along. Destroying a
        // sub-sound on its own here would leave its pointer in the parent's list and delete it
        // twice.
        if (sound && !sound->parent)
            DestroySound(s, sound);
    }
}
}

// ---- System::createSound / playSound ----------------------------------------------------

#define KIT_SOUND()                                     \
    KIT_FORCED_RESULT();                                \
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
// Checks the arguments and gathers them in an OpenRequest, then takes one of three routes: a
// non-blocking open is queued for the loader, a user-defined sound is set up directly, and
// everything else is opened before the call returns. The caller's pointer is null unless a sound
// was handed out.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    // Just the handle is resolved here. The system lock is taken for short stretches further down,
    // so this function does not hold it across OpenSound.
    SystemImpl* s = kit::ResolveSystem(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    // A different size means the caller filled in another layout of the structure, whose fields
    // cannot be read.
    if (exinfo && exinfo->cbsize != (int)sizeof(FMOD_CREATESOUNDEXINFO))
        return FMOD_ERR_INVALID_PARAM;
    if (exinfo && exinfo->suggestedsoundtype == FMOD_SOUND_TYPE_FSB)
        return FMOD_ERR_FORMAT;

    // Owned by this function until QueueLoad takes it over; every other way out has to delete it.
    OpenRequest* request = kit::New<OpenRequest>();
    if (!request)
        return FMOD_ERR_MEMORY;
    request->name = name_or_data;
    request->mode = mode;
    if (exinfo)
    {
        request->hasExinfo = true;
        // Copies the structure itself, not what its pointers refer to.
        request->exinfo = *exinfo;
    }
    const bool nonBlocking = (mode & FMOD_NONBLOCKING) != 0;
    FMOD_RESULT result = FMOD_OK;
    if (mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT))
    {
        // Memory carries no end mark, so the length has to come from exinfo.
        if (!name_or_data || !exinfo || exinfo->length == 0)
            result = FMOD_ERR_INVALID_PARAM;
    }
    else if (!(mode & FMOD_OPENUSER))
    {
        request->hooks = kit::PlainFileHooks();
        // File access is chosen in order: hooks given for this sound, then hooks set on the
        // system, then plain files. Open and read must both be present for a set of hooks to be
        // used.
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
        // Read under the lock because other calls may change the system's settings. A buffer size
        // of 100 is raised to 2048; 16384 stays as it is.
        Mutex::AutoLock lock(s->lock);
        // The stream buffer size is a byte count here whatever its unit.
        request->streamBufferBytes = s->streamBufferSize < 2048 ? 2048 : s->streamBufferSize;
        request->outputRate = s->sampleRate;
    }
    // Argument errors found above are gathered in result, so the request is deleted in one place.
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
        // Data passed with FMOD_OPENMEMORY_POINT is not copied, so the caller has to keep it
        // alive. For names the size includes the terminating zero.
        if (!(mode & (FMOD_OPENMEMORY_POINT | FMOD_OPENUSER)) && !request->userHooks)
        {
            // Memory and names are the caller's only during this call.
            const size_t size = (mode & FMOD_OPENMEMORY) ? exinfo->length : std::strlen(name_or_data) + 1;
            request->nameCopy.assign(name_or_data, name_or_data + size);
            request->name = request->nameCopy.data();
        }
        // Set before the sound is registered, so other calls that find it answer that it is not
        // ready.
        impl->openState = FMOD_OPENSTATE_LOADING;
        Loader* loader = StartLoader(s);
        if (!loader || !Register(s, impl))
        {
            // Deleted here just when there is no loader, that is, when Register was not tried.
            // After a failed Register this function does not touch impl again, here or on the two
            // other routes.
            if (!loader)
                kit::Delete(impl);
            kit::Delete(request);
            return FMOD_ERR_MEMORY;
        }
        *sound = static_cast<Sound*>(kit::SoundHandle(impl));
        // The request belongs to the loader from here on and must not be used again. The handle
        // has been stored by then, so the caller's pointer is valid before loading begins.
        kit::QueueLoad(loader, impl, request);
        return FMOD_OK;
    }
    if (mode & FMOD_OPENUSER)
    {
        // Registered first: the read callback may ask the sound for its user data.
        result = OpenUserSound(impl, mode, exinfo);
        if (result != FMOD_OK)
        {
            // Not registered yet, so the sound is freed directly and not through DestroySound,
            // which would remove a slot from the table.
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
        // Sub-sounds are taken out through DestroySound, which also clears their table slots and
        // needs the lock. The container is not in the table yet and is deleted directly.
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
    // Streaming starts once the sound is registered. A failure now has to go through DestroySound,
    // which gives the slot back.
    result = StartStreaming(s, impl);
    if (result != FMOD_OK)
    {
        Mutex::AutoLock lock(s->lock);
        DestroySound(s, impl);
        return result;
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
    // A caller cannot pick a channel by number or reuse one; it has to ask for a free one.
    if (!channel || channelid != FMOD_CHANNEL_FREE)
        return FMOD_ERR_INVALID_PARAM;
    *channel = nullptr;
    // Checked before the lookup, because the slot number in another system's handle could match an
    // unrelated sound in this table.
    if (kit::DecodeHandle(sound).kind != kit::kKindSound || kit::DecodeHandle(sound).system != s->index)
        return FMOD_ERR_INVALID_HANDLE;
    SoundImpl* impl = FindSound(s, sound);
    if (!impl)
        return FMOD_ERR_INVALID_HANDLE;
    // Used up by one call, and reached just for a valid sound handle.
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
    // A stream has a single read position and one pair of held frames, so two channels would take
    // frames from each other. Compressed sounds avoid this with a stream per channel.
    if (impl->stream)
        for (const Voice& other : s->voices)
            if (other.inUse && other.sound == impl)
                return FMOD_ERR_CHANNEL_ALLOC;  // a stream plays on one channel at a time
    if (impl->ring)
    {
        // Not ready until the stream thread filled its first decode buffer.
        const FMOD_RESULT result = PrepareRingPlay(impl);
        // Done before a voice is taken, so there is nothing to undo when the stream is not ready.
        if (result != FMOD_OK)
            return result;
    }
    Voice* voice = kit::StartVoice(s, paused, impl->frequency);
    if (!voice)
        return FMOD_ERR_CHANNEL_ALLOC;  // every channel is taken; none is stolen
    // The output's layout is fixed from init on; the mixer reads this under the same lock.
    impl->downmix = kit::MakeDownmix(impl->layout, s->speakerMode, s->channels);
    voice->sound = impl;
    if (impl->compressed)
    {
        // Gives the channel its own decoding state. If that fails, the voice just taken is freed
        // and the remaining voices are ranked again.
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
    // The loop flags are replaced by the sound's and the rest of the voice's mode is kept. Later
    // changes to the channel's mode do not reach the sound.
    voice->mode = (voice->mode & ~loopBits) | (impl->mode & loopBits);
    if (impl->mode & FMOD_3D)
        voice->mode = (voice->mode & ~FMOD_2D) | FMOD_3D;
    *channel = static_cast<Channel*>(kit::HandleOf(s, voice));
    return FMOD_OK;
}

// ---- Sound -------------------------------------------------------------------------

FMOD_RESULT Sound::release()
{
    // Works in stages that each look the sound up again: finish a pending open, collect the
    // channels, stop them, destroy the sound. In between, callbacks and other threads may run and
    // even release this sound, so no pointer found in one stage is used for destroying in the
    // last.
    SystemImpl* system = nullptr;
    kit::Vector<void*> channels;
    {
        SoundImpl* loading = nullptr;
        {
            // The extra scope ends the guard before ForgetLoad, so this call does not hold the
            // lock while it waits for the open to finish.
            KIT_SOUND();
            system = s;
            loading = sound;
        }
        // An open still running finishes (or is dropped) first.
        ForgetLoad(system, loading);
    }
    {
        KIT_SOUND();
        // Gathers handles, not Voice pointers: a voice may be freed and reused while the others
        // are being stopped. Channels playing a direct sub-sound count as well.
        for (Voice& voice : s->voices)
            if (voice.inUse && voice.sound && (voice.sound == sound || voice.sound->parent == sound))
                channels.push_back(kit::HandleOf(s, &voice));
    }
    // Its channels stop first, each reporting its end here.
    for (void* channel : channels)
        static_cast<Channel*>(channel)->stop();
    Mutex::AutoLock lock(system->lock);
    // An end callback may already have released the sound, in which case there is nothing left to
    // destroy.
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
    // No voice refers to the sound or its sub-sounds any more, and the parent's list no longer
    // holds it, as DestroySound requires.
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
    // Answered before the unit is looked at, so an endless sound reports this length for every
    // unit.
    if (sound->endless)
    {
        *length = 0xFFFFFFFFu;
        return FMOD_OK;
    }
    switch (lengthtype)
    {
        case FMOD_TIMEUNIT_PCM: *length = sound->frames; break;
        // 66150 frames at 44100 Hz give 1500 ms. The product is 64-bit, as 32 bits would overflow
        // after about 4.3 million frames.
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
    // Volume, pan and priority are constants here; just the frequency differs from sound to sound.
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
    // The sign is tested first, since a negative index would turn into a huge size_t.
    if (index < 0 || (size_t)index >= sound->subSounds.size())
        return FMOD_ERR_INVALID_PARAM;
    // A sub-sound of a non-blocking container has its own open state.
    *subsound = static_cast<Sound*>(kit::SoundHandle(sound->subSounds[(size_t)index]));
    return FMOD_OK;
}

namespace
{
// Converts a caller's position to frames, rounding down: 1500 ms at 44100 Hz is frame 66150. Other
// units return false and leave frames unwritten.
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
// The reverse of ToFrames. Both round down, so a round trip through milliseconds can lose frames:
// frame 100 at 44100 Hz gives 2 ms, which converts back to 88.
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
    // Both points are converted and checked before either is stored, so a refused call keeps the
    // old loop.
    if (!ToFrames(sound, loopstart, loopstarttype, &start) || !ToFrames(sound, loopend, loopendtype, &end))
        return FMOD_ERR_INVALID_PARAM;
    // The end is itself played, so for 1000 frames the highest valid end is 999. Equal points make
    // a loop of one frame.
    if (start > end || end >= sound->frames)
        return FMOD_ERR_INVALID_PARAM;
    sound->loopStart = start;
    sound->loopEnd = end;
    // A ring stream is filled ahead by another thread, so the new points have to be passed on to
    // the ring too.
    SetRingLoop(sound);
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype)
{
    KIT_SOUND_READY();
    unsigned value = 0;
    // Start and end may use different units. If the end's unit is refused, the start has already
    // been written.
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
    // The pointers handed out lead straight into the sound's PCM data, so sounds without it cannot
    // be locked.
    if (sound->stream || !sound->data)
        return FMOD_ERR_UNSUPPORTED;
    if (offset >= sound->bytes || length == 0)
        return FMOD_ERR_INVALID_PARAM;
    // After this cut the wrapped second part ends at offset at the latest, so the two parts do not
    // overlap.
    if (length > sound->bytes)
        length = sound->bytes;
    // With 1000 bytes, an offset of 900 and a length of 300, the first part is 100 bytes and the
    // remaining 200 come from the start.
    const unsigned first = sound->bytes - offset < length ? sound->bytes - offset : length;
    *ptr1 = sound->data + offset;
    *len1 = first;
    if (first < length)
    {
        // The rest wraps to the sound's start.
        *ptr2 = sound->data;
        *len2 = length - first;
    }
    // unlock() compares its arguments with these values. There is one record per sound, so a
    // further lock replaces it.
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
    // The caller must pass back exactly what lock() returned. Nothing is copied, since the writes
    // went directly into the sample data.
    if (!sound->locked || ptr1 != sound->lockPtr1 || ptr2 != sound->lockPtr2 || len1 != sound->lockLen1 ||
        len2 != sound->lockLen2)
        return FMOD_ERR_INVALID_PARAM;
    sound->locked = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMemoryInfo(unsigned int, unsigned int, unsigned int* memoryused, void*)
{
    KIT_SOUND_READY();
    // The first two arguments and the last are ignored. The sum below covers the object, its PCM
    // and compressed data and its decode buffer, but not its sub-sounds.
    if (!memoryused)
        return FMOD_ERR_INVALID_PARAM;
    *memoryused = (unsigned)sizeof(SoundImpl) + (sound->data ? sound->bytes : 0) + sound->compressedBytes +
                  (sound->play.decode ? sound->play.decodeFrames * FrameBytes(sound) : 0);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    // Uses the check that lets loading and failed sounds through, because reporting those states
    // is the purpose of this call.
    KIT_SOUND();
    if (openstate)
        *openstate = sound->openState;
    if (percentbuffered)
        *percentbuffered = sound->openState == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = false;
    // Comes after the defaults above so that it can replace them for a stream with a ring. The
    // pointers are passed on as given and may be null.
    RingState(sound, starving, percentbuffered);
    if (diskbusy)
        *diskbusy = false;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMusicNumChannels(int* numchannels)
{
    KIT_SOUND_READY();
    // A negative count marks a sound that is not a module: the caller gets 0 together with the
    // error, while a module with 0 channels succeeds.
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
    // Works while the sound is still loading, so data can be attached right after a non-blocking
    // createSound. The pointer is just stored; the caller keeps ownership.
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

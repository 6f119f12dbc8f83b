// Opening sounds: from files through the file hooks, memory, raw PCM or the
// caller's callbacks, into samples, compressed samples and streams; and the
// loader thread that runs non-blocking opens one after another.

#include "Platform/FMOD/SoundInternal.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace kit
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
    impl->layout = WaveDefaultLayout(impl->channels);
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

/// For a decoder that has filled the room it was given: FMOD_ERR_MEMORY when
/// it has more to give, else the result of asking it.
FMOD_RESULT RefuseMore(Decoder* decoder)
{
    uint8_t probe[256];
    unsigned more = 0;
    const FMOD_RESULT result = decoder->Read(probe, 1, &more);
    return result == FMOD_OK && more > 0 ? FMOD_ERR_MEMORY : result;
}

/// Everything a decoder gives, into the sound's sample buffer, taken through
/// the kit's allocator: a block that cannot be had is FMOD_ERR_MEMORY, never
/// an exception. A sample is held to kMaxDecodedBytes. A decoder whose length
/// bounds what it gives (a tracker module's, from its song) is decoded once
/// into a block of that length, refused before it decodes anything when the
/// length is over the cap, and refused as a decode past the cap is when it
/// gives more than its length; its block is never grown, so a song needs its
/// own size in memory and no more. Other decoders start from their estimate
/// and grow as they pass it, up to the cap.
FMOD_RESULT DecodeSample(SoundImpl* impl, Decoder* decoder)
{
    const size_t frameBytes = decoder->FrameBytes();
    const size_t cap = kMaxDecodedBytes / frameBytes * frameBytes;
    const uint64_t expected = decoder->frames * frameBytes;
    const bool bound = decoder->lengthIsBound;
    if (bound && expected > cap)
        return FMOD_ERR_MEMORY;
    size_t capacity = bound ? (size_t)expected : (size_t)std::min<uint64_t>(expected, 64u << 20);
    if (!bound)
        capacity = std::max(capacity / frameBytes, (size_t)1024) * frameBytes;
    uint8_t* pcm = static_cast<uint8_t*>(Alloc(capacity, FMOD_MEMORY_SAMPLEDATA));
    if (!pcm)
        return FMOD_ERR_MEMORY;
    size_t used = 0;
    FMOD_RESULT result = FMOD_OK;
    for (;;)
    {
        if (used == capacity)
        {
            if (bound || capacity >= cap)
            {
                // Full at its bound or at the cap: a decoder with more to give is refused.
                result = RefuseMore(decoder);
                break;
            }
            // An estimate was short: twice the room, up to the cap.
            const size_t grown = std::min(capacity * 2, cap);
            uint8_t* larger = static_cast<uint8_t*>(Alloc(grown, FMOD_MEMORY_SAMPLEDATA));
            if (!larger)
            {
                result = FMOD_ERR_MEMORY;
                break;
            }
            std::memcpy(larger, pcm, used);
            Free(pcm, FMOD_MEMORY_SAMPLEDATA);
            pcm = larger;
            capacity = grown;
        }
        unsigned got = 0;
        const unsigned frames = (unsigned)std::min<size_t>((capacity - used) / frameBytes, 1u << 20);
        result = decoder->Read(pcm + used, frames, &got);
        if (result != FMOD_OK || got == 0)
            break;
        used += (size_t)got * frameBytes;
    }
    if (result == FMOD_OK && used > 0 && used < capacity)
    {
        // The sample holds exactly its frames when a block of that size can
        // be had beside the larger one; else it keeps the larger one.
        if (uint8_t* exact = static_cast<uint8_t*>(Alloc(used, FMOD_MEMORY_SAMPLEDATA)))
        {
            std::memcpy(exact, pcm, used);
            Free(pcm, FMOD_MEMORY_SAMPLEDATA);
            pcm = exact;
        }
    }
    if (result != FMOD_OK || used == 0)
    {
        Free(pcm, FMOD_MEMORY_SAMPLEDATA);
        pcm = nullptr;
        used = 0;
    }
    if (result != FMOD_OK)
        return result;
    impl->data = pcm;
    impl->bytes = (unsigned)used;
    impl->frames = impl->bytes / (unsigned)frameBytes;
    return FMOD_OK;
}

void TakeFormat(SoundImpl* impl, const Decoder* decoder)
{
    impl->type = decoder->type;
    impl->format = decoder->format;
    impl->channels = decoder->channels;
    impl->layout = decoder->layout.channels == decoder->channels ? decoder->layout : WaveDefaultLayout(decoder->channels);
    impl->bits = BytesPerSample(decoder->format) * 8;
    impl->frequency = (float)decoder->frequency;
    impl->musicChannels = decoder->musicChannels;
    impl->frames = decoder->frames > 0xFFFFFFF0u ? 0xFFFFFFF0u : (unsigned)decoder->frames;
}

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
    if (result == FMOD_OK && stream)
        result = MakeStreamRing(impl);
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

namespace kit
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
        opened->ring = nullptr;
        result = StartStreaming(s, target);
    }
    if (result == FMOD_OK)
    {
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

void QueueLoad(Loader* loader, SoundImpl* sound, OpenRequest* request)
{
    std::lock_guard<std::mutex> guard(loader->mutex);
    loader->queue.push_back(Loader::Job{sound, request});
    loader->wake.notify_all();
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

// The stream thread: one per system, it reads stream files through the file
// hooks (in pieces of the stream buffer size) and decodes them into each
// stream's ring of decodebuffersize frames. The channel playing a stream only
// takes frames from its ring; while the ring is empty it plays silence, except
// on the non-real-time outputs, which wait for the stream thread.

#include "Platform/FMOD/SoundInternal.h"
#include "Runtime/Core/Threads/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace kit
{
namespace
{
const unsigned kMaxSegments = 64;
/// A wait for the stream thread on a non-real-time output gives up after
/// this long (a file hook that never answers must not hang the mixer).
const std::chrono::seconds kStreamWait(30);
}

struct Streamer;

struct StreamRing
{
    // The stream thread's own (only it touches them once streaming starts).
    Decoder* decoder = nullptr;
    uint64_t decodePosition = 0;  // source frame the decoder reads next
    bool wrapNext = false;        // the next frames come after a loop jump

    // Under the streamer's mutex.
    Streamer* streamer = nullptr;
    uint8_t* buffer = nullptr;  // the sound's decode buffer
    unsigned capacity = 0;      // frames
    unsigned frameBytes = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    unsigned readIndex = 0;
    unsigned count = 0;  // frames ready
    /// Runs of consecutive source frames in the ring, oldest first.
    struct Segment
    {
        uint64_t start = 0;
        unsigned frames = 0;
        bool wrap = false;  // starts at the loop start after a loop jump
    };
    Segment segments[kMaxSegments];
    unsigned segmentHead = 0;
    unsigned segmentCount = 0;
    uint64_t generation = 0;  // bumped by every flush: fills in flight are dropped
    bool seekPending = false;
    uint64_t seekTarget = 0;
    bool seekIsWrap = false;
    bool endOfData = false;
    bool failed = false;
    bool filled = false;  // the first buffer after open or seek is in
    bool loop = false;    // the playing channel loops
    unsigned loopStart = 0, loopEnd = 0, frames = 0;

    /// A seek to serve, or room to fill: the whole ring before the first
    /// buffer is in, then from half empty on (fills come in large pieces).
    bool NeedsWork() const
    {
        return seekPending ||
               (!endOfData && !failed && count < capacity && segmentCount < kMaxSegments && (!filled || count <= capacity / 2));
    }
    void Flush(uint64_t target, bool wrap)
    {
        ++generation;
        readIndex = count = 0;
        segmentHead = segmentCount = 0;
        seekPending = true;
        seekTarget = target;
        seekIsWrap = wrap;
        endOfData = failed = filled = false;
    }
};

struct Streamer
{
    SystemImpl* system = nullptr;
    Thread thread;
    std::mutex mutex;
    std::condition_variable wake;  // the stream thread: work or quit
    std::condition_variable done;  // waiters: a fill was committed
    Vector<StreamRing*> rings;
    StreamRing* current = nullptr;  // being filled outside the lock
    unsigned next = 0;              // round robin
    bool quit = false;
    bool hold = false;  // test interface
};

namespace
{
/// What one round of work on a ring does, decided under the lock.
struct Job
{
    uint64_t generation = 0;
    bool seek = false;
    uint64_t seekTarget = 0;
    bool seekIsWrap = false;
    uint8_t* dst = nullptr;
    unsigned room = 0;  // contiguous free frames at dst
    bool loop = false;
    unsigned loopStart = 0, loopEnd = 0, frames = 0;
    // Results.
    unsigned got = 0;
    uint64_t start = 0;
    bool wrap = false;
    bool endOfData = false;
    bool failed = false;
};

Job Plan(StreamRing* ring)
{
    Job job;
    job.generation = ring->generation;
    job.seek = ring->seekPending;
    job.seekTarget = ring->seekTarget;
    job.seekIsWrap = ring->seekIsWrap;
    if (ring->count < ring->capacity && ring->segmentCount < kMaxSegments)
    {
        const unsigned write = (ring->readIndex + ring->count) % ring->capacity;
        job.dst = ring->buffer + (size_t)write * ring->frameBytes;
        job.room = ring->capacity - ring->count;
        if (job.room > ring->capacity - write)
            job.room = ring->capacity - write;
    }
    job.loop = ring->loop;
    job.loopStart = ring->loopStart;
    job.loopEnd = ring->loopEnd;
    job.frames = ring->frames;
    return job;
}

/// Seeks and decodes outside the lock (only the stream thread runs this).
void Run(StreamRing* ring, Job& job)
{
    Decoder* decoder = ring->decoder;
    if (job.seek)
    {
        if (decoder->Seek(job.seekTarget) != FMOD_OK)
        {
            job.failed = true;
            return;
        }
        ring->decodePosition = job.seekTarget;
        ring->wrapNext = job.seekIsWrap;
    }
    if (job.room == 0)
        return;
    const bool loopsBeforeEnd = job.loop && job.loopEnd + 1 < job.frames;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        unsigned want = job.room;
        if (loopsBeforeEnd && ring->decodePosition <= job.loopEnd && job.loopEnd + 1 - ring->decodePosition < want)
            want = (unsigned)(job.loopEnd + 1 - ring->decodePosition);
        unsigned got = 0;
        if (decoder->Read(job.dst, want, &got) != FMOD_OK)
        {
            job.failed = true;
            return;
        }
        if (got > 0)
        {
            job.got = got;
            job.start = ring->decodePosition;
            job.wrap = ring->wrapNext;
            ring->wrapNext = false;
            ring->decodePosition += got;
            if (loopsBeforeEnd && ring->decodePosition == (uint64_t)job.loopEnd + 1)
            {
                // Back to the loop start before the end of the file.
                if (decoder->Seek(job.loopStart) != FMOD_OK)
                    job.endOfData = true;
                ring->decodePosition = job.loopStart;
                ring->wrapNext = true;
            }
            return;
        }
        // The end of the file.
        if (!job.loop || decoder->Seek(job.loopStart) != FMOD_OK)
            break;
        ring->decodePosition = job.loopStart;
        ring->wrapNext = true;
    }
    job.endOfData = true;
}

void Commit(StreamRing* ring, const Job& job)
{
    if (job.generation != ring->generation)
        return;  // flushed meanwhile: a newer seek is pending
    if (job.seek)
        ring->seekPending = false;
    if (job.got > 0)
    {
        const unsigned last = ring->segmentCount ? (ring->segmentHead + ring->segmentCount - 1) % kMaxSegments : 0;
        StreamRing::Segment* tail = ring->segmentCount ? &ring->segments[last] : nullptr;
        if (tail && !job.wrap && tail->start + tail->frames == job.start)
            tail->frames += job.got;
        else
        {
            StreamRing::Segment& segment = ring->segments[(ring->segmentHead + ring->segmentCount) % kMaxSegments];
            segment.start = job.start;
            segment.frames = job.got;
            segment.wrap = job.wrap;
            ++ring->segmentCount;
        }
        ring->count += job.got;
    }
    ring->endOfData = ring->endOfData || job.endOfData;
    // A loop jump that finds nothing to play ends the stream (no endless retry).
    if (job.seek && job.seekIsWrap && job.got == 0 && job.endOfData)
        ring->failed = true;
    ring->failed = ring->failed || job.failed;
    if (ring->count == ring->capacity || ring->segmentCount == kMaxSegments || ring->endOfData || ring->failed)
        ring->filled = true;
}

void* StreamerMain(void* data)
{
    Streamer* streamer = static_cast<Streamer*>(data);
    std::unique_lock<std::mutex> lock(streamer->mutex);
    for (;;)
    {
        StreamRing* ring = nullptr;
        streamer->wake.wait(lock, [&] {
            if (streamer->quit)
                return true;
            if (streamer->hold)
                return false;
            const unsigned n = (unsigned)streamer->rings.size();
            for (unsigned i = 0; i < n; ++i)
            {
                StreamRing* candidate = streamer->rings[(streamer->next + i) % n];
                if (candidate->NeedsWork())
                {
                    ring = candidate;
                    streamer->next = (streamer->next + i + 1) % n;
                    return true;
                }
            }
            return false;
        });
        if (streamer->quit)
            break;
        Job job = Plan(ring);
        streamer->current = ring;
        lock.unlock();
        Run(ring, job);
        lock.lock();
        Commit(ring, job);
        streamer->current = nullptr;
        streamer->done.notify_all();
    }
    return nullptr;
}

StreamRing* RingOf(SoundImpl* sound)
{
    return sound->ring && sound->ring->streamer ? sound->ring : nullptr;
}

/// The system's stream thread, started on first use (graph lock held).
Streamer* StartStreamer(SystemImpl* s)
{
    if (!s->streamer)
    {
        Streamer* streamer = New<Streamer>();
        if (!streamer)
            return nullptr;
        streamer->system = s;
        streamer->thread.SetName("Audio Stream");
        streamer->thread.Run(StreamerMain, streamer);
        s->streamer = streamer;
    }
    return s->streamer;
}

/// Whether the channel may wait for the stream thread: only on the
/// non-real-time outputs, and never while a test holds the thread.
bool MayWait(const SoundImpl* sound, const Streamer* streamer)
{
    return sound->system->config.kind != OutputKind::NoSound && !streamer->hold && !streamer->quit;
}
}

FMOD_RESULT MakeStreamRing(SoundImpl* impl)
{
    StreamRing* ring = New<StreamRing>();
    if (!ring)
        return FMOD_ERR_MEMORY;
    ring->decoder = impl->play.decoder;
    impl->play.decoder = nullptr;
    ring->buffer = impl->play.decode;
    ring->capacity = impl->play.decodeFrames;
    ring->format = ring->decoder->format;
    ring->channels = ring->decoder->channels;
    ring->frameBytes = ring->decoder->FrameBytes();
    ring->loop = (impl->mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    ring->loopStart = impl->loopStart;
    ring->loopEnd = impl->loopEnd;
    ring->frames = impl->frames;
    impl->ring = ring;
    return FMOD_OK;
}

FMOD_RESULT StartStreaming(SystemImpl* s, SoundImpl* sound)
{
    StreamRing* ring = sound->ring;
    if (!ring)
        return FMOD_OK;
    Mutex::AutoLock graph(s->lock);
    if (!StartStreamer(s))
        return FMOD_ERR_MEMORY;
    Streamer* streamer = s->streamer;
    std::lock_guard<std::mutex> guard(streamer->mutex);
    ring->streamer = streamer;
    // The file counts into the sound the caller holds (the loader opens into another record).
    ring->decoder->reader->CountInto(&sound->io);
    ring->loopStart = sound->loopStart;
    ring->loopEnd = sound->loopEnd;
    ring->frames = sound->frames;
    streamer->rings.push_back(ring);
    streamer->wake.notify_all();
    return FMOD_OK;
}

void StopStreaming(SoundImpl* sound)
{
    StreamRing* ring = sound->ring;
    if (!ring)
        return;
    if (Streamer* streamer = ring->streamer)
    {
        std::unique_lock<std::mutex> lock(streamer->mutex);
        for (size_t i = 0; i < streamer->rings.size(); ++i)
            if (streamer->rings[i] == ring)
            {
                streamer->rings.erase(streamer->rings.begin() + (std::ptrdiff_t)i);
                break;
            }
        streamer->next = 0;
        streamer->done.wait(lock, [&] { return streamer->current != ring; });
        ring->streamer = nullptr;
    }
    Delete(ring->decoder);
    Delete(ring);
    sound->ring = nullptr;
}

void StopStreamThread(SystemImpl* s)
{
    Streamer* streamer = nullptr;
    {
        Mutex::AutoLock lock(s->lock);
        streamer = s->streamer;
        s->streamer = nullptr;
    }
    if (!streamer)
        return;
    {
        std::lock_guard<std::mutex> guard(streamer->mutex);
        streamer->quit = true;
        streamer->wake.notify_all();
        streamer->done.notify_all();
    }
    streamer->thread.WaitForExit(false);
    for (StreamRing* ring : streamer->rings)
        ring->streamer = nullptr;
    Delete(streamer);
}

std::unique_lock<std::mutex> LockRing(SoundImpl* sound)
{
    StreamRing* ring = RingOf(sound);
    return ring ? std::unique_lock<std::mutex>(ring->streamer->mutex) : std::unique_lock<std::mutex>();
}

bool PullRingFrame(SoundImpl* sound, StreamState* st, bool loop, float* frame, std::unique_lock<std::mutex>* held)
{
    for (int c = 0; c < sound->channels; ++c)
        frame[c] = 0.0f;
    StreamRing* ring = RingOf(sound);
    if (!ring || st->ended)
        return false;
    Streamer* streamer = ring->streamer;
    std::unique_lock<std::mutex> own;
    if (!held || !held->owns_lock())
        own = std::unique_lock<std::mutex>(streamer->mutex);
    std::unique_lock<std::mutex>& lock = own.owns_lock() ? own : *held;
    if (ring->loop != loop)
    {
        ring->loop = loop;
        streamer->wake.notify_all();
    }
    for (;;)
    {
        if (!ring->seekPending && ring->count > 0)
        {
            StreamRing::Segment& segment = ring->segments[ring->segmentHead];
            if (segment.wrap && !loop)
            {
                // The stream thread looped, but the channel no longer does:
                // on from after the loop end, or the end.
                if (ring->loopEnd + 1 >= ring->frames)
                    break;
                ring->Flush(ring->loopEnd + 1, false);
                streamer->wake.notify_all();
                continue;
            }
            segment.wrap = false;
            for (int c = 0; c < sound->channels && c < ring->channels; ++c)
                frame[c] = SampleAt(ring->format, ring->channels, ring->buffer, ring->readIndex, c);
            st->frame = segment.start + 1;
            ++segment.start;
            if (--segment.frames == 0)
            {
                ring->segmentHead = (ring->segmentHead + 1) % kMaxSegments;
                --ring->segmentCount;
            }
            ring->readIndex = (ring->readIndex + 1) % ring->capacity;
            --ring->count;
            if (ring->count == ring->capacity / 2 || ring->segmentCount == kMaxSegments - 1)
                streamer->wake.notify_all();  // room for the next piece
            return true;
        }
        if (!ring->seekPending && (ring->endOfData || ring->failed))
        {
            if (loop && !ring->failed)
            {
                // Turned to looping after the stream thread reached the end.
                ring->Flush(ring->loopStart, true);
                streamer->wake.notify_all();
                continue;
            }
            break;
        }
        // Starving: silence, unless the output waits for the stream thread.
        if (!MayWait(sound, streamer))
            return true;
        const uint64_t generation = ring->generation;
        const unsigned count = ring->count;
        streamer->wake.notify_all();
        if (!streamer->done.wait_for(lock, kStreamWait, [&] {
                return streamer->quit || streamer->hold || ring->generation != generation || ring->count != count ||
                       (!ring->seekPending && (ring->endOfData || ring->failed));
            }))
            return true;
    }
    st->ended = true;
    return false;
}

bool RingHasFrame(SoundImpl* sound, std::unique_lock<std::mutex>* held)
{
    StreamRing* ring = RingOf(sound);
    if (!ring)
        return true;
    Streamer* streamer = ring->streamer;
    std::unique_lock<std::mutex> own;
    if (!held || !held->owns_lock())
        own = std::unique_lock<std::mutex>(streamer->mutex);
    std::unique_lock<std::mutex>& lock = own.owns_lock() ? own : *held;
    if (!ring->seekPending && ring->count == 0 && !ring->endOfData && !ring->failed && MayWait(sound, streamer))
        streamer->done.wait_for(lock, kStreamWait, [&] {
            return streamer->quit || streamer->hold || ring->count > 0 || ring->endOfData || ring->failed;
        });
    if (ring->seekPending && MayWait(sound, streamer))
        streamer->done.wait_for(lock, kStreamWait, [&] { return streamer->quit || streamer->hold || !ring->seekPending; });
    return !ring->seekPending && (ring->count > 0 || ring->endOfData || ring->failed);
}

FMOD_RESULT SeekRing(SoundImpl* sound, uint64_t frame)
{
    StreamRing* ring = RingOf(sound);
    if (!ring)
        return FMOD_ERR_NOTREADY;
    Streamer* streamer = ring->streamer;
    std::lock_guard<std::mutex> guard(streamer->mutex);
    if (ring->seekPending)
        return FMOD_ERR_NOTREADY;  // the last seek is still being served
    ring->Flush(frame, false);
    streamer->wake.notify_all();
    return FMOD_OK;
}

FMOD_RESULT PrepareRingPlay(SoundImpl* sound)
{
    StreamRing* ring = RingOf(sound);
    if (!ring)
        return FMOD_ERR_NOTREADY;
    Streamer* streamer = ring->streamer;
    std::unique_lock<std::mutex> lock(streamer->mutex);
    if (sound->play.ended)
    {
        // A stream that played to its end starts again.
        ring->Flush(0, false);
        sound->play.decodeValid = sound->play.decodeRead = sound->play.silentFrames = 0;
        sound->play.ended = false;
        sound->play.frame = 0;
        streamer->wake.notify_all();
    }
    if (!ring->filled && MayWait(sound, streamer))
        streamer->done.wait_for(lock, kStreamWait, [&] { return streamer->quit || streamer->hold || ring->filled; });
    return ring->filled ? FMOD_OK : FMOD_ERR_NOTREADY;
}

void SetRingLoop(SoundImpl* sound)
{
    StreamRing* ring = RingOf(sound);
    if (!ring)
        return;
    std::lock_guard<std::mutex> guard(ring->streamer->mutex);
    ring->loopStart = sound->loopStart;
    ring->loopEnd = sound->loopEnd;
}

void RingState(SoundImpl* sound, bool* starving, unsigned* percent)
{
    StreamRing* ring = RingOf(sound);
    if (!ring)
        return;
    std::lock_guard<std::mutex> guard(ring->streamer->mutex);
    if (starving)
        *starving = ring->count == 0 && !ring->endOfData && !ring->failed;
    if (percent)
        *percent = ring->endOfData ? 100 : (unsigned)((uint64_t)ring->count * 100 / ring->capacity);
}

FMOD_RESULT HoldStreams(SystemImpl* s, bool hold)
{
    Mutex::AutoLock graph(s->lock);
    if (!StartStreamer(s))
        return FMOD_ERR_MEMORY;
    std::lock_guard<std::mutex> guard(s->streamer->mutex);
    s->streamer->hold = hold;
    s->streamer->wake.notify_all();
    s->streamer->done.notify_all();
    return FMOD_OK;
}
}

#pragma once

// Reading a sound's bytes (memory, or a file window through the file hooks)
// and decoding them frame by frame: WAV, AIFF, raw PCM, Ogg Vorbis, MPEG
// audio and tracker modules. Samples decode everything at open; streams and
// compressed samples keep a decoder and pull from it while playing.

#include "Platform/FMOD/Downmix.h"
#include "Platform/FMOD/KitInternal.h"

#include <atomic>

namespace kit
{
/// What the file hooks saw for one sound (calls, bytes and the byte range).
/// One thread at a time counts (the opening thread, then the stream thread);
/// any thread may read them.
struct IoCounts
{
    std::atomic<unsigned> opens{0}, closes{0}, reads{0}, seeks{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<unsigned> largestRead{0};
    std::atomic<unsigned> lowest{0xFFFFFFFFu};  // lowest file offset read
    std::atomic<unsigned> highest{0};           // one past the highest file offset read

    IoCounts() = default;
    IoCounts(const IoCounts& other) { *this = other; }
    IoCounts& operator=(const IoCounts& other)
    {
        opens = other.opens.load();
        closes = other.closes.load();
        reads = other.reads.load();
        seeks = other.seeks.load();
        bytes = other.bytes.load();
        largestRead = other.largestRead.load();
        lowest = other.lowest.load();
        highest = other.highest.load();
        return *this;
    }
};

struct FileHooks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
};
/// Plain files, used when no hooks are set.
FileHooks PlainFileHooks();

/// Sequential access with seeks to a run of bytes. Read returns FMOD_OK with
/// fewer bytes than asked at the end; other results are the hooks' failures.
class ByteReader
{
public:
    virtual ~ByteReader() {}
    virtual FMOD_RESULT Read(void* dst, unsigned size, unsigned* got) = 0;
    virtual FMOD_RESULT Seek(unsigned position) = 0;
    unsigned Size() const { return m_Size; }
    unsigned Tell() const { return m_Position; }
    /// Counts from now on into counts (a sound opened in one record and kept in another).
    virtual void CountInto(IoCounts*) {}

protected:
    unsigned m_Size = 0;
    unsigned m_Position = 0;
};

/// Bytes in memory (not owned).
ByteReader* NewMemoryReader(const uint8_t* data, unsigned size);
/// [offset, offset + length) of a file opened through hooks (length 0: to
/// its end), read in pieces of at most pieceBytes through a buffer of that
/// memory type. The result of a failing open is returned (reader null).
FMOD_RESULT OpenFileReader(const FileHooks& hooks, const char* name, unsigned offset, unsigned length, unsigned pieceBytes,
                           FMOD_MEMORY_TYPE bufferType, IoCounts* counts, ByteReader** reader);

int BytesPerSample(FMOD_SOUND_FORMAT format);

class Decoder
{
public:
    virtual ~Decoder();
    /// Up to frames frames in format into dst; *got 0 at the end.
    virtual FMOD_RESULT Read(uint8_t* dst, unsigned frames, unsigned* got) = 0;
    virtual FMOD_RESULT Seek(uint64_t frame) = 0;
    /// Limits the decoder to one sub-sound of a container (0-based).
    virtual FMOD_RESULT SelectSubSound(int) { return FMOD_ERR_INVALID_PARAM; }

    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;  // of the decoded frames
    int channels = 0;
    /// The speaker of each channel; a layout of another channel count stands
    /// for WAV's default order.
    SpeakerLayout layout;
    int frequency = 0;
    uint64_t frames = 0;     // length (an estimate for some compressed files)
    /// Read never gives more than frames: the length bounds the decode.
    bool lengthIsBound = false;
    int musicChannels = -1;  // tracker modules
    int subSounds = 0;       // a container's sub-sounds
    ByteReader* reader = nullptr;  // owned

    unsigned FrameBytes() const { return (unsigned)(channels * BytesPerSample(format)); }
};

/// Probes (or, with a suggested type, demands) a format and opens a decoder
/// over reader, which it then owns (deleted on failure too). Trackers render
/// at outputRate.
FMOD_RESULT OpenDecoder(ByteReader* reader, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, int outputRate, Decoder** out);
}

// Byte readers and decoders of the audio kit. Every byte of a file passes
// through the file hooks in force; decoders only see a ByteReader.

#include "Platform/FMOD/Decoders.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace kit
{
// Formats without a fixed width per sample give 0. OpenRaw uses that 0 to refuse a format before
// anything is divided by the size of a frame.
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

Decoder::~Decoder()
{
    // The decoder owns its reader. Derived destructors run before this one, so ov_clear and
    // mpg123_close still find the reader alive.
    Delete(reader);
}

// ---- readers -------------------------------------------------------------------

namespace
{
class MemoryReader : public ByteReader
{
public:
    // Borrows the bytes: nothing here copies or frees them, so they must outlive the reader.
    MemoryReader(const uint8_t* data, unsigned size) : m_Data(data) { m_Size = size; }
    FMOD_RESULT Read(void* dst, unsigned size, unsigned* got) override
    {
        // The subtraction can't wrap, because Seek refuses positions beyond m_Size and Read
        // advances by no more than what is left. With size 10, position 8 and a request for 4, n
        // is 2; the result is still FMOD_OK, and the short count alone tells of the end.
        const unsigned n = m_Size - m_Position < size ? m_Size - m_Position : size;
        std::memcpy(dst, m_Data + m_Position, n);
        m_Position += n;
        *got = n;
        return FMOD_OK;
    }
    FMOD_RESULT Seek(unsigned position) override
    {
        if (position > m_Size)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        m_Position = position;
        return FMOD_OK;
    }

private:
    const uint8_t* m_Data;
};

// Serves reads from a one-piece buffer that is refilled through the hooks. It shows a window of
// the file: m_Position, m_Size and m_BufferStart count from the window's start, and m_Base is
// added just where an offset in the file is needed.
class FileReader : public ByteReader
{
public:
    ~FileReader() override
    {
        // The failure paths of OpenFileReader rely on this to close the handle. A set of hooks may
        // come without a close.
        if (m_Hooks.close)
        {
            m_Hooks.close(m_Handle, m_UserData);
            if (m_Counts)
                ++m_Counts->closes;
        }
        Free(m_Buffer, m_BufferType);
    }

    FMOD_RESULT Read(void* dst, unsigned size, unsigned* got) override
    {
        uint8_t* out = static_cast<uint8_t*>(dst);
        unsigned done = 0;
        FMOD_RESULT result = FMOD_OK;
        // A request may span several pieces. With pieces of 2048 bytes, a read of 3000 from
        // position 0 of a long file fills once and copies 2048, then fills again and copies 952;
        // the other 1096 bytes wait for the next Read.
        while (done < size && m_Position < m_Size)
        {
            // An empty buffer fails one of these two tests whatever m_Position is, so the first
            // read fills it.
            if (m_Position < m_BufferStart || m_Position >= m_BufferStart + m_BufferValid)
            {
                result = Fill();
                // Bytes copied before an error are still reported through got, next to the error
                // code. An empty fill without an error is the end of the data.
                if (result != FMOD_OK || m_BufferValid == 0)
                    break;
            }
            const unsigned at = m_Position - m_BufferStart;
            unsigned n = m_BufferValid - at;
            if (n > size - done)
                n = size - done;
            std::memcpy(out + done, m_Buffer + at, n);
            done += n;
            m_Position += n;
        }
        *got = done;
        return result;
    }

    FMOD_RESULT Seek(unsigned position) override
    {
        if (position > m_Size)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        // Moves the position only. The hooks' seek is put off until Fill needs it, so jumps inside
        // the buffered piece cost no file access.
        m_Position = position;
        return FMOD_OK;
    }

    void SetSize(unsigned size) { m_Size = size; }
    void CountInto(IoCounts* counts) override { m_Counts = counts; }

    FileHooks m_Hooks;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    unsigned m_Base = 0;
    unsigned m_FilePosition = 0;  // where the hooks' handle stands (window-relative)
    uint8_t* m_Buffer = nullptr;
    // The size of m_Buffer and the most that one call of the read hook is asked for. It is at
    // least 1, or Fill could make no progress.
    unsigned m_Piece = 0;
    unsigned m_BufferStart = 0;
    unsigned m_BufferValid = 0;
    FMOD_MEMORY_TYPE m_BufferType = FMOD_MEMORY_NORMAL;
    IoCounts* m_Counts = nullptr;

private:
    /// Reads the piece holding m_Position.
    FMOD_RESULT Fill()
    {
        // Emptied first, so a seek that fails below leaves no bytes marked as valid.
        m_BufferValid = 0;
        // Reading straight on needs no seek. Hooks without a seek therefore work for a window at
        // offset 0 that is read in order, and fail at the first jump that leaves the buffer.
        if (m_FilePosition != m_Position)
        {
            if (!m_Hooks.seek)
                return FMOD_ERR_FILE_COULDNOTSEEK;
            const FMOD_RESULT result = m_Hooks.seek(m_Handle, m_Base + m_Position, m_UserData);
            if (m_Counts)
                ++m_Counts->seeks;
            if (result != FMOD_OK)
                return result;
            m_FilePosition = m_Position;
        }
        // Never asks beyond the window, even where the file goes on behind it. With m_Size 5000,
        // position 4096 and pieces of 2048, want is 904.
        unsigned want = m_Size - m_Position < m_Piece ? m_Size - m_Position : m_Piece;
        unsigned got = 0;
        FMOD_RESULT result = m_Hooks.read(m_Handle, m_Buffer, want, &got, m_UserData);
        // A hook that reports more than it was asked for must not push m_BufferValid past the end
        // of m_Buffer.
        if (got > want)
            got = want;
        if (m_Counts)
        {
            ++m_Counts->reads;
            m_Counts->bytes += got;
            if (want > m_Counts->largestRead)
                m_Counts->largestRead = want;
            // Lowest and highest are offsets in the file, not in the window. Highest counts the
            // bytes asked for, even if fewer came.
            if (m_Base + m_Position < m_Counts->lowest)
                m_Counts->lowest = m_Base + m_Position;
            if (m_Base + m_Position + want > m_Counts->highest)
                m_Counts->highest = m_Base + m_Position + want;
        }
        m_BufferStart = m_Position;
        m_BufferValid = got;
        m_FilePosition = m_Position + got;
        // Running out of data is not an error to the callers. m_Size shrinks to what really came,
        // which ends the loop in Read and makes Size() agree from then on; a successful read of
        // zero bytes is handled the same way.
        if (result == FMOD_ERR_FILE_EOF)
        {
            // The file is shorter than it said: it ends here.
            m_Size = m_Position + got;
            result = FMOD_OK;
        }
        else if (result == FMOD_OK && got == 0)
            m_Size = m_Position;
        return result;
    }
};

FMOD_RESULT PlainOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return FMOD_ERR_FILE_NOTFOUND;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // Larger files are refused, so each position handed to PlainSeek fits a long, even where that
    // has 32 bits.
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
    // A short count is reported as the end of the file, which Fill turns into a shorter window and
    // FMOD_OK.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT PlainSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), (long)pos, SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}
}

FileHooks PlainFileHooks()
{
    FileHooks hooks;
    hooks.open = PlainOpen;
    hooks.close = PlainClose;
    hooks.read = PlainRead;
    hooks.seek = PlainSeek;
    return hooks;
}

ByteReader* NewMemoryReader(const uint8_t* data, unsigned size)
{
    return New<MemoryReader>(data, size);
}

// Opens a file through the hooks and shows length bytes from offset on, where a length of 0 means
// up to the end. Nothing is read yet. On success the caller owns the reader, and the reader owns
// the handle; on failure *reader stays null.
FMOD_RESULT OpenFileReader(const FileHooks& hooks, const char* name, unsigned offset, unsigned length, unsigned pieceBytes,
                           FMOD_MEMORY_TYPE bufferType, IoCounts* counts, ByteReader** reader)
{
    *reader = nullptr;
    unsigned fileSize = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    FMOD_RESULT result = hooks.open(name, 0, &fileSize, &handle, &userData);
    if (counts)
        ++counts->opens;
    if (result != FMOD_OK)
        return result;
    // The handle is handed over before the buffer is checked. From then on Delete(file) closes it,
    // and only if the reader itself could not be made is the hook called directly, so it is closed
    // once on each path.
    FileReader* file = New<FileReader>();
    if (file)
    {
        file->m_Hooks = hooks;
        file->m_Handle = handle;
        file->m_UserData = userData;
        file->m_Counts = counts;
        file->m_BufferType = bufferType;
        file->m_Piece = pieceBytes ? pieceBytes : 1;
        file->m_Buffer = static_cast<uint8_t*>(Alloc(file->m_Piece, bufferType));
    }
    if (!file || !file->m_Buffer)
    {
        if (file)
            Delete(file);
        else if (hooks.close)
            hooks.close(handle, userData);
        return FMOD_ERR_MEMORY;
    }
    if (offset > fileSize)
    {
        Delete(file);
        return FMOD_ERR_FILE_BAD;
    }
    // For a file of 1000 bytes and an offset of 200, a length of 0 or 5000 gives a window of 800,
    // and a length of 100 gives 100. An offset equal to the file's size gives an empty window.
    unsigned size = fileSize - offset;
    if (length != 0 && length < size)
        size = length;
    file->m_Base = offset;
    file->SetSize(size);
    // The marker can't equal a real position: with an offset of at least 1 the window is smaller
    // than 0xFFFFFFFF bytes. So Fill sees a mismatch and seeks.
    file->m_FilePosition = offset == 0 ? 0 : 0xFFFFFFFFu;  // the first read seeks to the window
    *reader = file;
    return FMOD_OK;
}

// ---- PCM: WAV, AIFF, raw -----------------------------------------------------------

namespace
{
// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The casts
// come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t Le32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t Le16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t)p[3] | (uint32_t)p[2] << 8 | (uint32_t)p[1] << 16 | (uint32_t)p[0] << 24;
}
uint16_t Be16(const uint8_t* p)
{
    return (uint16_t)(p[1] | p[0] << 8);
}

// A short read still returns FMOD_OK, so callers that need the full size must compare got. If the
// seek fails, got is left untouched.
FMOD_RESULT ReadAt(ByteReader* reader, unsigned position, void* dst, unsigned size, unsigned* got)
{
    FMOD_RESULT result = reader->Seek(position);
    if (result != FMOD_OK)
        return result;
    return reader->Read(dst, size, got);
}

/// Stored PCM inside the reader, converted to the kit's form as it is read:
/// little-endian, 8-bit signed.
class PcmDecoder : public Decoder
{
public:
    FMOD_RESULT Read(uint8_t* dst, unsigned count, unsigned* got) override
    {
        *got = 0;
        const unsigned frameBytes = FrameBytes();
        // Can't wrap: Seek clamps m_Frame to frames, and Read advances it by no more than what is
        // left.
        const uint64_t left = frames - m_Frame;
        if (count > left)
            count = (unsigned)left;
        if (count == 0)
            return FMOD_OK;
        unsigned bytes = 0;
        // Seeks on each call instead of trusting where the reader stands. With data at offset 44
        // and frames of 4 bytes, frame 100 is read from 444.
        const FMOD_RESULT result = ReadAt(reader, m_Data + (unsigned)(m_Frame * frameBytes), dst, count * frameBytes, &bytes);
        if (result != FMOD_OK)
            return result;
        // Only whole frames count. If 10 bytes arrive for frames of 4, count is 2, and the next
        // call reads the odd 2 bytes again from the frame's start.
        count = bytes / frameBytes;
        const unsigned samples = count * (unsigned)channels;
        const int width = BytesPerSample(format);
        // Flipping the top bit turns unsigned into signed: silence goes from 0x80 to 0, 0x00
        // becomes -128 and 0xFF becomes 127.
        if (m_Unsigned8)
            for (unsigned i = 0; i < samples; ++i)
                dst[i] = (uint8_t)(dst[i] ^ 0x80);
        // Reverses each sample in place. With 3 bytes the outer two change places and the middle
        // one stays.
        if (m_BigEndian && width > 1)
            for (unsigned i = 0; i < samples; ++i)
            {
                uint8_t* p = dst + (size_t)i * width;
                for (int a = 0, b = width - 1; a < b; ++a, --b)
                {
                    const uint8_t t = p[a];
                    p[a] = p[b];
                    p[b] = t;
                }
            }
        m_Frame += count;
        if (count == 0)
            m_Frame = frames;  // fewer bytes than the header said: the end
        *got = count;
        return FMOD_OK;
    }
    FMOD_RESULT Seek(uint64_t frame) override
    {
        // A seek past the end is no error; the next Read returns zero frames.
        m_Frame = frame < frames ? frame : frames;
        return FMOD_OK;
    }

    unsigned m_Data = 0;  // offset of the first frame
    uint64_t m_Frame = 0;
    bool m_Unsigned8 = false;
    bool m_BigEndian = false;
};

bool IsWav(const uint8_t* head, unsigned size)
{
    // The four bytes between the two names hold a size, which is not checked here.
    return size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}
bool IsAiff(const uint8_t* head, unsigned size)
{
    return size >= 12 && std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "AIFF", 4) == 0;
}
bool IsOgg(const uint8_t* head, unsigned size)
{
    return size >= 4 && std::memcmp(head, "OggS", 4) == 0;
}
// A leading ID3 tag is enough, as the first frame may lie far behind it. Otherwise the header bits
// decide: FF FB 90 passes, while FF F8 fails because its layer bits are 0.
bool IsMpeg(const uint8_t* head, unsigned size)
{
    if (size >= 3 && std::memcmp(head, "ID3", 3) == 0)
        return true;
    // A frame header: sync, a valid layer, bitrate index and sampling rate.
    return size >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0 && (head[2] & 0xF0) != 0xF0 &&
           (head[2] & 0x0C) != 0x0C;
}

/// Ends a chunk walk: the body of the chunk, clamped to the bytes present.
struct Chunk
{
    char id[4];
    unsigned body;
    unsigned size;
};

/// Walks RIFF (little-endian) or IFF (big-endian) chunks after a 12-byte header.
template <class Visit>
FMOD_RESULT WalkChunks(ByteReader* reader, bool bigEndian, Visit visit)
{
    unsigned position = 12;
    const unsigned size = reader->Size();
    // The test for 8 comes first, as size - 8 would wrap for a smaller reader and let the loop
    // run.
    while (size >= 8 && position <= size - 8)
    {
        uint8_t header[8];
        unsigned got = 0;
        FMOD_RESULT result = ReadAt(reader, position, header, 8, &got);
        if (result != FMOD_OK)
            return result;
        // A reader may turn out shorter than its Size() said when the walk began. That ends the
        // walk without an error, and the caller judges by the chunks it has found.
        if (got < 8)
            break;
        const uint32_t chunkSize = bigEndian ? Be32(header + 4) : Le32(header + 4);
        Chunk chunk;
        std::memcpy(chunk.id, header, 4);
        chunk.body = position + 8;
        const unsigned available = size - chunk.body;
        chunk.size = chunkSize < available ? chunkSize : available;
        // Any result of the visitor but FMOD_OK stops the walk and becomes its result.
        result = visit(chunk);
        if (result != FMOD_OK)
            return result;
        // A chunk that reaches or passes the end is the last one. Leaving here also keeps the sum
        // below from overflowing on a huge stated size.
        if (chunkSize >= available)
            break;
        // Chunks start at even offsets, so an odd size is followed by a pad byte that the size
        // leaves out. A chunk at 12 with 17 bytes has its body at 20, and the next chunk starts at
        // 38.
        position = chunk.body + chunkSize + (chunkSize & 1);
    }
    return FMOD_OK;
}

// The walk only collects, and the fields are judged after it, so the order of the two chunks
// doesn't matter. If one of them occurs again, the later one replaces the earlier.
FMOD_RESULT OpenWav(ByteReader* reader, PcmDecoder* out)
{
    uint8_t fmt[40] = {};
    unsigned fmtSize = 0;
    bool hasFmt = false, hasData = false;
    unsigned dataBody = 0, dataSize = 0;
    FMOD_RESULT result = WalkChunks(reader, false, [&](const Chunk& chunk) -> FMOD_RESULT {
        if (std::memcmp(chunk.id, "fmt ", 4) == 0)
        {
            hasFmt = true;
            // Longer format chunks are cut to the buffer. fmtSize then becomes the count that
            // really arrived, so the size tests below also catch a truncated file.
            fmtSize = chunk.size < sizeof(fmt) ? chunk.size : (unsigned)sizeof(fmt);
            unsigned got = 0;
            const FMOD_RESULT r = ReadAt(reader, chunk.body, fmt, fmtSize, &got);
            fmtSize = got;
            return r;
        }
        if (std::memcmp(chunk.id, "data", 4) == 0)
        {
            // A data chunk claiming more than is there keeps what is there.
            hasData = true;
            dataBody = chunk.body;
            dataSize = chunk.size;
        }
        return FMOD_OK;
    });
    if (result != FMOD_OK)
        return result;
    // The fields used below end at byte 16.
    if (!hasFmt || fmtSize < 16 || !hasData)
        return FMOD_ERR_FORMAT;
    unsigned tag = Le16(fmt);
    const int channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    const unsigned blockAlign = Le16(fmt + 12);
    const unsigned bits = Le16(fmt + 14);
    uint32_t channelMask = 0;  // none: the default order
    // The extended form keeps the real tag in its sub-format at byte 24, so 26 bytes must be
    // present before it is read.
    if (tag == 0xFFFE)
    {
        if (fmtSize < 26)
            return FMOD_ERR_FORMAT;
        channelMask = Le32(fmt + 20);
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
    // The order matters: channels and format are known to be valid when their product is compared.
    // Stereo with 24 bits must have a blockAlign of 6; samples padded to 4 bytes, with 8, are
    // refused. Passing this also makes blockAlign a nonzero divisor for the frame count.
    if (format == FMOD_SOUND_FORMAT_NONE || channels < 1 || channels > 8 || rate == 0 || rate > 1000000 ||
        blockAlign != (unsigned)(channels * BytesPerSample(format)))
        return FMOD_ERR_FORMAT;
    out->type = FMOD_SOUND_TYPE_WAV;
    out->format = format;
    out->channels = channels;
    out->layout = channelMask != 0 ? WaveMaskLayout(channelMask, channels) : WaveDefaultLayout(channels);
    out->frequency = (int)rate;
    out->m_Data = dataBody;
    // An incomplete last frame is dropped: 1001 bytes with a blockAlign of 4 give 250 frames.
    out->frames = dataSize / blockAlign;
    // WAV stores 8-bit samples unsigned and wider ones signed.
    out->m_Unsigned8 = format == FMOD_SOUND_FORMAT_PCM8;
    return FMOD_OK;
}

/// The 80-bit IEEE extended sample rate of an AIFF COMM chunk.
double Extended(const uint8_t* p)
{
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | p[2 + i];
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    // Infinity and NaN come out as 0, which OpenAiff's range test then refuses.
    if (exponent == 0x7fff)
        return 0.0;
    // The exponent's bias is 16383, and the mantissa carries its leading 1 as bit 63. For 44100
    // the exponent is 16398 and the mantissa 0xAC44 shifted up by 48, so the scale is 2 to the
    // power of 15 - 63 = -48, which gives 0xAC44 = 44100.
    const double value = std::ldexp((double)mantissa, exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

FMOD_RESULT OpenAiff(ByteReader* reader, PcmDecoder* out)
{
    uint8_t comm[18] = {};
    bool hasComm = false, hasData = false;
    unsigned dataBody = 0, dataSize = 0;
    FMOD_RESULT result = WalkChunks(reader, true, [&](const Chunk& chunk) -> FMOD_RESULT {
        if (std::memcmp(chunk.id, "COMM", 4) == 0 && chunk.size >= 18)
        {
            unsigned got = 0;
            const FMOD_RESULT r = ReadAt(reader, chunk.body, comm, 18, &got);
            hasComm = got == 18;
            return r;
        }
        // The sound chunk starts with two 4-byte fields, offset and block size. Only the offset is
        // used, but both are skipped.
        if (std::memcmp(chunk.id, "SSND", 4) == 0 && chunk.size >= 8)
        {
            uint8_t head[4];
            unsigned got = 0;
            const FMOD_RESULT r = ReadAt(reader, chunk.body, head, 4, &got);
            if (r != FMOD_OK || got < 4)
                return r;
            const uint32_t offset = Be32(head);  // padding before the first frame
            // Checked before the subtraction below, which would wrap for a larger offset. For a
            // chunk of 1008 bytes and an offset of 0, dataSize is 1000.
            if (offset > chunk.size - 8)
                return FMOD_ERR_FORMAT;
            hasData = true;
            dataBody = chunk.body + 8 + offset;
            dataSize = chunk.size - 8 - offset;
        }
        return FMOD_OK;
    });
    if (result != FMOD_OK)
        return result;
    if (!hasComm || !hasData)
        return FMOD_ERR_FORMAT;
    // The field is signed, so 0xFFFF reads as -1 and fails the test for at least one channel.
    const int channels = (int16_t)Be16(comm);
    const uint32_t framesStated = Be32(comm + 2);
    const int bits = (int16_t)Be16(comm + 6);
    const double rate = Extended(comm + 8);
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    switch (bits)
    {
        case 8: format = FMOD_SOUND_FORMAT_PCM8; break;
        case 16: format = FMOD_SOUND_FORMAT_PCM16; break;
        case 24: format = FMOD_SOUND_FORMAT_PCM24; break;
        case 32: format = FMOD_SOUND_FORMAT_PCM32; break;
        default: break;
    }
    if (format == FMOD_SOUND_FORMAT_NONE || channels < 1 || channels > 8 || !(rate >= 1.0 && rate <= 1000000.0))
        return FMOD_ERR_FORMAT;
    out->type = FMOD_SOUND_TYPE_AIFF;
    out->format = format;
    out->channels = channels;
    out->frequency = (int)std::lround(rate);
    out->m_Data = dataBody;
    const uint64_t present = dataSize / (unsigned)(channels * BytesPerSample(format));
    // The smaller count wins, so a header can't promise frames that aren't there. If it states
    // 1000 but 1600 bytes of 16-bit stereo are present, frames is 400.
    out->frames = framesStated < present ? framesStated : present;
    out->m_BigEndian = true;
    return FMOD_OK;
}

FMOD_RESULT OpenRaw(ByteReader* reader, const FMOD_CREATESOUNDEXINFO* exinfo, PcmDecoder* out)
{
    // Raw data has no header, so the caller must describe it. These tests also keep the division
    // by FrameBytes() below from meeting a zero.
    if (!exinfo || exinfo->numchannels < 1 || exinfo->numchannels > 8 || exinfo->defaultfrequency <= 0 ||
        BytesPerSample(exinfo->format) == 0)
        return FMOD_ERR_INVALID_PARAM;
    out->type = FMOD_SOUND_TYPE_RAW;
    out->format = exinfo->format;
    out->channels = exinfo->numchannels;
    out->frequency = exinfo->defaultfrequency;
    // Comes after format and channels, since the size of a frame is asked of out itself. m_Data
    // stays 0: the sound starts at the first byte.
    out->frames = reader->Size() / out->FrameBytes();
    return FMOD_OK;
}

// ---- Ogg Vorbis ----------------------------------------------------------------------

size_t OggRead(void* buffer, size_t size, size_t count, void* source)
{
    ByteReader* reader = static_cast<ByteReader*>(source);
    if (size == 0 || count == 0)
        return 0;
    // Capped so that the cast to unsigned loses nothing. The result counts whole items, as with
    // fread.
    size_t want = size * count;
    if (want > 0x40000000u)
        want = 0x40000000u;
    unsigned got = 0;
    reader->Read(buffer, (unsigned)want, &got);
    return got / size;
}

int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    ByteReader* reader = static_cast<ByteReader*>(source);
    // Worked out in signed 64 bits, so offsets back from the end come out right: with size 1000,
    // SEEK_END and -100 give 900. A target outside the data is refused before the cast to
    // unsigned.
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)reader->Tell() : (ogg_int64_t)reader->Size();
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > (ogg_int64_t)reader->Size())
        return -1;
    return reader->Seek((unsigned)target) == FMOD_OK ? 0 : -1;
}

long OggTell(void* source)
{
    return (long)static_cast<ByteReader*>(source)->Tell();
}

class OggDecoder : public Decoder
{
public:
    ~OggDecoder() override
    {
        // m_File has no initialiser, so it may be cleared only after a successful open.
        if (m_Open)
            ov_clear(&m_File);
    }

    FMOD_RESULT Open()
    {
        // There is no close callback, because the reader belongs to the Decoder and is deleted
        // there.
        ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
        if (ov_open_callbacks(reader, &m_File, nullptr, 0, callbacks) != 0)
            return FMOD_ERR_FORMAT;
        m_Open = true;
        const long streams = ov_streams(&m_File);
        if (streams < 1 || streams > 4096)
            return FMOD_ERR_FORMAT;
        // All links are checked up front, since SelectLink later uses ov_info's answer without
        // testing it.
        for (long i = 0; i < streams; ++i)
        {
            vorbis_info* info = ov_info(&m_File, (int)i);
            if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0 || info->rate > 1000000)
                return FMOD_ERR_FORMAT;
        }
        type = FMOD_SOUND_TYPE_OGGVORBIS;
        format = FMOD_SOUND_FORMAT_PCM16;
        // A single stream is a plain sound and is selected at once. Several chained streams make a
        // container: each link is a subsound, and link -1 yields no frames until SelectSubSound
        // picks one.
        subSounds = streams > 1 ? (int)streams : 0;
        return SelectLink(streams > 1 ? -1 : 0);
    }

    FMOD_RESULT SelectSubSound(int index) override
    {
        if (index < 0 || index >= subSounds)
            return FMOD_ERR_INVALID_PARAM;
        return SelectLink(index);
    }

    FMOD_RESULT Read(uint8_t* dst, unsigned count, unsigned* got) override
    {
        *got = 0;
        if (m_Link < 0)
            return FMOD_OK;  // a container has no frames of its own
        const unsigned frameBytes = FrameBytes();
        unsigned done = 0;
        while (done < count)
        {
            int section = -1;
            // One call asks for at most 65536 bytes, rounded down to whole frames. With 6 channels
            // a frame has 12 bytes, so the limit becomes 65532.
            long want = (long)((count - done) * frameBytes);
            if (want > 65536)
                want = 65536 - 65536 % (long)frameBytes;
            // The arguments 0, 2, 1 ask for little-endian, 2 bytes per sample, signed. ov_read may
            // return fewer bytes than wanted, hence the loop.
            const long n = ov_read(&m_File, reinterpret_cast<char*>(dst + (size_t)done * frameBytes), (int)want, 0, 2, 1, &section);
            // A gap in the data; decoding goes on behind it.
            if (n == OV_HOLE)
                continue;
            if (n < 0)
                return done > 0 || m_Frame > 0 ? FMOD_OK : FMOD_ERR_FORMAT;  // damage ends the sound
            // Another section means that decoding has run into the next link. Those frames lie in
            // dst but are not added to done, so the subsound ends at its own last frame.
            if (n == 0 || section != m_Link)
                break;
            done += (unsigned)n / frameBytes;
        }
        m_Frame += done;
        *got = done;
        return FMOD_OK;
    }

    FMOD_RESULT Seek(uint64_t frame) override
    {
        if (m_Link < 0)
            return FMOD_OK;
        // vorbisfile counts frames over the whole chain, callers within one link. If link 0 has
        // 1000 frames, frame 20 of link 1 is at 1020.
        if (ov_pcm_seek(&m_File, (ogg_int64_t)(m_LinkStart + frame)) != 0)
            return FMOD_ERR_FILE_COULDNOTSEEK;
        m_Frame = frame;
        return FMOD_OK;
    }

private:
    FMOD_RESULT SelectLink(int link)
    {
        m_Link = link;
        // A container shows the channels and rate of its first link.
        vorbis_info* info = ov_info(&m_File, link < 0 ? 0 : link);
        channels = info->channels;
        layout = VorbisLayout(channels);
        frequency = (int)info->rate;
        if (link < 0)
        {
            frames = 0;
            return FMOD_OK;
        }
        m_LinkStart = 0;
        for (int i = 0; i < link; ++i)
        {
            const ogg_int64_t n = ov_pcm_total(&m_File, i);
            // ov_pcm_total gives a negative value when it can't tell the length; that counts as 0.
            m_LinkStart += n > 0 ? (uint64_t)n : 0;
        }
        const ogg_int64_t total = ov_pcm_total(&m_File, link);
        frames = total > 0 ? (uint64_t)total : 0;
        // Picking a link must also move the decoder to its start. Only link 0 of an unseekable
        // stream is exempt: ov_pcm_seek would fail there, and a newly opened stream already stands
        // at its start.
        if (link > 0 || ov_seekable(&m_File))
            return Seek(0);
        return FMOD_OK;
    }

    OggVorbis_File m_File;
    bool m_Open = false;
    int m_Link = 0;
    uint64_t m_LinkStart = 0;
    uint64_t m_Frame = 0;
};

// ---- MPEG audio ----------------------------------------------------------------------

mpg123_ssize_t MpegRead(void* source, void* buffer, size_t size)
{
    unsigned got = 0;
    if (size > 0x40000000u)
        size = 0x40000000u;
    // mpg123 takes -1 as a read error and 0 as the end of the data.
    if (static_cast<ByteReader*>(source)->Read(buffer, (unsigned)size, &got) != FMOD_OK)
        return -1;
    return (mpg123_ssize_t)got;
}

off_t MpegSeek(void* source, off_t offset, int whence)
{
    ByteReader* reader = static_cast<ByteReader*>(source);
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (off_t)reader->Tell() : (off_t)reader->Size();
    const off_t target = base + offset;
    if (target < 0 || target > (off_t)reader->Size() || reader->Seek((unsigned)target) != FMOD_OK)
        return -1;
    // Like lseek, this returns the new position, not 0.
    return target;
}

class MpegDecoder : public Decoder
{
public:
    ~MpegDecoder() override
    {
        if (m_Handle)
        {
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    FMOD_RESULT Open(bool accurate)
    {
        static std::once_flag once;
        // The library is set up once for the process, even if several threads open their first
        // sound together.
        std::call_once(once, [] { mpg123_init(); });
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return FMOD_ERR_MEMORY;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_param(m_Handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
        // Clears the accepted formats, then allows 16-bit mono and stereo at each rate the library
        // knows. With resampling off, the output keeps the file's own rate.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(m_Handle, MpegRead, MpegSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, reader) != MPG123_OK)
            return FMOD_ERR_FORMAT;
        long rate = 0;
        int channelCount = 0, encoding = 0;
        if (mpg123_getformat(m_Handle, &rate, &channelCount, &encoding) != MPG123_OK || rate <= 0 || channelCount < 1 ||
            channelCount > 2)
            return FMOD_ERR_FORMAT;
        // Later frames keep this format.
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, channelCount, MPG123_ENC_SIGNED_16);
        // The scan goes through the whole stream to get its exact length. Without it,
        // mpg123_length may only be an estimate.
        if (accurate)
            mpg123_scan(m_Handle);
        type = FMOD_SOUND_TYPE_MPEG;
        format = FMOD_SOUND_FORMAT_PCM16;
        channels = channelCount;
        frequency = (int)rate;
        const off_t length = mpg123_length(m_Handle);
        frames = length > 0 ? (uint64_t)length : 0;
        return FMOD_OK;
    }

    FMOD_RESULT Read(uint8_t* dst, unsigned count, unsigned* got) override
    {
        *got = 0;
        const unsigned frameBytes = FrameBytes();
        size_t done = 0;
        while (done < (size_t)count * frameBytes)
        {
            size_t n = 0;
            const int result = mpg123_read(m_Handle, dst + done, (size_t)count * frameBytes - done, &n);
            done += n;
            // Bytes can arrive together with the final status, so n is added before this test. A
            // change of format is no reason to stop, even if it brings no bytes.
            if (result == MPG123_DONE || (result != MPG123_OK && result != MPG123_NEW_FORMAT))
                break;
            // Success without data would otherwise repeat forever.
            if (n == 0 && result == MPG123_OK)
                break;
        }
        *got = (unsigned)(done / frameBytes);
        return FMOD_OK;
    }

    FMOD_RESULT Seek(uint64_t frame) override
    {
        // mpg123 counts samples per channel, which are the kit's frames.
        return mpg123_seek(m_Handle, (off_t)frame, SEEK_SET) >= 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
    }

private:
    mpg123_handle* m_Handle = nullptr;
};

// ---- tracker modules -------------------------------------------------------------------

const unsigned kMaxModuleBytes = 64u << 20;

// MOD is the answer when no other signature fits, not a positive match. TrackerDecoder::Open has
// libxmp test the bytes afterwards.
FMOD_SOUND_TYPE TrackerType(const uint8_t* head, unsigned size)
{
    if (size >= 4 && std::memcmp(head, "IMPM", 4) == 0)
        return FMOD_SOUND_TYPE_IT;
    if (size >= 48 && std::memcmp(head + 44, "SCRM", 4) == 0)
        return FMOD_SOUND_TYPE_S3M;
    if (size >= 17 && std::memcmp(head, "Extended Module: ", 17) == 0)
        return FMOD_SOUND_TYPE_XM;
    return FMOD_SOUND_TYPE_MOD;
}

class TrackerDecoder : public Decoder
{
public:
    ~TrackerDecoder() override
    {
        // Undoes Open in reverse: player, module, context. The flags tell how far Open got, as it
        // may fail between any two of these steps.
        if (m_Context)
        {
            if (m_Playing)
                xmp_end_player(m_Context);
            if (m_Loaded)
                xmp_release_module(m_Context);
            xmp_free_context(m_Context);
        }
        Free(m_Bytes, FMOD_MEMORY_NORMAL);
    }

    /// The whole module is read into memory (libxmp loads from there).
    FMOD_RESULT Open(FMOD_SOUND_TYPE demanded, int outputRate)
    {
        const unsigned size = reader->Size();
        // Checked before the allocation, so a stated size can't demand more than 64 MiB.
        if (size < 64 || size > kMaxModuleBytes)
            return FMOD_ERR_FORMAT;
        m_Bytes = static_cast<uint8_t*>(Alloc(size, FMOD_MEMORY_NORMAL));
        if (!m_Bytes)
            return FMOD_ERR_MEMORY;
        unsigned got = 0;
        FMOD_RESULT result = ReadAt(reader, 0, m_Bytes, size, &got);
        if (result != FMOD_OK)
            return result;
        if (got != size)
            return FMOD_ERR_FILE_BAD;
        const FMOD_SOUND_TYPE found = TrackerType(m_Bytes, size);
        // A demanded type must match what the bytes show; it doesn't override them.
        if (demanded != FMOD_SOUND_TYPE_UNKNOWN && demanded != found)
            return FMOD_ERR_FORMAT;
        if (xmp_test_module_from_memory(m_Bytes, (long)size, nullptr) != 0)
            return FMOD_ERR_FORMAT;
        m_Context = xmp_create_context();
        if (!m_Context)
            return FMOD_ERR_MEMORY;
        if (xmp_load_module_from_memory(m_Context, m_Bytes, (long)size) != 0)
            return FMOD_ERR_FORMAT;
        m_Loaded = true;
        if (outputRate < 8000 || outputRate > 48000)
            outputRate = outputRate < 8000 ? 8000 : 48000;  // libxmp's range
        if (xmp_start_player(m_Context, outputRate, 0) != 0)
            return FMOD_ERR_FORMAT;
        m_Playing = true;
        xmp_module_info info;
        xmp_get_module_info(m_Context, &info);
        xmp_frame_info frame;
        xmp_get_frame_info(m_Context, &frame);
        type = found;
        format = FMOD_SOUND_FORMAT_PCM16;
        channels = 2;
        // The clamped rate, which the player really uses: a request for 96000 ends up as 48000.
        // The frame count below is worked out from it too.
        frequency = outputRate;
        musicChannels = info.mod ? info.mod->chn : 0;
        // The song's length as libxmp's scan of its orders, rows, speeds and
        // tempos finds it, before anything is rendered: Read renders no
        // further, so a sample's size is known (and bounded) from it.
        frames = frame.total_time > 0 ? (uint64_t)frame.total_time * (uint64_t)outputRate / 1000 : 0;
        // total_time is in milliseconds, so 2500 at a rate of 48000 gives 120000 frames.
        lengthIsBound = true;
        // Loaded: the bytes are no longer needed.
        Free(m_Bytes, FMOD_MEMORY_NORMAL);
        m_Bytes = nullptr;
        return FMOD_OK;
    }

    FMOD_RESULT Read(uint8_t* dst, unsigned count, unsigned* got) override
    {
        *got = 0;
        const uint64_t left = frames > m_Frame ? frames - m_Frame : 0;
        if (count > left)
            count = (unsigned)left;
        if (count == 0)
            return FMOD_OK;
        // A frame is 4 bytes, two channels of 16 bits. The last argument stops the module after
        // one pass instead of letting it loop; a nonzero result is taken as the end, and m_Frame
        // jumps there so that later reads return nothing.
        if (xmp_play_buffer(m_Context, dst, (int)(count * 4), 1) != 0)
        {
            m_Frame = frames;
            return FMOD_OK;
        }
        m_Frame += count;
        *got = count;
        return FMOD_OK;
    }

    FMOD_RESULT Seek(uint64_t frame) override
    {
        xmp_restart_module(m_Context);
        // libxmp seeks in milliseconds: frame 96000 at 48000 becomes 2000. The product is taken in
        // 64 bits, since frame * 1000 soon outgrows 32.
        xmp_seek_time(m_Context, (int)(frame * 1000 / (uint64_t)frequency));
        m_Frame = frame < frames ? frame : frames;
        return FMOD_OK;
    }

private:
    xmp_context m_Context = nullptr;
    bool m_Loaded = false;
    bool m_Playing = false;
    uint8_t* m_Bytes = nullptr;  // the module's file while it loads
    uint64_t m_Frame = 0;
};

bool IsTrackerType(FMOD_SOUND_TYPE type)
{
    return type == FMOD_SOUND_TYPE_IT || type == FMOD_SOUND_TYPE_MOD || type == FMOD_SOUND_TYPE_S3M || type == FMOD_SOUND_TYPE_XM;
}

template <class T>
FMOD_RESULT Keep(T* decoder, FMOD_RESULT result, Decoder** out)
{
    // Deleting the decoder also deletes the reader it was given, so callers must not delete the
    // reader again.
    if (result != FMOD_OK)
    {
        Delete(decoder);
        return result;
    }
    *out = decoder;
    return FMOD_OK;
}
}

// Takes over the reader whatever happens: on success the decoder in *out owns it, on failure it
// has been deleted. The caller must not touch it after an error.
FMOD_RESULT OpenDecoder(ByteReader* reader, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo, int outputRate, Decoder** out)
{
    *out = nullptr;
    const FMOD_SOUND_TYPE suggested = exinfo ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    if (suggested == FMOD_SOUND_TYPE_FSB)
    {
        Delete(reader);
        return FMOD_ERR_FORMAT;
    }
    // Fewer than 64 bytes is fine here; the signature tests check size themselves.
    uint8_t head[64] = {};
    unsigned size = 0;
    FMOD_RESULT result = ReadAt(reader, 0, head, sizeof(head), &size);
    if (result != FMOD_OK)
    {
        Delete(reader);
        return result;
    }
    // The Ogg and MPEG libraries start reading where the reader stands, so the bytes just looked
    // at must be given back.
    result = reader->Seek(0);
    if (result != FMOD_OK)
    {
        Delete(reader);
        return result;
    }
    // Signatures pick the decoder only if no type was suggested. A suggested type goes straight to
    // its own branch, and a signature that doesn't match is then an error, not a reason to try the
    // others.
    const bool any = suggested == FMOD_SOUND_TYPE_UNKNOWN;
    // Tested first, so raw data that happens to begin like a known format is still read as raw.
    if ((mode & FMOD_OPENRAW) || suggested == FMOD_SOUND_TYPE_RAW)
    {
        PcmDecoder* pcm = New<PcmDecoder>();
        // No decoder holds the reader yet, so it is deleted by hand. Once pcm->reader is set, Keep
        // takes care of both.
        if (!pcm)
            return Delete(reader), FMOD_ERR_MEMORY;
        pcm->reader = reader;
        return Keep(pcm, OpenRaw(reader, exinfo, pcm), out);
    }
    if ((any && IsWav(head, size)) || suggested == FMOD_SOUND_TYPE_WAV)
    {
        PcmDecoder* pcm = New<PcmDecoder>();
        if (!pcm)
            return Delete(reader), FMOD_ERR_MEMORY;
        pcm->reader = reader;
        return Keep(pcm, IsWav(head, size) ? OpenWav(reader, pcm) : FMOD_ERR_FORMAT, out);
    }
    if ((any && IsOgg(head, size)) || suggested == FMOD_SOUND_TYPE_OGGVORBIS)
    {
        OggDecoder* ogg = New<OggDecoder>();
        if (!ogg)
            return Delete(reader), FMOD_ERR_MEMORY;
        ogg->reader = reader;
        return Keep(ogg, IsOgg(head, size) ? ogg->Open() : FMOD_ERR_FORMAT, out);
    }
    if ((any && IsMpeg(head, size)) || suggested == FMOD_SOUND_TYPE_MPEG)
    {
        MpegDecoder* mpeg = New<MpegDecoder>();
        if (!mpeg)
            return Delete(reader), FMOD_ERR_MEMORY;
        mpeg->reader = reader;
        return Keep(mpeg, IsMpeg(head, size) ? mpeg->Open((mode & FMOD_ACCURATETIME) != 0) : FMOD_ERR_FORMAT, out);
    }
    if ((any && IsAiff(head, size)) || suggested == FMOD_SOUND_TYPE_AIFF)
    {
        PcmDecoder* pcm = New<PcmDecoder>();
        if (!pcm)
            return Delete(reader), FMOD_ERR_MEMORY;
        pcm->reader = reader;
        return Keep(pcm, IsAiff(head, size) ? OpenAiff(reader, pcm) : FMOD_ERR_FORMAT, out);
    }
    // Comes last because a MOD has no signature that these tests know: data that nothing else
    // claimed ends here, and Open refuses it if libxmp doesn't recognise it.
    if (any || IsTrackerType(suggested))
    {
        TrackerDecoder* tracker = New<TrackerDecoder>();
        if (!tracker)
            return Delete(reader), FMOD_ERR_MEMORY;
        tracker->reader = reader;
        return Keep(tracker, tracker->Open(suggested, outputRate), out);
    }
    Delete(reader);
    return FMOD_ERR_FORMAT;  // a demanded type the kit does not decode
}
}

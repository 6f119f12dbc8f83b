// Ogg Vorbis decoding through libvorbisfile, over bytes already read through
// the kit's file access: the whole file becomes interleaved PCM16.

#include "Platform/FMOD/OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace kit
{
namespace
{
struct MemoryStream
{
    // Borrowed bytes: the caller's buffer has to outlive the decode.
    const uint8_t* data;
    size_t size;
    // Stays within 0..size, so the subtraction in StreamRead cannot wrap.
    size_t position;
};

size_t StreamRead(void* buffer, size_t size, size_t count, void* source)
{
    MemoryStream* stream = static_cast<MemoryStream*>(source);
    if (size == 0)
        return 0;
    const size_t left = stream->size - stream->position;
    // Only whole items are handed out, as with fread: with 10 bytes left and items of 4, two items
    // (8 bytes) are copied and the position moves by 8.
    size_t items = count < left / size ? count : left / size;
    std::memcpy(buffer, stream->data + stream->position, items * size);
    stream->position += items * size;
    return items;
}

int StreamSeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryStream* stream = static_cast<MemoryStream*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (ogg_int64_t)stream->position : (ogg_int64_t)stream->size;
    const ogg_int64_t target = base + offset;
    // Landing exactly on size is allowed, since vorbisfile seeks to the end to learn the length.
    if (target < 0 || target > (ogg_int64_t)stream->size)
        return -1;
    stream->position = (size_t)target;
    return 0;
}

long StreamTell(void* source)
{
    return (long)static_cast<MemoryStream*>(source)->position;
}
}

bool IsOgg(const uint8_t* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

// Sections are numbered from 0 and index out.links directly, so out must arrive empty. After a
// failure it may still hold links and partial PCM.
FMOD_RESULT DecodeOgg(const uint8_t* data, size_t size, OggPcm& out)
{
    if (!IsOgg(data, size))
        return FMOD_ERR_FORMAT;
    MemoryStream stream{data, size, 0};
    // With no close callback, ov_clear leaves the caller's bytes alone.
    ov_callbacks callbacks{StreamRead, StreamSeek, nullptr, StreamTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0)
        return FMOD_ERR_FORMAT;
    FMOD_RESULT result = FMOD_OK;
    const long streams = ov_streams(&file);
    if (streams < 1 || streams > 4096)
        result = FMOD_ERR_FORMAT;
    // Links are made up front, one per logical bitstream, because channels and rate may differ
    // between them.
    for (long i = 0; result == FMOD_OK && i < streams; ++i)
    {
        vorbis_info* info = ov_info(&file, (int)i);
        if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0)
            result = FMOD_ERR_FORMAT;
        else
        {
            OggLink link;
            link.channels = info->channels;
            link.frequency = (int)info->rate;
            out.links.push_back(std::move(link));
        }
    }
    // At 44100 Hz stereo (176400 bytes a second) this is about 101 minutes.
    const size_t limit = (size_t)1 << 30;  // bytes of PCM a file may decode to
    size_t total = 0;
    char buffer[16384];
    int section = 0;
    while (result == FMOD_OK)
    {
        // Asks for little-endian, 2-byte, signed samples; section receives the index of the
        // bitstream they came from.
        const long got = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &section);
        // A hole is a gap in the data, and decoding resumes after it.
        if (got == OV_HOLE)
            continue;
        if (got < 0)
        {
            // Keep what decoded before the damage.
            if (total == 0)
                result = FMOD_ERR_FORMAT;
            break;
        }
        if (got == 0)
            break;
        if (section < 0 || (size_t)section >= out.links.size() || total + (size_t)got > limit)
        {
            result = FMOD_ERR_FORMAT;
            break;
        }
        total += (size_t)got;
        Vector<uint8_t>& pcm = out.links[(size_t)section].pcm;
        pcm.insert(pcm.end(), buffer, buffer + got);
    }
    // Cuts each link to whole frames: 10 bytes of stereo become 8. Channels were checked to be at
    // least 1, so the remainder never divides by zero.
    for (OggLink& link : out.links)
    {
        const size_t frameBytes = (size_t)link.channels * 2;
        link.pcm.resize(link.pcm.size() - link.pcm.size() % frameBytes);
    }
    ov_clear(&file);
    return result;
}
}

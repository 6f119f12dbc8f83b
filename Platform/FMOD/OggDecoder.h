#pragma once

// Ogg Vorbis decoding of a whole file held in memory.

#include "Platform/FMOD/KitInternal.h"

namespace kit
{
struct OggLink
{
    int channels = 0;
    int frequency = 0;
    Vector<uint8_t> pcm;  // interleaved PCM16
};

/// One entry per logical bitstream (several in a chained file).
struct OggPcm
{
    Vector<OggLink> links;
};

bool IsOgg(const uint8_t* data, size_t size);
/// FMOD_ERR_FORMAT when the bytes are not (or not enough of) an Ogg Vorbis file.
FMOD_RESULT DecodeOgg(const uint8_t* data, size_t size, OggPcm& out);
}

#pragma once

// Ogg Vorbis decoding of a whole file held in memory.

#include "Platform/FMOD/KitInternal.h"

namespace kit
{
struct OggPcm
{
    int channels = 0;
    int frequency = 0;
    int streams = 0;  // logical bitstreams of a chained file
    Vector<uint8_t> pcm;  // interleaved PCM16
};

bool IsOgg(const uint8_t* data, size_t size);
/// FMOD_ERR_FORMAT when the bytes are not (or not enough of) an Ogg Vorbis file.
FMOD_RESULT DecodeOgg(const uint8_t* data, size_t size, OggPcm& out);
}

#pragma once

// The compiled GPU program record of a shader's program blob: one keyword
// variant of one stage for one graphics API. Little-endian 32-bit words;
// strings are a length word, the bytes and pad bytes up to 4-byte alignment.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Lumora
{
struct ParserSubProgram;
}

enum { kGpuProgramBlobMagic = 201509030 };

/// The program type of the record in [begin, end); 0 when it has no magic or type word.
ShaderGpuProgramType GetGpuProgramTypeFromData(const uint8_t* begin, const uint8_t* end);

/// Reads the whole record into a new parsed sub-program (the caller deletes it
/// with Lumora::DeleteParserRecord), or null when the record is malformed.
/// Nothing outside [begin, end) is read.
Lumora::ParserSubProgram* LoadGpuProgramFromData(const uint8_t* begin, const uint8_t* end);

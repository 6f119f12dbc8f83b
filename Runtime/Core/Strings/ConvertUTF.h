#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

// UTF-8 to and from UTF-16 conversion. Characters above U+FFFF become one U+FFFD each;
// every character writes exactly one unit, so a buffer of one unit per source
// byte is always enough.

typedef uint8_t UTF8;
typedef uint16_t UTF16;

enum ConversionResult
{
    conversionOK = 0,    // all converted
    sourceExhausted = 1, // the source ends inside a sequence
    targetExhausted = 2, // no room for the next character
    sourceIllegal = 3    // an illegal sequence
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion
};

/// Converts from *sourceStart up to sourceEnd into *targetStart, advancing both
/// past what was converted. targetEnd may be null (the caller gives one unit per byte).
ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags flags);

/// Converts length bytes into output (room for at least length units) and sets
/// newLength to the units written. False, with newLength 0, for bytes that are
/// not valid UTF-8; a source cut inside a sequence converts what comes before it.
bool ConvertUTF8toUTF16(const char* source, int length, UTF16* output, int& newLength);

/// The same into an array first resized to length units, then to the units written.
bool ConvertUTF8toUTF16(const char* source, int length, dynamic_array<UTF16>& output);
/// The same for the bytes of a string.
bool ConvertUTF8toUTF16(const std::string& source, dynamic_array<UTF16>& output);

/// Converts from *sourceStart up to sourceEnd into *targetStart, never writing
/// at or past targetEnd; advances both past what was converted. A surrogate
/// pair becomes one four-byte sequence; in lenient mode an unpaired surrogate is
/// written on its own as three bytes, in strict mode it stops with sourceIllegal
/// (except a high surrogate that is the last unit, written in both modes).
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags);

// UTF-16 to UTF-8 wrappers: lenient, true unless the source is illegal (then
// the output length is 0). A negative length converts nothing; a length whose
// output (4 bytes per unit) cannot be counted in 32 bits gives false, length 0.

/// Into output with room for 4 x length bytes; newLength is the bytes written.
bool ConvertUTF16toUTF8(const UTF16* source, int length, char* output, int& newLength);
/// Into a string first resized to 4 x length bytes, then to the bytes written.
bool ConvertUTF16toUTF8(const UTF16* source, int length, std::string& output);
/// The same for the units of an array.
bool ConvertUTF16toUTF8(const dynamic_array<UTF16>& source, std::string& output);

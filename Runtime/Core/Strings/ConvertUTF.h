#pragma once

#include <cstdint>

// UTF-8 to UTF-16 conversion. Characters above U+FFFF become one U+FFFD each;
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

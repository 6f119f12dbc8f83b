#include "Runtime/Core/Strings/ConvertUTF.h"

namespace
{
// Continuation bytes that follow each lead byte.
const char trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// Subtracted after accumulating a sequence of 1 to 6 bytes.
const uint32_t offsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

const UTF16 kReplacementCharacter = 0xFFFD;

// Whether the length bytes at source form one well-formed sequence.
bool IsLegalUTF8(const UTF8* source, int length)
{
    UTF8 a;
    const UTF8* p = source + length;
    switch (length)
    {
        default:
            return false;
        case 4:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 3:
            if ((a = *--p) < 0x80 || a > 0xBF)
                return false;
            // fall through
        case 2:
            if ((a = *--p) > 0xBF)
                return false;
            switch (*source)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: if (a < 0x80) return false;
            }
            // fall through
        case 1:
            if (*source >= 0x80 && *source < 0xC2)
                return false;
    }
    return *source <= 0xF4;
}
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                    UTF16* targetEnd, ConversionFlags /*flags*/)
{
    ConversionResult result = conversionOK;
    const UTF8* source = *sourceStart;
    UTF16* target = *targetStart;
    while (source < sourceEnd)
    {
        const int extra = trailingBytesForUTF8[*source];
        if (extra >= sourceEnd - source)
        {
            result = sourceExhausted;
            break;
        }
        if (extra > 3 || !IsLegalUTF8(source, extra + 1))
        {
            result = sourceIllegal;
            break;
        }
        if (targetEnd != nullptr && target >= targetEnd)
        {
            result = targetExhausted;
            break;
        }

        uint32_t ch = 0;
        switch (extra)
        {
            case 3: ch += *source++; ch <<= 6; // fall through
            case 2: ch += *source++; ch <<= 6; // fall through
            case 1: ch += *source++; ch <<= 6; // fall through
            case 0: ch += *source++;
        }
        ch -= offsetsFromUTF8[extra];

        // Well-formed sequences hold no surrogates and nothing above U+10FFFF;
        // characters beyond the basic plane become one replacement unit.
        *target++ = ch < 0x10000 ? static_cast<UTF16>(ch) : kReplacementCharacter;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toUTF16(const char* source, int length, UTF16* output, int& newLength)
{
    const UTF8* start = reinterpret_cast<const UTF8*>(source);
    UTF16* target = output;
    const ConversionResult result =
        length > 0 ? ConvertUTF8toUTF16(&start, start + length, &target, output + length, lenientConversion)
                   : conversionOK;
    if (result == sourceIllegal)
    {
        newLength = 0;
        return false;
    }
    newLength = static_cast<int>(target - output);
    return true;
}

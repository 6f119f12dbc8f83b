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

// Lead-byte mark for an output of 0 to 6 bytes.
const UTF8 firstByteMark[7] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

const UTF16 kReplacementCharacter = 0xFFFD;
const uint32_t kHighSurrogateStart = 0xD800;
const uint32_t kHighSurrogateEnd = 0xDBFF;
const uint32_t kLowSurrogateStart = 0xDC00;
const uint32_t kLowSurrogateEnd = 0xDFFF;

// The largest unit count whose UTF-8 output (4 bytes per unit) fits an int.
const int64_t kMaxUTF16UnitsForInt = INT32_MAX / 4;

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
                case 0xED: if (a < 0x80 || a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a < 0x80 || a > 0x8F) return false; break;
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

bool ConvertUTF8toUTF16(const char* source, int length, dynamic_array<UTF16>& output)
{
    if (length <= 0)
    {
        output.resize_uninitialized(0);
        return true;
    }
    output.resize_uninitialized(static_cast<size_t>(length));
    const UTF8* start = reinterpret_cast<const UTF8*>(source);
    UTF16* target = output.data();
    const ConversionResult result =
        ConvertUTF8toUTF16(&start, start + length, &target, output.data() + length, lenientConversion);
    if (result == sourceIllegal)
    {
        output.resize_uninitialized(0);
        return false;
    }
    output.resize_uninitialized(static_cast<size_t>(target - output.data()));
    return true;
}

bool ConvertUTF8toUTF16(const std::string& source, dynamic_array<UTF16>& output)
{
    if (source.size() > static_cast<size_t>(INT32_MAX))
    {
        output.resize_uninitialized(0);
        return false;
    }
    return ConvertUTF8toUTF16(source.data(), static_cast<int>(source.size()), output);
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd, UTF8** targetStart,
                                    UTF8* targetEnd, ConversionFlags flags)
{
    ConversionResult result = conversionOK;
    const UTF16* source = *sourceStart;
    UTF8* target = *targetStart;
    while (source < sourceEnd)
    {
        const UTF16* const unitStart = source;
        uint64_t ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd)
        {
            if (source < sourceEnd)
            {
                const uint64_t ch2 = *source;
                if (ch2 >= kLowSurrogateStart && ch2 <= kLowSurrogateEnd)
                {
                    ch = ((ch - kHighSurrogateStart) << 10) + (ch2 - kLowSurrogateStart) + 0x10000;
                    ++source;
                }
                else if (flags == strictConversion)
                {
                    source = unitStart;
                    result = sourceIllegal;
                    break;
                }
            }
        }
        else if (flags == strictConversion && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd)
        {
            source = unitStart;
            result = sourceIllegal;
            break;
        }

        const int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes)
        {
            source = unitStart;
            result = targetExhausted;
            break;
        }
        target += bytes;
        switch (bytes)
        {
            case 4: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; // fall through
            case 3: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; // fall through
            case 2: *--target = static_cast<UTF8>((ch | 0x80) & 0xBF); ch >>= 6; // fall through
            case 1: *--target = static_cast<UTF8>(ch | firstByteMark[bytes]);
        }
        target += bytes;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool ConvertUTF16toUTF8(const UTF16* source, int length, char* output, int& newLength)
{
    newLength = 0;
    if (length <= 0)
        return true;
    if (length > kMaxUTF16UnitsForInt)
        return false;
    const UTF16* start = source;
    UTF8* begin = reinterpret_cast<UTF8*>(output);
    UTF8* target = begin;
    if (ConvertUTF16toUTF8(&start, start + length, &target, begin + 4 * static_cast<int64_t>(length),
                           lenientConversion) == sourceIllegal)
        return false;
    newLength = static_cast<int>(target - begin);
    return true;
}

bool ConvertUTF16toUTF8(const UTF16* source, int length, std::string& output)
{
    if (length <= 0)
    {
        output.clear();
        return true;
    }
    if (length > kMaxUTF16UnitsForInt)
    {
        output.clear();
        return false;
    }
    output.resize(4 * static_cast<size_t>(length));
    int written = 0;
    const bool ok = ConvertUTF16toUTF8(source, length, &output[0], written);
    output.resize(static_cast<size_t>(written));
    return ok;
}

bool ConvertUTF16toUTF8(const dynamic_array<UTF16>& source, std::string& output)
{
    if (source.size() > static_cast<size_t>(kMaxUTF16UnitsForInt))
    {
        output.clear();
        return false;
    }
    return ConvertUTF16toUTF8(source.data(), static_cast<int>(source.size()), output);
}

/*
 * Parses HTML colour text into bytes and packs high-range colours into four bytes with a shared
 * multiplier. Text starting with '#' is handled purely as hexadecimal; other text is looked up in
 * a name table, and the first match wins. EncodeRGBM and DecodeRGBM undo each other up to rounding
 * only when given the same range, which is not stored in the pixel.
 */
#include "Runtime/Math/ColorUtility.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Strings/HexString.h"
#include "Runtime/Core/Strings/StringUtility.h"

const char* const kFormattingHTMLColorStrings[] = {
#define HTML_COLOR(name, r, g, b) name,
#include "Runtime/Math/HTMLColors.inc"
#undef HTML_COLOR
};

// Built from the same include as the names, so an index found in one table is valid in the other.
const ColorRGBA32 kFormattingHTMLColorValues[] = {
#define HTML_COLOR(name, r, g, b) ColorRGBA32(r, g, b, 255),
#include "Runtime/Math/HTMLColors.inc"
#undef HTML_COLOR
};

namespace
{
inline bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Reads "#RRGGBB" or "#RRGGBBAA" (digits already checked) into color.
void ReadHexColor(const char* text, size_t length, ColorRGBA32& color)
{
    uint8_t bytes[4] = { 255, 255, 255, 255 };
    // Six digits fill three bytes and leave alpha at its preset 255; eight digits fill all four.
    HexStringToBytes(text + 1, (length - 1) / 2, bytes);
    color = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
}

bool ParseHexColor(const std::string& text, ColorRGBA32& color)
{
    const size_t length = text.size();
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(text[i]))
            return false;
    }
    if (length == 7 || length == 9)
    {
        ReadHexColor(text.c_str(), length, color);
        return true;
    }
    if (length == 4 || length == 5)
    {
        // "#RGB" and "#RGBA": each digit written twice.
        char doubled[10] = { '#' };
        // "#1af" becomes "#11aaff", with length 2 · 4 − 1 = 7. Five characters fill indices 0 to
        // 8, and the zero-initialised tenth stays as terminator.
        for (size_t i = 1; i < length; ++i)
        {
            doubled[2 * i - 1] = text[i];
            doubled[2 * i] = text[i];
        }
        ReadHexColor(doubled, 2 * length - 1, color);
        return true;
    }
    return false;
}

// Negative and NaN values count as 0.
inline float NonNegative(float v)
{
    return v > 0.0f ? v : 0.0f;
}
}

bool TryParseHtmlColor(const std::string& text, ColorRGBA32& color)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    color = white;
    if (!text.empty() && text[0] == '#')
    {
        if (ParseHexColor(text, color))
            return true;
        color = white;
        return false;
    }
    // A text with a NUL byte inside never matches a name.
    if (strlen(text.c_str()) != text.size())
        return false;
    const size_t count = sizeof(kFormattingHTMLColorStrings) / sizeof(kFormattingHTMLColorStrings[0]);
    for (size_t i = 0; i < count; ++i)
    {
        if (StrICmp(text.c_str(), kFormattingHTMLColorStrings[i]) == 0)
        {
            color = kFormattingHTMLColorValues[i];
            return true;
        }
    }
    return false;
}

ColorRGBA32 EncodeRGBM(const ColorRGBAf& color, RGBMRanges range)
{
    const float k = 1.0f / (float)range;
    // Non-finite intermediates (range 0) follow the byte rule: NaN gives 0, +inf 255.
    const float r = NonNegative(color.r * k);
    const float g = NonNegative(color.g * k);
    const float b = NonNegative(color.b * k);
    // The floor keeps m above zero for black: 0.02 · 255 = 5.1 rounds up to 6, so m is at least
    // 6/255.
    float largest = 0.02f;
    if (r > largest)
        largest = r;
    if (g > largest)
        largest = g;
    if (b > largest)
        largest = b;
    // Rounding up keeps each channel divided by m at or below 1. With range 8, (2, 1, 0) scales to
    // (0.25, 0.125, 0); 63.75 becomes 64 and the result is (254, 127, 0, 64), which decodes to
    // about 2.0 and 1.0.
    const float m = std::ceil(largest * 255.0f) / 255.0f;
    return ColorRGBA32(NormalizedFloatToByte(r / m), NormalizedFloatToByte(g / m), NormalizedFloatToByte(b / m),
        NormalizedFloatToByte(m));
}

ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range)
{
    const float f = (float)((long long)color.a * range) / 65025.0f;
    return ColorRGBAf(color.r * f, color.g * f, color.b * f, 1.0f);
}

unsigned DecodeRGBMChannel(unsigned pixel, unsigned multiplier, unsigned mask, unsigned char shift)
{
    if (shift >= 32)
        return 0;
    // A multiplier of 255 halves the channel: 200 gives 100. The limit below comes before the
    // shift so that an 8-bit channel cannot spill into the next one.
    unsigned value = ((pixel & mask) >> shift) * multiplier / 510u;
    if (value > 255u)
        value = 255u;
    return value << shift;
}

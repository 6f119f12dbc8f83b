#include "Runtime/Core/Strings/StringConversions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
enum { kNumberBufferSize = 255 };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

template<class T>
std::string FormatNumber(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return std::string(buffer);
}
}

std::string IntToString(int value)
{
    return FormatNumber("%i", value);
}

std::string UnsignedIntToString(unsigned int value)
{
    return FormatNumber("%u", value);
}

std::string Int64ToString(long long value)
{
    return FormatNumber("%lli", value);
}

std::string UnsignedInt64ToString(unsigned long long value)
{
    return FormatNumber("%llu", value);
}

std::string DoubleToString(double value)
{
    return FormatNumber("%f", value);
}

std::string FloatToString(float value, const char* format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0.0f ? "-Infinity" : "Infinity";
    return FormatNumber(format != nullptr ? format : "%f", (double)value);
}

int StringToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // What atol reads (white space, a sign, decimal digits), in a 64-bit
    // integer; atol is undefined past that, and such text gives 0 as text
    // without an integer does.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const uint64_t limit = negative ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
    uint64_t magnitude = 0;
    for (; IsDigit(*p); ++p)
    {
        const unsigned digit = (unsigned)(*p - '0');
        if (magnitude > (limit - digit) / 10)
            return 0;
        magnitude = magnitude * 10 + digit;
    }
    // The callers keep the low 32 bits, as a signed value.
    const uint64_t value = negative ? 0 - magnitude : magnitude;
    return (int)(int32_t)(uint32_t)value;
}

unsigned long long StringToUInt64(const char* text)
{
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

float SimpleStringToFloat(const char* text, int* count)
{
    if (text == nullptr)
    {
        if (count != nullptr)
            *count = 0;
        return 0.0f;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    while (IsDigit(*p))
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        while (IsDigit(*p))
        {
            value += (*p++ - '0') * scale;
            scale *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (count != nullptr)
        *count = (int)(p - text);
    return (float)value;
}

bool IsStringNumber(const char* text)
{
    if (text == nullptr || *text == '\0')
        return false;
    bool sawDigit = false;
    bool sawSeparator = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        char c = *p;
        if (IsDigit(c))
            sawDigit = true;
        else if ((c == '+' || c == '-') && p == text)
            continue;
        else if (c == '.' || c == ',')
        {
            if (sawSeparator)
                return false;
            sawSeparator = true;
        }
        else
            return false;
    }
    return sawDigit;
}

bool IsStringNumber(const std::string& text)
{
    // The text is checked up to its first zero byte, like the C-string form.
    return IsStringNumber(text.c_str());
}

namespace
{
uint32_t ReleaseLetterCode(char letter)
{
    switch (letter)
    {
        case 'd': case 'D': return 2;
        case 'a': case 'A': return 4;
        case 'b': case 'B': return 6;
        case 'f': case 'F': return 8;
        case 'r': case 'R': return 8;
        case 'p': case 'P': return 10;
        default: return 0;
    }
}

uint32_t DigitValue(char c)
{
    return (uint32_t)(unsigned char)c - (uint32_t)'0';
}
}

uint32_t GetNumericVersion(const std::string& version)
{
    const size_t length = version.size();
    if (length == 0)
        return 0;

    uint32_t major = DigitValue(version[0]);
    size_t i = 1;
    if (i < length && IsDigit(version[i]))
    {
        major = major * 10 + DigitValue(version[i]);
        ++i;
    }

    uint32_t minor = 0;
    uint32_t fix = 0;
    char letter = 'r';
    uint32_t release = 0;
    bool ended = false;

    // Minor, then fix: a "." followed by one digit; a "." that ends the text ends the version.
    uint32_t* parts[2] = { &minor, &fix };
    for (uint32_t* part : parts)
    {
        if (ended || i >= length || version[i] != '.')
            break;
        if (i + 1 >= length)
        {
            ended = true;
            break;
        }
        *part = DigitValue(version[i + 1]);
        i += 2;
    }

    if (!ended && i < length)
    {
        letter = version[i++];
        int digits = 0;
        while (digits < 3 && i < length && IsDigit(version[i]))
        {
            release = release * 10 + DigitValue(version[i++]);
            ++digits;
        }
    }

    return (((major / 10) & 0xF) << 28)
        | ((major % 10) << 24)
        | ((minor % 10) << 20)
        | ((fix % 10) << 16)
        | (ReleaseLetterCode(letter) << 12)
        | (((release / 100) % 10) << 8)
        | (((release / 10) % 10) << 4)
        | (release % 10);
}

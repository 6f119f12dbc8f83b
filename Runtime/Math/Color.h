#pragma once

#include <cstdint>

/// A colour of four 32-bit floats: r, g, b, a.
struct ColorRGBAf
{
    float r, g, b, a;

    ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }
};

/// A colour of four bytes r, g, b, a in that order in memory; as a 32-bit word
/// r | g << 8 | b << 16 | a << 24.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() : r(0), g(0), b(0), a(0) {}
    ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    /// From the word r | g << 8 | b << 16 | a << 24.
    explicit ColorRGBA32(uint32_t word)
        : r((uint8_t)word), g((uint8_t)(word >> 8)), b((uint8_t)(word >> 16)), a((uint8_t)(word >> 24)) {}

    /// The word r | g << 8 | b << 16 | a << 24.
    uint32_t GetUInt32() const { return (uint32_t)r | (uint32_t)g << 8 | (uint32_t)b << 16 | (uint32_t)a << 24; }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is four bytes");

/// A fraction as a byte: 255 above 1, else v·255 + 0.5 truncated; below 0 and NaN give 0.
inline uint8_t NormalizedFloatToByte(float v)
{
    if (v > 1.0f)
        return 255;
    if (!(v > 0.0f))
        return 0;
    return (uint8_t)(v * 255.0f + 0.5f);
}

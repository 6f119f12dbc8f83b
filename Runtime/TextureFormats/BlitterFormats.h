#pragma once

// Pixel layouts the blitter converts between. Integer formats read into and
// write from four 8-bit channels (narrower channels widened by bit
// replication and narrowed to their top bits); float and half formats read
// into and write from four floats, channels a format lacks reading as 1.

#include <cstdint>

#include "Runtime/TextureFormats/Half.h"

namespace prcore
{
struct PixelARGB
{
    uint8_t a, r, g, b;
};

/// The grey table: entry i holds (i * 0.299, i * 0.587, i * 0.114, 0), truncated.
extern uint32_t palmono[256];

inline uint8_t Grey(uint8_t r, uint8_t g, uint8_t b)
{
    return (uint8_t)((palmono[r] & 0xFF) + ((palmono[g] >> 8) & 0xFF) + ((palmono[b] >> 16) & 0xFF));
}

inline uint16_t ReadU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

inline void WriteU16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline uint8_t Expand4(uint32_t v)
{
    return (uint8_t)(v * 17);
}

inline uint8_t Expand5(uint32_t v)
{
    return (uint8_t)(v << 3 | v >> 2);
}

inline uint8_t Expand6(uint32_t v)
{
    return (uint8_t)(v << 2 | v >> 4);
}

struct TexFormatA8
{
    enum { kBytes = 1 };
    static void Read(const uint8_t* p, PixelARGB& c) { c.a = p[0]; c.r = c.g = c.b = 0; }
    static void Write(uint8_t* p, const PixelARGB& c) { p[0] = c.a; }
};

struct TexFormatI8
{
    enum { kBytes = 1 };
    static void Read(const uint8_t* p, PixelARGB& c) { c.r = c.g = c.b = p[0]; c.a = 255; }
    static void Write(uint8_t* p, const PixelARGB& c) { p[0] = Grey(c.r, c.g, c.b); }
};

struct TexFormatRGB565
{
    enum { kBytes = 2 };
    static void Read(const uint8_t* p, PixelARGB& c)
    {
        const uint32_t w = ReadU16(p);
        c.a = 255;
        c.r = Expand5(w >> 11);
        c.g = Expand6((w >> 5) & 0x3F);
        c.b = Expand5(w & 0x1F);
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        WriteU16(p, (uint32_t)(c.r >> 3) << 11 | (uint32_t)(c.g >> 2) << 5 | (uint32_t)(c.b >> 3));
    }
};

/// 4-bit formats: one little-endian word, the shift of each channel's nibble.
template<int AS, int RS, int GS, int BS>
struct TexFormatNibbles
{
    enum { kBytes = 2 };
    static void Read(const uint8_t* p, PixelARGB& c)
    {
        const uint32_t w = ReadU16(p);
        c.a = Expand4((w >> AS) & 15);
        c.r = Expand4((w >> RS) & 15);
        c.g = Expand4((w >> GS) & 15);
        c.b = Expand4((w >> BS) & 15);
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        WriteU16(p, (uint32_t)(c.a >> 4) << AS | (uint32_t)(c.r >> 4) << RS | (uint32_t)(c.g >> 4) << GS
                        | (uint32_t)(c.b >> 4) << BS);
    }
};

typedef TexFormatNibbles<12, 8, 4, 0> TexFormatARGB4444;
typedef TexFormatNibbles<0, 12, 8, 4> TexFormatRGBA4444;

/// Byte formats: the position of each channel in the pixel, -1 when absent.
template<int N, int A, int R, int G, int B>
struct TexFormatBytes
{
    enum { kBytes = N };
    static void Read(const uint8_t* p, PixelARGB& c)
    {
        c.a = A >= 0 ? p[A] : 255;
        c.r = p[R];
        c.g = p[G];
        c.b = p[B];
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        if (A >= 0)
            p[A] = c.a;
        p[R] = c.r;
        p[G] = c.g;
        p[B] = c.b;
    }
};

typedef TexFormatBytes<3, -1, 0, 1, 2> TexFormatRGB888;
typedef TexFormatBytes<3, -1, 2, 1, 0> TexFormatBGR888;
typedef TexFormatBytes<4, 0, 1, 2, 3> TexFormatARGB8888;
typedef TexFormatBytes<4, 3, 0, 1, 2> TexFormatRGBA8888;
typedef TexFormatBytes<4, 3, 2, 1, 0> TexFormatBGRA8888;
typedef TexFormatBytes<4, 0, 3, 2, 1> TexFormatABGR8888;

/// Float and half formats: element type and the element index of each channel (-1 absent).
template<class T, int N, int R, int G, int B, int A>
struct TexFormatFloats
{
    enum { kBytes = N * (int)sizeof(T) };
    static void Read(const uint8_t* p, float rgba[4])
    {
        T elements[N];
        memcpy(elements, p, sizeof(elements));
        rgba[0] = R >= 0 ? LoadElement(elements[R >= 0 ? R : 0]) : 1.0f;
        rgba[1] = G >= 0 ? LoadElement(elements[G >= 0 ? G : 0]) : 1.0f;
        rgba[2] = B >= 0 ? LoadElement(elements[B >= 0 ? B : 0]) : 1.0f;
        rgba[3] = A >= 0 ? LoadElement(elements[A >= 0 ? A : 0]) : 1.0f;
    }
    static void Write(uint8_t* p, const float rgba[4])
    {
        T elements[N];
        if (R >= 0) StoreElement(elements[R >= 0 ? R : 0], rgba[0]);
        if (G >= 0) StoreElement(elements[G >= 0 ? G : 0], rgba[1]);
        if (B >= 0) StoreElement(elements[B >= 0 ? B : 0], rgba[2]);
        if (A >= 0) StoreElement(elements[A >= 0 ? A : 0], rgba[3]);
        memcpy(p, elements, sizeof(elements));
    }

private:
    static float LoadElement(float v) { return v; }
    static float LoadElement(uint16_t v) { return half::ToFloat(v); }
    static void StoreElement(float& e, float v) { e = v; }
    static void StoreElement(uint16_t& e, float v) { e = half::FromFloat(v); }
};

typedef TexFormatFloats<float, 1, 0, -1, -1, -1> TexFormatRFloat;
typedef TexFormatFloats<float, 2, 0, 1, -1, -1> TexFormatRGFloat;
typedef TexFormatFloats<float, 3, 0, 1, 2, -1> TexFormatRGBFloat;
typedef TexFormatFloats<float, 4, 0, 1, 2, 3> TexFormatRGBAFloat;
typedef TexFormatFloats<float, 4, 1, 2, 3, 0> TexFormatARGBFloat;
typedef TexFormatFloats<uint16_t, 1, 0, -1, -1, -1> TexFormatRHalf;
typedef TexFormatFloats<uint16_t, 2, 0, 1, -1, -1> TexFormatRGHalf;
typedef TexFormatFloats<uint16_t, 4, 0, 1, 2, 3> TexFormatRGBAHalf;
}

/*
 * Copies, converts, scales, clears and flips images row by row. BlitImage chooses the path: a
 * plain copy for equal formats without scaling, BlitImageFloat when either side is half or float,
 * a remap between integer formats, and BlitScaled when integer images also change size. The row
 * functions share one signature and sit in tables indexed by format; a pair of integer formats
 * without a direct converter goes through ARGB32 in two stages. The constructor of a static object
 * fills the remap tables, so no conversion may be asked for before it has run.
 */
#include "Runtime/TextureFormats/Blitter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/BlitterFormats.h"

namespace prcore
{
// One entry per byte value, holding its red, green and blue shares of grey in the low three bytes.
uint32_t palmono[256];

namespace
{
// ---- Format indices -------------------------------------------------------

enum
{
    // Stands for every format the integer tables do not know. Its row and column stay null, so a
    // lookup with it finds no converter instead of leaving the table.
    kIndexNone = 0,
    kIndexI8 = 1,
    kIndexA8 = 2,
    kIndexRGB565 = 3,
    kIndexRGB24 = 4,
    // Index 5 belongs to no format, and its table entries stay null.
    kIndexARGB4444 = 6,
    kIndexARGB32 = 7,
    kIndexBGR24 = 8,
    kIndexABGR32 = 9,
    kIndexRGBA4444 = 10,
    kIndexBGRA32 = 11,
    kIndexRGBA32 = 12,
    kIntegerFormatCount = 13
};

// Float, half and other unlisted formats all give kIndexNone, so the result can index the tables
// without a range check.
int IntegerFormatIndex(int format)
{
    switch (format)
    {
        case kTexFormatI8: return kIndexI8;
        case kTexFormatAlpha8: return kIndexA8;
        case kTexFormatRGB565: return kIndexRGB565;
        case kTexFormatRGB24: return kIndexRGB24;
        case kTexFormatARGB4444: return kIndexARGB4444;
        case kTexFormatARGB32: return kIndexARGB32;
        case kTexFormatBGR24: return kIndexBGR24;
        case kTexFormatABGR32: return kIndexABGR32;
        case kTexFormatRGBA4444: return kIndexRGBA4444;
        case kTexFormatBGRA32: return kIndexBGRA32;
        case kTexFormatRGBA32: return kIndexRGBA32;
        default: return kIndexNone;
    }
}

enum
{
    kFloatFormatCount = 8
};

// RFloat 0, RGFloat 1, RGBFloat 2, RGBAFloat 3, ARGBFloat 4, RHalf 5, RGHalf 6, RGBAHalf 7; -1 otherwise.
int FloatFormatIndex(int format)
{
    switch (format)
    {
        case kTexFormatRFloat: return 0;
        case kTexFormatRGFloat: return 1;
        case kTexFormatRGBFloat: return 2;
        case kTexFormatRGBAFloat: return 3;
        case kTexFormatARGBFloat: return 4;
        case kTexFormatRHalf: return 5;
        case kTexFormatRGHalf: return 6;
        case kTexFormatRGBAHalf: return 7;
        default: return -1;
    }
}

bool IsHalfOrFloat(int format)
{
    return FloatFormatIndex(format) >= 0 || format == kTexFormatARGBFloat;
}

bool IsHalfFormat(int format)
{
    // Relies on the half formats having consecutive enum values from RHalf to RGBAHalf.
    return format >= kTexFormatRHalf && format <= kTexFormatRGBAHalf;
}

int BlitBytes(int format)
{
    // I8 is answered here with one byte and does not reach GetImageBytesPerPixel.
    return format == kTexFormatI8 ? 1 : GetImageBytesPerPixel((TextureFormat)format);
}

// ---- Row functions --------------------------------------------------------

template<class Src, class Dst>
struct RemapRow
{
    // Each pixel passes through a PixelARGB, so a format needs one Read and one Write, not a loop
    // for every partner format.
    static void Run(const InnerInfo& info)
    {
        const uint8_t* src = (const uint8_t*)info.src;
        uint8_t* dst = (uint8_t*)info.dest;
        PixelARGB c;
        for (uint64_t i = 0; i < info.count; ++i)
        {
            Src::Read(src, c);
            Dst::Write(dst, c);
            src += Src::kBytes;
            dst += Dst::kBytes;
        }
    }
};

// Four bytes in another order: the same channels moved within a 32-bit word.
template<int A1, int R1, int G1, int B1, int A2, int R2, int G2, int B2>
struct RemapRow<TexFormatBytes<4, A1, R1, G1, B1>, TexFormatBytes<4, A2, R2, G2, B2> >
{
    static uint32_t Move(uint32_t w, int from, int to)
    {
        // The positions are byte numbers counted from the low end: with w 0x11223344, moving byte
        // 0 to 3 gives 0x44000000.
        return ((w >> (8 * from)) & 0xFF) << (8 * to);
    }
    static void Run(const InnerInfo& info)
    {
        // __restrict promises that the two rows do not overlap, so this converter cannot work in
        // place.
        const uint8_t* __restrict src = (const uint8_t*)info.src;
        uint8_t* __restrict dst = (uint8_t*)info.dest;
        for (uint64_t i = 0; i < info.count; ++i)
        {
            uint32_t w;
            memcpy(&w, src + 4 * i, 4);
            // The four target positions differ, so the moved bytes can be joined with OR. The word
            // is read and written with memcpy, which puts no alignment demand on the rows.
            const uint32_t out = Move(w, A1, A2) | Move(w, R1, R2) | Move(w, G1, G2) | Move(w, B1, B2);
            memcpy(dst + 4 * i, &out, 4);
        }
    }
};

template<class Src, class Dst>
void RemapGeneric(const InnerInfo& info)
{
    RemapRow<Src, Dst>::Run(info);
}

// 1/255, which brings bytes into the range 0 to 1.
const float kByteToFloat = 0.003921569f;

template<class Dst>
void RemapGenericIntegerToFloat(const InnerInfo& info)
{
    const uint8_t* src = (const uint8_t*)info.src;
    uint8_t* dst = (uint8_t*)info.dest;
    for (uint64_t i = 0; i < info.count; ++i)
    {
        // The source is ARGB32 with alpha in byte 0, while the float writers take red, green,
        // blue, alpha; hence the order 1, 2, 3, 0.
        const float rgba[4] = {src[1] * kByteToFloat, src[2] * kByteToFloat, src[3] * kByteToFloat, src[0] * kByteToFloat};
        Dst::Write(dst, rgba);
        src += 4;
        dst += Dst::kBytes;
    }
}

// Clamps to 0 to 1 and rounds to nearest: 0.5 becomes 128. NaN fails both range tests and is
// caught by v != v, because converting it to an integer is undefined.
inline uint8_t FloatToByte(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    if (v != v)
        return 0;
    return (uint8_t)(v * 255.0f + 0.5f);
}

template<class Src>
void RemapGenericFloatToInteger(const InnerInfo& info)
{
    const uint8_t* src = (const uint8_t*)info.src;
    uint8_t* dst = (uint8_t*)info.dest;
    float rgba[4];
    for (uint64_t i = 0; i < info.count; ++i)
    {
        Src::Read(src, rgba);
        // Writes alpha first, the ARGB32 order that a following second stage reads.
        dst[0] = FloatToByte(rgba[3]);
        dst[1] = FloatToByte(rgba[0]);
        dst[2] = FloatToByte(rgba[1]);
        dst[3] = FloatToByte(rgba[2]);
        src += Src::kBytes;
        dst += 4;
    }
}

// Goes through four floats per pixel and does no clamping of its own, so values outside 0 to 1 are
// handed to the writer as read.
template<class Src, class Dst>
void RemapGenericFloat(const InnerInfo& info)
{
    const uint8_t* src = (const uint8_t*)info.src;
    uint8_t* dst = (uint8_t*)info.dest;
    float rgba[4];
    for (uint64_t i = 0; i < info.count; ++i)
    {
        Src::Read(src, rgba);
        Dst::Write(dst, rgba);
        src += Src::kBytes;
        dst += Dst::kBytes;
    }
}

// Nearest: N bytes from column x >> 16 of the upper row.
template<int N>
void inner_stretch(const InnerInfo& info)
{
    const uint8_t* src = (const uint8_t*)info.src;
    uint8_t* dst = (uint8_t*)info.dest;
    // x is a 16.16 fixed-point column: the high half picks the pixel, and the low half is the
    // fraction that nearest sampling ignores.
    uint32_t x = info.ustart;
    for (uint64_t i = 0; i < info.count; ++i)
    {
        // At x 0x18000, which is 1.5, column 1 is copied. N is a constant, so each copy has a
        // fixed size.
        memcpy(dst, src + (size_t)(x >> 16) * N, N);
        dst += N;
        x += info.ustep;
    }
}

// Blends with integer weights that add up to 1 << bits and drops the remainder: a 100, b 200, f 64
// and bits 8 give (19200 + 12800) >> 8 = 125. With f 0 the result is exactly a.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f, int bits)
{
    return (a * ((1u << bits) - f) + b * f) >> bits;
}

// Bilinear on byte channels (8 fraction bits): one-, three- and four-byte formats.
template<int N>
void inner_stretch_bytes_bilinear(const InnerInfo& info)
{
    const uint8_t* upper = (const uint8_t*)info.src;
    const uint8_t* lower = (const uint8_t*)info.src2;
    uint8_t* dst = (uint8_t*)info.dest;
    // Keeps the top 8 of the 16 fraction bits: a vfrac of 0x8000, halfway between the rows,
    // becomes 128 of 256.
    const uint32_t fy = info.vfrac >> 8;
    uint32_t x = info.ustart;
    for (uint64_t i = 0; i < info.count; ++i)
    {
        const size_t c = (size_t)(x >> 16) * N;
        const uint32_t fx = (x >> 8) & 255;
        for (int k = 0; k < N; ++k)
        {
            // Pixel c + N is read even when fx is 0, so each source row needs one readable pixel
            // behind its last sample. BlitScaled provides it.
            const uint32_t u = Lerp(upper[c + k], upper[c + N + k], fx, 8);
            const uint32_t l = Lerp(lower[c + k], lower[c + N + k], fx, 8);
            dst[k] = (uint8_t)Lerp(u, l, fy, 8);
        }
        dst += N;
        x += info.ustep;
    }
}

void inner_stretch_i8_bilinear(const InnerInfo& info)
{
    inner_stretch_bytes_bilinear<1>(info);
}

void inner_stretch_rgb888_bilinear(const InnerInfo& info)
{
    inner_stretch_bytes_bilinear<3>(info);
}

void inner_stretch_argb8888_bilinear(const InnerInfo& info)
{
    inner_stretch_bytes_bilinear<4>(info);
}

// Bilinear on the fields of a 16-bit word, with Bits fraction bits.
template<int Bits, int FieldCount>
void inner_stretch_word_bilinear(const InnerInfo& info, const int (&shifts)[FieldCount], const uint32_t (&masks)[FieldCount])
{
    const uint8_t* upper = (const uint8_t*)info.src;
    const uint8_t* lower = (const uint8_t*)info.src2;
    uint8_t* dst = (uint8_t*)info.dest;
    // Reduces the fraction to Bits bits: with 5 bits, 0x8000 becomes 16 of 32.
    const uint32_t fy = info.vfrac >> (16 - Bits);
    uint32_t x = info.ustart;
    for (uint64_t i = 0; i < info.count; ++i)
    {
        const size_t c = (size_t)(x >> 16) * 2;
        const uint32_t fx = (x >> (16 - Bits)) & ((1u << Bits) - 1);
        const uint32_t u0 = ReadU16(upper + c), u1 = ReadU16(upper + c + 2);
        const uint32_t l0 = ReadU16(lower + c), l1 = ReadU16(lower + c + 2);
        uint32_t out = 0;
        for (int k = 0; k < FieldCount; ++k)
        {
            const int s = shifts[k];
            const uint32_t m = masks[k];
            // Each field is shifted down and masked before blending, so no carry can run into its
            // neighbour. The result goes back to the same position below.
            const uint32_t u = Lerp((u0 >> s) & m, (u1 >> s) & m, fx, Bits);
            const uint32_t l = Lerp((l0 >> s) & m, (l1 >> s) & m, fx, Bits);
            out |= (Lerp(u, l, fy, Bits) & m) << s;
        }
        WriteU16(dst, out);
        dst += 2;
        x += info.ustep;
    }
}

void inner_stretch_rgb565_bilinear(const InnerInfo& info)
{
    static const int shifts[3] = {11, 5, 0};
    static const uint32_t masks[3] = {0x1F, 0x3F, 0x1F};
    // All three fields blend with 5 fraction bits, including green with its 6 value bits.
    inner_stretch_word_bilinear<5, 3>(info, shifts, masks);
}

// Serves RGBA4444 as well: the four fields have equal width and blend independently, so which
// channel each one holds makes no difference.
void inner_stretch_argb4444_bilinear(const InnerInfo& info)
{
    static const int shifts[4] = {12, 8, 4, 0};
    static const uint32_t masks[4] = {15, 15, 15, 15};
    inner_stretch_word_bilinear<4, 4>(info, shifts, masks);
}

// Clear: p = (p & ~mask) | (value & mask), for N-byte little-endian pixels.
template<int N>
void inner_clear(uint8_t* row, int count, uint32_t value, uint32_t mask)
{
    for (int i = 0; i < count; ++i, row += N)
    {
        // The pixel is put together byte by byte, which handles three-byte pixels and rows at odd
        // addresses with the same code.
        uint32_t p = 0;
        for (int k = 0; k < N; ++k)
            p |= (uint32_t)row[k] << (8 * k);
        // Bits outside the mask survive: with mask 0x00FFFFFF the top byte of a four-byte pixel
        // keeps its old value.
        p = (p & ~mask) | (value & mask);
        for (int k = 0; k < N; ++k)
            row[k] = (uint8_t)(p >> (8 * k));
    }
}

typedef void (*ClearFunc)(uint8_t* row, int count, uint32_t value, uint32_t mask);
// Indexed by bytes per pixel minus one, so callers must first make sure the size is 1 to 4.
const ClearFunc gClearTable[4] = {&inner_clear<1>, &inner_clear<2>, &inner_clear<3>, &inner_clear<4>};

// ---- Tables ---------------------------------------------------------------

InnerFunc gIntegerRemapBlitTable[kIntegerFormatCount * kIntegerFormatCount];
// Nearest sampling moves whole pixels, so the size alone picks the function: entry 2 serves RGB24
// and BGR24 alike.
const InnerFunc gIntegerPointFilterTable[4] = {&inner_stretch<1>, &inner_stretch<2>, &inner_stretch<3>, &inner_stretch<4>};
// Blending needs the channel layout, so this table is indexed by format and must follow the kIndex
// order. A null entry sends BlitScaled to its ARGB32 fallback.
const InnerFunc gIntegerBilitearFilterTable[kIntegerFormatCount] = {
    nullptr,                          // none
    &inner_stretch_i8_bilinear,       // I8
    &inner_stretch_i8_bilinear,       // Alpha8
    &inner_stretch_rgb565_bilinear,   // RGB565
    &inner_stretch_rgb888_bilinear,   // RGB24
    nullptr,                          // (no format)
    &inner_stretch_argb4444_bilinear, // ARGB4444
    &inner_stretch_argb8888_bilinear, // ARGB32
    &inner_stretch_rgb888_bilinear,   // BGR24
    &inner_stretch_argb8888_bilinear, // ABGR32
    &inner_stretch_argb4444_bilinear, // RGBA4444
    &inner_stretch_argb8888_bilinear, // BGRA32
    &inner_stretch_argb8888_bilinear, // RGBA32
};

// Entries follow FloatFormatIndex, and the source is taken to be ARGB32. Other integer formats are
// first converted to it. The next table is the reverse direction, with ARGB32 as its output.
const InnerFunc gIntegerToFloatRemapBlitTable[kFloatFormatCount] = {
    &RemapGenericIntegerToFloat<TexFormatRFloat>,    &RemapGenericIntegerToFloat<TexFormatRGFloat>,
    &RemapGenericIntegerToFloat<TexFormatRGBFloat>,  &RemapGenericIntegerToFloat<TexFormatRGBAFloat>,
    &RemapGenericIntegerToFloat<TexFormatARGBFloat>, &RemapGenericIntegerToFloat<TexFormatRHalf>,
    &RemapGenericIntegerToFloat<TexFormatRGHalf>,    &RemapGenericIntegerToFloat<TexFormatRGBAHalf>,
};

const InnerFunc gFloatToIntegerRemapBlitTable[kFloatFormatCount] = {
    &RemapGenericFloatToInteger<TexFormatRFloat>,    &RemapGenericFloatToInteger<TexFormatRGFloat>,
    &RemapGenericFloatToInteger<TexFormatRGBFloat>,  &RemapGenericFloatToInteger<TexFormatRGBAFloat>,
    &RemapGenericFloatToInteger<TexFormatARGBFloat>, &RemapGenericFloatToInteger<TexFormatRHalf>,
    &RemapGenericFloatToInteger<TexFormatRGHalf>,    &RemapGenericFloatToInteger<TexFormatRGBAHalf>,
};

// Row is the source and column the destination, both numbered by FloatFormatIndex.
InnerFunc gFloatToFloatRemapBlitTable[kFloatFormatCount * kFloatFormatCount];

template<class Src>
void FillFloatRow(int s)
{
    InnerFunc* row = gFloatToFloatRemapBlitTable + s * kFloatFormatCount;
    row[0] = &RemapGenericFloat<Src, TexFormatRFloat>;
    row[1] = &RemapGenericFloat<Src, TexFormatRGFloat>;
    row[2] = &RemapGenericFloat<Src, TexFormatRGBFloat>;
    row[3] = &RemapGenericFloat<Src, TexFormatRGBAFloat>;
    row[4] = &RemapGenericFloat<Src, TexFormatARGBFloat>;
    row[5] = &RemapGenericFloat<Src, TexFormatRHalf>;
    row[6] = &RemapGenericFloat<Src, TexFormatRGHalf>;
    row[7] = &RemapGenericFloat<Src, TexFormatRGBAHalf>;
    // No converter from a format to itself: BlitImageFloat copies such rows directly, and must do
    // so before it looks here.
    row[s] = nullptr;
}

template<class Src, class Dst>
void SetDirect(int s, int d)
{
    // The indices must name the same formats as Src and Dst. Nothing checks this, and a mismatch
    // would install a converter for the wrong pixel layout.
    gIntegerRemapBlitTable[s * kIntegerFormatCount + d] = &RemapGeneric<Src, Dst>;
}

// ARGB32 is paired in both directions with every other indexed format, and two-stage conversion
// depends on that. BGR24 to RGB565, for example, has no entry here and runs as BGR24 to ARGB32 to
// RGB565. Dropping one of the ARGB32 pairs would break such routes.
void BuildTables()
{
    // The 37 direct integer converters.
    SetDirect<TexFormatI8, TexFormatRGB565>(kIndexI8, kIndexRGB565);
    SetDirect<TexFormatI8, TexFormatRGB888>(kIndexI8, kIndexRGB24);
    SetDirect<TexFormatI8, TexFormatARGB4444>(kIndexI8, kIndexARGB4444);
    SetDirect<TexFormatI8, TexFormatARGB8888>(kIndexI8, kIndexARGB32);
    SetDirect<TexFormatA8, TexFormatARGB8888>(kIndexA8, kIndexARGB32);
    SetDirect<TexFormatRGB565, TexFormatI8>(kIndexRGB565, kIndexI8);
    SetDirect<TexFormatRGB565, TexFormatRGB888>(kIndexRGB565, kIndexRGB24);
    SetDirect<TexFormatRGB565, TexFormatARGB4444>(kIndexRGB565, kIndexARGB4444);
    SetDirect<TexFormatRGB565, TexFormatARGB8888>(kIndexRGB565, kIndexARGB32);
    SetDirect<TexFormatRGB565, TexFormatBGR888>(kIndexRGB565, kIndexBGR24);
    SetDirect<TexFormatRGB888, TexFormatI8>(kIndexRGB24, kIndexI8);
    SetDirect<TexFormatRGB888, TexFormatRGB565>(kIndexRGB24, kIndexRGB565);
    SetDirect<TexFormatRGB888, TexFormatARGB4444>(kIndexRGB24, kIndexARGB4444);
    SetDirect<TexFormatRGB888, TexFormatARGB8888>(kIndexRGB24, kIndexARGB32);
    SetDirect<TexFormatARGB4444, TexFormatI8>(kIndexARGB4444, kIndexI8);
    SetDirect<TexFormatARGB4444, TexFormatRGB565>(kIndexARGB4444, kIndexRGB565);
    SetDirect<TexFormatARGB4444, TexFormatRGB888>(kIndexARGB4444, kIndexRGB24);
    SetDirect<TexFormatARGB4444, TexFormatARGB8888>(kIndexARGB4444, kIndexARGB32);
    SetDirect<TexFormatARGB4444, TexFormatABGR8888>(kIndexARGB4444, kIndexABGR32);
    SetDirect<TexFormatARGB8888, TexFormatI8>(kIndexARGB32, kIndexI8);
    SetDirect<TexFormatARGB8888, TexFormatA8>(kIndexARGB32, kIndexA8);
    SetDirect<TexFormatARGB8888, TexFormatRGB565>(kIndexARGB32, kIndexRGB565);
    SetDirect<TexFormatARGB8888, TexFormatRGB888>(kIndexARGB32, kIndexRGB24);
    SetDirect<TexFormatARGB8888, TexFormatARGB4444>(kIndexARGB32, kIndexARGB4444);
    SetDirect<TexFormatARGB8888, TexFormatBGR888>(kIndexARGB32, kIndexBGR24);
    SetDirect<TexFormatARGB8888, TexFormatABGR8888>(kIndexARGB32, kIndexABGR32);
    SetDirect<TexFormatARGB8888, TexFormatRGBA4444>(kIndexARGB32, kIndexRGBA4444);
    SetDirect<TexFormatARGB8888, TexFormatBGRA8888>(kIndexARGB32, kIndexBGRA32);
    SetDirect<TexFormatARGB8888, TexFormatRGBA8888>(kIndexARGB32, kIndexRGBA32);
    SetDirect<TexFormatBGR888, TexFormatARGB8888>(kIndexBGR24, kIndexARGB32);
    SetDirect<TexFormatABGR8888, TexFormatARGB8888>(kIndexABGR32, kIndexARGB32);
    SetDirect<TexFormatRGBA4444, TexFormatARGB8888>(kIndexRGBA4444, kIndexARGB32);
    SetDirect<TexFormatRGBA4444, TexFormatABGR8888>(kIndexRGBA4444, kIndexABGR32);
    SetDirect<TexFormatBGRA8888, TexFormatARGB8888>(kIndexBGRA32, kIndexARGB32);
    SetDirect<TexFormatBGRA8888, TexFormatABGR8888>(kIndexBGRA32, kIndexABGR32);
    SetDirect<TexFormatRGBA8888, TexFormatARGB8888>(kIndexRGBA32, kIndexARGB32);
    SetDirect<TexFormatRGBA8888, TexFormatABGR8888>(kIndexRGBA32, kIndexABGR32);

    FillFloatRow<TexFormatRFloat>(0);
    FillFloatRow<TexFormatRGFloat>(1);
    FillFloatRow<TexFormatRGBFloat>(2);
    FillFloatRow<TexFormatRGBAFloat>(3);
    FillFloatRow<TexFormatARGBFloat>(4);
    FillFloatRow<TexFormatRHalf>(5);
    FillFloatRow<TexFormatRGHalf>(6);
    FillFloatRow<TexFormatRGBAHalf>(7);
}

// Built before the program's entry, so that no thread races on them.
struct TablesInitializer
{
    TablesInitializer()
    {
        InitializeMonoPalette();
        BuildTables();
    }
} gTablesInitializer;

const char kMsgDifferentFormats[] = "Bilinear floating-point blitter is not supported for different pixel formats";
const char kMsgOnlyRGBAFloat[] = "Bilinear floating-point blitter is only supported for RGBA float formats";

void LogBlitError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}

// ---- Helpers --------------------------------------------------------------

bool IsEmpty(const ImageReference& image)
{
    // The scaling code divides by the sizes and uses height - 1 as a row number, so images must
    // pass this test before they get there.
    return image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr;
}

// Scaling runs when the sizes differ and the mode scales.
bool NeedsScaling(const ImageReference& source, const ImageReference& dest, ImageReference::BlitMode mode)
{
    const bool sizesDiffer = source.GetWidth() != dest.GetWidth() || source.GetHeight() != dest.GetHeight();
    // With kBlitCopy, differing sizes do not scale; the copy paths then handle just the common
    // top-left area.
    return sizesDiffer && (mode == ImageReference::kBlitScale || mode == ImageReference::kBlitBilinearScale);
}

// Converts count pixels through one or two stages.
void RunRemap(BlitterRemapAny& blitter, void* dest, const void* src, uint32_t count)
{
    InnerInfo info = {};
    info.count = count;
    if (!blitter.twoStage)
    {
        info.dest = dest;
        info.src = src;
        blitter.first(info);
        return;
    }
    // The intermediate row is kept in the blitter and only grows, so converting an image allocates
    // once for its equal rows. Old contents can be thrown away because the first stage rewrites
    // them. This shared buffer also means that one blitter must not serve two threads at once.
    if (blitter.tempCapacity < count)
    {
        delete[] blitter.tempRow;
        blitter.tempRow = new uint8_t[((size_t)count + 1) * blitter.tempBytes];
        blitter.tempCapacity = count;
    }
    // The first stage writes the intermediate row and the second reads it back; info.count is the
    // same for both.
    info.dest = blitter.tempRow;
    info.src = src;
    blitter.first(info);
    info.dest = dest;
    info.src = blitter.tempRow;
    blitter.second(info);
}

void MakeTwoStage(BlitterRemapAny& blitter, InnerFunc first, InnerFunc second)
{
    blitter.twoStage = true;
    blitter.first = first;
    blitter.second = second;
    // The intermediate row is ARGB32 in every two-stage route built here, hence four bytes per
    // pixel.
    blitter.tempBytes = 4;
}

void MakeOneStage(BlitterRemapAny& blitter, InnerFunc only)
{
    blitter.twoStage = false;
    blitter.first = only;
    blitter.second = nullptr;
}

// 16.16 start and step of one axis.
void AxisSteps(int s, int d, ImageReference::BlitMode mode, uint32_t& start, uint32_t& step)
{
    if (mode == ImageReference::kBlitBilinearScale)
    {
        if (d < s)
        {
            // Shrinking samples the centre of each source span. From 4 to 2 the step is 2.0 and
            // the start 0.5, so the samples at 0.5 and 2.5 average columns 0 and 1, then 2 and 3.
            step = (uint32_t)((int32_t)((uint32_t)s << 16) / d);
            start = (step >> 1) - 32768;
        }
        else
        {
            // Growing spreads the samples from the first to the last source pixel. From 2 to 4 the
            // step is 65536 / 3 = 21845, which puts the last sample at 65535, just below column 1.
            // The max avoids dividing by zero when the destination is one pixel wide.
            step = (((uint32_t)s << 16) - 65536u) / (uint32_t)std::max(d - 1, 1);
            start = 0;
        }
    }
    else
    {
        // Nearest mode starts half a step in. From 4 to 2 it takes columns 1 and 3; from 2 to 4 it
        // takes 0, 0, 1, 1.
        step = (uint32_t)((int32_t)((uint32_t)s << 16) / d);
        start = step >> 1;
    }
}

void CopySameFormat(const ImageReference& source, ImageReference& dest)
{
    // Copies the area both images share. It goes row by row because the row strides may differ,
    // and memmove allows a source and destination row to overlap.
    const int rows = std::min(source.GetHeight(), dest.GetHeight());
    const size_t bytes = (size_t)std::min(source.GetWidth(), dest.GetWidth()) * BlitBytes(source.GetFormat());
    for (int y = 0; y < rows; ++y)
        memmove(dest.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

int BilinearWorkingFormat(int src, int dst)
{
    // The first format in this order that equals the source or the destination becomes the working
    // format, so one of the two conversions falls away. Wider pixels come first: RGB565 to RGB24
    // converts the source and blends in RGB24, with its finer channels.
    static const int kOrder[] = {kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32, kTexFormatRGBA32,
                                 kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGB565, kTexFormatARGB4444,
                                 kTexFormatRGBA4444, kTexFormatAlpha8, kTexFormatI8};
    for (int format : kOrder)
    {
        if (format == src || format == dst)
            return format;
    }
    return -1;
}

// Scales in a single working format, with up to three steps per destination row: convert the
// source rows, scale them, convert the result. Only a few rows are buffered, never a whole image.
void BlitScaled(const ImageReference& source, ImageReference& dest, ImageReference::BlitMode mode)
{
    const int srcFormat = source.GetFormat();
    const int dstFormat = dest.GetFormat();
    int working;
    // Nearest mode converts whichever rows are narrower. From width 1024 to 256 it scales in the
    // source format and converts 256 pixels per row; when growing, it converts the source before
    // scaling.
    if (srcFormat == dstFormat)
        working = srcFormat;
    else if (mode == ImageReference::kBlitScale)
        working = source.GetWidth() > dest.GetWidth() ? srcFormat : dstFormat;
    else
        working = BilinearWorkingFormat(srcFormat, dstFormat);

    InnerFunc scaler = working >= 0 ? GetIntegerBlitter((TextureFormat)working, (TextureFormat)working, mode) : nullptr;
    // No scaler for the working format, so ARGB32 is used, and both ends are converted unless one
    // of them already is ARGB32.
    if (scaler == nullptr)
    {
        working = kTexFormatARGB32;
        scaler = mode == ImageReference::kBlitScale ? gIntegerPointFilterTable[3] : &inner_stretch_argb8888_bilinear;
    }
    const bool bilinear = mode == ImageReference::kBlitBilinearScale;

    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = dest.GetWidth(), dh = dest.GetHeight();
    uint32_t xStart, xStep, yStart, yStep;
    // The axes are set up separately, so an image may shrink in width while it grows in height.
    AxisSteps(sw, dw, mode, xStart, xStep);
    AxisSteps(sh, dh, mode, yStart, yStep);

    const bool convertSource = working != srcFormat;
    const bool convertOutput = working != dstFormat;
    BlitterRemapAny sourceRemap, outputRemap;
    if (convertSource)
    {
        CreateRemapAnyBlitter((TextureFormat)srcFormat, (TextureFormat)working, sourceRemap);
        // Both converters are tested before the buffers are allocated, so these early returns have
        // nothing to free.
        if (!sourceRemap.IsValid())
            return;
    }
    if (convertOutput)
    {
        CreateRemapAnyBlitter((TextureFormat)working, (TextureFormat)dstFormat, outputRemap);
        if (!outputRemap.IsValid())
            return;
    }

    const int workingBytes = BlitBytes(working);
    // The bilinear scalers read one pixel past their last sample (with weight 0).
    // Rows of the source image are read in place, so its last row is read from a
    // copy with a spare pixel: nothing is read behind the caller's pixels.
    const bool copyLastRow = bilinear && !convertSource;
    const int bufferWidth = std::max(convertSource ? sw : 0, convertOutput ? dw : 0);
    // All buffers have the same size, enough for the widest row that any of them holds plus the
    // spare pixel. A 100-pixel source converted to a four-byte format takes 101 * 4 = 404 bytes
    // per buffer.
    const size_t bufferBytes = ((size_t)std::max(bufferWidth, copyLastRow ? sw : 0) + 1) * workingBytes;
    // The block is laid out as one or two converted source rows, then the output row, then the
    // copy of the last row. The pointers below must follow this order.
    const int bufferCount =
        (convertSource ? (bilinear ? 2 : 1) : 0) + (convertOutput ? 1 : 0) + (copyLastRow ? 1 : 0);
    uint8_t* buffers = nullptr;
    if (bufferCount > 0)
    {
        buffers = (uint8_t*)ORVEL_MALLOC(kMemTempAlloc, bufferBytes * bufferCount);
        if (buffers == nullptr)
            return;
        // Gives the spare pixels a defined value, since the scalers read them even at weight 0.
        memset(buffers, 0, bufferBytes * bufferCount);
    }
    uint8_t* upperBuffer = buffers;
    uint8_t* lowerBuffer = convertSource && bilinear ? buffers + bufferBytes : nullptr;
    uint8_t* outputBuffer = convertOutput ? buffers + bufferBytes * (convertSource ? (bilinear ? 2 : 1) : 0) : nullptr;
    uint8_t* lastRow = nullptr;
    if (copyLastRow)
    {
        lastRow = buffers + bufferBytes * (bufferCount - 1);
        memcpy(lastRow, source.GetRowPtr(sh - 1), (size_t)sw * workingBytes);
    }
    // -1 means that the buffer holds no source row yet; otherwise it is the number of the
    // converted row.
    int upperRow = -1, lowerRow = -1;

    InnerInfo info = {};
    info.count = (uint64_t)dw;
    info.ustart = xStart;
    info.ustep = xStep;
    uint32_t y = yStart;
    for (int row = 0; row < dh; ++row, y += yStep)
    {
        const int i = std::min((int)(y >> 16), sh - 1);
        // At the last row the lower neighbour is the row itself, so the vertical blend leaves it
        // as it is and nothing below the image is read.
        const int next = i + 1 < sh ? i + 1 : i;
        if (!convertSource)
        {
            info.src = i == sh - 1 && lastRow != nullptr ? lastRow : source.GetRowPtr(i);
            info.src2 = next == sh - 1 && lastRow != nullptr ? lastRow : source.GetRowPtr(next);
        }
        else
        {
            if (i != upperRow)
            {
                // Moving down one row turns the old lower row into the new upper one, so swapping
                // saves a conversion: sampling rows 0 and 1, then 1 and 2, converts three rows,
                // not four. In nearest mode lowerRow stays -1, so the null lowerBuffer is not
                // swapped in.
                if (i == lowerRow)
                {
                    std::swap(upperBuffer, lowerBuffer);
                    std::swap(upperRow, lowerRow);
                }
                else
                {
                    RunRemap(sourceRemap, upperBuffer, source.GetRowPtr(i), (uint32_t)sw);
                    upperRow = i;
                }
            }
            // src2 starts out as the upper row, which is right for nearest mode and for the last
            // row. It changes only when a different lower row is needed.
            info.src = upperBuffer;
            info.src2 = upperBuffer;
            if (bilinear && next != i)
            {
                if (next != lowerRow)
                {
                    RunRemap(sourceRemap, lowerBuffer, source.GetRowPtr(next), (uint32_t)sw);
                    lowerRow = next;
                }
                info.src2 = lowerBuffer;
            }
        }
        // The fraction of y becomes the weight of the lower row.
        info.vfrac = y & 0xFFFF;
        info.dest = convertOutput ? (void*)outputBuffer : (void*)dest.GetRowPtr(row);
        scaler(info);
        if (convertOutput)
            RunRemap(outputRemap, dest.GetRowPtr(row), outputBuffer, (uint32_t)dw);
    }
    ORVEL_FREE(kMemTempAlloc, buffers);
}

// Bilinear float scaling; false (after logging) when the formats are refused.
bool BilinearFloatScale(const ImageReference& source, ImageReference& dest)
{
    if (source.GetFormat() != dest.GetFormat())
    {
        LogBlitError(kMsgDifferentFormats);
        return false;
    }
    // Tests the pixel size: 16 bytes are four 32-bit floats, and all four channels are blended
    // alike, whatever their order.
    if (BlitBytes(source.GetFormat()) != 16)
    {
        LogBlitError(kMsgOnlyRGBAFloat);
        return false;
    }
    // Nothing to do counts as success; false is kept for refused formats. The test also guards the
    // divisions in AxisSteps.
    if (IsEmpty(source) || IsEmpty(dest))
        return true;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = dest.GetWidth(), dh = dest.GetHeight();
    uint32_t xStart, xStep, yStart, yStep;
    AxisSteps(sw, dw, ImageReference::kBlitBilinearScale, xStart, xStep);
    AxisSteps(sh, dh, ImageReference::kBlitBilinearScale, yStart, yStep);
    uint32_t y = yStart;
    for (int row = 0; row < dh; ++row, y += yStep)
    {
        const int i = std::min((int)(y >> 16), sh - 1);
        const int next = i + 1 < sh ? i + 1 : i;
        // Rows are read and written as bytes: an image inside a stored block
        // (a face or slice after one whose size is no multiple of 4) need not
        // be aligned for floats.
        const uint8_t* upper = source.GetRowPtr(i);
        const uint8_t* lower = source.GetRowPtr(next);
        uint8_t* out = dest.GetRowPtr(row);
        // Uses all 16 fraction bits, so 0x4000 gives a weight of 0.25, where the byte scalers keep
        // 8 bits.
        const float fy = (float)(y & 0xFFFF) / 65536.0f;
        uint32_t x = xStart;
        for (int col = 0; col < dw; ++col, x += xStep)
        {
            const int c = std::min((int)(x >> 16), sw - 1);
            // The right neighbour is clamped: its weight is 0 at the last column,
            // and reading past the row could bring in a NaN.
            const int c1 = c + 1 < sw ? c + 1 : c;
            const float fx = (float)(x & 0xFFFF) / 65536.0f;
            float l0[4], l1[4], u0[4], u1[4], result[4];
            std::memcpy(l0, lower + (size_t)c * 16, 16);
            std::memcpy(l1, lower + (size_t)c1 * 16, 16);
            std::memcpy(u0, upper + (size_t)c * 16, 16);
            std::memcpy(u1, upper + (size_t)c1 * 16, 16);
            for (int k = 0; k < 4; ++k)
            {
                // Blends along both rows by fx, then between them by fy: an upper value of 2 and a
                // lower one of 6 with fy 0.25 give 3.
                const float l = l0[k] * (1.0f - fx) + l1[k] * fx;
                const float u = u0[k] * (1.0f - fx) + u1[k] * fx;
                result[k] = l * fy + u * (1.0f - fy);
            }
            std::memcpy(out + (size_t)col * 16, result, 16);
        }
    }
    return true;
}
}

// ---- Public entry points --------------------------------------------------

void InitializeMonoPalette()
{
    for (int i = 0; i < 256; ++i)
    {
        // The products are truncated: for i 200 the shares are 59, 117 and 22. For i 255 they add
        // up to 254, so the sum of three shares stays within a byte.
        const uint32_t r = (uint32_t)((float)i * 0.299f);
        const uint32_t g = (uint32_t)((float)i * 0.587f);
        const uint32_t b = (uint32_t)((float)i * 0.114f);
        palmono[i] = r | g << 8 | b << 16;
    }
}

TextureFormat DefaultIntegerBlitFormat(ImageReference::BlitMode)
{
    // The mode makes no difference. ARGB32 is the format with converters to and from all the other
    // indexed ones.
    return kTexFormatARGB32;
}

// Returns null when no single function does the job. Only copy mode looks at dest; the scalers
// write the format they read, so conversion is left to the caller.
InnerFunc GetIntegerBlitter(TextureFormat source, TextureFormat dest, ImageReference::BlitMode mode)
{
    const int s = IntegerFormatIndex(source);
    switch (mode)
    {
        case ImageReference::kBlitCopy:
            return gIntegerRemapBlitTable[s * kIntegerFormatCount + IntegerFormatIndex(dest)];
        case ImageReference::kBlitScale:
        {
            // Unknown formats are given size 0, so they get null even if their pixels are 1 to 4
            // bytes wide.
            const int bytes = s == kIndexNone ? 0 : BlitBytes(source);
            return bytes >= 1 && bytes <= 4 ? gIntegerPointFilterTable[bytes - 1] : nullptr;
        }
        case ImageReference::kBlitBilinearScale:
            return gIntegerBilitearFilterTable[s];
        default:
            return nullptr;
    }
}

// Prefers a direct converter and otherwise joins two at ARGB32. A format without an index leaves a
// stage null, so callers test IsValid before running the blitter. ARGB32 to itself has no entry
// either; equal formats are meant to be copied, as BlitImage does.
void CreateRemapAnyBlitter(TextureFormat source, TextureFormat dest, BlitterRemapAny& blitter)
{
    const int s = IntegerFormatIndex(source);
    const int d = IntegerFormatIndex(dest);
    InnerFunc direct = gIntegerRemapBlitTable[s * kIntegerFormatCount + d];
    if (direct != nullptr)
        MakeOneStage(blitter, direct);
    else
        MakeTwoStage(blitter, gIntegerRemapBlitTable[s * kIntegerFormatCount + kIndexARGB32],
                     gIntegerRemapBlitTable[kIndexARGB32 * kIntegerFormatCount + d]);
}

void BlitCopyWithBlitter(ImageReference& dest, const ImageReference& source, BlitterRemapAny& blitter)
{
    if (!blitter.IsValid() || IsEmpty(source) || IsEmpty(dest))
        return;
    // Images of different sizes share their top-left area, and the rest of the destination stays
    // untouched.
    const int rows = std::min(source.GetHeight(), dest.GetHeight());
    const uint32_t count = (uint32_t)std::min(source.GetWidth(), dest.GetWidth());
    for (int y = 0; y < rows; ++y)
        RunRemap(blitter, dest.GetRowPtr(y), source.GetRowPtr(y), count);
}

void BlitIntegerToFloat(const ImageReference& source, ImageReference& dest)
{
    const int f = FloatFormatIndex(dest.GetFormat());
    if (f < 0)
        return;
    BlitterRemapAny blitter;
    // ARGB32 needs its own case because the table has no ARGB32 to ARGB32 converter to act as a
    // first stage.
    if (source.GetFormat() == kTexFormatARGB32)
        MakeOneStage(blitter, gIntegerToFloatRemapBlitTable[f]);
    else
        MakeTwoStage(blitter,
                     gIntegerRemapBlitTable[IntegerFormatIndex(source.GetFormat()) * kIntegerFormatCount + kIndexARGB32],
                     gIntegerToFloatRemapBlitTable[f]);
    BlitCopyWithBlitter(dest, source, blitter);
}

void BlitFloatToInteger(const ImageReference& source, ImageReference& dest)
{
    const int f = FloatFormatIndex(source.GetFormat());
    if (f < 0)
        return;
    BlitterRemapAny blitter;
    // The mirror of BlitIntegerToFloat: floats become ARGB32 first, then the destination format,
    // with the same special case for ARGB32.
    if (dest.GetFormat() == kTexFormatARGB32)
        MakeOneStage(blitter, gFloatToIntegerRemapBlitTable[f]);
    else
        MakeTwoStage(blitter, gFloatToIntegerRemapBlitTable[f],
                     gIntegerRemapBlitTable[kIndexARGB32 * kIntegerFormatCount + IntegerFormatIndex(dest.GetFormat())]);
    BlitCopyWithBlitter(dest, source, blitter);
}

void BlitBilinearFloat(const ImageReference& source, ImageReference& dest)
{
    // The result is dropped here, so a refused format shows up only in the log and leaves dest
    // unchanged.
    BilinearFloatScale(source, dest);
}

// Handles every pair with a half or float side. The mode only decides whether to scale; scaling
// itself is bilinear, even for kBlitScale.
void BlitImageFloat(const ImageReference& source, ImageReference& dest, ImageReference::BlitMode mode)
{
    if (IsEmpty(source) || IsEmpty(dest))
        return;
    const TextureFormat srcFormat = source.GetFormat();
    const TextureFormat dstFormat = dest.GetFormat();
    const bool scaling = NeedsScaling(source, dest, mode);
    const bool srcFloat = IsHalfOrFloat(srcFormat);
    const bool dstFloat = IsHalfOrFloat(dstFormat);

    if (!srcFloat && !dstFloat)
        return;
    if (!srcFloat)
    {
        if (!scaling)
        {
            BlitIntegerToFloat(source, dest);
            return;
        }
        // Refused up front, before a temporary image is allocated and converted for nothing.
        if (IsHalfFormat(dstFormat))
        {
            LogBlitError(kMsgOnlyRGBAFloat);
            return;
        }
        // Scaling needs equal formats, so the source is first converted at its own size and then
        // scaled as floats.
        Image temporary(source.GetWidth(), source.GetHeight(), dstFormat);
        BlitIntegerToFloat(source, temporary);
        BilinearFloatScale(temporary, dest);
        return;
    }
    if (!dstFloat)
    {
        if (!scaling)
        {
            BlitFloatToInteger(source, dest);
            return;
        }
        if (IsHalfFormat(srcFormat))
        {
            LogBlitError(kMsgOnlyRGBAFloat);
            return;
        }
        // Here scaling comes first and the conversion to bytes last, so the blend works on
        // unrounded values. If scaling is refused, the conversion is skipped, because the
        // temporary holds no result.
        Image temporary(dest.GetWidth(), dest.GetHeight(), srcFormat);
        if (BilinearFloatScale(source, temporary))
            BlitFloatToInteger(temporary, dest);
        return;
    }
    if (scaling)
    {
        if (IsHalfFormat(srcFormat))
            LogBlitError(srcFormat == dstFormat ? kMsgOnlyRGBAFloat : kMsgDifferentFormats);
        else if (IsHalfFormat(dstFormat))
            LogBlitError(kMsgDifferentFormats);
        else
            BilinearFloatScale(source, dest);
        return;
    }
    // Has to precede the table lookup, whose entry for equal formats is null.
    if (srcFormat == dstFormat)
    {
        CopySameFormat(source, dest);
        return;
    }
    BlitterRemapAny blitter;
    MakeOneStage(blitter, gFloatToFloatRemapBlitTable[FloatFormatIndex(srcFormat) * kFloatFormatCount
                                                      + FloatFormatIndex(dstFormat)]);
    BlitCopyWithBlitter(dest, source, blitter);
}

void BlitImage(const ImageReference& source, ImageReference& dest, ImageReference::BlitMode mode)
{
    if (IsEmpty(source) || IsEmpty(dest))
        return;
    const TextureFormat srcFormat = source.GetFormat();
    const TextureFormat dstFormat = dest.GetFormat();
    const bool scaling = NeedsScaling(source, dest, mode);

    // Comes before the format tests because a plain copy needs only the pixel size, so it serves
    // float and half images too.
    if (srcFormat == dstFormat && !scaling)
    {
        CopySameFormat(source, dest);
        return;
    }
    // Format21 has no channel layout: only its same-format, unscaled copy above.
    if (srcFormat == kTexFormatFormat21 || dstFormat == kTexFormatFormat21)
        return;
    if (IsHalfOrFloat(srcFormat) || IsHalfOrFloat(dstFormat))
    {
        BlitImageFloat(source, dest, mode);
        return;
    }
    if (!scaling)
    {
        BlitterRemapAny blitter;
        CreateRemapAnyBlitter(srcFormat, dstFormat, blitter);
        BlitCopyWithBlitter(dest, source, blitter);
        return;
    }
    BlitScaled(source, dest, mode);
}

void BlitImage(const ImageReference& source, ImageReference& dest, int x, int y)
{
    if (IsEmpty(source) || IsEmpty(dest))
        return;
    // Clips the placed source against the destination. A source 10 wide at x -3 in a destination 8
    // wide gives x0 0 and width min(7, 8) = 7, read from source column 3. A placement entirely
    // outside gives 0 and returns.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int width = std::max(std::min(x + source.GetWidth(), dest.GetWidth()) - x0, 0);
    const int height = std::max(std::min(y + source.GetHeight(), dest.GetHeight()) - y0, 0);
    if (width == 0 || height == 0)
        return;
    const int srcBytes = BlitBytes(source.GetFormat());
    const int dstBytes = BlitBytes(dest.GetFormat());
    // Both views point into the existing pixels and keep the full images' row strides, so stepping
    // a row inside the clipped area lands on the right address.
    ImageReference from(width, height, source.GetRowBytes(), source.GetFormat(),
                        source.GetRowPtr(y0 - y) + (size_t)(x0 - x) * srcBytes);
    ImageReference to(width, height, dest.GetRowBytes(), dest.GetFormat(), dest.GetRowPtr(y0) + (size_t)x0 * dstBytes);
    BlitImage(from, to, ImageReference::kBlitCopy);
}

void ClearImage(ImageReference& image, const ::ColorRGBA32& color, ImageReference::ClearMode mode)
{
    if (IsEmpty(image))
        return;
    const TextureFormat format = image.GetFormat();
    if (IsHalfOrFloat(format))
    {
        DebugStringToFile("Clearing float images not supported in player", 0, __FILE__, __LINE__, 1);
        return;
    }
    const int bytes = BlitBytes(format);
    // Keeps bytes within the four entries of gClearTable.
    if (format == kTexFormatFormat21 || bytes < 1 || bytes > 4)
        return;
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    struct Channel
    {
        uint32_t mask;
        uint8_t value;
    };
    const Channel channels[4] = {{info.redMask, color.r}, {info.greenMask, color.g}, {info.blueMask, color.b},
                                 {info.alphaMask, color.a}};
    uint32_t value = 0;
    for (const Channel& channel : channels)
    {
        // A format without this channel has mask 0, for which __builtin_clz is undefined.
        if (channel.mask == 0)
            continue;
        // Lines up the top bit of the 8-bit value with the top bit of the mask. For mask 0xF800
        // the shift is 15 - 7 = 8, so 255 becomes 0xFF00 and, masked, 0xF800. For mask 0x001F it
        // is -3, and 255 >> 3 fills the field with 31.
        const int shift = (31 - __builtin_clz(channel.mask)) - 7;
        const uint32_t placed = shift >= 0 ? (uint32_t)channel.value << shift : (uint32_t)channel.value >> -shift;
        value |= placed & channel.mask;
    }
    uint32_t writeMask = 0;
    // Bit 1 of the mode selects the colour channels and bit 2 alpha. Channels left out of
    // writeMask keep their old contents in every pixel.
    if (mode & 1)
        writeMask |= info.redMask | info.greenMask | info.blueMask;
    if (mode & 2)
        writeMask |= info.alphaMask;
    const ClearFunc clear = gClearTable[bytes - 1];
    for (int y = 0; y < image.GetHeight(); ++y)
        clear(image.GetRowPtr(y), image.GetWidth(), value, writeMask);
}

void FlipImageY(ImageReference& image)
{
    if (IsEmpty(image))
        return;
    // Covers the pixels only, so padding at the end of the rows stays where it is.
    const size_t rowBytes = (size_t)image.GetWidth() * BlitBytes(image.GetFormat());
    uint8_t chunk[256];
    // Swaps rows from the outside in: with 5 rows, 0 with 4 and 1 with 3, while the middle row
    // stays.
    for (int top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.GetRowPtr(top);
        uint8_t* b = image.GetRowPtr(bottom);
        for (size_t done = 0; done < rowBytes; done += sizeof(chunk))
        {
            // The last piece may be shorter: a row of 600 bytes is swapped as 256, 256 and 88. The
            // fixed buffer thus serves rows of any width without an allocation.
            const size_t n = std::min(sizeof(chunk), rowBytes - done);
            memcpy(chunk, a + done, n);
            memcpy(a + done, b + done, n);
            memcpy(b + done, chunk, n);
        }
    }
}
}

/*
 * Answers questions about pixel formats: bytes per pixel, channel layout, family, names, and the
 * byte sizes of images and mip chains. Nearly everything is keyed by the numeric format value,
 * through tables indexed by it or through ranges of neighbouring values, so renumbering or
 * inserting a format affects many functions at once. Mip sizes and offsets are sums over
 * CalculateImageSize, which holds the storage rule of each family. There is no mutable state, so
 * the functions can be called in any order.
 */
#include "Runtime/TextureFormats/TextureFormat.h"

#include <algorithm>

// Indexed directly by format value, so the zero entries for gaps must stay to keep later formats
// in place. A row that is one entry short would still compile, with the tail filled by zeros. The
// extern declaration in the header makes this const visible to other source files.
const int kTextureByteTable[kTexFormatTotalCount] = {
    0,                                      // 0
    1, 2, 3, 4, 4, 16, 2, 3, 2,             // 1-9
    0, 0, 0,                                // 10-12 DXT
    2, 4, 2, 4, 8, 4, 8, 16, 2, 0, 12,      // 13-23
    0, 0, 0, 0,                             // 24-27
    0, 0, 0, 0, 0, 0, 0, 0, 0,              // 28-36
    0, 0, 0, 0,                             // 37-40
    0, 0, 0, 0, 0, 0, 0,                    // 41-47
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,     // 48-59 ASTC
    0, 0                                    // 60-61
};

namespace
{
// Guards the table index. Negative values and kTexFormatABGR32 (1000) fall outside.
inline bool InTable(TextureFormat format)
{
    return format >= 0 && format < kTexFormatTotalCount;
}

// Both ends are included. Callers rely on the formats of a family having consecutive values.
inline bool InRange(TextureFormat format, int first, int last)
{
    return format >= first && format <= last;
}

inline bool IsASTC(TextureFormat format)
{
    return InRange(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12);
}

// Covers 10-12, 34-36 and 41-47. Crunched, PVRTC and ASTC formats are left out, ASTC even for its
// 4x4 variants, so the size-multiple and minimum-size queries do not treat them as 4x4 formats.
inline bool IsFourByFourBlockFormat(TextureFormat format)
{
    return InRange(format, kTexFormatDXT1, kTexFormatDXT5) || InRange(format, kTexFormatETC_RGB4, kTexFormatATC_RGBA8)
        || InRange(format, kTexFormatEAC_R, kTexFormatETC2_RGBA8);
}

// Counts the blocks that cover a side: 5 texels with edge 4 need (5 + 3) / 4 = 2 blocks, and 0
// texels need none. The 64-bit type keeps the addition from overflowing for large int sizes.
inline int DivideRoundUp(int64_t value, int64_t edge)
{
    return (int)((value + edge - 1) / edge);
}

// Index of the highest set bit; -1 for 0.
inline int HighestBit(uint32_t value)
{
    // Zero is handled apart because __builtin_clz is undefined for it. For 5 there are 29 leading
    // zeros, giving bit 2.
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}

// log2 of the smallest power of two not below value (value >= 1).
inline int CeilLog2(int value)
{
    // Subtracting 1 first keeps exact powers from being rounded up: 4 gives 2, while 5 gives 3.
    return value <= 1 ? 0 : HighestBit((uint32_t)(value - 1)) + 1;
}

// Indexed by format value, so each gap needs its "Unsupported" placeholder or later names would
// shift.
const char* const kFormatNames[] = {
    "Unsupported",
    "Alpha 8", "ARGB 16 bit", "RGB 24 bit", "RGBA 32 bit", "ARGB 32 bit", "ARGB float", "RGB 16 bit", "BGR 24 bit",
    "Alpha 16 bit", "RGB Compressed DXT1", "RGBA Compressed DXT3", "RGBA Compressed DXT5", "RGBA 16 bit",
    "BGRA 32 bit", "R Half", "RG Half", "RGBA Half", "R FLoat", "RG Float", "RGBA Float",
    "Unsupported", "Unsupported", "Unsupported",                                       // 21-23
    "Unsupported", "Unsupported", "Unsupported", "Unsupported",                        // 24-27
    "RGB Crunched DXT1", "RGBA Crunched DXT5",
    "RGB Compressed PVRTC 2 bits", "RGBA Compressed PVRTC 2 bits", "RGB Compressed PVRTC 4 bits",
    "RGBA Compressed PVRTC 4 bits", "RGB Compressed ETC 4 bits", "RGB Compressed ATC 4 bits",
    "RGBA Compressed ATC 8 bits",
    "Unsupported", "Unsupported", "Unsupported", "Unsupported",                        // 37-40
    "11-bit R Compressed EAC 4 bit", "11-bit signed R Compressed EAC 4 bit", "11-bit RG Compressed EAC 8 bit",
    "11-bit signed RG Compressed EAC 8 bit", "RGB Compressed ETC2 4 bits",
    "RGB + 1-bit Alpha Compressed ETC2 4 bits", "RGBA Compressed ETC2 8 bits",
    "RGB Compressed ASTC 4x4 block", "RGB Compressed ASTC 5x5 block", "RGB Compressed ASTC 6x6 block",
    "RGB Compressed ASTC 8x8 block", "RGB Compressed ASTC 10x10 block", "RGB Compressed ASTC 12x12 block",
    "RGBA Compressed ASTC 4x4 block", "RGBA Compressed ASTC 5x5 block", "RGBA Compressed ASTC 6x6 block",
    "RGBA Compressed ASTC 8x8 block", "RGBA Compressed ASTC 10x10 block", "RGBA Compressed ASTC 12x12 block",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(sizeof(kFormatNames) / sizeof(kFormatNames[0]) == 60, "one display name for each value 0-59");

// Channel-layout records: kind, bytes, luminance, alpha, red, green, blue (bits/shift/mask each).
const TextureFormatInfo kInfoA8 = {1, 1, 0, 0, 0, 8, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// In the integer records a mask is the channel's bits moved up by its shift, as in RGB565, where
// red has 5 bits at shift 11: 0x1F << 11 = 0xF800. The 16-bit names list channels from the highest
// bits down, while the 24-bit and 32-bit names list them from the lowest byte up. A channel the
// format lacks has all zeros.
const TextureFormatInfo kInfoARGB4444 = {1, 2, 0, 0, 0, 4, 12, 0xF000, 4, 8, 0x0F00, 4, 4, 0x00F0, 4, 0, 0x000F};
const TextureFormatInfo kInfoRGB888 = {1, 3, 0, 0, 0, 0, 0, 0, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000};
const TextureFormatInfo kInfoRGBA8888 = {1, 4, 0, 0, 0, 8, 24, 0xFF000000, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000};
const TextureFormatInfo kInfoARGB8888 = {1, 4, 0, 0, 0, 8, 0, 0xFF, 8, 8, 0xFF00, 8, 16, 0xFF0000, 8, 24, 0xFF000000};
// In the float and half records bits is 1 for a channel that exists, shift is its component index
// and mask is 1 << index. Here alpha is component 0 and blue is component 3, hence mask 8.
const TextureFormatInfo kInfoARGBFloat = {256, 16, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 2, 4, 1, 3, 8};
const TextureFormatInfo kInfoRGB565 = {1, 2, 0, 0, 0, 0, 0, 0, 5, 11, 0xF800, 6, 5, 0x07E0, 5, 0, 0x001F};
const TextureFormatInfo kInfoBGR888 = {1, 3, 0, 0, 0, 0, 0, 0, 8, 16, 0xFF0000, 8, 8, 0xFF00, 8, 0, 0xFF};
const TextureFormatInfo kInfoRGBA4444 = {1, 2, 0, 0, 0, 4, 0, 0x000F, 4, 12, 0xF000, 4, 8, 0x0F00, 4, 4, 0x00F0};
const TextureFormatInfo kInfoBGRA8888 = {1, 4, 0, 0, 0, 8, 24, 0xFF000000, 8, 16, 0xFF0000, 8, 8, 0xFF00, 8, 0, 0xFF};
const TextureFormatInfo kInfoRHalf = {65536, 2, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
const TextureFormatInfo kInfoRGHalf = {65536, 4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 0, 0};
const TextureFormatInfo kInfoRGBAHalf = {65536, 8, 0, 0, 0, 1, 3, 8, 1, 0, 1, 1, 1, 2, 1, 2, 4};
const TextureFormatInfo kInfoRFloat = {256, 4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
const TextureFormatInfo kInfoRGFloat = {256, 8, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 0, 0};
const TextureFormatInfo kInfoRGBAFloat = {256, 16, 0, 0, 0, 1, 3, 8, 1, 0, 1, 1, 1, 2, 1, 2, 4};
const TextureFormatInfo kInfoRGBFloat = {256, 12, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 2, 1, 2, 4};
const TextureFormatInfo kInfoABGR8888 = {1, 4, 0, 0, 0, 8, 0, 0xFF, 8, 24, 0xFF000000, 8, 16, 0xFF0000, 8, 8, 0xFF00};
}

// Returns 0 for block formats and for values outside the table. kTexFormatABGR32 also gives 0,
// though its layout record says 4 bytes.
int GetBytesFromTextureFormat(TextureFormat format)
{
    return InTable(format) ? kTextureByteTable[format] : 0;
}

// Adds no row padding. The result is 0 for block formats, which have no pixel rows.
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    return width * GetBytesFromTextureFormat(format);
}

// An upper bound for any format, equal to the largest entries of the byte table (ARGBFloat and
// RGBAFloat).
int GetMaxBytesPerPixel(TextureFormat)
{
    return 16;
}

int GetBytesForOnePixel(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesFromTextureFormat(format);
}

// Being valid does not imply a byte size or a name: 60 and 61 pass with neither. RGBFloat (23) and
// ABGR32 (1000) are rejected, although both have layout records.
bool IsValidTextureFormat(TextureFormat format)
{
    return InRange(format, 1, 22) || InRange(format, 28, 36) || InRange(format, 41, 61);
}

// DXT1 and its crunched form count as having no alpha, while the 1-bit alpha of ETC2_RGBA1 (46)
// counts. ABGR32 reaches the default and yields false.
bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20:
        case 29: case 31: case 33: case 36: case 46: case 47:
            return true;
        default:
            return InRange(format, kTexFormatASTC_RGBA_4x4, kTexFormatASTC_RGBA_12x12);
    }
}

// Alpha16 does not qualify, though HasAlphaTextureFormat accepts it.
bool IsAlphaOnlyTextureFormat(TextureFormat format)
{
    return format == kTexFormatAlpha8;
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, kTexFormatRHalf, kTexFormatRGBAHalf);
}

// ARGBFloat (6) and RGBFloat (23) need their own tests because they lie apart from the run 18-20.
bool IsFloatTextureFormat(TextureFormat format)
{
    return format == kTexFormatARGBFloat || InRange(format, kTexFormatRFloat, kTexFormatRGBAFloat)
        || format == kTexFormatRGBFloat;
}

// Crunched formats (28 and 29) are included, so this test alone does not show that blocks can be
// addressed directly.
bool IsCompressedTextureFormat(TextureFormat format)
{
    return InRange(format, 10, 12) || InRange(format, 28, 36) || InRange(format, 41, 59);
}

bool IsCrunchedTextureFormat(TextureFormat format)
{
    return format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched;
}

// The result may still lack alpha: crunched DXT1, the EAC formats and the ASTC RGB formats come
// back unchanged. Storage can change too, as ETC_RGB4 turns into the uncompressed ARGB4444, from 4
// to 16 bits a pixel.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatRGB24:
        case kTexFormatBGR24: return kTexFormatARGB32;
        case kTexFormatRGB565:
        case kTexFormatETC_RGB4: return kTexFormatARGB4444;
        case kTexFormatDXT1: return kTexFormatDXT5;
        case kTexFormatPVRTC_RGB2: return kTexFormatPVRTC_RGBA2;
        case kTexFormatPVRTC_RGB4: return kTexFormatPVRTC_RGBA4;
        case kTexFormatATC_RGB4: return kTexFormatATC_RGBA8;
        case kTexFormatETC2_RGB: return kTexFormatETC2_RGBA8;
        default: return format;
    }
}

int GetTextureSizeAllowedMultiple(TextureFormat format)
{
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

// The width minimum serves for both sides because it is never below the height minimum; for 2-bit
// PVRTC it is 16 against 8.
int GetMinimumTextureMipSizeForFormat(TextureFormat format)
{
    return GetMinimumTextureMipWidthForFormat(format);
}

// The PVRTC minimums match the widths to which CalculateImageSize raises small images.
int GetMinimumTextureMipWidthForFormat(TextureFormat format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

int GetMinimumTextureMipHeightForFormat(TextureFormat format)
{
    if (InRange(format, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4))
        return 8;
    return IsFourByFourBlockFormat(format) ? 4 : 1;
}

const char* GetTextureFormatString(TextureFormat format)
{
    // The range check also bounds the index, since the name table ends at 59.
    return InRange(format, 1, 59) ? kFormatNames[format] : "Unsupported";
}

const char* GetCompressionTypeString(TextureFormat format)
{
    // Formats with a name of their own are matched first, then whole families by range. Whatever
    // is left, undefined values included, is reported as "Uncompressed".
    switch (format)
    {
        case kTexFormatDXT1: return "DXT1";
        case kTexFormatDXT3: return "DXT3";
        case kTexFormatDXT5: return "DXT5";
        case kTexFormatDXT1Crunched:
        case kTexFormatDXT5Crunched: return "Crunch";
        case kTexFormatETC_RGB4: return "ETC1";
        case kTexFormatATC_RGB4:
        case kTexFormatATC_RGBA8: return "ATC";
        default: break;
    }
    if (InRange(format, kTexFormatPVRTC_RGB2, kTexFormatPVRTC_RGBA4))
        return "PVRTC";
    if (InRange(format, kTexFormatEAC_R, kTexFormatEAC_RG_SIGNED))
        return "EAC";
    if (InRange(format, kTexFormatETC2_RGB, kTexFormatETC2_RGBA8))
        return "ETC2";
    if (IsASTC(format))
        return "ASTC";
    return "Uncompressed";
}

const char* GetTextureColorSpaceString(TextureColorSpace colorSpace)
{
    switch (colorSpace)
    {
        case kTexColorSpaceLinear: return "Linear";
        case kTexColorSpaceSRGB: return "sRGB";
        case kTexColorSpaceSRGBXenon: return "sRGB (Xenon)";
        default: return "Unsupported";
    }
}

// The reference points to a constant that lives as long as the program. The default also catches
// compressed formats, so the 4 bytes per pixel returned for DXT1, for instance, do not describe
// its data.
const TextureFormatInfo& GetTextureFormatInfo(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return kInfoA8;
        case kTexFormatARGB4444: return kInfoARGB4444;
        case kTexFormatRGB24: return kInfoRGB888;
        case kTexFormatARGB32: return kInfoARGB8888;
        case kTexFormatARGBFloat: return kInfoARGBFloat;
        case kTexFormatRGB565: return kInfoRGB565;
        case kTexFormatBGR24: return kInfoBGR888;
        case kTexFormatRGBA4444: return kInfoRGBA4444;
        case kTexFormatBGRA32: return kInfoBGRA8888;
        case kTexFormatRHalf: return kInfoRHalf;
        case kTexFormatRGHalf: return kInfoRGHalf;
        case kTexFormatRGBAHalf: return kInfoRGBAHalf;
        case kTexFormatRFloat: return kInfoRFloat;
        case kTexFormatRGFloat: return kInfoRGFloat;
        case kTexFormatRGBAFloat: return kInfoRGBAFloat;
        case kTexFormatRGBFloat: return kInfoRGBFloat;
        case kTexFormatABGR32: return kInfoABGR8888;
        default: return kInfoRGBA8888;
    }
}

// RenderTextureFormat values: Depth 1, ColorHalf 2, ShadowMap 3, ColorFloat 11,
// RGFloat 12, RGHalf 13, RFloat 14, RHalf 15.
bool IsDepthRTFormat(RenderTextureFormat format)
{
    // Plain numbers are used because the enum is only declared, without its enumerators, in the
    // header.
    return format == 1 || format == 3;
}

bool IsHalfRTFormat(RenderTextureFormat format)
{
    // Depth formats count as half formats too, so test for depth first where the two must be told
    // apart.
    return format == 2 || format == 13 || format == 15 || IsDepthRTFormat(format);
}

bool IsFloatRTFormat(RenderTextureFormat format)
{
    return format == 11 || format == 12 || format == 14;
}

// The platform matters only for gamma; any other colour space becomes linear on every platform.
TextureColorSpace ColorSpaceToTextureColorSpace(BuildTargetPlatform platform, ColorSpace colorSpace)
{
    if (colorSpace != kGammaColorSpace)
        return kTexColorSpaceLinear;
    return platform == 11 ? kTexColorSpaceSRGBXenon : kTexColorSpaceSRGB;
}

ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace colorSpace)
{
    // Both sRGB variants map back to gamma, so a conversion there and back keeps the colour space.
    return colorSpace == kTexColorSpaceLinear ? kLinearColorSpace : kGammaColorSpace;
}

// Compares sizes by their rounded-up log2 and follows the side that shrinks more. From 256x64 to
// 64x64 the width gives 8 - 6 = 2 and the height 0, so level 2 is chosen, which is 64x16.
// Enlarging gives 0. The result is not limited to the levels the source really has.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    const int byWidth = CeilLog2(srcWidth) - CeilLog2(dstWidth);
    const int byHeight = CeilLog2(srcHeight) - CeilLog2(dstHeight);
    const int level = byWidth > byHeight ? byWidth : byHeight;
    return level < 0 ? 0 : level;
}

// DXT, ATC and ASTC round each side up to whole blocks, so a 5x5 DXT1 image takes 2 x 2 x 8 = 32
// bytes. PVRTC, ETC and EAC only raise small sides to a minimum and then multiply by bits per
// pixel, so a 5x1 EAC_RG image takes 5 x 4 = 20 bytes, less than its two whole blocks. Products
// are formed in 64 bits, but the result must fit an int.
int CalculateImageSize(int width, int height, TextureFormat format)
{
    const int64_t w = width, h = height;
    switch (format)
    {
        case kTexFormatDXT3:
        case kTexFormatDXT5:
        case kTexFormatATC_RGBA8:
            return (int)(DivideRoundUp(w, 4) * (int64_t)DivideRoundUp(h, 4) * 16);
        case kTexFormatDXT1:
        case kTexFormatATC_RGB4:
            return (int)(DivideRoundUp(w, 4) * (int64_t)DivideRoundUp(h, 4) * 8);
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            return (int)((std::max<int64_t>(w, 16) * 2 * std::max<int64_t>(h, 8) + 7) / 8);
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            return (int)((std::max<int64_t>(w, 8) * 4 * std::max<int64_t>(h, 8) + 7) / 8);
        case kTexFormatETC_RGB4:
        case kTexFormatEAC_R:
        case kTexFormatEAC_R_SIGNED:
        case kTexFormatETC2_RGB:
        case kTexFormatETC2_RGBA1:
            return (int)((std::max<int64_t>(w, 4) * 4 * std::max<int64_t>(h, 4) + 7) / 8);
        case kTexFormatEAC_RG:
        case kTexFormatEAC_RG_SIGNED:
        case kTexFormatETC2_RGBA8:
            return (int)(std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4));
        case kTexFormatFormat21:
            return (int)(w * h * 2);
        default:
            break;
    }
    if (IsASTC(format))
    {
        static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
        // The RGB and RGBA groups list the same six block sizes in the same order, so the
        // remainder picks the edge for both: format 57 gives 9 % 6 = 3, an edge of 8.
        const int edge = kEdges[(format - kTexFormatASTC_RGB_4x4) % 6];
        return (int)(DivideRoundUp(w, edge) * (int64_t)DivideRoundUp(h, edge) * 16);
    }
    // Gives 0 for formats without a table entry, crunched ones among them, whose size depends on
    // the stream.
    return (int)(w * GetBytesFromTextureFormat(format) * h);
}

int CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format)
{
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        format = kTexFormatARGB32;
    return CalculateImageSize(width, height, format);
}

namespace
{
// Halves by shifting and stops at 1: a side of 5 goes 5, 2, 1, 1. The level must stay below 32,
// the width of int.
inline int MipSide(int size, int level)
{
    const int side = size >> level;
    return side > 1 ? side : 1;
}

// Small levels still cost a whole block: an 8x8 DXT1 chain is 32 + 8 + 8 + 8 = 56 bytes.
int SumOfLevels(int width, int height, TextureFormat format, int levelCount)
{
    int64_t total = 0;
    for (int level = 0; level < levelCount; ++level)
        total += CalculateImageSize(MipSide(width, level), MipSide(height, level), format);
    return (int)total;
}
}

int CalculateMipMapOffset(int width, int height, TextureFormat format, int mipLevel)
{
    // Empty images must leave here, because MipSide would turn a zero side into 1 and give them a
    // size.
    if (width == 0 || height == 0 || mipLevel < 1)
        return 0;
    // The offset of a level is the sum of all levels before it. The cap of 32 keeps the largest
    // shift at 31; levels past the end of the chain go on adding 1x1 images.
    return SumOfLevels(width, height, format, mipLevel < 32 ? mipLevel : 32);
}

int CalculateImageMipMapSize(int width, int height, TextureFormat format)
{
    if (width == 0 || height == 0)
        return 0;
    return SumOfLevels(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

int CalculateImageMipLevelSize(int width, int height, TextureFormat format, unsigned mipLevel)
{
    // At level 31 any int side has already shrunk to 1, so the cap changes no size and only keeps
    // the shift in range. A zero side counts as 1 here.
    const int level = mipLevel < 31 ? (int)mipLevel : 31;
    return CalculateImageSize(MipSide(width, level), MipSide(height, level), format);
}

// The largest side decides, as the others stay at 1 once they get there: 5x3x1 has its highest bit
// at index 2, so 3 levels.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    int largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    return largest <= 0 ? 0 : HighestBit((uint32_t)largest) + 1;
}

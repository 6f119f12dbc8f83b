#pragma once

#include <cstdint>

#include "Runtime/Math/ColorSpace.h"

/// Pixel formats of textures and images. Values 0, 24-27 and 37-40 name no format.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatFormat21 = 21,
    kTexFormatFormat22 = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatFormat60 = 60,
    kTexFormatFormat61 = 61,
    kTexFormatTotalCount = 62,
    /// Internal four-byte format (bytes A, B, G, R); known to the image code only.
    kTexFormatABGR32 = 1000
};

/// The colour space a texture stores: 0 linear, 1 sRGB, 2 sRGB of build target 11.
enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
    kTexColorSpaceSRGBXenon = 2
};

typedef int BuildTargetPlatform;
/// Defined with the render texture; the queries below only take its values.
enum RenderTextureFormat : int32_t;

/// The channel layout of a format as the blitter reads it.
struct TextureFormatInfo
{
    enum Kind : uint32_t
    {
        kInteger = 1,
        kFloat = 256,
        kHalf = 65536
    };

    uint32_t kind;
    uint32_t bytesPerPixel;
    uint32_t luminanceBits, luminanceShift, luminanceMask;
    uint32_t alphaBits, alphaShift, alphaMask;
    uint32_t redBits, redShift, redMask;
    uint32_t greenBits, greenShift, greenMask;
    uint32_t blueBits, blueShift, blueMask;
};

/// Bytes per pixel of formats 0-61; 0 for block formats and undefined values.
extern const int kTextureByteTable[kTexFormatTotalCount];

int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);
int GetMaxBytesPerPixel(TextureFormat format);
/// 0 for compressed formats; else the bytes of one pixel.
int GetBytesForOnePixel(TextureFormat format);

bool IsValidTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsAlphaOnlyTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
bool IsCrunchedTextureFormat(TextureFormat format);
/// The format that adds an alpha channel; the format itself when there is none.
TextureFormat ConvertToAlphaTextureFormat(TextureFormat format);
int GetTextureSizeAllowedMultiple(TextureFormat format);
int GetMinimumTextureMipSizeForFormat(TextureFormat format);
int GetMinimumTextureMipWidthForFormat(TextureFormat format);
int GetMinimumTextureMipHeightForFormat(TextureFormat format);

/// Display name; "Unsupported" for anything without one. Never null.
const char* GetTextureFormatString(TextureFormat format);
/// Compression family name ("Uncompressed", "DXT1", "ASTC", ...). Never null.
const char* GetCompressionTypeString(TextureFormat format);
const char* GetTextureColorSpaceString(TextureColorSpace colorSpace);

/// The channel layout; the RGBA8888 record for formats without one of their own.
const TextureFormatInfo& GetTextureFormatInfo(TextureFormat format);

bool IsDepthRTFormat(RenderTextureFormat format);
bool IsHalfRTFormat(RenderTextureFormat format);
bool IsFloatRTFormat(RenderTextureFormat format);

TextureColorSpace ColorSpaceToTextureColorSpace(BuildTargetPlatform platform, ColorSpace colorSpace);
ColorSpace TextureColorSpaceToColorSpace(TextureColorSpace colorSpace);

/// Whether a texture size (from a script or a stored file: any value) is 0 or a
/// power of two. A negative size is neither (and the lowest would overflow).
inline bool IsPowerOfTwoOrZeroTextureSize(int size)
{
    return size >= 0 && (size & (size - 1)) == 0;
}

/// The mip level of a source to read when filling a destination of another size.
int SourceMipLevelForBlit(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

/// Bytes of one width x height image.
int CalculateImageSize(int width, int height, TextureFormat format);
/// As CalculateImageSize, with RGB24 and BGR24 sized at four bytes a pixel.
int CalculateImageSizeForTypicalGPU(int width, int height, TextureFormat format);
/// Byte offset of a mip level within a chain; 0 for level 0 and empty images.
int CalculateMipMapOffset(int width, int height, TextureFormat format, int mipLevel);
/// Bytes of the whole mip chain.
int CalculateImageMipMapSize(int width, int height, TextureFormat format);
/// Bytes of one mip level.
int CalculateImageMipLevelSize(int width, int height, TextureFormat format, unsigned mipLevel);
/// Levels of a full chain: 1 + index of the highest set bit of the largest side; 0 for all zero.
int CalculateMipMapCount3D(int width, int height, int depth);

#pragma once

#include <cstddef>

#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/TextureFormats/TextureFormat.h"

/// The interpolated alpha block of DXT5: two alphas, then 48 bits of 3-bit indices.
struct DXTAlphaBlock3BitLinear
{
    uint8_t alpha0;
    uint8_t alpha1;
    uint8_t stuff[6];
};

/// Prints the console line naming the format family that gets decompressed.
void PrintWarningAboutDecompressingTexture(TextureFormat format);

/// Decode blocksX x blocksY blocks into 32-bit r, g, b, a pixels; destPitch in pixels.
void DecompressDXT1(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest);
void DecompressDXT3(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest);
void DecompressDXT5(int blocksX, int blocksY, int destPitch, const unsigned int* source, unsigned int* dest);
/// Writes the 16 alphas of block into the top byte of the pixels at dest,
/// keeping the bits of each word that keepMask selects.
void DecodeAlpha3BitLinear(unsigned int* dest, const DXTAlphaBlock3BitLinear& block, int destPitch, unsigned int keepMask);

/// Decodes DXT1, DXT3 or DXT5 data of width x height into dest (row pitch destWidth
/// pixels, whole blocks); false for every other format.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const unsigned int* source,
                                   int destWidth, int destHeight, unsigned int* dest);
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int mipLevel,
                                               const unsigned int* source, int destWidth, int destHeight,
                                               unsigned int* dest);

/// Encodes an RGBA32 image as DXT5 (withAlpha) or DXT1. dither is passed to the
/// block compressor, which ignores it.
void FastCompressImage(int width, int height, const unsigned char* source, unsigned char* dest, bool withAlpha,
                       bool dither);

/// Unpacks crunched data into DXT data of the first mipCount levels of
/// imageCount images, each image right after the one before it.
/// On entry size is the data's byte count, on return the decoded byte count;
/// format becomes the DXT format of the data. Returns a buffer under label
/// that the caller frees, or null (after logging) on failure.
uint8_t* DecompressCrunch(const unsigned char* data, unsigned long& size, TextureFormat& format, int mipCount,
                          int width, int height, int imageCount, MemLabelIdentifier label);

/// The bytes BlitCopyCompressedImage reads of a width x height source (or
/// writes of a destination): whole rows of whole 4 x 4 blocks, which for an
/// odd size of some formats is more than CalculateImageSize counts.
size_t CompressedImageCopyBytes(TextureFormat format, int width, int height);

/// Copies a compressed image block row by block row into a larger one,
/// optionally zeroing the rest of the destination.
void BlitCopyCompressedImage(TextureFormat format, const unsigned char* source, int srcWidth, int srcHeight,
                             unsigned char* dest, int destWidth, int destHeight, bool clearRest);
/// Copies DXT1 blocks into a DXT5 image, each behind an opaque alpha block.
void BlitCopyCompressedDXT1ToDXT5(const unsigned char* source, int width, int height, unsigned char* dest,
                                  int destWidth, int destHeight);

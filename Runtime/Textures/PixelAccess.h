#pragma once

// Reading and writing pixels of raw image memory in every format the CPU side
// can address, as bytes (ColorRGBA32) or floats (ColorRGBAf). DXT images are
// read by decoding only the blocks a request covers; writes never touch
// compressed data. Refusals are logged as errors. No state is kept: every
// function may run on any thread over disjoint memory.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class ImageReference;

extern const char* const kUnsupportedGetPixelOpFormatMessage;
extern const char* const kUnsupportedSetPixelOpFormatMessage;

/// Stores one pixel; formats 1-5, 7, 8, 13-20, 23 and ABGR32.
void WritePixel(unsigned char* destination, const ColorRGBA32& color, TextureFormat format);
/// As above, and ARGBFloat too.
void WritePixel(unsigned char* destination, const ColorRGBAf& color, TextureFormat format);

/// Decodes one pixel of formats 1-8, 13-20 and 23; anything else is logged and
/// leaves color unchanged.
void ReadPixelImpl(const unsigned char* source, TextureFormat format, ColorRGBA32& color);
void ReadPixelImpl(const unsigned char* source, TextureFormat format, ColorRGBAf& color);

/// The colour ReadPixelImpl decodes (opaque white after a refusal).
template<class ColorType>
ColorType ReadPixel(const unsigned char* source, TextureFormat format);

/// Maps (x, y) into a width x height image: wrapMode 0 repeats, anything else clamps.
void ApplyWrapMode(int& x, int& y, int width, int height, TextureWrapMode wrapMode);

/// Writes one pixel of image at (x, y) mapped by the wrap rule.
void SetImagePixel(ImageReference& image, int x, int y, TextureWrapMode wrapMode, const ColorRGBAf& color);

/// Reads one pixel at (x, y) mapped by the wrap rule; DXT pixels decode their block.
template<class ColorType>
ColorType GetImagePixel(const unsigned char* data, int width, int height, TextureFormat format,
                        TextureWrapMode wrapMode, int x, int y);

/// A bilinear sample at normalised (u, v); the centre of pixel i lies at i / width.
ColorRGBAf GetImagePixelBilinear(const unsigned char* data, int width, int height, TextureFormat format,
                                 TextureWrapMode wrapMode, float u, float v);

/// Reads a rectangle into colors (blockHeight rows of blockWidth colours, image
/// row y first). Alpha8, RGB24, RGBA32, ARGB32, RGB565, BGRA32, RGBAHalf,
/// RGBAFloat and DXT1/3/5.
template<class ColorType>
bool GetImagePixelBlock(const unsigned char* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorType* colors);

/// Writes a rectangle from colors (row by row at a pitch of blockWidth). Alpha8,
/// RGB24, RGBA32, ARGB32, RGB565, RHalf, RGHalf, RGBAHalf, RFloat, RGFloat, RGBAFloat.
bool SetImagePixelBlock(unsigned char* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int arraySize, const ColorRGBAf* colors);

/// The DXT blocks covering a rectangle decoded into 32-bit r, g, b, a pixels.
struct DecompressedRegion
{
    uint32_t* pixels;  ///< freed by the caller under TempAlloc
    int blockSide;     ///< m
    int regionWidth;   ///< W: the row pitch in pixels
};

/// Decodes the DXT blocks covering the rectangle; pixel (x, y) of the image is
/// at ((y mod m) x W + (x mod m)) of the result.
DecompressedRegion HandleDecompression(const unsigned char* data, int width, int height, TextureFormat format, int x,
                                       int y, int blockWidth, int blockHeight);

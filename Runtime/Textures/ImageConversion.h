#pragma once

// Whole-image colour conversions done in place, and the decode constants that
// shaders receive for encoded textures. The float conversions treat pixels as
// ARGBFloat (alpha first); the packed ones go through the format's channel
// masks and shifts, so they serve the four-byte formats.

#include <cstdint>

#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class ImageReference;

/// The work order of one row slice of a sliced conversion.
struct ImageSliceJobData
{
    ImageReference* image;
    int32_t startRow;
    int32_t endRow;
};

enum { kMaxImageSlices = 64 };
/// Cuts height rows into min(height, 64) slices (slice 0 takes the remainder)
/// written to slices; returns their count (0 for no rows).
int ComputeImageSlices(ImageReference* image, int height, ImageSliceJobData* slices);

/// RGBMRanges (ColorUtility.h) is the range multiplier itself; the texture upload passes 5.
enum { kRGBMRange5 = 5 };

/// sRGB to linear of one value (single precision, exactly 1 at 1).
float SRGBToLinearValue(float value);
/// Linear to sRGB of one value.
float LinearToSRGBValue(float value);

void SRGB_GammaToLinear_Job(ImageSliceJobData* slices, unsigned index);
void SRGB_LinearToGamma_Job(ImageSliceJobData* slices, unsigned index);
void ConvertImageToRGBM_Job(ImageSliceJobData* slices, unsigned index);
/// Red, green and blue of a float image from sRGB to linear values, in row slices on the job system.
void SRGB_GammaToLinear(ImageReference& image);
void SRGB_LinearToGamma(ImageReference& image);
/// Encodes a float image of sRGB values as RGBM (range 5), in row slices on the job system.
void ConvertImageToRGBM(ImageReference& image);
/// Alpha 0 and each colour halved (at most 1), on the calling thread.
void ConvertImageToDoubleLDR(ImageReference& image);

/// Decodes RGBM pixels of a four-byte format into 8-bit values with opaque alpha.
void DecodeRGBM(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format, RGBMRanges range);

Vector4f GetTextureDecodeValues(int usageMode, int colorSpace);
Vector4f GetTextureDecodeValuesWithIntensity(int usageMode, int colorSpace, float intensity);

/// Multiplies red, green and blue by alpha for ARGB32 and RGBA32; logs
/// "Unsupported" for other formats and changes nothing.
void Premultiply(ImageReference& image);
void Premultiply(uint8_t* pixels, TextureFormat format, int count);

void SetAlphaChannel(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format, uint8_t alpha);
void SetAlphaToRedChannel(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format);

/// A byte of the Xenon piecewise-linear gamma encoding in sRGB encoding.
uint8_t XenonToNormalSRGBTexture(uint32_t value);
/// The same for red, green and blue of every pixel; alpha is kept.
void XenonToNormalSRGBTexture(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format);

/// Converts a run of count pixels between formats (a plain copy for equal formats).
void ConvertPixels(const void* source, TextureFormat sourceFormat, void* dest, TextureFormat destFormat, int count);

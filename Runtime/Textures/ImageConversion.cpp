/*
 * Converts pixels in place between gamma and linear values, encodes and decodes RGBM, and edits
 * alpha, with a general format conversion at the end. The float conversions to linear, to gamma
 * and to RGBM cut the image into row slices, run one job per slice and wait, so the pixels are
 * finished on return. They expect 16-byte pixels of four floats with alpha first and do not check
 * the format. The 32-bit routines run on the calling thread and find their channels through the
 * format's masks and shifts. Both groups share the two scalar transfer curves.
 */
#include "Runtime/Textures/ImageConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
// Copies the bit pattern instead of converting the number, so a constant given in hex is exact to
// the last bit.
float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

/// The smallest peak RGBM encodes (about 0.0100228).
const float kRGBMMinPeak = FloatFromBits(0x3C2436C7u);
/// 1/2.2 as the encoder's gamma exponent (0.45454544).
const float kRGBMGamma = FloatFromBits(0x3EE8BA2Eu);

// Passed as a template argument below, so each conversion gets its own pixel loop. The function
// changes the four floats in place, with alpha at index 0.
typedef void (*PixelFunc)(float* argb);

/// Every pixel of the slice's rows, four floats each.
template<PixelFunc function>
void ForEachSlicePixel(const ImageSliceJobData& slice)
{
    const ImageReference& image = *slice.image;
    for (int y = slice.startRow; y < slice.endRow; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            float argb[4];
            // Going through a local array avoids any alignment demand on the row pointer.
            std::memcpy(argb, row + (size_t)x * 16, 16);
            function(argb);
            std::memcpy(row + (size_t)x * 16, argb, 16);
        }
    }
}

// Starts at index 1 because index 0 is alpha, which is not gamma encoded and stays as it is.
void GammaToLinearPixel(float* argb)
{
    for (int c = 1; c < 4; ++c)
        argb[c] = SRGBToLinearValue(argb[c]);
}

void LinearToGammaPixel(float* argb)
{
    for (int c = 1; c < 4; ++c)
        argb[c] = LinearToSRGBValue(argb[c]);
}

// Stores a shared multiplier in alpha and the colours relative to it. A linear peak of 1 gives m =
// ceil(51) / 255 = 0.2 and a multiplier of (0.2 x 5)^2.2 = 1, so the colours keep their values.
void RGBMPixel(float* argb)
{
    const float r = SRGBToLinearValue(argb[1]);
    const float g = SRGBToLinearValue(argb[2]);
    const float b = SRGBToLinearValue(argb[3]);
    // The floor keeps the divisor above zero: a black pixel gets m = ceil(6.29) / 255 = 7 / 255
    // and a multiplier of about 0.0127.
    const float peak = std::max(std::max(r, g), std::max(b, kRGBMMinPeak));
    // Rounding up to a whole step of 1/255 keeps the multiplier at or above the peak, so the
    // quotients below stay within 1 apart from rounding, which the clamp catches.
    const float m = std::ceil(powf(peak, kRGBMGamma) * 0.2f * 255.0f) / 255.0f;
    const float multiplier = powf(m * 5.0f, 2.2f);
    const float linear[3] = { r, g, b };
    argb[0] = m;
    for (int c = 0; c < 3; ++c)
        argb[c + 1] = LinearToSRGBValue(std::max(std::min(linear[c] / multiplier, 1.0f), 0.0f));
    for (int c = 0; c < 4; ++c)
        argb[c] = std::min(argb[c], 1.0f);
}

// The slice records live on this stack frame, so the fence must complete before the function
// returns.
void RunSliced(ImageReference& image, JobForEachFunc function)
{
    ImageSliceJobData slices[kMaxImageSlices];
    // An image without rows has nothing to convert (and no slice to divide by).
    const int count = ComputeImageSlices(&image, image.GetHeight(), slices);
    if (count == 0)
        return;
    JobFence fence;
    ScheduleJobForEachInternal(fence, function, slices, count, nullptr, kJobPriorityNormal);
    CompleteFenceInternal(fence);
}

// The scheduler passes its records as an untyped pointer; this entry and the two after it restore
// the type and forward to the public job functions.
void SRGB_GammaToLinear_Entry(void* data, unsigned index)
{
    SRGB_GammaToLinear_Job(static_cast<ImageSliceJobData*>(data), index);
}

void SRGB_LinearToGamma_Entry(void* data, unsigned index)
{
    SRGB_LinearToGamma_Job(static_cast<ImageSliceJobData*>(data), index);
}

void ConvertImageToRGBM_Entry(void* data, unsigned index)
{
    ConvertImageToRGBM_Job(static_cast<ImageSliceJobData*>(data), index);
}

/// Calls function(word) for every 32-bit pixel of the rows.
template<class Function>
void ForEachPackedPixel(int width, int height, uint8_t* pixels, int rowBytes, Function function)
{
    // A null buffer is ignored here, which covers every packed-pixel routine below; a width or
    // height below 1 simply runs no iteration.
    if (pixels == nullptr)
        return;
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = pixels + (ptrdiff_t)y * rowBytes;
        for (int x = 0; x < width; ++x)
        {
            uint32_t word;
            std::memcpy(&word, row + (size_t)x * 4, 4);
            word = function(word);
            std::memcpy(row + (size_t)x * 4, &word, 4);
        }
    }
}

// Takes any format other than ARGB32 as alpha-last, so callers check the format first. Division
// truncates: colour 200 with alpha 128 gives 25600 / 255 = 100. Alpha 255 leaves a colour
// unchanged.
void PremultiplyGroups(uint8_t* pixels, size_t bytes, TextureFormat format)
{
    const int alphaByte = format == kTexFormatARGB32 ? 0 : 3;
    const int firstColour = format == kTexFormatARGB32 ? 1 : 0;
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        const unsigned alpha = pixels[i + alphaByte];
        for (int c = 0; c < 3; ++c)
            pixels[i + firstColour + c] = (uint8_t)(pixels[i + firstColour + c] * alpha / 255);
    }
}

bool ImageLayerFormat(TextureFormat format)
{
    return CheckImageFormatValid(1, 1, format);
}
}

// Slices are contiguous and cover each row once, and the array must have room for kMaxImageSlices
// records. The first slice takes the remainder: 10 rows in 4 slices give rows = 2 and first = 10 -
// 3 x 2 = 4, so the ranges are 0-4, 4-6, 6-8 and 8-10.
int ComputeImageSlices(ImageReference* image, int height, ImageSliceJobData* slices)
{
    if (height <= 0)
        return 0;
    const int count = std::min(height, (int)kMaxImageSlices);
    const int rows = height / count;
    const int first = height - (count - 1) * rows;
    slices[0] = ImageSliceJobData{ image, 0, first };
    for (int k = 1; k < count; ++k)
        slices[k] = ImageSliceJobData{ image, slices[k - 1].endRow, slices[k - 1].endRow + rows };
    return count;
}

// Follows the sRGB curve up to 1 and a plain 2.2 power above it, so 2 becomes about 4.59. Negative
// input takes the linear segment and stays negative.
float SRGBToLinearValue(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return powf((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 2.2f);
}

// Mirrors SRGBToLinearValue with exponents 1/2.4 and 1/2.2, except that negative input becomes 0
// and does not survive a round trip.
float LinearToSRGBValue(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * powf(value, 0.4166667f) - 0.055f;
    if (value == 1.0f)
        return 1.0f;
    return powf(value, 0.45454547f);
}

void SRGB_GammaToLinear_Job(ImageSliceJobData* slices, unsigned index)
{
    ForEachSlicePixel<GammaToLinearPixel>(slices[index]);
}

void SRGB_LinearToGamma_Job(ImageSliceJobData* slices, unsigned index)
{
    ForEachSlicePixel<LinearToGammaPixel>(slices[index]);
}

void ConvertImageToRGBM_Job(ImageSliceJobData* slices, unsigned index)
{
    ForEachSlicePixel<RGBMPixel>(slices[index]);
}

void SRGB_GammaToLinear(ImageReference& image)
{
    RunSliced(image, SRGB_GammaToLinear_Entry);
}

void SRGB_LinearToGamma(ImageReference& image)
{
    RunSliced(image, SRGB_LinearToGamma_Entry);
}

void ConvertImageToRGBM(ImageReference& image)
{
    RunSliced(image, ConvertImageToRGBM_Entry);
}

// Halves the colours so that the range 0 to 2 fits into 0 to 1: 1.5 is stored as 0.75, while 3 is
// cut to 1. Alpha is cleared.
void ConvertImageToDoubleLDR(ImageReference& image)
{
    if (image.GetImageData() == nullptr)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            float argb[4];
            std::memcpy(argb, row + (size_t)x * 16, 16);
            argb[0] = 0.0f;
            for (int c = 1; c < 4; ++c)
                argb[c] = std::min(argb[c] * 0.5f, 1.0f);
            std::memcpy(row + (size_t)x * 16, argb, 16);
        }
    }
}

void DecodeRGBM(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format, RGBMRanges range)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEachPackedPixel(width, height, pixels, rowBytes, [&](uint32_t p) {
        // The range's numeric value scales alpha once per pixel, and the three channels share the
        // product. Adding the channel results acts like a bitwise or as long as each stays within
        // its own mask; alpha ends at 255.
        const unsigned m = ((p & info.alphaMask) >> info.alphaShift) * (unsigned)range;
        return DecodeRGBMChannel(p, m, info.redMask, (unsigned char)info.redShift) +
               DecodeRGBMChannel(p, m, info.greenMask, (unsigned char)info.greenShift) +
               DecodeRGBMChannel(p, m, info.blueMask, (unsigned char)info.blueShift) + (255u << info.alphaShift);
    });
}

// Any non-zero colorSpace selects the srgb values. These are the other branch's factors raised to
// 2.2: 2^2.2 = 4.594794 and 5^2.2 = 34.493244. Unlisted modes keep the initial values.
Vector4f GetTextureDecodeValues(int usageMode, int colorSpace)
{
    Vector4f values(1.0f, 0.01f, 0.0f, 0.0f);
    const bool srgb = colorSpace != 0;
    switch (usageMode)
    {
        case 1:
        case 7: values.x = srgb ? 4.594794f : 2.0f; break;
        case 2:
        case 5:
            values.x = srgb ? 34.493244f : 5.0f;
            values.y = srgb ? 2.2f : 1.0f;
            break;
        case 4:
            values.x = 2.0f;
            values.z = -1.0f;
            break;
        default: break;
    }
    return values;
}

// With intensity 1 this agrees with GetTextureDecodeValues up to rounding. In modes 1 and 7 the
// doubling happens before the curve, so srgb intensity 2 gives 4^2.2, about 21.1. Mode 4 and
// unlisted modes ignore the intensity.
Vector4f GetTextureDecodeValuesWithIntensity(int usageMode, int colorSpace, float intensity)
{
    Vector4f values(1.0f, 0.01f, 0.0f, 0.0f);
    const bool srgb = colorSpace != 0;
    switch (usageMode)
    {
        case 0: values.x = srgb ? SRGBToLinearValue(intensity) : intensity; break;
        case 1:
        case 7: values.x = srgb ? SRGBToLinearValue(2.0f * intensity) : 2.0f * intensity; break;
        case 2:
        case 5:
            values.x = srgb ? SRGBToLinearValue(intensity) * 34.493244f : 5.0f * intensity;
            values.y = srgb ? 2.2f : 1.0f;
            break;
        case 4:
            values.x = 2.0f;
            values.z = -1.0f;
            break;
        default: break;
    }
    return values;
}

void Premultiply(ImageReference& image)
{
    const TextureFormat format = image.GetFormat();
    // The format is checked before the data, so an unsupported format is logged even for an empty
    // image; the pointer overload below checks in the opposite order and returns silently.
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32)
    {
        ErrorString("Unsupported");
        return;
    }
    if (image.GetImageData() == nullptr || image.GetHeight() <= 0 || image.GetRowBytes() <= 0)
        return;
    PremultiplyGroups(image.GetImageData(), (size_t)image.GetHeight() * (size_t)image.GetRowBytes(), format);
}

void Premultiply(uint8_t* pixels, TextureFormat format, int count)
{
    if (pixels == nullptr || count < 1)
        return;
    if (format != kTexFormatARGB32 && format != kTexFormatRGBA32)
    {
        ErrorString("Unsupported");
        return;
    }
    PremultiplyGroups(pixels, (size_t)count * 4, format);
}

void SetAlphaChannel(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format, uint8_t alpha)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    // Masking the shifted value keeps it out of the colour bits; a format whose alpha mask is 0
    // leaves the pixels unchanged.
    const uint32_t value = ((uint32_t)alpha << info.alphaShift) & info.alphaMask;
    ForEachPackedPixel(width, height, pixels, rowBytes, [&](uint32_t p) { return (p & ~info.alphaMask) | value; });
}

void SetAlphaToRedChannel(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    ForEachPackedPixel(width, height, pixels, rowBytes, [&](uint32_t p) {
        // Red is the source and alpha the destination; the colour bits are kept. Red is moved down
        // to bit 0 and then up to alpha's position, without rescaling between different channel
        // widths.
        return (((p & info.redMask) >> info.redShift) << info.alphaShift) | (p & ~info.alphaMask);
    });
}

// Undoes a piecewise linear curve with slopes 1/4, 1/2, 1 and 2, whose pieces meet at 0.0625,
// 0.125 and 0.5, then encodes as sRGB. Value 128 gives x = 0.502, linear 0.252 and encoded 137.4,
// truncated to 137. Inputs of 255 or more give 255.
uint8_t XenonToNormalSRGBTexture(uint32_t value)
{
    const float x = (float)value / 255.0f;
    float linear;
    if (x < 0.25f)
        linear = x * 0.25f;
    else if (x < 0.375f)
        linear = (x - 0.25f) * 0.5f + 0.0625f;
    else if (x < 0.75f)
        linear = x - 0.375f + 0.125f;
    else if (x < 1.0f)
        linear = (x - 0.75f) * 2.0f + 0.5f;
    else
        linear = 1.0f;
    const float encoded = LinearToSRGBValue(linear) * 255.0f;
    return (uint8_t)std::min((int)encoded, 255);
}

void XenonToNormalSRGBTexture(int width, int height, uint8_t* pixels, int rowBytes, TextureFormat format)
{
    const TextureFormatInfo& info = GetTextureFormatInfo(format);
    const uint32_t masks[3] = { info.redMask, info.greenMask, info.blueMask };
    const uint32_t shifts[3] = { info.redShift, info.greenShift, info.blueShift };
    ForEachPackedPixel(width, height, pixels, rowBytes, [&](uint32_t p) {
        // Starting from the source pixel carries alpha and any unused bits through, since only the
        // bits under the three colour masks are replaced.
        uint32_t out = p;
        for (int c = 0; c < 3; ++c)
        {
            const uint32_t converted = XenonToNormalSRGBTexture((p & masks[c]) >> shifts[c]);
            out = (out & ~masks[c]) | ((converted << shifts[c]) & masks[c]);
        }
        return out;
    });
}

void ConvertPixels(const void* source, TextureFormat sourceFormat, void* dest, TextureFormat destFormat, int count)
{
    // Equal formats need only a byte copy, so this path does not ask whether the image layer
    // accepts the format. The move tolerates overlapping buffers.
    if (sourceFormat == destFormat)
    {
        if (source != dest && source != nullptr && dest != nullptr && count > 0)
            std::memmove(dest, source, (size_t)count * (size_t)GetBytesFromTextureFormat(sourceFormat));
        return;
    }
    if (source == nullptr || dest == nullptr || count < 1 || !ImageLayerFormat(sourceFormat) ||
        !ImageLayerFormat(destFormat))
        return;
    // Both buffers are wrapped as images one row high and count pixels wide, so the blitter does
    // the conversion. The cast only satisfies the constructor; the source is wrapped as a const
    // image.
    const ImageReference from(count, 1, 0, sourceFormat, const_cast<void*>(source));
    ImageReference to(count, 1, 0, destFormat, dest);
    prcore::BlitImage(from, to, ImageReference::kBlitCopy);
}

#pragma once

#include <cstdint>

#include "Runtime/TextureFormats/Half.h"
#include "Runtime/TextureFormats/Image.h"

namespace prcore
{
/// The blitter's own one-byte grey format.
enum { kTexFormatI8 = 1001 };

/// The work order of one row for the converters and scalers.
struct InnerInfo
{
    void* dest;
    const void* src;
    const void* src2;
    uint64_t count;
    uint32_t ustart;
    uint32_t ustep;
    uint32_t vfrac;
};

typedef void (*InnerFunc)(const InnerInfo& info);

/// A conversion between two formats, direct or through an intermediate format.
struct BlitterRemapAny
{
    BlitterRemapAny() : twoStage(false), first(nullptr), second(nullptr), tempRow(nullptr), tempCapacity(0), tempBytes(0) {}
    ~BlitterRemapAny() { delete[] tempRow; }
    BlitterRemapAny(const BlitterRemapAny&) = delete;
    BlitterRemapAny& operator=(const BlitterRemapAny&) = delete;

    bool IsValid() const { return first != nullptr && (!twoStage || second != nullptr); }

    bool twoStage;
    InnerFunc first;
    InnerFunc second;
    uint8_t* tempRow;
    uint32_t tempCapacity;
    uint32_t tempBytes;
};

/// Copies source into dest converting format and, for kBlitScale and
/// kBlitBilinearScale, scaling to dest's size.
void BlitImage(const ImageReference& source, ImageReference& dest, ImageReference::BlitMode mode);
/// Copies source into dest with its top-left corner at (x, y), clipped, never scaling.
void BlitImage(const ImageReference& source, ImageReference& dest, int x, int y);
void ClearImage(ImageReference& image, const ::ColorRGBA32& color, ImageReference::ClearMode mode);
void FlipImageY(ImageReference& image);

/// The row function for a pair and mode, or null.
InnerFunc GetIntegerBlitter(TextureFormat source, TextureFormat dest, ImageReference::BlitMode mode);
TextureFormat DefaultIntegerBlitFormat(ImageReference::BlitMode mode);
/// Fills blitter with the direct converter, or two stages through ARGB32.
void CreateRemapAnyBlitter(TextureFormat source, TextureFormat dest, BlitterRemapAny& blitter);
/// Converts the overlapping region row by row.
void BlitCopyWithBlitter(ImageReference& dest, const ImageReference& source, BlitterRemapAny& blitter);

void BlitImageFloat(const ImageReference& source, ImageReference& dest, ImageReference::BlitMode mode);
void BlitIntegerToFloat(const ImageReference& source, ImageReference& dest);
void BlitFloatToInteger(const ImageReference& source, ImageReference& dest);
/// Bilinear scaling between equal 16-byte float formats; logs and writes nothing otherwise.
void BlitBilinearFloat(const ImageReference& source, ImageReference& dest);

/// The value one of a channel a source lacks.
inline void GetValue1p0(float& value)
{
    value = 1.0f;
}
inline void GetValue1p0(half& value)
{
    value.setBits(0x3C00);
}

/// Builds the grey table; done at start-up, safe to call again.
void InitializeMonoPalette();
}

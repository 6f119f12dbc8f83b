#pragma once
// The material inputs of GI systems: the albedo and emission a system's
// renderers give, and the emission of one instance changed without rendering.

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Math/Color.h"

struct SystemCoreData;
struct ColorRGBA32;
class ChartMask;
class ImageReference;
namespace Lumora
{
class Pass;
}
namespace Orvel
{
class Material;
}

namespace gi
{
// Renders the system's albedo and emission into its input texture data. The
// renderer of the meta pass is not in the player yet: this answers false and
// renders nothing, so no system gets material input.
bool UpdateAlbedo(const Geo::GeoGuid& systemGuid, bool realtimeAllowed, bool force);

// Sets the emission of the instance's clusters to the colour (sRGB; made
// linear here) and rebuilds the system's emission buffer from its emission
// texture data with the new override. False without the data or its blocks,
// or when a kit call fails.
bool FastUpdateEmissive(const Geo::GeoGuid& instanceGuid, SystemCoreData* data, const ColorRGBAf& colour);
} // namespace gi

// The meta pass (light mode 11) of the material's active sub-shader, searched
// from the last pass to the first; null and -1 without one.
void GetMetaShaderPass(const Orvel::Material& material, Lumora::Pass*& pass, int& index);
int GetMetaShaderPassIndex(const Orvel::Material& material);

// The image operations of the albedo and emission targets (texels r, g, b, a).
// One dilation step: every transparent texel takes the alpha-weighted colour
// and the mean alpha of its opaque 3 × 3 neighbours (of its own chart when a
// mask of the image's size is given); then the two pointers are exchanged.
void Dilate(ColorRGBA32** source, ColorRGBA32** destination, int width, int height, int pitch, const ChartMask* mask);
// The weighted average over the opaque texels at the offsets from source
// (with chartIds, only those of the source texel's chart); unchanged when none.
void Extrapolate(const ColorRGBA32* source, ColorRGBA32* destination, const int* offsets, int count);
void Extrapolate(const ColorRGBA32* source, ColorRGBA32* destination, const int* offsets, int count, const int32_t* chartIds);
// 2 × 2 box filter in place (the integer mean of each channel); the output has
// row pitch pitch / 2. A last odd row or column is left out.
void Downsample(ColorRGBA32* pixels, int width, int height, int pitch);
// (b0, b1, b2, b3) to (b1, b2, b3, b0): the read-back byte order to r, g, b, a.
void Swizzle(ColorRGBA32* pixels, int width, int height);
// Each channel of an opaque texel becomes trunc((c / 255)^(1 / boost) × 255).
void BoostAlbedo(ColorRGBA32* pixels, int width, int height, int pitch, float boost);
// Dilations, then downsamples (each halving the size) of the image into out,
// which holds the final size.
void DilateAndDownsample(const ImageReference& image, int downsamples, int dilations, ColorRGBA32* out, const ChartMask* mask);
void PostprocessAlbedo(const ImageReference& image, ColorRGBA32* out, int downsamples, int dilations, bool postprocess, const ChartMask* mask);
void PostprocessEmissive(const ImageReference& image, ColorRGBA32* out, int downsamples, int dilations, bool postprocess, const ChartMask* mask);

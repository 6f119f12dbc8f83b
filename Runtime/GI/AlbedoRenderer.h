#pragma once
// The material inputs of GI systems: the albedo and emission a system's
// renderers give, and the emission of one instance changed without rendering.

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

struct Hash128;
struct SystemCoreData;
struct ColorRGBA32;
class EnlightenSceneMapping;
class ChartMask;
class ImageReference;
class Image;
namespace Lumora
{
class Pass;
}
namespace Orvel
{
class Material;
}

// One object drawn into a system's albedo or emission target.
struct AlbedoRendererObject
{
    int instanceID;
    // Maps the object's realtime-lightmap UVs into the system's texture space.
    Vector4f lightmapST;
    // Keeps a terrain's splat base texture to the chunk of this system; (1, 1, 0, 0) otherwise.
    Vector4f chunkST;
};
typedef dynamic_array<AlbedoRendererObject, 4> AlbedoRendererObjects;

enum GIRenderType
{
    kGIRenderAlbedo = 1,
    kGIRenderRealtimeEmissive = 2,
    kGIRenderBakedEmissive = 4,
    kGIRenderStaticLightmapUVs = 8,
};

enum eRenderTextureType
{
    kAlbedoRenderTexture = 0,
    kEmissiveRenderTexture = 1,
};

// Draws the objects' meta passes into a width × height target, reads it back
// into out (downsampled and dilated when postprocess) and answers whether it
// did. The albedo render needs a real device (an error and false otherwise).
bool RenderAlbedo(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out, int downsamples,
                  int dilations, GIRenderType type, bool postprocess, const ChartMask* mask);
bool RenderEmissive(int width, int height, const AlbedoRendererObjects& objects, ColorRGBA32* out, int downsamples,
                    int dilations, GIRenderType type, bool postprocess, const ChartMask* mask);
// The target drawn into an ARGB32 image in r, g, b, a order; false when no
// temporary target is to be had or the read-back fails.
bool RenderObjects(eRenderTextureType target, int width, int height, const AlbedoRendererObjects& objects,
                   GIRenderType type, Image& image);
// Sets the meta pass's global properties and draws every object with it.
void RenderAllTheObjects(GIRenderType type, const AlbedoRendererObjects& objects, eRenderTextureType target);

namespace gi
{
// The objects of the system's renderer records, in order, each placed by its
// realtime-lightmap scale and offset in the system; a terrain split into chunk
// systems draws only this system's chunk, there and of its splat base.
void GetAlbedoRendererObjects(const EnlightenSceneMapping& mapping, const Hash128& inputSystemHash, AlbedoRendererObjects& objects);

// Renders the system's albedo (and emission when asked, else zero emission)
// at twice its albedo size, dilates and downsamples it into the system's input
// texture data and hands both to the kit; false when anything is missing or fails.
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

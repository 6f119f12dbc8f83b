#pragma once

// The engine's generated built-in textures: plain colours, a flat normal map,
// the default texture of each dimension, a random rotation table, lookup
// tables for light attenuation and specular highlights, the halo sprite, the
// level-of-detail dither masks and a black cubemap. They are made once, when
// the render settings class starts (after the graphics device exists), live
// for the rest of the process and are published to the device as the built-in
// texture properties ("white", "bump", "orvel_SpecCube0", ...). Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/RenderRecords/LightAttenuation.h"

class Texture2D;
class Texture3D;
class Cubemap;

namespace builtintex
{
/// Makes every built-in texture once (later calls return at once; nothing
/// without a graphics device) and publishes them.
void GenerateBuiltinTextures();
/// Publishes the 20 built-in texture properties to the current device again.
void ReinitBuiltinTextures();
/// Makes the 2D dither mask and, with volume texture support, the 3D one.
void GenerateDitherTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetDitherMaskTexture2D();
Texture3D* GetDitherMaskTexture3D();
/// The light attenuation ramp ("_LightTextureB0"); null before GenerateBuiltinTextures.
Texture2D* GetAttenuationTexture();
/// The halo fall-off ("_HaloFalloff"); null before GenerateBuiltinTextures.
Texture2D* GetHaloTexture();
Cubemap* GetBlackCube();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();

/// Texel filler of 8-bit textures: (texture, texel, x, y, width, height).
typedef void (*BuildTextureFill8)(Texture2D*, uint8_t*, int, int, int, int);
/// A new built-in Texture2D of that size and format, every texel written by
/// the filler, uploaded (with mip maps when asked).
Texture2D* BuildTexture(const char* name, int width, int height, TextureFormat format, BuildTextureFill8 fill,
                        TextureColorSpace colorSpace, bool mipmaps);

// The default texture of each dimension is published to the device's tables
// (builtintex::gDefaultTextures, Runtime/GfxDevice/TexEnv.h).
}

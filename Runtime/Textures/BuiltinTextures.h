#pragma once

// The engine's generated built-in textures, in their least form until the full
// set is built: the light attenuation ramp and the halo fall-off, made once the
// graphics device exists and kept for the process's life.

class Texture2D;

namespace builtintex
{
/// Makes the built-in textures that do not exist yet (nothing without a graphics device).
void GenerateBuiltinTextures();
/// The light attenuation texture ("_LightTextureB0"); null before GenerateBuiltinTextures.
Texture2D* GetAttenuationTexture();
/// The halo fall-off texture ("_HaloFalloff"); null before GenerateBuiltinTextures.
Texture2D* GetHaloTexture();
}

#pragma once

// Copying and blending probe cubemaps on the graphics device.

class RenderTexture;
class Texture;

/// Writes lerp(a, b, t) (t clamped to [0, 1]) into every face of every mip level of
/// destination; false without a destination or without the blend shader.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* destination);

#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// What the GL core device keeps per engine texture in the texture id map.
struct TextureGLES
{
    uint32_t texture;
    uint64_t writeFence; ///< barrier counter of the last random write; 0 = never written
    TextureDimension dimension;
    /// The render-texture format of a texture made for a colour render surface; -1 otherwise.
    int32_t renderTextureFormat = -1;
};

/// The GL texture name of an engine texture, or 0 when the device has none.
uint32_t GetGLTextureName(TextureID id);

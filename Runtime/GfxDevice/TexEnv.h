#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GfxTextureParam;

namespace Lumora
{
/// A texture slot of a shader: the texture bound to it and what the shader expects.
struct TexEnv
{
    TextureID textureID = 0;
    TextureDimension dimension = kTexDimNone;        ///< of the bound texture
    TextureDimension declaredDimension = kTexDimAny; ///< what the shader declared; any by default
    int32_t defaultTextureName = -1;                 ///< built-in default texture code; -1 none

    /// The 12-byte record a draw binds: index, sampler index and the texture
    /// (0 while the built-in default textures do not exist).
    void PrepareData(int index, uint32_t samplerIndex, GfxTextureParam& out) const;
};
}

#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Lumora
{
/// A texture slot of a shader: the texture bound to it and what the shader expects.
struct TexEnv
{
    TextureID textureID = 0;
    TextureDimension dimension = kTexDimNone;        ///< of the bound texture
    TextureDimension declaredDimension = kTexDimAny; ///< what the shader declared; any by default
    int32_t defaultTextureName = -1;                 ///< built-in default texture code; -1 none
};
}

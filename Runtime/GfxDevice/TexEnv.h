#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GfxTextureParam;

namespace Lumora
{
struct ParserTextureProperty;

/// A texture slot of a shader: the texture bound to it and what the shader
/// expects. Its construction from a parsed property interns names and is the
/// shader runtime's (Runtime/Shaders/Lumora/ShaderProperties.cpp).
struct TexEnv
{
    TexEnv() = default;
    /// No texture, the declared dimension and the interned default texture name.
    explicit TexEnv(const ParserTextureProperty& property);
    /// Stores ID and dimension; logs when they do not suit the declared dimension.
    void SetTextureInfo(TextureID texture, TextureDimension textureDimension, const char* propertyName);
    /// The device's binding: units and the texture, or the default texture of the dimension.
    void PrepareData(int textureUnit, int samplerUnit, GfxTextureParam& output) const;

    TextureID textureID = 0;
    TextureDimension dimension = kTexDimNone;        ///< of the bound texture
    TextureDimension declaredDimension = kTexDimAny; ///< what the shader declared; any by default
    int32_t defaultTextureName = -1;                 ///< built-in default texture code; -1 none
};
}

namespace builtintex
{
/// The default texture of each dimension and its texture environment, which
/// the built-in textures fill once they exist (Runtime/Textures/BuiltinTextures.cpp);
/// 0 and empty environments before.
extern TextureID gDefaultTextures[6];
extern Lumora::TexEnv gDefaultTexEnvs[6];
/// The device texture for a texture property of dimension without a texture.
TextureID GetDefaultTexture(TextureDimension dimension);
const Lumora::TexEnv& GetDefaultTexEnv(TextureDimension dimension);
}

/*
 * Stores which texture a shader slot holds and turns that into a device binding, falling back to a
 * built-in texture when the slot is empty. The fallbacks come from global tables indexed by
 * dimension.
 */
#include "Runtime/GfxDevice/TexEnv.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"

namespace builtintex
{
TextureID gDefaultTextures[6];
Lumora::TexEnv gDefaultTexEnvs[6];

TextureID GetDefaultTexture(TextureDimension dimension)
{
    // The unsigned cast rejects negative values together with those above 5.
    return (unsigned)dimension <= 5u ? gDefaultTextures[dimension] : 0;
}

const Lumora::TexEnv& GetDefaultTexEnv(TextureDimension dimension)
{
    return gDefaultTexEnvs[(unsigned)dimension <= 5u ? (int)dimension : (int)kTexDimAny];
}
}

namespace Lumora
{
void TexEnv::SetTextureInfo(TextureID texture, TextureDimension textureDimension, const char* propertyName)
{
    static const char* const kDimensionNames[] = { "NONE", "1D", "2D", "3D", "cubemap", "any" };
    // Clearing a slot with texture 0 and no dimension is silent, and a slot declared as any
    // accepts everything. A mismatch is only reported: the texture is still stored below.
    if ((texture != 0 || textureDimension != kTexDimNone) && declaredDimension != kTexDimAny &&
        declaredDimension != textureDimension)
    {
        const int assigned = (unsigned)textureDimension <= 5u ? (int)textureDimension : 0;
        const int declared = (unsigned)declaredDimension <= 5u ? (int)declaredDimension : 0;
        char message[512];
        snprintf(message, sizeof(message),
                 "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                 kDimensionNames[assigned], kDimensionNames[declared], propertyName);
        DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
    }
    textureID = texture;
    dimension = textureDimension;
}

void TexEnv::PrepareData(int textureUnit, int samplerUnit, GfxTextureParam& output) const
{
    output.nameIndex = textureUnit;
    output.samplerIndex = samplerUnit;
    // The fallback follows the dimension last set, not the declared one.
    output.textureID = textureID != 0 ? textureID : builtintex::GetDefaultTexture(dimension);
}
}

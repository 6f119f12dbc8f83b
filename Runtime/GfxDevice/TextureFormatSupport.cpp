#include "Runtime/GfxDevice/TextureFormatSupport.h"

#include <climits>
#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"

bool IsNPOTTextureAllowed(bool hasMipMap)
{
    const int support = GetGraphicsCaps().npotSupport;
    return hasMipMap ? support == 2 : support >= 1;
}

int GetNextAllowedTextureSize(int size, bool hasMipMap, TextureFormat format)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // Rounded up in 64 bits: a size near INT_MAX has no multiple above it that
    // is an int, and keeps the largest one below it instead.
    const int64_t rounded = ((int64_t)size + multiple - 1) & ~(int64_t)(multiple - 1);
    size = rounded > INT_MAX ? (INT_MAX & ~(multiple - 1)) : (int)rounded;
    if (IsNPOTTextureAllowed(hasMipMap))
        return size;
    int power = 1;
    while (power < size && power < (1 << 30))
        power <<= 1;
    return power;
}

bool NeedToDecompressTextureFormat(TextureFormat format)
{
    if (!IsCompressedTextureFormat(format))
        return false;
    return !GetGraphicsCaps().supportsTextureFormat[format];
}

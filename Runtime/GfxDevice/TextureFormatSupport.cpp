#include "Runtime/GfxDevice/TextureFormatSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

bool IsNPOTTextureAllowed(bool hasMipMap)
{
    const int support = GetGraphicsCaps().npotSupport;
    return hasMipMap ? support == 2 : support >= 1;
}

int GetNextAllowedTextureSize(int size, bool hasMipMap, TextureFormat format)
{
    const int multiple = GetTextureSizeAllowedMultiple(format);
    size = (size + multiple - 1) & ~(multiple - 1);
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

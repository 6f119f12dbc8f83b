#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCapsGLES::GraphicsCapsGLES()
    : shaderPlatformKeywordCount(0)
{
    for (const char*& keyword : shaderPlatformKeywords)
        keyword = nullptr;
}

GraphicsCaps::GraphicsCaps()
    : npotSupport(0), maxTextureSize(256)
{
    for (int format = 0; format < kTextureFormatSlots; ++format)
        supportsTextureFormat[format] = format <= 21;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCapsGLES::GraphicsCapsGLES()
    : shaderPlatformKeywordCount(0)
{
    for (const char*& keyword : shaderPlatformKeywords)
        keyword = nullptr;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps caps;
    return caps;
}

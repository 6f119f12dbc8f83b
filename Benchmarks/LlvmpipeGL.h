#pragma once

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

/// A current core context on Mesa's llvmpipe with an initialised gateway in gGL,
/// for the lifetime of a benchmark. `api` stays null without a surfaceless display.
struct LlvmpipeGL
{
    LlvmpipeGL()
    {
        if (CGLIsDisplayAvailable())
            context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 16, 16);
        if (context == nullptr)
            return;
        CGLSetCurrentContext(context);
        gGraphicsCaps = GraphicsCaps();
        api = new ApiGLES();
        GfxDeviceLevelGL level = kGfxLevelCore45;
        api->Init(nullptr, level);
        gGL = api;
    }
    ~LlvmpipeGL()
    {
        delete api;
        gGL = nullptr;
        gGraphicsCaps = GraphicsCaps();
        if (context != nullptr)
            CGLReleaseContext(context);
    }
    LlvmpipeGL(const LlvmpipeGL&) = delete;
    LlvmpipeGL& operator=(const LlvmpipeGL&) = delete;

    CGLContextObj context = nullptr;
    ApiGLES* api = nullptr;
};

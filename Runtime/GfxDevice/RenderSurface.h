#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// The description of a render target surface; a back end appends its own
/// fields (GfxDevice::RenderSurfaceStructMemorySize gives the full size).
struct RenderSurfaceBase
{
    /// Set in flags when the back end could not create the surface: the top
    /// bit, which no creation flag uses (64 asks for a placeholder surface).
    enum : uint32_t { kSurfaceCreateFailed = 0x80000000u };

    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth; ///< depth or slice count
    int32_t samples;
    uint32_t flags;
    TextureDimension dim;
    uint8_t loadAction;  ///< pending load action, consumed (and reset to 0) by the next bind
    uint8_t storeAction; ///< pending store action, consumed likewise
    bool colorSurface;
    bool backBuffer;
};

/// A handle over a render surface; null when it names none.
struct RenderSurfaceHandle
{
    RenderSurfaceHandle() : object(nullptr) {}
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}

    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }

    RenderSurfaceBase* object;
};

/// What a shell knows of a surface it wraps around its own API objects.
struct RenderSurfaceDesc
{
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    int32_t backBuffer;
};

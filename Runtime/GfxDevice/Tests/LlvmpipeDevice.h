#pragma once

// The GL core device over Mesa's software rasteriser for tests that draw and
// read pixels back (on a surfaceless EGL display).

#include <memory>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"

/// Resets the capability record, makes device a new device started at level
/// 4.5 and, when it starts, both the current and the API device, with the
/// render-path capabilities derived as the player's device start-up derives
/// them (before any shader is parsed, so no deferred pass is dropped). The
/// device is kept either way, so that a fixture's tear-down runs as after any
/// start.
inline bool StartLlvmpipeDevice(std::unique_ptr<GfxDeviceGLES>& device)
{
    gGraphicsCaps = GraphicsCaps();
    device.reset(new GfxDeviceGLES());
    if (!device->Init(kGfxLevelCore45))
        return false;
    SetRealGfxDevice(device.get());
    SetGfxDevice(device.get());
    GetGraphicsCaps().SharedCapsPostInitialize();
    return true;
}

/// Whether the device's back buffer is at least size pixels wide and high.
inline bool LlvmpipeBackBufferAtLeast(GfxDeviceGLES& device, int size)
{
    const RenderSurfaceBase* back = device.GetBackBufferColorSurface().object;
    return back != nullptr && back->width >= size && back->height >= size;
}

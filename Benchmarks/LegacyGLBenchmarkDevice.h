#pragma once

#include <benchmark/benchmark.h>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

/// A legacy GL device over a fresh compatibility master context on llvmpipe,
/// or null (the benchmark marked skipped) without one.
inline GfxDeviceGL* MakeLegacyGLBenchmarkDevice(benchmark::State& bench)
{
    if (!CGLIsDisplayAvailable())
    {
        bench.SkipWithError("no surfaceless EGL display");
        return nullptr;
    }
    CleanupMasterContext();
    g_ForcedGLLevel = 0;
    GfxDeviceGL* device = static_cast<GfxDeviceGL*>(CreateGLGfxDevice());
    if (device == nullptr)
        bench.SkipWithError("no legacy GL device");
    return device;
}

/// Deletes the device and leaves no context current.
inline void ReleaseLegacyGLBenchmarkDevice(GfxDeviceGL* device)
{
    ORVEL_DELETE(device, kMemGfxDevice);
    CGLSetCurrentContext(nullptr);
    SetMainGraphicsContext(nullptr);
}

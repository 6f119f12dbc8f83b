#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

GfxDevice* CreateMetalGfxDevice()
{
    const MetalShellCallbacks& shell = GetMetalShellCallbacks();
    if (shell.initMainScreenRendering != nullptr)
        shell.initMainScreenRendering();
    double width = 0.0, height = 0.0;
    if (shell.mainScreenSize != nullptr)
        shell.mainScreenSize(&width, &height);
    printf_console("Init: screen size %ux%u\n", (unsigned)width, (unsigned)height);
    MTLDevice* device = shell.getMetalDevice != nullptr ? shell.getMetalDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    const GraphicsCaps before = GetGraphicsCaps();
    GetGraphicsCaps().InitMetal(device);
    metal::InitMetalSupport();
    // The device object itself is not built yet: leave the record as device
    // creation found it, so that the OpenGL device chosen next starts clean.
    GetGraphicsCaps() = before;
    metal::ReleaseMetalSupport();
    return nullptr;
}

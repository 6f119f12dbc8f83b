#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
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
    GetGraphicsCaps().InitMetal(device);
    GfxDeviceMetal* metalDevice = ORVEL_NEW(GfxDeviceMetal, kMemGfxDevice)(device);
    // The shell makes its surface and starts the first frame once the device
    // exists (there is no view whose initialisation would do it first).
    if (shell.startFrame != nullptr)
        shell.startFrame();
    return metalDevice;
}

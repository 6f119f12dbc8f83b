#include "Runtime/GfxDevice/ApiDeviceFactories.h"

// The API back ends are not part of this player yet: none can be brought up.

GfxDevice* CreateGLGfxDevice()
{
    return nullptr;
}

GfxDevice* CreateGLESGfxDevice(GfxDeviceLevelGL)
{
    return nullptr;
}

GfxDevice* CreateMetalGfxDevice()
{
    return nullptr;
}

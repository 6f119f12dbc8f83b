#include "Runtime/GfxDevice/ApiDeviceFactories.h"

// The legacy OpenGL and Metal back ends are not part of this player yet; the
// OpenGL core device is made by CreateGLESGfxDevice in gles/GfxDeviceGLES.cpp.

GfxDevice* CreateGLGfxDevice()
{
    return nullptr;
}

GfxDevice* CreateMetalGfxDevice()
{
    return nullptr;
}

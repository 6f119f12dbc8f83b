#include "Runtime/GfxDevice/ApiDeviceFactories.h"

// The Metal back end is not part of this player yet; the OpenGL core device is
// made by CreateGLESGfxDevice in gles/GfxDeviceGLES.cpp, the legacy OpenGL
// device by CreateGLGfxDevice in opengl/GfxDeviceGL.cpp.

GfxDevice* CreateMetalGfxDevice()
{
    return nullptr;
}

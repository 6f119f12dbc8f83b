#include "Runtime/GfxDevice/ApiDeviceFactories.h"

// The device factories live with their devices: CreateMetalGfxDevice in
// metal/CreateDeviceMetal.cpp, CreateGLESGfxDevice in gles/GfxDeviceGLES.cpp,
// CreateGLGfxDevice in opengl/GfxDeviceGL.cpp.

#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

/// The legacy OpenGL, OpenGL core and Metal devices; null when the API cannot
/// be brought up.
GfxDevice* CreateGLGfxDevice();
GfxDevice* CreateGLESGfxDevice(GfxDeviceLevelGL level);
GfxDevice* CreateMetalGfxDevice();

#pragma once

// The GL core device started on whatever GL the gateway resolves (the
// recording GL in most tests), with a stand-in native context.

#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"

class FakeDeviceGLES : public GfxDeviceGLES
{
public:
    bool Start(GfxDeviceLevelGL level) { return InitOnContext(nullptr, (void*)0x10, level); }
};

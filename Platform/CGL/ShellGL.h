#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The application shell's OpenGL services over the CGL layer: the master
// context, the GL core context object, extra displays (none on this system) and
// the blit before a legacy flush.

struct GraphicsContextGL;
class GfxDevice;

/// The framebuffer that stands for the window: 0.
extern uint32_t gDefaultFBOGL;

/// The size of the "window" pbuffers (the screen size; 640 x 480 without a screen).
void SetGLScreenSize(int width, int height);
void GetGLScreenSize(int* width, int* height);

/// Makes the master context for a level and registers it with
/// AssignMasterGraphicsContextGL; registers nothing and returns false on failure.
bool MakeMasterGLContext(GfxDeviceLevelGL level);
/// Releases the master's CGL context, printing "CGLDestroyContext failed: %s!\n" on failure.
void CleanupMasterContextOSX(GraphicsContextGL* master);

/// The GL core device's view of the main context.
class ContextGLES
{
public:
    static bool IsValid();
    static void Destroy();
    /// Makes the main context current on the calling thread.
    static bool Acquire();
    /// Releases it from the calling thread.
    static void Release();
    static void Present();
    static bool HandleInvalidState(bool* recreated);
};

struct GfxDisplayGL
{
    uint32_t index = 0, width = 0, height = 0;
    void* view = nullptr;
    void* window = nullptr;
    uint32_t displayID = 0;
    GraphicsContextGL* context = nullptr;
};

bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays);
bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>& displays, int index);
bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, GfxDevice& device, int index);
void GfxDisplayGL_Present(std::vector<GfxDisplayGL>& displays);
void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays);

/// Copies the frame into the window before a legacy flush; nothing to do here.
void PreBlit();

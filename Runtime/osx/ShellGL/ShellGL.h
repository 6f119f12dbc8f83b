#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengl/GfxDisplayGL.h"

#include "Platform/CGL/CGL.h"

// The application shell's OpenGL services over the CGL layer: pixel formats,
// the master context and the contexts sharing with it, swap intervals, the
// record of an extra display and the blit before a flush. The graphics
// device's context bookkeeping reaches the master context and the blit through
// its hook table (gShellGLHooks), which this library fills when it starts.

struct GraphicsContextGL;
typedef GraphicsContextGL* GraphicsContextHandle;
class GfxDevice;

/// The display whose OpenGL display mask full-screen pixel formats name; 0: the main display.
extern uint32_t gSelectedDisplay;
void SetDisplayID(uint32_t displayID);
/// Nothing to do here (the CGL layer asks IsBatchmode itself when it opens its display).
void SetGraphicsBatchMode(bool batchMode);

/// Fills `attributes` with the zero-terminated CGL pixel format attributes for
/// the request (profile, display mask and full screen, colour, depth, stencil,
/// double buffer, renderer or no recovery, pbuffer, samples).
void GeneratePixelAttributes(int colorBits, int depthBits, int stencilBits, std::vector<CGLPixelFormatAttribute>& attributes,
                             GfxDeviceLevelGL level, bool doubleBuffer, bool fullscreen, int samples, bool pbuffer);
/// The samples for a back buffer of width x height (bytes per pixel of colour,
/// resolve and depth) as this device affords them: none without multisampling
/// or when an active VR device wants the back buffer without it; else the
/// request halved until the buffers fit the budget its video memory gives.
int ChooseSuitableFSAALevel(int width, int height, int colorBytesPerPixel, int resolveBytesPerPixel,
                            int depthBytesPerPixel, int requestedSamples);
/// Logs the samples chosen for a buffer ("the window's back buffer", "the
/// downscaled full-screen buffer") of width x height at the current quality
/// level, with what the level asks for.
void ReportQualityFSAALevel(const char* buffer, int width, int height, int samples);

/// A context sharing with the master; its `context` is null on failure (the
/// errors are logged). `antiAliasing` in: the wanted samples (negative: the
/// quality level's, and the choice is logged); out: the samples asked for.
GraphicsContextGL MakeNewContextGL(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                   bool lowColor, DepthBufferFormat depth, int* antiAliasing, bool unused);
/// MakeNewContextGL without the 16-bit option, as a new heap record; null on failure.
GraphicsContextHandle MakeNewContext(GfxDeviceLevelGL level, int width, int height, int fullscreen, bool doubleBuffer, bool pbuffer,
                                     DepthBufferFormat depth, int* antiAliasing, bool unused);
/// The context's swap interval: vSyncCount, at most the capabilities' maximum.
void SetSyncToVBL(GraphicsContextHandle context, int vSyncCount);
/// Makes the context current with the device's default state, sets its swap
/// interval to 0 and makes the previous context current again.
void SetupDefaultContextState(GraphicsContextHandle context, bool unused, int unused2);

/// The framebuffer that stands for the window (0: the window's own) is the
/// legacy device's gDefaultFBOGL.
extern uint32_t gDefaultFBOGL;

/// Makes the master context for a level and registers it with
/// AssignMasterGraphicsContextGL; registers nothing and returns false on failure.
bool MakeMasterGLContext(GfxDeviceLevelGL level);
/// Releases the master's CGL context, printing "CGLDestroyContext failed: %s!\n" on failure.
void CleanupMasterContextOSX(GraphicsContextGL* master);

// The OpenGL windows of the displays other than the main one (GfxDisplayGL,
// Runtime/GfxDevice/opengl/GfxDisplayGL.h): the application layer,
// Runtime/osx/Application/GfxDisplayGL.cpp, opens and presents them, and
// InstallGfxDisplayGL hands these to the legacy device's hook table.
bool GfxDisplayGL_Init(std::vector<GfxDisplayGL>& displays);
bool GfxDisplayGL_Activate(std::vector<GfxDisplayGL>& displays, int index);
bool GfxDisplayGL_Setup(std::vector<GfxDisplayGL>& displays, GfxDevice& device, int index);
void GfxDisplayGL_Present(std::vector<GfxDisplayGL>& displays);
bool GfxDisplayGL_Capture(std::vector<GfxDisplayGL>& displays);
void GfxDisplayGL_Exit(std::vector<GfxDisplayGL>& displays);
/// Fills gGfxDisplayGLHooks with the functions above (the player's start).
void InstallGfxDisplayGL();

/// Copies an offscreen frame to the window before a flush: the screen
/// manager's PreBlit, when one is registered.
void PreBlit();
/// The screen manager registers its PreBlit here (null: none).
void SetPreBlitHandler(void (*handler)());

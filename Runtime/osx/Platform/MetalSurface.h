#pragma once

// The shell's side of Metal presentation, over the Metal stand-in
// (Platform/Metal): its device is answered only when enabled ("force-metal"),
// otherwise the player renders with OpenGL. The
// choices that do not need a device (device preference, sample count, what a
// surface re-creation rebuilds) are real; the frame and surface entry points
// are compiled only with ORVEL_HAS_METAL. The two screenshot entry points are
// exported always.

#include <cstdint>
#include <vector>

#ifndef ORVEL_HAS_METAL
#define ORVEL_HAS_METAL 0
#endif

#include "Platform/Metal/Metal.h"
#include "Runtime/osx/Platform/MetalShellInstall.h"

typedef MTLDevice* MTLDeviceRef;

/// Where the Metal framework is loaded from.
extern const char* const kMetalFrameworkPath;

/// One entry of the framework's device list.
struct MetalDeviceInfo
{
    MTLDeviceRef device;
    bool isLowPower;
};

/// The first device of the wanted power class, else the first; none for an empty list.
MTLDeviceRef ChooseMetalDevice(const std::vector<MetalDeviceInfo>& devices, bool wantLowPower);
/// Picks one of the framework's devices ("force-low-power-device" wants a
/// low-power one); none while the framework reports none.
MTLDeviceRef GetMetalDevice();
/// GetMetalDevice, kept once one was found.
MTLDeviceRef OrvelGetMetalDevice();
/// The framework bundle; null while the framework reports no device.
void* OrvelGetMetalBundle();
/// The quality level's anti-aliasing (or `defaultValue` without quality settings), clamped to 0..8.
int OrvelGetDesiredMSAASampleCount(int defaultValue);
/// Whether the active colour space is linear.
bool OrvelGetSRGBRequested();
/// The player setting disableDepthAndStencilBuffers.
bool OrvelDisableDepthAndStencilBuffers();

/// What RecreateSurface is asked for: sample count, rendering size (0 or less:
/// the layer's), sRGB, no depth, and a sixth flag the player passes as 0.
struct MetalSurfaceParams
{
    int32_t sampleCount;
    int32_t width;
    int32_t height;
    int32_t srgb;
    int32_t noDepth;
    int32_t flag6;
};

/// What the surface holds from its last re-creation.
struct MetalSurfaceState
{
    int32_t targetWidth = 0, targetHeight = 0;
    int32_t systemWidth = 0, systemHeight = 0;
    int32_t sampleCount = 0;
    int32_t flag6 = 0;
    int32_t srgb = 0;
    int32_t noDepth = 0;
};

struct MetalSurfaceRebuild
{
    bool sizeChanged;
    bool renderingTextures;
    bool depthTextures;
};

/// RecreateSurface's decision for a layer of boundsWidth x boundsHeight points:
/// a new layer size or rendering size rebuilds everything; otherwise the
/// sixth flag or the sample count rebuild the rendering textures, the no-depth
/// setting or the sample count the depth textures; sRGB alone rebuilds nothing.
MetalSurfaceRebuild DecideSurfaceRebuild(const MetalSurfaceState& state, const MetalSurfaceParams& params, double boundsWidth, double boundsHeight);
/// The state after that re-creation.
MetalSurfaceState StoreSurfaceState(const MetalSurfaceParams& params, double boundsWidth, double boundsHeight);

extern "C"
{
/// Whether a screenshot is queued (never here until the screenshot queue forwards it).
bool OrvelIsCaptureScreenshotRequested();
/// Performs a queued screenshot (nothing here).
void OrvelCaptureScreenshot();
}

/// Records the main screen's frame size (640 x 480 in batch mode) for the surface.
void OrvelInitMainScreenRenderingCallback();
/// The command queue of the chosen device, made on first use; null without a device.
void* OrvelGetMetalCommandQueue();

#if ORVEL_HAS_METAL
void OrvelStartFrame();
void OrvelEndFrame();
void OrvelStartFrameRendering();
void OrvelPresentContextCallback();
void OrvelPrepareScreenshot();
void OrvelDestroySurface();
void* OrvelBackbufferColor();
void* OrvelBackbufferDepth();
#endif

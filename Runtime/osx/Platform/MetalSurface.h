#pragma once

// The shell's side of Metal presentation, over the Metal stand-in
// (Platform/Metal): its device is answered only when enabled ("force-metal"),
// otherwise the player renders with OpenGL. The shell owns the layer and the
// one presentation surface: an offscreen colour texture of the rendering size
// (multisampled when anti-aliasing is on) and a depth-stencil texture, wrapped
// as the Metal device's back-buffer surfaces; each frame takes the layer's
// drawable, copies the frame into it and schedules its presentation.

#include <cstdint>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/RenderSurface.h"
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

class GfxDeviceStats;
struct RenderSurfaceBase;


/// The presentation surface: the engine's back-buffer surfaces, the
/// drawable's wrapper, and the textures behind them.
struct MetalSurface
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    RenderSurfaceBase* systemColor;
    RenderSurfaceBase* systemDepth;
    MetalSurfaceState state;
    CAMetalLayer* layer;               // strong
    MTLDevice* device;                 // strong
    MTLCommandQueue* commandQueue;     // strong
    MTLDrawable* drawable;             // strong
    MTLTexture* drawableTexture;       // strong
    MTLTexture* targetColorTexture;    // strong, "targetColorRT"
    MTLTexture* targetAAColorTexture;  // strong, "targetAAColorRT"
    MTLTexture* depthTexture;          // strong
    MTLTexture* stencilTexture;        // strong, the depth texture
    MTLPixelFormat colorFormat;
};

/// The surface, or null before the first re-creation.
MetalSurface* GetMetalSurface();
/// The layer (null before InitRenderingMTL).
CAMetalLayer* GetMetalLayer();

void InitRenderingMTL();
void RecreateSurface(const MetalSurfaceParams& params);
/// With the desired samples, the main screen's size, the sRGB request and the
/// no-depth setting; then the surfaces become the device's back buffer and target.
void RecreateSurface();
/// RecreateSurface when there is no surface or its samples, sRGB or no-depth setting changed.
void RecreateSurfaceIfNeeded();
void DestroySurface();
/// Takes the layer's next drawable; without one the cameras rendering into the
/// back buffer's surfaces are detached.
void StartFrameRenderingMTL(MetalSurface& surface);
void PreparePresentMTL(MetalSurface& surface);
void PresentMTL(MetalSurface& surface);
void EndFrameRenderingMTL(MetalSurface& surface);
/// Copies the rendered frame into the drawable's surface.
void OrvelBlitToBackbuffer(RenderSurfaceBase* color, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);

// The frame, as the Metal device drives it.
void OrvelStartFrame();
void OrvelEndFrame();
void OrvelStartFrameRendering();
void OrvelPresentContextCallback(const GfxDeviceStats* stats);
void OrvelPrepareScreenshot();
void OrvelDestroySurface();
void* OrvelBackbufferColor();
void* OrvelBackbufferDepth();

// Targets and external surfaces.
void OrvelSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void OrvelDisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
RenderSurfaceBase* OrvelCreateExternalSurfaceMTL(RenderSurfaceBase* surface, bool isColor, MTLTexture* texture, const RenderSurfaceDesc& desc);
RenderSurfaceBase* OrvelCreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, MTLTexture* texture, MTLTexture* resolveTexture, const RenderSurfaceDesc& desc);
RenderSurfaceBase* OrvelCreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, MTLTexture* depthTexture, MTLTexture* stencilTexture, const RenderSurfaceDesc& desc);
RenderSurfaceBase* OrvelCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceDesc& desc);
void OrvelDestroyExternalSurface(RenderSurfaceBase* surface);

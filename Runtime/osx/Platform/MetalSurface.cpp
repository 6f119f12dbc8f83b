/*
 * Connects the Metal device code to the screen: it picks the device, owns the command queue, the
 * layer and the surface textures, and moves each finished frame into the layer's drawable.
 * InstallMetalShell hands these functions over as callbacks. OrvelStartFrame rebuilds the surface
 * if the wanted settings changed and starts the frame on its buffers; the present callback fetches
 * a drawable, blits the off-screen colour into it and queues it for display; OrvelEndFrame commits
 * the command buffer and then lets the drawable go. One mutex guards the device and queue globals,
 * while the surface and layer globals are used without a lock.
 */
#include "Runtime/osx/Platform/MetalSurface.h"

#include <cstring>
#include <mutex>

#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

const char* const kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";

namespace
{
// Guards the device and the command queue. It is not recursive, so code that holds it must not
// call OrvelGetMetalDevice.
std::mutex s_DeviceMutex;
MTLDeviceRef g_MetalDevice = nullptr;
MTLCommandQueue* g_MetalCommandQueue = nullptr; // strong
// Width and height. The main-screen callback sets the first values, RecreateSurface replaces them
// with the layer's drawable size, and DesiredSurfaceParams takes the target size from here.
double g_MetalSurfaceSize[2] = {0.0, 0.0};

void MetalShellMainScreenSize(double* width, double* height)
{
    *width = g_MetalSurfaceSize[0];
    *height = g_MetalSurfaceSize[1];
}

MTLDevice* MetalShellDevice()
{
    return OrvelGetMetalDevice();
}

NSBundle_Metal* MetalShellBundle()
{
    return static_cast<NSBundle_Metal*>(OrvelGetMetalBundle());
}

MTLCommandQueue* MetalShellCommandQueue()
{
    return static_cast<MTLCommandQueue*>(OrvelGetMetalCommandQueue());
}


// A request of 0 or less means "use the system size": (0, 1440) gives 1440 and (800, 1440) gives
// 800.
int32_t WantedTarget(int32_t requested, int32_t system)
{
    return requested > 0 ? requested : system;
}
} // namespace

// The first device whose low-power flag matches wins. If none matches, the first in the list is
// used, so a machine whose only device is a low-power one still gets it; an empty list gives null.
MTLDeviceRef ChooseMetalDevice(const std::vector<MetalDeviceInfo>& devices, bool wantLowPower)
{
    for (const MetalDeviceInfo& info : devices)
        if (info.isLowPower == wantLowPower)
            return info.device;
    return devices.empty() ? nullptr : devices.front().device;
}

MTLDeviceRef GetMetalDevice()
{
    // The framework is the software stand-in: while it reports no device
    // (without "force-metal") the player renders with OpenGL.
    std::vector<MTLDevice*> all = MTLCopyAllDevices();
    std::vector<MetalDeviceInfo> devices;
    for (MTLDevice* device : all)
        devices.push_back({device, device->isLowPower()});
    MTLDeviceRef chosen = ChooseMetalDevice(devices, HasARGV("force-low-power-device"));
    // MTLCopyAllDevices hands out a reference for each device, which is given back here.
    for (MTLDevice* device : all)
        device->release();
    return chosen;
}

MTLDeviceRef OrvelGetMetalDevice()
{
    // Asked again while there is none: the stand-in's device is switched on by
    // "force-metal" after the shell started.
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    if (g_MetalDevice == nullptr || !MetalStandIn::IsDeviceEnabled())
        g_MetalDevice = GetMetalDevice();
    return g_MetalDevice;
}

void* OrvelGetMetalBundle()
{
    return MTLFrameworkBundle();
}

// The quality setting replaces defaultValue whenever settings exist. The result is kept within 0
// to 8: -1 becomes 0 and 16 becomes 8.
int OrvelGetDesiredMSAASampleCount(int defaultValue)
{
    QualitySettings* settings = GetQualitySettingsPtr();
    int samples = settings != nullptr ? settings->GetCurrent().antiAliasing : defaultValue;
    if (samples < 0)
        samples = 0;
    return samples > 8 ? 8 : samples;
}

bool OrvelGetSRGBRequested()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

bool OrvelDisableDepthAndStencilBuffers()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without player settings the answer is false, so the buffers are kept.
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

// Compares the stored state with the wanted parameters and says which groups of textures must be
// made again. For example, going from 0 to 4 samples at the same size sets both texture flags and
// leaves sizeChanged false.
MetalSurfaceRebuild DecideSurfaceRebuild(const MetalSurfaceState& state, const MetalSurfaceParams& params, double boundsWidth, double boundsHeight)
{
    MetalSurfaceRebuild rebuild;
    rebuild.sizeChanged = boundsWidth != (double)state.systemWidth || boundsHeight != (double)state.systemHeight;
    // An unspecified target is resolved to the old system size before the comparison, so leaving
    // it at 0 does not count as a change by itself.
    const bool targetChanged = WantedTarget(params.width, state.systemWidth) != state.targetWidth ||
                               WantedTarget(params.height, state.systemHeight) != state.targetHeight;
    if (rebuild.sizeChanged || targetChanged)
    {
        // Colour and depth textures must have equal dimensions to be used together, so a new size
        // replaces both and the finer checks are skipped.
        rebuild.renderingTextures = rebuild.depthTextures = true;
        return rebuild;
    }
    // The sample count is the one setting that both groups share; flag6 concerns only the colour
    // textures and noDepth only the depth textures.
    const bool samplesChanged = params.sampleCount != state.sampleCount;
    rebuild.renderingTextures = params.flag6 != state.flag6 || samplesChanged;
    rebuild.depthTextures = params.noDepth != state.noDepth || samplesChanged;
    return rebuild;
}

// Builds the state that the next DecideSurfaceRebuild compares against.
MetalSurfaceState StoreSurfaceState(const MetalSurfaceParams& params, double boundsWidth, double boundsHeight)
{
    MetalSurfaceState state;
    state.noDepth = params.noDepth;
    // The casts drop fractions, so 1279.9 is stored as 1279. The system size has to be set before
    // the targets, which fall back to it.
    state.systemWidth = (int32_t)boundsWidth;
    state.systemHeight = (int32_t)boundsHeight;
    state.targetWidth = WantedTarget(params.width, state.systemWidth);
    state.targetHeight = WantedTarget(params.height, state.systemHeight);
    state.sampleCount = params.sampleCount;
    state.srgb = params.srgb;
    state.flag6 = params.flag6;
    return state;
}

extern "C" bool OrvelIsCaptureScreenshotRequested()
{
    return IsScreenshotQueued();
}

extern "C" void OrvelCaptureScreenshot()
{
    UpdateCaptureScreenshot();
}


void OrvelInitMainScreenRenderingCallback()
{
    // In batch mode the display is not asked at all and a fixed 640 x 480 is used.
    if (IsBatchmode())
    {
        g_MetalSurfaceSize[0] = 640.0;
        g_MetalSurfaceSize[1] = 480.0;
        return;
    }
    const CGRect bounds = CGDisplayBounds(CGMainDisplayID());
    g_MetalSurfaceSize[0] = bounds.size.width;
    g_MetalSurfaceSize[1] = bounds.size.height;
}

void* OrvelGetMetalCommandQueue()
{
    // Fetched before the lock is taken, because OrvelGetMetalDevice locks the same mutex and the
    // other order would deadlock.
    MTLDeviceRef device = OrvelGetMetalDevice();
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    // A queue works only with the device that made it, so a changed device means a new queue.
    // Without a device the result is null.
    if (g_MetalCommandQueue != nullptr && g_MetalCommandQueue->device() != device)
        MTLReleaseAndNil(g_MetalCommandQueue);
    if (g_MetalCommandQueue == nullptr && device != nullptr)
        g_MetalCommandQueue = device->newCommandQueue();
    return g_MetalCommandQueue;
}

// ------------------------------------------------------- presentation surface

namespace
{
// Made by InitRenderingMTL and deleted by DestroySurface. Null means there is no surface, and the
// frame callbacks test for that before they use it.
MetalSurface* g_MetalSurface = nullptr;
CAMetalLayer* g_MetalLayer = nullptr; // strong

bool IsMetalRenderer()
{
    return HasMetalGfxDevice();
}

// Makes one texture of the target size and returns it with a reference that the caller owns. A
// missing device or a target side of 0 or less gives null, which the callers treat as "this
// texture does not exist".
MTLTexture* NewSurfaceTexture(MetalSurface& surface, MTLTextureType type, MTLPixelFormat format, NSUInteger samples,
                              MTLTextureUsage usage, const char* label)
{
    const MetalSurfaceState& state = surface.state;
    if (surface.device == nullptr || state.targetWidth <= 0 || state.targetHeight <= 0)
        return nullptr;
    MTLTextureDescriptor* desc = metal::NewDescriptor<MTLTextureDescriptor>(metal::g_Classes.textureDescriptor);
    // Falls back to a directly constructed descriptor when the class lookup yields none.
    if (desc == nullptr)
        desc = new MTLTextureDescriptor();
    desc->textureType = type;
    desc->pixelFormat = format;
    desc->width = (NSUInteger)state.targetWidth;
    desc->height = (NSUInteger)state.targetHeight;
    desc->depth = 1;
    desc->arrayLength = 1;
    desc->mipmapLevelCount = 1;
    desc->sampleCount = samples;
    // Private storage can be reached by the GPU alone, so the CPU cannot read these textures
    // directly.
    desc->resourceOptions = MTLResourceStorageModePrivate;
    desc->usage = usage;
    MTLTexture* texture = surface.device->newTextureWithDescriptor(desc);
    // The descriptor is needed only while the texture is being made.
    desc->release();
    if (texture != nullptr && label != nullptr)
        texture->label = label;
    return texture;
}

// A count the device does not support is replaced by 4, which Metal devices generally support: a
// wish for 8 becomes 4 on a device without 8. The state keeps the wished count.
NSUInteger SurfaceSamples(const MetalSurface& surface)
{
    const NSUInteger samples = (NSUInteger)surface.state.sampleCount;
    return surface.device != nullptr && !surface.device->supportsSampleCount(samples) ? 4 : samples;
}

// Chooses the colour format and applies it to the layer. It has to run before
// CreateRenderingSurfaceMTL, which gives its textures the same format.
void CreateSystemRenderingSurfaceMTL(MetalSurface& surface)
{
    MTLReleaseAndNil(surface.drawableTexture);
    surface.colorFormat = surface.state.srgb != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    if (surface.layer == nullptr)
        return;
    MTLAssign(surface.layer->device, surface.device);
    surface.layer->pixelFormat = surface.colorFormat;
    // With framebufferOnly set, a drawable's texture could serve only as a render target and could
    // not be sampled or copied from.
    surface.layer->framebufferOnly = false;
}

// Makes the off-screen colour textures. With 0 or 1 samples there is only the plain one; with 4
// there is also a multisampled one, which is drawn into and resolved into the plain one.
void CreateRenderingSurfaceMTL(MetalSurface& surface)
{
    MTLReleaseAndNil(surface.targetColorTexture);
    MTLReleaseAndNil(surface.targetAAColorTexture);
    // Needs shader-read usage because the blit to the drawable samples this texture.
    surface.targetColorTexture = NewSurfaceTexture(surface, MTLTextureType2D, surface.colorFormat, 1,
                                                   MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget, "targetColorRT");
    if (surface.state.sampleCount >= 2)
        surface.targetAAColorTexture = NewSurfaceTexture(surface, MTLTextureType2DMultisample, surface.colorFormat, SurfaceSamples(surface),
                                                         MTLTextureUsageRenderTarget, "targetAAColorRT");
}

void CreateSharedDepthbufferMTL(MetalSurface& surface)
{
    MTLReleaseAndNil(surface.depthTexture);
    MTLReleaseAndNil(surface.stencilTexture);
    // Without depth and stencil buffers (the player setting) the back buffer has none.
    if (surface.state.noDepth != 0)
        return;
    // Colour and depth attachments of one pass need equal sample counts, so this follows the same
    // rule as the colour textures, including the fallback in SurfaceSamples.
    const bool multisampled = surface.state.sampleCount > 1;
    surface.depthTexture = NewSurfaceTexture(surface, multisampled ? MTLTextureType2DMultisample : MTLTextureType2D,
                                             MTLPixelFormatDepth32Float_Stencil8, multisampled ? SurfaceSamples(surface) : 1,
                                             MTLTextureUsageRenderTarget, nullptr);
    // The format holds depth and stencil together, so both members name one texture. Each keeps
    // its own reference, which is why both are released separately.
    MTLAssign(surface.stencilTexture, surface.depthTexture);
}

RenderSurfaceDesc TargetDesc(const MetalSurface& surface)
{
    return RenderSurfaceDesc{surface.state.targetWidth, surface.state.targetHeight, 1, surface.state.sampleCount, true};
}

// Wraps the current textures in the render surfaces the engine works with. It has to run after the
// textures are made, since the wrappers hold references to them.
void CreateOrvelRenderBuffersMTL(MetalSurface& surface)
{
    const RenderSurfaceDesc desc = TargetDesc(surface);
    // When multisampled, the wrapper draws into the multisampled texture and carries the plain one
    // as its resolve target. Otherwise the plain one is drawn into directly, and with no texture
    // at all a dummy takes its place.
    if (surface.targetAAColorTexture != nullptr)
        surface.color = OrvelCreateExternalColorSurfaceMTL(surface.color, surface.targetAAColorTexture, surface.targetColorTexture, desc);
    else if (surface.targetColorTexture != nullptr)
        surface.color = OrvelCreateExternalColorSurfaceMTL(surface.color, surface.targetColorTexture, nullptr, desc);
    else
        surface.color = OrvelCreateDummySurface(surface.color, true, desc);
    surface.depth = OrvelCreateExternalDepthSurfaceMTL(surface.depth, surface.depthTexture, surface.stencilTexture, desc);
    if (surface.targetColorTexture != nullptr)
    {
        // No drawable exists yet, so dummies stand in for the system surfaces;
        // StartFrameRenderingMTL attaches the real colour texture later.
        surface.systemColor = OrvelCreateDummySurface(surface.systemColor, true, desc);
        surface.systemDepth = OrvelCreateDummySurface(surface.systemDepth, false, desc);
    }
    else
    {
        // Without an off-screen texture, drawing goes straight into the drawable and separate
        // system surfaces have no use.
        OrvelDestroyExternalSurface(surface.systemColor);
        OrvelDestroyExternalSurface(surface.systemDepth);
        surface.systemColor = surface.systemDepth = nullptr;
    }
}

MetalSurfaceParams DesiredSurfaceParams()
{
    MetalSurfaceParams params;
    params.sampleCount = OrvelGetDesiredMSAASampleCount(0);
    params.width = (int32_t)g_MetalSurfaceSize[0];
    params.height = (int32_t)g_MetalSurfaceSize[1];
    params.srgb = OrvelGetSRGBRequested() ? 1 : 0;
    params.noDepth = OrvelDisableDepthAndStencilBuffers() ? 1 : 0;
    params.flag6 = 0;
    return params;
}

void ShellBackbuffers(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    *color = g_MetalSurface != nullptr ? g_MetalSurface->color : nullptr;
    *depth = g_MetalSurface != nullptr ? g_MetalSurface->depth : nullptr;
}

RenderSurfaceBase* MetalShellBackbufferColor()
{
    return static_cast<RenderSurfaceBase*>(OrvelBackbufferColor());
}

RenderSurfaceBase* MetalShellBackbufferDepth()
{
    return static_cast<RenderSurfaceBase*>(OrvelBackbufferDepth());
}
} // namespace

MetalSurface* GetMetalSurface()
{
    return g_MetalSurface;
}

CAMetalLayer* GetMetalLayer()
{
    return g_MetalLayer;
}

// Creates the layer and the surface record on the first call and returns at once while a surface
// exists. The textures are left to RecreateSurface.
void InitRenderingMTL()
{
    if (g_MetalSurface != nullptr)
        return;
    MTLDevice* device = OrvelGetMetalDevice();
    if (g_MetalLayer == nullptr)
    {
        g_MetalLayer = new CAMetalLayer();
        g_MetalLayer->framebufferOnly = false;
        g_MetalLayer->pixelFormat = MTLPixelFormatBGRA8Unorm;
        MTLAssign(g_MetalLayer->device, device);
        g_MetalLayer->drawableSize = {g_MetalSurfaceSize[0], g_MetalSurfaceSize[1]};
    }
    g_MetalSurface = new MetalSurface();
    // The members must be null before MTLAssign, which replaces the reference a member already
    // holds. The next line then restores the state's own defaults, which this clearing overwrote.
    std::memset(static_cast<void*>(g_MetalSurface), 0, sizeof(MetalSurface));
    g_MetalSurface->state = MetalSurfaceState();
    MTLAssign(g_MetalSurface->device, device);
    MTLAssign(g_MetalSurface->layer, g_MetalLayer);
    MTLAssign(g_MetalSurface->commandQueue, static_cast<MTLCommandQueue*>(OrvelGetMetalCommandQueue()));
}

// Brings the surface in line with params and the layer's present size, remaking only the parts
// that need it.
void RecreateSurface(const MetalSurfaceParams& params)
{
    InitRenderingMTL();
    MetalSurface& surface = *g_MetalSurface;
    const double boundsWidth = surface.layer != nullptr ? surface.layer->drawableSize.width : 0.0;
    const double boundsHeight = surface.layer != nullptr ? surface.layer->drawableSize.height : 0.0;
    g_MetalSurfaceSize[0] = boundsWidth;
    g_MetalSurfaceSize[1] = boundsHeight;
    // The decision has to come before StoreSurfaceState, which overwrites the old state it
    // compares with.
    const MetalSurfaceRebuild rebuild = DecideSurfaceRebuild(surface.state, params, boundsWidth, boundsHeight);
    surface.state = StoreSurfaceState(params, boundsWidth, boundsHeight);
    bool layerSetUp = false;
    // A null drawable texture covers a new surface and also the time between frames, since
    // EndFrameRenderingMTL drops it. The layer setup then runs even if the size is unchanged.
    if (rebuild.sizeChanged || surface.drawableTexture == nullptr)
    {
        CreateSystemRenderingSurfaceMTL(surface);
        layerSetUp = true;
    }
    if (rebuild.renderingTextures)
        CreateRenderingSurfaceMTL(surface);
    if (rebuild.depthTextures)
        CreateSharedDepthbufferMTL(surface);
    // Comes last, so that the wrappers pick up all the textures replaced above.
    if (rebuild.renderingTextures || rebuild.depthTextures || layerSetUp)
        CreateOrvelRenderBuffersMTL(surface);
}

void RecreateSurface()
{
    RecreateSurface(DesiredSurfaceParams());
    // The rebuild may have replaced the wrapper objects, so the default framebuffer and the bound
    // target are both set to the current ones.
    metal::SetAsDefaultFBO(g_MetalSurface->color, g_MetalSurface->depth);
    OrvelSetRenderTarget(g_MetalSurface->color, g_MetalSurface->depth);
}

// The state keeps the wished sample count and not the fallback of SurfaceSamples, so a device that
// lacks 8 samples does not cause a rebuild on each frame.
void RecreateSurfaceIfNeeded()
{
    const MetalSurfaceParams params = DesiredSurfaceParams();
    if (g_MetalSurface == nullptr || g_MetalSurface->state.sampleCount != params.sampleCount ||
        g_MetalSurface->state.srgb != params.srgb || g_MetalSurface->state.noDepth != params.noDepth)
        RecreateSurface();
}

namespace
{
// The blit quad kept for the process (its objects are made on first use).
struct MetalShellBlitQuad
{
    metal::BlitFramebufferDrawQuad quad;
    ~MetalShellBlitQuad() { metal::UninitializeBlitFramebuffer(quad); }
};
MetalShellBlitQuad s_MetalShellBlitQuad;
} // namespace

void DestroySurface()
{
    // The quad remembers the surface it was built for, which goes away here.
    metal::UninitializeBlitFramebuffer(s_MetalShellBlitQuad.quad);
    if (g_MetalSurface != nullptr)
    {
        MetalSurface& surface = *g_MetalSurface;
        // The wrappers refer to the textures, so they are destroyed before the textures are
        // released.
        for (RenderSurfaceBase** engineSurface : {&surface.systemColor, &surface.systemDepth, &surface.color, &surface.depth})
        {
            OrvelDestroyExternalSurface(*engineSurface);
            *engineSurface = nullptr;
        }
        for (MTLTexture** texture : {&surface.targetColorTexture, &surface.targetAAColorTexture, &surface.depthTexture,
                                     &surface.stencilTexture, &surface.drawableTexture})
            MTLReleaseAndNil(*texture);
        MTLReleaseAndNil(surface.drawable);
        MTLReleaseAndNil(surface.commandQueue);
        MTLReleaseAndNil(surface.device);
        MTLReleaseAndNil(surface.layer);
        delete g_MetalSurface;
        g_MetalSurface = nullptr;
    }
    // The global holds a reference of its own, besides the one that surface.layer gave up above.
    MTLReleaseAndNil(g_MetalLayer);
}

// Takes the layer's next drawable and attaches its texture to the surface that receives the final
// picture.
void StartFrameRenderingMTL(MetalSurface& surface)
{
    MTLReleaseAndNil(surface.drawableTexture);
    MTLReleaseAndNil(surface.drawable);
    MTLAssign(surface.drawable, surface.layer != nullptr ? surface.layer->nextDrawable() : nullptr);
    MTLAssign(surface.drawableTexture, surface.drawable != nullptr ? surface.drawable->texture() : nullptr);
    // With no drawable there is nothing to show, so cameras that draw into these buffers are
    // switched away from them.
    if (surface.drawableTexture == nullptr)
    {
        OrvelDisableRenderBuffers(surface.color, surface.depth);
        return;
    }
    if (surface.targetColorTexture != nullptr)
    {
        // The drawable has the system size and one sample, whatever the target uses: a 1280 x 720
        // target with 4 samples can still end in a 2560 x 1440 drawable.
        const RenderSurfaceDesc desc = {surface.state.systemWidth, surface.state.systemHeight, 1, 1, true};
        surface.systemColor = OrvelCreateExternalSurfaceMTL(surface.systemColor, true, surface.drawableTexture, desc);
    }
    else if (surface.targetAAColorTexture != nullptr)
        surface.color = OrvelCreateExternalColorSurfaceMTL(surface.color, surface.targetAAColorTexture, surface.drawableTexture, TargetDesc(surface));
    else
        surface.color = OrvelCreateExternalSurfaceMTL(surface.color, true, surface.drawableTexture, TargetDesc(surface));
}

// Draws the finished off-screen colour into the system surface with a textured quad, scaling it if
// the two sizes differ. It does nothing without both colour surfaces and a Metal renderer.
void OrvelBlitToBackbuffer(RenderSurfaceBase* color, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    if (color == nullptr || systemColor == nullptr || !IsMetalRenderer())
        return;
    RenderSurfaceMetal* source = metal::AsMetal(color);
    // If a second texture is present it holds the resolved picture, while the first is
    // multisampled; otherwise the first is the picture itself.
    MTLTexture* frame = source->secondTexture != nullptr ? source->secondTexture : source->texture;
    ScreenManager* screen = GetScreenManagerPtr();
    LowerResBlitTexture* blitTexture = screen != nullptr ? screen->GetBlitTexture() : nullptr;
    TextureID textureID = color->textureID;
    if (blitTexture != nullptr && color->width > 0 && color->height > 0)
    {
        blitTexture->SetSize(color->width, color->height);
        // The texel height is stored as a negative number: a 1280 x 720 frame gives 1/1280 and
        // -1/720.
        blitTexture->SetTexelSize(1.0f / (float)color->width, -1.0f / (float)color->height);
        textureID = blitTexture->GetTextureID();
    }
    if (textureID == 0)
        return;
    // The quad finds its picture through the texture id, so the id has to point at this frame's
    // texture before the draw.
    Metal_UpdateNativeTexture(textureID, frame);
    OrvelSetRenderTarget(systemColor, systemDepth);
    MTLDevice* device = metal::g_Device;
    if (metal::InitializeBlitFramebuffer(s_MetalShellBlitQuad.quad, device, systemColor))
        metal::BlitFramebuffer(s_MetalShellBlitQuad.quad, device, textureID);
}

void PreparePresentMTL(MetalSurface& surface)
{
    // Without an off-screen texture the frame was drawn straight into the drawable, so there is
    // nothing to copy.
    if (surface.targetColorTexture == nullptr)
        return;
    // The drawable is taken only now, after the frame is drawn, so it is held for a short time; a
    // layer has just a few of them.
    StartFrameRenderingMTL(surface);
    if (surface.drawableTexture != nullptr)
        OrvelBlitToBackbuffer(surface.color, surface.systemColor, surface.systemDepth);
}

void PresentMTL(MetalSurface& surface)
{
    if (surface.drawable == nullptr)
        return;
    // Presentation is attached to the current command buffer, so this must happen before
    // OrvelEndFrame commits it.
    if (MTLCommandBuffer* buffer = OrvelCurrentMTLCommandBuffer())
        buffer->presentDrawable(surface.drawable);
}

void EndFrameRenderingMTL(MetalSurface& surface)
{
    MTLReleaseAndNil(surface.drawableTexture);
    MTLReleaseAndNil(surface.drawable);
}

void OrvelStartFrame()
{
    if (!IsMetalRenderer())
        return;
    // Has to precede the read of the back buffers, because a rebuild may replace both.
    RecreateSurfaceIfNeeded();
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    ShellBackbuffers(&color, &depth);
    metal::StartFrame(color, depth);
}

void OrvelEndFrame()
{
    if (!IsMetalRenderer())
        return;
    // The commit comes before the drawable is released, as the buffer may still have to present
    // it. If there is no buffer, only the release happens.
    if (MTLCommandBuffer* buffer = metal::PrepareEndFrame())
        buffer->commit();
    if (g_MetalSurface != nullptr)
        EndFrameRenderingMTL(*g_MetalSurface);
}

void OrvelStartFrameRendering()
{
    if (g_MetalSurface != nullptr)
        StartFrameRenderingMTL(*g_MetalSurface);
}

void OrvelPresentContextCallback(const GfxDeviceStats*)
{
    if (g_MetalSurface == nullptr)
        return;
    PreparePresentMTL(*g_MetalSurface);
    PresentMTL(*g_MetalSurface);
}

void OrvelPrepareScreenshot()
{
    // Binds the shell's own buffers again, in case another target was left bound.
    if (g_MetalSurface != nullptr)
        OrvelSetRenderTarget(g_MetalSurface->color, g_MetalSurface->depth);
}

void OrvelDestroySurface()
{
    if (IsMetalRenderer())
        DestroySurface();
}

void* OrvelBackbufferColor()
{
    return g_MetalSurface != nullptr ? g_MetalSurface->color : nullptr;
}

void* OrvelBackbufferDepth()
{
    return g_MetalSurface != nullptr ? g_MetalSurface->depth : nullptr;
}

// Binds at most one colour surface; a null colour gives a colour count of 0, which leaves a
// depth-only target.
void OrvelSetRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (!IsMetalRenderer())
        return;
    GfxRenderTargetSetup setup = {};
    setup.color[0] = RenderSurfaceHandle(color);
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = RenderSurfaceHandle(depth);
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    metal::SetRenderTarget(setup);
}

void OrvelDisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    for (Camera* camera : GetRenderManager().GetCameras())
    {
        if (camera == nullptr)
            continue;
        // The null tests matter: without them a camera with no target buffer of its own would
        // match a null colour or depth and be changed too.
        const bool rendersIntoColor = color != nullptr && camera->GetTargetColorBuffer(0).object == color;
        const bool rendersIntoDepth = depth != nullptr && camera->GetTargetDepthBuffer().object == depth;
        if (rendersIntoColor || rendersIntoDepth)
            camera->SetTargetTexture(nullptr);
    }
}

// Creates the wrapper, or updates the one passed in, for a texture made elsewhere. The caller must
// store the returned pointer, since it can differ from the argument. Without a Metal renderer the
// argument comes back unchanged.
RenderSurfaceBase* OrvelCreateExternalSurfaceMTL(RenderSurfaceBase* surface, bool isColor, MTLTexture* texture, const RenderSurfaceDesc& desc)
{
    if (!IsMetalRenderer())
        return surface;
    const TextureID id = metal::TextureIDFromSurface(surface, texture);
    surface = metal::CreateUpdateRenderSurface(surface, isColor, kTexDim2D, id, 0, desc);
    // The wrapper takes its own reference, so the texture lives on even if the caller releases its
    // own.
    MTLAssign(metal::AsMetal(surface)->texture, texture);
    return surface;
}

RenderSurfaceBase* OrvelCreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, MTLTexture* texture, MTLTexture* resolveTexture, const RenderSurfaceDesc& desc)
{
    surface = OrvelCreateExternalSurfaceMTL(surface, true, texture, desc);
    if (surface != nullptr)
        MTLAssign(metal::AsMetal(surface)->secondTexture, resolveTexture);
    return surface;
}

RenderSurfaceBase* OrvelCreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, MTLTexture* depthTexture, MTLTexture* stencilTexture, const RenderSurfaceDesc& desc)
{
    surface = OrvelCreateExternalSurfaceMTL(surface, false, depthTexture, desc);
    // For depth surfaces the second slot holds the stencil texture instead of a resolve target.
    if (surface != nullptr)
        MTLAssign(metal::AsMetal(surface)->secondTexture, stencilTexture);
    return surface;
}

// Destroys the old surface first, so the caller must replace its pointer with the result, which is
// null without a Metal renderer.
RenderSurfaceBase* OrvelCreateDummySurface(RenderSurfaceBase* surface, bool isColor, const RenderSurfaceDesc& desc)
{
    OrvelDestroyExternalSurface(surface);
    return IsMetalRenderer() ? metal::CreateDummySurface(isColor, desc) : nullptr;
}

// Tears down the surface's contents and then returns its memory to the device. The pointer is dead
// afterwards, so callers overwrite or clear theirs.
void OrvelDestroyExternalSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || !IsMetalRenderer())
        return;
    metal::DestroyRenderSurface(surface);
    GetMetalGfxDevice().DeallocRenderSurface(surface);
}

void InstallMetalShell()
{
    // Starting from zero leaves callbacks that are not set below null.
    MetalShellCallbacks callbacks = {};
    callbacks.initMainScreenRendering = &OrvelInitMainScreenRenderingCallback;
    callbacks.mainScreenSize = &MetalShellMainScreenSize;
    callbacks.getMetalDevice = &MetalShellDevice;
    callbacks.getMetalBundle = &MetalShellBundle;
    callbacks.getCommandQueue = &MetalShellCommandQueue;
    callbacks.backbufferColor = &MetalShellBackbufferColor;
    callbacks.backbufferDepth = &MetalShellBackbufferDepth;
    callbacks.presentContext = &OrvelPresentContextCallback;
    callbacks.endFrame = &OrvelEndFrame;
    callbacks.startFrame = &OrvelStartFrame;
    callbacks.destroySurface = &OrvelDestroySurface;
    callbacks.prepareScreenshot = &OrvelPrepareScreenshot;
    SetMetalShellCallbacks(callbacks);
}

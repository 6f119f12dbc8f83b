#include "Runtime/osx/Platform/MetalSurface.h"

#include <mutex>

#include "Platform/Metal/MetalStandIn.h"
#include "Platform/Quartz/CGDisplay.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Screenshot.h"

const char* const kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";

namespace
{
std::mutex s_DeviceMutex;
MTLDeviceRef g_MetalDevice = nullptr;
MTLCommandQueue* g_MetalCommandQueue = nullptr; // strong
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


int32_t WantedTarget(int32_t requested, int32_t system)
{
    return requested > 0 ? requested : system;
}
} // namespace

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
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

MetalSurfaceRebuild DecideSurfaceRebuild(const MetalSurfaceState& state, const MetalSurfaceParams& params, double boundsWidth, double boundsHeight)
{
    MetalSurfaceRebuild rebuild;
    rebuild.sizeChanged = boundsWidth != (double)state.systemWidth || boundsHeight != (double)state.systemHeight;
    const bool targetChanged = WantedTarget(params.width, state.systemWidth) != state.targetWidth ||
                               WantedTarget(params.height, state.systemHeight) != state.targetHeight;
    if (rebuild.sizeChanged || targetChanged)
    {
        rebuild.renderingTextures = rebuild.depthTextures = true;
        return rebuild;
    }
    const bool samplesChanged = params.sampleCount != state.sampleCount;
    rebuild.renderingTextures = params.flag6 != state.flag6 || samplesChanged;
    rebuild.depthTextures = params.noDepth != state.noDepth || samplesChanged;
    return rebuild;
}

MetalSurfaceState StoreSurfaceState(const MetalSurfaceParams& params, double boundsWidth, double boundsHeight)
{
    MetalSurfaceState state;
    state.noDepth = params.noDepth;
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

void InstallMetalShell()
{
    MetalShellCallbacks callbacks = {};
    callbacks.initMainScreenRendering = &OrvelInitMainScreenRenderingCallback;
    callbacks.mainScreenSize = &MetalShellMainScreenSize;
    callbacks.getMetalDevice = &MetalShellDevice;
    callbacks.getMetalBundle = &MetalShellBundle;
    callbacks.getCommandQueue = &MetalShellCommandQueue;
    SetMetalShellCallbacks(callbacks);
}

void OrvelInitMainScreenRenderingCallback()
{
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
    MTLDeviceRef device = OrvelGetMetalDevice();
    std::lock_guard<std::mutex> lock(s_DeviceMutex);
    if (g_MetalCommandQueue != nullptr && g_MetalCommandQueue->device() != device)
        MTLReleaseAndNil(g_MetalCommandQueue);
    if (g_MetalCommandQueue == nullptr && device != nullptr)
        g_MetalCommandQueue = device->newCommandQueue();
    return g_MetalCommandQueue;
}

#if ORVEL_HAS_METAL
void OrvelStartFrame() {}
void OrvelEndFrame() {}
void OrvelStartFrameRendering() {}
void OrvelPresentContextCallback() {}
void OrvelPrepareScreenshot() {}
void OrvelDestroySurface() {}
void* OrvelBackbufferColor() { return nullptr; }
void* OrvelBackbufferDepth() { return nullptr; }
#endif

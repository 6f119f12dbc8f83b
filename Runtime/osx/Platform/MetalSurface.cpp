#include "Runtime/osx/Platform/MetalSurface.h"

#include <dlfcn.h>

#include <mutex>

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Player/Screenshot.h"

const char* const kMetalFrameworkPath = "/System/Library/Frameworks/Metal.framework";

namespace
{
std::once_flag s_DeviceOnce, s_BundleOnce;
MTLDeviceRef g_MetalDevice = nullptr;
void* g_MetalBundle = nullptr;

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
    void* bundle = dlopen(kMetalFrameworkPath, RTLD_LAZY | RTLD_LOCAL);
    if (bundle == nullptr)
        return nullptr;
    // The framework's device list needs the Objective-C runtime, which this
    // system lacks: with no way to read the list, there is no device.
    const bool hasList = dlsym(bundle, "MTLCopyAllDevices") != nullptr;
    dlclose(bundle);
    if (!hasList)
        return nullptr;
    return ChooseMetalDevice(std::vector<MetalDeviceInfo>(), HasARGV("force-low-power-device"));
}

MTLDeviceRef OrvelGetMetalDevice()
{
    std::call_once(s_DeviceOnce, [] { g_MetalDevice = GetMetalDevice(); });
    return g_MetalDevice;
}

void* OrvelGetMetalBundle()
{
    std::call_once(s_BundleOnce, [] { g_MetalBundle = dlopen(kMetalFrameworkPath, RTLD_LAZY | RTLD_LOCAL); });
    return g_MetalBundle;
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

#if ORVEL_HAS_METAL
void OrvelInitMainScreenRenderingCallback() {}
void OrvelStartFrame() {}
void OrvelEndFrame() {}
void OrvelStartFrameRendering() {}
void OrvelPresentContextCallback() {}
void OrvelPrepareScreenshot() {}
void OrvelDestroySurface() {}
void* OrvelBackbufferColor() { return nullptr; }
void* OrvelBackbufferDepth() { return nullptr; }
void* OrvelGetMetalCommandQueue() { return nullptr; }
#endif

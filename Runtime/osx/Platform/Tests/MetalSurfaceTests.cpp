#include <gtest/gtest.h>

#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/osx/Platform/MetalSurface.h"
#include "Runtime/Player/Screenshot.h"

namespace
{
// Makes a distinct pointer value from a number. It points at no object, so it may only be
// compared, as the device preference test does.
MTLDeviceRef Fake(uintptr_t n)
{
    return reinterpret_cast<MTLDeviceRef>(n);
}
} // namespace

TEST(MetalSurface, NoDeviceOnThisSystem)
{
    EXPECT_EQ(GetMetalDevice(), nullptr);
    EXPECT_EQ(OrvelGetMetalDevice(), nullptr);
    EXPECT_EQ(OrvelGetMetalBundle(), nullptr);
    EXPECT_FALSE(OrvelIsCaptureScreenshotRequested());
    QueueScreenshot("shot.png", 0);
    EXPECT_TRUE(OrvelIsCaptureScreenshotRequested()) << "forwards to the player's request";
    ClearQueuedScreenshot();
    EXPECT_FALSE(OrvelIsCaptureScreenshotRequested());
    EXPECT_FALSE(OrvelDisableDepthAndStencilBuffers()) << "no player settings";
}

TEST(MetalSurface, TheStandInDeviceIsAnsweredWhenEnabled)
{
    MetalStandIn::SetDeviceEnabled(true);
    EXPECT_EQ(GetMetalDevice(), MetalStandIn::Device());
    EXPECT_EQ(OrvelGetMetalDevice(), MetalStandIn::Device());
    ASSERT_NE(OrvelGetMetalBundle(), nullptr);
    EXPECT_NE(static_cast<NSBundle_Metal*>(OrvelGetMetalBundle())->classNamed("MTLSamplerDescriptor"), nullptr);
    // Switching off again proves that the answers follow the flag rather than a device remembered
    // from the first call.
    MetalStandIn::SetDeviceEnabled(false);
    EXPECT_EQ(OrvelGetMetalDevice(), nullptr) << "switched off again";
    EXPECT_EQ(OrvelGetMetalBundle(), nullptr);
}

TEST(MetalSurface, TheShellServesTheDevice)
{
    // The callbacks are global, so the previous set is kept and put back on the last line.
    const MetalShellCallbacks saved = GetMetalShellCallbacks();
    InstallMetalShell();
    const MetalShellCallbacks shell = GetMetalShellCallbacks();
    ASSERT_NE(shell.initMainScreenRendering, nullptr);
    const bool wasBatch = IsBatchmode();
    SetIsBatchmode(true);
    shell.initMainScreenRendering();
    double width = 0.0, height = 0.0;
    shell.mainScreenSize(&width, &height);
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);
    SetIsBatchmode(wasBatch);

    EXPECT_EQ(OrvelGetMetalCommandQueue(), nullptr) << "no device";
    MetalStandIn::SetDeviceEnabled(true);
    EXPECT_EQ(shell.getMetalDevice(), MetalStandIn::Device());
    MTLCommandQueue* queue = shell.getCommandQueue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->device(), MetalStandIn::Device());
    EXPECT_EQ(shell.getCommandQueue(), queue) << "made once";
    EXPECT_EQ(shell.getMetalBundle(), MTLFrameworkBundle());
    MetalStandIn::SetDeviceEnabled(false);
    SetMetalShellCallbacks(saved);
}

TEST(MetalSurface, DevicePreferenceFollowsThePowerClass)
{
    // The second field marks the low-power device. With a single device the preference has no
    // effect, and an empty list gives null.
    const std::vector<MetalDeviceInfo> both = {{Fake(0x10), false}, {Fake(0x20), true}};
    EXPECT_EQ(ChooseMetalDevice(both, true), Fake(0x20)) << "integrated with force-low-power-device";
    EXPECT_EQ(ChooseMetalDevice(both, false), Fake(0x10));
    const std::vector<MetalDeviceInfo> single = {{Fake(0x30), false}};
    EXPECT_EQ(ChooseMetalDevice(single, true), Fake(0x30));
    EXPECT_EQ(ChooseMetalDevice(single, false), Fake(0x30));
    EXPECT_EQ(ChooseMetalDevice({}, false), nullptr);
}

TEST(MetalSurface, SampleCountIsClampedToZeroThroughEight)
{
    // Without quality settings the default is the request.
    EXPECT_EQ(OrvelGetDesiredMSAASampleCount(16), 8);
    EXPECT_EQ(OrvelGetDesiredMSAASampleCount(-1), 0);
    EXPECT_EQ(OrvelGetDesiredMSAASampleCount(4), 4);
}

TEST(MetalSurface, RebuildDecision)
{
    // The fields are sample count, target width, target height, sRGB, no-depth and the sixth flag,
    // as the cases below vary them one by one.
    const MetalSurfaceParams base = {4, 0, 0, 0, 0, 0};
    const MetalSurfaceState state = StoreSurfaceState(base, 800, 600);
    EXPECT_EQ(state.targetWidth, 800) << "0 stands for the layer's size";

    // Each case is compared with the same stored state, 4 samples at 800 by 600, so no case
    // depends on the one before. The last two values are the expected rebuilds.
    struct Case
    {
        const char* name;
        MetalSurfaceParams params;
        double width, height;
        bool rendering, depth;
    } cases[] = {
        {"nothing changed", base, 800, 600, false, false},
        {"no-depth setting rebuilds only depth", {4, 0, 0, 0, 1, 0}, 800, 600, false, true},
        {"sRGB alone rebuilds nothing", {4, 0, 0, 1, 0, 0}, 800, 600, false, false},
        {"sample count rebuilds both", {2, 0, 0, 0, 0, 0}, 800, 600, true, true},
        {"sixth flag rebuilds the rendering textures", {4, 0, 0, 0, 0, 1}, 800, 600, true, false},
        {"layer size rebuilds both", base, 1024, 600, true, true},
        {"rendering size rebuilds both", {4, 640, 480, 0, 0, 0}, 800, 600, true, true},
        {"the layer's size asked for explicitly", {4, 800, 600, 0, 0, 0}, 800, 600, false, false},
    };
    for (const Case& c : cases)
    {
        const MetalSurfaceRebuild r = DecideSurfaceRebuild(state, c.params, c.width, c.height);
        EXPECT_EQ(r.renderingTextures, c.rendering) << c.name;
        EXPECT_EQ(r.depthTextures, c.depth) << c.name;
    }
    EXPECT_TRUE(DecideSurfaceRebuild(state, base, 1024, 600).sizeChanged);
}

/*
 * Plays the same two scripted frames on a Metal device twice, once with the direct argument and
 * once with the threaded one, and compares the command logs of the committed buffers. RunOnDevice
 * creates the device from command line arguments, hands it to DriveTwoFrames, gathers the logs and
 * resets the globals it touched, so the second run doesn't inherit from the first. The fixture
 * keeps the shell callbacks found at the start and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"

namespace
{
// Two frames of clears, a render texture with automatic mips, a viewport on
// the back buffer and a discarded target, driven through whichever device
// device creation made.
void DriveTwoFrames(GfxDevice& device)
{
    RenderSurfaceHandle target = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D,
                                                                 (RenderTextureFormat)0, 2 | 128);
    RenderSurfaceHandle targetDepth = device.CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, (DepthBufferFormat)1, 0);
    device.SetRenderSurfaceName(target.object, "target");
    device.SetRenderSurfaceName(targetDepth.object, "targetDepth");
    for (int frame = 0; frame < 2; ++frame)
    {
        device.BeginFrame();
        // A frame ends with the 8 by 8 viewport set below, so the full-size one is set again
        // before the next clear.
        device.SetViewport(RectT<int>(0, 0, MetalTestShell::kWidth, MetalTestShell::kHeight));
        device.Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        GraphicsHelper::SetRenderTargets(device, 1, &target, targetDepth, 0, (CubemapFace)-1, 0);
        device.Clear(7, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device.SetScissorRect(RectT<int>(1, 2, 3, 4));
        // Comes after the target's clear and while it is still bound; the back buffer is bound
        // only afterwards.
        device.DiscardContents(target);
        RenderSurfaceHandle color = device.GetBackBufferColorSurface();
        GraphicsHelper::SetRenderTargets(device, 1, &color, device.GetBackBufferDepthSurface(), 0, (CubemapFace)-1, 0);
        device.SetViewport(RectT<int>(4, 4, 8, 8));
        device.Clear(1, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
    }
    // The frames' work is finished while both surfaces still exist; the second call follows the
    // destroys, before the caller reads any log.
    device.FinishRendering();
    device.DestroyRenderSurface(target);
    device.DestroyRenderSurface(targetDepth);
    device.FinishRendering();
}

// If no device is created, the result is empty and *threaded keeps the caller's value.
std::vector<std::vector<std::string>> RunOnDevice(const char* const* arguments, int count, bool* threaded)
{
    MetalTestShell shell;
    shell.Install();
    gGraphicsCaps = GraphicsCaps();
    SetupArgv(count, arguments);
    ParseGfxDeviceArgs();
    std::vector<std::vector<std::string>> logs;
    GfxDevice* device = InitializeGfxDevice(0);
    EXPECT_NE(device, nullptr);
    if (device != nullptr)
    {
        // With no separate real device, the returned one counts as real and *threaded becomes
        // false; a client in front makes the two pointers differ.
        GfxDevice* real = GetRealGfxDevicePtr() != nullptr ? GetRealGfxDevicePtr() : device;
        *threaded = device != real;
        EXPECT_EQ(real->GetRenderer(), kGfxRendererMetal);
        DriveTwoFrames(*device);
        // Must come before the loop, which reads the logs of the committed buffers.
        MetalStandIn::WaitForIdle();
        for (MTLCommandBuffer* buffer : shell.committed)
            logs.push_back(buffer->commandLog());
        DestroyGfxDevice();
        DestroyRealGfxDevice();
    }
    shell.Release();
    // An empty argument list replaces this run's, and both forced settings are cleared by hand, so
    // the next run follows its own arguments.
    SetupArgv(0, nullptr);
    ParseGfxDeviceArgs();
    g_ForcedGfxRenderer = -1;
    g_ForcedGfxThreadingMode = kGfxThreadingModeNotForced;
    gGraphicsCaps = GraphicsCaps();
    return logs;
}

class MetalThreadedTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = GetMetalShellCallbacks(); }
    void TearDown() override
    {
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(m_Saved);
    }
    MetalShellCallbacks m_Saved;
};
} // namespace

TEST_F(MetalThreadedTest, TheRenderThreadRecordsTheSameCommandsAsTheDirectDevice)
{
    MTLAutoreleasePool pool;
    MetalStandIn::ResetCounters();
    const char* direct[] = {"/path/to/OrvelPlayer", "-force-metal", "-force-gfx-direct"};
    const char* threaded[] = {"/path/to/OrvelPlayer", "-force-metal", "-force-gfx-mt"};
    // Each flag starts at the wrong answer, so a run that never sets it fails the checks below.
    bool directWasThreaded = true, threadedWasThreaded = false;
    const std::vector<std::vector<std::string>> directLogs = RunOnDevice(direct, 3, &directWasThreaded);
    const std::vector<std::vector<std::string>> threadedLogs = RunOnDevice(threaded, 3, &threadedWasThreaded);
    EXPECT_FALSE(directWasThreaded);
    EXPECT_TRUE(threadedWasThreaded) << "a client in front of the device";
    // Fatal on mismatch, because the next check indexes the first log.
    ASSERT_EQ(directLogs.size(), 2u) << "one command buffer per presented frame";
    EXPECT_GE(directLogs[0].size(), 10u);
    // Compares the number of buffers, their order and each command string.
    EXPECT_EQ(threadedLogs, directLogs);
    // The counters were reset before the first run, so this covers both.
    EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
}

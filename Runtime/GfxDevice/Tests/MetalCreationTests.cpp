#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

namespace
{
// A shell of 640 x 480 whose device is the stand-in's while it is enabled.
int s_MetalTestInitCalls = 0;
// Null until a test makes a queue. The shell callback reads it on each call, so it can be set
// after the callbacks are installed; TearDown releases it.
MTLCommandQueue* s_MetalTestQueue = nullptr;

// Replaces the process-wide shell callbacks for the length of one test. The lambdas capture
// nothing, so what they count or hand out lives in the statics above.
class MetalCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Saved = GetMetalShellCallbacks();
        MetalShellCallbacks shell = {};
        shell.initMainScreenRendering = [] { ++s_MetalTestInitCalls; };
        // The fractions are deliberate: the log must say 640x480, so sizes are cut and not
        // rounded, which would turn 480.9 into 481.
        shell.mainScreenSize = [](double* width, double* height) { *width = 640.4, *height = 480.9; };
        shell.getMetalDevice = []() -> MTLDevice* { return MetalStandIn::IsDeviceEnabled() ? MetalStandIn::Device() : nullptr; };
        shell.getMetalBundle = [] { return MTLFrameworkBundle(); };
        shell.getCommandQueue = [] { return s_MetalTestQueue; };
        SetMetalShellCallbacks(shell);
        s_MetalTestInitCalls = 0;
        // Frames left over from an earlier test have to finish before the counters are reset, or
        // their completions could be counted here.
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        MetalStandIn::ResetCounters();
    }
    void TearDown() override
    {
        metal::ReleaseMetalSupport();
        MTLReleaseAndNil(s_MetalTestQueue);
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
        MetalStandIn::SetDeviceEnabled(false);
        SetMetalShellCallbacks(m_Saved);
    }
    MetalShellCallbacks m_Saved;
    // As a member, the pool exists before SetUp and is destroyed after TearDown, so it spans the
    // whole test.
    MTLAutoreleasePool m_Pool;
};

// The exact sequence of class lookups expected when a device is created. A missing, repeated or
// reordered lookup fails the comparison.
const char* const kMetalClassOrder[] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor"};
} // namespace

TEST_F(MetalCreationTest, WithoutADeviceOnlyTheScreenSizeIsPrinted)
{
    const GraphicsCaps before = GetGraphicsCaps();
    GfxTestLogCapture log;
    EXPECT_EQ(CreateMetalGfxDevice(), nullptr);
    EXPECT_EQ(s_MetalTestInitCalls, 1);
    EXPECT_EQ(log.consoleLines, std::vector<std::string>{"Init: screen size 640x480\n"});
    EXPECT_EQ(GetGraphicsCaps().rendererString, before.rendererString);
    EXPECT_TRUE(MetalStandIn::ClassLookups().empty());
}

TEST_F(MetalCreationTest, WithTheStandInTheDeviceIsMadeAndTheClassesAreLookedUpInOrder)
{
    MetalStandIn::SetDeviceEnabled(true);
    // Creating the device overwrites the global capabilities; this copy restores them at the end,
    // once the device is deleted.
    const GraphicsCaps before = GetGraphicsCaps();
    GfxTestLogCapture log;
    GfxDevice* device = CreateMetalGfxDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererMetal);
    EXPECT_EQ(log.consoleLines, (std::vector<std::string>{"Init: screen size 640x480\n", "Initializing Metal device caps\n"}));
    EXPECT_EQ(MetalStandIn::ClassLookups(), std::vector<std::string>(std::begin(kMetalClassOrder), std::end(kMetalClassOrder)));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString, MetalStandIn::kDeviceName);
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    for (int format : {4, 5, 6, 16})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    for (int format : {0, 2, 17})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    ORVEL_DELETE(device, kMemGfxDevice);
    GetGraphicsCaps() = before;
}

TEST_F(MetalCreationTest, InitMetalSetsTheTableAndKeepsTheRest)
{
    GraphicsCaps caps;
    // An untouched object for comparison, so the fields that must keep their defaults are checked
    // without writing those defaults down here.
    const GraphicsCaps fresh;
    GfxTestLogCapture log;
    // Fills a local object, so the global capabilities stay as they are, and the device is passed
    // directly without going through the shell.
    caps.InitMetal(MetalStandIn::Device());
    EXPECT_EQ(log.consoleLines, std::vector<std::string>{"Initializing Metal device caps\n"});
    EXPECT_EQ(caps.rendererString, "Orvel Metal Stand-in");
    EXPECT_EQ(caps.vendorString, "Apple");
    EXPECT_EQ(caps.versionString, "Metal");
    EXPECT_EQ(caps.driverVersionString, "Metal");
    EXPECT_EQ(caps.fixedFunctionString, "Metal");
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.requiredShaderChannels, 134u);
    EXPECT_EQ(caps.videoMemoryMB, 1024.0f);
    EXPECT_EQ(caps.maxVSyncCount, 1);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_EQ(caps.maxTexImageUnits, 16);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.maxRenderTextureSize, 16384);
    EXPECT_EQ(caps.maxCubeMapSize, 16384);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_EQ(caps.npotSupport, 2);
    EXPECT_EQ(caps.npotRenderTextureSupport, 2);
    EXPECT_FALSE(caps.needsToSwizzleVertexColors);
    EXPECT_TRUE(caps.useImmediateAttribSlots);
    for (int format = 0; format < 20; ++format)
    {
        // Five of the twenty formats must be reported as unsupported; the other fifteen must be
        // supported.
        const bool unsupported = format == 4 || format == 5 || format == 6 || format == 16 || format == 10;
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], !unsupported) << "render-texture format " << format;
    }
    for (int format = 15; format <= 20; ++format)
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    // Left as the constructor has them.
    EXPECT_EQ(caps.hasComputeShaders, fresh.hasComputeShaders);
    EXPECT_EQ(caps.hasInstancing, fresh.hasInstancing);
    EXPECT_EQ(caps.sparseTextureSupport, fresh.sparseTextureSupport);
    EXPECT_EQ(caps.hasBlendLogicOps, fresh.hasBlendLogicOps);
    EXPECT_EQ(caps.vertexStreamLimit, fresh.vertexStreamLimit);
}

TEST_F(MetalCreationTest, FramesPublishTheirNumberAsTheSafeFrame)
{
    MetalStandIn::SetDeviceEnabled(true);
    // Starting a frame takes its command buffer from the shell's queue, so the queue has to exist
    // before the loop.
    s_MetalTestQueue = MetalStandIn::Device()->newCommandQueue();
    EXPECT_EQ(metal::PrepareEndFrame(), nullptr) << "no command buffer: nothing to commit";

    // The newest three command buffers stay unfinished, however long the test waits.
    MetalStandIn::SetHeldCompletions(3);
    uint32_t last = 0;
    for (int i = 0; i < 6; ++i)
    {
        last = metal::NextFrameNumber();
        // Called twice on purpose: the second call must keep the frame's command buffer, as the
        // total of six commits at the end confirms.
        metal::StartFrameRendering();
        metal::StartFrameRendering();
        ASSERT_NE(OrvelCurrentMTLCommandBuffer(), nullptr);
        // Hands the frame's buffer to the caller, who has to commit it, and clears the current
        // one.
        MTLCommandBuffer* buffer = metal::PrepareEndFrame();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(OrvelCurrentMTLCommandBuffer(), nullptr) << "between the end of one frame and the start of the next";
        buffer->commit();
    }
    MetalStandIn::WaitForIdle();
    // With six frames numbered n + 1 to n + 6 and the last three held, the newest finished frame
    // is n + 3, which is last - 3. Once the hold is lifted, the value catches up to last.
    EXPECT_EQ(metal::g_SafeFrame.load(std::memory_order_acquire), last - 3) << "three frames held back";
    MetalStandIn::SetHeldCompletions(0);
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(metal::g_SafeFrame.load(std::memory_order_acquire), last);
    EXPECT_EQ(MetalStandIn::GetCounters().committed, 6u) << "one command buffer per frame";
}

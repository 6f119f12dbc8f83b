/*
 * Drives the shell's presentation surface through whole frames and checks its textures, the
 * recorded commands and the presented pixels. OrvelStartFrame creates the surface and begins a
 * frame, the device's BeginFrame, Clear and EndFrame record into the current command buffer, and
 * PresentFrame copies the result into a drawable, commits and begins the next frame. Tests that
 * look at a finished frame therefore retain its command buffer before presenting. Others call
 * RecreateSurface directly to see which textures a changed setting replaces.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/osx/Platform/MetalSurface.h"
#include "Runtime/osx/Platform/Tests/MetalStandInShell.h"

namespace
{
// The shell's presentation surface over the Metal device on the stand-in, at
// the batch-mode screen size of 640 x 480.
class MetalPresentationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Shell.reset(new MetalStandInShell());
        m_OwnsTextureIdMap = !TextureIdMap::IsInitialized();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Initialize();
        // Records the 640 x 480 size that the surface takes when OrvelStartFrame creates it, so it
        // has to run before any frame starts.
        OrvelInitMainScreenRenderingCallback();
        m_Device = new GfxDeviceMetal(MetalStandIn::Device());
    }
    void TearDown() override
    {
        // The device goes before the shell because its destruction also tears down the shell's
        // surface, which the next check confirms.
        delete m_Device;
        EXPECT_EQ(GetMetalSurface(), nullptr) << "the device's destruction destroys the surface";
        EXPECT_EQ(MetalStandInShell::ValidationErrors(), 0u);
        m_Shell.reset();
        if (m_OwnsTextureIdMap)
            TextureIdMap::Cleanup();
    }

    // Size and sixth flag are fixed, so two calls differ only in samples, sRGB or no-depth and a
    // rebuild can be traced to one of these.
    static MetalSurfaceParams Params(int samples, int srgb = 0, int noDepth = 0)
    {
        return MetalSurfaceParams{samples, 640, 480, srgb, noDepth, 0};
    }
    // Declared first and so destroyed last, after TearDown has run and the other members are gone.
    MTLAutoreleasePool m_Pool;
    std::unique_ptr<MetalStandInShell> m_Shell;
    bool m_OwnsTextureIdMap = false;
    GfxDeviceMetal* m_Device = nullptr;
};
} // namespace

TEST_F(MetalPresentationTest, TheFirstStartFrameCreatesTheSurfaceAtTheRenderingSize)
{
    ASSERT_EQ(GetMetalSurface(), nullptr);
    OrvelStartFrame();
    MetalSurface* surface = GetMetalSurface();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->targetColorTexture, nullptr);
    EXPECT_EQ(surface->targetColorTexture->label, "targetColorRT");
    EXPECT_EQ(surface->targetColorTexture->width(), 640u);
    EXPECT_EQ(surface->targetColorTexture->height(), 480u);
    EXPECT_EQ(surface->targetColorTexture->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(surface->targetAAColorTexture, nullptr) << "no anti-aliasing";
    ASSERT_NE(surface->depthTexture, nullptr);
    EXPECT_EQ(surface->depthTexture->pixelFormat(), MTLPixelFormatDepth32Float_Stencil8);
    // The pixel format combines depth and stencil, so one texture serves as both.
    EXPECT_EQ(surface->stencilTexture, surface->depthTexture);
    EXPECT_EQ(GetMetalLayer()->pixelFormat, MTLPixelFormatBGRA8Unorm);
    // A framebuffer-only layer hands out textures meant just for rendering; here the drawable's
    // pixels are also read back, as ThePresentCopiesTheFrameIntoTheDrawable does.
    EXPECT_FALSE(GetMetalLayer()->framebufferOnly);

    // The engine's back buffer wraps them; the frame has begun on it.
    EXPECT_EQ(OrvelBackbufferColor(), surface->color);
    EXPECT_EQ(OrvelBackbufferDepth(), surface->depth);
    // Without anti-aliasing the colour surface renders straight into targetColorRT; with it, the
    // multisample texture takes this place and targetColorRT becomes the second texture.
    EXPECT_EQ(metal::AsMetal(surface->color)->texture, surface->targetColorTexture);
    EXPECT_EQ(metal::AsMetal(surface->depth)->secondTexture, surface->depthTexture);
    ASSERT_NE(surface->systemColor, nullptr);
    EXPECT_TRUE(metal::IsDummySurface(surface->systemColor)) << "a placeholder until a drawable is taken";
    EXPECT_NE(OrvelCurrentMTLCommandBuffer(), nullptr);
    EXPECT_EQ(metal::g_OrvelFBO.color[0].object, &metal::g_BackBufferColorSurface);
    EXPECT_EQ(metal::g_BackBufferColorSurface.texture, surface->targetColorTexture);
    EXPECT_EQ(metal::g_BackBufferColorSurface.width, 640);
}

TEST_F(MetalPresentationTest, FourSamplesAddTheMultisampleTextureAndThreeBecomeFour)
{
    const struct
    {
        int samples;
        NSUInteger textureSamples;
    } cases[] = {{4, 4}, {3, 4}, {8, 8}};
    // A request for 3 samples yields textures with 4, while 4 and 8 are kept as asked.
    for (const auto& c : cases)
    {
        RecreateSurface(Params(c.samples));
        MetalSurface* surface = GetMetalSurface();
        ASSERT_NE(surface->targetAAColorTexture, nullptr) << c.samples;
        EXPECT_EQ(surface->targetAAColorTexture->label, "targetAAColorRT");
        EXPECT_EQ(surface->targetAAColorTexture->sampleCount(), c.textureSamples);
        EXPECT_EQ(surface->targetAAColorTexture->textureType(), MTLTextureType2DMultisample);
        // Colour and depth attachments of one render pass need the same sample count, so the depth
        // texture has to follow the rounded value, not the requested one.
        EXPECT_EQ(surface->depthTexture->sampleCount(), c.textureSamples);
        EXPECT_EQ(metal::AsMetal(surface->color)->texture, surface->targetAAColorTexture);
        EXPECT_EQ(metal::AsMetal(surface->color)->secondTexture, surface->targetColorTexture) << "resolved into targetColorRT";
    }
}

TEST_F(MetalPresentationTest, RebuildsFollowWhatChanged)
{
    RecreateSurface(Params(0));
    // Fetched once for the whole test, which relies on later RecreateSurface calls updating this
    // same object in place.
    MetalSurface* surface = GetMetalSurface();
    MTLTexture* color = surface->targetColorTexture;
    MTLTexture* depth = surface->depthTexture;

    // From here each call changes one setting against the call before it, so every kept or
    // replaced texture has a single cause.
    RecreateSurface(Params(0, 1));
    EXPECT_EQ(surface->targetColorTexture, color) << "sRGB alone rebuilds nothing";
    EXPECT_EQ(surface->depthTexture, depth);
    EXPECT_EQ(surface->colorFormat, MTLPixelFormatBGRA8Unorm_sRGB);
    EXPECT_EQ(GetMetalLayer()->pixelFormat, MTLPixelFormatBGRA8Unorm_sRGB) << "the drawable format follows";

    RecreateSurface(Params(0, 1, 1));
    EXPECT_EQ(surface->targetColorTexture, color) << "the no-depth setting rebuilds only the depth";
    EXPECT_EQ(surface->depthTexture, nullptr);

    RecreateSurface(Params(0, 1, 0));
    EXPECT_EQ(surface->targetColorTexture, color);
    ASSERT_NE(surface->depthTexture, nullptr);

    // sRGB stays 1 and no-depth stays 0 as in the previous call; only the size goes from 640 x 480
    // to 320 x 240.
    RecreateSurface(MetalSurfaceParams{0, 320, 240, 1, 0, 0});
    EXPECT_NE(surface->targetColorTexture, color) << "a new rendering size rebuilds everything";
    EXPECT_EQ(surface->targetColorTexture->width(), 320u);
    EXPECT_EQ(surface->color->width, 320);
}

TEST_F(MetalPresentationTest, AFramePresentsTheDrawableAndCommits)
{
    OrvelStartFrame();
    m_Device->BeginFrame();
    m_Device->Clear(1, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    // Retained because PresentFrame commits this buffer and makes another one current; the log and
    // status are read after that.
    MTLCommandBuffer* frame = static_cast<MTLCommandBuffer*>(OrvelCurrentMTLCommandBuffer()->retain());
    m_Device->EndFrame();
    m_Device->PresentFrame();
    const std::vector<std::string> log = frame->commandLog();
    ASSERT_FALSE(log.empty());
    // Searching backwards from position 0 is a prefix test: the result is 0 when the line starts
    // with the text and npos otherwise.
    EXPECT_EQ(log.front().rfind("renderPass color0 'targetColorRT'", 0), 0u) << log.front();
    // Presentation has to be scheduled on the command buffer before it is committed, which makes
    // it the last entry.
    EXPECT_EQ(log.back(), "presentDrawable");
    // Compared with at least, since the buffer may already have moved on from committed to a later
    // status.
    EXPECT_GE(frame->status(), MTLCommandBufferStatusCommitted);
    frame->release();
    EXPECT_EQ(GetMetalSurface()->drawable, nullptr) << "the drawable goes at the end of the frame";
    EXPECT_NE(OrvelCurrentMTLCommandBuffer(), nullptr) << "the next frame has begun";
    MetalStandIn::WaitForIdle();
    // The next frame's buffer exists by now but has not been committed, so the count is still 1.
    EXPECT_EQ(MetalStandIn::GetCounters().committed, 1u);
    EXPECT_EQ(MetalStandIn::GetCounters().presented, 1u);
}

TEST_F(MetalPresentationTest, ThePresentCopiesTheFrameIntoTheDrawable)
{
    // Two different colours show that each frame is copied anew, and their unequal channels would
    // reveal a swapped red and blue.
    const ColorRGBAf clears[] = {ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBAf(0.0f, 0.4f, 1.0f, 1.0f)};
    for (const ColorRGBAf& clear : clears)
    {
        OrvelStartFrame();
        m_Device->BeginFrame();
        m_Device->Clear(1, clear, 1.0f, 0);
        MTLCommandBuffer* frame = static_cast<MTLCommandBuffer*>(OrvelCurrentMTLCommandBuffer()->retain());
        m_Device->EndFrame();
        m_Device->PresentFrame();
        MetalStandIn::WaitForIdle();
        const std::vector<std::string> log = frame->commandLog();
        frame->release();
        size_t blitPasses = 0, draws = 0;
        for (const std::string& line : log)
        {
            // The copy's pass is told apart from the clearing pass by its logged load and store
            // values.
            blitPasses += line.rfind("renderPass color0", 0) == 0 && line.find("load 0 store 1") != std::string::npos ? 1 : 0;
            draws += line.rfind("drawIndexedPrimitives", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(blitPasses, 1u) << "one pass into the drawable";
        EXPECT_EQ(draws, 1u);
        ASSERT_NE(GetMetalSurface()->systemColor, nullptr);
        // The surface has let go of its drawable by the end of the frame, but systemColor still
        // wraps the texture, so the pixels are reached through it.
        MTLTexture* drawable = metal::AsMetal(GetMetalSurface()->systemColor)->texture;
        ASSERT_NE(drawable, nullptr);
        uint8_t pixel[4] = {};
        // Reads the single pixel at the centre, after WaitForIdle has let the copy finish.
        drawable->getBytes(pixel, 4 * drawable->width(), MTLRegionMake2D(drawable->width() / 2, drawable->height() / 2, 1, 1), 0);
        // The bytes come in BGRA order, rounded to the nearest value: the second colour (0, 0.4,
        // 1, 1) gives 255, 102, 0, 255, as 0.4 * 255 + 0.5 is cut to 102.
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4),
                  (std::vector<int>{(int)(clear.b * 255.0f + 0.5f), (int)(clear.g * 255.0f + 0.5f), (int)(clear.r * 255.0f + 0.5f), 255}));
    }
}

TEST_F(MetalPresentationTest, ARefusedDrawablePresentsNothing)
{
    OrvelStartFrame();
    m_Device->BeginFrame();
    MTLCommandBuffer* frame = static_cast<MTLCommandBuffer*>(OrvelCurrentMTLCommandBuffer()->retain());
    RenderSurfaceBase* systemColor = GetMetalSurface()->systemColor;
    // Set after the surface exists, so it is the drawable wanted during presentation that fails.
    MetalStandIn::FailNextCreation("drawable");
    m_Device->EndFrame();
    m_Device->PresentFrame();
    for (const std::string& line : frame->commandLog())
        EXPECT_NE(line, "presentDrawable");
    frame->release();
    EXPECT_EQ(GetMetalSurface()->systemColor, systemColor) << "the old system surface stays";
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(MetalStandIn::GetCounters().presented, 0u);
    EXPECT_EQ(MetalStandIn::GetCounters().committed, 1u) << "the frame is still committed";
}

TEST_F(MetalPresentationTest, ScreenshotsTargetTheBackBufferAndDestroyingClearsTheSurface)
{
    OrvelStartFrame();
    // Binding an unrelated 4 x 4 surface first proves that OrvelPrepareScreenshot itself switches
    // the target back.
    RenderSurfaceHandle other(metal::CreateDummySurface(true, RenderSurfaceDesc{4, 4, 1, 1, false}));
    GfxRenderTargetSetup setup = {};
    setup.color[0] = other;
    setup.colorCount = 1;
    metal::SetRenderTarget(setup);
    OrvelPrepareScreenshot();
    EXPECT_EQ(metal::g_OrvelFBO.color[0].object, GetMetalSurface()->color);
    EXPECT_EQ(metal::g_OrvelFBO.depth.object, GetMetalSurface()->depth);
    EXPECT_EQ(metal::g_OrvelFBO.cubemapFace, -1);
    // Destroyed only once the back buffer is bound again, so the current target never refers to a
    // destroyed surface.
    OrvelDestroyExternalSurface(other.object);

    // TearDown later deletes the device with the surface already gone, so destruction has to cope
    // with that too.
    OrvelDestroySurface();
    EXPECT_EQ(GetMetalSurface(), nullptr);
    EXPECT_EQ(GetMetalLayer(), nullptr);
    EXPECT_EQ(OrvelBackbufferColor(), nullptr);
}

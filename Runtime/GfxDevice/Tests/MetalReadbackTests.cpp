#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/BlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
// The device on the stand-in; its shell makes the back buffer the target before a screenshot.
class MetalReadbackTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // Works on a copy of the installed callbacks and replaces one entry, so the others stay as
        // the base fixture set them.
        MetalShellCallbacks shell = GetMetalShellCallbacks();
        // The lambda captures nothing, so it reaches the counter and the current shell through
        // static functions instead of the fixture object.
        shell.prepareScreenshot = [] {
            ++PrepareCount();
            MetalTestShell* current = MetalTestShell::Current();
            GfxRenderTargetSetup setup = {};
            setup.color[0] = RenderSurfaceHandle(current->color);
            setup.colorCount = 1;
            setup.depth = RenderSurfaceHandle(current->depth);
            // Face -1 stands for a target that is not a cube face, the same value Bind passes.
            setup.cubemapFace = -1;
            metal::SetRenderTarget(setup);
        };
        SetMetalShellCallbacks(shell);
        // The counter is a static that outlives a single test, so it has to start from zero each
        // time.
        PrepareCount() = 0;
    }
    void TearDown() override
    {
        // Resources go before the base TearDown because destroying surfaces still needs m_Device.
        // The texture references held by the fixture are dropped last, after the surfaces and
        // texture IDs that may refer to them.
        metal::UninitializeBlitFramebuffer(m_Quad);
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        for (TextureID id : m_TextureIDs)
            TexturesMetal::RemoveCreatedTexture(id);
        for (MTLTexture* texture : m_Textures)
            texture->release();
        MetalDeviceTest::TearDown();
    }

    static int& PrepareCount()
    {
        static int count = 0;
        return count;
    }

    // Makes a single-sample, single-level colour surface with no flags and records it for
    // TearDown. The name matters: the command log quotes it, and the tests find their commands by
    // it.
    RenderSurfaceHandle Color(int width, int height, RenderTextureFormat format, const char* name)
    {
        RenderSurfaceHandle surface =
            m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D, format, 0);
        m_Device->SetRenderSurfaceName(surface.object, name);
        m_Surfaces.push_back(surface);
        return surface;
    }
    void Bind(RenderSurfaceHandle color)
    {
        GraphicsHelper::SetRenderTargets(*m_Device, 1, &color, RenderSurfaceHandle(), 0, (CubemapFace)-1, 0);
    }
    // Returns a texture whose creation reference stays with m_Textures until TearDown, so a caller
    // that hands it to another owner must retain it first. The descriptor is needed just for the
    // creation call.
    MTLTexture* NewTexture(int width, int height, MTLPixelFormat format, NSUInteger usage, const char* label)
    {
        MTLTextureDescriptor* desc = new MTLTextureDescriptor();
        desc->pixelFormat = format;
        desc->width = (NSUInteger)width;
        desc->height = (NSUInteger)height;
        desc->usage = usage;
        MTLTexture* texture = MetalStandIn::Device()->newTextureWithDescriptor(desc);
        desc->release();
        texture->label = label;
        m_Textures.push_back(texture);
        return texture;
    }
    // Writes BGRA8 pixels given as 0xAARRGGBB per (x, y), y counted from the top.
    template<class PixelAt>
    static void FillBGRA(MTLTexture* texture, PixelAt pixelAt)
    {
        const NSUInteger width = texture->width(), height = texture->height();
        std::vector<uint8_t> bytes(width * height * 4);
        for (NSUInteger y = 0; y < height; ++y)
            for (NSUInteger x = 0; x < width; ++x)
            {
                const uint32_t argb = pixelAt((int)x, (int)y);
                uint8_t* p = &bytes[(y * width + x) * 4];
                // Taking the low byte first gives blue, green, red, alpha whatever the byte order
                // of the host: 0xff112233 is stored as 33 22 11 ff.
                p[0] = (uint8_t)argb, p[1] = (uint8_t)(argb >> 8), p[2] = (uint8_t)(argb >> 16), p[3] = (uint8_t)(argb >> 24);
            }
        texture->replaceRegion(MTLRegionMake2D(0, 0, width, height), 0, bytes.data(), width * 4);
    }
    // Reads level 0 with the texture's own row size. Callers index the result as (y * width + x) *
    // pixel size, which holds as long as rows carry no padding. GPU work that writes the texture
    // must have completed before the call.
    static std::vector<uint8_t> Bytes(MTLTexture* texture)
    {
        std::vector<uint8_t> bytes(texture->rowBytes(0) * texture->height());
        texture->getBytes(bytes.data(), texture->rowBytes(0), MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
        return bytes;
    }
    // Counts log lines that begin with the prefix. Searching backwards from position 0 can match
    // at the start alone, so a prefix may leave out the trailing details of a command.
    static size_t Count(const std::vector<std::string>& log, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : log)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Decodes a finite 16-bit float by hand. With exponent 0 the value is mantissa * 2^-24,
    // without the implied leading one; otherwise it is (1 + mantissa / 1024) * 2^(exponent - 15).
    // For example 0x3800 has exponent 14 and mantissa 0, which gives 0.5.
    static float HalfValue(uint16_t half)
    {
        const int exponent = (half >> 10) & 31, mantissa = half & 1023;
        const float magnitude = exponent == 0 ? std::ldexp((float)mantissa, -24)
                                              : std::ldexp(1.0f + (float)mantissa / 1024.0f, exponent - 15);
        return (half & 0x8000) != 0 ? -magnitude : magnitude;
    }
    static MTLTexture* TextureOf(RenderSurfaceHandle surface) { return metal::AsMetal(surface.object)->texture; }

    // Replaces the shell's back-buffer colour by a BGRA8 surface of the given size
    // and starts a frame on it.
    void UseBackBuffer(int width, int height)
    {
        // Commands already recorded may still use the old colour texture, so they have to finish
        // before the surface is destroyed.
        CommitAndWait();
        metal::DestroyRenderSurface(m_Shell.color);
        m_Device->DeallocRenderSurface(m_Shell.color);
        const RenderSurfaceDesc desc = {width, height, 1, 1, true};
        m_Shell.color = metal::CreateUpdateRenderSurface(nullptr, true, kTexDim2D, 0, 0, desc);
        RenderSurfaceMetal* color = metal::AsMetal(m_Shell.color);
        color->texture = NewTexture(width, height, MTLPixelFormatBGRA8Unorm, MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget, "tallBackbuffer");
        // The surface gets a reference of its own, because the one from NewTexture is released by
        // TearDown through m_Textures.
        color->texture->retain();
        color->textureID = metal::TextureIDFromSurface(m_Shell.color, color->texture);
        // Ends the frame that began on the old back buffer; the frame begun next is the first to
        // use the new colour surface.
        m_Device->PresentFrame();
        m_Device->BeginFrame();
    }

    // TearDown uninitializes this in each test, also in those that never initialize it, so the
    // cleanup has to accept a quad that was never set up.
    metal::BlitFramebufferDrawQuad m_Quad;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    std::vector<TextureID> m_TextureIDs;
    std::vector<MTLTexture*> m_Textures;
};

// Green with full alpha has the same bytes, 0 255 0 255, in RGBA and BGRA order, so one expected
// value serves both the image read back and the raw texture.
const ColorRGBAf kReadbackGreen(0.0f, 1.0f, 0.0f, 1.0f);
} // namespace

// Callers count rows from the bottom and Metal counts from the top, so output row r comes from
// Metal row height - 1 - bottom - r. With height 480, bottom 100 and 32 rows, r = 0 reads row 379
// and r = 31 reads row 348.
TEST_F(MetalReadbackTest, AScreenshotReadsTheMetalRowsAboveTheRectangleAndReturnsThemBottomRowFirst)
{
    struct Case
    {
        int backBufferHeight, left, bottom, width, height;
        int firstMetalRow, lastMetalRow;
    };
    const Case cases[] = {
        {480, 0, 100, 64, 32, 348, 379},
        {600, 10, 20, 100, 50, 530, 579},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.backBufferHeight);
        UseBackBuffer(128, c.backBufferHeight);
        // Each pixel holds its Metal row (blue low byte, green high byte) and its column (red).
        FillBGRA(TextureOf(RenderSurfaceHandle(m_Shell.color)),
                 [](int x, int y) { return 0xff000000u | (uint32_t)x << 16 | (uint32_t)y; });
        MTLCommandBuffer* before = metal::g_CurrentCommandBuffer;
        // The capture replaces the current command buffer; this reference keeps the old one alive
        // so that its log and status can be read afterwards.
        before->retain();
        const uint64_t committedBefore = MetalStandIn::GetCounters().committed;
        PrepareCount() = 0;

        // The fill value makes bytes that the capture failed to write stand out in the comparison.
        std::vector<uint8_t> rgba((size_t)c.width * c.height * 4, 0xcd);
        ASSERT_TRUE(m_Device->CaptureScreenshot(c.left, c.bottom, c.width, c.height, rgba.data()));
        EXPECT_EQ(PrepareCount(), 1) << "the shell makes the back buffer the target first";

        for (int row = 0; row < c.height; ++row)
            for (int x : {0, c.width - 1})
            {
                const uint8_t* p = &rgba[((size_t)row * c.width + x) * 4];
                const int metalRow = c.lastMetalRow - row;
                // The texture holds BGRA, but the caller gets RGBA: red with the column comes
                // first, then the high and low bytes of the row.
                EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{c.left + x, metalRow >> 8, metalRow & 255, 255}))
                    << "row " << row << " column " << x;
            }
        // Checks the table against itself: both row numbers of a case must span exactly the
        // requested height.
        EXPECT_EQ(c.lastMetalRow - (c.height - 1), c.firstMetalRow);

        const std::vector<std::string> log = before->commandLog();
        // The pixels are copied to a temporary texture, and synchronizeResource then makes the
        // GPU's result visible to the CPU. Both commands must be in the buffer that gets
        // committed, before the bytes are read.
        EXPECT_EQ(Count(log, "copyFromTexture 'tallBackbuffer' 0 0 to 'tmpTexture'"), 1u);
        EXPECT_EQ(Count(log, "synchronizeResource 'tmpTexture'"), 1u);
        EXPECT_EQ(before->status(), MTLCommandBufferStatusCompleted) << "committed and waited for";
        EXPECT_EQ(MetalStandIn::GetCounters().committed, committedBefore + 1);
        ASSERT_NE(metal::g_CurrentCommandBuffer, nullptr);
        EXPECT_NE(metal::g_CurrentCommandBuffer, before) << "a new command buffer continues the frame";
        // The replacement buffer must still accept commands, since the rest of the frame is
        // recorded into it.
        EXPECT_EQ(metal::g_CurrentCommandBuffer->status(), MTLCommandBufferStatusNotEnqueued);
        before->release();
    }
}

// Rectangles are checked before any work starts: a refusal returns false, logs one message and
// writes no byte. The buffer holds a single row of 64 pixels, fewer than the first request covers,
// so the test depends on nothing being written.
TEST_F(MetalReadbackTest, AReadbackRectangleOutsideTheTargetReadsNothing)
{
    GfxTestLogCapture capture;
    std::vector<uint8_t> rgba(64 * 4, 0xcd);
    // Rows 31 and 32 are asked for, and the last valid row is 31, so the whole request is refused
    // instead of being clipped to the row that exists.
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 31, 64, 2, rgba.data())) << "one row above the 32-high back buffer";
    EXPECT_FALSE(m_Device->CaptureScreenshot(-1, 0, 4, 4, rgba.data()));
    // An empty rectangle counts as a failure too, not as a successful read of nothing.
    EXPECT_FALSE(m_Device->CaptureScreenshot(0, 0, 0, 4, rgba.data()));
    EXPECT_EQ(rgba, std::vector<uint8_t>(64 * 4, 0xcd)) << "the caller's buffer is left alone";
    ASSERT_EQ(capture.messages.size(), 3u);
    EXPECT_EQ(capture.messages[0].first, "Metal: cannot read pixels outside the render target (0, 31, 64 x 2)");
    ASSERT_NE(metal::g_CurrentCommandBuffer, nullptr) << "the frame can go on";
}

// Equal pixel formats allow a texture-to-texture copy recorded in the current command buffer.
// Different formats go through a temporary texture that the CPU reads and converts, which forces a
// commit in the middle of the frame.
TEST_F(MetalReadbackTest, AGrabCopiesOnTheGpuBetweenEqualFormatsAndThroughTheCpuOtherwise)
{
    struct Case
    {
        RenderTextureFormat destination;
        bool throughCpu;
    };
    const Case cases[] = {
        {(RenderTextureFormat)0, false}, // BGRA8 to BGRA8
        {(RenderTextureFormat)2, true},  // BGRA8 to RGBAHalf
    };
    const ColorRGBAf colour(0.2f, 0.4f, 0.8f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE((int)c.destination);
        RenderSurfaceHandle source = Color(16, 8, (RenderTextureFormat)0, "grabSource");
        RenderSurfaceHandle destination = Color(16, 8, c.destination, "grabTarget");
        Bind(source);
        // The clear opens the pass. Binding alone would leave the state at kFBOStored, and the
        // grab would then do nothing.
        m_Device->Clear(1, colour, 1.0f, 0);
        ASSERT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOOpen);
        MTLCommandBuffer* before = metal::g_CurrentCommandBuffer;
        before->retain();
        const uint64_t committedBefore = MetalStandIn::GetCounters().committed;

        m_Device->GrabIntoRenderTexture(destination, RenderSurfaceHandle(), 0, 0, 16, 8);

        EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOStored) << "the next draw opens a new pass";
        // This is the engine's load action, where 0 asks for a load; Metal's own value for it,
        // seen in the command log, is 1.
        EXPECT_EQ(metal::g_OrvelFBO.colorLoadAction[0], 0) << "and loads what the pass drew";
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().committed, committedBefore + (c.throughCpu ? 1u : 0u));
        const std::vector<std::string> log = before->commandLog();
        EXPECT_EQ(Count(log, "copyFromTexture 'grabSource' 0 0 to 'grabTarget'"), c.throughCpu ? 0u : 1u);
        EXPECT_EQ(Count(log, "copyFromTexture 'grabSource' 0 0 to 'tmpTexture'"), c.throughCpu ? 1u : 0u);
        EXPECT_EQ(metal::g_CurrentCommandBuffer != before, c.throughCpu) << "only the CPU path commits";
        before->release();
        // On the GPU path the copy is recorded but not yet submitted, so the destination has no
        // new pixels until this commit completes.
        if (!c.throughCpu)
            CommitAndWait();

        const std::vector<uint8_t> bytes = Bytes(TextureOf(destination));
        if (c.throughCpu)
        {
            uint16_t half[4];
            // Pixel (5, 3) of a 16-wide texture with 8 bytes per pixel starts at byte 53 * 8 =
            // 424. Copying the bytes avoids reading 16-bit values through a pointer to byte
            // storage.
            std::memcpy(half, &bytes[(3 * 16 + 5) * 8], sizeof(half));
            // The tolerance is below one 8-bit step, 1 / 255 or about 0.0039, so a source value
            // that is off by one fails here.
            EXPECT_NEAR(HalfValue(half[0]), 0.2f, 0.002f);
            EXPECT_NEAR(HalfValue(half[1]), 0.4f, 0.002f);
            EXPECT_NEAR(HalfValue(half[2]), 0.8f, 0.002f);
            EXPECT_NEAR(HalfValue(half[3]), 1.0f, 0.003f);
        }
        else
        {
            // The bytes are in BGRA order: 0.8 * 255 = 204, 0.4 * 255 = 102 and 0.2 * 255 = 51.
            EXPECT_EQ(std::vector<int>(bytes.begin() + (3 * 16 + 5) * 4, bytes.begin() + (3 * 16 + 5) * 4 + 4),
                      (std::vector<int>{204, 102, 51, 255}));
        }
    }
}

// Binding stores the setup without opening a pass, so there is no drawn content to grab. The
// destination has another format on purpose: had the grab gone ahead, the CPU path would have
// raised the commit count.
TEST_F(MetalReadbackTest, AGrabWithoutAnOpenPassDoesNothing)
{
    RenderSurfaceHandle source = Color(8, 8, (RenderTextureFormat)0, "grabSource");
    RenderSurfaceHandle destination = Color(8, 8, (RenderTextureFormat)2, "grabTarget");
    Bind(source);
    const std::vector<uint8_t> untouched = Bytes(TextureOf(destination));
    const uint64_t committedBefore = MetalStandIn::GetCounters().committed;
    m_Device->GrabIntoRenderTexture(destination, RenderSurfaceHandle(), 0, 0, 8, 8);
    EXPECT_TRUE(CurrentLog().empty());
    EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOStored);
    EXPECT_EQ(MetalStandIn::GetCounters().committed, committedBefore);
    EXPECT_EQ(Bytes(TextureOf(destination)), untouched);
}

TEST_F(MetalReadbackTest, AfterAReadbackTheNextPassLoadsAndTheEarlierContentsStay)
{
    RenderSurfaceHandle target = Color(16, 8, (RenderTextureFormat)0, "readTarget");
    Bind(target);
    m_Device->Clear(1, kReadbackGreen, 1.0f, 0);
    // A 20 x 10 RGBA32 image; the 4 x 2 pixels read land at (2, 1).
    std::vector<uint8_t> pixels(20 * 10 * 4, 0xcd);
    // The image is larger than the rectangle read and has rows of 80 bytes, so a readback that
    // used the wrong stride or offset would write outside the expected block.
    ImageReference image(20, 10, 20 * 4, (TextureFormat)4, pixels.data());
    // The arguments are the source corner (3, 2), the size 4 x 2 and the destination corner (2,
    // 1). The target is uniformly green, so this checks where the pixels land, not where they come
    // from.
    ASSERT_TRUE(m_Device->ReadbackImage(image, 3, 2, 4, 2, 2, 1));
    EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOStored);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const uint8_t* p = &pixels[((size_t)y * 20 + x) * 4];
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 3;
            EXPECT_EQ(std::vector<int>(p, p + 4), inside ? (std::vector<int>{0, 255, 0, 255}) : std::vector<int>(4, 0xcd))
                << x << ", " << y;
        }

    // Something that opens a pass: the pass loads the target.
    m_Device->SetShadersThreadable(nullptr, nullptr, nullptr);
    const std::vector<std::string> log = CommitAndWait();
    ASSERT_FALSE(log.empty());
    // The readback already committed the buffer holding the clear, so this log starts with the new
    // pass. Load 1 is Metal's load; a clear or don't-care action here could lose the green.
    EXPECT_EQ(log.front(), "renderPass color0 'readTarget' level 0 slice 0 load 1 store 1");
    const std::vector<uint8_t> bytes = Bytes(TextureOf(target));
    EXPECT_EQ(std::vector<int>(bytes.begin(), bytes.begin() + 4), (std::vector<int>{0, 255, 0, 255})) << "green stays";
}

// The quad keeps its pipeline across calls and rebuilds it when the pixel format of the target
// changes. A different target size does not matter, but the stored target is updated on each call.
TEST_F(MetalReadbackTest, TheBlitPipelineIsBuiltOncePerTargetPixelFormat)
{
    RenderSurfaceHandle first = Color(8, 8, (RenderTextureFormat)0, "first");
    RenderSurfaceHandle second = Color(4, 4, (RenderTextureFormat)0, "second");
    RenderSurfaceHandle half = Color(8, 8, (RenderTextureFormat)2, "half");

    ASSERT_TRUE(metal::InitializeBlitFramebuffer(m_Quad, metal::g_Device, first.object));
    MTLRenderPipelineState* built = m_Quad.pipelineState;
    ASSERT_NE(built, nullptr);
    // Holding the first pipeline keeps its address from being reused, so the later pointer
    // comparisons really tell whether a second one was made.
    built->retain();
    EXPECT_EQ(built->label, "Final Blit");
    EXPECT_EQ(built->colorAttachments[0].pixelFormat, MTLPixelFormatBGRA8Unorm);
    EXPECT_FALSE(built->colorAttachments[0].blendingEnabled);
    EXPECT_EQ(built->depthAttachmentPixelFormat, MTLPixelFormatInvalid);
    EXPECT_EQ(m_Quad.vertexBuffer->length(), 64u);
    EXPECT_EQ(m_Quad.indexBuffer->length(), 12u);

    ASSERT_TRUE(metal::InitializeBlitFramebuffer(m_Quad, metal::g_Device, second.object));
    EXPECT_EQ(m_Quad.pipelineState, built) << "same pixel format: the pipeline stays";
    EXPECT_EQ(m_Quad.target, second.object);

    ASSERT_TRUE(metal::InitializeBlitFramebuffer(m_Quad, metal::g_Device, half.object));
    ASSERT_NE(m_Quad.pipelineState, nullptr);
    EXPECT_NE(m_Quad.pipelineState, built) << "another pixel format: a second pipeline";
    EXPECT_EQ(m_Quad.pipelineState->colorAttachments[0].pixelFormat, MTLPixelFormatRGBA16Float);
    built->release();
}

TEST_F(MetalReadbackTest, TheBlitDrawsTheTextureOverTheTargetAndLeavesTheRenderTargetStateAlone)
{
    RenderSurfaceHandle bound = Color(8, 8, (RenderTextureFormat)0, "bound");
    RenderSurfaceHandle target = Color(4, 4, (RenderTextureFormat)0, "blitTarget");
    Bind(bound);
    MTLTexture* frame = NewTexture(4, 4, MTLPixelFormatBGRA8Unorm, MTLTextureUsageShaderRead, "frame");
    // Red follows the column and green the row, so pixel (3, 2) reads back as 7, 100, 120, 255. A
    // flipped, mirrored or shifted quad would give other bytes.
    FillBGRA(frame, [](int x, int y) { return 0xff000000u | (uint32_t)(40 * x) << 16 | (uint32_t)(50 * y) << 8 | 7u; });
    const TextureID frameID = m_Device->CreateTextureID();
    m_TextureIDs.push_back(frameID);
    // The blit takes its source by texture ID, so the native texture has to be registered under
    // one first; TearDown removes that record.
    Metal_UpdateNativeTexture(frameID, frame);

    // The blit runs a pass of its own outside the bound setup. These copies show that the bound
    // target and its state are the same afterwards, so later draws still go to it.
    const GfxRenderTargetSetup setupBefore = metal::g_OrvelFBO;
    const uint32_t stateBefore = metal::g_OrvelFBOState;
    ASSERT_TRUE(metal::InitializeBlitFramebuffer(m_Quad, metal::g_Device, target.object));
    metal::BlitFramebuffer(m_Quad, metal::g_Device, frameID);
    EXPECT_EQ(std::memcmp(&setupBefore, &metal::g_OrvelFBO, sizeof(GfxRenderTargetSetup)), 0);
    EXPECT_EQ(metal::g_OrvelFBOState, stateBefore);
    EXPECT_EQ(metal::g_CurrentEncoder, nullptr);

    const std::vector<std::string> log = CommitAndWait();
    // Load 0 is Metal's don't-care: the quad covers the whole target, so its old pixels need not
    // be loaded.
    EXPECT_EQ(Count(log, "renderPass color0 'blitTarget' level 0 slice 0 load 0 store 1"), 1u);
    EXPECT_EQ(Count(log, "drawIndexedPrimitives"), 1u);
    const std::vector<uint8_t> bytes = Bytes(TextureOf(target));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &bytes[((size_t)y * 4 + x) * 4];
            EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{7, 50 * y, 40 * x, 255})) << x << ", " << y;
        }
}

TEST_F(MetalReadbackTest, ARefusedBlitPipelineDrawsNothing)
{
    RenderSurfaceHandle target = Color(4, 4, (RenderTextureFormat)0, "blitTarget");
    MetalStandIn::FailNextCreation("pipeline");
    // A true result does not promise a usable pipeline: creation can fail and leave pipelineState
    // null. BlitFramebuffer must therefore check for null itself and record nothing.
    EXPECT_TRUE(metal::InitializeBlitFramebuffer(m_Quad, metal::g_Device, target.object)) << "the program is there";
    EXPECT_EQ(m_Quad.pipelineState, nullptr);
    metal::BlitFramebuffer(m_Quad, metal::g_Device, target.object->textureID);
    EXPECT_TRUE(CurrentLog().empty());
}

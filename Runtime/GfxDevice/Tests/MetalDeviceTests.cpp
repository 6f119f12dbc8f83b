/*
 * Drives the Metal graphics device through its public calls and checks three kinds of evidence:
 * the device's getters, the globals in the metal namespace, and the command logs and counters kept
 * by MetalStandIn and the test shell. A frame runs BeginFrame, work such as Clear that opens a
 * render pass, EndFrame, then PresentFrame, which commits the command buffer and at once starts
 * the next frame. Command logs are read from the command buffer, so commands are looked for only
 * after a pass is open. Results that depend on completion, such as the safe frame number and back
 * buffer pixels, are read only after WaitForIdle.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Compares bit for bit, with no tolerance, so 0.0 and -0.0 count as different. That suits values
// that were merely stored, or computed twice by the same multiplication; results of other
// arithmetic are compared with EXPECT_FLOAT_EQ instead.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// Get takes row, then column, so the offsets go into the fourth column, as for column vectors.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}
} // namespace

TEST_F(MetalDeviceTest, TheConstructorSetsTheDeviceUp)
{
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererMetal);
    EXPECT_TRUE(m_Device->IsThreadable());
    EXPECT_EQ(m_Device->GetMaxBufferedFrames(), -1);
    EXPECT_EQ(m_Device->GetGlobalDepthBias(), 0.0f);
    EXPECT_EQ(m_Device->GetGlobalSlopeDepthBias(), 0.0f);
    EXPECT_EQ(metal::g_Device, MetalStandIn::Device());
    // The handles point at the global surface records themselves, so a later fetch can refill the
    // records without the handles changing.
    EXPECT_EQ(m_Device->GetBackBufferColorSurface().object, &metal::g_BackBufferColorSurface);
    EXPECT_EQ(m_Device->GetBackBufferDepthSurface().object, &metal::g_BackBufferDepthSurface);
    EXPECT_TRUE(metal::g_BackBufferColorSurface.colorSurface);
    EXPECT_FALSE(metal::g_BackBufferDepthSurface.colorSurface);
    EXPECT_TRUE(metal::g_BackBufferColorSurface.backBuffer);
    EXPECT_TRUE(metal::g_BackBufferDepthSurface.backBuffer);

    MTLBuffer* attributes = m_Device->GetDefaultAttributeBuffer();
    ASSERT_NE(attributes, nullptr);
    // Four floats of 4 bytes each. Asserted rather than expected, because the next lines read all
    // four through a raw pointer.
    ASSERT_EQ(attributes->length(), 16u);
    const float* ones = static_cast<const float*>(attributes->contents());
    EXPECT_EQ(std::vector<float>(ones, ones + 4), std::vector<float>(4, 1.0f));
    EXPECT_EQ(m_Device->GetDefaultAttributeChannel().stream, 4);
    EXPECT_EQ(m_Device->GetDefaultAttributeChannel().dimension, 4);

    // The operations that do nothing or answer a constant.
    EXPECT_EQ(m_Device->GetPresentMode(), kPresentAfterDraw);
    EXPECT_TRUE(m_Device->IsValidState());
    EXPECT_FALSE(m_Device->ActivateDisplay(1, 640, 480, 60));
    EXPECT_FALSE(m_Device->SetDisplayTarget(1));
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen(0));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(0));
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen());
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen());
    EXPECT_FALSE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetNativeGfxDevice(), MetalStandIn::Device());
    EXPECT_FALSE(m_Device->GetWireframe());
    // Wireframe and sRGB write are plain toggles here: each is off on a new device and reads back
    // what was set.
    m_Device->SetWireframe(true);
    EXPECT_TRUE(m_Device->GetWireframe());
    EXPECT_FALSE(m_Device->GetSRGBWrite());
    m_Device->SetSRGBWrite(true);
    EXPECT_TRUE(m_Device->GetSRGBWrite());
}

TEST_F(MetalDeviceTest, BeginFrameFetchesTheShellsSurfacesOncePerFrameNumber)
{
    // -1 means that no fetch has happened yet, so the first BeginFrame fetches whatever the frame
    // number is.
    EXPECT_EQ(m_Device->GetLastFetchFrame(), -1);
    m_Device->BeginFrame();
    // The frame number has not moved since the first call, so this one must not ask the shell for
    // surfaces again.
    m_Device->BeginFrame();
    EXPECT_EQ(m_Shell.backbufferFetches, 1);
    EXPECT_TRUE(m_Device->IsInsideFrame());
    EXPECT_EQ(m_Device->GetLastFetchFrame(), (int64_t)metal::g_FrameCounter.load());
    EXPECT_EQ(metal::g_BackBufferColorSurface.width, (int)MetalTestShell::kWidth);
    EXPECT_EQ(metal::g_BackBufferColorSurface.texture, metal::AsMetal(m_Shell.color)->texture);
    EXPECT_EQ(metal::g_BackBufferDepthSurface.secondTexture, metal::AsMetal(m_Shell.depth)->secondTexture);
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());

    // Presenting advances the frame number, which is what makes the surfaces due for another
    // fetch.
    m_Device->PresentFrame();
    m_Device->BeginFrame();
    EXPECT_EQ(m_Shell.backbufferFetches, 2) << "a new frame number fetches again";
}

TEST_F(MetalDeviceTest, PresentFrameEndsThePassPresentsCommitsAndStartsTheNextFrame)
{
    m_Device->BeginFrame();
    m_Device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    ASSERT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOOpen);
    // Kept now because PresentFrame replaces the current command buffer; the log is read through
    // this pointer after the commit.
    MTLCommandBuffer* frame = metal::g_CurrentCommandBuffer;
    const uint32_t number = metal::g_FrameCounter.load();
    m_Device->EndFrame();
    m_Device->PresentFrame();

    EXPECT_EQ(m_Shell.presents, 1);
    ASSERT_EQ(m_Shell.committed.size(), 1u);
    EXPECT_EQ(m_Shell.committed[0], frame);
    const std::vector<std::string> log = frame->commandLog();
    // Guards the indexing from the back below. The order matters: Metal needs the pass encoder
    // ended before the command buffer is committed, and the present is the last command recorded.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.front().rfind("renderPass color0 'backbuffer'", 0), 0u) << log.front();
    EXPECT_EQ(log[log.size() - 2], "endRenderPass");
    EXPECT_EQ(log.back(), "presentDrawable");
    EXPECT_FALSE(m_Shell.commandBufferBetweenFrames) << "no command buffer between the end and the start of a frame";

    // The next frame has begun: a new command buffer, the back buffer bound with a pending clear.
    EXPECT_EQ(metal::g_FrameCounter.load(), number + 1);
    ASSERT_NE(metal::g_CurrentCommandBuffer, nullptr);
    EXPECT_NE(metal::g_CurrentCommandBuffer, frame);
    EXPECT_EQ(metal::g_OrvelFBO.color[0].object, &metal::g_BackBufferColorSurface);
    // The clear is only recorded as a load action at this point. The pass itself is not open yet,
    // as the state check below confirms.
    EXPECT_EQ(metal::g_OrvelFBO.colorLoadAction[0], 1);
    EXPECT_NE(metal::g_OrvelFBOState, (uint32_t)metal::kFBOOpen);

    // Completion is asynchronous to the commit, so the safe frame, the present count and the
    // pixels are settled only after this wait.
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(metal::g_SafeFrame.load(std::memory_order_acquire), number);
    EXPECT_EQ(MetalStandIn::GetCounters().presented, 1u);
    uint8_t pixel[4] = {};
    // The row pitch is that of a full back buffer row although one pixel is read; with a single
    // row only the first 4 bytes are written. Red (1, 0, 0, 1) arrives as 0, 0, 255, 255 in BGRA
    // order.
    metal::AsMetal(m_Shell.color)->texture->getBytes(pixel, 4 * MetalTestShell::kWidth, MTLRegionMake2D(3, 5, 1, 1), 0);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 0, 255, 255})) << "the clear reached the back buffer (BGRA)";
}

TEST_F(MetalDeviceTest, TheSafeFrameLagsByTheFramesHeldBack)
{
    // Keeps the newest three command buffers from completing. If the six frames are numbered 1 to
    // 6, frames 1 to 3 complete and the safe frame is 6 - 3 = 3.
    MetalStandIn::SetHeldCompletions(3);
    uint32_t last = 0;
    for (int i = 0; i < 6; ++i)
    {
        m_Device->BeginFrame();
        // Read before PresentFrame, which moves the counter on to the next frame; read afterwards,
        // it would name a frame that has not been committed.
        last = metal::g_FrameCounter.load();
        m_Device->EndFrame();
        m_Device->PresentFrame();
    }
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(metal::g_SafeFrame.load(std::memory_order_acquire), last - 3);
    // Lets the three held frames complete. The second wait is needed before the safe frame can be
    // expected to catch up with the last one.
    MetalStandIn::SetHeldCompletions(0);
    MetalStandIn::WaitForIdle();
    EXPECT_EQ(metal::g_SafeFrame.load(std::memory_order_acquire), last);
    EXPECT_EQ(m_Shell.committed.size(), 6u);
}

// PrepareEndFrame hands the current command buffer to the caller and leaves none in its place, so
// a second call returns null. The caller then has to commit what it received, and a new frame has
// to start before there is a current buffer again.
TEST_F(MetalDeviceTest, PrepareEndFrameWithoutACommandBufferAttachesNothing)
{
    MTLCommandBuffer* buffer = metal::PrepareEndFrame();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(OrvelCurrentMTLCommandBuffer(), nullptr);
    EXPECT_EQ(metal::PrepareEndFrame(), nullptr);
    buffer->commit();
    m_Shell.StartFrame();
    EXPECT_NE(OrvelCurrentMTLCommandBuffer(), nullptr);
}

TEST_F(MetalDeviceTest, TheViewMatrixResetsTheWorldAndTheWorldViewIsCached)
{
    const Matrix4x4f world = Translation(1.0f, 2.0f, 3.0f);
    const Matrix4x4f view = Translation(0.0f, 0.0f, -10.0f);
    m_Device->SetWorldMatrix(world);
    // Setting the view resets the world matrix to identity, so callers must set the view first and
    // the world after it.
    m_Device->SetViewMatrix(view);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldMatrix(), identity));
    EXPECT_TRUE(SameMatrix(m_Device->GetViewMatrix(), view));

    m_Device->SetWorldMatrix(world);
    EXPECT_NE(m_Device->GetTransformDirty() & GfxDeviceMetal::kDirtyWorld, 0u);
    Matrix4x4f expected;
    // View times world: the translations add up to (1, 2, -7).
    MultiplyMatrices4x4(&view, &world, &expected);
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldViewMatrix(), expected));
    // Asking for the product clears both dirty bits, so the following call can answer from the
    // cached matrix.
    EXPECT_EQ(m_Device->GetTransformDirty() & (GfxDeviceMetal::kDirtyWorld | GfxDeviceMetal::kDirtyView), 0u)
        << "the second call finds nothing to recompute";
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldViewMatrix(), expected));
}

// The device matrix turns clip depth from -w..w into Metal's 0..w by replacing the third row with
// half the sum of the third and fourth rows. Here (2,2) becomes (-1 + -1) / 2 = -1 and (2,3)
// becomes (-2 + 0) / 2 = -1. A point at z = -1 then gets depth 0 instead of -1.
TEST_F(MetalDeviceTest, TheDeviceProjectionMapsDepthToZeroOneAndFlipsUnderInversion)
{
    Matrix4x4f projection;
    projection.SetIdentity();
    projection.Get(2, 2) = -1.0f;
    projection.Get(2, 3) = -2.0f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(3, 3) = 0.0f;
    projection.Get(1, 1) = 3.0f;
    m_Device->SetProjectionMatrix(projection);
    EXPECT_TRUE(SameMatrix(m_Device->GetProjectionMatrix(), projection)) << "kept as given";
    const Matrix4x4f& device = m_Device->GetDeviceProjectionMatrix();
    EXPECT_FLOAT_EQ(device.Get(2, 2), -1.0f);
    EXPECT_FLOAT_EQ(device.Get(2, 3), -1.0f);
    EXPECT_FLOAT_EQ(device.Get(1, 1), 3.0f);

    m_Device->SetInvertProjectionMatrix(true);
    // Set again so that the device matrix is built with inversion on; only its second row changes,
    // from 3 to -3 at (1,1).
    m_Device->SetProjectionMatrix(projection);
    EXPECT_FLOAT_EQ(m_Device->GetDeviceProjectionMatrix().Get(1, 1), -3.0f) << "second row negated";
    m_Device->SetInvertProjectionMatrix(false);
}

TEST_F(MetalDeviceTest, InvertingTheProjectionWithTheCurrentValueDirtiesNothing)
{
    // Clears the dirty bits left by setup, so that the checks below see only what the inversion
    // call adds.
    m_Device->GetWorldViewMatrix();
    ASSERT_EQ(m_Device->GetTransformDirty(), 0u);
    // A copy, not a reference: a reference would follow the device's own matrix and the later
    // comparison would prove nothing.
    const Matrix4x4f projection = m_Device->GetDeviceProjectionMatrix();
    m_Device->SetInvertProjectionMatrix(m_Device->GetInvertProjectionMatrix());
    EXPECT_EQ(m_Device->GetTransformDirty(), 0u);
    EXPECT_TRUE(SameMatrix(m_Device->GetDeviceProjectionMatrix(), projection));

    m_Device->SetInvertProjectionMatrix(true);
    // A real change marks the projection and nothing else among the transforms. Negating y also
    // reverses triangle winding on screen, so the raster and depth-stencil state become dirty too.
    EXPECT_EQ(m_Device->GetTransformDirty(), (uint32_t)GfxDeviceMetal::kDirtyProjection);
    EXPECT_TRUE(m_Device->IsRasterStateDirty());
    EXPECT_TRUE(m_Device->IsDepthStencilDirty());
    m_Device->SetInvertProjectionMatrix(false);
}

TEST_F(MetalDeviceTest, InvalidateStateForgetsBindingsAndTheStencilReference)
{
    // The reference value is recorded even with a null state. After invalidation it is -1, which
    // no 8-bit stencil reference can equal.
    m_Device->SetStencilState(nullptr, 7);
    EXPECT_EQ(m_Device->GetStencilRef(), 7);
    m_Device->InvalidateState();
    EXPECT_EQ(m_Device->GetStencilRef(), -1);
    EXPECT_TRUE(m_Device->IsRasterStateDirty());
    EXPECT_TRUE(m_Device->IsDepthStencilDirty());
    EXPECT_TRUE(m_Device->AreTexturesDirty());
}

TEST_F(MetalDeviceTest, ViewportAndScissorAreFlippedOnlyOnTheBackBuffer)
{
    m_Device->BeginFrame();
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->SetViewport(RectT<int>(2, 4, 10, 8));
    m_Device->SetScissorRect(RectT<int>(1, 2, 3, 4));
    EXPECT_EQ(m_Device->GetViewport(), RectT<int>(2, 4, 10, 8)) << "answered as given";
    EXPECT_EQ(m_Device->GetScissorRect(), RectT<int>(1, 2, 3, 4));
    const std::vector<int32_t> flipped(metal::g_OrvelFBOSetup, metal::g_OrvelFBOSetup + 8);
    // Rectangles are x, y, width, height, and the flip is y' = 32 - (y + height) on this
    // 32-pixel-high target: 32 - (4 + 8) = 20 for the viewport and 32 - (2 + 4) = 26 for the
    // scissor. The first four entries hold the viewport, the next four the scissor.
    EXPECT_EQ(flipped, (std::vector<int32_t>{2, 32 - 12, 10, 8, 1, 32 - 6, 3, 4}));
    const std::vector<std::string> log = CurrentLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "setViewport 2 20 10 8 0 1") << "sent to the open pass";
    EXPECT_EQ(log.back(), "setScissorRect 1 26 3 4");

    RenderSurfaceHandle target = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
    GraphicsHelper::SetRenderTargets(*m_Device, 1, &target, RenderSurfaceHandle(), 0, (CubemapFace)-1, 0);
    m_Device->SetViewport(RectT<int>(2, 4, 10, 8));
    EXPECT_EQ(std::vector<int32_t>(metal::g_OrvelFBOSetup, metal::g_OrvelFBOSetup + 4), (std::vector<int32_t>{2, 4, 10, 8}))
        << "a render texture keeps the rectangle";
    m_Device->DestroyRenderSurface(target);
}

TEST_F(MetalDeviceTest, BuffersAndTexturesReachTheMetalObjects)
{
    // A dynamic vertex buffer written through the device lands in a managed Metal buffer.
    GfxBuffer* buffer = m_Device->CreateVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    // Null data gives the buffer its 16 bytes of size without contents; the bytes come from the
    // mapped write that follows.
    m_Device->UpdateBuffer(buffer, (GfxBufferMode)2, (GfxBufferLabel)0, 16, nullptr, 0);
    void* bytes = m_Device->BeginBufferWrite(buffer, 0, 16);
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 7, 16);
    m_Device->EndBufferWrite(buffer, 16);
    // Fetched after the write has ended, so it is the Metal buffer that holds the new bytes.
    MTLBuffer* metalBuffer = static_cast<BufferMetal*>(buffer)->GetCurrentBuffer();
    ASSERT_NE(metalBuffer, nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(metalBuffer->contents())[15], 7);
    // Metal requires CPU writes to a managed buffer to be announced as modified ranges, or the GPU
    // may not see them.
    EXPECT_FALSE(metalBuffer->modifiedRanges.empty()) << "flushed";
    m_Device->DeleteBuffer(buffer);
    EXPECT_NE(&m_Device->GetDynamicVBO(), nullptr);

    // A texture uploaded through the device, bound on an open pass once per change.
    const TextureID id = m_Device->CreateTextureID();
    const uint8_t rgba[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    m_Device->UploadTexture2D(id, kTexDim2D, rgba, sizeof(rgba), 2, 2, (TextureFormat)4, 1, 0, (TextureUsageMode)0,
                              (TextureColorSpace)0);
    m_Device->SetTextureName(id, "uploaded");
    MTLTexture* texture = static_cast<MTLTexture*>(m_Device->GetNativeTexturePointer(id));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->label, "uploaded");
    m_Device->BeginFrame();
    // Opens the pass, so that the texture binding below is encoded and shows up in the log.
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    const GfxTextureParam param = {3, id, 3};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    m_Device->SetTextures(kShaderFragment, 1, &param);
    EXPECT_EQ(m_Device->GetBoundTexture(kShaderFragment, 3), id);
    size_t binds = 0;
    // Counts the log lines that begin with the command name; rfind with position 0 can match only
    // at the start.
    for (const std::string& line : CurrentLog())
        binds += line.rfind("setFragmentTexture", 0) == 0 ? 1 : 0;
    EXPECT_EQ(binds, 1u) << "the same texture is not bound twice";
    // An ID far beyond the one created here, so the device has no texture under it and the slot
    // reads back as -1.
    const GfxTextureParam unknown = {4, id + 1000, 4};
    m_Device->SetTextures(kShaderFragment, 1, &unknown);
    EXPECT_EQ(m_Device->GetBoundTexture(kShaderFragment, 4), (TextureID)-1) << "an ID without a record binds nothing";
    m_Device->DeleteTexture(id);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), nullptr);
}

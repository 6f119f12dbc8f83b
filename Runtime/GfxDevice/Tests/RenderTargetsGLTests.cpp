/*
 * Checks how the legacy GL device binds, clears, resolves, reads back and destroys render targets.
 * The fixture creates surfaces through the device and remembers them for cleanup, while GL entry
 * points fetched beside the device show what really reached the driver. Tests usually set targets,
 * clear them to a known colour and then look at the texels or bindings. Some change GL directly,
 * so that a skipped call can be told from a repeated one. One test at the end needs no device and
 * checks the float channel swap alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/RenderTargetsGL.h"
#include "Runtime/GfxDevice/opengl/TexturesGL.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/TextureFormats/TextureFormat.h"

// Render targets and readback of the legacy device on Mesa's software
// rasteriser: what reaches GL is read back through GL queries, with the
// enumerants spelled out.
namespace
{
constexpr unsigned kRTGLFramebufferBinding = 0x8CA6, kRTGLTexture2D = 0x0DE1, kRTGLTextureBinding2D = 0x8069,
                   kRTGLTextureCubeMapPositiveX = 0x8515, kRTGLRGBA = 0x1908, kRTGLUnsignedByte = 0x1401,
                   kRTGLFramebuffer = 0x8D40, kRTGLColorAttachment0 = 0x8CE0, kRTGLRenderbuffer = 0x8D41,
                   kRTGLRenderbufferSamples = 0x8CAB, kRTGLAttachmentCubeFace = 0x8CD3, kRTGLScissorTest = 0x0C11,
                   kRTGLColorWriteMask = 0x0C23, kRTGLPackAlignment = 0x0D05, kRTGLTexture0 = 0x84C0;

class RenderTargetsGLTest : public LegacyGLDeviceFixture
{
protected:
    void SetUp() override
    {
        LegacyGLDeviceFixture::SetUp();
        // A skip or failed assertion in the base SetUp returns from that function only, so this
        // one has to notice the missing device and stop by itself.
        if (m_Device == nullptr)
            return;
        // Binding on unit 0 goes through the main device, as in the player.
        MakeMainDevice();
        getIntegerv = Entry<void (*)(unsigned, int*)>("glGetIntegerv");
        getTexImage = Entry<void (*)(unsigned, int, unsigned, unsigned, void*)>("glGetTexImage");
        bindFramebuffer = Entry<void (*)(unsigned, unsigned)>("glBindFramebuffer");
        getAttachment = Entry<void (*)(unsigned, unsigned, unsigned, int*)>("glGetFramebufferAttachmentParameteriv");
        getRenderbuffer = Entry<void (*)(unsigned, unsigned, int*)>("glGetRenderbufferParameteriv");
        bindRenderbuffer = Entry<void (*)(unsigned, unsigned)>("glBindRenderbuffer");
        pixelStorei = Entry<void (*)(unsigned, int)>("glPixelStorei");
        ASSERT_TRUE(getIntegerv && getTexImage && bindFramebuffer && getAttachment && getRenderbuffer &&
                    bindRenderbuffer && pixelStorei);
        // With an alignment of 1, rows arrive without padding and can be compared as one tight
        // array.
        pixelStorei(kRTGLPackAlignment, 1);
        if (!GetGraphicsCaps().hasRenderToTexture)
            GTEST_SKIP() << "no framebuffer objects";
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The back buffer goes in first, because destroying a surface that is still the active
            // target logs an error and switches targets by itself. Surfaces must go before the
            // base TearDown ends the device.
            BackBuffer();
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
        }
        LegacyGLDeviceFixture::TearDown();
    }
    // Creates a colour surface and remembers it for TearDown. Without `texture` the id is 0 and
    // the surface is made as a renderbuffer, which the multisample tests rely on.
    RenderSurfaceHandle Color(int size, int samples, TextureDimension dimension, int format, unsigned flags, bool texture = true)
    {
        // The id comes from the number of surfaces made so far, so each one in a test is
        // different: the first surface gets 0x7D000 and the third 0x7D002.
        const TextureID id = texture ? TextureID(0x7D000 + m_Surfaces.size()) : TextureID(0);
        m_Surfaces.push_back(m_Device->CreateRenderColorSurface(id, size, size, samples, 1, dimension,
                                                                RenderTextureFormat(format), flags));
        return m_Surfaces.back();
    }
    RenderSurfaceHandle Depth(int size, int samples)
    {
        m_Surfaces.push_back(
            m_Device->CreateRenderDepthSurface(TextureID(0), size, size, samples, kTexDim2D, DepthBufferFormat(2), 0));
        return m_Surfaces.back();
    }
    // Binds one colour and one depth surface. The braces zero the rest of the setup, so fields not
    // named here do not hold stray values.
    void Target(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face = 0, unsigned flags = 0)
    {
        GfxRenderTargetSetup setup{};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = face;
        setup.flags = flags;
        m_Device->SetRenderTargets(setup);
    }
    void BackBuffer(unsigned flags = 0)
    {
        Target(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface(), -1, flags);
    }
    int Integer(unsigned name)
    {
        int value = 0;
        getIntegerv(name, &value);
        return value;
    }
    // Gives GL's own name for the surface's texture, for binding it directly, or 0 if the device
    // has no record of it.
    uint32_t TextureName(RenderSurfaceHandle surface)
    {
        const TextureGL* record = TextureIdMapGL_Query(surface.object->textureID);
        return record != nullptr ? record->name : 0;
    }
    void ClearTo(float r, float g, float b, float a = 1.0f)
    {
        // Matches the 4 by 4 size used for surfaces throughout these tests.
        m_Device->SetViewport(RectT<int>(0, 0, 4, 4));
        m_Device->Clear(1 | 2, ColorRGBAf(r, g, b, a), 1.0f, 0);
    }

    // Holds copies of the handles. Entries must stay in place even when reset, as their count also
    // yields the next texture id.
    std::vector<RenderSurfaceHandle> m_Surfaces;
    void (*getIntegerv)(unsigned, int*) = nullptr;
    void (*getTexImage)(unsigned, int, unsigned, unsigned, void*) = nullptr;
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*getAttachment)(unsigned, unsigned, unsigned, int*) = nullptr;
    void (*getRenderbuffer)(unsigned, unsigned, int*) = nullptr;
    void (*bindRenderbuffer)(unsigned, unsigned) = nullptr;
    void (*pixelStorei)(unsigned, int) = nullptr;
};

// Packs the channels with red in the lowest byte, which on a little-endian machine is the byte
// order GL writes for RGBA. Green, 0, 255, 0, becomes 0xFF00FF00.
uint32_t RGBARenderTargetsGLTest(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
} // namespace

TEST_F(RenderTargetsGLTest, TheSameTargetsTwiceRebindNothingUnlessForced)
{
    const RenderSurfaceHandle color = Color(4, 1, kTexDim2D, 0, 0);
    const RenderSurfaceHandle depth = Depth(4, 1);
    Target(color, depth);
    const int renderFramebuffer = Integer(kRTGLFramebufferBinding);
    EXPECT_NE(0, renderFramebuffer);
    EXPECT_EQ(color.object, m_Device->GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(depth.object, m_Device->GetActiveRenderDepthSurface().object);
    EXPECT_EQ(1, m_Device->GetActiveRenderTargetCount());

    // Unbound behind the device's back: the same targets leave GL alone, flag 0x10 re-attaches.
    bindFramebuffer(kRTGLFramebuffer, 0);
    // The device compares with the targets it remembers, not with GL, so the binding stays 0 here.
    // That is what proves the call was skipped.
    Target(color, depth);
    EXPECT_EQ(0, Integer(kRTGLFramebufferBinding));
    Target(color, depth, 0, 0x10);
    EXPECT_EQ(renderFramebuffer, Integer(kRTGLFramebufferBinding));

    ClearTo(0.0f, 1.0f, 0.0f);
    std::vector<uint32_t> texels(16, 0);
    // glGetTexImage reads whichever texture is bound on the active unit. The test binds none
    // itself and relies on the binding the device has left.
    getTexImage(kRTGLTexture2D, 0, kRTGLRGBA, kRTGLUnsignedByte, texels.data());
    for (uint32_t texel : texels)
        ASSERT_EQ(RGBARenderTargetsGLTest(0, 255, 0), texel);

    BackBuffer();
    EXPECT_EQ(0, Integer(kRTGLFramebufferBinding));
    EXPECT_TRUE(m_Device->GetActiveRenderColorSurface(0).object->backBuffer);
}

// Each change of target counts in the device's first state counter, inside a
// frame of statistics only; a repeat of the targets is no change, a forced
// one is.
TEST_F(RenderTargetsGLTest, RenderTargetChangesCountInTheFirstStateCounter)
{
    const RenderSurfaceHandle color = Color(4, 1, kTexDim2D, 0, 0);
    const RenderSurfaceHandle depth = Depth(4, 1);
    GfxDeviceStats& stats = m_Device->GetFrameStats();
    // A reference, so each check below sees the live counter: 1 after the first change, still 1
    // after the repeat, 2 when forced and 3 for the back buffer.
    const uint32_t& changes = stats.GetStateStats().counters[0];
    stats.ResetFrame();
    stats.BeginFrameStats();
    Target(color, depth);
    EXPECT_EQ(changes, 1u);
    Target(color, depth);
    EXPECT_EQ(changes, 1u) << "the same targets";
    Target(color, depth, 0, 0x10);
    EXPECT_EQ(changes, 2u) << "forced";
    BackBuffer();
    EXPECT_EQ(changes, 3u);
    stats.EndClientFrameStats();
    // This is a real change from the back buffer, so the count can stay at 3 only because the
    // statistics frame has ended.
    Target(color, depth);
    EXPECT_EQ(changes, 3u) << "outside a frame of statistics";
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(stats.GetStateStats().counters[i], 0u) << "the buffer upload counters, " << i;
}

TEST_F(RenderTargetsGLTest, AutomaticMipMapsAreGeneratedOnceWhenTheTextureStopsBeingATarget)
{
    const RenderSurfaceHandle color = Color(4, 1, kTexDim2D, 0, 2 | 0x80);
    Target(color, Depth(4, 1));
    // Columns alternating red and blue: each texel of level 1 averages a red and a blue one.
    auto scissor = Entry<void (*)(int, int, int, int)>("glScissor");
    auto enable = Entry<void (*)(unsigned)>("glEnable");
    auto disable = Entry<void (*)(unsigned)>("glDisable");
    ASSERT_TRUE(scissor && enable && disable);
    m_Device->SetViewport(RectT<int>(0, 0, 4, 4));
    // The scissor is switched directly in GL so that each device clear fills just one column of
    // the target.
    enable(kRTGLScissorTest);
    for (int column = 0; column < 4; ++column)
    {
        scissor(column, 0, 1, 4);
        const bool red = column % 2 == 0;
        m_Device->Clear(1, ColorRGBAf(red ? 1.0f : 0.0f, 0.0f, red ? 0.0f : 1.0f, 1.0f), 1.0f, 0);
    }
    disable(kRTGLScissorTest);

    // Leaving the texture as a target is what triggers the mip maps, so level 1 must not be read
    // before this.
    BackBuffer();
    GfxTextureParam param = {0, color.object->textureID, 0};
    // Binds the texture for the glGetTexImage calls below, which read from the current binding.
    m_Device->SetTextures(kShaderFragment, 1, &param);
    // Level 1 of a 4 by 4 texture is 2 by 2. Each texel covers two red and two blue ones, so red
    // and blue average 127.5, and a difference of 1 from 128 allows for rounding either way.
    std::vector<uint32_t> level1(4, 0);
    getTexImage(kRTGLTexture2D, 1, kRTGLRGBA, kRTGLUnsignedByte, level1.data());
    for (uint32_t texel : level1)
    {
        ASSERT_NEAR(128, int(texel & 0xFF), 1);
        ASSERT_EQ(0u, (texel >> 8) & 0xFF);
        ASSERT_NEAR(128, int((texel >> 16) & 0xFF), 1);
    }

    // Once: a forced switch from the back buffer to itself leaves the level as it is now.
    auto texSubImage = Entry<void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*)>("glTexSubImage2D");
    // Level 1 is overwritten with a value that generation could not produce from red and blue. If
    // the forced switch generated the levels again, the marker would be gone.
    const std::vector<uint32_t> marker(4, RGBARenderTargetsGLTest(9, 9, 9));
    texSubImage(kRTGLTexture2D, 1, 0, 0, 2, 2, kRTGLRGBA, kRTGLUnsignedByte, marker.data());
    BackBuffer(0x10);
    getTexImage(kRTGLTexture2D, 1, kRTGLRGBA, kRTGLUnsignedByte, level1.data());
    EXPECT_EQ(marker, level1);
}

TEST_F(RenderTargetsGLTest, CubeFacesOutsideTheRangeAttachTheNearestEnd)
{
    const RenderSurfaceHandle cube = Color(4, 1, kTexDimCube, 0, 0);
    const RenderSurfaceHandle depth = Depth(4, 1);
    struct FaceCase { int face; unsigned attached; };
    // Faces are limited to 0 to 5: -1 attaches the first face, 2 is used as it is, and 9 attaches
    // the last.
    const FaceCase cases[] = {{-1, kRTGLTextureCubeMapPositiveX}, {2, kRTGLTextureCubeMapPositiveX + 2},
                              {9, kRTGLTextureCubeMapPositiveX + 5}};
    for (const FaceCase& c : cases)
    {
        Target(cube, depth, c.face);
        int face = 0;
        // Asks the framebuffer that is bound now, so it has to follow Target directly.
        getAttachment(kRTGLFramebuffer, kRTGLColorAttachment0, kRTGLAttachmentCubeFace, &face);
        EXPECT_EQ(int(c.attached), face) << c.face;
    }

    // Goes beyond the attachment query: after a clear with face -1, the colour must really be
    // found in the texels of the first face.
    Target(cube, depth, -1);
    ClearTo(1.0f, 1.0f, 0.0f);
    BackBuffer();
    GfxTextureParam param = {0, cube.object->textureID, 0};
    m_Device->SetTextures(kShaderFragment, 1, &param);
    std::vector<uint32_t> texels(16, 0);
    getTexImage(kRTGLTextureCubeMapPositiveX, 0, kRTGLRGBA, kRTGLUnsignedByte, texels.data());
    EXPECT_EQ(RGBARenderTargetsGLTest(255, 255, 0), texels[0]);
    EXPECT_EQ(RGBARenderTargetsGLTest(255, 255, 0), texels[15]);
}

TEST_F(RenderTargetsGLTest, DestroyingTheActiveRenderTextureReturnsToTheBackBuffer)
{
    RenderSurfaceHandle color = Color(4, 1, kTexDim2D, 0, 0);
    Target(color, Depth(4, 1));
    ASSERT_NE(0, Integer(kRTGLFramebufferBinding));
    {
        // The inner block limits the capture to the destruction, so the single expected message
        // can come only from there.
        GfxTestLogCapture log;
        m_Device->DestroyRenderSurface(color);
        // `color` is a copy, so the remembered handle is reset by hand. Otherwise TearDown would
        // destroy the same surface a second time.
        m_Surfaces[0].Reset();
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("RenderTexture warning: Destroying active render texture. Switching to main context.",
                  log.messages[0].first);
        // Only the error bits are compared; the message may carry other mode bits as well.
        EXPECT_EQ(kLogModeError, log.messages[0].second & kLogModeError);
    }
    EXPECT_EQ(0, Integer(kRTGLFramebufferBinding));
    EXPECT_TRUE(m_Device->GetActiveRenderColorSurface(0).object->backBuffer);
    EXPECT_TRUE(m_Device->GetActiveRenderDepthSurface().object->backBuffer);
}

TEST_F(RenderTargetsGLTest, MultisampledTargetsReadThroughTemporariesAndKeepTheBindings)
{
    if (GetGraphicsCaps().glMaxSamples < 4 || !GetGraphicsCaps().glHasFramebufferBlit)
        GTEST_SKIP() << "no 4-sample renderbuffers";
    // Made without a texture, so the samples live in a renderbuffer that can be queried directly.
    const RenderSurfaceHandle color = Color(4, 4, kTexDim2D, 0, 0, false);
    const RenderSurfaceHandle depth = Depth(4, 4);
    int samples = 0;
    bindRenderbuffer(kRTGLRenderbuffer, static_cast<RenderSurfaceGL*>(color.object)->renderbuffer);
    getRenderbuffer(kRTGLRenderbuffer, kRTGLRenderbufferSamples, &samples);
    // At least 4 rather than exactly 4, since GL may give more samples than were asked for.
    EXPECT_GE(samples, 4);

    Target(color, depth);
    ClearTo(0.0f, 0.0f, 1.0f);
    const int framebuffer = Integer(kRTGLFramebufferBinding);
    // A texture of another area bound on unit 0 stays bound.
    auto genTextures = Entry<void (*)(int, unsigned*)>("glGenTextures");
    auto bindTexture = Entry<void (*)(unsigned, unsigned)>("glBindTexture");
    auto activeTexture = Entry<void (*)(unsigned)>("glActiveTexture");
    unsigned other = 0;
    // Generated straight from GL, so the device knows nothing about this texture. A capture that
    // restored only its own idea of the binding would lose it.
    genTextures(1, &other);
    activeTexture(kRTGLTexture0);
    bindTexture(kRTGLTexture2D, other);

    std::vector<uint32_t> pixels(16, 0);
    // Pixels of a multisampled framebuffer cannot be read directly, so the device has to resolve
    // them into something temporary first. The two checks after the loop make sure that this
    // leaves neither binding changed.
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 4, 4, reinterpret_cast<uint8_t*>(pixels.data())));
    for (uint32_t pixel : pixels)
        ASSERT_EQ(RGBARenderTargetsGLTest(0, 0, 255), pixel);
    EXPECT_EQ(framebuffer, Integer(kRTGLFramebufferBinding));
    EXPECT_EQ(int(other), Integer(kRTGLTextureBinding2D));

    // The resolve into a texture carries the same colour.
    const RenderSurfaceHandle resolved = Color(4, 1, kTexDim2D, 0, 0);
    m_Device->ResolveColorSurface(color, resolved);
    // The resolved texture must be bound explicitly, because glGetTexImage would otherwise read
    // another one.
    bindTexture(kRTGLTexture2D, TextureName(resolved));
    getTexImage(kRTGLTexture2D, 0, kRTGLRGBA, kRTGLUnsignedByte, pixels.data());
    EXPECT_EQ(RGBARenderTargetsGLTest(0, 0, 255), pixels[5]);
    auto deleteTextures = Entry<void (*)(int, const unsigned*)>("glDeleteTextures");
    // Deleted by hand, as it is not among the fixture's surfaces.
    deleteTextures(1, &other);
}

TEST_F(RenderTargetsGLTest, RenderbufferSamplesAreLimitedByTheDriver)
{
    if (GetGraphicsCaps().glMaxSamples < 2)
        GTEST_SKIP() << "no multisampled renderbuffers";
    const int saved = GetGraphicsCaps().glMaxSamples;
    // Lowered only while the surface is created and put back before any check, so a failing
    // assertion cannot leave the limit behind for other tests. The request for 4 samples must then
    // come out as one for 2.
    GetGraphicsCaps().glMaxSamples = 2;
    const RenderSurfaceHandle color = Color(4, 4, kTexDim2D, 0, 0, false);
    GetGraphicsCaps().glMaxSamples = saved;
    int samples = 0;
    bindRenderbuffer(kRTGLRenderbuffer, static_cast<RenderSurfaceGL*>(color.object)->renderbuffer);
    getRenderbuffer(kRTGLRenderbuffer, kRTGLRenderbufferSamples, &samples);

    // The driver may round a count up: compare with a renderbuffer asked for 2 samples directly.
    auto genRenderbuffers = Entry<void (*)(int, unsigned*)>("glGenRenderbuffers");
    auto deleteRenderbuffers = Entry<void (*)(int, const unsigned*)>("glDeleteRenderbuffers");
    auto storage = Entry<void (*)(unsigned, int, unsigned, int, int)>("glRenderbufferStorageMultisample");
    ASSERT_TRUE(genRenderbuffers && deleteRenderbuffers && storage);
    unsigned reference = 0;
    genRenderbuffers(1, &reference);
    bindRenderbuffer(kRTGLRenderbuffer, reference);
    storage(kRTGLRenderbuffer, 2, kRTGLRGBA, 4, 4);
    int referenceSamples = 0;
    getRenderbuffer(kRTGLRenderbuffer, kRTGLRenderbufferSamples, &referenceSamples);
    deleteRenderbuffers(1, &reference);
    // If a driver turns 2 samples into 4, both renderbuffers report 4 and the test still holds.
    EXPECT_EQ(referenceSamples, samples);
    EXPECT_GE(samples, 2);
}

TEST_F(RenderTargetsGLTest, FloatReadbackArrivesAsARGB)
{
    if (!GetGraphicsCaps().supportsRenderTextureFormat[11])
        GTEST_SKIP() << "no float render textures";
    Target(Color(4, 1, kTexDim2D, 11, 0), Depth(4, 1));
    ClearTo(0.25f, 0.5f, 0.75f, 1.0f);
    // Filled with -1, which the clear colour does not contain, so texels the readback must not
    // touch can be recognised.
    std::vector<float> floats(4 * 4 * 4, -1.0f);
    // A row is 4 pixels of 16 bytes, 64 in all.
    ImageReference image(4, 4, 4 * 16, kTexFormatARGBFloat, floats.data());
    // Two pixels of the last row into the middle of the image.
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 3, 2, 1, 1, 2));
    // Row 2, column 1, with four floats per pixel: (2 * 4 + 1) * 4 = 36. Alpha comes first, so the
    // clear colour 0.25, 0.5, 0.75, 1 is expected as 1, 0.25, 0.5, 0.75.
    const float* pixel = floats.data() + (2 * 4 + 1) * 4;
    EXPECT_EQ(1.0f, pixel[0]);
    EXPECT_EQ(0.25f, pixel[1]);
    EXPECT_EQ(0.5f, pixel[2]);
    EXPECT_EQ(0.75f, pixel[3]);
    // Index 5 is the red of the second copied pixel. Indices -1 and 8 lie just outside the two
    // pixels and must still hold the fill value.
    EXPECT_EQ(0.25f, pixel[5]);
    EXPECT_EQ(-1.0f, pixel[-1]);
    EXPECT_EQ(-1.0f, pixel[8]);

    // A compressed image cannot take single pixels, so the readback has to be refused with false.
    ImageReference compressed(4, 4, 8, kTexFormatDXT1, floats.data());
    EXPECT_FALSE(m_Device->ReadbackImage(compressed, 0, 0, 4, 4, 0, 0));
}

TEST_F(RenderTargetsGLTest, DepthOnlyTargetsWriteNoColour)
{
    const RenderSurfaceHandle depthFormatColor = Color(4, 1, kTexDim2D, 1, 0, false);
    Target(depthFormatColor, Depth(4, 1));
    GfxBlendState opaque;
    std::memset(&opaque, 0, sizeof(opaque));
    opaque.srcBlend = opaque.srcBlendAlpha = 1;
    opaque.renderTargetWriteMask = 15;
    // Asks for all four channels on purpose, so that the closed colour mask can come only from the
    // kind of target that is bound.
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque));
    EXPECT_EQ(0, Integer(kRTGLColorWriteMask));
    // A clear of colour and depth clears depth only: the mask stays off.
    ClearTo(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(0, Integer(kRTGLColorWriteMask));

    BackBuffer();
    // The same description is applied once more after the switch, and with a real colour target
    // its write mask takes effect again.
    m_Device->SetBlendState(m_Device->CreateBlendState(opaque));
    EXPECT_EQ(1, Integer(kRTGLColorWriteMask));
}

TEST_F(RenderTargetsGLTest, ResolvesOfUnusableSurfacesOnlyReportThem)
{
    const RenderSurfaceHandle texture = Color(4, 1, kTexDim2D, 0, 0);
    const RenderSurfaceHandle depth = Depth(4, 1);
    // Capture starts after the surfaces are made, so only messages from the two resolves are
    // counted, in the order of the calls.
    GfxTestLogCapture log;
    // A depth surface as the source is refused for its kind, before the check for missing
    // renderbuffers that the next call runs into.
    m_Device->ResolveColorSurface(depth, texture);
    m_Device->ResolveColorSurface(texture, texture); // a source without renderbuffer
    ASSERT_EQ(2u, log.messages.size());
    EXPECT_EQ("RenderTexture: Resolving non-color surfaces.", log.messages[0].first);
    EXPECT_EQ("RenderTexture: Resolving NULL buffers.", log.messages[1].first);
}

TEST(RenderTargetsGLSwizzle, FloatPixelsMoveAlphaFirstAndLeaveAPartialPixel)
{
    float pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The size is in bytes: 36 bytes hold two whole 16-byte pixels, and the ninth float is left
    // over and must stay. Each pixel is changed in place, 1, 2, 3, 4 becoming 4, 1, 2, 3.
    SwizzleRGBAToARGBFloat(pixels, sizeof(pixels));
    const float expected[9] = {4, 1, 2, 3, 8, 5, 6, 7, 9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], pixels[i]) << i;
}

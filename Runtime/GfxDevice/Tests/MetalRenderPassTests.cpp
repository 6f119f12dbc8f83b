#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/RenderTargetBinding.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfacesMetal.h"

namespace
{
class MetalRenderPassTest : public MetalDeviceTest
{
protected:
    void TearDown() override
    {
        // Surfaces are destroyed through m_Device, so this has to come before the base TearDown.
        for (RenderSurfaceHandle& surface : m_Surfaces)
            m_Device->DestroyRenderSurface(surface);
        MetalDeviceTest::TearDown();
    }

    // Records the surface for TearDown. A test that destroys one itself must also take it out of
    // m_Surfaces, or it would be destroyed twice.
    RenderSurfaceHandle Color(int width, int height, int samples, unsigned flags, const char* name,
                              RenderTextureFormat format = (RenderTextureFormat)0, TextureDimension dim = kTexDim2D)
    {
        RenderSurfaceHandle surface = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, samples, 1, dim, format, flags);
        m_Device->SetRenderSurfaceName(surface.object, name);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // Unlike Color, this passes texture ID 0 instead of creating an ID, and it takes no sample
    // count.
    RenderSurfaceHandle Depth(int width, int height, DepthBufferFormat format, const char* name)
    {
        RenderSurfaceHandle surface = m_Device->CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, format, 0);
        m_Device->SetRenderSurfaceName(surface.object, name);
        m_Surfaces.push_back(surface);
        return surface;
    }
    // Binds one colour surface with an optional depth surface. The defaults select mip 0 and no
    // cube face.
    void Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth = RenderSurfaceHandle(), int mip = 0, int face = -1)
    {
        GraphicsHelper::SetRenderTargets(*m_Device, 1, &color, depth, mip, (CubemapFace)face, 0);
    }
    static MTLTexture* TextureOf(RenderSurfaceHandle surface) { return metal::AsMetal(surface.object)->texture; }
    // The second texture depends on the surface: a multisampled colour surface keeps its resolve
    // texture there, a depth surface with stencil repeats its depth texture, and a single-sample
    // colour surface has null.
    static MTLTexture* SecondOf(RenderSurfaceHandle surface) { return metal::AsMetal(surface.object)->secondTexture; }
    // Reads the pixel at (0, 0) of one level in storage order, for formats of four bytes per
    // pixel. The row size is that of the whole level, yet a 1 x 1 region writes just four bytes,
    // so the small array is enough.
    static std::vector<int> Pixel(MTLTexture* texture, NSUInteger level)
    {
        uint8_t pixel[4] = {};
        texture->getBytes(pixel, 4 * texture->levelWidth(level), MTLRegionMake2D(0, 0, 1, 1), level);
        return std::vector<int>(pixel, pixel + 4);
    }
    // Matches at the start of a line, so counting "renderPass" leaves the "endRenderPass" lines
    // out.
    static size_t Count(const std::vector<std::string>& log, const std::string& prefix)
    {
        size_t n = 0;
        for (const std::string& line : log)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<RenderSurfaceHandle> m_Surfaces;
};

// Its bytes are 0 255 0 255 in RGBA and BGRA order alike, so Pixel needs no swizzle.
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);
} // namespace

// A Metal pass clears through its load action, which applies to whole attachments and is fixed
// when the pass opens. A clear during an open pass thus has to end it and begin another, and the
// smaller viewport set before does not limit the clear.
TEST_F(MetalRenderPassTest, AClearOnAnOpenPassEndsItAndOpensAClearingPassOverTheWholeTarget)
{
    RenderSurfaceHandle target = Color(16, 8, 1, 0, "target");
    Bind(target);
    EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOStored) << "setting a target opens nothing";
    EXPECT_TRUE(CurrentLog().empty());
    m_Device->Clear(1, kGreen, 1.0f, 0);
    m_Device->SetViewport(RectT<int>(1, 1, 4, 4));
    m_Device->Clear(1, kGreen, 1.0f, 0);
    // Load 2 is Metal's clear and store 1 its store. A new pass starts by setting the viewport and
    // scissor to the full target, which is why the 1 1 4 4 viewport is gone after the second
    // clear.
    EXPECT_EQ(CurrentLog(), (std::vector<std::string>{
                                "renderPass color0 'target' level 0 slice 0 load 2 store 1",
                                "setViewport 0 0 16 8 0 1", "setScissorRect 0 0 16 8", "setViewport 1 1 4 4 0 1",
                                "endRenderPass",
                                "renderPass color0 'target' level 0 slice 0 load 2 store 1",
                                "setViewport 0 0 16 8 0 1", "setScissorRect 0 0 16 8"}));
}

TEST_F(MetalRenderPassTest, TheSameSetupTwiceKeepsThePassOpen)
{
    RenderSurfaceHandle target = Color(16, 8, 1, 0, "target");
    Bind(target);
    m_Device->Clear(1, kGreen, 1.0f, 0);
    // Changing the action before binding again shows that the comparison looks at the surfaces
    // themselves: the pass stays open and the new load action does not force another one.
    target.object->loadAction = 2; // actions are not compared
    Bind(target);
    EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOOpen);
    EXPECT_EQ(Count(CurrentLog(), "endRenderPass"), 0u);
    EXPECT_EQ(Count(CurrentLog(), "renderPass"), 1u);
}

TEST_F(MetalRenderPassTest, RealSwitchesAreCountedInsideAFrame)
{
    RenderSurfaceHandle target = Color(16, 8, 1, 0, "target");
    // This is a reference to the live counter, so the later checks see its current value without
    // fetching it again.
    const uint32_t& switches = m_Device->GetFrameStats().GetStateStats().counters[0];
    Bind(target);
    EXPECT_EQ(switches, 0u) << "outside a frame nothing is counted";
    // From here the binds are back buffer, target and target again. The first two change the setup
    // and count, the third does not, which gives 2.
    m_Device->BeginFrameStats();
    Bind(RenderSurfaceHandle(&metal::g_BackBufferColorSurface), RenderSurfaceHandle(&metal::g_BackBufferDepthSurface));
    m_Device->SetStencilState(nullptr, 5);
    Bind(target);
    // The cached reference value falls back to -1 after a switch, so the next SetStencilState
    // cannot be skipped as redundant in the new pass.
    EXPECT_EQ(m_Device->GetStencilRef(), -1) << "a real switch invalidates the state";
    m_Device->SetStencilState(nullptr, 5);
    Bind(target);
    EXPECT_EQ(m_Device->GetStencilRef(), 5) << "the same setup again keeps it";
    EXPECT_EQ(switches, 2u) << "the same setup again is no switch";
    m_Device->EndFrameStats();
}

// A multisampled surface has two textures: the one drawn to, with 4 samples, and a single-sample
// one that receives the resolve. Discarding the store gives up the samples but must not lose the
// resolved image.
TEST_F(MetalRenderPassTest, AMultisampledSurfaceResolvesEvenWhenItsStoreIsDiscarded)
{
    RenderSurfaceHandle target = Color(8, 8, 4, 0, "msaa");
    ASSERT_NE(TextureOf(target), nullptr);
    ASSERT_NE(SecondOf(target), nullptr);
    EXPECT_EQ(TextureOf(target)->textureType(), MTLTextureType2DMultisample);
    EXPECT_EQ(TextureOf(target)->sampleCount(), 4u);
    EXPECT_EQ(SecondOf(target)->textureType(), MTLTextureType2D);
    EXPECT_EQ(SecondOf(target)->sampleCount(), 1u);
    // For a single-sample surface store action 1 becomes Metal's don't-care. Here the pass gets
    // store 2 instead, Metal's multisample resolve.
    target.object->storeAction = 1;
    Bind(target);
    m_Device->Clear(1, kGreen, 1.0f, 0);
    EXPECT_EQ(CurrentLog().front(), "renderPass color0 'msaa' level 0 slice 0 load 2 store 2 resolve 'msaa'");
    // The resolve happens when the pass runs on the GPU, so the second texture holds nothing to
    // check before this.
    CommitAndWait();
    EXPECT_EQ(Pixel(SecondOf(target), 0), (std::vector<int>{0, 255, 0, 255})) << "the resolve texture holds the clear";
}

// A face above the range uses the last slice and one below it the first: 7 becomes 5 and -1
// becomes 0, while 3 and 5 pass unchanged.
TEST_F(MetalRenderPassTest, CubeFacesAreClampedToTheSixSlices)
{
    RenderSurfaceHandle cube = Color(8, 8, 1, 0, "cube", (RenderTextureFormat)0, kTexDimCube);
    ASSERT_EQ(TextureOf(cube)->textureType(), MTLTextureTypeCube);
    const struct
    {
        int face;
        const char* slice;
    } cases[] = {{7, "slice 5"}, {-1, "slice 0"}, {3, "slice 3"}, {5, "slice 5"}};
    for (const auto& c : cases)
    {
        Bind(cube, RenderSurfaceHandle(), 0, c.face);
        m_Device->Clear(1, kGreen, 1.0f, 0);
        // Opening a pass logs three lines, the pass, the viewport and the scissor, so the pass is
        // third from the end.
        const std::string pass = CurrentLog()[CurrentLog().size() - 3];
        EXPECT_NE(pass.find(std::string("level 0 ") + c.slice + " "), std::string::npos) << c.face << ": " << pass;
        // Leaving the cube after each case makes the next bind a real switch to a newly stored
        // setup.
        Bind(RenderSurfaceHandle(&metal::g_BackBufferColorSurface), RenderSurfaceHandle(&metal::g_BackBufferDepthSurface));
    }
}

TEST_F(MetalRenderPassTest, DisableScissorUsesTheUnshiftedSize)
{
    RenderSurfaceHandle target = Color(32, 16, 1, kMetalSurfaceMipMaps, "mips");
    // The chain halves the longer side down to 1: 32, 16, 8, 4, 2, 1 makes 6 levels.
    ASSERT_EQ(TextureOf(target)->mipmapLevelCount(), 6u);
    Bind(target, RenderSurfaceHandle(), 2);
    // The first four values are the viewport and the last four the scissor. Binding shifts the
    // surface size by the mip level: 32 >> 2 = 8 and 16 >> 2 = 4.
    EXPECT_EQ(std::vector<int32_t>(metal::g_OrvelFBOSetup, metal::g_OrvelFBOSetup + 8),
              (std::vector<int32_t>{0, 0, 8, 4, 0, 0, 8, 4})) << "the target's size at mip 2";
    m_Device->Clear(1, kGreen, 1.0f, 0);
    EXPECT_NE(CurrentLog().front().find("level 2 slice 0"), std::string::npos) << CurrentLog().front();
    m_Device->DisableScissor();
    EXPECT_EQ(std::vector<int32_t>(metal::g_OrvelFBOSetup + 4, metal::g_OrvelFBOSetup + 8), (std::vector<int32_t>{0, 0, 32, 16}));
    EXPECT_EQ(CurrentLog().back(), "setScissorRect 0 0 32 16");
}

TEST_F(MetalRenderPassTest, MipsAreGeneratedWhenThePassFinishesOnlyWithAutomaticMips)
{
    const struct
    {
        unsigned flags;
        bool generates;
    } cases[] = {{kMetalSurfaceMipMaps | kMetalSurfaceAutoMipMaps, true}, {kMetalSurfaceMipMaps, false}};
    for (const auto& c : cases)
    {
        RenderSurfaceHandle target = Color(8, 8, 1, c.flags, c.generates ? "auto" : "manual");
        Bind(target);
        m_Device->Clear(1, kGreen, 1.0f, 0);
        // Switching to another target finishes the pass, and that is the moment when the mips are
        // generated; the clear alone would not trigger it.
        Bind(RenderSurfaceHandle(&metal::g_BackBufferColorSurface), RenderSurfaceHandle(&metal::g_BackBufferDepthSurface));
        const std::vector<std::string> log = CommitAndWait();
        EXPECT_EQ(Count(log, "generateMipmapsForTexture"), c.generates ? 1u : 0u) << c.flags;
        // The clear touches level 0 alone, so level 1 turns green just when generation has filled
        // it.
        EXPECT_EQ(Pixel(TextureOf(target), 1) == (std::vector<int>{0, 255, 0, 255}), c.generates)
            << "level 1 after the commit, flags " << c.flags;
    }
    // Finishing points the stored setup at the back buffer at mip 0.
    RenderSurfaceHandle target = Color(8, 8, 1, kMetalSurfaceMipMaps, "again");
    // Binding mip 1 gives the setup a value that differs from the default, so the later check for
    // mip 0 proves a reset.
    Bind(target, RenderSurfaceHandle(), 1);
    m_Device->Clear(1, kGreen, 1.0f, 0);
    metal::FinishCurrentRenderTarget();
    EXPECT_EQ(metal::g_OrvelFBOState, (uint32_t)metal::kFBOFinished);
    EXPECT_EQ(metal::g_OrvelFBO.color[0].object, &metal::g_BackBufferColorSurface);
    EXPECT_EQ(metal::g_OrvelFBO.depth.object, &metal::g_BackBufferDepthSurface);
    EXPECT_EQ(metal::g_OrvelFBO.mipLevel, 0);
    // The viewport follows the reset as well and goes from the 4 x 4 of mip 1 to the size of the
    // back buffer.
    EXPECT_EQ(std::vector<int32_t>(metal::g_OrvelFBOSetup, metal::g_OrvelFBOSetup + 4),
              (std::vector<int32_t>{0, 0, MetalTestShell::kWidth, MetalTestShell::kHeight}));
}

// Requests above 8 are cut to 8, and a count in between that the device does not support, such as
// 3, becomes 4. Zero and negative requests count as 1.
TEST_F(MetalRenderPassTest, SampleCountsAreLimitedAndUnsupportedOnesBecomeFour)
{
    const struct
    {
        int requested;
        NSUInteger samples;
    } cases[] = {{16, 8}, {3, 4}, {8, 8}, {2, 2}, {1, 1}, {0, 1}, {-3, 1}};
    for (const auto& c : cases)
    {
        RenderSurfaceHandle target = Color(4, 4, c.requested, 0, "samples");
        ASSERT_NE(TextureOf(target), nullptr) << c.requested;
        EXPECT_EQ(TextureOf(target)->sampleCount(), c.samples) << c.requested;
        // A resolve texture exists exactly when more than one sample was requested; otherwise
        // there is nothing to resolve.
        EXPECT_EQ(SecondOf(target) != nullptr, c.requested >= 2) << c.requested;
    }
    // The shell path applies the same limits to the fourth field of the description, the sample
    // count, without going through the device's surface creation.
    const RenderSurfaceDesc desc = {4, 4, 1, 16, false};
    RenderSurfaceBase* shell = metal::CreateUpdateRenderSurface(nullptr, true, kTexDim2D, 0, 0, desc);
    EXPECT_EQ(shell->samples, 8);
    // Passing the existing surface updates it in place, so the result need not be kept and the
    // same pointer shows the new count.
    metal::CreateUpdateRenderSurface(shell, true, kTexDim2D, 0, 0, RenderSurfaceDesc{4, 4, 1, 3, false});
    EXPECT_EQ(shell->samples, 4);
    metal::CreateUpdateRenderSurface(shell, true, kTexDim2D, 0, 0, RenderSurfaceDesc{4, 4, 1, 0, false});
    EXPECT_EQ(shell->samples, 1);
    // This surface was not recorded in m_Surfaces, so the test has to free it itself.
    m_Device->DeallocRenderSurface(shell);
}

TEST_F(MetalRenderPassTest, UnrenderableFormatsAndDummiesHaveNoTexture)
{
    // A surface lacks a texture for several reasons: its format has no sRGB variant (16 with the
    // sRGB flag), has no Metal format (1), lies beyond the table (40), or the surface is a dummy.
    // Creation still returns a surface object, so users must expect a null texture.
    const struct
    {
        int format;
        unsigned flags;
        MTLPixelFormat pixelFormat;
    } cases[] = {
        {16, kMetalSurfaceSRGB, MTLPixelFormatInvalid}, {16, 0, MTLPixelFormatR8Unorm},
        {1, 0, MTLPixelFormatInvalid},                  {0, kMetalSurfaceDummy, MTLPixelFormatInvalid},
        {0, kMetalSurfaceSRGB, MTLPixelFormatBGRA8Unorm_sRGB}, {40, 0, MTLPixelFormatInvalid},
    };
    for (const auto& c : cases)
    {
        RenderSurfaceHandle target = Color(4, 4, 1, c.flags, "format", (RenderTextureFormat)c.format);
        EXPECT_EQ(metal::PixelFormat(target.object), c.pixelFormat) << c.format << " flags " << c.flags;
        EXPECT_EQ(TextureOf(target) != nullptr, c.pixelFormat != MTLPixelFormatInvalid) << c.format << " flags " << c.flags;
    }
    // A pass over a surface without texture leaves its attachment out.
    Bind(Color(4, 4, 1, kMetalSurfaceDummy, "dummy"));
    m_Device->Clear(1, kGreen, 1.0f, 0);
    // The comparison is for the whole line: the pass is still opened, but it has no colour, depth
    // or stencil part.
    EXPECT_EQ(CurrentLog().front(), "renderPass");
}

TEST_F(MetalRenderPassTest, PixelFormatTables)
{
    // The index is the render texture format and the value the raw MTLPixelFormat, with 0 for
    // invalid. The two tables differ at 0, 7, 16 and 20: three entries move to their sRGB variant
    // and 16 becomes invalid. Formats without an sRGB version, such as the float ones, keep the
    // same value.
    const NSUInteger linear[22] = {80, 0, 115, 0, 0, 0, 0, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10, 123, 103, 53, 80, 0};
    const NSUInteger srgb[22] = {81, 0, 115, 0, 0, 0, 0, 71, 90, 92, 0, 125, 105, 65, 55, 25, 0, 123, 103, 53, 81, 0};
    for (int format = 0; format < 22; ++format)
    {
        EXPECT_EQ((NSUInteger)metal::PixelFormat((RenderTextureFormat)format, false), linear[format]) << format;
        EXPECT_EQ((NSUInteger)metal::PixelFormat((RenderTextureFormat)format, true), srgb[format]) << format;
    }
    // One past the last format and a negative value must be caught before the table is indexed.
    EXPECT_EQ(metal::PixelFormat((RenderTextureFormat)22, false), MTLPixelFormatInvalid);
    EXPECT_EQ(metal::PixelFormat((RenderTextureFormat)-1, true), MTLPixelFormatInvalid);
    EXPECT_EQ(metal::DepthPixelFormat((DepthBufferFormat)0), MTLPixelFormatInvalid);
    EXPECT_EQ(metal::DepthPixelFormat((DepthBufferFormat)1), MTLPixelFormatDepth32Float);
    EXPECT_EQ(metal::DepthPixelFormat((DepthBufferFormat)2), MTLPixelFormatDepth32Float_Stencil8);
    // Stencil shares a combined format with depth, so both queries agree for format 2, while
    // depth-only format 1 has no stencil format.
    EXPECT_EQ(metal::StencilPixelFormat((DepthBufferFormat)2), MTLPixelFormatDepth32Float_Stencil8);
    EXPECT_EQ(metal::StencilPixelFormat((DepthBufferFormat)1), MTLPixelFormatInvalid);
    const struct
    {
        MTLPixelFormat pixelFormat;
        int textureFormat;
    } readback[] = {{MTLPixelFormatRGBA8Unorm, 4}, {MTLPixelFormatRGBA8Unorm_sRGB, 4}, {MTLPixelFormatRGBA16Float, 17},
                    {MTLPixelFormatRGBA32Float, 20}, {MTLPixelFormatBGRA8Unorm, 14}, {MTLPixelFormatR8Unorm, 14}};
    for (const auto& c : readback)
        EXPECT_EQ((int)metal::OrvelTextureFormat(c.pixelFormat), c.textureFormat) << c.pixelFormat;
}

// Stencil has no actions of its own and follows the depth surface. A clear flag (1 colour, 2
// depth, 4 stencil) overrides the load action with Metal's clear. Otherwise load action 0 is
// logged as load 1 and load action 2 as load 0, while store actions 0 and 1 are logged as store 1
// and store 0.
TEST_F(MetalRenderPassTest, DepthAndStencilAttachmentsFollowTheDepthRule)
{
    RenderSurfaceHandle color = Color(8, 8, 1, 0, "color");
    RenderSurfaceHandle depth = Depth(8, 8, (DepthBufferFormat)2, "depth");
    ASSERT_NE(TextureOf(depth), nullptr);
    EXPECT_EQ(TextureOf(depth)->pixelFormat(), MTLPixelFormatDepth32Float_Stencil8);
    EXPECT_EQ(SecondOf(depth), TextureOf(depth)) << "the depth texture doubles as stencil";
    EXPECT_EQ(metal::StencilPixelFormat(depth.object), MTLPixelFormatDepth32Float_Stencil8);
    EXPECT_EQ(metal::StencilPixelFormat(Depth(8, 8, (DepthBufferFormat)1, "plain").object), MTLPixelFormatInvalid);

    const struct
    {
        uint8_t colorLoad, colorStore, depthLoad, depthStore;
        unsigned clearFlags;
        const char* pass;
    } cases[] = {
        {0, 0, 0, 0, 2, "renderPass color0 'color' level 0 slice 0 load 1 store 1 depth 'depth' level 0 slice 0 load 2 store 1 stencil 'depth' level 0 slice 0 load 1 store 1"},
        {2, 1, 2, 1, 4, "renderPass color0 'color' level 0 slice 0 load 0 store 0 depth 'depth' level 0 slice 0 load 0 store 0 stencil 'depth' level 0 slice 0 load 2 store 0"},
        {1, 0, 1, 0, 7, "renderPass color0 'color' level 0 slice 0 load 2 store 1 depth 'depth' level 0 slice 0 load 2 store 1 stencil 'depth' level 0 slice 0 load 2 store 1"},
    };
    for (const auto& c : cases)
    {
        // Actions are not part of the setup comparison, so binding the same pair again would count
        // as no switch. The detour over the back buffer makes the next bind take up the actions
        // set below.
        Bind(RenderSurfaceHandle(&metal::g_BackBufferColorSurface), RenderSurfaceHandle(&metal::g_BackBufferDepthSurface));
        color.object->loadAction = c.colorLoad;
        color.object->storeAction = c.colorStore;
        depth.object->loadAction = c.depthLoad;
        depth.object->storeAction = c.depthStore;
        Bind(color, depth);
        m_Device->Clear(c.clearFlags, kGreen, 0.5f, 3);
        EXPECT_EQ(CurrentLog()[CurrentLog().size() - 3], c.pass);
    }
    // Discarding a surface makes its next pass skip the load.
    Bind(RenderSurfaceHandle(&metal::g_BackBufferColorSurface), RenderSurfaceHandle(&metal::g_BackBufferDepthSurface));
    m_Device->DiscardContents(color);
    Bind(color, depth);
    // A clear would log load 2 for what it clears and hide the effect of the discard, so the pass
    // is opened the way a draw opens it.
    m_Device->BeforeDrawCall(); // opens the pass as a draw does
    // Just the start of the line is compared: colour skips its load, and depth, which was not
    // discarded, still loads. The rest of the line is left unchecked.
    EXPECT_EQ(CurrentLog()[CurrentLog().size() - 3].rfind("renderPass color0 'color' level 0 slice 0 load 0 store 1 depth 'depth' level 0 slice 0 load 1", 0), 0u)
        << CurrentLog()[CurrentLog().size() - 3];
}

// The resolve result already exists in the second texture of the source, so no pixels are copied:
// the destination surface and its texture ID are pointed at that same texture.
TEST_F(MetalRenderPassTest, ResolvingPointsTheDestinationAtTheResolveTexture)
{
    RenderSurfaceHandle msaa = Color(8, 8, 4, 0, "msaa");
    RenderSurfaceHandle resolved = Color(8, 8, 1, 0, "resolved");
    m_Device->ResolveColorSurface(msaa, resolved);
    EXPECT_EQ(TextureOf(resolved), SecondOf(msaa));
    EXPECT_EQ(m_Device->GetNativeTexturePointer(resolved.object->textureID), SecondOf(msaa));

    // The ID is read while the surface still exists, because the lookup after its destruction
    // needs it.
    const TextureID id = resolved.object->textureID;
    m_Device->DestroyRenderSurface(resolved);
    // Index 1 is the resolved surface, created second. Without this TearDown would destroy it
    // again.
    m_Surfaces.erase(m_Surfaces.begin() + 1);
    EXPECT_EQ(m_Device->GetNativeTexturePointer(id), nullptr) << "destruction removes the record";
}

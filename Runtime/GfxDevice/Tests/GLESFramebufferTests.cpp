/*
 * Drives the framebuffer cache and the per-context state against a recording GL, and judges them
 * by returned framebuffer names, recorded call strings and captured log lines. A texture-backed
 * test builds surfaces with Texture, publishes their GL records through Register, wraps them with
 * TargetSetup and hands the result to a GfxFramebufferGLES. Register has to come after the last
 * Texture call and before the first framebuffer request, because the id map holds addresses into
 * the fixture's record vector. The capability flags are global, so a test changes them after SetUp
 * and before the call they influence.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/FramebufferGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"

namespace
{
class GLESFramebufferTest : public GLESStateFakeTest
{
protected:
    void SetUp() override
    {
        GLESStateFakeTest::SetUp();
        // On by default so that non-zero mip levels reach the attach call; the fallback test
        // switches it off again.
        gGraphicsCaps.gles.framebufferFlag = true;
        if (!TextureIdMap::IsInitialized())
            TextureIdMap::Initialize();
        gl.Reset();
    }
    // The id map outlives the fixture, so ids left in it would point into a destroyed m_Records.
    void TearDown() override
    {
        for (TextureID id : m_Ids)
            TextureIdMap::RemoveTexture(id);
    }

    /// A colour render texture with a GL texture behind its id.
    RenderSurfaceGLES Texture(TextureID id, uint32_t glName, TextureDimension dim = kTexDim2D)
    {
        RenderSurfaceGLES s;
        // Zeroing leaves every field not assigned below at 0, including the renderbuffer name, so
        // the surface is identified by its texture id alone.
        std::memset(static_cast<void*>(&s), 0, sizeof(s));
        s.textureID = id;
        s.width = 64;
        s.height = 32;
        s.samples = 1;
        s.dim = dim;
        s.colorSurface = true;
        s.format = 3;
        // Growing the vector can move earlier records. The tests reserve four slots first, which
        // keeps the addresses stable for up to four textures.
        m_Records.push_back(TextureGLES{glName, 0, dim});
        m_Ids.push_back(id);
        return s;
    }
    // Maps each id to the address of its record, not to a copy. A Texture call that reallocates
    // m_Records afterwards would leave the map with dangling addresses.
    void Register()
    {
        for (size_t i = 0; i < m_Ids.size(); ++i)
            TextureIdMap::UpdateTexture(m_Ids[i], (uint64_t)(uintptr_t)&m_Records[i]);
    }
    GfxRenderTargetSetup TargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth, int mip = 0, int face = -1)
    {
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(&setup, color, depth);
        // Mip and face are written after the fill, so the arguments win over whatever it put
        // there.
        setup.mipLevel = mip;
        setup.cubemapFace = face;
        return setup;
    }

    // Parallel to m_Ids: entry i of both describes the same texture, which Register relies on.
    std::vector<TextureGLES> m_Records = std::vector<TextureGLES>();
    std::vector<TextureID> m_Ids;
};
} // namespace

TEST_F(GLESFramebufferTest, MipLevelsMakeDistinctFramebuffers)
{
    m_Records.reserve(4);
    RenderSurfaceGLES color = Texture(11, 501);
    Register();
    GfxFramebufferGLES fb(api, nullptr);
    const uint32_t level0 = fb.GetFramebufferName(TargetSetup(&color, nullptr, 0));
    const uint32_t level2 = fb.GetFramebufferName(TargetSetup(&color, nullptr, 2));
    EXPECT_NE(level0, level2);
    // Asking again for level 2 must hit the cache. The count of one below confirms it, since a
    // rebuilt framebuffer would attach level 2 a second time.
    EXPECT_EQ(fb.GetFramebufferName(TargetSetup(&color, nullptr, 2)), level2);
    EXPECT_EQ(gl.Count("glFramebufferTexture2D(" + std::to_string(GL_COLOR_ATTACHMENT0) + "," + std::to_string(GL_TEXTURE_2D) + ",501,2)"), 1);
}

TEST_F(GLESFramebufferTest, MipLevelWithoutSupportWarnsAndUsesLevelZero)
{
    m_Records.reserve(4);
    gGraphicsCaps.gles.framebufferFlag = false;
    RenderSurfaceGLES color = Texture(12, 502);
    Register();
    GfxFramebufferGLES fb(api, nullptr);
    GfxTestLogCapture log;
    // Level 2 is requested, yet the attach call must carry level 0 and exactly one console line
    // must appear.
    fb.GetFramebufferName(TargetSetup(&color, nullptr, 2));
    ASSERT_EQ(log.consoleLines.size(), 1u);
    EXPECT_EQ(log.consoleLines[0], "Warning: Rendering to mipmap levels other than zero is not supported on this device");
    EXPECT_EQ(gl.Count("glFramebufferTexture2D(" + std::to_string(GL_COLOR_ATTACHMENT0) + "," + std::to_string(GL_TEXTURE_2D) + ",502,0)"), 1);
}

TEST_F(GLESFramebufferTest, PlaceholderColourWithRealDepth)
{
    gGraphicsCaps.gles.requireDrawBufferNone = true;
    RenderSurfaceGLES dummy;
    std::memset(static_cast<void*>(&dummy), 0, sizeof(dummy));
    dummy.flags = RenderSurfaceGLES::kFlagDummy;
    dummy.colorSurface = true;
    RenderSurfaceGLES depth;
    std::memset(static_cast<void*>(&depth), 0, sizeof(depth));
    depth.renderbuffer = 77;
    const GfxRenderTargetSetup setup = TargetSetup(&dummy, &depth);
    // The dummy flag keeps the colour surface out of the key, giving a colour count of 0, while
    // renderbuffer 77 still counts as depth.
    const GLESRenderTargetSetup key(setup);
    EXPECT_EQ(key.colorCount, 0u);
    EXPECT_EQ(key.hasDepth, 1);
    GfxFramebufferGLES fb(api, nullptr);
    fb.GetFramebufferName(setup);
    EXPECT_EQ(gl.Count("glDrawBuffer"), 1) << gl.Joined();
}

// Face indices are limited to 0 to 5 before being added to the positive X target: 7 becomes 5, -1
// becomes 0 and 2 stays 2.
TEST_F(GLESFramebufferTest, CubeFacesAreClamped)
{
    m_Records.reserve(4);
    RenderSurfaceGLES cube = Texture(13, 503, kTexDimCube);
    Register();
    const struct { int face; unsigned target; } cases[] = {
        {7, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5}, {-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, {2, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2}};
    for (const auto& c : cases)
    {
        // A new object for each case starts with an empty cache, so each face has to produce its
        // own attach call.
        GfxFramebufferGLES fb(api, nullptr);
        gl.Reset();
        fb.GetFramebufferName(TargetSetup(&cube, nullptr, 0, c.face));
        EXPECT_EQ(gl.Count("glFramebufferTexture2D(" + std::to_string(GL_COLOR_ATTACHMENT0) + "," + std::to_string(c.target) + ",503,0)"), 1)
            << c.face << ": " << gl.Joined();
    }
}

TEST_F(GLESFramebufferTest, NamelessSurfacesMeanTheSystemFramebuffer)
{
    InitScreenManager();
    GfxFramebufferGLES fb(api, nullptr);
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    fb.SetupDefaultFramebuffer(&color, &depth, 5);
    fb.EnsureDefaultFBOInited();
    RenderSurfaceGLES nameless;
    // With neither a texture id nor a renderbuffer name, both surfaces resolve to framebuffer 0,
    // which in GL is the one supplied by the window system.
    std::memset(static_cast<void*>(&nameless), 0, sizeof(nameless));
    RenderSurfaceGLES namelessDepth = nameless;
    EXPECT_EQ(fb.GetFramebufferName(TargetSetup(&nameless, &namelessDepth)), 0u);
    EXPECT_EQ(color->width, GetScreenManagerPtr()->GetWidth()) << "default surfaces take the screen size";
    ReleaseScreenManager();
}

TEST_F(GLESFramebufferTest, SetRenderTargetsSkipsTheSameSetupUnlessForced)
{
    m_Records.reserve(4);
    RenderSurfaceGLES color = Texture(14, 504);
    Register();
    GfxFramebufferGLES fb(api, nullptr);
    fb.SetupDefaultFramebuffer(nullptr, nullptr, 0);
    GfxRenderTargetSetup setup = TargetSetup(&color, nullptr);
    fb.SetRenderTargets(state, setup);
    // Prepare sets the prepared state that the checks below use as a marker: it survives a skipped
    // call and is cleared by a re-activation.
    fb.Prepare();
    EXPECT_EQ(fb.GetCurrentFramebufferName(), fb.GetFramebufferName(setup));
    fb.SetRenderTargets(state, setup);
    EXPECT_TRUE(fb.IsPrepared()) << "same targets: nothing happens";
    setup.flags = 0x10;
    fb.SetRenderTargets(state, setup);
    EXPECT_FALSE(fb.IsPrepared()) << "bit 0x10 re-activates";
    EXPECT_EQ(fb.GetRequestedViewport().width, 64);
}

TEST_F(GLESFramebufferTest, ReleasingRenderTextures)
{
    m_Records.reserve(4);
    RenderSurfaceGLES cached = Texture(15, 505);
    RenderSurfaceGLES bound = Texture(16, 506);
    Register();
    GfxFramebufferGLES fb(api, nullptr);
    fb.SetupDefaultFramebuffer(nullptr, nullptr, 0);
    const uint32_t cachedFBO = fb.GetFramebufferName(TargetSetup(&cached, nullptr));
    // Makes the second texture the active target, while the first is only held in the cache. The
    // two releases below take different paths because of this.
    fb.Activate(TargetSetup(&bound, nullptr));
    fb.Prepare();
    GfxTestLogCapture log;
    gl.Reset();
    fb.ReleaseFramebuffer(&cached, nullptr);
    EXPECT_EQ(gl.Count("glDeleteFramebuffers(" + std::to_string(cachedFBO) + ")"), 1);
    EXPECT_TRUE(log.messages.empty()) << "a merely cached texture goes silently";

    fb.ReleaseFramebuffer(&bound, nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "RenderTexture warning: Destroying active render texture. Switching to main context.");
    // Releasing the active target must also replace the pending setup with the default one, or the
    // next activation would use a destroyed surface.
    EXPECT_EQ(fb.GetSetup(GfxFramebufferGLES::kPending).color[0].object, fb.GetSetup(GfxFramebufferGLES::kDefault).color[0].object);
    EXPECT_EQ(fb.GetCurrentFramebufferName(), 0u);
}

TEST_F(GLESFramebufferTest, DiscardContentsOfNothingDoesNothing)
{
    GfxFramebufferGLES fb(api, nullptr);
    fb.DiscardContents(nullptr);
    // Also requires that constructing the framebuffer object records no GL call, since nothing is
    // reset after it.
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(GLESFramebufferTest, ContextsKeepTheirOwnFramebuffers)
{
    m_Records.reserve(4);
    RenderSurfaceGLES color = Texture(17, 507);
    Register();
    GfxContextGLES contexts;
    void* const one = (void*)1;
    GfxContextGLES::Instance* first = contexts.MakeCurrent(api, one);
    ASSERT_NE(first, nullptr) << "handle 1 before any instance is an ordinary handle";
    EXPECT_EQ(contexts.GetInstanceCount(), 1u);

    void* const b = (void*)0xB0;
    // This framebuffer is cached in the first context's instance. GL does not share framebuffer
    // objects between contexts, so it can be deleted only while that context is current.
    const uint32_t fboA = contexts.GetFramebuffer().GetFramebufferName(TargetSetup(&color, nullptr));
    GfxContextGLES::Instance* second = contexts.MakeCurrent(api, b);
    EXPECT_NE(second, first);
    // Released while B is current: A keeps its FBO until it becomes current again.
    contexts.GetFramebuffer().ReleaseFramebuffer(&color, &contexts);
    EXPECT_EQ(first->GetFramebuffer().GetCachedCount(), 1u);
    gl.Reset();
    EXPECT_EQ(contexts.MakeCurrent(api, one), first) << "handle 1 means the first context";
    // Carries out the deletion postponed by the release above, now that the owning context is
    // current again.
    contexts.GetFramebuffer().ProcessInvalidatedRenderSurfaces();
    EXPECT_EQ(gl.Count("glDeleteFramebuffers(" + std::to_string(fboA) + ")"), 1);
    EXPECT_EQ(first->GetFramebuffer().GetCachedCount(), 0u);
}

TEST_F(GLESFramebufferTest, LostDefaultVertexArrayIsRecreated)
{
    gGraphicsCaps.gles.hasVertexArrayObject = true;
    GfxContextGLES contexts;
    contexts.MakeCurrent(api, (void*)0xA0);
    const uint32_t before = contexts.GetCurrent()->defaultVertexArray;
    EXPECT_NE(before, 0u);
    // The fake answers glIsVertexArray with false, as after a context reset.
    const uint32_t after = contexts.GetDefaultVertexArray();
    EXPECT_NE(after, before);
    // One array comes from MakeCurrent and one from the replacement; no reset happens in between,
    // so both are counted.
    EXPECT_EQ(gl.Count("glGenVertexArrays"), 2);
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

// The GL core gateway on Mesa's software rasteriser through EGL's surfaceless
// platform: no window system is needed.

namespace
{
class GLESLlvmpipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        gGraphicsCaps = GraphicsCaps();
        context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 64, 64);
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
    }
    void TearDown() override
    {
        delete api;
        gGL = nullptr;
        if (context != nullptr)
            CGLReleaseContext(context);
        gGraphicsCaps = GraphicsCaps();
    }
    GfxDeviceLevelGL Init(GfxDeviceLevelGL level, GfxTestLogCapture* log = nullptr)
    {
        (void)log;
        api = new ApiGLES();
        api->Init(nullptr, level);
        return level;
    }

    CGLContextObj context = nullptr;
    ApiGLES* api = nullptr;
};

std::string Line(const GfxTestLogCapture& log, const std::string& prefix)
{
    for (const std::string& line : log.consoleLines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line;
    return "";
}
} // namespace

TEST_F(GLESLlvmpipeTest, CoreContextKeepsTheTopLevel)
{
    if (std::getenv("MESA_GL_VERSION_OVERRIDE") != nullptr)
        GTEST_SKIP() << "the driver's version is overridden";
    GfxTestLogCapture log;
    EXPECT_EQ(Init(kGfxLevelCore45), kGfxLevelCore45);
    EXPECT_EQ(GetGraphicsCaps().shaderCaps, 50);
    const std::string version = (const char*)api->glGetString(GL_VERSION);
    EXPECT_EQ(Line(log, "Version:  "), "Version:  OpenGL " + version + "\n");
    EXPECT_EQ(Line(log, "GLES:     "), "GLES:     0\n");
    EXPECT_TRUE(GetGraphicsCaps().gles.isDesktopLevel);
    EXPECT_EQ(GetGraphicsCaps().gles.shaderPlatformKeywordCount, 1);
}

// Run as separate processes with MESA_GL_VERSION_OVERRIDE set; the expected
// level and shader level come from the environment.
TEST_F(GLESLlvmpipeTest, OverriddenVersionLowersTheLevel)
{
    const char* expected = std::getenv("ORVEL_EXPECT_GL_LEVEL");
    if (expected == nullptr)
        GTEST_SKIP() << "run by the version-override tests";
    EXPECT_EQ(Init(kGfxLevelCore45), std::atoi(expected));
    if (const char* shader = std::getenv("ORVEL_EXPECT_SHADER_LEVEL"))
        EXPECT_EQ(GetGraphicsCaps().shaderCaps, std::atoi(shader));
}

TEST_F(GLESLlvmpipeTest, RenderTextureProbesLeaveNothingBehind)
{
    Init(kGfxLevelCore45);
    EXPECT_TRUE(GetGraphicsCaps().supportsRenderTextureFormat[2]) << "half-float targets render on llvmpipe";
    GLint binding = -1;
    api->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    api->glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    EXPECT_EQ(binding, 0);
    auto isTexture = (PFNGLISTEXTUREPROC)CGLGetProcAddress("glIsTexture");
    auto isFramebuffer = (PFNGLISFRAMEBUFFERPROC)CGLGetProcAddress("glIsFramebuffer");
    ASSERT_NE(isTexture, nullptr);
    for (GLuint name = 1; name < 64; ++name)
    {
        EXPECT_FALSE(isTexture(name)) << name;
        EXPECT_FALSE(isFramebuffer(name)) << name;
    }
}

TEST_F(GLESLlvmpipeTest, IncompleteFramebufferReport)
{
    Init(kGfxLevelCore45);
    api->Invalidate();
    uint32_t framebuffer = api->CreateFramebuffer();
    {
        GfxTestLogCapture log;
        EXPECT_FALSE(api->CheckFramebuffer(framebuffer, false));
        EXPECT_TRUE(log.messages.empty());
    }
    GfxTestLogCapture log;
    EXPECT_FALSE(api->CheckFramebuffer(framebuffer, true));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0].first, "OPENGL ERROR, framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT");
    EXPECT_EQ(api->GetFramebufferBinding(gl::kDrawFramebuffer), 0u);
    api->DeleteFramebuffer(framebuffer, 0);
}

TEST_F(GLESLlvmpipeTest, FilterRefusesNamesTheContextLacks)
{
    Init(kGfxLevelCore45);
    EXPECT_EQ(CGLGetProcAddress("glTexImage3DOES"), nullptr);
    EXPECT_EQ(CGLGetProcAddress("glDrawBuffersNV"), nullptr);
    EXPECT_EQ(CGLGetProcAddress("glNoSuchFunction"), nullptr);
    EXPECT_NE(CGLGetProcAddress("glBufferStorage"), nullptr);
    EXPECT_EQ(api->glMapBuffer, nullptr) << "glMapBufferOES is not offered by a desktop context";
    EXPECT_EQ(api->glVertexAttribThirdPointer, nullptr);
    EXPECT_NE(api->glClearDepthf, nullptr);
}

TEST_F(GLESLlvmpipeTest, ES2ContextUsesTheWholeExtensionString)
{
    CGLContextObj es = CGLCreateContextForLevel(kGfxLevelES2, nullptr, 16, 16);
    if (es == nullptr)
        GTEST_SKIP() << "no OpenGL ES 2.0 context";
    ASSERT_EQ(CGLSetCurrentContext(es), kCGLNoError);
    gGraphicsCaps = GraphicsCaps();
    api = new ApiGLES();
    GfxDeviceLevelGL level = kGfxLevelES2;
    api->Init(nullptr, level);
    EXPECT_EQ(level, kGfxLevelES2);
    EXPECT_EQ(GetGraphicsCaps().shaderCaps, 30);
    EXPECT_STREQ(GetGraphicsCaps().gles.shaderPlatformKeywords[0], "gles ");
    EXPECT_EQ(api->glPolygonMode, nullptr) << "no polygon mode on OpenGL ES";
    delete api;
    api = nullptr;
    CGLSetCurrentContext(context);
    CGLReleaseContext(es);
}

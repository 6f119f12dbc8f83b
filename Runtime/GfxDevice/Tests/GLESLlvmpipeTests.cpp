/*
 * Drives the ApiGLES gateway on a live driver context and compares what it reports, records and
 * draws with the driver's own answers. The fixture makes a 64x64 context current and resets the
 * global caps; a test body then creates the gateway, whose Init fills those caps, so caps and api
 * are usable only after that. Tests that bind objects call Invalidate first and then ask
 * api->debug whether the gateway's record of GL state still agrees with the driver.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DebugGLES.h"

// The GL core gateway on Mesa's software rasteriser through EGL's surfaceless
// platform: no window system is needed.

namespace
{
class GLESLlvmpipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but gtest still calls TearDown, which
        // therefore has to cope with a null api and a null context.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        gGraphicsCaps = GraphicsCaps();
        context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 64, 64);
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
    }
    // The gateway is deleted before its context is released, so that GL calls made while it is
    // destroyed still have a context to go to. The global pointer and the caps are cleared too,
    // because the next test in the process would otherwise start from this one's state.
    void TearDown() override
    {
        delete api;
        gGL = nullptr;
        if (context != nullptr)
            CGLReleaseContext(context);
        gGraphicsCaps = GraphicsCaps();
    }
    // api->Init can change the level it is given, and level is this function's own copy, so the
    // value returned is the level reached and not the one asked for.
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

// Returns the first captured line that starts with the prefix. Without a match the result is
// empty, so a comparison with a full line fails as an ordinary expectation.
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
    // An ordinary run lacks this variable and skips. When it is set, its text is turned into a
    // number and compared with the level Init settled on; the shader level is checked only if its
    // own variable is set too.
    const char* expected = std::getenv("ORVEL_EXPECT_GL_LEVEL");
    if (expected == nullptr)
        GTEST_SKIP() << "run by the version-override tests";
    EXPECT_EQ(Init(kGfxLevelCore45), std::atoi(expected));
    if (const char* shader = std::getenv("ORVEL_EXPECT_SHADER_LEVEL"))
    {
        EXPECT_EQ(GetGraphicsCaps().shaderCaps, std::atoi(shader));
    }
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
    // glIsTexture and glIsFramebuffer are false for a deleted name, so a probe object left alive
    // under a name from 1 to 63 is caught here. GL reserves name 0, which is left out.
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
    // A framebuffer without attachments is incomplete by GL's rules, which gives the check a
    // certain failure. The second argument decides whether that failure is logged: false stays
    // silent, true logs one message.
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
    // eglGetProcAddress may return a pointer even for a name no driver implements, so a non-null
    // result alone proves nothing; the filter has to turn such names into null.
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
    // The gateway is deleted while the ES context is current, and api is set to null so that
    // TearDown does not delete it again. The fixture's own context is made current before the ES
    // one is released.
    delete api;
    api = nullptr;
    CGLSetCurrentContext(context);
    CGLReleaseContext(es);
}

TEST_F(GLESLlvmpipeTest, RecordMatchesTheDriverAfterBinds)
{
    Init(kGfxLevelCore45);
    api->Invalidate();
    GLuint buffer = api->CreateBuffer(gl::kArrayBuffer, 64, nullptr, GL_STATIC_DRAW);
    api->BindArrayBuffer(buffer);
    api->BindUniformBuffer(1, buffer);
    api->SetCullMode(1);
    api->BindTexture(3, 0, kTexDim2D);
    EXPECT_TRUE(api->debug->FramebufferBindings());
    EXPECT_TRUE(api->debug->ProgramBinding());
    EXPECT_TRUE(api->debug->SamplerBindings());
    EXPECT_TRUE(api->debug->BufferBindings());
    EXPECT_TRUE(api->debug->CullMode());
    EXPECT_TRUE(api->debug->ActiveTexture());
    EXPECT_TRUE(api->Verify());
    // The buffer is still bound as array buffer and at uniform slot 1. GL drops a deleted buffer
    // from the bindings of the current context, so the record has to drop it too or the next check
    // would find a difference.
    api->DeleteBuffer(buffer);
    EXPECT_TRUE(api->debug->BufferBindings());
    EXPECT_EQ(api->glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLESLlvmpipeTest, BlitCopiesBetweenFramebuffers)
{
    Init(kGfxLevelCore45);
    api->Invalidate();
    uint32_t textures[2], framebuffers[2];
    for (int i = 0; i < 2; ++i)
    {
        textures[i] = api->CreateTexture(kTexDim2D, (gl::TexFormat)3, 1, 0, 8, 8, 1);
        const ApiGLES::AttachmentDesc color = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0, 1};
        framebuffers[i] = api->CreateFramebuffer(1, &color);
        ASSERT_NE(framebuffers[i], (uint32_t)ApiGLES::kInvalidValue);
    }
    api->BindFramebuffer(gl::kDrawFramebuffer, framebuffers[0]);
    const float green[4] = {0, 1, 0, 1};
    api->Clear(GL_COLOR_BUFFER_BIT, green, 1.0f, 0);
    api->BindFramebuffer(gl::kDrawFramebuffer, 0);
    api->BlitFramebuffer(framebuffers[0], 3, framebuffers[1], 8, 8, 0);
    EXPECT_EQ(api->GetFramebufferBinding(gl::kDrawFramebuffer), 0u);
    api->BindFramebuffer(gl::kReadFramebuffer, framebuffers[1]);
    unsigned char pixel[4] = {};
    api->glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    api->BindFramebuffer(gl::kReadFramebuffer, 0);
    EXPECT_EQ(api->glGetError(), (GLenum)GL_NO_ERROR);
    for (int i = 0; i < 2; ++i)
    {
        api->DeleteFramebuffer(framebuffers[i], 0);
        api->DeleteTexture(textures[i]);
    }
}

TEST_F(GLESLlvmpipeTest, ShaderAndProgramOnTheDriver)
{
    Init(kGfxLevelCore45);
    api->Invalidate();
    GfxTestLogCapture log;
    uint32_t broken = api->CreateShader(gl::kFragmentShaderStage, "#version 330\nvoid main() { undefined_call(); }\n");
    EXPECT_FALSE(api->CheckShader(broken));
    EXPECT_EQ(broken, (uint32_t)ApiGLES::kInvalidValue);
    ASSERT_GE(log.consoleLines.size(), 2u);
    EXPECT_EQ(log.consoleLines[0], "-------- Shader compilation failed\n");
    EXPECT_NE(std::find(log.consoleLines.begin(), log.consoleLines.end(), "fragment evaluation shader\n"), log.consoleLines.end());

    uint32_t vertex = api->CreateShader(gl::kVertexShaderStage, "#version 330\nvoid main() { gl_Position = vec4(0.0); }\n");
    uint32_t fragment = api->CreateShader(gl::kFragmentShaderStage, "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(api->CheckShader(vertex));
    ASSERT_TRUE(api->CheckShader(fragment));
    uint32_t program = api->CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    api->LinkProgram(program);
    EXPECT_TRUE(api->CheckProgram(program));
    api->BindProgram(program);
    EXPECT_TRUE(api->debug->ProgramBinding());
    // GL keeps a program alive while it is in use, even after glDeleteProgram. The gateway must
    // therefore unbind it, and both its record and the driver have to show program 0 afterwards.
    api->DeleteProgram(program);
    EXPECT_EQ(api->GetBoundProgram(), 0u);
    EXPECT_TRUE(api->debug->ProgramBinding());
    api->DeleteShader(vertex);
    api->DeleteShader(fragment);
}

/*
 * Checks how the gateway creates, binds, deletes and reports on GL objects, using a recording GL
 * in place of a driver. Tests set GL's answers through fields of gl, such as a compile status or a
 * list of errors, call the gateway, and then compare the recorded calls, the captured log and the
 * gateway's own bindings. That record of bindings matters because repeated binds are filtered by
 * it, so it has to follow when a bound object is deleted.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/DebugGLES.h"

namespace
{
class GLESObjectTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        InitAt(kGfxLevelCore45);
        api.Invalidate();
        // Comes last so that the calls made by the initialisation are gone from the log, and the
        // counts in a test cover only its own calls.
        gl.Reset();
    }
};
} // namespace

TEST_F(GLESObjectTest, CreateTextureDropsLevelsBelowTheFormatMinimum)
{
    // The columns are format, levels asked for and levels allocated. A format takes a fixed number
    // off the request, but one level remains: format 51 loses two, so 7 gives 5 and 9 gives 7,
    // while 2 would give 0 and is held at 1.
    const struct { int format; int levels; int allocated; } cases[] = {
        {3, 7, 7}, {51, 7, 5}, {39, 7, 3}, {51, 2, 1}, {3, 9, 9}, {51, 9, 7}, {39, 9, 5}, {41, 7, 4},
        // DXT and ATC are 4x4 blocks too: a 16x16 DXT1 texture keeps 16, 8 and 4 (three of five levels).
        {33, 5, 3}, {37, 7, 5}, {47, 7, 5}};
    for (const auto& c : cases)
    {
        // 256, 64 and 16 are the base sizes whose full chains have 9, 7 and 5 levels; 64, for
        // example, halves six times to reach 1.
        const int size = c.levels == 9 ? 256 : c.levels == 5 ? 16 : 64;
        EXPECT_EQ(api.CreateTexture(1u, kTexDim2D, (gl::TexFormat)c.format, c.levels, 0, size, size, 1), c.allocated)
            << "format " << c.format << " levels " << c.levels;
    }
}

TEST_F(GLESObjectTest, ImmutableTextureIsLeftAlone)
{
    gl.textureImmutable = 1;
    EXPECT_EQ(api.CreateTexture(1u, kTexDim2D, (gl::TexFormat)3, 7, 0, 64, 64, 1), 7);
    EXPECT_EQ(gl.Count("glTexStorage2D"), 0);
    EXPECT_EQ(gl.Count("glTexParameteri"), 0);
    gl.textureImmutable = 0;
    EXPECT_EQ(api.CreateTexture(1u, kTexDim2D, (gl::TexFormat)3, 7, 0, 64, 64, 1), 7);
    EXPECT_EQ(gl.Count("glTexStorage2D(7,32856,64,64)"), 1);
}

TEST_F(GLESObjectTest, DeleteProgramOfTheBoundProgram)
{
    api.BindProgram(12);
    uint32_t program = 12;
    api.DeleteProgram(program);
    EXPECT_EQ(api.GetBoundProgram(), 0u);
    EXPECT_EQ(program, ApiGLES::kInvalidValue);
    EXPECT_EQ(gl.Count("glUseProgram(0)"), 1);
    // GL may give a deleted name out again. If the record still held 12, the bind below would be
    // taken for a repeat and skipped.
    gl.Reset();
    api.BindProgram(12);
    EXPECT_EQ(gl.Count("glUseProgram(12)"), 1) << "a reused name reaches GL";
}

TEST_F(GLESObjectTest, ClearSetsOnlyTheRequestedValues)
{
    const float color[4] = {0, 0, 0, 1};
    api.Clear(GL_STENCIL_BUFFER_BIT, color, 1.0f, 3);
    EXPECT_EQ(gl.Joined(), "glClearStencil(3) glClear(1024)");
}

TEST_F(GLESObjectTest, ShaderAndProgramFailures)
{
    gl.compileStatus = 0;
    gl.infoLog = "0:1: error";
    gl.shaderSource = "void main()\n{\n}";
    GfxTestLogCapture log;
    uint32_t shader = 5;
    EXPECT_FALSE(api.CheckShader(shader));
    EXPECT_EQ(shader, ApiGLES::kInvalidValue);
    ASSERT_GE(log.consoleLines.size(), 3u);
    EXPECT_EQ(log.consoleLines.front(), "-------- Shader compilation failed\n");

    gl.infoLog.clear();
    shader = 6;
    EXPECT_FALSE(api.CheckShader(shader));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().first, "GLSL compilation failed, no infolog provided");

    gl.linkStatus = 0;
    api.BindProgram(9);
    uint32_t program = 9;
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_EQ(program, ApiGLES::kInvalidValue);
    EXPECT_EQ(api.GetBoundProgram(), 0u);
    EXPECT_EQ(log.messages.back().first, "-------- GLSL link failed, no info log provided.");
    gl.infoLog = "bad link";
    program = 10;
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_EQ(log.messages.back().first, "-------- GLSL link error: bad link");
}

TEST_F(GLESObjectTest, SparseTextureTileRules)
{
    GfxTestLogCapture log;
    int tw = 0, th = 0, levels = 0;
    // 100 is 6 x 16 + 4, so it does not fill whole tiles. A page size of zero, tried next, cannot
    // serve as a divisor and has to be refused; 64 passes as four tiles.
    EXPECT_FALSE(api.CreateSparseTexture(1, kTexDim2D, (gl::TexFormat)3, 1, 100, 64, 0, &tw, &th, &levels));
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.back().first,
              "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 16x16; trying to create texture of size 100x64");
    gl.pageSizeX = 0;
    EXPECT_FALSE(api.CreateSparseTexture(1, kTexDim2D, (gl::TexFormat)3, 1, 64, 64, 0, &tw, &th, &levels)) << "a zero page size is refused";
    gl.pageSizeX = 16;
    EXPECT_TRUE(api.CreateSparseTexture(1, kTexDim2D, (gl::TexFormat)3, 1, 64, 64, 0, &tw, &th, &levels));
}

TEST_F(GLESObjectTest, DebugLayerFiltersAndNoContextMessage)
{
    GetGraphicsCaps().gles.hasDebugKHR = true;
    api.debug->Init(api);
    const std::pair<unsigned, unsigned> expected[] = {
        {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW}, {GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION},
        {GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION}, {GL_DEBUG_TYPE_POP_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION}};
    ASSERT_EQ(gl.debugControls.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(gl.debugControls[i], expected[i]);

    {
        GfxTestLogCapture log;
        GLESPreApiCallChecks(api, "glDrawArrays", "file", 1);
        GLESPreApiCallChecks(api, nullptr, "file", 2);
        ASSERT_EQ(log.messages.size(), 2u);
        EXPECT_EQ(log.messages[0], std::make_pair(std::string("glDrawArrays: no current context"), 2));
        EXPECT_EQ(log.messages[1].first, "no current context");
    }
    GfxTestLogCapture log;

    // Driver notice 131222 during glClear is dropped only when the caps ask for it.
    DebugGLES::LastCall call = {"glClear", "f.cpp", 7};
    // The callback takes the function, file and line from the LastCall passed as user data. This
    // first notice is printed and the second one is dropped, which leaves a single line in the
    // log.
    DebugKHRDefaultCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131222, GL_DEBUG_SEVERITY_LOW, 0, "notice", &call);
    GetGraphicsCaps().gles.dropClearNotice = true;
    DebugKHRDefaultCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, 131222, GL_DEBUG_SEVERITY_LOW, 0, "notice", &call);
    ASSERT_EQ(log.consoleLines.size(), 1u);
    EXPECT_EQ(log.consoleLines[0], "OPENGL DEBUG: OpenGL: message(low) 131222: notice (f.cpp:7, glClear)\n");
}

TEST_F(GLESObjectTest, ErrorCheckStopsAfterElevenErrors)
{
    // Eleven of the fifteen queued errors are read, so four remain. The limit keeps a driver that
    // goes on returning errors from holding the loop.
    gl.errors.assign(15, GL_INVALID_VALUE);
    GfxTestLogCapture log;
    CheckOpenGLESError(api, "Draw", "f", 1);
    EXPECT_EQ(log.messages.size(), 11u);
    EXPECT_EQ(log.messages[0].first, "Draw: GL_INVALID_VALUE: Numeric argument out of range");
    EXPECT_EQ(gl.errors.size(), 4u);
    ASSERT_FALSE(log.consoleLines.empty());
    EXPECT_EQ(log.consoleLines.back(), "GLES: error count exceeds 10, stop reporting errors\n");
}

TEST_F(GLESObjectTest, BaseVertexNeedsItsCapability)
{
    GetGraphicsCaps().gles.hasDrawElementsBaseVertex = false;
    // The fourth argument is the base vertex. 12 without the capability falls back to the plain
    // call, 12 with it uses the base-vertex call, and 0 needs no offset and stays with the plain
    // one.
    api.DrawElements(0, 0, 6, 12, 1);
    GetGraphicsCaps().gles.hasDrawElementsBaseVertex = true;
    api.DrawElements(0, 0, 6, 12, 1);
    api.DrawElements(0, 0, 6, 0, 1);
    EXPECT_EQ(gl.Joined(), "glDrawElements glDrawElementsBaseVertex glDrawElements");
}

TEST_F(GLESObjectTest, DeletingTheBoundFramebufferFallsBack)
{
    api.BindFramebuffer(gl::kDrawFramebuffer, 7);
    uint32_t framebuffer = 7;
    // The fallback passed in is the framebuffer being deleted, so the binding cannot return to it
    // and ends at 0.
    api.DeleteFramebuffer(framebuffer, 7);
    EXPECT_EQ(api.GetFramebufferBinding(gl::kDrawFramebuffer), 0u);
    EXPECT_EQ(framebuffer, ApiGLES::kInvalidValue);

    api.BindFramebuffer(gl::kDrawFramebuffer, 8);
    gl.framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT;
    const ApiGLES::AttachmentDesc color = {GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 3, 0, 1};
    EXPECT_EQ(api.CreateFramebuffer(1, &color), ApiGLES::kInvalidValue);
    EXPECT_EQ(api.GetFramebufferBinding(gl::kDrawFramebuffer), 8u);
}

TEST_F(GLESObjectTest, ClearBufferSubDataWithoutBufferClearsZeroesWholeWords)
{
    GetGraphicsCaps().gles.hasClearBufferObject = false;
    GetGraphicsCaps().gles.hasMapBufferRange = true;
    gl.mapped.assign(32, 0xAB);
    // Seven bytes from offset 8 are mapped, but zeroes are written in 4-byte words: bytes 8 to 11
    // are cleared, and 12 to 14 keep 0xAB.
    api.ClearBufferSubData(4, gl::kArrayBuffer, 8, 7);
    for (size_t i = 0; i < gl.mapped.size(); ++i)
        EXPECT_EQ(gl.mapped[i], (i >= 8 && i < 12) ? 0 : 0xAB) << i;
    EXPECT_EQ(gl.Count("glMapBufferRange(8,7)"), 1);
    EXPECT_EQ(gl.Count("glUnmapBuffer"), 1);
}

TEST_F(GLESObjectTest, DeleteTextureUnbindsItFromEveryUnit)
{
    api.BindTexture(0, 9, kTexDim2D);
    api.BindTexture(3, 9, kTexDimCube);
    api.BindTexture(2, 4, kTexDim2D);
    gl.Reset();
    // Texture 9 sits on units 0 and 3, while unit 2, bound last, is active with texture 4.
    // Deletion visits only the units that hold 9 and then makes unit 2 active again.
    uint32_t texture = 9;
    api.DeleteTexture(texture);
    EXPECT_EQ(api.GetBoundTexture(0), 0u);
    EXPECT_EQ(api.GetBoundTexture(3), 0u);
    EXPECT_EQ(api.GetActiveTextureUnit(), 2u);
    EXPECT_EQ(gl.Joined(), "glActiveTexture(0) glBindTexture(3553,0) glActiveTexture(3) glBindTexture(34067,0) glActiveTexture(2) glDeleteTextures");
}

TEST_F(GLESObjectTest, DiagnosticsAgreeWhileTheRecordIsNotValid)
{
    gl.integers[GL_CURRENT_PROGRAM] = 5;
    gl.integers[GL_ACTIVE_TEXTURE] = GL_TEXTURE0 + 9;
    // This gateway has had no Invalidate, so its record is not valid and there is nothing to hold
    // against the driver's answers of program 5 and unit 9. The fixture's api had it in SetUp and
    // reports both as mismatches.
    ApiGLES fresh;
    EXPECT_TRUE(fresh.debug->ProgramBinding());
    EXPECT_TRUE(fresh.debug->ActiveTexture());
    EXPECT_TRUE(fresh.debug->FramebufferBindings());
    EXPECT_TRUE(fresh.debug->BufferBindings());
    EXPECT_FALSE(api.debug->ProgramBinding());
    EXPECT_FALSE(api.debug->ActiveTexture());
}

TEST_F(GLESObjectTest, SamplingParametersFollowTheCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTexture = false;
    caps.hasAnisoFilter = true;
    caps.maxAnisoLevel = 4;
    caps.hasMipLevelBias = false;
    caps.hasNativeShadowMap = true;
    caps.gles.hasSRGBDecode = true;
    // The request for 16 is cut to maxAnisoLevel, 4. Caps that are off leave no call behind: there
    // is no third wrap direction and no mip bias.
    api.TextureSampler(1, kTexDim2D, 2, 1, 16, 0.0f, true, 0, 1);
    EXPECT_EQ(gl.Joined(),
              "glTexParameteri(10242,33071) glTexParameteri(10243,33071) glTexParameteri(10240,9729) glTexParameteri(10241,9987) "
              "glTexParameteri(34046,4) glTexParameteri(34892,34894) glTexParameteri(34893,515) glTexParameteri(35400,35402)");
}

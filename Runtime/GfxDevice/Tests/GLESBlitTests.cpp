/*
 * Checks the full-screen quad blit twice: against a fake GL for its shader texts, its one-time
 * setup and the state it restores, and on a real offscreen context for the pixels it produces. In
 * both fixtures a quad object holds what InitializeBlitFramebuffer creates, and BlitFramebuffer
 * then draws with it. An initialized quad keeps its shaders, so switching alpha or color mode
 * takes an UninitializeBlitFramebuffer first. The fixtures release the quad in TearDown while the
 * API object is still there.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/gles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/gles/TextureGLES.h"

namespace
{
// The text is compared as a whole, so a changed blank or line break in the generator fails the
// test. The macros let one shader body serve both the old and the new GLSL dialect.
const char kES3Vertex[] =
    "#version 300 es\n"
    "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 fragColor;\n"
    "#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n\n"
    "precision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 texCoord;\nvoid main()\n{\n"
    "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// There is no #version line here: GLSL ES then means version 1.00, the dialect of ES 2.0, where
// the output is gl_FragColor and DECLARE_FRAG_COLOR is therefore empty. LinearToSRGB works out
// both branches and lets step() choose per channel, with the linear one below 0.00313.
const char kES2FragmentConvertKeep[] =
    "\n"
    "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define DECLARE_FRAG_COLOR\n"
    "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n\n"
    "precision mediump float;\nVARYING_IN vec2 texCoord;\nDECLARE_FRAG_COLOR\nuniform sampler2D tex;\n"
    "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
    "void main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);\n}\n";

class GLESBlitFakeTest : public GLESStateFakeTest
{
protected:
    void TearDown() override { gles::UninitializeBlitFramebuffer(quad); }

    gles::BlitFramebufferDrawQuad quad = {};
};
} // namespace

TEST_F(GLESBlitFakeTest, ShaderTextsPerLevel)
{
    EXPECT_EQ(gles::BlitVertexShaderText(kGfxLevelES3), kES3Vertex);
    EXPECT_EQ(gles::BlitFragmentShaderText(kGfxLevelES2, gles::kBlitAlphaKeep, gles::kBlitLinearToSRGB), kES2FragmentConvertKeep);
    // The rows cover both alpha modes with both conversions. The converting rows wrap only the rgb
    // part, so alpha is either 1.0 or the source value and is not passed through the curve.
    const struct { gles::BlitFramebufferAlphaMode alpha; gles::BlitFramebufferColorSpaceConversion conversion; const char* color; } cases[] = {
        {gles::kBlitAlphaOne, gles::kBlitNoConversion, "FRAG_COLOR = vec4(c.rgb, 1.0);"},
        {gles::kBlitAlphaKeep, gles::kBlitNoConversion, "FRAG_COLOR = c;"},
        {gles::kBlitAlphaOne, gles::kBlitLinearToSRGB, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"},
        {gles::kBlitAlphaKeep, gles::kBlitLinearToSRGB, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"}};
    for (const auto& c : cases)
    {
        const std::string text = gles::BlitFragmentShaderText(kGfxLevelES31, c.alpha, c.conversion);
        EXPECT_NE(text.find(c.color), std::string::npos) << text;
        // The search text includes "vec3 c", so it matches the definition of the function and not
        // the call LinearToSRGB(c.rgb).
        EXPECT_EQ(text.find("LinearToSRGB(vec3 c)") != std::string::npos, c.conversion == gles::kBlitLinearToSRGB);
        EXPECT_EQ(text.compare(0, 16, "#version 300 es\n"), 0);
    }
    EXPECT_EQ(gles::BlitVertexShaderText(kGfxLevelCore41).compare(0, 13, "#version 150\n"), 0);
}

TEST_F(GLESBlitFakeTest, InitializeCompilesOnceAndTakesTheLevelsTexts)
{
    // The shader dialect follows the level in the caps, so it must be set before the quad is
    // initialized.
    gGraphicsCaps.gles.level = kGfxLevelES3;
    ASSERT_TRUE(gles::InitializeBlitFramebuffer(state, quad, gles::kBlitAlphaKeep, gles::kBlitNoConversion));
    ASSERT_EQ(gl.shaderSources.size(), 2u);
    EXPECT_EQ(gl.shaderSources[0], kES3Vertex);
    EXPECT_EQ(gl.shaderSources[1], gles::BlitFragmentShaderText(kGfxLevelES3, gles::kBlitAlphaKeep, gles::kBlitNoConversion));
    EXPECT_EQ(gl.Count("glBufferData"), 2);
    gl.Reset();
    // Different modes are asked for on purpose. The call succeeds without touching GL, which means
    // the shaders of the first call stay in use.
    EXPECT_TRUE(gles::InitializeBlitFramebuffer(state, quad, gles::kBlitAlphaOne, gles::kBlitLinearToSRGB));
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined();
}

TEST_F(GLESBlitFakeTest, RectangleFormScalesCoordinatesAndRestoresViewportAndScissor)
{
    ASSERT_TRUE(gles::InitializeBlitFramebuffer(state, quad, gles::kBlitAlphaOne, gles::kBlitNoConversion));
    for (bool scissor : {false, true})
    {
        // The caller's viewport and scissor are set before the log is emptied, so a glViewport or
        // glScissor counted below comes from the blit itself.
        gles::SetViewport(state, RectT<int>(1, 2, 30, 40));
        if (scissor)
            gles::SetScissorRect(state, RectT<int>(3, 4, 5, 6));
        else
            gles::DisableScissor(state);
        gl.Reset();
        gles::BlitFramebuffer(state, quad, 128, 64, 0, 0, 0, 64, 32, 10, 10, 64, 32);
        // The scale is the source rectangle over the texture size: 64/128 = 0.5 and 32/64 = 0.5,
        // with offset 0 because the rectangle starts at the corner.
        EXPECT_EQ(gl.Count("glUniform4fv(" + std::to_string(quad.uvOffsetAndScaleLocation) + ",0,0,0.5,0.5)"), 1) << gl.Joined();
        EXPECT_EQ(gl.Count("glViewport(10,10,64,32)"), 1);
        // Both prefixes are nine letters long to match the compare length. The last call tells
        // which state is restored last: the scissor if one was on, otherwise the viewport.
        EXPECT_EQ(gl.calls.back().compare(0, 9, scissor ? "glScissor" : "glViewpor"), 0) << gl.Joined();
        EXPECT_EQ(state.viewport.width, 30);
        EXPECT_EQ(state.scissorEnabled != 0, scissor);
        if (scissor)
        {
            EXPECT_EQ(gl.Count("glScissor(3,4,5,6)"), 1);
        }
    }
}

namespace
{
// Runs the blit on a real core 4.5 context with a 128x64 back buffer. The context must be current
// before Init, and gGL and the caps are globals that TearDown puts back for the tests that follow.
class GLESBlitLlvmpipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT leaves SetUp early, but GoogleTest still calls TearDown, which
        // is why TearDown checks api and context for null.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        gGraphicsCaps = GraphicsCaps();
        context = CGLCreateContextForLevel(kGfxLevelCore45, nullptr, 128, 64);
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(CGLSetCurrentContext(context), kCGLNoError);
        api = new ApiGLES();
        GfxDeviceLevelGL level = kGfxLevelCore45;
        api->Init(nullptr, level);
        gGL = api;
        state.api = api;
        gles::InitCommonState(state, nullptr);
        // A core profile refuses to draw without a bound vertex array object, so one stays bound
        // for the whole test.
        vao = api->CreateVertexArray();
        api->BindVertexArray(vao);
        if (!TextureIdMap::IsInitialized())
            TextureIdMap::Initialize();
    }
    void TearDown() override
    {
        if (api != nullptr)
        {
            // GL objects go first, while the context still exists, then the API object and the
            // context last.
            gles::UninitializeBlitFramebuffer(quad);
            TextureIdMap::RemoveTexture(kTexture);
            api->DeleteTexture(record.texture);
            api->DeleteVertexArray(vao);
            delete api;
        }
        gGL = nullptr;
        if (context != nullptr)
            CGLReleaseContext(context);
        gGraphicsCaps = GraphicsCaps();
    }

    /// A 128x64 RGBA8 texture of one texel value, known to the id map.
    void MakeTexture(const unsigned char texel[4])
    {
        std::vector<unsigned char> pixels(128 * 64 * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = texel[i % 4];
        api->glGenTextures(1, &record.texture);
        api->BindTexture(0, record.texture, kTexDim2D);
        api->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and would not sample its texels.
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        record.dimension = kTexDim2D;
        // The map stores the address of record as an integer, so record has to stay in place until
        // TearDown removes the entry.
        TextureIdMap::UpdateTexture(kTexture, (uint64_t)(uintptr_t)&record);
    }

    /// Blits the whole texture onto the 128x64 back buffer and reads the middle pixel.
    std::vector<int> BlitAndRead(gles::BlitFramebufferAlphaMode alpha, gles::BlitFramebufferColorSpaceConversion conversion)
    {
        // Without this the second call in a test would keep the shaders of the first mode.
        gles::UninitializeBlitFramebuffer(quad);
        EXPECT_TRUE(gles::InitializeBlitFramebuffer(state, quad, alpha, conversion));
        gles::SetViewport(state, RectT<int>(0, 0, 128, 64));
        gles::BlitFramebuffer(state, quad, kTexture);
        unsigned char pixel[4] = {};
        api->glReadPixels(64, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(api->glGetError(), (unsigned)GL_NO_ERROR);
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static const TextureID kTexture = 7001;
    CGLContextObj context = nullptr;
    ApiGLES* api = nullptr;
    DeviceStateGLES state;
    gles::BlitFramebufferDrawQuad quad = {};
    TextureGLES record = {};
    uint32_t vao = 0;
};
} // namespace

TEST_F(GLESBlitLlvmpipeTest, ConvertsToSRGBAndForcesAlpha)
{
    // Worked through: 128/255 is 0.502, and 0.502^0.41666 * 1.055 - 0.055 is about 0.737, or 187.9
    // of 255. Rounding may give 187 or 188, hence the range. Alpha 51 must become 255 here and
    // come back as 51 from the plain copy.
    const unsigned char texel[4] = {128, 128, 128, 51}; // about (0.5, 0.5, 0.5, 0.2)
    MakeTexture(texel);
    const std::vector<int> converted = BlitAndRead(gles::kBlitAlphaOne, gles::kBlitLinearToSRGB);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GE(converted[c], 187) << c;
        EXPECT_LE(converted[c], 188) << c;
    }
    EXPECT_EQ(converted[3], 255);
    const std::vector<int> copied = BlitAndRead(gles::kBlitAlphaKeep, gles::kBlitNoConversion);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_GE(copied[c], 127) << c;
        EXPECT_LE(copied[c], 128) << c;
    }
    EXPECT_EQ(copied[3], 51);
}

/*
 * Checks how engine enums and format indices become GL constants. The first two tests build a
 * translator through Make, since those entries depend on the device level and the caps. The last
 * two call static lookups that need no set-up. Formats are plain indices here, so a reordered
 * format table breaks these numbers.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/TranslateGLES.h"

namespace
{
// The caps must be complete before Init reads them, so setup runs first. It is a plain function
// pointer, so the lambdas passed in cannot capture.
TranslateGLES Make(GfxDeviceLevelGL level, void (*setup)(GraphicsCaps&))
{
    GraphicsCaps caps;
    caps.has3DTexture = true;
    setup(caps);
    TranslateGLES t;
    t.Init(caps, level);
    return t;
}
} // namespace

TEST(GLESTranslate, SRGBFormatsOnACoreLevel)
{
    const TranslateGLES t = Make(kGfxLevelCore45, [](GraphicsCaps& c) { c.gles.hasSRGB = true; c.gles.hasTextureStorage = true; });
    const gl::TexFormat format = t.GetFormat((TextureFormat)4, (TextureColorSpace)1);
    EXPECT_EQ(format, 4);
    EXPECT_EQ(t.GetFormatDesc(format).internalFormat, (uint32_t)GL_SRGB8_ALPHA8);
    EXPECT_EQ(t.GetFormat((RenderTextureFormat)3, (TextureColorSpace)0), 0);
    EXPECT_EQ(t.GetFormatGLES(GL_COMPRESSED_SRGB8_ETC2), 3);
    EXPECT_EQ(t.GetFormatGLES(GL_DEPTH24_STENCIL8), 30);
    EXPECT_EQ(t.GetFormat((DepthBufferFormat)2), 30);
}

TEST(GLESTranslate, LevelAndCapsDependentEntries)
{
    const TranslateGLES es2 = Make(kGfxLevelES2, [](GraphicsCaps&) {});
    // The same index gives GL_HALF_FLOAT on the core level below.
    EXPECT_EQ(es2.VertexType(1), 0x8D61u);
    EXPECT_EQ(es2.GetFormatDesc((gl::TexFormat)49).internalFormat, (uint32_t)GL_ETC1_RGB8_OES);
    EXPECT_EQ(es2.GetFormatDesc((gl::TexFormat)4).internalFormat, (uint32_t)GL_RGBA) << "unsized on ES 2.0 without storage";

    const TranslateGLES swizzle = Make(kGfxLevelCore45, [](GraphicsCaps& c) { c.gles.textureSwizzleMode = 2; });
    EXPECT_EQ(swizzle.GetFormatDesc((gl::TexFormat)13).internalFormat, (uint32_t)GL_R8);
    // Swizzle 7 puts GL_RED in the fourth component (see EnumTables), so the single channel of
    // GL_R8 is read as alpha.
    EXPECT_EQ(swizzle.GetFormatDesc((gl::TexFormat)13).swizzle, 7u);
    EXPECT_EQ(swizzle.VertexType(1), (uint32_t)GL_HALF_FLOAT);
}

TEST(GLESTranslate, SRGBCounterparts)
{
    // Each of these has its sRGB twin at the next index, so 3 gives 4. Formats without a twin come
    // back unchanged.
    const int linear[] = {1, 3, 5, 7, 9, 33, 35, 37, 39, 41, 43, 45, 49, 51, 53, 55, 61, 63, 65, 67, 69, 71};
    for (int f : linear)
        EXPECT_EQ(TranslateGLES::MakeSRGB((gl::TexFormat)f), f + 1) << f;
    for (int f : {0, 2, 11, 30, 57, 72})
        EXPECT_EQ(TranslateGLES::MakeSRGB((gl::TexFormat)f), f) << f;
}

TEST(GLESTranslate, EnumTables)
{
    EXPECT_EQ(TranslateGLES::Func(0), (uint32_t)GL_ALWAYS);
    EXPECT_EQ(TranslateGLES::Func(4), (uint32_t)GL_LEQUAL);
    EXPECT_EQ(TranslateGLES::BlendEquation(7), 0xBEEFBEEFu);
    EXPECT_EQ(TranslateGLES::BlendEquation(21), (uint32_t)GL_MULTIPLY_KHR);
    EXPECT_EQ(TranslateGLES::Topology(2), 0xBEEFBEEFu);
    EXPECT_STREQ(TranslateGLES::GetShaderTitle(gl::kFragmentShaderStage), "fragment evaluation shader");
    EXPECT_EQ(TranslateGLES::MemoryBarrierBits(4), 0x20u);
    EXPECT_EQ(TranslateGLES::GetTextureSwizzle((gl::TextureSwizzleFunc)7)[3], (uint32_t)GL_RED);
}

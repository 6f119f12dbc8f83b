/*
 * Pins down how texture format numbers translate to OpenGL's internal format, pixel format and
 * pixel type, and which formats count as compressed or need decoding on the CPU. The lookup
 * reports through a return value and three output integers, which the tests prefill to tell a
 * written value from an untouched one. The classification test walks numbers 0 to 63 and states
 * each class as ranges, so adding or moving a format means changing those ranges together.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/gles/GLTypesGLES.h"
#include "Runtime/GfxDevice/opengl/TextureFormatsGL.h"

namespace
{
// Names the core header lacks.
const int kTexFmtAlpha16 = 0x803E;
const int kTexFmtDXT1 = 0x83F0, kTexFmtDXT3 = 0x83F2, kTexFmtDXT5 = 0x83F3;
const int kTexFmtSRGB_DXT1 = 0x8C4C, kTexFmtSRGBAlpha_DXT3 = 0x8C4E, kTexFmtSRGBAlpha_DXT5 = 0x8C4F;

TEST(TextureFormatsGLTest, TableRowsAndSRGBColumn)
{
    struct Row
    {
        int format, internal, internalSRGB, pixelFormat, pixelType;
    };
    // DXT rows 10 to 12 have an internal format but -1 for pixel format and type, as compressed
    // data has neither. Rows 0 and 21 are all zero yet still count as found. Rows such as 2, 7 and
    // 15 repeat the same internal format in the sRGB column.
    const Row rows[] = {
        {0, 0, 0, 0, 0},
        {1, GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {2, GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        {3, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
        {4, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
        {5, GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},
        {6, GL_RGBA32F, GL_SRGB_ALPHA, GL_RGBA, GL_FLOAT},
        {7, GL_RGB5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {8, GL_RGB8, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE},
        {9, kTexFmtAlpha16, kTexFmtAlpha16, GL_ALPHA, GL_UNSIGNED_SHORT},
        {10, kTexFmtDXT1, kTexFmtSRGB_DXT1, -1, -1},
        {11, kTexFmtDXT3, kTexFmtSRGBAlpha_DXT3, -1, -1},
        {12, kTexFmtDXT5, kTexFmtSRGBAlpha_DXT5, -1, -1},
        {13, GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {14, GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE},
        {15, GL_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT},
        {16, GL_RG16F, GL_RG16F, GL_RG, GL_HALF_FLOAT},
        {17, GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
        {18, GL_R32F, GL_R32F, GL_RED, GL_FLOAT},
        {19, GL_RG32F, GL_RG32F, GL_RG, GL_FLOAT},
        {20, GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT},
        {21, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        for (int sRGB = 0; sRGB < 2; ++sRGB)
        {
            // -7 appears nowhere in the table, so an output the function left alone fails the
            // comparisons below.
            int internal = -7, pixelFormat = -7, pixelType = -7;
            EXPECT_TRUE(GetUncompressedTextureFormatGL(row.format, sRGB != 0, internal, pixelFormat, pixelType));
            EXPECT_EQ(sRGB ? row.internalSRGB : row.internal, internal) << "format " << row.format << " sRGB " << sRGB;
            EXPECT_EQ(row.pixelFormat, pixelFormat) << "format " << row.format;
            EXPECT_EQ(row.pixelType, pixelType) << "format " << row.format;
        }
    }
}

TEST(TextureFormatsGLTest, FormatsWithoutARowGiveNothing)
{
    for (int format : {-1, 22, 28, 29, 41, 44, 1000})
    {
        int internal = -7, pixelFormat = -7, pixelType = -7;
        EXPECT_FALSE(GetUncompressedTextureFormatGL(format, false, internal, pixelFormat, pixelType)) << format;
        EXPECT_EQ(0, internal) << format;
        EXPECT_EQ(0, pixelFormat) << format;
        EXPECT_EQ(0, pixelType) << format;
    }
}

TEST(TextureFormatsGLTest, DimensionTargets)
{
    // Shifted by one so that dimension -1 has a slot: dimension 2 reads expected[3],
    // GL_TEXTURE_2D. Dimensions outside 1 to 4 give 0.
    const unsigned expected[] = {0, 0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, 0};
    for (int dimension = -1; dimension < 6; ++dimension)
        EXPECT_EQ(expected[dimension + 1], GetGLTextureTargetGL(dimension)) << dimension;
    // The raw table is indexed by the dimension itself, without the shift.
    EXPECT_EQ(unsigned(GL_TEXTURE_CUBE_MAP), GetGLTextureDimensionTable()[4]);
}

TEST(TextureFormatsGLTest, FormatClasses)
{
    for (int format = 0; format < 64; ++format)
    {
        const bool compressed = (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
        const bool dxt = format >= 10 && format <= 12;
        const bool alwaysDecoded = (format >= 30 && format <= 36) || (format >= 45 && format <= 59);
        EXPECT_EQ(compressed, IsCompressedTextureFormatGL(format)) << format;
        EXPECT_EQ(dxt, IsDXTTextureFormatGL(format)) << format;
        EXPECT_EQ(alwaysDecoded, IsAlwaysDecodedTextureFormatGL(format)) << format;
        EXPECT_EQ(alwaysDecoded, NeedsCPUDecodingGL(format, true)) << format;
        // The second argument matters only to DXT: format 11 is decoded with false and left alone
        // with true, while format 34 is decoded either way.
        EXPECT_EQ(alwaysDecoded || dxt, NeedsCPUDecodingGL(format, false)) << format;
    }
    // Uploaded as compressed data as they are: never decoded, and without a table row.
    for (int format : {28, 29, 41, 42, 43, 44})
    {
        EXPECT_TRUE(IsCompressedTextureFormatGL(format)) << format;
        EXPECT_FALSE(NeedsCPUDecodingGL(format, false)) << format;
    }
}
} // namespace

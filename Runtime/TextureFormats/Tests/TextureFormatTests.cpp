/*
 * Pins the format tables, classification queries and size arithmetic to exact values. Formats are
 * mostly given as raw numbers cast through F, which fixes the numeric values themselves and lets
 * gaps, negatives and out-of-range values be tried. Most tests walk a table of cases and print the
 * failing format; the class test compares whole sets instead, built with Range and the + operator.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
// Both ends are included, so Range(10, 12) is {10, 11, 12}.
std::set<int> Range(int first, int last)
{
    std::set<int> values;
    for (int v = first; v <= last; ++v)
        values.insert(v);
    return values;
}

// Set union; a is taken by value, so the operands are left unchanged.
std::set<int> operator+(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TextureFormat F(int value)
{
    return (TextureFormat)value;
}

}

TEST(TextureFormatTests, ByteTableHasOneEntryPerValueUpTo61)
{
    // One entry for each of the values 0 to 61; a new format in that range needs its place in the
    // table.
    EXPECT_EQ(62u, sizeof(kTextureByteTable) / sizeof(kTextureByteTable[0]));
    // A size of 0 marks values without a whole number of bytes per pixel, such as the DXT formats
    // 10 and 12, as well as unsupported ones.
    const struct { int format; int bytes; } cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 16}, {7, 2}, {8, 3}, {9, 2}, {10, 0}, {12, 0},
        {13, 2}, {14, 4}, {15, 2}, {16, 4}, {17, 8}, {18, 4}, {19, 8}, {20, 16}, {21, 2}, {22, 0}, {23, 12},
        {24, 0}, {28, 0}, {40, 0}, {59, 0}, {61, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, GetBytesFromTextureFormat(F(c.format))) << c.format;
    // This query gives 0 for ABGR32, although an image view of that format uses 4 bytes per pixel.
    EXPECT_EQ(0, GetBytesFromTextureFormat(kTexFormatABGR32));
    // An upper bound and not the format's own size, which is 1 byte for Alpha 8.
    EXPECT_EQ(16, GetMaxBytesPerPixel(kTexFormatAlpha8));
    EXPECT_EQ(40, GetRowBytesFromWidthAndFormat(10, kTexFormatRGBA32));
    EXPECT_EQ(0, GetBytesForOnePixel(kTexFormatDXT5));
    EXPECT_EQ(2, GetBytesForOnePixel(kTexFormatFormat21));
}

TEST(TextureFormatTests, DisplayAndCompressionNames)
{
    // Unknown values fall back to "Unsupported" and "Uncompressed", so the family name alone does
    // not show that a format exists. Format 21 is such a case, although it has a size of 2 bytes.
    const struct { int format; const char* name; const char* family; } cases[] = {
        {0, "Unsupported", "Uncompressed"},
        {1, "Alpha 8", "Uncompressed"},
        {10, "RGB Compressed DXT1", "DXT1"},
        {12, "RGBA Compressed DXT5", "DXT5"},
        {18, "R FLoat", "Uncompressed"},
        {21, "Unsupported", "Uncompressed"},
        {25, "Unsupported", "Uncompressed"},
        {28, "RGB Crunched DXT1", "Crunch"},
        {31, "RGBA Compressed PVRTC 2 bits", "PVRTC"},
        {34, "RGB Compressed ETC 4 bits", "ETC1"},
        {36, "RGBA Compressed ATC 8 bits", "ATC"},
        {38, "Unsupported", "Uncompressed"},
        {42, "11-bit signed R Compressed EAC 4 bit", "EAC"},
        {46, "RGB + 1-bit Alpha Compressed ETC2 4 bits", "ETC2"},
        {50, "RGB Compressed ASTC 6x6 block", "ASTC"},
        {59, "RGBA Compressed ASTC 12x12 block", "ASTC"},
        {60, "Unsupported", "Uncompressed"},
        {1000, "Unsupported", "Uncompressed"},
        {-5, "Unsupported", "Uncompressed"}};
    for (const auto& c : cases)
    {
        // Compared letter for letter, capitals included.
        EXPECT_STREQ(c.name, GetTextureFormatString(F(c.format))) << c.format;
        EXPECT_STREQ(c.family, GetCompressionTypeString(F(c.format))) << c.format;
    }
    EXPECT_STREQ("Linear", GetTextureColorSpaceString(kTexColorSpaceLinear));
    EXPECT_STREQ("sRGB", GetTextureColorSpaceString(kTexColorSpaceSRGB));
    EXPECT_STREQ("sRGB (Xenon)", GetTextureColorSpaceString(kTexColorSpaceSRGBXenon));
    EXPECT_STREQ("Unsupported", GetTextureColorSpaceString((TextureColorSpace)3));
}

TEST(TextureFormatTests, FormatClassesAreExactSets)
{
    typedef bool (*Test)(TextureFormat);
    // The sets overlap without nesting: 23 counts as float but not as valid, while 60 and 61 are
    // valid but not compressed.
    const struct
    {
        const char* name;
        Test test;
        std::set<int> members;
    } classes[] = {
        {"valid", &IsValidTextureFormat, Range(1, 22) + Range(28, 36) + Range(41, 61)},
        {"compressed", &IsCompressedTextureFormat, Range(10, 12) + Range(28, 36) + Range(41, 59)},
        {"alpha", &HasAlphaTextureFormat,
         std::set<int>{1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 29, 31, 33, 36, 46, 47} + Range(54, 59)},
        {"alpha only", &IsAlphaOnlyTextureFormat, {1}},
        {"half", &IsHalfTextureFormat, Range(15, 17)},
        {"float", &IsFloatTextureFormat, {6, 18, 19, 20, 23}},
        {"crunched", &IsCrunchedTextureFormat, {28, 29}},
    };
    for (const auto& c : classes)
    {
        // Walks past both ends of the known range, so a format wrongly added to a class fails just
        // like a missing one.
        for (int f = -1; f <= 63; ++f)
            EXPECT_EQ(c.members.count(f) == 1, c.test(F(f))) << c.name << " " << f;
        // ABGR32 is in none of the classes, not even alpha, although its layout record has an
        // alpha mask.
        EXPECT_FALSE(c.test(kTexFormatABGR32)) << c.name;
    }
    // The other values give 1, including the crunched formats 28 and 29 and the ASTC formats.
    const std::set<int> fourByFour = Range(10, 12) + Range(34, 36) + Range(41, 47);
    for (int f = 0; f <= 61; ++f)
        EXPECT_EQ(fourByFour.count(f) ? 4 : 1, GetTextureSizeAllowedMultiple(F(f))) << f;
}

TEST(TextureFormatTests, MinimumMipSizes)
{
    // The 2-bit PVRTC format 31 needs at least 16x8 and the DXT format 10 a 4x4 block, while the
    // crunched format 28 reports 1x1.
    const struct { int format; int width; int height; } cases[] = {
        {30, 16, 8}, {31, 16, 8}, {32, 8, 8}, {33, 8, 8}, {10, 4, 4}, {36, 4, 4}, {45, 4, 4},
        {48, 1, 1}, {4, 1, 1}, {28, 1, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.width, GetMinimumTextureMipWidthForFormat(F(c.format))) << c.format;
        // The size query follows the width, so for 16x8 it gives 16.
        EXPECT_EQ(c.width, GetMinimumTextureMipSizeForFormat(F(c.format))) << c.format;
        EXPECT_EQ(c.height, GetMinimumTextureMipHeightForFormat(F(c.format))) << c.format;
    }
}

TEST(TextureFormatTests, AlphaCounterparts)
{
    // A format that already has alpha, or has no counterpart, maps to itself. The ETC format 34
    // turns into the uncompressed format 2, so the conversion can change the size of the data.
    const struct { int from; int to; } cases[] = {
        {3, 5}, {8, 5}, {7, 2}, {34, 2}, {10, 12}, {30, 31}, {32, 33}, {35, 36}, {45, 47},
        {48, 48}, {4, 4}, {11, 11}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.to, ConvertToAlphaTextureFormat(F(c.from))) << c.from;
}

TEST(TextureFormatTests, ChannelLayoutRecords)
{
    const TextureFormatInfo& rgba = GetTextureFormatInfo(kTexFormatRGBA32);
    // Addresses are compared: values without a layout of their own share the RGBA32 record, so a
    // returned record does not prove that the format is supported.
    for (int f : {10, 9, 21, 22, 60, 61, 28, 77})
        EXPECT_EQ(&rgba, &GetTextureFormatInfo(F(f))) << f;

    // Red takes the top 5 bits: 0xF800 >> 11 is 31. A mask of 0 means that there is no alpha.
    const TextureFormatInfo& rgb565 = GetTextureFormatInfo(kTexFormatRGB565);
    EXPECT_EQ(1u, rgb565.kind);
    EXPECT_EQ(2u, rgb565.bytesPerPixel);
    EXPECT_EQ(0u, rgb565.alphaMask);
    EXPECT_EQ(0xF800u, rgb565.redMask);
    EXPECT_EQ(11u, rgb565.redShift);
    EXPECT_EQ(6u, rgb565.greenBits);
    EXPECT_EQ(0x001Fu, rgb565.blueMask);

    // In the half and float records the shift is a channel index rather than a bit count: alpha is
    // channel 3 here, with mask 1 << 3 = 8, and channel 0 in ARGBFloat.
    const TextureFormatInfo& rgbaHalf = GetTextureFormatInfo(kTexFormatRGBAHalf);
    EXPECT_EQ(65536u, rgbaHalf.kind);
    EXPECT_EQ(8u, rgbaHalf.bytesPerPixel);
    EXPECT_EQ(3u, rgbaHalf.alphaShift);
    EXPECT_EQ(8u, rgbaHalf.alphaMask);

    const TextureFormatInfo& argbFloat = GetTextureFormatInfo(kTexFormatARGBFloat);
    EXPECT_EQ(256u, argbFloat.kind);
    EXPECT_EQ(0u, argbFloat.alphaShift);
    EXPECT_EQ(3u, argbFloat.blueShift);

    // Masks apply to the pixel read as a 32-bit number, with alpha in its lowest byte and red in
    // its highest.
    const TextureFormatInfo& abgr = GetTextureFormatInfo(kTexFormatABGR32);
    EXPECT_EQ(0xFFu, abgr.alphaMask);
    EXPECT_EQ(0xFF000000u, abgr.redMask);
    EXPECT_EQ(0xFF00u, abgr.blueMask);

    EXPECT_EQ(0x000Fu, GetTextureFormatInfo(kTexFormatRGBA4444).alphaMask);
    EXPECT_EQ(0xFF0000u, GetTextureFormatInfo(kTexFormatBGR24).redMask);
    // The OR folds two checks into one, as it is 0 exactly when both fields are.
    for (int f = 0; f <= 23; ++f)
        EXPECT_EQ(0u, GetTextureFormatInfo(F(f)).luminanceMask | GetTextureFormatInfo(F(f)).luminanceBits) << f;
}

TEST(TextureFormatTests, ImageSizesPerFamily)
{
    // DXT rounds up to whole blocks: 5x5 in format 10 is 2 * 2 blocks * 8 bytes = 32. ETC format
    // 34 instead raises each side to at least 4 and counts 4 bits per pixel, rounding up: 7x3
    // becomes 7x4, or 14 bytes, and 5x5 gives 12.5, so 13. Crunched formats give 0, as their size
    // does not follow from the dimensions.
    const struct { int width; int height; int format; int bytes; } cases[] = {
        {1, 1, 10, 8}, {1, 1, 12, 16}, {5, 5, 10, 32}, {1, 1, 30, 32}, {1, 1, 32, 32}, {1, 1, 34, 8},
        {5, 5, 34, 13}, {7, 3, 34, 14}, {2, 2, 43, 16}, {1, 1, 59, 16}, {13, 13, 53, 64}, {11, 25, 52, 96},
        {64, 64, 28, 0}, {3, 3, 29, 0}, {4, 4, 21, 32}, {4, 4, 22, 0}, {4, 4, 60, 0}, {3, 2, 3, 18},
        {8, 8, 36, 64}, {8, 8, 35, 32}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, CalculateImageSize(c.width, c.height, F(c.format)))
            << c.width << "x" << c.height << " format " << c.format;
    // Three-byte formats are counted as 4 bytes per pixel, 64 bytes instead of 48; DXT3 keeps its
    // real size.
    EXPECT_EQ(4 * 4 * 4, CalculateImageSizeForTypicalGPU(4, 4, kTexFormatRGB24));
    EXPECT_EQ(4 * 4 * 4, CalculateImageSizeForTypicalGPU(4, 4, kTexFormatBGR24));
    EXPECT_EQ(16, CalculateImageSizeForTypicalGPU(4, 4, kTexFormatDXT3));
}

TEST(TextureFormatTests, MipChains)
{
    // The longest of the three sides decides: 300 halves through 150, 75, 37, 18, 9, 4 and 2 to 1,
    // which makes 9 levels. An empty image has none.
    const struct { int w, h, d, levels; } counts[] = {
        {256, 128, 1, 9}, {1, 1, 1, 1}, {0, 0, 0, 0}, {300, 1, 1, 9}, {4, 4, 3, 3}, {1, 1, 64, 7}};
    for (const auto& c : counts)
        EXPECT_EQ(c.levels, CalculateMipMapCount3D(c.w, c.h, c.d)) << c.w << "x" << c.h << "x" << c.d;

    // 64 + 16 + 4 bytes; the offset of a level is the sum of the levels before it.
    EXPECT_EQ(84, CalculateImageMipMapSize(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(0, CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(64, CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 1));
    EXPECT_EQ(80, CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 2));
    // A zero side gives 0 and not a partial sum.
    EXPECT_EQ(0, CalculateMipMapOffset(0, 4, kTexFormatRGBA32, 2));
    EXPECT_EQ(0, CalculateImageMipMapSize(4, 0, kTexFormatRGBA32));
    EXPECT_EQ(4, CalculateImageMipLevelSize(4, 4, kTexFormatRGBA32, 2));
    // Levels past the end of the chain stay at 1x1, so they still report one pixel of 4 bytes.
    EXPECT_EQ(4, CalculateImageMipLevelSize(4, 4, kTexFormatRGBA32, 7));
    // DXT1 8x8: 32 + 8 + 8 + 8 (the last levels stay one block).
    EXPECT_EQ(56, CalculateImageMipMapSize(8, 8, kTexFormatDXT1));
    // 32 bytes for level 0 and one 8-byte block for level 1.
    EXPECT_EQ(40, CalculateMipMapOffset(8, 8, kTexFormatDXT1, 2));
}

TEST(TextureFormatTests, SourceMipLevelForBlit)
{
    // Level 2 is 128 wide and still covers the 100 columns wanted; level 3 would have just 64.
    EXPECT_EQ(2, SourceMipLevelForBlit(512, 256, 100, 100));
    EXPECT_EQ(0, SourceMipLevelForBlit(64, 64, 128, 128));
    EXPECT_EQ(0, SourceMipLevelForBlit(1, 1, 1, 1));
    // The stronger reduction wins: the width shrinks by 8, so level 3 is chosen although the
    // height does not shrink at all.
    EXPECT_EQ(3, SourceMipLevelForBlit(64, 16, 8, 16));
}

TEST(TextureFormatTests, RenderTextureAndColorSpaceQueries)
{
    // One character per format number, so the position of a '1' is the format: depth holds for 1
    // and 3.
    std::string depth, halfs, floats;
    for (int f = 0; f <= 16; ++f)
    {
        depth += IsDepthRTFormat((RenderTextureFormat)f) ? '1' : '0';
        halfs += IsHalfRTFormat((RenderTextureFormat)f) ? '1' : '0';
        floats += IsFloatRTFormat((RenderTextureFormat)f) ? '1' : '0';
    }
    EXPECT_EQ("01010000000000000", depth);
    // The depth formats 1 and 3 count as half too, while half and float never overlap.
    EXPECT_EQ("01110000000001010", halfs);
    EXPECT_EQ("00000000000110100", floats);

    // The first argument matters for gamma alone here: 11 selects the Xenon curve and 5 plain
    // sRGB, while linear stays linear.
    EXPECT_EQ(kTexColorSpaceLinear, ColorSpaceToTextureColorSpace(11, kLinearColorSpace));
    EXPECT_EQ(kTexColorSpaceSRGBXenon, ColorSpaceToTextureColorSpace(11, kGammaColorSpace));
    EXPECT_EQ(kTexColorSpaceSRGB, ColorSpaceToTextureColorSpace(5, kGammaColorSpace));
    EXPECT_EQ(kLinearColorSpace, TextureColorSpaceToColorSpace(kTexColorSpaceLinear));
    // The Xenon curve folds back into plain gamma, so the way back loses that distinction.
    EXPECT_EQ(kGammaColorSpace, TextureColorSpaceToColorSpace(kTexColorSpaceSRGBXenon));
}

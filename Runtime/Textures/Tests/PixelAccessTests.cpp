/*
 * Checks reading and writing of single pixels, bilinear samples and rectangular blocks in raw
 * image memory, across plain, half, float and DXT formats. Expected values come from small
 * hand-made buffers, or from a full decompression that serves as the reference for partial DXT
 * reads. Refusals are part of the contract: a LogCapture counts the messages logged while it is in
 * scope, so each one is created just before the calls it should see, and its counts add up over
 * the scope. Several tests reuse one buffer, so the order of writes and reads within them matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/PixelAccess.h"

namespace
{
// The wrap modes are made from their numeric values. The cases below rely on 0 folding a
// coordinate back into the image and 1 holding it at the nearest edge.
const TextureWrapMode kRepeat = (TextureWrapMode)0;
const TextureWrapMode kClamp = (TextureWrapMode)1;

bool Same(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a == b;
}

// Builds a one-row ramp whose red byte is ten times the column, so a test can tell which column
// was read from red alone. Blue grows fastest and stays within a byte up to width 9 (8 * 30 =
// 240); a wider row would wrap in the cast.
std::vector<uint8_t> RGBA32Row(int width)
{
    std::vector<uint8_t> data(width * 4);
    for (int i = 0; i < width; ++i)
    {
        data[i * 4 + 0] = (uint8_t)(i * 10);
        data[i * 4 + 1] = (uint8_t)(i * 20);
        data[i * 4 + 2] = (uint8_t)(i * 30);
        data[i * 4 + 3] = 255;
    }
    return data;
}

/// A DXT1 image of pseudo-random blocks (every block valid).
std::vector<uint8_t> RandomDXT1(int width, int height, uint32_t seed)
{
    // DXT1 stores each 4x4 block in 8 bytes, so a 16x12 image is 4 * 3 blocks, or 96 bytes.
    std::vector<uint8_t> data(CalculateImageSize(width, height, kTexFormatDXT1));
    uint32_t state = seed;
    for (auto& b : data)
    {
        // A linear congruential step in unsigned arithmetic, where overflow wraps by definition,
        // so a seed gives the same image on every platform. The byte is taken from bits 16 to 23
        // because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        b = (uint8_t)(state >> 16);
    }
    return data;
}
} // namespace

TEST(PixelAccessTests, WrapModesOfCoordinateReads)
{
    const std::vector<uint8_t> row = RGBA32Row(4);
    // With width 4, repeat takes the coordinate modulo 4 with a non-negative result: -5 gives 3
    // and 6 gives 2. The plain C++ remainder of -5 would be -1, which is why negative multiples
    // and near-multiples are listed. Clamp turns -1 into 0 and 9 into 3.
    struct Case
    {
        int x;
        TextureWrapMode wrap;
        int column;
    } cases[] = {{-1, kRepeat, 3}, {-1, kClamp, 0}, {-4, kRepeat, 0}, {-5, kRepeat, 3}, {4, kRepeat, 0},
                 {9, kClamp, 3},   {2, kClamp, 2},  {6, kRepeat, 2}};
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = GetImagePixel<ColorRGBA32>(row.data(), 4, 1, kTexFormatRGBA32, c.wrap, c.x, 0);
        EXPECT_EQ(c.column * 10, got.r) << "x " << c.x << " wrap " << (int)c.wrap;
    }
}

TEST(PixelAccessTests, BilinearSamplesWithoutHalfTexelOffset)
{
    const std::vector<uint8_t> row = RGBA32Row(4);
    const ColorRGBAf at0 = GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, kClamp, 0.0f, 0.0f);
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 1), at0);
    // 0.125 times width 4 is position 0.5, halfway between columns 0 and 1, so red is (0 + 10) / 2
    // = 5 and blue is (0 + 30) / 2 = 15. With a half-texel offset the position would be 0 and the
    // sample plain black.
    const ColorRGBAf half = GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, kClamp, 0.5f / 4, 0.0f);
    EXPECT_FLOAT_EQ(5.0f / 255.0f, half.r);
    EXPECT_FLOAT_EQ(15.0f / 255.0f, half.b);
    // A coordinate of 1.0 lands on position 4, one past the last column. Repeat folds it to column
    // 0 with red 0, while clamp holds column 3 with red 30.
    const ColorRGBAf wrapped = GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, kRepeat, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, wrapped.r);
    const ColorRGBAf clamped = GetImagePixelBilinear(row.data(), 4, 1, kTexFormatRGBA32, kClamp, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(30.0f / 255.0f, clamped.r);
}

TEST(PixelAccessTests, FormatConversions)
{
    LogCapture log;
    // Sixteen bytes hold the widest pixel used here, four floats. Narrower writes leave the
    // remaining bytes from earlier steps in place, so each check looks only at the bytes its
    // format owns.
    uint8_t p[16] = {};

    WritePixel(p, ColorRGBAf(0.2f, 1.0f, 0.0f, 0.5f), kTexFormatARGB4444);
    uint16_t word;
    memcpy(&word, p, 2);
    // The nibbles run alpha, red, green, blue from the top: 0.5 * 15 = 7.5 rounds up to 8, 0.2 *
    // 15 = 3, then F and 0.
    EXPECT_EQ(0x83F0, word);
    const ColorRGBAf argb4444 = ReadPixel<ColorRGBAf>(p, kTexFormatARGB4444);
    EXPECT_EQ(ColorRGBAf(3 * (1.0f / 15.0f), 1.0f, 0.0f, 8 * (1.0f / 15.0f)), argb4444);
    // The 8-bit read scales a nibble by 17, so 3 becomes 51 and 8 becomes 136, and F reaches
    // exactly 255.
    EXPECT_TRUE(Same(ColorRGBA32(51, 255, 0, 136), ReadPixel<ColorRGBA32>(p, kTexFormatARGB4444)));

    WritePixel(p, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), kTexFormatARGB4444);
    memcpy(&word, p, 2);
    EXPECT_EQ(0xFF80, word);

    word = 0xFFFF;
    memcpy(p, &word, 2);
    EXPECT_TRUE(Same(ColorRGBA32(255, 255, 255, 255), ReadPixel<ColorRGBA32>(p, kTexFormatRGB565)));

    // A float channel read into bytes is clamped first: 2.0 gives 255 and -1.0 gives 0. Channels
    // the format lacks read as full, which is why green, blue and alpha are 255 in both cases.
    float f = 2.0f;
    memcpy(p, &f, 4);
    EXPECT_TRUE(Same(ColorRGBA32(255, 255, 255, 255), ReadPixel<ColorRGBA32>(p, kTexFormatRFloat)));
    f = -1.0f;
    memcpy(p, &f, 4);
    EXPECT_TRUE(Same(ColorRGBA32(0, 255, 255, 255), ReadPixel<ColorRGBA32>(p, kTexFormatRFloat)));

    WritePixel(p, ColorRGBA32(255, 0, 0, 255), kTexFormatRHalf);
    memcpy(&word, p, 2);
    // 0x3C00 is 1.0 as a half float: sign 0, biased exponent 15, mantissa 0.
    EXPECT_EQ(0x3C00, word);

    // Alpha8 supplies only alpha, and the colour channels come back white rather than black.
    p[0] = 77;
    EXPECT_TRUE(Same(ColorRGBA32(255, 255, 255, 77), ReadPixel<ColorRGBA32>(p, kTexFormatAlpha8)));

    WritePixel(p, ColorRGBA32(1, 2, 3, 4), kTexFormatARGB32);
    EXPECT_EQ(4, p[0]);
    EXPECT_TRUE(Same(ColorRGBA32(1, 2, 3, 4), ReadPixel<ColorRGBA32>(p, kTexFormatARGB32)));
    WritePixel(p, ColorRGBA32(1, 2, 3, 4), kTexFormatBGRA32);
    EXPECT_TRUE(Same(ColorRGBA32(1, 2, 3, 4), ReadPixel<ColorRGBA32>(p, kTexFormatBGRA32)));
    // These values are sums of a few powers of two, so a half float stores them exactly and
    // equality can be tested without a tolerance.
    WritePixel(p, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), kTexFormatRGBAHalf);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), ReadPixel<ColorRGBAf>(p, kTexFormatRGBAHalf));
    // Alpha 2.0 survives the round trip, so the float path does not clamp to the 0 to 1 range.
    WritePixel(p, ColorRGBAf(0.25f, 0.5f, 0.75f, 2.0f), kTexFormatARGBFloat);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 2.0f), ReadPixel<ColorRGBAf>(p, kTexFormatARGBFloat));
    // This count has to come before the deliberate refusals below, since the capture keeps adding
    // up.
    EXPECT_EQ(0, log.Count("Unsupported"));

    // ABGR32 is written by both writers, read by neither.
    WritePixel(p, ColorRGBA32(1, 2, 3, 4), kTexFormatABGR32);
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 2, 1}), std::vector<uint8_t>(p, p + 4));
    // Red lands in the last byte, which confirms the alpha, blue, green, red order for the float
    // writer too.
    WritePixel(p, ColorRGBAf(1, 0, 0, 0), kTexFormatABGR32);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 255}), std::vector<uint8_t>(p, p + 4));
    EXPECT_EQ(0, log.Count("Unsupported"));
    // The nines are a marker: a refused read must leave its output argument as the caller set it.
    ColorRGBA32 untouched(9, 9, 9, 9);
    ReadPixelImpl(p, kTexFormatABGR32, untouched);
    EXPECT_TRUE(Same(ColorRGBA32(9, 9, 9, 9), untouched));
    EXPECT_EQ(1, log.Count(kUnsupportedGetPixelOpFormatMessage));
    // The byte-colour writer refuses ARGBFloat, although the float-colour writer accepted the same
    // format earlier. Support depends on the colour type as well as the format.
    WritePixel(p, ColorRGBA32(1, 2, 3, 4), kTexFormatARGBFloat);
    EXPECT_EQ(1, log.Count(kUnsupportedSetPixelOpFormatMessage));
    EXPECT_TRUE(log.AllModesAre(1));
}

TEST(PixelAccessTests, DXTReads)
{
    // c0 = 0x0000 <= c1 = 0xFFFF: index 3 is transparent black.
    uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // All index bits are set, so texel 1, 2 uses index 3 like its fifteen neighbours.
    const ColorRGBA32 c = GetImagePixel<ColorRGBA32>(block, 4, 4, kTexFormatDXT1, kRepeat, 1, 2);
    EXPECT_TRUE(Same(ColorRGBA32(0, 0, 0, 0), c));

    const int w = 16, h = 12;
    const std::vector<uint8_t> dxt = RandomDXT1(w, h, 7);
    std::vector<uint32_t> whole(w * h);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, w, h, (const unsigned int*)dxt.data(), w, h,
                                              whole.data()));
    // The rectangle covers columns 5 to 11 and rows 3 to 8. It starts inside a block, and takes
    // one row from the first block row, all four from the second and one from the third, so
    // partial blocks on several sides are cut correctly or the comparison fails.
    const int x = 5, y = 3, bw = 7, bh = 6;
    std::vector<ColorRGBA32> region(bw * bh);
    ASSERT_TRUE(GetImagePixelBlock(dxt.data(), w, h, kTexFormatDXT1, x, y, bw, bh, region.data()));
    std::vector<ColorRGBAf> regionF(bw * bh);
    ASSERT_TRUE(GetImagePixelBlock(dxt.data(), w, h, kTexFormatDXT1, x, y, bw, bh, regionF.data()));
    for (int j = 0; j < bh; ++j)
    {
        for (int i = 0; i < bw; ++i)
        {
            // The full decompression is the reference. For i = j = 0 the index is 3 * 16 + 5 = 53,
            // and the block read and the single-pixel read must both agree with it.
            const ColorRGBA32 expected(whole[(y + j) * w + x + i]);
            ASSERT_TRUE(Same(expected, region[j * bw + i])) << i << "," << j;
            ASSERT_EQ(expected.g / 255.0f, regionF[j * bw + i].g);
            ASSERT_TRUE(Same(expected, GetImagePixel<ColorRGBA32>(dxt.data(), w, h, kTexFormatDXT1, kRepeat, x + i,
                                                                  y + j)));
        }
    }
    // The bilinear read inside the image samples one region.
    const ColorRGBAf bilinear = GetImagePixelBilinear(dxt.data(), w, h, kTexFormatDXT1, kRepeat, 5.0f / w, 3.0f / h);
    // The coordinates scale back to exactly 5 and 3, with no fraction, so only texel 53 has any
    // weight.
    EXPECT_FLOAT_EQ(ColorRGBA32(whole[3 * w + 5]).r / 255.0f, bilinear.r);

    // Reads of formats without pixel access return opaque white instead of failing, and each of
    // the three calls logs one message.
    LogCapture log;
    const uint8_t junk[64] = {};
    EXPECT_TRUE(Same(ColorRGBA32(255, 255, 255, 255),
                     GetImagePixel<ColorRGBA32>(junk, 4, 4, kTexFormatDXT1Crunched, kRepeat, 0, 0)));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetImagePixel<ColorRGBAf>(junk, 4, 4, kTexFormatETC_RGB4, kRepeat, 0, 0));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), GetImagePixelBilinear(junk, 4, 4, kTexFormatETC_RGB4, kRepeat, 0, 0));
    EXPECT_EQ(3, log.Count(kUnsupportedGetPixelOpFormatMessage));
}

TEST(PixelAccessTests, BlockChecksAndFormats)
{
    // Room for an 8x8 image at 16 bytes per pixel. It starts as zeros so that any write by a
    // refused call shows up below.
    std::vector<uint8_t> data(8 * 8 * 16, 0);
    std::vector<ColorRGBAf> colors(64, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    {
        LogCapture log;
        // Both axes are out of range here, yet only the vertical overflow is logged: the first
        // failed check ends the call.
        EXPECT_FALSE(GetImagePixelBlock(data.data(), 8, 8, kTexFormatRGBA32, -2, 5, 1, 4, colors.data()));
        EXPECT_EQ(1, log.Count("Texture rectangle is out of bounds (5 + 4 > 8)"));
        EXPECT_EQ(0, log.Count("(-2 < 0)"));
        EXPECT_FALSE(GetImagePixelBlock(data.data(), 8, 8, kTexFormatRGBA32, -1, 0, 1, 1, colors.data()));
        EXPECT_EQ(1, log.Count("Texture rectangle is out of bounds (-1 < 0)"));
        EXPECT_FALSE(GetImagePixelBlock(data.data(), 4, 8, kTexFormatRGBA32, 3, 0, 2, 1, colors.data()));
        EXPECT_EQ(1, log.Count("Texture rectangle is out of bounds (3 + 2 > 4)"));
        EXPECT_FALSE(GetImagePixelBlock(data.data(), 8, 8, kTexFormatRGBA32, 0, 0, 0, 1, colors.data()));
        EXPECT_EQ(1, log.Count("Width and height must be positive"));
        EXPECT_TRUE(log.AllModesAre(1));
    }
    {
        LogCapture log;
        // RFloat and RGHalf can be read pixel by pixel in this file, but the block read supports a
        // narrower set of formats.
        for (TextureFormat f : {kTexFormatRGHalf, kTexFormatRFloat, kTexFormatBGR24, kTexFormatABGR32})
            EXPECT_FALSE(GetImagePixelBlock(data.data(), 8, 8, f, 0, 0, 2, 2, colors.data()));
        EXPECT_EQ(4, log.Count(kUnsupportedGetPixelOpFormatMessage));
        // BGRA32 and ARGBFloat are likewise accepted by WritePixel and refused by the block write.
        for (TextureFormat f : {kTexFormatBGRA32, kTexFormatARGBFloat, kTexFormatDXT5})
            EXPECT_FALSE(SetImagePixelBlock(data.data(), 8, 8, f, 0, 0, 2, 2, 4, colors.data()));
        EXPECT_EQ(3, log.Count(kUnsupportedSetPixelOpFormatMessage));
        // The argument before the colours is the array length. A 2x2 block needs 4, so 3 is
        // refused before anything is written.
        EXPECT_FALSE(SetImagePixelBlock(data.data(), 8, 8, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors.data()));
        EXPECT_EQ(1, log.Count("Array size must be at least width*height"));
        EXPECT_FALSE(SetImagePixelBlock(data.data(), 8, 8, kTexFormatRGBA32, 7, 0, 2, 2, 4, colors.data()));
        EXPECT_EQ(1, log.Count("Texture rectangle is out of bounds"));
        for (uint8_t b : data)
            ASSERT_EQ(0, b);
    }
    // Round trips of every block-writable format that can also be read back.
    const TextureFormat roundTrip[] = {kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatRGBA32,
                                       kTexFormatARGB32, kTexFormatRGB565,   kTexFormatRGBAHalf,
                                       kTexFormatRGBAFloat};
    // The channels follow different ramps, so swapped channels would be noticed: entry 2 is 0.4,
    // 0.6, 0.5, 0.2.
    std::vector<ColorRGBAf> source(6);
    for (int i = 0; i < 6; ++i)
        source[i] = ColorRGBAf(i / 5.0f, 1.0f - i / 5.0f, 0.5f, i / 10.0f);
    for (TextureFormat f : roundTrip)
    {
        std::fill(data.begin(), data.end(), 0);
        ASSERT_TRUE(SetImagePixelBlock(data.data(), 8, 8, f, 2, 3, 3, 2, 6, source.data())) << f;
        std::vector<ColorRGBAf> back(6);
        ASSERT_TRUE(GetImagePixelBlock(data.data(), 8, 8, f, 2, 3, 3, 2, back.data()));
        for (int i = 0; i < 6; ++i)
        {
            // Colours run row by row through the 3x2 block at 2, 3, so entry 4 belongs to pixel 3,
            // 4.
            const ColorRGBAf one = GetImagePixel<ColorRGBAf>(data.data(), 8, 8, f, kRepeat, 2 + i % 3, 3 + i / 3);
            EXPECT_EQ(one, back[i]) << f << " " << i;
            // The tolerance covers RGB565, where five bits of red can be off by half a step, 1 /
            // 62 or about 0.016. Alpha8 has no red and reads as 1.
            EXPECT_NEAR(f == kTexFormatAlpha8 ? 1.0f : source[i].r, back[i].r, 0.02f) << f;
            EXPECT_NEAR(f == kTexFormatRGB24 || f == kTexFormatRGB565 ? 1.0f : source[i].a, back[i].a, 0.01f) << f;
        }
        // Pixel 0, 0 lies outside the block and must still be zero bytes. Those decode to
        // transparent black only in the four-channel formats; the others fill their absent
        // channels with 1.
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 0) == ReadPixel<ColorRGBA32>(data.data(), f),
                  f == kTexFormatRGBA32 || f == kTexFormatARGB32 || f == kTexFormatRGBAHalf || f == kTexFormatRGBAFloat);
    }
    std::vector<uint8_t> halves(8 * 8 * 4, 0);
    // RGHalf can be block-written but not block-read, so it is checked with ReadPixel. The last
    // source colour is 1, 0, 0.5, 0.5; blue and alpha are not stored and read back as 1.
    ASSERT_TRUE(SetImagePixelBlock(halves.data(), 8, 8, kTexFormatRGHalf, 0, 0, 1, 1, 1, source.data() + 5));
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), ReadPixel<ColorRGBAf>(halves.data(), kTexFormatRGHalf));
}

TEST(PixelAccessTests, SetImagePixelUsesRowBytesAndWrap)
{
    Image image(4, 2, kTexFormatRGB24);
    memset(image.GetImageData(), 0, image.GetRowBytes() * 2);
    SetImagePixel(image, -1, 1, kRepeat, ColorRGBAf(1, 0.5f, 0, 1));
    // Column -1 repeats to column 3, which starts at byte 3 * 3 = 9 in a three-byte format. The
    // next byte is green, where 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(255, image.GetRowPtr(1)[9]);
    EXPECT_EQ(128, image.GetRowPtr(1)[10]);
    // Clamping moves 10 to column 3 and -3 to row 0, so green is byte 10 of the first row.
    SetImagePixel(image, 10, -3, kClamp, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(255, image.GetRowPtr(0)[10]);
}

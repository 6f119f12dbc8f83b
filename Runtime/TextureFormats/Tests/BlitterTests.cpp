/*
 * Pins the exact results of the blitter for format conversion, copying, nearest and bilinear
 * scaling, clearing and flipping, on images small enough to work out by hand. Integer results are
 * compared byte for byte, so a change of rounding shows at once. Where a blit should be refused,
 * the destination is filled beforehand and must come out unchanged, and for float formats the
 * logged message is counted too. Scaling with conversion is checked against the same work done in
 * separate steps, so it relies on the plain conversions being right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/TextureFormats/Half.h"
#include "Runtime/TextureFormats/Tests/TextureTestSupport.h"

using namespace texturetests;
typedef std::vector<uint8_t> BlitBytes_t;

namespace
{
// These texts are matched against the log in FloatScalingPaths, so they have to follow the wording
// of the blitter.
const char kOnlyRGBA[] = "Bilinear floating-point blitter is only supported for RGBA float formats";
const char kDifferent[] = "Bilinear floating-point blitter is not supported for different pixel formats";

// Converts one pixel with the blitter's copy path.
BlitBytes_t ConvertPixel(TextureFormat from, std::initializer_list<uint8_t> bytes, TextureFormat to)
{
    Image source(1, 1, from);
    Fill(source, bytes);
    Image dest(1, 1, to);
    // The marker makes a conversion that writes nothing visible: the result would be 0xAB bytes
    // instead of the expected pixel.
    memset(dest.GetImageData(), 0xAB, dest.GetRowBytes());
    dest.BlitImage(source, ImageReference::kBlitCopy);
    return Bytes(dest);
}

// Runs a row converter of the integer table on one pixel (for the grey format).
BlitBytes_t RemapRow(int from, const BlitBytes_t& bytes, int to, size_t destBytes)
{
    // Calls the row converters directly, without an Image. The formats come in as int and are cast
    // because the grey format is a constant of prcore.
    prcore::BlitterRemapAny blitter;
    prcore::CreateRemapAnyBlitter((TextureFormat)from, (TextureFormat)to, blitter);
    EXPECT_TRUE(blitter.IsValid());
    // Four bytes more than the result, cut off at the end, keep a write just behind the pixel
    // inside the vector.
    BlitBytes_t out(destBytes + 4, 0);
    prcore::InnerInfo info = {};
    info.dest = out.data();
    info.src = bytes.data();
    info.count = 1;
    if (!blitter.twoStage)
        blitter.first(info);
    else
    {
        // A two-stage converter goes through an intermediate pixel: the first stage writes temp
        // and the second reads it, so info is pointed anew between the calls.
        uint8_t temp[8];
        info.dest = temp;
        blitter.first(info);
        info.src = temp;
        info.dest = out.data();
        blitter.second(info);
    }
    out.resize(destBytes);
    return out;
}
}

TEST(BlitterTests, IntegerConversionVectors)
{
    // Packed 16-bit pixels are listed low byte first. RGB24 {255, 128, 1} becomes 5-6-5 by
    // dropping low bits: 31, 32 and 0 give 0xF800 + 0x0400 = 0xFC00, stored as {0x00, 0xFC}.
    // Widening repeats the bits instead, so the nibble 8 becomes 0x88. A source without alpha
    // yields 255, and Alpha8 yields colours of 0.
    const struct
    {
        TextureFormat from;
        std::initializer_list<uint8_t> source;
        TextureFormat to;
        BlitBytes_t expected;
    } cases[] = {
        {kTexFormatRGB565, {0x00, 0xF8}, kTexFormatARGB32, {255, 255, 0, 0}},
        {kTexFormatRGB24, {255, 128, 1}, kTexFormatRGB565, {0x00, 0xFC}},
        {kTexFormatRGB24, {8, 255, 200}, kTexFormatRGB565, {0xF9, 0x0F}},
        {kTexFormatARGB4444, {0x00, 0x8F}, kTexFormatARGB32, {0x88, 0xFF, 0, 0}},
        {kTexFormatAlpha8, {77}, kTexFormatARGB32, {77, 0, 0, 0}},
        {kTexFormatARGB32, {77, 1, 2, 3}, kTexFormatAlpha8, {77}},
        {kTexFormatARGB32, {10, 20, 30, 40}, kTexFormatRGBA32, {20, 30, 40, 10}},
        {kTexFormatARGB32, {10, 20, 30, 40}, kTexFormatBGRA32, {40, 30, 20, 10}},
        {kTexFormatARGB32, {10, 20, 30, 40}, kTexFormatABGR32, {10, 40, 30, 20}},
        {kTexFormatARGB32, {10, 20, 30, 40}, kTexFormatBGR24, {40, 30, 20}},
        {kTexFormatBGR24, {1, 2, 3}, kTexFormatARGB32, {255, 3, 2, 1}},
        {kTexFormatRGB24, {0xFF, 0x00, 0xFF}, kTexFormatARGB4444, {0x0F, 0xFF}},
        {kTexFormatRGBA4444, {0x5A, 0x12}, kTexFormatARGB32, {0xAA, 0x11, 0x22, 0x55}},
        {kTexFormatARGB32, {0xAA, 0x11, 0x22, 0x55}, kTexFormatRGBA4444, {0x5A, 0x12}},
        // No direct converter: through ARGB32.
        {kTexFormatRGBA32, {255, 128, 1, 9}, kTexFormatRGB565, {0x00, 0xFC}},
        {kTexFormatAlpha8, {200}, kTexFormatRGBA32, {0, 0, 0, 200}},
        {kTexFormatRGB565, {0x1F, 0x00}, kTexFormatRGBA4444, {0xFF, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ConvertPixel(c.from, c.source, c.to)) << c.from << " -> " << c.to;
}

TEST(BlitterTests, DirectConvertersAndGreyRules)
{
    // Eleven formats make 121 ordered pairs, those of equal formats included, and exactly 37 of
    // them have a direct converter. Adding or removing one changes the count.
    const int formats[] = {prcore::kTexFormatI8, kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24,
                           kTexFormatARGB4444, kTexFormatARGB32, kTexFormatBGR24, kTexFormatABGR32,
                           kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatRGBA32};
    int direct = 0;
    for (int from : formats)
        for (int to : formats)
            direct += prcore::GetIntegerBlitter((TextureFormat)from, (TextureFormat)to, ImageReference::kBlitCopy) != nullptr;
    EXPECT_EQ(37, direct);

    prcore::BlitterRemapAny twoStage;
    prcore::CreateRemapAnyBlitter(kTexFormatRGBA32, kTexFormatRGB565, twoStage);
    EXPECT_TRUE(twoStage.twoStage);
    // The intermediate is one ARGB32 pixel, hence 4 bytes.
    EXPECT_EQ(4u, twoStage.tempBytes);

    // White comes out as 254, not 255, while black stays 0; a change of the grey weighting would
    // show here.
    EXPECT_EQ(BlitBytes_t{254}, RemapRow(kTexFormatRGB24, {255, 255, 255}, prcore::kTexFormatI8, 1));
    EXPECT_EQ(BlitBytes_t{0}, RemapRow(kTexFormatRGB24, {0, 0, 0}, prcore::kTexFormatI8, 1));
    EXPECT_EQ((BlitBytes_t{255, 100, 100, 100}), RemapRow(prcore::kTexFormatI8, {100}, kTexFormatARGB32, 4));
    // Grey 100 narrowed into 5-6-5: red 12, green 25, blue 12.
    EXPECT_EQ((BlitBytes_t{0x2C, 0x63}), RemapRow(prcore::kTexFormatI8, {100}, kTexFormatRGB565, 2));
    // Through ARGB32 on both sides: RGBA32 -> I8.
    EXPECT_EQ(BlitBytes_t{254}, RemapRow(kTexFormatRGBA32, {255, 255, 255, 7}, prcore::kTexFormatI8, 1));
}

TEST(BlitterTests, SameSizeCopyAndNearestScale)
{
    // Each byte holds its own index, so the results name their source: row y starts at 16y and
    // pixel x adds 4x. A copy into a smaller image does not scale but takes the top-left corner,
    // here bytes 0 to 7 and 16 to 23.
    Image source(4, 4, kTexFormatRGBA32);
    for (int i = 0; i < 64; ++i)
        source.GetImageData()[i] = (uint8_t)i;
    Image copy(2, 2, kTexFormatRGBA32);
    copy.BlitImage(source, ImageReference::kBlitCopy);
    EXPECT_EQ((BlitBytes_t{0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}), Bytes(copy));

    // Nearest scaling by half samples at floor((i + 0.5) * 2), which is 1 and 3. Pixel (1, 1)
    // therefore starts at byte 16 + 4 = 20.
    Image nearest(2, 2, kTexFormatRGBA32);
    nearest.BlitImage(source, ImageReference::kBlitScale);
    // Columns and rows 1 and 3.
    EXPECT_EQ((BlitBytes_t{20, 21, 22, 23, 28, 29, 30, 31, 52, 53, 54, 55, 60, 61, 62, 63}), Bytes(nearest));
}

TEST(BlitterTests, BilinearScaleVectors)
{
    Image source(4, 4, kTexFormatRGBA32);
    FillPattern(source, 3);
    Image half(2, 2, kTexFormatRGBA32);
    half.BlitImage(source, ImageReference::kBlitBilinearScale);
    // The expected value halves twice and rounds down each time, first along the row, then between
    // rows. That differs from one division by 4: for 0, 1 over 1, 2 the steps give 0 and 1, then
    // 0, while the sum 4 / 4 would give 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k)
            {
                auto at = [&](int sx, int sy) { return (int)source.GetRowPtr(sy)[sx * 4 + k]; };
                const int top = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) >> 1;
                const int bottom = (at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >> 1;
                EXPECT_EQ((top + bottom) >> 1, half.GetRowPtr(y)[x * 4 + k]) << x << "," << y << " channel " << k;
            }

    // When enlarging, the outer pixels land on the outer source pixels. The middle of three lies
    // at 0.5 between 0 and 255, and 127.5 is cut to 127.
    Image two(2, 1, kTexFormatAlpha8);
    Fill(two, {0, 255});
    Image three(3, 1, kTexFormatAlpha8);
    three.BlitImage(two, ImageReference::kBlitBilinearScale);
    EXPECT_EQ((BlitBytes_t{0, 127, 255}), Bytes(three));

    // Five pixels over three step by 2 / 4 = 0.5, so the samples lie at 0, 0.5, 1, 1.5 and 2. The
    // fourth is halfway between 100 and 255, 177.5, cut to 177.
    Image row(3, 1, kTexFormatAlpha8);
    Fill(row, {0, 100, 255});
    Image five(5, 1, kTexFormatAlpha8);
    five.BlitImage(row, ImageReference::kBlitBilinearScale);
    EXPECT_EQ((BlitBytes_t{0, 50, 100, 177, 255}), Bytes(five));
}

TEST(BlitterTests, ScalingWithConversionMatchesConvertThenScale)
{
    // RGB24 -> RGBA32 works in RGBA32 (source rows converted and cached);
    // RGBA32 -> RGB565 works in RGBA32 (output rows converted).
    const struct { TextureFormat from; TextureFormat to; TextureFormat working; ImageReference::BlitMode mode; int sw, sh, dw, dh; } cases[] = {
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGBA32, ImageReference::kBlitBilinearScale, 5, 9, 3, 4},
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGBA32, ImageReference::kBlitBilinearScale, 3, 4, 7, 11},
        {kTexFormatRGBA32, kTexFormatRGB565, kTexFormatRGBA32, ImageReference::kBlitBilinearScale, 6, 6, 4, 3},
        {kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGB565, ImageReference::kBlitBilinearScale, 8, 5, 3, 7},
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB24, ImageReference::kBlitScale, 8, 8, 3, 5},
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGBA32, ImageReference::kBlitScale, 3, 8, 5, 5},
    };
    for (const auto& c : cases)
    {
        Image source(c.sw, c.sh, c.from);
        // The seed depends on the sizes, so the cases do not all run on the same pattern.
        FillPattern(source, c.sw * 31 + c.dh);
        Image direct(c.dw, c.dh, c.to);
        direct.BlitImage(source, c.mode);

        // Builds the expected image in three separate steps: convert to the working format, scale
        // in it, convert to the target. Exact equality holds only if the direct blit rounds at the
        // same points; narrowing to RGB565 before scaling instead of after would give other bytes.
        Image workingSource(c.sw, c.sh, c.working);
        workingSource.BlitImage(source, ImageReference::kBlitCopy);
        Image workingScaled(c.dw, c.dh, c.working);
        workingScaled.BlitImage(workingSource, c.mode);
        Image expected(c.dw, c.dh, c.to);
        expected.BlitImage(workingScaled, ImageReference::kBlitCopy);
        EXPECT_EQ(Bytes(expected), Bytes(direct)) << c.from << " -> " << c.to << " mode " << c.mode;
    }
}

TEST(BlitterTests, FloatConversions)
{
    Image rfloat(3, 1, kTexFormatRFloat);
    // Floats are clamped to 0..1 and rounded to the nearest byte: 0.5 * 255 = 127.5 gives 128, -1
    // gives 0 and 2 gives 255. The channels RFloat lacks are filled with 1, hence 255 for alpha,
    // green and blue.
    StoreFloats(rfloat, {0.5f, -1.0f, 2.0f});
    Image argb(3, 1, kTexFormatARGB32);
    argb.BlitImage(rfloat, ImageReference::kBlitCopy);
    EXPECT_EQ((BlitBytes_t{255, 128, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255}), Bytes(argb));

    Image rgba(1, 1, kTexFormatRGBA32);
    // Bytes are divided by 255 and reordered to alpha first: 102 / 255 = 0.4 leads, then 1, 0 and
    // 51 / 255 = 0.2.
    Fill(rgba, {255, 0, 51, 102});
    Image asFloat(1, 1, kTexFormatARGBFloat);
    asFloat.BlitImage(rgba, ImageReference::kBlitCopy);
    EXPECT_FLOAT_EQ(0.4f, LoadFloat(asFloat, 0));
    EXPECT_FLOAT_EQ(1.0f, LoadFloat(asFloat, 1));
    EXPECT_FLOAT_EQ(0.0f, LoadFloat(asFloat, 2));
    EXPECT_FLOAT_EQ(0.2f, LoadFloat(asFloat, 3));

    Image floats(1, 1, kTexFormatRGBAFloat);
    // Between float formats nothing is clamped, so -3 survives as 0xC200. Blue and alpha have no
    // place in RGHalf and are dropped.
    StoreFloats(floats, {0.25f, -3.0f, 7.0f, 0.5f});
    Image rg(1, 1, kTexFormatRGHalf);
    rg.BlitImage(floats, ImageReference::kBlitCopy);
    uint16_t halves[2];
    memcpy(halves, rg.GetImageData(), 4);
    EXPECT_EQ(0x3400, halves[0]);
    EXPECT_EQ(0xC200, halves[1]);

    Image rhalf(1, 1, kTexFormatRHalf);
    // 0x3400 is 0.25 as a half; the three channels missing from the source read as 1.
    const uint16_t quarter = 0x3400;
    memcpy(rhalf.GetImageData(), &quarter, 2);
    Image wide(1, 1, kTexFormatRGBAFloat);
    wide.BlitImage(rhalf, ImageReference::kBlitCopy);
    EXPECT_EQ(0.25f, LoadFloat(wide, 0));
    EXPECT_EQ(1.0f, LoadFloat(wide, 1));
    EXPECT_EQ(1.0f, LoadFloat(wide, 2));
    EXPECT_EQ(1.0f, LoadFloat(wide, 3));
}

TEST(BlitterTests, HalfConversion)
{
    ASSERT_TRUE(half::_itWorks);
    // The edges of the half range: 65504 is the largest finite value, 65519 still rounds down to
    // it, and 65520, halfway to 65536, becomes infinity. 2^-14 is the smallest normal value
    // (0x0400) and 2^-24 the smallest of all (0x0001). Negative zero and tiny negatives give plain
    // 0, without the sign bit.
    const struct { float value; uint16_t bits; } cases[] = {
        {1.0f, 0x3C00}, {65519.0f, 0x7BFF}, {65520.0f, 0x7C00}, {-2.0f, 0xC000}, {1e-8f, 0}, {-1e-8f, 0},
        {-0.0f, 0}, {0.5f, 0x3800}, {1.0f / 3.0f, 0x3555}, {65504.0f, 0x7BFF}, {6.1035156e-05f, 0x0400},
        {5.9604645e-08f, 0x0001}, {INFINITY, 0x7C00}, {-INFINITY, 0xFC00}, {1e6f, 0x7C00}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bits, half::FromFloat(c.value)) << c.value;
    EXPECT_EQ(0x7E00, half::FromFloat(NAN) & 0x7E00);
    // A NaN whose payload sits below the kept mantissa bits stays a NaN.
    float smallPayloadNaN;
    // Only the lowest of the 23 mantissa bits is set. Keeping just the top 10 would leave 0, and
    // the result 0x7C00 would be infinity, so 0x7C01 is expected.
    const uint32_t nanBits = 0x7F800001;
    memcpy(&smallPayloadNaN, &nanBits, 4);
    EXPECT_EQ(0x7C01, half::FromFloat(smallPayloadNaN));
    EXPECT_TRUE(std::isnan(half::ToFloat(half::FromFloat(smallPayloadNaN))));
    EXPECT_EQ(std::ldexp(1.0f, -24), half::ToFloat(0x0001));
    EXPECT_EQ(65504.0f, half::ToFloat(0x7BFF));
    EXPECT_EQ(-2.0f, half::ToFloat(0xC000));
    EXPECT_TRUE(std::isinf(half::ToFloat(0x7C00)));
    EXPECT_TRUE(std::isinf(half::overflow()));
    // Every half survives the round trip through float.
    for (uint32_t h = 0; h < 65536; ++h)
    {
        // Leaves out the NaN patterns, where exponent bits are all set and the mantissa is not 0.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0)
            continue;
        // Negative zero cannot come back, since FromFloat turns it into 0.
        if (h == 0x8000)
            continue;
        // ASSERT ends the test at the first mismatch, so a broken conversion does not print
        // thousands of lines.
        ASSERT_EQ(h, half::FromFloat(half::ToFloat((uint16_t)h))) << std::hex << h;
    }
}

TEST(BlitterTests, ClearWithMasks)
{
    Image argb4444(2, 1, kTexFormatARGB4444);
    // The pixels are 0x1234 and 0x5678 with alpha in the top nibble. Alpha 128 narrows to 8, so
    // clearing alpha alone gives 0x8234 and 0x8678.
    Fill(argb4444, {0x34, 0x12, 0x78, 0x56});
    argb4444.ClearImage(ColorRGBA32(255, 0, 0, 128), ImageReference::kClearAlpha);
    EXPECT_EQ((BlitBytes_t{0x34, 0x82, 0x78, 0x86}), Bytes(argb4444));

    // Alpha8 has no colour channels, so a colour clear changes nothing, while a full clear writes
    // the alpha of 200 and ignores the 9s.
    Image alpha(3, 1, kTexFormatAlpha8);
    Fill(alpha, {1, 2, 3});
    alpha.ClearImage(ColorRGBA32(9, 9, 9, 200), ImageReference::kClearColor);
    EXPECT_EQ((BlitBytes_t{1, 2, 3}), Bytes(alpha));
    alpha.ClearImage(ColorRGBA32(9, 9, 9, 200), ImageReference::kClearAll);
    EXPECT_EQ((BlitBytes_t{200, 200, 200}), Bytes(alpha));

    Image rgb565(1, 1, kTexFormatRGB565);
    rgb565.ClearImage(ColorRGBA32(255, 0, 0, 0), ImageReference::kClearAll);
    EXPECT_EQ((BlitBytes_t{0x00, 0xF8}), Bytes(rgb565));

    Image rgb24(2, 1, kTexFormatRGB24);
    rgb24.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::kClearAll);
    EXPECT_EQ((BlitBytes_t{1, 2, 3, 1, 2, 3}), Bytes(rgb24));

    Image rgba(1, 1, kTexFormatRGBA32);
    // The alpha of 40 must outlast a clear of colour only.
    Fill(rgba, {10, 20, 30, 40});
    rgba.ClearImage(ColorRGBA32(1, 2, 3, 4), ImageReference::kClearColor);
    EXPECT_EQ((BlitBytes_t{1, 2, 3, 40}), Bytes(rgba));

    Image halfImage(1, 1, kTexFormatRGBAHalf);
    Fill(halfImage, {1, 2, 3, 4, 5, 6, 7, 8});
    // The capture has to exist before the clear. A float image is refused with one message, and
    // its bytes stay as they were.
    LogCapture log;
    halfImage.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAll);
    EXPECT_EQ(1, log.Count("Clearing float images not supported in player"));
    EXPECT_TRUE(log.AllModesAre(1));
    EXPECT_EQ((BlitBytes_t{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(halfImage));
}

TEST(BlitterTests, FlipAndOffsetCopy)
{
    // Rows are 2 * 3 = 6 bytes long. The outer rows change places and the middle one, bytes 6 to
    // 11, stays.
    Image three(2, 3, kTexFormatRGB24);
    for (int i = 0; i < 18; ++i)
        three.GetImageData()[i] = (uint8_t)i;
    three.FlipImageY();
    EXPECT_EQ((BlitBytes_t{12, 13, 14, 15, 16, 17, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5}), Bytes(three));

    // A single row is its own mirror image.
    Image one(2, 1, kTexFormatRGBAFloat);
    FillPattern(one, 1);
    const BlitBytes_t before = Bytes(one);
    one.FlipImageY();
    EXPECT_EQ(before, Bytes(one));

    Image source(4, 4, kTexFormatAlpha8);
    for (int i = 0; i < 16; ++i)
        source.GetImageData()[i] = (uint8_t)(100 + i);
    Image dest(8, 5, kTexFormatARGB32);
    memset(dest.GetImageData(), 0, 8 * 5 * 4);
    // With x = -2 the first two source columns fall off the left edge, and with y = 3 only two
    // rows fit above the bottom. Pixel (0, 3) therefore receives source pixel (2, 0), value 102,
    // in the first byte, where ARGB32 keeps alpha.
    dest.BlitImage(-2, 3, source);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* pixel = dest.GetRowPtr(y) + x * 4;
            const bool written = y >= 3 && x <= 1;
            const int expectedAlpha = written ? 100 + (y - 3) * 4 + (x + 2) : 0;
            EXPECT_EQ(expectedAlpha, pixel[0]) << x << "," << y;
        }
    // Entirely outside: nothing written.
    dest.BlitImage(8, 0, source);
    // The source is 4 rows high, so at y = -4 its last row would land on row -1, just outside.
    dest.BlitImage(0, -4, source);
    EXPECT_EQ(0, dest.GetRowPtr(0)[0]);
}

TEST(BlitterTests, FloatScalingPaths)
{
    // Filled with a pattern and copied aside, so that a refused blit can be shown to have written
    // nothing.
    Image halfSource(2, 2, kTexFormatRGBAHalf);
    FillPattern(halfSource, 5);
    Image halfDest(4, 4, kTexFormatRGBAHalf);
    FillPattern(halfDest, 6);
    const BlitBytes_t untouched = Bytes(halfDest);
    Image rhalfDest(4, 4, kTexFormatRHalf);
    FillPattern(rhalfDest, 7);
    const BlitBytes_t rhalfUntouched = Bytes(rhalfDest);
    Image floatSource(2, 2, kTexFormatRGBAFloat);
    StoreFloats(floatSource, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1});
    Image rfloatSource(2, 2, kTexFormatRFloat);
    StoreFloats(rfloatSource, {0, 1, 0, 1});
    Image rfloatDest(3, 3, kTexFormatRFloat);
    StoreFloats(rfloatDest, {9, 9, 9, 9, 9, 9, 9, 9, 9});

    // Of these pairs none is RGBA float on both sides: equal formats get the first message,
    // different ones the second.
    const struct { const ImageReference* from; ImageReference* to; const char* message; } refusals[] = {
        {&halfSource, &halfDest, kOnlyRGBA},
        {&halfSource, &rhalfDest, kDifferent},
        {&floatSource, &halfDest, kDifferent},
        {&rfloatSource, &rfloatDest, kOnlyRGBA},
        {&floatSource, &rfloatDest, kDifferent},
    };
    for (const auto& r : refusals)
    {
        // A new capture for each case, so the count of 1 belongs to that blit alone.
        LogCapture log;
        r.to->BlitImage(*r.from, ImageReference::kBlitBilinearScale);
        EXPECT_EQ(1, log.Count(r.message)) << r.from->GetFormat() << " -> " << r.to->GetFormat();
    }
    EXPECT_EQ(untouched, Bytes(halfDest));
    EXPECT_EQ(rhalfUntouched, Bytes(rhalfDest));
    EXPECT_EQ(9.0f, LoadFloat(rfloatDest, 4));

    // Half source into an integer destination is refused too.
    Image bytesDest(3, 3, kTexFormatRGBA32);
    memset(bytesDest.GetImageData(), 0x11, 36);
    {
        LogCapture log;
        bytesDest.BlitImage(halfSource, ImageReference::kBlitScale);
        EXPECT_EQ(1, log.Count(kOnlyRGBA));
    }
    EXPECT_EQ(0x11, bytesDest.GetImageData()[0]);

    // RGBAFloat into RGBA32 scales in float first, then converts: a 2x2 -> 3x2 upscale
    // puts the midpoint 0.5 (128) in the middle column.
    Image scaled(3, 2, kTexFormatRGBA32);
    scaled.BlitImage(floatSource, ImageReference::kBlitBilinearScale);
    // The middle tells the order of work: 0.5 scaled in float converts to 128, while scaling bytes
    // 0 and 255 would give 127.
    EXPECT_EQ((BlitBytes_t{0, 0, 0, 0, 128, 128, 128, 128, 255, 255, 255, 255}),
              BlitBytes_t(scaled.GetImageData(), scaled.GetImageData() + 12));

    // And an integer source into RGBAFloat converts first, then scales.
    Image bytes(2, 1, kTexFormatAlpha8);
    Fill(bytes, {0, 255});
    Image floatDest(3, 1, kTexFormatRGBAFloat);
    floatDest.BlitImage(bytes, ImageReference::kBlitBilinearScale);
    // Index 4 + 3 is the alpha of the second pixel. It is exactly 0.5 because the bytes became
    // floats before scaling; scaled as bytes it would be 127 / 255. The colours stay 0, as Alpha8
    // has none.
    EXPECT_FLOAT_EQ(0.5f, LoadFloat(floatDest, 4 + 3));
    EXPECT_FLOAT_EQ(0.0f, LoadFloat(floatDest, 4 + 0));
}

TEST(BlitterTests, Format21IsOnlyCopiedAndFlipped)
{
    // The format takes 2 bytes a pixel, so each row is 4 bytes, and copy and flip move them as
    // they are.
    Image a(2, 2, kTexFormatFormat21);
    Fill(a, {1, 2, 3, 4, 5, 6, 7, 8});
    Image b(2, 2, kTexFormatFormat21);
    b.BlitImage(a, ImageReference::kBlitCopy);
    EXPECT_EQ((BlitBytes_t{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(b));
    b.FlipImageY();
    EXPECT_EQ((BlitBytes_t{5, 6, 7, 8, 1, 2, 3, 4}), Bytes(b));

    // The calls below ask for scaling, clearing and conversion in both directions, none of which
    // may write: the 0xEE markers and the original bytes of a must be left.
    Image small(1, 1, kTexFormatFormat21);
    Fill(small, {0xEE, 0xEE});
    small.BlitImage(a, ImageReference::kBlitBilinearScale);
    small.ClearImage(ColorRGBA32(0, 0, 0, 0), ImageReference::kClearAll);
    Image rgba(2, 2, kTexFormatRGBA32);
    memset(rgba.GetImageData(), 0xEE, 16);
    rgba.BlitImage(a, ImageReference::kBlitCopy);
    a.BlitImage(rgba, ImageReference::kBlitCopy);
    EXPECT_EQ((BlitBytes_t{0xEE, 0xEE}), Bytes(small));
    EXPECT_EQ(BlitBytes_t(16, 0xEE), Bytes(rgba));
    EXPECT_EQ((BlitBytes_t{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(a));
}

TEST(BlitterTests, BilinearScalingReadsNothingBehindTheSource)
{
    // Views on memory of exactly their size (no spare pixel): upscaling puts the last
    // sample on the last column, where the scaler's right neighbour has weight 0.
    for (TextureFormat format : {kTexFormatAlpha8, kTexFormatRGB565, kTexFormatRGB24, kTexFormatRGBA32,
                                 kTexFormatARGB4444})
    {
        const int bpp = GetImageBytesPerPixel(format);
        // From the C library's heap, whose bounds the address sanitizer knows.
        const size_t size = (size_t)2 * 2 * bpp;
        std::unique_ptr<uint8_t, void (*)(void*)> memory((uint8_t*)malloc(size), &free);
        for (size_t i = 0; i < size; ++i)
            memory.get()[i] = (uint8_t)(i * 60 + 7);
        const BlitBytes_t exact(memory.get(), memory.get() + size);
        const ImageReference view(2, 2, 2 * bpp, format, memory.get());
        // The same pixels in an owned image, which has spare bytes behind them. If the scaler let
        // a byte behind the last pixel count, the two results could differ.
        Image padded(2, 2, 2 * bpp, format, exact.data());

        Image fromView(3, 3, format), fromImage(3, 3, format);
        fromView.BlitImage(view, ImageReference::kBlitBilinearScale);
        fromImage.BlitImage(padded, ImageReference::kBlitBilinearScale);
        EXPECT_EQ(Bytes(fromImage), Bytes(fromView)) << format;
        // The corners are the source's corners.
        EXPECT_EQ(BlitBytes_t(exact.end() - bpp, exact.end()),
                  BlitBytes_t(fromView.GetRowPtr(2) + 2 * bpp, fromView.GetRowPtr(2) + 3 * bpp)) << format;
    }
}

TEST(BlitterTests, FloatScalingReadsAndWritesImagesAtAnyByteAddress)
{
    // A face or slice stored after one whose size is no multiple of 4 starts
    // at any byte: the float scaler must not load floats through such a
    // pointer (undefined behaviour, refused by the sanitizers), and it gives
    // what an aligned copy gives.
    Image aligned(2, 2, kTexFormatRGBAFloat);
    StoreFloats(aligned, {0, 0.25f, 0.5f, 1, 1, 0.75f, 0.5f, 0, 2, 4, 6, 8, -1, -2, -3, -4});
    const size_t bytes = 2 * 2 * 16;
    // The extra bytes make room for the shift: the source starts 1 byte into its vector and the
    // destination 3, so neither lies on a multiple of 4.
    std::vector<uint8_t> sourceBlock(bytes + 1), destBlock(3 * 3 * 16 + 3);
    memcpy(sourceBlock.data() + 1, aligned.GetImageData(), bytes);
    const ImageReference source(2, 2, 2 * 16, kTexFormatRGBAFloat, sourceBlock.data() + 1);
    ImageReference dest(3, 3, 3 * 16, kTexFormatRGBAFloat, destBlock.data() + 3);
    dest.BlitImage(source, ImageReference::kBlitBilinearScale);
    // The reference result comes from the same pixels in owned images, without the shift, and has
    // to match byte for byte.
    Image expected(3, 3, kTexFormatRGBAFloat);
    expected.BlitImage(aligned, ImageReference::kBlitBilinearScale);
    EXPECT_EQ(BlitBytes_t(expected.GetImageData(), expected.GetImageData() + 3 * 3 * 16),
              BlitBytes_t(destBlock.data() + 3, destBlock.data() + 3 + 3 * 3 * 16));
}

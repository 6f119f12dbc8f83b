/*
 * Checks the pixel conversions on small images whose results can be worked out by hand, from the
 * split of rows into slices to premultiplied alpha and channel reordering. The float tests build a
 * FloatImage, pass its image to a conversion that works in place, and read the result back from
 * its pixels. The sRGB and RGBM image tests run on a fixture that makes sure a job queue exists
 * first. The byte tests use plain arrays and spell out the expected bytes, including calls that
 * must leave the data as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/ImageConversion.h"

namespace
{
// Expected split of height rows: count slices, where slice zero ends at firstEnd and each later
// slice holds rowsAfter rows. For 150 rows and 64 slices, 150 / 64 gives 2 rows for each of the 63
// later slices, so slice zero takes 150 - 126 = 24.
struct SliceCase
{
    int height;
    int count;
    int firstEnd;
    int rowsAfter;
};

/// A float image of height rows, 3 pixels wide, every pixel the same ARGB.
struct FloatImage
{
    FloatImage(int width, int height, float a, float r, float g, float b) : pixels((size_t)width * height * 4)
    {
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = a;
            pixels[i + 1] = r;
            pixels[i + 2] = g;
            pixels[i + 3] = b;
        }
        // A row is width * 16 bytes because a pixel is four floats of 4 bytes, with no padding
        // between rows.
        image = ImageReference(width, height, width * 16, kTexFormatARGBFloat, pixels.data());
    }
    std::vector<float> pixels;
    ImageReference image;
};

class ImageConversionJobs : public ::testing::Test
{
protected:
    // A queue that already exists is used as it is, and m_Created stays false so that TearDown
    // leaves it running for its owner.
    void SetUp() override
    {
        if (!JobQueueCreated())
        {
            CreateJobQueueWithWorkerCountForTests(2);
            m_Created = true;
        }
    }
    void TearDown() override
    {
        if (m_Created)
            DestroyJobQueue();
    }
    bool m_Created = false;
};
}

TEST(ImageConversionTests, SlicesCoverEveryRowOnceWithTheRemainderInSliceZero)
{
    const SliceCase cases[] = { { 100, 64, 37, 1 }, { 150, 64, 24, 2 }, { 200, 64, 11, 3 }, { 10, 10, 1, 1 },
                                { 64, 64, 1, 1 }, { 1, 1, 1, 1 } };
    for (const SliceCase& c : cases)
    {
        ImageSliceJobData slices[kMaxImageSlices];
        ASSERT_EQ(c.count, ComputeImageSlices(nullptr, c.height, slices)) << c.height;
        EXPECT_EQ(0, slices[0].startRow);
        EXPECT_EQ(c.firstEnd, slices[0].endRow) << c.height;
        for (int k = 1; k < c.count; ++k)
        {
            // Each slice must start where the one before ended. With the first start at 0 and the
            // last end at height, this rules out both gaps and overlaps.
            EXPECT_EQ(slices[k - 1].endRow, slices[k].startRow);
            EXPECT_EQ(c.rowsAfter, slices[k].endRow - slices[k].startRow);
        }
        EXPECT_EQ(c.height, slices[c.count - 1].endRow);
    }
    ImageSliceJobData none[kMaxImageSlices];
    EXPECT_EQ(0, ComputeImageSlices(nullptr, 0, none));
}

TEST(ImageConversionTests, TransferCurves)
{
    EXPECT_NEAR(0.214f, SRGBToLinearValue(0.5f), 0.001f);
    // 0.04045 still belongs to the linear segment of the curve, so the expected value is a plain
    // division by 12.92.
    EXPECT_FLOAT_EQ(0.04045f / 12.92f, SRGBToLinearValue(0.04045f));
    // Above 1 the expected curve is a pure power of 2.2, and its inverse below uses 0.45454547,
    // which is 1 / 2.2.
    EXPECT_FLOAT_EQ(powf(2.0f, 2.2f), SRGBToLinearValue(2.0f));
    EXPECT_EQ(1.0f, SRGBToLinearValue(1.0f));
    // Negative input clamps to 0 instead of reaching a power function, which would give NaN.
    EXPECT_EQ(0.0f, LinearToSRGBValue(-1.0f));
    EXPECT_NEAR(0.02584f, LinearToSRGBValue(0.002f), 1e-6f);
    EXPECT_EQ(1.0f, LinearToSRGBValue(1.0f));
    EXPECT_FLOAT_EQ(powf(2.0f, 0.45454547f), LinearToSRGBValue(2.0f));
}

TEST_F(ImageConversionJobs, SlicedConversionsConvertColoursOfEveryRowAndKeepAlpha)
{
    // 100 rows split into slices of unequal size: 37 rows in slice zero and one in each of the
    // rest. As all pixels start equal, a row that was skipped or converted twice shows up as a
    // different value in the loop below.
    FloatImage image(3, 100, 0.7f, 0.5f, 2.0f, 1.0f);
    SRGB_GammaToLinear(image.image);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
    {
        ASSERT_EQ(0.7f, image.pixels[i]) << i;
        ASSERT_EQ(SRGBToLinearValue(0.5f), image.pixels[i + 1]) << i;
        ASSERT_EQ(SRGBToLinearValue(2.0f), image.pixels[i + 2]) << i;
        ASSERT_EQ(1.0f, image.pixels[i + 3]) << i;
    }
    SRGB_LinearToGamma(image.image);
    EXPECT_NEAR(0.5f, image.pixels[1], 1e-5f);
    // size() - 2 is the green channel of the last pixel, which started at 2.0, so the round trip
    // is also checked above 1 and in the last row.
    EXPECT_NEAR(2.0f, image.pixels[image.pixels.size() - 2], 1e-4f);

    FloatImage empty(3, 0, 0.0f, 0.5f, 0.5f, 0.5f);
    SRGB_GammaToLinear(empty.image); // no rows: returns at once
}

TEST_F(ImageConversionJobs, RGBMOfGreyAndBlack)
{
    FloatImage grey(2, 5, 1.0f, 1.0f, 1.0f, 1.0f);
    ConvertImageToRGBM(grey.image);
    // Alpha holds the multiplier, the brightest channel over a range of 5: 1 / 5 = 0.2. Colour is
    // then divided by 0.2 * 5 = 1 and stays 1.
    EXPECT_FLOAT_EQ(0.2f, grey.pixels[0]);
    EXPECT_FLOAT_EQ(1.0f, grey.pixels[1]);
    EXPECT_FLOAT_EQ(1.0f, grey.pixels[3]);
    FloatImage black(1, 1, 1.0f, 0.0f, 0.0f, 0.0f);
    ConvertImageToRGBM(black.image);
    // The multiplier has a floor of 7 / 255, so black doesn't lead to a division by zero.
    EXPECT_FLOAT_EQ(7.0f / 255.0f, black.pixels[0]);
    EXPECT_EQ(0.0f, black.pixels[1]);
    FloatImage bright(1, 1, 1.0f, 100.0f, 0.0f, 0.0f);
    ConvertImageToRGBM(bright.image);
    // 100 / 5 = 20 is beyond the range, so multiplier and colour both saturate at 1.
    EXPECT_EQ(1.0f, bright.pixels[0]);
    EXPECT_EQ(1.0f, bright.pixels[1]);
}

TEST(ImageConversionTests, DoubleLDR)
{
    FloatImage image(1, 1, 1.0f, 0.5f, 3.0f, 1.0f);
    ConvertImageToDoubleLDR(image.image);
    // Colours are halved and clamped to 1: 0.5 becomes 0.25 and 3.0 becomes 1.5, then 1. Alpha is
    // overwritten with 0.
    EXPECT_EQ((std::vector<float>{ 0.0f, 0.25f, 1.0f, 0.5f }), image.pixels);
}

TEST(ImageConversionTests, DecodeRGBMGivesHalfTheValueWithOpaqueAlpha)
{
    // ARGB32 bytes: A R G B.
    uint8_t pixels[8] = { 255, 102, 0, 10, 51, 102, 51, 0 };
    DecodeRGBM(2, 1, pixels, 8, kTexFormatARGB32, kRGBMRange5);
    EXPECT_EQ(255, pixels[0]);
    EXPECT_EQ(255, pixels[1]);
    EXPECT_EQ(0, pixels[2]);
    EXPECT_EQ(25, pixels[3]); // 10 * 1275 / 510
    EXPECT_EQ(255, pixels[4]);
    EXPECT_EQ(51, pixels[5]); // 102 * 255 / 510
    // 51 * 255 / 510 is 25.5, so this expects the fraction to be dropped, not rounded up.
    EXPECT_EQ(25, pixels[6]);
}

TEST(ImageConversionTests, DecodeValues)
{
    struct Case
    {
        // The expected x in space 1 is the space 0 factor raised to 2.2: mode 2 goes from 5 to
        // 34.493244.
        int mode, space;
        Vector4f expected;
    };
    const Case cases[] = {
        { 2, 0, Vector4f(5.0f, 1.0f, 0.0f, 0.0f) },       { 2, 1, Vector4f(34.493244f, 2.2f, 0.0f, 0.0f) },
        { 5, 2, Vector4f(34.493244f, 2.2f, 0.0f, 0.0f) }, { 3, 0, Vector4f(1.0f, 0.01f, 0.0f, 0.0f) },
        { 1, 0, Vector4f(2.0f, 0.01f, 0.0f, 0.0f) },      { 7, 1, Vector4f(4.594794f, 0.01f, 0.0f, 0.0f) },
        { 4, 1, Vector4f(2.0f, 0.01f, -1.0f, 0.0f) },     { 0, 1, Vector4f(1.0f, 0.01f, 0.0f, 0.0f) },
    };
    for (const Case& c : cases)
    {
        const Vector4f v = GetTextureDecodeValues(c.mode, c.space);
        EXPECT_EQ(c.expected.x, v.x) << c.mode << " " << c.space;
        EXPECT_EQ(c.expected.y, v.y);
        EXPECT_EQ(c.expected.z, v.z);
        EXPECT_EQ(0.0f, v.w);
        // Intensity 1 gives the same values for every mode.
        const Vector4f w = GetTextureDecodeValuesWithIntensity(c.mode, c.space, 1.0f);
        EXPECT_FLOAT_EQ(v.x, w.x) << c.mode << " " << c.space;
        EXPECT_EQ(v.y, w.y);
        EXPECT_EQ(v.z, w.z);
    }
    // In space 0 intensity scales x directly, 5 * 2 = 10. In space 1 it goes through
    // SRGBToLinearValue before the multiplication.
    EXPECT_FLOAT_EQ(10.0f, GetTextureDecodeValuesWithIntensity(2, 0, 2.0f).x);
    EXPECT_FLOAT_EQ(SRGBToLinearValue(0.5f) * 34.493244f, GetTextureDecodeValuesWithIntensity(5, 1, 0.5f).x);
    EXPECT_FLOAT_EQ(SRGBToLinearValue(0.5f), GetTextureDecodeValuesWithIntensity(0, 1, 0.5f).x);
}

TEST(ImageConversionTests, PremultiplyBothFormatsAndRefusesOthers)
{
    uint8_t rgba[8] = { 200, 100, 50, 128, 255, 255, 255, 0 };
    ImageReference rgbaImage(2, 1, 8, kTexFormatRGBA32, rgba);
    Premultiply(rgbaImage);
    // 200 * 128 / 255 is 100.4 and is stored as 100. The second pixel has alpha 0, so its white
    // turns to black.
    EXPECT_EQ((std::vector<uint8_t>{ 100, 50, 25, 128, 0, 0, 0, 0 }), std::vector<uint8_t>(rgba, rgba + 8));
    uint8_t argb[4] = { 128, 200, 100, 50 };
    Premultiply(argb, kTexFormatARGB32, 1);
    EXPECT_EQ((std::vector<uint8_t>{ 128, 100, 50, 25 }), std::vector<uint8_t>(argb, argb + 4));
    Premultiply(nullptr, kTexFormatARGB32, 1);
    Premultiply(argb, kTexFormatARGB32, 0);

    uint8_t bgra[4] = { 200, 100, 50, 128 };
    ImageReference bgraImage(1, 1, 4, kTexFormatBGRA32, bgra);
    // The capture has to exist before the call so that it sees the message. The unsupported format
    // must log once and leave the bytes alone.
    LogCapture log;
    Premultiply(bgraImage);
    EXPECT_EQ(1, log.Count("Unsupported"));
    EXPECT_EQ((std::vector<uint8_t>{ 200, 100, 50, 128 }), std::vector<uint8_t>(bgra, bgra + 4));
}

TEST(ImageConversionTests, AlphaSettingAndRedIntoAlpha)
{
    const TextureFormat formats[] = { kTexFormatARGB32, kTexFormatRGBA32, kTexFormatBGRA32 };
    for (TextureFormat format : formats)
    {
        const TextureFormatInfo& info = GetTextureFormatInfo(format);
        // Building the pixel from the shifts of the format lets the same expectations serve three
        // byte orders.
        const uint32_t pixel = (10u << info.redShift) | (20u << info.greenShift) | (30u << info.blueShift) |
                               (40u << info.alphaShift);
        uint32_t words[2] = { pixel, pixel };
        // One pixel wide and two rows high with 4 bytes per row, so words[1] is the second row and
        // proves that the row step is applied. The next call treats the same memory as one row of
        // two pixels.
        SetAlphaChannel(1, 2, reinterpret_cast<uint8_t*>(words), 4, format, 99);
        EXPECT_EQ((pixel & ~info.alphaMask) | (99u << info.alphaShift), words[1]) << format;
        SetAlphaToRedChannel(2, 1, reinterpret_cast<uint8_t*>(words), 8, format);
        EXPECT_EQ((pixel & ~info.alphaMask) | (10u << info.alphaShift), words[0]) << format;
    }
}

TEST(ImageConversionTests, XenonGammaToSRGB)
{
    const int cases[][2] = { { 0, 0 }, { 32, 49 }, { 64, 70 }, { 128, 137 }, { 160, 165 }, { 255, 255 } };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], XenonToNormalSRGBTexture((uint32_t)c[0])) << c[0];
    uint8_t argb[4] = { 7, 32, 160, 255 };
    XenonToNormalSRGBTexture(1, 1, argb, 4, kTexFormatARGB32);
    // The first byte is alpha in ARGB32 and keeps its 7, while the colour bytes follow the table
    // above: 32 to 49 and 160 to 165.
    EXPECT_EQ((std::vector<uint8_t>{ 7, 49, 165, 255 }), std::vector<uint8_t>(argb, argb + 4));
}

TEST(ImageConversionTests, ConvertPixels)
{
    uint8_t rgba[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint8_t argb[8] = {};
    ConvertPixels(rgba, kTexFormatRGBA32, argb, kTexFormatARGB32, 2);
    EXPECT_EQ((std::vector<uint8_t>{ 4, 1, 2, 3, 8, 5, 6, 7 }), std::vector<uint8_t>(argb, argb + 8));
    uint8_t copy[8] = {};
    ConvertPixels(rgba, kTexFormatRGBA32, copy, kTexFormatRGBA32, 2);
    EXPECT_EQ(0, std::memcmp(rgba, copy, 8));
    ConvertPixels(rgba, kTexFormatRGBA32, rgba, kTexFormatRGBA32, 2); // same pointer: nothing
    // Three calls share this buffer: a DXT1 target, a null source and a count of zero. Each must
    // return without writing, so it has to be all zero at the end.
    uint8_t untouched[8] = {};
    ConvertPixels(rgba, kTexFormatRGBA32, untouched, kTexFormatDXT1, 2);
    ConvertPixels(nullptr, kTexFormatRGBA32, untouched, kTexFormatARGB32, 2);
    ConvertPixels(rgba, kTexFormatRGBA32, untouched, kTexFormatARGB32, 0);
    EXPECT_EQ((std::vector<uint8_t>(8, 0)), std::vector<uint8_t>(untouched, untouched + 8));
}

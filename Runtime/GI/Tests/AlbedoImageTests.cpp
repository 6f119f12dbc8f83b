/*
 * Feeds hand-sized texel arrays to the image steps that follow an albedo or emission render and
 * compares the results exactly. Averaging, dilation, channel reordering and boost are checked on
 * their own, then DilateAndDownsample and PostprocessEmissive run on a small Image. The expected
 * values are whole numbers after truncation, so a change from truncating to rounding breaks them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Math/Color.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
bool SameTexel(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

std::string TexelText(const ColorRGBA32& t)
{
    return std::to_string(t.r) + " " + std::to_string(t.g) + " " + std::to_string(t.b) + " " + std::to_string(t.a);
}
} // namespace

TEST(GIAlbedoImage, DownsampleAveragesEachChannelRoundingDown)
{
    ColorRGBA32 pixels[4] = { ColorRGBA32(200, 100, 4, 255), ColorRGBA32(100, 50, 2, 255), ColorRGBA32(0, 0, 0, 255), ColorRGBA32(1, 1, 1, 0) };
    Downsample(pixels, 2, 2, 2);
    // Red is (200 + 100 + 0 + 1) / 4 = 75.25, kept as 75, and alpha is 765 / 4 = 191.25, kept as
    // 191. The transparent texel counts like the others: its colour is in the sum and the divisor
    // stays 4.
    EXPECT_TRUE(SameTexel(ColorRGBA32(75, 37, 1, 191), pixels[0])) << TexelText(pixels[0]);
}

TEST(GIAlbedoImage, DilationKeepsToCharts)
{
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 153), none(0, 0, 0, 0);
    int32_t sameChart[3] = { 1, 1, 1 };
    int32_t otherLeft[3] = { 2, 1, 1 };
    ChartMask same, other, wrongSize;
    same.data = sameChart;
    same.width = 3;
    same.height = 1;
    other.data = otherLeft;
    other.width = 3;
    other.height = 1;
    wrongSize.data = otherLeft;
    wrongSize.width = 1;
    wrongSize.height = 3;
    const struct
    {
        const char* name;
        const ChartMask* mask;
        // Neighbours are weighted by alpha: red gives 255 * 255 / (255 + 153) = 159, blue 255 *
        // 153 / 408 = 95, and alpha is the plain mean 408 / 2 = 204. With the left texel in
        // another chart only blue contributes, so it arrives unchanged. A mask whose size differs
        // from the image acts like no mask.
        ColorRGBA32 middle;
    } cases[] = { { "no mask", nullptr, ColorRGBA32(159, 0, 95, 204) }, { "one chart", &same, ColorRGBA32(159, 0, 95, 204) },
                  { "the left texel in another chart", &other, blue }, { "a mask of another size", &wrongSize, ColorRGBA32(159, 0, 95, 204) } };
    for (const auto& c : cases)
    {
        ColorRGBA32 a[3] = { red, none, blue };
        ColorRGBA32 b[3] = { none, none, none };
        ColorRGBA32* source = a;
        ColorRGBA32* destination = b;
        Dilate(&source, &destination, 3, 1, 3, c.mask);
        // Dilate swaps the caller's two pointers, so the result must be read through source and
        // not through a.
        EXPECT_EQ(b, source) << "the result is behind the first pointer";
        EXPECT_TRUE(SameTexel(c.middle, source[1])) << c.name << ": " << TexelText(source[1]);
        EXPECT_TRUE(SameTexel(red, source[0])) << c.name;
        EXPECT_TRUE(SameTexel(blue, source[2])) << c.name;
    }
}

TEST(GIAlbedoImage, SwizzleBoostAndThePipeline)
{
    ColorRGBA32 texel(1, 2, 3, 4);
    Swizzle(&texel, 1, 1);
    EXPECT_TRUE(SameTexel(ColorRGBA32(2, 3, 4, 1), texel));

    ColorRGBA32 boosted[2] = { ColorRGBA32(64, 128, 255, 255), ColorRGBA32(64, 64, 64, 0) };
    BoostAlbedo(boosted, 2, 1, 2, 2.0f);
    // A boost of 2 acts as a square root on the 0..1 value: sqrt(64 / 255) * 255 = 127.7, cut to
    // 127. 255 maps to itself.
    EXPECT_TRUE(SameTexel(ColorRGBA32(127, 180, 255, 255), boosted[0])) << TexelText(boosted[0]);
    EXPECT_TRUE(SameTexel(ColorRGBA32(64, 64, 64, 0), boosted[1])) << "transparent texels are kept";

    // A 4 × 2 render with one opaque texel: one dilation spreads it, one
    // downsample halves the size.
    Image image(4, 2, kTexFormatRGBA32);
    memset(image.GetImageData(), 0, 4 * 2 * 4);
    reinterpret_cast<ColorRGBA32*>(image.GetImageData())[0] = ColorRGBA32(200, 100, 50, 255);
    // Filled with 9 so that a texel the call fails to write shows up.
    ColorRGBA32 out[2] = { ColorRGBA32(9, 9, 9, 9), ColorRGBA32(9, 9, 9, 9) };
    DilateAndDownsample(image, 1, 1, out, nullptr);
    // Full colour and alpha 255 need all four texels of the block filled, so the dilation also
    // reaches diagonally.
    EXPECT_TRUE(SameTexel(ColorRGBA32(200, 100, 50, 255), out[0])) << TexelText(out[0]);
    EXPECT_TRUE(SameTexel(ColorRGBA32(0, 0, 0, 0), out[1])) << "beyond the dilation: " << TexelText(out[1]);

    ColorRGBA32 copied[8];
    PostprocessEmissive(image, copied, 1, 1, false, nullptr);
    EXPECT_TRUE(SameTexel(ColorRGBA32(200, 100, 50, 255), copied[0]));
    EXPECT_EQ(0, copied[1].a) << "without postprocessing a plain copy";
}

/*
 * Checks the parsing of HTML colour text and the RGBM packing of colours brighter than 1 into four
 * bytes. The parsing tests go through TryParseHtmlColor with an output that starts as 1, 2, 3, 4,
 * so a call that writes nothing is noticed on success and on failure alike. The RGBM tests encode,
 * decode, chain the two, and decode one channel in place inside a packed pixel.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Math/ColorUtility.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

::testing::AssertionResult Parses(const char* text, const ColorRGBA32& expected)
{
    ColorRGBA32 color(1, 2, 3, 4);
    if (!TryParseHtmlColor(text, color))
        return ::testing::AssertionFailure() << text << " was refused";
    if (color != expected)
        return ::testing::AssertionFailure() << text << " gave " << (int)color.r << "," << (int)color.g << ","
                                             << (int)color.b << "," << (int)color.a;
    return ::testing::AssertionSuccess();
}
}

TEST(HtmlColor, HexadecimalForms)
{
    // Short forms double each digit: the last digit of #F008 becomes 0x88 = 136. Four digits are
    // r, g, b, a, so #FF00 is yellow with alpha 0, not a cut six-digit form.
    const struct
    {
        const char* text;
        ColorRGBA32 color;
    } cases[] = {
        { "#FF000080", ColorRGBA32(255, 0, 0, 128) },
        { "#f00", ColorRGBA32(255, 0, 0, 255) },
        { "#F008", ColorRGBA32(255, 0, 0, 136) },
        { "#FF00", ColorRGBA32(255, 255, 0, 0) },
        { "#12aBcD", ColorRGBA32(0x12, 0xAB, 0xCD, 255) },
        { "#0A1", ColorRGBA32(0x00, 0xAA, 0x11, 255) },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Parses(c.text, c.color));
}

TEST(HtmlColor, NamesIgnoreCaseAndGrayIsNotAName)
{
    // The names have their own values: darkblue is 0, 0, 160 here, while CSS has 0, 0, 139, so a
    // CSS table cannot replace them.
    EXPECT_TRUE(Parses("RED", ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Parses("Grey", ColorRGBA32(128, 128, 128, 255)));
    EXPECT_TRUE(Parses("magenta", ColorRGBA32(255, 0, 255, 255)));
    EXPECT_TRUE(Parses("lightBlue", ColorRGBA32(173, 216, 230, 255)));
    EXPECT_TRUE(Parses("darkblue", ColorRGBA32(0, 0, 160, 255)));
    EXPECT_TRUE(Parses("black", ColorRGBA32(0, 0, 0, 255)));
}

TEST(HtmlColor, FailuresLeaveOpaqueWhite)
{
    // Digit counts of 0, 1, 2, 5, 7 and 10 are refused, and spaces are not trimmed.
    const char* refused[] = { "#FF000", "#GG0000", "#FF0000FF00", "#", "#F", "#FF", "#FFFFFFF", "gray", "", "red ", " red", "#FF 000" };
    for (const char* text : refused)
    {
        ColorRGBA32 color(1, 2, 3, 4);
        EXPECT_FALSE(TryParseHtmlColor(text, color)) << text;
        EXPECT_EQ(kWhite, color) << text;
    }
    ColorRGBA32 color(1, 2, 3, 4);
    // The explicit lengths keep the zero byte inside the string. A parser that stopped there would
    // see a plain "red" and accept it; the second text has six characters after the #, so its
    // length alone would pass.
    EXPECT_FALSE(TryParseHtmlColor(std::string("red\0x", 5), color));
    EXPECT_FALSE(TryParseHtmlColor(std::string("#FF\0" "000", 7), color));
}

TEST(RGBM, EncodeSharesOneMultiplierAcrossTheChannels)
{
    // Channels are divided by the multiplier, so a zero multiplier would make black 0/0; its byte
    // is 6 instead.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 6), EncodeRGBM(ColorRGBAf(0, 0, 0, 1), 5));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), EncodeRGBM(ColorRGBAf(5, 5, 5, 1), 5));
    // m = ceil(0.5·255)/255 = 128/255; r = 0.5/m → 255·0.99609 + 0.5 → 254.
    EXPECT_EQ(ColorRGBA32(254, 127, 0, 128), EncodeRGBM(ColorRGBAf(2.5f, 1.25f, -1.0f, 0), 5));
    // Range 0: infinite channels over an infinite multiplier.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), EncodeRGBM(ColorRGBAf(1, 2, 3, 1), 0));
}

TEST(RGBM, DecodeScalesByTheMultiplier)
{
    const ColorRGBAf decoded = DecodeRGBM(ColorRGBA32(255, 255, 255, 255), 5);
    EXPECT_FLOAT_EQ(5.0f, decoded.r);
    EXPECT_FLOAT_EQ(5.0f, decoded.b);
    EXPECT_EQ(1.0f, decoded.a);

    // Round trip within the byte precision.
    const ColorRGBAf color(3.1f, 0.4f, 1.7f, 1.0f);
    // The largest channel gives the multiplier ceil(3.1/5·255) = 159, so one byte step is worth
    // 5·(159/255)/255, about 0.012, well inside the tolerance.
    const ColorRGBAf back = DecodeRGBM(EncodeRGBM(color, 5), 5);
    EXPECT_NEAR(color.r, back.r, 0.03f);
    EXPECT_NEAR(color.g, back.g, 0.03f);
    EXPECT_NEAR(color.b, back.b, 0.03f);
}

TEST(RGBM, ChannelOfAPackedPixelDecodesAtHalfScale)
{
    // Green (bits 8..15) = 200, multiplier alpha·range = 255·5: 200·1275/510 = 500 → 255.
    EXPECT_EQ(255u << 8, DecodeRGBMChannel(200u << 8 | 0xFF, 1275, 0xFF00, 8));
    // Blue 100 with multiplier 51·5: 100·255/510 = 50.
    EXPECT_EQ(50u << 16, DecodeRGBMChannel(100u << 16, 255, 0xFF0000, 16));
    // Shifting a 32-bit value by 40 is undefined in C++, so a shift past the pixel has to be
    // handled apart and give 0.
    EXPECT_EQ(0u, DecodeRGBMChannel(0xFFFFFFFF, 255, 0xFF, 40));
}

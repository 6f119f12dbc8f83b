/*
 * Checks the conversion of 32-bit floats to 16-bit halves, which rounds toward zero. The first
 * test converts through FloatToHalf and expects the shared converter to be initialized; the second
 * fills a converter of its own and reads the tables, which give a base value and a mantissa shift
 * for each float exponent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Math/FloatToHalfConverter.h"
#include "Runtime/Math/FloatExceptions.h"

TEST(FloatToHalf, ConvertsByTruncatingTheMantissa)
{
    // 65520 lies midway between 65504 and 65536, where rounding to nearest would give infinity;
    // truncation keeps the largest finite half, 0x7BFF.
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        { 65504.0f, 0x7BFF },
        { 1.0f, 0x3C00 },
        { -2.0f, 0xC000 },
        { 0.0f, 0x0000 },
        { -0.0f, 0x8000 },
        { 1e-8f, 0x0000 },
        { 1e10f, 0x7C00 },
        { 65520.0f, 0x7BFF },
        { 6.1035156e-05f, 0x0400 },  // the smallest normal half
        { 5.9604645e-08f, 0x0001 },  // the smallest half denormal, 2^-24
        { 3.0517578e-05f, 0x0200 },  // 2^-15, a denormal
        { 1.0009766f, 0x3C01 },
        { 1.0009765f, 0x3C00 },      // just below: truncated
        { std::numeric_limits<float>::infinity(), 0x7C00 },
        { -std::numeric_limits<float>::infinity(), 0xFC00 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;
    EXPECT_TRUE(g_FloatToHalf.IsInitialized());

    // A full exponent with an empty mantissa means infinity, so some mantissa bit has to survive.
    const uint16_t nan = FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF) << "NaN keeps its top mantissa bits";
}

TEST(FloatToHalf, TablesFollowTheExponentRanges)
{
    // The index is the biased exponent, 127 + e. Shift 24 drops the whole 23-bit mantissa, so
    // overflow at 2^16 becomes a clean infinity; entry 255 shifts by only 13, which lets NaN keep
    // its bits.
    FloatToHalfConverter converter;
    converter.InitializePrecomputeTables();
    EXPECT_EQ(0, converter.m_ExponentTable[127 - 25]);
    EXPECT_EQ(24, converter.m_MantissaShift[127 - 25]);
    EXPECT_EQ(1, converter.m_ExponentTable[127 - 24]);
    EXPECT_EQ(23, converter.m_MantissaShift[127 - 24]);
    EXPECT_EQ(512, converter.m_ExponentTable[127 - 15]);
    EXPECT_EQ(14, converter.m_MantissaShift[127 - 15]);
    EXPECT_EQ(1 << 10, converter.m_ExponentTable[127 - 14]);
    EXPECT_EQ(0x7C00, converter.m_ExponentTable[127 + 16]);
    EXPECT_EQ(24, converter.m_MantissaShift[127 + 16]);
    EXPECT_EQ(13, converter.m_MantissaShift[255]);
    EXPECT_EQ(1, converter.m_Initialized);
    InitFloatExceptions();
}

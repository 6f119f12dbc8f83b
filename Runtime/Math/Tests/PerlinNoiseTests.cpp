/*
 * Checks the two-dimensional noise function against exact values, its range and its answer to
 * inputs it cannot place on the lattice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/PerlinNoise.h"

TEST(PerlinNoise, KnownValuesSymmetryAndPeriod)
{
    struct Case
    {
        float x, y, expected;
    };
    // Whole coordinates give 0, negating one leaves these values unchanged, and 256.5 repeats 0.5,
    // a period of 256.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},     {0.5f, 0.5f, -0.25f},   {1.5f, 2.5f, 0.125f},
        {-1.5f, 2.5f, 0.125f},  {1.5f, -2.5f, 0.125f},  {256.5f, 0.5f, -0.25f},
        {0.5f, 256.5f, -0.25f}, {17.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PerlinNoise::Noise(c.x, c.y)) << c.x << ", " << c.y;
}

TEST(PerlinNoise, StaysInRangeAndHandlesHugeInputs)
{
    // The uneven steps sample many different fractions within the cells.
    for (float x = 0.0f; x < 20.0f; x += 0.37f)
        for (float y = 0.0f; y < 20.0f; y += 0.41f)
        {
            const float n = PerlinNoise::Noise(x, y);
            ASSERT_TRUE(n >= -1.0f && n <= 1.0f) << x << ", " << y;
        }
    EXPECT_EQ(0.0f, PerlinNoise::Noise(std::numeric_limits<float>::infinity(), 0.5f));
    EXPECT_EQ(0.0f, PerlinNoise::Noise(std::numeric_limits<float>::quiet_NaN(), 0.5f));
    // 3e9 is finite but exceeds the largest 32-bit signed integer, 2147483647, and returns 0 like
    // infinity and NaN.
    EXPECT_EQ(0.0f, PerlinNoise::Noise(3e9f, 0.5f));
}

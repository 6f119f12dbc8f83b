/*
 * Checks how lights are projected into spherical harmonics and how coefficient sets are added,
 * reduced and expanded. The second-order set holds 27 floats, nine each for red, green and blue in
 * that order; the first-order set holds 12, four per channel. Their linear terms are ordered
 * differently, so the tests fill coefficients with distinct numbers to expose a mix-up.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"

namespace
{
// Starts from known zeros, so the coefficients compared afterwards come from the added light
// alone.
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}
}

TEST(SphericalHarmonics, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    // Along z only the constant, the linear z term (index 2) and the z² term (index 6) survive.
    // Each product is basis value, light scale and normalisation constant; the first comes to
    // about 0.2353.
    const float expected[9] = {
        0.2820948f * 2.956793f * 0.28209478f, 0, 0.48860252f * 2.956793f * 0.32573497f, 0, 0, 0,
        0.9461747f * (1 - 0.33333334f) * 2.956793f * 0.07884789f, 0, 0,
    };
    for (int channel = 0; channel < 3; ++channel)
    {
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(expected[i], sh.sh[channel * 9 + i], 1e-6f) << channel << " " << i;
    }
}

TEST(SphericalHarmonics, DirectionalLightSignsAndChannels)
{
    SphericalHarmonicsL2 sh = Zero();
    const float s = 0.57735026f;
    sh.AddDirectionalLight(Vector3f(s, s, s), ColorRGBAf(1, 0, 2, 0.5f));
    const float c = 2.956793f;
    // With equal components s² is 1/3, so the terms at 6 and 8 cancel and the signs of the others
    // are what is tested: 1, 3, 5 and 7 are negative.
    const float basis[9] = { 0.2820948f, -0.48860252f * s, 0.48860252f * s, -0.48860252f * s, 1.0925485f * s * s,
        -1.0925485f * s * s, 0.9461747f * (s * s - 0.33333334f), -1.0925485f * s * s, 0.0f };
    for (int i = 0; i < 9; ++i)
    {
        // The expected weight leaves out the alpha of 0.5, which must not affect the result.
        const float weight = basis[i] * SphericalHarmonicsL2::kNormalizationConstants[i] * c;
        EXPECT_NEAR(weight, sh.GetPtr(SphericalHarmonics::kColorChannelRed)[i], 1e-6f) << i;
        EXPECT_EQ(0.0f, sh.GetPtr(SphericalHarmonics::kColorChannelGreen)[i]) << i;
        EXPECT_NEAR(2.0f * weight, sh.GetPtr(SphericalHarmonics::kColorChannelBlue)[i], 1e-6f) << i;
    }
}

TEST(SphericalHarmonics, AmbientLightAndChannelAddresses)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddAmbientLight(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.3f));
    for (int i = 0; i < 27; ++i)
    {
        // Ambient light goes unscaled into the constant term of each channel, at 0, 9 and 18.
        const float expected = i == 0 ? 0.5f : (i == 9 ? 0.25f : (i == 18 ? 1.0f : 0.0f));
        EXPECT_EQ(expected, sh.sh[i]) << i;
    }
    EXPECT_EQ(sh.sh + 18, sh.GetPtr(SphericalHarmonics::kColorChannelBlue));
    EXPECT_EQ(sh.sh + 9, sh.GetPtr(SphericalHarmonics::kColorChannelGreen));
    SphericalHarmonicsL1 l1;
    EXPECT_EQ(l1.sh + 8, l1.GetPtr(SphericalHarmonics::kColorChannelBlue));
}

TEST(SphericalHarmonics, ShrinkThenExpandDoublesTheLinearTerms)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = (float)(i + 1);
    SphericalHarmonicsL1 l1;
    l1.Shrink(sh);
    // Per channel: constant, x (L2 3), y (L2 1), z (L2 2).
    EXPECT_EQ(10.0f, l1.sh[4]);
    // Green starts at L2 index 9, so its x term is index 12, which holds 13.
    EXPECT_EQ(13.0f, l1.sh[5]);
    EXPECT_EQ(11.0f, l1.sh[6]);
    EXPECT_EQ(12.0f, l1.sh[7]);

    SphericalHarmonicsL2 back;
    back.Expand(l1);
    for (int c = 0; c < 3; ++c)
    {
        const float* original = sh.sh + 9 * c;
        const float* expanded = back.sh + 9 * c;
        EXPECT_EQ(original[0], expanded[0]);
        // Expansion restores the L2 order while doubling: the green x term 13 returns to index 12
        // as 26.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(2.0f * original[i], expanded[i]) << c << " " << i;
        for (int i = 4; i < 9; ++i)
            EXPECT_EQ(0.0f, expanded[i]) << c << " " << i;
    }
}

TEST(SphericalHarmonics, SumsAndWeightedSums)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = (float)i;
        b.sh[i] = 1.0f;
    }
    a += b;
    EXPECT_EQ(27.0f, a.sh[26]);
    a.AddWeighted(b, -2.0f);
    EXPECT_EQ(25.0f, a.sh[26]);
    // Each element must be read before it is overwritten: 25 + 1 * 25 = 50.
    a.AddWeighted(a, 1.0f);
    EXPECT_EQ(50.0f, a.sh[26]) << "a source overlapping the destination";

    SphericalHarmonicsL1 l1, other;
    for (int i = 0; i < 12; ++i)
    {
        l1.sh[i] = 1.0f;
        other.sh[i] = (float)i;
    }
    l1.AddWeighted(other, 0.5f);
    // 1 + 0.5 * 11 = 6.5.
    EXPECT_EQ(6.5f, l1.sh[11]);

    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.sh[4] = 3.0f;
    sh.AddWeighted(other, 2.0f);
    // Channel 0 of other: (0, 1, 2, 3) expands to (0, 4, 6, 2) and doubles again.
    EXPECT_EQ(0.0f, sh.sh[0]);
    EXPECT_EQ(8.0f, sh.sh[1]);
    EXPECT_EQ(12.0f, sh.sh[2]);
    EXPECT_EQ(4.0f, sh.sh[3]);
    // The first-order source has no quadratic terms, so the existing 3 survives.
    EXPECT_EQ(3.0f, sh.sh[4]);
    // The green constant, 4, is weighted but not doubled.
    EXPECT_EQ(2.0f * 4.0f, sh.sh[9]);
}

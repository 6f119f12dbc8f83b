/*
 * Checks the colour gradient: setting keys, evaluating, repairing key counts and building the
 * optimized form. Keys go in as float colours and times from 0 to 1 and are stored as bytes and
 * 16-bit times. Colour and alpha keys have separate counts and times but share the same eight
 * slots, the alpha byte of a slot belonging to the alpha key of that index. Many checks therefore
 * look at whether an operation on one kind leaves the other alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Math/Gradient.h"

namespace
{
const ColorRGBA32 kOpaqueWhite(255, 255, 255, 255);

// The alpha of 1 given here is not expected to reach the gradient, since colour keys leave the
// alpha bytes alone.
GradientNEW::ColorKey ColorKey(float r, float g, float b, float time)
{
    GradientNEW::ColorKey key;
    key.m_Color = ColorRGBAf(r, g, b, 1.0f);
    key.m_Time = time;
    return key;
}

GradientNEW::AlphaKey AlphaKey(float alpha, float time)
{
    GradientNEW::AlphaKey key;
    key.m_Alpha = alpha;
    key.m_Time = time;
    return key;
}

// White at 0 to black at 1, both opaque.
GradientNEW WhiteToBlack()
{
    GradientNEW gradient;
    const GradientNEW::ColorKey keys[] = { ColorKey(1, 1, 1, 0), ColorKey(0, 0, 0, 1) };
    gradient.SetColorKeys(keys, 2);
    return gradient;
}
}

TEST(Gradient, DefaultIsOpaqueWhiteFromZeroToOne)
{
    GradientNEW gradient;
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(2, gradient.GetNumAlphaKeys());
    EXPECT_EQ(kOpaqueWhite, gradient.GetKey(0));
    EXPECT_EQ(kOpaqueWhite, gradient.GetKey(1));
    // A slot past the two default keys reads as zero.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), gradient.GetKey(2));
    EXPECT_EQ(0, gradient.GetColorTime(0));
    EXPECT_EQ(65535, gradient.GetColorTime(1));
    EXPECT_EQ(65535, gradient.GetAlphaTime(1));
    EXPECT_EQ(kOpaqueWhite, gradient.EvaluateColorRGBA32(0.3f));
}

TEST(Gradient, SetColorKeysClampsRoundsAndSortsStably)
{
    GradientNEW gradient;
    // Given in reverse order of time, so sorting shows. Times round to the nearest: 0.25·65535 =
    // 16383.75 gives 16384 and 0.75·65535 = 49151.25 gives 49151. Colours clamp first, then round:
    // 0.5·255 = 127.5 gives 128.
    const GradientNEW::ColorKey keys[] = { ColorKey(1.5f, -0.5f, 0.5f, 0.75f), ColorKey(0, 0.2f, 1, 0.25f) };
    gradient.SetColorKeys(keys, 2);
    EXPECT_EQ(16384, gradient.GetColorTime(0));
    EXPECT_EQ(49151, gradient.GetColorTime(1));
    EXPECT_EQ(ColorRGBA32(0, 51, 255, 255), gradient.GetKey(0));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), gradient.GetKey(1)) << "the alpha bytes stay with their slots";

    // Ten keys: the first eight count, sorted; equal times keep their given order.
    std::vector<GradientNEW::ColorKey> many;
    const float times[] = { 0.9f, 0.5f, 0.1f, 0.5f, 0.3f, 0.0f, 1.0f, 0.7f, 0.05f, 0.02f };
    for (int i = 0; i < 10; ++i)
        many.push_back(ColorKey(i / 255.0f, 0, 0, times[i]));
    // The red byte holds the index a key was given at, so reading red gives the order. The keys at
    // 0.05 and 0.02 would sort near the front, but are dropped before sorting because they come
    // ninth and tenth.
    gradient.SetColorKeys(many.data(), 10);
    ASSERT_EQ(8, gradient.GetNumColorKeys());
    const int expectedOrder[] = { 5, 2, 4, 1, 3, 7, 0, 6 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expectedOrder[i], gradient.GetKey(i).r) << i;
    for (int i = 1; i < 8; ++i)
        EXPECT_LE(gradient.GetColorTime(i - 1), gradient.GetColorTime(i));
}

TEST(Gradient, OneOrNoKeysGiveTwoKeysAtTheEnds)
{
    GradientNEW gradient;
    const GradientNEW::ColorKey red[] = { ColorKey(1, 0, 0, 0.5f) };
    // The lone key's own time of 0.5 is lost: its colour is placed at both ends.
    gradient.SetColorKeys(red, 1);
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(0, gradient.GetColorTime(0));
    EXPECT_EQ(65535, gradient.GetColorTime(1));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), gradient.GetKey(1));

    // An empty list: two keys of the current key 0.
    const GradientNEW::ColorKey blue[] = { ColorKey(0, 0, 1, 0.2f), ColorKey(1, 1, 1, 0.6f), ColorKey(0, 1, 0, 0.8f) };
    gradient.SetColorKeys(blue, 3);
    // Key 0 is blue and key 1 white at this point; the empty list overwrites key 1 with blue and
    // cuts the count from 3 to 2.
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), gradient.GetKey(1));
    EXPECT_EQ(65535, gradient.GetColorTime(1));
}

TEST(Gradient, SetAlphaKeysClampsAndLeavesColoursAlone)
{
    GradientNEW gradient = WhiteToBlack();
    // Times clamp before sorting: -0.1 becomes 0 and 2.0 becomes 65535, so the key given last ends
    // up in the middle. Alphas clamp to 255 and 0.
    const GradientNEW::AlphaKey keys[] = { AlphaKey(1.2f, -0.1f), AlphaKey(-3.0f, 2.0f), AlphaKey(0.5f, 0.5f) };
    gradient.SetAlphaKeys(keys, 3);
    EXPECT_EQ(3, gradient.GetNumAlphaKeys());
    EXPECT_EQ(0, gradient.GetAlphaTime(0));
    EXPECT_EQ(255, gradient.GetKey(0).a);
    EXPECT_EQ(32768, gradient.GetAlphaTime(1));
    EXPECT_EQ(128, gradient.GetKey(1).a);
    EXPECT_EQ(65535, gradient.GetAlphaTime(2));
    EXPECT_EQ(0, gradient.GetKey(2).a);
    EXPECT_EQ(0, gradient.GetKey(1).r) << "colour bytes untouched";

    GradientNEW::ColorKey ck[] = { ColorKey(0, 0, 0, 0) };
    GradientNEW::AlphaKey ak[] = { AlphaKey(0.0f, 0.3f) };
    gradient.SetKeys(ck, 1, ak, 1);
    EXPECT_EQ(2, gradient.GetNumAlphaKeys());
    EXPECT_EQ(0, gradient.GetKey(1).a);
}

TEST(Gradient, EvaluationInterpolatesTwoChannelsPerWord)
{
    const GradientNEW gradient = WhiteToBlack();
    // 0.5 becomes time 32768, a blend of 128/256; 255 - 127.5 = 127.5 is rounded down to 127.
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 255), gradient.EvaluateColorRGBA32(0.5f));
    EXPECT_EQ(gradient.EvaluateColorRGBA32(1.0f), gradient.EvaluateColorRGBA32(1.5f));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), gradient.EvaluateColorRGBA32(1.0f));
    EXPECT_EQ(kOpaqueWhite, gradient.EvaluateColorRGBA32(-1.0f));

    const ColorRGBAf f = gradient.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(127.0f / 255.0f, f.r);
    EXPECT_EQ(1.0f, f.a);

    // Separate channels, rising and falling, against a direct per-channel computation.
    GradientNEW mixed;
    const GradientNEW::ColorKey colors[] = { ColorKey(0.1f, 0.9f, 0.3f, 0.2f), ColorKey(0.8f, 0.2f, 0.6f, 0.7f) };
    const GradientNEW::AlphaKey alphas[] = { AlphaKey(1.0f, 0.0f), AlphaKey(0.2f, 0.4f), AlphaKey(0.6f, 1.0f) };
    mixed.SetKeys(colors, 2, alphas, 3);
    // The step is 1/32, exact in binary, so the loop does reach 1.0.
    for (float t = 0.0f; t <= 1.0f; t += 0.03125f)
    {
        const ColorRGBA32 c = mixed.EvaluateColorRGBA32(t);
        const unsigned t16 = (unsigned)(t * 65535.0f + 0.5f);
        // Times outside the two colour keys are held to the nearer key.
        const unsigned tc = t16 < mixed.GetColorTime(0) ? mixed.GetColorTime(0) : (t16 > mixed.GetColorTime(1) ? mixed.GetColorTime(1) : t16);
        // The blend runs from 0 to 256 inclusive, so the right key's colour is reached exactly at
        // its own time.
        const unsigned fc = (((tc - mixed.GetColorTime(0)) << 16) / (mixed.GetColorTime(1) - mixed.GetColorTime(0))) >> 8;
        // This division truncates toward zero, while the gradient rounds falling channels down:
        // white to black at 0.5 would give 128 here against 127 above. Hence the tolerance of 1
        // below.
        const auto lerp = [fc](int a, int b) { return (a + ((b - a) * (int)fc) / 256) & 0xFF; };
        EXPECT_NEAR(lerp(mixed.GetKey(0).r, mixed.GetKey(1).r), c.r, 1) << t;
        EXPECT_NEAR(lerp(mixed.GetKey(0).g, mixed.GetKey(1).g), c.g, 1) << t;
        EXPECT_NEAR(lerp(mixed.GetKey(0).b, mixed.GetKey(1).b), c.b, 1) << t;
    }
    // The alphas are read at the times of their own keys, where no blending error is allowed:
    // 0.2·255 = 51 and 0.6·255 = 153.
    EXPECT_EQ(255, mixed.EvaluateColorRGBA32(0.0f).a);
    EXPECT_EQ(51, mixed.EvaluateColorRGBA32(0.4f).a);
    EXPECT_EQ(153, mixed.EvaluateColorRGBA32(1.0f).a);
}

TEST(Gradient, ConstantColourAndValidation)
{
    GradientNEW gradient;
    // A constant gradient is marked by a colour count of 1. Its colour has to be read with
    // GetConstantColor, as evaluation does not return it.
    gradient.SetConstantColor(ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), gradient.GetConstantColor());
    EXPECT_EQ(1, gradient.GetNumColorKeys());
    EXPECT_EQ(kOpaqueWhite, gradient.EvaluateColorRGBA32(0.5f)) << "fewer than two keys evaluate to white";

    // Validation turns the constant into an ordinary gradient by copying key 0, alpha included, to
    // key 1 and raising the count to 2.
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(2, gradient.GetNumColorKeys());
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), gradient.GetKey(1));

    // A count beyond the eight keys (a damaged file) is cut.
    gradient.SetNumColorKeys(200);
    gradient.SetNumAlphaKeys(9);
    // Evaluated before validation, so evaluation itself has to cope with the excessive counts; the
    // resulting colour is not compared.
    gradient.EvaluateColorRGBA32(0.5f);
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(8, gradient.GetNumColorKeys());
    EXPECT_EQ(8, gradient.GetNumAlphaKeys());

    GradientNEW swapped = WhiteToBlack();
    // An alpha of 7 tells the slots apart: swapping colour keys moves r, g, b and the time but
    // leaves the alpha where it is, and swapping alpha keys does the reverse. Neither sorts, so
    // key 0 now has the later time.
    swapped.GetKey(1).a = 7;
    swapped.SwapColorKeys(0, 1);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), swapped.GetKey(0));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 7), swapped.GetKey(1));
    EXPECT_EQ(65535, swapped.GetColorTime(0));
    swapped.SwapAlphaKeys(0, 1);
    EXPECT_EQ(7, swapped.GetKey(0).a);
    EXPECT_EQ(0, swapped.GetKey(0).r);
}

TEST(Gradient, OptimizedFormMergesTheKeyTimes)
{
    OptimizedGradient optimized;
    GradientNEW().InitializeOptimized(optimized);
    EXPECT_EQ(2u, optimized.keyCount);
    EXPECT_EQ(0u, optimized.times[0]);
    EXPECT_EQ(65535u, optimized.times[1]);
    // An inverse length belongs to the segment that ends at its index: 0x1000000 / 65535 = 256,
    // plus 1.
    EXPECT_EQ(257u, optimized.inverseLengths[1]);
    EXPECT_EQ(0xFFFFFFFFu, optimized.colors[0]);

    GradientNEW gradient;
    const GradientNEW::ColorKey colors[] = { ColorKey(1, 0, 0, 0), ColorKey(0, 1, 0, 0.5f), ColorKey(0, 0, 1, 1) };
    const GradientNEW::AlphaKey alphas[] = { AlphaKey(1, 0), AlphaKey(0, 1) };
    gradient.SetKeys(colors, 3, alphas, 2);
    gradient.InitializeOptimized(optimized);
    ASSERT_EQ(3u, optimized.keyCount);
    EXPECT_EQ(32768u, optimized.times[1]);
    // The segments are 32768 and 32767 long; both give 512 + 1. Adding 1 after the truncating
    // division makes length times inverse reach at least 0x1000000, as in 32767·513 = 16809471.
    EXPECT_EQ(0x1000000u / 32768u + 1, optimized.inverseLengths[1]);
    EXPECT_EQ(0x1000000u / 32767u + 1, optimized.inverseLengths[2]);
    // Each merged key stores the full colour at its time, so a time that came from the colour keys
    // alone also carries the blended alpha.
    for (unsigned k = 0; k < optimized.keyCount; ++k)
        EXPECT_EQ(gradient.EvaluateColorRGBA32(optimized.times[k] / 65535.0f).GetUInt32(), optimized.colors[k]) << k;

    // Interleaved times: merged, deduplicated and sorted.
    const GradientNEW::AlphaKey more[] = { AlphaKey(1, 0.75f), AlphaKey(0, 0.5f), AlphaKey(1, 0.25f), AlphaKey(1, 0) };
    // Alpha times 0, 0.25, 0.5 and 0.75 with colour times 0, 0.5 and 1 leave five distinct times.
    // The strict comparison below also rules out duplicates.
    gradient.SetAlphaKeys(more, 4);
    gradient.InitializeOptimized(optimized);
    ASSERT_EQ(5u, optimized.keyCount);
    for (unsigned k = 1; k < optimized.keyCount; ++k)
        EXPECT_LT(optimized.times[k - 1], optimized.times[k]);

    GradientNEW constant;
    constant.SetConstantColor(ColorRGBA32(1, 2, 3, 4));
    // One key of opaque white, the same answer that evaluating a constant gradient gives, not the
    // constant colour.
    constant.InitializeOptimized(optimized);
    EXPECT_EQ(1u, optimized.keyCount);
    EXPECT_EQ(0xFFFFFFFFu, optimized.colors[0]);
}

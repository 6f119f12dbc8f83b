// The lights' attenuation curve over normalised distance: the lookup texture is
// built from it and the forward lights evaluate it, so its shape is what every
// lit picture shows.

#include <gtest/gtest.h>

#include "Runtime/RenderRecords/LightAttenuation.h"

TEST(LightAttenuation, TheCurveFallsAsOneOverOnePlusTwentyFiveDistanceUntilItsFade)
{
    const struct
    {
        float distance;
        float expected;
    } cases[] = {
        {0.0f, 1.0f},
        {0.04f, 0.5f},
        {0.2f, 1.0f / 6.0f},
        {0.6f, 1.0f / 16.0f},
        // Halfway through the fade (0.64 .. 1) half of the curve is left.
        {0.82f, 0.5f / 21.5f},
        {1.0f, 0.0f},
        {1.5f, 0.0f},
        {100.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, LightAttenuateNormalized(c.distance), 1e-6f) << "distance " << c.distance;
}

TEST(LightAttenuation, TheFadeStartsWithoutAJumpAndTheCurveNeverRises)
{
    const float start = 0.8f * 0.8f;
    EXPECT_NEAR(1.0f / (1.0f + 25.0f * start), LightAttenuateNormalized(start), 1e-6f);
    EXPECT_NEAR(LightAttenuateNormalized(start - 1e-4f), LightAttenuateNormalized(start + 1e-4f), 1e-4f);
    float previous = LightAttenuateNormalized(0.0f);
    for (int i = 1; i <= 1100; ++i)
    {
        const float d = i / 1000.0f;
        const float value = LightAttenuateNormalized(d);
        ASSERT_LE(value, previous) << "distance " << d;
        ASSERT_GE(value, 0.0f) << "distance " << d;
        previous = value;
    }
}

/*
 * Converts script-side curve, gradient and burst records to native particle data, checks the
 * native result, then in most cases converts back. Constants survive the return trip, while curve
 * and gradient modes go one way: reading them reports the mode and logs an error. Targets are
 * often filled with marker values first, so a field the conversion skipped can be told from one it
 * wrote. The tests share no state beyond the two builder helpers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"

namespace
{
MonoMinMaxCurve ScriptCurve(int mode, float constantMin, float constantMax, float multiplier = 1.0f)
{
    // Empty braces zero whatever is not assigned below. The curves themselves travel separately,
    // as native pointers given to WriteMinMaxCurve.
    MonoMinMaxCurve curve = {};
    curve.mode = mode;
    curve.curveMultiplier = multiplier;
    curve.constantMin = constantMin;
    curve.constantMax = constantMax;
    return curve;
}

// Two keys, at times 0 and 1, so a key count of 2 tells a copied curve from the single-key curve
// written for a constant.
AnimationCurve Ramp(float from, float to)
{
    AnimationCurve curve;
    const Keyframe keys[2] = { Keyframe(0.0f, from), Keyframe(1.0f, to) };
    curve.Assign(keys, keys + 2);
    return curve;
}
}

TEST(ParticleScriptValuesTest, ConstantCurvesRoundTripThroughTheScriptRecord)
{
    // The scalar holds the magnitude and the keys are fractions of it. Mode 0 stores constantMax
    // as the scalar, even when negative, and drops constantMin, which reads back as 0. Mode 3
    // divides both constants by the scalar: 3 and 6 give scalar 6 with keys 0.5 and 1. The scalar
    // does not go below 0.001 there, so -2 and 0.0005 give keys -2000 and 0.5.
    struct Case
    {
        int mode;
        float constantMin, constantMax;
        float scalar, minKey, maxKey;
        float readMin, readMax;
    } cases[] = {
        { 0, 7.0f, -1.5f, -1.5f, 1.0f, 1.0f, 0.0f, -1.5f },
        { 0, 5.0f, 2.0f, 2.0f, 1.0f, 1.0f, 0.0f, 2.0f },
        { 3, 3.0f, 6.0f, 6.0f, 0.5f, 1.0f, 3.0f, 6.0f },
        { 3, 1.0f, 4.0f, 4.0f, 0.25f, 1.0f, 1.0f, 4.0f },
        { 3, -2.0f, 0.0005f, 0.001f, -2000.0f, 0.5f, -2.0f, 0.0005f },
        { 3, -1.0f, -3.0f, 0.001f, -1000.0f, -3000.0f, -1.0f, -3.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " (" << c.constantMin << ", " << c.constantMax << ")");
        MinMaxCurve curve;
        WriteMinMaxCurve(ScriptCurve(c.mode, c.constantMin, c.constantMax), nullptr, nullptr, curve);
        EXPECT_EQ(c.mode, curve.minMaxState);
        EXPECT_FLOAT_EQ(c.scalar, curve.scalar);
        ASSERT_EQ(1, curve.animationCurves.min.GetKeyCount());
        ASSERT_EQ(1, curve.animationCurves.max.GetKeyCount());
        EXPECT_FLOAT_EQ(c.minKey, curve.animationCurves.min.GetKey(0).value);
        EXPECT_FLOAT_EQ(c.maxKey, curve.animationCurves.max.GetKey(0).value);
        EXPECT_TRUE(curve.usesOptimizedCurves);

        // Mode 9 and the constants 11 and 12 match no case, so the checks pass only if the read
        // overwrites all three.
        MonoMinMaxCurve back = ScriptCurve(9, 11.0f, 12.0f);
        ReadMinMaxCurve(back, curve);
        EXPECT_EQ(c.mode, back.mode);
        EXPECT_NEAR(c.readMin, back.constantMin, 1e-6f);
        EXPECT_NEAR(c.readMax, back.constantMax, 1e-6f);
    }
}

TEST(ParticleScriptValuesTest, CurveModesCopyTheNativeCurvesAndCannotBeReadBack)
{
    const AnimationCurve low = Ramp(0.0f, 1.0f), high = Ramp(2.0f, 4.0f);
    MinMaxCurve curve;
    WriteMinMaxCurve(ScriptCurve(2, 0.0f, 0.0f, 3.0f), &low, &high, curve);
    EXPECT_EQ(kMMCTwoCurves, curve.minMaxState);
    EXPECT_EQ(3.0f, curve.scalar);
    EXPECT_EQ(2, curve.animationCurves.min.GetKeyCount());
    EXPECT_EQ(4.0f, curve.animationCurves.max.GetKey(1).value);
    // The last argument, 1, picks the max curve: the ramp from 2 to 4 is 3 at time 0.5, times the
    // multiplier 3 gives 9. The min curve would give 1.5.
    EXPECT_NEAR(3.0f * 3.0f, Evaluate(curve, 0.5f, 1.0f), 1e-3f);

    // The same target is reused, so the two-key min curve from the previous write must give way to
    // one key of value 1 when no min curve is passed.
    WriteMinMaxCurve(ScriptCurve(1, 0.0f, 0.0f, 2.0f), nullptr, &high, curve);
    EXPECT_EQ(1, curve.animationCurves.min.GetKeyCount());
    EXPECT_EQ(1.0f, curve.animationCurves.min.GetKey(0).value);
    EXPECT_EQ(2, curve.animationCurves.max.GetKeyCount());

    // Must exist before the read below so that it catches the logged error.
    LogRecorder log;
    MonoMinMaxCurve back = ScriptCurve(0, 8.0f, 9.0f, 5.0f);
    ReadMinMaxCurve(back, curve);
    EXPECT_EQ(kMMCCurve, back.mode);
    EXPECT_EQ(5.0f, back.curveMultiplier);
    EXPECT_EQ(8.0f, back.constantMin);
    EXPECT_EQ(9.0f, back.constantMax);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Reading particle curves from script is unsupported unless they are in constant mode",
              log.entries()[0].text);
    EXPECT_EQ(kLogModeError, log.entries()[0].mode);
}

TEST(ParticleScriptValuesTest, GradientColoursBecomeBytesAndReadBackAsFractions)
{
    // Channels are clamped to 0..1, scaled by 255 and rounded to nearest: 0.2 gives 51, 0.999
    // gives 254.745 and so 255, and 0.5 gives 127.5 and so 128.
    EXPECT_EQ(ColorRGBA32(51, 255, 0, 255), ScriptColorToRGBA32(ColorRGBAf(0.2f, 1.01f, -3.0f, 0.999f)));
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), ScriptColorToRGBA32(ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f)));

    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    MonoMinMaxGradient script = {};
    script.mode = 0;
    script.colorMin = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    script.colorMax = ColorRGBAf(0.0f, 1.0f, 0.2f, 1.0f);
    WriteMinMaxGradient(script, nullptr, nullptr, gradient);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), gradient.minColor); // mode 0 leaves it
    EXPECT_EQ(ColorRGBA32(0, 255, 51, 255), gradient.maxColor);

    script.mode = 2;
    WriteMinMaxGradient(script, nullptr, nullptr, gradient);
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 128), gradient.minColor);
    MonoMinMaxGradient back = {};
    ReadMinMaxGradient(back, gradient);
    EXPECT_EQ(2, back.mode);
    // The byte step loses precision: 0.5 was stored as 128 and returns as about 0.502.
    EXPECT_FLOAT_EQ(128.0f / 255.0f, back.colorMin.r);
    EXPECT_FLOAT_EQ(51.0f / 255.0f, back.colorMax.b);

    // Gradient modes copy the native gradients and cannot be read back.
    GradientNEW low, high;
    GradientNEW::ColorKey keys[2] = { { ColorRGBAf(1, 0, 0, 1), 0.0f }, { ColorRGBAf(0, 0, 1, 1), 1.0f } };
    high.SetColorKeys(keys, 2);
    script.mode = 3;
    WriteMinMaxGradient(script, &low, &high, gradient);
    EXPECT_EQ(3, gradient.minMaxState);
    LogRecorder log;
    back = {};
    // A marker outside the range a byte colour can read back as, showing that the failed read
    // leaves the colour alone.
    back.colorMax = ColorRGBAf(9, 9, 9, 9);
    ReadMinMaxGradient(back, gradient);
    EXPECT_EQ(3, back.mode);
    EXPECT_EQ(9.0f, back.colorMax.r);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Reading particle gradients from script is unsupported unless they are in constant mode",
              log.entries()[0].text);
}

TEST(ParticleScriptValuesTest, BurstsAreBoundedByTheArrayComparedUnsignedAndByFour)
{
    const MonoBurst given[6] = { { 0.1f, 1, 2 }, { 0.2f, 3, 4 }, { 0.3f, 5, 6 },
                                 { 0.4f, 7, 8 }, { 0.5f, 9, 10 }, { 0.6f, 11, 12 } };
    // The stored count is the smallest of size, length and 4, with size taken as unsigned. So -5
    // becomes 4294967291 and the length of 1 decides, while size 10 over length 6 stops at 4.
    struct Case
    {
        int size;
        uint32_t length;
        int stored;
    } cases[] = {
        { 2, 5, 2 }, { -5, 1, 1 }, { -1, 3, 3 }, { 10, 6, 4 }, { 0, 6, 0 }, { 3, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " of " << c.length);
        ParticleSystemEmissionData data = {};
        // All four slots and the count start with markers, so the checks below also prove that
        // slots past the stored count keep their old contents.
        for (int i = 0; i < 4; ++i)
        {
            data.time[i] = 9.0f;
            data.cnt[i] = 99;
        }
        data.m_BurstCount = 4;
        // A zero length goes with a null array, so that case also covers null input.
        EXPECT_EQ(c.stored, SetBurstsFromScript(data, c.length > 0 ? given : nullptr, c.length, c.size));
        EXPECT_EQ(c.stored, data.m_BurstCount);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(i < c.stored ? given[i].time : 9.0f, data.time[i]) << i;
            EXPECT_EQ(i < c.stored ? given[i].minCount : 99, data.cnt[i]) << i;
        }
    }

    ParticleSystemEmissionData three = {};
    SetBurstsFromScript(three, given, 3, 3);
    MonoBurst out[4] = {};
    // Reading is bounded by the room in the output as well as by the stored count: room for 1
    // copies one of three and leaves out[1] zero, room for 4 copies three, and a null output
    // copies none.
    EXPECT_EQ(1, GetBurstsForScript(three, out, 1));
    EXPECT_EQ(given[0].maxCount, out[0].maxCount);
    EXPECT_EQ(0, out[1].maxCount);
    EXPECT_EQ(3, GetBurstsForScript(three, out, 4));
    EXPECT_EQ(0, GetBurstsForScript(three, nullptr, 4));
}

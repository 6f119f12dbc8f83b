/*
 * Drives a SpeedTreeWind through explicit absolute times and compares its fields and shader table
 * with numbers worked out by hand. Setters start a turn or strength change at the last recorded
 * time. Advance then measures the elapsed time, moves those changes on, samples the curves at
 * strength plus gust and fills the table that TableValue reads. MakeCurvedWind gives the
 * oscillation and global distance curves a different value at each point, so an expected number
 * shows which point was read. The gust generator is shared by all winds, so a test that predicts a
 * draw has to seed it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
// Share of the full direction response that a quarter turn takes, where an opposite turn takes 1.
// With the default response of 2.5 the quarter turn lasts 0.75 × 2.5 = 1.875 seconds.
const float kRightAngle = 0.75f;

// EXPECT_FLOAT_EQ allows 4 ULPs, which scales with the value, so an expected 0 leaves practically
// no room for a rounding residue.
void ExpectDirection(const SpeedTreeWind& wind, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, wind.m_vDirection.x);
    EXPECT_FLOAT_EQ(y, wind.m_vDirection.y);
    EXPECT_FLOAT_EQ(z, wind.m_vDirection.z);
}

/// The wind after a first (zero-length) step at time 0, at rest facing +x.
SpeedTreeWind StartedWind()
{
    // The step at 0 replaces the initial recorded time of -1. Without it a later setter would time
    // its change from -1, and the test's own first Advance would count as the zero-length one.
    SpeedTreeWind wind = MakeCurvedWind();
    wind.Advance(true, 0.0);
    return wind;
}
}

TEST(SpeedTreeWind, FreshWindIsIdleAndTheFirstStepMovesNothing)
{
    SpeedTreeWind wind = MakeCurvedWind();
    EXPECT_EQ(-1.0, wind.m_dLastTime);
    EXPECT_EQ(1.0, wind.m_dGustFrom);
    ExpectDirection(wind, 1, 0, 0);
    EXPECT_FALSE(wind.InTransition());
    wind.EnableGusting(true);
    wind.SetGustFrequency(1000.0f); // a gust at every allowed step with time elapsed
    // Although 5 - (-1) would be 6 seconds, the first step counts as zero elapsed time, because -1
    // only marks that no time has been recorded. Hence the oscillation steps stay 0 and even this
    // gust frequency starts nothing.
    wind.Advance(true, 5.0);
    EXPECT_EQ(5.0, wind.m_dLastTime);
    for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
    {
        EXPECT_EQ(0.0f, wind.m_afOscillationStep[k]) << k;
        EXPECT_EQ(0.0f, wind.m_afOscillationTime[k]) << k;
    }
    EXPECT_EQ(0.0, wind.m_dGustStart) << "no gust starts without elapsed time";
    EXPECT_EQ(0.0f, wind.m_fGust);
}

TEST(SpeedTreeWind, DisabledStepChangesOnlyTheTimeAndTheTable)
{
    SpeedTreeWind wind = StartedWind();
    // With a longest branch of 0 the direction adds nothing to the anchor, so its length is that
    // of (0, 2, 0). A value other than 0 is needed here: it lets the neutral table check tell a
    // kept slot from a cleared one.
    wind.SetTreeValues(Vector3f(0.0f, 2.0f, 0.0f), 0.0f);
    wind.SetInitialDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 0.5f));
    wind.Advance(true, 1.0);
    const float anchorLength = TableValue(wind, 5, 3);
    EXPECT_FLOAT_EQ(2.0f, anchorLength);

    // The snapshot is taken from the raw bytes of this same object, padding included. A
    // copy-constructed wind could differ in its padding and fail the memcmp without any field
    // having changed.
    unsigned char before[sizeof(SpeedTreeWind)];
    std::memcpy(before, &wind, sizeof(wind));
    wind.Advance(false, 3.0);
    EXPECT_EQ(3.0, wind.m_dLastTime);
    // Everything but the time and the table stays, byte for byte.
    std::memcpy(before + offsetof(SpeedTreeWind, m_dLastTime), &wind.m_dLastTime, sizeof(double));
    // The fields that may change are patched into the snapshot, so a difference found by memcmp
    // lies in some other member.
    std::memcpy(before + offsetof(SpeedTreeWind, m_afShaderTable), wind.m_afShaderTable, sizeof(wind.m_afShaderTable));
    EXPECT_EQ(0, std::memcmp(before, &wind, sizeof(wind)));

    // The neutral table; slots it does not write keep their values (vector 5 w the anchor length).
    const float neutral[15][4] = {{1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                                  {0, 0, 0, anchorLength}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0},
                                  {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    for (int n = 0; n < 15; ++n)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(neutral[n][c], TableValue(wind, n, c)) << "vector " << n << " component " << c;

    // The next enabled step measures from the disabled one.
    wind.Advance(true, 3.5);
    // From 3.0 to 3.5 is 0.5 seconds; measuring from the last enabled step at 1.0 would give 2.5.
    // Curve 2 at strength 0.5 reads 2.45, so the step is 0.5 × 2.45 = 1.225.
    EXPECT_FLOAT_EQ(0.5f * SampleSpeedTreeWindCurve(wind.m_sParams.m_afOscillation[2], 0.5f),
                    wind.m_afOscillationStep[2]);
}

TEST(SpeedTreeWind, StepsMeasureFromTheLastRecordedTime)
{
    SpeedTreeWind wind = StartedWind();
    // Full strength makes each curve read its last point, index 9, which the expected values below
    // use directly.
    wind.SetInitialDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    // Only the recorded time moves to 40. The accumulated oscillation times checked below equal a
    // single step, so the 40 skipped seconds add nothing to them.
    wind.AdvanceWithoutUpdate(40.0);
    wind.Advance(true, 40.1);
    for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
    {
        // The product is formed in double and narrowed once, because the checks are exact. 40.1 -
        // 40.0 is not exactly 0.1 in binary, so writing 0.1 here could change the last bit. For
        // component 4 the result is about 4.9 × 0.1 = 0.49.
        const double expected = (double)wind.m_sParams.m_afOscillation[k][9] * (40.1 - 40.0);
        EXPECT_EQ((float)expected, wind.m_afOscillationStep[k]) << k;
        EXPECT_EQ((float)expected, wind.m_afOscillationTime[k]) << k;
    }
    float times[SpeedTreeWind::kOscillationComponents] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The steps are added to the times the caller passes in, not to the wind's own accumulated
    // ones: component 4 goes from 1 to about 1.49.
    wind.ComputeOscillationTimes(times);
    EXPECT_EQ(1.0f + wind.m_afOscillationStep[4], times[4]);
}

TEST(SpeedTreeWind, TurnsLastByTheirAngleAndEaseThroughTheHalfwayDirection)
{
    const float r = 2.5f; // the default direction response
    const struct
    {
        const char* what;
        Vector3f target;
        float duration;
    } cases[] = {
        {"right angle", Vector3f(0, 0, 1), kRightAngle * r},
        {"opposite", Vector3f(-1, 0, 0), r},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpeedTreeWind wind = StartedWind();
        // The wind already has strength 0, so only the turn can keep InTransition true.
        wind.SetDirectionAndStrength(Vector4f(c.target, 0.0f));
        EXPECT_EQ(0.0, wind.m_dDirectionStart);
        EXPECT_FLOAT_EQ(c.duration, (float)(wind.m_dDirectionEnd - wind.m_dDirectionStart));
        EXPECT_TRUE(wind.InTransition());
        wind.Advance(true, 0.4 * c.duration);
        EXPECT_TRUE(wind.InTransition());
        // The end time itself belongs to the finished state: the target is reached and the
        // transition is over at exactly this time, not one step later.
        wind.Advance(true, c.duration);
        ExpectDirection(wind, c.target.x, c.target.y, c.target.z);
        EXPECT_FALSE(wind.InTransition());
    }

    // Opposite: the halfway direction is zero, so the old direction holds until the middle.
    SpeedTreeWind wind = StartedWind();
    wind.SetDirectionAndStrength(Vector4f(-1.0f, 0.0f, 0.0f, 0.0f));
    // The sum of +x and -x is zero and has no direction to normalize, so the vector stays zero.
    EXPECT_EQ(0.0f, Magnitude(wind.m_vMidDirection));
    // At 1.0 of 2.5 seconds the turn is in its first half. The direction still has full length
    // along +x; it does not shrink gradually toward the zero halfway direction.
    wind.Advance(true, 1.0);
    ExpectDirection(wind, 1, 0, 0);
    // Exactly at the middle, 2.5 / 2, the halfway direction itself is returned, so for this one
    // instant the wind has no direction.
    wind.Advance(true, 1.25);
    ExpectDirection(wind, 0, 0, 0);
    wind.Advance(true, 1.5);
    ExpectDirection(wind, -1, 0, 0);
}

TEST(SpeedTreeWind, AskingForTheCurrentTargetAgainStartsNoTurn)
{
    SpeedTreeWind wind = StartedWind();
    wind.SetDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 0.5f));
    // The repeated request must come at a later time than the first one. At time 0 a restarted
    // turn would have the same start and end, and the checks could not notice it.
    wind.Advance(true, 0.5);
    const double start = wind.m_dDirectionStart, end = wind.m_dDirectionEnd;
    const double strengthEnd = wind.m_dStrengthEnd;
    wind.SetDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(start, wind.m_dDirectionStart);
    EXPECT_EQ(end, wind.m_dDirectionEnd);
    // The strength change also runs on unchanged, from 0 to 0.75 × 5 = 3.75 seconds.
    EXPECT_EQ(strengthEnd, wind.m_dStrengthEnd);
}

TEST(SpeedTreeWind, StrengthChangesLastByTheirSize)
{
    const float r = 5.0f; // the default strength response
    const struct
    {
        float target;
        // The three durations fit (0.5 + 0.5 × change) × response, starting from strength 0: a
        // change of 0.5 takes 3.75 seconds and one of 2 takes 7.5.
        float duration;
    } cases[] = {{1.0f, r}, {0.5f, 0.75f * r}, {2.0f, 1.5f * r}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        SpeedTreeWind wind = StartedWind();
        // The direction equals the current one, so only the strength is in transition.
        wind.SetDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, c.target));
        EXPECT_FLOAT_EQ(c.duration, (float)(wind.m_dStrengthEnd - wind.m_dStrengthStart));
        wind.Advance(true, 0.5 * c.duration);
        EXPECT_NEAR(0.5f * c.target, wind.m_fStrength, 1e-6f) << "smoothstep is 0.5 at the middle";
        wind.Advance(true, c.duration);
        // The comparison is exact because the end of the change yields the target itself. The
        // target 2 also shows that the stored strength is not limited to 1; only the curve
        // position is.
        EXPECT_EQ(c.target, wind.m_fStrength);
        EXPECT_FALSE(wind.InTransition());
    }
}

TEST(SpeedTreeWind, ChangesBeforeTheFirstStepAreTimedFromMinusOne)
{
    SpeedTreeWind wind = MakeCurvedWind();
    wind.SetDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(-1.0, wind.m_dDirectionStart);
    EXPECT_EQ(-1.0, wind.m_dStrengthStart);
    // A change of 1 takes the full response of 5 seconds: -1 + 5 = 4.
    EXPECT_EQ(4.0, wind.m_dStrengthEnd);
    // This is a first step with no elapsed time, yet both changes complete. Their progress depends
    // on the absolute time, and 10 lies past both ends, 0.875 for the turn and 4 for the strength.
    wind.Advance(true, 10.0);
    ExpectDirection(wind, 0, 0, 1);
    EXPECT_EQ(1.0f, wind.m_fStrength);
}

TEST(SpeedTreeWind, CurvesAreReadAtTheEffectiveStrength)
{
    const float curve[10] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    EXPECT_EQ(0.0f, SampleSpeedTreeWindCurve(curve, 0.0f));
    EXPECT_EQ(90.0f, SampleSpeedTreeWindCurve(curve, 1.0f));
    // The ten points span 0 to 1, so 0.5 falls at position 0.5 × 9 = 4.5, halfway between 40 and
    // 50.
    EXPECT_FLOAT_EQ(45.0f, SampleSpeedTreeWindCurve(curve, 0.5f));
    EXPECT_EQ(90.0f, SampleSpeedTreeWindCurve(curve, 3.0f));
    EXPECT_EQ(0.0f, SampleSpeedTreeWindCurve(curve, -3.0f));
    EXPECT_EQ(0.0f, SampleSpeedTreeWindCurve(curve, std::numeric_limits<float>::quiet_NaN()));
    // Infinity is not treated as a large strength: it reads point 0 like NaN, whereas a finite 3
    // reads the last point.
    EXPECT_EQ(0.0f, SampleSpeedTreeWindCurve(curve, std::numeric_limits<float>::infinity()));

    const struct
    {
        const char* what;
        float strength;
        float gust;
        // The effective strength, min(strength + gust, 1). For example 0.7 + 0.6 = 1.3 is cut to
        // 1, which reads the last point, 109.
        float e;
        float globalDistance; // table vector 1 y
    } cases[] = {
        {"strength 1", 1.0f, 0.0f, 1.0f, 109.0f},
        {"half strength", 0.5f, 0.0f, 0.5f, 104.5f},
        {"strength and gust above 1", 0.7f, 0.6f, 1.0f, 109.0f},
        {"no strength", 0.0f, 0.0f, 0.0f, 100.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpeedTreeWind wind = StartedWind();
        wind.SetInitialDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, c.strength));
        // Gusting is not enabled here, so Advance keeps this value instead of replacing it with a
        // gust of its own.
        wind.m_fGust = c.gust;
        wind.Advance(true, 1.0);
        EXPECT_FLOAT_EQ(c.e, TableValue(wind, 0, 3));
        EXPECT_FLOAT_EQ(c.globalDistance, TableValue(wind, 1, 1));
        // One second has elapsed since time 0, so the oscillation step equals the curve's value,
        // 7.45 at half strength.
        EXPECT_FLOAT_EQ(SampleSpeedTreeWindCurve(wind.m_sParams.m_afOscillation[7], c.e), wind.m_afOscillationStep[7]);
    }
}

TEST(SpeedTreeWind, TableDetails)
{
    SpeedTreeWind wind = StartedWind();
    wind.SetInitialDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    for (int i = 0; i < 10; ++i)
    {
        // Constant curves read the same at every strength, so the table checks do not depend on
        // the sampling position.
        wind.m_sParams.m_asBranchLevel[0].m_afDirectionAdherence[i] = 2.0f;
        wind.m_sParams.m_asBranchLevel[1].m_afDirectionAdherence[i] = 3.0f;
    }
    // With the anchor point at the origin, the anchor is (0, 0, 1) × 4. The table holds its unit
    // direction in xyz and its length, 4, in w.
    wind.SetTreeValues(Vector3f(0.0f, 0.0f, 0.0f), 4.0f);
    wind.Advance(true, 1.0);
    EXPECT_EQ(0.02f, TableValue(wind, 1, 2)) << "1 / global height";
    EXPECT_EQ(2.0f, TableValue(wind, 6, 1));
    EXPECT_EQ(3.0f, TableValue(wind, 6, 2));
    // The anchor: the direction times the longest branch, from the tree's anchor point.
    EXPECT_FLOAT_EQ(1.0f, TableValue(wind, 5, 2));
    EXPECT_FLOAT_EQ(4.0f, TableValue(wind, 5, 3));
    // Twitch: 1 / the twitch curve's value × sharpness × 10 (curve 5 reads 5.9 at strength 1).
    EXPECT_FLOAT_EQ(1.0f / 5.9f * 20.0f * 10.0f, TableValue(wind, 10, 1));

    wind.m_sParams.m_fGlobalHeight = 0.0f;
    // The directional option multiplies a level's adherence by 4: 2 becomes 8 and 3 becomes 12.
    wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_1, true);
    wind.SetOption(SpeedTreeWind::BRANCH_DIRECTIONAL_2, true);
    for (int i = 0; i < 10; ++i)
        wind.m_sParams.m_afOscillation[8][i] = 1e-8f;
    // The table takes a reciprocal of the twitch curve, and for 1e-8 that would be a factor of 100
    // million. The cutoff at the float epsilon, about 1.2e-7, gives 0 instead.
    wind.Advance(true, 2.0);
    EXPECT_EQ(1.0f, TableValue(wind, 1, 2)) << "height 0 reads as 1";
    EXPECT_EQ(8.0f, TableValue(wind, 6, 1));
    EXPECT_EQ(12.0f, TableValue(wind, 6, 2));
    EXPECT_EQ(0.0f, TableValue(wind, 13, 1)) << "a twitch curve below the machine epsilon gives no twitch";
    // Slots never written stay 0.
    for (int slot : {4 * 4 + 2, 4 * 4 + 3, 6 * 4 + 3, 7 * 4 + 2, 7 * 4 + 3, 8 * 4 + 3, 10 * 4 + 3, 11 * 4 + 3, 13 * 4 + 3})
        EXPECT_EQ(0.0f, wind.GetShaderTable()[slot]) << slot;
}

TEST(SpeedTreeWind, GustsStartOnlyWhenAllowedAndStayBelowFullStrength)
{
    const struct
    {
        const char* what;
        float frequency;
        bool starts;
    } cases[] = {{"frequency 0", 0.0f, false}, {"frequency above 100", 100.5f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpeedTreeWind wind = StartedWind();
        wind.EnableGusting(true);
        wind.SetGustFrequency(c.frequency);
        // Equal bounds make the gust target 0.9 whatever the generator returns, so this test needs
        // no seed.
        wind.m_sParams.m_fGustStrengthMin = wind.m_sParams.m_fGustStrengthMax = 0.9f;
        // Strength 0.5 leaves room for a gust of only 0.5, less than the 0.9 asked for, so the cut
        // is visible.
        wind.SetInitialDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, 0.5f));
        for (int step = 1; step <= 20; ++step)
            wind.Advance(true, 0.05 * step);
        if (!c.starts)
        {
            EXPECT_EQ(0.0, wind.m_dGustStart);
            EXPECT_EQ(0.0f, wind.m_fGust);
            continue;
        }
        // The start is read after all 20 steps, up to time 1.0. It is still that of the first
        // step, although the frequency would allow a gust at each one.
        EXPECT_EQ(0.05, wind.m_dGustStart) << "the first step with elapsed time starts one";
        EXPECT_DOUBLE_EQ(0.5, wind.m_dGustTarget) << "cut to 1 - strength";
        EXPECT_GT(wind.m_dGustRiseEnd, wind.m_dGustStart);
        // After its rise the gust holds for at least 0.9 seconds before it falls.
        EXPECT_GE(wind.m_dGustFallStart, wind.m_dGustRiseEnd + 0.9);
        // No new gust during the rise: the start stays.
        EXPECT_LE(wind.m_fGust, 1.0f);
        EXPECT_GE(wind.m_fGust, 0.0f);
    }
}

TEST(SpeedTreeWind, GustsDrawFromTheOneSharedGenerator)
{
    Rand& shared = SpeedTreeWind::GetSharedRandom();
    EXPECT_EQ(&shared, &SpeedTreeWind::GetSharedRandom());
    // The generator's state carries over from whatever ran before, so the draws can be predicted
    // only after this call. Each state word is the previous one × 1812433253 + 1, modulo 2^32,
    // starting from the seed: 0, 1, 1812433254, 1900727103.
    shared.SetSeed(0);
    EXPECT_EQ(0u, shared.x);
    EXPECT_EQ(1u, shared.y);
    EXPECT_EQ(1812433254u, shared.z);
    EXPECT_EQ(1900727103u, shared.w);

    SpeedTreeWind wind = StartedWind();
    wind.EnableGusting(true);
    wind.SetGustFrequency(200.0f);
    wind.m_sParams.m_fGustStrengthMin = 0.2f;
    wind.m_sParams.m_fGustStrengthMax = 0.4f;
    wind.Advance(true, 0.1);
    // A separate generator with the same seed repeats the wind's draws. The order matters: the
    // first draw decides whether a gust starts and the second sets its strength.
    Rand expected(0);
    expected.GetFloat(); // the start test
    const float u = expected.GetFloat();
    // The draw weights the minimum: u = 1 gives 0.2 and u = 0 gives 0.4. The wind's strength is 0,
    // so the cut to 1 - strength does not apply.
    EXPECT_EQ((double)(0.2f * u + 0.4f * (1.0f - u)), wind.m_dGustTarget);
}

TEST(SpeedTreeWind, ScaleResizesLengthsAndDividesTheRollValues)
{
    const struct
    {
        float factor;
        float lengthFactor;
        // The factor expected on the roll values, 1 / factor. A factor of 0 cannot be divided by,
        // so there the roll values stay as they are while the lengths become 0.
        float divided;
    } cases[] = {{2.0f, 2.0f, 0.5f}, {0.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.factor);
        SpeedTreeWind wind = MakeCurvedWind();
        SpeedTreeWind::SParams& p = wind.m_sParams;
        // Point 3 of each of these curves is 4, including the whip curve, which serves as the
        // control that must not scale.
        for (int i = 0; i < 10; ++i)
            p.m_afFrondRippleDistance[i] = p.m_asBranchLevel[1].m_afDistance[i] = p.m_asLeafGroup[0].m_afRippleDistance[i] =
                p.m_asBranchLevel[0].m_afWhip[i] = 1.0f + (float)i;
        p.m_fAnchorOffset = 3.0f;
        wind.SetTreeValues(Vector3f(1.0f, 2.0f, 3.0f), 5.0f);
        wind.Scale(c.factor);
        // The last global distance point is 100 + 9 = 109, so factor 2 gives 218.
        EXPECT_EQ(109.0f * c.lengthFactor, p.m_afGlobalDistance[9]);
        EXPECT_EQ(4.0f * c.lengthFactor, p.m_afFrondRippleDistance[3]);
        EXPECT_EQ(4.0f * c.lengthFactor, p.m_asBranchLevel[1].m_afDistance[3]);
        EXPECT_EQ(4.0f * c.lengthFactor, p.m_asLeafGroup[0].m_afRippleDistance[3]);
        EXPECT_EQ(50.0f * c.lengthFactor, p.m_fGlobalHeight);
        EXPECT_EQ(3.0f * c.lengthFactor, p.m_fAnchorOffset);
        EXPECT_EQ(3.0f * c.lengthFactor, wind.GetBranchAnchor()[2]);
        EXPECT_EQ(5.0f * c.lengthFactor, wind.GetMaxBranchLength());
        EXPECT_EQ(0.005f * c.divided, p.m_asLeafGroup[0].m_fRollSeparation);
        EXPECT_EQ(0.005f * c.divided, p.m_asLeafGroup[1].m_fRollSeparation);
        EXPECT_EQ(0.5f * c.divided, p.m_fRollingBranchLightingAdjust);
        EXPECT_EQ(4.0f, p.m_asBranchLevel[0].m_afWhip[3]) << "not a length";
        EXPECT_EQ(2.0f, p.m_fGlobalHeightExponent);
    }
}

TEST(SpeedTreeWind, UnspecifiedInputsHaveTheEnginesChosenOutcome)
{
    // A strength change without response time applies at once.
    SpeedTreeWind immediate = StartedWind();
    immediate.m_sParams.m_fStrengthResponse = 0.0f;
    immediate.SetDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, 0.7f));
    // The new strength is visible before any Advance; no step is needed to complete the change.
    EXPECT_EQ(0.7f, immediate.m_fStrength);
    EXPECT_FALSE(immediate.InTransition());
    immediate.Advance(true, 0.5);
    EXPECT_EQ(0.7f, immediate.m_fStrength);
    // A turn without response time is complete at the next step.
    immediate.m_sParams.m_fDirectionResponse = 0.0f;
    // The strength repeats the current 0.7, so this request starts only a turn.
    immediate.SetDirectionAndStrength(Vector4f(0.0f, 1.0f, 0.0f, 0.7f));
    immediate.Advance(true, 0.6);
    ExpectDirection(immediate, 0, 1, 0);

    // A NaN strength reads point 0 of every curve and keeps the wind in transition.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SpeedTreeWind broken = StartedWind();
    broken.SetDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, nan));
    EXPECT_TRUE(broken.InTransition());
    // This setter stores the NaN strength at once, without a timed change, so the next step
    // samples the curves with it.
    broken.SetInitialDirectionAndStrength(Vector4f(1.0f, 0.0f, 0.0f, nan));
    broken.Advance(true, 1.0);
    EXPECT_EQ(100.0f, TableValue(broken, 1, 1));
    EXPECT_TRUE(broken.InTransition());
    broken.SetDirectionAndStrength(Vector4f(nan, nan, nan, nan));
    broken.Advance(true, std::numeric_limits<double>::infinity());
    // Time runs backwards here, from infinity to 1e300, so the elapsed time is not finite either.
    // Only the transition state is checked after it.
    broken.Advance(true, 1e300);
    EXPECT_TRUE(broken.InTransition());
}

// The tire friction curves and the tire force function of the wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Physics/WheelTireForce.h"

namespace
{
struct TireForceOutputs
{
    float wheelTorque = 99, longForce = 99, latForce = 99, alignMoment = 99;
};

/// The tire force of the two curves at the slips, with a load and radius;
/// the unused inputs get values that would show if they were read.
TireForceOutputs RunTireForce(const WheelFrictionCurve (&curves)[2], float longSlip, float latSlip, float tireLoad,
                              float wheelRadius = 0.5f)
{
    TireForceOutputs out;
    VehicleComputeTireForce(curves, 7.0f, longSlip, latSlip, 3.0f, 11.0f, wheelRadius, 13.0f, 17.0f, 19.0f, tireLoad,
                            23.0f, 29.0f, out.wheelTorque, out.longForce, out.latForce, out.alignMoment);
    return out;
}

WheelFrictionCurve FrictionCurveOf(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue, float stiffness)
{
    return WheelFrictionCurve{extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
}

TEST(WheelFrictionCurve, TheSuspensionSpringDefaultOverwritesEveryField)
{
    JointSpring spring;
    spring.spring = -1.0f;
    spring.damper = std::numeric_limits<float>::quiet_NaN();
    spring.targetPosition = 7.0f;
    SetToDefault(spring);
    EXPECT_EQ(35000.0f, spring.spring);
    EXPECT_EQ(4500.0f, spring.damper);
    EXPECT_EQ(0.5f, spring.targetPosition);
}

TEST(WheelFrictionCurve, DefaultsByType)
{
    WheelFrictionCurve curve = FrictionCurveOf(9, 9, 9, 9, 9);
    curve.SetToDefault(2);
    EXPECT_EQ(9.0f, curve.m_Stiffness);
    curve.SetToDefault(-1);
    EXPECT_EQ(9.0f, curve.m_ExtremumSlip);
    curve.SetToDefault(0);
    EXPECT_EQ(0.4f, curve.m_ExtremumSlip);
    EXPECT_EQ(1.0f, curve.m_ExtremumValue);
    EXPECT_EQ(0.8f, curve.m_AsymptoteSlip);
    EXPECT_EQ(0.5f, curve.m_AsymptoteValue);
    EXPECT_EQ(1.0f, curve.m_Stiffness);
    curve.SetToDefault(1);
    EXPECT_EQ(0.2f, curve.m_ExtremumSlip);
    EXPECT_EQ(1.0f, curve.m_ExtremumValue);
    EXPECT_EQ(0.5f, curve.m_AsymptoteSlip);
    EXPECT_EQ(0.75f, curve.m_AsymptoteValue);
    EXPECT_EQ(1.0f, curve.m_Stiffness);
}

TEST(WheelFrictionCurve, SegmentsOfTheCurve)
{
    const WheelFrictionCurve forward = FrictionCurveOf(0.4f, 1.0f, 0.8f, 0.5f, 1.0f);
    struct Case
    {
        const char* name;
        WheelFrictionCurve curve;
        float slip;
        float expected;
    };
    const Case cases[] = {
        {"no slip", forward, 0.0f, 0.0f},
        {"half the extremum slip", forward, 0.2f, 0.625f},
        {"at the extremum slip", forward, 0.4f, 1.0f},
        {"half-way to the asymptote", forward, 0.6f, 0.75f},
        {"at the asymptote slip", forward, 0.8f, 0.5f},
        {"beyond the asymptote slip", forward, 5.0f, 0.5f},
        {"an extremum slip of 0 skips the rise", FrictionCurveOf(0.0f, 2.0f, 1.0f, 1.0f, 1.0f), 0.5f, 1.5f},
        {"equal slips skip the easing", FrictionCurveOf(0.5f, 2.0f, 0.5f, 1.0f, 1.0f), 0.5f, 1.0f},
        {"a NaN slip reads the asymptote", forward, std::numeric_limits<float>::quiet_NaN(), 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, EvaluateWheelFrictionCurve(c.curve, c.slip), 1e-6f) << c.name;
}

TEST(VehicleTireForce, ForcesFollowTheCurvesAndTheLoad)
{
    WheelFrictionCurve curves[2];
    curves[0] = FrictionCurveOf(0.4f, 1.0f, 0.8f, 0.5f, 2.0f);
    curves[1] = FrictionCurveOf(0.2f, 1.0f, 0.5f, 0.75f, 3.0f);

    // Forward slip 0.2: 0.625 of the load, times the stiffness; the torque opposes it at the radius.
    TireForceOutputs out = RunTireForce(curves, 0.2f, 0.0f, 1000.0f, 0.4f);
    EXPECT_NEAR(0.625f * 1000.0f * 2.0f, out.longForce, 1e-2f);
    EXPECT_EQ(0.0f, out.latForce);
    EXPECT_NEAR(-0.4f * 1250.0f, out.wheelTorque, 1e-2f);
    EXPECT_EQ(0.0f, out.alignMoment);

    // A negative slip gives the opposite sign; the sideways force opposes the sideways slip.
    out = RunTireForce(curves, -0.2f, 0.5f, 1000.0f);
    EXPECT_NEAR(-1250.0f, out.longForce, 1e-2f);
    EXPECT_NEAR(-0.75f * 1000.0f * 3.0f, out.latForce, 1e-2f);
    out = RunTireForce(curves, 0.0f, -0.5f, 1000.0f);
    EXPECT_NEAR(2250.0f, out.latForce, 1e-2f);

    // -0 counts as positive, a NaN as negative.
    out = RunTireForce(curves, -0.0f, 0.0f, 100.0f);
    EXPECT_FALSE(std::signbit(out.longForce));
    out = RunTireForce(curves, std::numeric_limits<float>::quiet_NaN(), 0.0f, 100.0f);
    EXPECT_NEAR(-0.5f * 100.0f * 2.0f, out.longForce, 1e-3f);
}

TEST(VehicleTireForce, CombinedSlipsStayInsideTheFrictionEllipse)
{
    WheelFrictionCurve curves[2];
    curves[0] = FrictionCurveOf(0.4f, 1.0f, 0.8f, 0.5f, 1.0f);
    curves[1] = FrictionCurveOf(0.2f, 1.0f, 0.5f, 0.75f, 1.0f);
    // Both at their extremum: e = 2, both forces divided by sqrt(2).
    TireForceOutputs out = RunTireForce(curves, 0.4f, 0.2f, 1000.0f);
    EXPECT_NEAR(1000.0f / std::sqrt(2.0f), out.longForce, 1e-2f);
    EXPECT_NEAR(-1000.0f / std::sqrt(2.0f), out.latForce, 1e-2f);
    // Inside the ellipse nothing is scaled: 0.625² + 0.625² < 1.
    out = RunTireForce(curves, 0.2f, 0.1f, 1000.0f);
    EXPECT_NEAR(625.0f, out.longForce, 1e-2f);
    EXPECT_NEAR(-625.0f, out.latForce, 1e-2f);
    // Extremum values other than 1 set the ellipse's axes.
    curves[0].m_ExtremumValue = 2.0f;
    curves[0].m_AsymptoteValue = 2.0f;
    out = RunTireForce(curves, 0.4f, 0.2f, 10.0f);
    EXPECT_NEAR(20.0f / std::sqrt(2.0f), out.longForce, 1e-4f);
    EXPECT_NEAR(-10.0f / std::sqrt(2.0f), out.latForce, 1e-4f);
}
} // namespace

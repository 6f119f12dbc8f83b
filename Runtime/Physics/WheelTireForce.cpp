#include "Runtime/Physics/WheelTireForce.h"

#include <cmath>

namespace
{
const int kForwardFrictionCurve = 0;
const int kSidewaysFrictionCurve = 1;

/// +1 for values >= 0 (-0 included), -1 otherwise (a NaN counts as negative).
float TireSlipSign(float value)
{
    return value >= 0.0f ? 1.0f : -1.0f;
}
} // namespace

void WheelFrictionCurve::SetToDefault(int type)
{
    if (type == kForwardFrictionCurve)
    {
        m_ExtremumSlip = 0.4f;
        m_ExtremumValue = 1.0f;
        m_AsymptoteSlip = 0.8f;
        m_AsymptoteValue = 0.5f;
        m_Stiffness = 1.0f;
    }
    else if (type == kSidewaysFrictionCurve)
    {
        m_ExtremumSlip = 0.2f;
        m_ExtremumValue = 1.0f;
        m_AsymptoteSlip = 0.5f;
        m_AsymptoteValue = 0.75f;
        m_Stiffness = 1.0f;
    }
}

float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip)
{
    if (slip < curve.m_ExtremumSlip)
    {
        // A cubic from 0 that arrives at the extremum with zero slope.
        const float u = slip / curve.m_ExtremumSlip;
        return curve.m_ExtremumValue * (u + u * u - u * u * u);
    }
    if (slip < curve.m_AsymptoteSlip)
    {
        const float u = (slip - curve.m_ExtremumSlip) / (curve.m_AsymptoteSlip - curve.m_ExtremumSlip);
        return curve.m_ExtremumValue + (curve.m_AsymptoteValue - curve.m_ExtremumValue) * (3.0f * u * u - 2.0f * u * u * u);
    }
    return curve.m_AsymptoteValue;
}

void VehicleComputeTireForce(const void* shaderData, float, float longSlip, float latSlip, float, float,
                             float wheelRadius, float, float, float, float tireLoad, float, float, float& wheelTorque,
                             float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment)
{
    const WheelFrictionCurve* curves = static_cast<const WheelFrictionCurve*>(shaderData);
    const WheelFrictionCurve& forward = curves[0];
    const WheelFrictionCurve& sideways = curves[1];

    const float x0 = TireSlipSign(longSlip) * EvaluateWheelFrictionCurve(forward, std::fabs(longSlip));
    const float y0 = -TireSlipSign(latSlip) * EvaluateWheelFrictionCurve(sideways, std::fabs(latSlip));
    float fx = x0 * tireLoad;
    float fy = y0 * tireLoad;

    // The combined force stays inside the friction ellipse.
    const float ex = x0 / forward.m_ExtremumValue;
    const float ey = y0 / sideways.m_ExtremumValue;
    const float e = ex * ex + ey * ey;
    if (e > 1.0f)
    {
        const float scale = std::sqrt(e);
        fx /= scale;
        fy /= scale;
    }

    tireLongForceMag = fx * forward.m_Stiffness;
    tireLatForceMag = fy * sideways.m_Stiffness;
    wheelTorque = -wheelRadius * tireLongForceMag;
    tireAlignMoment = 0.0f;
}

#pragma once

// The records of a wheel's tire and ground contact, and the tire force
// function that the vehicle update calls for every wheel on the ground.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFlags.h"

class Collider;

/// A tire friction curve: the force factor rises from 0 to the extremum at
/// the extremum slip, eases to the asymptote at the asymptote slip and stays
/// there; the stiffness scales the result.
struct WheelFrictionCurve
{
    float m_ExtremumSlip;
    float m_ExtremumValue;
    float m_AsymptoteSlip;
    float m_AsymptoteValue;
    float m_Stiffness;

    /// Type 0 is the forward curve (0.4, 1, 0.8, 0.5, 1), type 1 the sideways
    /// curve (0.2, 1, 0.5, 0.75, 1); other types leave the curve as it is.
    void SetToDefault(int type);

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        const TransferMetaFlags flags = (TransferMetaFlags)0x800;
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip", flags);
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue", flags);
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip", flags);
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue", flags);
        transfer.Transfer(m_Stiffness, "m_Stiffness", flags);
    }
};
// A wheel's two curves are read as one block of ten floats.
static_assert(sizeof(WheelFrictionCurve) == 5 * sizeof(float), "a friction curve is five floats");

/// The ground contact of a wheel.
struct WheelHit
{
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    Collider* collider;
};

/// The value of a friction curve at a slip magnitude (s >= 0).
float EvaluateWheelFrictionCurve(const WheelFrictionCurve& curve, float slip);

/// The tire force of one wheel, as the vehicle update's tire shader: shaderData
/// points at two curves one after the other (forward, then sideways). The
/// force scales with the raw tire load; the surface friction, camber, wheel
/// speed, rest and normalised loads and gravity play no part. The last four
/// arguments are the outputs.
void VehicleComputeTireForce(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber,
                             float wheelOmega, float wheelRadius, float recipWheelRadius, float restTireLoad,
                             float normalisedTireLoad, float tireLoad, float gravity, float recipGravity,
                             float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag, float& tireAlignMoment);

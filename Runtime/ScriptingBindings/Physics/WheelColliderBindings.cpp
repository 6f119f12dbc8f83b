/*
 * Connects the script-side wheel members to the native WheelCollider, one small function per
 * internal call. Each function first resolves the managed receiver through Wheel, which raises on
 * a null or destroyed wheel, and then reads a stored field or forwards to the component. Limits
 * and vehicle access stay in the component; the only real conversion here is the ground hit, whose
 * collider has to become a managed object. The functions are local to the file and reach the
 * runtime through the table built at the end, which RegisterWheelColliderBindings hands over.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"

#include <cstddef>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/JointRecords.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Physics/WheelTireForce.h"

namespace
{
/// A script's WheelHit as native code sees it: the native record with the
/// collider's managed object where the native one keeps its pointer.
struct ManagedWheelHit
{
    // Scripts pass a pointer to their own struct, which is written in place, so the managed
    // declaration has to keep this field order.
    Vector3f point;
    Vector3f normal;
    Vector3f forwardDir;
    Vector3f sidewaysDir;
    float force;
    float forwardSlip;
    float sidewaysSlip;
    MonoObject* collider;
};
// Checked at compile time: a field added to the native record alone changes its size or the
// collider's offset and stops the build here.
static_assert(sizeof(ManagedWheelHit) == sizeof(WheelHit) &&
                  offsetof(ManagedWheelHit, collider) == offsetof(WheelHit, collider),
              "the managed wheel hit is the native one with a managed collider");

/// The receiver of a call: a null or destroyed wheel raises the null-reference
/// exception before anything is read or written.
WheelCollider& Wheel(MonoObject* self)
{
    // Raising leaves the calling function at this point, so in a getter such as the one for the
    // centre the assignment through the out pointer never happens.
    return ReadOnlyScriptingObjectOfType<WheelCollider>(self).GetReference();
}

// The stored settings: the getters read the fields as stored, the setters go
// through the component, which keeps the limits and pushes to a live wheel.

void WheelCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = Wheel(self).m_Center; }
void WheelCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { Wheel(self).SetCenter(value); }
float WheelCollider_Get_Custom_PropRadius(MonoObject* self) { return Wheel(self).m_Radius; }
// No lower limit applies to the radius: 0 and even NaN read back as they were set.
void WheelCollider_Set_Custom_PropRadius(MonoObject* self, float value) { Wheel(self).SetRadius(value); }
float WheelCollider_Get_Custom_PropSuspensionDistance(MonoObject* self) { return Wheel(self).m_SuspensionDistance; }
void WheelCollider_Set_Custom_PropSuspensionDistance(MonoObject* self, float value) { Wheel(self).SetSuspensionDistance(value); }
void WheelCollider_CUSTOM_INTERNAL_get_suspensionSpring(MonoObject* self, JointSpring* value)
{
    *value = Wheel(self).m_SuspensionSpring;
}
void WheelCollider_CUSTOM_INTERNAL_set_suspensionSpring(MonoObject* self, const JointSpring& value)
{
    Wheel(self).SetSuspensionSpring(value);
}
float WheelCollider_Get_Custom_PropForceAppPointDistance(MonoObject* self) { return Wheel(self).m_ForceAppPointDistance; }
void WheelCollider_Set_Custom_PropForceAppPointDistance(MonoObject* self, float value)
{
    Wheel(self).SetForceAppPointDistance(value);
}
float WheelCollider_Get_Custom_PropMass(MonoObject* self) { return Wheel(self).m_Mass; }
// The component raises a mass of 0 to 0.00001, so the getter may return something other than the
// value passed in.
void WheelCollider_Set_Custom_PropMass(MonoObject* self, float value) { Wheel(self).SetMass(value); }
float WheelCollider_Get_Custom_PropWheelDampingRate(MonoObject* self) { return Wheel(self).m_WheelDampingRate; }
// Limited from below in the same way: a rate of 0 is stored as 0.001.
void WheelCollider_Set_Custom_PropWheelDampingRate(MonoObject* self, float value) { Wheel(self).SetWheelDampingRate(value); }
void WheelCollider_CUSTOM_INTERNAL_get_forwardFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = Wheel(self).m_ForwardFriction;
}
void WheelCollider_CUSTOM_INTERNAL_set_forwardFriction(MonoObject* self, const WheelFrictionCurve& value)
{
    Wheel(self).SetForwardFriction(value);
}
void WheelCollider_CUSTOM_INTERNAL_get_sidewaysFriction(MonoObject* self, WheelFrictionCurve* value)
{
    *value = Wheel(self).m_SidewaysFriction;
}
void WheelCollider_CUSTOM_INTERNAL_set_sidewaysFriction(MonoObject* self, const WheelFrictionCurve& value)
{
    Wheel(self).SetSidewaysFriction(value);
}

// The wheel's vehicle slot: a wheel in no vehicle answers 0 or false and
// leaves out parameters as they were.

float WheelCollider_Get_Custom_PropMotorTorque(MonoObject* self) { return Wheel(self).GetMotorTorque(); }
// On a wheel in no vehicle the value has nowhere to go, and the getter still returns 0 afterwards.
void WheelCollider_Set_Custom_PropMotorTorque(MonoObject* self, float value) { Wheel(self).SetMotorTorque(value); }
float WheelCollider_Get_Custom_PropBrakeTorque(MonoObject* self) { return Wheel(self).GetBrakeTorque(); }
void WheelCollider_Set_Custom_PropBrakeTorque(MonoObject* self, float value) { Wheel(self).SetBrakeTorque(value); }
float WheelCollider_Get_Custom_PropSteerAngle(MonoObject* self) { return Wheel(self).GetSteerAngle(); }
// The component limits the angle: on a live wheel 400 reads back as 360.
void WheelCollider_Set_Custom_PropSteerAngle(MonoObject* self, float value) { Wheel(self).SetSteerAngle(value); }
bool WheelCollider_Get_Custom_PropIsGrounded(MonoObject* self) { return Wheel(self).IsGrounded(); }
void WheelCollider_CUSTOM_ConfigureVehicleSubsteps(MonoObject* self, float speedThreshold, int stepsBelowThreshold,
                                                   int stepsAboveThreshold)
{
    // A bad configuration on a live wheel is logged as an error and raises nothing, so the script
    // carries on.
    Wheel(self).ConfigureVehicleSubsteps(speedThreshold, stepsBelowThreshold, stepsAboveThreshold);
}
float WheelCollider_Get_Custom_PropSprungMass(MonoObject* self) { return Wheel(self).GetSprungMass(); }

// The script's hit is written only when the wheel touches ground.
bool WheelCollider_CUSTOM_GetGroundHit(MonoObject* self, ManagedWheelHit* hit)
{
    WheelCollider& wheel = Wheel(self);
    // The component fills this local record and not the script's, which leaves the script's hit
    // untouched when the wheel is in the air.
    WheelHit found;
    if (!wheel.GetGroundHit(found))
        return false;
    // Copied field by field, because the last slot differs in meaning: a native pointer in one
    // record, a managed object in the other.
    hit->point = found.point;
    hit->normal = found.normal;
    hit->forwardDir = found.forwardDir;
    hit->sidewaysDir = found.sidewaysDir;
    hit->force = found.force;
    hit->forwardSlip = found.forwardSlip;
    hit->sidewaysSlip = found.sidewaysSlip;
    // Scripts can hold only the managed wrapper; storing the native pointer here would give them
    // something that is not an object.
    hit->collider = Scripting::ScriptingWrapperFor(found.collider);
    return true;
}

void WheelCollider_CUSTOM_GetWorldPose(MonoObject* self, Vector3f* pos, Quaternionf* quat)
{
    // The component receives references to the script's own variables, so without a vehicle it can
    // simply leave them unwritten.
    Wheel(self).GetWorldPose(*pos, *quat);
}
// Turns per minute, from the slot's radians per second: 6.2831855 gives 60.
float WheelCollider_Get_Custom_PropRpm(MonoObject* self) { return Wheel(self).GetRpm(); }
}

// Both macros must be defined before the include, which builds the arrays from them; the group
// name reappears in the array names used below. The include also has to follow the functions,
// since the table refers to them.
#define ORVEL_ICALL_GROUP WheelCollider
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/WheelColliderBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterWheelColliderBindings()
{
    // Names and functions go over as two arrays with one count, so both need an entry for every
    // call.
    RegisterInternalCallTable(s_WheelCollider_IcallNames, s_WheelCollider_IcallFuncs, kWheelCollider_IcallCount);
}

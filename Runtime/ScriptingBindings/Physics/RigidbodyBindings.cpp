/*
 * Connects the script side of Rigidbody to the native body. Nearly all calls resolve the managed
 * object through Self and forward to one method of the body; two stored modes are read from its
 * fields instead. The sweeps do more: they normalize the direction, run the query with a native
 * hit or list of hits, and convert the result for the script. No state is kept here between calls,
 * so the body holds everything that a setter changes.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindingHelpers.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// Raises a script exception for a null or destroyed body, so the code after it can use the
// reference without a test. It is resolved again on each call because the body may be destroyed
// between two calls.
Rigidbody& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Rigidbody>(self).GetReference();
}

// Vector and rotation properties.

void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = Self(self).GetVelocity(); }
void Rigidbody_CUSTOM_INTERNAL_set_velocity(MonoObject* self, const Vector3f& value) { Self(self).SetVelocity(value); }
// Vectors and rotations leave through a pointer the caller supplies, which must not be null. It is
// written only after Self has succeeded, so an exception leaves the caller's value as it was.
void Rigidbody_CUSTOM_INTERNAL_get_angularVelocity(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetAngularVelocity();
}
void Rigidbody_CUSTOM_INTERNAL_set_angularVelocity(MonoObject* self, const Vector3f& value)
{
    // The limit that scripts set as maxAngularVelocity is not applied at this level; the value
    // goes to the body as sent.
    Self(self).SetAngularVelocity(value);
}
void Rigidbody_CUSTOM_INTERNAL_get_centerOfMass(MonoObject* self, Vector3f* value) { *value = Self(self).GetCenterOfMass(); }
void Rigidbody_CUSTOM_INTERNAL_set_centerOfMass(MonoObject* self, const Vector3f& value) { Self(self).SetCenterOfMass(value); }
// Has no setter beside it. Scripts that want to move the center set centerOfMass instead.
void Rigidbody_CUSTOM_INTERNAL_get_worldCenterOfMass(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetWorldCenterOfMass();
}
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensorRotation(MonoObject* self, Quaternionf* value)
{
    *value = Self(self).GetInertiaTensorRotation();
}
void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensorRotation(MonoObject* self, const Quaternionf& value)
{
    // The rotation is not normalized here; the body gets the four components as the script sent
    // them.
    Self(self).SetInertiaTensorRotation(value);
}
void Rigidbody_CUSTOM_INTERNAL_get_inertiaTensor(MonoObject* self, Vector3f* value) { *value = Self(self).GetInertiaTensor(); }
void Rigidbody_CUSTOM_INTERNAL_set_inertiaTensor(MonoObject* self, const Vector3f& value) { Self(self).SetInertiaTensor(value); }
void Rigidbody_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f* value) { *value = Self(self).GetPosition(); }
// Goes to SetPosition, while MovePosition further down has its own method on the body. The two are
// separate requests and must not be merged; the same holds for SetRotation and MoveRotation.
void Rigidbody_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f& value) { Self(self).SetPosition(value); }
void Rigidbody_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value) { *value = Self(self).GetRotation(); }
void Rigidbody_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf& value) { Self(self).SetRotation(value); }

// Plain properties.

float Rigidbody_Get_Custom_PropDrag(MonoObject* self) { return Self(self).GetDrag(); }
void Rigidbody_Set_Custom_PropDrag(MonoObject* self, float value) { Self(self).SetDrag(value); }
float Rigidbody_Get_Custom_PropAngularDrag(MonoObject* self) { return Self(self).GetAngularDrag(); }
void Rigidbody_Set_Custom_PropAngularDrag(MonoObject* self, float value) { Self(self).SetAngularDrag(value); }
float Rigidbody_Get_Custom_PropMass(MonoObject* self) { return Self(self).GetMass(); }
// Forwarded without a check, so a mass of 0 or less is for the body's setter to deal with.
void Rigidbody_Set_Custom_PropMass(MonoObject* self, float value) { Self(self).SetMass(value); }
bool Rigidbody_Get_Custom_PropUseGravity(MonoObject* self) { return Self(self).GetUseGravity(); }
// The script's bool comes as one byte, and a value of 1 or 255 both turn gravity on. The other
// bool setters here compare in the same way.
void Rigidbody_Set_Custom_PropUseGravity(MonoObject* self, unsigned char value) { Self(self).SetUseGravity(value != 0); }
float Rigidbody_Get_Custom_PropMaxDepenetrationVelocity(MonoObject* self) { return Self(self).GetMaxDepenetrationVelocity(); }
void Rigidbody_Set_Custom_PropMaxDepenetrationVelocity(MonoObject* self, float value)
{
    Self(self).SetMaxDepenetrationVelocity(value);
}
bool Rigidbody_Get_Custom_PropIsKinematic(MonoObject* self) { return Self(self).GetIsKinematic(); }
void Rigidbody_Set_Custom_PropIsKinematic(MonoObject* self, unsigned char value) { Self(self).SetIsKinematic(value != 0); }
bool Rigidbody_Get_Custom_PropFreezeRotation(MonoObject* self) { return Self(self).GetFreezeRotation(); }
// Has its own setter, apart from the constraints below, so how the two affect each other is
// decided in the body and not here.
void Rigidbody_Set_Custom_PropFreezeRotation(MonoObject* self, unsigned char value) { Self(self).SetFreezeRotation(value != 0); }
int Rigidbody_Get_Custom_PropConstraints(MonoObject* self) { return Self(self).GetConstraints(); }
void Rigidbody_Set_Custom_PropConstraints(MonoObject* self, int value) { Self(self).SetConstraints(value); }
// The stored mode, which may differ from the one the actor has until it is re-created.
int Rigidbody_Get_Custom_PropCollisionDetectionMode(MonoObject* self) { return Self(self).m_CollisionDetection; }
// Goes through the setter although the getter reads the field, because storing the mode and giving
// it to the actor are separate matters.
void Rigidbody_Set_Custom_PropCollisionDetectionMode(MonoObject* self, int value) { Self(self).SetCollisionDetectionMode(value); }
bool Rigidbody_Get_Custom_PropDetectCollisions(MonoObject* self) { return Self(self).GetDetectCollisions(); }
void Rigidbody_Set_Custom_PropDetectCollisions(MonoObject* self, unsigned char value) { Self(self).SetDetectCollisions(value != 0); }
bool Rigidbody_Get_Custom_PropUseConeFriction(MonoObject* self) { return Self(self).GetUseConeFriction(); }
void Rigidbody_Set_Custom_PropUseConeFriction(MonoObject* self, unsigned char value) { Self(self).SetUseConeFriction(value != 0); }
// The stored mode, also while the body is outside the scene.
int Rigidbody_Get_Custom_PropInterpolation(MonoObject* self) { return Self(self).m_Interpolate; }
void Rigidbody_Set_Custom_PropInterpolation(MonoObject* self, int value)
{
    // The int is cast to the enum without a range check, and the getter returns the field as an
    // int, so scripts and native code must number the modes alike.
    Self(self).SetInterpolation((RigidbodyInterpolation)value);
}
// This count belongs to one body. The property of the same name in Physics is held by the physics
// manager.
int Rigidbody_Get_Custom_PropSolverIterationCount(MonoObject* self) { return Self(self).GetSolverIterationCount(); }
void Rigidbody_Set_Custom_PropSolverIterationCount(MonoObject* self, int value) { Self(self).SetSolverIterationCount(value); }
float Rigidbody_Get_Custom_PropSleepVelocity(MonoObject* self) { return Self(self).GetSleepVelocity(); }
// The sleep limits here are also per body, and setting one does not go through the manager's
// setting of the same name.
void Rigidbody_Set_Custom_PropSleepVelocity(MonoObject* self, float value) { Self(self).SetSleepVelocity(value); }
float Rigidbody_Get_Custom_PropSleepAngularVelocity(MonoObject* self) { return Self(self).GetSleepAngularVelocity(); }
void Rigidbody_Set_Custom_PropSleepAngularVelocity(MonoObject* self, float value) { Self(self).SetSleepAngularVelocity(value); }
float Rigidbody_Get_Custom_PropSleepThreshold(MonoObject* self) { return Self(self).GetSleepThreshold(); }
void Rigidbody_Set_Custom_PropSleepThreshold(MonoObject* self, float value) { Self(self).SetSleepThreshold(value); }
float Rigidbody_Get_Custom_PropMaxAngularVelocity(MonoObject* self) { return Self(self).GetMaxAngularVelocity(); }
// Takes effect on the body, unlike the Physics property of this name, which reads as 0 and ignores
// writes.
void Rigidbody_Set_Custom_PropMaxAngularVelocity(MonoObject* self, float value) { Self(self).SetMaxAngularVelocity(value); }

// Methods.

void Rigidbody_CUSTOM_INTERNAL_CALL_SetDensity(MonoObject* self, float density) { Self(self).SetDensity(density); }
// The mode is passed on as the script's plain int, here and in the other force and torque calls,
// so its meaning is settled in the body.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f& force, int mode)
{
    Self(self).AddForce(force, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeForce(MonoObject* self, const Vector3f& force, int mode)
{
    // Differs from AddForce only in the method it calls, so the force must not be turned here;
    // that is left to the body.
    Self(self).AddRelativeForce(force, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddTorque(MonoObject* self, const Vector3f& torque, int mode)
{
    Self(self).AddTorque(torque, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddRelativeTorque(MonoObject* self, const Vector3f& torque, int mode)
{
    Self(self).AddRelativeTorque(torque, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForceAtPosition(MonoObject* self, const Vector3f& force, const Vector3f& position,
                                                        int mode)
{
    // Force and position have the same type, so swapping them would still compile. Keep the order
    // of force first.
    Self(self).AddForceAtPosition(force, position, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float force, const Vector3f& position, float radius,
                                                       float upwardsModifier, int mode)
{
    // The radius and the upwards modifier are neighbouring floats, so the order has to be kept by
    // hand here too.
    Self(self).AddExplosionForce(force, position, radius, upwardsModifier, mode);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    // The body's method gives a second result that the script call has no place for. It lands in
    // this local and is dropped, while the point is written straight into the caller's vector.
    float sqrDistance;
    Self(self).ClosestPointOnBounds(position, *value, sqrDistance);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_GetRelativePointVelocity(MonoObject* self, const Vector3f& offset, Vector3f* value)
{
    *value = Self(self).GetRelativePointVelocity(offset);
}
// Takes a point where the call above takes an offset. Both are plain vectors, so the compiler will
// not notice a mix-up.
void Rigidbody_CUSTOM_INTERNAL_CALL_GetPointVelocity(MonoObject* self, const Vector3f& point, Vector3f* value)
{
    *value = Self(self).GetPointVelocity(point);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f& position) { Self(self).MovePosition(position); }
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf& rotation)
{
    Self(self).MoveRotation(rotation);
}
void Rigidbody_CUSTOM_INTERNAL_CALL_Sleep(MonoObject* self) { Self(self).Sleep(); }
bool Rigidbody_CUSTOM_INTERNAL_CALL_IsSleeping(MonoObject* self) { return Self(self).IsSleeping(); }
void Rigidbody_CUSTOM_INTERNAL_CALL_WakeUp(MonoObject* self) { Self(self).WakeUp(); }
// Undoes nothing here by itself: the body works out the center again, and a script reads it back
// through centerOfMass.
void Rigidbody_CUSTOM_INTERNAL_CALL_ResetCenterOfMass(MonoObject* self) { Self(self).ResetCenterOfMass(); }
void Rigidbody_CUSTOM_INTERNAL_CALL_ResetInertiaTensor(MonoObject* self) { Self(self).ResetInertiaTensor(); }

// The sweeps answer a degenerate direction before they look at the body, so
// a destroyed body sweeping nowhere gets the empty result, not an exception.
bool Rigidbody_CUSTOM_INTERNAL_CALL_SweepTest(MonoObject* self, const Vector3f& direction,
                                              PhysicsBindingHelpers::ManagedRaycastHit* hitInfo, float distance,
                                              int queryTriggerInteraction)
{
    // Comes before Self as well as before the direction test, so the record has no old collider
    // even when a destroyed body raises an exception.
    PhysicsBindingHelpers::ClearHitCollider(hitInfo);
    Vector3f unit;
    // A direction of (0, 0, 0.000001) has a length below the limit of 0.00001, so the answer is
    // false and the body is never resolved.
    if (!PhysicsBindingHelpers::NormalizedDirection(direction, unit))
        return false;
    Rigidbody& body = Self(self);
    RaycastHit hit;
    // The body gets the unit direction, so distance is not scaled by the script's vector: (0, 3,
    // 4) has length 5 and becomes (0, 0.6, 0.8).
    if (!body.SweepTest(unit, distance, (QueryTriggerInteraction)queryTriggerInteraction, hit))
        return false;
    // Reached only after a hit. A script that passed no record still gets true.
    PhysicsBindingHelpers::StoreHit(hit, hitInfo);
    return true;
}

MonoArray* Rigidbody_CUSTOM_INTERNAL_CALL_SweepTestAll(MonoObject* self, const Vector3f& direction, float distance,
                                                       int queryTriggerInteraction)
{
    Vector3f unit;
    // The empty answer is an array made from no hits, so the script handles it like a sweep that
    // met nothing.
    if (!PhysicsBindingHelpers::NormalizedDirection(direction, unit))
        return ConvertNativeRaycastHitsToManaged(std::vector<RaycastHit>());
    Rigidbody& body = Self(self);
    // There is no script buffer here, so the number of hits is not limited by the caller, and the
    // managed array is made to fit them.
    return ConvertNativeRaycastHitsToManaged(
        body.SweepTestAll(unit, distance, (QueryTriggerInteraction)queryTriggerInteraction));
}
}

// The array names in the register function contain this group name, so the two must be changed
// together.
#define ORVEL_ICALL_GROUP Rigidbody
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/RigidbodyBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Has to run before scripts use Rigidbody, since the calls above are static to this unit and are
// reached only through these arrays.
void RegisterRigidbodyBindings()
{
    RegisterInternalCallTable(s_Rigidbody_IcallNames, s_Rigidbody_IcallFuncs, kRigidbody_IcallCount);
}

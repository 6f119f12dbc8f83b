/*
 * Declares the native functions behind the script properties of the 2D effectors, the constant
 * force and the physics material. A getter or setter finds the engine object through the script
 * object and forwards one value, so nothing is kept here between calls. Material creation differs:
 * it makes the engine object and must come before the property calls on that material. Scalars
 * cross by value, while vectors are written through a pointer and read through a const reference.
 * The functions are registered by address, so a changed signature must be matched in the managed
 * declaration, which the C++ compiler cannot check.
 */
#pragma once

// The internal calls of the 2D effectors, constant force and physics material
// (Runtime/Physics2D/Physics2DEffectorBindings.inc), declared for the tests.
// Each takes the script object first and raises the null-reference exception
// when it is null or its engine object is gone; bools arrive as bytes,
// enumerations as ints stored by the setters as given.

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

/// A material made by the script's constructor: reset, named and wrapped by the
/// new managed object (which is not checked for null).
void PhysicsMaterial2D_CUSTOM_Internal_Create(MonoObject* mono, MonoString* name);

// PhysicsMaterial2D
float PhysicsMaterial2D_Get_Custom_PropBounciness(MonoObject* self);
// Returns nothing, so a script learns what the material kept only by reading the property back.
void PhysicsMaterial2D_Set_Custom_PropBounciness(MonoObject* self, float value);
float PhysicsMaterial2D_Get_Custom_PropFriction(MonoObject* self);
// Same contract as the bounciness setter; the two values are set by separate calls, in either
// order.
void PhysicsMaterial2D_Set_Custom_PropFriction(MonoObject* self, float value);

// ConstantForce2D
void ConstantForce2D_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector2fIcall* value);
// The vector is read during the call to build an engine vector, so the caller's struct need not
// outlive it.
void ConstantForce2D_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector2fIcall& value);
// The output must point to a valid struct: it is written without a null check, and only once the
// script object has been resolved.
void ConstantForce2D_CUSTOM_INTERNAL_get_relativeForce(MonoObject* self, Vector2fIcall* value);
// Takes the relative vector, which has its own pair of calls; the layout is the same as for the
// force, so the compiler will not notice if the two are confused.
void ConstantForce2D_CUSTOM_INTERNAL_set_relativeForce(MonoObject* self, const Vector2fIcall& value);
float ConstantForce2D_Get_Custom_PropTorque(MonoObject* self);
// Takes the torque as a signed float; the sign is passed through and carries the direction of
// turning.
void ConstantForce2D_Set_Custom_PropTorque(MonoObject* self, float value);

// Effector2D
bool Effector2D_Get_Custom_PropUseColliderMask(MonoObject* self);
// The setter takes a byte where the getter returns a bool: 0 is false and each other value, such
// as 2, is true. The other flag setters below follow the same rule.
void Effector2D_Set_Custom_PropUseColliderMask(MonoObject* self, unsigned char value);
int Effector2D_Get_Custom_PropColliderMask(MonoObject* self);
// The int is a set of bits, so combine masks with bitwise operators: 1 and 4 together make 5.
void Effector2D_Set_Custom_PropColliderMask(MonoObject* self, int value);
// Read-only, as are the two trigger queries below: they describe the effector and have no matching
// setter.
bool Effector2D_Get_Custom_PropRequiresCollider(MonoObject* self);
bool Effector2D_Get_Custom_PropDesignedForTrigger(MonoObject* self);
bool Effector2D_Get_Custom_PropDesignedForNonTrigger(MonoObject* self);

// AreaEffector2D
float AreaEffector2D_Get_Custom_PropForceAngle(MonoObject* self);
// The angle is in the effector's own unit; callers should not expect a conversion or wrapping.
void AreaEffector2D_Set_Custom_PropForceAngle(MonoObject* self, float value);
bool AreaEffector2D_Get_Custom_PropUseGlobalAngle(MonoObject* self);
// Set separately from the angle itself, so changing this flag does not rewrite the stored angle
// from here.
void AreaEffector2D_Set_Custom_PropUseGlobalAngle(MonoObject* self, unsigned char value);
float AreaEffector2D_Get_Custom_PropForceMagnitude(MonoObject* self);
void AreaEffector2D_Set_Custom_PropForceMagnitude(MonoObject* self, float value);
float AreaEffector2D_Get_Custom_PropForceVariation(MonoObject* self);
// Passes the variation on its own; the magnitude is not adjusted to fit it.
void AreaEffector2D_Set_Custom_PropForceVariation(MonoObject* self, float value);
float AreaEffector2D_Get_Custom_PropDrag(MonoObject* self);
void AreaEffector2D_Set_Custom_PropDrag(MonoObject* self, float value);
float AreaEffector2D_Get_Custom_PropAngularDrag(MonoObject* self);
void AreaEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value);
int AreaEffector2D_Get_Custom_PropForceTarget(MonoObject* self);
// Tests can pass a number outside the known targets and expect it to be stored rather than
// refused.
void AreaEffector2D_Set_Custom_PropForceTarget(MonoObject* self, int value);

// BuoyancyEffector2D
float BuoyancyEffector2D_Get_Custom_PropSurfaceLevel(MonoObject* self);
// Passes one float, with no position or transform beside it.
void BuoyancyEffector2D_Set_Custom_PropSurfaceLevel(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropDensity(MonoObject* self);
void BuoyancyEffector2D_Set_Custom_PropDensity(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropLinearDrag(MonoObject* self);
// Counterpart of the Drag property on the area and point effectors, under a different name.
void BuoyancyEffector2D_Set_Custom_PropLinearDrag(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropAngularDrag(MonoObject* self);
void BuoyancyEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropFlowAngle(MonoObject* self);
// Flow is described by angle, magnitude and variation, each set by its own call, so a full change
// takes three calls and the effector can be seen between them with mixed old and new values.
void BuoyancyEffector2D_Set_Custom_PropFlowAngle(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropFlowMagnitude(MonoObject* self);
void BuoyancyEffector2D_Set_Custom_PropFlowMagnitude(MonoObject* self, float value);
float BuoyancyEffector2D_Get_Custom_PropFlowVariation(MonoObject* self);
void BuoyancyEffector2D_Set_Custom_PropFlowVariation(MonoObject* self, float value);

// PointEffector2D
float PointEffector2D_Get_Custom_PropForceMagnitude(MonoObject* self);
void PointEffector2D_Set_Custom_PropForceMagnitude(MonoObject* self, float value);
float PointEffector2D_Get_Custom_PropForceVariation(MonoObject* self);
void PointEffector2D_Set_Custom_PropForceVariation(MonoObject* self, float value);
float PointEffector2D_Get_Custom_PropDistanceScale(MonoObject* self);
// Zero is accepted as an argument; this layer puts no lower bound on the scale.
void PointEffector2D_Set_Custom_PropDistanceScale(MonoObject* self, float value);
float PointEffector2D_Get_Custom_PropDrag(MonoObject* self);
void PointEffector2D_Set_Custom_PropDrag(MonoObject* self, float value);
float PointEffector2D_Get_Custom_PropAngularDrag(MonoObject* self);
void PointEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value);
int PointEffector2D_Get_Custom_PropForceSource(MonoObject* self);
// An int like the target and mode setters below, so check the name and not the type when calling
// it.
void PointEffector2D_Set_Custom_PropForceSource(MonoObject* self, int value);
int PointEffector2D_Get_Custom_PropForceTarget(MonoObject* self);
void PointEffector2D_Set_Custom_PropForceTarget(MonoObject* self, int value);
int PointEffector2D_Get_Custom_PropForceMode(MonoObject* self);
// The number must match the native enumeration's value for the mode wanted.
void PointEffector2D_Set_Custom_PropForceMode(MonoObject* self, int value);

// PlatformEffector2D
bool PlatformEffector2D_Get_Custom_PropUseOneWay(MonoObject* self);
void PlatformEffector2D_Set_Custom_PropUseOneWay(MonoObject* self, unsigned char value);
bool PlatformEffector2D_Get_Custom_PropUseOneWayGrouping(MonoObject* self);
// Sets grouping alone; whether one-way behaviour is on is set by the call before it.
void PlatformEffector2D_Set_Custom_PropUseOneWayGrouping(MonoObject* self, unsigned char value);
bool PlatformEffector2D_Get_Custom_PropUseSideFriction(MonoObject* self);
void PlatformEffector2D_Set_Custom_PropUseSideFriction(MonoObject* self, unsigned char value);
bool PlatformEffector2D_Get_Custom_PropUseSideBounce(MonoObject* self);
void PlatformEffector2D_Set_Custom_PropUseSideBounce(MonoObject* self, unsigned char value);
float PlatformEffector2D_Get_Custom_PropSurfaceArc(MonoObject* self);
// Surface and side arcs are two separate floats, and neither call compares one with the other.
void PlatformEffector2D_Set_Custom_PropSurfaceArc(MonoObject* self, float value);
float PlatformEffector2D_Get_Custom_PropSideArc(MonoObject* self);
void PlatformEffector2D_Set_Custom_PropSideArc(MonoObject* self, float value);

// SurfaceEffector2D
float SurfaceEffector2D_Get_Custom_PropSpeed(MonoObject* self);
// The sign of the speed is passed through.
void SurfaceEffector2D_Set_Custom_PropSpeed(MonoObject* self, float value);
float SurfaceEffector2D_Get_Custom_PropSpeedVariation(MonoObject* self);
void SurfaceEffector2D_Set_Custom_PropSpeedVariation(MonoObject* self, float value);
float SurfaceEffector2D_Get_Custom_PropForceScale(MonoObject* self);
void SurfaceEffector2D_Set_Custom_PropForceScale(MonoObject* self, float value);
bool SurfaceEffector2D_Get_Custom_PropUseContactForce(MonoObject* self);
// An independent switch: it is set apart from the force scale above, which keeps its own value.
void SurfaceEffector2D_Set_Custom_PropUseContactForce(MonoObject* self, unsigned char value);
bool SurfaceEffector2D_Get_Custom_PropUseFriction(MonoObject* self);
void SurfaceEffector2D_Set_Custom_PropUseFriction(MonoObject* self, unsigned char value);
bool SurfaceEffector2D_Get_Custom_PropUseBounce(MonoObject* self);
void SurfaceEffector2D_Set_Custom_PropUseBounce(MonoObject* self, unsigned char value);

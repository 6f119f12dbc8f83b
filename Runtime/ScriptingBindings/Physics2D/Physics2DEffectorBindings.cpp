// The internal calls of the 2D effectors, constant force and physics material
// (Runtime/Physics2D/Physics2DEffectorBindings.inc).

#include "Runtime/ScriptingBindings/Physics2D/Physics2DEffectorBindings.h"

#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/PointEffector2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"

namespace
{
/// The engine object of a script object; raises the null-reference exception
/// for a null script object or one whose engine object is gone.
template<class T>
T& Effector2DBindingSelf(MonoObject* self)
{
    // GetReference is what turns a missing engine object into the null-reference exception, so the
    // functions below can use the result without a check of their own. The settings bindings use
    // GetPtr instead, where a null collider is passed on rather than raised. T picks the type the
    // script object is resolved as, so it must be the class that owns the member being called.
    return ReadOnlyScriptingObjectOfType<T>(self).GetReference();
}
}

// Runs for a script object that has no engine object yet, so it cannot go through
// Effector2DBindingSelf as the property calls do. It builds the material, brings it to its reset
// state, names it and ties it to the script object last.
void PhysicsMaterial2D_CUSTOM_Internal_Create(MonoObject* mono, MonoString* name)
{
    // The new object is handed straight to AllocateAndAssignInstanceID, so it has its instance ID
    // before anything else touches it. The downcast holds because the object was constructed as a
    // PhysicsMaterial2D in the same expression. The same memory label is given to the allocation
    // and to the constructor, and the two should stay equal.
    PhysicsMaterial2D* material = static_cast<PhysicsMaterial2D*>(Object::AllocateAndAssignInstanceID(
        ORVEL_NEW(PhysicsMaterial2D, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    // The reset comes before the name and the wrapper, so the name passed by the script is applied
    // to an object already in its reset state and is not followed by another reset.
    SmartResetObject(*material);
    // The converted text is kept in a local string because SetName receives a bare pointer into
    // it; the local keeps that buffer alive until the call is over.
    const std::string text = ICallString(name).AsUTF8();
    // The name goes over as a C string, which ends at its first zero character: a managed name of
    // "ab", a zero character and "cd" would arrive as "ab".
    material->SetName(text.c_str());
    // Until this link is made, the script object does not lead to the material, so the bounciness
    // and friction calls below depend on it. It comes last so that the script object is tied to a
    // material that is already reset and named.
    Scripting::ConnectScriptingWrapperToObject(mono, material);
}

// PhysicsMaterial2D
float PhysicsMaterial2D_Get_Custom_PropBounciness(MonoObject* self)
{
    return Effector2DBindingSelf<PhysicsMaterial2D>(self).GetBounciness();
}
// The value is passed on as it came, negative numbers and NaN included; a limit, if one is wanted,
// belongs in the material's own setter, so that native callers share it.
void PhysicsMaterial2D_Set_Custom_PropBounciness(MonoObject* self, float value)
{
    Effector2DBindingSelf<PhysicsMaterial2D>(self).SetBounciness(value);
}
float PhysicsMaterial2D_Get_Custom_PropFriction(MonoObject* self)
{
    return Effector2DBindingSelf<PhysicsMaterial2D>(self).GetFriction();
}
// Works like the bounciness setter: the script object is resolved first, and if that raises, no
// material is changed.
void PhysicsMaterial2D_Set_Custom_PropFriction(MonoObject* self, float value)
{
    Effector2DBindingSelf<PhysicsMaterial2D>(self).SetFriction(value);
}

// ConstantForce2D
void ConstantForce2D_CUSTOM_INTERNAL_get_force(MonoObject* self, Vector2fIcall* value)
{
    // A const reference suits a getter that returns either a reference or a value, since a
    // returned temporary would live until the end of the function. The script object is resolved
    // before the output is written, so the caller's vector is not filled in when the exception is
    // raised.
    const Vector2f& stored = Effector2DBindingSelf<ConstantForce2D>(self).GetForce();
    // Vector2fIcall is the type that crosses the managed boundary and Vector2f the engine's own,
    // so the components are copied one by one. A stored force of (3, -2) gives x = 3 and y = -2.
    value->x = stored.x;
    value->y = stored.y;
}
void ConstantForce2D_CUSTOM_INTERNAL_set_force(MonoObject* self, const Vector2fIcall& value)
{
    // The engine vector is built here from the two components, the reverse of the copy in the
    // getter; the caller's struct is not handed to the component.
    Effector2DBindingSelf<ConstantForce2D>(self).SetForce(Vector2f(value.x, value.y));
}
void ConstantForce2D_CUSTOM_INTERNAL_get_relativeForce(MonoObject* self, Vector2fIcall* value)
{
    // Same copy as for the force, but from the separate relative vector. No rotation is applied
    // here, so the script reads the value as the component returns it and not turned into world
    // axes.
    const Vector2f& stored = Effector2DBindingSelf<ConstantForce2D>(self).GetRelativeForce();
    value->x = stored.x;
    value->y = stored.y;
}
void ConstantForce2D_CUSTOM_INTERNAL_set_relativeForce(MonoObject* self, const Vector2fIcall& value)
{
    // The vector is passed on unrotated, so the script and the component must agree that it is
    // given in the relative frame.
    Effector2DBindingSelf<ConstantForce2D>(self).SetRelativeForce(Vector2f(value.x, value.y));
}
float ConstantForce2D_Get_Custom_PropTorque(MonoObject* self)
{
    // Torque is a single float in 2D, so it is returned by value and needs no output parameter as
    // the two force vectors do.
    return Effector2DBindingSelf<ConstantForce2D>(self).GetTorque();
}
void ConstantForce2D_Set_Custom_PropTorque(MonoObject* self, float value)
{
    Effector2DBindingSelf<ConstantForce2D>(self).SetTorque(value);
}

// Effector2D
bool Effector2D_Get_Custom_PropUseColliderMask(MonoObject* self)
{
    // The object is resolved as the base class Effector2D and not as a concrete effector, so this
    // one function serves script objects of the classes derived from it. The other members of this
    // group do the same.
    return Effector2DBindingSelf<Effector2D>(self).GetUseColliderMask();
}
void Effector2D_Set_Custom_PropUseColliderMask(MonoObject* self, unsigned char value)
{
    // Comparing with zero turns the byte into a proper bool: 0 gives false, while 1 and 255 both
    // give true.
    Effector2DBindingSelf<Effector2D>(self).SetUseColliderMask(value != 0);
}
int Effector2D_Get_Custom_PropColliderMask(MonoObject* self)
{
    // The mask travels as a signed int because that is the managed type. Its bits are what count,
    // not its sign: a mask with all 32 bits set reads as -1.
    return Effector2DBindingSelf<Effector2D>(self).GetColliderMask();
}
void Effector2D_Set_Custom_PropColliderMask(MonoObject* self, int value)
{
    // All bit patterns are accepted here, zero and negative numbers included, and none is checked
    // against the layers in use.
    Effector2DBindingSelf<Effector2D>(self).SetColliderMask(value);
}
// This query and the two after it have no setter: the script can read the answer, but the effector
// alone decides it.
bool Effector2D_Get_Custom_PropRequiresCollider(MonoObject* self)
{
    return Effector2DBindingSelf<Effector2D>(self).RequiresCollider();
}
bool Effector2D_Get_Custom_PropDesignedForTrigger(MonoObject* self)
{
    return Effector2DBindingSelf<Effector2D>(self).DesignedForTrigger();
}
// Asked separately from the trigger query and not derived as its opposite, so the two answers need
// not exclude each other.
bool Effector2D_Get_Custom_PropDesignedForNonTrigger(MonoObject* self)
{
    return Effector2DBindingSelf<Effector2D>(self).DesignedForNonTrigger();
}

// AreaEffector2D
float AreaEffector2D_Get_Custom_PropForceAngle(MonoObject* self)
{
    // The angle is returned in the unit the effector keeps it in; neither direction converts
    // between degrees and radians, so a value set by a script and the getter speak of the same
    // unit.
    return Effector2DBindingSelf<AreaEffector2D>(self).GetForceAngle();
}
void AreaEffector2D_Set_Custom_PropForceAngle(MonoObject* self, float value)
{
    Effector2DBindingSelf<AreaEffector2D>(self).SetForceAngle(value);
}
bool AreaEffector2D_Get_Custom_PropUseGlobalAngle(MonoObject* self)
{
    return Effector2DBindingSelf<AreaEffector2D>(self).GetUseGlobalAngle();
}
void AreaEffector2D_Set_Custom_PropUseGlobalAngle(MonoObject* self, unsigned char value)
{
    // The flag is a byte on the managed side, so it is reduced to true or false before it reaches
    // the effector.
    Effector2DBindingSelf<AreaEffector2D>(self).SetUseGlobalAngle(value != 0);
}
float AreaEffector2D_Get_Custom_PropForceMagnitude(MonoObject* self)
{
    return Effector2DBindingSelf<AreaEffector2D>(self).GetForceMagnitude();
}
void AreaEffector2D_Set_Custom_PropForceMagnitude(MonoObject* self, float value)
{
    // The sign is kept, so a script can hand over a negative magnitude as well as a positive one.
    Effector2DBindingSelf<AreaEffector2D>(self).SetForceMagnitude(value);
}
float AreaEffector2D_Get_Custom_PropForceVariation(MonoObject* self)
{
    return Effector2DBindingSelf<AreaEffector2D>(self).GetForceVariation();
}
void AreaEffector2D_Set_Custom_PropForceVariation(MonoObject* self, float value)
{
    Effector2DBindingSelf<AreaEffector2D>(self).SetForceVariation(value);
}
float AreaEffector2D_Get_Custom_PropDrag(MonoObject* self)
{
    return Effector2DBindingSelf<AreaEffector2D>(self).GetDrag();
}
void AreaEffector2D_Set_Custom_PropDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<AreaEffector2D>(self).SetDrag(value);
}
float AreaEffector2D_Get_Custom_PropAngularDrag(MonoObject* self)
{
    return Effector2DBindingSelf<AreaEffector2D>(self).GetAngularDrag();
}
void AreaEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<AreaEffector2D>(self).SetAngularDrag(value);
}
int AreaEffector2D_Get_Custom_PropForceTarget(MonoObject* self)
{
    // The enumeration crosses as a plain int, so the managed and native enumerations must give the
    // same number to the same choice; renumbering one side would silently change the meaning.
    return Effector2DBindingSelf<AreaEffector2D>(self).GetForceTarget();
}
void AreaEffector2D_Set_Custom_PropForceTarget(MonoObject* self, int value)
{
    // The number is not compared with the known choices, so code that later switches on the stored
    // target has to cope with others.
    Effector2DBindingSelf<AreaEffector2D>(self).SetForceTarget(value);
}

// BuoyancyEffector2D
float BuoyancyEffector2D_Get_Custom_PropSurfaceLevel(MonoObject* self)
{
    // One float is enough for the surface: it is passed without any transform here, so the
    // effector settles which space the level is measured in.
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetSurfaceLevel();
}
void BuoyancyEffector2D_Set_Custom_PropSurfaceLevel(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetSurfaceLevel(value);
}
float BuoyancyEffector2D_Get_Custom_PropDensity(MonoObject* self)
{
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetDensity();
}
void BuoyancyEffector2D_Set_Custom_PropDensity(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetDensity(value);
}
float BuoyancyEffector2D_Get_Custom_PropLinearDrag(MonoObject* self)
{
    // This class names its drag LinearDrag, while the area and point effectors call theirs Drag;
    // the managed names follow the same split, so the functions cannot be swapped between classes.
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetLinearDrag();
}
void BuoyancyEffector2D_Set_Custom_PropLinearDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetLinearDrag(value);
}
float BuoyancyEffector2D_Get_Custom_PropAngularDrag(MonoObject* self)
{
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetAngularDrag();
}
void BuoyancyEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetAngularDrag(value);
}
float BuoyancyEffector2D_Get_Custom_PropFlowAngle(MonoObject* self)
{
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetFlowAngle();
}
void BuoyancyEffector2D_Set_Custom_PropFlowAngle(MonoObject* self, float value)
{
    // As with the area effector's angle, no unit conversion and no wrapping is done: 370 is passed
    // on as 370, not as 10.
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetFlowAngle(value);
}
float BuoyancyEffector2D_Get_Custom_PropFlowMagnitude(MonoObject* self)
{
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetFlowMagnitude();
}
void BuoyancyEffector2D_Set_Custom_PropFlowMagnitude(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetFlowMagnitude(value);
}
float BuoyancyEffector2D_Get_Custom_PropFlowVariation(MonoObject* self)
{
    // The stored variation is returned, not a randomised flow, so reading it has no effect on the
    // simulation from this layer.
    return Effector2DBindingSelf<BuoyancyEffector2D>(self).GetFlowVariation();
}
void BuoyancyEffector2D_Set_Custom_PropFlowVariation(MonoObject* self, float value)
{
    Effector2DBindingSelf<BuoyancyEffector2D>(self).SetFlowVariation(value);
}

// PointEffector2D
float PointEffector2D_Get_Custom_PropForceMagnitude(MonoObject* self)
{
    // The point and area effectors share several property names, yet each class has its own
    // functions bound to its own type; a change made to one set does not reach the other.
    return Effector2DBindingSelf<PointEffector2D>(self).GetForceMagnitude();
}
void PointEffector2D_Set_Custom_PropForceMagnitude(MonoObject* self, float value)
{
    Effector2DBindingSelf<PointEffector2D>(self).SetForceMagnitude(value);
}
float PointEffector2D_Get_Custom_PropForceVariation(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetForceVariation();
}
void PointEffector2D_Set_Custom_PropForceVariation(MonoObject* self, float value)
{
    Effector2DBindingSelf<PointEffector2D>(self).SetForceVariation(value);
}
float PointEffector2D_Get_Custom_PropDistanceScale(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetDistanceScale();
}
void PointEffector2D_Set_Custom_PropDistanceScale(MonoObject* self, float value)
{
    // Zero and negative scales are passed on too, so code that divides by the scale must guard
    // against them itself.
    Effector2DBindingSelf<PointEffector2D>(self).SetDistanceScale(value);
}
float PointEffector2D_Get_Custom_PropDrag(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetDrag();
}
void PointEffector2D_Set_Custom_PropDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<PointEffector2D>(self).SetDrag(value);
}
float PointEffector2D_Get_Custom_PropAngularDrag(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetAngularDrag();
}
void PointEffector2D_Set_Custom_PropAngularDrag(MonoObject* self, float value)
{
    Effector2DBindingSelf<PointEffector2D>(self).SetAngularDrag(value);
}
int PointEffector2D_Get_Custom_PropForceSource(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetForceSource();
}
void PointEffector2D_Set_Custom_PropForceSource(MonoObject* self, int value)
{
    // Source, target and mode are three separate ints that look alike in their signatures. The
    // compiler cannot catch a mix-up between them, so keep each setter paired with the getter of
    // the same name.
    Effector2DBindingSelf<PointEffector2D>(self).SetForceSource(value);
}
int PointEffector2D_Get_Custom_PropForceTarget(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetForceTarget();
}
void PointEffector2D_Set_Custom_PropForceTarget(MonoObject* self, int value)
{
    Effector2DBindingSelf<PointEffector2D>(self).SetForceTarget(value);
}
int PointEffector2D_Get_Custom_PropForceMode(MonoObject* self)
{
    return Effector2DBindingSelf<PointEffector2D>(self).GetForceMode();
}
void PointEffector2D_Set_Custom_PropForceMode(MonoObject* self, int value)
{
    // Like the source and target, the mode is passed as a number with no check against the known
    // modes.
    Effector2DBindingSelf<PointEffector2D>(self).SetForceMode(value);
}

// PlatformEffector2D
bool PlatformEffector2D_Get_Custom_PropUseOneWay(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetUseOneWay();
}
void PlatformEffector2D_Set_Custom_PropUseOneWay(MonoObject* self, unsigned char value)
{
    // One-way use and one-way grouping are separate flags: this call does not touch the grouping,
    // and a script that wants both sets both.
    Effector2DBindingSelf<PlatformEffector2D>(self).SetUseOneWay(value != 0);
}
bool PlatformEffector2D_Get_Custom_PropUseOneWayGrouping(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetUseOneWayGrouping();
}
void PlatformEffector2D_Set_Custom_PropUseOneWayGrouping(MonoObject* self, unsigned char value)
{
    Effector2DBindingSelf<PlatformEffector2D>(self).SetUseOneWayGrouping(value != 0);
}
bool PlatformEffector2D_Get_Custom_PropUseSideFriction(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetUseSideFriction();
}
void PlatformEffector2D_Set_Custom_PropUseSideFriction(MonoObject* self, unsigned char value)
{
    // The flag says that side friction is used, so true turns it on; the same sense holds for the
    // side bounce flag below.
    Effector2DBindingSelf<PlatformEffector2D>(self).SetUseSideFriction(value != 0);
}
bool PlatformEffector2D_Get_Custom_PropUseSideBounce(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetUseSideBounce();
}
void PlatformEffector2D_Set_Custom_PropUseSideBounce(MonoObject* self, unsigned char value)
{
    Effector2DBindingSelf<PlatformEffector2D>(self).SetUseSideBounce(value != 0);
}
float PlatformEffector2D_Get_Custom_PropSurfaceArc(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetSurfaceArc();
}
void PlatformEffector2D_Set_Custom_PropSurfaceArc(MonoObject* self, float value)
{
    // The arc is passed as given, without clamping to a full turn and without a change of unit;
    // the side arc below is treated the same way.
    Effector2DBindingSelf<PlatformEffector2D>(self).SetSurfaceArc(value);
}
float PlatformEffector2D_Get_Custom_PropSideArc(MonoObject* self)
{
    return Effector2DBindingSelf<PlatformEffector2D>(self).GetSideArc();
}
void PlatformEffector2D_Set_Custom_PropSideArc(MonoObject* self, float value)
{
    Effector2DBindingSelf<PlatformEffector2D>(self).SetSideArc(value);
}

// SurfaceEffector2D
float SurfaceEffector2D_Get_Custom_PropSpeed(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetSpeed();
}
void SurfaceEffector2D_Set_Custom_PropSpeed(MonoObject* self, float value)
{
    // A negative speed is passed on with its sign, so the direction is not lost on the way to the
    // effector.
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetSpeed(value);
}
float SurfaceEffector2D_Get_Custom_PropSpeedVariation(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetSpeedVariation();
}
void SurfaceEffector2D_Set_Custom_PropSpeedVariation(MonoObject* self, float value)
{
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetSpeedVariation(value);
}
float SurfaceEffector2D_Get_Custom_PropForceScale(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetForceScale();
}
void SurfaceEffector2D_Set_Custom_PropForceScale(MonoObject* self, float value)
{
    // The scale is not held to the range 0 to 1 here; 1.5 reaches the effector as 1.5.
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetForceScale(value);
}
bool SurfaceEffector2D_Get_Custom_PropUseContactForce(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetUseContactForce();
}
void SurfaceEffector2D_Set_Custom_PropUseContactForce(MonoObject* self, unsigned char value)
{
    // The contact force, friction and bounce switches each go to their own setter, so changing one
    // from a script takes one call and leaves the choice of the others to their own calls.
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetUseContactForce(value != 0);
}
bool SurfaceEffector2D_Get_Custom_PropUseFriction(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetUseFriction();
}
void SurfaceEffector2D_Set_Custom_PropUseFriction(MonoObject* self, unsigned char value)
{
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetUseFriction(value != 0);
}
bool SurfaceEffector2D_Get_Custom_PropUseBounce(MonoObject* self)
{
    return Effector2DBindingSelf<SurfaceEffector2D>(self).GetUseBounce();
}
void SurfaceEffector2D_Set_Custom_PropUseBounce(MonoObject* self, unsigned char value)
{
    Effector2DBindingSelf<SurfaceEffector2D>(self).SetUseBounce(value != 0);
}

// The group name becomes part of the array names used below (s_Physics2DEffector_IcallNames and
// its companions), so renaming it means renaming them in the registration too. Both macros must be
// defined before the include that reads them.
#define ORVEL_ICALL_GROUP Physics2DEffector
// The table names the calls to be registered, so a new binding needs an entry there as well as a
// function here. The include stands after the definitions because the arrays hold the addresses of
// these functions.
#define ORVEL_ICALL_TABLE "Runtime/Physics2D/Physics2DEffectorBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// Has to run before managed code makes its first call to one of these members, since the runtime
// finds the native function through this registration.
void RegisterPhysics2DEffectorBindings()
{
    // Names and functions are parallel arrays: entry i of one belongs to entry i of the other, and
    // the count covers both. Both come from the same table, which keeps them in step.
    RegisterInternalCallTable(s_Physics2DEffector_IcallNames, s_Physics2DEffector_IcallFuncs, kPhysics2DEffector_IcallCount);
}

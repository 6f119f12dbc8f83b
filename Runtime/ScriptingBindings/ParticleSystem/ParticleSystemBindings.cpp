// The internal calls of the particle system, its modules, its renderer and
// its collision events (Runtime/ParticleSystem/ParticleSystemBindings.inc).
//
// Every call that reaches a system or renderer first waits for the particle
// update jobs, reads included, so that no script call races them.
// Module accessors ignore a null or destroyed system (setters do nothing,
// getters return zero values); their setters wait for the system's jobs,
// store the value as given and take the system off the procedural path until
// it plays again. A curve whose mode needs a native curve that is missing
// raises System.ArgumentNullException naming the field, before any change.
//
// System calls raise the null-reference exception for a null or destroyed
// system before any effect, then wait for the system's update jobs (getters
// too: the jobs write the particle arrays and the playback state) and forward
// to the component. Renderer calls raise the same for a null or destroyed
// renderer and store or return its settings directly. Array sizes from scripts are bounded
// by the array's length, compared unsigned; a null array has length 0.

#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/CollisionEvents.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemScriptValues.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
/// The system, its jobs finished: raises for a null or destroyed one.
ParticleSystem& Synced(MonoObject* self)
{
    // The reference is taken before the wait, so a null or destroyed system raises at once without
    // stalling on the jobs. Callers can use the returned system directly.
    ParticleSystem& system = ReadOnlyScriptingObjectOfType<ParticleSystem>(self).GetReference();
    ParticleSystem::SyncJobs();
    return system;
}

/// The renderer, the particle jobs finished: raises for a null or destroyed one.
ParticleSystemRenderer& Self(MonoObject* self)
{
    // This is the renderer's counterpart of Synced. It waits as well, because the particle jobs
    // may be running while a script changes render settings.
    ParticleSystemRenderer& renderer = ReadOnlyScriptingObjectOfType<ParticleSystemRenderer>(self).GetReference();
    ParticleSystem::SyncJobs();
    return renderer;
}

/// The owner of a module: null for a null or destroyed system, which module
/// accessors ignore.
ParticleSystem* ModuleOwner(MonoObject* system)
{
    // GetPtr reports a missing system as null where GetReference in Synced raises. That difference
    // is what makes the module accessors silent and the system calls loud.
    return ReadOnlyScriptingObjectOfType<ParticleSystem>(system).GetPtr();
}

/// The owner of a module for a read, its jobs finished; null as ModuleOwner.
ParticleSystem* SyncedModuleOwner(MonoObject* system)
{
    // The wait is skipped when there is no system, since nothing will be read. Setters call
    // ModuleOwner instead and wait themselves, because a curve or gradient setter must check its
    // input first.
    ParticleSystem* owner = ModuleOwner(system);
    if (owner != nullptr)
        ParticleSystem::SyncJobs();
    return owner;
}

/// After a module setter stored its value: the system leaves the procedural
/// path until it plays again.
void ModuleChanged(ParticleSystem& system)
{
    // This is called after the value is stored and after the jobs are finished, so the flag is not
    // written while a job could be using the state.
    system.GetState().invalidateProcedural = true;
}

/// The native curve of a managed AnimationCurve a curve mode needs: raises
/// System.ArgumentNullException naming the field for a missing one.
const AnimationCurve* NeededCurve(MonoObject* curve, const char* field)
{
    // The pointer is read from the managed wrapper and not copied, so it is good for the one call
    // that stores the curve and is not kept here.
    const AnimationCurve* native = ScriptingObjectWithIntPtrField<AnimationCurve>(curve).GetPtr();
    if (native == nullptr)
        Scripting::RaiseArgumentNullException(field);
    return native;
}

/// Stores a script curve into a module curve of the system: the native curves
/// its mode needs are checked before the jobs are waited for and anything changes.
void SetModuleCurve(ParticleSystem& system, MinMaxCurve& target, const MonoMinMaxCurve& script)
{
    // A mode that needs neither curve passes two nulls and raises nothing, whatever the script
    // left in its curve fields. In a mode that needs both, the minimum is checked first, so with
    // both missing the exception names curveMin.
    const AnimationCurve* nativeMin = ScriptCurveNeedsMin(script.mode) ? NeededCurve(script.curveMin, "curveMin") : nullptr;
    const AnimationCurve* nativeMax = ScriptCurveNeedsMax(script.mode) ? NeededCurve(script.curveMax, "curveMax") : nullptr;
    // The target was passed as a reference before this wait, which reads nothing from it; the
    // first write comes on the next line, when no job is using the curve.
    ParticleSystem::SyncJobs();
    WriteMinMaxCurve(script, nativeMin, nativeMax, target);
    ModuleChanged(system);
}

// Module value accessors: Module is the managed module, Access the system's
// member that returns the engine module, field the value's place in it.
#define ORVEL_PS_MODULE_VALUE(Module, Access, Name, ScriptType, field, toNative, toScript)              \
    void ParticleSystem_##Module##_CUSTOM_Set##Name(MonoObject* system, ScriptType value)                \
    {                                                                                                    \
        if (ParticleSystem* owner = ModuleOwner(system))                                                 \
        {                                                                                                \
            ParticleSystem::SyncJobs();                                                                  \
            owner->Access().field = toNative;                                                            \
            ModuleChanged(*owner);                                                                       \
        }                                                                                                \
    }                                                                                                    \
    ScriptType ParticleSystem_##Module##_CUSTOM_Get##Name(MonoObject* system)                            \
    {                                                                                                    \
        const ParticleSystem* owner = SyncedModuleOwner(system);                                         \
        ScriptType result{};                                                                             \
        if (owner != nullptr)                                                                            \
            result = (ScriptType)(toScript);                                                             \
        return result;                                                                                   \
    }
// The parameter itself is the stored value and the field is read back unchanged, so an
// out-of-range number from a script is kept as given. The text passed as field may be a longer
// path, such as GetEmissionDataRef().m_Type.
#define ORVEL_PS_MODULE_PLAIN(Module, Access, Name, ScriptType, field) \
    ORVEL_PS_MODULE_VALUE(Module, Access, Name, ScriptType, field, value, owner->Access().field)
// A managed bool crosses the boundary as one byte. Any non-zero byte is stored as true and comes
// back as exactly 1: a 2 from the script reads back as 1.
#define ORVEL_PS_MODULE_BOOL(Module, Access, Name, field) \
    ORVEL_PS_MODULE_VALUE(Module, Access, Name, unsigned char, field, value != 0, owner->Access().field ? 1 : 0)
/// An object reference: stored as the instance ID of the given object (0 for
/// null), read back as the wrapper of the loaded (or loaded on demand) object.
#define ORVEL_PS_MODULE_OBJECT(Module, Access, Name, field)                                                     \
    ORVEL_PS_MODULE_VALUE(Module, Access, Name, MonoObject*, field,                                             \
                          (StoredReference<decltype(owner->Access().field)>(value)),                            \
                          WrapStored(owner->Access().field.GetInstanceID()))

/// A curve: written with WriteMinMaxCurve, read back in the constant modes only.
#define ORVEL_PS_MODULE_CURVE(Module, Access, Name, field)                                          \
    void ParticleSystem_##Module##_CUSTOM_Set##Name(MonoObject* system, const MonoMinMaxCurve& curve) \
    {                                                                                                \
        if (ParticleSystem* owner = ModuleOwner(system))                                             \
            SetModuleCurve(*owner, owner->Access().field, curve);                                    \
    }                                                                                                \
    void ParticleSystem_##Module##_CUSTOM_Get##Name(MonoObject* system, MonoMinMaxCurve& curve)       \
    {                                                                                                \
        if (const ParticleSystem* owner = SyncedModuleOwner(system))                                 \
            ReadMinMaxCurve(curve, owner->Access().field);                                           \
    }

/// A gradient: written with WriteMinMaxGradient, read back in the colour modes only.
#define ORVEL_PS_MODULE_GRADIENT(Module, Access, Name, field)                                             \
    void ParticleSystem_##Module##_CUSTOM_Set##Name(MonoObject* system, const MonoMinMaxGradient& gradient) \
    {                                                                                                      \
        if (ParticleSystem* owner = ModuleOwner(system))                                                   \
            SetModuleGradient(*owner, owner->Access().field, gradient);                                    \
    }                                                                                                      \
    void ParticleSystem_##Module##_CUSTOM_Get##Name(MonoObject* system, MonoMinMaxGradient& gradient)       \
    {                                                                                                      \
        if (const ParticleSystem* owner = SyncedModuleOwner(system))                                       \
            ReadMinMaxGradient(gradient, owner->Access().field);                                           \
    }
/// A speed range as a Vector2: zero for a null or destroyed system.
#define ORVEL_PS_MODULE_RANGE(Module, Access)                                                                  \
    void ParticleSystem_##Module##_CUSTOM_INTERNAL_CALL_SetRange(MonoObject* system, const Vector2f& value)     \
    {                                                                                                          \
        if (ParticleSystem* owner = ModuleOwner(system))                                                       \
        {                                                                                                      \
            ParticleSystem::SyncJobs();                                                                        \
            owner->Access().range = value;                                                                     \
            ModuleChanged(*owner);                                                                             \
        }                                                                                                      \
    }                                                                                                          \
    void ParticleSystem_##Module##_CUSTOM_INTERNAL_CALL_GetRange(MonoObject* system, Vector2f* value)          \
    {                                                                                                          \
        const ParticleSystem* owner = SyncedModuleOwner(system);                                               \
        *value = owner != nullptr ? owner->Access().range : Vector2f(0.0f, 0.0f);                              \
    }

/// The native gradient of a managed Gradient a gradient mode needs: raises
/// System.ArgumentNullException naming the field for a missing one. The
/// pointer is read through the class's m_Ptr field, so that a Gradient class
/// that owns no native gradient counts as missing.
const GradientNEW* NeededGradient(MonoObject* gradient, const char* field)
{
    // The pointer stays null in three cases: no managed gradient, a class without an m_Ptr field,
    // and a field that holds null. One check below then covers them all.
    const GradientNEW* native = nullptr;
    MonoClassField* pointerField =
        gradient != nullptr ? mono_class_get_field_from_name(mono_object_get_class(gradient), "m_Ptr") : nullptr;
    // Mono copies the field's value into the variable, so the address of the pointer is passed and
    // must have the size of a native pointer.
    if (pointerField != nullptr)
        mono_field_get_value(gradient, pointerField, &native);
    if (native == nullptr)
        Scripting::RaiseArgumentNullException(field);
    return native;
}

// This follows the same order as SetModuleCurve: check, wait, store, mark. If gradientMin is
// present but a needed gradientMax is missing, the exception names gradientMax and the module
// still has its old gradient. The gradient macro above names this function but is first expanded
// further down.
void SetModuleGradient(ParticleSystem& system, MinMaxGradient& target, const MonoMinMaxGradient& script)
{
    // Each native gradient is looked up only when the mode asks for it, so a leftover null in an
    // unused field does not raise.
    const GradientNEW* nativeMin =
        ScriptGradientNeedsMin(script.mode) ? NeededGradient(script.gradientMin, "gradientMin") : nullptr;
    const GradientNEW* nativeMax =
        ScriptGradientNeedsMax(script.mode) ? NeededGradient(script.gradientMax, "gradientMax") : nullptr;
    ParticleSystem::SyncJobs();
    WriteMinMaxGradient(script, nativeMin, nativeMax, target);
    ModuleChanged(system);
}

// The reference type cannot be deduced from the wrapper, so the caller names it; the object macro
// takes it from the field with decltype, which gives the declared type and not a C++ reference.
// Storing the ID alone does not load the object.
template<class Reference>
Reference StoredReference(MonoObject* wrapper)
{
    Reference reference;
    reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    return reference;
}
// ID 0 means that no object is set and is answered with null before any lookup. Another ID goes
// through the wrapper lookup, which may have to load the object.
MonoObject* WrapStored(int instanceID)
{
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

// The emission module.
ORVEL_PS_MODULE_BOOL(EmissionModule, GetEmissionModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(EmissionModule, GetEmissionModule, Type, int, GetEmissionDataRef().m_Type)
ORVEL_PS_MODULE_CURVE(EmissionModule, GetEmissionModule, Rate, GetEmissionDataRef().rate)
int ParticleSystem_EmissionModule_CUSTOM_GetBurstCount(MonoObject* system)
{
    // The count comes from the emission data and not from an array, so a script can size its array
    // with this call before it asks for the bursts.
    ParticleSystem* owner = SyncedModuleOwner(system);
    return owner != nullptr ? owner->GetEmissionModule().GetEmissionDataRef().m_BurstCount : 0;
}
void ParticleSystem_EmissionModule_CUSTOM_SetBursts(MonoObject* system, MonoArray* bursts, int size)
{
    if (ParticleSystem* owner = ModuleOwner(system))
    {
        // The view gives the script array's elements and length, with length 0 for a null array.
        // Both the length and the script's own size are passed on, so that a size larger than the
        // array can be cut down.
        ScriptingArrayView<MonoBurst> view(bursts);
        ParticleSystem::SyncJobs();
        SetBurstsFromScript(owner->GetEmissionModule().GetEmissionDataRef(), view.data, view.length, size);
        // The mark is set even when the new list is empty or equal to the old one, as no
        // comparison is made.
        ModuleChanged(*owner);
    }
}
int ParticleSystem_EmissionModule_CUSTOM_GetBursts(MonoObject* system, MonoArray* bursts)
{
    ParticleSystem* owner = SyncedModuleOwner(system);
    // A missing system gives 0 and leaves the script's array as it was.
    if (owner == nullptr)
        return 0;
    ScriptingArrayView<MonoBurst> view(bursts);
    // The array's length is passed as the capacity, and the result tells the script how many
    // bursts it got, since the array may be longer than the list.
    return GetBurstsForScript(owner->GetEmissionModule().GetEmissionDataRef(), view.data, view.length);
}

// The shape module.
ORVEL_PS_MODULE_BOOL(ShapeModule, GetShapeModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, ShapeType, int, type)
ORVEL_PS_MODULE_BOOL(ShapeModule, GetShapeModule, RandomDirection, randomDirection)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, Radius, float, radius)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, Angle, float, angle)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, Length, float, length)
void ParticleSystem_ShapeModule_CUSTOM_INTERNAL_CALL_SetBox(MonoObject* system, const Vector3f& value)
{
    if (ParticleSystem* owner = ModuleOwner(system))
    {
        ParticleSystem::SyncJobs();
        // The box is kept as three separate floats in the module, so this property cannot use the
        // plain macro and is written out by hand, with the same wait and mark around it.
        ShapeModule& shape = owner->GetShapeModule();
        shape.boxX = value.x;
        shape.boxY = value.y;
        shape.boxZ = value.z;
        ModuleChanged(*owner);
    }
}
void ParticleSystem_ShapeModule_CUSTOM_INTERNAL_CALL_GetBox(MonoObject* system, Vector3f* value)
{
    // The output is written in either case: a missing system gives a zero vector, so the script
    // does not see whatever its variable held before.
    const ParticleSystem* owner = SyncedModuleOwner(system);
    *value = owner != nullptr ? Vector3f(owner->GetShapeModule().boxX, owner->GetShapeModule().boxY,
                                         owner->GetShapeModule().boxZ)
                              : Vector3f(0.0f, 0.0f, 0.0f);
}
// The script's name and the engine field differ here: MeshShapeType is kept in placementMode, as a
// plain int without a range check at this point. The object entries below keep instance IDs and
// hand out wrappers on reading.
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, MeshShapeType, int, placementMode)
ORVEL_PS_MODULE_OBJECT(ShapeModule, GetShapeModule, Mesh, m_Mesh)
ORVEL_PS_MODULE_OBJECT(ShapeModule, GetShapeModule, MeshRenderer, m_MeshRenderer)
ORVEL_PS_MODULE_OBJECT(ShapeModule, GetShapeModule, SkinnedMeshRenderer, m_SkinnedMeshRenderer)
ORVEL_PS_MODULE_BOOL(ShapeModule, GetShapeModule, UseMeshMaterialIndex, m_UseMeshMaterialIndex)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, MeshMaterialIndex, int, m_MeshMaterialIndex)
ORVEL_PS_MODULE_BOOL(ShapeModule, GetShapeModule, UseMeshColors, m_UseMeshColors)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, NormalOffset, float, m_MeshNormalOffset)
ORVEL_PS_MODULE_PLAIN(ShapeModule, GetShapeModule, Arc, float, arc)

// The velocity, velocity limit, inherited velocity and force modules.
ORVEL_PS_MODULE_BOOL(VelocityOverLifetimeModule, GetVelocityModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(VelocityOverLifetimeModule, GetVelocityModule, X, x)
ORVEL_PS_MODULE_CURVE(VelocityOverLifetimeModule, GetVelocityModule, Y, y)
ORVEL_PS_MODULE_CURVE(VelocityOverLifetimeModule, GetVelocityModule, Z, z)
ORVEL_PS_MODULE_BOOL(VelocityOverLifetimeModule, GetVelocityModule, WorldSpace, inWorldSpace)
ORVEL_PS_MODULE_BOOL(LimitVelocityOverLifetimeModule, GetClampVelocityModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(LimitVelocityOverLifetimeModule, GetClampVelocityModule, X, x)
ORVEL_PS_MODULE_CURVE(LimitVelocityOverLifetimeModule, GetClampVelocityModule, Y, y)
ORVEL_PS_MODULE_CURVE(LimitVelocityOverLifetimeModule, GetClampVelocityModule, Z, z)
ORVEL_PS_MODULE_CURVE(LimitVelocityOverLifetimeModule, GetClampVelocityModule, Magnitude, magnitude)
ORVEL_PS_MODULE_PLAIN(LimitVelocityOverLifetimeModule, GetClampVelocityModule, Dampen, float, dampen)
ORVEL_PS_MODULE_BOOL(LimitVelocityOverLifetimeModule, GetClampVelocityModule, SeparateAxes, separateAxis)
ORVEL_PS_MODULE_BOOL(LimitVelocityOverLifetimeModule, GetClampVelocityModule, WorldSpace, inWorldSpace)
ORVEL_PS_MODULE_BOOL(InheritVelocityModule, GetInheritVelocityModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(InheritVelocityModule, GetInheritVelocityModule, Mode, int, m_Mode)
ORVEL_PS_MODULE_CURVE(InheritVelocityModule, GetInheritVelocityModule, Curve, m_Curve)
ORVEL_PS_MODULE_BOOL(ForceOverLifetimeModule, GetForceModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(ForceOverLifetimeModule, GetForceModule, X, x)
ORVEL_PS_MODULE_CURVE(ForceOverLifetimeModule, GetForceModule, Y, y)
ORVEL_PS_MODULE_CURVE(ForceOverLifetimeModule, GetForceModule, Z, z)
ORVEL_PS_MODULE_BOOL(ForceOverLifetimeModule, GetForceModule, WorldSpace, inWorldSpace)
ORVEL_PS_MODULE_BOOL(ForceOverLifetimeModule, GetForceModule, Randomized, randomizePerFrame)

// The colour, size, rotation and external-force modules.
ORVEL_PS_MODULE_BOOL(ColorOverLifetimeModule, GetColorModule, Enabled, enabled)
ORVEL_PS_MODULE_GRADIENT(ColorOverLifetimeModule, GetColorModule, Color, gradient)
ORVEL_PS_MODULE_BOOL(ColorBySpeedModule, GetColorBySpeedModule, Enabled, enabled)
ORVEL_PS_MODULE_GRADIENT(ColorBySpeedModule, GetColorBySpeedModule, Color, gradient)
ORVEL_PS_MODULE_RANGE(ColorBySpeedModule, GetColorBySpeedModule)
ORVEL_PS_MODULE_BOOL(SizeOverLifetimeModule, GetSizeModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(SizeOverLifetimeModule, GetSizeModule, Size, curve)
ORVEL_PS_MODULE_BOOL(SizeBySpeedModule, GetSizeBySpeedModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(SizeBySpeedModule, GetSizeBySpeedModule, Size, curve)
ORVEL_PS_MODULE_RANGE(SizeBySpeedModule, GetSizeBySpeedModule)
ORVEL_PS_MODULE_BOOL(RotationOverLifetimeModule, GetRotationModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(RotationOverLifetimeModule, GetRotationModule, X, x)
ORVEL_PS_MODULE_CURVE(RotationOverLifetimeModule, GetRotationModule, Y, y)
ORVEL_PS_MODULE_CURVE(RotationOverLifetimeModule, GetRotationModule, Z, curve)
ORVEL_PS_MODULE_BOOL(RotationOverLifetimeModule, GetRotationModule, SeparateAxes, separateAxes)
ORVEL_PS_MODULE_BOOL(RotationBySpeedModule, GetRotationBySpeedModule, Enabled, enabled)
ORVEL_PS_MODULE_CURVE(RotationBySpeedModule, GetRotationBySpeedModule, X, x)
ORVEL_PS_MODULE_CURVE(RotationBySpeedModule, GetRotationBySpeedModule, Y, y)
ORVEL_PS_MODULE_CURVE(RotationBySpeedModule, GetRotationBySpeedModule, Z, curve)
ORVEL_PS_MODULE_BOOL(RotationBySpeedModule, GetRotationBySpeedModule, SeparateAxes, separateAxes)
ORVEL_PS_MODULE_RANGE(RotationBySpeedModule, GetRotationBySpeedModule)
ORVEL_PS_MODULE_BOOL(ExternalForcesModule, GetExternalForcesModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(ExternalForcesModule, GetExternalForcesModule, Multiplier, float, multiplier)

// The collision module. Its plane slots take an index clamped into 0..5 and,
// unlike the other module accessors, raise for a null or destroyed system.
ORVEL_PS_MODULE_BOOL(CollisionModule, GetCollisionModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, Type, int, type)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, Mode, int, collisionMode)
ORVEL_PS_MODULE_CURVE(CollisionModule, GetCollisionModule, Dampen, m_Dampen)
ORVEL_PS_MODULE_CURVE(CollisionModule, GetCollisionModule, Bounce, m_Bounce)
ORVEL_PS_MODULE_CURVE(CollisionModule, GetCollisionModule, EnergyLoss, m_EnergyLossOnCollision)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, MinKillSpeed, float, minKillSpeed)
ORVEL_PS_MODULE_VALUE(CollisionModule, GetCollisionModule, CollidesWith, int, collidesWith, (uint32_t)value,
                      owner->GetCollisionModule().collidesWith)
ORVEL_PS_MODULE_BOOL(CollisionModule, GetCollisionModule, EnableDynamicColliders, collidesWithDynamic)
ORVEL_PS_MODULE_BOOL(CollisionModule, GetCollisionModule, EnableInteriorCollisions, interiorCollisions)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, MaxCollisionShapes, int, maxCollisionShapes)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, Quality, int, quality)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, VoxelSize, float, voxelSize)
ORVEL_PS_MODULE_PLAIN(CollisionModule, GetCollisionModule, RadiusScale, float, radiusScale)
ORVEL_PS_MODULE_BOOL(CollisionModule, GetCollisionModule, UsesCollisionMessages, collisionMessages)

int ClampedPlaneIndex(int index)
{
    // Indices are clamped and not refused: -3 uses slot 0, and 7 uses slot 5. A script that passes
    // a wrong index therefore changes or reads the nearest end slot.
    return index < 0 ? 0 : (index > CollisionModule::kMaxNumPrimitives - 1 ? CollisionModule::kMaxNumPrimitives - 1 : index);
}
void ParticleSystem_CollisionModule_CUSTOM_SetPlane(MonoObject* system, int index, MonoObject* transform)
{
    // Synced raises for a missing system before the index or the transform is looked at, and it
    // has finished the jobs by the time the slot is written.
    ParticleSystem& owner = Synced(system);
    // A null transform stores ID 0, which is how a script clears a plane; reading that slot back
    // gives null.
    owner.GetCollisionModule().m_Primitives[ClampedPlaneIndex(index)] = StoredReference<PPtr<Transform>>(transform);
    ModuleChanged(owner);
}
MonoObject* ParticleSystem_CollisionModule_CUSTOM_GetPlane(MonoObject* system, int index)
{
    ParticleSystem& owner = Synced(system);
    // The transform is found again from its stored ID at each read, so the module does not keep a
    // managed object of its own.
    return WrapStored(owner.GetCollisionModule().m_Primitives[ClampedPlaneIndex(index)].GetInstanceID());
}
int ParticleSystem_CollisionModule_CUSTOM_GetMaxPlaneCount(MonoObject*)
{
    // The answer is a constant and the system argument is not used, so a null system raises
    // nothing here, unlike in the two plane calls above.
    return CollisionModule::kMaxNumPrimitives;
}

// The sub-emitters module: slot 0 or 1 of each kind; raises for a null or
// destroyed system and for an index outside 0..1; setting a slot leaves the
// procedural path as it was.
PPtr<ParticleSystem>& SubEmitterSlot(MonoObject* system, int index, PPtr<ParticleSystem> SubModule::*first,
                                     PPtr<ParticleSystem> SubModule::*second)
{
    // The system is resolved first, so a call with both a null system and a bad index raises the
    // null-reference exception. No wait is made here: the callers wait once they have the slot and
    // before they read or write it.
    SubModule& sub = ReadOnlyScriptingObjectOfType<ParticleSystem>(system).GetReference().GetSubModule();
    // An index outside the pair is refused instead of being clamped as the collision planes do: 2
    // and -1 both raise, with the number in the message.
    if (index != 0 && index != 1)
        Scripting::RaiseManagedException("System", "ArgumentOutOfRangeException", "Sub-emitter index %d is outside 0..1.", index);
    // The two members are given as pointers to members, so one function serves the birth,
    // collision and death pairs. The result is a reference into the module itself, and assigning
    // to it changes the system.
    return index == 0 ? sub.*first : sub.*second;
}
// One line makes a setter and a getter for a kind. Birth gives SetBirth and GetBirth, where index
// 0 reaches subEmitterBirth and index 1 subEmitterBirth1. The setter makes no call to
// ModuleChanged, unlike the module macros.
#define ORVEL_PS_SUB_EMITTER(Name, first, second)                                                           \
    void ParticleSystem_SubEmittersModule_CUSTOM_Set##Name(MonoObject* system, int index, MonoObject* emitter) \
    {                                                                                                        \
        PPtr<ParticleSystem>& slot = SubEmitterSlot(system, index, &SubModule::first, &SubModule::second);   \
        ParticleSystem::SyncJobs();                                                                          \
        slot = StoredReference<PPtr<ParticleSystem>>(emitter);                                              \
    }                                                                                                        \
    MonoObject* ParticleSystem_SubEmittersModule_CUSTOM_Get##Name(MonoObject* system, int index)             \
    {                                                                                                        \
        PPtr<ParticleSystem>& slot = SubEmitterSlot(system, index, &SubModule::first, &SubModule::second);   \
        ParticleSystem::SyncJobs();                                                                          \
        return WrapStored(slot.GetInstanceID());                                                             \
    }
// The enabled flag uses the common macro, so it behaves differently from the slots below it: a
// missing system is ignored, and setting the flag does take the system off the procedural path.
ORVEL_PS_MODULE_BOOL(SubEmittersModule, GetSubModule, Enabled, enabled)
ORVEL_PS_SUB_EMITTER(Birth, subEmitterBirth, subEmitterBirth1)
ORVEL_PS_SUB_EMITTER(Collision, subEmitterCollision, subEmitterCollision1)
ORVEL_PS_SUB_EMITTER(Death, subEmitterDeath, subEmitterDeath1)
#undef ORVEL_PS_SUB_EMITTER

// The texture sheet animation module; the cycle count is a float field.
ORVEL_PS_MODULE_BOOL(TextureSheetAnimationModule, GetUVModule, Enabled, enabled)
ORVEL_PS_MODULE_PLAIN(TextureSheetAnimationModule, GetUVModule, NumTilesX, int, tilesX)
ORVEL_PS_MODULE_PLAIN(TextureSheetAnimationModule, GetUVModule, NumTilesY, int, tilesY)
ORVEL_PS_MODULE_PLAIN(TextureSheetAnimationModule, GetUVModule, AnimationType, int, animationType)
ORVEL_PS_MODULE_BOOL(TextureSheetAnimationModule, GetUVModule, UseRandomRow, randomRow)
ORVEL_PS_MODULE_CURVE(TextureSheetAnimationModule, GetUVModule, FrameOverTime, frameOverTime)
ORVEL_PS_MODULE_VALUE(TextureSheetAnimationModule, GetUVModule, CycleCount, int, cycles, (float)value,
                      owner->GetUVModule().cycles)
ORVEL_PS_MODULE_PLAIN(TextureSheetAnimationModule, GetUVModule, RowIndex, int, rowIndex)

// A particle's current size and colour under the system's current modules.
float ParticleSystem_Particle_CUSTOM_GetCurrentSize(MonoObject* system, const ParticleSystemParticle& particle)
{
    // The wait is needed although the particle is the script's own copy, because the modules that
    // are evaluated below belong to the live system.
    const ParticleSystem& owner = Synced(system);
    // The particle's own size is the starting value and is also the result when both modules are
    // off.
    float size = particle.size;
    if (owner.GetSizeModule().enabled)
        owner.GetSizeModule().UpdateSingle(particle, size);
    // This module continues from the size the lifetime module left in the variable, so the order
    // of the two steps is part of the result.
    if (owner.GetSizeBySpeedModule().enabled)
        owner.GetSizeBySpeedModule().UpdateSingle(particle, size);
    return size;
}
void ParticleSystem_Particle_CUSTOM_INTERNAL_CALL_GetCurrentColor(MonoObject* system, const ParticleSystemParticle& particle,
                                                                  ColorRGBA32* color)
{
    // Colour is worked out the same way as size: the particle's own colour, then the lifetime
    // module, then the speed module, each when enabled.
    const ParticleSystem& owner = Synced(system);
    // The work is done on a local copy, and the script's output is written once at the end with
    // the finished colour.
    ColorRGBA32 result = particle.color;
    if (owner.GetColorModule().enabled)
        owner.GetColorModule().UpdateSingle(particle, result);
    if (owner.GetColorBySpeedModule().enabled)
        owner.GetColorBySpeedModule().UpdateSingle(particle, result);
    *color = result;
}

#undef ORVEL_PS_MODULE_RANGE
#undef ORVEL_PS_MODULE_GRADIENT
#undef ORVEL_PS_MODULE_CURVE
#undef ORVEL_PS_MODULE_OBJECT
#undef ORVEL_PS_MODULE_BOOL
#undef ORVEL_PS_MODULE_PLAIN
#undef ORVEL_PS_MODULE_VALUE

// The property name is pasted into both function names: StartDelay gives
// ParticleSystem_Get_Custom_PropStartDelay and its Set twin. Get and Set are passed separately
// because the component's names do not always match, as with Time and GetSecPosition.
#define ORVEL_PS_FLOAT_PROPERTY(Prop, Get, Set)                                                          \
    float ParticleSystem_Get_Custom_Prop##Prop(MonoObject* self) { return Synced(self).Get(); }          \
    void ParticleSystem_Set_Custom_Prop##Prop(MonoObject* self, float value) { Synced(self).Set(value); }
// These properties go through the component's own setters, so unlike the module macros nothing
// here marks the procedural path as invalid.
#define ORVEL_PS_BOOL_PROPERTY(Prop, Get, Set)                                                                   \
    unsigned char ParticleSystem_Get_Custom_Prop##Prop(MonoObject* self) { return Synced(self).Get() ? 1 : 0; } \
    void ParticleSystem_Set_Custom_Prop##Prop(MonoObject* self, unsigned char value) { Synced(self).Set(value != 0); }
// This form has no setter, for states a script changes through calls such as Play, Stop and Pause
// instead of by assignment.
#define ORVEL_PS_BOOL_GETTER(Prop, Get) \
    unsigned char ParticleSystem_Get_Custom_Prop##Prop(MonoObject* self) { return Synced(self).Get() ? 1 : 0; }

// Each of these functions goes through Synced, getters included, so reading a property in a loop
// asks for the jobs to be finished every time.
ORVEL_PS_FLOAT_PROPERTY(StartDelay, GetStartDelay, SetStartDelay)
ORVEL_PS_BOOL_GETTER(IsPlaying, IsPlaying)
ORVEL_PS_BOOL_GETTER(IsStopped, IsStopped)
ORVEL_PS_BOOL_GETTER(IsPaused, IsPaused)
ORVEL_PS_BOOL_PROPERTY(Loop, GetLoop, SetLoop)
ORVEL_PS_BOOL_PROPERTY(PlayOnAwake, GetPlayOnAwake, SetPlayOnAwake)
ORVEL_PS_FLOAT_PROPERTY(Time, GetSecPosition, SetSecPosition)
float ParticleSystem_Get_Custom_PropDuration(MonoObject* self) { return Synced(self).GetLengthInSec(); }
// Duration just above and the particle count just below have no setter: the first reads the
// system's length, the second narrows the component's count to the int that scripts use.
ORVEL_PS_FLOAT_PROPERTY(PlaybackSpeed, GetPlaybackSpeed, SetPlaybackSpeed)
int ParticleSystem_Get_Custom_PropParticleCount(MonoObject* self) { return (int)Synced(self).GetParticleCount(); }
ORVEL_PS_BOOL_PROPERTY(EnableEmission, GetEnableEmission, SetEnableEmission)
ORVEL_PS_FLOAT_PROPERTY(EmissionRate, GetEmissionRate, SetEmissionRate)
ORVEL_PS_FLOAT_PROPERTY(StartSpeed, GetStartSpeed, SetStartSpeed)
ORVEL_PS_FLOAT_PROPERTY(StartSize, GetStartSize, SetStartSize)
void ParticleSystem_CUSTOM_INTERNAL_get_startColor(MonoObject* self, ColorRGBAf* value)
{
    *value = Synced(self).GetStartColor();
}
void ParticleSystem_CUSTOM_INTERNAL_set_startColor(MonoObject* self, const ColorRGBAf& value)
{
    // The colour arrives by reference to the caller's value, while the getter writes through a
    // pointer; structs cross this boundary by address in both directions.
    Synced(self).SetStartColor(value);
}
ORVEL_PS_FLOAT_PROPERTY(StartRotation, GetStartRotation, SetStartRotation)
void ParticleSystem_CUSTOM_INTERNAL_get_startRotation3D(MonoObject* self, Vector3f* value)
{
    *value = Synced(self).GetStartRotation3D();
}
void ParticleSystem_CUSTOM_INTERNAL_set_startRotation3D(MonoObject* self, const Vector3f& value)
{
    // The three-axis rotation has its own component setter and is not put together here from the
    // single StartRotation value.
    Synced(self).SetStartRotation3D(value);
}
ORVEL_PS_FLOAT_PROPERTY(StartLifetime, GetStartLifeTime, SetStartLifeTime)
ORVEL_PS_FLOAT_PROPERTY(GravityModifier, GetGravityModifier, SetGravityModifier)
int ParticleSystem_Get_Custom_PropMaxParticles(MonoObject* self) { return Synced(self).GetMaxNumParticles(); }
// The number is handed on as given, negative values included; any limit on it is the component's
// matter.
void ParticleSystem_Set_Custom_PropMaxParticles(MonoObject* self, int value) { Synced(self).SetMaxNumParticles(value); }
int ParticleSystem_Get_Custom_PropSimulationSpace(MonoObject* self) { return (int)Synced(self).GetSimulationSpace(); }
void ParticleSystem_Set_Custom_PropSimulationSpace(MonoObject* self, int value)
{
    // The cast does not check the range, so a number outside the enumeration reaches the component
    // as it is.
    Synced(self).SetSimulationSpace((ParticleSystemSimulationSpace)value);
}
int ParticleSystem_Get_Custom_PropScalingMode(MonoObject* self) { return (int)Synced(self).GetScalingMode(); }
void ParticleSystem_Set_Custom_PropScalingMode(MonoObject* self, int value)
{
    Synced(self).SetScalingMode((ParticleSystemScalingMode)value);
}
// The seed is unsigned in both directions, so values above 2147483647 come back as they were set.
uint32_t ParticleSystem_Get_Custom_PropRandomSeed(MonoObject* self) { return Synced(self).GetRandomSeed(); }
void ParticleSystem_Set_Custom_PropRandomSeed(MonoObject* self, uint32_t value) { Synced(self).SetRandomSeed(value); }

#undef ORVEL_PS_BOOL_GETTER
#undef ORVEL_PS_BOOL_PROPERTY
#undef ORVEL_PS_FLOAT_PROPERTY

void ParticleSystem_CUSTOM_SetParticles(MonoObject* self, MonoArray* particles, int size)
{
    // The jobs write the particle arrays, so they have to be finished before the script's
    // particles replace the contents.
    ParticleSystem& system = Synced(self);
    ScriptingArrayView<ParticleSystemParticle> view(particles);
    // The count is limited to the array's length with an unsigned comparison. For an array of 10,
    // a size of 25 gives 10, and so does -1, which turns into 4294967295 before the comparison. A
    // null array has length 0 and gives no particles.
    system.SetParticlesExternal(view.data, (int)ScriptElementCount(size, view.length));
}

int ParticleSystem_CUSTOM_GetParticles(MonoObject* self, MonoArray* particles)
{
    ParticleSystem& system = Synced(self);
    ScriptingArrayView<ParticleSystemParticle> view(particles);
    // The count is read after Synced has finished the jobs, so it still holds when the particles
    // are copied below.
    const size_t count = system.GetParticleCount();
    // The smaller of the two numbers is taken: 100 particles and an array of 64 give 64, while 20
    // particles give 20. The count is narrowed to 32 bits only when it is below the array's
    // length, so it cannot lose bits.
    const uint32_t n = count < view.length ? (uint32_t)count : view.length;
    // With nothing to copy the component is not called, so the data pointer of a null or empty
    // array is not handed on.
    if (n != 0)
        system.GetParticlesExternal(view.data, (int)n);
    // The script has to use this number: array elements beyond it are not touched and keep their
    // earlier contents.
    return (int)n;
}

unsigned char ParticleSystem_CUSTOM_Internal_Simulate(MonoObject* self, float t, unsigned char restart)
{
    // A restart flag that is any non-zero byte counts as true. The result below is the constant 0
    // and says nothing about the simulation; the same holds for Play, Stop, Pause and Clear.
    Synced(self).Simulate(t, restart != 0);
    return 0;
}
unsigned char ParticleSystem_CUSTOM_Internal_Play(MonoObject* self)
{
    // A missing system raises inside Synced, so the constant result is not reached in that case
    // and a script sees the exception instead.
    Synced(self).Play(true);
    return 0;
}
unsigned char ParticleSystem_CUSTOM_Internal_Stop(MonoObject* self)
{
    Synced(self).Stop();
    return 0;
}
unsigned char ParticleSystem_CUSTOM_Internal_Pause(MonoObject* self)
{
    // Synced has finished the update jobs before this changes the playback state, which those jobs
    // write as well.
    Synced(self).Pause();
    return 0;
}
unsigned char ParticleSystem_CUSTOM_Internal_Clear(MonoObject* self)
{
    Synced(self).Clear(true, false);
    return 0;
}
// In contrast to the control calls above, this result carries an answer: the component's state
// after its jobs are finished, as 0 or 1.
unsigned char ParticleSystem_CUSTOM_Internal_IsAlive(MonoObject* self) { return Synced(self).IsAlive() ? 1 : 0; }
void ParticleSystem_CUSTOM_INTERNAL_CALL_Emit(MonoObject* self, int count) { Synced(self).Emit(count); }
void ParticleSystem_CUSTOM_Internal_EmitOld(MonoObject* self, ParticleSystemParticle& particle)
{
    // The particle is passed by non-const reference to the script's own struct, so a change made
    // by the component would be visible to the caller.
    Synced(self).EmitParticleExternal(particle);
}
void ParticleSystem_CUSTOM_Internal_Emit(MonoObject* self, ParticleSystemEmitParams& params, int count)
{
    // The parameters describe the particles and count says how many; the count is passed on
    // without a check here.
    Synced(self).EmitParticlesExternal(params, count);
}

// The renderer.
int ParticleSystemRenderer_Get_Custom_PropRenderMode(MonoObject* self) { return (int)Self(self).GetRenderMode(); }
void ParticleSystemRenderer_Set_Custom_PropRenderMode(MonoObject* self, int value)
{
    // The value is cut to 16 bits before it becomes an enumerator: 65537 turns into 1, and -1 into
    // 65535.
    Self(self).SetRenderMode((ParticleSystemRenderMode)(uint16_t)value);
}
// Getters read the field straight from the renderer's data, while setters go through the named
// method, so the renderer gets the chance to react to a change.
#define ORVEL_PSR_FLOAT_PROPERTY(Prop, field, Set)                                                             \
    float ParticleSystemRenderer_Get_Custom_Prop##Prop(MonoObject* self) { return Self(self).GetData().field; } \
    void ParticleSystemRenderer_Set_Custom_Prop##Prop(MonoObject* self, float value) { Self(self).Set(value); }
ORVEL_PSR_FLOAT_PROPERTY(LengthScale, lengthScale, SetLengthScale)
ORVEL_PSR_FLOAT_PROPERTY(VelocityScale, velocityScale, SetVelocityScale)
ORVEL_PSR_FLOAT_PROPERTY(CameraVelocityScale, cameraVelocityScale, SetCameraVelocityScale)
ORVEL_PSR_FLOAT_PROPERTY(NormalDirection, normalDirection, SetNormalDirection)
ORVEL_PSR_FLOAT_PROPERTY(MinParticleSize, minParticleSize, SetMinParticleSize)
ORVEL_PSR_FLOAT_PROPERTY(MaxParticleSize, maxParticleSize, SetMaxParticleSize)
#undef ORVEL_PSR_FLOAT_PROPERTY
int ParticleSystemRenderer_Get_Custom_PropAlignment(MonoObject* self) { return Self(self).GetData().renderAlignment; }
void ParticleSystemRenderer_Set_Custom_PropAlignment(MonoObject* self, int value)
{
    // The alignment is cast from the full int, without the 16-bit cut that the render mode and the
    // sort mode go through.
    Self(self).SetRenderAlignment((ParticleSystemRenderSpace)value);
}
void ParticleSystemRenderer_CUSTOM_INTERNAL_get_pivot(MonoObject* self, Vector3f* value)
{
    *value = Self(self).GetData().pivot;
}
void ParticleSystemRenderer_CUSTOM_INTERNAL_set_pivot(MonoObject* self, const Vector3f& value)
{
    // The getter above reads the pivot from the renderer's data, and this writes it through the
    // setter, like the float properties.
    Self(self).SetPivot(value);
}
int ParticleSystemRenderer_Get_Custom_PropSortMode(MonoObject* self) { return (int)Self(self).GetSortMode(); }
void ParticleSystemRenderer_Set_Custom_PropSortMode(MonoObject* self, int value)
{
    // This makes the same 16-bit cut as the render mode, so numbers that differ by 65536 select
    // the same mode.
    Self(self).SetSortMode((ParticleSystemSortMode)(uint16_t)value);
}
float ParticleSystemRenderer_Get_Custom_PropSortingFudge(MonoObject* self) { return Self(self).GetSortingFudge(); }
void ParticleSystemRenderer_Set_Custom_PropSortingFudge(MonoObject* self, float value)
{
    Self(self).SetSortingFudge(value);
}
MonoObject* ParticleSystemRenderer_Get_Custom_PropMesh(MonoObject* self)
{
    // Scripts see the first mesh slot through this property. An ID of 0 means that the slot is
    // empty and gives null without a lookup.
    const int instanceID = Self(self).GetMesh(0).GetInstanceID();
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}
void ParticleSystemRenderer_Set_Custom_PropMesh(MonoObject* self, MonoObject* mesh)
{
    // The renderer is resolved before the mesh argument is looked at, so a missing renderer raises
    // before anything is stored.
    ParticleSystemRenderer& renderer = Self(self);
    PPtr<Mesh> reference;
    // The mesh is kept by the instance ID taken from its wrapper, so assigning it does not need
    // the native mesh itself at this point.
    reference.SetInstanceID(ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetInstanceIDFromWrapper());
    renderer.SetMesh(0, reference);
    // The refresh has to come after the slot is written, so that it can take up the mesh just
    // stored.
    renderer.UpdateCachedMesh();
}

// Collision events.
const int kColliderClassID = 56;

/// The object of a collider instance ID: the loaded one, else loaded on demand; null for 0 or none.
Object* CollisionObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // A typed reference is used because turning it into a pointer does the work: it finds the
    // loaded object or loads it, and gives null when there is none.
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}
MonoObject* ParticleCollisionEvent_CUSTOM_InstanceIDToCollider(int instanceID)
{
    // No system or renderer is involved in this lookup, so there is no wait for the particle jobs.
    Object* object = CollisionObject(instanceID);
    // The object has to be a collider, class 56 or derived from it. The ID of something else gives
    // null, so the script does not receive a wrapper of the wrong type.
    return object != nullptr && object->IsDerivedFrom(kColliderClassID) ? Scripting::ScriptingWrapperFor(object) : nullptr;
}
MonoObject* ParticleCollisionEvent_CUSTOM_InstanceIDToColliderComponent(int instanceID)
{
    Object* object = CollisionObject(instanceID);
    // There is no class test here, which is the whole difference from the call above: for an
    // object that is not a collider this returns its wrapper where the other returns null.
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}
int ParticleSystemExtensionsImpl_CUSTOM_GetSafeCollisionEventSize(MonoObject* system)
{
    // A script can ask for this size first and allocate its event array with it before calling
    // GetCollisionEvents.
    return Synced(system).GetSafeCollisionEventSize();
}
int ParticleSystemExtensionsImpl_CUSTOM_GetCollisionEvents(MonoObject* system, MonoObject* gameObject, MonoArray* events)
{
    // The system is checked and its jobs are finished first; a missing game object raises on the
    // next line, before the event array is touched.
    const ParticleSystem& owner = Synced(system);
    // The game object selects which events are returned: its instance ID is the key passed to the
    // component, so the script gets the collisions with that object.
    const Orvel::GameObject& receiver = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(gameObject).GetReference();
    ScriptingArrayView<MonoParticleCollisionEvent> view(events);
    // The array's length is the capacity, with 0 for a null array. The component's result goes
    // back to the script as the number of events.
    return owner.GetCollisionEventsExternal(receiver.GetInstanceID(), view.data, (int)view.length);
}
}

// The two macros are the input of the header included below. The group name becomes part of the
// array and count names used further down, and the table lists the calls. The include stands after
// the function definitions, so that the arrays can refer to functions of the unnamed namespace.
#define ORVEL_ICALL_GROUP ParticleSystem
#define ORVEL_ICALL_TABLE "Runtime/ParticleSystem/ParticleSystemBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

// The calls above have internal linkage, so they reach the scripting runtime through the addresses
// registered here and not by their C++ names.
void ExportParticleSystemBindings()
{
    // Names and functions are passed as two separate arrays with one count, so entry i of the
    // first belongs to entry i of the second and their order must stay in step.
    RegisterInternalCallTable(s_ParticleSystem_IcallNames, s_ParticleSystem_IcallFuncs, kParticleSystem_IcallCount);
}

// Adding or removing a call in the table stops the build here until the number is changed too,
// which catches an entry lost or added by accident.
static_assert(kParticleSystem_IcallCount == 270, "the modules' (emission to external forces), the particle system's, renderer's and collision events' internal calls");

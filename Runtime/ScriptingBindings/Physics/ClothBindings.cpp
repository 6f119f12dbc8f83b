// OrvelEngine.Cloth: the cloth's settings, its particles as the simulation
// left them, the skinning coefficients and the collider lists, on the cloth
// component.

#include <cstring>

#include <mono/metadata/object.h>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
/// A managed ClothSphereColliderPair: two collider references.
struct ManagedClothSphereColliderPair
{
    // Managed array elements are read and written through this struct, so the two fields must keep
    // the order and offsets of the managed pair.
    MonoObject* first;
    MonoObject* second;
};
// Two 8-byte pointers give 16, so a build with 4-byte pointers stops here instead of stepping
// through pair arrays with the wrong element size.
static_assert(sizeof(ManagedClothSphereColliderPair) == 16, "two object references");
static_assert(sizeof(ClothConstrainCoefficients) == 8, "the managed coefficient is copied raw");

// Turns the managed receiver into the native cloth. Accessors that touch the component fetch it
// here on each call and keep no reference afterwards.
Orvel::Cloth& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Orvel::Cloth>(self).GetReference();
}

/// A new managed Vector3 array holding the points.
MonoArray* ClothVector3Array(const dynamic_array<Vector3f>& points)
{
    const uint32_t count = (uint32_t)points.size();
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().vector3, sizeof(Vector3f), count);
    // A raw copy is enough because the points hold no object references, so the collector needs no
    // write barrier. With a failed allocation or no points the copy is skipped. Three points of 12
    // bytes each copy 36 bytes.
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Vector3f)), points.data(), count * sizeof(Vector3f));
    return array;
}

/// The managed skinning-coefficient structure, looked up anew at each call.
MonoClass* ClothSkinningCoefficientClass()
{
    return scripting_class_from_fullname("OrvelEngine.dll", "OrvelEngine", "ClothSkinningCoefficient");
}

/// What a collider handed in from script is stored as: the instance ID its
/// wrapper carries, 0 for null.
template<class T>
PPtr<T> ClothColliderReference(MonoObject* wrapper)
{
    PPtr<T> reference;
    reference.SetInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(wrapper));
    return reference;
}

float Cloth_Get_Custom_PropSleepThreshold(MonoObject* self)
{
    // Plain settings are read straight from the component's field, while writes go through its
    // setter, so the cloth can act on the change. New settings should keep this split.
    return Self(self).m_SleepThreshold;
}
void Cloth_Set_Custom_PropSleepThreshold(MonoObject* self, float value)
{
    Self(self).SetSleepThreshold(value);
}
float Cloth_Get_Custom_PropBendingStiffness(MonoObject* self)
{
    return Self(self).m_BendingStiffness;
}
void Cloth_Set_Custom_PropBendingStiffness(MonoObject* self, float value)
{
    Self(self).SetBendingStiffness(value);
}
float Cloth_Get_Custom_PropStretchingStiffness(MonoObject* self)
{
    return Self(self).m_StretchingStiffness;
}
void Cloth_Set_Custom_PropStretchingStiffness(MonoObject* self, float value)
{
    Self(self).SetStretchingStiffness(value);
}
float Cloth_Get_Custom_PropDamping(MonoObject* self)
{
    return Self(self).m_Damping;
}
void Cloth_Set_Custom_PropDamping(MonoObject* self, float value)
{
    Self(self).SetDamping(value);
}
void Cloth_CUSTOM_INTERNAL_get_externalAcceleration(MonoObject* self, Vector3f& value)
{
    // The vector is written into storage the caller owns, so nothing is allocated or returned.
    value = Self(self).m_ExternalAcceleration;
}
void Cloth_CUSTOM_INTERNAL_set_externalAcceleration(MonoObject* self, const Vector3f& value)
{
    Self(self).SetExternalAcceleration(value);
}
void Cloth_CUSTOM_INTERNAL_get_randomAcceleration(MonoObject* self, Vector3f& value)
{
    value = Self(self).m_RandomAcceleration;
}
void Cloth_CUSTOM_INTERNAL_set_randomAcceleration(MonoObject* self, const Vector3f& value)
{
    Self(self).SetRandomAcceleration(value);
}
bool Cloth_Get_Custom_PropUseGravity(MonoObject* self)
{
    return Self(self).m_UseGravity;
}
void Cloth_Set_Custom_PropUseGravity(MonoObject* self, uint8_t value)
{
    Self(self).SetUseGravity(value != 0);
}
// Self collision is not simulated: nothing to read, nothing to set, and no
// receiver to check.
bool Cloth_Get_Custom_PropSelfCollision(MonoObject*)
{
    return false;
}
void Cloth_Set_Custom_PropSelfCollision(MonoObject*, uint8_t)
{
}
bool Cloth_Get_Custom_PropEnabled(MonoObject* self)
{
    return Self(self).GetEnabled() ? 1 : 0;
}
void Cloth_Set_Custom_PropEnabled(MonoObject* self, uint8_t value)
{
    // Binding to the Behaviour base makes name lookup start there. A SetEnabled declared in the
    // cloth class itself would be reached only if it overrides a virtual one.
    Behaviour& behaviour = Self(self);
    behaviour.SetEnabled(value != 0);
}
MonoArray* Cloth_Get_Custom_PropVertices(MonoObject* self)
{
    // Scripts receive a new array on each read, so editing its elements does not move the cloth's
    // particles.
    return ClothVector3Array(Self(self).m_Vertices);
}
MonoArray* Cloth_Get_Custom_PropNormals(MonoObject* self)
{
    return ClothVector3Array(Self(self).m_Normals);
}
float Cloth_Get_Custom_PropFriction(MonoObject* self)
{
    return Self(self).m_Friction;
}
void Cloth_Set_Custom_PropFriction(MonoObject* self, float value)
{
    Self(self).SetFriction(value);
}
float Cloth_Get_Custom_PropCollisionMassScale(MonoObject* self)
{
    return Self(self).m_CollisionMassScale;
}
void Cloth_Set_Custom_PropCollisionMassScale(MonoObject* self, float value)
{
    Self(self).SetCollisionMassScale(value);
}
// The script property is a float although the cloth stores a switch, so a read yields only 1 or 0.
float Cloth_Get_Custom_PropUseContinuousCollision(MonoObject* self)
{
    return Self(self).m_UseContinuousCollision ? 1.0f : 0.0f;
}
void Cloth_Set_Custom_PropUseContinuousCollision(MonoObject* self, float value)
{
    // Any nonzero number turns the switch on. Setting 0.25 passes true, and the amount itself is
    // not kept.
    Self(self).SetUseContinuousCollision(value != 0.0f);
}
float Cloth_Get_Custom_PropUseVirtualParticles(MonoObject* self)
{
    return Self(self).m_UseVirtualParticles ? 1.0f : 0.0f;
}
void Cloth_Set_Custom_PropUseVirtualParticles(MonoObject* self, float value)
{
    // The same float-to-switch rule applies here: only 0 turns virtual particles off.
    Self(self).SetUseVirtualParticles(value != 0.0f);
}
void Cloth_CUSTOM_INTERNAL_CALL_ClearTransformMotion(MonoObject* self)
{
    Self(self).ClearTransformMotion();
}
MonoArray* Cloth_Get_Custom_PropCoefficients(MonoObject* self)
{
    const dynamic_array<ClothConstrainCoefficients>& coefficients = Self(self).m_Coefficients;
    const uint32_t count = (uint32_t)coefficients.size();
    // The element size given here must be the managed structure's size, because the block copy
    // below fills all elements in one go. The size assertion at the top guards the native side of
    // that layout.
    MonoArray* array = scripting_array_new(ClothSkinningCoefficientClass(), sizeof(ClothConstrainCoefficients), count);
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, sizeof(ClothConstrainCoefficients)), coefficients.data(),
                    count * sizeof(ClothConstrainCoefficients));
    return array;
}
void Cloth_Set_Custom_PropCoefficients(MonoObject* self, MonoArray* value)
{
    Orvel::Cloth& cloth = Self(self);
    const uint32_t length = mono_array_length_safe_wrapper(value);
    // SetCoefficients gets a pointer without a length, so the count has to be checked here. With
    // 100 coefficients in the cloth, an array of 99 is reported as an error and the old values
    // stay in place.
    if (length != cloth.m_Coefficients.size())
    {
        ErrorString("Number of coefficients must match number of vertices!");
        return;
    }
    // A cloth without coefficients matches an empty array. There is nothing to copy and no first
    // element whose address could be taken.
    if (length == 0)
        return;
    // The pointer leads into the managed array itself, with no native copy made here.
    cloth.SetCoefficients(
        static_cast<const ClothConstrainCoefficients*>(scripting_array_element_ptr(value, 0, sizeof(ClothConstrainCoefficients))));
}
float Cloth_Get_Custom_PropWorldVelocityScale(MonoObject* self)
{
    return Self(self).m_WorldVelocityScale;
}
void Cloth_Set_Custom_PropWorldVelocityScale(MonoObject* self, float value)
{
    Self(self).SetWorldVelocityScale(value);
}
float Cloth_Get_Custom_PropWorldAccelerationScale(MonoObject* self)
{
    return Self(self).m_WorldAccelerationScale;
}
void Cloth_Set_Custom_PropWorldAccelerationScale(MonoObject* self, float value)
{
    Self(self).SetWorldAccelerationScale(value);
}
void Cloth_CUSTOM_SetEnabledFading(MonoObject* self, uint8_t enabled, float interpolationTime)
{
    Self(self).SetEnabledFading(enabled != 0, interpolationTime);
}
// The frequency crosses in one byte: its low 8 bits out, the byte in.
uint8_t Cloth_Get_Custom_PropSolverFrequency(MonoObject* self)
{
    // A stored frequency of 300 is 0x12C, so the script reads 0x2C, which is 44. Values up to 255
    // come through unchanged.
    return (uint8_t)(Self(self).m_SolverFrequency & 0xFFu);
}
void Cloth_Set_Custom_PropSolverFrequency(MonoObject* self, uint8_t value)
{
    Self(self).SetSolverFrequency(value);
}
MonoArray* Cloth_Get_Custom_PropCapsuleColliders(MonoObject* self)
{
    const dynamic_array<PPtr<CapsuleCollider> >& colliders = Self(self).m_CapsuleColliders;
    const uint32_t count = (uint32_t)colliders.size();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(ClassTraits_CapsuleCollider::kClassID),
                                           sizeof(MonoObject*), count);
    // The array test is part of the loop condition, so a failed allocation skips the loop and null
    // is returned. Elements are object references, so they are stored one by one through the
    // helper and not copied as a block.
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(colliders[i]));
    return array;
}
void Cloth_Set_Custom_PropCapsuleColliders(MonoObject* self, MonoArray* value)
{
    // The array is checked before the receiver, so a null array is reported first even when the
    // cloth is gone too. An empty array passes and clears the list.
    if (value == nullptr)
        Scripting::RaiseNullException("capsuleColliders array is null");
    Orvel::Cloth& cloth = Self(self);
    const uint32_t length = mono_array_length_safe_wrapper(value);
    // The list takes exactly the length of the array and each slot is then overwritten, so the old
    // colliders are replaced and not added to. Null entries and duplicates keep their positions.
    cloth.m_CapsuleColliders.resize_initialized(length, PPtr<CapsuleCollider>());
    for (uint32_t i = 0; i < length; ++i)
        cloth.m_CapsuleColliders[i] =
            ClothColliderReference<CapsuleCollider>(Scripting::GetScriptingArrayObjectElementNoRefImpl(value, (int)i));
    // The colliders are set up only after the whole list is filled, so the cloth does not work
    // from a half-written one.
    cloth.SetupColliders();
}
MonoArray* Cloth_Get_Custom_PropSphereColliders(MonoObject* self)
{
    const dynamic_array<Orvel::Cloth::SphereColliderPair>& pairs = Self(self).m_SphereColliders;
    const uint32_t count = (uint32_t)pairs.size();
    MonoArray* array = scripting_array_new(GetPhysicsScriptingClasses().clothSphereColliderPair,
                                           sizeof(ManagedClothSphereColliderPair), count);
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
    {
        // The wrappers are made one at a time (making one may collect) and
        // stored through the collector's barrier.
        MonoObject* first = Scripting::ScriptingWrapperFor(pairs[i].first);
        ManagedClothSphereColliderPair* element = static_cast<ManagedClothSphereColliderPair*>(
            scripting_array_element_ptr(array, i, sizeof(ManagedClothSphereColliderPair)));
        // A new managed array starts zeroed, so if making the second wrapper triggers a
        // collection, the collector finds a valid first reference and a null second one.
        mono_gc_wbarrier_generic_store(&element->first, first);
        MonoObject* second = Scripting::ScriptingWrapperFor(pairs[i].second);
        mono_gc_wbarrier_generic_store(&element->second, second);
    }
    return array;
}
void Cloth_Set_Custom_PropSphereColliders(MonoObject* self, MonoArray* value)
{
    // As with the capsules, null raises an exception while an empty array removes all pairs.
    if (value == nullptr)
        Scripting::RaiseNullException("sphereColliders array is null");
    Orvel::Cloth& cloth = Self(self);
    const uint32_t length = mono_array_length_safe_wrapper(value);
    cloth.m_SphereColliders.resize_initialized(length, Orvel::Cloth::SphereColliderPair());
    for (uint32_t i = 0; i < length; ++i)
    {
        const ManagedClothSphereColliderPair* element = static_cast<const ManagedClothSphereColliderPair*>(
            scripting_array_element_ptr(value, i, sizeof(ManagedClothSphereColliderPair)));
        // Either half of a pair may be null. It is then stored with instance ID 0, and the pair
        // still takes its slot, so indices match the script's array.
        cloth.m_SphereColliders[i] = Orvel::Cloth::SphereColliderPair(
            ClothColliderReference<SphereCollider>(element->first), ClothColliderReference<SphereCollider>(element->second));
    }
    // This must follow the loop, since the new pairs are complete only then. Storing them in the
    // list is not the last step of the change.
    cloth.SetupColliders();
}
}

// The include reads both macros, so they come first. It stands after the functions because the
// generated table refers to them by name.
#define ORVEL_ICALL_GROUP Cloth
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/ClothBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterClothBindings()
{
    // One count serves both generated arrays, which therefore have to stay in the same order.
    RegisterInternalCallTable(s_Cloth_IcallNames, s_Cloth_IcallFuncs, kCloth_IcallCount);
}

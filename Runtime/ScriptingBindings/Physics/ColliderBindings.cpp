/*
 * Serves the script properties and queries of the collider classes. Each internal call turns the
 * managed object into its native collider through Self, then reads a field or calls a native
 * method. Scalars return by value, vectors, bounds and hits are written through an out pointer,
 * and bodies, materials and meshes travel as managed wrappers. The functions are local to this
 * file, so scripts reach them only through the arrays built from the table near the end, which
 * RegisterColliderBindings hands over.
 */
#include "Runtime/ScriptingBindings/Physics/DynamicsBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindingHelpers.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"


#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// OrvelEngine.Collider

bool Collider_Get_Custom_PropEnabled(MonoObject* self) { return Self<Collider>(self).m_Enabled; }
// A managed bool arrives as a byte, and the comparison turns a byte such as 2 into a plain true.
// The write goes through SetEnabled, since storing to m_Enabled here would skip the native setter.
void Collider_Set_Custom_PropEnabled(MonoObject* self, unsigned char value) { Self<Collider>(self).SetEnabled(value != 0); }
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self) { return Wrap(Self<Collider>(self).GetRigidbody()); }
bool Collider_Get_Custom_PropIsTrigger(MonoObject* self) { return Self<Collider>(self).GetIsTrigger(); }
void Collider_Set_Custom_PropIsTrigger(MonoObject* self, unsigned char value) { Self<Collider>(self).SetIsTrigger(value != 0); }
float Collider_Get_Custom_PropContactOffset(MonoObject* self) { return Self<Collider>(self).GetContactOffset(); }
// There is no range check at this level: a negative offset reaches SetContactOffset as it was
// given.
void Collider_Set_Custom_PropContactOffset(MonoObject* self, float value) { Self<Collider>(self).SetContactOffset(value); }

// The collider's own copy of its material, made (and assigned) on first use.
MonoObject* Collider_Get_Custom_PropMaterial(MonoObject* self)
{
    Collider& collider = Self<Collider>(self);
    // Kept as a raw pointer so that the test below can tell whether a different object came back.
    PhysicMaterial* resolved = collider.m_Material;
    PhysicMaterial* own = PhysicMaterial::GetInstantiatedMaterial(resolved, collider);
    // With a shared material A, the first read yields a copy B; B differs from A, so the collider
    // switches to B. The next read starts from B, gets B back and assigns nothing.
    if (own != resolved)
        collider.SetMaterial(PPtr<PhysicMaterial>(own));
    return Wrap(own);
}

// Assigning makes no copy: the reference is stored just as in the shared-material setter. The copy
// is left to the getter.
void Collider_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Self<Collider>(self).SetMaterial(PPtrFromScriptingWrapper<PhysicMaterial>(value));
}

void Collider_CUSTOM_INTERNAL_CALL_ClosestPointOnBounds(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    // The native call also reports the squared distance, which the script call does not return, so
    // it ends in this local.
    float sqrDistance;
    Self<Collider>(self).ClosestPointOnBounds(position, *value, sqrDistance);
}

// The material as stored: no copy is made.
MonoObject* Collider_Get_Custom_PropSharedMaterial(MonoObject* self)
{
    // Script edits to the object returned here reach every collider that uses the same material,
    // unlike edits made through PropMaterial.
    PhysicMaterial* material = Self<Collider>(self).m_Material;
    return Wrap(material);
}

void Collider_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* value)
{
    Self<Collider>(self).SetMaterial(PPtrFromScriptingWrapper<PhysicMaterial>(value));
}

void Collider_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value) { *value = Self<Collider>(self).GetBounds(); }

// A hit of this collider alone names the calling managed collider.
bool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray& ray,
                                                    PhysicsBindingHelpers::ManagedRaycastHit* hitInfo,
                                                    float maxDistance)
{
    // Resolved first, so a failed lookup raises before hitInfo is touched.
    Collider& collider = Self<Collider>(self);
    // Done before the cast, so that a miss does not hand back a collider left in hitInfo by an
    // earlier query.
    PhysicsBindingHelpers::ClearHitCollider(hitInfo);
    RaycastHit hit;
    if (!collider.Raycast(ray, maxDistance, hit))
        return false;
    // The local hit is read only after Raycast has reported success.
    PhysicsBindingHelpers::StoreHitNaming(hit, self, hitInfo);
    return true;
}

// OrvelEngine.BoxCollider

void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = Self<BoxCollider>(self).m_Center; }
void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value) { Self<BoxCollider>(self).SetCenter(value); }
void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f* value) { *value = Self<BoxCollider>(self).m_Size; }
// The size is passed on as given, with no check for zero or negative sides here.
void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value) { Self<BoxCollider>(self).SetSize(value); }

// OrvelEngine.SphereCollider

void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = Self<SphereCollider>(self).m_Center; }
void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value)
{
    Self<SphereCollider>(self).SetCenter(value);
}
float SphereCollider_Get_Custom_PropRadius(MonoObject* self) { return Self<SphereCollider>(self).m_Radius; }
void SphereCollider_Set_Custom_PropRadius(MonoObject* self, float value) { Self<SphereCollider>(self).SetRadius(value); }

// OrvelEngine.MeshCollider

MonoObject* MeshCollider_Get_Custom_PropSharedMesh(MonoObject* self)
{
    Mesh* mesh = Self<MeshCollider>(self).GetSharedMesh();
    return Wrap(mesh);
}
void MeshCollider_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    // Only a reference is handed over; what the mesh change means for the shape is the work of
    // SetSharedMesh.
    Self<MeshCollider>(self).SetSharedMesh(PPtrFromScriptingWrapper<Mesh>(value));
}
bool MeshCollider_Get_Custom_PropConvex(MonoObject* self) { return Self<MeshCollider>(self).GetConvex(); }
void MeshCollider_Set_Custom_PropConvex(MonoObject* self, unsigned char value) { Self<MeshCollider>(self).SetConvex(value != 0); }

// OrvelEngine.CapsuleCollider

void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f* value) { *value = Self<CapsuleCollider>(self).m_Center; }
void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value)
{
    Self<CapsuleCollider>(self).SetCenter(value);
}
float CapsuleCollider_Get_Custom_PropRadius(MonoObject* self) { return Self<CapsuleCollider>(self).m_Radius; }
void CapsuleCollider_Set_Custom_PropRadius(MonoObject* self, float value) { Self<CapsuleCollider>(self).SetRadius(value); }
float CapsuleCollider_Get_Custom_PropHeight(MonoObject* self) { return Self<CapsuleCollider>(self).m_Height; }
void CapsuleCollider_Set_Custom_PropHeight(MonoObject* self, float value) { Self<CapsuleCollider>(self).SetHeight(value); }
int CapsuleCollider_Get_Custom_PropDirection(MonoObject* self) { return Self<CapsuleCollider>(self).m_Direction; }
// The direction crosses as a plain integer and is not checked here, so a number outside the
// expected set reaches SetDirection.
void CapsuleCollider_Set_Custom_PropDirection(MonoObject* self, int value) { Self<CapsuleCollider>(self).SetDirection(value); }
}

// The group name becomes part of the array names used in RegisterColliderBindings, so the two must
// change together.
#define ORVEL_ICALL_GROUP Collider
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Physics/ColliderBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void RegisterColliderBindings()
{
    RegisterInternalCallTable(s_Collider_IcallNames, s_Collider_IcallFuncs, kCollider_IcallCount);
}

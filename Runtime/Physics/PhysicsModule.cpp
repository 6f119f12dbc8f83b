/*
 * Adapts the engine's physics interface to the concrete physics classes, so that callers can work
 * with bodies, colliders, cloth and cooked meshes through generic components and opaque handles.
 * Most calls cast their argument to the concrete type and forward it, and the module keeps no
 * state of its own. Meshes and height fields created here are handed out as handles, which the
 * caller gives back through the matching release call. Initialization builds the module and
 * registers it as the current physics interface; cleanup takes it from there, frees it and clears
 * the registration.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

void PhysicsModule::SetRigidBodyState(Rigidbody& body, const RigidBodyState& state)
{
    // Position, rotation, velocity, angular velocity, in that order, through
    // the body's own setters (frozen axes and the unit-rotation check apply).
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidBodyState(const Rigidbody& body, RigidBodyState* state)
{
    state->position = body.GetPosition();
    state->rotation = body.GetRotation();
    state->velocity = body.GetVelocity();
    state->angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidBodyVelocity(Orvel::Component& body)
{
    // The cast is unchecked, so the component must really be a Rigidbody.
    return static_cast<Rigidbody&>(body).GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    return GetPhysicsManager().GetGravity();
}

void PhysicsModule::CapsuleColliderSetHeight(Orvel::Component& collider, float height)
{
    static_cast<CapsuleCollider&>(collider).SetHeight(height);
}

MonoObject* PhysicsModule::ConvertContactToMono(Collision* collision)
{
    // The leading :: selects the free function; without it the name would resolve to this method,
    // which would call itself.
    return ::ConvertContactToMono(collision);
}

int PhysicsModule::GetColliderMaterialInstanceID(Collider& collider)
{
    return collider.GetMaterial().GetInstanceID();
}

int PhysicsModule::GetColliderSharedMeshInstanceID(MeshCollider& collider)
{
    return collider.GetSharedMesh().GetInstanceID();
}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix,
                                                            TransformType transformType)
{
    // The handle does not record which kind of mesh it holds. The caller must remember the convex
    // flag: a mesh made with true goes to ReleaseNxConvexMesh, one made with false to
    // ReleaseNxTriangleMesh.
    return static_cast<PhysicsModuleMesh*>(CreatePxMeshFromOrvelMesh(mesh, convex, matrix, transformType));
}

void PhysicsModule::BakeNxMeshStreamFromOrvelMesh(Mesh* mesh, bool convex, bool platformFlag, dynamic_array<uint8_t>& out)
{
    BakePxMeshStreamFromOrvelMesh(mesh, convex, platformFlag, out);
}

void PhysicsModule::SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& cloth, void* vertices, void* normals,
                                                      void* tangents, size_t stride, bool readBack)
{
    cloth.SetUpSkinnedBuffers(vertices, normals, tangents, stride);
    // Reading back comes second because it works on the buffers set just above.
    if (readBack)
        cloth.ReadBackSkinnedBuffers();
}

bool PhysicsModule::GetClothWorldBounds(const Orvel::Cloth& cloth, AABB& out)
{
    out = cloth.GetWorldAABB();
    return true;
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    static_cast<PxHeightField*>(heightField)->release();
}

void* PhysicsModule::CreateNxHeightField(void* description)
{
    // Without an SDK the result is null, so callers must check it. The description must point to a
    // PxHeightFieldDesc, as it is dereferenced unchecked.
    if (gPhysicsSDK == nullptr)
        return nullptr;
    return gPhysicsSDK->createHeightField(*static_cast<PxHeightFieldDesc*>(description));
}

void PhysicsModule::ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh)
{
    reinterpret_cast<PxTriangleMesh*>(mesh)->release();
}

void PhysicsModule::ReleaseNxConvexMesh(PhysicsModuleMesh* mesh)
{
    reinterpret_cast<PxConvexMesh*>(mesh)->release();
}

PhysicsModuleMesh* PhysicsModule::CreateNxMeshFromNxStream(bool convex, const void* data, size_t size)
{
    return static_cast<PhysicsModuleMesh*>(CreatePxMeshFromBytes(convex, data, size));
}

void PhysicsModule::DeleteMemoryStream(PhysicsModuleStream* stream)
{
    // The stream's memory goes without its destructor running.
    if (stream != nullptr)
        ::operator delete(static_cast<void*>(stream));
}

void InitializePhysicsModule()
{
    // Placement new needs storage that is already sized and aligned for the object; the
    // kMemPhysics label must match the one used for the free in CleanupPhysicsModule.
    void* memory = ORVEL_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    SetIPhysics(new (memory) PhysicsModule());
}

void CleanupPhysicsModule()
{
    // The module object has no state: its memory is freed as it is.
    IPhysics* module = GetIPhysics();
    if (module != nullptr)
        ORVEL_FREE(kMemPhysics, module);
    SetIPhysics(nullptr);
}

void InitializeModule_Physics()
{
    InitializePhysicsModule();
}

void CleanupModule_Physics()
{
    CleanupPhysicsModule();
}

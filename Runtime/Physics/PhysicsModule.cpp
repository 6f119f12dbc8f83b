#include "Runtime/Physics/PhysicsModule.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Meshes/Cloth.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/Rigidbody.h"

MonoObject* PhysicsModule::ConvertContactToMono(void* collision)
{
    return ::ConvertContactToMono(static_cast<Collision*>(collision));
}

void PhysicsModule::CapsuleColliderSetHeight(Orvel::Component& collider, float height)
{
    static_cast<CapsuleCollider&>(collider).SetHeight(height);
}

Vector3f PhysicsModule::GetRigidBodyVelocity(Orvel::Component& body)
{
    return static_cast<Rigidbody&>(body).GetVelocity();
}

void PhysicsModule::SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& cloth, void* vertices, void* normals,
                                                      void* tangents, size_t stride, bool readBack)
{
    cloth.SetUpSkinnedBuffers(vertices, normals, tangents, stride);
    if (readBack)
        cloth.ReadBackSkinnedBuffers();
}

void InitializePhysicsModule()
{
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

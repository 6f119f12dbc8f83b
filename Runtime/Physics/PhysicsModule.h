#pragma once

// The 3D physics module's object behind the IPhysics module interface: other
// modules reach physics only through it. Every operation forwards.

#include "Runtime/Player/Settings/ModuleInterfaces.h"

class PhysicsModule : public IPhysics
{
public:
    MonoObject* ConvertContactToMono(void* collision) override;
    void CapsuleColliderSetHeight(Orvel::Component& collider, float height) override;
    Vector3f GetRigidBodyVelocity(Orvel::Component& body) override;
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& cloth, void* vertices, void* normals, void* tangents,
                                           size_t stride, bool readBack) override;
};

/// Creates the module object (label Physics) and registers it as IPhysics.
void InitializePhysicsModule();
/// Frees the registered module object and registers null.
void CleanupPhysicsModule();

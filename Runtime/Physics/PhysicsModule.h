#pragma once

// The 3D physics module's object behind the IPhysics module interface: other
// modules reach physics only through it. Every operation forwards.

#include "Runtime/Settings/ModuleInterfaces.h"

class PhysicsModule : public IPhysics
{
public:
    void SetRigidBodyState(Rigidbody& body, const RigidBodyState& state) override;
    void GetRigidBodyState(const Rigidbody& body, RigidBodyState* state) override;
    Vector3f GetRigidBodyVelocity(Orvel::Component& body) override;
    Vector3f GetGravity() override;
    void CapsuleColliderSetHeight(Orvel::Component& collider, float height) override;
    MonoObject* ConvertContactToMono(Collision* collision) override;
    int GetColliderMaterialInstanceID(Collider& collider) override;
    int GetColliderSharedMeshInstanceID(MeshCollider& collider) override;
    PhysicsModuleMesh* CreateNxMeshFromOrvelMesh(Mesh* mesh, bool convex, const Matrix4x4f& matrix,
                                                 TransformType transformType) override;
    void BakeNxMeshStreamFromOrvelMesh(Mesh* mesh, bool convex, bool platformFlag, dynamic_array<uint8_t>& out) override;
    void SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& cloth, void* vertices, void* normals, void* tangents,
                                           size_t stride, bool readBack) override;
    bool GetClothWorldBounds(const Orvel::Cloth& cloth, AABB& out) override;
    void ReleaseHeightField(void* heightField) override;
    void* CreateNxHeightField(void* description) override;
    void ReleaseNxTriangleMesh(PhysicsModuleMesh* mesh) override;
    void ReleaseNxConvexMesh(PhysicsModuleMesh* mesh) override;
    PhysicsModuleMesh* CreateNxMeshFromNxStream(bool convex, const void* data, size_t size) override;
    void DeleteMemoryStream(PhysicsModuleStream* stream) override;
};
static_assert(sizeof(IPhysics::RigidBodyState) == 52, "a rigid-body state is 13 floats");

/// Creates the module object (label Physics) and registers it as IPhysics.
void InitializePhysicsModule();
/// Frees the registered module object and registers null.
void CleanupPhysicsModule();

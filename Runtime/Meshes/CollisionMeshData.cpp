/*
 * Holds a mesh's two cooked physics meshes, one convex and one of triangles, which the physics
 * module creates and releases. They are cooked at load when the usage flags ask for them, or else
 * on the first request, and are then kept until replaced or cleaned up.
 */
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
PhysicsModuleMesh* Cook(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    // Without the module the result is null, so the slot stays empty and a later request tries
    // again.
    if (physics == nullptr)
        return nullptr;
    return physics->CreateNxMeshFromOrvelMesh(&mesh, convex, Matrix4x4f::identity, kNoScaleTransform);
}
}

void CollisionMeshData::AwakeFromLoadThreaded(Mesh& mesh)
{
    const uint32_t usage = mesh.GetMeshUsageFlags();
    // Bit 4 asks for the triangle mesh and bit 2 for the convex one; usage 6 cooks both.
    if ((usage & 4) != 0 && m_SharedPhysicsTriangleMesh == nullptr)
        m_SharedPhysicsTriangleMesh = Cook(mesh, false);
    if ((usage & 2) != 0 && m_SharedPhysicsConvexMesh == nullptr)
        m_SharedPhysicsConvexMesh = Cook(mesh, true);
}

void CollisionMeshData::VertexDataHasChanged()
{
    // With nothing cooked there is nothing out of date.
    if (m_SharedPhysicsConvexMesh != nullptr || m_SharedPhysicsTriangleMesh != nullptr)
        m_VertexDataChanged = true;
}

void CollisionMeshData::Cleanup()
{
    if (m_SharedPhysicsConvexMesh == nullptr && m_SharedPhysicsTriangleMesh == nullptr)
        return;
    // The module that made the meshes releases them; when it is gone there is
    // nothing left to release them with.
    if (IPhysics* physics = GetIPhysics())
    {
        if (m_SharedPhysicsTriangleMesh != nullptr)
            physics->ReleaseNxTriangleMesh(m_SharedPhysicsTriangleMesh);
        if (m_SharedPhysicsConvexMesh != nullptr)
            physics->ReleaseNxConvexMesh(m_SharedPhysicsConvexMesh);
    }
    // Nulled so that a repeated call returns at once; Mesh calls this from several clean-up steps.
    m_SharedPhysicsTriangleMesh = nullptr;
    m_SharedPhysicsConvexMesh = nullptr;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxMesh(Mesh& mesh)
{
    if (m_SharedPhysicsTriangleMesh == nullptr)
        m_SharedPhysicsTriangleMesh = Cook(mesh, false);
    return m_SharedPhysicsTriangleMesh;
}

PhysicsModuleMesh* CollisionMeshData::GetSharedNxConvexMesh(Mesh& mesh)
{
    if (m_SharedPhysicsConvexMesh == nullptr)
        m_SharedPhysicsConvexMesh = Cook(mesh, true);
    return m_SharedPhysicsConvexMesh;
}

void CollisionMeshData::SetSharedMeshes(PhysicsModuleMesh* convex, PhysicsModuleMesh* triangles)
{
    IPhysics* physics = GetIPhysics();
    // A null argument leaves its slot as it is, so either mesh can be replaced alone.
    if (convex != nullptr)
    {
        if (m_SharedPhysicsConvexMesh != nullptr && physics != nullptr)
            physics->ReleaseNxConvexMesh(m_SharedPhysicsConvexMesh);
        m_SharedPhysicsConvexMesh = convex;
    }
    if (triangles != nullptr)
    {
        if (m_SharedPhysicsTriangleMesh != nullptr && physics != nullptr)
            physics->ReleaseNxTriangleMesh(m_SharedPhysicsTriangleMesh);
        m_SharedPhysicsTriangleMesh = triangles;
    }
}

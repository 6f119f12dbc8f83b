#pragma once

// Mesh collider (class 64, sealed): the triangles of a Mesh asset as a
// triangle mesh, or their hull when convex. It shares the mesh's own cooked
// meshes and expresses the object's scale as a mesh scale; a scale that a
// mesh scale cannot express (non-uniform under rotation, or mirrored
// non-uniform) or a mesh changed since its shared cook makes it cook a
// private mesh with the scale baked in, which it then owns.

#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class Mesh;

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// Posted when a concave mesh meets a non-kinematic rigidbody (W1) or the trigger flag (W2).
    static const char* const kNonKinematicMessage;
    static const char* const kTriggerMessage;

    MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignoreRigidbody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(int changeMask) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    bool GetConvex() const { return m_Convex; }
    void SetConvex(bool convex);
    bool UsesSharedPxMesh() const { return m_UsesSharedPxMesh; }
    bool IsMeshDirty() const { return m_MeshDirty; }
    /// Whether the posted message waits in the physics manager's list.
    bool HasPendingMessage() const { return m_PendingMessage.node.IsInList(); }
    const char* GetPendingMessage() const { return m_PendingMessage.text; }

    void DidDeleteMesh();
    void DidModifyMesh();
    /// The unused-asset collection's marks: the material and the mesh.
    void MarkDependencies(GarbageCollectorThreadState& state);
    /// Whether the transform's scale needs baking into the vertices.
    bool IsScaleBakingRequired() const;
    /// The physics mesh for the current scale (shared or newly cooked), with
    /// the mesh scale to apply; null without a usable mesh.
    void* ExtractMeshGeometry(Vector3f& scale);
    void CreateShape(void* mesh, const Rigidbody* ignoreRigidbody, const Vector3f& scale);

private:
    void PostMessage(const char* text);
    void ReleasePrivateMesh(physx::PxShape& shape);

    bool m_Convex;
    bool m_UsesSharedPxMesh;
    PPtr<Mesh> m_Mesh;
    int32_t m_CookedMeshID;
    ListNode<Object> m_MeshUserNode;
    PendingColliderWarning m_PendingMessage;
    bool m_MeshDirty;
};

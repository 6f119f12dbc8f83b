#pragma once

// What a mesh holds for neighbouring features: its blend-shape data, the list
// of intermediate renderers that draw it, and its cooked collision data.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/Strings/ConstantString.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Mesh;

/// One vertex moved by one blend-shape frame.
struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;
};

/// One frame: a run of records in the vertex array.
struct BlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    /// Recomputes both flags from the frame's records in vertices.
    void UpdateFlags(const dynamic_array<BlendShapeVertex>& vertices);
};

/// A named blend shape: a run of frames.
struct BlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<BlendShape> shapes;
    std::vector<BlendShapeChannel> channels;
    /// Per frame: the channel weight at which it applies fully.
    dynamic_array<float> fullWeights;
};

/// Frees the four arrays and the channel names.
void ClearBlendShapes(BlendShapeData& data);

/// The intermediate renderers drawing an asset.
class IntermediateUsers
{
public:
    enum Event
    {
        kAssetDeleted = 0,
        kAssetBoundsChanged = 1
    };
    ~IntermediateUsers() { UnlinkAll(); }

    void Add(IntermediateRenderer& renderer) { m_Users.push_back(renderer.m_UserNode); }
    /// Tells every renderer of the event, in list order.
    void Notify(int event);
    void UnlinkAll();
    bool IsEmpty() const { return m_Users.empty(); }

private:
    List<ListNode<IntermediateRenderer> > m_Users;
};

class PhysicsModuleMesh;

/// The physics meshes cooked from a mesh's geometry, shared by the mesh
/// colliders that need no scale baked in: one convex and one triangle mesh,
/// made on demand, at load (usage flags) or from the stored baked bytes. They
/// are the physics module's handles, reached through IPhysics.
class CollisionMeshData
{
public:
    CollisionMeshData() : m_SharedPhysicsConvexMesh(nullptr), m_SharedPhysicsTriangleMesh(nullptr), m_VertexDataChanged(false) {}
    ~CollisionMeshData() { Cleanup(); }
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    /// On the loading thread: cooks the triangle mesh for usage flag 4 and the
    /// convex mesh for flag 2 when they do not exist yet.
    void AwakeFromLoadThreaded(Mesh& mesh);
    void AwakeFromLoad(int) {}
    /// The vertices or indices changed: once a cook exists this stays set for
    /// good, and colliders cook meshes of their own.
    void VertexDataHasChanged();
    /// Releases both physics meshes; the changed flag stays.
    void Cleanup();
    /// The shared triangle (convex) mesh, cooked first when there is none; null when cooking fails.
    PhysicsModuleMesh* GetSharedNxMesh(Mesh& mesh);
    PhysicsModuleMesh* GetSharedNxConvexMesh(Mesh& mesh);
    PhysicsModuleMesh* GetSharedTriangleMesh() const { return m_SharedPhysicsTriangleMesh; }
    PhysicsModuleMesh* GetSharedConvexMesh() const { return m_SharedPhysicsConvexMesh; }
    bool GetVertexDataChanged() const { return m_VertexDataChanged; }
    /// Takes physics meshes made elsewhere (the stored baked bytes).
    void SetSharedMeshes(PhysicsModuleMesh* convex, PhysicsModuleMesh* triangles);
    /// The baked collision arrays of the mesh stream (defined with the mesh's
    /// other stored structures).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer, Mesh& mesh);

private:
    PhysicsModuleMesh* m_SharedPhysicsConvexMesh;
    PhysicsModuleMesh* m_SharedPhysicsTriangleMesh;
    bool m_VertexDataChanged;
};

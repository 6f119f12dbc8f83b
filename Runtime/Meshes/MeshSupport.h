#pragma once

// What a mesh holds of neighbouring features in their least form so far:
// blend-shape data, the intermediate renderers that draw it, and its cooked
// collision data.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/Strings/ConstantString.h"
#include "Runtime/Rendering/Renderers/IntermediateRenderer.h"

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

/// The cooked physics meshes of a mesh; no physics meshes are cooked yet.
class CollisionMeshData
{
public:
    void AwakeFromLoadThreaded(Mesh&) {}
    void AwakeFromLoad(int) {}
    void VertexDataHasChanged() {}
    void Cleanup() {}
    void* GetSharedTriangleMesh() const { return nullptr; }
    void* GetSharedConvexMesh() const { return nullptr; }
    /// The baked collision arrays of the mesh stream (defined with the mesh's
    /// other stored structures).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer, Mesh& mesh);
};

#pragma once

// What a mesh holds of neighbouring features in their least form so far:
// blend-shape data, the intermediate renderers that draw it, and its cooked
// collision data.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/Objects/Strings/ConstantString.h"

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

/// A renderer that draws an asset for one frame and must hear of its deletion
/// or bounds change (renderer type 10).
class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_UserNode(this) {}
    ~IntermediateRenderer() override { m_UserNode.RemoveFromList(); }
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetBoundsChanged() = 0;
    /// The mesh it draws; null for one that draws no mesh.
    virtual Mesh* GetMesh() const { return nullptr; }

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return m_Material; }
    /// The matrix is fixed at creation.
    void UpdateTransformInfo() override {}

    ListNode<IntermediateRenderer> m_UserNode;
    PPtr<Orvel::Material> m_Material;
    int m_Layer = 0;
};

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
};

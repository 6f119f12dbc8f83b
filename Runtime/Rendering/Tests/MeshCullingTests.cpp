#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/Renderers/RenderNodeQueue.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"

namespace
{
const int kMeshClassID = 43;

class MeshCullingTest : public CameraTest
{
protected:
    void TearDown() override
    {
        // The mesh objects go first: their renderers are also waiting in the
        // renderers' update list, from which a later frame would put them
        // into the scene.
        for (int instanceID : m_MeshObjects)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        Orvel::GetRendererScene().ResetForTests();
        CameraTest::TearDown();
    }

    Mesh* NewTriangleMesh(const char* name, unsigned subMeshCount)
    {
        Mesh* mesh = NewObject<Mesh>(kMeshClassID);
        mesh->SetName(name);
        const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(subMeshCount);
        const uint32_t triangle[3] = {0, 1, 2};
        for (unsigned i = 0; i < subMeshCount; ++i)
            mesh->SetIndices(triangle, 3, i, kPrimitiveTriangles);
        return mesh;
    }

    /// A game object with a filter showing mesh and a mesh renderer, listed in the renderer
    /// scene's list 0 or 1 at z on layer.
    MeshRenderer& AddMeshObject(Mesh* mesh, int list, float z, int layer = 0)
    {
        Orvel::GameObject& go = CreateGameObject("Rock", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_MeshObjects.push_back(go.GetInstanceID());
        go.SetLayer(layer);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
            ->SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
        SceneNode node;
        node.renderer = &renderer;
        node.layer = (uint32_t)layer;
        Orvel::GetRendererScene().AppendNodeForTests(node, AABB(Vector3f(0.0f, 0.0f, z), Vector3f(0.5f, 0.5f, 0.5f)),
                                                     list == 0);
        return renderer;
    }

    std::vector<int> m_MeshObjects;
};
}

TEST_F(MeshCullingTest, MeshRenderersCullIntoNodesAndTheirRenderNodesReleaseWhatTheyHold)
{
    ScopedJobQueue queue(2);
    Camera& camera = NewCamera();
    camera.SetCullingMask(~(1u << 5));
    Mesh* rock = NewTriangleMesh("Rock", 1);
    Mesh* combined = NewTriangleMesh("Combined", 4);
    MeshRenderer& a = AddMeshObject(rock, 0, 10.0f);
    AddMeshObject(rock, 0, -10.0f);    // behind the camera
    MeshRenderer& b = AddMeshObject(combined, 0, 20.0f);
    AddMeshObject(rock, 1, 15.0f, 5);  // on a layer the camera does not see
    MeshRenderer& c = AddMeshObject(rock, 1, 30.0f);
    b.SetSubsetIndex(0, 2);
    const int rockRefs = rock->GetSharedData().GetRefCount();
    const int combinedRefs = combined->GetSharedData().GetRefCount();

    CullResults results;
    camera.Cull(results);
    std::vector<BaseRenderer*> visible;
    for (const VisibleNode& node : results.nodes)
        visible.push_back(node.renderer);
    ASSERT_EQ((std::vector<BaseRenderer*>{&a, &b, &c}), visible);

    RenderNodeQueue nodes;
    MeshRenderer::BatchConvertRenderers(nodes, 0, (unsigned)visible.size(), visible.data(), nullptr, nullptr,
                                        nullptr);
    ASSERT_EQ(3u, nodes.GetNodeCount());
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ((uint32_t)kRendererMesh, nodes.GetNode(i).rendererType);
        EXPECT_EQ(static_cast<MeshRenderer*>(visible[i])->GetMeshIDSmall(), nodes.GetNode(i).meshSmallID);
    }
    EXPECT_EQ(0u, nodes.GetNode(0).staticBatchIndex);
    EXPECT_EQ((uint32_t)combined->GetInstanceID(), nodes.GetNode(1).staticBatchIndex);
    EXPECT_LT(rockRefs, rock->GetSharedData().GetRefCount()) << "the nodes hold the mesh data while queued";
    nodes.Cleanup();
    EXPECT_EQ(rockRefs, rock->GetSharedData().GetRefCount());
    EXPECT_EQ(combinedRefs, combined->GetSharedData().GetRefCount());
}

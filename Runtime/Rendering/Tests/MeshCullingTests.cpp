#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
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

namespace
{
/// The box around the points.
void Extremes(const std::vector<Vector3f>& points, Vector3f& low, Vector3f& high)
{
    low = Vector3f(1e30f, 1e30f, 1e30f);
    high = Vector3f(-1e30f, -1e30f, -1e30f);
    for (const Vector3f& q : points)
    {
        low = Vector3f(std::min(low.x, q.x), std::min(low.y, q.y), std::min(low.z, q.z));
        high = Vector3f(std::max(high.x, q.x), std::max(high.y, q.y), std::max(high.z, q.z));
    }
}

/// The world box of a mesh of these points: the box around the eight corners
/// of its local box, placed by the matrix.
AABB BoxAround(const std::vector<Vector3f>& points, const Matrix4x4f& placement)
{
    Vector3f low, high;
    Extremes(points, low, high);
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(placement.MultiplyPoint3(
            Vector3f((i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z)));
    Extremes(corners, low, high);
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

::testing::AssertionResult SameBox(const AABB& a, const AABB& b)
{
    const Vector3f dc = a.GetCenter() - b.GetCenter();
    const Vector3f de = a.GetExtent() - b.GetExtent();
    const float worst = std::max({std::fabs(dc.x), std::fabs(dc.y), std::fabs(dc.z), std::fabs(de.x), std::fabs(de.y),
                                  std::fabs(de.z)});
    if (worst <= 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "centre (" << a.GetCenter().x << ", " << a.GetCenter().y << ", "
                                         << a.GetCenter().z << ") extent (" << a.GetExtent().x << ", "
                                         << a.GetExtent().y << ", " << a.GetExtent().z << ") against centre ("
                                         << b.GetCenter().x << ", " << b.GetCenter().y << ", " << b.GetCenter().z
                                         << ") extent (" << b.GetExtent().x << ", " << b.GetExtent().y << ", "
                                         << b.GetExtent().z << ")";
}
}

// A mesh renderer keeps its local bounds through moves, and its world bounds,
// in the renderer and in the scene after the recalculation before a cull,
// still follow every move: a turn of a mesh that is not symmetric (a
// triangle in the corner of its box) changes them as much as a shift or a
// scale does. A new mesh, its new bounds and new sub-mesh slots reach them too.
TEST_F(MeshCullingTest, MovedMeshRenderersKeepTheirWorldBoundsRight)
{
    Mesh* rock = NewTriangleMesh("Rock", 1);
    Orvel::GameObject& go = CreateGameObject("Rock", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_MeshObjects.push_back(go.GetInstanceID());
    static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
        ->SetSharedMesh(PPtr<Mesh>(rock));
    MeshRenderer& renderer =
        *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
    Transform& transform = go.GetComponentTransform();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    Renderer::UpdateAllRenderersInternal(false);
    ASSERT_TRUE(renderer.IsInScene());

    std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // A renderer with sub-mesh slots of its own is placed by its static batch
    // root, without one by nothing.
    bool placedByItsTransform = true;
    auto check = [&](const char* what) {
        scene.RecalculateDirtyBounds();
        const AABB expected =
            BoxAround(points, placedByItsTransform ? transform.GetLocalToWorldMatrix() : Matrix4x4f());
        EXPECT_TRUE(SameBox(scene.GetDynamicBoundingBoxes()[renderer.GetSceneHandle() - scene.GetStaticObjectCount()],
                            expected))
            << "scene, " << what;
        AABB own;
        renderer.GetWorldAABB(own);
        EXPECT_TRUE(SameBox(own, expected)) << "renderer, " << what;
    };
    check("at rest");

    struct Move
    {
        const char* what;
        Vector3f degrees, position, scale;
    };
    const Move moves[] = {
        {"a quarter turn about y", {0, 90, 0}, {0, 0, 0}, {1, 1, 1}},
        {"an eighth of a turn about y", {0, 45, 0}, {0, 0, 0}, {1, 1, 1}},
        {"turned about x and shifted", {30, 0, 0}, {3, -2, 5}, {1, 1, 1}},
        {"turned about z and scaled unevenly", {0, 0, 60}, {3, -2, 5}, {2, 1, 3}},
        {"turned about all three axes", {10, 200, -35}, {-1, 0, 2}, {1, 0.5f, 1}},
        {"back to no turn", {0, 0, 0}, {-1, 0, 2}, {1, 0.5f, 1}},
    };
    for (const Move& move : moves)
    {
        transform.SetLocalEulerAngles(move.degrees, math::kOrderZXY);
        transform.SetLocalPosition(move.position);
        transform.SetLocalScale(move.scale);
        check(move.what);
        // A turn alone, the common case of the player's frame.
        transform.SetLocalEulerAngles(move.degrees + Vector3f(0, 15, 0), math::kOrderZXY);
        check(move.what);
    }

    // The mesh grows after the moves: the next refresh has its new bounds.
    points = {{0, 0, 0}, {4, 0, 0}, {0, 1, -2}};
    rock->SetVertices(points.data(), points.size());
    rock->RecalculateBounds();
    check("after the mesh grew");
    transform.SetLocalEulerAngles(Vector3f(0, 70, 0), math::kOrderZXY);
    check("the grown mesh turned");

    // Another mesh, with its sub-mesh slots set without a bounds change: the
    // next move takes them in.
    Mesh* combined = NewTriangleMesh("Combined", 2);
    const Vector3f shifted[3] = {{10, 0, 0}, {11, 0, 0}, {10, 2, 0}};
    const Vector3f corner[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<Vector3f> vertices(corner, corner + 3);
    vertices.insert(vertices.end(), shifted, shifted + 3);
    combined->SetVertices(vertices.data(), vertices.size());
    const uint32_t second[3] = {3, 4, 5};
    combined->SetIndices(second, 3, 1, kPrimitiveTriangles);
    combined->RecalculateBounds();
    static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
        ->SetSharedMesh(PPtr<Mesh>(combined));
    points = vertices;
    check("a mesh of two sub-meshes");
    dynamic_array<uint32_t> slots;
    slots.push_back(1);
    renderer.SetMaterialArray(dynamic_array<PPtr<Orvel::Material> >(1, PPtr<Orvel::Material>()), slots);
    transform.SetLocalEulerAngles(Vector3f(0, 120, 0), math::kOrderZXY);
    points.assign(shifted, shifted + 3);
    placedByItsTransform = false;
    check("drawn from its second sub-mesh");
}

// Frames that draw nothing (batch mode) leave the moved renderers' boxes to
// the next cull: it still sees where every renderer ended up. Renderers that
// come and go meanwhile leave entries in the dirty list, which stays within
// twice the scene's size instead of growing with the frames.
TEST_F(MeshCullingTest, FramesThatDrawNothingLeaveTheBoundsToTheNextCull)
{
    Mesh* rock = NewTriangleMesh("Rock", 1);
    auto addRock = [&]() -> Orvel::GameObject& {
        Orvel::GameObject& go = CreateGameObject("Rock", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID))
            ->SetSharedMesh(PPtr<Mesh>(rock));
        return go;
    };
    Orvel::GameObject& go = addRock();
    m_MeshObjects.push_back(go.GetInstanceID());
    MeshRenderer& renderer =
        *static_cast<MeshRenderer*>(go.QueryComponentImplementation(ClassTraits_MeshRenderer::kClassID));
    Transform& transform = go.GetComponentTransform();
    Orvel::RendererScene& scene = Orvel::GetRendererScene();
    Renderer::UpdateAllRenderersInternal(false);
    ASSERT_TRUE(renderer.IsInScene());

    const std::vector<Vector3f> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int frame = 0; frame < 40; ++frame)
    {
        transform.SetLocalEulerAngles(Vector3f(0, 15.0f * (float)frame, 0), math::kOrderZXY);
        transform.SetLocalPosition(Vector3f((float)frame, 0, 0));
        // Two more rocks that move and go within the frame; the first one to
        // go is not the scene's last node, so the moved-in last one is listed again.
        Orvel::GameObject& first = addRock();
        Orvel::GameObject& second = addRock();
        Renderer::UpdateAllRenderersInternal(false);
        first.GetComponentTransform().SetLocalPosition(Vector3f(0, 1, 0));
        second.GetComponentTransform().SetLocalPosition(Vector3f(0, 2, 0));
        DestroyObjectHighLevel(&first, true);
        DestroyObjectHighLevel(&second, true);
        GetRenderManager().BatchModeUpdate();
        ASSERT_LE(scene.GetDirtyListSizeForTests(), 2 * scene.GetNodeCount()) << "frame " << frame;
    }

    scene.RecalculateDirtyBounds();
    const AABB expected = BoxAround(points, transform.GetLocalToWorldMatrix());
    EXPECT_TRUE(SameBox(scene.GetDynamicBoundingBoxes()[renderer.GetSceneHandle() - scene.GetStaticObjectCount()],
                        expected));
    AABB own;
    renderer.GetWorldAABB(own);
    EXPECT_TRUE(SameBox(own, expected));
}

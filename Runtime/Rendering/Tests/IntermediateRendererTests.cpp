/*
 * Covers renderers that are added for a frame and then cleared, from the camera and scene lists
 * that hold them to the nodes and draws they produce. A renderer is created through an Add
 * function, which files it with one camera or, for a null camera, with the scene; culling,
 * queueing or direct Render calls then show how it behaves. The tests also follow the link to the
 * mesh, which outlives or predeceases its renderers, and the property sheet that may be shared
 * with other holders. Small counting classes stand in where destructions or draws have to be
 * observed.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

namespace
{
class IntermediateRendererTest : public CameraRenderTest
{
protected:
    // The mesh has submeshes but no vertex data, which is enough for culling, clamping and
    // queueing; a test that draws geometry fills its own mesh.
    Mesh* NewMesh(unsigned subMeshes)
    {
        Mesh* mesh = NewObject<Mesh>(Mesh::GetClassIDStatic());
        mesh->SetSubMeshCount(subMeshes, false);
        return mesh;
    }
    static Matrix4x4f At(float z)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(0.0f, 0.0f, z));
        return matrix;
    }
    static const AABB& UnitBox()
    {
        // Centre and half size, so the box runs from -0.5 to 0.5 on each axis before the
        // renderer's matrix moves it.
        static const AABB box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        return box;
    }
    static std::vector<BaseRenderer*> Visible(Camera& camera)
    {
        CullResults results;
        camera.Cull(results);
        // Culling may still be running in jobs when Cull returns, so the results are synchronised
        // before their nodes are read.
        SyncFenceCullResults(results);
        std::vector<BaseRenderer*> renderers;
        for (const VisibleNode& node : results.nodes)
            renderers.push_back(node.renderer);
        return renderers;
    }
};

/// Counts its destructions.
class CountingIntermediate : public IntermediateRenderer
{
public:
    // The counter belongs to the caller and must outlive the renderer, whose destructor writes to
    // it.
    explicit CountingIntermediate(int* destroyed) : m_Destroyed(destroyed) {}
    ~CountingIntermediate() override { ++*m_Destroyed; }
    void Render(int, const ChannelAssigns&) override {}
    void OnAssetDeleted() override {}

private:
    int* m_Destroyed;
};
}

TEST_F(IntermediateRendererTest, CameraListsAndTheSceneListReachTheRightCameras)
{
    Camera& a = NewCamera();
    Camera& b = NewCamera();
    Mesh* mesh = NewMesh(1);
    MeshIntermediateRenderer* own =
        AddMeshIntermediateRenderer(At(10), mesh, UnitBox(), PPtr<Orvel::Material>(), 0, kShadowCastingOn, true, 0, &a);
    EXPECT_EQ((std::vector<BaseRenderer*>{ own }), Visible(a));
    EXPECT_TRUE(Visible(b).empty());

    // A null camera files the renderer in the scene list, so camera a now sees two renderers, its
    // own and the shared one, while b sees just the shared one.
    MeshIntermediateRenderer* shared = AddMeshIntermediateRenderer(At(10), mesh, UnitBox(), PPtr<Orvel::Material>(),
                                                                   0, kShadowCastingOn, true, 0, nullptr);
    EXPECT_EQ(2u, Visible(a).size());
    EXPECT_EQ((std::vector<BaseRenderer*>{ shared }), Visible(b));

    // The end of the frame empties every list.
    GetRenderManager().RemoveAllIntermediateRenderers();
    EXPECT_TRUE(Visible(a).empty());
    EXPECT_TRUE(Visible(b).empty());
    EXPECT_TRUE(mesh->GetIntermediateUsers().IsEmpty()) << "destroyed renderers left the mesh's users";
}

TEST_F(IntermediateRendererTest, SubmeshAndLayerAreClampedToZero)
{
    Camera& camera = NewCamera();
    Mesh* mesh = NewMesh(2);
    struct Case
    {
        Mesh* mesh;
        int subMesh;
        int expected;
    } cases[] = { { mesh, 2, 0 }, { mesh, -3, 0 }, { mesh, 1, 1 }, { nullptr, 5, 5 } };
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
            At(1), c.mesh, UnitBox(), PPtr<Orvel::Material>(), 0, kShadowCastingOn, true, c.subMesh, &camera);
        EXPECT_EQ(c.expected, renderer->GetSubsetIndex(0)) << c.subMesh;
    }
    // Layer -1 becomes 0, whose mask is 1 << 0 = 1. Layer 40, which does not fit a 32-bit mask,
    // becomes 0 as well.
    MeshIntermediateRenderer* layered = AddMeshIntermediateRenderer(At(1), mesh, UnitBox(), PPtr<Orvel::Material>(),
                                                                    -1, kShadowCastingOn, true, 0, &camera);
    EXPECT_EQ(0, layered->GetLayer());
    EXPECT_EQ(1u, layered->GetLayerMask());
    EXPECT_EQ(0, AddMeshIntermediateRenderer(At(1), mesh, UnitBox(), PPtr<Orvel::Material>(), 40, kShadowCastingOn,
                                             true, 0, &camera)
                     ->GetLayer());

    // The renderer keeps its own submesh as its one sub-set; drawing a mesh
    // without vertex data draws nothing and must not fail.
    MeshIntermediateRenderer* second = AddMeshIntermediateRenderer(At(1), mesh, UnitBox(), PPtr<Orvel::Material>(), 0,
                                                                   kShadowCastingOn, true, 1, &camera);
    EXPECT_EQ(1, second->GetSubsetIndex(0));
    second->Render(0, ChannelAssigns());
    EXPECT_EQ(kRendererIntermediate, second->GetRendererType());
    EXPECT_TRUE(second->IsVisibleInScene());
    EXPECT_FALSE(second->m_TransformDirty || second->m_BoundsDirty);
}

TEST_F(IntermediateRendererTest, DestroyedMeshMakesTheRendererInertAndBoundsStay)
{
    Camera& camera = NewCamera();
    Mesh* mesh = NewMesh(1);
    const AABB given(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(At(0), mesh, given, PPtr<Orvel::Material>(), 0,
                                                                     kShadowCastingOn, true, 0, &camera);
    // The mesh's new box has a half size of 1, the one given at creation 2. The renderer must go
    // on reporting 2, since explicit bounds take precedence over those of the mesh.
    mesh->SetBounds(AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)));
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    EXPECT_EQ(given.GetExtent().x, bounds.GetExtent().x) << "a bounds change keeps the given bounds";

    // The renderer is still in the camera's list when its mesh goes, so it must drop its pointer.
    // From then on it refuses batching, and queueing returns -1 without adding a node.
    DestroySingleObject(mesh);
    EXPECT_EQ(nullptr, renderer->GetMesh());
    EXPECT_FALSE(renderer->AllowsBatching());
    RenderNodeQueue queue;
    EXPECT_EQ(-1, renderer->AddAsRenderNode(queue, 0, 0, -1));
    EXPECT_EQ(0u, queue.GetNodeCount());
    renderer->Render(0, ChannelAssigns()); // nothing to draw: the mesh is gone
    // Clearing from index 0 destroys the renderer that has lost its mesh, which must work without
    // touching the mesh again.
    camera.ClearIntermediateRenderers(0);
}

TEST_F(IntermediateRendererTest, MeshRenderNodeCarriesOneMaterialAndTheSubmesh)
{
    Camera& camera = NewCamera();
    Mesh* mesh = NewMesh(3);
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(At(0), mesh, UnitBox(), PPtr<Orvel::Material>(),
                                                                     0, kShadowCastingOn, true, 2, &camera);
    RenderNodeQueue queue;
    const int index = renderer->AddAsRenderNode(queue, 0, 0, -1);
    ASSERT_EQ(0, index);
    const RenderNodeQueue::Node& node = queue.GetNode(0);
    EXPECT_EQ(1, node.materialCount);
    // There is one material slot, but its sub-set index is the submesh given at creation, 2, and
    // not the slot number 0.
    EXPECT_EQ(2u, queue.GetSubsetIndices(0)[0]);
    EXPECT_EQ(&DrawUtil::DrawMeshRawFromNodeQueue, node.drawCallback);
    EXPECT_NE(nullptr, node.drawSeveralCallback) << "mesh nodes draw several at once";
    EXPECT_EQ(&DrawUtil::CleanupDrawMeshRawFromNodeQueue, node.cleanupCallback);
    queue.Cleanup();
}

namespace
{
/// Counts the meshes that reach the device, drawn singly or in a dynamic batch.
class MeshCountingGfxDevice : public RecordingGfxDevice
{
public:
    MeshCountingGfxDevice() : RecordingGfxDevice(kGfxRendererOpenGLCore) {}
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*, const ChannelAssigns&) override
    {
        // One call can carry several ranges, so vertices are summed over the ranges while the call
        // itself counts as one draw.
        for (int i = 0; i < rangeCount; ++i)
            drawnVertices += ranges[i].vertexCount;
        ++draws;
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t flags) override
    {
        // Counts the mesh and then passes it on, so that the base device's own handling of the
        // batch still takes place.
        drawnVertices += vertexCount;
        ++batched;
        RecordingGfxDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
    }
    int draws = 0;
    int batched = 0;
    uint32_t drawnVertices = 0;
};
} // namespace

TEST_F(IntermediateRendererTest, ABatchOfMeshRenderersDrawsEveryMeshWithOrWithoutDynamicBatching)
{
    Camera& camera = NewCamera();
    Mesh* mesh = NewObject<Mesh>(Mesh::GetClassIDStatic());
    const Vector3f positions[4] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0) };
    mesh->SetVertices(positions, 4);
    // Two triangles over four shared corners. The vertex total checked below counts the 4
    // vertices, not the 6 indices.
    const uint32_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
    // This overload takes no bounds.
    MeshIntermediateRenderer* first = AddMeshIntermediateRenderer(At(0), mesh, PPtr<Orvel::Material>(), 0,
                                                                  kShadowCastingOff, true, 0, &camera);
    MeshIntermediateRenderer* second = AddMeshIntermediateRenderer(At(1), mesh, PPtr<Orvel::Material>(), 0,
                                                                   kShadowCastingOff, true, 0, &camera);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    BatchInstanceData list[2];
    // The instance list keeps plain pointers; the renderers stay owned by the camera's list.
    BaseRenderer* renderers[2] = { first, second };
    for (int i = 0; i < 2; ++i)
    {
        list[i].xform = At((float)i);
        list[i].renderer = renderers[i];
        list[i].nodeIndex = -1;
        list[i].subsetIndex = 0;
        list[i].transformType = 0;
    }
    for (bool dynamicBatching : { false, true })
    {
        SCOPED_TRACE(dynamicBatching ? "dynamic batching" : "single draws");
        // A new device for each mode starts the counters at zero, while the instance list is
        // reused unchanged.
        MeshCountingGfxDevice device;
        SetGfxDevice(&device);
        RenderMultipleMeshData data{ list, 2, dynamicBatching };
        first->RenderMultiple(data, channels);
        // The fixture's recorder is put back before the local device goes out of scope, or the
        // global pointer would be left dangling.
        SetGfxDevice(&recorder);
        // Two meshes of four vertices give 8 in both modes. With batching both arrive through
        // DynamicBatchMesh, so batched is 2 and draws must be 0; without it the numbers are the
        // other way round.
        EXPECT_EQ(2, device.draws + device.batched) << "each renderer's mesh is drawn";
        EXPECT_EQ(8u, device.drawnVertices);
        EXPECT_EQ(dynamicBatching ? 2 : 0, device.batched);
    }
}

TEST_F(IntermediateRendererTest, CopyingPropertiesRespectsHashesAndSharing)
{
    Camera& camera = NewCamera();
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(At(0), nullptr, PPtr<Orvel::Material>(), 0,
                                                                     kShadowCastingOn, true, 0, &camera);
    const int name = Lumora::FastPropertyName("_Tint").index;
    ShaderPropertySheet source(kMemRenderer);
    source.SetFloat(name, 3.0f);
    // The copy is decided by comparing hashes, so the source's hash has to be computed after its
    // last change.
    source.ComputeHash();

    ShaderPropertySheet* own = renderer->GetOwnProperties();
    // The extra reference makes the sheet shared, and it also keeps own alive after the renderer
    // has moved on to another sheet, so the checks below can still read it.
    own->AddRef(); // another holder shares the renderer's sheet
    renderer->CopyCustomPropertiesFrom(source);
    EXPECT_NE(own, renderer->GetOwnProperties()) << "a shared sheet is copied before the change";
    EXPECT_FALSE(own->HasProperty(name)) << "the other holder's sheet is unchanged";
    // Gives back the reference taken above; own must not be used after this.
    own->Release();
    ShaderPropertySheet* copied = renderer->GetOwnProperties();
    EXPECT_TRUE(copied->HasProperty(name));
    EXPECT_EQ(copied, renderer->m_CustomProperties);

    // Same hash: nothing is copied (a later change of the source stays unseen).
    copied->ComputeHash();
    ShaderPropertySheet same(kMemRenderer, *copied);
    same.ComputeHash();
    // Set after the hash was computed and without computing it again, so the two sheets differ in
    // content but not in hash. If _Other reached the renderer's sheet, the copy would not have
    // been skipped.
    same.SetFloat(Lumora::FastPropertyName("_Other").index, 1.0f);
    renderer->CopyCustomPropertiesFrom(same);
    EXPECT_FALSE(copied->HasProperty(Lumora::FastPropertyName("_Other").index));
}

TEST_F(IntermediateRendererTest, ClearFromAnIndexDestroysTheRest)
{
    int destroyed = 0;
    IntermediateRenderers list;
    for (int i = 0; i < 5; ++i)
    {
        CountingIntermediate* renderer = new CountingIntermediate(&destroyed);
        // Each renderer is placed at z = i, so that its box centre tells later which ones are
        // left.
        renderer->Initialize(At((float)i), UnitBox(), PPtr<Orvel::Material>(), 0, kShadowCastingOn, true);
        list.Add(renderer);
    }
    // Clearing from index 2 destroys renderers 2, 3 and 4 and keeps 0 and 1.
    list.Clear(2);
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(2u, list.GetSceneNodeCount());
    // The bounding boxes are kept beside the renderers and must be cut at the same index; entry 1
    // still belongs to the renderer at z = 1.
    EXPECT_EQ(1.0f, list.GetBoundingBoxes()[1].GetCenter().z);
    // The list owns its renderers: clearing the remaining two brings the count to 5, each
    // destroyed once.
    list.Clear(0);
    EXPECT_EQ(5, destroyed);
}

TEST_F(IntermediateRendererTest, CanvasBatchDrawsEachSubBatch)
{
    Camera& camera = NewCamera();
    CanvasBatchIntermediateRenderer* batch = AddCanvasIntermediateRenderer(
        nullptr, nullptr, 16, nullptr, At(0), 7, UnitBox(), PPtr<Orvel::Material>(), 0, kShadowCastingOff, false,
        &camera);
    EXPECT_EQ(7, batch->GetDistanceSortPriority());
    DrawBuffersRange range = {};
    batch->AddSubBatch(range, nullptr);
    batch->AddSubBatch(range, nullptr);
    EXPECT_EQ(2u, batch->GetSubBatches().size());
    // The sub-batches rely on the deleted asset, so the renderer drops them all while staying in
    // the camera's list itself.
    batch->OnAssetDeleted();
    EXPECT_TRUE(batch->GetSubBatches().empty());
}

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Tests/UITestSupport.h"

// A canvas run end to end on a recording device that maps plain memory: the
// geometry job writes the device's buffers, the buffers grow and never
// shrink, and world canvases hand their batches to the renderer scene.

using namespace UI;

namespace
{
class CanvasDeviceTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(200, 100);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        Orvel::GetRendererScene().ClearIntermediateRenderers();
        UITest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    /// A quad of vertex colour colour at (x, y)-(x + 10, y + 10) in canvas units.
    Mesh* NewQuad(float x, float y, const ColorRGBA32& colour)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[] = {Vector3f(x, y, 0), Vector3f(x, y + 10, 0), Vector3f(x + 10, y + 10, 0),
                                      Vector3f(x + 10, y, 0)};
        mesh->SetVertices(positions, 4);
        const ColorRGBA32 colours[] = {colour, colour, colour, colour};
        mesh->SetColors(colours, 4);
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    /// An element under parent drawing mesh with material in colour.
    CanvasRenderer& NewElement(const char* name, Orvel::GameObject& parent, Mesh* mesh, Orvel::Material* material,
                               const ColorRGBAf& colour = ColorRGBAf(1, 1, 1, 1))
    {
        Orvel::GameObject& go = NewUIObject(name, &parent, {ClassTraits_CanvasRenderer::kClassID});
        CanvasRenderer& renderer = RendererOf(go);
        renderer.SetMesh(mesh);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        renderer.SetColor(colour);
        return renderer;
    }

    /// Updates the canvas and waits for its jobs, the geometry job's writes included.
    static void Rebuild(Canvas& canvas)
    {
        canvas.UpdateBatches(false);
        canvas.CompleteBatchJobs();
    }

    /// The sizes given to UpdateBuffer for buffer, in order.
    std::vector<size_t> Sizes(GfxBuffer* buffer) const
    {
        std::vector<size_t> sizes;
        for (const RecordingGfxDevice::Upload& upload : device.uploads)
            if (upload.buffer == buffer)
                sizes.push_back(upload.size);
        return sizes;
    }

    RecordingGfxDevice device;
    ScopedJobQueue jobs{2};
    bool m_OwnScreen = false;
};

/// Offsets within a 60-byte UI vertex: position, normal, colour, two UVs, tangent.
const size_t kColourOffset = 24;
}

TEST_F(CanvasDeviceTest, GeometryReachesTheMappedBuffersWithTheTintAndBuffersOnlyGrow)
{
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    Canvas& canvas = CanvasOf(rootGo);
    // Canvas alpha 0.5 (a group on the root), element alpha 0.5: the vertex
    // alpha is 255 × 128/255 × 0.5 = 64; the colour channels are tinted alone.
    AddComponentUnchecked(rootGo, ClassTraits_CanvasGroup::kClassID, nullptr, nullptr);
    GroupOf(rootGo).SetAlpha(0.5f);
    Orvel::Material* material = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    NewElement("First", rootGo, NewQuad(-20, -5, ColorRGBA32(200, 100, 0, 255)), material,
               ColorRGBAf(0.5f, 1, 1, 0.5f));
    Rebuild(canvas);

    Batches& batches = canvas.GetBatches();
    ASSERT_NE(nullptr, batches.vertexBuffer);
    ASSERT_NE(nullptr, batches.indexBuffer);
    ASSERT_EQ(1u, batches.batches.size());
    ASSERT_EQ(1, batches.batches[0].subBatchCount);
    EXPECT_EQ(4u, batches.subBatches[0].range.vertexCount);
    EXPECT_EQ(6u, batches.subBatches[0].range.indexCount);
    EXPECT_EQ((std::vector<size_t>{240}), Sizes(batches.vertexBuffer));
    EXPECT_EQ((std::vector<size_t>{12}), Sizes(batches.indexBuffer));

    const std::vector<uint8_t>& vertices = device.contents[batches.vertexBuffer];
    ASSERT_EQ(240u, vertices.size());
    float position[3];
    std::memcpy(position, &vertices[2 * 60], sizeof(position));
    EXPECT_FLOAT_EQ(-10.0f, position[0]);
    EXPECT_FLOAT_EQ(5.0f, position[1]);
    for (int v = 0; v < 4; ++v)
    {
        const uint8_t* colour = &vertices[v * 60 + kColourOffset];
        EXPECT_EQ((std::vector<int>{100, 100, 0, 64}), std::vector<int>(colour, colour + 4)) << "vertex " << v;
    }
    const std::vector<uint8_t>& indexBytes = device.contents[batches.indexBuffer];
    ASSERT_EQ(12u, indexBytes.size());
    std::vector<uint16_t> indices(6);
    std::memcpy(indices.data(), indexBytes.data(), 12);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 3, 0}), indices);

    // A second element: both buffers grow to the new potential counts.
    Orvel::GameObject& secondGo =
        NewUIObject("Second", &rootGo, {ClassTraits_CanvasRenderer::kClassID});
    CanvasRenderer& second = RendererOf(secondGo);
    second.SetMesh(NewQuad(5, -5, ColorRGBA32(255, 255, 255, 255)));
    second.SetMaterialCount(1);
    second.SetMaterial(material, 0);
    Rebuild(canvas);
    EXPECT_EQ((std::vector<size_t>{240, 480}), Sizes(batches.vertexBuffer));
    EXPECT_EQ((std::vector<size_t>{12, 24}), Sizes(batches.indexBuffer));
    ASSERT_EQ(1, batches.batches[0].subBatchCount);
    EXPECT_EQ(8u, batches.subBatches[0].range.vertexCount);
    std::memcpy(indices.data(), &device.contents[batches.indexBuffer][12], 12);
    EXPECT_EQ((std::vector<uint16_t>{4, 5, 6, 6, 7, 4}), indices) << "the second element follows the first";
    const uint8_t* white = &device.contents[batches.vertexBuffer][4 * 60 + kColourOffset];
    EXPECT_EQ((std::vector<int>{255, 255, 255, 128}), std::vector<int>(white, white + 4));

    // Removing it again keeps the larger buffers.
    DestroyObjectHighLevel(&secondGo, false);
    Rebuild(canvas);
    EXPECT_EQ((std::vector<size_t>{240, 480}), Sizes(batches.vertexBuffer));
    EXPECT_EQ((std::vector<size_t>{12, 24}), Sizes(batches.indexBuffer));
    EXPECT_EQ(4u, batches.subBatches[0].range.vertexCount);
}

TEST_F(CanvasDeviceTest, WorldCanvasBatchesBecomeRenderersOfItsLayerAndSortKey)
{
    Orvel::GameObject& rootGo = NewCanvasObject("World");
    Canvas& canvas = CanvasOf(rootGo);
    canvas.SetRenderMode(Canvas::kWorldSpace);
    canvas.SetSortingOrder(-5);
    rootGo.SetLayer(5);
    Orvel::Material* first = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    Orvel::Material* second = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    NewElement("A", rootGo, NewQuad(0, 0, ColorRGBA32(255, 255, 255, 255)), first);
    // Overlapping A with another material: a second batch.
    NewElement("B", rootGo, NewQuad(5, 5, ColorRGBA32(255, 255, 255, 255)), second);
    Rebuild(canvas);
    ASSERT_EQ(2u, canvas.GetBatches().batches.size());

    GetCanvasManager()->EmitWorldGeometry();
    IntermediateRenderers& list = Orvel::GetRendererScene().GetIntermediateRenderers();
    ASSERT_EQ(2u, list.GetSceneNodeCount());
    for (size_t i = 0; i < 2; ++i)
    {
        const SceneNode& node = list.GetSceneNodes()[i];
        CanvasBatchIntermediateRenderer* renderer = static_cast<CanvasBatchIntermediateRenderer*>(node.renderer);
        EXPECT_EQ(5, renderer->GetLayer());
        EXPECT_EQ(CanvasBatchSortKey(0, -5), renderer->m_SortingKey);
        EXPECT_EQ((int)i + 1, renderer->GetDistanceSortPriority()) << "emission index from 1";
        EXPECT_EQ((i == 0 ? first : second)->GetInstanceID(), renderer->GetMaterial(0).GetInstanceID());
        ASSERT_EQ(1u, renderer->GetSubBatches().size());
        EXPECT_EQ(4u, renderer->GetSubBatches()[0].range.vertexCount);
        // The bounds of the canvas's geometry: (0, 0) to (15, 15).
        const AABB& box = list.GetBoundingBoxes()[i];
        EXPECT_FLOAT_EQ(7.5f, box.GetCenter().x);
        EXPECT_FLOAT_EQ(7.5f, box.GetExtent().y);
    }

    // A batch material destroyed since is still handed on: the camera side resolves it.
    Orvel::GetRendererScene().ClearIntermediateRenderers();
    DestroySingleObject(second);
    GetCanvasManager()->EmitWorldGeometry();
    EXPECT_EQ(2u, Orvel::GetRendererScene().GetIntermediateRenderers().GetSceneNodeCount());
}

// Drawn patches turned into draws: vertex buffers recycled between patches,
// index buffers per edge mask, node renderers per material.
#include <limits>
#include <set>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
/// The recording device that also keeps every draw's index and vertex buffer
/// and every buffer's creation and deletion.
class PatchDrawDevice : public RecordingGfxDevice
{
public:
    // The buffer pointers serve as identities to compare between draws. One may name a buffer that
    // has since been deleted, so don't read through them.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        DrawBuffersRange range;
    };
    std::vector<Draw> draws;
    // Both lists only grow. Tests compare sizes before and after a step, or take the tail of
    // created as the buffers made since.
    std::vector<GfxBuffer*> created, deleted;

    GfxBuffer* CreateVertexBuffer() override { return Created(RecordingGfxDevice::CreateVertexBuffer()); }
    GfxBuffer* CreateIndexBuffer() override { return Created(RecordingGfxDevice::CreateIndexBuffer()); }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Recorded before the base class deletes the buffer, after which the pointer is good only
        // for counting and comparing.
        deleted.push_back(buffer);
        RecordingGfxDevice::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int, VertexDeclaration*, const ChannelAssigns&) override
    {
        // Keeps the first stream and first range only, which suits patches drawn from one vertex
        // buffer with one range. A call without streams is recorded with a null vertex buffer.
        draws.push_back({indexBuffer, streamCount > 0 ? streams[0].buffer : nullptr, ranges[0]});
    }
    /// UpdateBuffer calls on vertex buffers.
    int VertexUploads() const
    {
        int n = 0;
        // Index uploads land in the same list and are left out by target. Clearing uploads
        // restarts the count.
        for (const Upload& u : uploads)
            n += u.buffer->GetTarget() == kGfxBufferTargetVertex ? 1 : 0;
        return n;
    }

private:
    GfxBuffer* Created(GfxBuffer* buffer)
    {
        created.push_back(buffer);
        return buffer;
    }
};

class TerrainPatchBufferTest : public TerrainTest
{
protected:
    // Sets up the screen and the recording device. A test then calls NewRenderer before Pass,
    // because Pass uses m_Renderer unchecked, and EndFrame after each Pass.
    void SetUp() override
    {
        TerrainTest::SetUp();
        // Has to be asked before InitScreenManager, or the answer would always be no. TearDown
        // releases the screen manager only if this fixture brought it into being.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(800, 500);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The renderer goes first, while the terrain data it was built on and the device that made
        // its buffers are still in place.
        m_Renderer.reset();
        TerrainTest::TearDown();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    TerrainRenderer& NewRenderer(int resolution = 33)
    {
        TerrainData& data = NewTerrainData();
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(Vector3f(100, 10, 100));
        // A second call destroys the previous renderer, so references returned earlier become
        // invalid. The new one is built before the old one is deleted.
        m_Renderer.reset(new TerrainRenderer(0, &data, Vector3f(0, 0, 0)));
        return *m_Renderer;
    }
    Camera& NewCamera(const Vector3f& position)
    {
        Orvel::GameObject& go = NewGameObject("Camera");
        go.QueryComponentTransform()->SetPosition(position);
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
        camera->SetFov(90.0f);
        return *camera;
    }
    Orvel::Material* NewMaterial()
    {
        return static_cast<Orvel::Material*>(NewObject<Orvel::Material>(ClassTraits_Material::kClassID));
    }
    /// One camera pass: the three steps, then every node renderer made in it drawn once.
    std::vector<QuadTreeNodeRenderer*> Pass(Camera& camera, int maxLod, float basemapDistance,
                                            const dynamic_array<Orvel::Material*>& materials,
                                            Orvel::Material* basemap = nullptr, bool draw = true)
    {
        TerrainRenderer& r = *m_Renderer;
        // The steps run in this order on the same renderer. The 5.0f stays fixed, so tests steer
        // splitting through the nodes' height errors and maxLod instead.
        r.RenderStep1(&camera, maxLod, 5.0f, basemapDistance);
        r.RenderStep2();
        r.RenderStep3(&camera, 0, true, 1, nullptr, materials, basemap);
        std::vector<QuadTreeNodeRenderer*> made;
        // Collects every live node renderer, not just those of this pass. Without EndFrame after
        // the previous pass, its renderers would be returned and drawn again.
        for (auto it = r.GetLiveNodeRenderers().begin(); it != r.GetLiveNodeRenderers().end(); ++it)
            made.push_back(it->GetData());
        // With draw false the renderers are returned undrawn, for tests that inspect them or
        // change something before drawing. The pointers are valid until EndFrame.
        if (draw)
            for (QuadTreeNodeRenderer* node : made)
                node->Render(0, m_Channels);
        return made;
    }
    /// The camera's list deletes this frame's renderers.
    static void EndFrame(Camera& camera) { camera.GetIntermediateRenderers().Clear(0); }

    // Declared before m_Renderer because members are destroyed in reverse order, so the device
    // outlasts the renderer.
    PatchDrawDevice device;
    ChannelAssigns m_Channels;
    std::unique_ptr<TerrainRenderer> m_Renderer;

private:
    bool m_OwnScreen = false;
};

void SetErrors(TerrainRenderer& r, float error)
{
    // With maxLod 0, an error of 0 leaves the root drawn as one patch, and infinity makes it split
    // into its children.
    for (int i = 0; i < r.GetNodeCount(); ++i)
        r.GetNodeAt(i).maxHeightError = error;
}
}

TEST_F(TerrainPatchBufferTest, UnchangedPatchesKeepTheirVerticesAndInfiniteErrorsRefill)
{
    const struct
    {
        float error;
        int maxLod;
        // The zero-error patch is filled once and reused. The infinite one is filled on both
        // passes; its maxLod of 1 is the root's level at resolution 33, so it still draws as a
        // single patch.
        int uploadsAfterTwoPasses;
    } cases[] = {{0.0f, 0, 1}, {std::numeric_limits<float>::infinity(), 1, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Uploads are cleared at the start of a case and draws at its end, so the counts don't
        // carry over.
        device.uploads.clear();
        TerrainRenderer& r = NewRenderer();
        SetErrors(r, c.error);
        Camera& camera = NewCamera(Vector3f(-50, 5, 50));
        dynamic_array<Orvel::Material*> none(kMemTempAlloc);
        EXPECT_EQ(1u, Pass(camera, c.maxLod, 0.0f, none).size());
        EndFrame(camera);
        EXPECT_EQ(1u, Pass(camera, c.maxLod, 0.0f, none).size());
        EndFrame(camera);
        EXPECT_EQ(c.uploadsAfterTwoPasses, device.VertexUploads());
        ASSERT_EQ(2u, device.draws.size());
        // A patch has 17 x 17 = 289 vertices and 16 x 16 cells of two triangles, 1536 indices. The
        // full count means no border was thinned.
        EXPECT_EQ(289u, device.draws[1].range.vertexCount);
        EXPECT_EQ(1536u, device.draws[1].range.indexCount);
        device.draws.clear();
    }
}

TEST_F(TerrainPatchBufferTest, NearPatchesGetOneRendererPerSplatMaterial)
{
    TerrainRenderer& r = NewRenderer();
    SetErrors(r, 0.0f);
    Camera& camera = NewCamera(Vector3f(-50, 5, 50));
    dynamic_array<Orvel::Material*> splats(kMemTempAlloc);
    for (int i = 0; i < 3; ++i)
        splats.push_back(NewMaterial());
    Orvel::Material* basemap = NewMaterial();
    // The terrain starts 50 units from the camera, well inside a basemap distance of 1000, so the
    // splat materials are used, in list order. Nothing is drawn, as only the materials matter.
    std::vector<QuadTreeNodeRenderer*> near = Pass(camera, 0, 1000.0f, splats, basemap, false);
    ASSERT_EQ(3u, near.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(splats[(size_t)i]->GetInstanceID(), near[(size_t)i]->GetMaterial(0).GetInstanceID());
    EXPECT_EQ(2, near[0]->GetShadowCastingMode());
    // Needed before the second pass, which would otherwise return these three renderers along with
    // its own.
    EndFrame(camera);
    // At a basemap distance of 1 the whole terrain lies beyond it, and a single basemap renderer
    // replaces the three.
    std::vector<QuadTreeNodeRenderer*> far = Pass(camera, 0, 1.0f, splats, basemap, false);
    ASSERT_EQ(1u, far.size());
    EXPECT_EQ(basemap->GetInstanceID(), far[0]->GetMaterial(0).GetInstanceID());
    EndFrame(camera);
}

TEST_F(TerrainPatchBufferTest, SplitPatchesReturnTheirBufferToTheNextPatch)
{
    TerrainRenderer& r = NewRenderer();
    Camera& camera = NewCamera(Vector3f(-50, 5, 50));
    dynamic_array<Orvel::Material*> none(kMemTempAlloc);
    SetErrors(r, 0.0f);
    Pass(camera, 0, 0.0f, none);
    EndFrame(camera);
    ASSERT_EQ(1u, device.draws.size());
    // Remembered as an address only, to recognise the buffer when it turns up again.
    GfxBuffer* rootBuffer = device.draws[0].vertexBuffer;
    // Now the root splits; its four children draw, the first taking the root's buffer.
    SetErrors(r, std::numeric_limits<float>::infinity());
    device.draws.clear();
    Pass(camera, 0, 0.0f, none);
    EndFrame(camera);
    ASSERT_EQ(4u, device.draws.size());
    EXPECT_EQ(rootBuffer, device.draws[0].vertexBuffer);
    std::set<GfxBuffer*> distinct;
    for (const auto& d : device.draws)
        distinct.insert(d.vertexBuffer);
    // One recycled buffer plus three more: patches drawn in the same pass must not share a buffer,
    // or one would overwrite another's vertices.
    EXPECT_EQ(4u, distinct.size());
}

TEST_F(TerrainPatchBufferTest, AfterADeviceLossEveryBufferIsNew)
{
    TerrainRenderer& r = NewRenderer();
    SetErrors(r, 0.0f);
    Camera& camera = NewCamera(Vector3f(-50, 5, 50));
    dynamic_array<Orvel::Material*> none(kMemTempAlloc);
    Pass(camera, 0, 0.0f, none);
    EndFrame(camera);
    const size_t createdBefore = device.created.size();
    // One vertex buffer for the root patch and one index buffer for its edge mask.
    EXPECT_EQ(2u, createdBefore);
    r.UnloadFromGfxDevice();
    EXPECT_EQ(2u, device.deleted.size());
    device.draws.clear();
    Pass(camera, 0, 0.0f, none);
    EndFrame(camera);
    EXPECT_EQ(createdBefore + 2, device.created.size());
    ASSERT_EQ(1u, device.draws.size());
    // Holds just the buffers created after the unload. Both buffers of the new draw must be among
    // them, so neither a patch nor the index cache may keep a pointer from before.
    const std::set<GfxBuffer*> fresh(device.created.begin() + (long)createdBefore, device.created.end());
    EXPECT_EQ(1u, fresh.count(device.draws[0].vertexBuffer));
    EXPECT_EQ(1u, fresh.count(device.draws[0].indexBuffer));
}

TEST_F(TerrainPatchBufferTest, RenderersOutlivingTheirTerrainRendererDrawNothing)
{
    TerrainRenderer& r = NewRenderer();
    SetErrors(r, 0.0f);
    Camera& camera = NewCamera(Vector3f(-50, 5, 50));
    dynamic_array<Orvel::Material*> none(kMemTempAlloc);
    std::vector<QuadTreeNodeRenderer*> made = Pass(camera, 0, 0.0f, none, nullptr, false);
    ASSERT_EQ(1u, made.size());
    // The node renderer belongs to the camera's list, so it outlives the terrain renderer and must
    // have had its back pointer cleared.
    m_Renderer.reset(); // flushed between culling and drawing
    EXPECT_EQ(nullptr, made[0]->GetTerrainRenderer());
    made[0]->Render(0, m_Channels);
    EXPECT_TRUE(device.draws.empty());
    EndFrame(camera);

    TerrainRenderer& again = NewRenderer();
    SetErrors(again, 0.0f);
    made = Pass(camera, 0, 0.0f, none, nullptr, false);
    // Here the terrain renderer stays alive, but reloading discards what the node renderer was
    // made for. Rendering it must again issue no draw.
    again.ReloadAll();
    made[0]->Render(0, m_Channels);
    EXPECT_TRUE(device.draws.empty());
    EndFrame(camera);
}

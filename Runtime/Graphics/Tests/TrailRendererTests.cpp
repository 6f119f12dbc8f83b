// The trail renderer: recording and expiring points in its ring, the bounds
// it grows, autodestruction, the stored fields and its geometry jobs (points
// newest first, the gradient's colours).

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Lays the batches out and runs the jobs at once.
class TrailJobDevice : public RecordingGfxDevice
{
public:
    // One entry per scheduled batch, copied from the instructions. The tests read only the counts,
    // since the job data that the copies point to need not outlive the call.
    std::vector<std::vector<GeometryJobInstruction> > batches;
    std::vector<std::vector<LineVertex> > vertices;

    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* in,
                                                uint32_t count, GfxPrimitiveType, DynamicVBOChunkHandle* outHandle) override
    {
        batches.emplace_back(in, in + count);
        uint32_t total = 0;
        for (uint32_t i = 0; i < count; ++i)
            total += in[i].vertexCount;
        // One buffer for the whole batch, sized before a pointer into it is handed out. When the
        // outer vector grows later, the inner ones are moved and their elements stay where they
        // are.
        vertices.emplace_back(total);
        uint32_t at = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            // The ranges follow each other without gaps: two jobs of 6 vertices get 0 to 5 and 6
            // to 11.
            in[i].data->vertexData = vertices.back().data() + at;
            in[i].data->vertexCount = in[i].vertexCount;
            at += in[i].vertexCount;
        }
        *outHandle = GetDynamicVBO().AllocateHandle();
        // Starts after every job has its range and ends before the call returns, so a test can
        // read the vertices right after Build.
        for (uint32_t i = 0; i < count; ++i)
            function(in[i].data);
    }
};

// Takes the place of a Camera, of which these tests need just an id. It is no real Camera, so code
// that reads it as one would read foreign memory.
struct FakeTrailCamera
{
    int id;
};

class TrailRendererTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        m_SavedHooks = gLineCameraHooks;
        gLineCameraHooks.worldToCamera = [](const Camera&) {
            Matrix4x4f m = Matrix4x4f::identity;
            // Shifts the view along z, so that objects at the world origin do not coincide with
            // the camera.
            m.Get(2, 3) = 10.0f;
            return m;
        };
        // Undoes the cast made in Build, so a test chooses the camera identity by a plain number.
        gLineCameraHooks.instanceID = [](const Camera& c) { return reinterpret_cast<const FakeTrailCamera&>(c).id; };
        m_WasPlaying = gIsWorldPlaying;
    }
    void TearDown() override
    {
        gIsWorldPlaying = m_WasPlaying;
        // Ids instead of pointers, so an object that is already gone is skipped. The objects go
        // first, while the test's hooks and device are still in place.
        for (int id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        gLineCameraHooks = m_SavedHooks;
        ObjectModelTest::TearDown();
        // Vertex formats are released before the device is unset.
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    TrailRenderer& NewTrail()
    {
        Orvel::GameObject& go = CreateGameObject("Trail", "Transform", "TrailRenderer", nullptr);
        // Recorded so that TearDown destroys the object even if the test stops early.
        m_Objects.push_back(go.GetInstanceID());
        return *go.QueryComponent<TrailRenderer>();
    }
    static void MoveTo(TrailRenderer& trail, const Vector3f& position)
    {
        trail.GetGameObject().QueryComponent<Transform>()->SetPosition(position);
    }
    // Calls the culling callback directly with a hand-made list, so no scene culling is needed.
    // The order of trails is the order in which the renderers are passed.
    void Build(std::vector<TrailRenderer*> trails, int cameraID)
    {
        FakeTrailCamera camera = { cameraID };
        std::vector<BaseRenderer*> renderers(trails.begin(), trails.end());
        TrailRenderer::RendererCullingOutputReady(renderers.data(), renderers.size(),
                                                  reinterpret_cast<const Camera*>(&camera));
    }

    TrailJobDevice m_Device;
    LineCameraHooks m_SavedHooks;
    std::vector<int> m_Objects;
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(TrailRendererTest, StillObjectGetsOnePointAndMovesRecordBeyondTheMinimumDistance)
{
    TrailRenderer& still = NewTrail();
    for (int frame = 0; frame < 4; ++frame)
        still.UpdateRenderer();
    EXPECT_EQ(1, still.GetPointCount()) << "the point the reset asked for, none after";
    Build({ &still }, 1);
    EXPECT_TRUE(m_Device.batches.empty()) << "one point is never drawn";

    TrailRenderer& mover = NewTrail();
    mover.UpdateRenderer();
    std::vector<int> counts;
    for (int frame = 1; frame <= 6; ++frame)
    {
        // Distance counts from the last recorded point, not from the last frame: 0.04 and 0.08
        // record nothing, 0.12 does, and the next point comes at 0.24.
        MoveTo(mover, Vector3f(0.04f * frame, 0, 0));
        mover.UpdateRenderer();
        counts.push_back(mover.GetPointCount());
    }
    EXPECT_EQ((std::vector<int>{ 1, 1, 2, 2, 2, 3 }), counts) << "0.12 > 0.1: every third frame";
    EXPECT_TRUE(mover.HasTrail());
}

TEST_F(TrailRendererTest, RingGrowsOneSlotAtATimeKeepingTheOrder)
{
    TrailRenderer& trail = NewTrail();
    // With no minimum distance each move records a point, and the huge m_Time keeps points from
    // expiring, so the ring must grow with every update.
    trail.m_MinVertexDistance = 0.0f;
    trail.m_Time = 1e9f;
    for (int i = 0; i < 300; ++i)
    {
        MoveTo(trail, Vector3f((float)i + 1.0f, 0, 0));
        trail.UpdateRenderer();
        ASSERT_EQ((size_t)(i + 1), trail.GetRingSize());
    }
    ASSERT_EQ(300, trail.GetPointCount());
    // Index 0 is the last position, x = 300, and index 299 the first, x = 1.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ((float)(300 - i), trail.GetPointFromNewest(i).position.x) << i;
    const MinMaxAABB& bounds = trail.GetTrailBounds();
    // The points all lie at y = 0, so the lower edge is at -0.5.
    EXPECT_EQ(0.0f, bounds.m_Min.y + 0.5f) << "grown by half the larger width";
    trail.Clear();
    EXPECT_EQ(0u, trail.GetRingSize());
    // The newest point at x = 300 plus the same 0.5.
    EXPECT_EQ(300.5f, trail.GetTrailBounds().m_Max.x) << "Clear keeps the bounds";
    MoveTo(trail, Vector3f(-5, 0, 0));
    trail.UpdateRenderer();
    EXPECT_EQ(1, trail.GetPointCount()) << "movement after Clear starts a new trail";
}

TEST_F(TrailRendererTest, BatchDrawsPointsNewestFirstWithTheGradient)
{
    TrailRenderer& a = NewTrail();
    TrailRenderer& single = NewTrail();
    TrailRenderer& b = NewTrail();
    // The points at x = 0, 1 and 5 are 1 and 4 apart, so that spacing by index and spacing by
    // length give different results.
    for (TrailRenderer* trail : { &a, &b })
    {
        trail->UpdateRenderer();
        MoveTo(*trail, Vector3f(1, 0, 0));
        trail->UpdateRenderer();
        MoveTo(*trail, Vector3f(5, 0, 0));
        trail->UpdateRenderer();
    }
    single.UpdateRenderer();
    Build({ &a, &single, &b }, 7);
    ASSERT_EQ(1u, m_Device.batches.size());
    ASSERT_EQ(2u, m_Device.batches[0].size()) << "the middle trail has one point";
    const std::vector<LineVertex>& v = m_Device.vertices[0];
    // Two trails of three points with two vertices each. The mean of a vertex pair is the point
    // itself, whatever the width.
    ASSERT_EQ(12u, v.size());
    EXPECT_FLOAT_EQ(5.0f, 0.5f * (v[0].position.x + v[1].position.x)) << "point 0 is the newest";
    EXPECT_FLOAT_EQ(1.0f, 0.5f * (v[2].position.x + v[3].position.x)) << "the middle at t = 0.5 by index";
    // Point 1 of 0 to 2 gives 1 / 2; by length from the newest end it would be 4 / 5.
    EXPECT_EQ(0.5f, v[2].u);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).GetUInt32(), v[0].color) << "key 0 at the object";
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0).GetUInt32(), v[4].color) << "key 4 at the end";
    // The id and the frame are the same as before, so no batch is added although the list is
    // shorter.
    Build({ &a, &b }, 7);
    EXPECT_EQ(1u, m_Device.batches.size()) << "built once per camera and frame";
}

TEST_F(TrailRendererTest, ReadingClearsTheTrailFlagWithoutAutodestruct)
{
    TrailRenderer& trail = NewTrail();
    trail.m_Autodestruct = true;
    trail.UpdateRenderer();
    MoveTo(trail, Vector3f(1, 0, 0));
    trail.UpdateRenderer();
    ASSERT_TRUE(trail.HasTrail());

    // The stored form keeps the flag with autodestruct and clears it without.
    dynamic_array<uint8_t> bytes = WriteStreamed(trail);
    ReadStreamed(bytes, trail);
    EXPECT_TRUE(trail.HasTrail());
    EXPECT_TRUE(trail.m_Autodestruct);
    trail.m_Autodestruct = false;
    bytes = WriteStreamed(trail);
    // The flag is still true before this read, so the false below comes from reading.
    ReadStreamed(bytes, trail);
    EXPECT_FALSE(trail.HasTrail());
}

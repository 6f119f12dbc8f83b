// The camera-facing ribbon (widths, colours, facing, the vertex layout) and
// the line renderer: its points, bounds and per-camera geometry jobs into the
// device's dynamic buffer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Serves both as the start of an empty bounds box and as non-finite input for the builder.
const float kInf = std::numeric_limits<float>::infinity();

// Output of one Build3DLine call. vertices carries a guard vertex at each end, so ribbon vertex k
// sits at index k + 1. box holds the minimum x, y, z and then the maximum x, y, z.
struct BuiltLine
{
    std::vector<LineVertex> vertices;
    float box[6];
};

// Takes the parameters by value, because the output pointers set here point into the local result
// and must not remain in the caller's copy.
BuiltLine BuildLine(LineParameters parameters, const std::vector<Vector3f>& points, bool bgra = false)
{
    BuiltLine built;
    // One spare vertex on each side to see that nothing is written outside.
    built.vertices.assign(2 * points.size() + 2, LineVertex{ Vector3f(-7, -7, -7), 0xDEADBEEFu, -7, -7 });
    // The box starts inverted, so the first point folded in by minimum and maximum replaces both
    // ends. Starting from zeros would leave the origin inside the bounds of any line.
    const float empty[6] = { kInf, kInf, kInf, -kInf, -kInf, -kInf };
    for (int i = 0; i < 6; ++i)
        built.box[i] = empty[i];
    // Skips the leading guard. For n points the builder then owns indices 1 to 2n, and index 2n +
    // 1 is the trailing guard.
    parameters.outVertices = built.vertices.data() + 1;
    parameters.outAABB = built.box;
    Build3DLine(&parameters, points.data(), (int)points.size(), bgra);
    return built;
}

/// Looking along +z from (0, 0, -5): world to camera is a move by +5 in z.
Matrix4x4f LookAlongZFromMinusFive()
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Row 2, column 3 is the z translation, so a world point at z = 0 comes out at z = 5 in camera
    // space.
    m.Get(2, 3) = 5.0f;
    return m;
}

// Half the distance between the two vertices of a point, which lie at 1 + 2 * point and 2 + 2 *
// point because of the leading guard. The distance is taken in x and y alone, so an offset in
// depth would not show up here.
float HalfWidth(const BuiltLine& built, size_t point)
{
    const LineVertex& a = built.vertices[1 + 2 * point];
    const LineVertex& b = built.vertices[2 + 2 * point];
    const float dx = b.position.x - a.position.x, dy = b.position.y - a.position.y;
    return 0.5f * std::sqrt(dx * dx + dy * dy);
}
} // namespace

TEST(LineBuilder, FacingWidthsAndLayout)
{
    LineParameters p;
    p.cameraMatrix = LookAlongZFromMinusFive();
    p.m_StartColor = p.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    // Both points lie on the view axis. The ribbon is widened at right angles to the segment as
    // the camera sees it, and here no such direction exists, so each pair collapses onto its
    // point.
    BuiltLine along = BuildLine(p, { Vector3f(0, 0, 0), Vector3f(0, 0, 1) });
    EXPECT_EQ(0.0f, HalfWidth(along, 0)) << "a segment along the view has no sideways part";
    EXPECT_EQ(0.0f, HalfWidth(along, 1));

    p.startWidth = 2.0f;
    p.endWidth = 4.0f;
    std::vector<Vector3f> across;
    for (int i = 0; i < 5; ++i)
        across.push_back(Vector3f((float)i, 1.0f, 0.0f));
    BuiltLine wide = BuildLine(p, across);
    // The full width runs from 2 to 4 over t = i / 4. Point 1 has 2 + 0.25 * 2 = 2.5, which is
    // 1.25 to each side.
    const float expected[5] = { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(expected[i], HalfWidth(wide, i)) << i;
    // Layout: (v - o) with uv (t, 1), then (v + o) with uv (t, 0), in camera space.
    EXPECT_FLOAT_EQ(5.0f, wide.vertices[1].position.z);
    // Index 5 is the first vertex of point 2 (1 + 2 * 2), where t = 2 / 4. Index 6 is the other
    // vertex of the same pair.
    EXPECT_EQ(0.5f, wide.vertices[5].u);
    EXPECT_EQ(1.0f, wide.vertices[5].v);
    EXPECT_EQ(0.0f, wide.vertices[6].v);
    EXPECT_EQ(0xDEADBEEFu, wide.vertices.front().color) << "nothing before the destination";
    EXPECT_EQ(0xDEADBEEFu, wide.vertices.back().color) << "exactly 2n vertices";
    // Bounds from the untransformed points.
    EXPECT_EQ(0.0f, wide.box[0]);
    // The maximum y stays at 1, the height of the points, although the ribbon spreads to both
    // sides of them. Whoever uses this box for culling has to account for the width separately.
    EXPECT_EQ(4.0f, wide.box[3]);
    EXPECT_EQ(1.0f, wide.box[4]);

    // The first segment has no length and hence no direction to widen across. The builder has to
    // give a zero offset there instead of dividing by the length.
    BuiltLine repeated = BuildLine(p, { Vector3f(1, 1, 0), Vector3f(1, 1, 0), Vector3f(3, 1, 0) });
    EXPECT_EQ(0.0f, HalfWidth(repeated, 0)) << "duplicate points: zero width at the first";
}

TEST(LineBuilder, ColoursFloatRampGradientAndPacking)
{
    LineParameters p;
    p.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    p.m_EndColor = ColorRGBA32(0, 0, 0, 255);
    std::vector<Vector3f> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Vector3f((float)i, 0, 10));
    BuiltLine ramp = BuildLine(p, five);
    // Index 3 belongs to point 1 at t = 0.25, where 255 * 0.75 = 191.25 gives 191. Index 7 belongs
    // to point 3, where 63.75 gives 64, so the ramp rounds to nearest and does not truncate.
    EXPECT_EQ(ColorRGBA32(191, 191, 191, 255).GetUInt32(), ramp.vertices[3].color);
    EXPECT_EQ(ColorRGBA32(64, 64, 64, 255).GetUInt32(), ramp.vertices[7].color);

    p.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    p.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    const std::vector<Vector3f> three = { Vector3f(0, 0, 10), Vector3f(1, 0, 10), Vector3f(2, 0, 10) };
    BuiltLine middle = BuildLine(p, three);
    // The midpoint of 255 and 0 is 127.5, which rounds up to 128 in both the falling red and the
    // rising blue.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 255).GetUInt32(), middle.vertices[3].color);
    BuiltLine swapped = BuildLine(p, three, true);
    EXPECT_EQ(0xFFFF0000u, swapped.vertices[1].color) << "BGRA: red lands in the third byte";
    // The last of the three points is pure blue, which takes the lowest byte once red and blue are
    // exchanged.
    EXPECT_EQ(0xFF0000FFu, swapped.vertices[5].color);

    GradientDeprecated<5> keys;
    keys.m_Color[0] = ColorRGBA32(255, 0, 0, 255);
    keys.m_Color[1] = ColorRGBA32(0, 255, 0, 255);
    keys.m_Color[2] = ColorRGBA32(0, 0, 255, 255);
    keys.m_Color[3] = ColorRGBA32(255, 255, 0, 255);
    keys.m_Color[4] = ColorRGBA32(0, 0, 0, 255);
    // Five keys lie a quarter apart, so t = 1/3 is a third of the way from key 1 (green) to key 2
    // (blue). An exact blend would give 170 and 85; the integer arithmetic drops the fraction and
    // leaves blue at 84.
    EXPECT_EQ(ColorRGBA32(0, 170, 84, 255), EvaluateLineGradient(keys, 1.0f / 3.0f)) << "integer blend";
    EXPECT_EQ(keys.m_Color[0], EvaluateLineGradient(keys, 0.0f));
    // The end of the range must give the last key itself, without reaching for a sixth key to
    // blend with.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), EvaluateLineGradient(keys, 1.0f));
    // A NaN position falls back to the first key, so it never becomes a key index.
    EXPECT_EQ(keys.m_Color[0], EvaluateLineGradient(keys, std::numeric_limits<float>::quiet_NaN()));

    struct Channel
    {
        float in;
        uint8_t out;
    };
    // Values are clamped to 0..1 before scaling, so -1 gives 0 and 2 gives 255 with no
    // wrap-around. 0.5 * 255 = 127.5 rounds up to 128.
    for (const Channel& c : { Channel{ -1.0f, 0 }, Channel{ 0.5f, 128 }, Channel{ 2.0f, 255 }, Channel{ 1.0f, 255 } })
        EXPECT_EQ(c.out, LineColorChannelToByte(c.in)) << c.in;
}

// The positions and colours computed from such input are left open. What counts is that bad
// numbers cannot change how many vertices are written, since the destination is sized from the
// point count alone.
TEST(LineBuilder, NonFiniteInputWritesExactlyTwoVerticesPerPoint)
{
    LineParameters p;
    p.startWidth = std::numeric_limits<float>::quiet_NaN();
    p.endWidth = kInf;
    const std::vector<Vector3f> points = { Vector3f(kInf, 0, 0), Vector3f(std::nanf(""), 1, 2), Vector3f(0, 0, 0) };
    BuiltLine built = BuildLine(p, points);
    EXPECT_EQ(0xDEADBEEFu, built.vertices.front().color);
    EXPECT_EQ(0xDEADBEEFu, built.vertices.back().color);
    // Index 6 is the second vertex of the third and last point, so the builder went on to the end
    // and did not stop at the first bad point.
    EXPECT_NE(0xDEADBEEFu, built.vertices[6].color);
}

namespace
{
// A device that lays the dynamic geometry batches out here and runs the jobs,
// or hands them no destination when asked to.
class LineJobDevice : public RecordingGfxDevice
{
public:
    // One schedule call: a copy of its instructions, and one byte buffer in which their outputs
    // lie end to end in instruction order.
    struct Batch
    {
        GfxPrimitiveType primitive;
        std::vector<GeometryJobInstruction> instructions;
        std::vector<uint8_t> vertices;
    };
    std::vector<Batch> batches;
    bool noDestination = false;
    // Counts returned fences, so a test can tell one fence per batch from one per line.
    int fencesPut = 0;

    // Runs the jobs on the calling thread before returning, so the vertex bytes can be inspected
    // straight after a build. The buffer gets its full size before any pointer into it is handed
    // out, because a later resize would leave the jobs writing to freed memory.
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* in,
                                                uint32_t count, GfxPrimitiveType primitive,
                                                DynamicVBOChunkHandle* outHandle) override
    {
        batches.push_back(Batch());
        Batch& batch = batches.back();
        batch.primitive = primitive;
        batch.instructions.assign(in, in + count);
        size_t bytes = 0;
        for (uint32_t i = 0; i < count; ++i)
            bytes += (size_t)in[i].vertexStride * in[i].vertexCount;
        // The fill byte marks memory that no job has written, which the case without a destination
        // relies on.
        batch.vertices.assign(bytes, 0xEE);
        size_t offset = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            GeometryJobData* data = in[i].data;
            // Each job gets its own slice. Two lines of 4 vertices at 24 bytes start at offsets 0
            // and 96 in a buffer of 192 bytes.
            data->vertexData = noDestination ? nullptr : batch.vertices.data() + offset;
            data->indexData = nullptr;
            data->vertexCount = in[i].vertexCount;
            data->indexCount = 0;
            offset += (size_t)in[i].vertexStride * in[i].vertexCount;
        }
        *outHandle = GetDynamicVBO().AllocateHandle();
        for (uint32_t i = 0; i < count; ++i)
            function(in[i].data);
    }
    // Counts and then forwards, so the recording device's own handling of the fence still takes
    // place.
    void PutGeometryJobFence(UniqueSmallID fence) override
    {
        ++fencesPut;
        RecordingGfxDevice::PutGeometryJobFence(fence);
    }
};

// Takes the place of a Camera in these tests. Its layout has nothing in common with the real
// class, so a pointer to it may only reach code that reads cameras through gLineCameraHooks, whose
// test versions cast it back to this type first.
struct FakeLineCamera
{
    int id;
    Matrix4x4f worldToCamera;
};

const Camera* AsCamera(const FakeLineCamera& camera)
{
    return reinterpret_cast<const Camera*>(&camera);
}

class LineRendererTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The hooks are global state. They are kept here and put back in TearDown, so other tests
        // do not end up reading real cameras through the fake ones.
        m_SavedHooks = gLineCameraHooks;
        gLineCameraHooks.worldToCamera = [](const Camera& c) {
            return reinterpret_cast<const FakeLineCamera&>(c).worldToCamera;
        };
        gLineCameraHooks.instanceID = [](const Camera& c) { return reinterpret_cast<const FakeLineCamera&>(c).id; };
        gLineCameraHooks.cameraToWorld = [](const Camera&) { return Matrix4x4f::identity; };
        gLineCameraHooks.currentCamera = nullptr;
    }
    // The order matters: objects go while the hooks and the device are still in place, then the
    // base class cleans up, then the vertex formats are released, and the device pointers are
    // cleared last.
    void TearDown() override
    {
        // Objects are remembered by instance ID and not by pointer. An ID whose object is already
        // gone looks up as null and is skipped, so nothing is destroyed twice.
        for (int id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        gLineCameraHooks = m_SavedHooks;
        ObjectModelTest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    // The name list ends with the null pointer. The cast is valid because the lookup asks for
    // exactly the LineRenderer class ID.
    LineRenderer& NewLine()
    {
        Orvel::GameObject& go = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        return *static_cast<LineRenderer*>(go.QueryComponentExactTypeImplementation(ClassTraits_LineRenderer::kClassID));
    }

    // Calls the culling callback directly, as if the lines had passed culling for this camera. The
    // pointers are converted one by one into a new array, since an array of LineRenderer pointers
    // cannot be passed off as an array of base pointers.
    void Build(std::vector<LineRenderer*> lines, const FakeLineCamera& camera)
    {
        std::vector<BaseRenderer*> renderers(lines.begin(), lines.end());
        LineRenderer::RendererCullingOutputReady(renderers.data(), renderers.size(), AsCamera(camera));
    }

    LineJobDevice m_Device;
    LineCameraHooks m_SavedHooks;
    std::vector<int> m_Objects;
};
} // namespace

TEST_F(LineRendererTest, ResetPointsEditsAndTheirMessages)
{
    LineRenderer& line = NewLine();
    ASSERT_EQ(2, line.GetVertexCount()) << "a component made in a scene is reset";
    EXPECT_EQ(Vector3f(0, 0, 1), line.GetPositions()[1]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line.m_Parameters.m_StartColor);
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_TRUE(line.GetVisible());

    LogRecorder log;
    line.SetVertexCount(3);
    const Vector3f five[5] = { Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(4, 0, 0),
                               Vector3f(5, 0, 0) };
    // Five points for three slots: the first three are stored and the surplus is reported once,
    // not once per point. Together with SetPosition(3) below, that makes the two equal messages
    // expected at the end.
    line.SetPositions(five, 5);
    EXPECT_EQ(3, line.GetVertexCount()) << "SetPositions never changes the count";
    EXPECT_EQ(Vector3f(3, 0, 0), line.GetPositions()[2]);
    line.SetPosition(3, Vector3f(9, 9, 9));
    // A negative count is reported and then treated as 0, and a line without points is not
    // visible.
    line.SetVertexCount(-1);
    EXPECT_EQ(0, line.GetVertexCount());
    EXPECT_FALSE(line.GetVisible());
    EXPECT_EQ((std::vector<std::string>{ "LineRenderer.SetPosition index out of bounds!",
                                         "LineRenderer.SetPosition index out of bounds!",
                                         "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!" }),
              log.texts());
}

TEST_F(LineRendererTest, AVertexCountPastTheBoundIsRefusedAndChangesNothing)
{
    // int.MaxValue points would ask for 24 GB of positions at once.
    LineRenderer& line = NewLine();
    line.SetVertexCount(4);
    LogRecorder log;
    // Unlike a negative count, which becomes 0, a count that is too large is not clamped: the line
    // keeps its 4 points.
    line.SetVertexCount(2147483647);
    EXPECT_EQ(4, line.GetVertexCount());
    EXPECT_TRUE(line.GetVisible());
    EXPECT_EQ((std::vector<std::string>{ "LineRenderer.SetVertexCount: Vertex count can't be set to more than 1048576!" }),
              log.texts());
    // The bound itself is allowed. At 12 bytes a point it comes to 12 MB of positions.
    line.SetVertexCount(LineRenderer::kMaxVertexCount);
    EXPECT_EQ(LineRenderer::kMaxVertexCount, line.GetVertexCount());
}

TEST_F(LineRendererTest, BoundsFromThePointsInWorldOrLocalSpace)
{
    LineRenderer& line = NewLine();
    line.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    const Vector3f points[2] = { Vector3f(0, 0, 0), Vector3f(2, 4, 0) };
    line.SetPositions(points, 2);
    AABB world, local;
    line.GetWorldAABB(world);
    line.GetLocalAABB(local);
    EXPECT_EQ(Vector3f(1, 2, 0), world.m_Center) << "world space: the points are the world box";
    // The points' centre x = 1 is in world space and the object stands at x = 10, so the local
    // centre is 1 - 10 = -9.
    EXPECT_EQ(Vector3f(-9, 2, 0), local.m_Center);

    // The same stored points now count as local, so the transform is added: 1 + 10 = 11. Only the
    // flag has changed, so changing it must refresh the bounds by itself.
    line.SetUseWorldSpace(false);
    line.GetWorldAABB(world);
    EXPECT_EQ(Vector3f(11, 2, 0), world.m_Center) << "local space: moved with the transform";
    line.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(20, 0, 0));
    line.GetWorldAABB(world);
    EXPECT_EQ(Vector3f(21, 2, 0), world.m_Center);
    line.SetUseWorldSpace(true);
    line.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(30, 0, 0));
    line.GetWorldAABB(world);
    line.GetLocalAABB(local);
    EXPECT_EQ(Vector3f(1, 2, 0), world.m_Center) << "world space: a move leaves the world box";
    EXPECT_EQ(Vector3f(-29, 2, 0), local.m_Center) << "and changes the local one";
}

TEST_F(LineRendererTest, EachCameraBuildsOnceAFrameIntoOneBatch)
{
    LineRenderer& a = NewLine();
    LineRenderer& single = NewLine();
    // Placed between the two drawable lines, so a skipped line must not leave a gap in the batch
    // or shift the offset of the next one.
    single.SetVertexCount(1);
    LineRenderer& b = NewLine();
    b.SetUseWorldSpace(false);
    b.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0, 3, 0));
    const Vector3f across[2] = { Vector3f(-1, 0, 0), Vector3f(1, 0, 0) };
    a.SetPositions(across, 2);
    b.SetPositions(across, 2);

    FakeLineCamera first = { 101, LookAlongZFromMinusFive() };
    FakeLineCamera second = { 102, Matrix4x4f::identity };
    Build({ &a, &single, &b }, first);
    ASSERT_EQ(1u, m_Device.batches.size());
    const LineJobDevice::Batch& batch = m_Device.batches[0];
    EXPECT_EQ(kPrimitiveTriangleStrip, batch.primitive);
    ASSERT_EQ(2u, batch.instructions.size()) << "a one-point line builds nothing";
    // 24 bytes are a position of 12, a packed colour of 4 and two texture coordinates of 8.
    EXPECT_EQ(24u, batch.instructions[0].vertexStride);
    EXPECT_EQ(4u, batch.instructions[1].vertexCount);
    EXPECT_EQ(batch.instructions[0].fence, batch.instructions[1].fence) << "one fence for the batch";
    EXPECT_EQ(0u, a.GetVertexByteOffset());
    // The second line starts after the 4 vertices of the first: 4 * 24 = 96.
    EXPECT_EQ(96u, b.GetVertexByteOffset());
    EXPECT_EQ(1, m_Device.fencesPut);
    const LineVertex* vertices = reinterpret_cast<const LineVertex*>(batch.vertices.data());
    EXPECT_FLOAT_EQ(5.0f, vertices[0].position.z) << "camera space";
    // Vertices 4 and 5 are the first pair of line b. Averaging them cancels the sideways offset
    // and leaves the point's own height, which is the transform's y = 3.
    EXPECT_FLOAT_EQ(3.0f, 0.5f * (vertices[4].position.y + vertices[5].position.y))
        << "a local-space line goes through its transform";
    EXPECT_FLOAT_EQ(0.5f, std::fabs(vertices[0].position.y)) << "half the width of 1 beside the line";

    Build({ &a, &b }, first);
    EXPECT_EQ(1u, m_Device.batches.size()) << "already built for this camera this frame";
    Build({ &a, &b }, second);
    ASSERT_EQ(2u, m_Device.batches.size()) << "another camera builds its own";
    // The line reports the camera of its latest build.
    EXPECT_EQ(102, a.GetGeometryCameraID());

    // With a null vertexData the job has to return without writing. The buffer still exists, with
    // 3 * 2 * 24 = 144 filled bytes, so its first byte shows whether anything was touched.
    m_Device.noDestination = true;
    a.SetVertexCount(3);
    Build({ &a }, first);
    ASSERT_EQ(3u, m_Device.batches.size());
    EXPECT_EQ(0xEE, m_Device.batches[2].vertices[0]) << "no destination: nothing written";
}

TEST_F(LineRendererTest, RegisteredAfterCullingForLines)
{
    // The tests above call the callback through Build, so they would pass even if culling never
    // reached it. This checks the registration itself.
    EXPECT_TRUE(GlobalCallbacks::Get().rendererCullingOutputReady7.Contains(&LineRenderer::RendererCullingOutputReady));
}

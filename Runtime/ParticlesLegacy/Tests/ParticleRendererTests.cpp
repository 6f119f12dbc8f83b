/*
 * Checks the vertices, bounds, UV frames and sort order that ParticleRenderer makes from particles
 * placed by hand. A test fills the emitter, calls Render, and the renderer writes its quads
 * through the global graphics device into a buffer that keeps its bytes, which are then read back
 * as LegacyVertex. The device, the screen manager, the capabilities and the current camera are
 * process-wide, so the fixture sets them up before each test and puts them back after it. A
 * separate test rewrites a type tree to check how data stored in an older layout is read.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/ParticlesLegacy/Tests/LegacyParticlesTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
// Laid over the raw bytes the renderer writes, so member order and sizes must match its output: 12
// + 12 + 4 + 8 = 36 bytes with no padding. The static_assert only guards the size; swapped members
// would show up as wrong values in the tests.
struct LegacyVertex
{
    Vector3f position;
    Vector3f normal;
    uint8_t color[4];
    float u, v;
};
static_assert(sizeof(LegacyVertex) == 36, "the renderer's vertex layout");

/// A dynamic buffer that hands out its own memory (or refuses) and records draws.
class ChunkRecordingVBO : public HeapDynamicVBO
{
public:
    // Makes GetChunk fail after it has recorded the request, so a test can see what the renderer
    // does without memory to write to.
    bool refuse = false;
    std::vector<uint8_t> memory;
    uint32_t requestedStride = 0, requestedVertices = 0, requestedIndices = 0;
    GfxPrimitiveType requestedPrimitive = kPrimitiveTriangles;
    uint32_t releasedVertices = 0;
    int draws = 0;
    uint32_t drawnMask = 0;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        requestedStride = stride, requestedVertices = vertexCount, requestedIndices = indexCount;
        requestedPrimitive = primitive;
        if (refuse)
            return false;
        // The 0xEE fill keeps a vertex the renderer forgot to write from passing as a zero. It
        // also replaces the previous chunk, so pointers from Vertices() hold only until the next
        // GetChunk.
        memory.assign((size_t)stride * vertexCount, 0xEE);
        *handle = AllocateHandle();
        handle->vertexData = memory.data();
        return true;
    }
    // Leaves the memory in place, which is what lets tests read the vertices after Render has
    // returned.
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t vertexCount, uint32_t) override { releasedVertices = vertexCount; }
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t channelMask, VertexDeclaration*,
                   const DrawParams*) override
    {
        ++draws;
        drawnMask = channelMask;
    }
    const LegacyVertex* Vertices() const { return reinterpret_cast<const LegacyVertex*>(memory.data()); }
};

/// A recording device that keeps its view matrix and draws into a ChunkRecordingVBO.
class LegacyParticleDevice : public RecordingGfxDevice
{
public:
    Matrix4x4f view = Matrix4x4f::identity;
    // Logs matrices passed to SetViewMatrix, in call order. A test that assigns view directly adds
    // nothing here.
    std::vector<Matrix4x4f> viewsSet;
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        view = matrix;
        viewsSet.push_back(matrix);
    }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(ChunkRecordingVBO, kMemGfxDevice)(); }
    // The cast relies on CreateDynamicVBO above being the source of the device's dynamic buffer.
    ChunkRecordingVBO& VBO() { return static_cast<ChunkRecordingVBO&>(GetDynamicVBO()); }
};

// Gives each test one silent world-space emitter with a renderer, a current camera and the
// recording device. Tests add particles, change renderer fields directly, then call Render or
// WorldBounds.
class ParticleRendererTest : public LegacyParticlesTest
{
protected:
    void SetUp() override
    {
        LegacyParticlesTest::SetUp();
        // Must be read before InitScreenManager, since afterwards a manager exists either way.
        // TearDown releases the manager only if this fixture was the one to create it.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(200, 100);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        // The capabilities are global, so the copy is taken before the change below and written
        // back in TearDown. With swizzling off, colour bytes are expected as r, g, b, a.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().needsToSwizzleVertexColors = false;
        emitter = &NewEllipsoid("ParticleRenderer");
        // With emission off, the emitter holds just the particles a test adds, and vertex counts
        // stay predictable.
        emitter->m_Emit = false;
        emitter->GetPrivateInfo().useWorldSpace = true;
        renderer = emitter->GetGameObject().QueryComponent<ParticleRenderer>();
        // A cap this high keeps the size limit from shrinking quads in the geometry tests; the
        // test of the cap lowers it again.
        renderer->m_MaxParticleSize = 1000.0f;
        Orvel::GameObject& cameraObject = NewObject("Camera", "Camera");
        camera = cameraObject.QueryComponent<Camera>();
        GetRenderManager().SetCurrentCamera(camera);
    }
    void TearDown() override
    {
        // The render manager must stop pointing at the camera before the base class tears down the
        // test's objects.
        GetRenderManager().SetCurrentCamera(nullptr);
        LegacyParticlesTest::TearDown();
        GetGraphicsCaps() = m_Caps;
        GetMeshVertexFormatManager().ReleaseAll();
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed, and after the vertex formats have been released.
        SetGfxDevice(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    // The reference points into the emitter's array. Set further fields through it before the next
    // Add, which may move the elements.
    Particle& Add(const Vector3f& position, float size = 1.0f)
    {
        emitter->GetParticles().push_back(LegacyTestParticle(position, 1.0f, 1.0f));
        emitter->GetParticles().back().size = size;
        return emitter->GetParticles().back();
    }
    void Render()
    {
        ChannelAssigns channels;
        renderer->Render(0, channels);
    }
    // Four vertices belong to a particle, in array order, so particle 2 starts at vertex 8. In
    // sorted mode the index refers to the order after sorting.
    const LegacyVertex* Quad(int particle) { return device.VBO().Vertices() + 4 * particle; }
    static void ExpectCorners(const LegacyVertex* quad, const Vector3f (&expected)[4], const char* what)
    {
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_NEAR(expected[v].x, quad[v].position.x, 1e-4f) << what << " corner " << v;
            EXPECT_NEAR(expected[v].y, quad[v].position.y, 1e-4f) << what << " corner " << v;
            EXPECT_NEAR(expected[v].z, quad[v].position.z, 1e-4f) << what << " corner " << v;
        }
    }
    void ExpectUVs(const LegacyVertex* quad, float x, float y, float w, float h, const char* what)
    {
        // Corners 0 and 1 take the frame's upper v edge and corners 2 and 3 the lower one. The
        // full frame 0, 0, 1, 1 therefore gives (0,1), (1,1), (1,0), (0,0).
        const float expected[4][2] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(expected[v][0], quad[v].u) << what << " corner " << v;
            EXPECT_FLOAT_EQ(expected[v][1], quad[v].v) << what << " corner " << v;
        }
    }
    AABB WorldBounds()
    {
        // Tests write the emitter's and renderer's fields directly, which notifies nobody, so the
        // cached box has to be marked stale before it is read.
        renderer->BoundsChanged();
        AABB box;
        renderer->GetWorldAABB(box);
        return box;
    }

    LegacyParticleDevice device;
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    Camera* camera = nullptr;

private:
    bool m_OwnScreen = false;
    GraphicsCaps m_Caps;
};
}

TEST_F(ParticleRendererTest, DefaultsAndTileClamps)
{
    EXPECT_EQ(kRendererParticle, renderer->GetRendererType());
    // Reset also undoes the size cap of 1000 from SetUp, which is why 0.25 is expected below.
    renderer->Reset();
    EXPECT_EQ(kBillboard, renderer->m_StretchParticles);
    EXPECT_FLOAT_EQ(2.0f, renderer->m_LengthScale);
    EXPECT_FLOAT_EQ(0.25f, renderer->m_MaxParticleSize);
    EXPECT_EQ(1, renderer->GetUVAnimationXTile());
    EXPECT_FLOAT_EQ(1.0f, renderer->GetUVAnimationCycles());

    renderer->GenerateUVFrames();
    EXPECT_EQ(0, renderer->GetNumUVFrames()) << "one tile gives no table";
    EXPECT_EQ(nullptr, renderer->GetUVFrames());

    renderer->SetUVAnimationXTile(2);
    renderer->SetUVAnimationYTile(2);
    ASSERT_EQ(4, renderer->GetNumUVFrames());
    // Frames run left to right and start at the row with the higher v. In a 2 by 2 sheet frame 1
    // is at (0.5, 0.5), and frame 2 starts the next row at (0, 0).
    const float expected[4][4] = {{0, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        const RectT<float>& frame = renderer->GetUVFrames()[i];
        EXPECT_FLOAT_EQ(expected[i][0], frame.x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], frame.y) << i;
        EXPECT_FLOAT_EQ(expected[i][2], frame.width) << i;
        EXPECT_FLOAT_EQ(expected[i][3], frame.height) << i;
    }
    // The table is expected on a 16-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(renderer->GetUVFrames()) % 16);

    // The same value keeps custom frames; a new one rebuilds them.
    const RectT<float> custom[3] = {{0, 0, 1, 1}, {0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0.5f, 0.5f}};
    renderer->SetUVFrames(custom, 3);
    // The tile count is already 2, so this is no change and the three custom frames must survive.
    renderer->SetUVAnimationXTile(2);
    EXPECT_EQ(3, renderer->GetNumUVFrames());
    EXPECT_FLOAT_EQ(0.3f, renderer->GetUVFrames()[1].width);
    // Zero is clamped to 1. That differs from 2, so the custom frames give way to a generated
    // table of 1 x 2 = 2 entries.
    renderer->SetUVAnimationXTile(0);
    EXPECT_EQ(1, renderer->GetUVAnimationXTile());
    EXPECT_EQ(2, renderer->GetNumUVFrames());
    renderer->SetUVAnimationCycles(-3.0f);
    EXPECT_FLOAT_EQ(0.0f, renderer->GetUVAnimationCycles());
    renderer->SetUVFrames(custom, 0);
    EXPECT_EQ(0, renderer->GetNumUVFrames());
    EXPECT_EQ(nullptr, renderer->GetUVFrames());

    // Products that overflow 32 bits give no table rather than a short one.
    renderer->SetUVAnimationXTile(65536);
    // 65536 x 65537 is 2^32 + 65536. Cut to 32 bits it would look like a valid count of 65536, so
    // the overflow has to be noticed before anything is allocated.
    renderer->SetUVAnimationYTile(65537);
    EXPECT_EQ(0, renderer->GetNumUVFrames());
    EXPECT_EQ(nullptr, renderer->GetUVFrames());
    EXPECT_FALSE(renderer->AllocateUVFrames(0));
    EXPECT_FALSE(renderer->AllocateUVFrames(-5));

    renderer->m_MaxParticleSize = -1.0f;
    // 3 x 65537 = 196611 fits in 32 bits again, which gives ThreadedCleanup below a table to drop.
    renderer->SetUVAnimationXTile(3);
    renderer->CheckConsistency();
    EXPECT_FLOAT_EQ(0.0f, renderer->m_MaxParticleSize);
    renderer->ThreadedCleanup();
    EXPECT_EQ(0, renderer->GetNumUVFrames());
}

TEST_F(ParticleRendererTest, VisibleWhileTheEmitterHasParticles)
{
    EXPECT_FALSE(renderer->GetVisible()) << "constructed invisible";
    // Visibility follows the particle count only when UpdateRenderer runs; adding or clearing
    // particles does not change it by itself.
    renderer->UpdateRenderer();
    EXPECT_FALSE(renderer->GetVisible());
    Add(Vector3f(0, 0, 0));
    renderer->UpdateRenderer();
    EXPECT_TRUE(renderer->GetVisible());
    emitter->ClearParticles();
    renderer->UpdateRenderer();
    EXPECT_FALSE(renderer->GetVisible());

    // A renderer with no emitter beside it has nothing to follow: its update takes it off the
    // list, and its bounds fall back to a zero box at the origin.
    Orvel::GameObject& lone = NewObject("Lone", "ParticleRenderer");
    ParticleRenderer* alone = lone.QueryComponent<ParticleRenderer>();
    alone->UpdateParticleRenderer();
    EXPECT_TRUE(alone->IsInUpdateList());
    alone->UpdateRenderer();
    EXPECT_FALSE(alone->IsInUpdateList()) << "without an emitter it leaves the update list";
    AABB box;
    alone->BoundsChanged();
    alone->GetWorldAABB(box);
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), box.GetExtent());
}

TEST_F(ParticleRendererTest, BoundsGrowByTailsOnlyWhenStretchedBack)
{
    AABB empty = WorldBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), empty.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), empty.GetExtent());

    Particle& p = Add(Vector3f(0, 0, 0));
    p.velocity = Vector3f(2, 0, 0);
    PrivateParticleInfo& info = emitter->GetPrivateInfo();
    // The emitter is never updated here, so its box is set by hand. A point box and a largest size
    // of 0 leave the tail as the only thing that can give the bounds any extent.
    info.aabb = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    info.maxParticleSize = 0.0f;
    renderer->m_LengthScale = 2.0f;
    renderer->m_VelocityScale = 0.0f;

    // The box does not grow in this mode, although the quads it draws do reach forward along the
    // velocity.
    renderer->m_StretchParticles = kStretchedAhead;
    AABB ahead = WorldBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), ahead.GetExtent());
    renderer->m_StretchParticles = kStretched;
    // The tail runs 2 units against the velocity, to x = -2. The box from -2 to 0 has its centre
    // at -1 and a half size of 1.
    AABB back = WorldBounds();
    EXPECT_NEAR(-1.0f, back.GetCenter().x, 1e-6f);
    EXPECT_NEAR(1.0f, back.GetExtent().x, 1e-6f);

    info.maxParticleSize = 2.0f;
    renderer->m_StretchParticles = kBillboard;
    AABB padded = WorldBounds();
    // The padding is half the diagonal of the largest quad, because a billboard turned by 45
    // degrees reaches that far: for size 2 it is 0.7071 x 2 = 1.4142.
    EXPECT_NEAR(0.70710677f * 2.0f, padded.GetExtent().y, 1e-6f);
}

TEST_F(ParticleRendererTest, LocalSpaceIgnoresTheTransformScale)
{
    Transform& transform = *emitter->GetGameObject().QueryComponentTransform();
    transform.SetLocalPosition(Vector3f(1, 0, -10));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    emitter->GetPrivateInfo().useWorldSpace = false;
    emitter->GetPrivateInfo().aabb = MinMaxAABB(Vector3f(1, 0, 0), Vector3f(1, 0, 0));
    Add(Vector3f(1, 0, 0));
    AABB box = WorldBounds();
    // The local point (1, 0, 0) lands at x = 1 + 1 = 2. Had the scale of 2 been applied it would
    // be at 3.
    EXPECT_NEAR(2.0f, box.GetCenter().x, 1e-5f);
    EXPECT_NEAR(-10.0f, box.GetCenter().z, 1e-5f);
    Render();
    // The quad is centred on (2, 0, -10) and still one unit wide, so the scale affects neither the
    // position nor the size.
    const Vector3f expected[4] = {{1.5f, 0.5f, -10}, {2.5f, 0.5f, -10}, {2.5f, -0.5f, -10}, {1.5f, -0.5f, -10}};
    ExpectCorners(Quad(0), expected, "scaled local space");
}

TEST_F(ParticleRendererTest, CornersOfEachMode)
{
    // A quarter turn in radians. It moves each corner onto a neighbouring one, so the expected
    // values stay simple.
    const float half = 1.5707964f;
    struct Case
    {
        const char* what;
        int mode;
        Vector3f velocity;
        float rotation;
        Vector3f corners[4];
    };
    // The particle sits at (1, 2, -10) with size 1, so an upright quad spans 0.5 to 1.5 in x and
    // 1.5 to 2.5 in y. The stretched modes run 2 units from the particle, to x = 3 or x = -1, and
    // are given a rotation to show that they ignore it. The horizontal mode keeps y at 2 and
    // spreads over z. A stretched particle at rest and an unknown mode collapse to a point, yet
    // still fill their four vertices.
    const Case cases[] = {
        {"billboard", kBillboard, {0, 0, 0}, 0.0f, {{0.5f, 2.5f, -10}, {1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}}},
        {"turned billboard", kBillboard, {0, 0, 0}, half, {{1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}, {0.5f, 2.5f, -10}}},
        {"sorted billboard", kSortedBillboard, {0, 0, 0}, 0.0f, {{0.5f, 2.5f, -10}, {1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}}},
        {"stretched ahead", kStretchedAhead, {2, 0, 0}, half, {{1, 2.5f, -10}, {3, 2.5f, -10}, {3, 1.5f, -10}, {1, 1.5f, -10}}},
        {"stretched", kStretched, {2, 0, 0}, half, {{1, 1.5f, -10}, {-1, 1.5f, -10}, {-1, 2.5f, -10}, {1, 2.5f, -10}}},
        {"stretched at rest", kStretched, {0, 0, 0}, 0.0f, {{1, 2, -10}, {1, 2, -10}, {1, 2, -10}, {1, 2, -10}}},
        {"horizontal", kHorizontalBillboard, {0, 0, 0}, 0.0f, {{0.5f, 2, -9.5f}, {1.5f, 2, -9.5f}, {1.5f, 2, -10.5f}, {0.5f, 2, -10.5f}}},
        {"turned horizontal", kHorizontalBillboard, {0, 0, 0}, half, {{0.5f, 2, -10.5f}, {0.5f, 2, -9.5f}, {1.5f, 2, -9.5f}, {1.5f, 2, -10.5f}}},
        {"vertical", kVerticalBillboard, {0, 0, 0}, 0.0f, {{0.5f, 2.5f, -10}, {1.5f, 2.5f, -10}, {1.5f, 1.5f, -10}, {0.5f, 1.5f, -10}}},
        {"unknown mode", 9, {0, 0, 0}, 0.0f, {{1, 2, -10}, {1, 2, -10}, {1, 2, -10}, {1, 2, -10}}},
    };
    for (const Case& c : cases)
    {
        // One particle for each case keeps the checks on quad 0 and on a count of four vertices
        // valid.
        emitter->ClearParticles();
        Particle& p = Add(Vector3f(1, 2, -10));
        p.velocity = c.velocity;
        p.rotation = c.rotation;
        p.color = ColorRGBA32(10, 20, 30, 40);
        renderer->m_StretchParticles = c.mode;
        Render();
        ChunkRecordingVBO& vbo = device.VBO();
        EXPECT_EQ(36u, vbo.requestedStride) << c.what;
        EXPECT_EQ(4u, vbo.requestedVertices) << c.what;
        // Quads are drawn without an index buffer, so four vertices a particle is the whole
        // request.
        EXPECT_EQ(0u, vbo.requestedIndices) << c.what;
        EXPECT_EQ(kPrimitiveQuads, vbo.requestedPrimitive) << c.what;
        EXPECT_EQ(4u, vbo.releasedVertices) << c.what;
        EXPECT_EQ(15u, vbo.drawnMask) << c.what;
        ExpectCorners(Quad(0), c.corners, c.what);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(Vector3f(0, 0, 1), Quad(0)[v].normal) << c.what;
            EXPECT_EQ(0, std::memcmp(Quad(0)[v].color, "\x0a\x14\x1e\x28", 4)) << c.what;
        }
        ExpectUVs(Quad(0), 0, 0, 1, 1, c.what);
    }

    // The particle of the last case is still in the emitter. Its quad is a point, but its colours
    // are written all the same, now with red and blue exchanged: 30, 20, 10, 40.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    Render();
    EXPECT_EQ(0, std::memcmp(Quad(0)[2].color, "\x1e\x14\x0a\x28", 4)) << "b, g, r, a for devices that ask";
}

TEST_F(ParticleRendererTest, VerticalModeLookingStraightDownHasZeroWidth)
{
    const float s = std::sqrt(0.5f);
    // A quarter turn about the x axis lines the view direction up with the world's vertical. No
    // horizontal axis can then be derived from the two, so the width must become zero.
    camera->GetGameObject().QueryComponentTransform()->SetLocalRotation(Quaternionf(s, 0, 0, s));
    Add(Vector3f(1, 2, -10));
    renderer->m_StretchParticles = kVerticalBillboard;
    Render();
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR(1.0f, Quad(0)[v].position.x, 1e-5f) << v;
    // The height still comes from the vertical axis, 2 plus or minus 0.5. A NaN from normalising a
    // zero vector would fail these comparisons too.
    EXPECT_NEAR(2.5f, Quad(0)[0].position.y, 1e-5f);
    EXPECT_NEAR(1.5f, Quad(0)[3].position.y, 1e-5f);
}

TEST_F(ParticleRendererTest, FramesFollowTheRemainingLife)
{
    renderer->SetUVAnimationXTile(2);
    renderer->SetUVAnimationYTile(2);
    // The frame is the spent share of life times the number of frames. Energy 3 of 4 gives 0.25 x
    // 4 = frame 1; energy 0 gives 4, which wraps to 0. A NaN must not be turned into an index, so
    // it has to end at frame 0.
    const float energies[] = {4.0f, 3.0f, 0.0f, std::nanf("")};
    for (float energy : energies)
    {
        Particle& p = Add(Vector3f(0, 0, -10));
        p.energy = energy;
        p.startEnergy = 4.0f;
    }
    Render();
    ExpectUVs(Quad(0), 0, 0.5f, 0.5f, 0.5f, "birth");
    ExpectUVs(Quad(1), 0.5f, 0.5f, 0.5f, 0.5f, "a quarter of the life");
    ExpectUVs(Quad(2), 0, 0.5f, 0.5f, 0.5f, "death wraps to frame 0");
    ExpectUVs(Quad(3), 0, 0.5f, 0.5f, 0.5f, "no ratio gives frame 0");
    // With zero cycles the product is always 0, so the particle that showed frame 1 goes back to
    // frame 0.
    renderer->SetUVAnimationCycles(0.0f);
    Render();
    ExpectUVs(Quad(1), 0, 0.5f, 0.5f, 0.5f, "cycles 0");
}

TEST_F(ParticleRendererTest, SortedModeOrdersTheEmitterBackToFront)
{
    renderer->m_StretchParticles = kSortedBillboard;
    // The camera looks down the negative z axis, so -10 is farther away than -5 and has to be
    // drawn first. The x values tell the particles apart.
    Add(Vector3f(0, 0, -5));
    Add(Vector3f(1, 0, -10));
    Add(Vector3f(2, 0, -10));
    Render();
    // Sorting reorders the emitter's own array, not a copy made for drawing, so the new order can
    // be read here.
    const ParticleArray& particles = emitter->GetParticles();
    EXPECT_FLOAT_EQ(1.0f, particles[0].position.x);
    EXPECT_FLOAT_EQ(2.0f, particles[1].position.x) << "equal depths keep their order";
    EXPECT_FLOAT_EQ(0.0f, particles[2].position.x);
    // The mean of the first two corners is the centre of the quad in x, here that of the particle
    // moved to the front.
    EXPECT_NEAR(1.0f, 0.5f * (Quad(0)[0].position.x + Quad(0)[1].position.x), 1e-5f) << "drawn in the new order";

    // Past the stack scratch's size, and below it.
    for (int count : {600, 400})
    {
        emitter->ClearParticles();
        // Depths go from near to far, the reverse of the wanted order, so the sort has to move
        // nearly everything.
        for (int i = 0; i < count; ++i)
            Add(Vector3f((float)i, 0, -1.0f - (float)i * 0.01f));
        Render();
        for (int i = 1; i < count; ++i)
            ASSERT_LE(particles[i - 1].position.z, particles[i].position.z) << count << " at " << i;
        EXPECT_EQ((uint32_t)(4 * count), device.VBO().releasedVertices);
    }
}

// The back-to-front order of the exchange sort that steps back after each
// exchange, on depths given directly: the emitter must end in this order.
static std::vector<int> StepBackExchangeOrder(std::vector<float> depth)
{
    // Carries the original indices through the same exchanges as the depths, so the result names
    // which particle ends in each place.
    std::vector<int> order(depth.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int)i;
    // The signed count makes n - 1 equal to -1 for an empty input, and the loop is not entered.
    const int n = (int)depth.size();
    int i = 0;
    while (i < n - 1)
    {
        // The strict comparison leaves equal depths, and 0 against -0, in place. It is also false
        // for a NaN on either side, so a NaN never moves and nothing passes it.
        if (depth[i] > depth[i + 1])
        {
            std::swap(depth[i], depth[i + 1]);
            std::swap(order[i], order[i + 1]);
            // The smaller depth may have to travel further, so the previous pair is looked at
            // again. At the front there is none, and pair 0 has just been put in order, so the
            // scan goes on at 1. For {3, 1, 2} the depths become {1, 3, 2}, then {1, 2, 3}, and
            // the order is 1, 2, 0.
            i = i > 0 ? i - 1 : 1;
        }
        else
            ++i;
    }
    return order;
}

TEST_F(ParticleRendererTest, SortedModeOrderMatchesTheStepBackExchangeOnLargeAndAwkwardInputs)
{
    renderer->m_StretchParticles = kSortedBillboard;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The seed is fixed and the standard defines the sequence of mt19937, so a failing input can
    // be repeated.
    std::mt19937 random(2024);
    const struct
    {
        const char* name;
        int count;
        // Some of these draw from the shared generator, so they are called once for each particle,
        // in index order.
        std::function<float(int)> depth;
    } cases[] = {
        {"reversed with runs of equal depths", 5000, [](int i) { return -(float)(i / 3); }},
        {"a few depths shuffled", 3000, [&](int) { return -(float)(random() % 7); }},
        {"nearly sorted", 4000, [&](int i) { return (float)i + (random() % 50 == 0 ? -30.0f : 0.0f); }},
        {"signed zeros among reversed depths", 1200, [](int i) { return i % 3 ? -(float)i : (i % 2 ? -0.0f : 0.0f); }},
        {"infinities", 2000, [](int i) { return i % 5 == 0 ? (i % 2 ? INFINITY : -INFINITY) : (float)(1000 - i); }},
        {"a NaN among reversed depths", 800, [nan](int i) { return i == 400 ? nan : -(float)i; }},
        {"NaNs among shuffled depths", 2000, [&](int) { return random() % 9 == 0 ? nan : (float)(random() % 100); }},
        {"two particles", 2, [](int i) { return -(float)i; }},
    };
    for (const auto& c : cases)
    {
        emitter->ClearParticles();
        std::vector<float> depths;
        for (int i = 0; i < c.count; ++i)
        {
            // The depth is stored and reused for both the particle and the reference sort; a
            // second call could return another random value.
            depths.push_back(c.depth(i));
            // x and y at -0 leave a depth of -0 as it is; the velocity tells the particles apart.
            Add(Vector3f(-0.0f, -0.0f, depths.back())).velocity.x = (float)i;
        }
        Render();
        // With NaNs the comparison is no longer a valid ordering, and the result depends on the
        // algorithm. That is why the check is against this exact exchange sort and not against
        // std::stable_sort.
        const std::vector<int> expected = StepBackExchangeOrder(depths);
        const ParticleArray& particles = emitter->GetParticles();
        ASSERT_EQ((size_t)c.count, particles.size()) << c.name;
        // velocity.x holds the index at which the particle was added. A float holds whole numbers
        // exactly up to 2^24, far above the 5000 used here, so exact comparison is fine.
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ((float)expected[i], particles[i].velocity.x) << c.name << " at " << i;
    }
}

TEST_F(ParticleRendererTest, ViewMatrixRestoredAndRefusalsDrawNothing)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -3));
    // Assigned directly to give the renderer a view it must restore. It moves the particle from z
    // = -7 to -10.
    device.view = view;
    Add(Vector3f(1, 2, -7));
    device.viewsSet.clear();
    Render();
    // One call sets the identity, as the corners are already in view space, and a second puts the
    // old matrix back. Both are compared byte for byte.
    ASSERT_EQ(2u, device.viewsSet.size());
    EXPECT_EQ(0, std::memcmp(&Matrix4x4f::identity, &device.viewsSet[0], sizeof(Matrix4x4f)));
    EXPECT_EQ(0, std::memcmp(&view, &device.view, sizeof(Matrix4x4f)));
    EXPECT_NEAR(-10.0f, Quad(0)[0].position.z, 1e-5f) << "the view matrix places the corners";
    EXPECT_EQ(1, device.VBO().draws);

    // The draw counter is never reset, so it staying at 1 shows that none of the following renders
    // drew anything.
    device.VBO().refuse = true;
    Render();
    EXPECT_EQ(1, device.VBO().draws) << "a refused chunk draws nothing";
    device.VBO().refuse = false;

    GetRenderManager().SetCurrentCamera(nullptr);
    Render();
    EXPECT_EQ(1, device.VBO().draws) << "no current camera draws nothing";
    // The camera is put back so that the empty emitter is the only reason left for not drawing.
    GetRenderManager().SetCurrentCamera(camera);
    emitter->ClearParticles();
    Render();
    EXPECT_EQ(1, device.VBO().draws) << "no particles draws nothing";
}

TEST_F(ParticleRendererTest, OversizedParticlesAreCappedToTheViewWidthShare)
{
    renderer->m_MaxParticleSize = 0.25f;
    Add(Vector3f(0, 0, -10), 1e6f);
    Render();
    const float width = Quad(0)[1].position.x - Quad(0)[0].position.x;
    // The width of the view grows linearly with depth, so the far plane's length is scaled by 10 /
    // far to get it at the particle's depth of 10.
    const float viewWidth = camera->CalculateFarPlaneWorldSpaceLength() * 10.0f / camera->GetFar();
    // Keeps the comparison below from passing with a view width near zero.
    EXPECT_GT(viewWidth, 1.0f);
    EXPECT_NEAR(0.25f * viewWidth, width, 1e-3f);
}

TEST_F(ParticleRendererTest, OlderFilesStoredOnlyTheColumnCount)
{
    ParticleRenderer* stored = static_cast<ParticleRenderer*>(Produce(ClassTraits_ParticleRenderer::kClassID));
    // All three values differ from the defaults, so it shows afterwards which of them came through
    // the old data.
    stored->SetUVAnimationXTile(7);
    stored->SetUVAnimationYTile(3);
    stored->SetUVAnimationCycles(2.0f);
    TypeTree full;
    GenerateTypeTree(*stored, &full, kSkipObjectLinks);
    size_t fields = 0;
    for (TypeTreeIterator child = full.Root().Children(); !child.IsNull(); child = child.Next())
        ++fields;
    // Both the tree edit and the cut at the end of the bytes rely on the sheet being the last
    // field. A field added after it must fail here, not give a misleading result further on.
    ASSERT_STREQ("UV Animation", full.Root().Children().Last().Name());
    ASSERT_STREQ("UVAnimation", full.Root().Children().Last().Type());
    // The older form: the same fields with one int in place of the sheet.
    TypeTree old;
    old.AppendChildrenRange(full.Root(), 0, fields - 1, true);
    TypeTreeIterator count = old.AddChild(old.Root());
    old.AssignTypeString(count, "int");
    old.AssignNameString(count, "m_AnimatedTextureCount");
    old.GetNode(old.GetNodeCount() - 1).m_ByteSize = 4;
    // The root is marked as version 1, so the reader sees older data and takes the conversion
    // path.
    old.GetNode(0).m_Version = 1;
    int index = 0;
    // Replacing the sheet changed the root's size, so the stored sizes are computed again before
    // the tree is used for reading.
    RecalculateTypeTreeByteSize(old, old.Root(), index);

    dynamic_array<uint8_t> bytes = WriteStreamed(*stored, kSkipObjectLinks);
    // The stream ends with the sheet's three 4-byte values: columns, rows and cycles. Dropping the
    // last 8 bytes leaves the column count, exactly where the old layout expects its single int.
    bytes.resize_uninitialized(bytes.size() - 8);
    ParticleRenderer* read = static_cast<ParticleRenderer*>(Produce(ClassTraits_ParticleRenderer::kClassID));
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(old.Root(), 0, (int)bytes.size(), kSkipObjectLinks, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    read->VirtualRedirectTransfer(transfer);
    reader.End();
    EXPECT_EQ(7, read->GetUVAnimationXTile());
    // Rows and cycles are absent from the old data, so the stored 3 and 2.0 must not appear and
    // both read as 1.
    EXPECT_EQ(1, read->GetUVAnimationYTile());
    EXPECT_FLOAT_EQ(1.0f, read->GetUVAnimationCycles());
}

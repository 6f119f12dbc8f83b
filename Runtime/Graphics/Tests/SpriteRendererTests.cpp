/*
 * Draws sprite renderers one at a time and in batches on a recording device, then checks the
 * vertices, indices, draw parameters and job split that reach it. The dynamic buffer has real
 * memory and geometry jobs really run, so a test sees the bytes a GPU would be given. The
 * byte-exact tests rebuild each pass by calling TransformSprite entry by entry and compare whole
 * buffers. Almost every batch test also expects the reference count of the shared geometry to be
 * back at 1, because jobs hold references while they run. Device, capabilities and colour space
 * are global and are restored by the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
/// A dynamic buffer with real chunk memory that keeps each released chunk's
/// bytes and records every draw with the chunk it drew.
class SpriteChunkVBO : public RecordingDynamicVBO
{
public:
    // The contents of one chunk as they were at release. They are copies, so they stay valid after
    // the buffer reuses its memory.
    struct Chunk
    {
        uint32_t stride = 0;
        uint32_t reservedVertices = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    // One draw call with its own copy of the chunk, so later chunks do not change what a test
    // reads.
    struct Draw
    {
        Chunk chunk;
        // Tells the two ways of drawing apart: a sprite drawn alone passes no parameters and uses
        // its whole chunk, while a batch passes vertex and index counts.
        bool hasParams = false;
        DrawParams params = {};
        uint32_t mask = 0;
    };
    // Set to true to make every request for a chunk fail, as if the buffer had no room.
    bool refuseChunks = false;
    std::vector<Draw> draws;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        if (refuseChunks)
        {
            // Both pointers are cleared so that nobody writes through stale ones, and
            // ReleaseChunk, which copies from non-null pointers alone, has nothing to read.
            handle->vertexData = handle->indexData = nullptr;
            return false;
        }
        // The stride is known here and not at release, where it is needed to size the copy.
        m_Open.stride = stride;
        m_Open.reservedVertices = vertexCount;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // Must come before the base class releases the chunk. The count is the one given at
        // release, which may differ from the number reserved.
        if (handle.vertexData != nullptr)
            m_Open.vertices.assign(handle.vertexData, handle.vertexData + (size_t)m_Open.stride * vertexCount);
        if (handle.indexData != nullptr)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(handle.indexData);
            m_Open.indices.assign(indices, indices + indexCount);
        }
        // The finished chunk becomes the one that the next draws refer to, and the open one is
        // emptied so that nothing leaks into the next. This expects the order GetChunk,
        // ReleaseChunk, DrawChunk; several draws may follow one release.
        m_Released = m_Open;
        m_Open = Chunk();
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t mask, VertexDeclaration*,
                   const DrawParams* params) override
    {
        Draw draw;
        draw.chunk = m_Released;
        draw.hasParams = params != nullptr;
        // The parameters are copied by value, since the caller's structure need not outlive the
        // call.
        if (params != nullptr)
            draw.params = *params;
        draw.mask = mask;
        draws.push_back(draw);
    }

private:
    // m_Open is filled between GetChunk and ReleaseChunk; m_Released is the last finished chunk,
    // copied into each draw.
    Chunk m_Open, m_Released;
};

/// A recording device whose geometry jobs really run, noting what each batch scheduled.
class SpriteJobDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // The pointer is kept so that tests can reach the recorded draws through the device.
        vbo = ORVEL_NEW(SpriteChunkVBO, kMemGfxDevice)();
        return vbo;
    }
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                                uint32_t count, GfxPrimitiveType primitive,
                                                DynamicVBOChunkHandle* outHandle) override
    {
        // The counts are noted before the base class gets the instructions. One entry is added per
        // call, even when no chunk can be had, so with a working buffer batches[i] belongs to
        // draws[i].
        std::vector<uint32_t> vertices;
        for (uint32_t i = 0; i < count; ++i)
            vertices.push_back(instructions[i].vertexCount);
        batches.push_back(vertices);
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobsInternal(function, instructions, count, primitive,
                                                                   outHandle);
    }
    SpriteChunkVBO* vbo = nullptr;
    /// Per scheduled batch, each job's vertex count.
    std::vector<std::vector<uint32_t> > batches;
};

// No colour is bound, yet the vertices still carry one: 12 bytes of position, 4 of colour and 8 of
// texture coordinate make up the stride of 24.
ChannelAssigns SpriteShaderChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 1));
    return channels;
}

/// Position, colour, then the first texture coordinate.
const uint32_t kSpriteStride = 24;

// Copied with memcpy because a byte vector promises neither the type nor the alignment of a
// Vector3f. Valid for the 24-byte layout alone, not for vertices with a normal and a tangent.
Vector3f PositionAt(const std::vector<uint8_t>& vertices, size_t index)
{
    Vector3f p;
    std::memcpy(&p, vertices.data() + index * kSpriteStride, sizeof(p));
    return p;
}

// Sets up a device, workers and helpers that build sprites of known vertex counts. Anything a test
// changes in the capabilities or the active colour space is undone in TearDown.
class SpriteRendererTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Geometry jobs run on real workers; the queue stays for the process
        // (the device's job fences outlive the test body).
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        // Taken before any test changes the capabilities, since GetGraphicsCaps returns a
        // reference to the one global copy.
        m_SavedCaps = GetGraphicsCaps();
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // Asking for the buffer makes the device create it, so tests can use device.vbo without
        // first drawing something.
        device.GetDynamicVBO();
        ASSERT_NE(nullptr, device.vbo);
    }
    void TearDown() override
    {
        // Objects and vertex formats are released while the device is still installed. The global
        // pointers are cleared after that, and before the device, a member of this fixture, is
        // destroyed.
        GameObjectTest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        SetActiveColorSpaceForTests(m_SavedSpace);
    }

    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        return texture;
    }

    /// A quad sprite of 2 by 2 units around its centre.
    Sprite* NewQuadSprite(Texture2D* texture = nullptr)
    {
        // With the pivot in the middle and 1 pixel per unit the corners lie at -1 and 1 on both
        // axes. A null texture is allowed: the geometry comes from the rectangle.
        Sprite* sprite = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
        sprite->Initialize(texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 1.0f, 0, kSpriteMeshTypeTight,
                           Vector4f(0, 0, 0, 0), false);
        return sprite;
    }

    /// A sprite whose mesh has vertexCount vertices (the first three make a triangle).
    Sprite* NewSpriteOfVertices(size_t vertexCount)
    {
        Sprite* sprite = NewQuadSprite();
        // The larger rectangle puts the centre pivot at pixel (4, 4). Vertices therefore sit at
        // the origin, except vertex 1 at (4, 0) and vertex 2 at (0, 4). vertexCount must be at
        // least 3, as both are set without a check.
        sprite->m_Rect = Rectf(0, 0, 8, 8);
        std::vector<Vector2f> pixels(vertexCount, Vector2f(4, 4));
        pixels[1] = Vector2f(8, 4);
        pixels[2] = Vector2f(4, 8);
        std::vector<uint16_t> indices;
        // Whole triangles from at most the first 12 vertices, so a huge sprite stays cheap: 5
        // vertices give 3 indices, 8 give 6 and 40,000 give 12.
        for (size_t i = 0; i + 2 < std::min<size_t>(vertexCount, 12); i += 3)
            indices.insert(indices.end(), {(uint16_t)i, (uint16_t)(i + 1), (uint16_t)(i + 2)});
        EXPECT_TRUE(sprite->OverrideGeometry(pixels.data(), vertexCount, indices.data(), indices.size()));
        return sprite;
    }

    SpriteRenderer& NewRenderer(const char* name, Sprite* sprite)
    {
        Orvel::GameObject& go = NewGameObject(name);
        SpriteRenderer* renderer =
            static_cast<SpriteRenderer*>(AddComponentUnchecked(go, ClassTraits_SpriteRenderer::kClassID, nullptr, nullptr));
        renderer->SetSprite(PPtr<Sprite>(sprite));
        return *renderer;
    }

    /// Draws the renderers as one batch, instance i with matrices[i] (identity when missing).
    void DrawBatch(const std::vector<SpriteRenderer*>& renderers, const std::vector<Matrix4x4f>& matrices = {})
    {
        // The list must not be empty, because the call goes through its first renderer; every
        // instance still brings its own renderer and matrix. Transform type 2 is the value for
        // non-uniform scale.
        std::vector<BatchInstanceData> instances(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            instances[i].xform = i < matrices.size() ? matrices[i] : Matrix4x4f();
            instances[i].renderer = renderers[i];
            instances[i].nodeIndex = -1;
            instances[i].subsetIndex = 0;
            instances[i].transformType = 2;
        }
        RenderMultipleMeshData data = {instances.data(), (uint32_t)instances.size(), true};
        renderers[0]->RenderMultiple(data, SpriteShaderChannels());
    }

    static const SharedSpriteRenderData& Geometry(Sprite& sprite) { return sprite.GetRenderData().GetSharedData(); }

    /// Writes the renderer's sprite as a batch is to hold it (the matrix mirrored for its flips, its first
    /// vertex numbered base) at the cursors, which move past it; returns its vertex count.
    static uint32_t WriteExpectedSprite(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t mask,
                                        SpriteRenderer& renderer, const Matrix4x4f& matrix, ColorRGBA32 color,
                                        uint32_t base)
    {
        // Uses TransformSprite itself as the reference, so the batch tests check placement, order,
        // colour and index base against the single-sprite path and not against a second set of
        // formulas.
        const SharedSpriteRenderData& geometry = Geometry(*renderer.GetSprite());
        Matrix4x4f world = matrix;
        // Mirroring the sprite before the world matrix is the same as negating a column of that
        // matrix: column 0 for x, column 1 for y. Column 3, the translation, is untouched, so the
        // sprite turns about its pivot.
        for (int row = 0; row < 4; ++row)
        {
            if (renderer.GetFlipX())
                world.Get(row, 0) = -world.Get(row, 0);
            if (renderer.GetFlipY())
                world.Get(row, 1) = -world.Get(row, 1);
        }
        // The cursors are passed by reference and end just past the written data, which lets
        // callers chain sprites and read the total size from them. Base is added to the indices:
        // index 2 of a sprite that starts at vertex 10 is written as 12.
        TransformSprite(vertexCursor, indexCursor, mask, world, geometry.vertices.data(), (int)geometry.vertices.size(),
                        geometry.indices.data(), (int)geometry.indices.size(), color, (int)base);
        return (uint32_t)geometry.vertices.size();
    }

    SpriteJobDevice device;
    GraphicsCaps m_SavedCaps;
    // Read when the fixture is constructed, before SetUp and the test body, so it is the value
    // from before any change.
    ColorSpace m_SavedSpace = GetCachedActiveColorSpace();
};
}

// The first draw is the plain quad and the second the same quad flipped in x. Vertex 0 is the top
// left corner and vertex 3 the bottom right.
TEST_F(SpriteRendererTest, QuadDrawnAloneWritesItsMeshMirroredUnderTheWorldMatrix)
{
    Sprite* sprite = NewQuadSprite();
    SpriteRenderer& renderer = NewRenderer("Quad", sprite);
    EXPECT_EQ(kRendererSprite, renderer.GetRendererType());
    renderer.Render(0, SpriteShaderChannels());
    ASSERT_EQ(1u, device.vbo->draws.size());
    const SpriteChunkVBO::Chunk& chunk = device.vbo->draws[0].chunk;
    EXPECT_FALSE(device.vbo->draws[0].hasParams);
    EXPECT_EQ(kSpriteStride, chunk.stride);
    ASSERT_EQ(4u * kSpriteStride, chunk.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 2, 1, 3}), chunk.indices);
    // The 2 by 2 rectangle around its centre: x from -1 to 1 and y from -1 to 1, with z at 0.
    EXPECT_EQ(Vector3f(-1, 1, 0), PositionAt(chunk.vertices, 0));
    EXPECT_EQ(Vector3f(1, -1, 0), PositionAt(chunk.vertices, 3));

    AABB before;
    renderer.GetLocalAABB(before);
    renderer.SetFlipX(true);
    renderer.Render(0, SpriteShaderChannels());
    ASSERT_EQ(2u, device.vbo->draws.size());
    // The flip changes the sign of x and leaves y alone, so the corner at (-1, 1) moves to (1, 1).
    // The indices are not looked at again here.
    EXPECT_EQ(Vector3f(1, 1, 0), PositionAt(device.vbo->draws[1].chunk.vertices, 0));
    EXPECT_EQ(Vector3f(-1, -1, 0), PositionAt(device.vbo->draws[1].chunk.vertices, 3));
    AABB after;
    renderer.GetLocalAABB(after);
    // The sprite is centred on its pivot, so mirroring maps its bounds onto themselves. The flat
    // mesh still gets a depth extent of 0.1.
    EXPECT_EQ(before.m_Center, after.m_Center);
    EXPECT_EQ(before.m_Extent, after.m_Extent);
    EXPECT_EQ(Vector3f(1, 1, 0.1f), after.m_Extent);
    EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
}

// Covers the ways a renderer can have nothing to draw: no sprite, a sprite reference that resolves
// to no object, and a sprite whose geometry is empty. Then it does the same for a sprite that
// could be drawn but gets no buffer memory.
TEST_F(SpriteRendererTest, NothingToDrawReleasesEveryReference)
{
    Sprite* empty = NewQuadSprite();
    // Empties the geometry while the sprite itself still resolves, so the renderer gets further
    // than with a missing sprite and has a reference to give back.
    empty->GetRenderData().SetVertices(static_cast<const SpriteVertex*>(nullptr), 0);
    Sprite* quad = NewQuadSprite();
    SpriteRenderer& none = NewRenderer("None", nullptr);
    SpriteRenderer& gone = NewRenderer("Gone", nullptr);
    PPtr<Sprite> missing;
    // An instance ID that belongs to no object: the pointer is not null, but it resolves to
    // nothing.
    missing.SetInstanceID(987654321);
    gone.SetSprite(missing);
    SpriteRenderer& hollow = NewRenderer("Hollow", empty);
    SpriteRenderer& drawn = NewRenderer("Drawn", quad);

    for (SpriteRenderer* renderer : {&none, &gone, &hollow})
    {
        renderer->Render(0, SpriteShaderChannels());
        AABB bounds;
        renderer->GetLocalAABB(bounds);
        if (renderer != &hollow)
        {
            EXPECT_EQ(Vector3f(0, 0, 0), bounds.m_Extent);
        }
    }
    EXPECT_TRUE(device.vbo->draws.empty());
    DrawBatch({&none, &gone, &hollow});
    EXPECT_TRUE(device.vbo->draws.empty());
    EXPECT_TRUE(device.batches.empty()) << "nothing to schedule";

    // No room in the dynamic buffer: nothing drawn, references still released.
    device.vbo->refuseChunks = true;
    drawn.Render(0, SpriteShaderChannels());
    // The same sprite twice with an empty one between, so more than one reference is taken on one
    // geometry and each must be returned.
    DrawBatch({&drawn, &hollow, &drawn});
    EXPECT_TRUE(device.vbo->draws.empty());
    // With no chunk the device does not wait for the jobs: they release their
    // references on the workers.
    for (int wait = 0; wait < 5000 && Geometry(*quad).GetRefCount() != 1; ++wait)
    {
        // The test thread helps by running a queued job, and sleeps when there is none. The loop
        // is limited to 5,000 turns, so a reference that never returns ends in a failed check
        // below and not in a hang.
        if (!ExecuteOneJobQueueJob())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(1, Geometry(*empty).GetRefCount());
    EXPECT_EQ(1, Geometry(*quad).GetRefCount());
}

TEST_F(SpriteRendererTest, OnlyTheFirstMaterialSlotDraws)
{
    SpriteRenderer& renderer = NewRenderer("Hero", NewQuadSprite());
    LogCapture log;
    // Slots 1 and 2 each log a warning with the game object's name and draw nothing, hence two
    // messages for two calls.
    renderer.Render(1, SpriteShaderChannels());
    renderer.Render(2, SpriteShaderChannels());
    EXPECT_TRUE(device.vbo->draws.empty());
    EXPECT_EQ(2, log.Count("Hero has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                           "reset the SpriteRenderer's material list."));
    EXPECT_TRUE(log.AllModesAre(kLogModeWarning));
}

// Draws one renderer many times in a single batch and checks where it is cut. A pass ends when the
// next sprite would take it past 32,767 vertices or when its jobs are used up, whichever comes
// first.
TEST_F(SpriteRendererTest, BatchesSplitIntoPassesByJobsAndVertices)
{
    struct Case
    {
        const char* what;
        size_t vertices;
        size_t count;
        // The vertex count of each expected pass, in order; its length is the number of draws and
        // of scheduled batches.
        std::vector<uint32_t> drawnVertices;
        size_t firstPassJobs;
        uint32_t lastJobOfFirstPass;
    };
    // In the first case 127 * 64 + 1 = 8,129 sprites fill the pass and one is left over. In the
    // second, 63 full jobs hold 4,032 sprites and the 64th holds the other 63, which is 504
    // vertices; the remaining 5 sprites make the 40 vertices of the second pass.
    const Case cases[] = {
        // 127 jobs of 64 quads and a 128th of one: 8,129 sprites, 32,516 vertices.
        {"quads past one pass", 4, 8130, {32516, 4}, 128, 4},
        // 4,095 sprites of 8 vertices (32,760); the next would pass 32,767 and opens the second pass.
        {"8-vertex sprites", 8, 4100, {32760, 40}, 64, 8 * 63},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.vbo->draws.clear();
        device.batches.clear();
        Sprite* sprite = c.vertices == 4 ? NewQuadSprite() : NewSpriteOfVertices(c.vertices);
        SpriteRenderer& renderer = NewRenderer("Crowd", sprite);
        // The same renderer for every instance: a batch counts entries, not distinct renderers, so
        // one object is enough to reach the limits.
        DrawBatch(std::vector<SpriteRenderer*>(c.count, &renderer));
        ASSERT_EQ(c.drawnVertices.size(), device.vbo->draws.size());
        for (size_t i = 0; i < c.drawnVertices.size(); ++i)
        {
            const SpriteChunkVBO::Draw& draw = device.vbo->draws[i];
            ASSERT_TRUE(draw.hasParams);
            EXPECT_EQ(c.drawnVertices[i], draw.params.vertexCount);
            // Each pass has a chunk of its own and starts again at vertex 0, which keeps its
            // indices small enough for 16 bits.
            EXPECT_EQ(0u, draw.params.firstVertex);
            EXPECT_EQ(kSpriteStride, draw.params.stride);
            EXPECT_EQ(draw.chunk.indices.size(), draw.params.indexCount);
            for (uint16_t index : draw.chunk.indices)
                ASSERT_LT(index, draw.params.vertexCount);
        }
        // One scheduled batch per draw, so the first batch describes the first pass.
        ASSERT_EQ(c.drawnVertices.size(), device.batches.size());
        EXPECT_EQ(c.firstPassJobs, device.batches[0].size());
        EXPECT_EQ(c.lastJobOfFirstPass, device.batches[0].back());
        EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
    }
}

TEST_F(SpriteRendererTest, SpriteTooLargeForABatchIsDrawnAloneAndTheRestStillBatch)
{
    Sprite* quad = NewQuadSprite();
    // More vertices than the 32,767 that a pass can hold, so this sprite cannot join any batch.
    Sprite* large = NewSpriteOfVertices(40000);
    SpriteRenderer& a = NewRenderer("A", quad);
    SpriteRenderer& big = NewRenderer("Big", large);
    Matrix4x4f moved;
    moved.Get(0, 3) = 10.0f;
    // Instance 2, the large sprite, gets the translation; the two quads after it have no matrix in
    // the list and use the identity.
    DrawBatch({&a, &a, &big, &a, &a}, {Matrix4x4f(), Matrix4x4f(), moved});
    // The large sprite splits the list and the drawing order is kept: two quads (8 vertices), the
    // large sprite, two quads. Moving it to the end would change what is painted over what.
    ASSERT_EQ(3u, device.vbo->draws.size());
    EXPECT_EQ(8u, device.vbo->draws[0].params.vertexCount);
    EXPECT_FALSE(device.vbo->draws[1].hasParams) << "alone, in a chunk of its own";
    EXPECT_EQ(40000u * kSpriteStride, device.vbo->draws[1].chunk.vertices.size());
    // Pixel (8, 4) around the centre pivot (4, 4), moved by 10 along x.
    EXPECT_EQ(Vector3f(14, 0, 0), PositionAt(device.vbo->draws[1].chunk.vertices, 1));
    EXPECT_EQ(8u, device.vbo->draws[2].params.vertexCount);
    EXPECT_EQ(1, Geometry(*large).GetRefCount());
    EXPECT_EQ(1, Geometry(*quad).GetRefCount());
}

// Entries of a job take and give back one reference each, also when runs of
// one geometry alternate with another's inside a job and across jobs.
TEST_F(SpriteRendererTest, AlternatingGeometriesInBatchesGiveBackEveryReference)
{
    Sprite* quad = NewQuadSprite();
    Sprite* six = NewSpriteOfVertices(6);
    SpriteRenderer& a = NewRenderer("A", quad);
    SpriteRenderer& b = NewRenderer("B", six);
    // A pattern of six entries repeated 40 times gives 240. Jobs of 64 entries do not line up with
    // it (64 = 10 * 6 + 4), so runs of one geometry are cut at different places by the job
    // borders.
    std::vector<SpriteRenderer*> crowd;
    for (int i = 0; i < 40; ++i)
        for (SpriteRenderer* r : {&a, &a, &b, &a, &b, &b})
            crowd.push_back(r);
    DrawBatch(crowd);
    ASSERT_EQ(1u, device.vbo->draws.size());
    // Each pattern has three quads and three six-vertex sprites: 12 + 18 = 30 vertices, or 1,200
    // in all, well within one pass.
    EXPECT_EQ(40u * (3 * 4 + 3 * 6), device.vbo->draws[0].params.vertexCount);
    EXPECT_EQ(1, Geometry(*quad).GetRefCount());
    EXPECT_EQ(1, Geometry(*six).GetRefCount());

    // Without a chunk the device does not wait: the jobs give them back on the workers.
    device.vbo->refuseChunks = true;
    // The references taken for the batch must come back even though there is no memory to write
    // to.
    DrawBatch(crowd);
    for (int wait = 0; wait < 5000 && (Geometry(*quad).GetRefCount() != 1 || Geometry(*six).GetRefCount() != 1); ++wait)
    {
        if (!ExecuteOneJobQueueJob())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(1, Geometry(*quad).GetRefCount());
    EXPECT_EQ(1, Geometry(*six).GetRefCount());
}

// More geometries in one pass than are counted at once, in runs and
// scattered, each over several jobs: every reference comes back.
TEST_F(SpriteRendererTest, ManyGeometriesInOnePassGiveBackEveryReference)
{
    std::vector<Sprite*> sprites;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 20; ++i)
    {
        // Every sprite has a geometry of its own, so 20 separate reference counts are in play:
        // even ones with 4 vertices, odd ones with 6.
        sprites.push_back(i % 2 == 0 ? NewQuadSprite() : NewSpriteOfVertices(6));
        renderers.push_back(&NewRenderer("Item", sprites.back()));
    }
    std::vector<SpriteRenderer*> crowd;
    uint32_t vertices = 0;
    for (int i = 0; i < 600; ++i)
    {
        // The first 300 entries are runs of 15 equal sprites. The rest step by 7 through 20
        // sprites; 7 and 20 share no factor, so all 20 come up before any repeats and no two
        // neighbours are equal.
        const int k = i < 300 ? i / 15 : (i * 7) % 20;
        crowd.push_back(renderers[(size_t)k]);
        vertices += k % 2 == 0 ? 4 : 6;
    }
    DrawBatch(crowd);
    ASSERT_EQ(1u, device.vbo->draws.size());
    // Both halves use each sprite 15 times, so the total is 600 entries at 5 vertices on average:
    // 3,000, which fits one pass.
    EXPECT_EQ(vertices, device.vbo->draws[0].params.vertexCount);
    for (Sprite* sprite : sprites)
        EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
}

// Compares the two drawing paths. Alone, the buffer holds positions with the flips applied but no
// instance matrix; in a batch they are already transformed. Multiplying the first by the matrix
// must give the second.
TEST_F(SpriteRendererTest, JobsWriteWhatDrawingAloneWritesInWorldSpace)
{
    Texture2D* texture = NewTexture(4, 4);
    std::vector<Sprite*> sprites = {NewQuadSprite(texture), NewSpriteOfVertices(6), NewQuadSprite(texture)};
    for (Sprite* sprite : sprites)
        sprite->AwakeFromLoad(kDefaultAwakeFromLoad);
    std::vector<SpriteRenderer*> renderers;
    for (size_t i = 0; i < sprites.size(); ++i)
        renderers.push_back(&NewRenderer("Item", sprites[i]));
    renderers[0]->SetColor(ColorRGBAf(1, 0.5f, 0.25f, 1));
    renderers[1]->SetFlipX(true);
    renderers[2]->SetFlipY(true);
    renderers[2]->SetColor(ColorRGBAf(0, 0, 1, 0.5f));
    // Sprite 0 is moved, sprite 1 stretched and moved, sprite 2 sheared, so a batch that used the
    // wrong entry's matrix or dropped an off-diagonal term would show.
    std::vector<Matrix4x4f> matrices(3);
    matrices[0].Get(0, 3) = 3;
    matrices[1].Get(0, 0) = 2;
    matrices[1].Get(1, 3) = -1;
    matrices[2].Get(0, 1) = 1; // a shear

    // Each renderer is drawn by itself first and its chunk copied, because the list of draws is
    // cleared before the batch.
    std::vector<SpriteChunkVBO::Chunk> alone;
    for (SpriteRenderer* renderer : renderers)
    {
        renderer->Render(0, SpriteShaderChannels());
        alone.push_back(device.vbo->draws.back().chunk);
    }
    device.vbo->draws.clear();
    DrawBatch(renderers, matrices);
    ASSERT_EQ(1u, device.vbo->draws.size());
    const SpriteChunkVBO::Chunk& batch = device.vbo->draws[0].chunk;
    size_t firstVertex = 0, firstIndex = 0;
    for (size_t s = 0; s < alone.size(); ++s)
    {
        SCOPED_TRACE(s);
        const size_t count = alone[s].vertices.size() / kSpriteStride;
        for (size_t v = 0; v < count; ++v)
        {
            // Positions are compared with a small tolerance, since here the flip and the matrix
            // are applied in two steps.
            const Vector3f expected = matrices[s].MultiplyPoint3(PositionAt(alone[s].vertices, v));
            const Vector3f actual = PositionAt(batch.vertices, firstVertex + v);
            EXPECT_NEAR(expected.x, actual.x, 1e-5f);
            EXPECT_NEAR(expected.y, actual.y, 1e-5f);
            EXPECT_NEAR(expected.z, actual.z, 1e-5f);
            // Skips the 12 bytes of position; the other 12 bytes, colour and texture coordinate,
            // do not depend on the matrix and must match exactly.
            const uint8_t* a = alone[s].vertices.data() + v * kSpriteStride + 12;
            const uint8_t* b = batch.vertices.data() + (firstVertex + v) * kSpriteStride + 12;
            EXPECT_EQ(0, std::memcmp(a, b, kSpriteStride - 12)) << "colour and texture coordinate";
        }
        // Indices are moved by the number of vertices before the sprite: 0 for the first quad, 4
        // for the six-vertex sprite and 10 for the last quad.
        for (size_t i = 0; i < alone[s].indices.size(); ++i)
            EXPECT_EQ(alone[s].indices[i] + firstVertex, batch.indices[firstIndex + i]);
        firstVertex += count;
        firstIndex += alone[s].indices.size();
    }
    EXPECT_EQ(firstVertex * kSpriteStride, batch.vertices.size());
    // The device's world matrix must be the identity after a batch; any other would transform the
    // positions a second time. Element 12 is the x translation.
    EXPECT_EQ(Matrix4x4f().m_Data[0], device.GetWorldMatrix().m_Data[0]);
    EXPECT_EQ(0.0f, device.GetWorldMatrix().m_Data[12]) << "positions are in world space";
}

TEST_F(SpriteRendererTest, BatchedBytesAreThoseOfTransformSpriteForEveryChannelSet)
{
    // Every entry of a batch, bit for bit as TransformSprite writes it alone
    // with the entry's mirrored world matrix, colour and index base: with the
    // sprite channels only and with a normal and a tangent asked for.
    Texture2D* texture = NewTexture(4, 4);
    std::vector<Sprite*> sprites = {NewQuadSprite(texture), NewSpriteOfVertices(6), NewQuadSprite(texture)};
    for (Sprite* sprite : sprites)
        sprite->AwakeFromLoad(kDefaultAwakeFromLoad);
    std::vector<SpriteRenderer*> renderers;
    // 70 entries are more than the 64 of one job, so at least one job border is crossed. Every
    // fifth entry is the six-vertex sprite; the others change between the two quads every nine
    // entries.
    for (int i = 0; i < 70; ++i)
    {
        SpriteRenderer& renderer = NewRenderer("Item", sprites[i % 5 == 4 ? 1 : (i / 9) % 2 == 0 ? 0 : 2]);
        // Blue starts at 1.5 and falls by 0.02 per entry, so the first 25 entries are above 1 and
        // go through the clamp.
        renderer.SetColor(ColorRGBAf(0.1f * (float)(i % 11), 0.7f, 1.5f - 0.02f * (float)i, 0.25f));
        renderer.SetFlipX(i % 3 == 1);
        renderer.SetFlipY(i % 4 == 2);
        renderers.push_back(&renderer);
    }
    std::vector<Matrix4x4f> matrices(renderers.size());
    for (size_t i = 0; i < matrices.size(); ++i)
    {
        // Uneven scale, shear and a depth scale of 1.7 make the matrices change normals and
        // tangents too, which matters for the second channel set.
        matrices[i].Get(0, 0) = 0.3f + 0.11f * (float)(i % 7);
        matrices[i].Get(1, 0) = 0.2f;
        matrices[i].Get(0, 1) = -0.35f * (float)(i % 3);
        matrices[i].Get(2, 2) = 1.7f;
        matrices[i].Get(0, 3) = 0.37f * (float)i;
        matrices[i].Get(1, 3) = -1.3f;
        matrices[i].Get(2, 3) = 5.1f;
    }
    ChannelAssigns lit = SpriteShaderChannels();
    // The extra channels make the vertices larger than kSpriteStride, so this test compares whole
    // buffers and does not use PositionAt.
    lit.Bind(kShaderChannelNormal, (VertexComponent)(kVertexCompAttrib0 + 2));
    lit.Bind(kShaderChannelTangent, (VertexComponent)(kVertexCompAttrib0 + 3));
    // Set before both the batch and the expected colours are made, as the two must convert in the
    // same space.
    SetActiveColorSpaceForTests(kLinearColorSpace);
    for (const ChannelAssigns& channels : {SpriteShaderChannels(), lit})
    {
        const uint32_t mask = CalculateSpriteChannelMask(channels);
        SCOPED_TRACE(mask);
        std::vector<BatchInstanceData> instances(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            instances[i].xform = matrices[i];
            instances[i].renderer = renderers[i];
            instances[i].nodeIndex = -1;
            instances[i].subsetIndex = 0;
            instances[i].transformType = 2;
        }
        device.vbo->draws.clear();
        RenderMultipleMeshData data = {instances.data(), (uint32_t)instances.size(), true};
        renderers[0]->RenderMultiple(data, channels);
        ASSERT_EQ(1u, device.vbo->draws.size());
        const SpriteChunkVBO::Chunk& batch = device.vbo->draws[0].chunk;

        // The spare bytes take a small excess, so an expected output that is too long shows up in
        // the size checks below.
        std::vector<uint8_t> vertices(batch.vertices.size() + 64);
        std::vector<uint16_t> indices(batch.indices.size() + 8);
        uint8_t* vertexCursor = vertices.data();
        uint16_t* indexCursor = indices.data();
        int base = 0;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            // Base is read for the call before the returned count is added to it: the first sprite
            // is numbered from 0 and the one after a quad from 4.
            base += (int)WriteExpectedSprite(vertexCursor, indexCursor, mask, *renderers[i], matrices[i],
                                             SpriteRenderer::GetDeviceColor(renderers[i]->GetColor()), (uint32_t)base);
        }
        // The cursors give the number of bytes and indices expected. The sizes must agree before
        // the contents are compared over the batch's length.
        ASSERT_EQ(batch.vertices.size(), (size_t)(vertexCursor - vertices.data()));
        ASSERT_EQ(batch.indices.size(), (size_t)(indexCursor - indices.data()));
        EXPECT_EQ(0, std::memcmp(vertices.data(), batch.vertices.data(), batch.vertices.size()));
        EXPECT_TRUE(std::equal(batch.indices.begin(), batch.indices.end(), indices.begin()));
    }
}

TEST_F(SpriteRendererTest, BatchedPassesKeepEveryEntrysBytesAndOrderAcrossTintsFlipsAndMeshTypes)
{
    // Whole batches, pass by pass, bit for bit as TransformSprite writes each
    // entry alone with its mirrored world matrix, device colour and index base:
    // runs of equal tints broken by others (out of range and not a number
    // among them), flips, full-rect, tight and six-vertex sprites side by
    // side, in the order of the instances, in both colour spaces and byte
    // orders, with the sprite channels and with a normal and a tangent.
    Texture2D* texture = NewTexture(8, 8);
    Sprite* full = NewObject<Sprite>(ClassTraits_Sprite::kClassID);
    // An off-centre pivot at pixel (1, 1.5) of a 4 by 2 rectangle: a flip moves this sprite
    // visibly, unlike the centred quad, whose corners only trade places.
    full->Initialize(texture, Rectf(0, 0, 4, 2), Vector2f(0.25f, 0.75f), 2.0f, 0, kSpriteMeshTypeFullRect,
                     Vector4f(0, 0, 0, 0), false);
    std::vector<Sprite*> sprites = {NewQuadSprite(texture), full, NewSpriteOfVertices(6)};
    for (Sprite* sprite : sprites)
        sprite->AwakeFromLoad(kDefaultAwakeFromLoad);
    const ColorRGBAf tints[] = {ColorRGBAf(1, 0.5f, 0, 1), ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f),
                                ColorRGBAf(1.5f, -0.25f, 0.04f, 2.0f),
                                ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0.999f, 0.0019f, 0.5f)};
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 24; ++i)
    {
        // Neighbouring renderers differ in sprite: the first six use 0, 1, 0, 2, 1, 2.
        SpriteRenderer& renderer = NewRenderer("Item", sprites[(i / 3 + i % 2) % 3]);
        renderer.SetFlipX(i % 5 == 1);
        renderer.SetFlipY(i % 7 >= 5);
        // Renderers share a tint in pairs, 0 and 1, then 2 and 3, and the four tints come round
        // again after eight renderers.
        renderer.SetColor(tints[(i / 2) % 4]);
        renderers.push_back(&renderer);
    }
    ChannelAssigns lit = SpriteShaderChannels();
    lit.Bind(kShaderChannelNormal, (VertexComponent)(kVertexCompAttrib0 + 2));
    lit.Bind(kShaderChannelTangent, (VertexComponent)(kVertexCompAttrib0 + 3));
    struct Case
    {
        ColorSpace space;
        bool swizzle;
        bool lit;
        size_t count;
        size_t passes;
    };
    // 150 entries make one pass of several jobs. 8,200 entries need two: even at 4 vertices each
    // they come to 32,800, past the limit of 32,767.
    const Case cases[] = {
        {kGammaColorSpace, false, false, 150, 1},
        {kGammaColorSpace, true, false, 150, 1},
        {kLinearColorSpace, false, false, 150, 1},
        {kLinearColorSpace, true, true, 150, 1},
        {kGammaColorSpace, false, false, 8200, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << ", swizzle " << c.swizzle << ", lit " << c.lit
                                        << ", " << c.count);
        // Colour space and byte order are global and are read both when drawing and when the
        // expected colours are made, so they are set first.
        SetActiveColorSpaceForTests(c.space);
        GetGraphicsCaps().needsToSwizzleVertexColors = c.swizzle;
        const ChannelAssigns channels = c.lit ? lit : SpriteShaderChannels();
        const uint32_t mask = CalculateSpriteChannelMask(channels);
        std::vector<BatchInstanceData> instances(c.count);
        std::vector<SpriteRenderer*> order(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            // The same renderer twice, then another: with the tints below,
            // runs of equal tints of one to four entries.
            order[i] = renderers[(i / 3 * 5 + (i % 3 == 2 ? 1 : 0)) % renderers.size()];
            instances[i].xform = Matrix4x4f();
            instances[i].xform.Get(0, 0) = 0.5f + 0.125f * (float)(i % 5);
            instances[i].xform.Get(1, 0) = 0.25f * (float)(i % 3);
            instances[i].xform.Get(0, 1) = -0.3f;
            instances[i].xform.Get(2, 2) = 1.5f;
            instances[i].xform.Get(0, 3) = 0.1f * (float)i;
            instances[i].xform.Get(1, 3) = -2.0f + (float)(i % 11);
            instances[i].xform.Get(2, 3) = 3.0f;
            instances[i].renderer = order[i];
            instances[i].nodeIndex = -1;
            instances[i].subsetIndex = 0;
            instances[i].transformType = 2;
        }
        std::vector<ColorRGBA32> colours(c.count);
        for (size_t i = 0; i < c.count; ++i)
            colours[i] = SpriteRenderer::GetDeviceColor(order[i]->GetColor());
        device.vbo->draws.clear();
        RenderMultipleMeshData data = {instances.data(), (uint32_t)instances.size(), true};
        order[0]->RenderMultiple(data, channels);
        ASSERT_EQ(c.passes, device.vbo->draws.size());

        // Carries on from pass to pass, so the passes together must hold every instance once and
        // in order.
        size_t next = 0;
        for (const SpriteChunkVBO::Draw& draw : device.vbo->draws)
        {
            const SpriteChunkVBO::Chunk& batch = draw.chunk;
            std::vector<uint8_t> vertices(batch.vertices.size() + 1024);
            std::vector<uint16_t> indices(batch.indices.size() + 64);
            uint8_t* vertexCursor = vertices.data();
            uint16_t* indexCursor = indices.data();
            uint32_t base = 0;
            // A pass is as long as its draw says. The check on next stops the loop at the end of
            // the list if a draw claims more vertices than are left.
            while (next < c.count && base < draw.params.vertexCount)
            {
                base += WriteExpectedSprite(vertexCursor, indexCursor, mask, *order[next], instances[next].xform,
                                            colours[next], base);
                ++next;
            }
            // Equality shows that a pass ends between two sprites and never inside one.
            ASSERT_EQ(draw.params.vertexCount, base);
            ASSERT_EQ(batch.vertices.size(), (size_t)(vertexCursor - vertices.data()));
            ASSERT_EQ(batch.indices.size(), (size_t)(indexCursor - indices.data()));
            EXPECT_EQ(0, std::memcmp(vertices.data(), batch.vertices.data(), batch.vertices.size()));
            EXPECT_TRUE(std::equal(batch.indices.begin(), batch.indices.end(), indices.begin()));
        }
        EXPECT_EQ(c.count, next);
    }
    for (Sprite* sprite : sprites)
        EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
}

// Three vertices take 72 bytes, which is 4 * 16 + 8, so the next sprite starts 8 bytes into a
// 16-byte word; a quad's 96 bytes keep the alignment as it was. Mixing them makes sprites start at
// both offsets.
TEST_F(SpriteRendererTest, SpritesOfOddVertexCountsKeepEveryEntrysBytesWhereverTheyStartInTheChunk)
{
    // Sprites of 3, 5 and 7 vertices among quads move the next entry's first
    // vertex by 24 bytes against the chunk's 16-byte words: every entry, in
    // every job of the pass (the calling thread's and the workers'), bit for
    // bit what TransformSprite writes for it alone.
    std::vector<Sprite*> sprites = {NewSpriteOfVertices(3), NewQuadSprite(), NewSpriteOfVertices(5),
                                    NewSpriteOfVertices(7)};
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 8; ++i)
    {
        // The index i * 3 % 4 runs 0, 3, 2, 1 and repeats, so each of the four sprites is used by
        // two renderers.
        SpriteRenderer& renderer = NewRenderer("Odd", sprites[(size_t)(i * 3 % 4)]);
        renderer.SetFlipX(i % 3 == 1);
        renderer.SetColor(ColorRGBAf(0.125f * (float)i, 1.0f, 0.5f, 0.75f));
        renderers.push_back(&renderer);
    }
    // 700 entries make 11 jobs of up to 64 but at most 4,900 vertices, so everything stays in one
    // pass.
    const size_t count = 700;
    std::vector<BatchInstanceData> instances(count);
    std::vector<SpriteRenderer*> order(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Goes through the renderers in steps of one or two, 0, 1, 3, 5, 6, 0 and so on, so the
        // vertex counts follow one another in changing order.
        order[i] = renderers[(i * 5 / 3) % renderers.size()];
        instances[i].xform = Matrix4x4f();
        instances[i].xform.Get(0, 0) = 0.75f + 0.25f * (float)(i % 3);
        instances[i].xform.Get(1, 0) = 0.5f;
        instances[i].xform.Get(0, 3) = 0.5f * (float)i;
        instances[i].xform.Get(1, 3) = (float)(i % 9);
        instances[i].renderer = order[i];
        instances[i].nodeIndex = -1;
        instances[i].subsetIndex = 0;
        instances[i].transformType = 2;
    }
    device.vbo->draws.clear();
    device.batches.clear();
    RenderMultipleMeshData data = {instances.data(), (uint32_t)instances.size(), true};
    order[0]->RenderMultiple(data, SpriteShaderChannels());
    ASSERT_EQ(1u, device.vbo->draws.size());
    ASSERT_EQ(1u, device.batches.size());
    EXPECT_GT(device.batches[0].size(), 8u) << "jobs on the calling thread and on the workers";
    const SpriteChunkVBO::Chunk& batch = device.vbo->draws[0].chunk;
    std::vector<uint8_t> vertices(batch.vertices.size() + 1024);
    std::vector<uint16_t> indices(batch.indices.size() + 64);
    uint8_t* vertexCursor = vertices.data();
    uint16_t* indexCursor = indices.data();
    uint32_t base = 0;
    const uint32_t mask = CalculateSpriteChannelMask(SpriteShaderChannels());
    for (size_t i = 0; i < count; ++i)
    {
        base += WriteExpectedSprite(vertexCursor, indexCursor, mask, *order[i], instances[i].xform,
                                    SpriteRenderer::GetDeviceColor(order[i]->GetColor()), base);
    }
    ASSERT_EQ(batch.vertices.size(), (size_t)(vertexCursor - vertices.data()));
    ASSERT_EQ(batch.indices.size(), (size_t)(indexCursor - indices.data()));
    EXPECT_EQ(0, std::memcmp(vertices.data(), batch.vertices.data(), batch.vertices.size()));
    EXPECT_TRUE(std::equal(batch.indices.begin(), batch.indices.end(), indices.begin()));
    for (Sprite* sprite : sprites)
        EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
}

TEST_F(SpriteRendererTest, PassesWithSkippedAndOversizedItemsKeepEveryEntrysBytesInEveryJob)
{
    // Passes of several jobs (some of a pass written on the calling thread,
    // the rest by the workers from their entries) with items that
    // draw nothing, and sprites too large for a batch at a pass's start and
    // in its middle (which ends the pass): every batched entry is where and
    // what TransformSprite writes for it alone, and every reference comes back.
    Sprite* quad = NewQuadSprite();
    Sprite* six = NewSpriteOfVertices(6);
    Sprite* large = NewSpriteOfVertices(40000);
    quad->AwakeFromLoad(kDefaultAwakeFromLoad);
    six->AwakeFromLoad(kDefaultAwakeFromLoad);
    SpriteRenderer& none = NewRenderer("None", nullptr);
    SpriteRenderer& big = NewRenderer("Big", large);
    std::vector<SpriteRenderer*> drawn;
    for (int i = 0; i < 6; ++i)
    {
        SpriteRenderer& renderer = NewRenderer("Item", i % 3 == 2 ? six : quad);
        renderer.SetFlipX(i == 1 || i == 4);
        renderer.SetFlipY(i == 3);
        renderer.SetColor(ColorRGBAf(0.1f * (float)i, 0.5f, 1.0f - 0.15f * (float)i, 1.0f));
        drawn.push_back(&renderer);
    }
    std::vector<SpriteRenderer*> order;
    for (int i = 0; i < 700; ++i)
    {
        // Large sprites stand at 0, 1 and 380, and every ninth entry from 4 on draws nothing. The
        // rest take the six drawn renderers in pairs.
        if (i < 2 || i == 380)
            order.push_back(&big);
        else if (i % 9 == 4)
            order.push_back(&none);
        else
            order.push_back(drawn[(i / 2) % drawn.size()]);
    }
    std::vector<Matrix4x4f> matrices(order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        matrices[i].Get(0, 0) = 0.5f + 0.25f * (float)(i % 3);
        matrices[i].Get(1, 0) = -0.125f * (float)(i % 4);
        matrices[i].Get(0, 3) = 0.5f * (float)i;
        matrices[i].Get(1, 3) = (float)(i % 13);
    }
    DrawBatch(order, matrices);

    const std::vector<SpriteChunkVBO::Draw>& draws = device.vbo->draws;
    ASSERT_EQ(5u, draws.size()) << "two alone, a pass, one alone, a pass";
    EXPECT_FALSE(draws[0].hasParams);
    EXPECT_FALSE(draws[1].hasParams);
    EXPECT_FALSE(draws[3].hasParams);
    ASSERT_TRUE(draws[2].hasParams);
    ASSERT_TRUE(draws[4].hasParams);
    const uint32_t mask = CalculateSpriteChannelMask(SpriteShaderChannels());
    size_t next = 0;
    // Draws 0, 1 and 3 are the large sprites; 2 and 4 are the passes. The position in the list is
    // kept between the two, so the second continues where the first stopped.
    for (size_t d : {2u, 4u})
    {
        SCOPED_TRACE(testing::Message() << "draw " << d);
        const SpriteChunkVBO::Chunk& batch = draws[d].chunk;
        std::vector<uint8_t> vertices(batch.vertices.size() + 1024);
        std::vector<uint16_t> indices(batch.indices.size() + 64);
        uint8_t* vertexCursor = vertices.data();
        uint16_t* indexCursor = indices.data();
        uint32_t base = 0;
        size_t entries = 0;
        for (; next < order.size() && base < draws[d].params.vertexCount; ++next)
        {
            // Skipped items write nothing and take no vertex numbers, so the next sprite follows
            // directly on the last one written.
            if (order[next] == &none || order[next] == &big)
                continue;
            base += WriteExpectedSprite(vertexCursor, indexCursor, mask, *order[next], matrices[next],
                                        SpriteRenderer::GetDeviceColor(order[next]->GetColor()), base);
            ++entries;
        }
        // The first pass holds 336 entries, 2 to 379 without 42 empty ones; the second holds 283,
        // 381 to 699 without 36.
        EXPECT_GT(entries, 3u * (size_t)SpriteRendererGeometryJob::kMaxEntries) << "several jobs in the pass";
        ASSERT_EQ(draws[d].params.vertexCount, base);
        ASSERT_EQ(batch.vertices.size(), (size_t)(vertexCursor - vertices.data()));
        ASSERT_EQ(batch.indices.size(), (size_t)(indexCursor - indices.data()));
        EXPECT_EQ(0, std::memcmp(vertices.data(), batch.vertices.data(), batch.vertices.size()));
        EXPECT_TRUE(std::equal(batch.indices.begin(), batch.indices.end(), indices.begin()));
        if (d == 2)
        {
            // Checked first because the next line reads the list at this place. Entry 379 is a
            // drawn one, so the loop stops right after it, at the large sprite at 380.
            ASSERT_LT(next, order.size());
            EXPECT_EQ(&big, order[next]) << "the first pass ends before the large sprite";
        }
    }
    // The last entry, 699, is a drawn one, so reaching its vertices also takes next past the empty
    // items before it, to the end of the list.
    EXPECT_EQ(order.size(), next);
    EXPECT_EQ(1, Geometry(*quad).GetRefCount());
    EXPECT_EQ(1, Geometry(*six).GetRefCount());
    EXPECT_EQ(1, Geometry(*large).GetRefCount());
}

TEST_F(SpriteRendererTest, PassesEndingAtTheVertexLimitKeepEveryEntrysBytesInEveryJob)
{
    // Passes that end at the vertex limit sooner than their item count alone
    // would end them (6- and 8-vertex sprites: the first pass holds fewer
    // jobs than a pass of 64 quads per job would), then a short last pass:
    // every job, whichever thread writes it, holds what TransformSprite
    // writes for its entries alone, in order.
    std::vector<Sprite*> sprites = {NewSpriteOfVertices(6), NewSpriteOfVertices(8), NewSpriteOfVertices(6)};
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 6; ++i)
    {
        SpriteRenderer& renderer = NewRenderer("Limit", sprites[(size_t)(i % 3)]);
        renderer.SetFlipX(i == 2 || i == 5);
        renderer.SetFlipY(i == 4);
        renderer.SetColor(ColorRGBAf(0.2f * (float)i, 0.75f, 0.1f * (float)(5 - i), 1.0f));
        renderers.push_back(&renderer);
    }
    std::vector<SpriteRenderer*> order(12000);
    std::vector<Matrix4x4f> matrices(order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Runs of five equal renderers. Thirty entries hold 10 sprites of 8 vertices and 20 of 6,
        // 200 vertices in all, so 12,000 entries come to 80,000: two full passes and a rest.
        order[i] = renderers[(i / 5) % renderers.size()];
        matrices[i].Get(0, 0) = 0.5f + 0.125f * (float)(i % 5);
        matrices[i].Get(0, 1) = 0.25f;
        matrices[i].Get(0, 3) = 0.25f * (float)(i % 400);
        matrices[i].Get(1, 3) = (float)(i / 400);
    }
    device.vbo->draws.clear();
    device.batches.clear();
    DrawBatch(order, matrices);

    const std::vector<SpriteChunkVBO::Draw>& draws = device.vbo->draws;
    ASSERT_EQ(3u, draws.size()) << "two passes at the vertex limit and a short one";
    ASSERT_EQ(3u, device.batches.size());
    // 4,914 entries, 32,762 vertices, fit the first pass; the next sprite has 8 and would go past
    // 32,767. At 64 entries a job that is 77 jobs, against 128 for a pass of quads.
    EXPECT_LT(device.batches[0].size(), 100u) << "fewer jobs than 12,000 items alone would give a pass";
    const uint32_t mask = CalculateSpriteChannelMask(SpriteShaderChannels());
    size_t next = 0;
    for (size_t d = 0; d < draws.size(); ++d)
    {
        SCOPED_TRACE(testing::Message() << "draw " << d);
        ASSERT_TRUE(draws[d].hasParams);
        const SpriteChunkVBO::Chunk& batch = draws[d].chunk;
        std::vector<uint8_t> vertices(batch.vertices.size() + 1024);
        std::vector<uint16_t> indices(batch.indices.size() + 64);
        uint8_t* vertexCursor = vertices.data();
        uint16_t* indexCursor = indices.data();
        // The vertex numbers start again in each pass while next goes on, since each pass is drawn
        // from its own chunk.
        uint32_t base = 0;
        for (; next < order.size() && base < draws[d].params.vertexCount; ++next)
        {
            base += WriteExpectedSprite(vertexCursor, indexCursor, mask, *order[next], matrices[next],
                                        SpriteRenderer::GetDeviceColor(order[next]->GetColor()), base);
        }
        ASSERT_EQ(draws[d].params.vertexCount, base);
        ASSERT_EQ(batch.vertices.size(), (size_t)(vertexCursor - vertices.data()));
        ASSERT_EQ(batch.indices.size(), (size_t)(indexCursor - indices.data()));
        EXPECT_EQ(0, std::memcmp(vertices.data(), batch.vertices.data(), batch.vertices.size()));
        EXPECT_TRUE(std::equal(batch.indices.begin(), batch.indices.end(), indices.begin()));
    }
    EXPECT_EQ(order.size(), next);
    for (Sprite* sprite : sprites)
        EXPECT_EQ(1, Geometry(*sprite).GetRefCount());
}

TEST_F(SpriteRendererTest, DeviceColoursFollowTheColourSpaceAndByteOrder)
{
    struct Case
    {
        ColorSpace space;
        bool swizzle;
        ColorRGBAf color;
        ColorRGBA32 bytes;
    };
    // Gamma values are scaled by 255 and rounded: 0.998 gives 254.49, so 254, and 0.002 gives
    // 0.51, so 1. In linear space red, green and blue are converted from sRGB first, 0.5 to 0.214
    // and then 55, but alpha is not: 0.25 stays 64. Swizzling exchanges red and blue. A value that
    // is not a number becomes 0.
    const Case cases[] = {
        {kGammaColorSpace, false, ColorRGBAf(1, 0.5f, 0, 1), ColorRGBA32(255, 128, 0, 255)},
        {kGammaColorSpace, false, ColorRGBAf(1.5f, -0.5f, 0.25f, 0.5f), ColorRGBA32(255, 0, 64, 128)},
        {kLinearColorSpace, false, ColorRGBAf(0.25f, 0.75f, 0.5f, 0.25f), ColorRGBA32(13, 133, 55, 64)},
        {kLinearColorSpace, false, ColorRGBAf(1.5f, 1, 0.04f, 1), ColorRGBA32(255, 255, 1, 255)},
        {kGammaColorSpace, true, ColorRGBAf(1, 0.5f, 0, 1), ColorRGBA32(0, 128, 255, 255)},
        {kGammaColorSpace, false, ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, 1),
         ColorRGBA32(0, 128, 0, 255)},
        {kGammaColorSpace, false, ColorRGBAf(0.998f, 0.999f, 0.0019f, 0.002f), ColorRGBA32(254, 255, 0, 1)},
    };
    // The player settings' colour space, as the settings library would answer it.
    static ColorSpace answered;
    const ActiveColorSpaceQuery saved = GetActiveColorSpaceQuery();
    // The lambda captures nothing; it can read the answer because that variable is static. Each
    // case changes the variable and does not install a new query.
    SetActiveColorSpaceQuery([](ColorSpace& space) {
        space = answered;
        return true;
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.space << ", swizzle " << c.swizzle);
        answered = c.space;
        GetGraphicsCaps().needsToSwizzleVertexColors = c.swizzle;
        const ColorRGBA32 bytes = SpriteRenderer::GetDeviceColor(c.color);
        EXPECT_EQ(c.bytes.GetUInt32(), bytes.GetUInt32());
    }
    // The fixture does not restore the query, so the test does it here. The loop uses EXPECT and
    // not ASSERT so that a failed case still reaches this line.
    SetActiveColorSpaceQuery(saved);
}

// Follows the renderer's property sheet through three sprites: one with a separate alpha texture,
// one without, and one that does not resolve.
TEST_F(SpriteRendererTest, PropertiesDescribeTheLastSpriteThatResolved)
{
    Texture2D* main = NewTexture(16, 8);
    Texture2D* alpha = NewTexture(16, 8);
    Texture2D* other = NewTexture(32, 32);
    Sprite* split = NewQuadSprite(main);
    split->GetRenderData().alphaTexture = PPtr<Texture2D>(alpha);
    Sprite* plain = NewQuadSprite(other);
    SpriteRenderer& renderer = NewRenderer("Props", split);

    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    const int alphaTex = Lumora::FastPropertyName("_AlphaTex").index;
    const int enabled = Lumora::FastPropertyName("_AlphaSplitEnabled").index;
    const int texel = Lumora::FastPropertyName("_MainTex_TexelSize").index;
    // Fetches the sheet on each call, so the same helper shows the state after every SetSprite.
    auto textureOf = [&](int name) {
        const ShaderPropertySheet& sheet = *renderer.GetCustomProperties();
        return sheet.GetTextureAt(sheet.FindPropertyOffset(name, ShaderPropertySheet::kTexture))->textureID;
    };
    auto floatOf = [&](int name) {
        const ShaderPropertySheet& sheet = *renderer.GetCustomProperties();
        return *sheet.GetFloatAt(sheet.FindPropertyOffset(name, ShaderPropertySheet::kFloat));
    };
    ASSERT_NE(nullptr, renderer.GetCustomProperties());
    EXPECT_EQ(main->GetUnscaledTextureID(), textureOf(mainTex));
    EXPECT_EQ(alpha->GetUnscaledTextureID(), textureOf(alphaTex));
    EXPECT_EQ(1.0f, floatOf(enabled));
    const ShaderPropertySheet& sheet = *renderer.GetCustomProperties();
    // The texel size holds the width and height of one texel, then the texture's size in pixels:
    // 1/16, 1/8, 16 and 8.
    EXPECT_EQ(Vector4f(1 / 16.0f, 1 / 8.0f, 16, 8),
              *sheet.GetVectorAt(sheet.FindPropertyOffset(texel, ShaderPropertySheet::kVector)));

    // Changing to a sprite without an alpha texture turns the switch off but leaves the old alpha
    // texture in the sheet, so a reader must look at the switch first.
    renderer.SetSprite(PPtr<Sprite>(plain));
    EXPECT_EQ(other->GetUnscaledTextureID(), textureOf(mainTex));
    EXPECT_EQ(0.0f, floatOf(enabled));
    EXPECT_EQ(alpha->GetUnscaledTextureID(), textureOf(alphaTex)) << "left as it was";

    // A sprite that does not resolve leaves the sheet as it is.
    PPtr<Sprite> missing;
    missing.SetInstanceID(987654321);
    // Losing its sprite does not clear the sheet: the texture of the last sprite that resolved
    // stays in place.
    renderer.SetSprite(missing);
    EXPECT_EQ(other->GetUnscaledTextureID(), textureOf(mainTex));
}

TEST_F(SpriteRendererTest, ComponentDefaultsTransformAndStoredForm)
{
    SpriteRenderer& renderer = NewRenderer("Defaults", NewQuadSprite());
    // A new sprite renderer casts and receives no shadows and uses no light or reflection probes,
    // while batching is allowed from the start.
    EXPECT_EQ(0, renderer.GetShadowCastingMode());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(0, renderer.GetLightProbeUsage());
    EXPECT_EQ(0, renderer.GetReflectionProbeUsage());
    EXPECT_EQ(1.0f, renderer.GetColor().a);
    EXPECT_TRUE(renderer.AllowsBatching());

    // Leaves exactly one slot with the default sprite material. When no such material exists, the
    // slot is expected to hold instance ID 0.
    renderer.SmartReset();
    ASSERT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial() != nullptr
                  ? SpriteRenderer::GetDefaultSpriteMaterial()->GetInstanceID()
                  : 0,
              renderer.GetMaterial(0).GetInstanceID());

    // A rotated, mirrored placement: still "non-uniform scale", bounds from all eight corners.
    Transform& transform = renderer.GetGameObject().GetComponentTransform();
    transform.SetLocalScale(Vector3f(-2, 1, 1));
    transform.SetLocalEulerAngles(Vector3f(0, 0, 45), math::kOrderZXY);
    // The transform was changed after the renderer was made, so its cached matrix and type must be
    // refreshed before they are read.
    renderer.UpdateTransformInfo();
    // Only the low three bits are compared; the other bits of the field are left out of the check.
    EXPECT_EQ(2u, renderer.GetTransformInfo().transformType & 7u);
    AABB world;
    renderer.GetWorldAABB(world);
    // The 2 x 2 rectangle scaled to 4 x 2 and turned by 45 degrees: half extent 3 / sqrt(2).
    EXPECT_NEAR(3.0f / std::sqrt(2.0f), world.m_Extent.x, 1e-4f);
    // With half sizes 2 and 1, a turn by 45 degrees gives (2 + 1) / sqrt(2), about 2.12, on both
    // axes. The negative scale does not make the extent negative.
    EXPECT_NEAR(3.0f / std::sqrt(2.0f), world.m_Extent.y, 1e-4f);

    // The positions of the names in the written text show the order in which the fields are
    // stored: sprite, colour, flip x, flip y.
    const std::string description = DescribeObject(renderer);
    const size_t sprite = description.find("m_Sprite");
    const size_t color = description.find("m_Color");
    const size_t flipX = description.find("m_FlipX");
    const size_t flipY = description.find("m_FlipY");
    ASSERT_NE(std::string::npos, sprite);
    EXPECT_LT(sprite, color);
    EXPECT_LT(color, flipX);
    EXPECT_LT(flipX, flipY);
}

TEST_F(SpriteRendererTest, SpritesMadeAtRunTimeGetTheirTextureCoordinatesOnFirstUse)
{
    // A 2 x 2 quad at the corner of a 4 x 4 texture, never loaded.
    Sprite* sprite = NewQuadSprite(NewTexture(4, 4));
    // Initialize places the vertices but leaves the texture coordinates marked as out of date;
    // Render has to work them out before it writes the chunk.
    ASSERT_TRUE(sprite->GetRenderData().AreUVsDirty());
    SpriteRenderer& renderer = NewRenderer("Fresh", sprite);
    renderer.Render(0, SpriteShaderChannels());
    EXPECT_FALSE(sprite->GetRenderData().AreUVsDirty());
    ASSERT_EQ(1u, device.vbo->draws.size());
    Vector2f topLeft, bottomRight;
    // The coordinate follows 12 bytes of position and 4 of colour, so it starts at byte 16 of a
    // vertex. Vertex 0 is the top left corner, pixel (0, 2) of 4, which gives (0, 0.5); vertex 3
    // is pixel (2, 0), which gives (0.5, 0).
    std::memcpy(&topLeft, device.vbo->draws[0].chunk.vertices.data() + 16, sizeof(topLeft));
    std::memcpy(&bottomRight, device.vbo->draws[0].chunk.vertices.data() + 3 * kSpriteStride + 16, sizeof(bottomRight));
    EXPECT_EQ(Vector2f(0.0f, 0.5f), topLeft);
    EXPECT_EQ(Vector2f(0.5f, 0.0f), bottomRight);
}

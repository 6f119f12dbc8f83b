/*
 * Sends meshes through DrawUtil and RenderMultipleMeshes to a device that records calls instead of
 * rendering, then checks what reached it. Single meshes and static batches arrive as DrawBuffers
 * calls with index ranges; dynamic batches open with BeginDynamicBatching, add meshes one by one
 * and write into a chunk of the counting dynamic buffer. The fixture makes the device current
 * before a test and takes it away afterwards, and its helpers build meshes, renderers and instance
 * lists. Expected byte offsets follow from 16-bit indices, two bytes each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Tests/MeshTreeRead.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Compares bit by bit, without tolerance: a matrix passes only if it was copied unchanged or
// computed to exactly the same floats.
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

/// A dynamic buffer that counts its chunk calls and hands out heap chunks.
class CountingDynamicVBO : public RecordingDynamicVBO
{
public:
    int gets = 0, releases = 0, draws = 0;
    uint32_t lastStride = 0, lastVertices = 0, lastIndices = 0;
    std::vector<uint8_t> lastVertexBytes;
    std::vector<uint16_t> lastIndexValues;
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        ++gets;
        // Kept for ReleaseChunk, which is not told the stride but needs it to work out the size of
        // the vertex data.
        lastStride = stride;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    // Copies what was written before handing the chunk back, since its memory may not be readable
    // after the base call. The counts are those actually used, which can be lower than the counts
    // asked for in GetChunk.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        ++releases;
        lastVertexBytes.assign(handle.vertexData, handle.vertexData + (size_t)lastStride * vertexCount);
        const uint16_t* written = reinterpret_cast<const uint16_t*>(handle.indexData);
        lastIndexValues.assign(written, written + indexCount);
        lastVertices = vertexCount;
        lastIndices = indexCount;
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    // Only counts: there is no real device behind the buffer to draw with.
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams*) override
    {
        ++draws;
    }
};

/// Records every mesh draw, dynamic batch and matrix change.
class MeshDrawDevice : public RecordingGfxDevice
{
public:
    explicit MeshDrawDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore) : RecordingGfxDevice(renderer) {}

    // Holds copies of the stream and range arrays, because the caller's arrays need not outlive
    // the call. The matrices are those in force at the moment of the draw.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        Matrix4x4f world;
        Matrix4x4f view;
    };
    // The counts are the ones announced when the batch begins, so they may include reserve; meshes
    // goes up as members are added.
    struct Batch
    {
        uint32_t channelMask;
        size_t stride, vertexCount, indexCount;
        GfxPrimitiveType topology;
        int meshes = 0;
    };
    std::vector<Draw> draws;
    std::vector<Batch> batches;
    // Gains an entry for each declaration asked of the device, so a cached declaration shows as no
    // growth.
    std::vector<VertexChannelsInfo> declarations;
    std::vector<int> staticStats; // objects per static batch
    bool tessellation = false;
    Matrix4x4f view;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, const ChannelAssigns&) override
    {
        Record("DrawBuffers");
        draws.push_back(Draw{indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                             std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), GetWorldMatrix(), view});
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet&) override { Record("SetShaderPropertiesShared"); }
    // Hull and domain shaders are switched together by one flag, which lets a test change between
    // plain and tessellated drawing without a real program.
    bool IsShaderActive(ShaderType type) const override
    {
        return tessellation && (type == kShaderHull || type == kShaderDomain);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarations.push_back(channels);
        // Null is enough, as the draw overrides of this device ignore the declaration.
        return nullptr;
    }
    void SetViewMatrix(const Matrix4x4f& matrix) override
    {
        Record("SetViewMatrix");
        // The view is kept here and returned by GetViewMatrix, so tests can check both the view
        // used in a draw and the one left behind.
        view = matrix;
    }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, size_t stride,
                              VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                              GfxPrimitiveType topology) override
    {
        batches.push_back(Batch{channelMask, stride, vertexCount, indexCount, topology});
        // The base still runs the batch, which is how indices and vertices reach the dynamic
        // buffer.
        RecordingGfxDevice::BeginDynamicBatching(channels, channelMask, stride, declaration, vertexCount, indexCount,
                                                 topology);
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t flags) override
    {
        // Relies on BeginDynamicBatching having been called first; with no batch recorded, back()
        // would be undefined.
        ++batches.back().meshes;
        RecordingGfxDevice::DynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, flags);
    }
    void AddStaticBatchStats(int primitives, int vertices, int objects) override
    {
        staticStats.push_back(objects);
        RecordingGfxDevice::AddStaticBatchStats(primitives, vertices, objects);
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        // Keeps a plain pointer beside the one returned. It stays null until a dynamic buffer is
        // first asked for, and a test uses that to show that none was needed.
        vbo = ORVEL_NEW(CountingDynamicVBO, kMemGfxDevice)();
        return vbo;
    }
    CountingDynamicVBO* vbo = nullptr;
};

/// A renderer of another kind (particles): lists skip it.
class OtherRenderer : public BaseRenderer
{
public:
    OtherRenderer() : BaseRenderer(kRendererParticle) {}
    void Render(int, const ChannelAssigns&) override { ++renders; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}
    int renders = 0;
};

// Binds the sources to consecutive attributes in list order: {vertex, normal, uv} goes to
// attributes 0, 1 and 2.
ChannelAssigns ShaderChannels(std::initializer_list<ShaderChannel> sources)
{
    ChannelAssigns channels;
    int target = kVertexCompAttrib0;
    for (ShaderChannel source : sources)
        channels.Bind(source, (VertexComponent)target++);
    return channels;
}

class MeshDrawingTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
        // Starts a fresh set of frame statistics, so that batch counts in a test begin at zero.
        device.GetFrameStats().BeginFrameStats();
    }
    // The order matters: the base tears down while the device is still current, then the shared
    // vertex formats drop the declarations made by this device, and only then is the device taken
    // away.
    void TearDown() override
    {
        GameObjectTest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    /// A strip of triangles (t, t+1, t+2) over vertexCount vertices, with normals and one texture coordinate.
    Mesh* NewMesh(int vertexCount, GfxPrimitiveType topology = kPrimitiveTriangles, bool normalsAndUV = true)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector2f> uvs;
        for (int i = 0; i < vertexCount; ++i)
        {
            // The y value alternates between 0 and 1, so neighbouring vertices form a zigzag and
            // the triangles have area.
            positions.push_back(Vector3f((float)i, (float)(i % 2), 0));
            normals.push_back(Vector3f(0, 0, 1));
            uvs.push_back(Vector2f((float)i, 0));
        }
        mesh->SetVertices(positions.data(), positions.size());
        if (normalsAndUV)
        {
            mesh->SetNormals(normals.data(), normals.size());
            mesh->SetUv(0, uvs.data(), uvs.size());
        }
        // For n vertices, triangles give 3 * (n - 2) indices, so 6 vertices make 12 and 250 make
        // 744. A strip uses each vertex once. Quads take vertices in groups of four and leave out
        // a remainder.
        std::vector<uint32_t> indices;
        if (topology == kPrimitiveQuads)
            for (int q = 0; q + 3 < vertexCount; q += 4)
                indices.insert(indices.end(), {(uint32_t)q, (uint32_t)q + 1, (uint32_t)q + 2, (uint32_t)q + 3});
        else if (topology == kPrimitiveTriangleStrip)
            for (int i = 0; i < vertexCount; ++i)
                indices.push_back((uint32_t)i);
        else
            for (int t = 0; t + 2 < vertexCount; ++t)
                indices.insert(indices.end(), {(uint32_t)t, (uint32_t)t + 1, (uint32_t)t + 2});
        EXPECT_TRUE(mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, topology));
        return mesh;
    }

    // A null mesh is accepted, for the test of renderers without one. The component belongs to the
    // new game object, so the returned reference is only borrowed.
    MeshRenderer& NewRenderer(Mesh* mesh)
    {
        Orvel::GameObject& go = NewGameObject("Drawn");
        MeshRenderer* renderer = static_cast<MeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        return *renderer;
    }

    static BatchInstanceData Instance(BaseRenderer& renderer, int subset = 0, int transformType = 0)
    {
        BatchInstanceData instance;
        instance.xform = Matrix4x4f();
        instance.renderer = &renderer;
        // -1 means that the instance has no queue node and is described by its renderer; the node
        // queue test overwrites it.
        instance.nodeIndex = -1;
        instance.subsetIndex = subset;
        instance.transformType = transformType;
        return instance;
    }

    // The data only points at the caller's instances, so they must stay alive during the call. The
    // final true passes custom shader properties as shared rather than copied.
    void RenderList(const std::vector<BatchInstanceData>& instances, const ChannelAssigns& channels)
    {
        RenderMultipleMeshData data{instances.data(), (uint32_t)instances.size(), true};
        RenderMultipleMeshes(data, channels, true);
    }

    MeshDrawDevice device;

private:
    GraphicsCaps m_SavedCaps;
};

const ChannelAssigns kPositionNormalUV =
    ShaderChannels({kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0});
}

// The strip is stored twice: as given, and as a triangle list behind all sub-meshes for use when
// tessellating. NewMesh(6) fills sub-mesh 0 with 12 indices, so the strip starts at byte 12 * 2 =
// 24 and its triangle list at (12 + 5) * 2 = 34.
TEST_F(MeshDrawingTest, UploadPutsStripTrianglesAfterTheSubMeshesAndDrawsByTessellation)
{
    Mesh* mesh = NewMesh(6);
    mesh->SetSubMeshCount(2);
    const uint32_t strip[5] = {0, 1, 2, 3, 4};
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 1, kPrimitiveTriangleStrip));
    MeshBuffers buffers;
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kPositionNormalUV.GetSourceMap()));
    ASSERT_NE(nullptr, buffers.indexBuffer);
    EXPECT_EQ(1, buffers.vertexBufferCount);
    // 12 triangle indices, 5 strip indices, then the strip's 3 triangles.
    EXPECT_EQ((12u + 5u + 9u) * 2u, buffers.indexBuffer->GetBufferSize());
    // The upload must clear both dirty flags, or the next request would upload the same data
    // again.
    EXPECT_EQ(0, mesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty));

    DrawUtil::DrawMeshRaw(kPositionNormalUV, *mesh, 1);
    device.tessellation = true;
    DrawUtil::DrawMeshRaw(kPositionNormalUV, *mesh, 1);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangleStrip, device.draws[0].ranges[0].topology);
    EXPECT_EQ(24u, device.draws[0].ranges[0].firstIndexByte);
    EXPECT_EQ(5u, device.draws[0].ranges[0].indexCount);
    EXPECT_EQ(kPrimitiveTriangles, device.draws[1].ranges[0].topology);
    EXPECT_EQ(34u, device.draws[1].ranges[0].firstIndexByte);
    EXPECT_EQ(9u, device.draws[1].ranges[0].indexCount);

    // A clean mesh uploads nothing more; an edit uploads again.
    const size_t uploads = device.uploads.size();
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kPositionNormalUV.GetSourceMap()));
    EXPECT_EQ(uploads, device.uploads.size());
    // Same vertex count, new content: setting vertices is enough to make the mesh dirty.
    const Vector3f moved[6] = {};
    mesh->SetVertices(moved, 6);
    ASSERT_TRUE(mesh->GetMeshBuffers(buffers, kPositionNormalUV.GetSourceMap()));
    EXPECT_GT(device.uploads.size(), uploads);
}

// Two quads store 8 indices, followed by 2 * 2 * 3 = 12 indices of a triangle list that starts at
// byte 8 * 2 = 16. Ordinary drawing takes the list; tessellation takes the quads themselves.
TEST_F(MeshDrawingTest, QuadSubMeshDrawsItsTriangleListUnlessTessellating)
{
    Mesh* mesh = NewMesh(8, kPrimitiveQuads);
    DrawUtil::DrawMeshRaw(kPositionNormalUV, *mesh, 0);
    device.tessellation = true;
    DrawUtil::DrawMeshRaw(kPositionNormalUV, *mesh, 0);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device.draws[0].ranges[0].topology);
    EXPECT_EQ(12u, device.draws[0].ranges[0].indexCount);
    EXPECT_EQ(16u, device.draws[0].ranges[0].firstIndexByte);
    EXPECT_EQ(kPrimitiveQuads, device.draws[1].ranges[0].topology);
    EXPECT_EQ(8u, device.draws[1].ranges[0].indexCount);
}

TEST_F(MeshDrawingTest, MissingRequiredChannelsReadDefaultStreams)
{
    // Position only; the shader reads colour (required) and the second texture coordinate.
    Mesh* mesh = NewMesh(3, kPrimitiveTriangles, false);
    // Channel 0 is present and channel 1 is not, which sets up the fallback from the second
    // coordinate to the first.
    const Vector2f uv[3] = {};
    mesh->SetUv(0, uv, 3);
    const ChannelAssigns channels =
        ShaderChannels({kShaderChannelVertex, kShaderChannelColor, kShaderChannelTexCoord1});
    DrawUtil::DrawMeshRaw(channels, *mesh, 0);
    ASSERT_EQ(1u, device.draws.size());
    // Stream 0 is the mesh's own buffer, stream 1 the default values that stand in for the missing
    // colour.
    ASSERT_EQ(2u, device.draws[0].streams.size());
    EXPECT_EQ(8u, device.draws[0].streams[1].stride);
    ASSERT_EQ(1u, device.declarations.size());
    const VertexChannelsInfo& declared = device.declarations[0];
    EXPECT_EQ(1, declared.channels[kShaderChannelColor].stream);
    EXPECT_EQ(0, declared.channels[kShaderChannelColor].offset);
    EXPECT_EQ(4, declared.channels[kShaderChannelColor].dimension);
    EXPECT_TRUE(declared.channels[kShaderChannelTexCoord1] == mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0))
        << "a missing higher coordinate reads the nearest lower one";
    EXPECT_FALSE(declared.channels[kShaderChannelTexCoord0].IsValid()) << "not asked for";
    EXPECT_FALSE(declared.channels[kShaderChannelNormal].IsValid());

    DrawUtil::DrawMeshRaw(channels, *mesh, 0);
    EXPECT_EQ(1u, device.declarations.size()) << "the declaration is made once per mask";
}

// Subset -1 draws all sub-meshes, while a subset past the end draws the last one. The second
// sub-mesh starts behind the 12 indices of the first, at byte 24.
TEST_F(MeshDrawingTest, DrawMeshDrawsEverySubMeshAndRestoresViewThenWorld)
{
    Mesh* mesh = NewMesh(6);
    mesh->SetSubMeshCount(2);
    const uint32_t second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles));
    Matrix4x4f savedView;
    savedView.SetTranslate(Vector3f(0, 0, -5));
    device.SetViewMatrix(savedView);
    Matrix4x4f placement;
    placement.SetTranslate(Vector3f(1, 2, 3));
    // Drops the calls made while setting up, leaving only those of DrawMesh to be checked.
    device.calls.clear();

    DrawUtil::DrawMesh(kPositionNormalUV, *mesh, placement, -1);
    ASSERT_EQ(2u, device.draws.size());
    EXPECT_EQ(0u, device.draws[0].ranges[0].firstIndexByte);
    EXPECT_EQ(24u, device.draws[1].ranges[0].firstIndexByte);
    EXPECT_TRUE(Same(placement, device.draws[0].world));
    EXPECT_TRUE(Same(savedView, device.draws[0].view)) << "no camera: the view is left as it is";
    EXPECT_TRUE(Same(Matrix4x4f(), device.GetWorldMatrix()));
    EXPECT_TRUE(Same(savedView, device.GetViewMatrix()));
    // The last two calls must be the restores, view before world.
    std::vector<std::string> tail(device.calls.end() - 2, device.calls.end());
    EXPECT_EQ((std::vector<std::string>{"SetViewMatrix", "SetWorldMatrix"}), tail);

    // This overload builds its matrix from position and rotation. With the identity rotation it
    // must equal placement exactly, since Same allows no tolerance.
    DrawUtil::DrawMesh(kPositionNormalUV, *mesh, Vector3f(1, 2, 3), Quaternionf::identity(), 7);
    ASSERT_EQ(3u, device.draws.size());
    EXPECT_EQ(24u, device.draws[2].ranges[0].firstIndexByte) << "subset 7 draws the last sub-mesh";
    EXPECT_TRUE(Same(placement, device.draws[2].world));
}

namespace
{
// A global, because the hook is a plain function that gets no user data.
Matrix4x4f g_HookView;
// False says that no camera is rendering; the matrix is left unwritten and DrawMesh keeps the
// device's view.
bool NoCameraRenders(Matrix4x4f&)
{
    return false;
}
bool CameraRendersWithHookView(Matrix4x4f& worldToCamera)
{
    worldToCamera = g_HookView;
    return true;
}
}

// The hook can replace the view for the length of one draw only. Each case checks two matrices:
// the one the draw saw and the one the device holds afterwards.
TEST_F(MeshDrawingTest, DrawMeshTakesTheViewTheCameraHookGivesAndRestoresTheDevicesOwn)
{
    g_HookView.SetTranslate(Vector3f(4, 0, 9));
    Matrix4x4f deviceView;
    deviceView.SetTranslate(Vector3f(0, 0, -5));
    struct Case
    {
        const char* name;
        DrawUtil::CurrentCameraViewFunc* hook;
        bool drawsUnderHookView;
    };
    const Case cases[] = {
        {"no hook installed", nullptr, false},
        {"hook without a rendering camera", &NoCameraRenders, false},
        {"hook with a rendering camera", &CameraRendersWithHookView, true},
    };
    // The hook is global state, so the earlier one is saved here and put back after the loop.
    DrawUtil::CurrentCameraViewFunc* previous = DrawUtil::GetCurrentCameraViewFunc();
    Mesh* mesh = NewMesh(3);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrawUtil::SetCurrentCameraViewFunc(c.hook);
        // Reset for each case, so that a view left over from the previous one cannot make this one
        // pass.
        device.SetViewMatrix(deviceView);
        device.draws.clear();
        DrawUtil::DrawMesh(kPositionNormalUV, *mesh, Matrix4x4f(), 0);
        ASSERT_EQ(1u, device.draws.size());
        EXPECT_TRUE(Same(c.drawsUnderHookView ? g_HookView : deviceView, device.draws[0].view));
        EXPECT_TRUE(Same(deviceView, device.GetViewMatrix())) << "the device's view is restored";
    }
    DrawUtil::SetCurrentCameraViewFunc(previous);
}

TEST_F(MeshDrawingTest, TextMeshUsesTheDynamicBufferOnlyOnLegacyRenderers)
{
    Mesh* text = NewMesh(4, kPrimitiveTriangles, false);
    // Limits the text to positions although the shader channels name three, hence a stride of 12
    // bytes: three floats.
    const uint32_t positionOnly = 1u << kShaderChannelVertex;
    DrawUtil::DrawTextMeshRaw(kPositionNormalUV, *text, positionOnly);
    EXPECT_EQ(1u, device.draws.size()) << "renderer 17 draws sub-mesh 0 from the mesh's buffers";
    EXPECT_EQ(nullptr, device.vbo);

    SetGfxDevice(nullptr);
    {
        // This device lives only in the block, so the vertex formats are released and the current
        // device is cleared before it is destroyed.
        MeshDrawDevice legacy(kGfxRendererOpenGL);
        SetGfxDevice(&legacy);
        DrawUtil::DrawTextMeshRaw(kPositionNormalUV, *text, positionOnly);
        EXPECT_TRUE(legacy.draws.empty());
        ASSERT_NE(nullptr, legacy.vbo);
        EXPECT_EQ(1, legacy.vbo->gets);
        EXPECT_EQ(1, legacy.vbo->releases);
        EXPECT_EQ(1, legacy.vbo->draws);
        EXPECT_EQ(12u, legacy.vbo->lastStride);
        EXPECT_EQ(4u, legacy.vbo->lastVertices);
        // Four vertices give two triangles, so 2 * 3 = 6 indices.
        EXPECT_EQ(6u, legacy.vbo->lastIndices);
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
    }
    // Puts the fixture's device back, as TearDown expects it to be current.
    SetGfxDevice(&device);
}

// A mesh joins a dynamic batch only while its vertices times the channels read stay small. Here
// 250 * 3 = 750 is accepted; the batch then announces the sums over its members, 3 * 250 = 750
// vertices and 3 * 744 indices.
TEST_F(MeshDrawingTest, ThreeSmallMeshesFormOneDynamicBatch)
{
    Mesh* mesh = NewMesh(250);
    std::vector<BatchInstanceData> list;
    for (int i = 0; i < 3; ++i)
        list.push_back(Instance(NewRenderer(mesh)));
    RenderList(list, kPositionNormalUV);
    ASSERT_EQ(1u, device.batches.size());
    EXPECT_EQ(750u, device.batches[0].vertexCount);
    EXPECT_EQ(3 * 744u, device.batches[0].indexCount);
    EXPECT_EQ(3, device.batches[0].meshes);
    EXPECT_EQ(0b1011u, device.batches[0].channelMask);
    // 12 + 12 + 8 = 32 bytes for each vertex.
    EXPECT_EQ(32u, device.batches[0].stride) << "position, normal, one coordinate";
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(1u, device.GetFrameStats().GetDrawStats().dynamicBatches);
    EXPECT_EQ(3u, device.GetFrameStats().GetDrawStats().dynamicBatchedCalls);

    // Four channels read: 1,000 vertex-channel products each, drawn singly.
    device.batches.clear();
    RenderList(list, ShaderChannels({kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0,
                                     kShaderChannelTangent}));
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(3u, device.draws.size());
}

// A record that cannot join ends the running batch, and the next one that can starts another.
// Order is kept, so the same two renderers form four separate pairs instead of one batch of eight.
TEST_F(MeshDrawingTest, RecordsThatCannotJoinSplitTheBatch)
{
    Mesh* small = NewMesh(100);
    // 301 * 3 channels = 903 vertex-channel products, too many to be batched.
    Mesh* big = NewMesh(301);
    Mesh* streams = NewMesh(100);
    MeshRenderer& a = NewRenderer(small);
    MeshRenderer& b = NewRenderer(small);
    MeshRenderer& large = NewRenderer(big);
    MeshRenderer& extra = NewRenderer(small);
    extra.SetAdditionalVertexStreams(streams);
    OtherRenderer particles;

    // a b | big | a b | mirrored | a b | extra streams | a b | particles | a
    std::vector<BatchInstanceData> list = {Instance(a), Instance(b), Instance(large), Instance(a), Instance(b),
                                           Instance(a, 0, 4), Instance(a), Instance(b), Instance(extra),
                                           Instance(a), Instance(b), Instance(particles), Instance(a)};
    RenderList(list, kPositionNormalUV);
    ASSERT_EQ(4u, device.batches.size());
    for (const MeshDrawDevice::Batch& batch : device.batches)
        EXPECT_EQ(2, batch.meshes);
    // The big mesh, the mirrored one, the one with extra streams and the last one alone.
    ASSERT_EQ(4u, device.draws.size());
    // Single draws come in list order: big mesh, mirrored one, extra streams, last one. Index 2 is
    // therefore the renderer with a second mesh as additional streams.
    EXPECT_EQ(2u, device.draws[2].streams.size()) << "the additional streams are bound";
    // The particle renderer is passed over, yet it still breaks the run: the last record is drawn
    // alone instead of joining the pair before it.
    EXPECT_EQ(0, particles.renders);
}

// The batch is announced as quads, but triangles are written: 2 meshes * 2 quads * 6 = 24 indices,
// which the statistics count as 24 / 3 = 8 triangles.
TEST_F(MeshDrawingTest, DynamicBatchOfQuadMeshesCountsTwoTrianglesPerQuad)
{
    Mesh* mesh = NewMesh(8, kPrimitiveQuads);
    MeshRenderer& first = NewRenderer(mesh);
    MeshRenderer& second = NewRenderer(mesh);
    RenderList({Instance(first), Instance(second)}, kPositionNormalUV);
    ASSERT_EQ(1u, device.batches.size());
    EXPECT_EQ(kPrimitiveQuads, device.batches[0].topology);
    ASSERT_NE(nullptr, device.vbo);
    EXPECT_EQ(24u, device.vbo->lastIndices);
    EXPECT_EQ(8u, device.GetFrameStats().GetDrawStats().dynamicBatchedTris);
}

// Members of a static batch share one mesh, so they need no copying and go out as several ranges
// of one draw. The four small sub-meshes have 12 indices together; the fifth would bring the draw
// to 32,004 and gets one of its own.
TEST_F(MeshDrawingTest, StaticBatchMembersDrawAsRangesOfOneDraw)
{
    // Five sub-meshes of one combined mesh; the fifth alone has 31,992 indices.
    Mesh* combined = NewMesh(20);
    combined->SetSubMeshCount(5);
    for (unsigned s = 0; s < 4; ++s)
    {
        const uint32_t triangle[3] = {4 * s, 4 * s + 1, 4 * s + 2};
        ASSERT_TRUE(combined->SetIndices(triangle, 3, s, kPrimitiveTriangles));
    }
    std::vector<uint32_t> many;
    // Repeats one triangle 10,664 times, reaching the index count without needing more vertices.
    for (int i = 0; i < 31992 / 3; ++i)
        many.insert(many.end(), {16, 17, 18});
    ASSERT_TRUE(combined->SetIndices(many.data(), (unsigned)many.size(), 4, kPrimitiveTriangles));
    std::vector<BatchInstanceData> list;
    for (int s = 0; s < 5; ++s)
    {
        MeshRenderer& renderer = NewRenderer(combined);
        renderer.SetMaterialCount(1);
        renderer.SetSubsetIndex(0, s);
        // Checks the precondition: with a single material and a subset index set, the renderer
        // reports the mesh as its static batch. Without this the list would not be drawn as static
        // ranges.
        ASSERT_EQ(combined->GetInstanceID(), renderer.GetStaticBatchIndex());
        list.push_back(Instance(renderer, s));
    }
    RenderList(list, kPositionNormalUV);
    ASSERT_EQ(2u, device.draws.size());
    ASSERT_EQ(4u, device.draws[0].ranges.size());
    // Three 16-bit indices per sub-mesh place each range 6 bytes after the one before.
    for (unsigned s = 0; s < 4; ++s)
        EXPECT_EQ(6u * s, device.draws[0].ranges[s].firstIndexByte);
    EXPECT_EQ(1u, device.draws[1].ranges.size());
    EXPECT_EQ(31992u, device.draws[1].ranges[0].indexCount);
    // Four objects went into the first draw and one into the second.
    EXPECT_EQ((std::vector<int>{4, 1}), device.staticStats);
    EXPECT_TRUE(device.batches.empty());
}

// A hundred sub-meshes still go out as one draw with a hundred ranges, with none dropped or split
// off.
TEST_F(MeshDrawingTest, ManyStaticRangesLeaveTheStack)
{
    Mesh* combined = NewMesh(3);
    combined->SetSubMeshCount(100);
    const uint32_t triangle[3] = {0, 1, 2};
    for (unsigned s = 0; s < 100; ++s)
        ASSERT_TRUE(combined->SetIndices(triangle, 3, s, kPrimitiveTriangles));
    // One renderer serves all the records: the sub-mesh drawn comes from the instance, not from
    // the renderer.
    MeshRenderer& renderer = NewRenderer(combined);
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 0);
    std::vector<BatchInstanceData> list;
    for (int s = 0; s < 100; ++s)
        list.push_back(Instance(renderer, s));
    RenderList(list, kPositionNormalUV);
    ASSERT_EQ(1u, device.draws.size());
    ASSERT_EQ(100u, device.draws[0].ranges.size());
    // The last range follows 99 others of 3 indices at 2 bytes: 594 bytes.
    EXPECT_EQ(2u * 3u * 99u, device.draws[0].ranges[99].firstIndexByte);
}

// Queue nodes carry their own mesh data and references, so drawing and cleanup work from the node.
// Two plain nodes form a batch; the third has extra streams and is drawn by its own callback.
TEST_F(MeshDrawingTest, NodeQueueDrawsBatchesAndCleanupDropsEveryReference)
{
    Mesh* mesh = NewMesh(100);
    Mesh* streams = NewMesh(100);
    MeshRenderer& plain = NewRenderer(mesh);
    MeshRenderer& withStreams = NewRenderer(mesh);
    withStreams.SetAdditionalVertexStreams(streams);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(4, 0, 0));

    RenderNodeQueue queue;
    const int first = plain.AddAsRenderNode(queue, 0, 0, 0);
    const int second = plain.AddAsRenderNode(queue, 0, 0, 0);
    const int third = withStreams.AddAsRenderNode(queue, 0, 0, 0);
    // Changed on the node only, so the matrix seen in the draw proves that it was taken from
    // there.
    queue.GetNode((uint32_t)third).worldMatrix = moved;
    const MeshRenderingData& data =
        *queue.GetData<MeshRenderingData>((uint32_t)queue.GetNode((uint32_t)third).customDataOffset);
    // Counts are noted and compared as differences, since the nodes are not the only holders of
    // this data.
    const int shared = data.sharedData->GetRefCount();
    const int rendering = data.renderingData->GetRefCount();
    const int additionalShared = data.additionalSharedData->GetRefCount();
    const int additionalRendering = data.additionalRenderingData->GetRefCount();

    std::vector<BatchInstanceData> list;
    for (int node : {first, second, third})
    {
        // All three instances name the plain renderer. The extra streams drawn for the third can
        // therefore only come from its node.
        BatchInstanceData instance = Instance(plain);
        instance.nodeIndex = node;
        list.push_back(instance);
    }
    RenderMultipleMeshData batch{list.data(), (uint32_t)list.size(), true};
    RenderMultipleMeshes(queue, batch, kPositionNormalUV, true);
    ASSERT_EQ(1u, device.batches.size());
    EXPECT_EQ(2, device.batches[0].meshes);
    ASSERT_EQ(1u, device.draws.size()) << "the node with extra streams is drawn through its callback";
    EXPECT_EQ(2u, device.draws[0].streams.size());
    EXPECT_TRUE(Same(moved, device.draws[0].world));

    // The pointers are copied out before cleanup, which may clear the fields of the node.
    const SharedMeshData* sharedData = data.sharedData;
    const SharedMeshRenderingData* renderingData = data.renderingData;
    const SharedMeshData* additionalSharedData = data.additionalSharedData;
    const SharedMeshRenderingData* additionalRenderingData = data.additionalRenderingData;
    DrawUtil::CleanupDrawMeshRawFromNodeQueue(queue, (uint32_t)third);
    EXPECT_EQ(shared - 1, sharedData->GetRefCount());
    EXPECT_EQ(rendering - 1, renderingData->GetRefCount());
    EXPECT_EQ(additionalShared - 1, additionalSharedData->GetRefCount());
    EXPECT_EQ(additionalRendering - 1, additionalRenderingData->GetRefCount());
    // The references of this node are already released, so its callback is removed to keep Cleanup
    // from releasing them a second time. The other two nodes are still cleaned up there.
    queue.GetNode((uint32_t)third).cleanupCallback = nullptr;
    queue.Cleanup();
}

// A mesh without vertices and a renderer without a mesh are both ordinary cases: nothing is drawn,
// batched or logged.
TEST_F(MeshDrawingTest, MeshesWithoutDataAreSkippedSilently)
{
    Mesh* empty = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    LogRecorder log;
    DrawUtil::DrawMeshRaw(kPositionNormalUV, *empty, 0);
    MeshRenderer& renderer = NewRenderer(empty);
    MeshRenderer& none = NewRenderer(nullptr);
    RenderList({Instance(renderer), Instance(none)}, kPositionNormalUV);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(device.batches.empty());
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(MeshDrawingTest, MeshesWhoseStoredChannelsWereLostAreDrawnSinglyNotBatched)
{
    // A stored tree whose vertex count node carries every meta flag but the
    // one written: the vertex data's channel records are read out of step,
    // so the mesh keeps its vertex count and indices but no channel at all.
    Mesh* source = NewMesh(100);
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    TypeTree tree;
    GenerateTypeTree(*source, &tree);
    bool flipped = false;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (strcmp(TypeTreeIterator(&tree, i).Name(), "m_VertexCount") == 0)
        {
            // XOR with all ones flips every bit of the flag, so the reader no longer treats the
            // node as it was written.
            tree.GetNode(i).m_MetaFlag ^= 0xFFFFFFFFu;
            flipped = true;
        }
    }
    // Guards the setup: if no node had that name, the mesh would be read intact and the checks
    // below would test nothing.
    ASSERT_TRUE(flipped);
    Mesh* damaged = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    {
        // The recorder covers only the read, so messages from the damaged data are caught here.
        LogRecorder log;
        ReadMeshWithTree(tree, bytes, *damaged);
        EXPECT_FALSE(log.texts().empty()) << "the damage is reported as it is read";
    }
    // The vertex count must survive: a mesh with no vertices would be skipped as empty instead of
    // being drawn singly.
    ASSERT_NE(0u, damaged->GetVertexData().GetVertexCount());
    ASSERT_EQ(0u, damaged->GetVertexData().GetChannelMask() & (1u << kShaderChannelVertex));

    // Three of them and a sound mesh: no batch holds a mesh without positions
    // (its vertices would be written into a batch laid out without them).
    Mesh* sound = NewMesh(100);
    std::vector<BatchInstanceData> list = {Instance(NewRenderer(damaged)), Instance(NewRenderer(damaged)),
                                           Instance(NewRenderer(damaged)), Instance(NewRenderer(sound)),
                                           Instance(NewRenderer(sound))};
    RenderList(list, kPositionNormalUV);
    ASSERT_EQ(1u, device.batches.size()) << "the two sound meshes";
    EXPECT_EQ(2, device.batches[0].meshes);
    // The batch has the full layout of position, normal and uv, so the damaged meshes did not
    // narrow it.
    EXPECT_EQ(32u, device.batches[0].stride);
    EXPECT_EQ(3u, device.draws.size()) << "each damaged mesh drawn singly";
}

// Repeated indices make triangles without area that link two strips. After 0 to 4, one extra 4
// pads the odd strip; then 4 and 5 form the link, and the second strip follows as 5 to 8, moved up
// by the first mesh's five vertices. It starts at position 8, an even one, which keeps its
// winding.
TEST_F(MeshDrawingTest, JoinedStripsAreSeparatedByRepeatedIndices)
{
    Mesh* odd = NewMesh(5, kPrimitiveTriangleStrip);
    Mesh* even = NewMesh(4, kPrimitiveTriangleStrip);
    MeshRenderer& first = NewRenderer(odd);
    MeshRenderer& second = NewRenderer(even);
    RenderList({Instance(first), Instance(second)}, kPositionNormalUV);
    ASSERT_EQ(1u, device.batches.size());
    // The reserve is an upper bound: 13 are asked for and 12 are written.
    EXPECT_EQ(13u, device.batches[0].indexCount) << "5 + 1, then 4 + 3 reserved";
    ASSERT_NE(nullptr, device.vbo);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}), device.vbo->lastIndexValues);
}

namespace
{
// The least an intermediate renderer needs to be batched: a mesh to hand out. Render stays empty,
// because the batching code draws the mesh itself.
class MeshIntermediate : public IntermediateRenderer
{
public:
    explicit MeshIntermediate(Mesh* mesh) : m_Mesh(mesh) {}
    // Forgets the mesh when it is deleted, so GetMesh returns null instead of a dangling pointer.
    void OnAssetDeleted() override { m_Mesh = nullptr; }
    void OnAssetBoundsChanged() override {}
    void Render(int, const ChannelAssigns&) override {}
    Mesh* GetMesh() const override { return m_Mesh; }
    Mesh* m_Mesh;
};
}

TEST_F(MeshDrawingTest, IntermediateRenderersBatchAndTheirPropertiesAreCopied)
{
    Mesh* mesh = NewMesh(50);
    MeshIntermediate first(mesh), second(mesh), third(mesh);
    ShaderPropertySheet properties(kMemShader);
    first.m_CustomProperties = &properties;
    // Turns the third renderer into one without a mesh, which has to be left out of the batch.
    third.m_Mesh = nullptr;
    device.calls.clear();
    RenderMultipleMeshData data{nullptr, 0, true};
    std::vector<BatchInstanceData> list = {Instance(first), Instance(second), Instance(third)};
    data.instances = list.data();
    data.count = (uint32_t)list.size();
    // False asks for the properties to be copied. One call is expected, as only the first renderer
    // has a property sheet.
    RenderMultipleMeshes(data, kPositionNormalUV, false);
    ASSERT_EQ(1u, device.batches.size());
    EXPECT_EQ(2, device.batches[0].meshes) << "the one without a mesh is skipped";
    EXPECT_EQ(1, device.CountCalls("SetShaderPropertiesCopied"));
    EXPECT_EQ(0, device.CountCalls("SetShaderPropertiesShared"));
    RenderMultipleMeshes(data, kPositionNormalUV, true);
    // The recorded calls were not cleared in between; the count goes from 0 to 1 because of the
    // second run alone.
    EXPECT_EQ(1, device.CountCalls("SetShaderPropertiesShared"));
    // Locals are destroyed in reverse order, so the sheet goes before the renderer; clearing the
    // pointer keeps the renderer from holding a dead one.
    first.m_CustomProperties = nullptr;
}

/*
 * Checks the CPU side of batching, first the free functions that copy indices and transform
 * vertices into a caller's buffer, then the device's dynamic batching built over them. The
 * batching tests run on a device whose dynamic buffer copies each released chunk and logs draws
 * and retirements, so results are read from memory and nothing is rendered. A batch follows a
 * fixed order: Begin reserves a chunk for the stated totals, each mesh is appended with its own
 * matrix, and End releases, draws and retires the chunk. Expected values are small enough to work
 * out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Takes ints so that the tests can write plain brace lists; each value is cut to 16 bits, so keep
// them below 65536.
std::vector<uint16_t> Indices(std::initializer_list<int> values)
{
    std::vector<uint16_t> out;
    for (int v : values)
        out.push_back((uint16_t)v);
    return out;
}

// Leftover indices are dropped: 7 indices give 7 / 3 = 2 triangles and 5 give 2 lines. A strip of
// n gives n - 2 triangles, and too short a strip must give 0 instead of wrapping below zero in
// unsigned arithmetic. Quads are counted as triangles, so 8 indices are 2 quads and 4 primitives.
TEST(BatchRendering, PrimitiveCountsByTopology)
{
    const struct
    {
        GfxPrimitiveType topology;
        uint32_t n, expected;
    } cases[] = {{kPrimitiveTriangles, 7, 2}, {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveTriangleStrip, 1, 0},
                 {kPrimitiveQuads, 8, 4},     {kPrimitiveLines, 5, 2},          {kPrimitiveLineStrip, 4, 3},
                 {kPrimitiveLineStrip, 0, 0}, {kPrimitivePoints, 9, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, GetPrimitiveCount(c.topology, c.n)) << c.topology << " " << c.n;
}

TEST(BatchRendering, TransformIndicesMovesIntoTheDestinationRange)
{
    const std::vector<uint16_t> source = Indices({99, 10, 11, 12, 20});
    uint16_t out[8] = {};
    // Skip the first index through the byte offset; first vertex 10, destination base 4.
    EXPECT_EQ(4u, TransformIndices(out, source.data(), 2, 4, 10, 4, false));
    // Each index becomes index - 10 + 4: 10 gives 4, 11 gives 5, 12 gives 6 and 20 gives 14. The
    // 99 is stepped over by the offset of 2 bytes, one 16-bit index.
    EXPECT_EQ(Indices({4, 5, 6, 14}), std::vector<uint16_t>(out, out + 4));
}

TEST(BatchRendering, JoinedStripsAreSeparatedByRepeatedIndices)
{
    const std::vector<uint16_t> first = Indices({0, 1, 2, 3, 4});
    const std::vector<uint16_t> second = Indices({0, 1, 2, 3});
    uint16_t out[16] = {};
    // Five indices plus one repeat make six. The even length keeps the winding of whatever strip
    // is joined next.
    const size_t a = TransformIndices(out, first.data(), 0, 5, 0, 0, true);
    EXPECT_EQ(6u, a) << "odd strip repeats its last index";
    // The destination base is 5 because the first strip used vertices 0 to 4. The join repeats the
    // index just before out + a, which is 4, and then the new strip's first index, 0 + 5 = 5. The
    // triangles across the seam repeat an index, so they have no area and draw nothing.
    const size_t b = TransformIndices(out + a, second.data(), 0, 4, 0, 5, true);
    EXPECT_EQ(6u, b) << "two joining indices, then four";
    EXPECT_EQ(Indices({0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}), std::vector<uint16_t>(out, out + a + b));

    // The same joins without a vertex offset.
    uint16_t appended[16] = {};
    // The count is passed by reference: it says where to append, moves on with each call, and its
    // new total is also the return value.
    int count = 0;
    EXPECT_EQ(6, AppendMeshIndices(appended, count, first.data(), 5, true));
    EXPECT_EQ(12, AppendMeshIndices(appended, count, second.data(), 4, true));
    EXPECT_EQ(12, count);
    EXPECT_EQ(Indices({0, 1, 2, 3, 4, 4, 4, 0, 0, 1, 2, 3}), std::vector<uint16_t>(appended, appended + 12));
    // Lists need no joins, so even an odd first count of 3 is followed directly by the next 3,
    // giving 6.
    int lists = 0;
    AppendMeshIndices(appended, lists, first.data(), 3, false);
    EXPECT_EQ(6, AppendMeshIndices(appended, lists, second.data(), 3, false));
}

/// A one-stream mesh of position, normal, colour (bytes) and uv0, 36 bytes a vertex.
struct TestVertex
{
    float pos[3];
    float normal[3];
    uint8_t color[4];
    float uv[2];
};
// The channel offsets 12, 24 and 28 used below are written by hand, so padding inside the struct
// would make them point at the wrong bytes.
static_assert(sizeof(TestVertex) == 36, "test vertex layout");

// The result points into the given vector and owns nothing. The vector must outlive it and must
// not be resized meanwhile.
VertexBufferData DescribeTestVertices(const std::vector<TestVertex>& vertices, bool withNormals)
{
    VertexBufferData data;
    // Channels left at zero have no components and count as absent.
    std::memset(&data, 0, sizeof(data));
    data.data = reinterpret_cast<const uint8_t*>(vertices.data());
    data.vertexCount = (uint32_t)vertices.size();
    data.stride = sizeof(TestVertex);
    data.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
    // Without this entry the normal bytes are still in memory at offset 12, but the description
    // does not mention them.
    if (withNormals)
        data.channels.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
    data.channels.channels[kShaderChannelColor] = ChannelInfo{0, 24, 2, 4};
    data.channels.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 28, 0, 2};
    data.streamCount = 1;
    data.streamStrides[0] = sizeof(TestVertex);
    return data;
}

// The vertex number i goes into position x, the first colour byte and the second uv value, so a
// copied vertex shows where it came from. The normal (0.6, 0.8, 0) has unit length.
std::vector<TestVertex> MakeTestVertices(int count)
{
    std::vector<TestVertex> vertices(count);
    for (int i = 0; i < count; ++i)
    {
        TestVertex& v = vertices[i];
        v = TestVertex{{(float)i, 1, 2}, {0.6f, 0.8f, 0}, {(uint8_t)i, 2, 3, 4}, {0.5f, (float)i}};
    }
    return vertices;
}

TEST(BatchRendering, TransformVerticesWritesNormalsByTheInverseTranspose)
{
    const std::vector<TestVertex> vertices = MakeTestVertices(3);
    const VertexBufferData data = DescribeTestVertices(vertices, true);
    // A new matrix is the identity, so only the changed elements are set. Get takes row, then
    // column: element (0, 3) is the x translation.
    Matrix4x4f scale;
    scale.Get(0, 0) = 2;
    scale.Get(1, 1) = 4;
    scale.Get(0, 3) = 10;
    // position, normal, colour, uv: 36 bytes.
    const uint32_t mask = 1 | 2 | 4 | 8;
    std::vector<uint8_t> out(2 * 36, 0xCD);
    // Reads source vertices 1 and 2, so the second output vertex, at byte 36, is source vertex 2.
    EXPECT_EQ(2u, TransformVertices(out.data(), scale, data, 1, 2, mask, kGfxTransformNormalsInverseTranspose));
    float f[9];
    std::memcpy(f, out.data() + 36, sizeof(f));
    EXPECT_EQ(14.0f, f[0]) << "2 * 2 + 10";
    EXPECT_EQ(4.0f, f[1]);
    // The inverse transpose of a pure scale divides by it. The result is not brought back to unit
    // length, and neither is the one without the flag below.
    EXPECT_FLOAT_EQ(0.3f, f[3]) << "0.6 / 2";
    EXPECT_FLOAT_EQ(0.2f, f[4]) << "0.8 / 4";
    EXPECT_EQ(2, out[36 + 24]) << "colour of vertex 2";
    std::memcpy(f, out.data() + 36 + 28, 8);
    EXPECT_EQ(0.5f, f[0]);
    EXPECT_EQ(2.0f, f[1]);

    // The plain 3x3 part without the flag.
    TransformVertices(out.data(), scale, data, 0, 1, mask, 0);
    // The first 24 bytes are position and normal, so f[3] is the normal's x: 0.6 * 2 = 1.2, and y
    // is 0.8 * 4 = 3.2. The translation of 10 must not reach a normal.
    std::memcpy(f, out.data(), 24);
    EXPECT_FLOAT_EQ(1.2f, f[3]);
    EXPECT_FLOAT_EQ(3.2f, f[4]);
}

TEST(BatchRendering, TransformVerticesWritesDefaultNormalWhenTheSourceHasNone)
{
    const std::vector<TestVertex> vertices = MakeTestVertices(1);
    const VertexBufferData data = DescribeTestVertices(vertices, false);
    Matrix4x4f rotate;
    // This matrix turns (0, 0, 1) into (1, 0, 0). Finding (0, 0, 1) in the output therefore shows
    // that the default normal is written as it is, without being transformed.
    rotate.Get(0, 0) = 0;
    rotate.Get(0, 2) = 1;
    rotate.Get(2, 2) = 0;
    rotate.Get(2, 0) = -1;
    std::vector<uint8_t> out(24, 0);
    // Position only from the source, the default normal, no block.
    TransformVertices(out.data(), rotate, data, 0, 1, 1 | 2, kGfxTransformDefaultNormal);
    float f[6];
    std::memcpy(f, out.data(), sizeof(f));
    EXPECT_EQ(0.0f, f[3]);
    EXPECT_EQ(0.0f, f[4]);
    EXPECT_EQ(1.0f, f[5]);
}

TEST(BatchRendering, TransformSpriteOffsetsIndicesAndWritesItsChannels)
{
    const SpriteVertex sprite[2] = {{Vector3f(1, 2, 3), Vector2f(0.25f, 0.5f)}, {Vector3f(4, 5, 6), Vector2f(1, 0)}};
    const uint16_t indices[3] = {0, 1, 0};
    // position 12, normal 12, colour 4, uv 8, tangent 16.
    std::vector<uint8_t> vertexBytes(2 * 52, 0);
    uint16_t indexOut[3] = {};
    uint8_t* vertexCursor = vertexBytes.data();
    uint16_t* indexCursor = indexOut;
    // Both cursors are passed by reference and end just past the written data, here 2 * 52 = 104
    // bytes and 3 indices, so a following sprite can be written straight on. The last argument, 4,
    // is added to each index.
    TransformSprite(vertexCursor, indexCursor, 1 | 2 | 4 | 8 | 128, Matrix4x4f(), sprite, 2, indices, 3,
                    ColorRGBA32(10, 20, 30, 40), 4);
    EXPECT_EQ(vertexBytes.data() + 104, vertexCursor);
    EXPECT_EQ(indexOut + 3, indexCursor);
    EXPECT_EQ(4, indexOut[0]);
    EXPECT_EQ(5, indexOut[1]);
    EXPECT_EQ(4, indexOut[2]);
    float f[3];
    // Byte 52 starts the second vertex. Within a vertex the normal is at 12, the colour at 24, the
    // uv at 28 and the tangent at 36.
    std::memcpy(f, vertexBytes.data() + 52 + 12, sizeof(f));
    EXPECT_EQ(-1.0f, f[2]) << "normal (0, 0, -1)";
    EXPECT_EQ(10, vertexBytes[52 + 24]);
    EXPECT_EQ(40, vertexBytes[52 + 27]);
    float tangent[4];
    std::memcpy(tangent, vertexBytes.data() + 52 + 36, sizeof(tangent));
    EXPECT_EQ(1.0f, tangent[0]);
    EXPECT_EQ(-1.0f, tangent[3]);

    // Position and uv only; a zero offset copies the indices as they are.
    std::vector<uint8_t> plain(2 * 24, 0);
    // The first call left both cursors at the end of its output, so they are set back before they
    // are used again.
    vertexCursor = plain.data();
    indexCursor = indexOut;
    TransformSprite(vertexCursor, indexCursor, 1 | 8, Matrix4x4f(), sprite, 2, indices, 3, ColorRGBA32(), 0);
    EXPECT_EQ(plain.data() + 48, vertexCursor);
    EXPECT_EQ(1, indexOut[1]);
}

/// A dynamic buffer that keeps the indices and counts of its last chunk.
class BatchVBO : public HeapDynamicVBO
{
public:
    // While set, GetChunk fails as if the buffer had no room.
    bool refuse = false;
    int draws = 0;
    GfxPrimitiveType chunkTopology = kPrimitivePoints;
    uint32_t reservedIndices = 0;
    uint32_t releasedVertices = 0;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> vertices;
    /// The chunk IDs drawn and retired, and the draws made when each was retired.
    std::vector<uint32_t> drawnIds;
    std::vector<uint32_t> retiredIds;
    std::vector<int> drawsAtRetire;

    // The request is recorded before the refusal is tested, so topology and index count can be
    // read even for a refused chunk.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        chunkTopology = primitive;
        reservedIndices = indexCount;
        if (refuse)
            return false;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    // The copies are taken before the base class gets the chunk back, since its memory may be
    // reused after that. Vertices are copied at 12 bytes each, so a batch here must use a
    // position-only stride of 12.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        const uint16_t* written = reinterpret_cast<const uint16_t*>(handle.indexData);
        indices.assign(written, written + indexCount);
        vertices.assign(handle.vertexData, handle.vertexData + vertexCount * 12);
        releasedVertices = vertexCount;
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    // Logs the chunk and does not call the base class, so no draw reaches a device.
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams*) override
    {
        ++draws;
        drawnIds.push_back(handle.id);
    }
    // Saves the number of draws made so far, which places each retirement between the draws.
    void RetireChunk(const DynamicVBOChunkHandle& handle) override
    {
        retiredIds.push_back(handle.id);
        drawsAtRetire.push_back(draws);
    }
};

class BatchDevice : public RecordingGfxDevice
{
public:
    // The cast in VBO() relies on this factory: the device's dynamic buffer is always a BatchVBO.
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(BatchVBO, kMemGfxDevice)(); }
    BatchVBO& VBO() { return static_cast<BatchVBO&>(GetDynamicVBO()); }
};

// A mesh whose vertex i lies at (i, 0, 0). The description points into this object's own vector,
// so a copied object would still refer to the memory of the first one.
struct PositionsOnly
{
    std::vector<float> positions;
    VertexBufferData data;
    explicit PositionsOnly(int count) : positions(count * 3)
    {
        for (int i = 0; i < count; ++i)
            positions[i * 3] = (float)i;
        std::memset(&data, 0, sizeof(data));
        data.data = reinterpret_cast<const uint8_t*>(positions.data());
        data.vertexCount = count;
        data.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        data.streamCount = 1;
        data.streamStrides[0] = 12;
    }
};

TEST(DynamicBatching, QuadMeshesBecomeTrianglesAndCountInTheStatistics)
{
    BatchDevice device;
    device.GetFrameStats().BeginFrameStats();
    PositionsOnly mesh(8);
    const uint16_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    // Reserves 16 vertices and 16 quad indices. Each quad's 4 indices become 6 for two triangles,
    // so the chunk is asked for 16 / 4 * 6 = 24 indices, already as triangles.
    device.BeginDynamicBatching(channels, 1, 12, nullptr, 16, 16, kPrimitiveQuads);
    EXPECT_EQ(kPrimitiveTriangles, device.VBO().chunkTopology);
    EXPECT_EQ(24u, device.VBO().reservedIndices);
    Matrix4x4f moved;
    moved.Get(1, 3) = 5;
    device.DynamicBatchMesh(moved, mesh.data, 0, 8, quads, 8, 0);
    device.DynamicBatchMesh(moved, mesh.data, 0, 8, quads, 8, 0);
    device.EndDynamicBatching(kNoScaleTransform);

    // Has to stop the test on failure, because the next check reads 18 indices from the start.
    ASSERT_EQ(24u, device.VBO().indices.size());
    EXPECT_EQ(Indices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}),
              std::vector<uint16_t>(device.VBO().indices.begin(), device.VBO().indices.begin() + 18));
    EXPECT_EQ(16u, device.VBO().releasedVertices);
    float p[3];
    // Vertex 15 is vertex 7 of the second mesh, as 8 + 7 = 15. It has x = 7, and the matrix moved
    // its y from 0 to 5.
    std::memcpy(p, device.VBO().vertices.data() + 15 * 12, sizeof(p));
    EXPECT_EQ(7.0f, p[0]);
    EXPECT_EQ(5.0f, p[1]);
    EXPECT_EQ(1, device.VBO().draws);
    // The meshes were moved on the CPU while being appended, so one world matrix serves the whole
    // batch.
    EXPECT_EQ(1, device.CountCalls("SetWorldMatrix"));
    const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(1u, stats.dynamicBatches);
    EXPECT_EQ(2u, stats.dynamicBatchedCalls);
    // Two meshes of 2 quads make 4 quads, or 8 triangles.
    EXPECT_EQ(8u, stats.dynamicBatchedTris);
    EXPECT_EQ(16u, stats.dynamicBatchedVerts);
}

TEST(DynamicBatching, RefusedChunkDropsTheBatch)
{
    BatchDevice device;
    // Must be set before Begin, which is where the chunk is requested. The mesh and End calls that
    // follow still have to cope without one.
    device.VBO().refuse = true;
    PositionsOnly mesh(3);
    const uint16_t triangle[3] = {0, 1, 2};
    device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, triangle, 3, 0);
    device.EndDynamicBatching(kNoScaleTransform);
    EXPECT_EQ(0, device.VBO().draws);
    EXPECT_EQ(0, device.CountCalls("SetWorldMatrix"));
}

// Nothing draws a batch's chunk again: it is retired right after its one
// draw, so the ring may write over it within the frame.
TEST(DynamicBatching, ABatchsChunkIsRetiredAfterItsDraw)
{
    BatchDevice device;
    PositionsOnly mesh(3);
    const uint16_t triangle[3] = {0, 1, 2};
    for (int batch = 0; batch < 2; ++batch)
    {
        device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
        device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, triangle, 3, 0);
        device.EndDynamicBatching(kNoScaleTransform);
    }
    ASSERT_EQ(2u, device.VBO().drawnIds.size());
    // Different IDs are needed for the comparison of the two lists to tell the batches apart.
    EXPECT_NE(device.VBO().drawnIds[0], device.VBO().drawnIds[1]);
    EXPECT_EQ(device.VBO().drawnIds, device.VBO().retiredIds);
    EXPECT_EQ((std::vector<int>{1, 2}), device.VBO().drawsAtRetire) << "each after its own draw";

    // A refused chunk is neither drawn nor retired.
    device.VBO().refuse = true;
    device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, triangle, 3, 0);
    device.EndDynamicBatching(kNoScaleTransform);
    EXPECT_EQ(2u, device.VBO().retiredIds.size());
}

TEST(DynamicBatching, MeshBeyondTheReservationWritesNothing)
{
    BatchDevice device;
    PositionsOnly mesh(6);
    const uint16_t triangles[6] = {0, 1, 2, 3, 4, 5};
    // There is room for 4 vertices and 6 indices, and the first mesh takes 3 of each. The second
    // would need 3 + 6 = 9 vertices. The third fits exactly at 3 + 1 = 4 vertices and is stopped
    // only by its 3 + 6 = 9 indices.
    device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 4, 6, kPrimitiveTriangles);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 3, triangles, 3, 0);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 6, triangles, 6, 0); // too many vertices
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 3, 1, triangles, 6, 0); // too many indices
    device.EndDynamicBatching(kNoScaleTransform);
    // A mesh that does not fit leaves the counts alone, so the first one is still drawn.
    EXPECT_EQ(3u, device.VBO().releasedVertices);
    EXPECT_EQ(3u, device.VBO().indices.size());
    EXPECT_EQ(1, device.VBO().draws);
}

TEST(DynamicBatching, StripsJoinInsideTheChunk)
{
    BatchDevice device;
    PositionsOnly mesh(9);
    const uint16_t strip[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Index totals as the batch builder reserves them: 5 + 1, then 4 + 3.
    device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 9, 13, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 0, 5, strip, 5, 0);
    // The source indices 5 to 8 are rebased by the first vertex, 5, and land after the 5 vertices
    // already in the chunk, so they come out as 5 to 8 again. An even strip needs no closing
    // repeat: 12 of the 13 reserved indices are used.
    device.DynamicBatchMesh(Matrix4x4f(), mesh.data, 5, 4, strip + 5, 4, 0);
    device.EndDynamicBatching(kNoScaleTransform);
    EXPECT_EQ(Indices({0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}), device.VBO().indices);
}
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
// Records each draw's buffers and range.
class ChunkDrawDevice : public RecordingGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        uint32_t stride;
        DrawBuffersRange range;
    };
    std::vector<Draw> draws;
    std::vector<size_t> resizes;
    bool refuseWrites = false;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*, const ChannelAssigns&) override
    {
        ASSERT_EQ(streamCount, 1);
        ASSERT_EQ(rangeCount, 1);
        draws.push_back({indexBuffer, streams[0].buffer, streams[0].stride, ranges[0]});
    }
    void UpdateBuffer(GfxBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, size_t size, const void* data,
                      unsigned flags) override
    {
        resizes.push_back(size);
        EXPECT_EQ(label, kGfxBufferLabelInternal);
        EXPECT_EQ(data, nullptr);
        RecordingGfxDevice::UpdateBuffer(buffer, mode, label, size, data, flags);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        return refuseWrites ? nullptr : RecordingGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
};

class GenericDynamicVBOTest : public ::testing::Test
{
protected:
    // Every test starts a frame of its own with fresh chunk numbering and the
    // default caps (device tests run before may leave theirs behind).
    void SetUp() override
    {
        gGraphicsCaps = GraphicsCaps();
        DynamicVBO::NextFrame();
        DynamicVBO::s_CurrentRenderThreadChunkId = 0;
    }
    void TearDown() override { gGraphicsCaps = GraphicsCaps(); }
    // A chunk of count vertices of stride 12 whose first float is the vertex number, and the given indices.
    static bool WriteChunk(GenericDynamicVBO& vbo, DynamicVBOChunkHandle& handle, uint32_t count,
                           const std::vector<uint16_t>& indices, GfxPrimitiveType primitive = kPrimitiveTriangles)
    {
        if (!vbo.GetChunk(12, count, (uint32_t)indices.size(), primitive, &handle))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            const float v[3] = {(float)i, 0.0f, 0.0f};
            std::memcpy(handle.vertexData + i * 12, v, 12);
        }
        if (!indices.empty())
            std::memcpy(handle.indexData, indices.data(), indices.size() * 2);
        vbo.ReleaseChunk(handle, count, (uint32_t)indices.size());
        return true;
    }

    ChunkDrawDevice device;
    ChannelAssigns channels;
};
} // namespace

TEST_F(GenericDynamicVBOTest, ARingPacksChunksOfAFrameIntoOneBufferAndDrawsThemAtTheirOffsets)
{
    GenericDynamicVBO vbo(device, 2, 1000, 100);
    DynamicVBOChunkHandle first, second;
    ASSERT_TRUE(WriteChunk(vbo, first, 3, {0, 1, 2}));
    ASSERT_TRUE(WriteChunk(vbo, second, 4, {0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 1u);
    ASSERT_EQ(vbo.GetIndexBuffers().size(), 1u);
    // The minimums rounded up to powers of two, sized once.
    EXPECT_EQ(device.resizes, (std::vector<size_t>{1024, 128}));
    EXPECT_EQ(first.vertexData, nullptr) << "released handles lose their pointers";

    vbo.DrawChunk(second, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const ChunkDrawDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(draw.vertexBuffer, vbo.GetVertexBuffers()[0]);
    EXPECT_EQ(draw.indexBuffer, vbo.GetIndexBuffers()[0]);
    EXPECT_EQ(draw.stride, 12u);
    EXPECT_EQ(draw.range.baseVertex, 3u) << "36 bytes in at stride 12";
    EXPECT_EQ(draw.range.firstIndexByte, 12u) << "the index list is rounded to the vertex stride too";
    EXPECT_EQ(draw.range.indexCount, 6u);
    EXPECT_EQ(draw.range.vertexCount, 4u);
    // The bytes landed there.
    const std::vector<uint8_t>& bytes = device.contents[vbo.GetVertexBuffers()[0]];
    float x = 0;
    std::memcpy(&x, bytes.data() + 36 + 12, 4);
    EXPECT_EQ(x, 1.0f);

    // A sub-range in bytes from the chunk's start: vertex positions round up.
    const DynamicVBO::DrawParams params = {12, 13, 2, 2, 3};
    vbo.DrawChunk(second, channels, 1, nullptr, &params);
    EXPECT_EQ(device.draws[1].range.baseVertex, 5u);
    EXPECT_EQ(device.draws[1].range.firstIndexByte, 14u);
    EXPECT_EQ(device.draws[1].range.indexCount, 3u);
}

TEST_F(GenericDynamicVBOTest, AFullRingMovesOnAndAFrameSwapStartsAgainFromTheFirstBuffer)
{
    GenericDynamicVBO vbo(device, 2, 64, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(WriteChunk(vbo, a, 4, {})); // 48 of 64 bytes
    ASSERT_TRUE(WriteChunk(vbo, b, 2, {})); // 48 + 24 does not fit: the next buffer
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    vbo.DrawChunk(b, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws.back().vertexBuffer, vbo.GetVertexBuffers()[1]);
    EXPECT_EQ(device.draws.back().range.firstVertex, 0u);
    EXPECT_EQ(device.draws.back().indexBuffer, nullptr);
    EXPECT_TRUE(vbo.IsHandleValid(b));

    vbo.SwapBuffers(DynamicVBO::NextFrame() & 0xFFFFu);
    EXPECT_FALSE(vbo.IsHandleValid(b)) << "a handle of the ended frame";
    const size_t drawn = device.draws.size();
    vbo.DrawChunk(b, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws.size(), drawn) << "its record is gone";
    DynamicVBOChunkHandle c;
    ASSERT_TRUE(WriteChunk(vbo, c, 4, {}));
    EXPECT_NE(c.frame, b.frame);
    EXPECT_EQ(vbo.GetVertexBuffers().size(), 2u) << "buffers are reused";
    vbo.DrawChunk(c, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws.back().vertexBuffer, vbo.GetVertexBuffers()[0]);
    // A chunk larger than the ring's buffers grows the next one to a power of two.
    DynamicVBOChunkHandle big;
    ASSERT_TRUE(WriteChunk(vbo, big, 20, {}));
    EXPECT_EQ(vbo.GetVertexBuffers()[1]->GetBufferSize(), 256u);
}

TEST_F(GenericDynamicVBOTest, OtherModesTakeOneExactlySizedBufferPerChunk)
{
    GenericDynamicVBO vbo(device, 1, 0, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(WriteChunk(vbo, a, 3, {0, 1, 2}));
    ASSERT_TRUE(WriteChunk(vbo, b, 2, {}));
    ASSERT_EQ(vbo.GetVertexBuffers().size(), 2u);
    EXPECT_EQ(vbo.GetVertexBuffers()[0]->GetBufferSize(), 36u);
    EXPECT_EQ(vbo.GetVertexBuffers()[1]->GetBufferSize(), 24u);
    EXPECT_EQ(vbo.GetIndexBuffers()[0]->GetBufferSize(), 6u);
    vbo.SwapBuffers(DynamicVBO::NextFrame() & 0xFFFFu);
    DynamicVBOChunkHandle c;
    ASSERT_TRUE(WriteChunk(vbo, c, 1, {}));
    EXPECT_EQ(vbo.GetVertexBuffers()[0]->GetBufferSize(), 12u) << "resized to exactly the chunk";
}

TEST_F(GenericDynamicVBOTest, QuadsBecomeIndexedTrianglesWithoutNativeQuads)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    // Numbered vertices.
    DynamicVBOChunkHandle plain;
    ASSERT_TRUE(WriteChunk(vbo, plain, 8, {}, kPrimitiveQuads));
    vbo.DrawChunk(plain, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.topology, kPrimitiveTriangles);
    EXPECT_EQ(device.draws[0].range.indexCount, 12u);
    ASSERT_NE(device.draws[0].indexBuffer, nullptr);
    std::vector<uint16_t> written(12);
    std::memcpy(written.data(), device.contents[device.draws[0].indexBuffer].data() + device.draws[0].range.firstIndexByte, 24);
    EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The caller's quad indices.
    DynamicVBOChunkHandle indexed;
    ASSERT_TRUE(WriteChunk(vbo, indexed, 4, {3, 2, 1, 0}, kPrimitiveQuads));
    vbo.DrawChunk(indexed, channels, 1, nullptr, nullptr);
    std::memcpy(written.data(), device.contents[device.draws[1].indexBuffer].data() + device.draws[1].range.firstIndexByte, 12);
    written.resize(6);
    EXPECT_EQ(written, (std::vector<uint16_t>{3, 2, 1, 3, 1, 0}));
    // With native quads they stay quads.
    gGraphicsCaps.hasNativeQuad = true;
    DynamicVBOChunkHandle native;
    ASSERT_TRUE(WriteChunk(vbo, native, 4, {}, kPrimitiveQuads));
    vbo.DrawChunk(native, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws[2].range.topology, kPrimitiveQuads);
    EXPECT_EQ(device.draws[2].indexBuffer, nullptr);
}

TEST_F(GenericDynamicVBOTest, RefusedMemoryAndEmptyChunksDrawNothing)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    device.refuseWrites = true;
    DynamicVBOChunkHandle handle;
    EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &handle));
    EXPECT_EQ(handle.vertexData, nullptr);
    EXPECT_EQ(handle.indexData, nullptr);
    device.refuseWrites = false;
    // Released with nothing written.
    DynamicVBOChunkHandle empty;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &empty));
    vbo.ReleaseChunk(empty, 0, 0);
    vbo.DrawChunk(empty, channels, 1, nullptr, nullptr);
    DynamicVBOChunkHandle noIndices;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &noIndices));
    vbo.ReleaseChunk(noIndices, 3, 0);
    vbo.DrawChunk(noIndices, channels, 1, nullptr, nullptr);
    // A handle that never had a chunk.
    vbo.DrawChunk(DynamicVBOChunkHandle(), channels, 1, nullptr, nullptr);
    EXPECT_TRUE(device.draws.empty());
    // More than was reserved is never committed.
    DynamicVBOChunkHandle over;
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kPrimitiveTriangles, &over));
    vbo.ReleaseChunk(over, 50, 0);
    vbo.DrawChunk(over, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.vertexCount, 2u);
}

TEST_F(GenericDynamicVBOTest, TheDeviceBuffersAreDeletedWithTheInstance)
{
    const int before = device.CountCalls("DeleteBuffer");
    {
        GenericDynamicVBO vbo(device, 1, 0, 0);
        DynamicVBOChunkHandle a;
        ASSERT_TRUE(WriteChunk(vbo, a, 3, {0, 1, 2}));
    }
    EXPECT_EQ(device.CountCalls("DeleteBuffer") - before, 2);
}

// On the render thread the client's handles keep their IDs, and chunks the
// render thread makes itself never share their records.
TEST_F(GenericDynamicVBOTest, RenderThreadChunksAndTheClientsChunksKeepSeparateRecords)
{
    std::unique_ptr<GenericDynamicVBO> vbo;
    std::thread([&] { vbo.reset(new GenericDynamicVBO(device, 2, 0, 0)); }).join();
    ASSERT_TRUE(vbo->IsRenderThreadInstance());
    DynamicVBOChunkHandle client;
    client.id = 0; // the client's first chunk of its frame
    client.frame = 0;
    ASSERT_TRUE(WriteChunk(*vbo, client, 3, {}));
    EXPECT_EQ(client.id, 0u) << "kept";
    DynamicVBOChunkHandle own;
    ASSERT_TRUE(WriteChunk(*vbo, own, 6, {}));
    EXPECT_EQ(own.id, 0u);
    EXPECT_EQ(own.frame, 0x80000000u);
    vbo->DrawChunk(client, channels, 1, nullptr, nullptr);
    vbo->DrawChunk(own, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].range.vertexCount, 3u);
    EXPECT_EQ(device.draws[1].range.vertexCount, 6u);
    EXPECT_TRUE(vbo->IsHandleValid(own));
}

// A capture renders every camera several times in one frame: batches drawn
// once and retired let the ring wrap onto their buffers, while a chunk kept
// for other cameras holds its buffer, and its bytes, to the frame's end.
TEST_F(GenericDynamicVBOTest, RetiredChunksLetTheRingWrapWithinAFrameAroundTheChunksStillHeld)
{
    GenericDynamicVBO vbo(device, 2, 64, 64);
    DynamicVBOChunkHandle kept;
    ASSERT_TRUE(WriteChunk(vbo, kept, 4, {0, 1, 2})); // 48 of 64 bytes of buffer 0
    // Batches of 48 bytes, each needing a buffer of its own, drawn and retired.
    for (int batch = 0; batch < 10; ++batch)
    {
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(WriteChunk(vbo, handle, 4, {0, 1, 2, 0, 2, 3}));
        vbo.DrawChunk(handle, channels, 1, nullptr, nullptr);
        EXPECT_NE(device.draws.back().vertexBuffer, vbo.GetVertexBuffers()[0]) << "batch " << batch;
        vbo.RetireChunk(handle);
        // A retired chunk draws nothing, and retiring it again changes nothing.
        const size_t drawn = device.draws.size();
        vbo.DrawChunk(handle, channels, 1, nullptr, nullptr);
        EXPECT_EQ(device.draws.size(), drawn);
        vbo.RetireChunk(handle);
    }
    EXPECT_EQ(vbo.GetVertexBuffers().size(), 3u) << "the kept chunk's buffer and two the batches take turns in";
    EXPECT_EQ(vbo.GetIndexBuffers().size(), 3u) << "the index ring likewise: the kept chunk's, the current one and one more";

    // The kept chunk still draws its own bytes from where they were written.
    vbo.DrawChunk(kept, channels, 1, nullptr, nullptr);
    const ChunkDrawDevice::Draw& draw = device.draws.back();
    ASSERT_EQ(draw.vertexBuffer, vbo.GetVertexBuffers()[0]);
    EXPECT_EQ(draw.range.baseVertex, 0u);
    EXPECT_EQ(draw.range.vertexCount, 4u);
    const std::vector<uint8_t>& bytes = device.contents[vbo.GetVertexBuffers()[0]];
    float x = 0;
    std::memcpy(&x, bytes.data() + 3 * 12, 4);
    EXPECT_EQ(x, 3.0f);

    // Without retiring, every batch holds its buffer to the frame's end.
    for (int batch = 0; batch < 3; ++batch)
    {
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(WriteChunk(vbo, handle, 4, {}));
    }
    EXPECT_EQ(vbo.GetVertexBuffers().size(), 4u);
}

TEST_F(GenericDynamicVBOTest, AHandleOfAnEndedFrameRetiresNothingOfTheNextOne)
{
    GenericDynamicVBO vbo(device, 2, 64, 0);
    DynamicVBOChunkHandle stale;
    ASSERT_TRUE(WriteChunk(vbo, stale, 4, {}));
    vbo.SwapBuffers(DynamicVBO::NextFrame() & 0xFFFFu);
    DynamicVBOChunkHandle a, b, c;
    ASSERT_TRUE(WriteChunk(vbo, a, 4, {})); // buffer 0 again, with the stale chunk's record in the other array
    vbo.RetireChunk(stale);
    ASSERT_TRUE(WriteChunk(vbo, b, 4, {}));
    ASSERT_TRUE(WriteChunk(vbo, c, 4, {}));
    EXPECT_EQ(vbo.GetVertexBuffers().size(), 3u) << "a still holds buffer 0";
    vbo.DrawChunk(c, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws.back().vertexBuffer, vbo.GetVertexBuffers()[2]);
    vbo.DrawChunk(a, channels, 1, nullptr, nullptr);
    EXPECT_EQ(device.draws.back().vertexBuffer, vbo.GetVertexBuffers()[0]);
}

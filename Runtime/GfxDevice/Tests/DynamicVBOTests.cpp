/*
 * Exercises the dynamic vertex buffer from handle numbering up to the draws that reach the device.
 * A chunk goes through GetChunk, which fills a handle with memory to write, then ReleaseChunk with
 * the counts used, then DrawChunk; WriteChunk wraps the first two steps. The recording device
 * keeps what DrawChunk sends, and the tests read streams, ranges and indices back from it. Frame
 * index, chunk counters and graphics caps are global state, so the fixture resets the counters and
 * caps before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
const uint8_t kColourBytes = 2; // the colour channel format

// Keeps every draw's streams, range and declaration, and the layout of every
// declaration it was asked for.
class StreamRecordingDevice : public RecordingGfxDevice
{
public:
    // Streams and range are copied, because the arrays handed to DrawBuffers need not outlive the
    // call.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamSource> streams;
        DrawBuffersRange range;
        VertexDeclaration* declaration;
    };
    std::vector<Draw> draws;
    std::vector<VertexChannelsInfo> declarations;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns&) override
    {
        // Also a guard: on failure ASSERT_EQ returns from this function, so a draw with another
        // range count is not recorded.
        ASSERT_EQ(rangeCount, 1);
        draws.push_back({indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount), ranges[0],
                         declaration});
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarations.push_back(channels);
        // A distinct non-null token per request; never dereferenced.
        return reinterpret_cast<VertexDeclaration*>(declarations.size());
    }
    // Tokens count from 1 so that none is null; token 1 therefore maps to declarations[0]. Pass
    // only tokens this device handed out.
    const VertexChannelsInfo& DeclarationLayout(VertexDeclaration* declaration) const
    {
        return declarations[reinterpret_cast<size_t>(declaration) - 1];
    }
    // Reads the index buffer's recorded contents at the time of this call, not of the draw. The
    // start is a byte offset and an index takes 2 bytes, so 12 indices copy 24 bytes.
    std::vector<uint16_t> DrawnIndices(const Draw& draw)
    {
        std::vector<uint16_t> indices(draw.range.indexCount);
        std::memcpy(indices.data(), contents[draw.indexBuffer].data() + draw.range.firstIndexByte,
                    indices.size() * 2);
        return indices;
    }
};

class DynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Quad chunks follow the caps; start from fresh ones whatever ran before.
        gGraphicsCaps = GraphicsCaps();
        DynamicVBO::NextFrame();
        // NextFrame restarts only the main thread's numbering; the render thread's counter is
        // separate and would otherwise carry IDs over from an earlier test.
        DynamicVBO::s_CurrentRenderThreadChunkId = 0;
        // Vertex formats ask the current device for their declarations.
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        gGraphicsCaps = GraphicsCaps();
    }

    // A chunk of count position-only vertices (stride 12), with the given indices.
    bool WriteChunk(DynamicVBO& vbo, DynamicVBOChunkHandle& handle, uint32_t count, const std::vector<uint16_t>& indices,
                    GfxPrimitiveType primitive = kPrimitiveTriangles, uint32_t stride = 12)
    {
        // On refusal the handle's pointers are not written through, and the chunk is not released.
        if (!vbo.GetChunk(stride, count, (uint32_t)indices.size(), primitive, &handle))
            return false;
        std::memset(handle.vertexData, 0, (size_t)count * stride);
        if (!indices.empty())
            std::memcpy(handle.indexData, indices.data(), indices.size() * 2);
        vbo.ReleaseChunk(handle, count, (uint32_t)indices.size());
        return true;
    }

    // A VBO that is a local of a test body is destroyed before this member, so the device it was
    // built on outlives it.
    StreamRecordingDevice device;
    ChannelAssigns channels;
};
} // namespace

TEST_F(DynamicVBOTest, NextFrameReturnsTheEndingFrameAndRestartsTheChunkNumbering)
{
    HeapDynamicVBO vbo;
    // Two handles move the counter off 0, so that the restart below can be seen.
    vbo.AllocateHandle();
    vbo.AllocateHandle();
    const uint32_t current = DynamicVBO::s_FrameIndex;
    EXPECT_EQ(DynamicVBO::NextFrame(), current);
    EXPECT_EQ(DynamicVBO::s_FrameIndex, current + 1);
    EXPECT_EQ(DynamicVBO::s_CurrentChunkId.load(), 0u);
    const DynamicVBOChunkHandle first = vbo.AllocateHandle();
    EXPECT_EQ(first.id, 0u);
    // The top bit is masked off because it marks render-thread handles, whose frame is 0x80000000.
    EXPECT_EQ(first.frame, (current + 1) & 0x7FFFFFFFu);
    // Allocating a handle only numbers and stamps it; memory comes with GetChunk.
    EXPECT_EQ(first.vertexData, nullptr);
    EXPECT_EQ(first.indexData, nullptr);
}

TEST_F(DynamicVBOTest, HandleValidityFollowsTheFrameOnTheMainThreadAndNeverExpiresOnTheRenderThread)
{
    HeapDynamicVBO mainVBO;
    std::unique_ptr<HeapDynamicVBO> renderVBO;
    // The constructing thread decides which kind of instance this is. The thread is joined at
    // once, so all later calls run on the test's thread without overlap.
    std::thread([&] { renderVBO.reset(new HeapDynamicVBO()); }).join();
    ASSERT_TRUE(renderVBO->IsRenderThreadInstance());

    EXPECT_FALSE(mainVBO.IsHandleValid(DynamicVBOChunkHandle())) << "a fresh handle";
    EXPECT_FALSE(renderVBO->IsHandleValid(DynamicVBOChunkHandle())) << "a fresh handle";
    const DynamicVBOChunkHandle earlier = mainVBO.AllocateHandle();
    EXPECT_TRUE(mainVBO.IsHandleValid(earlier));
    const DynamicVBOChunkHandle ownRender = renderVBO->AllocateHandle();
    EXPECT_EQ(ownRender.frame, 0x80000000u);
    EXPECT_EQ(ownRender.id, 0u);
    EXPECT_EQ(renderVBO->AllocateHandle().id, 1u) << "the render thread numbers its own";

    DynamicVBO::NextFrame();
    EXPECT_FALSE(mainVBO.IsHandleValid(earlier)) << "a handle of an earlier frame";
    EXPECT_TRUE(renderVBO->IsHandleValid(earlier)) << "any handle with an ID on a render-thread instance";
    EXPECT_TRUE(mainVBO.IsHandleValid(ownRender)) << "render-thread handles never expire";

    // Asked for a chunk, the stale handle gets a new ID and the current stamp.
    DynamicVBOChunkHandle stale = earlier;
    // The expected new ID is 0, which earlier holds too; 77 makes the replacement visible.
    stale.id = 77;
    ASSERT_TRUE(WriteChunk(mainVBO, stale, 3, {}));
    EXPECT_EQ(stale.id, 0u);
    EXPECT_EQ(stale.frame, DynamicVBO::s_FrameIndex & 0x7FFFFFFFu);
    // A render-thread instance keeps any handle that has an ID.
    DynamicVBOChunkHandle kept = earlier;
    ASSERT_TRUE(WriteChunk(*renderVBO, kept, 3, {}));
    EXPECT_EQ(kept.id, earlier.id);
    EXPECT_EQ(kept.frame, earlier.frame);
    // A swap restarts the render thread's numbering.
    renderVBO->SwapBuffers(0);
    // IDs 0 and 1 were taken above and the kept handle used up none, so without the restart this
    // would be 2.
    EXPECT_EQ(renderVBO->AllocateHandle().id, 0u);
}

TEST_F(DynamicVBOTest, QuadTranslationTakesWholeGroupsOfFourAndNeverReadsPastItsEntries)
{
    // A quad a, b, c, d becomes the triangles a, b, c and a, c, d, so 4 entries yield 6 indices.
    // The return value is the count rounded up to a multiple of four: 6 gives 8, 3 gives 4 and 0
    // stays 0.
    struct Case
    {
        std::vector<uint16_t> source; // empty: the vertices are numbered
        uint32_t count;
        std::vector<uint16_t> expected;
        uint32_t consumed;
    };
    const Case cases[] = {
        {{}, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 8},
        {{10, 11, 12, 13, 20, 21, 22, 23}, 8, {10, 11, 12, 10, 12, 13, 20, 21, 22, 20, 22, 23}, 8},
        {{10, 11, 12, 13, 14, 15}, 6, {10, 11, 12, 10, 12, 13}, 8}, // the partial group is skipped
        {{}, 6, {0, 1, 2, 0, 2, 3}, 8},
        {{}, 3, {}, 4},
        {{}, 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        // The source lies at the end of a guarded block: reading past it would
        // read the guard values, and writing past the result is seen too.
        std::vector<uint16_t> source(c.source);
        // Six spare guard entries leave room for one more quad, so a partial group translated by
        // mistake would overwrite them.
        std::vector<uint16_t> dest(c.expected.size() + 6, 0xBEEF);
        const uint32_t consumed = DynamicVBO::TranslateQuadsToTriangleList(
            dest.data(), c.source.empty() ? nullptr : source.data(), c.count);
        EXPECT_EQ(consumed, c.consumed) << "count " << c.count;
        EXPECT_EQ(std::vector<uint16_t>(dest.begin(), dest.begin() + c.expected.size()), c.expected)
            << "count " << c.count;
        for (size_t i = c.expected.size(); i < dest.size(); ++i)
            EXPECT_EQ(dest[i], 0xBEEF) << "count " << c.count << ": nothing past the whole quads";
    }
}

TEST_F(DynamicVBOTest, QuadChunksDrawAsTrianglesWithoutNativeQuadsAndAsQuadsWithThem)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    DynamicVBOChunkHandle numbered, indexed;
    ASSERT_TRUE(WriteChunk(vbo, numbered, 8, {}, kPrimitiveQuads));
    // The highest index is 13, so the chunk needs 14 vertices although only four of them are
    // drawn.
    ASSERT_TRUE(WriteChunk(vbo, indexed, 14, {10, 11, 12, 13}, kPrimitiveQuads));
    vbo.DrawChunk(numbered, channels, 1, nullptr, nullptr);
    vbo.DrawChunk(indexed, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].range.topology, kPrimitiveTriangles);
    EXPECT_EQ(device.DrawnIndices(device.draws[0]), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(device.DrawnIndices(device.draws[1]), (std::vector<uint16_t>{10, 11, 12, 10, 12, 13}));

    // Set on a VBO that already exists: the caps are consulted per chunk, not fixed at
    // construction.
    gGraphicsCaps.hasNativeQuad = true;
    DynamicVBOChunkHandle native;
    ASSERT_TRUE(WriteChunk(vbo, native, 8, {}, kPrimitiveQuads));
    vbo.DrawChunk(native, channels, 1, nullptr, nullptr);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[2].range.topology, kPrimitiveQuads);
    // With native quads an unindexed chunk needs no generated triangle list, so its 8 vertices are
    // drawn without an index buffer.
    EXPECT_EQ(device.draws[2].indexBuffer, nullptr);
    EXPECT_EQ(device.draws[2].range.vertexCount, 8u);
}

TEST_F(DynamicVBOTest, DrawParamsOffsetsAreBytesFromTheChunksStart)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(WriteChunk(vbo, handle, 6, {}, kPrimitiveTriangles, 20));
    // With a stride of 20, byte offset 40 is vertex 40 / 20 = 2. The count of 3 replaces the 6
    // vertices the chunk was released with.
    const DynamicVBO::DrawParams params = {20, 40, 3, 0, 0};
    vbo.DrawChunk(handle, channels, 1, nullptr, &params);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].range.firstVertex, 2u);
    EXPECT_EQ(device.draws[0].range.vertexCount, 3u);
}

TEST_F(DynamicVBOTest, RequestsPastTheLargestChunkAreRefused)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    struct Case
    {
        uint32_t stride, vertexCount, indexCount;
    };
    // The first two cases come to 0x80000000 bytes: 0x10000 * 0x8000 of vertices, then 0x40000000
    // indices of 2 bytes beside only 36 bytes of vertices. The third, 0xFFFFFFFF * 2, no longer
    // fits in 32 bits and would wrap to 0xFFFFFFFE.
    const Case cases[] = {{0x10000, 0x8000, 0}, {12, 3, 0x40000000u}, {0xFFFFFFFFu, 2, 0}};
    for (const Case& c : cases)
    {
        DynamicVBOChunkHandle handle;
        EXPECT_FALSE(vbo.GetChunk(c.stride, c.vertexCount, c.indexCount, kPrimitiveTriangles, &handle));
        EXPECT_EQ(handle.vertexData, nullptr);
        EXPECT_EQ(handle.indexData, nullptr);
        // Drawing with a handle whose request was refused must do nothing, so callers that ignore
        // the result send no draw.
        vbo.DrawChunk(handle, channels, 1, nullptr, nullptr);
    }
    EXPECT_TRUE(device.draws.empty());
    EXPECT_TRUE(vbo.GetVertexBuffers().empty()) << "no device memory was reserved";
}

// The shader's channels that a chunk lacks get the device's default streams,
// in the slot the declaration of the chunk's format names.
TEST_F(DynamicVBOTest, ChunksLackingAChannelTheShaderReadsAreFedTheDefaultStream)
{
    GenericDynamicVBO vbo(device, 2, 0, 0);
    VertexChannelsInfo positions = {};
    positions.channels[kShaderChannelVertex].dimension = 3;
    MeshVertexFormat format(1, positions, false);
    ChannelAssigns readsColour;
    readsColour.Bind(kShaderChannelVertex, kVertexCompVertex);
    readsColour.Bind(kShaderChannelColor, kVertexCompColor);
    const uint32_t shaderMask = readsColour.GetSourceMap();
    // A precondition for what follows: colour has to be among the channels the caps require.
    ASSERT_NE(gGraphicsCaps.requiredShaderChannels & (1u << kShaderChannelColor), 0u);

    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(WriteChunk(vbo, handle, 5, {}));
    // The format asks the current device, which SetUp made the recording one; that is why
    // DeclarationLayout can look the token up later.
    VertexDeclaration* declaration = format.GetVertexDeclaration(shaderMask);
    vbo.DrawChunk(handle, readsColour, format.GetAvailableChannels(), declaration, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    const StreamRecordingDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(draw.streams.size(), 2u);
    EXPECT_EQ(draw.streams[0].buffer, vbo.GetVertexBuffers()[0]);
    EXPECT_EQ(draw.streams[1].buffer, device.GetDefaultVertexBuffer(kGfxDefaultVertexBufferWhiteBlack, 5));
    EXPECT_EQ(draw.streams[1].stride, 8u);
    // Five vertices at stride 8 need at least 40 bytes, or the draw would read past the default
    // buffer.
    EXPECT_GE(draw.streams[1].buffer->GetBufferSize(), 5u * 8u) << "the chunk's vertex count";
    EXPECT_EQ(draw.declaration, declaration);
    const ChannelInfo& colour = device.DeclarationLayout(declaration).channels[kShaderChannelColor];
    // Must match the default buffer's position in draw.streams: stream 0 is the chunk's own, so
    // colour is read from stream 1.
    EXPECT_EQ(colour.stream, 1);
    EXPECT_EQ(colour.offset, 0);
    EXPECT_EQ(colour.format, kColourBytes);
    EXPECT_EQ(colour.dimension, 4);

    // A chunk that carries colour gets its own stream only.
    VertexChannelsInfo coloured = positions;
    // Colour sits in stream 0 behind the 12 bytes of position, which makes the stride 16 in the
    // chunk below.
    coloured.channels[kShaderChannelColor] = {0, 12, kColourBytes, 4};
    MeshVertexFormat colouredFormat(2, coloured, false);
    DynamicVBOChunkHandle colourHandle;
    ASSERT_TRUE(WriteChunk(vbo, colourHandle, 5, {}, kPrimitiveTriangles, 16));
    vbo.DrawChunk(colourHandle, readsColour, colouredFormat.GetAvailableChannels(),
                  colouredFormat.GetVertexDeclaration(shaderMask), nullptr);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].streams.size(), 1u);
}

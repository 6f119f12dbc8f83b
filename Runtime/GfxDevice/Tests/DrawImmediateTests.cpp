/*
 * Checks immediate-mode drawing by recording what reaches the device, and the matrix stack on its
 * own. Vertices given between Begin and End are gathered into batches of up to 768, which leave by
 * one of two routes: a vertex buffer of its own drawn through DrawBuffers, or a chunk of the
 * dynamic buffer. The graphics caps choose the route when the device is made, so a test that
 * changes them has to make a new device. Both recorders copy the vertices out at once, because a
 * later batch may reuse the same memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"

namespace
{
typedef DrawImmediate::ImmediateVert ImmediateVert;

/// A dynamic vertex buffer that keeps what each chunk was asked for, held and drew.
class ChunkRecordingVBO : public HeapDynamicVBO
{
public:
    // The first four values are what was asked for. ReleaseChunk and DrawChunk fill in the rest,
    // always on the newest entry, so a chunk has to be finished before the next is requested.
    struct Chunk
    {
        uint32_t stride, vertexCount, indexCount;
        GfxPrimitiveType primitive;
        uint32_t releasedVertices = 0;
        bool drawn = false;
        uint32_t drawnChannelMask = 0;
        std::vector<ImmediateVert> vertices;
    };
    std::vector<Chunk> chunks;
    bool refuse = false;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        // Recorded before the refusal check, so a refused request can be seen in chunks too.
        chunks.push_back(Chunk{stride, vertexCount, indexCount, primitive, 0, false, 0, {}});
        if (refuse)
        {
            handle->vertexData = handle->indexData = nullptr;
            return false;
        }
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    // vertexCount is what was really written and may be less than was asked for. The copy has to
    // come before the base call, while the chunk still owns the memory behind vertexData.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        Chunk& chunk = chunks.back();
        chunk.releasedVertices = vertexCount;
        const ImmediateVert* written = reinterpret_cast<const ImmediateVert*>(handle.vertexData);
        chunk.vertices.assign(written, written + vertexCount);
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    // Draws nothing. It marks the newest chunk, ignoring which handle was passed.
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t channelMask, VertexDeclaration*,
                   const DrawParams*) override
    {
        chunks.back().drawn = true;
        chunks.back().drawnChannelMask = channelMask;
    }
};

class TestDeclaration : public VertexDeclaration
{
};

/// Records each DrawBuffers with the vertices it drew from the buffer's written bytes.
class ImmediateTestDevice : public RecordingGfxDevice
{
public:
    // Holds its own copy of the vertices. indexBuffer is null for a draw without indices.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        DrawBuffersRange range;
        uint32_t stride;
        std::vector<ImmediateVert> vertices;
    };
    std::vector<Draw> draws;
    std::vector<VertexChannelsInfo> declarationRequests;
    // The same declaration answers every request, so tests look at declarationRequests rather than
    // compare pointers.
    TestDeclaration declaration;

    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        // The recorder below reads only the first stream and the first range. These checks make a
        // larger draw fail instead of being recorded in part.
        ASSERT_EQ(1, streamCount);
        ASSERT_EQ(1, rangeCount);
        Draw draw{indexBuffer, ranges[0], streams[0].stride, {}};
        // Reads from the start of the buffer's recorded bytes, so it expects each batch to be
        // written at offset 0.
        const ImmediateVert* data = reinterpret_cast<const ImmediateVert*>(contents[streams[0].buffer].data());
        draw.vertices.assign(data, data + ranges[0].vertexCount);
        draws.push_back(draw);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        declarationRequests.push_back(channels);
        return &declaration;
    }
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(ChunkRecordingVBO, kMemGfxDevice)(); }
    // The cast relies on CreateDynamicVBO above making no other type.
    ChunkRecordingVBO& GetChunkVBO() { return static_cast<ChunkRecordingVBO&>(GetDynamicVBO()); }
};

/// Sets the caps immediate mode reads before the device is made, and makes
/// the device current (the immediate vertex format asks it for declarations).
class DrawImmediateTest : public ::testing::Test
{
protected:
    // Writes the global caps. A device that already exists keeps the route it was made with until
    // MakeDevice replaces it.
    void UseCaps(bool dynamicVBO, bool nativeQuads, bool attribSlots)
    {
        GetGraphicsCaps().hasDynamicVBO = dynamicVBO;
        GetGraphicsCaps().hasImmediateQuads = nativeQuads;
        GetGraphicsCaps().useImmediateAttribSlots = attribSlots;
    }
    // Replacing the device destroys the old one, so references obtained earlier from Imm() or
    // GetChunkVBO() must not be used afterwards.
    void MakeDevice()
    {
        device.reset(new ImmediateTestDevice());
        SetGfxDevice(device.get());
    }
    void SetUp() override
    {
        // The caps are saved before UseCaps changes them. The defaults chosen next are the own
        // vertex buffer, native quads and no attribute slots.
        m_SavedCaps = GetGraphicsCaps();
        UseCaps(false, true, false);
        MakeDevice();
    }
    void TearDown() override
    {
        // The device stops being current before it is destroyed. The caps go back last, when no
        // device made under the test's settings remains.
        SetGfxDevice(nullptr);
        device.reset();
        GetGraphicsCaps() = m_SavedCaps;
    }
    DrawImmediate& Imm() { return *device->GetImmediate(); }
    // Gives each vertex its running number as x, so a test can read from vertex[0] which vertex
    // landed where.
    void EmitNumbered(GfxPrimitiveType type, int count)
    {
        device->ImmediateBegin(type, nullptr);
        for (int i = 0; i < count; ++i)
            device->ImmediateVertex((float)i, 0, 0);
        device->ImmediateEnd();
    }

    std::unique_ptr<ImmediateTestDevice> device;

private:
    GraphicsCaps m_SavedCaps;
};

TEST_F(DrawImmediateTest, VertexFormatIsOneStreamOfStride88)
{
    const VertexChannelsInfo& channels = Imm().GetVertexFormat()->GetChannels();
    // Offsets are in bytes and dimensions in floats. Position and normal take 12 bytes each,
    // colour 16 and the four texture coordinates 12 each: 12 + 12 + 16 + 48 = 88.
    const struct
    {
        int channel, offset, dimension;
    } expected[] = {{0, 0, 3}, {1, 12, 3}, {2, 24, 4}, {3, 40, 3}, {4, 52, 3}, {5, 64, 3}, {6, 76, 3}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(0, channels.channels[e.channel].stream) << e.channel;
        EXPECT_EQ(e.offset, channels.channels[e.channel].offset) << e.channel;
        EXPECT_EQ(0, channels.channels[e.channel].format) << e.channel;
        EXPECT_EQ(e.dimension, channels.channels[e.channel].dimension) << e.channel;
    }
    // Channel 7, the tangent, is not part of the format, so the mask has bits 0 to 6 set, which is
    // 0x7F.
    EXPECT_FALSE(channels.channels[7].IsValid());
    EXPECT_EQ(0x7Fu, Imm().GetVertexFormat()->GetAvailableChannels());
    ImmediateVert white;
    // The current vertex starts out white, so vertices emitted without a colour are visible in
    // full.
    std::memcpy(&white, &Imm().GetCurrentVertex(), sizeof(white));
    EXPECT_EQ(1.0f, white.color[0]);
    EXPECT_EQ(1.0f, white.color[3]);
}

// Without attribute slots, channels are bound to the named components. With them, they go to
// components from 12 upwards in channel order: texture coordinate 3 is channel 6 and lands on 18,
// and the named colour component stays unbound.
TEST_F(DrawImmediateTest, DefaultChannelSchemeFollowsTheCaps)
{
    EXPECT_EQ(kShaderChannelColor, Imm().GetDefaultChannels().GetSourceForTarget(kVertexCompColor));
    EXPECT_EQ(kShaderChannelTexCoord3, Imm().GetDefaultChannels().GetSourceForTarget((VertexComponent)7));
    UseCaps(false, true, true);
    MakeDevice();
    const ChannelAssigns& slots = Imm().GetDefaultChannels();
    EXPECT_EQ(kShaderChannelVertex, slots.GetSourceForTarget((VertexComponent)12));
    EXPECT_EQ(kShaderChannelNormal, slots.GetSourceForTarget((VertexComponent)13));
    EXPECT_EQ(kShaderChannelColor, slots.GetSourceForTarget((VertexComponent)14));
    EXPECT_EQ(kShaderChannelTexCoord3, slots.GetSourceForTarget((VertexComponent)18));
    EXPECT_EQ(kShaderChannelNone, slots.GetSourceForTarget(kVertexCompColor));
}

// 768 divides by 3, so a full batch holds 256 whole triangles and none is split between draws.
TEST_F(DrawImmediateTest, TriangleListIsCutIntoBatchesOf768)
{
    EmitNumbered(kPrimitiveTriangles, 1540);
    ASSERT_EQ(3u, device->draws.size());
    // 1540 is 768 + 768 + 4. The odd fourth vertex is passed on with the last batch, not trimmed.
    const uint32_t expected[] = {768, 768, 4};
    for (int i = 0; i < 3; ++i)
    {
        const ImmediateTestDevice::Draw& draw = device->draws[i];
        EXPECT_EQ(nullptr, draw.indexBuffer);
        EXPECT_EQ(kPrimitiveTriangles, draw.range.topology);
        EXPECT_EQ(expected[i], draw.range.vertexCount);
        EXPECT_EQ(0u, draw.range.indexCount);
        EXPECT_EQ(88u, draw.stride);
        // A list needs no overlap, so batch i begins exactly at vertex i * 768.
        EXPECT_EQ(i * 768.0f, draw.vertices[0].vertex[0]);
    }
    // The own buffer is made once, with room for one batch.
    EXPECT_EQ(1, device->CountCalls("UpdateBuffer"));
    // One batch of 768 vertices at 88 bytes each is 67584 bytes. Changing the vertex layout or the
    // batch size changes this number.
    EXPECT_EQ(size_t(DrawImmediate::kBufferBytes), device->uploads[0].size);
    EXPECT_EQ(67584, DrawImmediate::kBufferBytes);
}

// A strip triangle needs the two vertices before it, so each later batch repeats two and adds at
// most 766 new ones. The second covers 766 to 1533 and the third 1532 to 1599, which is 68
// vertices. Restarting at an even vertex also keeps the winding of the strip's triangles.
TEST_F(DrawImmediateTest, StripContinuesFromTheLastTwoVerticesOfEachBatch)
{
    EmitNumbered(kPrimitiveTriangleStrip, 1600);
    ASSERT_EQ(3u, device->draws.size());
    EXPECT_EQ(768u, device->draws[0].range.vertexCount);
    EXPECT_EQ(768u, device->draws[1].range.vertexCount);
    EXPECT_EQ(68u, device->draws[2].range.vertexCount);
    EXPECT_EQ(766.0f, device->draws[1].vertices[0].vertex[0]);
    EXPECT_EQ(767.0f, device->draws[1].vertices[1].vertex[0]);
    EXPECT_EQ(768.0f, device->draws[1].vertices[2].vertex[0]);
    EXPECT_EQ(1532.0f, device->draws[2].vertices[0].vertex[0]);
    EXPECT_EQ(1533.0f, device->draws[2].vertices[1].vertex[0]);
    EXPECT_EQ(1599.0f, device->draws[2].vertices[67].vertex[0]);
}

// Each quad of 4 vertices becomes two triangles with 6 indices. The 1000 vertices split into 768
// and 232, so 192 quads give 1152 indices and 58 quads give 348.
TEST_F(DrawImmediateTest, QuadsWithoutNativeQuadsDrawFromTheQuadIndexBuffer)
{
    UseCaps(false, false, false);
    MakeDevice();
    EmitNumbered(kPrimitiveQuads, 1000);
    ASSERT_EQ(2u, device->draws.size());
    EXPECT_EQ(1152u, device->draws[0].range.indexCount);
    EXPECT_EQ(348u, device->draws[1].range.indexCount);
    EXPECT_EQ(232u, device->draws[1].range.vertexCount);
    EXPECT_EQ(kPrimitiveTriangles, device->draws[0].range.topology);
    ASSERT_NE(nullptr, device->draws[0].indexBuffer);
    // One index buffer made for a full batch serves shorter ones too, because the index pattern
    // doesn't depend on the number of quads drawn.
    EXPECT_EQ(device->draws[0].indexBuffer, device->draws[1].indexBuffer);
    EXPECT_EQ(1, device->CountCalls("CreateIndexBuffer"));

    // 1,152 indices: (b+1, b+2, b), (b+2, b+3, b) per quad.
    const RecordingGfxDevice::Upload* indices = nullptr;
    for (const RecordingGfxDevice::Upload& upload : device->uploads)
        if (upload.buffer == device->draws[0].indexBuffer)
            indices = &upload;
    ASSERT_NE(nullptr, indices);
    // 1152 indices of 2 bytes each. Sixteen bits are enough, as the highest vertex number in a
    // batch is 767.
    ASSERT_EQ(2304u, indices->size);
    const uint16_t* index = reinterpret_cast<const uint16_t*>(indices->words.data());
    const uint16_t first[] = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(first[i], index[i]) << i;
    // The last of the 192 quads starts at vertex 764, and its second triangle is 766, 767, 764.
    // These two entries show that the pattern is filled to the very end.
    EXPECT_EQ(767, index[1150]);
    EXPECT_EQ(764, index[1151]);
}

// With the cap set, quads keep their own topology and the index buffer is never made.
TEST_F(DrawImmediateTest, NativeQuadsDrawWithoutIndices)
{
    EmitNumbered(kPrimitiveQuads, 8);
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ(kPrimitiveQuads, device->draws[0].range.topology);
    EXPECT_EQ(nullptr, device->draws[0].indexBuffer);
    EXPECT_EQ(0, device->CountCalls("CreateIndexBuffer"));
}

TEST_F(DrawImmediateTest, IncompleteOrOutsideVerticesDrawNothing)
{
    device->ImmediateVertex(1, 2, 3); // outside Begin/End
    EmitNumbered(kPrimitiveTriangles, 2);
    EmitNumbered(kPrimitiveLines, 1);
    device->ImmediateEnd(); // End without a batch
    EXPECT_TRUE(device->draws.empty());
    // Both incomplete batches still closed the write they had opened, although nothing was drawn.
    // The stray vertex and the stray End didn't start or finish one.
    EXPECT_EQ(2, device->CountCalls("EndBufferWrite"));
}

// A Begin inside an open batch is ignored: the topology stays triangles, and the vertices before
// and after it form a single draw.
TEST_F(DrawImmediateTest, SecondBeginContinuesTheFirstBatch)
{
    device->ImmediateBegin(kPrimitiveTriangles, nullptr);
    device->ImmediateColor(0.5f, 0.25f, 0, 1);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateBegin(kPrimitiveLines, nullptr);
    device->ImmediateVertex(1, 0, 0);
    device->ImmediateVertex(2, 0, 0);
    device->ImmediateEnd();
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device->draws[0].range.topology);
    EXPECT_EQ(3u, device->draws[0].range.vertexCount);
    // A reset would have brought back the starting white, so this would be 1.
    EXPECT_EQ(0.5f, device->draws[0].vertices[2].color[0]) << "the current vertex was not reset";
}

// Attributes are held in the current vertex and copied when ImmediateVertex is called, so they
// have to be set first.
TEST_F(DrawImmediateTest, TexCoordUnitsAndAttributesReachTheVertices)
{
    device->ImmediateBegin(kPrimitivePoints, nullptr);
    device->ImmediateTexCoordAll(1, 2, 3);
    // Units 4 and -1 lie outside the four texture coordinates and must be ignored without touching
    // a neighbouring field. None of the 9s sent as x may show up.
    device->ImmediateTexCoord(4, 9, 9, 9);
    device->ImmediateTexCoord(-1, 9, 9, 9);
    // Comes after ImmediateTexCoordAll, which would otherwise overwrite this unit again.
    device->ImmediateTexCoord(2, 7, 8, 9);
    device->ImmediateNormal(0, 1, 0);
    device->ImmediateVertex(5, 6, 7);
    device->ImmediateEnd();
    ASSERT_EQ(1u, device->draws.size());
    const ImmediateVert& v = device->draws[0].vertices[0];
    for (int unit = 0; unit < 4; ++unit)
    {
        const float expected = unit == 2 ? 7.0f : 1.0f;
        EXPECT_EQ(expected, v.texCoords[unit][0]) << unit;
    }
    EXPECT_EQ(1.0f, v.normal[1]);
    EXPECT_EQ(7.0f, v.vertex[2]);
    // No colour was set, so the starting white comes through.
    EXPECT_EQ(1.0f, v.color[2]);
}

TEST_F(DrawImmediateTest, DynamicBufferTakesOneChunkPerBatch)
{
    UseCaps(true, true, false);
    MakeDevice();
    EXPECT_TRUE(Imm().UsesDynamicVBO());
    EmitNumbered(kPrimitiveTriangleStrip, 1000);
    ChunkRecordingVBO& vbo = device->GetChunkVBO();
    ASSERT_EQ(2u, vbo.chunks.size());
    for (const ChunkRecordingVBO::Chunk& chunk : vbo.chunks)
    {
        EXPECT_EQ(88u, chunk.stride);
        // The final count isn't known when a chunk is requested, so it is always asked for at full
        // batch size. The real count is given on release.
        EXPECT_EQ(768u, chunk.vertexCount);
        EXPECT_EQ(0u, chunk.indexCount);
        EXPECT_EQ(kPrimitiveTriangleStrip, chunk.primitive);
        EXPECT_TRUE(chunk.drawn);
        // No channels were passed to Begin, so the draw uses all seven that the format has.
        EXPECT_EQ(0x7Fu, chunk.drawnChannelMask);
    }
    EXPECT_EQ(768u, vbo.chunks[0].releasedVertices);
    // The second batch starts again at vertex 766, so it holds 1000 - 766 = 234 vertices.
    EXPECT_EQ(234u, vbo.chunks[1].releasedVertices);
    EXPECT_EQ(766.0f, vbo.chunks[1].vertices[0].vertex[0]);
    // The two routes exclude each other: nothing went through DrawBuffers, and no vertex buffer
    // was created.
    EXPECT_TRUE(device->draws.empty());
    EXPECT_EQ(0, device->CountCalls("CreateVertexBuffer"));

    // A batch without primitives is released but not drawn.
    EmitNumbered(kPrimitiveTriangles, 2);
    EXPECT_FALSE(vbo.chunks.back().drawn);
}

// A refused chunk has null data pointers, so the vertices that follow must be dropped, not
// written.
TEST_F(DrawImmediateTest, RefusedChunkDropsTheBatch)
{
    UseCaps(true, true, false);
    MakeDevice();
    device->GetChunkVBO().refuse = true;
    EmitNumbered(kPrimitiveTriangles, 3);
    // One request for the whole batch: the vertices after the refusal don't ask again.
    ASSERT_EQ(1u, device->GetChunkVBO().chunks.size());
    EXPECT_FALSE(device->GetChunkVBO().chunks[0].drawn);
    // Still at its initial 0, so the refused chunk wasn't released with any vertices.
    EXPECT_EQ(0u, device->GetChunkVBO().chunks[0].releasedVertices);
}

// The declaration follows the source channels that are bound, not the components they feed.
// Texture coordinate 1 feeds component TexCoord0 here, yet it is channel TexCoord1 that gets
// declared.
TEST_F(DrawImmediateTest, DeclarationHoldsTheChannelsTheShaderReads)
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0);
    device->ImmediateBegin(kPrimitiveTriangles, &channels);
    for (int i = 0; i < 3; ++i)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    ASSERT_EQ(1u, device->declarationRequests.size());
    const VertexChannelsInfo& requested = device->declarationRequests[0];
    EXPECT_TRUE(requested.channels[kShaderChannelVertex].IsValid());
    // The channel keeps its offset from the full vertex, because the unread channels are still
    // present in the buffer.
    EXPECT_EQ(52, requested.channels[kShaderChannelTexCoord1].offset);
    EXPECT_FALSE(requested.channels[kShaderChannelNormal].IsValid());
    EXPECT_FALSE(requested.channels[kShaderChannelColor].IsValid());
}

// The size is half an edge: with centre 0 and size 1, the corners lie at -1 and 1. Six faces of
// four corners make 24 vertices.
TEST_F(DrawImmediateTest, CubeShapeEmitsSixQuads)
{
    device->ImmediateShape(0, 0, 0, 1, GfxDevice::kShapeCube);
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ(kPrimitiveQuads, device->draws[0].range.topology);
    ASSERT_EQ(24u, device->draws[0].range.vertexCount);
    const ImmediateVert& first = device->draws[0].vertices[0];
    EXPECT_EQ(1.0f, first.vertex[0]);
    EXPECT_EQ(-1.0f, first.vertex[1]);
    EXPECT_EQ(-1.0f, first.vertex[2]);
    EXPECT_EQ(0.0f, first.normal[2]);
    // Each face's four corners share the face's coordinate.
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    // Faces come in pairs along z, x and y, the even one on the negative side and the odd one on
    // the positive. Face 3, for example, has x = 1 at all its corners.
    for (int face = 0; face < 6; ++face)
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(face % 2 ? 1.0f : -1.0f, device->draws[0].vertices[face * 4 + corner].vertex[axis[face]])
                << face << " " << corner;
}

TEST_F(DrawImmediateTest, SphereShapeIsADodecahedronAroundTheCentre)
{
    device->ImmediateShape(1, 2, 3, 2, GfxDevice::kShapeSphere);
    ASSERT_EQ(1u, device->draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device->draws[0].range.topology);
    // Twelve pentagons of three triangles each make 36 triangles, or 108 vertices.
    ASSERT_EQ(108u, device->draws[0].range.vertexCount);
    for (const ImmediateVert& v : device->draws[0].vertices)
    {
        const float dx = v.vertex[0] - 1, dy = v.vertex[1] - 2, dz = v.vertex[2] - 3;
        // All corners are equally far from the centre, at 1.258408 times the size. The tolerance
        // of 0.2 percent scales with that distance.
        EXPECT_NEAR(2 * 1.258408f, std::sqrt(dx * dx + dy * dy + dz * dz), 2 * 1.258408f * 2e-3f);
    }
    // Every triangle faces away from the centre.
    for (int t = 0; t < 36; ++t)
    {
        const float* a = device->draws[0].vertices[t * 3].vertex;
        const float* b = device->draws[0].vertices[t * 3 + 1].vertex;
        const float* c = device->draws[0].vertices[t * 3 + 2].vertex;
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        // The cross product of two edges gives the triangle's normal by its winding. A positive
        // dot product with the direction from the centre (1, 2, 3) to a corner means it points
        // outwards, so a triangle with two corners swapped would fail.
        EXPECT_GT(n[0] * (a[0] - 1) + n[1] * (a[1] - 2) + n[2] * (a[2] - 3), 0.0f) << t;
    }
}

TEST_F(DrawImmediateTest, UnknownShapeLogsAndDrawsNothing)
{
    GfxTestLogCapture log;
    device->ImmediateShape(0, 0, 0, 1, 2);
    EXPECT_TRUE(device->draws.empty());
    // The shape is rejected before a batch is begun, so no buffer write is opened either.
    EXPECT_EQ(0, device->CountCalls("BeginBufferWrite"));
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Unknown ImmediateShape", log.messages[0].first);
    EXPECT_EQ(1, log.messages[0].second);
}

// Writes only the first three cells of the last column. The others keep what Matrix4x4f's default
// constructor gives them.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}

TEST(MatrixStack, PushPopAndSlots)
{
    MatrixStack stack;
    // Gives Reset something to clear, as a new stack might already hold the identity.
    stack.SetMatrix(Translation(1, 0, 0));
    stack.Reset();
    EXPECT_TRUE(stack.GetMatrix().IsIdentity());
    // A push without an argument repeats the top matrix, so the slots filled here are all
    // identity.
    stack.Push();
    stack.Push();
    stack.Push();
    EXPECT_EQ(4, stack.GetDepth());
    EXPECT_TRUE(stack.GetMatrix4x4f(2).IsIdentity());

    const Matrix4x4f top = Translation(1, 2, 3);
    const Matrix4x4f t = Translation(0, 0, 5);
    stack.SetMatrix(top);
    stack.MultMatrix(t);
    Matrix4x4f expected;
    // The expected value has the old top on the left and the new matrix on the right, and must
    // match to the last bit.
    MultiplyMatrices4x4(&top, &t, &expected);
    EXPECT_EQ(0, std::memcmp(&expected, &stack.GetMatrix(), sizeof(expected)));

    // Replaces the top matrix alone, leaving the depth at 4.
    stack.SetCurrentIdentity();
    EXPECT_TRUE(stack.GetMatrix().IsIdentity());
    EXPECT_EQ(4, stack.GetDepth());

    const Matrix4x4f m = Translation(7, 8, 9);
    // Push with a matrix stores it in the current slot and then repeats it in the new one. After
    // the Pop the top is therefore m, not the identity that was there before the push.
    stack.Push(m);
    EXPECT_EQ(5, stack.GetDepth());
    stack.Pop();
    EXPECT_EQ(0, std::memcmp(&m, &stack.GetMatrix(), sizeof(m)));
}

// The stack holds 1 to 16 matrices. A pop at 1 or a push at 16 logs a message and leaves the depth
// as it was.
TEST(MatrixStack, OverflowUnderflowAndBadSlotsLeaveTheStack)
{
    GfxTestLogCapture log;
    MatrixStack stack;
    stack.Pop();
    EXPECT_EQ(1, stack.GetDepth());
    for (int i = 0; i < 15; ++i)
        stack.Push(Translation((float)i, 0, 0));
    // This one message comes from the Pop above. The fifteen pushes, which take the depth from 1
    // to 16, log nothing.
    EXPECT_TRUE(log.messages.size() == 1u);
    EXPECT_EQ(16, stack.GetDepth());
    stack.Push();
    stack.Push(Translation(99, 0, 0));
    EXPECT_EQ(16, stack.GetDepth());
    // Push number i writes its matrix to slot i, so slot 14 holds the last one accepted. The
    // refused 99 must not have reached it.
    EXPECT_EQ(14.0f, stack.GetMatrix4x4f(14).Get(0, 3));
    ASSERT_EQ(3u, log.messages.size());
    EXPECT_EQ("Matrix stack empty", log.messages[0].first);
    EXPECT_EQ("Matrix stack full depth reached", log.messages[1].first);
    EXPECT_EQ("Matrix stack full depth reached", log.messages[2].first);
    // Slots run from 0 to 15. Reading one past the end or a negative slot gives the identity.
    EXPECT_TRUE(stack.GetMatrix4x4f(16).IsIdentity());
    EXPECT_TRUE(stack.GetMatrix4x4f(-1).IsIdentity());
}
}

/*
 * Drives the GL core device against a GL that records its calls as text, so the tests compare
 * exact arguments and counts. The fixture starts a device, makes it the current one and clears the
 * recording, and tests clear it again just before the step they measure. Buffer tests follow which
 * data buffer sits behind a vertex buffer as frames advance, and how writes reach it. Attribute
 * tests build a declaration, bind channels to components and look at the pointers
 * SetVertexStateGLES sets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/Tests/FakeDeviceGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"

// Vertex and index buffers and the vertex attribute set-up of the GL core device on the recording GL.

namespace
{
class GLESVertexInputTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        device.reset(new FakeDeviceGLES());
        ASSERT_TRUE(device->Start(kGfxLevelCore45));
        SetRealGfxDevice(device.get());
        gl.mapped.assign(4096, 0);
        // Starting the device may record calls of its own, and these must not count in a test.
        gl.Reset();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the device is destroyed, so it never points to a
        // dead device.
        SetRealGfxDevice(nullptr);
        device.reset();
    }

    // Creates a buffer and fills it with size bytes of 1, which is already its first update. The
    // fixture keeps the pointer, and the test hands it back through DeleteBuffers while the device
    // is still alive.
    VertexBufferGLES* Vertices(GfxBufferMode mode, size_t size)
    {
        GfxBuffer* buffer = device->CreateVertexBuffer();
        std::vector<uint8_t> data(size, 1);
        device->UpdateBuffer(buffer, mode, kGfxBufferLabelDefault, size, data.data(), 0);
        m_Buffers.push_back(buffer);
        return static_cast<VertexBufferGLES*>(buffer);
    }

    // Only moves the buffer manager's frame count on; nothing is drawn.
    static void AdvanceFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            GetBufferManagerGLES()->AdvanceFrame();
    }

    std::unique_ptr<FakeDeviceGLES> device;

private:
    std::vector<GfxBuffer*> m_Buffers;

protected:
    void DeleteBuffers()
    {
        for (GfxBuffer* b : m_Buffers)
            device->DeleteBuffer(b);
        // Clearing the list keeps a second call from deleting the same buffers again.
        m_Buffers.clear();
    }
};

// The offset is in bytes within a vertex. Formats used below are 0 for float, 2 for unsigned byte
// and 4 for unsigned int. Each argument is narrowed to 8 bits, so values must stay below 256.
ChannelInfo Channel(int stream, int offset, int format, int dimension)
{
    ChannelInfo c;
    c.stream = (uint8_t)stream;
    c.offset = (uint8_t)offset;
    c.format = (uint8_t)format;
    c.dimension = (uint8_t)dimension;
    return c;
}
} // namespace

TEST_F(GLESVertexInputTest, BuffersStartWithTheUsageOfTheirKind)
{
    GfxBuffer* index = device->CreateIndexBuffer();
    GfxBuffer* vertex = device->CreateVertexBuffer();
    EXPECT_EQ(index->GetTarget(), kGfxBufferTargetIndex);
    // No data has been uploaded yet, so this usage comes from creation alone.
    EXPECT_EQ(static_cast<IndexBufferGLES*>(index)->GetUsage(), DataBufferGLES::kStaticIndex);
    EXPECT_EQ(static_cast<VertexBufferGLES*>(vertex)->GetUsage(), DataBufferGLES::kStaticVertex);
    // The count is kept per label and target, so the vertex buffer made above does not add to it.
    EXPECT_EQ(device->GetBufferCount(kGfxBufferLabelDefault, kGfxBufferTargetIndex), 1);
    // Usage by mode: index 4 + mode up to circular, vertex the mode itself up to copy.
    EXPECT_EQ(IndexBufferUsageMapperGLES::Usage(2), DataBufferGLES::kStreamIndex);
    EXPECT_EQ(IndexBufferUsageMapperGLES::Usage(3), DataBufferGLES::kDynamicIndex);
    EXPECT_EQ(VertexBufferUsageMapperGLES::Usage(3), DataBufferGLES::kStaticCopyVertex);
    EXPECT_EQ(VertexBufferUsageMapperGLES::Usage(7), DataBufferGLES::kDynamicVertex);
    device->DeleteBuffer(index);
    device->DeleteBuffer(vertex);
    EXPECT_EQ(device->GetBufferCount(kGfxBufferLabelDefault, kGfxBufferTargetIndex), 0);
    EXPECT_EQ(device->CreateGPUSkinPoseBuffer(), nullptr);
}

TEST_F(GLESVertexInputTest, UpdatesReuseTheDataBufferOnlyWhenNothingWaitsOnIt)
{
    VertexBufferGLES* buffer = Vertices(kGfxBufferModeDynamic, 256);
    DataBufferGLES* first = buffer->GetDataBuffer();
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> data(256, 2);
    // Stamps start at frame 0: only four frames later is a buffer known to be idle.
    device->UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 128, data.data(), 0);
    // The buffer was never drawn, yet its stamp of 0 is too close to the current frame to count as
    // idle, so the update swaps it.
    EXPECT_NE(buffer->GetDataBuffer(), first);
    first = buffer->GetDataBuffer();
    AdvanceFrames(4);
    device->UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 128, data.data(), 0);
    EXPECT_EQ(buffer->GetDataBuffer(), first) << "same mode, smaller, not in flight";

    // Drawn this frame: an update takes another buffer instead of stalling.
    first->RecordRender();
    device->UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 128, data.data(), 0);
    DataBufferGLES* second = buffer->GetDataBuffer();
    EXPECT_NE(second, first);

    // A new mode always takes a new buffer.
    device->UpdateBuffer(buffer, (GfxBufferMode)2, kGfxBufferLabelDefault, 128, data.data(), 0);
    EXPECT_NE(buffer->GetDataBuffer(), second);
    EXPECT_EQ(buffer->GetUsage(), DataBufferGLES::kStreamVertex);
    DeleteBuffers();
}

TEST_F(GLESVertexInputTest, WritesAreStagedOrMappedByTheCaps)
{
    gGraphicsCaps.gles.hasMapBufferRange = true;
    // With this flag a write goes to a copy in main memory, and GL sees nothing until
    // EndBufferWrite.
    gGraphicsCaps.gles.bufferWriteFlag = true;
    VertexBufferGLES* buffer = Vertices(kGfxBufferModeDynamic, 1024);
    // Lets the buffer become idle, so the upload in Vertices does not affect the write being
    // measured.
    AdvanceFrames(4);
    gl.Reset();
    // Staged: exactly the written bytes reach their place.
    uint8_t* p = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 256, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(gl.calls.size(), 0u);
    std::memset(p, 7, 64);
    device->EndBufferWrite(buffer, 64);
    EXPECT_EQ(gl.Count("glBufferSubData(36663,256,64)"), 1) << gl.Joined();
    EXPECT_EQ(gl.Count("glMapBufferRange"), 0);
    // A dynamic buffer keeps its copy; a static one frees it after the write.
    EXPECT_EQ(buffer->GetStagingSize(), 1024u);
    VertexBufferGLES* fixed = Vertices(kGfxBufferModeImmutable, 512);
    device->BeginBufferWrite(fixed, 0, 16);
    device->EndBufferWrite(fixed, 16);
    EXPECT_EQ(fixed->GetStagingSize(), 0u);

    // Mapped (no write flag): size 0 covers the whole buffer; circular ranges after the first are unsynchronised.
    gGraphicsCaps.gles.bufferWriteFlag = false;
    gl.Reset();
    ASSERT_NE(device->BeginBufferWrite(buffer, 0, 0), nullptr);
    EXPECT_EQ(gl.Count("glMapBufferRange(0,1024)"), 1) << gl.Joined();
    // Fewer bytes are reported than were mapped, 100 of 1024, and the buffer is still unmapped
    // exactly once.
    device->EndBufferWrite(buffer, 100);
    EXPECT_EQ(gl.Count("glUnmapBuffer"), 1);
    DeleteBuffers();
}

TEST_F(GLESVertexInputTest, AttributesFollowTheComponentTable)
{
    // This limit decides both which bindings are refused and how far unused locations are disabled
    // at the end of the test.
    gGraphicsCaps.gles.maxAttributes = 8;
    VertexBufferGLES* stream = Vertices(kGfxBufferModeImmutable, 4096);
    VertexStreamSource streams[1] = {{stream, 32, 0}};
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex] = Channel(0, 0, 0, 3);
    // The next channel starts at 16, so a padding byte follows the three colour bytes. It lets the
    // attribute be set up with 4 components, as checked below.
    layout.channels[kShaderChannelColor] = Channel(0, 12, 2, 3);  // three unsigned bytes
    layout.channels[kShaderChannelTexCoord0] = Channel(0, 16, 0, 2);
    layout.channels[kShaderChannelTexCoord1] = Channel(0, 24, 4, 1); // unsigned int
    VertexDeclarationGLES* declaration = static_cast<VertexDeclarationGLES*>(device->GetVertexDeclaration(layout));
    // Equal layouts share one declaration, so the pointer can be compared.
    EXPECT_EQ(device->GetVertexDeclaration(layout), declaration);

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompAttrib0 + 2)); // location 2, as an integer
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord);     // component 3: warned and skipped
    channels.Bind(kShaderChannelVertex, (VertexComponent)(kVertexCompTexCoord7)); // location 10: beyond 8
    GfxTestLogCapture log;
    gl.Reset();
    // Starts at vertex 10 with one stream and no default vertex count. Each offset is 10 * 32 plus
    // the channel's own: 320 + 0 for position, 320 + 12 = 332 for colour, 320 + 16 = 336 for
    // texcoord 0 and 320 + 24 = 344 for texcoord 1.
    SetVertexStateGLES(channels, declaration, streams, 10, 1, 0);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(0,3,5126,0,32)"), 1) << gl.Joined();
    EXPECT_EQ(gl.attribOffsets[0], 320u);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(3,2,5126,0,32)"), 1) << "texcoord 0 at location 3";
    EXPECT_EQ(gl.attribOffsets[3], 336u);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(1,4,5121,1,32)"), 1) << "colour bytes as 4 normalized";
    EXPECT_EQ(gl.attribOffsets[1], 332u);
    // The integer call hands the values to the shader as integers, where glVertexAttribPointer
    // would convert them to float.
    EXPECT_EQ(gl.Count("glVertexAttribIPointer(2,1,5125,32)"), 1) << "unsigned int as integer";
    EXPECT_EQ(gl.attribOffsets[2], 344u);
    int texcoordWarnings = 0, limitWarnings = 0;
    for (const std::string& line : log.consoleLines)
    {
        // The comparison adds 1 for a matching line, so the sums show that each bad binding warns
        // exactly once.
        texcoordWarnings += line == "Warning: unspecified texcoord bound\n";
        limitWarnings += line == "Warning: Exceeds maximum vertex attributes.\n";
    }
    EXPECT_EQ(texcoordWarnings, 1);
    EXPECT_EQ(limitWarnings, 1);

    // Locations 1..max-1 that a draw leaves unused are disabled; location 0 never.
    ChannelAssigns positionOnly;
    positionOnly.Bind(kShaderChannelVertex, kVertexCompVertex);
    gl.Reset();
    // The declaration still describes colour and both texcoords. The channel bindings decide which
    // locations stay enabled, so 1, 2 and 3 from the previous call are turned off.
    SetVertexStateGLES(positionOnly, declaration, streams, 0, 1, 0);
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray(1)"), 1);
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray(2)"), 1);
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray(3)"), 1);
    EXPECT_EQ(gl.Count("glDisableVertexAttribArray(0)"), 0);
    DeleteBuffers();
}

TEST_F(GLESVertexInputTest, MissingStreamsComeFromTheDefaultBuffers)
{
    VertexBufferGLES* stream = Vertices(kGfxBufferModeImmutable, 1024);
    VertexStreamSource streams[1] = {{stream, 12, 0}};
    VertexChannelsInfo layout = {};
    layout.channels[kShaderChannelVertex] = Channel(0, 0, 0, 3);
    // Only stream 0 is supplied, so the colour has no source buffer of its own.
    layout.channels[kShaderChannelColor] = Channel(1, 0, 2, 4); // stream 1 == stream count
    VertexDeclarationGLES* declaration = static_cast<VertexDeclarationGLES*>(device->GetVertexDeclaration(layout));
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);

    gl.Reset();
    SetVertexStateGLES(channels, declaration, streams, 0, 1, 0);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(1"), 0) << "skipped without a default vertex count";
    gl.Reset();
    // With a default vertex count of 100 the colour is read from a default buffer. Its stride is
    // 8, not the 12 of the supplied stream.
    SetVertexStateGLES(channels, declaration, streams, 0, 1, 100);
    EXPECT_EQ(gl.Count("glVertexAttribPointer(1,4,5121,1,8)"), 1) << gl.Joined();
    DeleteBuffers();
}

/*
 * Exercises the buffers of the legacy GL device: creating, rewriting, mapping and deleting them,
 * feeding client arrays from them and drawing with them. The fixture looks up a few GL functions
 * itself and asks GL for contents, mapping flags and array state, so the device's own records are
 * not the only evidence. Such direct calls change the GL binding without the device knowing, so
 * the helpers that bind also invalidate its record. Buffers in mode 4 live in system memory and
 * have GL name 0, while modes 0 and 1 are used here for buffers with GL storage. Each test deletes
 * the buffers it creates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ApiDeviceFactories.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/LegacyGLDeviceFixture.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

// The legacy device's buffers and client arrays on Mesa's software rasteriser;
// GL's own view (buffer contents, mapping flags, array state) is queried back.
namespace
{
constexpr unsigned kArrayBufferTarget = 0x8892, kBufferAccessFlags = 0x911F;
constexpr unsigned kQueryVertexArray = 0x8074, kQueryColorArray = 0x8076;
// These are the bit values of glMapBufferRange, so they can be combined and compared directly with
// the flags GL reports.
constexpr unsigned kMapWrite = 0x2, kMapInvalidateRange = 0x4, kMapInvalidateBuffer = 0x8, kMapFlushExplicit = 0x10;

class BufferGLTest : public LegacyGLDeviceFixture
{
protected:
    void SetUp() override
    {
        LegacyGLDeviceFixture::SetUp();
        // The base set-up can end without a device, and then there is nothing to look up.
        if (m_Device == nullptr)
            return;
        // Searches the libraries already loaded into the process. A missing function comes back as
        // null, and the assertion below then fails the set-up, which keeps gtest from running the
        // test body.
        m_GetBufferSubData = reinterpret_cast<void (*)(unsigned, intptr_t, intptr_t, void*)>(dlsym(RTLD_DEFAULT, "glGetBufferSubData"));
        m_GetBufferParameteriv = reinterpret_cast<void (*)(unsigned, unsigned, int*)>(dlsym(RTLD_DEFAULT, "glGetBufferParameteriv"));
        m_BindBuffer = reinterpret_cast<void (*)(unsigned, unsigned)>(dlsym(RTLD_DEFAULT, "glBindBuffer"));
        m_IsEnabled = reinterpret_cast<unsigned char (*)(unsigned)>(dlsym(RTLD_DEFAULT, "glIsEnabled"));
        ASSERT_TRUE(m_GetBufferSubData && m_GetBufferParameteriv && m_BindBuffer && m_IsEnabled);
    }
    // Null data asks for storage of the given size without filling it. The caller deletes the
    // buffer through the device.
    GLBuffer* VertexBuffer(int mode, size_t size, const void* data)
    {
        GLBuffer* buffer = static_cast<GLBuffer*>(m_Device->CreateVertexBuffer());
        m_Device->UpdateBuffer(buffer, (GfxBufferMode)mode, kGfxBufferLabelDefault, size, data, 0);
        return buffer;
    }
    // Only for buffers with a GL name: name 0 would unbind the target and leave nothing to read.
    std::vector<uint8_t> Contents(const GLBuffer& buffer)
    {
        std::vector<uint8_t> bytes((size_t)buffer.GetBufferSize());
        m_BindBuffer(kArrayBufferTarget, buffer.GetGLName());
        m_GetBufferSubData(kArrayBufferTarget, 0, (intptr_t)bytes.size(), bytes.data());
        // The value ~0u matches no buffer in use, so the device's next bind is really issued and
        // not skipped as already done.
        m_Device->GetState().vertexInput.arrayBuffer = ~0u; // bound behind the device's back
        return bytes;
    }
    // Call this between BeginBufferWrite and EndBufferWrite, since GL resets the flags when the
    // buffer is unmapped.
    int AccessFlags(const GLBuffer& buffer)
    {
        int flags = 0;
        m_BindBuffer(kArrayBufferTarget, buffer.GetGLName());
        m_GetBufferParameteriv(kArrayBufferTarget, kBufferAccessFlags, &flags);
        m_Device->GetState().vertexInput.arrayBuffer = ~0u;
        return flags;
    }

    void (*m_GetBufferSubData)(unsigned, intptr_t, intptr_t, void*) = nullptr;
    void (*m_GetBufferParameteriv)(unsigned, unsigned, int*) = nullptr;
    void (*m_BindBuffer)(unsigned, unsigned) = nullptr;
    unsigned char (*m_IsEnabled)(unsigned) = nullptr;
};
} // namespace

TEST_F(BufferGLTest, SameModeAndSizeRewritesTheBufferInPlace)
{
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t second[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    GLBuffer* buffer = VertexBuffer(0, 8, first);
    const uint32_t name = buffer->GetGLName();
    ASSERT_NE(0u, name);
    EXPECT_EQ(std::vector<uint8_t>(first, first + 8), Contents(*buffer));

    m_Device->UpdateBuffer(buffer, (GfxBufferMode)0, kGfxBufferLabelDefault, 8, second, 0);
    // An unchanged name shows that the GL object was kept, and the contents below show that its
    // bytes were replaced.
    EXPECT_EQ(name, buffer->GetGLName());
    EXPECT_EQ(std::vector<uint8_t>(second, second + 8), Contents(*buffer));
    // Without data the second update does nothing at all.
    m_Device->UpdateBuffer(buffer, (GfxBufferMode)0, kGfxBufferLabelDefault, 8, nullptr, 0);
    EXPECT_EQ(name, buffer->GetGLName());
    EXPECT_EQ(std::vector<uint8_t>(second, second + 8), Contents(*buffer));
    // A new size makes new storage.
    m_Device->UpdateBuffer(buffer, (GfxBufferMode)0, kGfxBufferLabelDefault, 16, nullptr, 0);
    // Only the size is compared, because GL leaves the contents of storage created without data
    // undefined.
    EXPECT_EQ(16u, buffer->GetBufferSize());
    m_Device->DeleteBuffer(buffer);
}

TEST_F(BufferGLTest, SystemMemoryGrowthKeepsOldBytesAndZeroFillsTheRest)
{
    const uint8_t bytes[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    GLBuffer* buffer = VertexBuffer(4, 4, bytes);
    // No GL object exists in this mode; the bytes are held in memory owned by the buffer.
    EXPECT_EQ(0u, buffer->GetGLName());
    ASSERT_NE(nullptr, buffer->GetSystemMemory());
    // Growing from 4 to 8 bytes with null data has to carry the old 4 bytes over and clear the 4
    // new ones.
    m_Device->UpdateBuffer(buffer, (GfxBufferMode)4, kGfxBufferLabelDefault, 8, nullptr, 0);
    const uint8_t expected[8] = {0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, buffer->GetSystemMemory(), 8));
    // Mapping system memory just gives a pointer into it, here 2 bytes from the start.
    uint8_t* mapped = static_cast<uint8_t*>(m_Device->BeginBufferWrite(buffer, 2, 2));
    ASSERT_EQ(buffer->GetSystemMemory() + 2, mapped);
    m_Device->EndBufferWrite(buffer, 2);
    EXPECT_FALSE(buffer->IsMapped());
    m_Device->DeleteBuffer(buffer);
}

TEST_F(BufferGLTest, MapAccessFollowsDiscardAndRange)
{
    // The access flags checked below belong to mapping by range, so without it there is nothing to
    // compare.
    if (!GetGraphicsCaps().gl.hasMapBufferRange)
        GTEST_SKIP() << "no mapping of ranges";
    struct Case
    {
        bool withData;
        size_t offset, size;
        int access;
    };
    // Offset 0 with size 0 maps the whole buffer. With initial data, a whole map invalidates the
    // buffer and a partial one only its range. Without data both kinds of map flush explicitly and
    // carry no invalidate bit.
    const Case cases[] = {
        {true, 0, 0, kMapWrite | kMapInvalidateBuffer},
        {true, 16, 32, kMapWrite | kMapInvalidateRange},
        {false, 0, 0, kMapWrite | kMapFlushExplicit}, // streamed without data: discarded on each map
        {false, 16, 32, kMapWrite | kMapFlushExplicit},
    };
    const std::vector<uint8_t> zeros(64, 0);
    for (const Case& c : cases)
    {
        GLBuffer* buffer = VertexBuffer(1, 64, c.withData ? zeros.data() : nullptr);
        EXPECT_EQ(!c.withData, buffer->DiscardsOnMap());
        uint8_t* mapped = static_cast<uint8_t*>(m_Device->BeginBufferWrite(buffer, c.offset, c.size));
        ASSERT_NE(nullptr, mapped) << c.offset;
        // Has to be read while the buffer is still mapped.
        EXPECT_EQ(c.access, AccessFlags(*buffer)) << c.withData << " " << c.offset;
        // A size of 0 stands for all 64 bytes, so the fill length is replaced in that case.
        std::memset(mapped, 0x5A, c.size == 0 ? 64 : c.size);
        // Passes 0 as the written size although bytes were written. Under explicit flushing GL
        // only guarantees flushed bytes, so the check below also shows that 0 does not lose the
        // write.
        m_Device->EndBufferWrite(buffer, 0);
        const std::vector<uint8_t> contents = Contents(*buffer);
        // Looks at the first mapped byte only; after a discard the bytes outside the written range
        // have no defined value.
        EXPECT_EQ(0x5A, contents[c.offset]) << c.offset;
        m_Device->DeleteBuffer(buffer);
    }
}

TEST_F(BufferGLTest, DeletingBuffersResetsOnlyTheElementRecord)
{
    GLBuffer* vertices = VertexBuffer(0, 16, nullptr);
    GLBuffer* indices = static_cast<GLBuffer*>(m_Device->CreateIndexBuffer());
    m_Device->UpdateBuffer(indices, (GfxBufferMode)0, kGfxBufferLabelDefault, 16, nullptr, 0);
    // A reference to the device's live state, so the later checks see each change without fetching
    // it again.
    VertexInputStateGL& input = m_Device->GetState().vertexInput;
    EXPECT_EQ(indices->GetGLName(), input.elementArrayBuffer);
    EXPECT_EQ(vertices->GetGLName(), input.arrayBuffer);
    // Deleting the vertex buffer leaves both records non-zero; a non-zero array record therefore
    // does not prove that its buffer still exists.
    m_Device->DeleteBuffer(vertices);
    EXPECT_NE(0u, input.arrayBuffer);
    EXPECT_NE(0u, input.elementArrayBuffer);
    m_Device->DeleteBuffer(indices);
    EXPECT_EQ(0u, input.elementArrayBuffer);
}

TEST_F(BufferGLTest, BuffersWithoutStorageRefuseToMap)
{
    GfxTestLogCapture log;
    // Never given a size or data, so it has no storage in either GL or system memory.
    GfxBuffer* buffer = m_Device->CreateVertexBuffer();
    EXPECT_EQ(nullptr, m_Device->BeginBufferWrite(buffer, 0, 0));
    // Ending a write that never began must be harmless. The pair of calls logs exactly two lines,
    // in the order listed.
    m_Device->EndBufferWrite(buffer, 0);
    const std::vector<std::string> expected = {"GL: attempt to use null buffer\n", "OPENGL: attempt to use null buffer\n"};
    EXPECT_EQ(expected, log.consoleLines);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(BufferGLTest, ClientArraysAreSpecifiedOnlyOnChange)
{
    GfxTestLogCapture log;
    const float positions[9] = {};
    // In system memory the recorded array pointer is a real address, which can be compared with
    // GetSystemMemory().
    GLBuffer* buffer = VertexBuffer(4, sizeof(positions), positions);
    VertexStreamSource stream = {buffer, 12, 0};
    // Zeroed, so channel 1 has no components and counts as absent even though it is bound below.
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    ChannelAssigns channels;
    channels.Bind((ShaderChannel)0, kVertexCompVertex);
    channels.Bind((ShaderChannel)1, kVertexCompColor); // absent in the layout: constant white
    VertexInputStateGL& input = m_Device->GetState().vertexInput;

    legacyGL::BindDefaultVertexArray(input, channels, layout, &stream, 0, 1);
    EXPECT_TRUE(m_IsEnabled(kQueryVertexArray));
    EXPECT_FALSE(m_IsEnabled(kQueryColorArray));
    EXPECT_EQ((uint64_t)(uintptr_t)buffer->GetSystemMemory(), input.records[kVertexCompVertex].pointer);
    // The base vertex moves the pointer by whole vertices.
    legacyGL::BindDefaultVertexArray(input, channels, layout, &stream, 2, 1);
    // Two vertices of 12 bytes each move the pointer by 24.
    EXPECT_EQ((uint64_t)(uintptr_t)buffer->GetSystemMemory() + 24, input.records[kVertexCompVertex].pointer);

    // A channel that goes away is disabled and its record forgotten.
    ChannelAssigns none;
    legacyGL::BindDefaultVertexArray(input, none, layout, &stream, 0, 1);
    EXPECT_FALSE(m_IsEnabled(kQueryVertexArray));
    EXPECT_EQ(0u, input.records[kVertexCompVertex].componentCount);

    // The unspecified texture coordinate only warns.
    ChannelAssigns unspecified;
    unspecified.Bind((ShaderChannel)0, kVertexCompTexCoord);
    legacyGL::BindDefaultVertexArray(input, unspecified, layout, &stream, 0, 1);
    // The whole log is compared, so this also shows that the three earlier binds logged nothing.
    EXPECT_EQ(std::vector<std::string>{"Warning: unspecified texcoord bound\n"}, log.consoleLines);
    m_Device->DeleteBuffer(buffer);
}

TEST_F(BufferGLTest, IndexedQuadDrawnFromSystemMemory)
{
    // With 8 pixels across, clip-space x from -1 to 0 covers columns 0 to 3.
    m_Device->SetViewport(RectT<int>(0, 0, 8, 8));
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // Positions already in clip space: the left half of the target.
    const float positions[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0};
    const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
    // The vertices are in system memory while the indices are in a GL buffer. GL reads an array
    // pointer as an offset whenever an array buffer is bound, so this draw works only if none is
    // bound when the pointer is set.
    GLBuffer* vertices = VertexBuffer(4, sizeof(positions), positions);
    GLBuffer* indices = static_cast<GLBuffer*>(m_Device->CreateIndexBuffer());
    m_Device->UpdateBuffer(indices, (GfxBufferMode)0, kGfxBufferLabelDefault, sizeof(quad), quad, 0);
    VertexChannelsInfo layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    ChannelAssigns channels;
    channels.Bind((ShaderChannel)0, kVertexCompVertex);
    VertexStreamSource stream = {vertices, 12, 0};
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;
    m_Device->DrawBuffers(indices, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(layout), channels);

    std::vector<uint8_t> pixels(8 * 8 * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 8, 8, pixels.data()));
    // Reads the first colour byte across row 4. Column 3 is at byte (4 * 8 + 3) * 4 = 140 and must
    // be 255; column 4, at 144, keeps the cleared 0.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(x < 4 ? 255 : 0, pixels[(4 * 8 + x) * 4]) << x; // the constant colour is white
    m_Device->DeleteBuffer(vertices);
    m_Device->DeleteBuffer(indices);
}

TEST_F(BufferGLTest, RangesOutsideTheBufferAreRefused)
{
    struct Case
    {
        size_t offset, size;
        bool mapped;
    };
    // For a buffer of 64 bytes, 60 + 4 ends exactly at the limit and is allowed, while 60 + 16 =
    // 76 runs past it and 65 starts beyond it. Size 0 means the whole buffer only from offset 0,
    // so at offset 8 it is refused.
    const Case cases[] = {{0, 64, true}, {60, 4, true}, {60, 16, false}, {65, 1, false}, {8, 0, false}};
    const std::vector<uint8_t> bytes(64, 1);
    // The same limits have to hold for GL storage (mode 0) and for system memory (mode 4).
    for (int mode : {0, 4})
    {
        GLBuffer* buffer = VertexBuffer(mode, 64, bytes.data());
        for (const Case& c : cases)
        {
            void* mapped = m_Device->BeginBufferWrite(buffer, c.offset, c.size);
            EXPECT_EQ(c.mapped, mapped != nullptr) << mode << " " << c.offset << "+" << c.size;
            EXPECT_EQ(c.mapped, buffer->IsMapped()) << mode << " " << c.offset << "+" << c.size;
            // Runs after refused maps too, and must leave the buffer unmapped and usable for the
            // next case.
            m_Device->EndBufferWrite(buffer, 0);
        }
        m_Device->DeleteBuffer(buffer);
    }
}

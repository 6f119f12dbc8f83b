/*
 * Draws a sprite through DrawUtil::DrawSpriteRaw against a recording device and checks the exact
 * bytes that reach the dynamic vertex buffer. The fixture installs the device, the device hands
 * out a counting buffer when asked for one, and that buffer copies the vertices of each chunk as
 * it is released, so the test reads its results after the draw call returns. Graphics capabilities
 * are global state, so they are saved before a test and put back after it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SpriteDrawing.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/Tests/GraphicsTestSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/MeshBuffers.h"

namespace
{
/// A dynamic buffer that counts its draws and keeps the bytes of the last chunk.
class CountingDynamicVBO : public RecordingDynamicVBO
{
public:
    int draws = 0;
    uint32_t lastStride = 0, lastIndices = 0;
    std::vector<uint8_t> lastVertexBytes;
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        // Kept from here because ReleaseChunk is told the vertex count but not the stride, and
        // needs both to size its copy.
        lastStride = stride;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // Copied before the base class takes the chunk back. The size follows the released count:
        // 3 vertices of 24 bytes give 72.
        lastVertexBytes.assign(handle.vertexData, handle.vertexData + (size_t)lastStride * vertexCount);
        lastIndices = indexCount;
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams*) override
    {
        ++draws;
    }
};

class SpriteDrawDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        vbo = ORVEL_NEW(CountingDynamicVBO, kMemGfxDevice)();
        return vbo;
    }
    // Null until the device is first asked for a dynamic buffer, which the test uses to show that
    // nothing was drawn.
    CountingDynamicVBO* vbo = nullptr;
};

ChannelAssigns ShaderChannels(std::initializer_list<ShaderChannel> sources)
{
    ChannelAssigns channels;
    // Sources take consecutive attributes in list order: the first goes to attribute 0, the second
    // to attribute 1.
    int target = kVertexCompAttrib0;
    for (ShaderChannel source : sources)
        channels.Bind(source, (VertexComponent)target++);
    return channels;
}

/// Sprites drawn to a device that keeps the dynamic buffer's chunks (the
/// fixture keeps the name of the mesh drawing tests it came from).
class MeshDrawingTest : public GraphicsObjectTest
{
protected:
    void SetUp() override
    {
        GraphicsObjectTest::SetUp();
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        GetMeshVertexFormatManager().ReleaseAll();
        GraphicsObjectTest::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }

    SpriteDrawDevice device;

private:
    GraphicsCaps m_SavedCaps;
};
}

TEST_F(MeshDrawingTest, SpriteColourIsClampedRoundedAndPackedIntoOneChunk)
{
    Sprite* sprite = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
    const ChannelAssigns channels = ShaderChannels({kShaderChannelVertex, kShaderChannelTexCoord0});
    // One case per channel: 0.25 * 255 = 63.75 rounds to 64, 1.5 is clamped to 255, -0.2 to 0, and
    // 0.5 * 255 = 127.5 rounds up to 128.
    const ColorRGBAf color(0.25f, 1.5f, -0.2f, 0.5f);
    DrawUtil::DrawSpriteRaw(channels, *sprite, color);
    ASSERT_NE(nullptr, sprite->GetRenderData().m_SharedRenderData) << "an empty geometry is made";
    EXPECT_EQ(nullptr, device.vbo) << "nothing to draw without indices";

    SharedSpriteRenderData& geometry = *sprite->GetRenderData().m_SharedRenderData;
    geometry.vertices.push_back(SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)});
    geometry.vertices.push_back(SpriteVertex{Vector3f(1, 0, 0), Vector2f(1, 0)});
    geometry.vertices.push_back(SpriteVertex{Vector3f(0, 1, 0), Vector2f(0, 1)});
    geometry.indices.push_back(0);
    geometry.indices.push_back(1);
    geometry.indices.push_back(2);
    DrawUtil::DrawSpriteRaw(channels, *sprite, color);
    ASSERT_NE(nullptr, device.vbo);
    EXPECT_EQ(1, device.vbo->draws);
    EXPECT_EQ(24u, device.vbo->lastStride) << "position, colour, one coordinate";
    EXPECT_EQ(3u, device.vbo->lastIndices);
    ASSERT_EQ(72u, device.vbo->lastVertexBytes.size());
    // The second vertex's colour: 24 bytes of stride plus 12 of position give offset 36.
    EXPECT_EQ((std::vector<uint8_t>{64, 255, 0, 128}),
              std::vector<uint8_t>(device.vbo->lastVertexBytes.begin() + 36, device.vbo->lastVertexBytes.begin() + 40));

    // Red and blue trade places in the packed bytes; green and alpha stay.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    DrawUtil::DrawSpriteRaw(channels, *sprite, color);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 64, 128}),
              std::vector<uint8_t>(device.vbo->lastVertexBytes.begin() + 12, device.vbo->lastVertexBytes.begin() + 16));
}

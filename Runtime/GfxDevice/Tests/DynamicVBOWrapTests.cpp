#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

// The dynamic vertex buffer's ring tells its buffers when it wraps, so that a
// device whose GPU may still read the last frame's bytes can give the next
// frame fresh memory.

namespace
{
/// Counts the wraps each buffer is told of.
class WrapCountingBuffer : public GfxBuffer
{
public:
    explicit WrapCountingBuffer(GfxBufferTarget target) : GfxBuffer(target) {}
    void NotifyCircularBufferWrap() override { ++wraps; }
    int wraps = 0;
};

class WrapCountingDevice : public RecordingGfxDevice
{
public:
    GfxBuffer* CreateVertexBuffer() override { return Make(kGfxBufferTargetVertex); }
    GfxBuffer* CreateIndexBuffer() override { return Make(kGfxBufferTargetIndex); }

private:
    GfxBuffer* Make(GfxBufferTarget target)
    {
        GfxBuffer* buffer = ORVEL_NEW(WrapCountingBuffer, kMemGfxDevice)(target);
        OnCreateBuffer(buffer);
        return buffer;
    }
};

int Wraps(GfxBuffer* buffer)
{
    return static_cast<WrapCountingBuffer*>(buffer)->wraps;
}

/// Writes count vertices of stride 16, every byte value, and indices when asked.
bool WriteWrapChunk(DynamicVBO& vbo, DynamicVBOChunkHandle& handle, uint32_t count, uint32_t indices, uint8_t value)
{
    if (!vbo.GetChunk(16, count, indices, kPrimitiveTriangles, &handle))
        return false;
    std::memset(handle.vertexData, value, count * 16u);
    if (indices != 0)
        std::memset(handle.indexData, 0, indices * 2u);
    vbo.ReleaseChunk(handle, count, indices);
    return true;
}

class DynamicVBOWrapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DynamicVBO::NextFrame();
        DynamicVBO::s_CurrentRenderThreadChunkId = 0;
    }
    static void EndFrame(DynamicVBO& vbo) { vbo.SwapBuffers(DynamicVBO::NextFrame() & 0xFFFFu); }
};
} // namespace

TEST_F(DynamicVBOWrapTest, AFrameSwapTellsTheBuffersTheFrameWroteAndNoOthers)
{
    WrapCountingDevice device;
    GenericDynamicVBO vbo(device, 2, 64, 0);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(WriteWrapChunk(vbo, a, 3, 3, 1)); // 48 of 64 bytes, and an index buffer
    ASSERT_TRUE(WriteWrapChunk(vbo, b, 2, 0, 2)); // does not fit: the second vertex buffer
    const std::vector<GfxBuffer*>& vertices = vbo.GetVertexBuffers();
    const std::vector<GfxBuffer*>& indices = vbo.GetIndexBuffers();
    ASSERT_EQ(vertices.size(), 2u);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(Wraps(vertices[0]) + Wraps(vertices[1]) + Wraps(indices[0]), 0) << "nothing wraps within a frame";

    EndFrame(vbo);
    EXPECT_EQ(Wraps(vertices[0]), 1);
    EXPECT_EQ(Wraps(vertices[1]), 1);
    EXPECT_EQ(Wraps(indices[0]), 1);

    // A frame that writes only into the first vertex buffer; then one that writes nothing.
    ASSERT_TRUE(WriteWrapChunk(vbo, a, 1, 0, 3));
    EndFrame(vbo);
    EndFrame(vbo);
    EXPECT_EQ(Wraps(vertices[0]), 2);
    EXPECT_EQ(Wraps(vertices[1]), 1);
    EXPECT_EQ(Wraps(indices[0]), 1);
}

// On Metal a dynamic buffer rotates through four copies once per frame; the
// GPU may still run a frame whose copy comes round again (the device does not
// bound the frames in flight), or the ring may come round without a new frame
// number (dynamic geometry swapped without a presented frame). Either way the
// bytes a committed frame reads must stay as they were written.
TEST_F(DynamicVBOWrapTest, OnMetalTheBytesAnEarlierFrameDrawsSurviveTheRingComingRound)
{
    const struct
    {
        const char* name;
        bool newFrameNumbers;
        int laterFrames;
    } cases[] = {{"four presented frames later", true, 4}, {"swapped without a new frame number", false, 1}};
    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.name);
        MetalStandInScope scope;
        MetalResourceTestDevice device;
        {
            GenericDynamicVBO vbo(device, 2, 4096, 1024);
            DynamicVBOChunkHandle first;
            ASSERT_TRUE(WriteWrapChunk(vbo, first, 8, 0, 0x11));
            // What the frame's command buffer holds on to.
            MTLBuffer* drawn = static_cast<BufferMetal*>(vbo.GetVertexBuffers()[0])->GetCurrentBuffer();
            ASSERT_NE(drawn, nullptr);
            drawn->retain();
            EndFrame(vbo);
            for (int frame = 0; frame < tc.laterFrames; ++frame)
            {
                if (tc.newFrameNumbers)
                    metal::NextFrameNumber();
                DynamicVBOChunkHandle later;
                ASSERT_TRUE(WriteWrapChunk(vbo, later, 8, 0, (uint8_t)(0x20 + frame)));
                EndFrame(vbo);
            }
            const uint8_t* bytes = static_cast<const uint8_t*>(drawn->contents());
            std::vector<uint8_t> expected(8 * 16, 0x11);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + expected.size()), expected);
            drawn->release();
        }
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u);
    }
}

/*
 * Drives vertex and index buffers through creation, update, write and deletion on a test device,
 * then looks at the Metal buffers underneath: which copy a write landed in, which byte ranges were
 * flushed and who still holds a reference. Dynamic buffers own four copies and move to the next
 * one at the first write after metal::NextFrameNumber, so the order of frame steps and writes
 * decides most expected values. Buffers made through the fixture's helpers are deleted in
 * TearDown, which also requires that MetalStandIn counted no validation error. The last test
 * reaches circular buffers through the dynamic VBO instead of creating them directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

namespace
{
// Keeps every buffer made by the two New helpers in m_Buffers for TearDown to delete. A test that
// deletes one itself must also erase it from the list, or it would be deleted twice.
class MetalBuffersTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            device.DeleteBuffer(buffer);
        // The counter is read after the wait, so work still running at the end of a test is
        // covered too.
        MetalStandIn::WaitForIdle();
        EXPECT_EQ(MetalStandIn::GetCounters().validationErrors, 0u) << "nothing outside a buffer was touched";
    }

    BufferMetal* NewVertexBuffer()
    {
        // Stored before it is returned, so the buffer is cleaned up even when an ASSERT leaves the
        // test early.
        m_Buffers.push_back(device.CreateVertexBuffer());
        return static_cast<BufferMetal*>(m_Buffers.back());
    }
    BufferMetal* NewIndexBuffer()
    {
        m_Buffers.push_back(device.CreateIndexBuffer());
        return static_cast<BufferMetal*>(m_Buffers.back());
    }
    // Writes value into every byte of size bytes at offset through the write protocol.
    uint32_t WriteInFrame(BufferMetal* buffer, size_t offset, size_t size, uint8_t value)
    {
        // A write is a begin, the bytes, then an end with the size written. EXPECT does not stop
        // the function, hence the null check before the memset.
        void* address = device.BeginBufferWrite(buffer, offset, size);
        EXPECT_NE(address, nullptr);
        if (address != nullptr)
            std::memset(address, value, size);
        device.EndBufferWrite(buffer, size);
        // Read after the write, because the write itself may have moved the buffer to its next
        // copy.
        return buffer->GetCopyIndex();
    }
    static std::vector<uint8_t> Bytes(MTLBuffer* buffer)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(buffer->contents());
        return std::vector<uint8_t>(begin, begin + buffer->length());
    }

    // Declared before the device, so it is constructed first and destroyed last; the device lives
    // entirely inside the scope.
    MetalStandInScope m_Scope;
    MetalResourceTestDevice device;
    std::vector<GfxBuffer*> m_Buffers;
};
} // namespace

TEST_F(MetalBuffersTest, DynamicBuffersRotateThroughFourCopiesOncePerFrame)
{
    BufferMetal* buffer = NewVertexBuffer();
    device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 256, nullptr, 0);
    // Taken before any write, so that the checks below can tell rotating among these four from
    // allocating new ones.
    MTLBuffer* copies[4];
    for (int i = 0; i < 4; ++i)
        copies[i] = buffer->GetDescriptor(i).buffer;

    std::vector<uint32_t> firstWrites;
    // Five frames over four copies make the last frame wrap round to copy 0.
    for (int frame = 0; frame < 5; ++frame)
    {
        // The first frame takes no step, so its writes stay in copy 0, where a new buffer starts.
        if (frame != 0)
            metal::NextFrameNumber();
        const uint32_t first = WriteInFrame(buffer, 0, 16, (uint8_t)(frame + 1));
        EXPECT_EQ(WriteInFrame(buffer, 64, 16, (uint8_t)(frame + 1)), first) << "a second write of a frame stays in its copy";
        firstWrites.push_back(first);
    }
    EXPECT_EQ(firstWrites, (std::vector<uint32_t>{0, 1, 2, 3, 0}));
    // The copy of each earlier frame still holds that frame's bytes; the first was rewritten in the fifth.
    for (int copy = 1; copy < 4; ++copy)
    {
        EXPECT_EQ(buffer->GetDescriptor(copy).buffer, copies[copy]) << "writes never replace a copy";
        // Frame n wrote the value n + 1 into copy n, so copy 2 holds 3 at both offsets.
        EXPECT_EQ(static_cast<const uint8_t*>(copies[copy]->contents())[0], copy + 1);
        EXPECT_EQ(static_cast<const uint8_t*>(copies[copy]->contents())[64], copy + 1);
    }
    // Copy 0 first received 1 and then, in the fifth frame, 5.
    EXPECT_EQ(static_cast<const uint8_t*>(copies[0]->contents())[0], 5);
    // Each write was flushed over exactly its bytes.
    ASSERT_EQ(copies[2]->modifiedRanges.size(), 2u);
    // Only the third frame touched copy 2, with 16 bytes at 0 and 16 at 64, which gives two
    // separate ranges in write order.
    EXPECT_EQ(copies[2]->modifiedRanges[0].location, 0u);
    EXPECT_EQ(copies[2]->modifiedRanges[0].length, 16u);
    EXPECT_EQ(copies[2]->modifiedRanges[1].location, 64u);
    EXPECT_EQ(copies[2]->modifiedRanges[1].length, 16u);
}

TEST_F(MetalBuffersTest, StaticBuffersNeverRotate)
{
    BufferMetal* buffer = NewIndexBuffer();
    // 32 indices of two bytes fill exactly the 64 bytes passed as the buffer size.
    const std::vector<uint16_t> indices(32, 7);
    device.UpdateBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 64, indices.data(), 0);
    for (int frame = 0; frame < 3; ++frame)
    {
        metal::NextFrameNumber();
        EXPECT_EQ(WriteInFrame(buffer, 0, 8, 1), 0u);
    }
    EXPECT_FALSE(buffer->IsDynamic());
    // An immutable buffer has no second copy at all, so there is nothing it could rotate to.
    EXPECT_EQ(buffer->GetDescriptor(1).buffer, nullptr);
}

TEST_F(MetalBuffersTest, UpdateBufferReusesOnlyKeptDynamicModesOfTheSameSize)
{
    struct Case
    {
        GfxBufferMode firstMode;
        size_t firstSize;
        GfxBufferMode secondMode;
        size_t secondSize;
        bool reused;
        // Number of leading slots that must hold a Metal buffer after the second update; the slots
        // after them must be null.
        int copies;
    };
    const GfxBufferMode kCircular = (GfxBufferMode)2;
    // Reuse needs the same mode twice, a mode other than immutable, and an equal size. Circular to
    // dynamic at 128 bytes therefore allocates again, although both modes keep four copies.
    const Case cases[] = {
        {kGfxBufferModeDynamic, 128, kGfxBufferModeDynamic, 128, true, 4},
        {kGfxBufferModeDynamic, 128, kGfxBufferModeDynamic, 256, false, 4},
        {kCircular, 128, kCircular, 128, true, 4},
        {kGfxBufferModeImmutable, 128, kGfxBufferModeImmutable, 128, false, 1},
        {kGfxBufferModeImmutable, 128, kGfxBufferModeDynamic, 128, false, 4},
        {kCircular, 128, kGfxBufferModeDynamic, 128, false, 4},
        {kCircular, 128, kGfxBufferModeImmutable, 128, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.firstMode << " size " << c.firstSize << " then mode "
                                        << c.secondMode << " size " << c.secondSize);
        BufferMetal* buffer = NewVertexBuffer();
        device.UpdateBuffer(buffer, c.firstMode, kGfxBufferLabelDefault, c.firstSize, nullptr, 0);
        // Immutable buffers are left out because they stay on copy 0 whatever the frame.
        if (c.firstMode != kGfxBufferModeImmutable)
        {
            // Move away from the first copy, so the index reset shows.
            metal::NextFrameNumber();
            WriteInFrame(buffer, 0, 4, 9);
        }
        std::vector<MTLBuffer*> before;
        for (int i = 0; i < 4; ++i)
        {
            before.push_back(buffer->GetDescriptor(i).buffer);
            if (before.back() != nullptr)
                before.back()->retain(); // keep the old objects alive so that new ones cannot take their address
        }
        // The label changes along with the update, so the checks below also show that a reused
        // buffer takes on the new label.
        device.UpdateBuffer(buffer, c.secondMode, kGfxBufferLabelInternal, c.secondSize, nullptr, 0);
        for (int i = 0; i < 4; ++i)
        {
            MTLBuffer* now = buffer->GetDescriptor(i).buffer;
            if (i >= c.copies)
            {
                EXPECT_EQ(now, nullptr) << "copy " << i;
                continue;
            }
            ASSERT_NE(now, nullptr) << "copy " << i;
            EXPECT_EQ(now->length(), c.secondSize);
            EXPECT_EQ(now->resourceOptions(), (MTLResourceOptions)MTLResourceStorageModeManaged);
            EXPECT_EQ(now == before[i], c.reused) << "copy " << i;
        }
        // Gives back the references taken above, once the addresses have been compared.
        for (MTLBuffer* old : before)
            MTLReleaseAndNil(old);
        EXPECT_EQ(buffer->GetMode(), c.secondMode);
        EXPECT_EQ(buffer->GetLabel(), kGfxBufferLabelInternal);
        EXPECT_EQ(buffer->GetBufferSize(), c.secondSize);
        EXPECT_EQ(buffer->IsDynamic(), c.secondMode != kGfxBufferModeImmutable);
        // Immutable always ends on copy 0, the only one it has. Otherwise the index outlives even
        // a reallocation: dynamic 128 to 256 replaces all four Metal buffers and still stays on
        // copy 1, while immutable to dynamic never left 0.
        if (c.secondMode == kGfxBufferModeImmutable)
            EXPECT_EQ(buffer->GetCopyIndex(), 0u);
        else
            EXPECT_EQ(buffer->GetCopyIndex(), c.firstMode != kGfxBufferModeImmutable ? 1u : 0u) << "a dynamic buffer keeps its copy";
    }
}

TEST_F(MetalBuffersTest, DataGoesToEveryCopyAndNoDataKeepsTheContents)
{
    BufferMetal* buffer = NewVertexBuffer();
    // Steps of 3 do not repeat within 96 bytes, even though the values wrap past 255 (index 95
    // gives 286, stored as 30). Every byte is different, so a shifted or partial copy would show.
    std::vector<uint8_t> data(96);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 3 + 1);
    device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, data.size(), data.data(), 0);
    for (int i = 0; i < 4; ++i)
    {
        MTLBuffer* copy = buffer->GetDescriptor(i).buffer;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Bytes(copy), data) << "copy " << i;
        ASSERT_EQ(copy->modifiedRanges.size(), 1u);
        EXPECT_EQ(copy->modifiedRanges[0].length, data.size());
    }
    // In place with new bytes, then without bytes.
    std::vector<uint8_t> second(data.rbegin(), data.rend());
    // The reversed data differs from the first at every position, so a copy that missed this
    // update cannot pass. The update without data adds no range, leaving two for each copy: one
    // from the first upload and one from this one.
    device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, second.size(), second.data(), 0);
    device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, second.size(), nullptr, 0);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Bytes(buffer->GetDescriptor(i).buffer), second) << "copy " << i;
        EXPECT_EQ(buffer->GetDescriptor(i).buffer->modifiedRanges.size(), 2u) << "only writes with bytes flush";
    }
}

TEST_F(MetalBuffersTest, AWrapReplacesTheCurrentCopyWhileACommittedBufferKeepsTheOld)
{
    BufferMetal* buffer = NewVertexBuffer();
    device.UpdateBuffer(buffer, (GfxBufferMode)2, kGfxBufferLabelInternal, 512, nullptr, 0);
    // Fills all 512 bytes, so that the old buffer can be told from a zeroed new one at either end.
    WriteInFrame(buffer, 0, 512, 0x5a);
    MTLBuffer* old = buffer->GetCurrentBuffer();
    // The label is how the command log below identifies this buffer.
    old->label = "ring";

    // A frame that draws from the buffer, committed but held back on the "GPU".
    MetalStandIn::SetHeldCompletions(1);
    MTLCommandQueue* queue = MetalStandIn::Device()->newCommandQueue();
    MTLCommandBuffer* commands = queue->commandBuffer();
    MTLRenderPassDescriptor* pass = metal::NewDescriptor<MTLRenderPassDescriptor>(metal::g_Classes.renderPassDescriptor);
    MTLRenderCommandEncoder* encoder = commands->renderCommandEncoderWithDescriptor(pass);
    ASSERT_NE(encoder, nullptr);
    encoder->setVertexBuffer(old, 0, 1);
    encoder->endEncoding();
    commands->commit();
    // Counted after the commit, so it includes the reference held by the command buffer. That
    // reference alone keeps the old pointer usable after the wrap, as the test takes none of its
    // own.
    const int32_t held = old->retainCount();

    buffer->NotifyCircularBufferWrap();
    MTLBuffer* fresh = buffer->GetCurrentBuffer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->length(), 512u);
    EXPECT_EQ(static_cast<const uint8_t*>(fresh->contents())[0], 0) << "the new buffer starts empty";
    EXPECT_EQ(old->retainCount(), held - 1) << "the buffer gave up its reference, the command buffer keeps its own";
    EXPECT_EQ(static_cast<const uint8_t*>(old->contents())[511], 0x5a);
    const std::vector<std::string> log = commands->commandLog();
    ASSERT_GE(log.size(), 2u);
    // The binding is the last entry but one, recorded with offset 0 and index 1.
    EXPECT_EQ(log[log.size() - 2], "setVertexBuffer 'ring' 0 1");

    // The hold has to be lifted before the wait, or the command buffer being waited for would stay
    // held back.
    MetalStandIn::SetHeldCompletions(0);
    commands->waitUntilCompleted();
    pass->release();
    queue->release();
}

TEST_F(MetalBuffersTest, WritesOutsideTheBufferOrWithoutOneGiveNoAddress)
{
    BufferMetal* buffer = NewVertexBuffer();
    EXPECT_EQ(device.BeginBufferWrite(buffer, 0, 4), nullptr) << "no Metal buffer yet";
    // Ending a write that never got an address must be harmless, since WriteInFrame does so
    // whenever the begin fails.
    device.EndBufferWrite(buffer, 4);
    device.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, nullptr, 0);
    // 60 + 8 is 68, four bytes past the end of the 64.
    EXPECT_EQ(device.BeginBufferWrite(buffer, 60, 8), nullptr);
    // An offset beyond the end is refused even when no bytes are asked for.
    EXPECT_EQ(device.BeginBufferWrite(buffer, 65, 0), nullptr);
    // SIZE_MAX + 2 wraps round to 1, so a range check that simply adds offset and size would let
    // this through.
    EXPECT_EQ(device.BeginBufferWrite(buffer, SIZE_MAX, 2), nullptr);
    // 56 + 8 is exactly 64: a write may end at the end of the buffer.
    EXPECT_NE(device.BeginBufferWrite(buffer, 56, 8), nullptr);
    device.EndBufferWrite(buffer, 100); // more than begun: only the begun bytes are flushed
    // A reference and not a copy, so the size check after the next EndBufferWrite sees any range
    // added by it.
    const std::vector<NSRange>& ranges = buffer->GetCurrentBuffer()->modifiedRanges;
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].location, 56u);
    EXPECT_EQ(ranges[0].length, 8u);
    device.EndBufferWrite(buffer, 8); // no write in progress: nothing
    EXPECT_EQ(ranges.size(), 1u);

    BufferMetal* refused = NewIndexBuffer();
    // Makes the creation inside the next update fail. The buffer must then report size 0, not the
    // 64 requested, and refuse writes.
    MetalStandIn::FailNextCreation("buffer");
    device.UpdateBuffer(refused, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 64, nullptr, 0);
    EXPECT_EQ(refused->GetCurrentBuffer(), nullptr);
    EXPECT_EQ(refused->GetBufferSize(), 0u);
    EXPECT_EQ(device.BeginBufferWrite(refused, 0, 4), nullptr);
}

TEST_F(MetalBuffersTest, BuffersJoinTheDeviceListAndCountTheirUploads)
{
    // Counting has to be switched on before the uploads below, as those outside a frame are
    // ignored.
    device.BeginFrameStats();
    BufferMetal* vertices = NewVertexBuffer();
    BufferMetal* indices = NewIndexBuffer();
    EXPECT_EQ(vertices->GetTarget(), kGfxBufferTargetVertex);
    EXPECT_EQ(indices->GetTarget(), kGfxBufferTargetIndex);
    const std::vector<uint8_t> data(300, 1);
    {
        MTLAutoreleasePool pool; // the new Metal buffers come autoreleased
        device.UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 300, data.data(), 0);
        device.UpdateBuffer(indices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 120, data.data(), 0);
        device.UpdateBuffer(indices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 120, nullptr, 0); // no data: not counted
    }
    EXPECT_EQ(device.GetTotalBufferCount(), 2);
    // 300 + 120: the index buffer counts once at its own size, although its last update gave it
    // four copies.
    EXPECT_EQ(device.GetTotalBufferBytes(), 420u);
    const GfxDeviceStats::StateStats& state = device.GetFrameStats().GetStateStats();
    // Slots 1 and 2 hold the number and bytes of vertex uploads, slots 3 and 4 the same for index
    // uploads.
    EXPECT_EQ(state.counters[1], 1u);
    EXPECT_EQ(state.counters[2], 300u);
    EXPECT_EQ(state.counters[3], 1u);
    EXPECT_EQ(state.counters[4], 120u);

    WriteInFrame(indices, 0, 8, 2);
    WriteInFrame(indices, 8, 8, 2);
    // Two writes of 8 bytes into a 120-byte buffer are counted as 2 * 120 = 240 bytes.
    EXPECT_EQ(device.GetFrameStats().GetDynamicBufferUploads(), 2u);
    EXPECT_EQ(device.GetFrameStats().GetDynamicBufferUploadBytes(), 240u) << "the buffer's whole size per write";
    device.EndFrameStats();
    WriteInFrame(indices, 0, 8, 2);
    EXPECT_EQ(device.GetFrameStats().GetDynamicBufferUploads(), 2u) << "outside a frame nothing is counted";

    device.SetBufferName(indices, "Indices");
    EXPECT_EQ(indices->GetCurrentBuffer()->label, "Indices");

    // The extra reference keeps the object readable after the delete, where a count of 1 means
    // that only the test still holds it. This works because the pool above has already drained; a
    // pending autorelease would raise the count.
    MTLBuffer* kept = vertices->GetCurrentBuffer();
    kept->retain();
    device.DeleteBuffer(vertices);
    // vertices was created first, so it is the first entry; left in the list, it would be deleted
    // again by TearDown.
    m_Buffers.erase(m_Buffers.begin());
    EXPECT_EQ(kept->retainCount(), 1) << "deleting the buffer released its Metal buffer";
    kept->release();
    EXPECT_EQ(device.GetTotalBufferCount(), 1);
}

TEST_F(MetalBuffersTest, TheDynamicVBOWritesRingsOfCircularBuffers)
{
    DynamicVBO* created = device.CreateDynamicVBO();
    // The cast is checked at run time, so a device that returned another kind of VBO fails here
    // and not in the calls below.
    GenericDynamicVBO* vbo = dynamic_cast<GenericDynamicVBO*>(created);
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(vbo->GetBufferMode(), 2u);
    EXPECT_EQ(vbo->GetMinVertexBufferSize(), 4194304u);
    EXPECT_EQ(vbo->GetMinIndexBufferSize(), 65536u);

    DynamicVBO::NextFrame();
    DynamicVBOChunkHandle handle;
    // Three vertices of 16 bytes make the 48 bytes filled below, and three 16-bit indices take 6.
    ASSERT_TRUE(vbo->GetChunk(16, 3, 3, kPrimitiveTriangles, &handle));
    std::memset(handle.vertexData, 0x33, 48);
    const uint16_t triangle[3] = {0, 1, 2};
    std::memcpy(handle.indexData, triangle, sizeof(triangle));
    vbo->ReleaseChunk(handle, 3, 3);
    ASSERT_EQ(vbo->GetVertexBuffers().size(), 1u);
    ASSERT_EQ(vbo->GetIndexBuffers().size(), 1u);
    BufferMetal* vertices = static_cast<BufferMetal*>(vbo->GetVertexBuffers()[0]);
    BufferMetal* indices = static_cast<BufferMetal*>(vbo->GetIndexBuffers()[0]);
    EXPECT_EQ(vertices->GetBufferSize(), 4194304u);
    EXPECT_EQ(indices->GetBufferSize(), 65536u);
    EXPECT_TRUE(vertices->IsDynamic());
    // Byte 47 is the last of the 48 written, so the whole vertex chunk arrived.
    EXPECT_EQ(static_cast<const uint8_t*>(vertices->GetCurrentBuffer()->contents())[47], 0x33);
    EXPECT_EQ(static_cast<const uint16_t*>(indices->GetCurrentBuffer()->contents())[2], 2);
    // Calling back() on an empty vector is undefined, so this has to be an ASSERT.
    ASSERT_FALSE(indices->GetCurrentBuffer()->modifiedRanges.empty());
    EXPECT_EQ(indices->GetCurrentBuffer()->modifiedRanges.back().length, 6u);

    // The next frame's ring starts again at offset 0, in the buffer's next
    // copy: the bytes the previous frame's draws read stay as they were.
    MTLBuffer* previous = vertices->GetCurrentBuffer();
    // Advances the Metal frame number, which is what lets the next write rotate; the mask passes
    // on only its low 16 bits.
    vbo->SwapBuffers(metal::NextFrameNumber() & 0xffff);
    DynamicVBO::NextFrame();
    DynamicVBOChunkHandle next;
    // Asks for no indices this time, so only the vertex ring is followed into the second frame.
    ASSERT_TRUE(vbo->GetChunk(16, 3, 0, kPrimitiveTriangles, &next));
    std::memset(next.vertexData, 0x44, 48);
    vbo->ReleaseChunk(next, 3, 0);
    EXPECT_EQ(vertices->GetCopyIndex(), 1u);
    EXPECT_EQ(static_cast<const uint8_t*>(vertices->GetCurrentBuffer()->contents())[0], 0x44);
    EXPECT_EQ(static_cast<const uint8_t*>(previous->contents())[0], 0x33);
    // The ring buffers were made by the VBO and are not in m_Buffers, so TearDown does not delete
    // them. The VBO itself is deleted here, while the device still exists.
    ORVEL_DELETE(created, kMemGfxDevice);
}

/*
 * Tests the pool of GL data buffers and the constant buffers built from them, on a fake GL that
 * logs its calls. A buffer is acquired by size and usage, is stamped when it is drawn from or
 * updated, and goes back to the manager on Release. There it waits until its last draw is four
 * frames old, is then handed out again, or is deleted by a periodic pruning. AdvanceFrame is the
 * clock for all of this, so the tests step it by hand and compare exact frame numbers. A buffer
 * that is still acquired belongs to the test, which releases or deletes it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/GLESFixture.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/gles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"

namespace
{
class GLESBufferTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        InitAt(kGfxLevelCore45);
        api.Invalidate();
        gGL = &api;
        // Drops the calls made during setup, so that counts in the tests start from zero.
        gl.Reset();
    }
    void TearDown() override { manager.Clear(); }

    /// A released buffer of the size, drawn from at the current frame and made free.
    DataBufferGLES* FreeBuffer(int size, DataBufferGLES::BufferUsage usage = DataBufferGLES::kDynamicVertex)
    {
        DataBufferGLES* buffer = manager.AcquireBuffer(size, usage, false);
        buffer->RecreateStorage(size);
        buffer->RecordRender();
        // Four frames after the draw the buffer is old enough for Release to make it free at once
        // instead of pending.
        for (int i = 0; i < 4; ++i)
            manager.AdvanceFrame();
        buffer->Release();
        return buffer;
    }

    BufferManagerGLES manager;
};
} // namespace

TEST_F(GLESBufferTest, AcquireReusesOnlyBuffersBelowTwiceTheRequest)
{
    // A free buffer fits if it is at least as large as the request and smaller than twice the
    // request. For 3000 bytes, 5000 fits and 6000 does not; for 1000 bytes, 999 is too small.
    const struct { int free; int request; bool reused; } cases[] = {
        {5000, 3000, true}, {6000, 3000, false}, {1500, 1000, true}, {2000, 1000, false}, {1000, 1000, true}, {999, 1000, false}};
    for (const auto& c : cases)
    {
        DataBufferGLES* free = FreeBuffer(c.free);
        DataBufferGLES* got = manager.AcquireBuffer(c.request, DataBufferGLES::kDynamicVertex, false);
        EXPECT_EQ(got == free, c.reused) << c.free << " for " << c.request;
        if (got == free)
        {
            // GetSize can therefore be larger than what was asked for, here 5000 for a request of
            // 3000.
            EXPECT_EQ(got->GetSize(), c.free) << "a reused buffer keeps its size";
        }
        got->Release();
        // Empties the pool so that the next row finds no buffer but its own.
        manager.Clear();
    }
}

TEST_F(GLESBufferTest, AcquireTakesTheSmallestThenTheFirstInsertedOfAUsage)
{
    DataBufferGLES* first = manager.AcquireBuffer(4000, DataBufferGLES::kDynamicVertex, false);
    DataBufferGLES* second = manager.AcquireBuffer(4000, DataBufferGLES::kDynamicVertex, false);
    DataBufferGLES* smaller = manager.AcquireBuffer(3500, DataBufferGLES::kDynamicVertex, false);
    // At 3000 bytes this would be the closest fit for the requests below, but its usage differs,
    // so the vertex requests must pass it over.
    DataBufferGLES* otherUsage = manager.AcquireBuffer(3000, DataBufferGLES::kDynamicIndex, false);
    for (int i = 0; i < 4; ++i)
        manager.AdvanceFrame();
    // The release order is what breaks the tie between the two 4000-byte buffers: first goes in
    // before second and comes out before it.
    for (DataBufferGLES* b : {first, second, smaller, otherUsage})
        b->Release();
    EXPECT_EQ(manager.AcquireBuffer(3000, DataBufferGLES::kDynamicVertex, false), smaller);
    EXPECT_EQ(manager.AcquireBuffer(3000, DataBufferGLES::kDynamicVertex, false), first);
    EXPECT_EQ(manager.AcquireBuffer(3000, DataBufferGLES::kDynamicVertex, false), second);
    EXPECT_EQ(manager.AcquireBuffer(3000, DataBufferGLES::kDynamicIndex, false), otherUsage);
    // All four have been acquired again, so the pool no longer holds them and the test deletes
    // them itself.
    for (DataBufferGLES* b : {first, second, smaller, otherUsage})
        delete b;
}

TEST_F(GLESBufferTest, ReleasedBuffersBecomeFreeFourFramesAfterTheirLastDraw)
{
    DataBufferGLES* old = manager.AcquireBuffer(100, DataBufferGLES::kStaticVertex, false);
    DataBufferGLES* recent = manager.AcquireBuffer(100, DataBufferGLES::kStaticIndex, false);
    // Timeline: old is drawn at frame 0 and recent at frame 3. At frame 4 their ages are 4 and 1,
    // so updating old no longer stalls while updating recent still would.
    old->RecordRender();
    for (int i = 0; i < 3; ++i)
        manager.AdvanceFrame();
    recent->RecordRender();
    manager.AdvanceFrame(); // old: age 4, recent: age 1
    EXPECT_FALSE(BufferUpdateCausesStallGLES(old));
    EXPECT_TRUE(BufferUpdateCausesStallGLES(recent));
    old->Release();
    // The count covers buffers ready for reuse. The test still holds recent, so it is not
    // included.
    EXPECT_EQ(manager.GetLiveCount(), 1u) << "available at once";
    manager.AdvanceFrame();
    manager.AdvanceFrame(); // recent: age 3
    recent->Release();
    EXPECT_EQ(manager.GetPendingCount(), 1u);
    DataBufferGLES* other = manager.AcquireBuffer(100, DataBufferGLES::kStaticIndex, false);
    EXPECT_NE(other, recent) << "still pending";
    delete other;
    // At frame 7 recent reaches age 4, and advancing the frame moves it from pending to free
    // without a further call.
    manager.AdvanceFrame();
    EXPECT_EQ(manager.GetPendingCount(), 0u);
    EXPECT_EQ(manager.AcquireBuffer(100, DataBufferGLES::kStaticIndex, false), recent);
    // What is left in the pool is old with its 100 bytes; its usage is static vertex, so the index
    // request did not take it.
    EXPECT_EQ(manager.GetTotalFreeSize(), 100);
    delete recent;
}

TEST_F(GLESBufferTest, PruningDeletesByAgeAndSize)
{
    // Frame numbers at which each free buffer, last drawn at the given frame, is pruned.
    // In single precision 60000 bytes make a size term of exactly 10, so such a
    // buffer goes at the first pruning where its age is 49.
    const struct { int size; int drawnAt; uint32_t prunedAt; } cases[] = {
        {0, 0, 60}, {60000, 0, 50}, {60000, 1, 50}, {59000, 1, 60}, {300000, 0, 10}, {3000000, 0, 10},
        {600000, 1, 10}, {600000, 2, 20}, {6000, 0, 60}};
    for (const auto& c : cases)
    {
        // A manager of its own makes each row start at frame 0.
        BufferManagerGLES local;
        DataBufferGLES* buffer = local.AcquireBuffer(c.size, DataBufferGLES::kDynamicIndex, false);
        buffer->RecreateStorage(c.size);
        for (int i = 0; i < c.drawnAt; ++i)
            local.AdvanceFrame();
        buffer->RecordRender();
        buffer->Release();
        uint32_t prunedAt = 0;
        // The bound of 80 ends the loop if nothing is pruned; prunedAt then stays 0 and the check
        // fails. The frame is taken from the manager, because drawnAt frames have already passed
        // before the loop counter starts.
        for (int frame = 1; frame <= 80 && prunedAt == 0; ++frame)
        {
            local.AdvanceFrame();
            if (local.GetLiveCount() + local.GetPendingCount() == 0)
                prunedAt = local.GetFrame();
        }
        EXPECT_EQ(prunedAt, c.prunedAt) << "size " << c.size << " drawn at " << c.drawnAt;
    }
}

TEST_F(GLESBufferTest, PruningDeletesTheGLBuffer)
{
    DataBufferGLES* buffer = manager.AcquireBuffer(400000, DataBufferGLES::kDynamicVertex, false);
    buffer->RecreateStorage(400000);
    // The name is read now because pruning deletes the object, after which buffer must not be
    // used.
    const uint32_t name = buffer->GetBuffer();
    buffer->Release();
    for (int i = 0; i < 10; ++i)
        manager.AdvanceFrame();
    EXPECT_EQ(gl.Count("glDeleteBuffers(" + std::to_string(name) + ")"), 1);
}

TEST_F(GLESBufferTest, InvalidateAllDropsBuffersWithoutGL)
{
    FreeBuffer(100);
    FreeBuffer(200);
    gl.Reset();
    manager.InvalidateAll();
    EXPECT_EQ(gl.Count("glDeleteBuffers"), 0);
    EXPECT_EQ(manager.GetTotalFreeSize(), 0);
    // A third buffer shows that Clear does delete through GL. Exactly one delete is expected, so
    // the two buffers dropped before are really forgotten.
    FreeBuffer(100);
    gl.Reset();
    manager.Clear();
    EXPECT_EQ(gl.Count("glDeleteBuffers"), 1);
}

TEST_F(GLESBufferTest, UsageTargetsAndHints)
{
    // With copy buffers, vertex and index usages alike bind to the copy-write target. That binding
    // is not part of the vertex array state, unlike the element array binding. The Mali path uses
    // the real vertex and index targets for usages 0 and 5 but keeps copy-write for 8. Without
    // copy buffers, index usages take the element target and the others checked here the array
    // target.
    gGraphicsCaps.gles.hasCopyBuffer = true;
    gGraphicsCaps.gles.isMaliBufferPath = false;
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(0), (uint32_t)gl::kCopyWriteBuffer);
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(4), (uint32_t)gl::kCopyWriteBuffer);
    gGraphicsCaps.gles.isMaliBufferPath = true;
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(0), (uint32_t)gl::kArrayBuffer);
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(5), (uint32_t)gl::kElementArrayBuffer);
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(8), (uint32_t)gl::kCopyWriteBuffer);
    gGraphicsCaps.gles.hasCopyBuffer = false;
    gGraphicsCaps.gles.isMaliBufferPath = false;
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(1), (uint32_t)gl::kArrayBuffer);
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(6), (uint32_t)gl::kElementArrayBuffer);
    EXPECT_EQ(DataBufferGLES::TargetOfUsage(9), (uint32_t)gl::kArrayBuffer);
    // The position in this table is the usage number, so adding or reordering usages means
    // changing it too.
    const uint32_t hints[11] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
                                GL_STREAM_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    for (int usage = 0; usage < 11; ++usage)
        EXPECT_EQ(DataBufferGLES::GLUsageOfUsage(usage), hints[usage]) << usage;
}

TEST_F(GLESBufferTest, InvalidUsageLogsAndNeverReachesGL)
{
    GfxTestLogCapture log;
    // Valid usages run from 0 to 10, so 11 is the first one past the end. The caller still gets an
    // object, whose Upload, Map and Unmap do nothing and whose GL name stays 0, and Release does
    // not keep it for reuse.
    DataBufferGLES* buffer = manager.AcquireBuffer(64, (DataBufferGLES::BufferUsage)11, true);
    ASSERT_FALSE(log.consoleLines.empty());
    EXPECT_EQ(log.consoleLines[0], "ERROR: Invalid DataBufferGLES usage: 11");
    EXPECT_EQ(buffer->GetGLUsage(), (uint32_t)GL_DYNAMIC_DRAW);
    EXPECT_FALSE(buffer->IsValid());
    const char data[64] = {};
    buffer->Upload(0, 64, data);
    EXPECT_EQ(buffer->Map(0, 64, GL_MAP_WRITE_BIT), nullptr);
    buffer->Unmap();
    EXPECT_EQ(buffer->GetBuffer(), 0u);
    EXPECT_EQ(gl.calls.size(), 0u) << gl.Joined();
    buffer->Release();
    EXPECT_EQ(manager.GetTotalFreeSize(), 0);
}

TEST_F(GLESBufferTest, UploadAndUnmapStamps)
{
    DataBufferGLES* buffer = manager.AcquireBuffer(256, DataBufferGLES::kDynamicVertex, false);
    manager.AdvanceFrame();
    const char data[256] = {};
    // This first upload covers the whole buffer, so storage and data go to GL in a single
    // glBufferData call. The later one writes 32 bytes at offset 16 into existing storage and
    // needs glBufferSubData.
    buffer->Upload(0, 256, data);
    EXPECT_EQ(gl.Count("glBufferData"), 1);
    EXPECT_EQ(gl.Count("glBufferSubData"), 0);
    EXPECT_EQ(buffer->GetUpdateAge(), 1u) << "the one-call allocation writes no update stamp";
    buffer->Upload(16, 32, data);
    EXPECT_EQ(gl.Count("glBufferSubData"), 1);
    EXPECT_EQ(buffer->GetUpdateAge(), 0u);
    manager.AdvanceFrame();
    // Gives the fake 256 bytes of memory to hand out for the mappings below.
    gl.mapped.assign(256, 0);
    buffer->Map(0, 256, GL_MAP_READ_BIT);
    buffer->Unmap();
    EXPECT_EQ(buffer->GetUpdateAge(), 1u) << "a read-only mapping writes nothing";
    buffer->Map(0, 256, GL_MAP_WRITE_BIT);
    buffer->Unmap();
    EXPECT_EQ(buffer->GetUpdateAge(), 0u);
    delete buffer;
}

TEST_F(GLESBufferTest, AdvanceFrameOnlyUnderTheGLCoreRenderers)
{
    const struct { GfxDeviceRenderer renderer; uint32_t frames; } cases[] = {
        {kGfxRendererOpenGLCore, 1}, {kGfxRendererOpenGLES20, 1}, {kGfxRendererOpenGLES3x, 1},
        {kGfxRendererMetal, 0}, {kGfxRendererOpenGL, 0}};
    for (const auto& c : cases)
    {
        RecordingGfxDevice device(c.renderer);
        SetRealGfxDevice(&device);
        // Dropping the global manager makes the frame count start again at 0.
        ReleaseBufferManagerGLES();
        // For the rows that count a frame the manager is not touched beforehand, so advancing has
        // to work right after a release too.
        const uint32_t before = c.frames ? 0 : GetBufferManagerGLES()->GetFrame();
        GfxDeviceAdvanceFrameGLES();
        EXPECT_EQ(GetBufferManagerGLES()->GetFrame() - before, c.frames) << c.renderer;
        // The device is local to this pass, so the global pointer must be cleared before it goes
        // out of scope.
        SetRealGfxDevice(nullptr);
        ReleaseBufferManagerGLES();
    }
}

TEST_F(GLESBufferTest, ConstantBuffersCreateOncePerKeyAndUploadOnlyChanges)
{
    ConstantBuffersGLES cbs;
    cbs.SetCBInfo(3, 64);
    // Repeating the same id and size is harmless: the block exists already and no second GL buffer
    // is made.
    cbs.SetCBInfo(3, 64);
    EXPECT_EQ(gl.Count("glGenBuffers"), 1);
    cbs.SetCBInfo(3, 128);
    EXPECT_EQ(gl.Count("glGenBuffers"), 2) << "another size is another block";
    // The size sits above the low 16 bits and the id in them: 128 * 65536 + 3 = 8388611.
    EXPECT_EQ(ConstantBuffersGLES::Key(3, 128), (128u << 16) | 3u);

    // The result is the index of the block, counted in order of creation, or -1 if no block has
    // this id and size, as for id 4 below.
    EXPECT_EQ(cbs.FindAndBindCB(3, 1, 64), 0);
    EXPECT_EQ(cbs.FindAndBindCB(3, -1, 64), 0);
    EXPECT_EQ(cbs.Get(0).bindIndex, 1) << "-1 keeps the slot";
    EXPECT_EQ(cbs.FindAndBindCB(4, 2, 64), -1);
    // Flushes the first upload of both blocks, so that what is counted afterwards comes from
    // changed constants.
    cbs.UpdateBuffers(); // both new blocks are dirty
    gl.Reset();

    const float value = 2.5f;
    cbs.SetCBConstant(0, 8, &value, 4);
    cbs.UpdateBuffers();
    EXPECT_EQ(gl.Count("glBufferSubData"), 1);
    // Four bytes changed at offset 8, yet the whole 64-byte block is sent, starting at offset 0.
    EXPECT_EQ(gl.Count("glBufferSubData(" + std::to_string(GL_COPY_WRITE_BUFFER) + ",0,64)"), 1) << gl.Joined();
    gl.Reset();
    // Writing a value equal to the stored copy does not mark the block dirty, so the update that
    // follows sends nothing.
    cbs.SetCBConstant(0, 8, &value, 4);
    const float vec[3] = {0, 0, 0};
    cbs.SetCBConstant(1, 0, vec, 12); // equal to the zeroed copy
    cbs.UpdateBuffers();
    EXPECT_EQ(gl.Count("glBufferSubData"), 0);
    EXPECT_EQ(gl.Count("glBindBufferBase"), 0) << "the slot already holds the buffer";

    cbs.ResetBinds();
    EXPECT_EQ(cbs.Get(0).bindIndex, -1);
    cbs.Clear();
    EXPECT_EQ(gl.Count("glDeleteBuffers"), 2);
    EXPECT_EQ(cbs.GetCount(), 0u);
}

/*
 * Tests the threaded graphics client from three sides: the bytes it writes to its command stream,
 * the answers it gives from its own copies, and what the real device sees. Stream tests have no
 * consumer and read records at fixed offsets. Replay tests start a render thread over a recording
 * device, and need FinishRendering or the client's destruction before the device's notes are read.
 * Direct tests give the client no worker, so its calls reach the device on the same thread. The
 * geometry job tests also need a job queue that outlives the device and the job data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/GfxTestStream.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedObjects.h"

namespace
{
ThreadedBuffer g_Buffer(kGfxBufferTargetVertex);
ClientDeviceStencilState g_Stencil;
// Counts up from 1, so a copied word shows its position: bytes 0 to 3 read as 0x04030201 and bytes
// 12 to 15 as 0x100F0E0D on a little-endian machine.
const uint8_t g_Data[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
ChannelAssigns g_Channels;
}

TEST(GfxDeviceClientStream, CommandsWriteTheirRecordsByteForByte)
{
    GfxRenderTargetSetup setup = {}; // every byte zero: the setup has no padding
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    const uint64_t bufferAddress = (uint64_t)(uintptr_t)&g_Buffer;
    const uint64_t dataAddress = (uint64_t)(uintptr_t)g_Data;

    // Each row gives a call, the values expected at byte offsets (the flag marks a 64-bit value)
    // and the record's length. A record opens with its 4-byte code; 32-bit values can follow at 4,
    // while a block holding a pointer starts at 8. Clear shows the first form: 7 at 4, the colour
    // from 8 to 24, the depth at 24, and 9 at 28, which gives 32 bytes.
    const RecordCase cases[] = {
        { "SetWireframe", [](GfxDeviceClient& c) { c.SetWireframe(true); },
          { { 0, 10093, false }, { 4, 1, false } }, 8, false },
        { "Clear", [](GfxDeviceClient& c) { c.Clear(7, ColorRGBAf(1, 2, 3, 4), 0.5f, 9); },
          { { 0, 10004, false }, { 4, 7, false }, { 8, FloatBits(1), false }, { 20, FloatBits(4), false },
            { 24, FloatBits(0.5f), false }, { 28, 9, false } },
          32, true },
        { "SetTextureParams",
          [](GfxDeviceClient& c) {
              c.SetTextureParams(42, kTexDim2D, (TextureFilterMode)1, (TextureWrapMode)2, 4, 0.25f, true,
                                 (TextureColorSpace)1, (ShadowSamplingMode)2);
          },
          { { 0, 10027, false }, { 4, 42, false }, { 8, 2, false }, { 20, 4, false },
            { 24, FloatBits(0.25f), false }, { 28, 1, false }, { 32, 1, false }, { 36, 2, false } },
          40, true },
        { "SetRenderTargets", [&setup](GfxDeviceClient& c) { c.SetRenderTargets(setup); },
          { { 0, 10055, false }, { 8 + 72, 1, false }, { 8 + 80, 0xFFFFFFFFu, false } }, 120, true },
        { "UpdateBuffer inline",
          [](GfxDeviceClient& c) {
              // With a last argument of 0 the bytes travel in the stream. The fixed part runs from
              // 8 to 40, the word at 36 says that data follows, and the 16 bytes bring the end to
              // 56.
              c.UpdateBuffer(&g_Buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, g_Data, 0);
          },
          { { 0, 10098, false }, { 8, bufferAddress, true }, { 16, 1, false }, { 20, 0, false },
            { 24, 16, true }, { 32, 0, false }, { 36, 1, false }, { 40, 0x04030201u, false },
            { 52, 0x100F0E0Du, false } },
          56, true },
        { "UpdateBuffer by pointer",
          [](GfxDeviceClient& c) {
              // A last argument of 1 records the address instead of the bytes, so the record ends
              // at 48 and the source memory has to stay valid until the command is replayed.
              c.UpdateBuffer(&g_Buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, g_Data, 1);
          },
          { { 0, 10098, false }, { 32, 1, false }, { 36, 1, false }, { 40, dataAddress, true } }, 48, false },
        { "UpdateBuffer without data",
          [](GfxDeviceClient& c) {
              // Null data clears the word at 36 and the record stops at 40; a reader must test
              // that word before it reads on.
              c.UpdateBuffer(&g_Buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 16, nullptr, 0);
          },
          { { 0, 10098, false }, { 36, 0, false } }, 40, false },
        { "SetStencilState", [](GfxDeviceClient& c) { c.SetStencilState(&g_Stencil, 3); },
          { { 0, 10015, false }, { 8, (uint64_t)(uintptr_t)&g_Stencil, true }, { 16, 3, false } }, 20, false },
        { "SetTextures none", [](GfxDeviceClient& c) { c.SetTextures(kShaderFragment, 0, nullptr); },
          { { 0, 10026, false }, { 4, kShaderFragment, false }, { 8, 0, false } }, 12, false },
        { "PresentFrame", [](GfxDeviceClient& c) { c.PresentFrame(nullptr); },
          { { 0, 10070, false }, { 4, 0x00000001u, false }, { 8, 1, false } }, 12, true },
        { "PresentFrame with channels", [](GfxDeviceClient& c) { c.PresentFrame(&g_Channels); },
          { { 0, 10070, false }, { 4, 0x00000101u, false }, { 8, 1, false } }, 12 + 36, true },
        { "SetShadersMainThread without programs",
          [](GfxDeviceClient& c) {
              // Six empty slots still produce the full 96-byte block from 8 to 104, and no
              // parameter data comes after it.
              Lumora::SubProgram* programs[6] = {};
              c.SetShadersMainThread(programs, nullptr, nullptr);
          },
          { { 0, 10031, false }, { 8, 0, true }, { 96, 0, true } }, 104, false },
    };

    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

// While the main thread owns the device, some commands go straight to it and others still go
// through the stream. The offsets prove which: SetTextureParams sits right behind the 4-byte
// acquire command, so Clear left nothing between them, and the release follows at 4 + 40.
TEST(GfxDeviceClientStream, SecondGroupWritesWhileTheMainThreadOwnsTheDevice)
{
    StreamClient stream;
    stream.client.AcquireThreadOwnership();
    EXPECT_FALSE(stream.client.IsSerializing());
    EXPECT_EQ(kGfxCmd_AcquireThreadOwnership, stream.U32At(0));
    stream.client.Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0); // first group: to the (absent) real device
    stream.client.SetTextureParams(5, kTexDim2D, (TextureFilterMode)0, (TextureWrapMode)0, 1, 0.0f, false,
                                   (TextureColorSpace)0, (ShadowSamplingMode)0);
    EXPECT_EQ(kGfxCmd_SetTextureParams, stream.U32At(4));
    stream.client.ReleaseThreadOwnership();
    EXPECT_EQ(kGfxCmd_ReleaseThreadOwnership, stream.U32At(4 + 40));
}

// An upload of this size is cut into pieces when it goes to the ring, but is stored in one run
// when the client is recording. The test checks both forms with the same data.
TEST(GfxDeviceClientStream, LargeUploadsStreamInChunksUnlessRecording)
{
    const uint32_t size = 6 * 1024 * 1024;
    std::vector<uint8_t> data(size);
    // The product alone repeats every 256 bytes, which would make all 4096-byte chunks identical.
    // Adding the chunk number makes neighbours differ, so a repeated or swapped chunk is caught.
    for (uint32_t i = 0; i < size; ++i)
        data[i] = (uint8_t)(i * 7 + (i >> 12));

    StreamClient stream;
    ThreadedBuffer buffer(kGfxBufferTargetVertex);
    stream.client.UpdateBuffer(&buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, size, data.data(), 0);
    // Unlike the small inline form, the fixed part is followed by the byte count at 40. The first
    // chunk then fills 44 to 4140, and a sentinel comes after it.
    EXPECT_EQ(size, stream.U32At(40));
    EXPECT_EQ(0, std::memcmp(stream.Queue().GetBuffer() + 44, data.data(), 4096));
    EXPECT_EQ((uint32_t)ThreadedStreamBuffer::kStreamSentinel, stream.U32At(44 + 4096));
    // The reader gets the whole block back.
    ThreadedStreamBuffer& q = stream.Queue();
    EXPECT_EQ(kGfxCmd_UpdateBuffer, q.ReadValueType<uint32_t>());
    // The code takes 4 bytes and the block starts at 8, so the reader must skip the gap before
    // taking the structure. Without this step each field would be read 4 bytes early.
    q.AlignReader(8);
    q.ReadValueType<GfxCmdUpdateBuffer>();
    std::vector<uint8_t> back(size);
    q.ReadStreamingData(back.data(), size, 4, 4096);
    EXPECT_TRUE(back == data);

    StreamClient recording;
    ThreadedStreamBuffer& ring = recording.Queue();
    // A recording depth above zero sends commands to the growable queue. There the data follows
    // the 40-byte fixed part without a count or sentinels, and the ring stays empty.
    recording.client.SetRecordingDepth(1);
    recording.client.UpdateBuffer(&buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, size, data.data(), 0);
    ThreadedStreamBuffer& growable = *recording.client.GetRecordingQueue();
    ASSERT_EQ(40u + size, growable.GetCurrentSize());
    EXPECT_EQ(0, std::memcmp(growable.GetBuffer() + 40, data.data(), size));
    EXPECT_FALSE(ring.HasDataToRead());
}

// A client can be built without a worker in either mode, and the getters must still answer. The
// threaded one reports default values with a null device.
TEST(GfxDeviceClientLife, ClientWithoutWorkerHasNoRealDevice)
{
    GfxDeviceClient client(true, kGfxCreateNoWorker);
    client.SetRealGfxDevice(nullptr);
    EXPECT_EQ(nullptr, client.GetGfxDeviceWorker());
    EXPECT_EQ(nullptr, client.GetRealDevice());
    EXPECT_EQ(kGfxRendererOpenGL, client.GetRenderer());
    EXPECT_EQ(1, client.GetMaxBufferedFrames());
    EXPECT_EQ(kPresentAfterDraw, client.GetPresentMode());
    EXPECT_TRUE(client.IsValidState());

    // Without threading there is no command queue, so fences have nothing to mark and come back as
    // 0. The recording queue exists even here, and is empty.
    GfxDeviceClient direct(false, kGfxCreateNoWorker);
    EXPECT_EQ(nullptr, direct.GetCommandQueue());
    EXPECT_EQ(0u, direct.InsertCPUFence());
    EXPECT_EQ(0u, direct.GetNextCPUFence());
    EXPECT_EQ(0u, direct.GetRecordingQueue()->GetCurrentSize());
}

TEST(GfxDeviceClientLife, WaitingOnAFenceNotYetHandedOutLogsAndReturns)
{
    StreamClient stream;
    GfxTestLogCapture log;
    EXPECT_EQ(1u, stream.client.InsertCPUFence());
    // The next fence has not been inserted, so no command in the stream could ever signal it.
    // Waiting in earnest would hang; the client has to notice this, log once and return.
    stream.client.WaitOnCPUFence(stream.client.GetNextCPUFence());
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("CPU fence is invalid or very old!", log.messages[0].first);
    EXPECT_EQ(kGfxCmd_InsertCPUFence, stream.U32At(0));
}

// Ownership calls nest, and just the outermost pair may reach the render thread. Inside the pair,
// Clear runs on the calling thread and must not appear among the replayed commands.
TEST(GfxDeviceClientLife, NestedOwnershipHandsTheDeviceOverOnceEachWay)
{
    RecordingGfxDevice device;
    ClearReplayedCommands();
    {
        GfxDeviceClient client(true, 0);
        StartTestReplay(client, device);
        client.AcquireThreadOwnership();
        client.AcquireThreadOwnership();
        // Taken after the acquire, when the render thread has handed the device over. From here to
        // the release the main thread can read the call list without a race.
        const size_t before = device.calls.size();
        client.Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        ASSERT_EQ(before + 1, device.calls.size());
        EXPECT_EQ("Clear", device.calls.back());
        client.ReleaseThreadOwnership();
        client.ReleaseThreadOwnership();
        EXPECT_TRUE(client.IsSerializing());
        client.InsertCPUFence();
        // The fence inserted just above is this client's first, hence the number 1.
        client.WaitOnCPUFence(1);
        client.FinishRendering();
    }
    // Read after the client's scope has closed: its destruction sends Quit, and the list can no
    // longer grow.
    std::vector<uint32_t> replayed = GetReplayedCommands();
    EXPECT_EQ(1, std::count(replayed.begin(), replayed.end(), (uint32_t)kGfxCmd_AcquireThreadOwnership));
    EXPECT_EQ(1, std::count(replayed.begin(), replayed.end(), (uint32_t)kGfxCmd_ReleaseThreadOwnership));
    EXPECT_EQ(0, std::count(replayed.begin(), replayed.end(), (uint32_t)kGfxCmd_Clear));
    EXPECT_EQ((uint32_t)kGfxCmd_Quit, replayed.back());
}

// Creating a state first looks for a fast object, then for an earlier object with the same
// description, and writes a command when neither exists. The stream therefore holds one command
// for each distinct description that is not fast.
TEST(GfxDeviceClientState, StateObjectsComeFromTheFastCachesOrOneCommandPerDescription)
{
    StreamClient stream;
    GfxDeviceClient& client = stream.client;

    GfxBlendState blend;
    std::memset(&blend, 0, sizeof(blend));
    blend.renderTargetWriteMask = 5;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    EXPECT_EQ(client.GetFastBlendState(blend), client.CreateBlendState(blend));
    GfxDepthState depth = { true, 4 };
    EXPECT_EQ(client.GetFastDepthState(depth), client.CreateDepthState(depth));
    GfxRasterState cull = { kCullFront, 0, 0.0f };
    EXPECT_EQ(client.GetFastRasterState(cull), client.CreateRasterState(cull));
    // Three creations so far were answered by the fast caches, so nothing may have been written.
    EXPECT_FALSE(stream.Queue().HasDataToRead());

    blend.dstBlend = kBlendOne; // additive: not a fast state
    const DeviceBlendState* additive = client.CreateBlendState(blend);
    EXPECT_EQ(additive, client.CreateBlendState(blend));
    // The fast lookup gives a different object for the additive description, so CreateBlendState
    // has to decide whether a description is fast before it uses that answer.
    EXPECT_NE((const DeviceBlendState*)client.GetFastBlendState(blend), additive);
    GfxRasterState sloped = { kCullBack, 0, 0.5f };
    const DeviceRasterState* raster = client.CreateRasterState(sloped);
    EXPECT_NE((const DeviceRasterState*)client.GetFastRasterState(sloped), raster);
    GfxStencilState stencilA;
    // Zeroing the whole structure gives the fields not set here known values, so the copy below
    // differs in its read mask alone.
    std::memset(&stencilA, 0, sizeof(stencilA));
    GfxStencilState stencilB = stencilA;
    stencilB.readMask = 0xFF;
    EXPECT_EQ(client.CreateStencilState(stencilA), client.CreateStencilState(stencilA));
    client.CreateStencilState(stencilB);
    client.SetStencilRefWhenStencilWasSkipped(7);
    EXPECT_EQ(7, client.GetStencilRefWhenStencilWasSkipped());

    // Each command is a 4-byte code, 4 bytes of padding and the object's address, so they start at
    // 0, 16, 32 and 48. The repeated blend and stencil descriptions, and the skipped stencil
    // reference, add nothing before the end at 64.
    EXPECT_EQ(kGfxCmd_CreateBlendState, stream.U32At(0));
    EXPECT_EQ((uint64_t)(uintptr_t)additive, stream.ReadAt<uint64_t>(8));
    EXPECT_EQ(kGfxCmd_CreateRasterState, stream.U32At(16));
    EXPECT_EQ(kGfxCmd_CreateStencilState, stream.U32At(32));
    EXPECT_EQ(kGfxCmd_CreateStencilState, stream.U32At(48));
    EXPECT_TRUE(stream.EndsAt(64));
}

// These getters are asked on a client whose stream nobody consumes, so the answers have to come
// from what the setters stored on the calling side.
TEST(GfxDeviceClientState, GettersAnswerFromTheClientsCopies)
{
    StreamClient stream;
    GfxDeviceClient& client = stream.client;
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetScissorRect(RectT<int>(1, 2, 3, 4));
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());

    Matrix4x4f world, view;
    world.SetIdentity();
    world.Get(0, 3) = 5.0f;
    view.SetIdentity();
    view.Get(1, 3) = -2.0f;
    view.Get(0, 0) = 3.0f;
    client.SetWorldMatrix(world);
    client.SetViewMatrix(view);
    // Setting the view resets the world matrix. Had the old world survived, the product would hold
    // 3 * 5 = 15 at row 0, column 3, where the view alone has 0. Callers must therefore set the
    // view before the world.
    const Matrix4x4f& worldView = client.GetWorldViewMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.GetPtr()[i], worldView.GetPtr()[i]);
    EXPECT_TRUE(client.GetWorldMatrix().IsIdentity());

    client.SetViewport(RectT<int>(0, 0, 640, 480));
    EXPECT_EQ(640, client.GetViewport().width);
    client.SetSRGBWrite(true);
    EXPECT_TRUE(client.GetSRGBWrite());
}

// Checks which stages count as active and how each stage's parameter values are packed behind the
// fixed record.
TEST(GfxDeviceClientState, ShaderStagesAndPackedValues)
{
    StreamClient stream;
    GpuProgram combined(GpuProgram::kStageVertexAndFragment);
    GpuProgram geometry(kShaderGeometry);
    GpuProgramParameters combinedParams, geometryParams;
    GpuProgramParameters::ValueParameter value;
    value.name = 10; // a float no sheet holds
    combinedParams.AddValueParam(value);
    Lumora::SubProgram combinedSub(&combined, &combinedParams);
    Lumora::SubProgram geometrySub(&geometry, &geometryParams);
    // The combined program fills slot 1 and slot 2 stays null, yet both the vertex and the
    // fragment stage must report active. The stages come from the program, not from which slots
    // are filled.
    Lumora::SubProgram* programs[6] = { nullptr, &combinedSub, nullptr, &geometrySub, nullptr, nullptr };
    stream.client.SetShadersMainThread(programs, nullptr, nullptr);
    EXPECT_TRUE(stream.client.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(stream.client.IsShaderActive(kShaderFragment));
    EXPECT_TRUE(stream.client.IsShaderActive(kShaderGeometry));
    EXPECT_FALSE(stream.client.IsShaderActive(kShaderHull));
    EXPECT_TRUE(combinedParams.IsReady());
    // 96-byte record at 8, then stage 1 (one float: 32 bytes) and stage 3 (an empty block).
    EXPECT_EQ((uint64_t)(uintptr_t)&combined, stream.ReadAt<uint64_t>(8 + 8));
    // Each used stage writes a byte count and then its block. Stage 1 has its count of 32 at 104
    // and its block from 108 to 140; stage 3 has 12 at 140 and its block from 144 to 156. The null
    // slots write no count.
    EXPECT_EQ(32u, stream.U32At(104));
    EXPECT_EQ(0u, stream.U32At(108));
    EXPECT_EQ(0xFFFFFFFFu, stream.U32At(128));
    EXPECT_EQ(0u, stream.U32At(132));
    EXPECT_EQ(0xFFFFFFFFu, stream.U32At(136));
    EXPECT_EQ(12u, stream.U32At(140));
    EXPECT_EQ(0xFFFFFFFFu, stream.U32At(144));
    EXPECT_TRUE(stream.EndsAt(156));

    ShaderPropertySheet sheet;
    sheet.GetValues().push_back(9);
    stream.client.SetShaderPropertiesShared(sheet);
    // A count of two means a reference beyond the test's own is still held after the call returns.
    EXPECT_EQ(2, sheet.GetRefCount());
}

// Three separate clients are used, so each group of commands can be checked from offset 0.
TEST(GfxDeviceClientBuffers, StagingFencesAndDeclarations)
{
    StreamClient stream;
    GfxDeviceClient& client = stream.client;
    ThreadedBuffer buffer(kGfxBufferTargetVertex);
    buffer.SetDescription(kGfxBufferModeDynamic, kGfxBufferLabelDefault, 1024);
    // A size of 0 asks for the whole buffer, here the 1024 bytes of its description. No command is
    // written yet: the first one in the stream is the EndBufferWrite below.
    void* staged = client.BeginBufferWrite(&buffer, 0, 0);
    ASSERT_NE(nullptr, staged);
    EXPECT_EQ(1024u, buffer.stagingSize);
    std::memset(staged, 0xAB, 1024);
    client.EndBufferWrite(&buffer, 2048); // never more than was staged
    EXPECT_EQ(kGfxCmd_EndBufferWrite, stream.U32At(0));
    EXPECT_EQ(1024u, stream.ReadAt<uint64_t>(24));
    EXPECT_EQ(0xABABABABu, stream.U32At(32));
    // The staged bytes went into the stream from offset 32, and the buffer lets go of the staging
    // memory, so the pointer from BeginBufferWrite must not be used after the end.
    EXPECT_EQ(nullptr, buffer.stagingData);

    StreamClient fences;
    UniqueSmallID fence = fences.client.CreateGeometryJobFence();
    fences.client.PutGeometryJobFence(fence);
    // The second put of the same fence writes nothing, which is why the stream ends after one
    // 8-byte command.
    fences.client.PutGeometryJobFence(fence);
    EXPECT_EQ(kGfxCmd_PutGeometryJobFence, fences.U32At(0));
    // The record carries the low 24 bits of the fence, not the whole identifier.
    EXPECT_EQ(fence & 0xFFFFFFu, fences.U32At(4));
    EXPECT_TRUE(fences.EndsAt(8));

    StreamClient declarations;
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0].dimension = 3;
    VertexDeclaration* first = declarations.client.GetVertexDeclaration(layout);
    // An equal layout returns the declaration made before and adds no second 48-byte command.
    EXPECT_EQ(first, declarations.client.GetVertexDeclaration(layout));
    EXPECT_EQ(kGfxCmd_GetVertexDeclaration, declarations.U32At(0));
    EXPECT_TRUE(declarations.EndsAt(48));
}

namespace
{
/// Binds device behind client: replayed by the client's render thread, or called by the client itself.
void BindClientDevice(GfxDeviceClient& client, GfxThreadableDevice& device, bool threaded)
{
    if (threaded)
        StartTestReplay(client, device);
    else
        client.SetRealGfxDevice(&device);
}

/// Hands out one declaration of its own and notes the one each dynamic batch is begun with.
struct BatchingDevice : RecordingGfxDevice
{
    // Lends its address to Own and is not read as a declaration, so the pointer is good for
    // comparing and nothing else.
    int ownDeclaration = 0;
    std::vector<VertexDeclaration*> begunWith;
    VertexDeclaration* Own() { return reinterpret_cast<VertexDeclaration*>(&ownDeclaration); }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override { return Own(); }
    void BeginDynamicBatching(const ChannelAssigns&, uint32_t, size_t, VertexDeclaration* declaration, size_t, size_t,
                              GfxPrimitiveType) override
    {
        begunWith.push_back(declaration);
    }
};
}

// A dynamic batch is begun on the real device with the real device's
// declaration, not the client's proxy for it, whether the client calls the
// device itself or its render thread replays the command.
TEST(GfxDeviceClientBuffers, DynamicBatchesBeginWithTheRealDeclaration)
{
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0].dimension = 3;
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "render thread" : "direct");
        BatchingDevice device;
        GfxDeviceClient client(threaded, threaded ? 0u : (unsigned)kGfxCreateNoWorker);
        BindClientDevice(client, device, threaded);
        VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
        // The client's answer is its own proxy, which must differ from the device's declaration or
        // the comparison at the end would prove nothing.
        EXPECT_NE(device.Own(), declaration);
        client.BeginDynamicBatching(g_Channels, 1, 12, declaration, 3, 3, kPrimitiveTriangles);
        // Null has no proxy to look through and must arrive as null rather than be followed.
        client.BeginDynamicBatching(g_Channels, 1, 12, nullptr, 3, 3, kPrimitiveTriangles);
        // In the threaded case the render thread fills begunWith, so the test must wait for it
        // before reading.
        if (threaded)
            client.FinishRendering();
        const std::vector<VertexDeclaration*> expected = {device.Own(), nullptr};
        EXPECT_EQ(expected, device.begunWith);
    }
}

// The client's count falls when the deletion is requested, although the device may still hold the
// buffer until the command is replayed. The device's own count is checked after FinishRendering
// for that reason.
TEST(GfxDeviceClientBuffers, DeletedBuffersLeaveTheCountsAtOnce)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    StartTestReplay(client, device);
    GfxBuffer* buffer = client.CreateVertexBuffer();
    const uint8_t contents[64] = {};
    client.UpdateBuffer(buffer, kGfxBufferModeImmutable, kGfxBufferLabelDefault, sizeof(contents), contents, 0);
    EXPECT_EQ(1, client.GetTotalBufferCount());
    client.DeleteBuffer(buffer);
    EXPECT_EQ(0, client.GetTotalBufferCount());
    client.FinishRendering();
    EXPECT_EQ(0, device.GetTotalBufferCount());
}

namespace
{
// Writes 4 bytes per vertex, less than either stride in the test that uses it, so it stays inside
// its share of the chunk. A null pointer means the job received no memory.
void FillJob(void* data)
{
    GeometryJobData* job = static_cast<GeometryJobData*>(data);
    if (job->vertexData != nullptr)
        std::memset(job->vertexData, 0x5A, job->vertexCount * 4);
}

// Ties the job queue to a scope. Declare it before the device and the job data, so that it is
// destroyed after them.
struct JobSystemScope
{
    JobSystemScope() { CreateJobQueueWithWorkerCountForTests(2); }
    ~JobSystemScope() { DestroyJobQueue(); }
};
}

// Two jobs with different strides are placed in one chunk. The test follows the byte offsets each
// job receives, then the vertex and index counts released once the fence is put.
TEST(GeometryJobTasks, DynamicJobsShareOneChunkAlignedPerStride)
{
    JobSystemScope jobs;
    RecordingGfxDevice device;
    GeometryJobData data[2] = {};
    GeometryJobInstruction instructions[2];
    for (GeometryJobInstruction& instruction : instructions)
        ClearGeometryJobInstruction(instruction);
    UniqueSmallID fence = device.CreateGeometryJobFence();
    for (int i = 0; i < 2; ++i)
    {
        instructions[i].fence = fence;
        instructions[i].data = &data[i];
    }
    instructions[0].vertexStride = 12;
    instructions[0].vertexCount = 3;
    instructions[0].indexCount = 6;
    instructions[1].vertexStride = 16;
    instructions[1].vertexCount = 2;
    instructions[1].indexCount = 3;
    DynamicVBOChunkHandle handle;
    device.ScheduleDynamicVBOGeometryJobsInternal(&FillJob, instructions, 2, kPrimitiveTriangles, &handle);
    ASSERT_NE(nullptr, handle.vertexData);
    EXPECT_EQ(handle.vertexData, (uint8_t*)data[0].vertexData);
    EXPECT_EQ(handle.vertexData + 48, (uint8_t*)data[1].vertexData); // 36 bytes, then the next multiple of 16
    // The first job's six indices take 2 bytes each, so the second job's start 12 bytes in.
    EXPECT_EQ(handle.indexData + 12, (uint8_t*)data[1].indexData);
    device.PutGeometryJobFence(fence);
    const HeapDynamicVBO& vbo = static_cast<const HeapDynamicVBO&>(device.GetDynamicVBO());
    // The stride of 48 is the least common multiple of 12 and 16. The first job's 36 bytes are
    // padded to 48 and the second adds 32, which makes 80, and 80 / 48 rounds up to 2 vertices.
    EXPECT_EQ(2u, vbo.GetLastReleasedVertices()); // 80 bytes at stride 48
    EXPECT_EQ(9u, vbo.GetLastReleasedIndices());

    device.GetGeometryJobTasks().PutGeometryJobFence(device, 77); // never scheduled: nothing happens
    // The comparison holds one way and fails the other, as sorting requires of a strict order.
    EXPECT_TRUE(GeometryJobTasks::CompareJobs(instructions[0], instructions[1]));
    EXPECT_FALSE(GeometryJobTasks::CompareJobs(instructions[1], instructions[0]));
}

namespace
{
/// Holds the only worker from the moment it says so until released.
struct WorkerHold
{
    // Set by the job and awaited by the test, while release below goes the other way. They are
    // atomic because two threads use them without a lock.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
};

void HoldWorkerJob(void* data)
{
    WorkerHold& hold = *static_cast<WorkerHold*>(data);
    hold.entered.store(true);
    while (!hold.release.load())
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

/// A geometry job's data with a mark of its run (as a renderer's job data
/// releases what it holds when it runs).
struct MarkedJobData
{
    // Has to stay the first member: the instruction is given this member's address, and MarkRunJob
    // casts that same address back to the whole structure.
    GeometryJobData header;
    std::atomic<int> runs{0};
};

void MarkRunJob(void* data)
{
    static_cast<MarkedJobData*>(data)->runs.fetch_add(1);
}
}

// Jobs that were given nothing to write into (no chunk could be had, or their
// buffer could not be mapped) still ran after the caller had put their fence
// and freed their data: the put returned without waiting. With the only worker
// held, the waiting caller runs them itself before the put returns.
TEST(GeometryJobTasks, PuttingAFenceWaitsForJobsThatGotNothingToWriteInto)
{
    // One worker is enough to be blocked completely by one job, which leaves the calling thread as
    // the sole place where the marked jobs can run.
    CreateJobQueueWithWorkerCountForTests(1);
    const struct
    {
        const char* what;
        bool refuseChunks;
        // In the second case 0x10000000 vertices at 16 bytes make exactly 2^32 bytes for one job,
        // a size that would wrap to 0 in 32 bits.
        uint32_t vertexCount; ///< 0: a buffer write that cannot be mapped instead
    } cases[] = {
        {"the dynamic buffer refuses the chunk", true, 4},
        {"a chunk too large for any buffer", false, 0x10000000u},
        {"a buffer that cannot be mapped", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingGfxDevice device;
        static_cast<HeapDynamicVBO&>(device.GetDynamicVBO()).failAllocations = c.refuseChunks;
        WorkerHold hold;
        JobFence held;
        ScheduleJobInternal(held, &HoldWorkerJob, &hold, kJobPriorityNormal);
        // Waits until the worker is really inside the holding job. Otherwise it might pick up the
        // marked jobs first, and the test would pass without the waiting thread doing any work.
        while (!hold.entered.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));

        MarkedJobData data[2];
        GeometryJobInstruction instructions[2];
        const UniqueSmallID fence = device.CreateGeometryJobFence();
        ThreadedBuffer unmade(kGfxBufferTargetVertex); // its real buffer is never made
        for (int i = 0; i < 2; ++i)
        {
            ClearGeometryJobInstruction(instructions[i]);
            instructions[i].fence = fence;
            instructions[i].data = &data[i].header;
            instructions[i].vertexStride = 16;
            instructions[i].vertexCount = c.vertexCount;
            instructions[i].vertexBuffer = c.vertexCount == 0 ? &unmade : nullptr;
            // Used by the case that writes to a buffer; the dynamic cases take their size from
            // stride and count.
            instructions[i].vertexWriteSize = 64;
        }
        if (c.vertexCount != 0)
        {
            DynamicVBOChunkHandle handle;
            device.ScheduleDynamicVBOGeometryJobsInternal(&MarkRunJob, instructions, 2, kPrimitiveTriangles, &handle);
            EXPECT_EQ(nullptr, handle.vertexData);
        }
        else
            device.GetGeometryJobTasks().ScheduleGeometryJobs(device, &MarkRunJob, instructions, 2, true);
        // Checked while the jobs are still pending: they were scheduled although there is no
        // memory for them, and must handle the null pointer themselves.
        for (const MarkedJobData& d : data)
            EXPECT_EQ(nullptr, d.header.vertexData);

        device.PutGeometryJobFence(fence);
        for (const MarkedJobData& d : data)
            EXPECT_EQ(1, d.runs.load()) << "the put returned before its jobs ran";
        // Nothing was mapped in these cases, so there is no write to end.
        EXPECT_EQ(0, device.CountCalls("EndBufferWrite"));
        // Must come before completing the fence, because the holding job loops until it sees this
        // flag and the wait would not return. The job also uses hold, which goes away at the end
        // of this pass.
        hold.release.store(true);
        CompleteFenceInternal(held);
        device.EndGeometryJobFrame(); // nothing is left running on the stack's job data
    }
    DestroyJobQueue();
}

namespace
{
/// Fills the whole vertex write it was handed.
void FillWriteSizeJob(void* data)
{
    // For a write into a buffer vertexCount holds the size in bytes, not a number of vertices, so
    // it is not multiplied as it is in FillJob.
    GeometryJobData* job = static_cast<GeometryJobData*>(data);
    if (job->vertexData != nullptr)
        std::memset(job->vertexData, 0x5A, job->vertexCount);
}

// Builds an instruction that writes vertices and no indices. The instruction keeps the address of
// data, so data must live until the fence has been put and, in the threaded case, the commands
// have been replayed.
GeometryJobInstruction VertexWriteInstruction(UniqueSmallID fence, GeometryJobData& data, GfxBuffer* buffer,
                                              uint32_t size)
{
    GeometryJobInstruction instruction;
    // Sets the fields that are not assigned below; a local instruction would otherwise start with
    // undefined values.
    ClearGeometryJobInstruction(instruction);
    instruction.fence = fence;
    instruction.data = &data;
    instruction.vertexBuffer = buffer;
    instruction.vertexWriteSize = size;
    return instruction;
}
}

// A geometry job writes into the real device's buffer, never into the client's
// wrapper taken for one (which is smaller than any real buffer), whether the
// client maps the buffer itself or its render thread replays the jobs.
TEST(GfxDeviceClientBuffers, GeometryJobsWriteTheRealBuffers)
{
    JobSystemScope jobs;
    for (const bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "render thread" : "direct");
        RecordingGfxDevice device;
        GfxDeviceClient client(threaded, threaded ? 0u : (unsigned)kGfxCreateNoWorker);
        BindClientDevice(client, device, threaded);
        GfxBuffer* buffer = client.CreateVertexBuffer();
        // Null contents with a size of 32 give the buffer its size without an upload, so the bytes
        // found later can come from the job alone.
        client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 32, nullptr, 0);
        const UniqueSmallID fence = client.CreateGeometryJobFence();
        GeometryJobData data = {};
        GeometryJobInstruction instruction = VertexWriteInstruction(fence, data, buffer, 32);
        client.ScheduleGeometryJobsInternal(&FillWriteSizeJob, &instruction, 1);
        client.PutGeometryJobFence(fence);
        if (threaded)
            client.FinishRendering();
        // In the threaded case the render thread makes the real buffer, so this link is read after
        // FinishRendering.
        GfxBuffer* real = static_cast<ThreadedBuffer*>(buffer)->realBuffer;
        ASSERT_NE(nullptr, real);
        EXPECT_EQ(std::vector<uint8_t>(32, 0x5A), device.contents[real]);
        // Uses count because indexing the map would insert an entry for the wrapper and hide the
        // answer.
        EXPECT_EQ(0u, device.contents.count(buffer));
        EXPECT_EQ(1, device.CountCalls("EndBufferWrite"));
        client.DeleteBuffer(buffer);
        if (threaded)
            client.FinishRendering();
    }
}

// Scheduled for wrappers, the device maps each wrapper's real buffer and ends
// the write on it; a wrapper whose real buffer is not made yet maps nothing.
TEST(GeometryJobTasks, WrappersMapTheirRealBuffers)
{
    JobSystemScope jobs;
    RecordingGfxDevice device;
    GfxBuffer* real = device.CreateVertexBuffer();
    device.UpdateBuffer(real, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 8, nullptr, 0);
    ThreadedBuffer made(kGfxBufferTargetVertex), unmade(kGfxBufferTargetVertex);
    made.realBuffer = real;
    const UniqueSmallID fence = device.CreateGeometryJobFence();
    GeometryJobData data[2] = {};
    // Both jobs share a fence, so one put waits for the two of them.
    const GeometryJobInstruction instructions[2] = {VertexWriteInstruction(fence, data[0], &made, 8),
                                                    VertexWriteInstruction(fence, data[1], &unmade, 8)};
    device.GetGeometryJobTasks().ScheduleGeometryJobs(device, &FillWriteSizeJob, instructions, 2, true);
    EXPECT_EQ(nullptr, data[1].vertexData);
    // The size is filled in even when nothing was mapped. A job must therefore test the pointer,
    // since a count above zero does not mean there is memory.
    EXPECT_EQ(8u, data[1].vertexCount);
    device.PutGeometryJobFence(fence);
    EXPECT_EQ(std::vector<uint8_t>(8, 0x5A), device.contents[real]);
    EXPECT_EQ(0u, device.contents.count(&made));
    // One begin and one end for two jobs: the wrapper without a real buffer took part in neither.
    EXPECT_EQ(1, device.CountCalls("BeginBufferWrite"));
    EXPECT_EQ(1, device.CountCalls("EndBufferWrite"));
    device.DeleteBuffer(real);
}

namespace
{
// Sets the size on the client's surface directly, so no command is written and stream offsets in
// the tests still start at 0. The caller has to deallocate the surface.
ClientDeviceRenderSurface* MakeSurface(bool color, int width, int height)
{
    ClientDeviceRenderSurface* surface = GfxDeviceClient_AllocRenderSurface(color);
    surface->width = width;
    surface->height = height;
    return surface;
}

struct TargetRecordingDevice : RecordingGfxDevice
{
    // A copy, because the setup passed in may be gone by the time the test looks at it. The
    // override keeps the last one and does not bind anything.
    GfxRenderTargetSetup lastSetup;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override { lastSetup = setup; }
};
}

// Binds targets four times, and each bind writes one 120-byte record whether or not the dimension
// check complains.
TEST(GfxDeviceClientTargets, ActiveTargetsAndTheDimensionCheck)
{
    StreamClient stream;
    GfxDeviceClient& client = stream.client;
    ClientDeviceRenderSurface* colors[4];
    GfxRenderTargetSetup setup = {}; // every byte zero: the setup has no padding
    for (int i = 0; i < 4; ++i)
    {
        colors[i] = MakeSurface(true, 256, 256);
        setup.color[i] = RenderSurfaceHandle(colors[i]);
    }
    setup.colorCount = 4;
    client.SetRenderTargets(setup);
    EXPECT_EQ(4, client.GetActiveRenderTargetCount());
    // The setup still holds surfaces in slots 1 to 3, but they lie beyond the count. The client
    // must clear those slots, or the getters would go on reporting targets from the previous bind.
    setup.colorCount = 1;
    client.SetRenderTargets(setup);
    EXPECT_EQ(1, client.GetActiveRenderTargetCount());
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(client.GetActiveRenderColorSurface(i).IsValid());

    ClientDeviceRenderSurface* depth = MakeSurface(false, 256, 128);
    setup.depth = RenderSurfaceHandle(depth);
    {
        GfxTestLogCapture log;
        // The depth surface is half as high as the colour surface. The mismatch is logged once and
        // the bind goes ahead all the same: its record is the third, at 2 * 120 = 240.
        client.SetRenderTargets(setup);
        ASSERT_EQ(1u, log.messages.size());
        EXPECT_EQ("Dimensions of color surface does not match dimensions of depth surface", log.messages[0].first);
        EXPECT_EQ(kGfxCmd_SetRenderTargets, stream.U32At(240));
    }
    {
        GfxTestLogCapture log;
        // Marking the colour surface as a back buffer turns the check off, so the same mismatch is
        // now accepted silently.
        colors[0]->backBuffer = true;
        client.SetRenderTargets(setup);
        EXPECT_TRUE(log.messages.empty());
    }

    RenderSurfaceHandle none;
    client.DiscardContents(none);
    EXPECT_TRUE(stream.EndsAt(4 * 120));
    for (ClientDeviceRenderSurface* color : colors)
        GfxDeviceClient_DeallocRenderSurface(color);
    GfxDeviceClient_DeallocRenderSurface(depth);
}

// A direct client must translate its own surfaces into the device's before binding, and replace
// empty slots with the back buffer.
TEST(GfxDeviceClientTargets, DirectBindingUsesRealSurfacesAndTheBackBuffer)
{
    TargetRecordingDevice device;
    device.MakeBackBuffers();
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);

    RenderSurfaceBase real;
    std::memset(&real, 0, sizeof(real));
    real.width = 640;
    real.height = 360;
    // The wrapper's size is left at 0 by 0, so the 640 by 360 reported below can only come from
    // the real surface behind it.
    ClientDeviceRenderSurface* color = MakeSurface(true, 0, 0);
    color->internalHandle = &real;
    GfxRenderTargetSetup setup = {}; // every byte zero: the setup has no padding
    // Two colours are asked for but one is set. Slot 1 and the depth are empty and must arrive as
    // the device's back buffer surfaces.
    setup.colorCount = 2;
    setup.color[0] = RenderSurfaceHandle(color);
    client.SetRenderTargets(setup);
    EXPECT_EQ(&real, device.lastSetup.color[0].object);
    EXPECT_EQ(device.GetBackBufferColorSurface().object, device.lastSetup.color[1].object);
    EXPECT_EQ(device.GetBackBufferDepthSurface().object, device.lastSetup.depth.object);
    EXPECT_EQ(640, client.GetActiveRenderSurfaceWidth());
    EXPECT_EQ(360, client.GetActiveRenderSurfaceHeight());
    GfxDeviceClient_DeallocRenderSurface(color);
}

// Binding a back buffer writes three commands of 24 bytes each: the bind with both addresses, then
// a description copy for the colour and one for the depth.
TEST(GfxDeviceClientTargets, BackBufferBindingCopiesBothDescriptions)
{
    StreamClient stream;
    ClientDeviceRenderSurface* color = MakeSurface(true, 800, 600);
    ClientDeviceRenderSurface* depth = MakeSurface(false, 800, 600);
    stream.client.SetBackBufferColorDepthSurface(color, depth);
    EXPECT_EQ(kGfxCmd_SetBackBufferColorDepthSurface, stream.U32At(0));
    EXPECT_EQ((uint64_t)(uintptr_t)color, stream.ReadAt<uint64_t>(8));
    EXPECT_EQ((uint64_t)(uintptr_t)depth, stream.ReadAt<uint64_t>(16));
    EXPECT_EQ(kGfxCmd_CopyRenderSurfaceDesc, stream.U32At(24));
    EXPECT_EQ(kGfxCmd_CopyRenderSurfaceDesc, stream.U32At(48));
    EXPECT_TRUE(stream.EndsAt(72));
    // The client's own back buffer surface takes the size of the given one and carries the back
    // buffer flag, which the test did not set on its source.
    RenderSurfaceBase* backColor = stream.client.GetBackBufferColorSurface().object;
    EXPECT_TRUE(backColor->backBuffer);
    EXPECT_TRUE(stream.client.GetBackBufferDepthSurface().object->backBuffer);
    EXPECT_EQ(800, backColor->width);
    GfxDeviceClient_DeallocRenderSurface(color);
    GfxDeviceClient_DeallocRenderSurface(depth);
}

namespace
{
// The answer from GetDisableVSync is what the test needs; the frame callbacks are empty because
// the interface requires them.
struct NoVSyncVR : IVRDevice
{
    void BeginFrameGfxThread(unsigned) override {}
    void EndFrameGfxThread(unsigned) override {}
    void EndEyeGfxThread(int) override {}
    bool GetDisableVSync() const override { return true; }
};

struct ValidityDevice : RecordingGfxDevice
{
    // The test sets valid and answer to steer the device, and handleCalls shows whether the client
    // asked it to recover.
    bool valid = true;
    bool answer = false;
    int handleCalls = 0;
    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        ++handleCalls;
        return answer;
    }
};
}

// The client keeps at most one present signal outstanding. A present asks for a signal when none
// is pending, and waiting or beginning a frame uses it up.
TEST(GfxDeviceClientFrames, PresentsAskForOneSignalAtATime)
{
    StreamClient stream;
    GfxDeviceClient& client = stream.client;
    client.PresentFrame();
    client.WaitForPendingPresent();
    client.PresentFrame();
    client.PresentFrame();
    // The first signal is used up by the wait, so the second present asks again. The third finds
    // that request still pending and asks for none. Frame numbers go up regardless.
    const uint32_t signals[3] = { 1, 1, 0 };
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(kGfxCmd_PresentFrame, stream.U32At(i * 12));
        EXPECT_EQ(signals[i], stream.U32At(i * 12 + 4));
        EXPECT_EQ(i + 1, stream.U32At(i * 12 + 8));
    }
    EXPECT_TRUE(client.HasPendingPresent());
    client.BeginFrame();
    EXPECT_FALSE(client.HasPendingPresent());
    client.EndFrame();
    // A second EndFrame without a new BeginFrame writes nothing, so the next present starts at 44
    // and its signal word is at 48.
    client.EndFrame();
    EXPECT_EQ(kGfxCmd_BeginFrame, stream.U32At(36));
    EXPECT_EQ(kGfxCmd_EndFrame, stream.U32At(40));
    client.PresentFrame();
    EXPECT_EQ(1u, stream.U32At(48));
    EXPECT_TRUE(stream.EndsAt(56));

    NoVSyncVR vr;
    SetIVRDevice(&vr);
    // With a VR device that disables vertical sync, BeginFrame does not wait, and the pending
    // present stays pending.
    client.BeginFrame();
    EXPECT_TRUE(client.HasPendingPresent());
    // The VR device is a local variable, so the global pointer must be cleared before the test
    // returns.
    SetIVRDevice(nullptr);
}

// Repeats the present sequence with a real render thread, where a signal too few would hang and a
// present too many would change the count.
TEST(GfxDeviceClientFrames, BeginFrameWaitsForTheRenderThreadsPresent)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    StartTestReplay(client, device);
    client.PresentFrame();
    client.WaitForPendingPresent();
    client.PresentFrame();
    client.PresentFrame();
    client.BeginFrame(); // waits for the second present's signal only
    client.EndFrame();
    client.PresentFrame();
    // Waits for the fourth present, which could ask for a signal again because the earlier
    // BeginFrame had used up the pending one.
    client.BeginFrame();
    client.FinishRendering();
    EXPECT_EQ(4, device.CountCalls("PresentFrame"));
    EXPECT_TRUE(client.GetGfxDeviceWorker()->DidPresentFrame(4));
}

TEST(GfxDeviceClientFrames, InvalidStateHandling)
{
    ValidityDevice device;
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    // A valid device needs no handling: the client answers true and does not call it.
    EXPECT_TRUE(client.HandleInvalidState());
    EXPECT_EQ(0, device.handleCalls);

    device.valid = false;
    client.BeginFrame();
    EXPECT_FALSE(client.HandleInvalidState());
    EXPECT_EQ(1, device.handleCalls);
    // When the device cannot recover, the client leaves the frame it had begun, so callers must
    // not go on as though they were still inside it.
    EXPECT_FALSE(client.IsInsideFrame());

    // With a device that does recover, the call returns true and the frame begun just above stays
    // open.
    device.answer = true;
    client.BeginFrame();
    EXPECT_TRUE(client.HandleInvalidState());
    EXPECT_TRUE(client.IsInsideFrame());
}

TEST(GfxDeviceClientFrames, WriterWaitsOnAFullRingLeaveTheClientFrameTime)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    client.SetRealGfxDevice(&device);
    // Starts the replay thread by hand instead of through StartTestReplay, because the consumer
    // has to sleep before its loop begins.
    client.GetGfxDeviceWorker()->StartReplayThread(
        [](GfxDeviceWorker& worker) {
            // The consumer starts late, long after the writer has filled the ring.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            GfxTestReplayLoop(worker);
        },
        &device);
    // Each SetWorldMatrix record is 68 bytes, a 4-byte code and 64 bytes of matrix, so 9437184 /
    // 68 gives 138782 commands.
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // The client's frame lies inside [start, end], so its time without the
    // blocked time can be no more than the elapsed time without it (the
    // slack covers the frame clock and this clock running apart).
    const auto start = std::chrono::steady_clock::now();
    client.BeginFrameStats();
    // 9 MiB of commands that no command submits, into an 8 MiB ring: the
    // writer publishes them and blocks until the consumer runs.
    for (int i = 0; i < 9 * 1024 * 1024 / 68; ++i)
        client.SetWorldMatrix(matrix);
    client.EndFrameStats();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double blocked = client.GetCommandQueue()->GetWriterBlockedTime();
    // First proves that the writer was blocked at all; with a blocked time near 0 the bound below
    // would hold even if waits were counted. The limit is far below the 200 ms sleep, to allow for
    // slow filling.
    EXPECT_GE(blocked, 0.003);
    EXPECT_LE(client.GetFrameStats().GetClientFrameTime(), elapsed - blocked + 0.001);
    client.FinishRendering();
}

// Sends twenty frames through a real render thread and compares the device's calls, in order, with
// the order in which the client issued them.
TEST(GfxDeviceClientReplay, FramesReplayInOrderAndFinishWaitsForThem)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    StartTestReplay(client, device);
    // Drops whatever starting the replay recorded, so the comparison begins with the buffer's
    // creation.
    device.calls.clear();
    GfxBuffer* vertices = client.CreateVertexBuffer();
    client.UpdateBuffer(vertices, kGfxBufferModeImmutable, kGfxBufferLabelDefault, 16, g_Data, 0);
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
    VertexStreamSource stream = { vertices, 16, 0 };
    DrawBuffersRange range = {};
    const int kFrames = 20;
    // The render thread may still be replaying the commands above. That does no harm, because the
    // checks on this list look at the draws and the last entry.
    ClearReplayedCommands();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        client.BeginFrame();
        client.SetWireframe(frame % 2 == 0);
        client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        client.SetViewport(RectT<int>(0, 0, 64, 64));
        client.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, g_Channels);
        client.EndFrame();
        client.PresentFrame();
    }
    client.FinishRendering();
    // DrawBuffers is missing here because the comparison covers the device's call list; the draws
    // are counted in the replayed commands instead.
    const std::vector<std::string> frame = { "BeginFrame", "SetWireframe", "Clear", "SetViewport", "EndFrame",
                                             "PresentFrame" };
    std::vector<std::string> expected = { "CreateVertexBuffer", "UpdateBuffer" };
    for (int i = 0; i < kFrames; ++i)
        expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("FinishRendering");
    // The dynamic buffer's creation is filtered out, since its place among the calls is not part
    // of the order being tested.
    std::vector<std::string> seen;
    for (const std::string& call : device.calls)
        if (call != "CreateDynamicVBO")
            seen.push_back(call);
    EXPECT_EQ(expected, seen);
    std::vector<uint32_t> replayed = GetReplayedCommands();
    EXPECT_EQ(kFrames, std::count(replayed.begin(), replayed.end(), (uint32_t)kGfxCmd_DrawBuffers));
    EXPECT_EQ((uint32_t)kGfxCmd_FinishRendering, replayed.back());
    // One upload for twenty frames: drawing from the buffer does not send its contents again.
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(16u, device.uploads[0].size);
    client.DeleteBuffer(vertices);
}

// Codes run from 10001 to 10163. A code inside the range may have no name, and a lookup just
// outside either end must return null rather than read past the table.
TEST(GfxCommands, TableNamesEveryCodeAndKeepsTheGaps)
{
    EXPECT_STREQ("InvalidateState", GetGfxCommandName(10001));
    EXPECT_EQ(nullptr, GetGfxCommandName(10002));
    EXPECT_STREQ("SetWireframe", GetGfxCommandName(kGfxCmd_SetWireframe));
    EXPECT_STREQ("SetBackBufferColorDepthSurface", GetGfxCommandName(10163));
    EXPECT_EQ(nullptr, GetGfxCommandName(10164));
    EXPECT_EQ(nullptr, GetGfxCommandName(10000));
    // The range holds 163 codes and 18 of them are gaps, which leaves 145 names. Adding or
    // removing a command means changing this sum.
    int named = 0;
    for (uint32_t code = kGfxCmd_First; code <= kGfxCmd_Last; ++code)
        named += GetGfxCommandName(code) != nullptr;
    EXPECT_EQ(163 - 18, named);
}

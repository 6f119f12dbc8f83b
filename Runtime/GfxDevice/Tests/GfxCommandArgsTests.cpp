/*
 * Checks the command records that a threaded client writes, and the objects a client without a
 * worker hands to its device. The layout test compares computed offsets with those of real
 * structures, and the record test then runs one client call per row and compares the stream at
 * chosen offsets. The last test gives the client wrappers whose real objects are known and reads
 * back from the recording device which pointers arrived. The two global buffers are shared, so a
 * test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Tests/GfxTestStream.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
// On a 64-bit target the 4-byte id is followed by 4 bytes of padding, so size lies at 8,
// destination at 16, and the whole is 24 bytes.
struct ThreeFields
{
    uint32_t id;
    uint64_t size;
    void* destination;
};
// The value ends at 12, but the pointer's alignment rounds the structure up to 16. A layout that
// summed member sizes would miss those last 4 bytes.
struct TrailingPadding
{
    void* object;
    int32_t value;
};

// Notes what the real device was handed by a client that calls it directly.
class HandedDevice : public RecordingGfxDevice
{
public:
    // Pointers in order of arrival across the overrides below, so one comparison covers both the
    // arguments and the call order.
    std::vector<const void*> handed;
    void SetBlendState(const DeviceBlendState* state) override { handed.push_back(state); }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        handed.push_back(source.object);
        handed.push_back(destination.object);
    }
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* influences, GPUSkinPoseBuffer* poses,
                   GfxBuffer* destination, int, int, uint32_t, bool) override
    {
        handed.insert(handed.end(), { source.buffer, influences, poses, destination });
    }
};

ThreadedBuffer g_Source(kGfxBufferTargetVertex);
ThreadedBuffer g_Influences(kGfxBufferTargetVertex);
}

TEST(GfxCommandArgs, BlockRecordsHaveTheLayoutOfTheSameStructure)
{
    typedef GfxCmdBlockLayout<uint32_t, uint64_t, void*> Three;
    EXPECT_EQ(offsetof(ThreeFields, size), Three::kOffsets.at[1]);
    EXPECT_EQ(offsetof(ThreeFields, destination), Three::kOffsets.at[2]);
    EXPECT_EQ(sizeof(ThreeFields), Three::kSize);
    EXPECT_EQ(8u, Three::kAlignment);
    typedef GfxCmdBlockLayout<void*, int32_t> Padded;
    EXPECT_EQ(sizeof(TrailingPadding), Padded::kSize);
    typedef GfxCmdBlockLayout<int32_t, float, int32_t> Small;
    EXPECT_EQ(12u, Small::kSize);
    EXPECT_EQ(4u, Small::kAlignment);
}

// Commands made from their rows, in both record forms: a block starts at its
// alignment and is padded to it, values each take their own alignment.
TEST(GfxCommandArgs, RowCommandsWriteTheirRecordsByteForByte)
{
    // Static storage lets the lambdas below use these without capturing them, and keeps the index
    // array's address fixed for the expected values.
    static uint16_t s_Indices[3] = { 0, 1, 2 };
    static Matrix4x4f s_Matrix = Matrix4x4f::identity;
    static VertexBufferData s_Vertices;
    static VertexStreamSource s_Stream;
    std::memset(&s_Stream, 0, sizeof(s_Stream));
    s_Stream.buffer = &g_Source;
    s_Stream.stride = 24;
    const uint64_t sourceAddress = (uint64_t)(uintptr_t)&g_Source;
    const uint64_t influencesAddress = (uint64_t)(uintptr_t)&g_Influences;
    const uint64_t indicesAddress = (uint64_t)(uintptr_t)s_Indices;
    // Each expectation is an offset, a value and whether the value is 64 bits wide; the number
    // after the list is the record's full length. For RegisterNativeTexture the block starts at 8
    // after the 4-byte code, the 64-bit member moves from 12 to 16, and the end at 28 is padded to
    // 32. CreateComputeBuffer writes separate values instead, so it ends at 28 with no padding.
    const RecordCase cases[] = {
        { "RegisterNativeTexture, a block with a 64-bit member",
          [](GfxDeviceClient& c) { c.RegisterNativeTexture(5, (intptr_t)0x123456789, kTexDim3D); },
          { { 0, 10059, false }, { 8, 5, false }, { 12, 0, false }, { 16, 0x123456789, true }, { 24, 3, false },
            { 28, 0, false } },
          32, true },
        { "CreateComputeBuffer, values each at their alignment",
          [](GfxDeviceClient& c) { c.CreateComputeBuffer(3, 100, 16, 7); },
          { { 0, 10140, false }, { 4, 3, false }, { 8, 100, true }, { 16, 16, true }, { 24, 7, false } }, 28, false },
        { "DynamicBatchMesh, a block after its code",
          [](GfxDeviceClient& c) { c.DynamicBatchMesh(s_Matrix, s_Vertices, 4, 3, s_Indices, 3, 1); },
          { { 0, 10040, false }, { 8, FloatBits(1), false }, { 168, 4, false }, { 172, 3, false },
            { 176, indicesAddress, true }, { 184, 3, false }, { 188, 1, false } },
          192, true },
        { "SkinOnGPU, a bool in a 32-bit slot",
          [](GfxDeviceClient& c) { c.SkinOnGPU(s_Stream, &g_Influences, nullptr, nullptr, 9, 4, 0x11, true); },
          { { 0, 10050, false }, { 8, sourceAddress, true }, { 16, 24, false }, { 24, influencesAddress, true },
            { 32, 0, true }, { 48, 9, false }, { 52, 4, false }, { 56, 0x11, false }, { 60, 1, false } },
          64, true },
        { "CaptureScreenshot, the answer's address after the arguments",
          [](GfxDeviceClient& c) { c.CaptureScreenshot(1, 2, 3, 4, nullptr); },
          { { 0, 10081, false }, { 8, 1, false }, { 20, 4, false }, { 24, 0, true } }, 40, true },
        { "DiscardContents of no surface writes nothing",
          [](GfxDeviceClient& c) { RenderSurfaceHandle none; c.DiscardContents(none); }, {}, 0, false },
    };
    for (const RecordCase& test : cases)
        CheckRecordCase(test);
}

TEST(GfxCommandArgs, TheDirectPathHandsTheRealDeviceTheRealObjects)
{
    HandedDevice device;
    ClientDeviceBlendState blend;
    // The device's address serves as a recognisable pointer; the recording override stores it
    // without reading through it.
    blend.internalState = reinterpret_cast<const DeviceBlendState*>(&device);
    GfxDeviceClient client(false, kGfxCreateNoWorker);
    client.SetRealGfxDevice(&device);
    client.SetBlendState(&blend);
    client.SetBlendState(nullptr);

    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    client.ResolveColorSurface(RenderSurfaceHandle(color), RenderSurfaceHandle(depth));

    // The two wrappers point at each other, so a wrapper passed on by mistake would show up as the
    // two addresses swapped.
    g_Source.realBuffer = &g_Influences;
    g_Influences.realBuffer = &g_Source;
    VertexStreamSource source;
    std::memset(&source, 0, sizeof(source));
    source.buffer = &g_Source;
    client.SkinOnGPU(source, &g_Influences, nullptr, nullptr, 3, 1, 0, false);
    // The wrappers are globals and outlive this test, so the links are taken away again.
    g_Source.realBuffer = g_Influences.realBuffer = nullptr;

    const std::vector<const void*> expected = {
        &device, nullptr, static_cast<ClientDeviceRenderSurface*>(color)->internalHandle,
        static_cast<ClientDeviceRenderSurface*>(depth)->internalHandle, &g_Influences, &g_Source, nullptr, nullptr
    };
    EXPECT_EQ(expected, device.handed);
    // Guards the comparison above: two null handles would also be equal and prove nothing about
    // the surface.
    EXPECT_NE(nullptr, expected[2]);
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
}

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// A device that counts what the stress run checks: texture bytes seen whole,
// compute programs made and destroyed, dynamic chunks filled.
class CountingDevice : public RecordingGfxDevice
{
public:
    std::atomic<int> uploadsIntact{0};
    std::atomic<int> programs{0};
    std::atomic<int> immediateEnds{0};
    std::atomic<int> listDraws{0};
    void DrawNullGeometry(GfxPrimitiveType, int, int) override { listDraws.fetch_add(1); }
    void UploadTexture2D(TextureID texture, TextureDimension, const uint8_t* data, int dataSize, int, int,
                         TextureFormat, int, unsigned, TextureUsageMode, TextureColorSpace) override
    {
        bool intact = data != nullptr;
        for (int i = 0; intact && i < dataSize; i += 4093)
            intact = data[i] == (uint8_t)(i * 13 + texture);
        if (intact)
            uploadsIntact.fetch_add(1);
    }
    void* CreateComputeProgram(const uint8_t*, size_t) override
    {
        programs.fetch_add(1);
        return this;
    }
    void DestroyComputeProgram(void*& program) override
    {
        if (program == this)
            programs.fetch_sub(1);
        program = nullptr;
    }
    // Immediate mode is counted, not drawn: the device's own immediate-mode
    // batcher works on the process's global device, which these clients are not.
    std::atomic<int> immediateVertices{0};
    void ImmediateBegin(GfxPrimitiveType, const ChannelAssigns*) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateVertex(float, float, float) override { immediateVertices.fetch_add(1); }
    void ImmediateEnd() override { immediateEnds.fetch_add(1); }
};

// One client and its render thread: per frame a recorded display list is
// called, a dynamic chunk is shipped and drawn, an immediate-mode strip is
// drawn, and now and then a texture is streamed, a compute program made and
// destroyed, and the list is recorded again while the old one is still queued.
void DriveLists(int index, int frames, std::atomic<int>& mismatches)
{
    CountingDevice device;
    GfxDeviceClient client(true, 0);
    StartTestReplay(client, device);
    ShaderPropertySheet sheet;
    const uint32_t kTexture = 5 * 1024 * 1024 + 4; // streamed through the ring
    std::vector<uint8_t> pixels(kTexture);
    const TextureID textureID = (TextureID)(index + 1);
    for (uint32_t i = 0; i < kTexture; ++i)
        pixels[i] = (uint8_t)(i * 13 + textureID);

    auto record = [&client, &sheet](int frame) {
        client.BeginRecording();
        client.SetWireframe((frame & 1) != 0);
        client.SetViewport(RectT<int>(0, 0, 64, frame & 63));
        client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        GfxDisplayList* list = nullptr;
        client.EndRecording(&list, sheet);
        return static_cast<ThreadedDisplayList*>(list);
    };
    ThreadedDisplayList* list = record(0);
    int calls = 1, uploads = 0, chunks = 0;
    DynamicVBO& vbo = client.GetDynamicVBO();
    ChannelAssigns channels;
    for (int frame = 0; frame < frames; ++frame)
    {
        client.BeginFrame();
        client.CallDisplayList(*list, sheet);
        ++calls;
        DynamicVBOChunkHandle chunk;
        if (vbo.GetChunk(16, 64, 96, kPrimitiveTriangles, &chunk))
        {
            std::memset(chunk.vertexData, frame & 255, 16 * 64);
            std::memset(chunk.indexData, 0, 96 * 2);
            vbo.ReleaseChunk(chunk, 64, 96);
            vbo.DrawChunk(chunk, channels, 1, nullptr, nullptr);
            ++chunks;
        }
        client.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
        for (int v = 0; v < 4; ++v)
        {
            client.ImmediateColor(1, 1, 1, 1);
            client.ImmediateVertex((float)v, 0, 0);
        }
        client.ImmediateEnd();
        if (frame % (frames / 4) == 0)
        {
            client.UploadTexture2D(textureID, kTexDim2D, pixels.data(), (int)kTexture, 1024, 1024, (TextureFormat)4,
                                   1, 0, (TextureUsageMode)0, (TextureColorSpace)0);
            ++uploads;
            void* program = client.CreateComputeProgram(pixels.data(), 64);
            client.DispatchComputeProgram(program, 1, 1, 1);
            client.DestroyComputeProgram(program);
        }
        if (frame % 37 == 0)
        {
            list->Release(); // the queued calls keep it alive on the render thread
            list = record(frame);
            ++calls;
        }
        client.EndFrame();
        client.PresentFrame();
    }
    client.FinishRendering();
    if (device.listDraws.load() != calls)
        mismatches.fetch_add(1);
    if (device.uploadsIntact.load() != uploads || device.programs.load() != 0)
        mismatches.fetch_add(1);
    if (device.immediateEnds.load() != frames || device.immediateVertices.load() != 4 * frames ||
        device.CountCalls("PresentFrame") != frames)
        mismatches.fetch_add(1);
    if (chunks != frames)
        mismatches.fetch_add(1);
    list->Release();
}
}

TEST(GfxDisplayListStress, ListsChunksAndUploadsReplayOnEveryRenderThread)
{
    const int clients = std::max(2, (int)stress::AvailableProcessors() / 2);
    constexpr int frames = ORVEL_STRESS_SCALE(2000, 200);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([i, &mismatches] { DriveLists(i, frames, mismatches); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
}

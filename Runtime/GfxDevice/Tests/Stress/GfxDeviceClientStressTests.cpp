#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Tests/Stress/StressScale.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/Tests/GfxTestReplay.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// One client driven by one thread, replayed by its own render thread: frames
// of state changes, buffer uploads (inline, by pointer and streamed through the
// ring), draws, CPU fences and paced presents.
void DriveClient(int index, int frames, std::atomic<int>& mismatches)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    StartTestReplay(client, device);
    device.calls.clear();

    const uint32_t kLarge = 5 * 1024 * 1024; // above half the ring: streamed
    std::vector<uint8_t> large(kLarge);
    for (uint32_t i = 0; i < kLarge; ++i)
        large[i] = (uint8_t)(i * 31 + index);
    uint8_t small[256];
    uint8_t kept[256]; // passed by pointer: unchanged while the render thread may read it
    for (int i = 0; i < 256; ++i)
        small[i] = kept[i] = (uint8_t)(i ^ index);

    GfxBuffer* buffer = client.CreateVertexBuffer();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    int uploads = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        client.BeginFrame();
        client.SetWireframe((frame & 1) != 0);
        matrix.Get(0, 3) = (float)frame;
        client.SetWorldMatrix(matrix);
        client.Clear(1, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        if (frame % 3 == 0)
            client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(kept), kept, 1u);
        else
            client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(small), small, 0u);
        ++uploads;
        if (frame % (frames / 4) == 0)
        {
            client.UpdateBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, kLarge, large.data(), 0);
            ++uploads;
        }
        if (index == 0 && frame % 50 == 0)
        {
            client.AcquireThreadOwnership();
            client.SetViewport(RectT<int>(0, 0, frame, frame)); // straight to the real device
            client.ReleaseThreadOwnership();
        }
        const unsigned fence = client.InsertCPUFence();
        client.EndFrame();
        client.PresentFrame();
        if (frame % 16 == 0)
        {
            client.WaitOnCPUFence(fence);
            client.FinishRendering();
        }
        small[frame & 255] ^= 1;
    }
    client.FinishRendering();
    if ((int)device.uploads.size() != uploads)
        mismatches.fetch_add(1);
    for (const RecordingGfxDevice::Upload& upload : device.uploads)
    {
        if (upload.size == kLarge && std::memcmp(upload.words.data(), large.data(), kLarge) != 0)
            mismatches.fetch_add(1);
    }
    if (device.CountCalls("PresentFrame") != frames || device.CountCalls("BeginFrame") != frames)
        mismatches.fetch_add(1);
    client.DeleteBuffer(buffer);
}
}

// Several clients at once (one per pair of cores, at least two), each with its
// writer and its replaying render thread.
TEST(GfxDeviceClientStress, ClientsReplayEveryFrameInOrder)
{
    unsigned cores = std::thread::hardware_concurrency();
    const int clients = cores / 2 > 2 ? (int)(cores / 2) : 2;
    constexpr int frames = ORVEL_STRESS_SCALE(3000, 300);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([i, &mismatches] { DriveClient(i, frames, mismatches); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mismatches.load());
}

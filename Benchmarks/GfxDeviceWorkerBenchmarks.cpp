// The render-thread worker: small state commands per second written by the
// client and performed by the worker on a recording device, against the same
// calls made directly on that device ("direct_ratio": worker time over direct).
#include <benchmark/benchmark.h>

#include <chrono>

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
const int kCommandsPerBatch = 4096;

template<class Device>
void StateBatch(Device& device, int batch)
{
    for (int i = 0; i < kCommandsPerBatch / 4; ++i)
    {
        device.SetWireframe(((i + batch) & 1) != 0);
        device.SetViewport(RectT<int>(0, 0, i & 255, 64));
        device.SetLODFade((float)i);
        device.DisableScissor();
    }
}

double DirectSeconds(int batches)
{
    RecordingGfxDevice device;
    const auto start = std::chrono::steady_clock::now();
    for (int batch = 0; batch < batches; ++batch)
    {
        StateBatch(device, batch);
        device.calls.clear();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GfxDeviceWorker_StateCommands(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
    int batches = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        StateBatch(client, batches);
        client.FinishRendering();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.calls.clear(); // the worker is idle after the finish
        ++batches;
    }
    state.SetItemsProcessed((int64_t)batches * kCommandsPerBatch);
    const double direct = DirectSeconds(batches);
    state.counters["direct_ratio"] = direct > 0.0 ? seconds / direct : 0.0;
}
BENCHMARK(BM_GfxDeviceWorker_StateCommands)->Unit(benchmark::kMillisecond);
}

// The render-thread worker: small state commands per second written by the
// client and performed by the worker on a recording device, against the same
// calls made directly on that device ("direct_ratio": worker time over direct);
// a 64 MiB texture upload streamed through the ring against one memcpy of the
// same bytes ("memcpy_ratio"); calling a recorded display list against
// recording the same commands again ("rerecord_ratio"); 64 MiB of compute
// buffer data streamed to the render thread against one memcpy ("memcpy_ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// Four calls per round, so a batch is 1024 rounds. The number should stay a multiple of four, as
// the item count uses it unchanged.
const int kCommandsPerBatch = 4096;

// A template, so that the client and the recording device get exactly the same calls with the same
// arguments; the ratio of the two times then shows only the cost of the threading.
template<class Device>
void StateBatch(Device& device, int batch)
{
    for (int i = 0; i < kCommandsPerBatch / 4; ++i)
    {
        // The batch number shifts the alternation: batch 0 starts with false, batch 1 with true.
        // The viewport width runs from 0 to 255 and starts over.
        device.SetWireframe(((i + batch) & 1) != 0);
        device.SetViewport(RectT<int>(0, 0, i & 255, 64));
        device.SetLODFade((float)i);
        device.DisableScissor();
    }
}

// Baseline for the worker benchmark: the same batches, called on a recording device by this
// thread. Clearing after each batch keeps the record from growing with the number of batches.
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
    // The thread starts after the client has been given its device, and replays onto that same
    // object. From here on device.calls belongs to the worker until a FinishRendering has
    // returned.
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
    int batches = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        StateBatch(client, batches);
        // Waits for the worker, so the measured span covers both writing and performing the
        // commands. Without it only the writing would be timed, and the clear below would race
        // with the replay.
        client.FinishRendering();
        // Timed by hand to leave the clear outside the span; direct_ratio is built from this sum
        // and not from the benchmark's own time.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.calls.clear(); // the worker is idle after the finish
        ++batches;
    }
    state.SetItemsProcessed((int64_t)batches * kCommandsPerBatch);
    // Runs as many batches as the loop did, so the two totals can be divided without scaling.
    const double direct = DirectSeconds(batches);
    state.counters["direct_ratio"] = direct > 0.0 ? seconds / direct : 0.0;
}
BENCHMARK(BM_GfxDeviceWorker_StateCommands)->Unit(benchmark::kMillisecond);

// Takes the uploads' data without keeping it.
class UploadSink : public RecordingGfxDevice
{
public:
    uint64_t bytes = 0;
    // Doesn't call the base class, so the upload is not recorded and the device adds next to
    // nothing to the measured time. Only the size is summed, and a null pointer counts as no data.
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t* data, int dataSize, int, int, TextureFormat, int,
                         unsigned, TextureUsageMode, TextureColorSpace) override
    {
        if (data != nullptr)
            bytes += (uint64_t)dataSize;
    }
};

void BM_GfxDeviceWorker_TextureUpload64MiB(benchmark::State& state)
{
    const int kSize = 64 * 1024 * 1024;
    // Both vectors are filled on construction, so their pages have been touched before the first
    // timed copy.
    std::vector<uint8_t> pixels(kSize, 0x5A);
    std::vector<uint8_t> copy(kSize);
    UploadSink device;
    GfxDeviceClient client(true, 0);
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
    double ring = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        // 4096 * 4096 texels at four bytes each are 67108864 bytes, which is kSize; the size and
        // the dimensions have to be changed together.
        client.UploadTexture2D(1, kTexDim2D, pixels.data(), kSize, 4096, 4096, (TextureFormat)4, 1, 0,
                               (TextureUsageMode)0, (TextureColorSpace)0);
        client.FinishRendering();
        ring += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The memcpy runs in the same iteration as the upload, so both see similar machine
        // conditions. The time the benchmark reports therefore contains both, and only the counter
        // separates them.
        start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), pixels.data(), kSize);
        benchmark::DoNotOptimize(copy.data());
        direct += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSize);
    state.counters["memcpy_ratio"] = direct > 0.0 ? ring / direct : 0.0;
}
// A fixed count of 8 iterations limits the run to 512 MiB through the ring.
BENCHMARK(BM_GfxDeviceWorker_TextureUpload64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);

// 64 rounds of three calls, 192 commands in all. Both sides of the comparison record this same
// list.
void RecordedCommands(GfxDeviceClient& client)
{
    for (int i = 0; i < 64; ++i)
    {
        client.SetViewport(RectT<int>(0, 0, i, 64));
        client.SetLODFade((float)i);
        client.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    }
}

void BM_GfxDeviceWorker_DisplayListCall(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceClient client(true, 0);
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
    ShaderPropertySheet sheet;
    // Recorded once, outside the loop: the first timed part only calls this list, 256 times per
    // iteration, which replays 49152 commands.
    client.BeginRecording();
    RecordedCommands(client);
    GfxDisplayList* list = nullptr;
    client.EndRecording(&list, sheet);
    const int kCalls = 256;
    double called = 0.0, rerecorded = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            client.CallDisplayList(*static_cast<ThreadedDisplayList*>(list), sheet);
        // Ends the first span only when the worker has replayed the calls, and makes it possible
        // to clear the record from this thread.
        client.FinishRendering();
        called += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.calls.clear();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
        {
            client.BeginRecording();
            RecordedCommands(client);
            GfxDisplayList* again = nullptr;
            client.EndRecording(&again, sheet);
            // Each new list is released at once, otherwise 256 of them would pile up per
            // iteration. EndRecording may leave the pointer null, hence the test.
            if (again != nullptr)
                static_cast<ThreadedDisplayList*>(again)->Release();
        }
        client.FinishRendering();
        rerecorded += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        device.calls.clear();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kCalls);
    // Both sums cover kCalls rounds per iteration, so a value below 1 means that calling the list
    // is cheaper than recording it again.
    state.counters["rerecord_ratio"] = rerecorded > 0.0 ? called / rerecorded : 0.0;
    // The last iteration ended with a FinishRendering, so no call of this list is still waiting in
    // the queue.
    static_cast<ThreadedDisplayList*>(list)->Release();
}
BENCHMARK(BM_GfxDeviceWorker_DisplayListCall)->Unit(benchmark::kMillisecond);

// Takes compute buffer data without keeping it.
class ComputeSink : public RecordingGfxDevice
{
public:
    uint64_t bytes = 0;
    // As in the texture sink, the base class is not called, so the time measured is that of moving
    // the data and not of recording it.
    void SetComputeBufferData(ComputeBufferID, const void* data, size_t size) override
    {
        if (data != nullptr)
            bytes += size;
    }
};

void BM_GfxDeviceWorker_ComputeBufferData64MiB(benchmark::State& state)
{
    const size_t kSize = 64 * 1024 * 1024;
    std::vector<uint8_t> data(kSize, 0x3C);
    std::vector<uint8_t> copy(kSize);
    ComputeSink device;
    GfxDeviceClient client(true, 0);
    client.SetRealGfxDevice(&device);
    client.GetGfxDeviceWorker()->StartReplayThread(nullptr, &device);
    double ring = 0.0, direct = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        client.SetComputeBufferData(1, data.data(), kSize);
        // The span ends when the render thread has taken the whole buffer, not when the client has
        // written its last piece.
        client.FinishRendering();
        ring += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), data.data(), kSize);
        benchmark::DoNotOptimize(copy.data());
        direct += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kSize);
    // A ratio of sums over all iterations, so a single slow one weighs by its time: 80 ms of ring
    // over 40 ms of memcpy gives 2.
    state.counters["memcpy_ratio"] = direct > 0.0 ? ring / direct : 0.0;
}
BENCHMARK(BM_GfxDeviceWorker_ComputeBufferData64MiB)->Unit(benchmark::kMillisecond)->Iterations(8);
}

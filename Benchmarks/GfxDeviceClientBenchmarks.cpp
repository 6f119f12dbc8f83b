// The threaded graphics client: commands written per second for a typical draw
// sequence, and the ring's throughput with a consumer thread, each against the
// same bytes copied with memcpy by one thread (the "memcpy_ratio" counter is
// the client's time over memcpy's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

namespace
{
// Reads the draw sequence back and answers the finish and quit commands.
void DrainDrawSequence(GfxDeviceWorker& worker)
{
    // The reads below must match the client's writes byte for byte, alignment included. One wrong
    // size and the next command code would be taken from the middle of a payload.
    ThreadedStreamBuffer& q = *worker.GetQueue();
    for (;;)
    {
        const uint32_t code = q.ReadValueType<uint32_t>();
        switch (code)
        {
        case kGfxCmd_SetWorldMatrix: q.GetReadDataPointer(sizeof(Matrix4x4f)); break;
        case kGfxCmd_SetShadersMainThread:
        {
            q.AlignReader(8);
            GfxCmdSetShaders shaders = q.ReadValueType<GfxCmdSetShaders>();
            // Only a program that is not null is followed by a block: first its size as a
            // uint32_t, then that many bytes. The inner read fetches the size and the outer one
            // steps over the data.
            for (GpuProgram* program : shaders.programs)
                if (program != nullptr)
                    q.GetReadDataPointer(q.ReadValueType<uint32_t>());
            break;
        }
        case kGfxCmd_DrawBuffers:
        {
            q.AlignReader(8);
            GfxCmdDrawBuffers draw = q.ReadValueType<GfxCmdDrawBuffers>();
            // The reader is aligned again before each stream, whereas the ranges after the loop
            // are stepped over as one contiguous array.
            for (uint32_t i = 0; i < draw.streamCount; ++i)
            {
                q.AlignReader(8);
                q.GetReadDataPointer(sizeof(VertexStreamSource));
            }
            q.GetReadDataPointer(draw.rangeCount * sizeof(DrawBuffersRange));
            break;
        }
        case kGfxCmd_FinishRendering:
        case kGfxCmd_Quit:
            // The data is released before the signal, so a client that wakes up finds the ring
            // space already given back. Quit returns from here and does not reach the release at
            // the end of the loop.
            q.ReadReleaseData();
            worker.Signal();
            if (code == kGfxCmd_Quit)
                return;
            break;
        // The length of an unknown command's payload can't be known, so there is no way to step to
        // the next code.
        default: return;
        }
        q.ReadReleaseData();
    }
}

// Adds up to 548 bytes. The sum is written out by hand, so it has to be changed along with the
// layout of the three commands or their parameters.
const size_t kDrawSequenceBytes = 4 + 64 + 4 + 4 + 96 + 4 + 256 + 4 + 4 + 64 + 16 + 28;

// Returns the time of all repetitions together, not of one. DoNotOptimize and ClobberMemory make
// the compiler treat the destination as read, so no copy can be dropped.
double MemcpySeconds(size_t bytes, int repetitions)
{
    std::vector<uint8_t> source(bytes, 1), destination(bytes);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repetitions; ++i)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GfxDeviceClient_DrawSequence(benchmark::State& state)
{
    GfxDeviceClient client(true, kGfxCreateSecondaryClient);
    // The worker reads the client's own queue. Being declared after the client, it is destroyed
    // before it.
    GfxDeviceWorker worker(4, client.GetCommandQueue());
    // The drain function only steps over the commands, so the loop below measures the writing and
    // not the work of a device.
    worker.StartReplayThread(&DrainDrawSequence, nullptr);

    GpuProgram vertex(kShaderVertex);
    GpuProgramParameters params;
    for (int i = 0; i < 12; ++i)
    {
        GpuProgramParameters::ValueParameter value;
        value.name = 100 + i;
        value.colCount = 4;
        params.AddValueParam(value);
    }
    Lumora::SubProgram sub(&vertex, &params);
    Lumora::SubProgram* programs[6] = { nullptr, &sub, nullptr, nullptr, nullptr, nullptr };
    Matrix4x4f matrix;
    matrix.SetIdentity();
    ChannelAssigns channels;
    VertexStreamSource stream = { nullptr, 32, 0 };
    DrawBuffersRange range = {};
    for (auto _ : state)
    {
        client.SetWorldMatrix(matrix);
        client.SetShadersMainThread(programs, nullptr, nullptr);
        client.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, channels);
    }
    // 100000 copies divided by 100000: the seconds for one sequence, averaged to smooth out the
    // clock's resolution.
    const double seconds = MemcpySeconds(kDrawSequenceBytes, 100000) / 100000.0;
    // Shutdown order: submit what is left of the draws, write and submit the quit, then wait for
    // the drain's signal. After that the thread no longer reads the queue, and the locals can go.
    client.SubmitCommands();
    client.GetCommandQueue()->WriteValueType<uint32_t>(kGfxCmd_Quit);
    client.SubmitCommands();
    worker.WaitForSignal();
    state.SetItemsProcessed(state.iterations() * 3);
    state.SetBytesProcessed(state.iterations() * kDrawSequenceBytes);
    // An inverted rate is elapsed time over the value. With 1000 iterations, 20 ns per memcpy and
    // 60 us elapsed, it is 60 / (1000 * 0.02) = 3.
    state.counters["memcpy_ratio"] =
        benchmark::Counter(seconds * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time, because the memcpy baseline is taken with steady_clock and time spent waiting for the
// other thread would not show as CPU time.
BENCHMARK(BM_GfxDeviceClient_DrawSequence)->UseRealTime();

void BM_GfxRing_Throughput(benchmark::State& state)
{
    const size_t payload = (size_t)state.range(0);
    const size_t total = 64u * 1024 * 1024;
    // Payloads of 64 bytes make 1048576 messages, payloads of 4 MiB make 16; both move the same 64
    // MiB.
    const size_t count = total / payload;
    std::vector<uint8_t> data(payload, 7), sink(payload);
    for (auto _ : state)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 8388608);
        // The lambda captures the stream and the buffers by reference, so the thread must be
        // joined before the iteration ends. Reader and writer choose their branch by the same
        // payload test and so stay in step.
        std::thread reader([&] {
            for (size_t i = 0; i < count; ++i)
            {
                if (payload <= 4096)
                {
                    std::memcpy(sink.data(), stream.GetReadDataPointer((uint32_t)payload), payload);
                    if ((i & 63) == 63)
                        stream.ReadReleaseData();
                }
                else
                    stream.ReadStreamingData(sink.data(), (uint32_t)payload, 4, 4096);
            }
            stream.ReadReleaseData();
        });
        for (size_t i = 0; i < count; ++i)
        {
            if (payload <= 4096)
            {
                std::memcpy(stream.GetWriteDataPointer((uint32_t)payload), data.data(), payload);
                // Submits once per 64 messages, which is 4096 bytes for the small payload, so the
                // cost of handing over is shared among them. The reader releases at the same
                // interval.
                if ((i & 63) == 63)
                    stream.WriteSubmitData();
            }
            else
                stream.WriteStreamingData(data.data(), (uint32_t)payload, 4, 4096);
        }
        // Hands over any messages left after the last full group of 64. It has to come before the
        // join, as the reader ends only when it has received them all.
        stream.WriteSubmitData();
        reader.join();
    }
    const double seconds = MemcpySeconds(payload, (int)count);
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["memcpy_ratio"] =
        benchmark::Counter(seconds * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GfxRing_Throughput)->Arg(64)->Arg(4 * 1024 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime();
}

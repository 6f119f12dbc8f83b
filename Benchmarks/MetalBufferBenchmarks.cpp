/*
 * Compares the cost of writing many small dynamic buffers through the device with that of plain
 * copies of the same size. Both sides copy from one constant source block and report the same byte
 * count, so their rates compare directly. The device side moves to a new frame number before each
 * round of writes and does its housekeeping with the timer paused.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Tests/MetalResourceTestDevice.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/MetalSupport.h"

// Dynamic Metal buffers written through BeginBufferWrite/EndBufferWrite: 1 000
// buffers of 4 KiB a frame for 100 frames (rotation, bookkeeping and flush on
// the stand-in), against memcpy of the same bytes into plain memory.
namespace
{
const int kMetalBenchBuffers = 1000;
const int kMetalBenchFrames = 100;
const size_t kMetalBenchBytes = 4096;
} // namespace

static void BM_MetalDynamicBufferWrites(benchmark::State& state)
{
    // Declared before the device, so it is destroyed after it.
    MetalStandInScope scope;
    MetalResourceTestDevice device;
    std::vector<GfxBuffer*> buffers;
    for (int i = 0; i < kMetalBenchBuffers; ++i)
    {
        buffers.push_back(device.CreateVertexBuffer());
        // Gives the buffer its size with a null data pointer; the contents come from the timed
        // writes.
        device.UpdateBuffer(buffers.back(), kGfxBufferModeDynamic, kGfxBufferLabelDefault, kMetalBenchBytes, nullptr, 0);
    }
    const std::vector<uint8_t> source(kMetalBenchBytes, 0x5a);
    for (auto _ : state)
    {
        for (int frame = 0; frame < kMetalBenchFrames; ++frame)
        {
            // Comes before the round of writes, so a buffer is written once per frame number.
            metal::NextFrameNumber();
            for (GfxBuffer* buffer : buffers)
            {
                void* write = device.BeginBufferWrite(buffer, 0, kMetalBenchBytes);
                std::memcpy(write, source.data(), kMetalBenchBytes);
                device.EndBufferWrite(buffer, kMetalBenchBytes);
            }
        }
        // The clearing loop skips copies that have no Metal buffer.
        state.PauseTiming();
        // The stand-in records every flushed range; forget them between runs.
        for (GfxBuffer* buffer : buffers)
            for (int copy = 0; copy < BufferMetal::kCopyCount; ++copy)
                if (MTLBuffer* metalBuffer = static_cast<BufferMetal*>(buffer)->GetDescriptor(copy).buffer)
                    metalBuffer->modifiedRanges.clear();
        state.ResumeTiming();
    }
    // One iteration is 100 * 1000 * 4096 = 409,600,000 bytes; the 64-bit iteration count comes
    // first, so the product is 64-bit from the start.
    state.SetBytesProcessed(state.iterations() * kMetalBenchFrames * kMetalBenchBuffers * (int64_t)kMetalBenchBytes);
    for (GfxBuffer* buffer : buffers)
        device.DeleteBuffer(buffer);
}
BENCHMARK(BM_MetalDynamicBufferWrites)->Unit(benchmark::kMillisecond);

static void BM_MetalDynamicBufferMemcpy(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> blocks(kMetalBenchBuffers, std::vector<uint8_t>(kMetalBenchBytes));
    const std::vector<uint8_t> source(kMetalBenchBytes, 0x5a);
    for (auto _ : state)
    {
        for (int frame = 0; frame < kMetalBenchFrames; ++frame)
            for (std::vector<uint8_t>& block : blocks)
            {
                std::memcpy(block.data(), source.data(), kMetalBenchBytes);
                // Keeps the compiler from dropping copies that the next frame overwrites with the
                // same bytes.
                benchmark::ClobberMemory();
            }
    }
    state.SetBytesProcessed(state.iterations() * kMetalBenchFrames * kMetalBenchBuffers * (int64_t)kMetalBenchBytes);
}
BENCHMARK(BM_MetalDynamicBufferMemcpy)->Unit(benchmark::kMillisecond);

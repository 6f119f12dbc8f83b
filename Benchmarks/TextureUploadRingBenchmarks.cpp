// The upload ring of the asynchronous texture upload: acquire and release
// pairs of texture-sized blocks against malloc and free of the same sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/GfxDevice/AsyncUpload/TextureUploadRingBuffer.h"

namespace
{
const uint32_t kSizes[] = { 4096, 65536, 1024 * 1024, 21848, 349528, 262144, 5460, 87380 };

void BM_TextureUploadRing_AcquireRelease(benchmark::State& state)
{
    TextureUploadRingBuffer ring(kMemGfxDevice, 8 * 1024 * 1024);
    size_t i = 0;
    for (auto _ : state)
    {
        const uint32_t size = kSizes[i++ % 8];
        uint8_t* block = ring.AcquireWritePtr(size);
        benchmark::DoNotOptimize(block);
        ring.Release(size);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureUploadRing_AcquireRelease);

void BM_TextureUploadRing_MallocFree(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        void* block = std::malloc(kSizes[i++ % 8]);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextureUploadRing_MallocFree);
}

/*
 * Times two ways of allocating and freeing one batch of small records. An iteration fills a vector
 * with pointers, then frees them in the order they were made, so no record stays live into the
 * next one. The vector is sized before the timed loop, which leaves its own allocation out of the
 * result.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Core/Allocator/FixedSizeAllocator.h"

// Texture records of the Metal device: 100 000 allocations and releases
// through the record pool, against new and delete of 16-byte records.
namespace
{
struct MetalBenchRecord
{
    // With 8-byte pointers this is 8 + 4 + 4 = 16 bytes, the block size the pool is given.
    void* texture;
    uint32_t unused, sampler;
};
const int kMetalBenchRecords = 100000;
} // namespace

static void BM_MetalTextureRecordPool(benchmark::State& state)
{
    FixedSizeAllocator<16u> pool(kMemGfxDevice);
    std::vector<void*> records(kMetalBenchRecords);
    for (auto _ : state)
    {
        for (void*& record : records)
            record = pool.alloc();
        benchmark::DoNotOptimize(records.data());
        for (void* record : records)
            pool.free(record);
    }
    state.SetItemsProcessed(state.iterations() * kMetalBenchRecords);
}
BENCHMARK(BM_MetalTextureRecordPool);

static void BM_MetalTextureRecordNewDelete(benchmark::State& state)
{
    std::vector<MetalBenchRecord*> records(kMetalBenchRecords);
    for (auto _ : state)
    {
        for (MetalBenchRecord*& record : records)
            record = new MetalBenchRecord();
        benchmark::DoNotOptimize(records.data());
        for (MetalBenchRecord* record : records)
            delete record;
    }
    state.SetItemsProcessed(state.iterations() * kMetalBenchRecords);
}
BENCHMARK(BM_MetalTextureRecordNewDelete);

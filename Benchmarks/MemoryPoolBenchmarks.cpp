// MemoryPool: allocation and release are a pointer swap, against malloc/free
// of the same block size.
#include <benchmark/benchmark.h>

#include "Runtime/Core/Allocator/MemoryPool.h"

#include <cstdlib>
#include <vector>

namespace
{
// Times rounds that take 256 blocks of one size and then give them all back in reverse order, once
// through a MemoryPool and once through malloc and free. Setup stays outside the timed loops, and
// both count 256 items per iteration, so their item rates compare directly.
const int kBlocks = 256;

void BM_MemoryPoolAllocateDeallocate(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    MemoryPool pool(false, "benchmark", blockSize, 32768, kMemPoolAlloc, 16);
    // At 64 bytes this requests 64 * 256 = 16384 bytes before timing starts, the payload of every
    // block that one round holds at once.
    pool.PreallocateMemory(blockSize * kBlocks);
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = pool.Allocate();
        for (int i = kBlocks - 1; i >= 0; --i)
            pool.Deallocate(blocks[i]);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_MallocFree(benchmark::State& state)
{
    const size_t blockSize = (size_t)state.range(0);
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = std::malloc(blockSize);
        for (int i = kBlocks - 1; i >= 0; --i)
            std::free(blocks[i]);
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
}
}

BENCHMARK(BM_MemoryPoolAllocateDeallocate)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(64)->Arg(256);

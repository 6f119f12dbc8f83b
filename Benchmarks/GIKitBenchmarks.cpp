#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"

// Reading a GI system core of about 1 MiB (64 × 64 clusters, a 512 × 512
// output) from a memory stream, against copying the same bytes into a block of
// the same size: the reader's checks cost over the bare copy.

namespace
{
const std::vector<uint8_t>& MebibyteCoreFile()
{
    static const std::vector<uint8_t> file = Enlighten::TestData::WriteRadSystemCoreFile(Enlighten::TestData::FlatGridSystem(64, 512));
    return file;
}

void BM_GIKitReadRadSystemCore(benchmark::State& state)
{
    const std::vector<uint8_t>& file = MebibyteCoreFile();
    Geo::MemoryGeoStream stream(file);
    for (auto _ : state)
    {
        stream.SetPosition(0);
        Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(&stream, 4);
        benchmark::DoNotOptimize(core);
        Enlighten::DeleteRadSystemCore(core);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_GIKitReadRadSystemCoreMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t>& file = MebibyteCoreFile();
    for (auto _ : state)
    {
        void* block = Geo::AlignedMalloc(file.size(), 16, "BenchmarkCopy");
        memcpy(block, file.data(), file.size());
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        Geo::AlignedFree(block, "BenchmarkCopy");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
} // namespace

BENCHMARK(BM_GIKitReadRadSystemCore);
BENCHMARK(BM_GIKitReadRadSystemCoreMemcpy);

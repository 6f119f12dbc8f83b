/*
 * Measures how many bytes per second five hash functions process, with zlib's crc32 among them as
 * a widely known reference. Each benchmark fills a buffer with the same repeatable bytes before
 * its loop, hashes the whole of it once per iteration and multiplies the iterations by the buffer
 * size.
 */
#include <benchmark/benchmark.h>

#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Core/Hash/SpookyV2.h"

#include <vector>
#include <zlib.h>

// Hash throughput in bytes per second on 4 KiB and 1 MiB buffers.

namespace
{
std::vector<unsigned char> MakeBuffer(size_t size)
{
    std::vector<unsigned char> buffer(size);
    // The product is formed before the shift, and the cast keeps bits 13 to 20. Index 1 gives
    // 2654435761 >> 13 = 324027, whose low byte is 187. Those bits are the same whether size_t has
    // 32 or 64 bits.
    for (size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    return buffer;
}

void BM_CRC32(benchmark::State& state)
{
    const std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRCDone(CRCFeed(CRCBegin(), buffer.data(), buffer.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ZlibCRC32(benchmark::State& state)
{
    const std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    // zlib takes the length as uInt, which holds both registered sizes with ease.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, buffer.data(), static_cast<uInt>(buffer.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MurmurHash64A(benchmark::State& state)
{
    const std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    // The length is passed as an int, so an argument added below has to stay under 2 GiB.
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(buffer.data(), static_cast<int>(buffer.size()), 0x1234));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_MurmurHash2A(benchmark::State& state)
{
    const std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2A(buffer.data(), static_cast<int>(buffer.size()), 0x1234));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_SpookyHash128(benchmark::State& state)
{
    const std::vector<unsigned char> buffer = MakeBuffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        // Hash128 reads these two as seeds and overwrites them with the hash. Setting them anew
        // keeps each iteration at the same work instead of chaining it to the last result.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(buffer.data(), buffer.size(), &h1, &h2);
        benchmark::DoNotOptimize(h1);
        benchmark::DoNotOptimize(h2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
}

// 4096 and 1048576 bytes: the fixed cost of starting and finishing a hash weighs more in the small
// buffer, while the large one shows the speed of the inner loop.
BENCHMARK(BM_CRC32)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibCRC32)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_MurmurHash64A)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_MurmurHash2A)->Arg(4 << 10)->Arg(1 << 20);
BENCHMARK(BM_SpookyHash128)->Arg(4 << 10)->Arg(1 << 20);

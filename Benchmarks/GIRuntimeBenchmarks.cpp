/*
 * Each reader or algorithm here runs beside a plain reference doing the equivalent work, so the
 * numbers are meant to be read in pairs. The file readers share one lazily built fixture that
 * mounts an in-memory file system and stores two generated files under the same hash with
 * different extensions. The hash comparison builds its own pair of sets for each run, and the
 * thread benchmarks set up a worker group or raw threads. Fixtures are built before the timed
 * loops start, so mounting, filling and sorting stay out of the results.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/SortedHashArray.h"

// The GI runtime's readers of 1 MiB data files from the memory file system
// against memcpy of the same bytes; the change-set comparison of 10,000
// hashes against std::set_difference; one worker-thread phase against
// creating and joining as many std::threads.

namespace
{
const char kBenchMount[] = "gibench:";
const char kBenchFolder[] = "gibench:/Scene/GI/Level";

// The two arguments become the low-index and high-index 64-bit words. BenchHash(1) yields {1,
// 0x77}, and the writer and both readers must use that same value to meet at one path.
Hash128 BenchHash(uint64_t a, uint64_t b = 0x77)
{
    Hash128 h;
    h.hashData.u64[0] = a;
    h.hashData.u64[1] = b;
    return h;
}

struct BenchFiles
{
    // The order matters: a file system must exist before the mount, and the contents must be
    // complete before Put hands them over.
    BenchFiles() : memory(kBenchMount)
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        // The file system is given the address of a member, so this object has to outlive the
        // reads made through the mount. The function-local static in Files() provides that.
        gFileSystem->MountHandler(&memory);
        // 65,535 probes: 4 + 16 × 65,535 bytes, just under 1 MiB.
        positions.resize(4 + 16 * 65535);
        // The file starts with a 4-byte count, followed by 16 bytes per probe: 4 + 1,048,560 =
        // 1,048,564 bytes, 12 short of 1 MiB.
        const uint32_t count = 65535;
        memcpy(positions.data(), &count, 4);
        // Starting at 4 keeps the count intact. The cast keeps the low byte, so i = 20 gives 260
        // and stores 4.
        for (size_t i = 4; i < positions.size(); ++i)
            positions[i] = (uint8_t)(i * 13);
        // A 512 × 512 chart mask: 8 + 1 MiB.
        mask.resize(8 + 4 * 512 * 512);
        const int32_t side = 512;
        // Width and height come first as two 32-bit integers, which puts the first texel at byte
        // 8.
        memcpy(mask.data(), &side, 4);
        memcpy(mask.data() + 4, &side, 4);
        // The value rises by one every 4,096 bytes and wraps at 256, so the last 8 bytes, from
        // offset 1,048,576 on, hold 0 again.
        for (size_t i = 8; i < mask.size(); ++i)
            mask[i] = (uint8_t)(i / 4096);
        Put("pos", positions);
        Put("ecm", mask);
    }
    void Put(const char* extension, std::vector<uint8_t>& bytes)
    {
        // This must be the path ReadHashedData looks up for the same folder and hash; the
        // extension alone separates the two files.
        const std::string path = std::string(kBenchFolder) + "/" + GetRelativeHashFilePath(BenchHash(1), extension);
        memory.CreateFileFromData(path.c_str(), bytes.data(), bytes.size(), false);
    }
    MemoryFileSystem memory;
    std::vector<uint8_t> positions;
    std::vector<uint8_t> mask;
};

// The benchmark library may call a benchmark function several times while it settles on an
// iteration count; the static keeps the files from being rebuilt each time.
BenchFiles& Files()
{
    static BenchFiles files;
    return files;
}

void BM_GIReadProbePositions(benchmark::State& state)
{
    const size_t bytes = Files().positions.size();
    for (auto _ : state)
    {
        ProbeSetPositions* positions = nullptr;
        if (!ReadHashedData(&positions, kBenchFolder, BenchHash(1), -1, false))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(positions);
        // Released inside the loop, so the time covers allocation, read and release, just as the
        // reference covers allocation, copy and free.
        ProbeSetPositions::Release(positions);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The reference of both readers: the same bytes copied into a kit block.
void CopyLikeAReader(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state)
    {
        void* block = Geo::AlignedMalloc(file.size(), 16, "BenchmarkCopy");
        memcpy(block, file.data(), file.size());
        benchmark::DoNotOptimize(block);
        // The pointer has escaped through DoNotOptimize, so this barrier makes the compiler treat
        // the copied bytes as read. Without the pair it could drop the memcpy.
        benchmark::ClobberMemory();
        Geo::AlignedFree(block, "BenchmarkCopy");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_GIReadProbePositionsMemcpy(benchmark::State& state)
{
    CopyLikeAReader(state, Files().positions);
}

void BM_GIReadChartMask(benchmark::State& state)
{
    const size_t bytes = Files().mask.size();
    for (auto _ : state)
    {
        ChartMask* mask = nullptr;
        if (!ReadHashedData(&mask, kBenchFolder, BenchHash(1), -1, false))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mask);
        mask->Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_GIReadChartMaskMemcpy(benchmark::State& state)
{
    CopyLikeAReader(state, Files().mask);
}

// Two sets of 10,000 hashes; with differ, the wanted set has one other entry.
struct HashSets
{
    explicit HashSets(bool differ) : present(kMemDefault), wanted(kMemDefault)
    {
        for (uint64_t i = 0; i < 10000; ++i)
        {
            // The product is taken in 64 bits and stays near 2.65e13 at i = 9999, so it doesn't
            // wrap and the hashes are distinct.
            const Hash128 h = BenchHash(i * 2654435761u + 17, i);
            present.push_back(h);
            // Replacing entry 5000 by {3, 3}, which no generated hash equals, leaves one hash to
            // add and one to remove.
            wanted.push_back(differ && i == 5000 ? BenchHash(3, 3) : h);
        }
        // std::set_difference requires ranges ordered by Hash128Less, so these copies rely on
        // HashArray being walked in that order.
        for (const Hash128& h : present)
            sortedPresent.push_back(h);
        for (const Hash128& h : wanted)
            sortedWanted.push_back(h);
    }
    HashArray present;
    HashArray wanted;
    std::vector<Hash128> sortedPresent;
    std::vector<Hash128> sortedWanted;
};

void BM_GICompareHashes(benchmark::State& state)
{
    HashSets sets(state.range(0) != 0);
    for (auto _ : state)
    {
        // Sorted and hashed once, as the runtime's sets are between changes:
        // equal sets leave at the combined hashes, others walk both sets.
        HashChanges changes(kMemTempAlloc);
        benchmark::DoNotOptimize(CompareHashes(sets.present, sets.wanted, changes));
    }
}

void BM_GICompareHashesSetDifference(benchmark::State& state)
{
    HashSets sets(state.range(0) != 0);
    for (auto _ : state)
    {
        std::vector<Hash128> adds, removes;
        // The first pass finds what is wanted but not present, the second the reverse. The sizes
        // sum to 0 for equal sets and to 2 when one entry differs.
        std::set_difference(sets.sortedWanted.begin(), sets.sortedWanted.end(), sets.sortedPresent.begin(), sets.sortedPresent.end(),
                            std::back_inserter(adds), Hash128Less());
        std::set_difference(sets.sortedPresent.begin(), sets.sortedPresent.end(), sets.sortedWanted.begin(), sets.sortedWanted.end(),
                            std::back_inserter(removes), Hash128Less());
        benchmark::DoNotOptimize(adds.size() + removes.size());
    }
}

bool BenchQuiet(LogType, const char*, va_list)
{
    return false;
}

void BM_GIThreadGroupPhase(benchmark::State& state)
{
    // Installed before the group is created and removed after its release, so that messages from
    // either end reach the quiet handler.
    SetLogEntryHandler(BenchQuiet);
    HLRTThreadGroup* group = HLRTThreadGroup::Create(8);
    group->Init();
    Enlighten::TaskProcessor tasks[8] = {};
    for (auto _ : state)
        group->Run(tasks, L"Empty");
    group->Release();
    SetLogEntryHandler(nullptr);
}

void BM_GIThreadGroupPhaseStdThreads(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::thread threads[8];
        // Threads are move-assigned into empty slots, and each must be joined before the array
        // goes: destroying a joinable std::thread terminates the process.
        for (std::thread& t : threads)
            t = std::thread([] { benchmark::ClobberMemory(); });
        for (std::thread& t : threads)
            t.join();
    }
}
} // namespace

BENCHMARK(BM_GIReadProbePositions);
BENCHMARK(BM_GIReadProbePositionsMemcpy);
BENCHMARK(BM_GIReadChartMask);
BENCHMARK(BM_GIReadChartMaskMemcpy);
BENCHMARK(BM_GICompareHashes)->Arg(0)->Arg(1);
BENCHMARK(BM_GICompareHashesSetDifference)->Arg(0)->Arg(1);
// The work happens on other threads, whose CPU time the calling thread's clock misses, so wall
// time is used.
BENCHMARK(BM_GIThreadGroupPhase)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GIThreadGroupPhaseStdThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();

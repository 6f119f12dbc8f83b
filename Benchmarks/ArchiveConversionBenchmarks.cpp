#include <benchmark/benchmark.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/FileIO/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileIO/Archive/ArchiveStorageCreator.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include <lz4.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Pairs that price the archive writer and the converter against the bare
// libraries on the same bytes (64 MiB of text-like data, 128 KiB chunks):
// - the creator storing LZ4 chunks into a file against LZ4 of each chunk plus fwrite;
// - the converter re-packing a bundle of one LZMA stream, fed in 16 KiB
//   pieces to its conversion thread, against one LZMA decode of the whole
//   stream followed by LZ4 of its chunks. The converter holds the ring buffer
//   (at most 8 blocks of 64 KiB behind a held-back feeder), the reader's
//   decoding window and one chunk; the baseline holds the whole stream.
// - the same conversion once more with the memory it holds counted: the peak
//   of every allocator's allocated bytes above what they held before it began
//   (counter "peak_bytes"), next to the size of the bundle and of its data;
//   fed at memory speed (argument 0) and at about 80 MB/s, a piece every
//   200 microseconds, as a fast download would bring it (argument 1).

using namespace archivetest;

namespace
{
const uint32_t kConversionChunkSize = 131072;
const size_t kConversionDataSize = 64u << 20;
const size_t kConversionFeedPiece = 16384;

std::string ConversionScratchPath(const char* name)
{
    return std::string("/tmp/orvel-bench-") + std::to_string(getpid()) + "-" + name;
}

struct ConversionData
{
    ConversionData()
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        ArchiveTestWriter writer;
        writer.AddFile("CAB-bench", CompressibleBytes(kConversionDataSize, 31));
        writer.SetBlocks({ { kCompressionLzma, 0, true } });
        stream = writer.Stream();
        compressed = CompressLzma(stream);
        lzmaBundle = writer.WriteOrvelFS();
    }
    std::string stream;
    std::string compressed;
    std::string lzmaBundle;
};

ConversionData& SharedConversionData()
{
    static ConversionData data;
    return data;
}

void BM_CreatorLz4Chunks(benchmark::State& state)
{
    const ConversionData& data = SharedConversionData();
    const std::string path = ConversionScratchPath("creator");
    for (auto _ : state)
    {
        ArchiveStorageCreator creator;
        uint32_t crc = 0;
        if (!creator.Initialize(path, false, false) || !creator.BeginBlock(kCompressionLz4, 1, kConversionChunkSize) ||
            !creator.AppendData("CAB-bench", 4, data.stream.data(), data.stream.size()) || !creator.Finalize(&crc))
            state.SkipWithError("the creator failed");
        benchmark::DoNotOptimize(crc);
    }
    unlink(path.c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * data.stream.size()));
}
BENCHMARK(BM_CreatorLz4Chunks)->Unit(benchmark::kMillisecond);

void BM_Lz4ChunksFwriteBaseline(benchmark::State& state)
{
    const ConversionData& data = SharedConversionData();
    const std::string path = ConversionScratchPath("fwrite");
    std::vector<char> output(LZ4_compressBound((int)kConversionChunkSize));
    for (auto _ : state)
    {
        FILE* file = fopen(path.c_str(), "wb");
        for (size_t at = 0; at < data.stream.size(); at += kConversionChunkSize)
        {
            const int size = (int)std::min<size_t>(kConversionChunkSize, data.stream.size() - at);
            const int written = LZ4_compress_default(data.stream.data() + at, output.data(), size, (int)output.size());
            fwrite(output.data(), 1, (size_t)written, file);
        }
        fclose(file);
    }
    unlink(path.c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * data.stream.size()));
}
BENCHMARK(BM_Lz4ChunksFwriteBaseline)->Unit(benchmark::kMillisecond);

class BenchTargetListener : public IArchiveStorageConverterListener
{
public:
    explicit BenchTargetListener(const std::string& target) : path(target) {}
    bool OnArchiveStorageBlocksInfoProcessed(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        return converter->InitializeTargetArchive(path, kCompressionLz4, kConversionChunkSize);
    }
    bool OnArchiveStorageDirectoryInfoProcessed(ArchiveStorageConverter*, ArchiveStorageReader*) override
    {
        return true;
    }
    std::string path;
};

void BM_ConverterRepackLzmaThreaded(benchmark::State& state)
{
    const ConversionData& data = SharedConversionData();
    const std::string path = ConversionScratchPath("converter");
    for (auto _ : state)
    {
        BenchTargetListener listener(path);
        ArchiveStorageConverter converter(&listener, true);
        for (size_t at = 0; at < data.lzmaBundle.size(); at += kConversionFeedPiece)
            converter.ProcessData(data.lzmaBundle.data() + at,
                                  std::min(kConversionFeedPiece, data.lzmaBundle.size() - at));
        uint32_t crc = 0;
        if (!converter.FinalizeTargetArchive(&crc))
            state.SkipWithError("the conversion failed");
        benchmark::DoNotOptimize(crc);
    }
    unlink(path.c_str());
    state.SetBytesProcessed((int64_t)(state.iterations() * data.stream.size()));
}
BENCHMARK(BM_ConverterRepackLzmaThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The largest total the engine's allocators hold while it runs, sampled on
/// a thread of its own without pause, above the total when it started. A
/// block held for less than one sampling round can be missed; the converter's
/// blocks (the ring buffer, the chunk, the decoding window) live for the
/// whole conversion or for a block of it, many rounds each.
class AllocatedMemoryPeakSampler
{
public:
    AllocatedMemoryPeakSampler()
        : m_Baseline(GetMemoryManager().GetTotalAllocatedMemory()), m_Peak(m_Baseline), m_Thread([this] { Sample(); })
    {
    }
    /// Stops sampling; the peak above the starting total, in bytes.
    size_t Stop()
    {
        m_Done.store(true);
        m_Thread.join();
        return m_Peak > m_Baseline ? m_Peak - m_Baseline : 0;
    }

private:
    void Sample()
    {
        while (!m_Done.load())
        {
            m_Peak = std::max(m_Peak, GetMemoryManager().GetTotalAllocatedMemory());
            std::this_thread::yield();
        }
    }

    const size_t m_Baseline;
    size_t m_Peak;
    std::atomic<bool> m_Done{false};
    std::thread m_Thread;
};

void BM_ConverterRepackLzmaThreadedPeakMemory(benchmark::State& state)
{
    const ConversionData& data = SharedConversionData();
    const std::string path = ConversionScratchPath("converter-memory");
    const bool paced = state.range(0) != 0;
    size_t peak = 0;
    for (auto _ : state)
    {
        AllocatedMemoryPeakSampler sampler;
        {
            BenchTargetListener listener(path);
            ArchiveStorageConverter converter(&listener, true);
            for (size_t at = 0; at < data.lzmaBundle.size(); at += kConversionFeedPiece)
            {
                converter.ProcessData(data.lzmaBundle.data() + at,
                                      std::min(kConversionFeedPiece, data.lzmaBundle.size() - at));
                if (paced)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            uint32_t crc = 0;
            if (!converter.FinalizeTargetArchive(&crc))
                state.SkipWithError("the conversion failed");
            benchmark::DoNotOptimize(crc);
        }
        peak = std::max(peak, sampler.Stop());
    }
    unlink(path.c_str());
    state.counters["peak_bytes"] = (double)peak;
    state.counters["bundle_bytes"] = (double)data.lzmaBundle.size();
    state.counters["data_bytes"] = (double)data.stream.size();
}
BENCHMARK(BM_ConverterRepackLzmaThreadedPeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void* ConversionBenchAlloc(void*, size_t size)
{
    return malloc(size);
}
void ConversionBenchFree(void*, void* address)
{
    free(address);
}

void BM_LzmaDecodeThenLz4Baseline(benchmark::State& state)
{
    const ConversionData& data = SharedConversionData();
    ISzAlloc alloc = { ConversionBenchAlloc, ConversionBenchFree };
    std::string decoded(data.stream.size(), '\0');
    std::vector<char> output(LZ4_compressBound((int)kConversionChunkSize));
    for (auto _ : state)
    {
        SizeT outSize = decoded.size();
        SizeT inSize = data.compressed.size() - LZMA_PROPS_SIZE;
        ELzmaStatus status;
        LzmaDecode((Byte*)&decoded[0], &outSize, (const Byte*)data.compressed.data() + LZMA_PROPS_SIZE, &inSize,
                   (const Byte*)data.compressed.data(), LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
        size_t total = 0;
        for (size_t at = 0; at < outSize; at += kConversionChunkSize)
        {
            const int size = (int)std::min<size_t>(kConversionChunkSize, outSize - at);
            total += (size_t)LZ4_compress_default(decoded.data() + at, output.data(), size, (int)output.size());
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * data.stream.size()));
}
BENCHMARK(BM_LzmaDecodeThenLz4Baseline)->Unit(benchmark::kMillisecond);
}

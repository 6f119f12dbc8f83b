/*
 * Times reads through ArchiveStorageReader beside baselines that decode or read the same data
 * directly. Archives are built by ArchiveTestWriter inside function-local statics, so the first
 * benchmark that asks for one pays for it before its timed loop, and later ones share it. The LZ4
 * and raw fixtures also keep one open reader for all their benchmarks, while the LZMA fixture
 * keeps only bytes, because its benchmark needs a new reader per iteration. Random positions come
 * from RandomOffset with fixed seeds, so a reader and its baseline visit the same offsets.
 * Throughput counts the bytes asked for.
 */
#include <benchmark/benchmark.h>

#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"

#include <lz4.h>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Reads through the archive reader against the bare codec or system call on
// the same bytes: the difference is the cost of the block lookup, the cache
// and its locking. LZ4 chunks are 128 KiB, as bundles use; the streamed LZMA
// block is decoded in windows of 128 KiB against one LzmaDecode call.

using namespace archivetest;

namespace
{
// Both the archive's blocks and the separately compressed chunks are cut at this size, so offset /
// kChunkSize picks the chunk that holds an offset.
const uint32_t kChunkSize = 131072;

struct Lz4Archive
{
    Lz4Archive()
    {
        // Any of the fixtures can be the first one built, for instance under a benchmark filter,
        // so each starts the file system only if none is running.
        if (gFileSystem == nullptr)
            FileSystem::Start();
        ArchiveTestWriter writer;
        writer.AddFile("data", CompressibleBytes(64u << 20, 21));
        writer.SetUniformBlocks(kCompressionLz4, kChunkSize);
        stream = writer.Stream();
        // substr clips the last piece to what is left, so a stream that is not a multiple of the
        // chunk size ends in a shorter chunk.
        for (size_t at = 0; at < stream.size(); at += kChunkSize)
            chunks.push_back(CompressLz4(stream.substr(at, kChunkSize)));
        reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->Initialize(MakeMemoryEntry(writer.WriteOrvelFS())) != 0)
            abort();
    }
    std::string stream;
    std::vector<std::string> chunks;
    ArchiveStorageReader* reader;
};

Lz4Archive& SharedLz4Archive()
{
    static Lz4Archive archive;
    return archive;
}

// Advances the caller's state by one linear congruential step, wrapping at 32 bits, and maps it to
// an offset below limit. The shift by 8 widens the value to 40 bits, so that it can exceed limits
// of many megabytes before the modulo. State 7 becomes 7 * 1664525 + 1013904223 = 1025555898,
// which is shifted to 262542309888 and then reduced. limit must not be zero; callers pass the data
// size minus the read size, so the whole range fits in the data.
uint64_t RandomOffset(uint32_t& state, uint64_t limit)
{
    state = state * 1664525u + 1013904223u;
    return ((uint64_t)state << 8) % limit;
}

void BM_ArchiveLz4SequentialRead(benchmark::State& state)
{
    Lz4Archive& archive = SharedLz4Archive();
    const uint64_t size = (uint64_t)state.range(0);
    std::string buffer(size, '\0');
    uint64_t offset = 0;
    for (auto _ : state)
    {
        // Starts over before a read would cross the end. At 4096 bytes 32 consecutive reads fall
        // in one chunk, at 65536 bytes two, so most reads can reuse a block that is already
        // decoded.
        if (offset + size > archive.stream.size())
            offset = 0;
        uint64_t actual = 0;
        archive.reader->Read(offset, size, &buffer[0], &actual);
        offset += size;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
}
BENCHMARK(BM_ArchiveLz4SequentialRead)->Arg(4096)->Arg(65536);

void BM_ArchiveLz4RandomRead(benchmark::State& state)
{
    Lz4Archive& archive = SharedLz4Archive();
    const uint64_t size = (uint64_t)state.range(0);
    std::string buffer(size, '\0');
    // A seed per thread gives the threads different offset sequences over the one shared reader.
    // Thread 0 starts from 7, the seed of the baseline below.
    uint32_t seed = 7 + (uint32_t)state.thread_index();
    for (auto _ : state)
    {
        uint64_t actual = 0;
        archive.reader->Read(RandomOffset(seed, archive.stream.size() - size), size, &buffer[0], &actual);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
}
BENCHMARK(BM_ArchiveLz4RandomRead)->Arg(4096)->Arg(65536)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();

// Baseline: decode the chunk that holds the range every time, then copy.
void BM_Lz4DecompressChunkBaseline(benchmark::State& state)
{
    Lz4Archive& archive = SharedLz4Archive();
    const uint64_t size = (uint64_t)state.range(0);
    std::string chunk(kChunkSize, '\0');
    std::string buffer(size, '\0');
    uint32_t seed = 7;
    for (auto _ : state)
    {
        const uint64_t offset = RandomOffset(seed, archive.stream.size() - size);
        // Offset 200000 lies in chunk 1 at position 68928. With a size of 65536 only 62144 bytes
        // remain in that chunk; replace takes out that many characters and puts in as many, so the
        // buffer keeps its length.
        const std::string& stored = archive.chunks[offset / kChunkSize];
        LZ4_decompress_safe(stored.data(), &chunk[0], (int)stored.size(), (int)chunk.size());
        const uint64_t inChunk = offset % kChunkSize;
        buffer.replace(0, std::min<uint64_t>(size, kChunkSize - inChunk), chunk, inChunk, size);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
}
BENCHMARK(BM_Lz4DecompressChunkBaseline)->Arg(4096)->Arg(65536);

struct LzmaArchive
{
    LzmaArchive()
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        ArchiveTestWriter writer;
        writer.AddFile("data", CompressibleBytes(4u << 20, 22));
        writer.SetUniformBlocks(kCompressionLzma, 0, true);
        stream = writer.Stream();
        // The same stream compressed on its own for the baseline; it begins with the
        // LZMA_PROPS_SIZE bytes of properties that the decoder needs before the data.
        compressed = CompressLzma(stream);
        bytes = writer.WriteOrvelFS();
    }
    std::string stream;
    std::string compressed;
    std::string bytes;
};

LzmaArchive& SharedLzmaArchive()
{
    static LzmaArchive archive;
    return archive;
}

// Creating, initializing and releasing the reader are part of the measured time. The reads go
// forward in steps of 64 KiB, two to each decoding window, so the block never has to be decoded
// again from an earlier point.
void BM_ArchiveLzmaStreamWholeRead(benchmark::State& state)
{
    LzmaArchive& archive = SharedLzmaArchive();
    std::string buffer(archive.stream.size(), '\0');
    for (auto _ : state)
    {
        // A fresh reader each time: the block is decoded from its start.
        ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        reader->Initialize(MakeMemoryEntry(archive.bytes));
        uint64_t actual = 0;
        for (uint64_t at = 0; at < buffer.size(); at += 65536)
            reader->Read(at, 65536, &buffer[at], &actual);
        reader->Release();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * archive.stream.size()));
}
BENCHMARK(BM_ArchiveLzmaStreamWholeRead)->Unit(benchmark::kMillisecond);

// LzmaDecode gets its working memory through these callbacks; the first parameter is the allocator
// object, which malloc and free have no use for.
void* BenchAlloc(void*, size_t size)
{
    return malloc(size);
}
void BenchFree(void*, void* address)
{
    free(address);
}

void BM_LzmaDecodeOneShotBaseline(benchmark::State& state)
{
    LzmaArchive& archive = SharedLzmaArchive();
    ISzAlloc alloc = { BenchAlloc, BenchFree };
    std::string buffer(archive.stream.size(), '\0');
    for (auto _ : state)
    {
        // Both sizes are set anew in each iteration, because LzmaDecode overwrites them with the
        // bytes it produced and consumed. It decodes straight into the output buffer, which serves
        // as its dictionary too.
        SizeT outSize = buffer.size();
        SizeT inSize = archive.compressed.size() - LZMA_PROPS_SIZE;
        ELzmaStatus status;
        LzmaDecode((Byte*)&buffer[0], &outSize, (const Byte*)archive.compressed.data() + LZMA_PROPS_SIZE, &inSize,
                   (const Byte*)archive.compressed.data(), LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &alloc);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * archive.stream.size()));
}
BENCHMARK(BM_LzmaDecodeOneShotBaseline)->Unit(benchmark::kMillisecond);

struct RawArchiveFile
{
    RawArchiveFile()
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        char pattern[] = "/tmp/orvel-bench-archive-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0)
            abort();
        // mkstemp is used only to reserve a unique name; the archive is written to that path
        // later.
        close(fd);
        path = pattern;
        ArchiveTestWriter writer;
        writer.AddFile("data", IncompressibleBytes(16u << 20, 23));
        size = writer.Stream().size();
        const std::string bytes = writer.WriteOrvelFS();
        // The blocks are stored uncompressed at the end of the file, so the bytes in front of them
        // are the file size minus the stream size: a 1000-byte stream in a 1100-byte file would
        // start at 100.
        dataOffset = bytes.size() - size;
        WriteArchiveFile(path, bytes);
        reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
        if (reader->Initialize(path.c_str()) != 0)
            abort();
        // A descriptor of its own lets the pread baseline bypass the reader entirely.
        descriptor = open(path.c_str(), O_RDONLY);
    }
    ~RawArchiveFile()
    {
        reader->Release();
        close(descriptor);
        unlink(path.c_str());
    }
    std::string path;
    uint64_t size;
    uint64_t dataOffset;
    ArchiveStorageReader* reader;
    int descriptor;
};

RawArchiveFile& SharedRawArchive()
{
    static RawArchiveFile archive;
    return archive;
}

void BM_ArchiveRawBlockRead(benchmark::State& state)
{
    RawArchiveFile& archive = SharedRawArchive();
    const uint64_t size = (uint64_t)state.range(0);
    std::string buffer(size, '\0');
    uint32_t seed = 9;
    for (auto _ : state)
    {
        uint64_t actual = 0;
        archive.reader->Read(RandomOffset(seed, archive.size - size), size, &buffer[0], &actual);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
}
BENCHMARK(BM_ArchiveRawBlockRead)->Arg(4096)->Arg(65536);

// Seed and limit match the benchmark above, so both read the same ranges; dataOffset turns a
// stream offset into a file offset.
void BM_PreadBaseline(benchmark::State& state)
{
    RawArchiveFile& archive = SharedRawArchive();
    const uint64_t size = (uint64_t)state.range(0);
    std::string buffer(size, '\0');
    uint32_t seed = 9;
    for (auto _ : state)
    {
        const uint64_t offset = RandomOffset(seed, archive.size - size);
        ssize_t got = pread(archive.descriptor, &buffer[0], size, (off_t)(archive.dataOffset + offset));
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * size));
}
BENCHMARK(BM_PreadBaseline)->Arg(4096)->Arg(65536);
}

// The streamed transfer's read paths and the file block cache against the
// plain copies and reads they stand in for.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Serialize/CacheWrap/CachedReader.h"
#include "Runtime/Serialize/CacheWrap/FileCacherRead.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"

namespace
{
struct FloatArray
{
    dynamic_array<float> values;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

/// 64 bytes transferred field by field.
struct Record64
{
    // The members fill the record with no padding: ten floats take bytes 0 to 39, `layer` and
    // `flags` end at 48, which is the 8-byte alignment `id` needs, and `tag` and `pad` end at 64.
    // Reordering them could open gaps, and then the field-by-field bytes would no longer match the
    // block that the memcpy benchmarks copy.
    float position[3];
    float rotation[4];
    float scale[3];
    int layer;
    int flags;
    int64_t id;
    int tag;
    int pad;

    static const char* GetTypeString() { return "Record64"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One record costs 15 transfer calls: 3 + 4 + 3 floats and the five single fields below.
        for (float& value : position)
            transfer.Transfer(value, "p");
        for (float& value : rotation)
            transfer.Transfer(value, "r");
        for (float& value : scale)
            transfer.Transfer(value, "s");
        transfer.Transfer(layer, "layer");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(id, "id");
        transfer.Transfer(tag, "tag");
        transfer.Transfer(pad, "pad");
    }
};
// The benchmarks size their input with `sizeof(Record64)` but count and copy with a literal 64, so
// the two must stay equal.
static_assert(sizeof(Record64) == 64, "a 64-byte record");
}

/// Declared a record (its fields are still read one by one, not as one block).
template<>
struct SerializeTraits<Record64> : SerializeTraitsForRecord<Record64, sizeof(Record64)>
{
};

namespace
{

// Comes after the `SerializeTraits` specialization, which has to be declared before anything
// instantiates the traits for `Record64`.
struct RecordArray
{
    std::vector<Record64> records;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(records, "records");
    }
};

// Builds the input of the array reads: a 4-byte element count followed by the elements, with every
// element byte set to 1. For 1024 floats that is 4 + 4096 = 4100 bytes.
dynamic_array<uint8_t> CountedBytes(int32_t count, size_t elementSize)
{
    dynamic_array<uint8_t> bytes;
    bytes.resize_initialized(4 + (size_t)count * elementSize, 1);
    // Overwrites the first four filler bytes with the count in the machine's own byte order.
    memcpy(bytes.data(), &count, 4);
    return bytes;
}

// Calls the value's `Transfer` directly, so no type tree or root name is involved. Reader and
// transfer are made per call, and their set-up is therefore part of each timed read; it weighs
// most at the small sizes.
template<class T>
void ReadAll(dynamic_array<uint8_t>& bytes, T& value)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    value.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// 1,048,576 elements: 4 MiB of floats, or 64 MiB of records.
const int kElements = 1 << 20;

void BM_StreamedRead_FloatArray(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kElements, sizeof(float));
    FloatArray value;
    for (auto _ : state)
    {
        // Frees the array so that each iteration pays for allocating the destination again. The
        // memcpy counterpart does the same, which keeps the two comparable.
        value.values.clear_dealloc();
        ReadAll(bytes, value);
        benchmark::DoNotOptimize(value.values.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kElements * 4);
}
BENCHMARK(BM_StreamedRead_FloatArray)->Unit(benchmark::kMillisecond);

void BM_Memcpy_FloatArray(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kElements, sizeof(float));
    dynamic_array<float> values;
    for (auto _ : state)
    {
        values.clear_dealloc();
        values.resize_uninitialized(kElements);
        // Skips the 4-byte count, so only the elements are copied.
        memcpy(values.data(), bytes.data() + 4, (size_t)kElements * 4);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kElements * 4);
}
BENCHMARK(BM_Memcpy_FloatArray)->Unit(benchmark::kMillisecond);

void BM_StreamedRead_Record64FieldByField(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kElements, sizeof(Record64));
    RecordArray value;
    // Sized before the loop, unlike the float array above: the records' storage is already there
    // when the first timed read starts, as it is in the memcpy counterpart.
    value.records.resize(kElements);
    for (auto _ : state)
    {
        ReadAll(bytes, value);
        benchmark::DoNotOptimize(value.records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kElements * 64);
}
BENCHMARK(BM_StreamedRead_Record64FieldByField)->Unit(benchmark::kMillisecond);

void BM_Memcpy_Record64(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kElements, sizeof(Record64));
    std::vector<Record64> records(kElements);
    for (auto _ : state)
    {
        memcpy(records.data(), bytes.data() + 4, (size_t)kElements * 64);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kElements * 64);
}
BENCHMARK(BM_Memcpy_Record64)->Unit(benchmark::kMillisecond);

// The same reads at sizes that stay in the cache, where the fixed cost per read
// call and per field shows instead of memory bandwidth: a 4 KiB float array read
// into a destination that already has its size, and 16 KiB of 64-byte records.
const int kSmallElements = 1024;
const int kCachedRecords = 256;

void BM_StreamedRead_FloatArray4KPresized(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kSmallElements, sizeof(float));
    FloatArray value;
    // The size equals the count stored in `bytes`, so the destination already has the length that
    // the read asks for.
    value.values.resize_uninitialized(kSmallElements);
    for (auto _ : state)
    {
        ReadAll(bytes, value);
        benchmark::DoNotOptimize(value.values.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSmallElements * 4);
}
BENCHMARK(BM_StreamedRead_FloatArray4KPresized);

void BM_Memcpy_FloatArray4K(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kSmallElements, sizeof(float));
    dynamic_array<float> values;
    values.resize_uninitialized(kSmallElements);
    for (auto _ : state)
    {
        memcpy(values.data(), bytes.data() + 4, (size_t)kSmallElements * 4);
        benchmark::DoNotOptimize(values.data());
        // Makes the compiler assume that the copied memory is read elsewhere. Every iteration
        // copies the same bytes to the same place, so without a barrier the copies could be merged
        // or dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kSmallElements * 4);
}
BENCHMARK(BM_Memcpy_FloatArray4K);

void BM_StreamedRead_Record64FieldByFieldInCache(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kCachedRecords, sizeof(Record64));
    RecordArray value;
    value.records.resize(kCachedRecords);
    for (auto _ : state)
    {
        ReadAll(bytes, value);
        benchmark::DoNotOptimize(value.records.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kCachedRecords * 64);
}
BENCHMARK(BM_StreamedRead_Record64FieldByFieldInCache);

void BM_Memcpy_Record64InCache(benchmark::State& state)
{
    dynamic_array<uint8_t> bytes = CountedBytes(kCachedRecords, sizeof(Record64));
    std::vector<Record64> records(kCachedRecords);
    for (auto _ : state)
    {
        memcpy(records.data(), bytes.data() + 4, (size_t)kCachedRecords * 64);
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * kCachedRecords * 64);
}
BENCHMARK(BM_Memcpy_Record64InCache);

// 67,108,864 bytes, which is 9362 whole blocks of 7168 bytes and a last one of 2048, so a
// sequential read also meets a partly filled block.
const size_t kFileSize = 64u << 20;
// A multiple of 64 (112 pieces), so no 64-byte read in the cached benchmark straddles two blocks.
// The plain loop uses the same size for its `read` calls.
const size_t kBlockSize = 7168;

/// A 64 MB file in the temporary folder, made once.
const std::string& LargeFile()
{
    // An empty path means that the file has not been made yet. Later calls, including the one at
    // exit, return the stored path without writing again.
    static std::string path;
    if (path.empty())
    {
        // The file's size comes through the file system.
        if (gFileSystem == nullptr)
            FileSystem::Start();
        // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps benchmark
        // runs that overlap from sharing a file.
        const char* folder = getenv("TMPDIR");
        path = std::string(folder != nullptr && *folder ? folder : "/tmp") + "/orvel-bench-" + std::to_string(getpid());
        std::vector<uint8_t> chunk(1 << 20, 0x5A);
        FILE* file = fopen(path.c_str(), "wb");
        // 64 writes of a 1 MiB chunk reach `kFileSize` exactly; the size must stay a multiple of
        // the chunk, or the file would come out longer.
        for (size_t written = 0; file != nullptr && written < kFileSize; written += chunk.size())
            fwrite(chunk.data(), 1, chunk.size(), file);
        if (file != nullptr)
            fclose(file);
        // Registered after `path` was constructed, so the handler runs before the string is
        // destroyed and can still ask for it.
        atexit([] { unlink(LargeFile().c_str()); });
    }
    return path;
}

void BM_FileCacherRead_Sequential(benchmark::State& state)
{
    const std::string& path = LargeFile();
    std::vector<uint8_t> buffer(kBlockSize);
    for (auto _ : state)
    {
        // Cacher and reader are made again for each pass, so opening and closing them is timed, as
        // `open` and `close` are in the plain loop.
        FileCacherRead source(path, kBlockSize);
        CachedReader reader;
        reader.InitRead(source, 0, kFileSize);
        // Pieces of a typical field size, so that the block cache does the work.
        uint64_t sum = 0;
        // 1,048,576 reads per pass, of which one in 112 starts a new block.
        for (size_t position = 0; position < kFileSize; position += 64)
        {
            reader.Read(buffer.data(), 64);
            // Using a byte of every piece gives the reads a visible result, which is handed to
            // `DoNotOptimize` after the pass.
            sum += buffer[0];
        }
        reader.End();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_FileCacherRead_Sequential)->Unit(benchmark::kMillisecond);

void BM_PlainReadLoop_Sequential(benchmark::State& state)
{
    const std::string& path = LargeFile();
    std::vector<uint8_t> buffer(kBlockSize);
    for (auto _ : state)
    {
        const int file = open(path.c_str(), O_RDONLY);
        uint64_t sum = 0;
        ssize_t got;
        // `read` gives 0 at the end of the file and -1 on an error, and both end the loop. A short
        // read is fine too, since only the first byte of the buffer is used.
        while ((got = read(file, buffer.data(), kBlockSize)) > 0)
            sum += buffer[0];
        close(file);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileSize);
}
BENCHMARK(BM_PlainReadLoop_Sequential)->Unit(benchmark::kMillisecond);
}

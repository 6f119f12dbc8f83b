/*
 * Times four file-layer operations: resolving a path to its handler, flattening a path, copying
 * between file systems and growing an in-memory file. All but the flattening are paired with a
 * standard-library counterpart doing work of the same size, so their figures can be compared
 * directly. The benchmarks that go through gFileSystem share that one global instance, started on
 * first use and left running, so each unmounts what it mounted before returning. Setup stays
 * outside the timed loops unless creating and freeing an object is part of the cost.
 */
#include <benchmark/benchmark.h>

#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/FileIO/Memory/MultiBlocksMemoryFileData.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Entries are fixed-size values and the handler lookup walks a short list, so
// building one allocates nothing; the baseline builds the same path in a
// std::string. The cross-handler copy streams through one 64 KiB buffer;
// the baseline is the system's file copy. Multi-block memory files grow
// without moving written bytes; the baseline appends to a std::vector.

namespace
{
const char kDataPath[] = "/data/Contents/Resources/Data/level0/sharedassets0.assets.resS";

void EnsureFileSystem()
{
    if (gFileSystem == nullptr)
        FileSystem::Start();
}

std::string ScratchFolder()
{
    char pattern[] = "/tmp/orvel-bench-XXXXXX";
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable local
    // array rather than a string literal.
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "/tmp";
}

void BM_EntryAndHandlerLookup(benchmark::State& state)
{
    EnsureFileSystem();
    // Handlers that refuse the path: every lookup walks the whole list.
    std::vector<std::unique_ptr<MemoryFileSystem> > handlers;
    for (int i = 0; i < state.range(0); ++i)
    {
        // Prefixes run h0:/, h1:/ and so on; the data path starts with a slash, so none of them
        // can match it.
        handlers.emplace_back(new MemoryFileSystem(("h" + std::to_string(i) + ":/").c_str()));
        gFileSystem->MountHandler(handlers.back().get());
    }
    for (auto _ : state)
    {
        FileSystemEntry entry(kDataPath);
        benchmark::DoNotOptimize(entry.handler);
    }
    // The file system was given raw pointers, so the handlers are unmounted while the vector still
    // owns them.
    for (auto& handler : handlers)
        gFileSystem->UnmountHandler(handler.get());
}
BENCHMARK(BM_EntryAndHandlerLookup)->Arg(1)->Arg(8)->Arg(32);

void BM_PathInStdString(benchmark::State& state)
{
    const std::string folder = "/data/Contents/Resources/Data";
    for (auto _ : state)
    {
        // Both parts together make the 62 characters of kDataPath, too long for the string's
        // inline buffer, so each pass pays for a heap allocation.
        std::string path = folder + "/level0/sharedassets0.assets.resS";
        benchmark::DoNotOptimize(path.data());
    }
}
BENCHMARK(BM_PathInStdString);

// Flattening grows linearly with the path: "./" repeated, with a name at each end.
void BM_FlattenRelativePath(benchmark::State& state)
{
    std::string path = "/first/";
    for (int64_t i = 0; i < state.range(0); ++i)
        path += "./";
    path += "last";
    for (auto _ : state)
        benchmark::DoNotOptimize(FlattenRelativePathAndRemoveMountpoint(path, false));
    // The path is 2N + 11 bytes long, for example 2059 bytes for N = 1024, so time linear in N is
    // also linear in bytes.
    state.SetBytesProcessed(state.iterations() * (int64_t)path.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FlattenRelativePath)->Range(1 << 10, 1 << 17)->Complexity(benchmark::oN);

// A whole multiple of the 1 MiB chunk, so both sources are filled by exactly 64 writes and the
// byte rate needs no rounding.
const size_t kCopySize = 64 * 1024 * 1024;

void BM_CopyToAcrossHandlers(benchmark::State& state)
{
    EnsureFileSystem();
    // Mounted before any mem:/ path is used; the returned pointer serves for the cleanup and is
    // not used after the unmount.
    MemoryFileSystem* memory = gFileSystem->MountMemoryFileSystem();
    {
        FileAccessor file;
        file.Open("mem:/bench/source", kWritePermission, 0);
        std::vector<char> chunk(1024 * 1024, 'x');
        uint64_t written = 0;
        for (size_t done = 0; done < kCopySize; done += chunk.size())
            file.Write(chunk.size(), chunk.data(), &written);
    }
    const std::string folder = ScratchFolder();
    const std::string destination = folder + "/copy";
    FileSystemEntry source("mem:/bench/source");
    for (auto _ : state)
    {
        FileSystemEntry target(destination.c_str());
        if (!source.CopyTo(target, kCopyMoveNone))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * kCopySize));
    FileSystemEntry sourceFolder("mem:/bench");
    memory->Delete(sourceFolder, true);
    gFileSystem->UnmountMemoryFileSystem();
    std::filesystem::remove_all(folder);
}
// Wall time is reported because a copy can wait on the disk, which CPU time would leave out.
BENCHMARK(BM_CopyToAcrossHandlers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdFilesystemCopyFile(benchmark::State& state)
{
    const std::string folder = ScratchFolder();
    const std::string source = folder + "/source";
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<char> chunk(1024 * 1024, 'x');
        for (size_t done = 0; done < kCopySize; done += chunk.size())
            out.write(chunk.data(), (std::streamsize)chunk.size());
    }
    // Without overwrite_existing the second iteration would throw, since the first has already
    // created the destination.
    for (auto _ : state)
        std::filesystem::copy_file(source, folder + "/copy", std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed((int64_t)(state.iterations() * kCopySize));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StdFilesystemCopyFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each chunk size divides this evenly: 65536 writes of 256 bytes, 4096 of 4096 or 256 of 65536, so
// no pass writes beyond the total.
const size_t kStreamSize = 16 * 1024 * 1024;

void BM_MultiBlocksWrite(benchmark::State& state)
{
    const std::vector<char> chunk((size_t)state.range(0), 'w');
    for (auto _ : state)
    {
        // A new object per iteration makes every pass grow from empty; Release then ends its use
        // inside the timed loop.
        MultiBlocksMemoryFileData* data = ORVEL_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, 8192);
        for (uint64_t position = 0; position < kStreamSize; position += chunk.size())
            data->Write(position, chunk.size(), chunk.data());
        benchmark::DoNotOptimize(data->Size());
        data->Release();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * kStreamSize));
}
BENCHMARK(BM_MultiBlocksWrite)->Arg(256)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_StdVectorAppend(benchmark::State& state)
{
    const std::vector<char> chunk((size_t)state.range(0), 'w');
    for (auto _ : state)
    {
        // Declared inside the loop and without a reserve, so reallocation, the copying of earlier
        // bytes and the final free are all timed.
        std::vector<char> data;
        for (size_t size = 0; size < kStreamSize; size += chunk.size())
            data.insert(data.end(), chunk.begin(), chunk.end());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * kStreamSize));
}
BENCHMARK(BM_StdVectorAppend)->Arg(256)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
}

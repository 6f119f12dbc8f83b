/*
 * Compares reads queued on AsyncReadManagerThreaded with pread calls over the same temporary
 * files, once for throughput with large requests and once for the round trip of a small one. The
 * files are created by the first benchmark that calls Files() and removed when the program exits.
 * A command and its buffer belong to the manager from Request until WaitDone returns, so each
 * benchmark waits before it reuses or destroys them.
 */
#include <benchmark/benchmark.h>

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// The read thread serves 1 MiB requests round-robin over three files, a few in
// flight at once; the baseline reads the same ranges with a pread loop on the
// calling thread. The 4 KiB pair measures what one request costs on top of the
// read: the queue append, two semaphore signals and the thread switch. All
// are timed in wall-clock time, since the reads run on another thread.

namespace
{
const size_t kFileSize = 8u << 20;
const size_t kLargeRequest = 1u << 20;
const size_t kSmallRequest = 4096;
const int kFiles = 3;

class BenchmarkFiles
{
public:
    BenchmarkFiles()
    {
        if (gFileSystem == nullptr)
            FileSystem::Start();
        char pattern[] = "/tmp/orvel-asyncbench-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Folder = made != nullptr ? made : "/tmp";
        std::vector<char> bytes(kFileSize);
        // Real bytes are written so that the files have no holes; the pattern repeats every 256
        // bytes.
        for (size_t i = 0; i < kFileSize; ++i)
            bytes[i] = (char)(i * 13);
        for (int file = 0; file < kFiles; ++file)
        {
            paths.push_back(m_Folder + "/data" + std::to_string(file));
            if (FILE* out = fopen(paths.back().c_str(), "wb"))
            {
                fwrite(bytes.data(), 1, bytes.size(), out);
                fclose(out);
            }
        }
    }
    ~BenchmarkFiles()
    {
        // The files go first, because rmdir removes only an empty directory.
        for (const std::string& path : paths)
            unlink(path.c_str());
        rmdir(m_Folder.c_str());
    }

    std::vector<std::string> paths;

private:
    std::string m_Folder;
};

BenchmarkFiles& Files()
{
    static BenchmarkFiles files;
    return files;
}

void BM_AsyncReadRoundRobin1MiB(benchmark::State& state)
{
    BenchmarkFiles& files = Files();
    // Declared before the buffers and commands, so it is destroyed after them.
    AsyncReadManagerThreaded manager;
    const int kInFlight = 3;
    std::vector<char> buffers[kInFlight];
    AsyncReadCommand commands[kInFlight];
    for (int i = 0; i < kInFlight; ++i)
        buffers[i].resize(kLargeRequest);
    size_t request = 0;
    for (auto _ : state)
    {
        AsyncReadCommand& command = commands[request % kInFlight];
        // Waits for the oldest request, which used this slot three iterations ago. The first three
        // iterations wait on commands that were never requested, so a new AsyncReadCommand has to
        // count as done.
        manager.WaitDone(&command);
        command.fileName = files.paths[request % kFiles];
        command.buffer = buffers[request % kInFlight].data();
        command.size = kLargeRequest;
        // The offset moves on once all three files have been read at it: requests 0 to 2 read at
        // 0, requests 3 to 5 at 1 MiB, and request 24 is back at 0.
        command.offset = ((request / kFiles) * kLargeRequest) % kFileSize;
        manager.Request(&command);
        ++request;
    }
    // Up to three requests can still be writing into the local buffers when the loop ends.
    for (AsyncReadCommand& command : commands)
        manager.WaitDone(&command);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kLargeRequest);
}
BENCHMARK(BM_AsyncReadRoundRobin1MiB)->UseRealTime();

void BM_PreadRoundRobin1MiB(benchmark::State& state)
{
    BenchmarkFiles& files = Files();
    int handles[kFiles];
    // Opened ahead of the loop, so the baseline's time holds only the reads.
    for (int file = 0; file < kFiles; ++file)
        handles[file] = open(files.paths[file].c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kLargeRequest);
    size_t request = 0;
    for (auto _ : state)
    {
        const off_t offset = (off_t)(((request / kFiles) * kLargeRequest) % kFileSize);
        benchmark::DoNotOptimize(pread(handles[request % kFiles], buffer.data(), kLargeRequest, offset));
        ++request;
    }
    for (int handle : handles)
        close(handle);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kLargeRequest);
}
BENCHMARK(BM_PreadRoundRobin1MiB)->UseRealTime();

// Keeps a single request in flight, so the time per iteration is the latency of one full round
// trip. File name, buffer and size stay the same; only the offset changes.
void BM_AsyncReadRoundTrip4KiB(benchmark::State& state)
{
    BenchmarkFiles& files = Files();
    AsyncReadManagerThreaded manager;
    std::vector<char> buffer(kSmallRequest);
    AsyncReadCommand command;
    command.fileName = files.paths[0];
    command.buffer = buffer.data();
    command.size = kSmallRequest;
    size_t request = 0;
    for (auto _ : state)
    {
        // Moves through the file in 4 KiB steps and wraps to 0 after 2048 requests.
        command.offset = (request++ * kSmallRequest) % kFileSize;
        manager.Request(&command);
        manager.WaitDone(&command);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_AsyncReadRoundTrip4KiB)->UseRealTime();

// Visits the same offsets of the same file as the round trip above, without a queue or a second
// thread.
void BM_Pread4KiB(benchmark::State& state)
{
    BenchmarkFiles& files = Files();
    const int handle = open(files.paths[0].c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(kSmallRequest);
    size_t request = 0;
    for (auto _ : state)
    {
        const off_t offset = (off_t)((request++ * kSmallRequest) % kFileSize);
        benchmark::DoNotOptimize(pread(handle, buffer.data(), kSmallRequest, offset));
    }
    close(handle);
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_Pread4KiB)->UseRealTime();
}

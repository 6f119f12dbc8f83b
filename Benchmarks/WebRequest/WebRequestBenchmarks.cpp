// Web request costs against their baselines: GETs through OrvelWebRequest
// and through WWW against a bare libcurl easy handle, a 4 MiB bundle
// downloaded through DownloadHandlerAssetBundle into the bundle cache against
// the same GET through bare libcurl storing the bytes in a cache entry's files
// by hand (and, for information, discarding them), the script handler's ring against
// memcpy, and the WWW buffer growth against a single malloc. The HTTP
// benchmarks talk to the local Python test server on 127.0.0.1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <curl/curl.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebRequest.h"
#include "Runtime/WebRequest/TransportCurl.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/Tests/WebTestServer.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
const int kGetCount = 200;

WebTestServer& Server()
{
    static WebTestServer server;
    if (server.GetPort() == 0)
    {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        server.Start();
    }
    return server;
}

size_t DiscardBytes(char*, size_t size, size_t count, void*)
{
    return size * count;
}

/// One GET through a fresh bare libcurl easy handle, the body discarded.
void CurlEasyGetDiscarding(const std::string& url)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DiscardBytes);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

/// A server of its own whose /archive is a 4 MiB bundle archive, and a
/// caching root of its own under a scratch HOME.
struct ArchiveServer
{
    ArchiveServer()
    {
        char folder[] = "/tmp/orvel-web-bench-XXXXXX";
        scratch = mkdtemp(folder) != nullptr ? folder : "";
        archivetest::ArchiveTestWriter writer;
        writer.AddFile("CAB-webbench", archivetest::CompressibleBytes(4096));
        writer.AddFile("CAB-webbench.resS", archivetest::IncompressibleBytes(4 * 1024 * 1024), 0);
        writer.SetUniformBlocks(kCompressionNone, 131072);
        archive = writer.WriteOrvelFS();
        const std::string path = scratch + "/bundle.orvel";
        archivetest::WriteArchiveFile(path, archive);
        Server();
        server.Start(false, path);
        setenv("HOME", scratch.c_str(), 1);
        FileSystem::Start();
        GetCachingManager().SetCurrentCache("Orvel/WebBench", INT64_MAX);
    }
    ~ArchiveServer()
    {
        server.Stop();
        if (!scratch.empty())
        {
            const std::string command = "rm -rf '" + scratch + "'";
            int status = std::system(command.c_str());
            (void)status;
        }
    }

    std::string scratch;
    std::string archive;
    WebTestServer server;
};

ArchiveServer& Archives()
{
    static ArchiveServer archives;
    return archives;
}

/// Sends the request and waits (bounded) until its job has ended.
void SendAndWaitForBenchmark(OrvelWebRequest* request)
{
    OrvelWebRequestAsyncOperation* operation = request->Send();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(request->IsDone() && request->GetRefCount() == 2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (operation != nullptr)
        operation->Release();
}

void BM_CurlEasyGet1MiB(benchmark::State& state)
{
    const std::string url = Server().Url("/bytes/1048576");
    curl_global_init(CURL_GLOBAL_SSL);
    for (auto _ : state)
    {
        for (int i = 0; i < kGetCount; ++i)
            CurlEasyGetDiscarding(url);
    }
    curl_global_cleanup();
    state.SetBytesProcessed(state.iterations() * kGetCount * 1048576LL);
}
BENCHMARK(BM_CurlEasyGet1MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OrvelWebRequestGet1MiB(benchmark::State& state)
{
    const std::string url = Server().Url("/bytes/1048576");
    InitializeOrvelWebRequestModule();
    OrvelWebRequestManager::InitializationCallback();
    for (auto _ : state)
    {
        for (int i = 0; i < kGetCount; ++i)
        {
            OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
            DownloadHandlerBuffer* buffer = ORVEL_NEW(DownloadHandlerBuffer, kMemWebRequest)();
            request->SetUrl(url);
            request->SetDownloadHandler(buffer);
            buffer->Release();
            SendAndWaitForBenchmark(request);
            request->Release();
        }
    }
    CleanupOrvelWebRequestModule();
    state.SetBytesProcessed(state.iterations() * kGetCount * 1048576LL);
}
BENCHMARK(BM_OrvelWebRequestGet1MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_WWWGet1MiB(benchmark::State& state)
{
    const std::string url = Server().Url("/bytes/1048576");
    for (auto _ : state)
    {
        for (int i = 0; i < kGetCount; ++i)
        {
            WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
            www->BlockUntilDone();
            benchmark::DoNotOptimize(www->GetSize());
            www->Release();
        }
    }
    state.SetBytesProcessed(state.iterations() * kGetCount * 1048576LL);
}
BENCHMARK(BM_WWWGet1MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CurlEasyGetBundle4MiB(benchmark::State& state)
{
    const std::string url = Archives().server.Url("/archive");
    curl_global_init(CURL_GLOBAL_SSL);
    for (auto _ : state)
        CurlEasyGetDiscarding(url);
    curl_global_cleanup();
    state.SetBytesProcessed(state.iterations() * (int64_t)Archives().archive.size());
}
BENCHMARK(BM_CurlEasyGetBundle4MiB)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

bool WriteAll(int descriptor, const char* bytes, size_t length)
{
    size_t written = 0;
    while (written < length)
    {
        const ssize_t step = write(descriptor, bytes + written, length - written);
        if (step <= 0)
            return false;
        written += (size_t)step;
    }
    return true;
}

/// A data file written in the engine's pieces: the cache entry's blocks of
/// 128 KiB, however small the pieces libcurl hands over (at most 16 KiB).
struct PiecewiseFile
{
    enum { kPieceSize = 128 * 1024 };
    int descriptor = -1;
    std::vector<char> pending;

    bool Flush()
    {
        const bool ok = WriteAll(descriptor, pending.data(), pending.size());
        pending.clear();
        return ok;
    }
};

size_t WriteBytesInPieces(char* bytes, size_t size, size_t count, void* file)
{
    PiecewiseFile& out = *static_cast<PiecewiseFile*>(file);
    const size_t length = size * count;
    out.pending.insert(out.pending.end(), bytes, bytes + length);
    if (out.pending.size() >= PiecewiseFile::kPieceSize && !out.Flush())
        return 0; // the transfer stops with a write error
    return length;
}

// The fair floor of the bundle into the cache: what storing the download in a
// cache entry takes by hand. The same GET through a bare easy handle writes
// the bytes, as they arrive, into a data file in a new folder, then an info
// file beside it (its form: "-1", the time stamp, the count and the name), and
// renames the folder into the cache's place. The engine besides reads the
// archive's header and tables as the bytes arrive and writes the entry's
// header for the blocks it stores; the plain download above stores nothing.
// Both read the transfer 256 KiB at a time and write the data file 128 KiB at
// a time.
void BM_CurlEasyGetBundle4MiBIntoCacheFilesByHand(benchmark::State& state)
{
    const std::string url = Archives().server.Url("/archive");
    const std::string root = Archives().scratch + "/by-hand";
    mkdir(root.c_str(), 0755);
    const std::string temporary = root + "/download", entry = root + "/entry";
    curl_global_init(CURL_GLOBAL_SSL);
    bool stored = true;
    PiecewiseFile data;
    data.pending.reserve(PiecewiseFile::kPieceSize + CURL_MAX_WRITE_SIZE);
    for (auto _ : state)
    {
        state.PauseTiming();
        const int removed = std::system(("rm -rf '" + entry + "'").c_str());
        (void)removed;
        state.ResumeTiming();
        mkdir(temporary.c_str(), 0755);
        data.descriptor = open((temporary + "/__data").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBytesInPieces);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &data);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // The engine's receive buffer for bundles: libcurl's default 16 KiB
        // would make the floor do 16 receives and writes to the engine's one.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, (long)TransportCurl::kLargeReadSize);
        stored = curl_easy_perform(curl) == CURLE_OK && stored;
        curl_easy_cleanup(curl);
        stored = data.descriptor >= 0 && data.Flush() && close(data.descriptor) == 0 && stored;
        char info[64];
        const int length = snprintf(info, sizeof(info), "-1\n%lld\n1\n__data\n", (long long)time(nullptr));
        const int descriptor = open((temporary + "/__info").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        stored = descriptor >= 0 && write(descriptor, info, (size_t)length) == length && close(descriptor) == 0 && stored;
        stored = rename(temporary.c_str(), entry.c_str()) == 0 && stored;
    }
    curl_global_cleanup();
    if (!stored)
        state.SkipWithError("the bytes were not stored");
    state.SetBytesProcessed(state.iterations() * (int64_t)Archives().archive.size());
}
BENCHMARK(BM_CurlEasyGetBundle4MiBIntoCacheFilesByHand)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_DownloadHandlerAssetBundleIntoCache4MiB(benchmark::State& state)
{
    const std::string url = Archives().server.Url("/archive");
    const Hash128 version = StringToHash128("00112233445566778899aabbccddeeff");
    InitializeOrvelWebRequestModule();
    OrvelWebRequestManager::InitializationCallback();
    bool stored = true;
    for (auto _ : state)
    {
        // Every round downloads: the stored entry of the round before is
        // removed first, outside the time measured (the plain download has no
        // entry to remove, and deleting a 4 MiB file whose pages are still to
        // be written back is the kernel's work of a millisecond or more).
        state.PauseTiming();
        GetCachingManager().GetCurrentCache().CleanCache();
        state.ResumeTiming();
        OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
        DownloadHandlerAssetBundle* handler = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url, version, 0u);
        request->SetUrl(url);
        request->SetDownloadHandler(handler);
        SendAndWaitForBenchmark(request);
        stored = stored && handler->GetState() == DownloadHandlerAssetBundle::kStateReadyToIntegrate;
        request->Release();
        handler->Release();
    }
    CleanupOrvelWebRequestModule();
    if (!stored)
        state.SkipWithError("the bundle was not stored in the cache");
    state.SetBytesProcessed(state.iterations() * (int64_t)Archives().archive.size());
}
BENCHMARK(BM_DownloadHandlerAssetBundleIntoCache4MiB)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

class NullReceiver : public DownloadHandlerScriptReceiver
{
public:
    bool ReceiveData(uint8_t* array, int length) override
    {
        benchmark::DoNotOptimize(array[length - 1]);
        return true;
    }
};

void BM_ScriptHandlerRing(benchmark::State& state)
{
    const size_t total = 64 << 20, piece = 16384;
    std::vector<uint8_t> source(piece, 7);
    for (auto _ : state)
    {
        DownloadHandlerScript handler;
        NullReceiver receiver;
        handler.OnBindScriptingObject(&receiver);
        std::vector<uint8_t> array(piece);
        handler.SetPreallocatedBuffer(array.data(), array.size());
        std::thread writer([&] {
            for (size_t sent = 0; sent < total; sent += piece)
                handler.OnReceiveData(source.data(), piece);
            handler.OnCompleteContent();
        });
        while (!handler.InvokeScript())
        {
        }
        writer.join();
        handler.OnUnbindScriptingObject();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)total);
}
BENCHMARK(BM_ScriptHandlerRing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptHandlerRingBaselineMemcpy(benchmark::State& state)
{
    const size_t total = 64 << 20, piece = 16384;
    std::vector<uint8_t> source(piece, 7), target(piece);
    for (auto _ : state)
    {
        for (size_t sent = 0; sent < total; sent += piece)
        {
            memcpy(target.data(), source.data(), piece);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)total);
}
BENCHMARK(BM_ScriptHandlerRingBaselineMemcpy)->Unit(benchmark::kMillisecond);

void BM_WWWGrowth64MiBWithoutLength(benchmark::State& state)
{
    const std::string url = Server().Url("/bytes/67108864?mode=close");
    uint32_t reallocations = 0;
    for (auto _ : state)
    {
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
        www->BlockUntilDone();
        reallocations = static_cast<WWWCurl*>(www)->GetReallocationCount();
        benchmark::DoNotOptimize(www->GetSize());
        www->Release();
    }
    state.counters["reallocations"] = reallocations;
    state.SetBytesProcessed(state.iterations() * (64LL << 20));
}
BENCHMARK(BM_WWWGrowth64MiBWithoutLength)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_WWWGrowthBaselineSingleMalloc(benchmark::State& state)
{
    // The same body received into one allocation of its final size.
    const size_t total = 64 << 20, piece = 16384;
    std::vector<char> source(piece, 1);
    for (auto _ : state)
    {
        char* buffer = (char*)malloc(total);
        for (size_t at = 0; at < total; at += piece)
            memcpy(buffer + at, source.data(), piece);
        benchmark::DoNotOptimize(buffer);
        free(buffer);
    }
    state.counters["reallocations"] = 1;
    state.SetBytesProcessed(state.iterations() * (int64_t)total);
}
BENCHMARK(BM_WWWGrowthBaselineSingleMalloc)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    MemoryManager::StaticInitialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    InitializeAsyncReadManager();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CleanupAsyncReadManager();
    Server().Stop();
    return 0;
}

// The bundle cache: opening a 4 MiB cached entry with LoadCachedArchive and
// integrating it as a loaded bundle (then unloading it), against the system
// calls that work needs written by hand (the entry's "__info" read and
// rewritten in place with a new time stamp, the first 4 KiB of its "__data",
// where the archive's header and directory and the bundle file's header lie,
// and the entry held under a lock while the bundle is loaded), the fair
// reference; and, for information, against reading the whole "__data" with
// fread into one buffer (4 MiB, of which the load reads the first 4 KiB).
// Report the first as a ratio of each of the others.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"

namespace
{
const char kBenchCacheUrl[] = "http://127.0.0.1/bench/big.orvel";

/// A caching root of its own holding one 4 MiB entry.
class CachedEntryFixture
{
public:
    CachedEntryFixture()
    {
        EnsureObjectModelForBenchmarks();
        FileSystem::Start();
        if (GetPersistentManagerPtr() == nullptr)
            SetPersistentManager(ORVEL_NEW(PathNamePersistentManager, kMemManager)(2));
        char folder[] = "/tmp/orvel-cache-bench-XXXXXX";
        m_Folder = mkdtemp(folder) != nullptr ? folder : "/tmp";
        setenv("HOME", m_Folder.c_str(), 1);
        GetCachingManager().SetCurrentCache("Orvel/Bench", INT64_MAX);

        bundlefixture::BundleLayout layout;
        layout.cab = "CAB-bench";
        layout.bundleName = "bench";
        layout.assets = { { "assets/big.txt", 2, { 2 } } };
        layout.mainAsset = 0;
        const std::vector<uint8_t> file = bundlefixture::WriteBundleSerializedFile(layout);
        archivetest::ArchiveTestWriter writer;
        writer.AddFile(layout.cab, std::string(file.begin(), file.end()));
        writer.AddFile(layout.cab + ".resS", archivetest::IncompressibleBytes(4 * 1024 * 1024), 0);
        writer.SetUniformBlocks(kCompressionNone, 131072);
        const std::string archive = writer.WriteOrvelFS();

        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kBenchCacheUrl);
        operation->SetCachePath(Cache::URLToPath(kBenchCacheUrl, m_Version));
        operation->FeedStream(archive.data(), archive.size());
        if (!operation->FinalizeStream() || operation->GetCachedFolder().empty())
            fprintf(stderr, "bundle cache benchmark: the entry was not stored (%s)\n",
                    operation->GetResultStr() != nullptr ? operation->GetResultStr() : "no room or no cache");
        m_DataPath = operation->GetCachedFolder() + "/__data";
        operation->Release();
        operation->Release();
    }
    ~CachedEntryFixture()
    {
        const std::string command = "rm -rf '" + m_Folder + "'";
        int status = std::system(command.c_str());
        (void)status;
    }

    Hash128 m_Version = StringToHash128("0badc0de");
    std::string m_Folder;
    std::string m_DataPath;
};

CachedEntryFixture& Entry()
{
    static CachedEntryFixture fixture;
    return fixture;
}

void BM_LoadCachedArchiveAndIntegrate(benchmark::State& state)
{
    CachedEntryFixture& entry = Entry();
    for (auto _ : state)
    {
        AssetBundleLoadFromStreamAsyncOperation* operation =
            ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kBenchCacheUrl);
        operation->SetCachePath(Cache::URLToPath(kBenchCacheUrl, entry.m_Version));
        if (!operation->LoadCachedArchive())
            state.SkipWithError("the cache entry did not load");
        operation->IntegrateImmediately();
        Object* object = Object::IDToPointer(operation->GetAssetBundleInstanceID());
        operation->Release();
        if (object == nullptr || !object->IsDerivedFrom(142))
        {
            state.SkipWithError("no bundle");
            break;
        }
        UnloadAssetBundle(static_cast<AssetBundle*>(object), true);
    }
}
BENCHMARK(BM_LoadCachedArchiveAndIntegrate)->Unit(benchmark::kMicrosecond);

void BM_FreadCachedData(benchmark::State& state)
{
    CachedEntryFixture& entry = Entry();
    std::vector<char> buffer;
    for (auto _ : state)
    {
        FILE* file = fopen(entry.m_DataPath.c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("no __data");
            break;
        }
        fseek(file, 0, SEEK_END);
        buffer.resize((size_t)ftell(file));
        fseek(file, 0, SEEK_SET);
        const size_t read = fread(buffer.data(), 1, buffer.size(), file);
        fclose(file);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_FreadCachedData)->Unit(benchmark::kMicrosecond);

void BM_CachedEntryCallsByHand(benchmark::State& state)
{
    CachedEntryFixture& entry = Entry();
    const std::string folder = entry.m_DataPath.substr(0, entry.m_DataPath.rfind('/'));
    const std::string infoPath = folder + "/__info";
    char info[4096];
    char header[4096];
    for (auto _ : state)
    {
        // The entry's info: its time stamp and files, read whole.
        int descriptor = open(infoPath.c_str(), O_RDONLY);
        const ssize_t infoLength = descriptor >= 0 ? read(descriptor, info, sizeof(info) - 1) : -1;
        if (descriptor >= 0)
            close(descriptor);
        const char* files = infoLength > 0 ? static_cast<const char*>(memchr(info, '\n', (size_t)infoLength)) : nullptr;
        files = files != nullptr ? static_cast<const char*>(memchr(files + 1, '\n', info + infoLength - files - 1)) : nullptr;
        if (files == nullptr)
        {
            state.SkipWithError("no __info");
            break;
        }
        // Written again in place with the new time stamp.
        char text[4096];
        const int stamp = snprintf(text, sizeof(text), "-1\n%lld", (long long)time(nullptr));
        std::memcpy(text + stamp, files, (size_t)(info + infoLength - files));
        const size_t textLength = (size_t)stamp + (size_t)(info + infoLength - files);
        descriptor = open(infoPath.c_str(), O_RDWR);
        if (descriptor < 0 || pwrite(descriptor, text, textLength, 0) != (ssize_t)textLength ||
            ftruncate(descriptor, (off_t)textLength) != 0)
            state.SkipWithError("__info not written");
        if (descriptor >= 0)
            close(descriptor);
        // The archive's header and directory and the bundle file's header.
        const int data = open(entry.m_DataPath.c_str(), O_RDONLY);
        if (data < 0 || read(data, header, sizeof(header)) != (ssize_t)sizeof(header))
            state.SkipWithError("no __data");
        // The entry held while its bundle is loaded, then let go.
        const int held = open(entry.m_DataPath.c_str(), O_RDWR);
        if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0)
            state.SkipWithError("__data not locked");
        benchmark::DoNotOptimize(header);
        if (held >= 0)
        {
            flock(held, LOCK_UN);
            close(held);
        }
        if (data >= 0)
            close(data);
    }
}
BENCHMARK(BM_CachedEntryCallsByHand)->Unit(benchmark::kMicrosecond);
}

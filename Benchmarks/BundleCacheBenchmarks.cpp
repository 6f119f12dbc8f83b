// The bundle cache: opening a 4 MiB cached entry with LoadCachedArchive and
// integrating it as a loaded bundle (then unloading it), against reading the
// entry's "__data" with fread into one buffer. Report the first as a ratio of
// the second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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
}

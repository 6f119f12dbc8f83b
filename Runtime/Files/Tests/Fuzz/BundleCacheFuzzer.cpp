// Fuzz entry of the bundle cache's stored files: cache folders are outside
// data (any process may write them). The input is three fields, each a 16-bit
// little-endian length and its bytes (the last field takes the rest): the
// entry's "__info", the entry's "__data" and the cache's "__info". They are
// written into a scratch caching root (HOME points at a scratch folder), and
// then the entry is asked after, marked used, indexed, loaded and integrated
// as a bundle, evicted and the whole cache cleaned.
// Properties: no crash, hang or sanitizer report; nothing outside the scratch
// caching root is touched (a sentinel beside it must survive); the bundle root
// is not left mounted.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Objects/Tests/ObjectModelStartup.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
const char kFuzzCacheUrl[] = "http://127.0.0.1/fuzz/bundle.orvel";
const char kFuzzCacheName[] = "Fuzz/Cache";

std::string gScratch;

/// The scratch folder goes when the process ends.
void RemoveCacheFuzzScratch()
{
    if (gScratch.empty())
        return;
    testsupport::RemoveTree(gScratch);
}

bool InitializeCacheFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    EnsureObjectModel();
    InitializeStdConverters();
    FileSystem::Start();
    InitializeAsyncReadManager();
    SetPersistentManager(ORVEL_NEW(PathNamePersistentManager, kMemManager)(2));
    gScratch = testsupport::MakeTemporaryFolder("orvel-cache-fuzz");
    if (gScratch.empty())
        abort();
    std::atexit(&RemoveCacheFuzzScratch);
    const std::string home = gScratch + "/home";
    mkdir(home.c_str(), 0755);
    setenv("HOME", home.c_str(), 1);
    FILE* sentinel = fopen((gScratch + "/sentinel").c_str(), "wb");
    if (sentinel != nullptr)
        fclose(sentinel);
    GetCachingManager().SetCurrentCache(kFuzzCacheName, 1 << 20);
    return true;
}

void EnsureCacheFuzzInitialized()
{
    static const bool initialized = InitializeCacheFuzz();
    (void)initialized;
}

std::string TakeField(FuzzEntrySupport::InputCursor& input, bool last)
{
    if (last)
        return input.Text(input.Left());
    size_t length = input.Byte();
    length |= (size_t)input.Byte() << 8;
    return input.Text(length);
}

void WriteIfGiven(const std::string& path, const std::string& bytes)
{
    if (!bytes.empty())
        WriteBytesToFile(bytes.data(), bytes.size(), path);
}

void UseCache(const std::string& entryInfo, const std::string& data, const std::string& cacheInfo)
{
    CachingManager& manager = GetCachingManager();
    manager.SetCurrentCache(kFuzzCacheName, 1 << 20);
    Cache& cache = manager.GetCurrentCache();
    const Hash128 version = StringToHash128("0123456789abcdef0123456789abcdef");
    const std::string entry = cache.GetFolder(Cache::URLToPath(kFuzzCacheUrl, version), true);
    if (entry.empty())
        abort();
    WriteIfGiven(entry + "/__info", entryInfo);
    WriteIfGiven(entry + "/__data", data);
    WriteIfGiven(GetCachingManagerPath(kFuzzCacheName, false) + "/__info", cacheInfo);

    (void)manager.IsCached(kFuzzCacheUrl, version);
    (void)manager.MarkAsUsed(kFuzzCacheUrl, version);
    Cache indexed;
    indexed.ReadCacheIndex(kFuzzCacheName, false);
    indexed.AddToCache(entry, GetFolderSizeRecursive(entry));

    AssetBundleLoadFromStreamAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromStreamAsyncOperation, kMemFile)(kFuzzCacheUrl);
    operation->SetCachePath(Cache::URLToPath(kFuzzCacheUrl, version));
    operation->LoadCachedArchive();
    operation->IntegrateImmediately();
    const int instanceID = operation->GetAssetBundleInstanceID();
    operation->Release();
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && object->IsDerivedFrom(142))
        UnloadAssetBundle(static_cast<AssetBundle*>(object), true);

    indexed.SetMaximumDiskSpaceAvailable(0);
    (void)indexed.FreeSpace(1);
    (void)indexed.CleanCache();
    // The current cache indexes itself on a thread of its own: the input ends when that is done,
    // so that no run overlaps the next and nothing is in flight when the fuzzer counts leaks.
    for (int waited = 0; waited < 5000 && !manager.GetIsReady(); ++waited)
        usleep(1000);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    EnsureCacheFuzzInitialized();
    FuzzEntrySupport::InputCursor input(bytes, size);
    const std::string entryInfo = TakeField(input, false);
    const std::string data = TakeField(input, false);
    const std::string cacheInfo = TakeField(input, true);
    UseCache(entryInfo, data, cacheInfo);
    if (!IsFileCreated(gScratch + "/sentinel"))
    {
        fprintf(stderr, "bundle cache fuzz: a file outside the caching root was deleted\n");
        abort();
    }
    if (GetAssetBundleFileSystem()->IsMountedToGlobal())
    {
        fprintf(stderr, "bundle cache fuzz: the bundle root stayed mounted\n");
        abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    EnsureCacheFuzzInitialized();
    bundlefixture::BundleLayout layout;
    layout.bundleName = "cached";
    layout.assets = { { "assets/crate.txt", 2, { 2 } } };
    layout.mainAsset = 0;
    const std::string archive = bundlefixture::WriteBundleArchive(layout);
    struct Seed
    {
        const char* name;
        std::string entryInfo;
        std::string data;
        std::string cacheInfo;
    };
    const Seed seeds[] = {
        { "entry", "-1\n1700000000\n1\n__data\n", archive, "4000000000\n1\n1700000000\n" },
        { "no-info", "", archive, "" },
        { "short-list", "-1\n5\n3\n__data\n", archive, "12\n" },
        { "garbage-data", "-1\n5\n1\n__data\n", "not an archive", "x\n0\n" },
    };
    for (const Seed& seed : seeds)
    {
        std::string input;
        for (const std::string* field : { &seed.entryInfo, &seed.data })
        {
            input += (char)(field->size() & 0xFF);
            input += (char)((field->size() >> 8) & 0xFF);
            input += *field;
        }
        input += seed.cacheInfo;
        FuzzEntrySupport::WriteSeed(folder, seed.name, input.data(), input.size());
    }
}

// The caching manager's index threads are joined before the replay ends.
extern "C" void OrvelFinishFuzzReplay()
{
    StopCachingManagerThreads();
}

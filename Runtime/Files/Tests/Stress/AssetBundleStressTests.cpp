// Asset bundles as the loading thread meets them: a scene load collects the
// preload data of bundle scenes and builds file entries for bundle paths while
// the main thread registers and unregisters bundles and changes the bundle
// root's redirects. Run under ThreadSanitizer by scripts/tsan.sh.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Files/Tests/AssetBundleTestSupport.h"

#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"

using namespace bundletest;

namespace
{
const int kRounds = 20000;
// The main thread goes on changing state until the loading thread has run this
// often, so the two always overlap however the threads are scheduled.
const int kLoaderPasses = 200;

TEST(AssetBundleStressTests, PreloadCollectionRunsWhileBundlesComeAndGo)
{
    EnsureGameObjectModel();
    AssetBundleManager manager;
    std::vector<AssetBundle*> bundles;
    for (int b = 0; b < 4; ++b)
    {
        AssetBundle* bundle =
            static_cast<AssetBundle*>(Object::Produce(142, 0, kMemBaseObject, kCreateObjectDefault));
        bundle->m_AssetBundleName.assign(("b" + std::to_string(b)).c_str(), kMemString);
        bundle->m_Dependencies.resize(1);
        bundle->m_Dependencies[0].assign(("b" + std::to_string((b + 1) % 4)).c_str(), kMemString);
        bundle->m_IsStreamedSceneAssetBundle = b == 0;
        AddEntry(*bundle, "scene" + std::to_string(b), AddPreload(*bundle, { 1000 + b, 1000 + (b + 1) % 4 }), 2, 1000 + b);
        bundles.push_back(bundle);
    }
    std::vector<ConstantString> first(1);
    first[0].assign("b0", kMemString);

    std::atomic<bool> done(false);
    std::atomic<int> collected(0);
    std::thread loading([&] {
        dynamic_array<int> preload(kMemTempAlloc);
        while (!done.load())
        {
            preload.clear();
            preload.push_back(1000);
            manager.CollectPreloadData(first, preload, false);
            (void)manager.GetAssetBundleScenePath("scene0");
            if (!preload.empty())
                collected.fetch_add(1);
        }
    });
    for (int round = 0; round < kRounds || collected.load() < kLoaderPasses; ++round)
    {
        AssetBundle* bundle = bundles[(size_t)round % bundles.size()];
        if ((round / 4) % 2 == 0)
            manager.RegisterAssetBundle(bundle);
        else
            manager.UnloadAssetBundle(bundle);
    }
    done.store(true);
    loading.join();
    EXPECT_GE(collected.load(), kLoaderPasses);
    for (AssetBundle* bundle : bundles)
    {
        manager.UnloadAssetBundle(bundle);
        DestroySingleObject(bundle);
    }
}

TEST(AssetBundleStressTests, EntriesAreBuiltWhileRedirectsChange)
{
    archivetest::ArchiveTestWriter writer;
    writer.AddFile("CAB-1", "bytes");
    const std::string archive = writer.WriteOrvelFS();
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    ASSERT_EQ(0, reader->Initialize(archivetest::MakeMemoryEntry(archive)));
    reader->mountPrefix = "CAB-1/";
    AssetBundleFileSystem bundles("archive:/");
    // The archive keeps the handler mounted, so the handler list stays as it is.
    ASSERT_TRUE(bundles.AddArchive(reader));

    std::atomic<bool> done(false);
    std::atomic<int> redirected(0);
    std::atomic<int> passes(0);
    std::thread loading([&] {
        while (!done.load())
        {
            FileSystemEntry entry("archive:/CAB-1/level");
            if (std::string(entry.Path()) == "/nonexistent/level")
                redirected.fetch_add(1);
            passes.fetch_add(1);
        }
    });
    // Ends on a removal (an odd round), so no redirect keeps the file system mounted.
    for (int round = 0; round < kRounds || passes.load() < kLoaderPasses || round % 2 != 0; ++round)
    {
        if (round % 2 == 0)
            bundles.AddPath("archive:/CAB-1/level", "/nonexistent/level");
        else
            bundles.RemovePath("CAB-1/level");
    }
    done.store(true);
    loading.join();
    EXPECT_TRUE(bundles.IsMountedToGlobal());
    bundles.RemoveArchive(reader);
    reader->Release();
    EXPECT_FALSE(bundles.IsMountedToGlobal());
}
}

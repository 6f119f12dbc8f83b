// Asset bundles: collecting the preload list of 10,000 objects in 3 files
// across a chain of 5 dependent bundles (each bundle's table of contents is
// walked once per object asked) against a plain sort of the same list, and
// the bare-name path lookup, which walks the whole table of contents, against
// the lookup of a full path on 10,000 entries.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"

namespace
{
// Must be a multiple of kBundleCount: the bundles take 10000 / 5 = 2000 objects each, and a
// remainder would belong to no bundle.
const int kObjectCount = 10000;
const int kFileCount = 3;
const int kBundleCount = 5;

/// Three files of text assets, five bundles each holding a fifth of the
/// objects and naming the next bundle; the objects of the first bundle are
/// the list to complete.
class PreloadChain
{
public:
    PreloadChain()
    {
        // The order of the steps matters: the persistent manager made here has to be the current
        // one before instance IDs are requested from it, and the IDs must exist before the bundles
        // refer to them.
        EnsureObjectModelForBenchmarks();
        char folder[] = "/tmp/orvel-bundle-bench-XXXXXX";
        m_Folder = mkdtemp(folder) != nullptr ? folder : "/tmp";
        m_Previous = GetPersistentManagerPtr();
        m_Manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        SetPersistentManager(m_Manager);

        TextAsset* text = static_cast<TextAsset*>(Object::Produce(49, 0, kMemBaseObject, kCreateObjectDefault));
        TypeTree tree;
        GenerateTypeTree(*text, &tree, kSerializedFileSource);
        // One serialized object serves as the content of all 10,000, so the source object can be
        // destroyed before the files are built.
        const dynamic_array<uint8_t> bytes = SerializedFileBuilder::ObjectBytes(*text, false);
        DestroySingleObject(text);
        std::vector<std::string> paths;
        for (int f = 0; f < kFileCount; ++f)
        {
            // Object i goes to file i % 3 under the file ID i + 1, so IDs start at 1. File 2, for
            // example, holds the IDs 3, 6, 9 and so on. The lookup of instance IDs below has to
            // use the same formula.
            SerializedFileBuilder builder(15, false);
            builder.AddType(49, &tree);
            for (int i = f; i < kObjectCount; i += kFileCount)
                builder.AddObject(i + 1, 49, bytes);
            paths.push_back(m_Folder + "/file" + std::to_string(f) + ".assets");
            builder.WriteToFile(paths.back());
        }
        // Instance IDs in object order; files interleaved so that sorting has work to do.
        for (int i = 0; i < kObjectCount; ++i)
            m_IDs.push_back(m_Manager->GetInstanceIDFromPathAndFileID(paths[i % kFileCount], i + 1));

        const int chunk = kObjectCount / kBundleCount;
        for (int b = 0; b < kBundleCount; ++b)
        {
            AssetBundle* bundle = static_cast<AssetBundle*>(Object::Produce(142, 0, kMemBaseObject, kCreateObjectDefault));
            bundle->m_AssetBundleName.assign(("b" + std::to_string(b)).c_str(), kMemString);
            // b0 names b1, and so on up to b4, which has no dependency and ends the chain.
            if (b + 1 < kBundleCount)
            {
                bundle->m_Dependencies.resize(1);
                bundle->m_Dependencies[0].assign(("b" + std::to_string(b + 1)).c_str(), kMemString);
            }
            // Each object's entry lists the object itself and the one 2000 places further on,
            // which lies in the next bundle. Object 2005 in bundle 1 gets preloadIndex 10 and
            // preloadSize 2, for objects 2005 and 4005. Objects from 8000 on have no successor and
            // list only themselves. Starting from the first 2000, a collection therefore gains
            // 2000 objects per bundle until it has all 10,000.
            for (int i = b * chunk; i < (b + 1) * chunk; ++i)
            {
                AssetBundle::AssetInfo info;
                info.preloadIndex = (int)bundle->m_PreloadTable.size();
                info.asset.SetInstanceID(m_IDs[i]);
                PPtr<Object> self;
                self.SetInstanceID(m_IDs[i]);
                bundle->m_PreloadTable.push_back(self);
                if (i + chunk < kObjectCount)
                {
                    PPtr<Object> next;
                    next.SetInstanceID(m_IDs[i + chunk]);
                    bundle->m_PreloadTable.push_back(next);
                }
                // Only right after the entries have been pushed, as it is the growth of the table
                // since preloadIndex was taken.
                info.preloadSize = (int)bundle->m_PreloadTable.size() - info.preloadIndex;
                bundle->m_Container.insert(std::make_pair(OrvelStr(("assets/o" + std::to_string(i)).c_str()), info));
            }
            GetAssetBundleManager()->RegisterAssetBundle(bundle);
            m_Bundles.push_back(bundle);
        }
        m_First.assign(m_IDs.data(), m_IDs.data() + chunk);
        m_FirstDependency.resize(1);
        m_FirstDependency[0].assign("b0", kMemString);
    }

    // Undoes the setup in reverse: bundles leave the bundle manager before they are destroyed, and
    // the previous persistent manager is current again before the temporary one is deleted.
    ~PreloadChain()
    {
        for (AssetBundle* bundle : m_Bundles)
        {
            GetAssetBundleManager()->UnloadAssetBundle(bundle);
            DestroySingleObject(bundle);
        }
        SetPersistentManager(m_Previous);
        ORVEL_DELETE(m_Manager, kMemManager);
        (void)system(("rm -rf '" + m_Folder + "'").c_str());
    }

    std::string m_Folder;
    PersistentManager* m_Previous;
    PathNamePersistentManager* m_Manager;
    std::vector<int> m_IDs;
    std::vector<AssetBundle*> m_Bundles;
    // The IDs of the first bundle's objects, the input that the benchmark extends.
    dynamic_array<int> m_First;
    std::vector<ConstantString> m_FirstDependency;
};

void BM_CollectPreloadDataAcrossBundleChain(benchmark::State& state)
{
    PreloadChain chain;
    dynamic_array<int> preload(kMemTempAlloc);
    for (auto _ : state)
    {
        // CollectPreloadData extends the list in place, so each iteration starts again from the
        // 2000 IDs; otherwise the second one would begin with the finished list. The copy is part
        // of the measured time.
        preload = chain.m_First;
        GetAssetBundleManager()->CollectPreloadData(chain.m_FirstDependency, preload, false);
        benchmark::DoNotOptimize(preload.data());
    }
    // Checked once after the loop, outside the timing: a shorter list means a link between bundles
    // was not followed, and the time would be for less work.
    if (preload.size() != (size_t)kObjectCount)
        state.SkipWithError("the chain did not reach every object");
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CollectPreloadDataAcrossBundleChain)->Unit(benchmark::kMillisecond);

void BM_SortPreloadDataOnly(benchmark::State& state)
{
    PreloadChain chain;
    dynamic_array<AssetBundleManager::PreloadData> unsorted(kMemTempAlloc);
    for (int id : chain.m_IDs)
        GetAssetBundleManager()->AddPreloadData(id, unsorted, false);
    // Reversed so that the sort does not receive the entries in the order they were added.
    std::reverse(unsorted.begin(), unsorted.end());
    dynamic_array<AssetBundleManager::PreloadData> data(kMemTempAlloc);
    for (auto _ : state)
    {
        // Restores the unsorted order, since sorting the result of the last iteration would
        // measure already sorted input.
        data = unsorted;
        std::sort(data.begin(), data.end(), &AssetBundleManager::SortPreloadDataByIdentifier);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_SortPreloadDataOnly)->Unit(benchmark::kMillisecond);

/// A bundle with 10,000 entries; the bare-name query matches the last key.
class LargeContainer
{
public:
    LargeContainer()
    {
        EnsureObjectModelForBenchmarks();
        bundle = static_cast<AssetBundle*>(Object::Produce(142, 0, kMemBaseObject, kCreateObjectDefault));
        for (int i = 0; i < kObjectCount; ++i)
        {
            char key[64];
            // The zero padding makes string order follow the numbers. Item 9999 gets folder 9999 %
            // 100 = 99, so its key sorts after all others.
            snprintf(key, sizeof(key), "assets/folder%02d/item%05d.png", i % 100, i);
            bundle->m_Container.insert(std::make_pair(OrvelStr(key), AssetBundle::AssetInfo()));
        }
    }
    ~LargeContainer() { DestroySingleObject(bundle); }
    AssetBundle* bundle;
};

// The name has neither folder nor extension, so the sorted order of the keys cannot narrow the
// search. Its capital letter differs from the stored key, so a match depends on GetPathRange
// ignoring case.
void BM_GetPathRangeBareName(benchmark::State& state)
{
    LargeContainer container;
    for (auto _ : state)
        benchmark::DoNotOptimize(container.bundle->GetPathRange("Item09999"));
}
BENCHMARK(BM_GetPathRangeBareName)->Unit(benchmark::kMicrosecond);

// Names the same entry as the bare-name query, again with other capitals, so the two times differ
// by the way of searching and not by the target.
void BM_GetPathRangeFullPath(benchmark::State& state)
{
    LargeContainer container;
    for (auto _ : state)
        benchmark::DoNotOptimize(container.bundle->GetPathRange("Assets/Folder99/Item09999.png"));
}
BENCHMARK(BM_GetPathRangeFullPath)->Unit(benchmark::kMicrosecond);
}

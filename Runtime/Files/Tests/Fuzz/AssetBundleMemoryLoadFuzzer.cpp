// Fuzz entry of the bundle load scripts make from bytes in memory
// (AssetBundle.LoadFromMemory): the input goes through the memory load
// operation and the stream reader synchronously, as the script call does;
// when a bundle comes out, each of its names is asked for as Contains does
// (upper-case letters lowered first), the named assets are loaded when every
// object of its files is of a class that needs no manager (text assets, the
// bundle, the manifest), and the bundle is unloaded with its objects.
// Properties: no crash, hang or sanitizer report; the load operation is gone
// after the call; nothing stays mounted or registered after the unload.
// Seeds: bundles written by the test fixture writer, whole and cut short.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromMemoryAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/Fuzz/BundleFuzzSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"

namespace
{
using namespace bundlefuzz;

/// Whether every object of the bundle's serialized files is of a class that loads without managers.
bool OnlyManagerFreeClasses(const AssetBundle& bundle)
{
    const ArchiveStorageReader* reader = bundle.m_ArchiveStorage;
    if (reader == nullptr)
        return false;
    PersistentManager& persistent = GetPersistentManager();
    for (const ArchiveStorageHeader::Node& node : reader->directoryInfo.nodes)
    {
        if ((node.flags & ArchiveStorageHeader::kSerializedFileNode) == 0)
            continue;
        const std::string path = std::string(AssetBundle::kAssetBundleRootPath) + reader->mountPrefix + node.path;
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<int> classes(kMemTempAlloc);
        persistent.GetAllFileIDsAndClassIDsFromPath(path, ids, classes);
        for (int classID : classes)
            if (classID != kTextAssetClassID && classID != kAssetBundleClassID && classID != kManifestClassID)
                return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureBundleFuzzing();
    AssetBundleLoadFromMemoryAsyncOperation* operation = ORVEL_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemFile)();
    operation->ExecuteSynchronously(data, size);
    const int bundleID = operation->GetAssetBundleInstanceID();
    operation->Release();

    Object* object = bundleID != 0 ? Object::IDToPointer(bundleID) : nullptr;
    if (object != nullptr && object->IsDerivedFrom(kAssetBundleClassID))
    {
        AssetBundle& bundle = *static_cast<AssetBundle*>(object);
        const bool load = OnlyManagerFreeClasses(bundle);
        std::vector<OrvelStr> names;
        GetAllAssetNamesFromAssetBundle(bundle, names);
        for (const OrvelStr& name : names)
        {
            std::string path(name.c_str(), name.size());
            for (char& c : path)
                if (c >= 'A' && c <= 'Z')
                    c = (char)(c - 'A' + 'a');
            (void)bundle.GetPathRange(path);
            if (load)
                (void)bundle.GetImpl(kTextAssetClassID, path);
        }
        UnloadAssetBundle(&bundle, true);
    }
    if (GetAssetBundleFileSystem()->IsMountedToGlobal() || GetAssetBundleManager()->FindAssetBundle("fuzz") != nullptr)
    {
        fprintf(stderr, "bundle memory load fuzz: the bundle stayed mounted or registered after the unload\n");
        abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    EnsureBundleFuzzing();
    bundlefixture::BundleLayout crates;
    crates.cab = "CAB-5e7c1ce5";
    crates.bundleName = "fuzz";
    crates.assets = {{"assets/crate.prefab", 2, {2}}, {"Assets/Lid.PREFAB", 3, {2, 3}}};
    crates.names[2] = "Crate";
    crates.mainAsset = 0;
    int number = 0;
    for (bool compressed : {false, true})
    {
        crates.compressed = compressed;
        const std::string bytes = bundlefixture::WriteBundleArchive(crates);
        FuzzEntrySupport::WriteSeed(folder, "bundle-" + std::to_string(number++), bytes.data(), bytes.size());
        FuzzEntrySupport::WriteSeed(folder, "bundle-" + std::to_string(number++), bytes.data(), bytes.size() / 2);
    }
}

// The caching manager's index threads are joined before the replay ends.
extern "C" void OrvelFinishFuzzReplay()
{
    StopCachingManagerThreads();
}

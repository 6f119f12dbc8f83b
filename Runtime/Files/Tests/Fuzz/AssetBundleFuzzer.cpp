// Fuzz entry of asset bundles: the input is a bundle archive, loaded from
// memory the way a bundle load does (archive reader, prefix, mount under
// "archive:/", the serialized files opened as streams, the bundle object read
// and registered). Its table of contents, preload table and any manifest of
// the files are then used as the player uses them: every asset looked up and
// loaded by path and by bare name with its preload set, the main asset, the
// name lists, the compatibility tests and the manifest queries; last the
// bundle is unloaded with its objects. Objects are loaded only when every
// object of the files is of a class that needs no manager (text assets, the
// bundle and the manifest). Property: no crash, hang or sanitizer report, and
// nothing stays mounted or registered after the unload.
// Seeds: bundles written by the test fixture writer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Runtime/Files/Tests/Fuzz/BundleFuzzSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

using namespace bundlefixture;
using namespace bundlefuzz;

namespace
{
bool OnlyLoadableClasses(const LoadedBundle& loaded)
{
    size_t safe = 0;
    for (int classID : { kTextAssetClassID, kAssetBundleClassID, kManifestClassID })
        safe += loaded.ObjectsOfClass(classID).size();
    size_t all = 0;
    PersistentManager& persistent = GetPersistentManager();
    for (const std::string& path : loaded.GetPaths())
    {
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<int> classes(kMemTempAlloc);
        persistent.GetAllFileIDsAndClassIDsFromPath(path, ids, classes);
        all += ids.size();
    }
    return safe == all;
}

void UseBundle(AssetBundle& bundle, bool load)
{
    std::vector<OrvelStr> names;
    GetAllAssetNamesFromAssetBundle(bundle, names);
    GetAllScenePathsFromAssetBundle(bundle, names);
    std::vector<OrvelStr> scenes;
    GetAllSceneNamesFromAssetBundle(bundle, scenes);
    for (const OrvelStr& scene : scenes)
        (void)GetAssetBundleManager()->GetAssetBundleScenePath(std::string(scene.c_str(), scene.size()));
    std::string error;
    (void)TestAssetBundleCompatibility(bundle, "fuzz", error);

    dynamic_array<int> preload(kMemTempAlloc);
    for (const OrvelStr& name : names)
    {
        const std::string path(name.c_str(), name.size());
        const std::string bare = path.substr(path.rfind('/') + 1);
        (void)bundle.GetPathRange(bare);
        (void)CalculatePreloadAssetsAndObjectToLoad(bundle, path, true, preload);
        if (!load)
            continue;
        (void)bundle.GetImpl(kTextAssetClassID, path);
        (void)bundle.GetImpl(kAssetBundleClassID, bare);
        for (AssetBundle::AssetMap::const_iterator it = bundle.GetPathRange(path).first;
             it != bundle.GetPathRange(path).second; ++it)
            ForcePreload(bundle, it->second, false);
    }
    (void)CalculatePreloadAssetsAndObjectToLoad(bundle, std::string(), true, preload);
    (void)CalculatePreloadAssetsAndObjectToLoad(bundle, std::string(), false, preload);
    if (load)
        (void)LoadMainObjectFromAssetBundle(bundle);
}

void UseManifest(AssetBundleManifest& manifest)
{
    std::vector<OrvelStr> names;
    manifest.GetAllAssetBundles(names);
    std::vector<OrvelStr> out;
    manifest.GetAllAssetBundlesWithVariant(out);
    for (const OrvelStr& name : names)
    {
        (void)manifest.GetAssetBundleHash(name);
        manifest.CollectDirectDependencies(name, out);
        manifest.CollectAllDependencies(name, out);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureBundleFuzzing();
    {
        LoadedBundle loaded(std::string((const char*)data, size));
        if (loaded.IsMounted())
        {
            const bool load = OnlyLoadableClasses(loaded);
            if (AssetBundle* bundle = loaded.GetBundle())
                UseBundle(*bundle, load);
            std::string error;
            for (const std::string& path : loaded.GetPaths())
                (void)TestAssetBundleCompatibility(path, "fuzz", error);
            if (load)
            {
                for (int instanceID : loaded.ObjectsOfClass(kManifestClassID))
                {
                    Object* object = ReadObjectFromPersistentManager(instanceID);
                    if (object != nullptr && object->IsDerivedFrom(kManifestClassID))
                        UseManifest(*static_cast<AssetBundleManifest*>(object));
                }
            }
        }
    }
    if (GetAssetBundleFileSystem()->IsMountedToGlobal())
    {
        fprintf(stderr, "asset bundle fuzz: the bundle root stayed mounted after the unload\n");
        abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    EnsureBundleFuzzing();
    BundleLayout textures;
    textures.bundleName = "textures";
    textures.assets = { { "assets/stone.png", 2, { 2, 3 } }, { "assets/stone.png", 3, { 3 } }, { "assets/wood.png", 4, { 4 } } };
    textures.mainAsset = 2;
    textures.dependencies = { "shared", "textures" };
    textures.manifest.localID = 9;
    textures.manifest.bundles = { { 0, "textures", 5, { 1 } }, { 1, "shared", 7, { 0 } }, { 3, "Upper/Name", 1, { 2 } } };
    textures.manifest.variants = { 1, 4 };

    BundleLayout scenes;
    scenes.cab = "BuildPlayer-Cave.sharedAssets";
    scenes.bundleName = "scenes";
    scenes.scenes = true;
    scenes.assets = { { "assets/scenes/cave.unity", 0, {} }, { "assets/scenes/town.unity", 0, {} } };

    BundleLayout old = textures;
    old.runtimeCompatibility = 0;
    old.manifest.localID = 0;

    int number = 0;
    for (BundleLayout* layout : { &textures, &scenes, &old })
    {
        for (bool compressed : { false, true })
        {
            layout->compressed = compressed;
            const std::string bytes = WriteBundleArchive(*layout);
            FuzzEntrySupport::WriteSeed(folder, "bundle-" + std::to_string(number++), bytes.data(), bytes.size());
        }
    }
}

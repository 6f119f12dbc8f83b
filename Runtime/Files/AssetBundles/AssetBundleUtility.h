#pragma once

// Taking assets out of a loaded bundle: preload sets, synchronous and queued
// loads of named, main and sub-assets, name lists, path prefixes, the
// compatibility tests and closing a bundle's file streams. Everything runs on
// the main thread except the queued operation's load.

#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/LoadOperation.h"

typedef struct _MonoObject MonoObject;
class Object;
class WWW;

/// Loads the preload set of a bundle request on the loading thread.
class AssetBundleLoadAssetOperation : public LoadOperation
{
public:
    /// The operation for the path's entries (the main asset for an empty path
    /// without sub-assets); done at once when nothing needs loading.
    static AssetBundleLoadAssetOperation* LoadAsset(AssetBundle& bundle, const std::string& path, bool withSubAssets);
    /// Loads the main asset's preload set now; its instance ID, or 0 when the bundle has none.
    static int PreloadSyncAndGetMainObject(AssetBundle& bundle);
};

/// Fills out with the objects to load for the request, ordered; the main
/// asset's instance ID when the main asset was asked for (empty path, no
/// sub-assets), else 0.
int CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& path, bool withSubAssets,
                                          dynamic_array<int>& out);
/// Loads what the asset's slice needs (only its scripts when onlyScripts) that is not in memory.
void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool onlyScripts);
/// Appends the objects of the entries whose managed class is or derives from
/// the requested type, each with its preload set loaded first.
void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::range entries, MonoObject* type,
                               std::vector<Object*>& out, bool stopAtFirst);
Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type);
/// Every matching asset of the name (of the whole bundle for an empty name).
void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type,
                                          std::vector<Object*>& out);
Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle);

/// The keys of an asset bundle, each once; nothing for a scene bundle.
void GetAllAssetNamesFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out);
/// The keys of a scene bundle, repeats included; nothing for other bundles.
void GetAllScenePathsFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out);
/// The last component without extension of every key of a scene bundle.
void GetAllSceneNamesFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out);

/// "CAB-1234" gives "CAB-1234/", "BuildPlayer-Level1.sharedAssets" gives "BuildPlayer-Level1/", others "".
std::string GetAssetBundlePrefix(const std::string& name);
/// "archive:/" followed by the name's prefix.
std::string GetAbsoluteAssetBundlePrefix(const std::string& name);
bool IsAssetBundleFilename(const std::string& name);
/// An extension that is empty, "assets" or "sharedAssets".
bool IsSerializedFileAssetFilePath(const std::string& path);

/// False (with the error text) when the bundle was not built for this runtime.
bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& bundleName, std::string& error);
/// False (with the error text) when an opened serialized file without type
/// trees stores a class or script layout other than this build's.
bool TestAssetBundleCompatibility(const std::string& path, const std::string& bundleName, std::string& error);
/// Closes the serialized file of each path.
void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths);
/// The bundle of a finished download (waiting for it when it may block):
/// the bundle its web stream loaded, or null.
AssetBundle* ExtractAssetBundle(WWW& download);
/// Unloads a bundle: forgets it in the manager, destroys what was loaded from
/// its files (when unloadAllLoadedObjects; otherwise those objects stay and
/// belong to no file), destroys the bundle object, closes its files, unmounts
/// and releases its archive and deletes its hand-over folder.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);

/// The mount point of the memory file system, where converted archives that are not cached live.
extern const char kAssetBundleMemoryRoot[];
/// True for a path in the memory file system. A bundle whose delete-on-unload
/// folder is there holds one mount of it, released when the bundle is unloaded.
bool IsInMemoryFileSystem(const std::string& path);

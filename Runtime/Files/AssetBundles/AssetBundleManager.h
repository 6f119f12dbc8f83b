#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/Strings/ConstantString.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"

class AssetBundle;

/// The player-wide registry of loaded asset bundles: by bundle name (so that a
/// bundle's dependency names lead to the bundles holding the objects it
/// references) and by scene name. It also turns a list of objects to load into
/// the full ordered list: the objects, the preload slices of the dependency
/// bundles' assets they reference (recursively), scripts first, then by file
/// and local ID.
///
/// Registration runs on the main thread and preload collection also on the
/// loading thread: one mutex guards both maps for every change and look-up.
class AssetBundleManager
{
public:
    /// One object to load.
    struct PreloadData
    {
        int instanceID;
        SerializedObjectIdentifier identifier;
        /// -1 for a MonoScript (class 115), else 0.
        int scriptOrder;
    };

    struct ConstantStringLess
    {
        bool operator()(const ConstantString& a, const ConstantString& b) const { return strcmp(a.c_str(), b.c_str()) < 0; }
    };
    typedef vector_map<ConstantString, AssetBundle*, ConstantStringLess> AssetBundleMap;
    typedef std::map<std::string, AssetBundle*> SceneMap;

    AssetBundleManager();
    ~AssetBundleManager();

    /// Registers the bundle under its name (replacing another of that name)
    /// and its scenes (a scene already claimed keeps its bundle, with a warning).
    void RegisterAssetBundle(AssetBundle* bundle);
    /// Forgets the bundle's name and the scenes that point to it (the bundle is not destroyed).
    void UnloadAssetBundle(AssetBundle* bundle);

    /// Replaces preload by the complete sorted list of objects to load, with
    /// the assets of the named bundles that the objects reference.
    void CollectPreloadData(const std::vector<ConstantString>& dependencies, dynamic_array<int>& preload, bool onlyScripts);
    void CollectPreloadData(const ConstantString* dependencies, size_t dependencyCount, dynamic_array<int>& preload,
                            bool onlyScripts);
    /// The first named bundle holding the object as an asset, after appending
    /// its preload slices to out; null when none does.
    AssetBundle* CollectPreloadData(int instanceID, const std::vector<ConstantString>& dependencies, dynamic_array<int>& out);
    /// Adds every ID of the list not yet visited, following each into the
    /// first named bundle that holds it and that bundle's dependencies.
    void CollectPreloadDataRecursively(const ConstantString* dependencies, size_t dependencyCount,
                                       const dynamic_array<int>& instanceIDs, std::set<int>& visited);
    /// Appends the object's entry unless onlyScripts and it is no MonoScript.
    void AddPreloadData(int instanceID, dynamic_array<PreloadData>& preloadData, bool onlyScripts);
    static bool SortPreloadDataByIdentifier(const PreloadData& a, const PreloadData& b);
    /// Sorts the entries and writes their instance IDs to out (exactly as many).
    static void SortPreloadDataArray(dynamic_array<PreloadData>& preloadData, dynamic_array<int>& out);

    /// "archive:/<prefix of the bundle's first node>/BuildPlayer-<scene>", or
    /// empty for an unknown scene or a bundle without a read directory.
    std::string GetAssetBundleScenePath(const std::string& sceneName) const;

    /// The bundle registered under the name, or null (empty names are never registered).
    AssetBundle* FindAssetBundle(const char* name) const;

private:
    AssetBundleMap m_AssetBundles;
    SceneMap m_SceneToAssetBundle;
    mutable Mutex m_Mutex;
};

/// The process-wide manager (between run-time start-up and clean-up).
AssetBundleManager* GetAssetBundleManager();

/*
 * Keeps loaded bundles findable by bundle name and by scene name, and works out which objects must
 * be loaded together with a given set. RegisterAssetBundle and UnloadAssetBundle fill and empty
 * two maps, which the lookups read under the same mutex. The preload methods follow an object's
 * dependencies from bundle to bundle, then sort the result so that scripts come first and the rest
 * follows file order. Scene code reaches the manager through two function hooks, one set by the
 * constructor and one during static initialisation.
 */
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"

#include <algorithm>

#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/OrvelScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SceneLoadHooks.h"

namespace
{
const int kMonoScriptClassID = 115;

RuntimeStatic<AssetBundleManager> gAssetBundleManager(kMemManager, true, "AssetBundleManager", 1);
}

AssetBundleManager* GetAssetBundleManager()
{
    return gAssetBundleManager.Get();
}

namespace
{
std::string AssetBundleScenePath(const std::string& sceneName)
{
    return GetAssetBundleManager()->GetAssetBundleScenePath(sceneName);
}
}

AssetBundleManager::AssetBundleManager()
{
    // Scene resolution asks the loaded bundles for a scene once there is a
    // manager to hold them.
    gSceneSourceHooks.assetBundleScenePath = &AssetBundleScenePath;
}

AssetBundleManager::~AssetBundleManager()
{
}

AssetBundle* AssetBundleManager::FindAssetBundle(const char* name) const
{
    // Bundles without a name are never entered in the map, so an empty name cannot match.
    if (name == nullptr || *name == '\0')
        return nullptr;
    Mutex::AutoLock lock(m_Mutex);
    ConstantString key;
    key.assign(name, kMemTempAlloc);
    AssetBundleMap::const_iterator found = m_AssetBundles.find(key);
    return found != m_AssetBundles.end() ? found->second : nullptr;
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<OrvelStr> scenes;
    // The names are gathered before the lock is taken, which keeps the locked part down to the map
    // changes.
    GetAllSceneNamesFromAssetBundle(*bundle, scenes);
    Mutex::AutoLock lock(m_Mutex);
    // A later bundle with the same name takes over the entry, unlike scenes below, where the first
    // bundle keeps the name and the later one only causes a warning.
    if (*bundle->m_AssetBundleName.c_str() != '\0')
        m_AssetBundles.find_or_insert(bundle->m_AssetBundleName) = bundle;
    for (const OrvelStr& scene : scenes)
    {
        const std::string name(scene.c_str(), scene.size());
        if (!m_SceneToAssetBundle.insert(std::make_pair(name, bundle)).second)
            DebugStringToFile(Format("Level '%s' is already registered with another AssetBundle", name.c_str()).c_str(),
                              0, __FILE__, __LINE__, kLogModeWarning);
    }
}

void AssetBundleManager::UnloadAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<OrvelStr> scenes;
    GetAllSceneNamesFromAssetBundle(*bundle, scenes);
    Mutex::AutoLock lock(m_Mutex);
    if (*bundle->m_AssetBundleName.c_str() != '\0')
        m_AssetBundles.erase_one(bundle->m_AssetBundleName);
    for (const OrvelStr& scene : scenes)
    {
        SceneMap::iterator found = m_SceneToAssetBundle.find(std::string(scene.c_str(), scene.size()));
        // The scene may belong to another bundle that registered it first; that bundle's entry
        // must survive this unload.
        if (found != m_SceneToAssetBundle.end() && found->second == bundle)
            m_SceneToAssetBundle.erase(found);
    }
}

void AssetBundleManager::CollectPreloadData(const std::vector<ConstantString>& dependencies,
                                            dynamic_array<int>& preload, bool onlyScripts)
{
    CollectPreloadData(dependencies.data(), dependencies.size(), preload, onlyScripts);
}

void AssetBundleManager::CollectPreloadData(const ConstantString* dependencies, size_t dependencyCount,
                                            dynamic_array<int>& preload, bool onlyScripts)
{
    // The list is both input and output: it names the objects to start from and is replaced by the
    // sorted result.
    if (preload.empty())
        return;
    dynamic_array<PreloadData> preloadData(kMemTempAlloc);
    if (dependencyCount != 0)
    {
        // The set drops duplicates and also stops the recursion from visiting an object twice.
        std::set<int> visited;
        {
            // The lock covers only the walk over the bundles and is released before AddPreloadData
            // calls the persistent manager.
            Mutex::AutoLock lock(m_Mutex);
            CollectPreloadDataRecursively(dependencies, dependencyCount, preload, visited);
        }
        for (int instanceID : visited)
            AddPreloadData(instanceID, preloadData, onlyScripts);
    }
    else
    {
        // Without dependencies no bundle is searched, and just the given objects are sorted. The
        // script filter compacts the list in place: from 7, 8, 9 with 7 and 9 being scripts, it
        // keeps 7, 9.
        if (onlyScripts)
        {
            PersistentManager* manager = GetPersistentManagerPtr();
            size_t kept = 0;
            for (size_t i = 0; i < preload.size(); ++i)
            {
                if (manager != nullptr && manager->GetSerializedClassID(preload[i]) == kMonoScriptClassID)
                    preload[kept++] = preload[i];
            }
            preload.resize_uninitialized(kept);
        }
        for (size_t i = 0; i < preload.size(); ++i)
            AddPreloadData(preload[i], preloadData, onlyScripts);
    }
    SortPreloadDataArray(preloadData, preload);
}

// The caller must hold m_Mutex, as the bundle map is read here without locking.
void AssetBundleManager::CollectPreloadDataRecursively(const ConstantString* dependencies, size_t dependencyCount,
                                                       const dynamic_array<int>& instanceIDs, std::set<int>& visited)
{
    // Each level has its own scratch list, because the nested call is still iterating over the one
    // passed to it.
    dynamic_array<int> scratch(kMemTempAlloc);
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        const int instanceID = instanceIDs[i];
        // Also ends cycles: if object 1 needs 2 and 2 needs 1, the second meeting with 1 goes no
        // deeper.
        if (!visited.insert(instanceID).second)
            continue;
        for (size_t d = 0; d < dependencyCount; ++d)
        {
            if (*dependencies[d].c_str() == '\0')
                continue;
            AssetBundleMap::const_iterator found = m_AssetBundles.find(dependencies[d]);
            if (found == m_AssetBundles.end())
                continue;
            const AssetBundle* bundle = found->second;
            // Dependencies are asked in order and the first bundle with preload data for the
            // object wins. An object that none of them knows stays in the set, but leads no
            // further.
            if (!bundle->GetPreloadData(instanceID, scratch))
                continue;
            // The found objects are looked up through that bundle's own dependencies, not through
            // the list this call was given.
            CollectPreloadDataRecursively(bundle->m_Dependencies.data(), bundle->m_Dependencies.size(), scratch, visited);
            scratch.clear();
            break;
        }
    }
}

// Looks up one object without recursion: the first listed bundle that has preload data for it
// fills the output and is returned, or null when none does.
AssetBundle* AssetBundleManager::CollectPreloadData(int instanceID, const std::vector<ConstantString>& dependencies,
                                                    dynamic_array<int>& out)
{
    Mutex::AutoLock lock(m_Mutex);
    for (const ConstantString& name : dependencies)
    {
        if (*name.c_str() == '\0')
            continue;
        AssetBundleMap::const_iterator found = m_AssetBundles.find(name);
        if (found != m_AssetBundles.end() && found->second->GetPreloadData(instanceID, out))
            return found->second;
    }
    return nullptr;
}

void AssetBundleManager::AddPreloadData(int instanceID, dynamic_array<PreloadData>& preloadData, bool onlyScripts)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    // Without a persistent manager the class is -1, so a request for scripts only then adds
    // nothing.
    const int classID = manager != nullptr ? manager->GetSerializedClassID(instanceID) : -1;
    if (classID != kMonoScriptClassID && onlyScripts)
        return;
    PreloadData data;
    data.instanceID = instanceID;
    // An object in no file sorts before the objects of files.
    if (manager == nullptr || !manager->InstanceIDToSerializedObjectIdentifier(instanceID, data.identifier))
        data.identifier = SerializedObjectIdentifier(-1, 0);
    // The lower value puts scripts ahead of all other objects in the sort.
    data.scriptOrder = classID == kMonoScriptClassID ? -1 : 0;
    preloadData.push_back(data);
}

// Orders by script first, then file, then position in the file. A script in file 5 precedes an
// ordinary object in file 2, and in file 2 local identifier 1 precedes 40, so objects of one file
// stay together in ascending order.
bool AssetBundleManager::SortPreloadDataByIdentifier(const PreloadData& a, const PreloadData& b)
{
    if (a.scriptOrder != b.scriptOrder)
        return a.scriptOrder < b.scriptOrder;
    if (a.identifier.serializedFileIndex != b.identifier.serializedFileIndex)
        return a.identifier.serializedFileIndex < b.identifier.serializedFileIndex;
    return a.identifier.localIdentifierInFile < b.identifier.localIdentifierInFile;
}

void AssetBundleManager::SortPreloadDataArray(dynamic_array<PreloadData>& preloadData, dynamic_array<int>& out)
{
    // Entries that compare equal, such as several objects in no file, end up in no fixed order.
    std::sort(preloadData.begin(), preloadData.end(), &SortPreloadDataByIdentifier);
    out.resize_uninitialized(preloadData.size());
    for (size_t i = 0; i < preloadData.size(); ++i)
        out[i] = preloadData[i].instanceID;
}

std::string AssetBundleManager::GetAssetBundleScenePath(const std::string& sceneName) const
{
    Mutex::AutoLock lock(m_Mutex);
    SceneMap::const_iterator found = m_SceneToAssetBundle.find(sceneName);
    if (found == m_SceneToAssetBundle.end())
        return std::string();
    const ArchiveStorageReader* reader = found->second->m_ArchiveStorage;
    // An empty string is the answer for an unknown scene and equally for a bundle whose archive
    // directory is not available.
    if (reader == nullptr || !reader->IsDirectoryRead() || reader->directoryInfo.nodes.empty())
        return std::string();
    // The scene file is addressed below the prefix of the archive's first node: scene "Level1"
    // gives a path that ends in "BuildPlayer-Level1".
    return AppendPathName(GetAbsoluteAssetBundlePrefix(reader->directoryInfo.nodes[0].path), "BuildPlayer-" + sceneName);
}

namespace
{
/// A scene load's preload step: the shared-assets file's dependencies, all objects.
void CollectSceneLoadPreloadData(const ConstantString* dependencies, size_t dependencyCount, dynamic_array<int>& preload)
{
    GetAssetBundleManager()->CollectPreloadData(dependencies, dependencyCount, preload, false);
}

// The variable exists for its initialiser: the comma expression installs the hook during static
// initialisation and then yields true.
[[maybe_unused]] const bool gSceneLoadPreloadHookInstalled =
    (gSceneLoadHooks.collectPreloadData = &CollectSceneLoadPreloadData, true);
}

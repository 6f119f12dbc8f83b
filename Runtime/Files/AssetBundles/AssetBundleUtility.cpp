#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"

#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundleDownloadHooks.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const char* const kIncompatibleRuntimeMessage =
    "The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Orvel "
    "runtime. Rebuild the AssetBundle to fix this error.";
const char* const kIncompatibleClassesMessage =
    "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. Rebuild "
    "the AssetBundle to fix this error.";
const char* const kIncompatibleScriptsMessage =
    "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the "
    "currently loaded ones. Rebuild the AssetBundle to fix this error.";

bool IsInMemory(int instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

/// The live object, else the one read now (null when it cannot be loaded).
Object* GetOrLoad(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}

void AppendSlice(const AssetBundle& bundle, const AssetBundle::AssetInfo& info, dynamic_array<int>& out)
{
    const std::pair<int, int> slice = bundle.GetPreloadSlice(info);
    for (int i = slice.first; i < slice.second; ++i)
        out.push_back(bundle.GetPreloadInstanceID(i));
}

/// Loads every non-zero ID of the list that is not in memory, in list order.
void LoadMissing(const dynamic_array<int>& instanceIDs)
{
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        if (instanceIDs[i] != 0 && !IsInMemory(instanceIDs[i]))
            ReadObjectFromPersistentManager(instanceIDs[i]);
    }
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

void CompletePreloadSet(AssetBundle& bundle, dynamic_array<int>& out, bool onlyScripts)
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->CollectPreloadData(bundle.m_Dependencies, out, onlyScripts);
}
}

int CalculatePreloadAssetsAndObjectToLoad(AssetBundle& bundle, const std::string& path, bool withSubAssets,
                                          dynamic_array<int>& out)
{
    out.clear();
    if (path.empty() && !withSubAssets)
    {
        const AssetBundle::AssetInfo& main = bundle.m_MainAsset;
        if (main.preloadSize == 0)
            return 0;
        const int mainID = main.asset.GetInstanceID();
        if (IsInMemory(mainID))
            return mainID;
        AppendSlice(bundle, main, out);
        CompletePreloadSet(bundle, out, false);
        return mainID;
    }

    const AssetBundle::range entries = path.empty() ? bundle.GetAll() : bundle.GetPathRange(path);
    if (entries.first == entries.second)
        return 0;
    for (AssetBundle::AssetMap::const_iterator it = entries.first; it != entries.second; ++it)
    {
        if (!IsInMemory(it->second.asset.GetInstanceID()))
            AppendSlice(bundle, it->second, out);
        if (!withSubAssets)
            break;
    }
    CompletePreloadSet(bundle, out, false);
    return 0;
}

AssetBundleLoadAssetOperation* AssetBundleLoadAssetOperation::LoadAsset(AssetBundle& bundle, const std::string& path,
                                                                        bool withSubAssets)
{
    dynamic_array<int> preload(kMemDynamicArray);
    CalculatePreloadAssetsAndObjectToLoad(bundle, path, withSubAssets, preload);
    AssetBundleLoadAssetOperation* operation = new AssetBundleLoadAssetOperation();
    if (preload.empty())
    {
        operation->SetNoWorkToDo();
        return operation;
    }
    operation->m_InstanceIDs = std::move(preload);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

int AssetBundleLoadAssetOperation::PreloadSyncAndGetMainObject(AssetBundle& bundle)
{
    dynamic_array<int> preload(kMemTempAlloc);
    const int mainID = CalculatePreloadAssetsAndObjectToLoad(bundle, std::string(), false, preload);
    if (mainID != 0)
        LoadMissing(preload);
    return mainID;
}

void ForcePreload(AssetBundle& bundle, const AssetBundle::AssetInfo& info, bool onlyScripts)
{
    dynamic_array<int> preload(kMemTempAlloc);
    AppendSlice(bundle, info, preload);
    if (preload.empty())
        return;
    CompletePreloadSet(bundle, preload, onlyScripts);
    LoadMissing(preload);
}

void ProcessAssetBundleEntries(AssetBundle& bundle, AssetBundle::range entries, MonoObject* type,
                               std::vector<Object*>& out, bool stopAtFirst)
{
    MonoClass* requested = type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr;
    for (AssetBundle::AssetMap::const_iterator it = entries.first; it != entries.second; ++it)
    {
        ForcePreload(bundle, it->second, true);
        Object* object = GetOrLoad(it->second.asset.GetInstanceID());
        if (object == nullptr)
            continue;
        MonoObject* wrapper = ScriptingRuntime::WrapperFor(object);
        if (wrapper == nullptr || requested == nullptr ||
            !scripting_class_is_subclass_of(scripting_object_get_class(wrapper), requested))
            continue;
        ForcePreload(bundle, it->second, false);
        out.push_back(object);
        if (stopAtFirst)
            return;
    }
}

Object* LoadNamedObjectFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type)
{
    std::vector<Object*> found;
    ProcessAssetBundleEntries(bundle, bundle.GetPathRange(name), type, found, true);
    return found.empty() ? nullptr : found.front();
}

void LoadAssetWithSubAssetFromAssetBundle(AssetBundle& bundle, const std::string& name, MonoObject* type,
                                          std::vector<Object*>& out)
{
    ProcessAssetBundleEntries(bundle, name.empty() ? bundle.GetAll() : bundle.GetPathRange(name), type, out, false);
}

Object* LoadMainObjectFromAssetBundle(AssetBundle& bundle)
{
    ForcePreload(bundle, bundle.m_MainAsset, true);
    const int mainID = AssetBundleLoadAssetOperation::PreloadSyncAndGetMainObject(bundle);
    return mainID != 0 ? GetOrLoad(mainID) : nullptr;
}

void GetAllAssetNamesFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out)
{
    if (bundle.m_IsStreamedSceneAssetBundle)
        return;
    const OrvelStr* last = nullptr;
    for (const auto& entry : bundle.m_Container)
    {
        if (last != nullptr && *last == entry.first)
            continue;
        out.push_back(entry.first);
        last = &entry.first;
    }
}

void GetAllScenePathsFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : bundle.m_Container)
        out.push_back(entry.first);
}

void GetAllSceneNamesFromAssetBundle(const AssetBundle& bundle, std::vector<OrvelStr>& out)
{
    if (!bundle.m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : bundle.m_Container)
    {
        const std::string name =
            DeletePathNameExtension(GetLastPathNameComponent(std::string(entry.first.c_str(), entry.first.size())));
        out.push_back(OrvelStr(name.c_str(), name.size()));
    }
}

std::string GetAssetBundlePrefix(const std::string& name)
{
    if (StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB"))
        return name + "/";
    if (StartsWith(name, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(name)) + "/";
    return std::string();
}

std::string GetAbsoluteAssetBundlePrefix(const std::string& name)
{
    return std::string(AssetBundle::kAssetBundleRootPath) + GetAssetBundlePrefix(name);
}

bool IsAssetBundleFilename(const std::string& name)
{
    return StartsWith(name, "BuildPlayer-") || StartsWith(name, "CustomAssetBundle") || StartsWith(name, "CAB");
}

bool IsSerializedFileAssetFilePath(const std::string& path)
{
    const std::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

bool TestAssetBundleCompatibility(AssetBundle& bundle, const std::string& bundleName, std::string& error)
{
    error.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    error = Format(kIncompatibleRuntimeMessage, bundleName.c_str());
    return false;
}

bool TestAssetBundleCompatibility(const std::string& path, const std::string& bundleName, std::string& error)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedFile* file = manager != nullptr ? manager->GetSerializedFileInternal(path) : nullptr;
    if (file == nullptr || file->HasTypeTrees())
        return true;
    BuildSettings* settings = GetBuildSettingsPtr();
    for (const auto& entry : file->GetTypes())
    {
        const int typeID = entry.first;
        const bool script = IsTypeIDScript(typeID);
        Hash128 expected;
        if (settings != nullptr)
        {
            if (script)
            {
                Hash128 key;
                memcpy(key.hashData.bytes, entry.second.scriptID.words, sizeof(key.hashData.bytes));
                expected = settings->GetHashOfScript(key);
            }
            else
                expected = settings->GetHashOfClass(typeID);
        }
        if (memcmp(expected.hashData.bytes, entry.second.GetOldTypeHash().words, sizeof(expected.hashData.bytes)) != 0)
        {
            error = Format(script ? kIncompatibleScriptsMessage : kIncompatibleClassesMessage, bundleName.c_str());
            return false;
        }
    }
    return true;
}

void UnloadAssetBundleFileStreams(const std::vector<std::string>& paths)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    for (const std::string& path : paths)
        manager->UnloadStream(path, true);
}

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects)
{
    if (bundle == nullptr)
        return;
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->UnloadAssetBundle(bundle);
    ArchiveStorageReader* reader = bundle->m_ArchiveStorage;
    if (reader == nullptr)
    {
        ErrorStringObject("Resource file has already been unloaded.", bundle->GetInstanceID());
        return;
    }
    const std::string deleteOnUnload = bundle->m_DeleteOnUnloadPath;
    const std::string cachedEntry = bundle->m_CachedEntryFolder;
    const int bundleID = bundle->GetInstanceID();

    // The bundle's serialized files, as they are mounted under the root.
    std::vector<std::string> paths;
    for (const ArchiveStorageHeader::Node& node : reader->directoryInfo.nodes)
    {
        if ((node.flags & ArchiveStorageHeader::kSerializedFileNode) != 0)
            paths.push_back(std::string(AssetBundle::kAssetBundleRootPath) + reader->mountPrefix + node.path);
    }

    PersistentManager* persistent = GetPersistentManagerPtr();
    for (const std::string& path : paths)
    {
        if (persistent == nullptr)
            break;
        if (unloadAllLoadedObjects)
        {
            std::set<int> loaded;
            persistent->GetLoadedInstanceIDsAtPath(path, loaded);
            LockObjectCreation();
            for (int instanceID : loaded)
            {
                // The bundle object goes last, on its own.
                if (instanceID == bundleID)
                    continue;
                if (Object* object = Object::IDToPointer(instanceID))
                    delete_object_internal(object);
            }
            UnlockObjectCreation();
        }
        persistent->RemoveObjectsFromPath(path);
    }

    bundle->m_ArchiveStorage = nullptr;
    bundle->SetIsPersistent(false);
    DestroySingleObject(bundle);

    if (persistent != nullptr)
    {
        for (const std::string& path : paths)
            persistent->UnloadStream(path);
    }
    GetAssetBundleFileSystem()->RemoveArchive(reader);
    reader->Release();
    if (!deleteOnUnload.empty())
    {
        DeleteFileOrDirectoryIfExists(deleteOnUnload.c_str(), true);
        if (IsInMemoryFileSystem(deleteOnUnload))
            gFileSystem->UnmountMemoryFileSystem();
    }
    if (!cachedEntry.empty())
        GetCachingManager().DidUnloadAssetBundle(cachedEntry);
}

AssetBundleDownloadHooks gAssetBundleDownloadHooks = {};

AssetBundle* ExtractAssetBundle(WWW& download)
{
    const int kAssetBundleClassID = 142;
    if (gAssetBundleDownloadHooks.downloadedAssetBundleInstanceID == nullptr)
        return nullptr;
    const int instanceID = gAssetBundleDownloadHooks.downloadedAssetBundleInstanceID(download);
    Object* object = GetOrLoad(instanceID);
    return object != nullptr && object->IsDerivedFrom(kAssetBundleClassID) ? static_cast<AssetBundle*>(object) : nullptr;
}

const char kAssetBundleMemoryRoot[] = "mem:/";

bool IsInMemoryFileSystem(const std::string& path)
{
    return path.compare(0, sizeof(kAssetBundleMemoryRoot) - 1, kAssetBundleMemoryRoot) == 0;
}

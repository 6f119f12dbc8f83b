// The internal calls of AssetBundleCreateRequest and AssetBundle (bundles
// loaded from files or memory, at once or through operations, and the assets
// taken out of them), of AssetBundleManifest and of Caching (the bundle
// download cache).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromFileAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromMemoryAsyncOperation.h"
#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// File and memory loads share this operation base, so one wrapper type reads the request's pointer
// for either kind.
typedef ScriptingObjectWithIntPtrField<AssetBundleLoadFromAsyncOperation> BundleLoadWrapper;

// The array is as long as the vector, so no names give an empty array rather than null. Each
// string is stored before the next one is created, and the length is passed along with the
// characters instead of being searched for.
MonoArray* StringArray(const std::vector<OrvelStr>& strings)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().systemString, sizeof(MonoString*),
                                           (uint32_t)strings.size());
    for (size_t i = 0; i < strings.size(); ++i)
        mono_array_setref(array, i, MonoStringNew(std::string(strings[i].c_str(), strings[i].size())));
    return array;
}

// Managed text is converted to UTF-8 and then to the engine's string type, in which the manifest
// takes its bundle names.
OrvelStr EngineString(MonoString* text)
{
    const std::string utf8 = ICallString(text).AsUTF8();
    return OrvelStr(utf8.c_str(), utf8.size());
}

/// The bundle of a finished load, resolved (loaded on demand) and wrapped; null without one.
MonoObject* LoadedBundle(int instanceID)
{
    // Instance ID 0 stands for no bundle and must not be resolved; this is how a failed load
    // becomes null for the script.
    return instanceID != 0 ? Wrap(PPtrForInstanceID<AssetBundle>(instanceID)) : nullptr;
}

/// A request handed to scripts: it owns the operation from now on.
MonoObject* NewCreateRequest(AssetBundleLoadFromAsyncOperation* operation)
{
    MonoObject* request = scripting_object_new(GetCoreScriptingClasses().assetBundleCreateRequest);
    // The operation's address is kept in the managed request, where the calls of
    // AssetBundleCreateRequest find it again. The caller must not release the operation after
    // this.
    BundleLoadWrapper(request).SetPtr(operation);
    return request;
}

// OrvelEngine.AssetBundleCreateRequest

MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(MonoObject* self)
{
    AssetBundleLoadFromAsyncOperation* operation = BundleLoadWrapper(self).GetPtr();
    // Null covers two cases: a request that has no operation, and an operation whose bundle ID is
    // 0.
    return operation != nullptr ? LoadedBundle(operation->GetAssetBundleInstanceID()) : nullptr;
}

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(MonoObject* self)
{
    if (AssetBundleLoadFromAsyncOperation* operation = BundleLoadWrapper(self).GetPtr())
        operation->SetCheckCompatibility(false);
}

// OrvelEngine.AssetBundle: loading

MonoObject* AssetBundle_CUSTOM_LoadFromFileAsync(MonoString* path, uint32_t crc)
{
    const std::string file = ICallString(path).AsUTF8();
    AssetBundleLoadFromFileAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromFileAsyncOperation, kMemFile)(file);
    // The expected checksum is set before the start, because Execute may already be at work when
    // it returns.
    operation->SetExpectedCRC(crc);
    operation->Execute();
    return NewCreateRequest(operation);
}

// Unlike the asynchronous call, this one keeps the operation to itself: it creates, runs and
// releases it here, and the script receives the bundle instead of a request.
MonoObject* AssetBundle_CUSTOM_LoadFromFile(MonoString* path, uint32_t crc)
{
    const std::string file = ICallString(path).AsUTF8();
    AssetBundleLoadFromFileAsyncOperation* operation =
        ORVEL_NEW(AssetBundleLoadFromFileAsyncOperation, kMemFile)(file);
    operation->SetExpectedCRC(crc);
    operation->ExecuteSynchronously();
    // The ID is read while the operation is still held. After Release the operation may be gone,
    // and the plain integer is all that is needed to find the bundle.
    const int bundle = operation->GetAssetBundleInstanceID();
    operation->Release();
    return LoadedBundle(bundle);
}

MonoObject* AssetBundle_CUSTOM_LoadFromMemoryAsync(MonoArray* binary, uint32_t crc)
{
    // A null array gives a null request instead of an exception, and it has to be caught before
    // the view reads the array. An empty array is not null and goes on with length 0.
    if (binary == nullptr)
        return nullptr;
    ScriptingArrayView<uint8_t> bytes(binary);
    AssetBundleLoadFromMemoryAsyncOperation* operation = ORVEL_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemFile)();
    operation->SetExpectedCRC(crc);
    operation->Execute(bytes.data, bytes.length);
    return NewCreateRequest(operation);
}

MonoObject* AssetBundle_CUSTOM_LoadFromMemory(MonoArray* binary, uint32_t crc)
{
    if (binary == nullptr)
        return nullptr;
    ScriptingArrayView<uint8_t> bytes(binary);
    AssetBundleLoadFromMemoryAsyncOperation* operation = ORVEL_NEW(AssetBundleLoadFromMemoryAsyncOperation, kMemFile)();
    // As with files, the checksum has to be in place before the load runs.
    operation->SetExpectedCRC(crc);
    operation->ExecuteSynchronously(bytes.data, bytes.length);
    // The same order as in LoadFromFile: take the ID, release the operation, then resolve the
    // bundle.
    const int bundle = operation->GetAssetBundleInstanceID();
    operation->Release();
    return LoadedBundle(bundle);
}

// OrvelEngine.AssetBundle: assets

MonoObject* AssetBundle_Get_Custom_PropMainAsset(MonoObject* self)
{
    return Wrap(LoadMainObjectFromAssetBundle(Self<AssetBundle>(self)));
}

bool AssetBundle_CUSTOM_Contains(MonoObject* self, MonoString* name)
{
    std::string path = ICallString(name).AsUTF8();
    // Only the ASCII capitals are lowered, independent of locale: "Assets/Crate.PREFAB" becomes
    // "assets/crate.prefab". Bytes of other UTF-8 characters lie outside A to Z and stay as they
    // are, so a name is matched without regard to case for ASCII letters only.
    for (char& c : path)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    AssetBundle::range range = Self<AssetBundle>(self).GetPathRange(path);
    // An empty range has equal ends, so this asks whether at least one entry has the path, without
    // loading an asset.
    return range.first != range.second;
}

MonoObject* AssetBundle_CUSTOM_Load(MonoObject*, MonoString*, MonoObject*)
{
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject*, MonoString*, MonoObject*)
{
    return nullptr;
}

MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject*, MonoObject*)
{
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsset_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = Self<AssetBundle>(self);
    // The type is passed on as the script gave it, and the selection by name and type happens in
    // the engine call. The object found is wrapped for the script.
    return Wrap(LoadNamedObjectFromAssetBundle(bundle, ICallString(name).AsUTF8(), type));
}

MonoArray* AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = Self<AssetBundle>(self);
    std::vector<Object*> found;
    // The results are collected natively first, since their number fixes the length of the managed
    // array. If nothing is found, the script gets an empty array.
    LoadAssetWithSubAssetFromAssetBundle(bundle, ICallString(name).AsUTF8(), type, found);
    MonoArray* array = scripting_array_new(GetScriptingManager().ClassIDToScriptingClass(0), sizeof(MonoObject*),
                                           (uint32_t)found.size());
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, Wrap(found[i]));
    return array;
}

/// A request for assets of the bundle: the operation, the bundle, the name and the type as passed.
MonoObject* NewAssetRequest(MonoObject* self, MonoString* name, MonoObject* type, bool withSubAssets)
{
    AssetBundle& bundle = Self<AssetBundle>(self);
    // The operation receives the bundle, the name and the sub-asset flag, but not the type. The
    // type is only recorded on the request below.
    AsyncOperation* operation = AssetBundleLoadAssetOperation::LoadAsset(bundle, ICallString(name).AsUTF8(), withSubAssets);
    MonoObject* request = scripting_object_new(GetCoreScriptingClasses().assetBundleRequest);
    ScriptingObjectWithIntPtrField<AsyncOperation>(request).SetPtr(operation);
    // The three fields are set by name, so these strings have to match the field names of the
    // managed request class. Holding the bundle object here also keeps it reachable for as long as
    // the request is.
    MonoSetObjectField(request, "m_AssetBundle", self);
    MonoSetObjectField(request, "m_Path", name);
    MonoSetObjectField(request, "m_Type", type);
    return request;
}

MonoObject* AssetBundle_CUSTOM_LoadAssetAsync_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    return NewAssetRequest(self, name, type, false);
}

MonoObject* AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(MonoObject* self, MonoString* name, MonoObject* type)
{
    // Differs from LoadAssetAsync_Internal in the flag alone; the request object has the same
    // class and fields.
    return NewAssetRequest(self, name, type, true);
}

void AssetBundle_CUSTOM_Unload(MonoObject* self, bool unloadAllLoadedObjects)
{
    UnloadAssetBundle(&Self<AssetBundle>(self), unloadAllLoadedObjects);
}

MonoArray* AssetBundle_CUSTOM_GetAllAssetNames(MonoObject* self)
{
    std::vector<OrvelStr> names;
    // The engine fills a native vector and StringArray makes the managed copy, a pattern shared by
    // the scene paths and the manifest calls below.
    GetAllAssetNamesFromAssetBundle(Self<AssetBundle>(self), names);
    return StringArray(names);
}

MonoArray* AssetBundle_CUSTOM_GetAllScenePaths(MonoObject* self)
{
    std::vector<OrvelStr> paths;
    GetAllScenePathsFromAssetBundle(Self<AssetBundle>(self), paths);
    return StringArray(paths);
}

// OrvelEngine.AssetBundleManifest

MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundles(MonoObject* self)
{
    std::vector<OrvelStr> names;
    Self<AssetBundleManifest>(self).GetAllAssetBundles(names);
    return StringArray(names);
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundlesWithVariant(MonoObject* self)
{
    std::vector<OrvelStr> names;
    Self<AssetBundleManifest>(self).GetAllAssetBundlesWithVariant(names);
    return StringArray(names);
}

// The hash is a struct, so it is written through the caller's pointer instead of being returned;
// the pointer must refer to a whole Hash128.
void AssetBundleManifest_CUSTOM_INTERNAL_CALL_GetAssetBundleHash(MonoObject* self, MonoString* name, Hash128* hash)
{
    AssetBundleManifest& manifest = Self<AssetBundleManifest>(self);
    *hash = manifest.GetAssetBundleHash(EngineString(name));
}

MonoArray* AssetBundleManifest_CUSTOM_GetDirectDependencies(MonoObject* self, MonoString* name)
{
    AssetBundleManifest& manifest = Self<AssetBundleManifest>(self);
    std::vector<OrvelStr> names;
    manifest.CollectDirectDependencies(EngineString(name), names);
    return StringArray(names);
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllDependencies(MonoObject* self, MonoString* name)
{
    AssetBundleManifest& manifest = Self<AssetBundleManifest>(self);
    std::vector<OrvelStr> names;
    // The counterpart of GetDirectDependencies, which differs only in the collecting call.
    manifest.CollectAllDependencies(EngineString(name), names);
    return StringArray(names);
}

// OrvelEngine.Caching

/// A managed CacheIndex element: the name, then the low 32 bits of the bytes used and of the expiry.
struct CacheIndexIcall
{
    // A managed reference, so it may only be stored through the write barrier; the two integers
    // after it can be assigned directly.
    MonoString* name;
    // Only 32 bits fit the managed field: a count of 5368709120 bytes (5 GiB) is stored as
    // 1073741824.
    int32_t bytesUsed;
    int32_t expires;
};
// With 8-byte pointers the sum is 8 + 4 + 4 = 16, without padding. Elements are written in place
// in a managed array, so a different layout here would put values into the wrong fields.
static_assert(sizeof(CacheIndexIcall) == 16, "a managed CacheIndex is 16 bytes");

bool Caching_CUSTOM_CleanCache()
{
    // Cleans the current cache alone; CleanNamedCache goes through the manager, which is given the
    // name.
    return GetCachingManager().GetCurrentCache().CleanCache();
}

bool Caching_CUSTOM_CleanNamedCache(MonoString* name)
{
    return GetCachingManager().CleanCache(ICallString(name).AsUTF8());
}

bool Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    return false;
}

int Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    return -1;
}

bool Caching_CUSTOM_INTERNAL_CALL_IsVersionCached(MonoString* url, const Hash128& hash)
{
    // A cached version is looked up by URL and hash together, as it is in MarkAsUsed.
    return GetCachingManager().IsCached(ICallString(url).AsUTF8(), hash);
}

bool Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed(MonoString* url, const Hash128& hash)
{
    return GetCachingManager().MarkAsUsed(ICallString(url).AsUTF8(), hash);
}

MonoArray* Caching_Get_Custom_PropIndex()
{
    // Taken by reference, so the list of caches is not copied and the array below follows its
    // order.
    std::vector<Cache*>& caches = GetGlobalCachingManager().GetCacheIndices();
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().cacheIndex, sizeof(CacheIndexIcall),
                                           (uint32_t)caches.size());
    for (size_t i = 0; i < caches.size(); ++i)
    {
        // The elements are structs stored inline, so each is reached by address: element 2 starts
        // 32 bytes after element 0. The size passed here must be the one the array was created
        // with.
        CacheIndexIcall* element =
            static_cast<CacheIndexIcall*>(scripting_array_element_ptr(array, (int)i, sizeof(CacheIndexIcall)));
        // The name is a reference inside a struct, for which mono_array_setref does not fit, so
        // the barrier is called on the field's own address. It tells the garbage collector about
        // the new string.
        mono_gc_wbarrier_generic_store(&element->name, reinterpret_cast<MonoObject*>(MonoStringNew(caches[i]->GetName())));
        element->bytesUsed = (int32_t)caches[i]->GetBytesUsed();
        element->expires = (int32_t)caches[i]->GetExpirationTime();
    }
    return array;
}

int64_t Caching_Get_Custom_PropSpaceFree()
{
    // The totals in this group are 64-bit, unlike the bytesUsed field of an index element.
    return GetCachingManager().GetCachingDiskSpaceFree();
}

int64_t Caching_Get_Custom_PropSpaceUsed()
{
    return GetCachingManager().GetCachingDiskSpaceUsed();
}

int64_t Caching_Get_Custom_PropMaximumAvailableDiskSpace()
{
    return GetCachingManager().GetMaximumDiskSpaceAvailable();
}

void Caching_Set_Custom_PropMaximumAvailableDiskSpace(int64_t bytes)
{
    GetCachingManager().SetMaximumDiskSpaceAvailable(bytes);
}

int Caching_Get_Custom_PropExpirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}

void Caching_Set_Custom_PropExpirationDelay(int seconds)
{
    // The delay is set on the current cache, while the getter above asks the manager for it.
    GetCachingManager().GetCurrentCache().SetExpirationDelay(seconds);
}

bool Caching_Get_Custom_PropEnabled()
{
    return GetCachingManager().GetEnabled();
}

void Caching_Set_Custom_PropEnabled(bool enabled)
{
    GetCachingManager().SetEnabled(enabled);
}

bool Caching_Get_Custom_PropCompressionEnabled()
{
    return GetCachingManager().GetCompressionEnabled();
}

void Caching_Set_Custom_PropCompressionEnabled(bool enabled)
{
    GetCachingManager().SetCompressionEnabled(enabled);
}

bool Caching_Get_Custom_PropReady()
{
    return GetCachingManager().GetIsReady();
}
}

// Group and table are set before the include that turns them into the s_Caching_ arrays, which
// ExportCachingBindings registers in one call.
#define ORVEL_ICALL_GROUP Caching
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Files/CachingBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportAssetBundleBindings()
{
// This table is expanded inside the function and needs no arrays. The functions it refers to are
// in the unnamed namespace, so the expansion has to stay in this file.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Files/AssetBundleBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportAssetBundleManifestBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Files/AssetBundleManifestBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

void ExportCachingBindings()
{
    // Names and functions are parallel arrays made from one table, so entry i of one belongs to
    // entry i of the other.
    RegisterInternalCallTable(s_Caching_IcallNames, s_Caching_IcallFuncs, kCaching_IcallCount);
}

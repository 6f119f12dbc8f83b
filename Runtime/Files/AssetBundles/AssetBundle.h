#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Files/AssetBundles/AssetBundleAssetInfo.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Strings/ConstantString.h"

class ArchiveStorageReader;

/// The form bundle paths and bundle names are stored in: ASCII letters in
/// lower case and "/" for every "\\".
std::string ToLowerBundlePath(const char* text, size_t length);

/// The table of contents of a loaded asset bundle (class 142): lower-case
/// asset paths to the assets they name, each with its slice of the shared
/// preload table, the main asset, the bundle's own name and the names of the
/// bundles it depends on. The archive it was loaded from is attached by the
/// load and released by UnloadAssetBundle, never by the destructor.
class AssetBundle : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef AssetBundleAssetInfo AssetInfo;
    typedef std::multimap<OrvelStr, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> range;

    /// The root under which bundle archives are mounted.
    static const char* const kAssetBundleRootPath;

    AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AssetBundle() override;

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    /// The entries a path names: matched without case and with "\" as "/"; a
    /// bare file name (no "/") matches the last component of the first key
    /// that ends in it, with the extension when the query has one. Empty when
    /// nothing matches.
    range GetPathRange(const std::string& path) const;
    /// Every entry, in key order.
    range GetAll() const { return range(m_Container.begin(), m_Container.end()); }
    /// The first object of the path's entries whose class derives from classID
    /// (loaded when not in memory); null when none does.
    Object* GetImpl(int classID, const std::string& path) const;
    /// Appends the preload slice of every entry whose asset is instanceID, in
    /// key order; false when no entry names it.
    bool GetPreloadData(int instanceID, dynamic_array<int>& out) const;
    /// The part of the preload table an asset's slice covers, as [begin, end);
    /// a slice reaching outside the table is cut to it (logged once per bundle).
    std::pair<int, int> GetPreloadSlice(const AssetInfo& info) const;
    /// The instance ID of preload table entry index.
    int GetPreloadInstanceID(int index) const { return m_PreloadTable[index].GetInstanceID(); }
    /// Prints every key ("- %s\n").
    void DebugPrintContents() const;

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object> > m_PreloadTable;
    AssetMap m_Container;
    ArchiveStorageReader* m_ArchiveStorage;
    std::string m_DeleteOnUnloadPath;
    /// The bundle cache entry it was opened from (kept from eviction while loaded); empty otherwise.
    std::string m_CachedEntryFolder;
    ConstantString m_AssetBundleName;
    std::vector<ConstantString> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;

private:
    mutable std::atomic<bool> m_ReportedBadSlice;
};

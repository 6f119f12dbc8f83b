#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"

#include "Runtime/Files/AssetBundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"

namespace
{
const int kManifestHideFlags = 61;
const int kManifestLogModeWarning = 512;

/// A set of indices as it is stored: a "set" whose "Array" keeps the stored
/// order (read into a vector and taken over unsorted).
struct StoredIndexSet
{
    std::vector<int> items;
    static const char* GetTypeString() { return Orvel::CommonString::gLiteral_set; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(items);
    }
};

template<class TransferFunction>
void TransferIndexSet(vector_set<int>& set, const char* name, TransferFunction& transfer)
{
    StoredIndexSet stored;
    stored.items.assign(set.begin(), set.end());
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (DidReadLastField(transfer))
        {
            set.clear();
            for (int index : stored.items)
                set.push_unsorted(index);
        }
    }
}


void SortNames(std::vector<OrvelStr>& names)
{
    std::sort(names.begin(), names.end());
}
}

template<class TransferFunction>
void AssetBundleManifest::AssetBundleInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(AssetBundleHash, "AssetBundleHash");
    TransferIndexSet(AssetBundleDependencies, "AssetBundleDependencies", transfer);
}

template<>
struct SerializeTraits<AssetBundleManifest::AssetBundleInfo>
{
    typedef AssetBundleManifest::AssetBundleInfo value_type;
    static const char* GetTypeString(const void* = nullptr) { return value_type::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 20; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

AssetBundleManifest::AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    SetHideFlags(kManifestHideFlags);
}

AssetBundleManifest::~AssetBundleManifest()
{
}

template<class TransferFunction>
void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The manifest holds no object references.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(AssetBundleNames, "AssetBundleNames");
    TransferIndexSet(AssetBundlesWithVariant, "AssetBundlesWithVariant", transfer);
    transfer.Transfer(AssetBundleInfos, "AssetBundleInfos");
    if constexpr (TransferFunction::IsReading())
        SortAfterRead();
}

void AssetBundleManifest::SortAfterRead()
{
    // Searches are binary: stored keys out of order would hide entries.
    AssetBundleNames.sort_clear_duplicates();
    AssetBundleInfos.sort_clear_duplicates();
}

AssetBundleManifest::AssetBundleInfo& AssetBundleManifest::FindOrInsertInfo(int index)
{
    return AssetBundleInfos.find_or_insert(index);
}

OrvelStr AssetBundleManifest::NameOf(int index)
{
    const ConstantString& name = AssetBundleNames.find_or_insert(index);
    return OrvelStr(name.c_str());
}

int AssetBundleManifest::GetAssetBundleIndex(const OrvelStr& name)
{
    const std::string query = ToLowerBundlePath(name.c_str(), name.size());
    for (const auto& entry : AssetBundleNames)
    {
        if (strcmp(entry.second.c_str(), query.c_str()) == 0)
            return entry.first;
    }
    return -1;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const OrvelStr& name)
{
    const int index = GetAssetBundleIndex(name);
    if (index == -1)
    {
        DebugStringToFile(
            Format("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.", name.c_str()).c_str(), 0,
            __FILE__, __LINE__, kManifestLogModeWarning);
        return Hash128();
    }
    return FindOrInsertInfo(index).AssetBundleHash;
}

void AssetBundleManifest::GetAllAssetBundles(std::vector<OrvelStr>& out)
{
    out.clear();
    for (const auto& entry : AssetBundleNames)
        out.push_back(OrvelStr(entry.second.c_str()));
    SortNames(out);
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(std::vector<OrvelStr>& out)
{
    out.clear();
    const std::vector<int> indices(AssetBundlesWithVariant.begin(), AssetBundlesWithVariant.end());
    for (int index : indices)
        out.push_back(NameOf(index));
    SortNames(out);
}

void AssetBundleManifest::CollectDirectDependencies(const OrvelStr& name, std::vector<OrvelStr>& out)
{
    out.clear();
    const int index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    // Copied first: inserting names does not touch the infos, but keep the walk independent.
    const vector_set<int>& dependencies = FindOrInsertInfo(index).AssetBundleDependencies;
    const std::vector<int> indices(dependencies.begin(), dependencies.end());
    for (int dependency : indices)
        out.push_back(NameOf(dependency));
    SortNames(out);
}

void AssetBundleManifest::CollectAllDependencies(const OrvelStr& name, std::vector<OrvelStr>& out)
{
    out.clear();
    const int index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    std::set<int> all;
    CollectAllDependenciesRecursively(index, all);
    for (int dependency : all)
        out.push_back(NameOf(dependency));
    SortNames(out);
}

void AssetBundleManifest::CollectAllDependenciesRecursively(int index, std::set<int>& out)
{
    vector_map<int, AssetBundleInfo>::iterator found = AssetBundleInfos.find(index);
    if (found == AssetBundleInfos.end())
        return;
    // The recursion inserts nothing into the infos, so the set stays valid.
    const vector_set<int>& dependencies = found->second.AssetBundleDependencies;
    for (int dependency : dependencies)
    {
        if (out.insert(dependency).second)
            CollectAllDependenciesRecursively(dependency, out);
    }
}

IMPLEMENT_OBJECT_CLASS(AssetBundleManifest, AssetBundleManifest)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

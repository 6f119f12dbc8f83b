#pragma once

#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Containers/vector_set.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Strings/ConstantString.h"

/// What a build of asset bundles records about the whole set (class 290):
/// each bundle's name, which bundles are variants, each bundle's content hash
/// and direct dependencies, all keyed by a bundle index. Queries run on the
/// main thread; the look-ups may add empty entries, so two must not run at once.
class AssetBundleManifest : public NamedObject
{
    DECLARE_OBJECT_CLASS(AssetBundleManifest, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct AssetBundleInfo
    {
        Hash128 AssetBundleHash;
        vector_set<int> AssetBundleDependencies;

        static const char* GetTypeString() { return "AssetBundleInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    AssetBundleManifest(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AssetBundleManifest() override;

    /// Every bundle name, sorted byte-wise.
    void GetAllAssetBundles(std::vector<OrvelStr>& out);
    /// The names of the bundles with a variant, sorted byte-wise.
    void GetAllAssetBundlesWithVariant(std::vector<OrvelStr>& out);
    /// The bundle's hash; zero (and a warning) for a name not in the manifest.
    Hash128 GetAssetBundleHash(const OrvelStr& name);
    /// The index of the name (matched lower-case with "/" separators), or -1.
    int GetAssetBundleIndex(const OrvelStr& name);
    void CollectDirectDependencies(const OrvelStr& name, std::vector<OrvelStr>& out);
    /// The dependencies of the bundle and theirs, each once (the bundle itself
    /// too when a cycle leads back to it), sorted byte-wise.
    void CollectAllDependencies(const OrvelStr& name, std::vector<OrvelStr>& out);
    void CollectAllDependenciesRecursively(int index, std::set<int>& out);

    vector_map<int, AssetBundleInfo> AssetBundleInfos;
    vector_map<int, ConstantString> AssetBundleNames;
    vector_set<int> AssetBundlesWithVariant;

private:
    /// The info of the index, inserted empty when missing.
    AssetBundleInfo& FindOrInsertInfo(int index);
    /// The name of the index, inserted empty when missing.
    OrvelStr NameOf(int index);
    /// Puts the keyed tables in key order after a read, keeping the first of
    /// equal keys, so that the searches find every stored entry.
    void SortAfterRead();
};

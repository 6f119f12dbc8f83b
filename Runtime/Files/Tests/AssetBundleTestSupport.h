#pragma once

// Fixtures of the asset-bundle tests: bundle objects filled the way a bundle
// load leaves them, and the streamed and type-tree reads of a bundle object.

#include <string>
#include <vector>

#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace bundletest
{
inline PPtr<Object> Ref(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

inline AssetBundle::AssetInfo Info(int index, int size, int asset)
{
    AssetBundle::AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = Ref(asset);
    return info;
}

inline void AddEntry(AssetBundle& bundle, const std::string& key, int index, int size, int asset)
{
    bundle.m_Container.insert(std::make_pair(OrvelStr(key.c_str()), Info(index, size, asset)));
}

/// Appends instance IDs to the bundle's preload table; the index of the first.
inline int AddPreload(AssetBundle& bundle, const std::vector<int>& instanceIDs)
{
    const int first = (int)bundle.m_PreloadTable.size();
    for (int instanceID : instanceIDs)
        bundle.m_PreloadTable.push_back(Ref(instanceID));
    return first;
}

/// Reads the object through the type-tree reader from bytes laid out by tree.
inline void ReadSafeObject(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Object& object,
                           TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), flags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    reader.End();
}

inline std::vector<std::string> Keys(AssetBundle::range range)
{
    std::vector<std::string> keys;
    for (AssetBundle::AssetMap::const_iterator it = range.first; it != range.second; ++it)
        keys.push_back(std::string(it->first.c_str()) + "#" + std::to_string(it->second.asset.GetInstanceID()));
    return keys;
}

inline std::vector<std::string> Strings(const std::vector<OrvelStr>& texts)
{
    std::vector<std::string> out;
    for (const OrvelStr& text : texts)
        out.push_back(std::string(text.c_str(), text.size()));
    return out;
}

inline std::vector<int> Ints(const dynamic_array<int>& values)
{
    return std::vector<int>(values.begin(), values.end());
}

/// Object tests with the file-backed persistent manager and bundle objects
/// destroyed after each test.
class AssetBundleTest : public SerializedFileTest
{
protected:
    AssetBundle& NewBundle(const char* name = "")
    {
        AssetBundle* bundle = NewObject<AssetBundle>(ClassTraits_AssetBundle::kClassID);
        bundle->m_AssetBundleName.assign(name, kMemString);
        return *bundle;
    }
};
}

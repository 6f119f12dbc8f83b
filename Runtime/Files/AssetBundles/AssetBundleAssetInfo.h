#pragma once

// What an asset bundle records for each asset it names: the slice of the
// bundle's preload table to load with it, and the asset itself.

#include <cstddef>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"

struct AssetBundleAssetInfo
{
    /// Index of the first entry of the asset's slice of the preload table.
    int preloadIndex = 0;
    /// Number of entries in the slice.
    int preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }

    /// "preloadIndex" and "preloadSize" (int), then "asset": 20 bytes when streamed.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

template<>
struct SerializeTraits<AssetBundleAssetInfo>
{
    typedef AssetBundleAssetInfo value_type;
    static const char* GetTypeString(const void* = nullptr) { return AssetBundleAssetInfo::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 20; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

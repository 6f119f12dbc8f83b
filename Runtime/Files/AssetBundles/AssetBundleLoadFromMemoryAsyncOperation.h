#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

/// Loads an asset bundle from archive bytes in memory: the bytes are copied
/// and fed as one stream, then the bundle is made on the main thread (queued
/// with the preload manager, or at once for a blocking load). The result is
/// the loaded bundle's instance ID (GetAssetBundleInstanceID).
class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    AssetBundleLoadFromMemoryAsyncOperation();

    void SetCRC(uint32_t crc) { SetExpectedCRC(crc); }
    uint32_t GetCRC() const { return GetExpectedCRC(); }

    /// Takes the bytes now; the bundle is made by the preload manager's next integration.
    void Execute(const void* bytes, size_t length);
    /// Takes the bytes and makes the bundle on the calling thread.
    void ExecuteSynchronously(const void* bytes, size_t length);
};

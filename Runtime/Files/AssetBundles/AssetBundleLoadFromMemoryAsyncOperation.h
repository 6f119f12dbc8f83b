#pragma once

#include <cstddef>

#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"

/// Loads a bundle from one block of memory, fed whole to the stream
/// conversion (on the converter's thread) when Execute or
/// ExecuteSynchronously is called: the caller's block is not used once either
/// has returned. The converted archive lives in a temporary "mem:/" folder
/// that goes away with the bundle.
class AssetBundleLoadFromMemoryAsyncOperation : public AssetBundleLoadFromStreamAsyncOperation
{
public:
    /// Named "Memory".
    AssetBundleLoadFromMemoryAsyncOperation();

    /// Feeds the block; the conversion is finished by a job of the background
    /// queue, and the operation handed to the preload manager.
    void Execute(const void* data, size_t size);
    /// The same on the calling thread, the bundle made at once.
    void ExecuteSynchronously(const void* data, size_t size);

    static void FinalizeJob(void* operation);
};

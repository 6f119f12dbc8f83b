#include "Runtime/Files/AssetBundles/AssetBundleLoadFromMemoryAsyncOperation.h"

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation()
    : AssetBundleLoadFromStreamAsyncOperation("memory")
{
}

void AssetBundleLoadFromMemoryAsyncOperation::Execute(const void* bytes, size_t length)
{
    if (FeedStream(bytes, length) && FinalizeStream())
    {
        IntegrateWithPreloadManager();
        return;
    }
    IntegrateImmediately();
    SetStatus(kIntegrated);
}

void AssetBundleLoadFromMemoryAsyncOperation::ExecuteSynchronously(const void* bytes, size_t length)
{
    if (FeedStream(bytes, length))
        FinalizeStream();
    IntegrateImmediately();
    SetStatus(kIntegrated);
}

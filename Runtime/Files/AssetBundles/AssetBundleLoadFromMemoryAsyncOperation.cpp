/*
 * Feeds one memory block to the stream converter and leaves only the finalising to a background
 * job, or does both on the calling thread.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromMemoryAsyncOperation.h"

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"

AssetBundleLoadFromMemoryAsyncOperation::AssetBundleLoadFromMemoryAsyncOperation()
    : AssetBundleLoadFromStreamAsyncOperation("Memory")
{
    // Must be set before the first feed, because FeedStream hands the flag to the converter it
    // creates then.
    SetThreadedConversion(true);
}

void AssetBundleLoadFromMemoryAsyncOperation::Execute(const void* data, size_t size)
{
    // Fed here and not in the job, since the caller may release the block once Execute returns.
    if (!FeedStream(data, size))
    {
        IntegrateWithPreloadManager();
        return;
    }
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    if (!queue.IsInitialized())
    {
        FinalizeJob(this);
        return;
    }
    queue.ScheduleJob(&AssetBundleLoadFromMemoryAsyncOperation::FinalizeJob, this);
}

void AssetBundleLoadFromMemoryAsyncOperation::FinalizeJob(void* data)
{
    AssetBundleLoadFromMemoryAsyncOperation* operation = static_cast<AssetBundleLoadFromMemoryAsyncOperation*>(data);
    if (operation->GetResult() != kAssetBundleLoadCancelled)
        operation->FinalizeStream();
    operation->IntegrateWithPreloadManager();
}

void AssetBundleLoadFromMemoryAsyncOperation::ExecuteSynchronously(const void* data, size_t size)
{
    if (FeedStream(data, size))
        FinalizeStream();
    IntegrateImmediately();
}

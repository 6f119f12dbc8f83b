/*
 * Opens a bundle file in place when its archive allows that, and otherwise streams it through the
 * converter of the base class. Execute queues LoadArchiveJob, which either ends the operation or
 * queues ConvertArchiveJob as a second job; ExecuteSynchronously takes the same two steps inline.
 * Each path integrates the operation exactly once, after success, failure or cancellation alike,
 * and the outcome travels in the operation's result.
 */
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromFileAsyncOperation.h"

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"

namespace
{
/// Runs a job on the background queue, or at once when there is none (tools and tests without workers).
void ScheduleBundleFileJob(void (*job)(void*), void* operation)
{
    BackgroundJobQueue& queue = GetBackgroundJobQueue();
    if (!queue.IsInitialized())
    {
        job(operation);
        return;
    }
    queue.ScheduleJob(job, operation);
}
}

AssetBundleLoadFromFileAsyncOperation::AssetBundleLoadFromFileAsyncOperation(const std::string& path)
    : AssetBundleLoadFromStreamAsyncOperation(path)
    , m_Path(path)
{
}

void AssetBundleLoadFromFileAsyncOperation::Execute()
{
    ScheduleBundleFileJob(&AssetBundleLoadFromFileAsyncOperation::LoadArchiveJob, this);
}

int AssetBundleLoadFromFileAsyncOperation::LoadArchive()
{
    return InitializeAssetBundleStorage(m_Path, false);
}

void AssetBundleLoadFromFileAsyncOperation::LoadArchiveJob(void* data)
{
    AssetBundleLoadFromFileAsyncOperation* operation = static_cast<AssetBundleLoadFromFileAsyncOperation*>(data);
    if (operation->GetResult() == kAssetBundleLoadCancelled || operation->LoadArchive() != 1)
    {
        // Reached for 0 (opened), -1 (unusable) and a cancelled operation. Only a 1 goes on, and
        // then the convert job integrates instead.
        operation->IntegrateWithPreloadManager();
        return;
    }
    // Valid, but not readable in place.
    ScheduleBundleFileJob(&AssetBundleLoadFromFileAsyncOperation::ConvertArchiveJob, operation);
}

void AssetBundleLoadFromFileAsyncOperation::ConvertArchiveJob(void* data)
{
    AssetBundleLoadFromFileAsyncOperation* operation = static_cast<AssetBundleLoadFromFileAsyncOperation*>(data);
    if (operation->GetResult() != kAssetBundleLoadCancelled)
        operation->ConvertArchive();
    operation->IntegrateWithPreloadManager();
}

void AssetBundleLoadFromFileAsyncOperation::ExecuteSynchronously()
{
    if (LoadArchive() == 1)
        ConvertArchive();
    IntegrateImmediately();
}

bool AssetBundleLoadFromFileAsyncOperation::ConvertArchive()
{
    FileAccessor file;
    if (!file.Open(m_Path.c_str(), kReadPermission, 0))
    {
        OnConversionError();
        return false;
    }
    // The buffer follows the file size up to the cap: 5000 bytes for a 5000-byte file, 131072 for
    // one of 1 MB. An empty file still gets one byte, so that the loop asks for a real read.
    const uint64_t size = std::min<uint64_t>(file.Size(), kConvertReadBufferSize);
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized((size_t)std::max<uint64_t>(size, 1));
    for (;;)
    {
        uint64_t read = 0;
        // A failed read ends the loop as the end of the file does; FinalizeStream then judges the
        // bytes fed so far.
        if (!file.Read(buffer.size(), buffer.data(), &read) || read == 0)
        {
            file.Close();
            return FinalizeStream();
        }
        if (!FeedStream(buffer.data(), (size_t)read))
        {
            file.Close();
            return false;
        }
    }
}
